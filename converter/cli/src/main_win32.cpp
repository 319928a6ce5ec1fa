#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "caisson/sysutils.h"
#include "caisson_win32/wide_names.h"
#include "cli.h"

// cmd.exe hands wildcards to the program: the C runtime expands them, so
// that "caisson-cli DEST *.slc" lists every collection, as a shell would.
extern "C" {
int _dowildcard = -1;
}

// The arguments come as UTF-16 and are held as UTF-8: every name reaches the
// file functions as it was given.
int wmain(int argc, wchar_t** argv) {
    // The report and the messages go out byte for byte, as on Linux: no LF
    // turned into CR LF.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    // Ctrl+C, Ctrl+Break and closing the console take the temporary file
    // with them.
    caisson::InstallSignalHandling();
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(caisson::win32::Utf8FromWide(argv[i]));
    return caisson::RunCli(
        args, std::cout, std::cerr,
        ::_isatty(::_fileno(stdout)) ? caisson::ReportTo::Terminal : caisson::ReportTo::File);
}
