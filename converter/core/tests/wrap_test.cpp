#include "caisson/wrap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "testing/files.h"

namespace caisson {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

constexpr const char* kBanner =
    "\nCalcWrap v1.05 - Aldine Tools Suite v0.99.10\nAug  1 2001 00:58:30\n\n";

void WriteProgram(const std::string& path, const std::string& script) {
    WriteFile(path, script);
    ::chmod(path.c_str(), 0755);
}

TEST(Wrap, MessageLeavesOutTheBanner) {
    struct Case {
        std::string printed;
        const char* message;
    };
    const Case cases[] = {
        {kBanner + std::string("1096 bytes written to crates00.89y\n"),
         "1096 bytes written to crates00.89y"},
        {kBanner + std::string("ERROR: cannot open inputfile crates01.txt\n"),
         "ERROR: cannot open inputfile crates01.txt"},
        {kBanner + std::string("ERROR: invalid option -x"), "ERROR: invalid option -x"},
        {kBanner + std::string("first\n\nsecond\n"), "first\nsecond"},
        {"no banner at all\n", "no banner at all"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(CalcwrapMessage(c.printed), c.message);
}

TEST(Wrap, FindsCalcwrapInItsOwnFolderFirstThenOnPath) {
    TempDir own, first, second, empty;
    WriteProgram(second / "calcwrap", "#!/bin/sh\n");
    WriteFile(first / "calcwrap", "not executable\n");
    ::chmod((first / "calcwrap").c_str(), 0644);
    const std::string path = first.path() + ":" + empty.path() + ":" + second.path();

    CalcwrapSearch search = FindCalcwrap(own.path(), path);
    EXPECT_EQ(search.program, second / "calcwrap");
    EXPECT_EQ(search.lookedIn.size(), 4u);

    WriteProgram(own / "calcwrap", "#!/bin/sh\n");
    search = FindCalcwrap(own.path(), path);
    EXPECT_EQ(search.program, own / "calcwrap");
    EXPECT_EQ(search.lookedIn, std::vector<std::string>{own.path()});

    search = FindCalcwrap(empty.path(), first.path());
    EXPECT_EQ(search.program, "");
    EXPECT_EQ(DescribeSearch(search), empty.path() + " and " + first.path());
    EXPECT_EQ(FindCalcwrap(empty.path(), std::nullopt).lookedIn.size(), 1u);
}

// A stand-in for calcwrap that shows what it was given: its arguments, one
// a line, and its current folder, after a banner.
TEST(Wrap, RunsCalcwrapWithTheBatchLinesArgumentsInTheFolder) {
    TempDir bin, dest;
    WriteProgram(bin / "calcwrap",
                 "#!/bin/sh\nprintf '\\nCalcWrap v1.05 - x\\ndate\\n\\n' >&2\n"
                 "for a in \"$@\"; do echo \"arg $a\"; done\necho \"in $(pwd)\" >&2\n"
                 "read line && echo 'stdin not empty'\n"
                 "[ \"$4\" = crates03 ] && exit 1\nexit 0\n");
    WrapOutcome outcome = WrapLevelText(bin / "calcwrap", 2, dest.path());
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.message,
              "arg -89\narg DAT\narg crates02.txt\narg crates02\nin " + dest.path());

    outcome = WrapLevelText(bin / "calcwrap", 3, dest.path());
    EXPECT_FALSE(outcome.ok);

    outcome = WrapLevelText(bin / "calcwrap", 0, dest / "missing");
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.message.find("cannot run"), std::string::npos) << outcome.message;

    WriteProgram(bin / "killed", "#!/bin/sh\nkill -TERM $$\n");
    outcome = WrapLevelText(bin / "killed", 0, dest.path());
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.message.find("signal"), std::string::npos) << outcome.message;
}

}  // namespace
}  // namespace caisson
