#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "caisson/batch.h"
#include "caisson/conversion.h"
#include "caisson/sysutils.h"
#include "caisson/wrap.h"

extern char** environ;

namespace caisson {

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

std::string DescribeSearch(const CalcwrapSearch& search) {
    if (search.lookedIn.empty()) return "nowhere (no program folder, PATH unset)";
    std::string text;
    for (std::size_t i = 0; i < search.lookedIn.size(); ++i) {
        if (i > 0) text += i + 1 == search.lookedIn.size() ? " and " : ", ";
        text += search.lookedIn[i];
    }
    return text;
}

WrapOutcome WrapLevelText(const std::string& calcwrap, std::size_t fileNumber,
                          const std::string& folder) {
    WrapOutcome outcome;
    const std::vector<std::string> args = BatchArguments(fileNumber);
    std::vector<char*> argv{const_cast<char*>(kProgramName)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    Pipe output;
    if (!output.ok()) {
        outcome.message = "cannot run " + calcwrap + ": " + ErrorText(errno);
        return outcome;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, output.writer(), 1);
    ::posix_spawn_file_actions_adddup2(&actions, output.writer(), 2);
    ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // Every signal as a shell leaves it for a program it starts: default
    // handling, nothing blocked, whatever this process ignores or catches.
    sigset_t all;
    sigset_t none;
    ::sigfillset(&all);
    ::sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int error =
        ::posix_spawn(&pid, calcwrap.c_str(), &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    output.CloseWriter();
    if (error != 0) {
        outcome.message = "cannot run " + calcwrap + " in " + folder + ": " + ErrorText(error);
        return outcome;
    }

    std::string printed;
    char chunk[4096];
    while (true) {
        const ssize_t got = ::read(output.reader(), chunk, sizeof chunk);
        if (got > 0) {
            printed.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    output.CloseReader();
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            outcome.message = "cannot wait for calcwrap: " + ErrorText(errno);
            return outcome;
        }
    }
    outcome.message = CalcwrapMessage(printed);
    outcome.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (WIFSIGNALED(status)) {
        if (!outcome.message.empty()) outcome.message += '\n';
        outcome.message += Format("calcwrap ended by signal %d (%s) on %s", WTERMSIG(status),
                                  ::strsignal(WTERMSIG(status)), LevelTextName(fileNumber).c_str());
    } else if (!outcome.ok && outcome.message.empty()) {
        outcome.message = Format("calcwrap failed on %s with status %d",
                                 LevelTextName(fileNumber).c_str(), WEXITSTATUS(status));
    }
    return outcome;
}

}  // namespace caisson
