#include <windows.h>

#include <cerrno>
#include <optional>

#include "caisson/collection.h"
#include "caisson_win32/error_numbers.h"
#include "caisson_win32/wide_names.h"
#include "collection_limit.h"

// Windows: names are UTF-8, opened with CreateFileW.
namespace caisson {

namespace {

class FileHandle {
  public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

}  // namespace

CollectionRead ReadCollection(const std::string& path, ReadLimits limits) {
    CollectionRead result;
    // A path that is no UTF-8, or holds a NUL byte, names no file.
    const std::optional<std::wstring> name = win32::WidePath(path);
    if (!name) {
        result.error = EINVAL;
        return result;
    }
    // The system's reason; one it names in no C library's words is EIO.
    const auto lastError = [] {
        const int error = win32::LastErrorNumber();
        return error != 0 ? error : EIO;
    };
    // Not shared for writing: no other program changes it while it is read.
    const FileHandle file(::CreateFileW(name->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (file.get() == INVALID_HANDLE_VALUE) {
        result.error = lastError();
        return result;
    }
    // Devices (NUL, CON) and pipes are not collections.
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) return result;
    if (!::GetFileInformationByHandle(file.get(), &info)) {
        result.error = lastError();
        return result;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        result.error = EISDIR;
        return result;
    }
    const std::uint64_t reported = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    int readError = 0;
    result = ReadWithinLimit(
        reported, limits, [&](char* into, std::size_t want) -> std::optional<std::size_t> {
            DWORD got = 0;
            if (!::ReadFile(file.get(), into, static_cast<DWORD>(want), &got, nullptr)) {
                readError = lastError();
                return std::nullopt;
            }
            return got;
        });
    if (result.status == CollectionStatus::Unreadable) result.error = readError;
    return result;
}

}  // namespace caisson
