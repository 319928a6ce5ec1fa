// What the command lines say of the collections a Make skipped: each one
// with why, and what split mode would convert.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "caisson/make.h"
#include "caisson/summary.h"
#include "testing/collections.h"
#include "testing/files.h"

namespace caisson {
namespace {

using caisson::testing::NumberedLevels;
using caisson::testing::SizedLevels;
using caisson::testing::TempDir;
using caisson::testing::WriteFile;
using Lines = std::vector<std::string>;

class SkippedCollections : public ::testing::Test {
  protected:
    void SetUp() override {
        ::mkdir((dir / "out").c_str(), 0755);
        ::mkdir((dir / "folder.slc").c_str(), 0755);
        WriteFile(dir / "ok.slc", NumberedLevels(2));
        // Over 65536 bytes; its level text splits into two parts.
        WriteFile(dir / "big.slc", SizedLevels({40000, 40000}).collection);
        // One level alone is more than a calculator variable holds.
        WriteFile(dir / "huge.slc", SizedLevels({70000}).collection);
    }

    MakeRecord Make(const Lines& names, bool split) {
        MakeRequest request;
        for (const std::string& name : names) request.entries.push_back(dir / name);
        request.folder = dir / "out";
        request.split = split;
        TStringList report;
        return MakeFiles(request, report);
    }

    TempDir dir;
};

TEST_F(SkippedCollections, EachIsNamedWithWhy) {
    const MakeRecord whole =
        Make({"ok.slc", "missing.slc", "folder.slc", "big.slc", "huge.slc"}, false);
    EXPECT_EQ(SkippedCollectionLines(whole),
              (Lines{"cannot read " + dir / "missing.slc" + ": No such file or directory",
                     "cannot read " + dir / "folder.slc" + ": Is a directory",
                     "skipped " + dir / "big.slc" + ": longer than 65536 bytes",
                     "skipped " + dir / "huge.slc" + ": longer than 65536 bytes"}));
    // Split mode would convert big.slc, not huge.slc.
    EXPECT_EQ(SplitWouldConvert(whole), 1u);
    EXPECT_EQ(SplitHint(whole, SplitWouldConvert(whole), "--split"),
              "--split would convert 1 of them");

    const MakeRecord split = Make({"ok.slc", "big.slc", "huge.slc"}, true);
    EXPECT_EQ(SkippedCollectionLines(split),
              (Lines{"skipped " + dir / "huge.slc" +
                     ": one of its levels alone does not fit a calculator variable (65512 "
                     "bytes)"}));
    EXPECT_EQ(SplitWouldConvert(split), 0u);
    EXPECT_EQ(SplitHint(split, 0, "--split"), std::nullopt);

    const MakeRecord fine = Make({"ok.slc", "ok.slc"}, false);
    EXPECT_EQ(SkippedCollectionLines(fine), Lines{});
    EXPECT_EQ(SplitWouldConvert(fine), 0u);
}

// The hint's words are the summary's: the oversize one(s) when split mode
// converts them all.
TEST_F(SkippedCollections, HintForAllOfThem) {
    const MakeRecord one = Make({"big.slc", "ok.slc"}, false);
    EXPECT_EQ(SplitWouldConvert(one), 1u);
    EXPECT_EQ(SplitHint(one, 1, "--split"), "--split would convert the oversize one");
    const MakeRecord two = Make({"big.slc", "big.slc", "missing.slc"}, false);
    EXPECT_EQ(SplitWouldConvert(two), 2u);
    EXPECT_EQ(SplitHint(two, 2, "--split"), "--split would convert the oversize ones");
}

// Only the collections the run reached: one that ended at an error says
// nothing of the entries after it.
TEST_F(SkippedCollections, OnlyThoseTheRunReached) {
    // A folder where the second level text goes ends the run there.
    ::mkdir((dir / "out/crates01.txt").c_str(), 0755);
    const MakeRecord made = Make({"missing.slc", "ok.slc", "folder.slc"}, false);
    ASSERT_TRUE(made.error);
    EXPECT_EQ(SkippedCollectionLines(made),
              (Lines{"cannot read " + dir / "missing.slc" + ": No such file or directory"}));
}

}  // namespace
}  // namespace caisson
