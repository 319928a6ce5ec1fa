#pragma once
// Runs a built program as a user would from a shell, in a chosen folder, and
// collects what it printed.

#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace caisson::testing {

struct ProgramResult {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

// How a program's standard output is set up; by default it is collected.
enum class Output {
    Collected,   // through a pipe, into ProgramResult::out
    File,        // into RunOptions::stdoutPath (for instance /dev/full)
    Closed,      // no descriptor 1 at all
    BrokenPipe,  // a pipe whose reading end is closed before the start
    Terminal,    // a pseudo-terminal in raw mode, into ProgramResult::out
};

struct RunOptions {
    // RLIMIT_FSIZE for the program: no file it writes may grow past this.
    std::optional<rlim_t> fileSizeLimit = std::nullopt;
    // When the tests run as root, the program runs as the unprivileged user
    // UNPRIVILEGED_ID (nobody), so that file permissions apply to it.
    bool dropRoot = false;
    // Signals the program inherits as ignored, as from nohup.
    std::vector<int> ignoredSignals = {};
    Output output = Output::Collected;
    std::string stdoutPath = {};
    // RunProgram sends this signal after signalDelayMicroseconds.
    int signal = 0;
    useconds_t signalDelayMicroseconds = 0;
};

// The user and group an unprivileged run gets.
inline constexpr uid_t UNPRIVILEGED_ID = 65534;

// Starts program with args (after the program name) in folder, with standard
// input from /dev/null and standard output and error on outFd and errFd
// (/dev/null when -1). The program starts as from a shell: every signal has
// its default disposition (but those the options ignore) and none is
// blocked, whatever the test process has set, so that only the program's own
// handling is tested. options.output, stdoutPath and signal are RunProgram's.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& folder, const RunOptions& options = {}, int outFd = -1,
                   int errFd = -1);

// Runs program as StartProgram does and waits for its end. Standard error is
// collected through a pipe, standard output as options say. The pipes are
// not files: a file-size limit does not cover them. Both pipes are drained
// together, so that a program that fills one while the other is read never
// blocks.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& folder, const RunOptions& options);

// Standard output collected, or written to stdoutPath when one is given.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& folder, const std::string& stdoutPath = "",
                         std::optional<rlim_t> fileSizeLimit = std::nullopt);

// 128 + the signal number for a death by signal, as a shell reports it.
int StatusOf(int waitStatus);

// Whether pid names a process that has not ended (one that ended and is not
// yet reaped has). A process that was just signalled gets grace (a second
// unless told) to go.
bool StillRuns(pid_t pid, std::chrono::milliseconds grace = std::chrono::seconds(1));

// The process ids written in the file at path, separated by white space.
std::vector<pid_t> ReadPids(const std::string& path);

}  // namespace caisson::testing
