#pragma once
// The console control handler that InstallSignalHandling sets on Windows
// (sysutils_win32.cpp). Inside the core and its tests only.

#include <windows.h>

namespace caisson {

// On Ctrl+C, Ctrl+Break and closing the console: removes the temporary file
// that WriteWholeFile is writing, and returns FALSE, so that the system's own
// handler ends the process. Once it has run, no write may touch a temporary
// file again.
BOOL WINAPI RemoveTemporaryAndEnd(DWORD event);

}  // namespace caisson
