#include "caisson/collection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace caisson {

namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

constexpr std::size_t kChunk = 64 * 1024;

}  // namespace

CollectionRead ReadCollection(const std::string& path, std::uint64_t sizeLimit) {
    CollectionRead result;
    // A path with a NUL byte cannot name a file; open would see only its
    // first part.
    if (path.find('\0') != std::string::npos) return result;
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return result;
    const auto reported = static_cast<std::uint64_t>(info.st_size);
    if (reported > sizeLimit) {
        result.status = CollectionStatus::Oversize;
        return result;
    }

    // One byte more than the limit is enough to know a file is oversize.
    const std::uint64_t most = sizeLimit + 1;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(reported, sizeLimit)) + 1);
    while (bytes.size() < most) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, most - bytes.size()));
        const std::size_t had = bytes.size();
        bytes.resize(had + want);
        const ssize_t got = ::read(file.get(), bytes.data() + had, want);
        if (got < 0) {
            bytes.resize(had);
            if (errno == EINTR) continue;
            return result;
        }
        bytes.resize(had + static_cast<std::size_t>(got));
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
