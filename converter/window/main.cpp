// caisson: the desktop program. Reads no argument and keeps no settings.

#include <QApplication>

#include "Unit1.h"
#include "Unit2.h"
#include "vcl/application.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName("caisson");
    vcl::Application.SetTitle("Caisson");
    vcl::Guarded([] {
        vcl::Application.CreateForm(Form1);
        vcl::Application.CreateForm(AboutBox);
        vcl::Application.Run();
    })();
    vcl::Application.DestroyForms();
    return 0;
}
