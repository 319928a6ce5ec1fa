#include "inprocess_wrap.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "caisson/sysutils.h"
#include "calcwrap/command_line.h"

namespace web {

namespace {

// The current folder, changed for a while: calcwrap names its output
// relative to it, as a batch file run in the folder does.
class FolderChange {
  public:
    explicit FolderChange(const std::string& folder) {
        char here[4096];
        if (::getcwd(here, sizeof here) != nullptr) previous_ = here;
        if (::chdir(folder.c_str()) != 0) error_ = errno;
    }
    FolderChange(const FolderChange&) = delete;
    FolderChange& operator=(const FolderChange&) = delete;
    ~FolderChange() {
        if (error_ == 0 && !previous_.empty()) (void)::chdir(previous_.c_str());
    }
    int error() const { return error_; }

  private:
    std::string previous_;
    int error_ = 0;
};

}  // namespace

caisson::WrapOutcome WrapInProcess(const caisson::WrapJob& job, const std::string& folder) {
    caisson::WrapOutcome outcome;
    std::vector<const char*> argv{"calcwrap"};
    for (const std::string& argument : job.arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    int status = 0;
    {
        const FolderChange change(folder);
        if (change.error() != 0) {
            outcome.message =
                "cannot run calcwrap in " + folder + ": " + caisson::SystemReason(change.error());
            return outcome;
        }
        char* printed = nullptr;
        std::size_t length = 0;
        std::FILE* stream = ::open_memstream(&printed, &length);
        if (stream == nullptr) {
            outcome.message = "cannot run calcwrap: out of memory";
            return outcome;
        }
        status =
            calcwrap::run_calcwrap(static_cast<int>(argv.size() - 1), argv.data(), stream, stream);
        std::fclose(stream);
        outcome.message = caisson::CalcwrapMessage(std::string(printed, length));
        std::free(printed);
    }
    // Judged from the folder the caller is in, as folder is named from there.
    caisson::JudgeCalcwrapExit(outcome, status, job, folder);
    return outcome;
}

}  // namespace web
