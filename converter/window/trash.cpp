#include "trash.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace trash {

namespace {

std::string Reason(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::optional<std::string> RealPath(const std::string& path) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (!real) return std::nullopt;
    return std::string(real.get());
}

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share.
std::optional<std::string> DataHome() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/')
        return std::string(data);
    std::string home;
    if (const char* variable = std::getenv("HOME"); variable && variable[0] == '/') {
        home = variable;
    } else if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) {
        home = user->pw_dir;
    }
    if (home.empty()) return std::nullopt;
    return Join(home, ".local/share");
}

// The device that path is on, or would be on once created: that of its
// nearest existing folder.
std::optional<dev_t> DeviceOfPlace(std::string path) {
    struct stat info {};
    while (::stat(path.c_str(), &info) != 0) {
        if (path == "/" || path.empty()) return std::nullopt;
        path = FolderOf(path);
    }
    return info.st_dev;
}

// Creates folder, mode 0700, unless it is a folder already; whether it is
// one now, with the reason in problem when not.
bool MakeFolder(const std::string& folder, std::string& problem) {
    if (::mkdir(folder.c_str(), 0700) == 0) return true;
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    problem = Reason("cannot create " + folder, error == EEXIST ? ENOTDIR : error);
    return false;
}

// The folders of path that are missing, each made with mode 0700.
bool MakeFolders(const std::string& path, std::string& problem) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return MakeFolder(path, problem);
    const std::string parent = FolderOf(path);
    if (parent != path && ::stat(parent.c_str(), &info) != 0 && !MakeFolders(parent, problem))
        return false;
    return MakeFolder(path, problem);
}

// files/ and info/ in a trash folder that exists.
bool MakeTrashParts(const std::string& folder, std::string& problem) {
    return MakeFolder(folder + "/files", problem) && MakeFolder(folder + "/info", problem);
}

// A trash folder at the top of a device: a folder of this user's, not a
// link, made when missing.
bool MakeOwnTrash(const std::string& folder, std::string& problem) {
    if (!MakeFolder(folder, problem)) return false;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid()) {
        problem = folder + ": not a trash folder of this user's";
        return false;
    }
    return MakeTrashParts(folder, problem);
}

// The top of the device that folder (a real path) is on: the highest
// folder above it on the same device.
std::string TopOfDevice(std::string folder, dev_t device) {
    while (folder != "/") {
        const std::string parent = FolderOf(folder);
        struct stat info {};
        if (::stat(parent.c_str(), &info) != 0 || info.st_dev != device) break;
        folder = parent;
    }
    return folder;
}

// The bytes of a path as a URL gives them: all but the unreserved
// characters and '/' as %XX.
std::string Escaped(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr std::string_view kUnreserved = "-_.!~*'()/";
    std::string text;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || kUnreserved.find(c) != std::string_view::npos) {
            text += c;
        } else {
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        }
    }
    return text;
}

// The local time as the record gives it: 2024-05-17T14:03:59.
std::string Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

Place TrashFor(const std::string& path) {
    Place place;
    struct stat file {};
    if (::lstat(path.c_str(), &file) != 0) {
        place.problem = Reason(path, errno);
        return place;
    }
    const std::optional<std::string> data = DataHome();
    if (!data) {
        place.problem = "no home folder for the trash";
        return place;
    }
    const std::string home = Join(*data, "Trash");
    if (DeviceOfPlace(home) == file.st_dev) {
        if (MakeFolders(home, place.problem) && MakeTrashParts(home, place.problem))
            place.folder = home;
        return place;
    }
    const std::optional<std::string> real = RealPath(FolderOf(path));
    if (!real) {
        place.problem = Reason(FolderOf(path), errno);
        return place;
    }
    const std::string top = TopOfDevice(*real, file.st_dev);
    const std::string uid = std::to_string(::getuid());
    // The administrator's trash for every user: a folder, not a link, with
    // its sticky bit; anything else there is passed over.
    const std::string shared = Join(top, ".Trash");
    struct stat info {};
    std::string passedOver;
    if (::lstat(shared.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
        (info.st_mode & S_ISVTX) != 0 && MakeOwnTrash(Join(shared, uid), passedOver)) {
        place.folder = Join(shared, uid);
        place.topdir = top;
        return place;
    }
    const std::string own = Join(top, ".Trash-" + uid);
    if (MakeOwnTrash(own, place.problem)) {
        place.folder = own;
        place.topdir = top;
    }
    return place;
}

std::optional<std::string> MoveToTrash(const std::string& path, const Place& place) {
    if (place.folder.empty()) return place.problem;
    struct stat file {};
    if (::lstat(path.c_str(), &file) != 0) return Reason(path, errno);
    if (!S_ISREG(file.st_mode)) return path + ": not a regular file";
    const std::string name = NameOf(path);
    const std::optional<std::string> folder = RealPath(FolderOf(path));
    if (!folder) return Reason(FolderOf(path), errno);
    std::string recorded = Join(*folder, name);
    if (!place.topdir.empty()) {
        // Relative to the top of the device, which holds the file.
        recorded.erase(0, place.topdir == "/" ? 1 : place.topdir.size() + 1);
    }
    const std::string record =
        "[Trash Info]\nPath=" + Escaped(recorded) + "\nDeletionDate=" + Now() + "\n";

    // The record's name is taken first, atomically: the name it gives the
    // file in files/ is then this trasher's alone.
    for (int n = 1; n < 10000; ++n) {
        const std::string given = n == 1 ? name : name + "." + std::to_string(n);
        const std::string info = place.folder + "/info/" + given + ".trashinfo";
        const int fd =
            ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return Reason("cannot write " + info, errno);
        }
        const std::string target = place.folder + "/files/" + given;
        struct stat taken {};
        if (::lstat(target.c_str(), &taken) == 0) {
            ::close(fd);
            ::unlink(info.c_str());
            continue;
        }
        const bool written = WriteAll(fd, record);
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            const int error = written ? errno : writeError;
            ::unlink(info.c_str());
            return Reason("cannot write " + info, error);
        }
        if (::rename(path.c_str(), target.c_str()) != 0) {
            const int error = errno;
            ::unlink(info.c_str());
            return Reason("cannot move " + path + " to " + target, error);
        }
        return std::nullopt;
    }
    return "no free name in " + place.folder + "/files";
}

}  // namespace trash
