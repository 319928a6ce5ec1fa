#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "caisson_win32/wide_names.h"
#include "calcwrap/input_file.h"

// Windows: the descriptor fd_ is a C runtime descriptor over the file's
// handle, so that both platforms keep the same members. The name is UTF-8,
// opened through the wide functions.
namespace calcwrap {
namespace {

HANDLE handle_of(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

}  // namespace

InputFile::~InputFile() {
    close();
}

bool InputFile::open(const char* path) {
    close();
    const std::optional<std::wstring> name = caisson::win32::WidePath(path);
    if (!name) return false;
    // Backup semantics open a folder too, so that it is refused as a file
    // that is not regular, as on Linux; others may read and write the file
    // meanwhile, as they may there.
    const HANDLE file = ::CreateFileW(name->c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    fd_ = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd_ < 0) {
        ::CloseHandle(file);
        return false;
    }
    return true;
}

std::optional<std::uint64_t> InputFile::regular_length() const {
    if (fd_ < 0) return std::nullopt;
    const HANDLE file = handle_of(fd_);
    BY_HANDLE_FILE_INFORMATION info{};
    // Devices (NUL, CON), pipes and folders are not regular files.
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    return (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
}

std::optional<std::size_t> InputFile::read_up_to(std::uint8_t* to, std::size_t size) {
    const HANDLE file = handle_of(fd_);
    std::size_t done = 0;
    while (done < size) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        if (!::ReadFile(file, to + done, want, &got, nullptr)) return std::nullopt;
        if (got == 0) break;
        done += got;
    }
    return done;
}

void InputFile::close() {
    if (fd_ >= 0) ::_close(fd_);
    fd_ = -1;
}

}  // namespace calcwrap
