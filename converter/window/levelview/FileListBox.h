#pragma once
// The file list of the Files page. Its items stay the collection paths that
// a run converts (bytes in Qt::UserRole, see vcl::TListBoxStrings); each item
// also carries what the scanner found in its collection when it was added
// (read on the thread pool: the entry says "reading…" until it is known),
// and is drawn with its file numbers, name, size, number of levels and
// whether the run will convert it, all from the plan of a run over the list
// as it stands (caisson/plan.h), made again whenever the list or split mode
// changes. Entries can be removed (Delete, context menu) and moved (Alt+Up,
// Alt+Down, dragging); file numbers follow. Every change of the list, adding
// entries included, is an edit on Edits, so each can be undone and redone. A
// name too long for the list's width is cut in its middle, so that names
// that begin alike stay apart; the number and the fit always show, and the
// other details show whole values or none.

#include <QAction>
#include <QFutureWatcher>
#include <QListWidget>
#include <QString>
#include <QUndoStack>
#include <string>
#include <unordered_map>
#include <vector>

#include "caisson/levels.h"
#include "caisson/list_texts.h"
#include "caisson/pasted.h"
#include "caisson/plan.h"

Q_DECLARE_METATYPE(caisson::CollectionSummary)

class QThreadPool;

namespace levelview {

// The collections pasted into the window, held for its life: an entry whose
// path is one of their names is read from here (its summary, its levels, a
// Make), any other from its file. Any thread.
caisson::PastedCollections& Pasted();

// The threads that read collections and paint large levels for the window,
// a pool of its own: Qt's raster painting hands parts of large fills to the
// global pool and waits for them on the window's thread. The pool goes with
// the application object. Window's thread only.
QThreadPool& ReadingPool();

class FileListBox : public QListWidget {
    Q_OBJECT
  public:
    enum Role {
        SummaryRole = Qt::UserRole + 1,  // caisson::CollectionSummary
        DetailsRole,                     // QString: "fits · 12 levels · 3.7 KB"
        NumberRole,                      // QString: "04", or "08-11" for four parts
        EntryIdRole,                     // quint64: tells the entry's reading apart
    };

    explicit FileListBox(QWidget* parent = nullptr);
    // The model outlives this part of the list: it must not call back into it.
    ~FileListBox() override;

    QAction* RemoveEntry;
    QAction* MoveEntryUp;
    QAction* MoveEntryDown;
    QUndoStack* Edits;

    // Appends an entry for each path, as one edit.
    void AddEntries(const std::vector<std::string>& paths);
    // Takes every entry out, as one edit.
    void ClearEntries();

    // The path of the entry at row, bytes unchanged.
    std::string Path(int row) const;
    // Reads and scans every entry again (after an option that changes what
    // the run makes of them).
    void RefreshDetails();
    // Replaces the details of the entry at row, e.g. after its collection
    // was read again; a reading of it still under way is dropped.
    void SetSummary(int row, const caisson::CollectionSummary& summary);
    // Whether the entry at row is still being read; whether any entry is
    // being read or waits to show what was read.
    bool Reading(int row) const;
    bool Reading() const { return !reading_.empty() || replanQueued_; }
    // In split mode an entry fits when its level text fits one calculator
    // variable or can be cut into parts that do.
    void SetSplitMode(bool on);
    bool SplitMode() const { return splitMode_; }

    // While one exists, changes to the list are planned once, when it goes:
    // adding many entries costs one plan, not one per entry.
    class Batch {
      public:
        explicit Batch(FileListBox& list) : list_(list) { ++list_.batches_; }
        ~Batch() {
            if (--list_.batches_ == 0 && list_.replanDue_) list_.Replan();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

      private:
        FileListBox& list_;
    };

    // The plan of a Make over the list as it stands, made from the entries'
    // summaries (no level text bytes). An entry still being read stands in
    // it as unreadable: it is shown as "reading…", and in split mode the
    // numbers after it are not shown until it is read.
    const caisson::Plan& DisplayPlan() const { return plan_; }
    // The planned entry of row, or null.
    const caisson::PlannedEntry* PlannedEntryAt(int row) const;
    // The entries that are oversize outside split mode and that split mode
    // would convert, among those read.
    std::size_t SplitWouldConvert() const;

    // The width that shows every entry's name and details whole.
    int WidthNeeded() const;
    // At least the width that shows every entry's number and fit.
    QSize minimumSizeHint() const override;
    static constexpr int kMinimumWidth = 180;

    // The texts are the core's (caisson/list_texts.h), with the window's
    // names for its controls.
    static const caisson::ListWords& Words();
    static const QString& ReadingText();  // "reading…"
    // The tooltip's second line, and a line for each note.
    QString FitExplanation(const caisson::PlannedEntry& entry) const;

  signals:
    // The entries' plan was made again: the list or split mode changed, or
    // summaries were read.
    void Replanned();
    // The summary of the entry at row is known (read, or set).
    void EntryRead(int row);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    using Reader = QFutureWatcher<caisson::CollectionSummary>;
    friend class ListEdit;
    void SummariseRows(int first, int last);
    // Starts reading the entry at row on the thread pool.
    void ReadEntry(int row);
    void TakeReading(quint64 id);
    void CancelReading(int first, int last);
    int RowOf(quint64 id) const;
    void RemoveCurrent();
    void MoveCurrent(int by);
    void ShowDetails(int row);
    // Plans the list again and shows each entry's part of the plan.
    void Replan();
    caisson::Plan PlanOf(bool split) const;

    // Set while an edit of Edits changes the list: moves made otherwise
    // (dragging) become edits of their own.
    bool editing_ = false;
    bool splitMode_ = false;
    caisson::Plan plan_;
    int batches_ = 0;
    bool replanDue_ = false;
    bool replanQueued_ = false;  // a plan for summaries just read is on its way
    int firstReading_ = 0;       // the first row being read, or count()
    quint64 nextId_ = 1;
    std::unordered_map<quint64, Reader*> reading_;
};

}  // namespace levelview
