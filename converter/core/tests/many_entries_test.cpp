// One run over a full file list that mixes every kind of collection.

#include "many_entries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "caisson/conversion.h"
#include "levels_written.h"
#include "testing/files.h"

namespace caisson {
namespace {

using caisson::testing::FolderNames;
using caisson::testing::ManyCollections;
using caisson::testing::ReadFile;
using caisson::testing::TempDir;

// Position i in the list ties everything together: report line i, counts[i] and, for a kind that
// is written, the file cratesNN.txt. Adding the entries in another order breaks all three
// comparisons.
TEST(MakeLevelTextsManyEntries, ReportsAndWritesEachKindUnderItsNumber) {
    TempDir dir;
    ::mkdir((dir / "sets").c_str(), 0755);
    ::mkdir((dir / "out").c_str(), 0755);
    const ManyCollections many = caisson::testing::MakeManyCollections(dir / "sets");

    LevelConverter converter;
    TStringList entries;
    // The slash after sets is needed because / binds tighter than +, so the name is appended to
    // the finished path.
    for (const std::string& name : many.names) entries.Add(dir / "sets/" + name);
    TStringList report;
    converter.MakeLevelTexts(entries, dir / "out", report);

    // The expected report is built from the same table; a few lines and the
    // total are pinned here as they must read.
    ASSERT_EQ(report.Count(), 257u);
    EXPECT_EQ(report.Get(0), "FileNum : 00 - Levels : 000 - FileName : c000-valid.slc");
    // 1 * 37 % 150 gives 37 levels.
    EXPECT_EQ(report.Get(1), "FileNum : 01 - Levels : 037 - FileName : c001-exact.slc");
    EXPECT_EQ(report.Get(2), "FileNum : 02 - Levels : 000 - FileName : c002-empty.slc");
    EXPECT_EQ(report.Get(3),
              "FileNum : 03 - Levels : 000 - FileName : c003-oversize.slc - SKIPPED (OVERSIZE)");
    EXPECT_EQ(report.Get(4),
              "FileNum : 04 - Levels : 000 - FileName : c004-missing.slc - SKIPPED (UNREADABLE)");
    EXPECT_EQ(report.Get(5),
              "FileNum : 05 - Levels : 000 - FileName : c005-folder.slc - SKIPPED (UNREADABLE)");
    // The file holds 72 levels (6 * 37 % 150), yet 000 is expected, without a SKIPPED mark.
    EXPECT_EQ(report.Get(6), "FileNum : 06 - Levels : 000 - FileName : c006-utf16.slc");
    EXPECT_EQ(report.Get(7), "FileNum : 07 - Levels : 000 - FileName : c007-nul.slc");
    // Numbers are padded to two digits at least, so from entry 100 on they take three.
    EXPECT_EQ(report.Get(100), "FileNum : 100 - Levels : 100 - FileName : c100-valid.slc");
    EXPECT_EQ(report.Get(101), "FileNum : 101 - Levels : 137 - FileName : c101-exact.slc");
    EXPECT_EQ(report.Get(255), "FileNum : 255 - Levels : 000 - FileName : c255-utf16.slc");
    // Only valid and exact entries add to the total.
    EXPECT_EQ(report.Get(256), "TotalLevels : 4770");
    EXPECT_EQ(report.lines(), many.report);

    // Stops the test before the next line dereferences LastMake.
    ASSERT_TRUE(converter.LastMake);
    EXPECT_EQ(caisson::testing::LevelsWritten(*converter.LastMake), many.counts);

    std::set<std::string> expectedNames;
    for (const auto& [name, bytes] : many.levelTexts) expectedNames.insert(name);
    EXPECT_EQ(expectedNames.size(), 160u);  // five kinds of eight are written
    // Comparing whole sets also catches a stray file for a skipped entry, such as crates03.txt.
    EXPECT_EQ(FolderNames(dir / "out"), expectedNames);
    // A written entry with no levels, such as crates02.txt, must hold just the closing E line.
    for (const auto& [name, bytes] : many.levelTexts) {
        EXPECT_EQ(ReadFile(dir / "out/" + name), bytes) << name;
    }
}

}  // namespace
}  // namespace caisson
