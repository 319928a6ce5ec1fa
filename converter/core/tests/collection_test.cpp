/*
 * Runs ReadCollection on real files and checks the status, the bytes and the system's reason for a
 * failure. Most inputs are made in a temporary folder that each test creates for itself; the rest
 * are Linux pseudo files, whose reported length and read errors an ordinary file cannot imitate.
 * Checks that depend on the system or the user are skipped where their condition does not hold, so
 * a pass does not prove that every case ran.
 */
#include "caisson/collection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "testing/files.h"

namespace caisson {
namespace {

using caisson::testing::ReadFile;
using caisson::testing::TempDir;
using caisson::testing::WriteFile;

// Gives the status as a word, so that a failed comparison prints "Oversize" and not a bare number.
// The switch has no default, which lets a compiler warn when an enumerator is added.
const char* Name(CollectionStatus status) {
    switch (status) {
        case CollectionStatus::Read:
            return "Read";
        case CollectionStatus::Oversize:
            return "Oversize";
        case CollectionStatus::Unreadable:
            return "Unreadable";
    }
    return "?";
}

TEST(ReadCollection, ReadsTheWholeFileUpToTheLimit) {
    TempDir dir;
    WriteFile(dir / "empty", "");
    WriteFile(dir / "ten", "0123456789");
    WriteFile(dir / "eleven", "0123456789A");
    // The length 3 is needed: built from the literal alone, the string would end at the nul and
    // hold just "a".
    WriteFile(dir / "nul", std::string("a\0b", 3));
    // These two sizes straddle MaxCollectionSize: 65536 bytes are read and 65537 are oversize, so
    // the limit itself is still allowed.
    WriteFile(dir / "exact", std::string(65536, 'x'));
    WriteFile(dir / "over", std::string(65537, 'x'));
    ::mkdir((dir / "folder").c_str(), 0755);
    ::mkfifo((dir / "pipe").c_str(), 0644);
    {
        // Reported as a terabyte: judged on that length, nothing is read.
        const int fd = ::open((dir / "sparse").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // Lengthens the file without writing data. The shift is done in off_t because 40 places
        // would overflow an int.
        ASSERT_EQ(::ftruncate(fd, off_t{1} << 40), 0);
        ::close(fd);
    }
    struct Case {
        const char* file;
        std::uint64_t limit;
        CollectionStatus status;
        std::string bytes;
        const char* reason = "";  // why it is unreadable
    };
    // An oversize file yields no bytes at all, not the first ten of "eleven". "ten/x" uses a
    // regular file as a folder. The pipe has no writer, so a plain blocking open for reading would
    // hang the test.
    const auto kRead = CollectionStatus::Read, kOver = CollectionStatus::Oversize,
               kUnreadable = CollectionStatus::Unreadable;
    // clang-format off
    const Case cases[] = {
        {"empty",   MaxCollectionSize, kRead,       ""},
        {"ten",     10,                kRead,       "0123456789"},
        {"eleven",  10,                kOver,       ""},
        {"nul",     MaxCollectionSize, kRead,       std::string("a\0b", 3)},
        {"exact",   MaxCollectionSize, kRead,       std::string(65536, 'x')},
        {"over",    MaxCollectionSize, kOver,       ""},
        {"sparse",  64 << 20,          kOver,       ""},
        {"missing", MaxCollectionSize, kUnreadable, "", "No such file or directory"},
        {"ten/x",   MaxCollectionSize, kUnreadable, "", "Not a directory"},
        {"folder",  MaxCollectionSize, kUnreadable, "", "Is a directory"},
        {"pipe",    MaxCollectionSize, kUnreadable, "", "not a regular file"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const CollectionRead read = ReadCollection(dir / c.file, c.limit);
        EXPECT_STREQ(Name(read.status), Name(c.status));
        EXPECT_EQ(read.bytes, c.bytes);
        if (read.status == kUnreadable) {
            EXPECT_EQ(UnreadableReason(read.error), c.reason);
        }
    }
    // The slash binds before the plus, so the path is that of "ten" with a nul and "x" after it.
    // Cut at the nul, it would name the existing file and be read; it must be refused instead.
    const CollectionRead nul = ReadCollection(dir / "ten" + std::string(1, '\0') + "x");
    EXPECT_EQ(nul.status, kUnreadable);
    EXPECT_EQ(UnreadableReason(nul.error), "Invalid argument");
}

// A collection that cannot be read says why: the system's reason for an
// open or a read that failed.
TEST(ReadCollection, SaysWhyItCannotRead) {
    TempDir dir;
    WriteFile(dir / "locked", "x");
    ::chmod((dir / "locked").c_str(), 0);
    // Root may read a file whatever its mode bits say, so the check would fail when the tests run
    // as root.
    if (::geteuid() != 0) {
        const CollectionRead locked = ReadCollection(dir / "locked");
        EXPECT_EQ(locked.status, CollectionStatus::Unreadable);
        EXPECT_EQ(UnreadableReason(locked.error), "Permission denied");
    }
    // A regular file whose read fails.
    const std::string memory = "/proc/self/mem";
    struct stat info {};
    if (::stat(memory.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        GTEST_SKIP() << "no " << memory;
    // Opening succeeds here, but reading starts at address 0, which is normally not mapped, so the
    // failure comes from the read.
    const CollectionRead failed = ReadCollection(memory);
    EXPECT_EQ(failed.status, CollectionStatus::Unreadable);
    EXPECT_EQ(UnreadableReason(failed.error), "Input/output error");
}

// Files of the kernel's pseudo file systems report a length (0, or a page)
// that is not what they yield: what counts is what the reads give.
TEST(ReadCollection, TakesWhatTheReadsYieldNotTheReportedLength) {
    const std::string status = "/proc/self/status";  // reports 0 bytes
    struct stat info {};
    if (::stat(status.c_str(), &info) != 0 || info.st_size != 0) GTEST_SKIP() << "no " << status;

    const CollectionRead read = ReadCollection(status);
    EXPECT_STREQ(Name(read.status), "Read");
    EXPECT_EQ(read.bytes.substr(0, 5), "Name:");
    EXPECT_GT(read.bytes.size(), 100u);
    // It yields more than 100 bytes: over a limit of 100, it is oversize.
    EXPECT_STREQ(Name(ReadCollection(status, 100).status), "Oversize");
    // The 200 bytes to spare allow for the status text growing between the two reads, as its
    // figures change.
    EXPECT_STREQ(Name(ReadCollection(status, read.bytes.size() + 200).status), "Read");

    for (const char* path :
         {"/sys/devices/system/cpu/online", "/sys/kernel/mm/transparent_hugepage/enabled"}) {
        // A path that is absent or not readable is passed over without failing or skipping the
        // test.
        if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode) || ::access(path, R_OK) != 0)
            continue;
        const std::string yielded = ReadFile(path);
        // Only a reported length greater than what is read exercises the case, such as 4096
        // reported for a line of a few bytes.
        if (static_cast<std::size_t>(info.st_size) <= yielded.size()) continue;
        SCOPED_TRACE(path);  // reports a page, yields a line
        // Reaching the end before the reported length must count as a complete read, not as an
        // error.
        const CollectionRead shorter = ReadCollection(path);
        EXPECT_STREQ(Name(shorter.status), "Read");
        EXPECT_EQ(shorter.bytes, yielded);
    }
}

}  // namespace
}  // namespace caisson
