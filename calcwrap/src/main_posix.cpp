#include <csignal>
#include <cstdio>

#include "calcwrap/command_line.h"

int main(int argc, char** argv) {
    // Past a file-size limit a write must fail with an error we can report
    // and clean up after, not kill the process with its temporary file left.
    std::signal(SIGXFSZ, SIG_IGN);
    return calcwrap::run_calcwrap(argc, argv, stdout, stderr);
}
