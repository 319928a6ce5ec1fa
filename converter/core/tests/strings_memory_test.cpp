// What a list holds on to once emptied. The scanner empties and refills the
// level-line list once per collection, for every collection of every Make in
// a window's life: storage that a long row took must not stay with the list.
// Its own program, since it counts every heap allocation the program makes.

#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "caisson/strings.h"

namespace {

std::atomic<std::size_t> live_bytes{0};

}  // namespace

void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    live_bytes += malloc_usable_size(block);
    return block;
}

// The replacement operator new above takes its blocks from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept {
    if (block == nullptr) return;
    live_bytes -= malloc_usable_size(block);
    std::free(block);
}
#pragma GCC diagnostic pop

void operator delete(void* block, std::size_t) noexcept {
    operator delete(block);
}

namespace caisson {
namespace {

TEST(StringListMemory, EmptyingReleasesLongRows) {
    constexpr std::size_t ROWS = 2000;
    const std::string long_row(32 * 1024, '#');
    TStringList lines;
    // One long row among short ones, at a new place in every filling.
    const auto fill = [&](std::size_t long_at) {
        lines.Clear();
        for (std::size_t row = 0; row < ROWS; ++row) {
            lines.Add(row == long_at ? std::string_view(long_row) : "#  $ .  @   ###  # #");
        }
    };
    fill(0);
    const std::size_t after_first = live_bytes;
    for (std::size_t filling = 1; filling < 50; ++filling) fill(filling * 37 % ROWS);
    EXPECT_LE(live_bytes, after_first + after_first / 10) << "after the first: " << after_first;
}

}  // namespace
}  // namespace caisson
