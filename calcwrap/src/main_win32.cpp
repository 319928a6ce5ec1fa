#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "caisson_win32/wide_names.h"
#include "calcwrap/command_line.h"
#include "calcwrap/output_file.h"

// The arguments come as UTF-16 and are held as UTF-8: every name reaches the
// file functions as it was given.
int wmain(int argc, wchar_t** argv) {
    // Messages go out byte for byte, as on Linux: no LF turned into CR LF.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    // Ctrl+C, Ctrl+Break and closing the console take the temporary output
    // file with them.
    calcwrap::remove_temporary_on_termination();
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(caisson::win32::Utf8FromWide(argv[i]));
    std::vector<char*> narrow;
    for (std::string& arg : args) narrow.push_back(arg.data());
    narrow.push_back(nullptr);
    return calcwrap::run_calcwrap(argc, narrow.data(), stdout, stderr);
}
