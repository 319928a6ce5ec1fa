#include <csignal>
#include <cstdio>

#include "calcwrap/command_line.h"
#include "calcwrap/output_file.h"

int main(int argc, char** argv) {
    // Past a file-size limit a write must fail with an error we can report
    // and clean up after, not kill the process with its temporary file left.
    std::signal(SIGXFSZ, SIG_IGN);
    // A reader of our messages that has gone away must not end the run
    // either: the message is lost, the run goes on to its end and its status.
    std::signal(SIGPIPE, SIG_IGN);
    // SIGTERM, SIGINT and SIGHUP take the temporary output file with them.
    calcwrap::remove_temporary_on_termination();
    return calcwrap::run_calcwrap(argc, argv, stdout, stderr);
}
