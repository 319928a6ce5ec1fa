#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "caisson/sysutils.h"
#include "cli.h"

int main(int argc, char** argv) {
    // A standard stream that was closed stays unusable: opened read-only on
    // /dev/null, its writes fail and are reported as such, and no file the
    // run opens can take its descriptor.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1) ::open("/dev/null", O_RDONLY);
    }
    // A reader of the report that goes away must not end the run: the write
    // fails instead, and the run finishes before saying so.
    std::signal(SIGPIPE, SIG_IGN);
    caisson::InstallSignalHandling();
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return caisson::RunCli(
        args, std::cout, std::cerr,
        ::isatty(STDOUT_FILENO) ? caisson::ReportTo::Terminal : caisson::ReportTo::File);
}
