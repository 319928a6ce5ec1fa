#pragma once
// Which entries of a folder tree have been touched since last asked, from the
// kernel's file change events (inotify): a run that changed nothing is known
// to have changed nothing without reading the tree again, and only what it
// touched needs a closer look. Header only, so that the fuzz targets, which
// build without the tests, can use it too.

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

namespace caisson::testing {

class FolderWatch {
  public:
    // Watches the folder "." (the current one) and every folder under it
    // now; links are not followed. Paths are given as the tree's listing
    // gives them: relative and lexically normal ("sub/in.txt"). Where the
    // system has no such events to give, every call of Touched() has no
    // answer.
    FolderWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ < 0) return;
        Watch(".");
        for (const auto& item : std::filesystem::recursive_directory_iterator(".")) {
            if (item.symlink_status().type() == std::filesystem::file_type::directory) {
                Watch(item.path().lexically_normal());
            }
        }
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    ~FolderWatch() {
        if (fd_ >= 0) ::close(fd_);
    }

    // Every path created, removed, renamed (either name), written, truncated
    // or changed in its attributes (mode, owner, times, links) since the
    // last call; reading and opening do not count. Nothing inside a folder
    // made since the watch began is seen, only the folder itself. No answer
    // when the events cannot tell: some were lost, or a watched folder was
    // itself removed or renamed; the caller then compares the whole tree.
    std::optional<std::set<std::filesystem::path>> Touched() {
        if (fd_ < 0) return std::nullopt;
        std::set<std::filesystem::path> touched;
        bool complete = true;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0 && errno == EAGAIN) break;
            if (got <= 0) throw std::runtime_error("cannot read the folder's events");
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                    complete = false;
                } else if (event->len > 0) {
                    touched.insert((folders_.at(event->wd) / event->name).lexically_normal());
                }
                // A folder's own attributes, without a name, are also
                // reported in its parent's watch, under its name.
            }
        }
        if (!complete) return std::nullopt;
        return touched;
    }

  private:
    void Watch(const std::filesystem::path& folder) {
        const int wd = ::inotify_add_watch(fd_, folder.c_str(),
                                           IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                               IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                               IN_MOVE_SELF | IN_DONT_FOLLOW | IN_ONLYDIR);
        if (wd < 0) throw std::runtime_error("cannot watch " + folder.string());
        folders_[wd] = folder;
    }

    int fd_;
    std::map<int, std::filesystem::path> folders_;
};

}  // namespace caisson::testing
