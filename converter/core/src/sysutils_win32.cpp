#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "caisson/sysutils.h"
#include "caisson_win32/error_numbers.h"
#include "caisson_win32/wide_names.h"
#include "console_handler_win32.h"
#include "file_identity.h"
#include "file_primitives.h"

// Windows: paths, and the file primitives of WriteWholeFile; a file is
// replaced with MoveFileEx. Names are UTF-8, given to the wide functions; one
// that is no UTF-8 names no file.
namespace caisson {

const char PathDelim = '\\';
const std::string_view FileNameDelimiters = "\\/:";
const bool SeveralTemporariesAtOnce = false;

FileIdentity IdentityOf(const std::string& path, bool resolveMissing) {
    FileIdentity identity;
    const std::optional<std::wstring> name = win32::WidePath(path);
    if (!name) {
        identity.path = path;
        return identity;
    }
    // Backup semantics open a folder too; no access is asked, only identity.
    const HANDLE handle =
        ::CreateFileW(name->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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
    if (!resolveMissing) {
        identity.path = path;
        return identity;
    }
    // Names that differ only in case or spelling (a\..\b, C:b) name one file.
    std::wstring full = *name;
    const DWORD needed = ::GetFullPathNameW(name->c_str(), 0, nullptr, nullptr);
    if (needed > 0) {
        full.assign(needed, L'\0');
        const DWORD length = ::GetFullPathNameW(name->c_str(), needed, full.data(), nullptr);
        full.resize(length > 0 && length < needed ? length : 0);
        if (full.empty()) full = *name;
    }
    ::CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
    identity.path = win32::Utf8FromWide(full);
    return identity;
}

bool IsFolder(const std::string& path) {
    const std::optional<std::wstring> name = win32::WidePath(path);
    if (!name) return false;
    const DWORD attributes = ::GetFileAttributesW(name->c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

// The temporary file WriteWholeFile is writing, for the console control
// handler, which runs on a thread of its own. The lock is held while the
// temporary and its record change together, so that the handler never misses
// one nor removes a name that has become the output.
SRWLOCK g_temporaryLock = SRWLOCK_INIT;
std::wstring g_temporaryPath;

class HeldTemporary {
  public:
    HeldTemporary() { ::AcquireSRWLockExclusive(&g_temporaryLock); }
    HeldTemporary(const HeldTemporary&) = delete;
    HeldTemporary& operator=(const HeldTemporary&) = delete;
    ~HeldTemporary() { ::ReleaseSRWLockExclusive(&g_temporaryLock); }
};

HANDLE HandleOf(const TemporaryFile& temp) {
    return reinterpret_cast<HANDLE>(temp.handle);
}

// What stands before the file name in path: the folder with its last "\" or
// "/", or a drive such as "C:"; empty for a bare name.
std::string FolderPartOf(const std::string& path) {
    const std::size_t end = path.find_last_of(FileNameDelimiters);
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

}  // namespace

BOOL WINAPI RemoveTemporaryAndEnd(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    // Kept locked: the process ends before the run may touch the file again.
    ::AcquireSRWLockExclusive(&g_temporaryLock);
    if (!g_temporaryPath.empty()) ::DeleteFileW(g_temporaryPath.c_str());
    // Not handled: the system's own handler ends the process as usual.
    return FALSE;
}

Failure ResolveTarget(const std::string& path, WriteTarget& target) {
    target.path = path;
    target.folder = FolderPartOf(path);
    const std::optional<std::wstring> name = win32::WidePath(path);
    if (!name) return EINVAL;
    // A folder, or a file marked read-only, is never replaced.
    const DWORD attributes = ::GetFileAttributesW(name->c_str());
    target.exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (!target.exists) return std::nullopt;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return EACCES;
    return std::nullopt;
}

Failure CreateTemporary(const WriteTarget&, const std::string& path, TemporaryFile& temp) {
    const std::optional<std::wstring> name = win32::WidePath(path);
    if (!name) return EINVAL;
    temp.path = path;
    const HeldTemporary held;
    // Room for the record before the file exists: recording it then cannot
    // fail.
    g_temporaryPath.reserve(name->size());
    // Shared for deleting: the control handler may remove it while open.
    const HANDLE handle = ::CreateFileW(name->c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const int error = win32::LastErrorNumber();
        temp.path.clear();
        return error;
    }
    temp.handle = reinterpret_cast<std::intptr_t>(handle);
    g_temporaryPath = *name;
    return std::nullopt;
}

Failure WriteAll(TemporaryFile& temp, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        if (!::WriteFile(HandleOf(temp), bytes.data(), chunk, &written, nullptr) || written == 0) {
            return win32::LastErrorNumber();
        }
        bytes.remove_prefix(written);
    }
    return std::nullopt;
}

Failure CloseTemporary(TemporaryFile& temp) {
    const HANDLE handle = HandleOf(temp);
    temp.handle = -1;
    if (!::CloseHandle(handle)) return win32::LastErrorNumber();
    return std::nullopt;
}

Failure ReplaceTarget(TemporaryFile& temp, const WriteTarget& target, std::intptr_t& replaced) {
    // A file held open could not be replaced: Windows frees it in the move.
    replaced = -1;
    const HeldTemporary held;
    // The record holds the temporary's wide name; the target's converted
    // when it was resolved.
    const std::optional<std::wstring> to = win32::WidePath(target.path);
    if (!to) return EINVAL;
    if (!::MoveFileExW(g_temporaryPath.c_str(), to->c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return win32::LastErrorNumber();
    }
    temp.path.clear();
    g_temporaryPath.clear();
    return std::nullopt;
}

void CloseReplaced(std::intptr_t handle) noexcept {
    ::CloseHandle(reinterpret_cast<HANDLE>(handle));
}

void DiscardTemporary(TemporaryFile& temp) noexcept {
    if (temp.handle != -1) ::CloseHandle(HandleOf(temp));
    temp.handle = -1;
    if (temp.path.empty()) return;
    const HeldTemporary held;
    // The record holds its wide name: nothing to convert, nothing to fail.
    ::DeleteFileW(g_temporaryPath.c_str());
    temp.path.clear();
    g_temporaryPath.clear();
}

void InstallSignalHandling() {
    ::SetConsoleCtrlHandler(RemoveTemporaryAndEnd, TRUE);
}

std::optional<std::vector<std::string>> RegularFilesIn(const std::string& folder) {
    const std::optional<std::wstring> pattern = win32::WidePath(JoinPath(folder, "*"));
    if (!pattern) return std::nullopt;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(pattern->c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<std::string> names;
    do {
        constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        if ((found.dwFileAttributes & kNotAFile) == 0)
            names.push_back(win32::Utf8FromWide(found.cFileName));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

bool IsRegularFile(const std::string& path) {
    const std::optional<std::wstring> name = win32::WidePath(path);
    if (!name) return false;
    const DWORD attributes = ::GetFileAttributesW(name->c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

int RemoveRegularFile(const std::string& path) {
    const std::optional<std::wstring> name = win32::WidePath(path);
    if (!name) return EINVAL;
    const DWORD attributes = ::GetFileAttributesW(name->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return win32::LastErrorNumber();
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return EINVAL;
    return ::DeleteFileW(name->c_str()) ? 0 : win32::LastErrorNumber();
}

}  // namespace caisson
