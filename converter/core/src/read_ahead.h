#pragma once
// Reading the collections of a run a few at a time on worker threads, while
// the run takes them one by one in list order. Inside the core only.
//
// Each item is read exactly once, by one worker; at most `window` items are
// read and not yet taken, so memory stays bounded however long the list.
// Where the core is built without threads (CAISSON_READ_THREADS undefined:
// the WebAssembly module and the in-memory core of the fuzz targets) Take
// reads the item itself, on the caller's thread.

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#ifdef CAISSON_READ_THREADS
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace caisson {

template <typename Item>
class ReadAhead {
  public:
    using Reader = std::function<Item(std::size_t index)>;

    ReadAhead(std::size_t count, Reader read) : count_(count), read_(std::move(read)) {
#ifdef CAISSON_READ_THREADS
        if (count_ < 2) return;  // a thread would only add its start
        const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t workers = std::min({cores, count_, kMaxWorkers});
        window_ = 2 * workers;
        slots_.resize(count_);
        for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
#endif
    }

    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    ~ReadAhead() {
#ifdef CAISSON_READ_THREADS
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& worker : workers_) worker.join();
#endif
    }

    // The item at index, read; index rises by one from 0 with each call.
    // Rethrows what reading it threw.
    Item Take(std::size_t index) {
#ifdef CAISSON_READ_THREADS
        if (!workers_.empty()) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return slots_[index].done; });
            Slot slot = std::move(slots_[index]);
            slots_[index] = {};
            taken_ = index + 1;
            lock.unlock();
            changed_.notify_all();
            if (slot.error) std::rethrow_exception(slot.error);
            return std::move(*slot.item);
        }
#endif
        return read_(index);
    }

  private:
    std::size_t count_;
    Reader read_;

#ifdef CAISSON_READ_THREADS
    static constexpr std::size_t kMaxWorkers = 4;

    struct Slot {
        bool done = false;
        std::optional<Item> item;
        std::exception_ptr error;
    };

    void Work() {
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(
                    lock, [&] { return stopping_ || next_ >= count_ || next_ < taken_ + window_; });
                if (stopping_ || next_ >= count_) return;
                index = next_++;
            }
            Slot slot;
            try {
                slot.item.emplace(read_(index));
            } catch (...) {
                slot.error = std::current_exception();
            }
            slot.done = true;
            {
                const std::lock_guard lock(mutex_);
                slots_[index] = std::move(slot);
            }
            changed_.notify_all();
        }
    }

    std::size_t window_ = 0;
    std::vector<Slot> slots_;
    std::size_t next_ = 0;   // the next index a worker reads
    std::size_t taken_ = 0;  // indexes below this were taken
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread> workers_;
#endif
};

}  // namespace caisson
