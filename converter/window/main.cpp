// caisson: the desktop program. Reads no argument and keeps no settings.

#include <QApplication>

#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"
#include "vcl/application.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    StartUp();
    vcl::Guarded([] {
        vcl::Application.CreateForm(Form1);
        vcl::Application.CreateForm(AboutBox);
        vcl::Application.Run();
    })();
    vcl::Application.DestroyForms();
    return 0;
}
