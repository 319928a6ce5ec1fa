#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "calcwrap/command_line.h"
#include "calcwrap/output_file.h"

int main(int argc, char** argv) {
    // Messages go out byte for byte, as on Linux: no LF turned into CR LF.
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    // Ctrl+C, Ctrl+Break and closing the console take the temporary output
    // file with them.
    calcwrap::remove_temporary_on_termination();
    return calcwrap::run_calcwrap(argc, argv, stdout, stderr);
}
