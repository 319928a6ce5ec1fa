#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "caisson/sysutils.h"
#include "child_group.h"
#include "file_identity.h"
#include "file_primitives.h"

// Linux and other POSIX systems: paths, and the file primitives of
// WriteWholeFile; a file is replaced by rename.
namespace caisson {

const char PathDelim = '/';
const std::string_view FileNameDelimiters = "/";
const bool SeveralTemporariesAtOnce = true;

FileIdentity IdentityOf(const std::string& path, bool resolveMissing) {
    FileIdentity identity;
    struct stat info {};
    if (path.find('\0') == std::string::npos && ::stat(path.c_str(), &info) == 0) {
        identity.exists = true;
        identity.volume = static_cast<std::uint64_t>(info.st_dev);
        identity.file = static_cast<std::uint64_t>(info.st_ino);
        return identity;
    }
    if (!resolveMissing) {
        identity.path = path;
        return identity;
    }
    std::error_code error;
    const std::filesystem::path resolved =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    identity.path = error ? path : resolved.string();
    return identity;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &info) == 0 &&
           S_ISDIR(info.st_mode);
}

namespace {

// The temporary files being written, for the termination signal handler,
// one slot each. A writer claims a free slot (owner, its thread's id, from
// 0), copies the path in, and marks it Creating before it creates the file,
// Armed once the file exists, and frees it once the file is in place or
// removed. The handler, on whichever thread it runs, takes each Armed slot
// (Taken: no writer reuses its path while the handler reads it, and a taken
// slot is never freed, the process is ending) and removes its file. A file
// that another thread is creating meanwhile could appear after the handler
// looked and outlast the process: the handler waits for each such creation
// to end, and a writer that finds the process ending before it creates its
// file creates none, or after, removes it.
enum SlotState : int { kIdle, kCreating, kArmed, kTaken };
struct TemporarySlot {
    std::atomic<pid_t> owner{0};
    std::atomic<int> state{kIdle};
    char path[PATH_MAX + 1];
};
TemporarySlot g_temporaries[kMostTemporariesAtOnce];
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<pid_t> g_childGroups[kMostChildGroups] = {};
static_assert(std::atomic<pid_t>::is_always_lock_free);
// Set by the handler before it looks at the slots and g_childGroups; with
// sequentially consistent order on both sides, a temporary or a child
// recorded after the handler's look finds it set (child_group.h).
std::atomic<bool> g_terminating{false};

pid_t ThisThread() {
    return ::gettid();
}

// Waits, a little at a time, for the temporary another thread is claiming
// or creating in slot to exist or be given up; for two seconds at most.
void AwaitCreation(const TemporarySlot& slot, pid_t owner) {
    for (int look = 0; look < 2000; ++look) {
        const int state = slot.state.load();
        if (slot.owner.load() != owner || state == kArmed || state == kTaken) return;
        const timespec pause{0, 1'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

extern "C" void RemoveTemporaryAndEnd(int signal) {
    // Only async-signal-safe calls here.
    g_terminating.store(true);
    const pid_t self = ThisThread();
    for (TemporarySlot& slot : g_temporaries) {
        const pid_t owner = slot.owner.load();
        if (owner == 0) continue;
        // Interrupted on this very thread, a creation is over or never
        // starts; on another it may be under way.
        if (owner != self) AwaitCreation(slot, owner);
        int state = slot.state.load();
        if ((state == kArmed || (state == kCreating && owner == self)) &&
            slot.state.compare_exchange_strong(state, kTaken))
            ::unlink(slot.path);
    }
    for (const std::atomic<pid_t>& slot : g_childGroups) {
        if (const pid_t group = slot.load(); group > 0) ::kill(-group, SIGTERM);
    }
    ::signal(signal, SIG_DFL);
    // Pending until the handler returns, then ends the program as the
    // signal does by default.
    ::raise(signal);
}

// Claims a slot for the temporary at path and marks it Creating; the slot's
// index in armed, or a failure: ENAMETOOLONG for a path too long to be
// created anyway, EMFILE when every slot is in use (more temporaries at
// once than a run writes), EINTR when the process is ending (the slot is
// claimed then).
Failure ClaimTemporary(const std::string& path, int& armed) {
    armed = -1;
    if (path.size() >= sizeof g_temporaries[0].path) return ENAMETOOLONG;
    const pid_t self = ThisThread();
    for (int i = 0; i < kMostTemporariesAtOnce; ++i) {
        TemporarySlot& slot = g_temporaries[i];
        pid_t none = 0;
        if (!slot.owner.compare_exchange_strong(none, self)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.state.store(kCreating);
        armed = i;
        if (g_terminating.load()) return EINTR;
        return std::nullopt;
    }
    return EMFILE;
}

// For a writer that finds the process ending: the handler, on another
// thread, ends it once it has removed the temporaries; a failure returned
// meanwhile would be reported as the run's, or end the run before the
// handler is done.
[[noreturn]] void AwaitTheEnd() {
    for (;;) ::pause();
}

// Frees the slot of temp, unless the handler took it.
void DisarmTemporary(TemporaryFile& temp) {
    if (temp.armed < 0) return;
    TemporarySlot& slot = g_temporaries[temp.armed];
    temp.armed = -1;
    int state = slot.state.load();
    if (state == kTaken || !slot.state.compare_exchange_strong(state, kIdle)) return;
    slot.owner.store(0);
}

#ifdef O_PATH
constexpr int kHoldReplaced = O_PATH | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kHoldReplaced = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
#endif

// The file target names, held open by a descriptor that grants no access,
// for ReplaceTarget; -1 when it cannot be held or is better not: by a
// descriptor past half of those the process may have (the files held never
// take the ones the run needs for its own), or over NFS, whose client would
// rename a target still held aside (a ".nfs" file, one more call to the
// server) instead of freeing it. The file is known to be a regular one; a
// link put there meanwhile is not followed.
int HoldReplaced(const WriteTarget& target) {
    if (!target.exists) return -1;
    const int fd = ::open(target.path.c_str(), kHoldReplaced);
    if (fd < 0) return -1;
    rlimit limit{};
    bool hold = ::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
                static_cast<rlim_t>(fd) < limit.rlim_cur / 2;
#ifdef __linux__
    struct statfs system {};
    hold = hold && !(::fstatfs(fd, &system) == 0 && system.f_type == NFS_SUPER_MAGIC);
#endif
    if (hold) return fd;
    ::close(fd);
    return -1;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind(PathDelim);
    if (slash == std::string::npos) return ".";
    if (slash == 0) return std::string(1, PathDelim);
    return path.substr(0, slash);
}

// The path of the file that path finally names: path itself, or the end of
// its chain of symbolic links, which need not exist; info is that file's, and
// exists whether there is one. False for a chain that loops or is longer than
// the system follows.
bool FollowLinks(const std::string& path, std::string& target, struct stat& info, bool& exists) {
    target = path;
    for (int hops = 0; hops <= 40; ++hops) {
        exists = ::lstat(target.c_str(), &info) == 0;
        if (!exists || !S_ISLNK(info.st_mode)) return true;
        char link[PATH_MAX];
        const ssize_t length = ::readlink(target.c_str(), link, sizeof link);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof link) return false;
        const std::string next(link, static_cast<std::size_t>(length));
        target = next.front() == PathDelim ? next : JoinPath(FolderOf(target), next);
    }
    return false;
}

}  // namespace

Failure ResolveTarget(const std::string& path, WriteTarget& target) {
    // Links stay links: the file the last one names is created or replaced.
    // That file is no link, so what lstat told of it is what stat would.
    struct stat old {};
    if (!FollowLinks(path, target.path, old, target.exists)) return ELOOP;
    target.folder = JoinPath(FolderOf(target.path), "");
    if (!target.exists) return std::nullopt;
    // Only a regular file is replaced, and only one that the user could open
    // for writing.
    if (S_ISDIR(old.st_mode)) return EISDIR;
    if (!S_ISREG(old.st_mode)) return EINVAL;
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    target.permissions = old.st_mode & 0777;
    return std::nullopt;
}

Failure CreateTemporary(const WriteTarget& target, const std::string& path, TemporaryFile& temp) {
    // Known to the signal handler from just before it exists: the handler
    // cannot wait for a record that follows the creation.
    if (const Failure failure = ClaimTemporary(path, temp.armed)) {
        DisarmTemporary(temp);
        if (*failure == EINTR) AwaitTheEnd();
        return failure;
    }
    temp.path = path;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        DisarmTemporary(temp);
        temp.path.clear();
        return error;
    }
    temp.handle = fd;
    int creating = kCreating;
    g_temporaries[temp.armed].state.compare_exchange_strong(creating, kArmed);
    // A handler that looked for it before it existed ends the process: the
    // file must not outlast it.
    if (g_terminating.load()) {
        DiscardTemporary(temp);
        AwaitTheEnd();
    }
    // Best effort: the new file keeps the permissions of the one it replaces.
    if (target.exists) ::fchmod(fd, target.permissions);
    return std::nullopt;
}

Failure WriteAll(TemporaryFile& temp, std::string_view bytes) {
    const int fd = static_cast<int>(temp.handle);
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return 0;  // no reason the system gives
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

Failure CloseTemporary(TemporaryFile& temp) {
    const int fd = static_cast<int>(temp.handle);
    temp.handle = -1;
    if (::close(fd) != 0) return errno;
    return std::nullopt;
}

Failure ReplaceTarget(TemporaryFile& temp, const WriteTarget& target, std::intptr_t& replaced) {
    // A file that cannot be held is replaced all the same.
    const int old = HoldReplaced(target);
    if (::rename(temp.path.c_str(), target.path.c_str()) != 0) {
        const int error = errno;
        if (old >= 0) ::close(old);
        // The handler, on another thread, may have removed the temporary.
        if (g_terminating.load()) AwaitTheEnd();
        return error;
    }
    temp.path.clear();
    DisarmTemporary(temp);
    replaced = old;
    return std::nullopt;
}

void CloseReplaced(std::intptr_t handle) noexcept {
    ::close(static_cast<int>(handle));
}

void DiscardTemporary(TemporaryFile& temp) noexcept {
    if (temp.handle >= 0) ::close(static_cast<int>(temp.handle));
    temp.handle = -1;
    if (!temp.path.empty()) ::unlink(temp.path.c_str());
    temp.path.clear();
    DisarmTemporary(temp);
}

void RememberChildGroup(pid_t group) {
    for (std::atomic<pid_t>& slot : g_childGroups) {
        pid_t none = 0;
        if (slot.compare_exchange_strong(none, group)) return;
    }
}

void ForgetChildGroup(pid_t group) {
    for (std::atomic<pid_t>& slot : g_childGroups) {
        pid_t same = group;
        if (slot.compare_exchange_strong(same, 0)) return;
    }
}

bool TerminationStarted() {
    return g_terminating.load();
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

std::optional<std::vector<std::string>> RegularFilesIn(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        // The listing tells each entry's kind on most file systems; the
        // others are asked one by one.
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            regular = ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                      S_ISREG(info.st_mode);
        }
        if (regular) names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return path.find('\0') == std::string::npos && ::lstat(path.c_str(), &info) == 0 &&
           S_ISREG(info.st_mode);
}

int RemoveRegularFile(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno;
    if (!S_ISREG(info.st_mode)) return EINVAL;
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

}  // namespace caisson
