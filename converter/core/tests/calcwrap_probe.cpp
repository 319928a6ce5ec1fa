// A stand-in for calcwrap that tells what it was started with that a shell
// would not have given it: anything on its standard input, any signal
// ignored or blocked (one line each). Then it does calcwrap's work: a
// five-byte calculator file named by its fourth argument, and the line that
// reports it.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string input;
    char chunk[256];
    for (ssize_t got; (got = ::read(0, chunk, sizeof chunk)) > 0;) {
        input.append(chunk, static_cast<std::size_t>(got));
    }
    if (!input.empty()) std::printf("input: %s\n", input.c_str());
    sigset_t blocked;
    ::sigprocmask(SIG_SETMASK, nullptr, &blocked);
    for (int signal = 1; signal < NSIG; ++signal) {
        // The C library keeps those between the standard and the real-time
        // signals for itself.
        if (signal >= 32 && signal < SIGRTMIN) continue;
        struct sigaction action {};
        if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
            std::printf("ignored: %s\n", ::strsignal(signal));
        }
        if (::sigismember(&blocked, signal) == 1) std::printf("blocked: %s\n", ::strsignal(signal));
    }
    if (argc != 5) return 2;
    const std::string name = std::string(argv[4]) + ".89y";
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr || std::fputs("abcde", file) < 0 || std::fclose(file) != 0) return 1;
    std::printf("5 bytes written to %s\n", name.c_str());
    return 0;
}
