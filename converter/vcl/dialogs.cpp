/*
 * Asks the user for files, folders and answers through modal Qt dialogs. When seam::Enabled()
 * holds, the request goes to seam::Take instead and no dialog opens, so both branches of a
 * function have to give the caller the same kind of result. Paths are byte strings outside and
 * become QString just for Qt. A cancelled dialog gives false, or the last answer in AskChoice.
 */
#include "vcl/dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <filesystem>

#include "caisson/sysutils.h"
#include "vcl/application.h"
#include "vcl/bytes.h"
#include "vcl/seam.h"

namespace vcl {
namespace {

// A dialog opened while a modal one shows (a question during a run's
// progress dialog) belongs to that one: a window manager stacks it above its
// parent, so it cannot open hidden behind the dialog that waits for it.
QWidget* DialogParent(const QObject* owner) {
    // The search starts at the owner itself and climbs to the nearest widget, so an owner that is
    // no widget still gets its window as parent. A null owner goes straight to the modal window.
    for (const QObject* o = owner; o; o = o->parent()) {
        if (auto* widget = qobject_cast<const QWidget*>(o)) return const_cast<QWidget*>(widget);
    }
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    // This may be null, before the first form is created or after DestroyForms; the dialog then
    // has no parent.
    return Application.MainForm();
}

// Paths go through Qt's file name conversion and not through BytesToText, so that they match the
// names Qt uses on disk. PathBytes is the way back.
QString StartPath(const std::string& fileName) {
    return QFile::decodeName(ToByteArray(fileName));
}

std::string PathBytes(const QString& path) {
    return ToStdString(QFile::encodeName(path));
}

// Qt's own file dialog (on desktops that offer none) opens too narrow for
// its list: the types and dates are cut and the last columns lie out of
// sight. The columns after the names follow what they show, and the dialog
// grows, within the screen, until they all show. The desktop's own dialog
// sizes itself.
void FitColumns(QFileDialog& dialog) {
    // No tree is found when the desktop supplies the dialog, and there is nothing to fit.
    auto* tree = dialog.findChild<QTreeView*>("treeView");
    if (!tree) return;
    QHeaderView* header = tree->header();
    for (int i = 1; i < header->count(); ++i)
        header->setSectionResizeMode(i, QHeaderView::ResizeToContents);
    const auto fit = [&dialog, tree, header] {
        if (!dialog.isVisible()) return;
        int columns = 0;
        for (int i = 0; i < header->count(); ++i)
            if (!header->isSectionHidden(i)) columns += header->sectionSize(i);
        // With columns of 700 in a viewport of 520, 180 are missing: a dialog 640 wide grows to
        // 820 and moves 90 to the left. On a screen with 1920 available the width stops at 1728.
        const int missing = columns - tree->viewport()->width();
        if (missing <= 0) return;
        QSize size(dialog.width() + missing, dialog.height());
        if (const QScreen* screen = dialog.screen())
            size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
        // It grows on both sides, so that it stays over its window.
        if (size != dialog.size())
            dialog.setGeometry(dialog.x() - (size.width() - dialog.width()) / 2, dialog.y(),
                               size.width(), size.height());
    };
    // Queued, so that the dialog is resized after the header has finished its own change and not
    // in the middle of it. Passing the dialog as context drops the call once the dialog is gone,
    // which the captured reference needs.
    QObject::connect(header, &QHeaderView::sectionResized, &dialog, fit, Qt::QueuedConnection);
    // Runs once exec has shown the dialog and started its event loop; called directly here, fit
    // would return because the dialog is not yet visible.
    QTimer::singleShot(0, &dialog, fit);
}

// A file dialog of Qt's, sized for its columns, shown modally; the paths
// chosen, or none when cancelled.
QStringList RunFileDialog(QFileDialog& dialog) {
    FitColumns(dialog);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

}  // namespace

bool TOpenDialog::Execute() {
    // Cleared before asking, so after a cancel Files is empty while FileName keeps its old value.
    Files.clear();
    std::vector<std::string> chosen;
    // InitialDir wins over the folder of FileName: with no InitialDir, /data/a.txt starts in
    // /data. With neither, Qt picks the folder.
    const QString start = !InitialDir.empty() ? StartPath(InitialDir)
                          : FileName.empty()  ? QString()
                                              : QFileInfo(StartPath(FileName)).path();
    if (seam::Enabled()) {
        if (!seam::Take({.kind = seam::Kind::Open, .filter = Filter, .start = PathBytes(start)},
                        chosen))
            return false;
    } else {
        QFileDialog dialog(DialogParent(parent()), QString(), start, Filter);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        const QStringList names = RunFileDialog(dialog);
        if (names.isEmpty()) return false;
        for (const QString& name : names) chosen.push_back(PathBytes(name));
    }
    Files = std::move(chosen);
    // The seam can accept with no paths; FileName then stays as it was.
    if (!Files.empty()) FileName = Files.front();
    return true;
}

bool TSaveDialog::Execute() {
    const bool relative = !std::filesystem::path(FileName).is_absolute();
    // An absolute FileName ignores InitialDir, and a relative one is joined to it. An empty
    // FileName counts as relative.
    const std::string start =
        relative && !InitialDir.empty() ? caisson::JoinPath(InitialDir, FileName) : FileName;
    std::vector<std::string> chosen;
    if (seam::Enabled()) {
        if (!seam::Take({.kind = seam::Kind::Save, .filter = Filter, .start = start}, chosen) ||
            chosen.empty())
            return false;
        FileName = chosen.front();
        return true;
    }
    QFileDialog dialog(DialogParent(parent()), QString(), StartPath(start), Filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // value(0) turns the empty list of a cancelled dialog into an empty string, so FileName
    // changes on acceptance alone.
    const QString name = RunFileDialog(dialog).value(0);
    if (name.isEmpty()) return false;
    FileName = PathBytes(name);
    return true;
}

// directory is both the starting folder and the result. It is emptied before asking, so a caller
// that wants the old folder after a cancel must keep a copy.
bool SelectDirectory(const QString& caption, std::string& directory) {
    const std::string start = std::move(directory);
    directory.clear();
    std::vector<std::string> chosen;
    if (seam::Enabled()) {
        if (!seam::Take({.kind = seam::Kind::Folder, .caption = caption, .start = start}, chosen) ||
            chosen.empty())
            return false;
        directory = chosen.front();
        return true;
    }
    QFileDialog dialog(DialogParent(nullptr), caption, StartPath(start));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    const QString folder = RunFileDialog(dialog).value(0);
    if (folder.isEmpty()) return false;
    directory = PathBytes(folder);
    return true;
}

void MessageDlg(const QString& text, QMessageBox::Icon icon, const QString& informativeText) {
    const QString caption = Application.Title();
    if (seam::Enabled()) {
        std::vector<std::string> unused;
        // The result is ignored because a message has no answer to pass on.
        seam::Take({.kind = seam::Kind::Message,
                    .caption = caption,
                    .text = text,
                    .informativeText = informativeText,
                    .icon = icon,
                    .buttons = QMessageBox::Ok},
                   unused);
        return;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok, DialogParent(nullptr));
    box.setInformativeText(informativeText);
    box.exec();
}

bool AskYesNo(const QString& text) {
    const QString caption = Application.Title();
    if (seam::Enabled()) {
        std::vector<std::string> unused;
        // Here the result of Take is itself the answer: true means Yes.
        return seam::Take({.kind = seam::Kind::Question,
                           .caption = caption,
                           .text = text,
                           .icon = QMessageBox::Question,
                           .buttons = QMessageBox::Yes | QMessageBox::No},
                          unused);
    }
    // No is the default button, so pressing Enter without reading does not agree. A result other
    // than Yes counts as No.
    return QMessageBox::question(DialogParent(nullptr), caption, text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// Returns an index into answers, whose last entry must be the harmless one: closing the box
// selects it. With three answers that is 2; with an empty list the result is -1.
int AskChoice(const QString& text, const QStringList& answers, const QString& informativeText) {
    const QString caption = Application.Title();
    const int escape = static_cast<int>(answers.size()) - 1;
    if (seam::Enabled()) {
        std::vector<std::string> values;
        if (!seam::Take({.kind = seam::Kind::Choice,
                         .caption = caption,
                         .text = text,
                         .informativeText = informativeText,
                         .icon = QMessageBox::Question,
                         .choices = answers},
                        values) ||
            values.empty())
            return escape;
        // The seam gives the index as decimal text, so "1" selects answers[1].
        return std::stoi(values.front());
    }
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton,
                    DialogParent(nullptr));
    box.setInformativeText(informativeText);
    std::vector<QPushButton*> buttons;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        const auto role = i == escape ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        // The box may arrange its buttons by role, so the index comes from this vector, kept in
        // the order of answers, and not from the position on screen.
        buttons.push_back(box.addButton(answers[i], role));
    }
    if (!buttons.empty()) {
        box.setDefaultButton(buttons.front());
        box.setEscapeButton(buttons.back());
    }
    box.exec();
    // A clicked button that is not in the vector, or none at all, falls back to the escape answer.
    const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return chosen == buttons.end() ? escape : static_cast<int>(chosen - buttons.begin());
}

}  // namespace vcl
