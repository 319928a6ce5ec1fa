#pragma once
// The seam between the program and its dialogs and message boxes. Once a
// test has called Enable(), nothing is shown and nothing waits for a user:
// every dialog takes the answer that the test queued before the action that
// opens it, and every request is logged for the test to inspect. A dialog
// that finds no answer of its kind at the front of the queue is cancelled and
// logged as unanswered.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace vcl::seam {

enum class Kind { Open, Save, Folder, Question, Choice, Message };

struct Request {
    Kind kind{};
    QString caption{};          // dialog title, folder prompt or message box caption
    QString text{};             // message box text
    QString informativeText{};  // message box: the reason under the text
    QString filter{};           // file dialog filter
    std::string start{};        // the folder or path a dialog starts at
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons = QMessageBox::NoButton;
    QStringList choices{};  // a question with answers of its own: their labels
    bool answered = true;
};

void Enable();
bool Enabled();

// Queue the next answers, in the order the dialogs will be shown.
void AnswerOpen(std::vector<std::string> files);
void AnswerSave(std::string fileName);
void AnswerFolder(std::string folder);
void AnswerQuestion(bool yes);
// The answer to a question with answers of its own, by its place among them.
void AnswerChoice(int index);
void AnswerCancel(Kind kind);

// Every request since the last call, oldest first.
std::vector<Request> TakeRequests();
// Drops queued answers and logged requests.
void Reset();

// Used by the dialogs: logs request and gives the queued answer, if any.
// Message boxes need no answer and always return true with no values.
bool Take(Request request, std::vector<std::string>& values);

}  // namespace vcl::seam
