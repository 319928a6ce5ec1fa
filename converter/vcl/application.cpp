#include "vcl/application.h"

#include <QApplication>
#include <ranges>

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
    for (QWidget* form : std::views::reverse(forms_)) delete form;
    forms_.clear();
}

void TApplication::ShowException(const std::exception& e) const {
    MessageDlg(DisplayText(e.what()), QMessageBox::Critical);
}

}  // namespace vcl
