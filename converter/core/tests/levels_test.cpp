// The summary and the levels of a collection, against what the scanner puts
// into the level text.

#include "caisson/levels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "caisson/conversion.h"
#include "caisson/scanner.h"
#include "levels_written.h"
#include "testing/collections.h"
#include "testing/files.h"

namespace caisson {
namespace {

using testing::NumberedLevels;
using testing::NumberedLevelsText;
using testing::Padded;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The lines of the level text built back from the levels: "L" and the rows
// of each level, then "E".
std::vector<std::string> LevelTextOf(const CollectionLevels& levels) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < levels.Count(); ++i) {
        lines.emplace_back("L");
        for (std::string_view row : levels.Rows(i)) lines.emplace_back(row);
    }
    lines.emplace_back("E");
    return lines;
}

std::vector<std::string> ScannerLines(const std::string& bytes) {
    TStringList lines;
    LevelScanner scanner(lines);
    scanner.ScanCollection(bytes);
    return lines.lines();
}

// Rows that look like the level text's own marker lines, an empty row, blanks
// kept, and a level without rows.
const std::string kAwkward =
    "<LevelCollection>\n"
    "<Level Id=\"a\">\n<L>L</L>\n<L>E</L>\n<L></L>\n<L>  # $ </L>\n</Level>\n"
    "<Level Id=\"b\">\n</Level>\n"
    "<Level Id=\"c\">\n<L>L</L>\n</Level>\n"
    "</LevelCollection>\n";

TEST(CollectionLevels, RowsAreTheLevelTextLinesBetweenMarkers) {
    const CollectionLevels levels = CollectionLevels::Scan(kAwkward);
    ASSERT_EQ(levels.Count(), 3u);
    EXPECT_EQ(levels.Rows(0), (std::vector<std::string_view>{"L", "E", "", "  # $ "}));
    EXPECT_EQ(levels.Rows(1), (std::vector<std::string_view>{}));
    EXPECT_EQ(levels.Rows(2), (std::vector<std::string_view>{"L"}));
    EXPECT_EQ(levels.RowCount(0), 4u);
    EXPECT_EQ(levels.ColumnCount(0), 6u);
    EXPECT_EQ(levels.RowCount(1), 0u);
    EXPECT_EQ(levels.ColumnCount(1), 0u);
    EXPECT_EQ(levels.ColumnCount(2), 1u);
    EXPECT_EQ(LevelTextOf(levels), ScannerLines(kAwkward));
}

TEST(CollectionLevels, SameLinesAsTheScannerOnEveryLayout) {
    for (const char* name :
         {"rooms-compact.slc", "rooms-crlf.slc", "rooms-deep.slc", "rooms-tabs.slc"}) {
        SCOPED_TRACE(name);
        const std::string bytes = ReadFile(std::string(CAISSON_TEST_DATA) + "/" + name);
        const CollectionLevels levels = CollectionLevels::Scan(bytes);
        EXPECT_GE(levels.Count(), 2u);
        EXPECT_EQ(LevelTextOf(levels), ScannerLines(bytes));
    }
    const std::string many = NumberedLevels(1500);
    EXPECT_EQ(LevelTextOf(CollectionLevels::Scan(many)), ScannerLines(many));
}

TEST(CollectionLevels, NoLevels) {
    for (const std::string& bytes : {std::string(), std::string("<Level Id=\"1\"><L>#</L></Level>"),
                                     std::string("<LevelCollection>\0<Level Id=\"1\"><L>#</L>"
                                                 "</Level></LevelCollection>",
                                                 63)}) {
        const CollectionLevels levels = CollectionLevels::Scan(bytes);
        EXPECT_EQ(levels.Count(), 0u);
    }
    EXPECT_EQ(CollectionLevels().Count(), 0u);
}

struct SummaryCase {
    const char* name;
    std::string bytes;
    CollectionFit fit;
    std::int32_t levels;
};

TEST(SummariseCollectionFile, AgreesWithTheRun) {
    const std::string sixtyFour = Padded(NumberedLevels(7), MaxCollectionSize);
    // clang-format off
    const std::vector<SummaryCase> cases = {
        {"fits.slc",      NumberedLevels(12),               CollectionFit::Fits,     12},
        {"empty.slc",     "",                               CollectionFit::Fits,      0},
        {"no-levels.slc", "<LevelCollection></LevelCollection>", CollectionFit::Fits, 0},
        {"limit.slc",     sixtyFour,                        CollectionFit::Fits,      7},
        {"over.slc",      sixtyFour + " ",                  CollectionFit::Oversize,  7},
    };
    // clang-format on
    TempDir folder;
    TStringList entries;
    for (const SummaryCase& c : cases) {
        WriteFile(folder / c.name, c.bytes);
        entries.Add(folder / c.name);
    }
    TempDir out;
    LevelConverter converter;
    TStringList report;
    converter.MakeLevelTexts(entries, out.path(), report);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const SummaryCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const CollectionSummary summary = SummariseCollectionFile(folder / c.name);
        EXPECT_EQ(summary.fit, c.fit);
        EXPECT_EQ(summary.size, c.bytes.size());
        EXPECT_TRUE(summary.scanned);
        EXPECT_EQ(summary.levelCount, c.levels);
        if (c.fit == CollectionFit::Fits) {
            // What the run wrote and counted for the entry.
            EXPECT_EQ(summary.levelCount, caisson::testing::LevelsWritten(*converter.LastMake)[i]);
            EXPECT_EQ(summary.levelTextSize, ReadFile(out / LevelTextName(i)).size());
        } else {
            EXPECT_EQ(summary.levelTextSize, NumberedLevelsText(c.levels).size());
        }
    }
}

// Only the rows count, not the level text's "L" and "E" lines; a row that
// reads "L" or "E" is a row of unknown characters.
TEST(SummariseCollection, CharactersTheGameDoesNotKnow) {
    auto level = [](const std::string& rows) { return "<Level Id=\"x\">" + rows + "</Level>"; };
    auto collection = [](const std::string& levels) {
        return "<LevelCollection>" + levels + "</LevelCollection>";
    };
    struct Case {
        const char* name;
        std::string bytes;
        std::uint64_t count;
        char first;
        std::int32_t level;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"every square",   collection(level("<L>#  -_.$*@+#</L>")),                        0, 0,    0},
        {"no levels",      collection(""),                                                 0, 0,    0},
        {"in level 2",     collection(level("<L>#@$.#</L>") + level("<L>#x#</L><L>yz</L>")), 3, 'x',  2},
        {"marker rows",    kAwkward,                                                       3, 'L',  1},
        {"a tab",          collection(level("<L>#\t#</L>")),                               1, '\t', 1},
        {"a byte over 127", collection(level("<L>\xE9#</L>")),                             1, '\xE9', 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CollectionSummary summary = SummariseCollection(c.bytes);
        EXPECT_EQ(summary.unknownCharacters, c.count);
        EXPECT_EQ(summary.firstUnknown, c.first);
        EXPECT_EQ(summary.firstUnknownLevel, c.level);
    }
    // One unknown byte at every place of rows of every length up to 40, in
    // rows of every known square: rows are looked at several bytes at a
    // time, in blocks that may overlap, the last few apart.
    const std::string squares = "#  -_.$*@+";
    for (std::size_t length = 1; length <= 40; ++length) {
        std::string known;
        for (std::size_t i = 0; i < length; ++i) known += squares[(i + length) % squares.size()];
        {
            SCOPED_TRACE(known);
            const CollectionSummary summary =
                SummariseCollection(collection(level("<L>" + known + "</L>")));
            EXPECT_EQ(summary.unknownCharacters, 0u);
        }
        for (std::size_t at = 0; at < length; ++at) {
            std::string row = known;
            row[at] = '?';
            SCOPED_TRACE(row);
            const CollectionSummary summary =
                SummariseCollection(collection(level("<L>#</L><L>" + row + "</L>")));
            EXPECT_EQ(summary.unknownCharacters, 1u);
            EXPECT_EQ(summary.firstUnknown, '?');
        }
    }
}

// The level text kept in one block is the scanner's lines, each with its
// line break, however long the text and its rows (the block grows a step at
// a time as the scan writes into it).
TEST(ScanLevelText, KeepsTheLinesTheScannerWrites) {
    const auto level = [](const std::string& rows) {
        return "<Level Id=\"x\">" + rows + "</Level>";
    };
    const auto row = [](std::size_t length) { return "<L>" + std::string(length, '#') + "</L>"; };
    std::string longRows;
    for (std::size_t length = 8000; length < 8300; length += 7) longRows += row(length);
    std::string manyRows;
    for (std::size_t length = 0; length < 900; ++length) manyRows += row(length % 40);
    // clang-format off
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty",                ""},
        {"awkward rows",         kAwkward},
        {"many levels",          NumberedLevels(3000)},
        {"a row of 20000 bytes", "<LevelCollection>" + level(row(20000)) + "</LevelCollection>"},
        {"rows of about 8 KB",   "<LevelCollection>" + level(longRows) + "</LevelCollection>"},
        {"many short rows",      "<LevelCollection>" + level(manyRows) + level(manyRows) +
                                 "</LevelCollection>"},
    };
    // clang-format on
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        std::string expected;
        for (const std::string& line : ScannerLines(bytes)) expected += line + "\r\n";
        const ScannedLevelText text = ScanLevelText(bytes, false, true);
        EXPECT_EQ(text.bytes, expected);
        EXPECT_EQ(text.summary.levelTextSize, expected.size());
    }
}

TEST(SummariseCollection, PartsInSplitMode) {
    // Level k of NumberedLevels has the text "L\r\n#k\r\n".
    struct Case {
        std::string bytes;
        std::size_t parts;
    };
    std::string oneHugeLevel = "<LevelCollection><Level Id=\"1\"><L>";
    oneHugeLevel += std::string(70000, '#') + "</L></Level>\n</LevelCollection>";
    const Case cases[] = {
        {NumberedLevels(3), 1},
        {"", 1},
        {NumberedLevels(12000), 2},  // about 110 KB of level text
        {oneHugeLevel, 0},
    };
    for (const Case& c : cases) {
        const CollectionSummary summary = SummariseCollection(c.bytes);
        EXPECT_EQ(summary.splitParts, c.parts) << summary.levelCount << " levels";
    }
}

TEST(SummariseCollectionFile, UnreadableAndTooLongToLookAt) {
    TempDir folder;
    for (const std::string& path : {folder / "missing.slc", folder.path()}) {
        const CollectionSummary summary = SummariseCollectionFile(path);
        EXPECT_EQ(summary.fit, CollectionFit::Unreadable) << path;
        EXPECT_FALSE(summary.scanned);
        EXPECT_EQ(summary.levelCount, 0);
    }
    // Longer than anything that is looked at: oversize without being read
    // (a sparse file, so the test writes nothing).
    const std::string huge = folder / "huge.slc";
    WriteFile(huge, "");
    std::filesystem::resize_file(huge, PreviewSizeLimit + 1);
    const CollectionPreview preview = PreviewCollectionFile(huge);
    EXPECT_EQ(preview.summary.fit, CollectionFit::Oversize);
    EXPECT_FALSE(preview.summary.scanned);
    EXPECT_EQ(preview.levels.Count(), 0u);
}

TEST(PreviewCollectionFile, OversizeCollectionsStillShowTheirLevels) {
    TempDir folder;
    const std::string bytes = NumberedLevels(3000);
    ASSERT_GT(bytes.size(), MaxCollectionSize);
    WriteFile(folder / "big.slc", bytes);
    const CollectionPreview preview = PreviewCollectionFile(folder / "big.slc");
    EXPECT_EQ(preview.summary.fit, CollectionFit::Oversize);
    EXPECT_EQ(preview.summary.levelCount, 3000);
    ASSERT_EQ(preview.levels.Count(), 3000u);
    EXPECT_EQ(preview.levels.Rows(2999), (std::vector<std::string_view>{"#2999"}));
}

}  // namespace
}  // namespace caisson
