#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "caisson/batch.h"
#include "caisson/sysutils.h"
#include "caisson/wrap.h"
#include "child_group.h"
#include "work_ahead.h"
#include "wrap_primitives.h"

extern char** environ;

namespace caisson {

// Every calcwrap that a Make runs at once has a place in the termination
// handler's list.
static_assert(WorkAhead<WrapOutcome>::kMostWorkers < kMostChildGroups);

namespace {

constexpr const char* kProgramName = "calcwrap";

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string CurrentFolder() {
    std::string folder(4096, '\0');
    while (::getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) return ".";
        folder.resize(folder.size() * 2);
    }
    folder.resize(std::strlen(folder.c_str()));
    return folder;
}

std::string Absolute(const std::string& path) {
    return !path.empty() && path[0] == '/' ? path : JoinPath(CurrentFolder(), path);
}

std::string OwnFolder() {
    std::string target(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return "";
    target.resize(static_cast<std::size_t>(length));
    const std::size_t slash = target.rfind('/');
    return slash == std::string::npos ? "" : target.substr(0, slash == 0 ? 1 : slash);
}

// A pipe, closed on exec.
class Pipe {
  public:
    Pipe() {
        if (::pipe2(fds_, O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        CloseReader();
        CloseWriter();
    }
    bool ok() const { return fds_[0] >= 0; }
    int reader() const { return fds_[0]; }
    int writer() const { return fds_[1]; }
    void CloseReader() { Close(fds_[0]); }
    void CloseWriter() { Close(fds_[1]); }

  private:
    static void Close(int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    int fds_[2] = {-1, -1};
};

std::string ErrorText(int error) {
    return std::strerror(error);
}

// Sends signal to calcwrap's group, and to calcwrap itself should it have
// left that group.
void EndGroup(pid_t pid, int signal) {
    ::kill(-pid, signal);
    ::kill(pid, signal);
}

// How long calcwrap has to end after it was asked to (SIGTERM) before its
// group is killed.
constexpr std::chrono::milliseconds kGrace{2000};

// Now plus limit, or never for a limit beyond a century.
std::chrono::steady_clock::time_point Deadline(std::chrono::milliseconds limit) {
    constexpr std::chrono::hours kCentury{24 * 365 * 100};
    const auto now = std::chrono::steady_clock::now();
    return limit > kCentury ? std::chrono::steady_clock::time_point::max() : now + limit;
}

// A started calcwrap: its output read as it comes, up to a bound, and its
// end watched without reaping it, so that its process id (and so its group's)
// stays its own until Reap.
class Child {
  public:
    enum class Ending { Exited, TimedOut, Cancelled };

    Child(pid_t pid, int reader, std::size_t bound) : pid_(pid), reader_(reader), bound_(bound) {
        ::fcntl(reader_, F_SETFL, ::fcntl(reader_, F_GETFL) | O_NONBLOCK);
#ifdef SYS_pidfd_open
        // Readable once calcwrap has ended, so that its end is seen at once;
        // without it (a kernel before 5.3) the looks below find it.
        process_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
#endif
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (process_ >= 0) ::close(process_);
    }

    // Reads calcwrap's output until calcwrap ends (Exited; also when it
    // cannot be waited for), deadline passes or cancel is set.
    Ending Await(std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* cancel) {
        // The pause between looks grows while nothing happens, so that a
        // quick calcwrap is seen at once and a slow one costs little.
        std::chrono::microseconds pause{100};
        constexpr std::chrono::microseconds kLongestPause{20'000};
        while (!HasEnded()) {
            if (cancel != nullptr && cancel->load()) return Ending::Cancelled;
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) return Ending::TimedOut;
            const auto wait = std::min<std::chrono::nanoseconds>(pause, deadline - now);
            const timespec timeout{static_cast<time_t>(wait.count() / 1'000'000'000),
                                   static_cast<long>(wait.count() % 1'000'000'000)};
            pollfd fds[2];
            nfds_t watched = 0;
            if (reader_ >= 0) fds[watched++] = {reader_, POLLIN, 0};
            if (process_ >= 0) fds[watched++] = {process_, POLLIN, 0};
            const int ready = ::ppoll(fds, watched, &timeout, nullptr);
            if (ready > 0 && Read()) {
                pause = std::chrono::microseconds{100};
            } else {
                pause = std::min(pause * 2, kLongestPause);
            }
        }
        return Ending::Exited;
    }

    // What is still in the pipe once calcwrap's group has ended; a process
    // outside the group that holds the pipe is not waited for.
    void DrainWhatIsLeft() {
        for (int reads = 0; reads < 256 && Read(); ++reads) {
        }
    }

    // Collects calcwrap's status; 0, or the error of waitpid.
    int Reap(int& status) {
        if (waitError_ != 0) return waitError_;
        while (::waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR) return errno;
        }
        return 0;
    }

    const std::string& printed() const {
        return printed_;
    }
    std::uintmax_t dropped() const {
        return dropped_;
    }

  private:
    bool HasEnded() {
        if (waitError_ != 0) return true;
        siginfo_t info{};
        while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno != EINTR) {
                waitError_ = errno;
                return true;
            }
        }
        return info.si_pid == pid_;
    }

    // One read of what is there; false when nothing was (or at the pipe's
    // end).
    bool Read() {
        if (reader_ < 0) return false;
        char chunk[4096];
        const ssize_t got = ::read(reader_, chunk, sizeof chunk);
        if (got > 0) {
            const std::size_t count = static_cast<std::size_t>(got);
            const std::size_t kept = std::min(count, bound_ - std::min(bound_, printed_.size()));
            printed_.append(chunk, kept);
            dropped_ += count - kept;
            return true;
        }
        if (got == 0 || (errno != EINTR && errno != EAGAIN)) reader_ = -1;
        return got < 0 && errno == EINTR;
    }

    pid_t pid_;
    int process_ = -1;  // calcwrap's process descriptor, or -1
    int reader_;        // -1 at the pipe's end
    std::size_t bound_;
    std::string printed_;
    std::uintmax_t dropped_ = 0;
    int waitError_ = 0;
};

// What the child needs to run calcwrap, made ready before it starts. The
// child runs in this program's memory until it runs calcwrap (or fails to),
// and leaves why it could not in error.
struct Launch {
    const char* program;
    char* const* argv;
    const char* folder;
    pid_t parent;
    int output;           // its standard output and error
    int error = 0;        // set by the child when it cannot run the program
    bool ending = false;  // set by the child when the program is ending
};

// Leaves error for the starter and ends the child without running anything.
[[noreturn]] void FailLaunch(Launch& launch, int error) {
    launch.error = error != 0 ? error : EIO;
    ::_exit(127);
}

// The child, started sharing this program's memory while the thread that
// started it waits for it to run calcwrap or end: only async-signal-safe
// calls, no allocation, nothing that takes a lock. Its descriptors, folder
// and signal handling are its own.
int RunLaunch(void* argument) {
    Launch& launch = *static_cast<Launch*>(argument);
    // Every signal is blocked here (the starter blocked them).
    if (::setpgid(0, 0) != 0) FailLaunch(launch, errno);
    // Its group is known to the termination handler before the program can
    // run: either the handler sees it and ends the group (the signal waits
    // for the mask to be restored below, and then ends this child), or this
    // child sees that the program is ending (child_group.h).
    RememberChildGroup(::getpid());
    if (TerminationStarted()) {
        launch.ending = true;
        ::_exit(127);
    }
    // calcwrap is asked to end (and removes its temporary file) when the
    // thread that waits for it is gone, the program killed outright.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != launch.parent) FailLaunch(launch, ESRCH);
    // Above the standard descriptors, so that setting them up cannot
    // overwrite it.
    const int output = ::fcntl(launch.output, F_DUPFD_CLOEXEC, 3);
    if (output < 0) FailLaunch(launch, errno);
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0) FailLaunch(launch, errno);
    // dup2 onto the same descriptor would keep its close-on-exec flag.
    if (input == 0 ? ::fcntl(0, F_SETFD, 0) != 0 : ::dup2(input, 0) != 0) FailLaunch(launch, errno);
    if (::dup2(output, 1) != 1 || ::dup2(output, 2) != 2) FailLaunch(launch, errno);
    if (::chdir(launch.folder) != 0) FailLaunch(launch, errno);
    // Every signal as a shell leaves it for a program it starts: default
    // handling, nothing blocked, whatever this program ignores or catches.
    // A termination signal the handler sent to the group meanwhile ends it
    // here.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigemptyset(&byDefault.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP) ::sigaction(signal, &byDefault, nullptr);
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(launch.program, launch.argv, environ);
    FailLaunch(launch, errno);
}

// The child's stack while it shares this program's memory.
constexpr std::size_t kLaunchStack = 64 * 1024;

struct Started {
    pid_t pid = -1;  // -1 when not started
    int error = 0;   // why it could not start; 0 with no pid: the program is ending
};

// Starts program with argv in folder, in a process group of its own led by
// it, its standard input /dev/null and its standard output and error on
// output. The group is known to the termination handler before the program
// runs; once the handler has run, none is started.
//
// The child shares this program's memory until it runs the program (clone
// with CLONE_VM and CLONE_VFORK, as posix_spawn starts one): fork would copy
// the page tables of a large program and hold its memory map, and the
// allocator's locks, while it does, stalling every other thread of it.
Started StartCalcwrap(const std::string& program, char* const* argv, const std::string& folder,
                      int output) {
    Started started;
    std::unique_ptr<char[]> stack(new (std::nothrow) char[kLaunchStack]);
    if (!stack) {
        started.error = ENOMEM;
        return started;
    }
    Launch launch{program.c_str(), argv, folder.c_str(), ::getpid(), output};
    // The child starts with every signal blocked, so that no handler of this
    // program runs in it, and none runs on this thread while it waits.
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    if (TerminationStarted()) {
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        return started;
    }
    // The stack grows down from its end, kept 16-byte aligned.
    const auto top = reinterpret_cast<std::uintptr_t>(stack.get() + kLaunchStack) &
                     ~static_cast<std::uintptr_t>(15);
    const pid_t pid =
        ::clone(RunLaunch, reinterpret_cast<void*>(top), CLONE_VM | CLONE_VFORK | SIGCHLD, &launch);
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0) {
        started.error = cloneError;
        return started;
    }
    // Here the child runs the program, or has ended.
    if (launch.ending || launch.error != 0) {
        // Forgotten before it is reaped, while its id is still its own.
        ForgetChildGroup(pid);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        started.error = launch.error;
        return started;
    }
    started.pid = pid;
    return started;
}

}  // namespace

CalcwrapSearch FindCalcwrap(const std::string& ownFolder,
                            const std::optional<std::string>& pathVariable) {
    CalcwrapSearch search;
    auto tryFolder = [&search](const std::string& folder) {
        search.lookedIn.push_back(folder);
        const std::string candidate = JoinPath(folder, kProgramName);
        if (IsExecutableFile(candidate)) search.program = Absolute(candidate);
        return !search.program.empty();
    };
    if (!ownFolder.empty() && tryFolder(ownFolder)) return search;
    if (!pathVariable) return search;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = pathVariable->find(':', start);
        const std::string folder = pathVariable->substr(
            start, colon == std::string::npos ? std::string::npos : colon - start);
        if (tryFolder(folder.empty() ? "." : folder)) return search;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return search;
}

CalcwrapSearch FindCalcwrap() {
    const char* path = std::getenv("PATH");
    return FindCalcwrap(OwnFolder(),
                        path != nullptr ? std::optional<std::string>(path) : std::nullopt);
}

std::string_view WhyNowhereSought() {
    return "no program folder, PATH unset";
}

WrapOutcome RunCalcwrap(const std::string& calcwrap, const WrapJob& job, const std::string& folder,
                        const WrapLimits& limits) {
    WrapOutcome outcome;
    const std::string& input = job.input;
    if (limits.cancel != nullptr && limits.cancel->load()) {
        outcome.cancelled = true;
        outcome.message = "cancelled before calcwrap ran on " + input;
        return outcome;
    }
    std::vector<char*> argv{const_cast<char*>(kProgramName)};
    for (const std::string& arg : job.arguments) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    Pipe output;
    if (!output.ok()) {
        outcome.message = "cannot run " + calcwrap + ": " + ErrorText(errno);
        return outcome;
    }
    const Started started = StartCalcwrap(calcwrap, argv.data(), folder, output.writer());
    output.CloseWriter();
    if (started.error != 0) {
        outcome.message =
            "cannot run " + calcwrap + " in " + folder + ": " + ErrorText(started.error);
        return outcome;
    }
    if (started.pid < 0) {
        outcome.cancelled = true;
        outcome.message = "calcwrap not started on " + input + ": the program is ending";
        return outcome;
    }
    const pid_t pid = started.pid;

    Child child(pid, output.reader(), limits.outputBound);
    const Child::Ending ending = child.Await(Deadline(limits.timeLimit), limits.cancel);
    if (ending == Child::Ending::TimedOut || ending == Child::Ending::Cancelled) {
        // calcwrap removes its temporary file when it is asked to end.
        EndGroup(pid, SIGTERM);
        if (child.Await(Deadline(kGrace), nullptr) == Child::Ending::TimedOut) {
            EndGroup(pid, SIGKILL);
            child.Await(std::chrono::steady_clock::time_point::max(), nullptr);
        }
    }
    // The wrap is over: what calcwrap left running in its group is ended,
    // and a pipe such a process held open is not waited for.
    ::kill(-pid, SIGKILL);
    child.DrainWhatIsLeft();
    ForgetChildGroup(pid);
    output.CloseReader();
    int status = 0;
    const int waitError = child.Reap(status);

    outcome.message = CalcwrapMessage(child.printed());
    auto addLine = [&outcome](const std::string& line) {
        if (!outcome.message.empty()) outcome.message += '\n';
        outcome.message += line;
    };
    if (child.dropped() > 0) {
        addLine("(" + std::to_string(child.dropped()) +
                " more bytes of calcwrap's output left out)");
    }
    if (ending == Child::Ending::TimedOut) {
        outcome.timedOut = true;
        const auto ms = limits.timeLimit.count();
        addLine("calcwrap ran longer than " +
                (ms % 1000 == 0 ? Format("%lld s", static_cast<long long>(ms / 1000))
                                : Format("%lld ms", static_cast<long long>(ms))) +
                " on " + input + " and was ended");
    } else if (ending == Child::Ending::Cancelled) {
        outcome.cancelled = true;
        addLine("cancelled while calcwrap ran on " + input);
    } else if (waitError != 0) {
        addLine("cannot wait for calcwrap: " + ErrorText(waitError));
    } else if (WIFSIGNALED(status)) {
        addLine(Format("calcwrap ended by signal %d (%s) on %s", WTERMSIG(status),
                       ::strsignal(WTERMSIG(status)), input.c_str()));
    } else {
        JudgeCalcwrapExit(outcome, WEXITSTATUS(status), job, folder);
    }
    return outcome;
}

}  // namespace caisson
