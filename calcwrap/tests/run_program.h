#pragma once
// Runs a built program as a user would from a shell, in a chosen folder.

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace calcwrap::test {

struct RunResult {
    int status = -1;  // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

struct RunOptions {
    // RLIMIT_FSIZE for the program.
    std::optional<rlim_t> file_size_limit = std::nullopt;
    // When the tests run as root, the program runs as the unprivileged user
    // 65534 (nobody), so that file permissions apply to it.
    bool drop_root = false;
    // Signals the program inherits as ignored, as from nohup.
    std::vector<int> ignored_signals = {};
};

// The user and group an unprivileged run gets.
inline constexpr uid_t UNPRIVILEGED_ID = 65534;

// Starts `program` with `args` (after the program name) in `folder`, with
// standard input from /dev/null and standard output and error on `out_fd`
// and `err_fd` (/dev/null when -1). The program starts as from a shell:
// every signal has its default disposition (but those the options ignore)
// and none is blocked, whatever the test process has set, so that only the
// program's own handling is tested.
pid_t start_program(const std::string& program, const std::vector<std::string>& args,
                    const std::filesystem::path& folder, const RunOptions& options = {},
                    int out_fd = -1, int err_fd = -1);

// Runs `program` as start_program does and waits for its end, collecting
// what it prints.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& folder, const RunOptions& options = {});

// The built calcwrap.
const std::string& calcwrap_program();

inline RunResult run_calcwrap_program(const std::vector<std::string>& args,
                                      const std::filesystem::path& folder,
                                      const RunOptions& options = {}) {
    return run_program(calcwrap_program(), args, folder, options);
}

// 128 + the signal number for a death by signal, as a shell reports it.
int status_of(int wait_status);

// What every run prints first on standard error.
std::string banner();

}  // namespace calcwrap::test
