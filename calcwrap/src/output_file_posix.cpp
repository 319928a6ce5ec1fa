#include "calcwrap/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace calcwrap {
namespace {

// Hidden and named after the tool, so that a leftover from a killed run is
// easy to recognise. Short, so that it fits wherever the destination's own
// name fits.
constexpr const char* TEMPORARY_NAME = ".calcwrap-XXXXXX";

// The file that writing to `path` would reach: symbolic links are followed,
// so that a link keeps pointing at the new file.
std::string resolve(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return path;
    std::string resolved = real;
    std::free(real);
    return resolved;
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A new file gets the mode an ordinary create would give it.
mode_t default_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

OutputFile::~OutputFile() {
    discard();
}

bool OutputFile::open(const std::string& destination) {
    discard();
    destination_ = resolve(destination);

    mode_t mode = 0;
    struct stat st {};
    if (::stat(destination_.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        if (::access(destination_.c_str(), W_OK) != 0) return false;
        mode = st.st_mode & 07777;
    } else if (errno == ENOENT) {
        mode = default_mode();
    } else {
        return false;
    }

    std::string pattern = folder_of(destination_) + TEMPORARY_NAME;
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd_ < 0) return false;
    temporary_ = buffer.data();
    if (::fchmod(fd_, mode) != 0) {
        discard();
        return false;
    }
    return true;
}

bool OutputFile::write_all(const std::uint8_t* data, std::size_t size) {
    if (fd_ < 0) return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd_, data + done, size - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool OutputFile::commit() {
    if (fd_ < 0) return false;
    // No fsync: readers see the old file or the complete new one; surviving a
    // power cut is left to the file system, as it is for a plain copy.
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 || std::rename(temporary_.c_str(), destination_.c_str()) != 0) {
        discard();
        return false;
    }
    temporary_.clear();
    return true;
}

void OutputFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

}  // namespace calcwrap
