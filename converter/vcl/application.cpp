/*
 * Runs the program around its main window: CreateForm has to come before Run, which returns at
 * once when there is no window, and DestroyForms belongs after Run has returned.
 */
#include "vcl/application.h"

#include <QApplication>
#include <ranges>

#include "caisson/sysutils.h"
#include "vcl/bytes.h"
#include "vcl/dialogs.h"

namespace vcl {

TApplication Application;

void TApplication::SetTitle(const QString& title) {
    title_ = title;
    QCoreApplication::setApplicationName(title);
}

void TApplication::Run() {
    if (QWidget* main = MainForm()) {
        main->setAttribute(Qt::WA_QuitOnClose);
        main->show();
        QApplication::exec();
    }
}

void TApplication::DestroyForms() {
    for (const auto& destroy : std::views::reverse(destroyers_)) destroy();
    destroyers_.clear();
    // The loop above has deleted this window too, so DialogParent must no longer get it from
    // MainForm.
    mainForm_ = nullptr;
}

void TApplication::ShowException(const std::exception& e) const {
    const auto* error = dynamic_cast<const caisson::Exception*>(&e);
    MessageDlg(DisplayText(e.what()), QMessageBox::Critical,
               error ? QString::fromLocal8Bit(error->Reason()) : QString());
}

}  // namespace vcl
