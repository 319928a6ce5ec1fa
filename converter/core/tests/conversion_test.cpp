/*
 * Runs MakeLevelTexts on collections in temporary folders and compares the report, the level
 * counts kept in LastMake and the files left in the output folder. Entry i is tied to the file
 * LevelTextName(i), so an entry that yields no level text leaves its number unused instead of
 * moving later entries down. A finished run replaces what the report held. A refused run throws,
 * and the tests then check that report and folder are as they were. Folders are filled with known
 * old content first, because a file wrongly written or wrongly left alone shows up only by
 * comparison.
 */
#include "caisson/conversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "caisson/report.h"
#include "caisson/sysutils.h"
#include "levels_written.h"
#include "testing/collections.h"
#include "testing/files.h"

namespace caisson {
namespace {

using caisson::testing::FolderNames;
using caisson::testing::LevelsWritten;
using caisson::testing::NumberedLevels;
using caisson::testing::NumberedLevelsText;
using caisson::testing::OldLevelText;
using caisson::testing::Padded;
using caisson::testing::ReadFile;
using caisson::testing::TempDir;
using caisson::testing::WriteFile;
using Lines = std::vector<std::string>;

// Keeps the converter alive beside its lists, because LastMake is read from it after the run.
// Entries have to be added before Make, and their order decides the file numbers.
struct Conversion {
    LevelConverter converter;
    TStringList entries;
    TStringList report;

    void Make(const std::string& folder) { converter.MakeLevelTexts(entries, folder, report); }
};

constexpr ReportMark kOversize = ReportMark::Oversize;
constexpr ReportMark kUnreadable = ReportMark::Unreadable;

// Collections of every kind in sets/; out/ holds an old crates00.txt to
// crates09.txt, so that a case shows which level texts the run wrote and
// which it left alone.
class MakeLevelTextsRun : public ::testing::Test {
  protected:
    void SetUp() override {
        // Parents come before their children, since mkdir creates one level at a time. The entry
        // folder.slc is a directory with a collection's name, used as something that exists but
        // cannot be read as a file.
        for (const char* folder : {"sets", "sets/a", "sets/b", "sets/folder.slc", "out"}) {
            ::mkdir((dir / folder).c_str(), 0755);
        }
        WriteFile(dir / "sets/first.slc", NumberedLevels(12));
        WriteFile(dir / "sets/empty.slc", "");
        // This size and the next one sit on both sides of the limit: 65536 bytes still converts to
        // 3 levels, 65537 is reported as oversize with 0.
        WriteFile(dir / "sets/exact.slc", Padded(NumberedLevels(3), 65536));
        WriteFile(dir / "sets/big.slc", Padded(NumberedLevels(3), 65537));
        WriteFile(dir / "sets/mega.slc", Padded(NumberedLevels(3), 1 << 20));
        WriteFile(dir / "sets/thousand.slc", NumberedLevels(1000));
        WriteFile(dir / "sets/many.slc", NumberedLevels(1234));
        WriteFile(dir / "sets/a/x.slc", NumberedLevels(2));
        WriteFile(dir / "sets/b/x.slc", NumberedLevels(5));
        ::mkfifo((dir / "sets/pipe.slc").c_str(), 0644);
        for (std::size_t i = 0; i < 10; ++i)
            WriteFile(dir / "out/" + LevelTextName(i), OldLevelText(i));
    }

    TempDir dir;
};

TEST_F(MakeLevelTextsRun, ReportsAndWritesEachEntry) {
    struct Case {
        const char* name;
        Lines entries;  // in sets/
        Lines report;
        // A number absent from this map means that file must still hold its old text. With entries
        // 0 to 4 of which 1, 2 and 3 are unreadable, the map has keys 0 and 4.
        std::map<std::size_t, std::string> written;  // file number: its new level text
    };
    // Nothing opens the other end of this FIFO, so a plain blocking open for reading would hang
    // the test. The case expects an unreadable mark and the run going on to the next entry.
    const std::string pipe = "pipe.slc";
    // clang-format off
    const Case cases[] = {
        {"an entry and an oversize one", {"first.slc", "big.slc"},
         {ReportLine(0, 12, "first.slc"), ReportLine(1, 0, "big.slc", kOversize), TotalLine(12)},
         {{0, NumberedLevelsText(12)}}},
        {"empty list", {}, {TotalLine(0)}, {}},
        {"0 bytes", {"empty.slc"}, {ReportLine(0, 0, "empty.slc"), TotalLine(0)}, {{0, "E\r\n"}}},
        {"65536 bytes", {"exact.slc"}, {ReportLine(0, 3, "exact.slc"), TotalLine(3)},
         {{0, NumberedLevelsText(3)}}},
        {"65537 bytes", {"big.slc"}, {ReportLine(0, 0, "big.slc", kOversize), TotalLine(0)}, {}},
        {"1 MB", {"mega.slc"}, {ReportLine(0, 0, "mega.slc", kOversize), TotalLine(0)}, {}},
        {"all oversize", {"big.slc", "mega.slc"},
         {ReportLine(0, 0, "big.slc", kOversize), ReportLine(1, 0, "mega.slc", kOversize), TotalLine(0)},
         {}},
        {"counts above 999", {"thousand.slc", "many.slc"},
         {ReportLine(0, 1000, "thousand.slc"), ReportLine(1, 1234, "many.slc"), TotalLine(2234)},
         {{0, NumberedLevelsText(1000)}, {1, NumberedLevelsText(1234)}}},
        {"the same path or name twice", {"a/x.slc", "a/x.slc", "b/x.slc"},
         {ReportLine(0, 2, "x.slc"), ReportLine(1, 2, "x.slc"), ReportLine(2, 5, "x.slc"), TotalLine(9)},
         {{0, NumberedLevelsText(2)}, {1, NumberedLevelsText(2)}, {2, NumberedLevelsText(5)}}},
        {"what cannot be read is skipped", {"a/x.slc", "missing.slc", "folder.slc", pipe, "a/x.slc"},
         {ReportLine(0, 2, "x.slc"), ReportLine(1, 0, "missing.slc", kUnreadable),
          ReportLine(2, 0, "folder.slc", kUnreadable), ReportLine(3, 0, "pipe.slc", kUnreadable),
          ReportLine(4, 2, "x.slc"), TotalLine(4)},
         {{0, NumberedLevelsText(2)}, {4, NumberedLevelsText(2)}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so the ten old texts are put back before each run. Otherwise
        // crates01.txt from one case could pass for output of the next.
        for (std::size_t i = 0; i < 10; ++i)
            WriteFile(dir / "out/" + LevelTextName(i), OldLevelText(i));
        Conversion run;
        // The expected reports do not contain this line, so the comparison below also proves that
        // a run starts its report afresh.
        run.report.Add("from an earlier run");
        for (const std::string& entry : c.entries) run.entries.Add(dir / "sets/" + entry);
        run.Make(dir / "out");

        EXPECT_EQ(run.report.lines(), c.report);
        // The record counts each entry's levels as its report line does.
        ASSERT_TRUE(run.converter.LastMake);
        const std::vector<std::int32_t> counts = LevelsWritten(*run.converter.LastMake);
        // Oversize and unreadable entries have a count too, which is 0. This is an assertion
        // because the loop below indexes counts by entry.
        ASSERT_EQ(counts.size(), c.entries.size());
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            // "Levels : " is nine characters long, so the substring starts right after it, and
            // stoi stops at the first character that is no digit. A line for 1234 levels gives
            // 1234, which would fail if the report grouped thousands with a comma. The report has
            // one line more than there are entries, so index i is in range.
            const std::string count = c.report[i].substr(c.report[i].find("Levels : ") + 9);
            EXPECT_EQ(counts[i], std::stoi(count)) << i;
        }
        // Still ten names: the run replaced files under existing names and left no additional or
        // temporary file behind.
        EXPECT_EQ(FolderNames(dir / "out").size(), 10u);
        for (std::size_t i = 0; i < 10; ++i) {
            const auto written = c.written.find(i);
            EXPECT_EQ(ReadFile(dir / "out/" + LevelTextName(i)),
                      written != c.written.end() ? written->second : OldLevelText(i))
                << i;
        }
    }
}

// Fills the list to its limit with one small collection under the same path, so what varies
// between entries is their number.
TEST(MakeLevelTexts, NumbersAllTwoHundredFiftySixEntries) {
    TempDir dir;
    ::mkdir((dir / "out").c_str(), 0755);
    WriteFile(dir / "one.slc", NumberedLevels(1));
    Conversion run;
    for (std::size_t i = 0; i < MaxEntries; ++i) run.entries.Add(dir / "one.slc");
    run.Make(dir / "out");

    // 256 entry lines and the total. The total is therefore at index 256, and with one level per
    // entry it also reads 256.
    ASSERT_EQ(run.report.Count(), 257u);
    for (std::size_t i = 0; i < MaxEntries; ++i)
        EXPECT_EQ(run.report.Get(i), ReportLine(i, 1, "one.slc"));
    EXPECT_EQ(run.report.Get(256), TotalLine(256));
    const auto names = FolderNames(dir / "out");
    EXPECT_EQ(names.size(), 256u);
    // Numbers are padded to two digits and grow to three from 100 on, so both widths are sampled,
    // with the last one, 255.
    for (const char* name :
         {"crates00.txt", "crates09.txt", "crates99.txt", "crates100.txt", "crates255.txt"}) {
        EXPECT_EQ(names.count(name), 1u) << name;
    }
}

TEST(MakeLevelTexts, RefusesMoreEntriesThanSlotsBeforeWriting) {
    TempDir dir;
    WriteFile(dir / "one.slc", NumberedLevels(1));
    Conversion run;
    // The <= adds one entry more than fits, 257 in all.
    for (std::size_t i = 0; i <= MaxEntries; ++i) run.entries.Add(dir / "one.slc");
    run.report.Add("earlier");
    EXPECT_THROW(run.Make(dir.path()), Exception);
    EXPECT_EQ(run.report.lines(), Lines{"earlier"});
    // The folder holds just the source collection: the limit is checked before the first level
    // text, not on reaching entry 256.
    EXPECT_EQ(FolderNames(dir.path()), std::set<std::string>{"one.slc"});
}

// A run whose level text would replace one of its own collections is
// refused before anything is written, whatever way the two names meet.
TEST(MakeLevelTexts, RefusesToWriteOverItsOwnCollections) {
    // In the last case crates04.txt does not exist when the run starts. Entry 4 would create it
    // and entry 5 would then read it as a collection, so a check limited to files already on disk
    // would miss the clash.
    struct Case {
        const char* name;
        Lines entries;           // in the test's folder
        const char* levelText;   // the one the message names, in the test's folder
        const char* collection;  // the entry the message names
    };
    // clang-format off
    const Case cases[] = {
        {"a later entry",               {"a.slc", "out/crates01.txt"},      "out/crates01.txt", "out/crates01.txt"},
        {"its own level text",          {"out/crates00.txt"},               "out/crates00.txt", "out/crates00.txt"},
        {"another spelling",            {"a.slc", "out/../out/crates01.txt"}, "out/crates01.txt", "out/../out/crates01.txt"},
        {"level text links to it",      {"a.slc", "b.slc", "c.slc"},        "out/crates02.txt", "c.slc"},
        {"it links to the level text",  {"a.slc", "link.slc"},              "out/crates00.txt", "link.slc"},
        {"a hard link",                 {"hard.slc"},                       "out/crates00.txt", "hard.slc"},
        {"a level text to be made",     {"a.slc", "b.slc", "a.slc", "a.slc", "a.slc", "out/crates04.txt"},
                                                                            "out/crates04.txt", "out/crates04.txt"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, since the links and files below are created under fixed
        // names.
        TempDir dir;
        ::mkdir((dir / "out").c_str(), 0755);
        for (const char* name : {"a.slc", "b.slc", "c.slc"})
            WriteFile(dir / name, NumberedLevels(1));
        // The level counts differ (2 here, 3 in crates01.txt, 1 in c.slc), so the content checks
        // at the end can tell one file from another. Besides, crates02.txt becomes a link to
        // c.slc, and writing entry 2 through it would destroy that collection.
        WriteFile(dir / "out/crates00.txt", NumberedLevels(2));
        WriteFile(dir / "out/crates01.txt", NumberedLevels(3));
        ::symlink((dir / "c.slc").c_str(), (dir / "out/crates02.txt").c_str());
        ::symlink("out/crates00.txt", (dir / "link.slc").c_str());
        ::link((dir / "out/crates00.txt").c_str(), (dir / "hard.slc").c_str());
        const auto before = FolderNames(dir / "out");

        Conversion run;
        for (const std::string& entry : c.entries) run.entries.Add(dir / entry);
        run.report.Add("earlier");
        try {
            run.Make(dir / "out");
            ADD_FAILURE() << "no error";
        } catch (const ERunRefused& error) {
            // The collection is named as it was listed, with "out/../out" left in, while the level
            // text is named by the run's folder and its file name.
            EXPECT_EQ(std::string(error.what()), "The level text " + dir / c.levelText +
                                                     " would overwrite the collection " +
                                                     dir / c.collection);
        }
        EXPECT_EQ(run.report.lines(), Lines{"earlier"});
        EXPECT_EQ(FolderNames(dir / "out"), before);
        EXPECT_EQ(ReadFile(dir / "out/crates00.txt"), NumberedLevels(2));
        EXPECT_EQ(ReadFile(dir / "out/crates01.txt"), NumberedLevels(3));
        EXPECT_EQ(ReadFile(dir / "c.slc"), NumberedLevels(1));
    }
}

// Being in the output folder under a level text's name is not enough for a refusal. One entry
// makes crates00.txt alone, so crates05.txt can be read without being overwritten.
TEST(MakeLevelTexts, ConvertsACollectionThatNoLevelTextOfTheRunNames) {
    TempDir dir;
    ::mkdir((dir / "out").c_str(), 0755);
    WriteFile(dir / "out/crates05.txt", NumberedLevels(2));
    Conversion run;
    run.entries.Add(dir / "out/crates05.txt");
    run.Make(dir / "out");
    EXPECT_EQ(run.report.lines(), (Lines{ReportLine(0, 2, "crates05.txt"), TotalLine(2)}));
    EXPECT_EQ(ReadFile(dir / "out/crates00.txt"), NumberedLevelsText(2));
}

// Collections in the layouts that level editors write.
TEST(MakeLevelTexts, ReadsCollectionsAsEditorsWriteThem) {
    // Two levels, each opened by an "L" line, with CR LF line ends. The comparison is byte for
    // byte, so blanks count: the first row of the third level below ends in two spaces that must
    // be kept.
    const std::string rooms =
        "L\r\n#####\r\n#@$.#\r\n#####\r\n"
        "L\r\n ####\r\n #  ###\r\n##$   #\r\n#. $@ #\r\n#.  ###\r\n#####\r\n";
    const std::string third = "L\r\n  ####  \r\n###  #\r\n#  $ #\r\n# #.@#\r\n#    #\r\n######\r\n";
    struct Case {
        const char* file;
        std::string levelText;
    };
    // The order here is the order of the entries, so the index of a case is also its file number.
    // The tabs file is expected to give the first two levels without the third.
    const Case cases[] = {
        {"rooms-crlf.slc", rooms + third + "E\r\n"},
        {"rooms-tabs.slc", rooms + "E\r\n"},
        {"rooms-deep.slc", rooms + third + "E\r\n"},
        {"rooms-compact.slc", rooms + third + "E\r\n"},
    };
    TempDir dir;
    Conversion run;
    for (const Case& c : cases) run.entries.Add(std::string(CAISSON_TEST_DATA) + "/" + c.file);
    run.Make(dir.path());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(ReadFile(JoinPath(dir.path(), LevelTextName(i))), cases[i].levelText)
            << cases[i].file;
    }
}

}  // namespace
}  // namespace caisson
