/*
 * Caps RLIMIT_FSIZE in two ways: one forks, so the cap ends with the child, whose text is streamed
 * back to the parent; the other changes the calling process and restores the saved limits on
 * destruction.
 */
#include "testing/file_size_limit.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string_view>

namespace caisson::testing {

std::string TextFromChildWithFileLimit(rlim_t limit, const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::close(channel[0]);
        // The hard limit drops too, so an unprivileged body cannot raise its own limit again.
        const rlimit fileLimit{limit, limit};
        std::string text = "setrlimit failed";
        if (::setrlimit(RLIMIT_FSIZE, &fileLimit) == 0) {
            try {
                text = body();
            } catch (const std::exception& error) {
                text = std::string("uncaught exception: ") + error.what();
            } catch (...) {
                text = "uncaught exception";
            }
        }
        std::string_view rest = text;
        while (!rest.empty()) {
            const ssize_t written = ::write(channel[1], rest.data(), rest.size());
            if (written <= 0) ::_exit(1);
            rest.remove_prefix(static_cast<std::size_t>(written));
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string text;
    char chunk[4096];
    // Reads to end of file before waitpid: a text larger than the pipe holds would otherwise block
    // the child in write while the parent waits for it.
    for (ssize_t got; (got = ::read(channel[0], chunk, sizeof chunk)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) text += "\nchild ended by signal " + std::to_string(WTERMSIG(status));
    return text;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lowered = old_;
    // setrlimit refuses a soft limit above the hard one, so 5000 under a hard limit of 1000
    // becomes 1000.
    lowered.rlim_cur = std::min(bytes, old_.rlim_max);
    ::setrlimit(RLIMIT_FSIZE, &lowered);
}

// Nested objects must end in reverse order, since each restores what it found.
FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
}

}  // namespace caisson::testing
