#include <windows.h>

#include <algorithm>

#include "caisson/collection.h"

// Windows: names are 8-bit strings of the ANSI code page, opened with
// CreateFileA as they are.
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

constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

CollectionRead ReadCollection(const std::string& path, std::uint64_t sizeLimit) {
    CollectionRead result;
    // A path with a NUL byte cannot name a file; the system would see only
    // its first part.
    if (path.find('\0') != std::string::npos) return result;
    // Not shared for writing: no other program changes it while it is read.
    const FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    // Devices (NUL, CON) and pipes are not collections.
    if (file.get() == INVALID_HANDLE_VALUE || ::GetFileType(file.get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return result;
    }
    const std::uint64_t reported = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    if (reported > sizeLimit) {
        result.status = CollectionStatus::Oversize;
        return result;
    }

    // One byte more than the limit is enough to know a file is oversize.
    const std::uint64_t most = sizeLimit + 1;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(reported, sizeLimit)) + 1);
    while (bytes.size() < most) {
        const auto want = static_cast<DWORD>(std::min<std::uint64_t>(kChunk, most - bytes.size()));
        const std::size_t had = bytes.size();
        bytes.resize(had + want);
        DWORD got = 0;
        if (!::ReadFile(file.get(), bytes.data() + had, want, &got, nullptr)) return result;
        bytes.resize(had + got);
        if (got == 0) break;
    }
    if (bytes.size() > sizeLimit) {
        result.status = CollectionStatus::Oversize;
        return result;
    }
    result.status = CollectionStatus::Read;
    result.bytes = std::move(bytes);
    return result;
}

}  // namespace caisson
