// The program's start-up as caisson's main() runs it, with a look at the
// window that the command line made: once the main window is shown, prints
// each listed file ("file PATH"), the layout direction and the style, then
// closes the window. What ends before the window (--version, --help, a usage
// error) prints what the program prints.

#include <QApplication>
#include <QStyle>
#include <cstdio>

#include "Startup.h"
#include "Unit1.h"

int main(int argc, char* argv[]) {
    return RunCaisson(argc, argv, [] {
        for (int i = 0; i < Form1->ListBox1->count(); ++i)
            std::printf("file %s\n",
                        Form1->ListBox1->item(i)->data(Qt::UserRole).toByteArray().constData());
        std::printf("layout %s\n", QGuiApplication::layoutDirection() == Qt::RightToLeft
                                       ? "right-to-left"
                                       : "left-to-right");
        std::printf("style %s\n", qPrintable(QApplication::style()->name()));
        std::fflush(stdout);
        Form1->close();
    });
}
