/*
 * Keeps one POSIX descriptor, -1 while none is held, from open() through fstat and read to
 * close().
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "calcwrap/input_file.h"

namespace calcwrap {

InputFile::~InputFile() {
    close();
}

bool InputFile::open(const char* path) {
    close();
    fd_ = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return fd_ >= 0;
}

std::optional<std::uint64_t> InputFile::regular_length() const {
    struct stat st {};
    // A negative size would turn into a huge unsigned length in the cast below.
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::size_t> InputFile::read_up_to(std::uint8_t* to, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd_, to + done, size - done);
        // Interrupted before any byte arrived, so the same read is repeated.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void InputFile::close() {
    if (fd_ >= 0) ::close(fd_);
    // Keeps the destructor from closing a reused descriptor number after an explicit close().
    fd_ = -1;
}

}  // namespace calcwrap
