/*
 * Reads a collection through POSIX calls: the path is opened, the open file must be a regular one,
 * and its bytes go through ReadWithinLimit, which applies the size rules. Failures are told as
 * errno numbers, with 0 for what is neither a regular file nor a folder.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "caisson/collection.h"
#include "collection_limit.h"

namespace caisson {

namespace {

// Owns one descriptor and closes it on every way out of the reader. It cannot be copied, since two
// owners would close the same number twice.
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

}  // namespace

CollectionRead ReadCollection(const std::string& path, ReadLimits limits) {
    CollectionRead result;
    // A path with a NUL byte cannot name a file; open would see only its
    // first part.
    if (path.find('\0') != std::string::npos) {
        result.error = EINVAL;
        return result;
    }
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    // fstat runs only if open succeeded, so errno is that of the call that failed.
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0) {
        result.error = errno;
        return result;
    }
    // Asked of the open descriptor, not of the path, so the answer holds for the very file that is
    // read.
    if (!S_ISREG(info.st_mode)) {
        result.error = S_ISDIR(info.st_mode) ? EISDIR : 0;
        return result;
    }
    const auto reported = static_cast<std::uint64_t>(info.st_size);
    int readError = 0;
    result = ReadWithinLimit(reported, limits,
                             [&](char* into, std::size_t want) -> std::optional<std::size_t> {
                                 for (;;) {
                                     const ssize_t got = ::read(file.get(), into, want);
                                     if (got >= 0) return static_cast<std::size_t>(got);
                                     // A signal that came before any byte was read is no failure:
                                     // the read is tried again.
                                     if (errno != EINTR) {
                                         readError = errno;
                                         return std::nullopt;
                                     }
                                 }
                             });
    // The assignment above replaced result as a whole, so the error kept by the reader goes in
    // only now.
    if (result.status == CollectionStatus::Unreadable) result.error = readError;
    return result;
}

}  // namespace caisson
