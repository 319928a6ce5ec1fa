#pragma once
// Closes the files that a run's replacements took the place of (held open by
// PutInPlace) on threads of their own, while the run goes on putting the next
// files in place. Closing such a file frees its blocks, which a file system
// mounted to discard freed blocks does at once, waiting for the disk: done
// in the replacement, that wait held the folder locked and the run with it,
// one file after another. Several files are closed at once, so that their
// waits overlap. Inside the core only.
//
// At most kMostWaiting files wait to be closed, so that the handles and the
// disk space they hold stay bounded; Add waits beyond that until half have
// been closed. Where the core is built without threads, or no thread can be
// started, each file is closed in Add.

#include <cstddef>
#include <functional>
#include <utility>

#include "file_primitives.h"

#ifdef CAISSON_WORKER_THREADS
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>
#endif

namespace caisson {

class CloseBehind {
  public:
    static constexpr std::size_t kClosingThreads = 4;
    static constexpr std::size_t kMostWaiting = 64;

    // close closes one file (tests slow it down).
    using Close = std::function<void(ReplacedFile&)>;
    explicit CloseBehind(Close close = [](ReplacedFile& file) { file.Close(); })
        : close_(std::move(close)) {}
    CloseBehind(const CloseBehind&) = delete;
    CloseBehind& operator=(const CloseBehind&) = delete;

    // Closes every file given, then ends the threads.
    ~CloseBehind() {
#ifdef CAISSON_WORKER_THREADS
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        ready_.notify_all();
        for (std::thread& closer : closers_) closer.join();
#endif
    }

    void Add(ReplacedFile file) {
        if (!file.Held()) return;
#ifndef CAISSON_WORKER_THREADS
        close_(file);
#else
        std::unique_lock lock(mutex_);
        if (closers_.empty()) {
            try {
                while (closers_.size() < kClosingThreads) closers_.emplace_back([this] { Run(); });
            } catch (const std::system_error&) {
                if (closers_.empty()) {
                    lock.unlock();
                    close_(file);
                    return;
                }
            }
        }
        if (waiting_.size() >= kMostWaiting)
            room_.wait(lock, [&] { return waiting_.size() <= kMostWaiting / 2; });
        waiting_.push_back(std::move(file));
        lock.unlock();
        ready_.notify_one();
#endif
    }

  private:
#ifdef CAISSON_WORKER_THREADS
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ready_.wait(lock, [&] { return ending_ || !waiting_.empty(); });
            if (waiting_.empty()) return;
            ReplacedFile file = std::move(waiting_.front());
            waiting_.pop_front();
            const bool roomMade = waiting_.size() == kMostWaiting / 2;
            lock.unlock();
            if (roomMade) room_.notify_all();
            close_(file);
            lock.lock();
        }
    }

#endif

    Close close_;
#ifdef CAISSON_WORKER_THREADS
    std::mutex mutex_;
    std::condition_variable ready_;  // a file waits, or the end
    std::condition_variable room_;   // half the most waiting
    std::deque<ReplacedFile> waiting_;
    bool ending_ = false;
    std::vector<std::thread> closers_;
#endif
};

}  // namespace caisson
