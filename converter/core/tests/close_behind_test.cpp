// Files closed behind a run, on threads of their own.

#include "close_behind.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace caisson {
namespace {

bool IsOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

// Every file given is closed by the time the closer goes, however many more
// than may wait at once (Add waits for room then).
TEST(CloseBehind, ClosesEveryFileGivenByTheTimeItGoes) {
    for (const std::size_t count :
         {std::size_t{0}, std::size_t{1}, std::size_t{5}, 3 * CloseBehind::kMostWaiting + 1}) {
        SCOPED_TRACE(count);
        std::vector<int> fds;
        {
            CloseBehind closer;
            closer.Add(ReplacedFile());  // holds nothing: ignored
            for (std::size_t i = 0; i < count; ++i) {
                const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                ASSERT_GE(fd, 0);
                fds.push_back(fd);
                closer.Add(ReplacedFile(fd));
            }
        }
        for (const int fd : fds) EXPECT_FALSE(IsOpen(fd)) << fd;
    }
}

// Closing slower than the files come: Add waits, so that no more files are
// held than may wait, one being closed on each thread and the one being
// given; every one is closed all the same.
TEST(CloseBehind, HoldsNoMoreThanMayWaitWhenClosingIsSlow) {
    const std::size_t count = 3 * CloseBehind::kMostWaiting + 1;
    std::atomic<std::size_t> held{0};
    std::atomic<std::size_t> mostHeld{0};
    std::atomic<std::size_t> closed{0};
    {
        CloseBehind closer([&](ReplacedFile& file) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            file.Close();
            --held;
            ++closed;
        });
        for (std::size_t i = 0; i < count; ++i) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            mostHeld = std::max(mostHeld.load(), ++held);
            closer.Add(ReplacedFile(fd));
        }
    }
    EXPECT_EQ(closed, count);
    EXPECT_LE(mostHeld, CloseBehind::kMostWaiting + CloseBehind::kClosingThreads + 1);
}

}  // namespace
}  // namespace caisson
