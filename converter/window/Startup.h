#pragma once
// What the program sets up before its windows exist, shared by main() and
// the tests, so that the tests check the program's own settings.

#include <functional>

// Sets the application's title ("Caisson", the caption of its message boxes)
// and its desktop file name, and the program's signal handling: a write past
// the file-size limit fails with the write error instead of killing the
// program, and SIGTERM, SIGINT and SIGHUP remove the temporary file being
// written before they end the program. Needs the QApplication.
void StartUp();

// The whole program, as main() runs it: reads the command line and answers
// --version, --help and a usage error (status 2) before Qt starts, so that
// they need no display; otherwise starts Qt with Qt's own options only and
// either hands the files named to the user's running window and ends
// (one_window.h), or lists them and runs the windows until the main window
// is closed.
// started, when given, runs once the main window is shown; the start-up
// tests use it to look at the window that the command line made.
int RunCaisson(int argc, char* argv[], const std::function<void()>& started = {});
