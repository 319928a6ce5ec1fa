#include "Startup.h"

#include <QGuiApplication>

#include "caisson/sysutils.h"
#include "vcl/application.h"

void StartUp() {
    QGuiApplication::setDesktopFileName("caisson");
    vcl::Application.SetTitle("Caisson");
    caisson::InstallSignalHandling();
}
