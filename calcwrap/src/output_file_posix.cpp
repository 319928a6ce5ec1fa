#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "calcwrap/output_file.h"

namespace calcwrap {
namespace {

// Hidden and named after the tool, so that a leftover from a killed run is
// easy to recognise. Short, so that it fits wherever the destination's own
// name fits.
constexpr const char* TEMPORARY_NAME = ".calcwrap-XXXXXX";

// As many links as the system itself follows in one path.
constexpr int MAX_LINKS = 40;

// The signals that ask a program to end; each removes the temporary first.
constexpr int TERMINATION_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

// The temporary file being written, for the termination handler, which may
// only read plain memory. A path that does not fit is one the system would
// refuse anyway.
char pending_temporary[PATH_MAX];
volatile sig_atomic_t temporary_pending = 0;

sigset_t termination_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : TERMINATION_SIGNALS) sigaddset(&set, sig);
    return set;
}

// Holds the termination signals back while a temporary file and its record
// change together, so that the handler never misses one nor removes a name
// that has become the output.
class HeldSignals {
  public:
    HeldSignals() {
        const sigset_t set = termination_signals();
        ::sigprocmask(SIG_BLOCK, &set, &saved_);
    }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;
    ~HeldSignals() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

  private:
    sigset_t saved_;
};

// Async-signal-safe calls only.
extern "C" void remove_temporary_and_end(int sig) {
    if (temporary_pending) ::unlink(pending_temporary);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(sig, &default_action, nullptr);
    // The signal is blocked while its handler runs: raised again, it ends
    // the process as soon as it is let through.
    ::raise(sig);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, sig);
    ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file that writing to `path` reaches: a symbolic link, or a chain of
// them, is followed to the name it finally gives, whether or not a file of
// that name exists, so that the new file takes the place of the link's
// target and the link stays. Nothing when a link cannot be read or the chain
// does not end.
std::optional<std::string> final_name(std::string path) {
    for (int links = 0; links <= MAX_LINKS; ++links) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            return errno == ENOENT ? std::optional<std::string>(path) : std::nullopt;
        }
        if (!S_ISLNK(st.st_mode)) return path;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return std::nullopt;
        const std::string_view text(target, static_cast<std::size_t>(length));
        // A relative target is taken from the link's own folder.
        path = text.front() == '/' ? std::string(text) : folder_of(path) + std::string(text);
    }
    errno = ELOOP;
    return std::nullopt;
}

// Whether opening `path` for writing would succeed for this user; the file is
// not changed.
bool may_write(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// A new file gets the mode an ordinary create would give it.
mode_t default_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

void remove_temporary_on_termination() {
    struct sigaction action {};
    action.sa_handler = remove_temporary_and_end;
    action.sa_mask = termination_signals();
    for (const int sig : TERMINATION_SIGNALS) {
        struct sigaction was {};
        // A signal ignored from the start (nohup, a background job) stays so.
        if (::sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &action, nullptr);
    }
}

OutputFile::~OutputFile() {
    discard();
}

bool OutputFile::open(const std::string& destination) {
    discard();
    const std::optional<std::string> final = final_name(destination);
    if (!final) return false;
    destination_ = *final;

    // An existing file is replaced only when it could be written in place.
    mode_t mode = 0;
    struct stat st {};
    if (::lstat(destination_.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        if (!may_write(destination_)) return false;
        mode = st.st_mode & 07777;
    } else if (errno == ENOENT) {
        mode = default_mode();
    } else {
        return false;
    }

    std::string pattern = folder_of(destination_) + TEMPORARY_NAME;
    if (pattern.size() >= sizeof pending_temporary) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    {
        const HeldSignals held;
        fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
        if (fd_ < 0) return false;
        temporary_ = buffer.data();
        std::memcpy(pending_temporary, buffer.data(), buffer.size());
        temporary_pending = 1;
    }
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
    if (closed != 0) {
        discard();
        return false;
    }
    const HeldSignals held;
    if (std::rename(temporary_.c_str(), destination_.c_str()) != 0) {
        discard();
        return false;
    }
    forget_temporary();
    return true;
}

void OutputFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (temporary_.empty()) return;
    const HeldSignals held;
    ::unlink(temporary_.c_str());
    forget_temporary();
}

void OutputFile::forget_temporary() {
    if (temporary_ == pending_temporary) temporary_pending = 0;
    temporary_.clear();
}

}  // namespace calcwrap
