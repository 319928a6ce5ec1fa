// The program as caisson's main() runs it, watched from outside: once the
// main window is shown it prints "window", turns to the Info page and, each
// time the file list has grown, prints the list ("file " and the path
// percent-encoded, so that any bytes fit on one line), the page in front and
// whether the window is active, then "end". It runs until it is ended, or
// until a file named quit-now is listed: then it closes its window, prints
// "quitting" and "end" once the program quits, and stays in that step (as
// a window does that takes time to end) until it is ended.

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include "Startup.h"
#include "Unit1.h"

namespace {

void PrintList() {
    for (int i = 0; i < Form1->ListBox1->count(); ++i)
        std::printf("file %s\n", Form1->ListBox1->item(i)
                                     ->data(Qt::UserRole)
                                     .toByteArray()
                                     .toPercentEncoding("/")
                                     .constData());
    std::printf("page %d\nactive %d\nend\n", Form1->PageControl1->currentIndex(),
                Form1->isActiveWindow() ? 1 : 0);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char* argv[]) {
    return RunCaisson(argc, argv, [] {
        std::printf("window\n");
        PrintList();
        Form1->PageControl1->setCurrentIndex(1);
        // Once the handler that lists the files is done.
        QObject::connect(Form1->ListBox1->model(), &QAbstractItemModel::rowsInserted, Form1, [] {
            static bool due = false;
            if (std::exchange(due, true)) return;
            QTimer::singleShot(0, Form1, [] {
                due = false;
                PrintList();
                const int last = Form1->ListBox1->count() - 1;
                if (Form1->ListBox1->item(last)
                        ->data(Qt::UserRole)
                        .toByteArray()
                        .endsWith("/quit-now"))
                    Form1->close();
            });
        });
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
            std::printf("quitting\nend\n");
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::minutes(1));
        });
    });
}
