#pragma once
// Work on a run's items (reading its collections, wrapping its level texts)
// a few at a time on worker threads, while the run takes the results one by
// one in order. Inside the core only.
//
// Each item is worked on exactly once, by one worker; at most two items per
// worker are done and not yet taken, so memory stays bounded however long
// the list. With no workers asked for, or where the core is built without
// threads (CAISSON_WORKER_THREADS undefined: the WebAssembly module and the
// in-memory core of the fuzz targets), Take works on the item itself, on the
// caller's thread.
//
// A taker that helps (TakerHelps::Yes) counts as one of the workers: while
// the item it takes is not done it works on the next item not yet begun, on
// its own thread, and waits only when there is none. Each hand-over between
// threads costs a wake-up of a sleeping thread, which on a virtual machine
// can cost as much as reading a small collection; a taker that helps seldom
// sleeps, and one core fewer is taken by a thread that only waits.

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#ifdef CAISSON_WORKER_THREADS
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace caisson {

enum class TakerHelps { No, Yes };

template <typename Item>
class WorkAhead {
  public:
    using Work = std::function<Item(std::size_t index)>;

    // At most this many workers: one per core up to it.
    static constexpr std::size_t kMostWorkers = 4;

    // Works on items 0 to count - 1 with work, on up to mostWorkers threads
    // (no more than the cores, nor kMostWorkers; a taker that helps is one of
    // them); 0 works on each in Take. work may be called from several threads
    // at once, each call for another index.
    WorkAhead(std::size_t count, Work work, std::size_t mostWorkers = kMostWorkers,
              TakerHelps helps = TakerHelps::No)
        : count_(count), work_(std::move(work)) {
#ifdef CAISSON_WORKER_THREADS
        const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t workers = std::min({cores, count_, mostWorkers, kMostWorkers});
        if (workers == 0 || count_ < 2) return;  // a thread would only add its start
        helps_ = helps == TakerHelps::Yes;
        const std::size_t threads = helps_ ? workers - 1 : workers;
        if (threads == 0) return;  // the taker alone: each item in Take
        window_ = 2 * workers;
        slots_.resize(count_);
        for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { Run(); });
#else
        (void)mostWorkers;
        (void)helps;
#endif
    }

    WorkAhead(const WorkAhead&) = delete;
    WorkAhead& operator=(const WorkAhead&) = delete;

    ~WorkAhead() {
#ifdef CAISSON_WORKER_THREADS
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& worker : workers_) worker.join();
#endif
    }

    // The item at index, done; index rises by one from 0 with each call.
    // Rethrows what working on it threw.
    Item Take(std::size_t index) {
#ifdef CAISSON_WORKER_THREADS
        if (!workers_.empty()) {
            std::unique_lock lock(mutex_);
            while (!slots_[index].done) {
                if (helps_ && next_ < count_ && next_ < taken_ + window_) {
                    // The item taken is begun (or is this one): work on the
                    // next meanwhile.
                    const std::size_t mine = next_++;
                    lock.unlock();
                    Slot done = WorkOn(mine);
                    lock.lock();
                    slots_[mine] = std::move(done);
                    continue;
                }
                changed_.wait(lock);
            }
            Slot slot = std::move(slots_[index]);
            slots_[index] = {};
            taken_ = index + 1;
            lock.unlock();
            changed_.notify_all();
            if (slot.error) std::rethrow_exception(slot.error);
            return std::move(*slot.item);
        }
#endif
        return work_(index);
    }

  private:
    std::size_t count_;
    Work work_;

#ifdef CAISSON_WORKER_THREADS
    struct Slot {
        bool done = false;
        std::optional<Item> item;
        std::exception_ptr error;
    };

    void Run() {
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(
                    lock, [&] { return stopping_ || next_ >= count_ || next_ < taken_ + window_; });
                if (stopping_ || next_ >= count_) return;
                index = next_++;
            }
            Slot slot = WorkOn(index);
            {
                const std::lock_guard lock(mutex_);
                slots_[index] = std::move(slot);
            }
            changed_.notify_all();
        }
    }

    Slot WorkOn(std::size_t index) {
        Slot slot;
        try {
            slot.item.emplace(work_(index));
        } catch (...) {
            slot.error = std::current_exception();
        }
        slot.done = true;
        return slot;
    }

    bool helps_ = false;
    std::size_t window_ = 0;
    std::vector<Slot> slots_;
    std::size_t next_ = 0;   // the next index a worker takes on
    std::size_t taken_ = 0;  // indexes below this were taken
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread> workers_;
#endif
};

}  // namespace caisson
