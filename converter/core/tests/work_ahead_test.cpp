// Items worked on ahead of the taker, on worker threads and, when it helps,
// on the taker's own thread.

#include "work_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace caisson {
namespace {

struct Done {
    std::size_t index;
    std::thread::id thread;
};

// Every item is worked on once and taken in order, whoever works on it; no
// more items are begun ahead of the one taken than two per worker (the
// taker counted when it helps); a failure comes back from Take of its item.
TEST(WorkAhead, WorksOnEveryItemOnceAndGivesThemInOrder) {
    for (const TakerHelps helps : {TakerHelps::No, TakerHelps::Yes}) {
        for (std::size_t workers = 0; workers <= 4; ++workers) {
            for (const std::size_t count : {0u, 1u, 2u, 3u, 17u, 100u}) {
                SCOPED_TRACE(::testing::Message()
                             << "helps " << (helps == TakerHelps::Yes) << ", workers " << workers
                             << ", items " << count);
                std::vector<std::atomic<int>> times(count);
                std::atomic<std::size_t> taken{0};
                std::atomic<std::size_t> mostAhead{0};
                WorkAhead<Done> ahead(
                    count,
                    [&](std::size_t i) {
                        ++times[i];
                        const std::size_t distance = i - taken.load();
                        std::size_t most = mostAhead.load();
                        while (distance > most &&
                               !mostAhead.compare_exchange_weak(most, distance)) {
                        }
                        if (i % 7 == 3) throw std::runtime_error("item " + std::to_string(i));
                        return Done{i, std::this_thread::get_id()};
                    },
                    workers, helps);
                for (std::size_t i = 0; i < count; ++i) {
                    if (i % 7 == 3) {
                        EXPECT_THROW(ahead.Take(i), std::runtime_error);
                    } else {
                        EXPECT_EQ(ahead.Take(i).index, i);
                    }
                    taken = i + 1;
                }
                for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(times[i].load(), 1) << i;
                const std::size_t threads = std::max<std::size_t>(1, workers);
                EXPECT_LT(mostAhead.load(), 2 * threads + 1);
            }
        }
    }
}

// A taker that helps works on later items while the one it takes is worked
// on by another thread: here each worker's item waits for the taker to have
// worked on one.
TEST(WorkAhead, ATakerThatHelpsWorksOnItemsWhileItWaits) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: no workers";
    const std::thread::id taker = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable changed;
    bool takerWorked = false;
    bool waitedInVain = false;
    WorkAhead<Done> ahead(
        6,
        [&](std::size_t i) {
            std::unique_lock lock(mutex);
            if (std::this_thread::get_id() == taker) {
                takerWorked = true;
                changed.notify_all();
            } else if (!waitedInVain) {
                waitedInVain =
                    !changed.wait_for(lock, std::chrono::seconds(5), [&] { return takerWorked; });
            }
            return Done{i, std::this_thread::get_id()};
        },
        2, TakerHelps::Yes);
    std::set<std::thread::id> threads;
    for (std::size_t i = 0; i < 6; ++i) {
        const Done done = ahead.Take(i);
        EXPECT_EQ(done.index, i);
        threads.insert(done.thread);
    }
    EXPECT_FALSE(waitedInVain);
    EXPECT_TRUE(takerWorked);
    EXPECT_LE(threads.size(), 2u);
}

}  // namespace
}  // namespace caisson
