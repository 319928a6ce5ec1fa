#pragma once
// Runs a program as a user would from a shell and collects what it printed.

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_files.h"

namespace caisson::testing {

struct ProgramResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// How a program's standard output is set up; by default it is collected.
enum class Output {
    Collected,   // through a pipe, into ProgramResult::out
    File,        // into RunOptions::stdoutPath (for instance /dev/full)
    Closed,      // no descriptor 1 at all
    BrokenPipe,  // a pipe whose reading end is closed before the start
};

struct RunOptions {
    Output output = Output::Collected;
    std::string stdoutPath;
    // No file the program writes may grow past this many bytes.
    std::optional<rlim_t> fileSizeLimit;
    // Sends this signal after signalDelayMicroseconds.
    int signal = 0;
    useconds_t signalDelayMicroseconds = 0;
};

// Runs program with args in folder cwd, with the signal dispositions and
// mask that a shell gives a command it starts: every signal at its default.
// Standard error is collected through a pipe, standard output as options
// say. The pipes are not files: a file-size limit does not cover them.
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& cwd, const RunOptions& options) {
    int outPipe[2] = {-1, -1};
    int errPipe[2];
    const bool piped = options.output == Output::Collected || options.output == Output::BrokenPipe;
    if ((piped && ::pipe(outPipe) != 0) || ::pipe(errPipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    if (options.output == Output::BrokenPipe) {
        ::close(outPipe[0]);
        outPipe[0] = -1;
    }
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int out = -1;
        if (piped) out = outPipe[1];
        if (options.output == Output::File) {
            out = ::open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        if ((options.output != Output::Closed && (out < 0 || ::dup2(out, 1) < 0)) ||
            ::dup2(errPipe[1], 2) < 0 || ::chdir(cwd.c_str()) != 0) {
            ::_exit(126);
        }
        if (options.output == Output::Closed) ::close(1);
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], out}) {
            if (fd > 2) ::close(fd);
        }
        for (int sig = 1; sig < NSIG; ++sig) std::signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (options.fileSizeLimit) {
            const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (options.signal != 0) {
        ::usleep(options.signalDelayMicroseconds);
        ::kill(pid, options.signal);
    }

    ProgramResult result;
    if (outPipe[1] >= 0) ::close(outPipe[1]);
    ::close(errPipe[1]);
    // Both pipes are drained together, so that a program that fills one
    // while the other is read never blocks.
    struct Stream {
        int fd;
        std::string* text;
    };
    std::vector<Stream> open;
    if (outPipe[0] >= 0) open.push_back({outPipe[0], &result.out});
    open.push_back({errPipe[0], &result.err});
    while (!open.empty()) {
        std::vector<pollfd> watched;
        for (const Stream& stream : open) watched.push_back({stream.fd, POLLIN, 0});
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        for (std::size_t k = watched.size(); k-- > 0;) {
            if (watched[k].revents == 0) continue;
            char chunk[4096];
            const ssize_t got = ::read(open[k].fd, chunk, sizeof chunk);
            if (got > 0) {
                open[k].text->append(chunk, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(open[k].fd);
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace caisson::testing

namespace caisson::testing {

// Standard output collected, or written to stdoutPath when one is given.
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& cwd, const std::string& stdoutPath = "",
                                std::optional<rlim_t> fileSizeLimit = std::nullopt) {
    RunOptions options;
    if (!stdoutPath.empty()) {
        options.output = Output::File;
        options.stdoutPath = stdoutPath;
    }
    options.fileSizeLimit = fileSizeLimit;
    return RunProgram(program, args, cwd, options);
}

}  // namespace caisson::testing
