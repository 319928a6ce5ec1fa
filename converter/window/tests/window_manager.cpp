// The windows under a real window manager: starts its own X server (Xvfb, on
// a display it picks itself) and openbox on it, shows the main window and the
// About box, and checks their outer rectangles, frame included, as Qt and as
// the X server see them: the main window 696 x 480 at (192, 114), the About
// box centred on the screen, the level viewer centred on the main window.
// Writes a screenshot of the screen with both
// windows to the path given as the first argument.
//
// Exits with 77 (skipped) when Xvfb, openbox or the X utilities are missing.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"
#include "levelview/FileListBox.h"
#include "levelview/LevelPictures.h"
#include "testing/collections.h"
#include "testing/files.h"
#include "testing/run_program.h"
#include "vcl/application.h"

namespace {

constexpr int Skipped = 77;
const QRect MainWindow(192, 114, 696, 480);

int failures = 0;

void Check(bool good, const QString& what) {
    std::printf("%s: %s\n", good ? "ok" : "FAILED", qPrintable(what));
    if (!good) ++failures;
}

QString Describe(const QRect& r) {
    return QString("%1 x %2 at (%3, %4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

QString Run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Waits for condition, giving the event loop its turns, for at most ten
// seconds; true when it came.
bool WaitFor(const std::function<bool()>& condition) {
    for (int turn = 0; turn < 200; ++turn) {
        if (condition()) return true;
        QTest::qWait(50);
    }
    return condition();
}

// The outer rectangle as Qt has it from the window manager (QWidget's own
// frameGeometry() learns of a frame only with the next move or resize).
QRect Outer(QWidget* window) {
    return window->windowHandle()->frameGeometry();
}

// The rectangle of the window manager's frame around window: its parent
// window as the X server has it (xwininfo), independent of Qt.
QRect XFrame(const QString& xwininfo, WId window) {
    const QString tree = Run(xwininfo, {"-tree", "-id", QString::number(window)});
    const QRegularExpressionMatch parent =
        QRegularExpression("Parent window id: (0x[0-9a-f]+)").match(tree);
    if (!parent.hasMatch()) return {};
    const QString info = Run(xwininfo, {"-id", parent.captured(1)});
    const auto number = [&info](const char* label) {
        const QRegularExpressionMatch m =
            QRegularExpression(QString(label) + ":\\s+(-?\\d+)").match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                 number("Height"));
}

// Xvfb and openbox for the test's lifetime.
class Desktop {
  public:
    bool Start(const QString& xvfb, const QString& openbox) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        server_ = caisson::testing::StartProgram(
            xvfb.toStdString(),
            {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, "/", {}, fds[1],
            -1);
        close(fds[1]);
        std::string display;  // the number Xvfb picked, then a newline
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') display += c;
        close(fds[0]);
        if (display.empty()) return false;
        setenv("DISPLAY", (":" + display).c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        manager_ = caisson::testing::StartProgram(openbox.toStdString(), {}, "/", {}, -1, -1);
        return true;
    }
    ~Desktop() {
        for (pid_t pid : {manager_, server_}) {
            if (pid <= 0) continue;
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

  private:
    pid_t server_ = -1;
    pid_t manager_ = -1;
};

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_manager SCREENSHOT.png\n");
        return 2;
    }
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    const QString openbox = QStandardPaths::findExecutable("openbox");
    const QString xwininfo = QStandardPaths::findExecutable("xwininfo");
    const QString xprop = QStandardPaths::findExecutable("xprop");
    if (xvfb.isEmpty() || openbox.isEmpty() || xwininfo.isEmpty() || xprop.isEmpty()) {
        std::printf("skipped: needs Xvfb, openbox, xwininfo and xprop\n");
        return Skipped;
    }
    Desktop desktop;
    if (!desktop.Start(xvfb, openbox)) {
        std::fprintf(stderr, "window_manager: Xvfb did not start\n");
        return 1;
    }
    QTemporaryDir settings;  // whatever the window remembers stays here
    setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
    QApplication application(argc, argv);
    if (!WaitFor([&] {
            return Run(xprop, {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
        })) {
        std::fprintf(stderr, "window_manager: openbox did not start\n");
        return 1;
    }

    StartUp();
    vcl::Application.CreateForm(Form1);
    vcl::Application.CreateForm(AboutBox);
    Form1->OpenFiles({"/home/user/sokoban/Microban.slc", "/home/user/sokoban/Original.slc"});
    // The entries are read on a thread pool: shown once they are.
    for (int i = 0; i < 200 && static_cast<levelview::FileListBox*>(Form1->ListBox1)->Reading();
         ++i)
        QTest::qWait(50);
    Form1->show();
    WaitFor([&] {
        return Outer(Form1) != Form1->geometry() && Outer(Form1) == MainWindow &&
               XFrame(xwininfo, Form1->winId()) == MainWindow;
    });
    Check(Outer(Form1) == MainWindow,
          "main window, outer rectangle (Qt): " + Describe(Outer(Form1)));
    Check(XFrame(xwininfo, Form1->winId()) == MainWindow,
          "main window, frame (X server): " + Describe(XFrame(xwininfo, Form1->winId())));
    Check(Outer(Form1) != Form1->geometry(), "main window has a frame");

    QRect about, aboutX, available;
    QImage shot;
    QTimer::singleShot(0, AboutBox, [&] {
        available = AboutBox->screen()->availableGeometry();
        // The X server's frame too: the window manager may move it once
        // more when its frame is known.
        const auto centred = [&] {
            return Outer(AboutBox) != AboutBox->geometry() &&
                   (Outer(AboutBox).center() - available.center()).manhattanLength() <= 1 &&
                   (XFrame(xwininfo, AboutBox->winId()).center() - available.center())
                           .manhattanLength() <= 1;
        };
        WaitFor(centred);
        about = Outer(AboutBox);
        aboutX = XFrame(xwininfo, AboutBox->winId());
        QTest::qWait(200);  // the last paint reaches the screen
        shot = AboutBox->screen()->grabWindow(0).toImage();
        AboutBox->close();
    });
    Form1->About1->trigger();
    const auto isCentred = [&available](const QRect& r) {
        return (r.center() - available.center()).manhattanLength() <= 1;
    };
    Check(isCentred(about) && about != AboutBox->geometry(),
          "About box centred by its frame (Qt): " + Describe(about));
    Check(isCentred(aboutX), "About box centred by its frame (X server): " + Describe(aboutX));

    // The level viewer opens over the main window, by its frame.
    QTemporaryDir collections;
    const std::string rooms = collections.path().toStdString() + "/rooms.slc";
    caisson::testing::WriteFile(rooms, caisson::testing::Collection(3, 2));
    Form1->OpenFiles({rooms});
    Form1->ListBox1->setCurrentRow(Form1->ListBox1->count() - 1);
    auto* pane = Form1->findChild<levelview::LevelPicturesPane*>("LevelPictures");
    pane->ViewFirstLevel();
    QWidget* viewer = pane->Viewer;
    const auto overMain = [](const QRect& r) {
        return (r.center() - Outer(Form1).center()).manhattanLength() <= 1;
    };
    // The window manager may move it once more when its frame is known.
    WaitFor([&] {
        return viewer->isVisible() && Outer(viewer) != viewer->geometry() &&
               overMain(Outer(viewer)) && overMain(XFrame(xwininfo, viewer->winId()));
    });
    Check(viewer->isVisible() && overMain(Outer(viewer)),
          "level viewer centred on the main window by its frame (Qt): " + Describe(Outer(viewer)));
    const QRect viewerX = XFrame(xwininfo, viewer->winId());
    Check(overMain(viewerX),
          "level viewer centred on the main window by its frame (X server): " + Describe(viewerX));
    viewer->close();

    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]))) {
        std::printf("FAILED: cannot write the screenshot %s\n", argv[1]);
        ++failures;
    } else {
        std::printf("screenshot: %s\n", argv[1]);
    }
    vcl::Application.DestroyForms();
    return failures == 0 ? 0 : 1;
}
