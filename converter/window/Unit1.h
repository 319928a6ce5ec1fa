#pragma once
// The main window: three pages (Files, Info, Batch), their toolbars, the
// menu, the dialogs and every handler of the converter.

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "caisson/conversion.h"
#include "caisson/names.h"
#include "vcl/dialogs.h"
#include "vcl/imagelist.h"
#include "vcl/lines.h"

class MakeJob;
namespace vcl {
class TProgress;
}

class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    explicit TForm1(QWidget* owner);
    ~TForm1() override;

    QMenuBar* MainMenu1;
    vcl::TOpenDialog* OpenDialog1;
    vcl::TSaveDialog* SaveDialog1;
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    QListWidget* ListBox1;
    QToolBar* ToolBar1;
    QToolButton* ToolButton1;
    QPlainTextEdit* Memo1;
    QPlainTextEdit* Memo2;
    QToolBar* ToolBar3;
    QToolButton* ToolButton2;
    vcl::TImageList* ImageList1;
    QToolButton* ToolButton3;
    QToolButton* ToolButton4;
    QMenu* N1;
    QAction* About1;
    QToolButton* ToolButton6;
    QToolBar* ToolBar2;
    QToolButton* ToolButton5;
    vcl::TSaveDialog* SaveDialog2;

    // The File menu, before "?": the buttons' actions from the keyboard.
    QMenu* File1;
    QAction* Open1;        // ToolButton1Click
    QAction* Make1;        // ToolButton6Click
    QAction* SaveReport1;  // ToolButton5Click
    QAction* SaveBatch1;   // ToolButton2Click
    QAction* Quit1;

    // The Edit menu: the Files list's edits, undone and redone.
    QMenu* Edit1;
    QAction* Undo1;
    QAction* Redo1;
    // Adds the clipboard's text as a collection held in memory (Ctrl+V on
    // the Files page): Paste1Click.
    QAction* Paste1;
    QStatusBar* StatusBar1;

    // From the list to calculator files in one step, and split mode.
    QMenu* Options1;
    QAction* SplitLargeCollections1;  // checkable, as it was last left
    QMenu* Calculator1;               // the calculator the files are for:
    QAction* TI891;                   //   radio, as it was last left
    QAction* TI92Plus1;
    QAction* GroupFile1;            // checkable: also one group file, as it was last left
    QAction* MakeCalculatorFiles1;  // MakeCalculatorFiles1Click
    QToolButton* ToolButton7;       // MakeCalculatorFiles1Click, Files page
    QFrame* Summary1;               // Info page: what the last Make did
    QLabel* SummaryText1;
    QPushButton* OpenFolder1;  // opens the folder of the last Make

    void FormCreate(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void ToolButton1Click(QObject* Sender);  // Open
    void ToolButton2Click(QObject* Sender);  // Save, Batch page
    void ToolButton3Click(QObject* Sender);  // Clear
    void ToolButton4Click(QObject* Sender);  // Make, Batch page
    void About1Click(QObject* Sender);
    void ToolButton6Click(QObject* Sender);  // Make, Files page
    void ToolButton5Click(QObject* Sender);  // Save, Info page
    // Asks for the folder, writes the level texts, runs calcwrap on each.
    void MakeCalculatorFiles1Click(QObject* Sender);
    // Adds the clipboard's text to the list as one collection entry, named
    // by its "Collection:" note or "Pasted levels N"; an edit, undone as
    // any other.
    void Paste1Click(QObject* Sender);

    // Adds files named outside the window (the command line) as Open adds
    // the files chosen in its dialog; relative paths are taken from the
    // current folder.
    void OpenFiles(const std::vector<std::string>& paths);
    // Lists the files that a later start of the program handed over (full
    // paths), shows them and brings the window to the front. During a Make
    // they wait until it ends.
    void ListHandedFiles(const std::vector<std::string>& paths);

    // A Make runs on a thread of its own: while it does, the controls that
    // change the list or start another run are disabled.
    bool Making() const;
    // Cancels the running Make, if any, and waits until it has ended.
    void CancelMakeAndWait();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void CreateImages();
    void CreateMenu();
    void CreateFileMenu();
    void CreateEditMenu();
    // The Options menu, the one-step action and the Info page's summary.
    void CreateMakeCalculatorFiles();
    // Starts the run of both Makes into folder, with the options chosen and
    // a progress dialog; with calcwrap, then wraps each level text written.
    void MakeInto(const std::string& folder, const std::string* calcwrap);
    // The Options menu's calculator and group file.
    const caisson::Calculator& ChosenCalculator() const;
    std::optional<std::string> ChosenGroup() const;
    // Once the run has ended: shows what it did in the summary.
    void MakeEnded();
    // Ctrl+S saves the page in front: the batch file on the Batch page,
    // the report elsewhere.
    void UpdateSaveShortcut();
    void CreatePages();
    void CreateDialogs();
    void ConnectHandlers();

    QToolBar* AddToolBar(QWidget* page, QWidget* content);
    QToolButton* AddToolButton(QToolBar* bar, const char* name, const QString& caption,
                               int imageIndex);
    // Appends paths to the file list while it holds fewer than MaxEntries.
    void AddToFileList(const std::vector<std::string>& paths);
    // Writes lines, as Text(), to the name the dialog confirmed with its
    // extension forced to extension.
    // The dialog starts in the destination folder of the last Make with the
    // suggested name.
    void SaveLines(vcl::TSaveDialog* dialog, const char* extension, const char* suggestedName,
                   const caisson::TStrings& lines);

    void ListHandedFilesWhenFree();

    std::vector<std::string> HandedFiles_;      // waiting for the run to end
    std::size_t EarlierRunTrashed_ = 0;         // of the Make's earlier-run files, by the window
    std::unique_ptr<MakeJob> Job_;              // the Make running, if any
    std::unique_ptr<vcl::TProgress> Progress_;  // its progress dialog
    std::function<void()> EnableControls_;      // after it, as before it
    std::unique_ptr<caisson::LevelConverter> Converter_;  // the last Make's record
    std::string SummaryFolder_;                           // the folder OpenFolder1 opens
    std::unique_ptr<vcl::TListBoxStrings> ListBox1Items_;
    std::unique_ptr<vcl::TMemoStrings> Memo1Lines_;
    std::unique_ptr<vcl::TMemoStrings> Memo2Lines_;
};

extern TForm1* Form1;
