#pragma once
// File dialogs, the folder chooser and message boxes. File names are bytes:
// the paths the desktop's dialogs return are encoded with QFile::encodeName.
// All of them go through vcl::seam, so tests answer them without a user.

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace vcl {

// A multi-selection file-open dialog.
class TOpenDialog : public QObject {
    Q_OBJECT
  public:
    explicit TOpenDialog(QObject* owner) : QObject(owner) {}

    QString Filter;                  // Qt name filter: "Text (*.txt)"
    std::string InitialDir;          // where the dialog starts, when set
    std::string FileName;            // first file of the last confirmed choice
    std::vector<std::string> Files;  // full paths, in the dialog's order

    // Empties Files, shows the dialog; true when the user confirmed. It
    // starts in InitialDir, else in the folder of FileName.
    bool Execute();
};

// A file-save dialog that asks before replacing the file it confirms.
class TSaveDialog : public QObject {
    Q_OBJECT
  public:
    explicit TSaveDialog(QObject* owner) : QObject(owner) {}

    QString Filter;
    std::string InitialDir;  // where a relative FileName is, when set
    std::string FileName;    // the name offered; then the full path chosen, as entered

    // Starts with FileName selected, in InitialDir unless FileName is a full
    // path; true when the user confirmed.
    bool Execute();
};

// The folder chooser: starts in directory when that is given; true and the
// folder's full path, or false and an empty path when the user cancels.
bool SelectDirectory(const QString& caption, std::string& directory);

// A message box captioned with the application title; informativeText, when
// given, stands under text (the reason of an error).
void MessageDlg(const QString& text, QMessageBox::Icon icon,
                const QString& informativeText = QString());
// A yes/no question captioned with the application title; No is the default.
bool AskYesNo(const QString& text);
// A question with answers of its own (the buttons' labels, the first the
// default, the last the one of Escape and of closing the box), captioned
// with the application title; informativeText stands under text. Gives the
// index of the answer chosen.
int AskChoice(const QString& text, const QStringList& answers,
              const QString& informativeText = QString());

}  // namespace vcl
