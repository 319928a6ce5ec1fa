#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <random>

#include "caisson_win32/wide_names.h"
#include "calcwrap/output_file.h"

// Windows: the temporary file is a C runtime descriptor over its handle (as
// in the input file), and the replace is MoveFileEx, which the file system
// makes whole. Ctrl+C, Ctrl+Break and closing the console take the temporary
// with them, as SIGINT and SIGTERM do on Linux. Names are UTF-8, given to the
// wide functions.
namespace calcwrap {
namespace {

// Named after the tool, so that a leftover from a killed run is easy to
// recognise; short, so that it fits wherever the destination's name fits.
constexpr const char* TEMPORARY_PREFIX = ".calcwrap-";
constexpr int TEMPORARY_NAME_TRIES = 100;

// What stands before the file name in `path`: the folder with its last "\"
// or "/", or a drive such as "C:"; empty for a bare name.
std::string folder_of(const std::string& path) {
    const std::size_t end = path.find_last_of("\\/:");
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

HANDLE handle_of(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// The temporary file being written, for the console control handler, which
// runs on a thread of its own. The lock is held while the temporary and its
// record change together, so that the handler never misses one nor removes a
// name that has become the output.
SRWLOCK temporary_lock = SRWLOCK_INIT;
std::wstring pending_temporary;

class HeldTemporary {
  public:
    HeldTemporary() { ::AcquireSRWLockExclusive(&temporary_lock); }
    HeldTemporary(const HeldTemporary&) = delete;
    HeldTemporary& operator=(const HeldTemporary&) = delete;
    ~HeldTemporary() { ::ReleaseSRWLockExclusive(&temporary_lock); }
};

BOOL WINAPI remove_temporary_and_end(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    // Kept locked: the process ends before the run may touch the file again.
    ::AcquireSRWLockExclusive(&temporary_lock);
    if (!pending_temporary.empty()) ::DeleteFileW(pending_temporary.c_str());
    // Not handled: the system's own handler ends the process as usual.
    return FALSE;
}

}  // namespace

void remove_temporary_on_termination() {
    ::SetConsoleCtrlHandler(remove_temporary_and_end, TRUE);
}

OutputFile::~OutputFile() {
    discard();
}

bool OutputFile::open(const std::string& destination) {
    discard();
    destination_ = destination;
    const std::optional<std::wstring> wide_destination = caisson::win32::WidePath(destination_);
    if (!wide_destination) return false;

    // A folder, or a file marked read-only, is never replaced.
    const DWORD attributes = ::GetFileAttributesW(wide_destination->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        return false;
    }

    static std::minstd_rand generator{std::random_device{}()};
    std::uniform_int_distribution<unsigned> digit(0, 35);
    for (int attempt = 0; attempt < TEMPORARY_NAME_TRIES; ++attempt) {
        std::string name = folder_of(destination_) + TEMPORARY_PREFIX;
        for (int k = 0; k < 6; ++k)
            name.push_back("0123456789abcdefghijklmnopqrstuvwxyz"[digit(generator)]);
        const std::optional<std::wstring> wide_name = caisson::win32::WidePath(name);
        if (!wide_name) return false;
        const HeldTemporary held;
        // Room for the record before the file exists: recording it then
        // cannot fail.
        pending_temporary.reserve(wide_name->size());
        // Shared for deleting: the control handler may remove it while open.
        const HANDLE file = ::CreateFileW(wide_name->c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            if (::GetLastError() == ERROR_FILE_EXISTS) continue;
            return false;
        }
        temporary_ = name;
        pending_temporary = *wide_name;
        fd_ = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_WRONLY | _O_BINARY);
        if (fd_ < 0) {
            ::CloseHandle(file);
            ::DeleteFileW(wide_name->c_str());
            forget_temporary();
            return false;
        }
        return true;
    }
    return false;
}

bool OutputFile::write_all(const std::uint8_t* data, std::size_t size) {
    if (fd_ < 0) return false;
    const HANDLE file = handle_of(fd_);
    std::size_t done = 0;
    while (done < size) {
        DWORD put = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        if (!::WriteFile(file, data + done, want, &put, nullptr) || put == 0) return false;
        done += put;
    }
    return true;
}

bool OutputFile::commit() {
    if (fd_ < 0) return false;
    const int closed = ::_close(fd_);
    fd_ = -1;
    if (closed != 0) {
        discard();
        return false;
    }
    const HeldTemporary held;
    // The record holds the temporary's wide name; the destination's was
    // converted when the output was opened.
    const std::optional<std::wstring> wide_destination = caisson::win32::WidePath(destination_);
    if (!wide_destination || !::MoveFileExW(pending_temporary.c_str(), wide_destination->c_str(),
                                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ::DeleteFileW(pending_temporary.c_str());
        forget_temporary();
        return false;
    }
    forget_temporary();
    return true;
}

void OutputFile::discard() {
    if (fd_ >= 0) ::_close(fd_);
    fd_ = -1;
    if (temporary_.empty()) return;
    const HeldTemporary held;
    // The record holds its wide name: nothing to convert, nothing to fail.
    ::DeleteFileW(pending_temporary.c_str());
    forget_temporary();
}

void OutputFile::forget_temporary() {
    // One output is written at a time: the record is this one's.
    pending_temporary.clear();
    temporary_.clear();
}

}  // namespace calcwrap
