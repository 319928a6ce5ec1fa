#pragma once
// What the program sets up before its windows exist, shared by main() and
// the tests, so that the tests check the program's own settings.

// Sets the application's title ("Caisson", the caption of its message boxes)
// and its desktop file name, and the program's signal handling: a write past
// the file-size limit fails with the write error instead of killing the
// program, and SIGTERM, SIGINT and SIGHUP remove the temporary file being
// written before they end the program. Needs the QApplication.
void StartUp();
