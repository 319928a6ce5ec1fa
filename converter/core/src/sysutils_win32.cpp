#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "caisson/sysutils.h"
#include "file_identity.h"

// Windows: paths, and replacing a file with MoveFileEx. Names are 8-bit
// strings of the ANSI code page, so the ...A functions take them unchanged.
namespace caisson {

const char PathDelim = '\\';
const std::string_view FileNameDelimiters = "\\/:";

FileIdentity IdentityOf(const std::string& path) {
    FileIdentity identity;
    if (path.find('\0') != std::string::npos) {
        identity.path = path;
        return identity;
    }
    // Backup semantics open a folder too; no access is asked, only identity.
    const HANDLE handle =
        ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info{};
        const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
        ::CloseHandle(handle);
        if (known) {
            identity.exists = true;
            identity.volume = info.dwVolumeSerialNumber;
            identity.file = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
            return identity;
        }
    }
    // Names that differ only in case or spelling (a\..\b, C:b) name one file.
    char full[MAX_PATH * 4];
    const DWORD length = ::GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    identity.path = length > 0 && length < sizeof full ? std::string(full, length) : path;
    ::CharUpperBuffA(identity.path.data(), static_cast<DWORD>(identity.path.size()));
    return identity;
}

namespace {

// The C library's error number nearest to the system's last error, for the
// reason beside a message: the same words as on Linux where they exist.
int LastErrorNumber() {
    switch (::GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_INVALID_NAME:
            return EINVAL;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        default:
            return 0;
    }
}

// The temporary file WriteWholeFile is writing, for the console control
// handler, which runs on a thread of its own. The lock is held while the
// temporary and its record change together, so that the handler never misses
// one nor removes a name that has become the output.
SRWLOCK g_temporaryLock = SRWLOCK_INIT;
std::string g_temporaryPath;

class HeldTemporary {
  public:
    HeldTemporary() { ::AcquireSRWLockExclusive(&g_temporaryLock); }
    HeldTemporary(const HeldTemporary&) = delete;
    HeldTemporary& operator=(const HeldTemporary&) = delete;
    ~HeldTemporary() { ::ReleaseSRWLockExclusive(&g_temporaryLock); }
};

BOOL WINAPI RemoveTemporaryAndEnd(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    // Kept locked: the process ends before the run may touch the file again.
    ::AcquireSRWLockExclusive(&g_temporaryLock);
    if (!g_temporaryPath.empty()) ::DeleteFileA(g_temporaryPath.c_str());
    // Not handled: the system's own handler ends the process as usual.
    return FALSE;
}

// An open temporary file, deleted unless it has been moved into place.
class TemporaryFile {
  public:
    TemporaryFile(HANDLE handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
        if (path_.empty()) return;
        const HeldTemporary held;
        ::DeleteFileA(path_.c_str());
        g_temporaryPath.clear();
    }

    HANDLE handle() const { return handle_; }
    const std::string& path() const { return path_; }
    // Closes the handle; false when closing reports an error.
    bool Close() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return ::CloseHandle(handle) != 0;
    }
    // Moves the file to target; false when the system refuses.
    bool MoveTo(const std::string& target) {
        const HeldTemporary held;
        if (!::MoveFileExA(path_.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return false;
        }
        path_.clear();
        g_temporaryPath.clear();
        return true;
    }

  private:
    HANDLE handle_;
    std::string path_;
};

// What stands before the file name in path: the folder with its last "\" or
// "/", or a drive such as "C:"; empty for a bare name.
std::string FolderPartOf(const std::string& path) {
    const std::size_t end = path.find_last_of(FileNameDelimiters);
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

// Creates a new file with a fresh name beside path; INVALID_HANDLE_VALUE when
// none can be created. From its creation on, the control handler knows it.
HANDLE CreateTemporary(const std::string& path, std::string& tempPath) {
    {
        // Room for the record before any file exists: recording one then
        // cannot fail.
        const HeldTemporary held;
        g_temporaryPath.reserve(path.size() + 32);
    }
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::minstd_rand generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = FolderPartOf(path) + ".caisson-";
        for (int k = 0; k < 8; ++k) tempPath.push_back(kAlphabet[pick(generator)]);
        const HANDLE handle = ::CreateFileA(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS) {
            return handle;
        }
    }
    return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

void WriteWholeFile(const std::string& path, std::string_view bytes) {
    if (path.empty()) throw EFCreateError(path, ENOENT);
    if (path.find('\0') != std::string::npos) throw EFCreateError(path, EINVAL);
    // A folder, or a file marked read-only, is never replaced.
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) throw EFCreateError(path, EISDIR);
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) throw EFCreateError(path, EACCES);
    }

    std::string tempPath;
    const HANDLE handle = CreateTemporary(path, tempPath);
    if (handle == INVALID_HANDLE_VALUE) throw EFCreateError(path, LastErrorNumber());
    TemporaryFile temp(handle, tempPath);

    // The error is taken before the temporary file is removed.
    if (!WriteAll(temp.handle(), bytes)) throw EWriteError(LastErrorNumber());
    if (!temp.Close()) throw EWriteError(LastErrorNumber());
    // The data is complete; what can still fail is putting it under its name.
    if (!temp.MoveTo(path)) throw EFCreateError(path, LastErrorNumber());
}

void InstallSignalHandling() {
    ::SetConsoleCtrlHandler(RemoveTemporaryAndEnd, TRUE);
}

}  // namespace caisson
