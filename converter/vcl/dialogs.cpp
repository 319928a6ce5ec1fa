#include "vcl/dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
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
    for (const QObject* o = owner; o; o = o->parent()) {
        if (auto* widget = qobject_cast<const QWidget*>(o)) return const_cast<QWidget*>(widget);
    }
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return Application.MainForm();
}

QString StartPath(const std::string& fileName) {
    return QFile::decodeName(ToByteArray(fileName));
}

std::string PathBytes(const QString& path) {
    return ToStdString(QFile::encodeName(path));
}

}  // namespace

bool TOpenDialog::Execute() {
    Files.clear();
    std::vector<std::string> chosen;
    const QString start = !InitialDir.empty() ? StartPath(InitialDir)
                          : FileName.empty()  ? QString()
                                              : QFileInfo(StartPath(FileName)).path();
    if (seam::Enabled()) {
        if (!seam::Take({.kind = seam::Kind::Open, .filter = Filter, .start = PathBytes(start)},
                        chosen))
            return false;
    } else {
        const QStringList names =
            QFileDialog::getOpenFileNames(DialogParent(parent()), QString(), start, Filter);
        if (names.isEmpty()) return false;
        for (const QString& name : names) chosen.push_back(PathBytes(name));
    }
    Files = std::move(chosen);
    if (!Files.empty()) FileName = Files.front();
    return true;
}

bool TSaveDialog::Execute() {
    const bool relative = !std::filesystem::path(FileName).is_absolute();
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
    const QString name =
        QFileDialog::getSaveFileName(DialogParent(parent()), QString(), StartPath(start), Filter);
    if (name.isEmpty()) return false;
    FileName = PathBytes(name);
    return true;
}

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
    const QString folder =
        QFileDialog::getExistingDirectory(DialogParent(nullptr), caption, StartPath(start));
    if (folder.isEmpty()) return false;
    directory = PathBytes(folder);
    return true;
}

void MessageDlg(const QString& text, QMessageBox::Icon icon, const QString& informativeText) {
    const QString caption = Application.Title();
    if (seam::Enabled()) {
        std::vector<std::string> unused;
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
        return seam::Take({.kind = seam::Kind::Question,
                           .caption = caption,
                           .text = text,
                           .icon = QMessageBox::Question,
                           .buttons = QMessageBox::Yes | QMessageBox::No},
                          unused);
    }
    return QMessageBox::question(DialogParent(nullptr), caption, text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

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
        return std::stoi(values.front());
    }
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton,
                    DialogParent(nullptr));
    box.setInformativeText(informativeText);
    std::vector<QPushButton*> buttons;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        const auto role = i == escape ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        buttons.push_back(box.addButton(answers[i], role));
    }
    if (!buttons.empty()) {
        box.setDefaultButton(buttons.front());
        box.setEscapeButton(buttons.back());
    }
    box.exec();
    const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return chosen == buttons.end() ? escape : static_cast<int>(chosen - buttons.begin());
}

}  // namespace vcl
