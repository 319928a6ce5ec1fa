#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "caisson/sysutils.h"
#include "child_group.h"
#include "file_identity.h"

// Linux and other POSIX systems: paths, and replacing a file by rename.
namespace caisson {

const char PathDelim = '/';
const std::string_view FileNameDelimiters = "/";

FileIdentity IdentityOf(const std::string& path) {
    FileIdentity identity;
    struct stat info {};
    if (path.find('\0') == std::string::npos && ::stat(path.c_str(), &info) == 0) {
        identity.exists = true;
        identity.volume = static_cast<std::uint64_t>(info.st_dev);
        identity.file = static_cast<std::uint64_t>(info.st_ino);
        return identity;
    }
    std::error_code error;
    const std::filesystem::path resolved =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    identity.path = error ? path : resolved.string();
    return identity;
}

namespace {

// The temporary file WriteWholeFile is writing, for the termination signal
// handler: its path in a static buffer, valid while armed is set.
char g_temporaryPath[PATH_MAX + 1];
std::atomic<bool> g_temporaryArmed{false};
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<pid_t> g_childGroup{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

extern "C" void RemoveTemporaryAndEnd(int signal) {
    // Only async-signal-safe calls here.
    if (g_temporaryArmed.load()) ::unlink(g_temporaryPath);
    if (const pid_t group = g_childGroup.load(); group > 0) ::kill(-group, SIGTERM);
    ::signal(signal, SIG_DFL);
    // Pending until the handler returns, then ends the program as the
    // signal does by default.
    ::raise(signal);
}

void ArmTemporary(const std::string& path) {
    g_temporaryArmed.store(false);
    if (path.size() >= sizeof g_temporaryPath) return;  // too long to be created anyway
    std::memcpy(g_temporaryPath, path.c_str(), path.size() + 1);
    g_temporaryArmed.store(true);
}

void DisarmTemporary() {
    g_temporaryArmed.store(false);
}

// Closes a descriptor and removes the temporary file it belongs to, unless
// the file has been renamed into place.
class TemporaryFile {
  public:
    TemporaryFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
        DisarmTemporary();
    }

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Closes the descriptor; false when close reports an error.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void Keep() {
        path_.clear();
        DisarmTemporary();
    }

  private:
    int fd_;
    std::string path_;
};

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind(PathDelim);
    if (slash == std::string::npos) return ".";
    if (slash == 0) return std::string(1, PathDelim);
    return path.substr(0, slash);
}

// The path of the file that path finally names: path itself, or the end of
// its chain of symbolic links, which need not exist. False for a chain that
// loops or is longer than the system follows.
bool FollowLinks(const std::string& path, std::string& target) {
    target = path;
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        char link[PATH_MAX];
        const ssize_t length = ::readlink(target.c_str(), link, sizeof link);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof link) return false;
        const std::string next(link, static_cast<std::size_t>(length));
        target = next.front() == PathDelim ? next : JoinPath(FolderOf(target), next);
    }
    return false;
}

// Creates a new file with a fresh name in folder, readable and writable as
// the process's umask allows; -1 with errno set when none can be created.
// From just before it is created, the termination signal handler knows it.
int CreateTemporary(const std::string& folder, std::string& tempPath) {
    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::minstd_rand generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".caisson-";
        for (int k = 0; k < 8; ++k) name.push_back(kAlphabet[pick(generator)]);
        tempPath = JoinPath(folder, name);
        ArmTemporary(tempPath);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        DisarmTemporary();
        if (errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {
            errno = 0;  // no reason the system gives
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

void WriteWholeFile(const std::string& path, std::string_view bytes) {
    // Links stay links: the file the last one names is created or replaced.
    std::string target;
    if (path.empty()) throw EFCreateError(path, ENOENT);
    if (path.find('\0') != std::string::npos) throw EFCreateError(path, EINVAL);
    if (!FollowLinks(path, target)) throw EFCreateError(path, ELOOP);
    struct stat old {};
    const bool replacesFile = ::stat(target.c_str(), &old) == 0;
    // Only a regular file is replaced, and only one that the user could open
    // for writing.
    if (replacesFile && S_ISDIR(old.st_mode)) throw EFCreateError(path, EISDIR);
    if (replacesFile && !S_ISREG(old.st_mode)) throw EFCreateError(path, EINVAL);
    if (replacesFile && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        throw EFCreateError(path, errno);

    std::string tempPath;
    const int fd = CreateTemporary(FolderOf(target), tempPath);
    if (fd < 0) throw EFCreateError(path, errno);
    TemporaryFile temp(fd, tempPath);
    // Best effort: the new file keeps the permissions of the one it replaces.
    if (replacesFile) ::fchmod(temp.fd(), old.st_mode & 0777);

    // errno is read before the temporary file is removed.
    if (!WriteAll(temp.fd(), bytes)) throw EWriteError(errno);
    if (!temp.Close()) throw EWriteError(errno);
    // The data is complete; what can still fail is putting it under its name
    // (a folder of that name made meanwhile, no right to replace it).
    if (::rename(temp.path().c_str(), target.c_str()) != 0) throw EFCreateError(path, errno);
    temp.Keep();
}

void RememberChildGroup(pid_t group) {
    pid_t none = 0;
    g_childGroup.compare_exchange_strong(none, group);
}

void ForgetChildGroup(pid_t group) {
    g_childGroup.compare_exchange_strong(group, 0);
}

void InstallSignalHandling() {
    ::signal(SIGXFSZ, SIG_IGN);
    // Children are waited for: SIGCHLD left ignored by a parent would have
    // them reaped by the system, their status lost. A handler (a library's)
    // stays.
    struct sigaction child {};
    if (::sigaction(SIGCHLD, nullptr, &child) == 0 && child.sa_handler == SIG_IGN)
        ::signal(SIGCHLD, SIG_DFL);
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndEnd;
    ::sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction current {};
        // A signal the program was started with ignored stays ignored, as a
        // shell's background job expects.
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace caisson
