// Starts the program's windows on a real X display (run under xvfb-run),
// waits until the main window is shown and writes a screenshot of it to the
// path given as the first argument.

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "Unit1.h"
#include "Unit2.h"
#include "vcl/application.h"

namespace {

int Fail(const char* message) {
    std::fprintf(stderr, "screenshot: %s\n", message);
    vcl::Application.DestroyForms();
    return 1;
}

// True if the picture holds a pixel of rgb (the open button's folder colour).
bool HasColour(const QImage& image, QRgb rgb) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF)) return true;
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    // The window as it starts for a new user: nothing remembered from the
    // user's own runs, nothing left for them.
    QTemporaryDir settings;
    setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
    QApplication application(argc, argv);
    if (argc < 2) return Fail("usage: screenshot OUTPUT.png");
    if (QGuiApplication::platformName() != "xcb") return Fail("needs the xcb platform");
    vcl::Application.SetTitle("Caisson");
    vcl::Application.CreateForm(Form1);
    vcl::Application.CreateForm(AboutBox);
    // A list as a user would have it (the files need not exist to be listed).
    Form1->OpenFiles({"/home/user/sokoban/Microban.slc", "/home/user/sokoban/Sasquatch.slc",
                      "/home/user/sokoban/Original.slc"});
    Form1->show();
    if (!QTest::qWaitForWindowExposed(Form1)) return Fail("the window was not shown");
    // The first paint may reach the display a little after the window is
    // exposed: grab again until the pictures show, for at most ten seconds.
    QImage shot;
    for (int attempt = 0; attempt < 100; ++attempt) {
        shot = Form1->screen()->grabWindow(Form1->winId()).toImage();
        if (HasColour(shot, qRgb(0xF8, 0xD8, 0x60))) break;
        QTest::qWait(100);
    }
    if (shot.isNull()) return Fail("no screenshot");
    if (shot.size() != Form1->size()) return Fail("screenshot and window differ in size");
    if (!HasColour(shot, qRgb(0xF8, 0xD8, 0x60))) return Fail("the toolbar pictures are not drawn");
    if (!shot.save(QString::fromLocal8Bit(argv[1]))) return Fail("cannot write the screenshot");
    std::printf("screenshot: %s (%dx%d)\n", argv[1], shot.width(), shot.height());
    vcl::Application.DestroyForms();
    return 0;
}
