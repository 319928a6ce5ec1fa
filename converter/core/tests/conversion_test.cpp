#include "caisson/conversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "caisson/sysutils.h"
#include "collections.h"
#include "test_files.h"

namespace caisson {
namespace {

using caisson::testing::Exists;
using caisson::testing::FolderNames;
using caisson::testing::NumberedLevels;
using caisson::testing::NumberedLevelsText;
using caisson::testing::Padded;
using caisson::testing::ReadFile;
using caisson::testing::TempDir;
using caisson::testing::WriteFile;
using Lines = std::vector<std::string>;

struct Conversion {
    LevelConverter converter;
    TStringList entries;
    TStringList report;

    void Make(const std::string& folder) { converter.MakeLevelTexts(entries, folder, report); }
};

TEST(MakeLevelTexts, ReportsEachEntryAndTheTotal) {
    TempDir dir;
    ::mkdir((dir / "sets").c_str(), 0755);
    ::mkdir((dir / "out").c_str(), 0755);
    WriteFile(dir / "sets/first.slc", NumberedLevels(12));
    WriteFile(dir / "big.slc", Padded(NumberedLevels(1), 65537));

    Conversion run;
    run.entries.Add(dir / "sets/first.slc");
    run.entries.Add(dir / "big.slc");
    run.Make(dir / "out");

    EXPECT_EQ(run.report.lines(),
              (Lines{"FileNum : 00 - Levels : 012 - FileName : first.slc",
                     "FileNum : 01 - Levels : 000 - FileName : big.slc - SKIPPED (OVERSIZE)",
                     "TotalLevels : 12"}));
    EXPECT_EQ(FolderNames(dir / "out"), std::set<std::string>{"crates00.txt"});
    EXPECT_EQ(ReadFile(dir / "out/crates00.txt"), NumberedLevelsText(12));
    EXPECT_EQ(run.converter.LevelCounts[0], 12);
    EXPECT_EQ(run.converter.LevelCounts[1], 0);
}

TEST(MakeLevelTexts, EmptyListGivesTheTotalAlone) {
    TempDir dir;
    Conversion run;
    run.report.Add("from an earlier run");
    run.Make(dir.path());
    EXPECT_EQ(run.report.lines(), Lines{"TotalLevels : 0"});
    EXPECT_TRUE(FolderNames(dir.path()).empty());
}

// One entry of a given size; the folder holds an older crates00.txt.
TEST(MakeLevelTexts, DecidesOnTheLengthAlone) {
    const std::string old(1000, 'x');
    struct Case {
        const char* name;
        std::string content;
        const char* line;
        const char* total;
        std::optional<std::string> levelText;  // none: the old file stays
    };
    const Case cases[] = {
        {"0 bytes", "", "FileNum : 00 - Levels : 000 - FileName : c.slc", "TotalLevels : 0",
         "E\r\n"},
        {"65536 bytes", Padded(NumberedLevels(3), 65536),
         "FileNum : 00 - Levels : 003 - FileName : c.slc", "TotalLevels : 3",
         NumberedLevelsText(3)},
        {"65537 bytes", Padded(NumberedLevels(3), 65537),
         "FileNum : 00 - Levels : 000 - FileName : c.slc - SKIPPED (OVERSIZE)", "TotalLevels : 0",
         std::nullopt},
        {"1 MB", Padded(NumberedLevels(3), 1 << 20),
         "FileNum : 00 - Levels : 000 - FileName : c.slc - SKIPPED (OVERSIZE)", "TotalLevels : 0",
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "c.slc", c.content);
        WriteFile(dir / "crates00.txt", old);
        Conversion run;
        run.entries.Add(dir / "c.slc");
        run.Make(dir.path());
        EXPECT_EQ(run.report.lines(), (Lines{c.line, c.total}));
        EXPECT_EQ(ReadFile(dir / "crates00.txt"), c.levelText.value_or(old));
    }
}

TEST(MakeLevelTexts, AllOversizeWritesNothing) {
    TempDir dir;
    ::mkdir((dir / "out").c_str(), 0755);
    WriteFile(dir / "a.slc", Padded(NumberedLevels(2), 70000));
    Conversion run;
    run.entries.Add(dir / "a.slc");
    run.entries.Add(dir / "a.slc");
    run.Make(dir / "out");
    EXPECT_EQ(run.report.Count(), 3u);
    EXPECT_EQ(run.report.Get(2), "TotalLevels : 0");
    EXPECT_TRUE(FolderNames(dir / "out").empty());
}

TEST(MakeLevelTexts, NumbersAllTwoHundredFiftySixEntries) {
    TempDir dir;
    ::mkdir((dir / "out").c_str(), 0755);
    WriteFile(dir / "one.slc", NumberedLevels(1));
    Conversion run;
    for (std::size_t i = 0; i < MaxEntries; ++i) run.entries.Add(dir / "one.slc");
    run.Make(dir / "out");

    ASSERT_EQ(run.report.Count(), 257u);
    EXPECT_EQ(run.report.Get(9), "FileNum : 09 - Levels : 001 - FileName : one.slc");
    EXPECT_EQ(run.report.Get(99), "FileNum : 99 - Levels : 001 - FileName : one.slc");
    EXPECT_EQ(run.report.Get(100), "FileNum : 100 - Levels : 001 - FileName : one.slc");
    EXPECT_EQ(run.report.Get(255), "FileNum : 255 - Levels : 001 - FileName : one.slc");
    EXPECT_EQ(run.report.Get(256), "TotalLevels : 256");
    const auto names = FolderNames(dir / "out");
    EXPECT_EQ(names.size(), 256u);
    for (const char* name :
         {"crates00.txt", "crates09.txt", "crates99.txt", "crates100.txt", "crates255.txt"}) {
        EXPECT_EQ(names.count(name), 1u) << name;
    }
}

TEST(MakeLevelTexts, RefusesMoreEntriesThanSlotsBeforeWriting) {
    TempDir dir;
    WriteFile(dir / "one.slc", NumberedLevels(1));
    Conversion run;
    for (std::size_t i = 0; i <= MaxEntries; ++i) run.entries.Add(dir / "one.slc");
    run.report.Add("earlier");
    EXPECT_THROW(run.Make(dir.path()), Exception);
    EXPECT_EQ(run.report.lines(), Lines{"earlier"});
    EXPECT_EQ(FolderNames(dir.path()), std::set<std::string>{"one.slc"});
}

TEST(MakeLevelTexts, PrintsCountsAboveNineHundredNinetyNineInFull) {
    TempDir dir;
    WriteFile(dir / "a.slc", NumberedLevels(1000));
    WriteFile(dir / "b.slc", NumberedLevels(1234));
    Conversion run;
    run.entries.Add(dir / "a.slc");
    run.entries.Add(dir / "b.slc");
    run.Make(dir.path());
    EXPECT_EQ(run.report.lines(),
              (Lines{"FileNum : 00 - Levels : 1000 - FileName : a.slc",
                     "FileNum : 01 - Levels : 1234 - FileName : b.slc", "TotalLevels : 2234"}));
}

TEST(MakeLevelTexts, ConvertsTheSamePathOrNameUnderEachNumber) {
    TempDir dir;
    ::mkdir((dir / "a").c_str(), 0755);
    ::mkdir((dir / "b").c_str(), 0755);
    ::mkdir((dir / "out").c_str(), 0755);
    WriteFile(dir / "a/x.slc", NumberedLevels(2));
    WriteFile(dir / "b/x.slc", NumberedLevels(5));
    Conversion run;
    run.entries.Add(dir / "a/x.slc");
    run.entries.Add(dir / "a/x.slc");
    run.entries.Add(dir / "b/x.slc");
    run.Make(dir / "out");
    EXPECT_EQ(run.report.lines(),
              (Lines{"FileNum : 00 - Levels : 002 - FileName : x.slc",
                     "FileNum : 01 - Levels : 002 - FileName : x.slc",
                     "FileNum : 02 - Levels : 005 - FileName : x.slc", "TotalLevels : 9"}));
    EXPECT_EQ(ReadFile(dir / "out/crates00.txt"), NumberedLevelsText(2));
    EXPECT_EQ(ReadFile(dir / "out/crates01.txt"), NumberedLevelsText(2));
    EXPECT_EQ(ReadFile(dir / "out/crates02.txt"), NumberedLevelsText(5));
}

TEST(MakeLevelTexts, SkipsWhatCannotBeReadAndGoesOn) {
    TempDir dir;
    ::mkdir((dir / "out").c_str(), 0755);
    ::mkdir((dir / "folder.slc").c_str(), 0755);
    ::mkfifo((dir / "pipe.slc").c_str(), 0644);
    WriteFile(dir / "ok.slc", NumberedLevels(2));
    for (const char* name : {"crates01.txt", "crates02.txt", "crates03.txt"}) {
        WriteFile(dir / "out" + "/" + name, "old");
    }
    Conversion run;
    run.entries.Add(dir / "ok.slc");
    run.entries.Add(dir / "missing.slc");
    run.entries.Add(dir / "folder.slc");
    run.entries.Add(dir / "pipe.slc");
    run.entries.Add(dir / "ok.slc");
    run.Make(dir / "out");
    EXPECT_EQ(run.report.lines(),
              (Lines{"FileNum : 00 - Levels : 002 - FileName : ok.slc",
                     "FileNum : 01 - Levels : 000 - FileName : missing.slc - SKIPPED (UNREADABLE)",
                     "FileNum : 02 - Levels : 000 - FileName : folder.slc - SKIPPED (UNREADABLE)",
                     "FileNum : 03 - Levels : 000 - FileName : pipe.slc - SKIPPED (UNREADABLE)",
                     "FileNum : 04 - Levels : 002 - FileName : ok.slc", "TotalLevels : 4"}));
    for (const char* name : {"crates01.txt", "crates02.txt", "crates03.txt"}) {
        EXPECT_EQ(ReadFile(dir / "out" + "/" + name), "old") << name;
    }
    EXPECT_EQ(ReadFile(dir / "out/crates04.txt"), NumberedLevelsText(2));
}

// Files of the kernel's attribute system claim a length that a read does not
// deliver: the read comes up short.
TEST(MakeLevelTexts, SkipsAFileThatReadsShort) {
    std::string shortFile;
    for (const char* path :
         {"/sys/devices/system/cpu/online", "/sys/kernel/mm/transparent_hugepage/enabled"}) {
        struct stat info {};
        if (::stat(path, &info) == 0 && S_ISREG(info.st_mode) && ::access(path, R_OK) == 0 &&
            static_cast<std::size_t>(info.st_size) > ReadFile(path).size()) {
            shortFile = path;
            break;
        }
    }
    if (shortFile.empty()) GTEST_SKIP() << "no file here whose read comes up short";
    TempDir dir;
    Conversion run;
    run.entries.Add(shortFile);
    run.Make(dir.path());
    EXPECT_EQ(run.report.Get(0), "FileNum : 00 - Levels : 000 - FileName : " +
                                     ExtractFileName(shortFile) + " - SKIPPED (UNREADABLE)");
    EXPECT_TRUE(FolderNames(dir.path()).empty());
}

// Collections in the layouts that level editors write.
TEST(MakeLevelTexts, ReadsCollectionsAsEditorsWriteThem) {
    const std::string rooms =
        "L\r\n#####\r\n#@$.#\r\n#####\r\n"
        "L\r\n ####\r\n #  ###\r\n##$   #\r\n#. $@ #\r\n#.  ###\r\n#####\r\n";
    const std::string third = "L\r\n  ####  \r\n###  #\r\n#  $ #\r\n# #.@#\r\n#    #\r\n######\r\n";
    struct Case {
        const char* file;
        std::string levelText;
    };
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
