#pragma once
// For tests that end a process while it writes a file: whether a temporary
// file stands in a folder, and a wait for the next one to be created there
// (inotify), so that a test can stop a process while its temporary exists
// and count the runs that were caught so.

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace caisson::testing {

// Whether folder holds an entry whose name starts with prefix.
inline bool HoldsTemporary(const std::string& folder, std::string_view prefix) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(prefix)) return true;
    }
    return false;
}

// Watches one folder for the creation of entries whose names start with
// prefix.
class TemporaryWatch {
  public:
    TemporaryWatch(const std::string& folder, std::string prefix)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), prefix_(std::move(prefix)) {
        if (fd_ < 0 || ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE) < 0)
            throw std::runtime_error("cannot watch " + folder);
    }
    TemporaryWatch(const TemporaryWatch&) = delete;
    TemporaryWatch& operator=(const TemporaryWatch&) = delete;
    ~TemporaryWatch() { ::close(fd_); }

    // Forgets the creations seen so far.
    void Drop() {
        alignas(inotify_event) char buffer[4096];
        while (::read(fd_, buffer, sizeof buffer) > 0) {
        }
    }

    // Waits for the next creation of such an entry, at most timeoutMs
    // milliseconds between events; false when none came.
    bool Await(int timeoutMs) {
        alignas(inotify_event) char buffer[4096];
        pollfd ready{fd_, POLLIN, 0};
        while (::poll(&ready, 1, timeoutMs) > 0) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::string_view(event->name).starts_with(prefix_))
                    return true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return false;
    }

  private:
    int fd_;
    std::string prefix_;
};

}  // namespace caisson::testing
