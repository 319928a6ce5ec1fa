#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

#include "caisson/sysutils.h"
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
    }

    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    // Closes the descriptor; false when close reports an error.
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }
    void Keep() { path_.clear(); }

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

// Creates a new file with a fresh name in folder, readable and writable as
// the process's umask allows; -1 with errno set when none can be created.
int CreateTemporary(const std::string& folder, std::string& tempPath) {
    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::minstd_rand generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".caisson-";
        for (int k = 0; k < 8; ++k) name.push_back(kAlphabet[pick(generator)]);
        tempPath = JoinPath(folder, name);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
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
        if (written == 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

void WriteWholeFile(const std::string& path, std::string_view bytes) {
    // A symbolic link stays a link: the file it points to is replaced.
    std::string target = path;
    struct stat old {};
    bool replacesFile = ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (!replacesFile && S_ISLNK(old.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
            replacesFile = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
        }
    }

    if (S_ISDIR(old.st_mode)) throw EFCreateError(path);

    std::string tempPath;
    const int fd = CreateTemporary(FolderOf(target), tempPath);
    if (fd < 0) throw EFCreateError(path);
    TemporaryFile temp(fd, tempPath);
    // Best effort: the new file keeps the permissions of the one it replaces.
    if (replacesFile) ::fchmod(temp.fd(), old.st_mode & 0777);

    if (!WriteAll(temp.fd(), bytes)) throw EWriteError();
    if (!temp.Close()) throw EWriteError();
    // The data is complete; what can still fail is putting it under its name
    // (an existing folder of that name, no right to replace it).
    if (::rename(temp.path().c_str(), target.c_str()) != 0) throw EFCreateError(path);
    temp.Keep();
}

}  // namespace caisson
