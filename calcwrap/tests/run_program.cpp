/*
 * Starts a program in a child process set up as if from a shell, and gathers its status and
 * printed text. run_program opens two pipes, hands their write ends to start_program, reads both
 * to their ends, and only then waits for the child and lets status_of turn the wait status into
 * one number. A caller of start_program alone gets the pid and has to wait for it itself. A
 * checked setup step that fails in the child appears as exit status 126 and a failed exec as 127,
 * not as an exception.
 */
#include "run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "calcwrap/version.h"

namespace calcwrap::test {
namespace {

// Reads both pipes to their ends, as the child fills them.
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* texts[2] = {&out, &err};
    int open_count = 2;
    while (open_count > 0) {
        // Both pipes are watched together: reading one to its end first could hang, because the
        // child blocks once the other is full.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                // poll skips a negative descriptor, so a finished pipe drops out. An interrupted
                // read is the one error that leaves the pipe open for another try.
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

}  // namespace

pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                    const std::filesystem::path& folder, const RunOptions& options, int out_fd,
                    int err_fd) {
    std::vector<std::string> copies = args;
    copies.insert(copies.begin(), std::filesystem::path(program).filename().string());
    // The argument array is built before the fork, as allocating memory is not async-signal-safe.
    // Its pointers lead into copies, which must stay unchanged until exec.
    std::vector<char*> argv;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const bool drop_root = options.drop_root && geteuid() == 0;

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid > 0) return pid;

    // The child: only async-signal-safe calls from here to exec.
    const int no_io = open("/dev/null", O_RDWR);
    if (chdir(folder.c_str()) != 0 || no_io < 0 || dup2(no_io, 0) < 0 ||
        dup2(out_fd < 0 ? no_io : out_fd, 1) < 0 || dup2(err_fd < 0 ? no_io : err_fd, 2) < 0) {
        _exit(126);
    }
    if (options.file_size_limit) {
        const rlimit limit{*options.file_size_limit, *options.file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    // Ignored signals and the signal mask survive exec, so the child must reset both itself.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &default_action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int sig : options.ignored_signals) sigaction(sig, &ignore, nullptr);
    sigset_t none;
    sigemptyset(&none);
    if (sigprocmask(SIG_SETMASK, &none, nullptr) != 0) _exit(126);
    // Groups are changed before the user: after setuid the process has lost the right to change
    // them.
    if (drop_root && (setgroups(0, nullptr) != 0 || setgid(UNPRIVILEGED_ID) != 0 ||
                      setuid(UNPRIVILEGED_ID) != 0)) {
        _exit(126);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
}

// Standard output and error go to pipes, which a file-size limit does not
// touch.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& folder, const RunOptions& options) {
    int out_pipe[2], err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = start_program(program, args, folder, options, out_pipe[1], err_pipe[1]);
    // While the parent holds a write end, its pipe never reports an end and drain would not
    // return.
    close(out_pipe[1]);
    close(err_pipe[1]);

    RunResult result;
    drain(out_pipe[0], err_pipe[0], result.out, result.err);
    close(out_pipe[0]);
    close(err_pipe[0]);
    int wait_status = 0;
    // Waiting before draining could deadlock, with the child stuck on a full pipe.
    if (waitpid(pid, &wait_status, 0) != pid) throw std::runtime_error("waitpid failed");
    result.status = status_of(wait_status);
    return result;
}

const std::string& calcwrap_program() {
    static const std::string program = CALCWRAP_PROGRAM;
    return program;
}

int status_of(int wait_status) {
    // Exit status 3 gives 3; death by SIGABRT, signal 6, gives 134.
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

std::string banner() {
    return std::string("\nCalcWrap v1.05 - Aldine Tools Suite v0.99.10\n") + build_stamp() + "\n\n";
}

}  // namespace calcwrap::test
