#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "caisson/sysutils.h"
#include "cli.h"

// cmd.exe hands wildcards to the program: the C runtime expands them, so
// that "caisson-cli DEST *.slc" lists every collection, as a shell would.
extern "C" {
int _dowildcard = -1;
}

int main(int argc, char** argv) {
    // The report and the messages go out byte for byte, as on Linux: no LF
    // turned into CR LF.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    // Ctrl+C, Ctrl+Break and closing the console take the temporary file
    // with them.
    caisson::InstallSignalHandling();
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return caisson::RunCli(args, std::cout, std::cerr);
}
