/*
 * Runs a program as a child process under chosen conditions and gives back its output and exit
 * status. RunProgram makes the descriptors that the options ask for, Start forks and sets up the
 * child, Drain reads until both streams end, and waitpid then collects the status. That order
 * matters: the parent must drop its write ends before draining, and drain before waiting.
 * StartProgram does the start alone, while StillRuns and ReadPids help to follow processes by pid.
 */
#include "testing/run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace caisson::testing {
namespace {

// Descriptor 1 closed in the child, rather than set to /dev/null.
constexpr int kClosed = -2;

// Returns the pid in the parent and does not return in the child. Failures there show only as an
// exit status: 126 when the setup fails, 127 when exec does. A descriptor of -1 means /dev/null.
pid_t Start(const std::string& program, const std::vector<std::string>& args,
            const std::string& folder, const RunOptions& options, int outFd, int errFd) {
    // The argument list is built before the fork because allocating memory is not
    // async-signal-safe. For /opt/x/tool, argv[0] is "tool".
    std::vector<std::string> copies = args;
    copies.insert(copies.begin(), std::filesystem::path(program).filename().string());
    std::vector<char*> argv;
    // These pointers lead into copies, which must not change from here on.
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const bool dropRoot = options.dropRoot && ::geteuid() == 0;

    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid > 0) return pid;

    // The child: only async-signal-safe calls from here to exec. The
    // descriptors that the parent made close on exec.
    const int noIo = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // dup2 leaves close-on-exec off on the new descriptor, so 0, 1 and 2 outlive exec. A relative
    // program path is resolved from folder, as chdir comes first.
    if (::chdir(folder.c_str()) != 0 || noIo < 0 || ::dup2(noIo, 0) < 0 ||
        (outFd != kClosed && ::dup2(outFd < 0 ? noIo : outFd, 1) < 0) ||
        ::dup2(errFd < 0 ? noIo : errFd, 2) < 0) {
        ::_exit(126);
    }
    if (outFd == kClosed) ::close(1);
    if (options.fileSizeLimit) {
        // Soft and hard limit are equal, so an unprivileged program cannot raise its own.
        const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    // Exec resets handlers but keeps ignored signals ignored, so what the test runner ignores
    // would otherwise reach the program. SIGKILL and SIGSTOP cannot be changed.
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &defaultAction, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // Must follow the loop above, which would undo it.
    for (const int sig : options.ignoredSignals) ::sigaction(sig, &ignore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    // The mask of blocked signals also passes through fork and exec.
    if (::sigprocmask(SIG_SETMASK, &none, nullptr) != 0) ::_exit(126);
    // The user id goes last: without root the groups could no longer be changed.
    if (dropRoot && (::setgroups(0, nullptr) != 0 || ::setgid(UNPRIVILEGED_ID) != 0 ||
                     ::setuid(UNPRIVILEGED_ID) != 0)) {
        ::_exit(126);
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

// Reads the pipes to their ends, as the child fills them.
void Drain(int outFd, int errFd, std::string& out, std::string& err) {
    // Both streams are polled together, since a program blocked on one full pipe would never end
    // the other. poll skips negative descriptors.
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* texts[2] = {&out, &err};
    int openCount = 0;
    for (const pollfd& fd : fds) openCount += fd.fd >= 0;
    while (openCount > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, also a hang-up without data, or the end would go unseen.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                // Otherwise a failed read ends the stream as end of file does, except when a
                // signal interrupted it.
                texts[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --openCount;
            }
        }
    }
}

}  // namespace

// Does not wait: the caller reaps the child and still owns its copies of outFd and errFd.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& folder, const RunOptions& options, int outFd, int errFd) {
    return Start(program, args, folder, options, outFd, errFd);
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& folder, const RunOptions& options) {
    // Stays -1 where no pipe is made, which Start takes as /dev/null and Drain skips.
    int outPipe[2] = {-1, -1};
    int errPipe[2];
    const bool piped = options.output == Output::Collected || options.output == Output::BrokenPipe;
    if ((piped && ::pipe2(outPipe, O_CLOEXEC) != 0) || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (options.output == Output::BrokenPipe) {
        ::close(outPipe[0]);
        // With no reader left, the program's writes raise SIGPIPE, or fail with EPIPE if that is
        // ignored.
        outPipe[0] = -1;
    }
    int outFd = outPipe[1];
    if (options.output == Output::File) {
        outFd = ::open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (outFd < 0) throw std::runtime_error("cannot open " + options.stdoutPath);
    }
    if (options.output == Output::Closed) outFd = kClosed;
    if (options.output == Output::Terminal) {
        // Raw: what the program writes is read back unchanged (no LF made
        // CR LF). Once the program has ended, reading the master fails.
        outPipe[0] = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (outPipe[0] < 0 || ::grantpt(outPipe[0]) != 0 || ::unlockpt(outPipe[0]) != 0)
            throw std::runtime_error("no pseudo-terminal");
        outFd = ::open(::ptsname(outPipe[0]), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios mode{};
        if (outFd < 0 || ::tcgetattr(outFd, &mode) != 0) throw std::runtime_error("no terminal");
        ::cfmakeraw(&mode);
        if (::tcsetattr(outFd, TCSANOW, &mode) != 0) throw std::runtime_error("no raw terminal");
    }

    const pid_t pid = Start(program, args, folder, options, outFd, errPipe[1]);
    // While the parent held a write end, its pipe would never reach its end and Drain would not
    // return.
    if (outFd >= 0) ::close(outFd);
    ::close(errPipe[1]);
    // The child is not yet reaped, so pid is still its own even if it has ended.
    if (options.signal != 0) {
        ::usleep(options.signalDelayMicroseconds);
        ::kill(pid, options.signal);
    }

    ProgramResult result;
    // Before waitpid, as a child blocked on a full pipe would never exit.
    Drain(outPipe[0], errPipe[0], result.out, result.err);
    int waitStatus = 0;
    if (::waitpid(pid, &waitStatus, 0) != pid) throw std::runtime_error("waitpid failed");
    result.status = StatusOf(waitStatus);
    return result;
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& folder, const std::string& stdoutPath,
                         std::optional<rlim_t> fileSizeLimit) {
    RunOptions options;
    if (!stdoutPath.empty()) {
        options.output = Output::File;
        options.stdoutPath = stdoutPath;
    }
    options.fileSizeLimit = fileSizeLimit;
    return RunProgram(program, args, folder, options);
}

int StatusOf(int waitStatus) {
    // As shells report it: exit code 3 gives 3, death by SIGKILL (9) gives 137.
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

bool StillRuns(pid_t pid, std::chrono::milliseconds grace) {
    // One look every 10 ms: a grace of 500 ms gives 50 looks, one under 10 ms none, and so true.
    for (long look = 0; look < grace.count() / 10; ++look) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return false;
        // The state follows the name in parentheses, which may hold any byte.
        const std::size_t paren = line.rfind(')');
        if (paren == std::string::npos || paren + 2 >= line.size()) return false;
        // In "42 (my prog) S 1" the last parenthesis is at 11 and the state at 13.
        const char state = line[paren + 2];
        // A zombie has ended and only waits to be reaped.
        if (state == 'Z' || state == 'X') return false;
        ::usleep(10'000);
    }
    return true;
}

std::vector<pid_t> ReadPids(const std::string& path) {
    std::ifstream file(path);
    std::vector<pid_t> pids;
    // Stops at the first text that is no number; a file that cannot be opened gives an empty list.
    for (pid_t pid; file >> pid;) pids.push_back(pid);
    return pids;
}

}  // namespace caisson::testing
