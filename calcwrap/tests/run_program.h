#pragma once
// Runs the built calcwrap program as a user would, in a chosen folder.

#include <sys/resource.h>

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

// Runs calcwrap with `args` (after the program name) in `folder`, with
// standard input from /dev/null. `file_size_limit` sets RLIMIT_FSIZE for it.
RunResult run_calcwrap_program(const std::vector<std::string>& args,
                               const std::filesystem::path& folder,
                               std::optional<rlim_t> file_size_limit = std::nullopt);

// What every run prints first on standard error.
std::string banner();

}  // namespace calcwrap::test
