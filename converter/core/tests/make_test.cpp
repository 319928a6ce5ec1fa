// The run with its options: split mode at its edges, cancelling, and what
// the run records for the batch lines and the name warning.

#include "caisson/make.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "caisson/batch.h"
#include "caisson/conversion.h"
#include "caisson/earlier_run.h"
#include "caisson/report.h"
#include "caisson/split.h"
#include "caisson/summary.h"
#include "levels_written.h"
#include "testing/collections.h"
#include "testing/files.h"

namespace caisson {
namespace {

using caisson::testing::FolderNames;
using caisson::testing::ReadFile;
using caisson::testing::TempDir;
using caisson::testing::WriteFile;
using Lines = std::vector<std::string>;

using Generated = caisson::testing::SizedCollection;

Generated Collection(const std::vector<std::size_t>& levelSizes) {
    return caisson::testing::SizedLevels(levelSizes);
}

std::vector<std::size_t> Repeat(std::size_t count, std::size_t size) {
    return std::vector<std::size_t>(count, size);
}

class SplitRun : public ::testing::Test {
  protected:
    TempDir dir;
    LevelConverter converter;
    TStringList entries;
    TStringList report;

    std::string Add(const std::string& name, const std::string& bytes) {
        WriteFile(dir / name, bytes);
        entries.Add(dir / name);
        return dir / name;
    }
    void Make(bool split, MakeProgress progress = {}) {
        ::mkdir((dir / "out").c_str(), 0755);
        converter.MakeLevelTexts(entries, dir / "out", report, MakeOptions{split, progress});
    }
    std::string Out(std::size_t number) { return ReadFile(dir / ("out/" + LevelTextName(number))); }
};

TEST_F(SplitRun, JudgesByLevelTextAndSplitsBetweenLevels) {
    const Generated exact = Collection({65509});           // level text of 65512 bytes
    const Generated over = Collection({32000, 33510});     // 65513 bytes
    const Generated many = Collection(Repeat(300, 1000));  // 300,003 bytes
    const Generated huge = Collection({100, 65510});       // one level too large
    ASSERT_EQ(exact.levelText.size(), 65512u);
    ASSERT_EQ(over.levelText.size(), 65513u);
    ASSERT_GT(exact.collection.size(), MaxCollectionSize);  // oversize without split mode
    Add("exact.slc", exact.collection);
    Add("over.slc", over.collection);
    Add("many.slc", many.collection);
    Add("huge.slc", huge.collection);
    Add("small.slc", Collection({10, 20}).collection);

    Make(true);
    const Lines expected = {
        ReportLine(0, 1, "exact.slc"),
        ReportLine(1, 1, "over.slc") + " - PART 1/2",
        ReportLine(2, 1, "over.slc") + " - PART 2/2",
        ReportLine(3, 65, "many.slc") + " - PART 1/5",
        ReportLine(4, 65, "many.slc") + " - PART 2/5",
        ReportLine(5, 65, "many.slc") + " - PART 3/5",
        ReportLine(6, 65, "many.slc") + " - PART 4/5",
        ReportLine(7, 40, "many.slc") + " - PART 5/5",
        ReportLine(8, 0, "huge.slc", ReportMark::Oversize),
        ReportLine(9, 2, "small.slc"),
        TotalLine(1 + 2 + 300 + 2),
    };
    EXPECT_EQ(report.lines(), expected);
    EXPECT_EQ(Out(0), exact.levelText);
    EXPECT_EQ(Out(9), Collection({10, 20}).levelText);

    // The parts, read in order, are the collection's levels, rows unchanged.
    auto joined = [this](std::size_t first, std::size_t count) {
        std::string text;
        for (std::size_t n = first; n < first + count; ++n) {
            const std::string part = Out(n);
            EXPECT_LE(part.size(), MaxLevelTextSize);
            EXPECT_EQ(part.substr(part.size() - 3), "E\r\n");
            text += part.substr(0, part.size() - 3);
        }
        return text + "E\r\n";
    };
    EXPECT_EQ(joined(1, 2), over.levelText);
    EXPECT_EQ(joined(3, 5), many.levelText);
    EXPECT_EQ(FolderNames(dir / "out").count(LevelTextName(8)), 0u);

    const MakeRecord& made = *converter.LastMake;
    EXPECT_TRUE(made.complete);
    EXPECT_EQ(made.FileNumbers(), (std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7, 9}));
    EXPECT_EQ(made.Count(EntryOutcome::Oversize), 1u);
    EXPECT_EQ(caisson::testing::LevelsWritten(made)[2], 300);
    TStringList batchLines;
    MakeBatchLines(BatchFileNumbers(converter.LastMake, entries), batchLines);
    EXPECT_EQ(batchLines.Get(1), "calcwrap -89 DAT crates01.txt crates01");
    EXPECT_EQ(batchLines.Get(8), "calcwrap -89 DAT crates09.txt crates09");
    EXPECT_EQ(batchLines.Count(), 9u);
}

TEST_F(SplitRun, WithoutSplitModeTheLengthDecides) {
    Add("exact.slc", Collection({65509}).collection);
    Add("small.slc", Collection({10}).collection);
    Make(false);
    EXPECT_EQ(report.lines(), (Lines{ReportLine(0, 0, "exact.slc", ReportMark::Oversize),
                                     ReportLine(1, 1, "small.slc"), TotalLine(1)}));
    EXPECT_EQ(converter.LastMake->FileNumbers(), std::vector<std::size_t>{1});
}

TEST_F(SplitRun, ARunNeedingMoreThan256LevelTextsWritesNothing) {
    // 255 collections of one level text each, then one of two parts: 257.
    const Generated one = Collection({10});
    const Generated two = Collection({40000, 40000});
    for (int i = 0; i < 255; ++i) Add("one.slc", one.collection);
    Add("two.slc", two.collection);
    ASSERT_EQ(entries.Count(), 256u);
    try {
        Make(true);
        FAIL() << "the run was not refused";
    } catch (const ERunRefused& error) {
        EXPECT_NE(std::string(error.what()).find("257"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(FolderNames(dir / "out").empty());

    // One entry fewer fits exactly: crates00 to crates255.
    TStringList fewer;
    for (std::size_t i = 1; i < entries.Count(); ++i) fewer.Add(entries.Get(i));
    converter.MakeLevelTexts(fewer, dir / "out", report, MakeOptions{true, {}});
    EXPECT_EQ(FolderNames(dir / "out").size(), 256u);
    EXPECT_EQ(report.Get(255), ReportLine(255, 1, "two.slc") + " - PART 2/2");
    // Every level text has its bytes, the last entry's parts too.
    EXPECT_EQ(Out(0), one.levelText);
    EXPECT_EQ(Out(253), one.levelText);
    const std::string first = Out(254);
    ASSERT_GE(first.size(), 3u);
    EXPECT_EQ(first.substr(0, first.size() - 3) + Out(255), two.levelText);
    EXPECT_TRUE(NameClashWarning(*converter.LastMake).has_value());
}

TEST_F(SplitRun, ACancelledRunKeepsWhatItWroteAndWritesNoTotal) {
    for (int i = 0; i < 4; ++i) Add("c" + std::to_string(i) + ".slc", Collection({10}).collection);
    for (bool split : {false, true}) {
        SCOPED_TRACE(split);
        std::vector<std::size_t> asked;
        // Every entry is read first, then the level texts are written.
        Make(split, [&](MakeStep step, std::size_t done, std::size_t total) {
            EXPECT_EQ(total, 4u);
            asked.push_back(done);
            return step == MakeStep::Reading || done < 2;
        });
        EXPECT_EQ(asked, (std::vector<std::size_t>{0, 1, 2, 3, 0, 1, 2}));
        EXPECT_EQ(report.lines(), (Lines{ReportLine(0, 1, "c0.slc"), ReportLine(1, 1, "c1.slc")}));
        EXPECT_TRUE(converter.LastMake->cancelled);
        EXPECT_FALSE(converter.LastMake->complete);
        EXPECT_EQ(FolderNames(dir / "out"),
                  (std::set<std::string>{"crates00.txt", "crates01.txt"}));
        std::filesystem::remove_all(dir / "out");
    }
}

// A record of a Make over three entries, the second of which gave no level
// text.
MakeRecord ThreeEntriesMade() {
    MakeRecord made;
    for (const char* path : {"a.slc", "big.slc", "c.slc"}) {
        PlannedEntry entry;
        entry.path = path;
        made.plan.entries.push_back(entry);
    }
    made.plan.numbers.resize(3);
    made.plan.numbers[0].levelText = made.plan.numbers[2].levelText = true;
    made.numbersDone = 3;
    return made;
}

TEST(MakeRecordTest, BatchLinesFollowTheLastMakeOfTheSameList) {
    const MakeRecord made = ThreeEntriesMade();
    const TStringList same{"a.slc", "big.slc", "c.slc"};
    const TStringList changed{"a.slc", "big.slc", "d.slc"};
    EXPECT_EQ(BatchFileNumbers(made, same), (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(BatchFileNumbers(made, changed), (std::vector<std::size_t>{0, 1, 2}));
    const TStringList shorter{"a.slc", "big.slc"};  // the start of the Make's list
    EXPECT_EQ(BatchFileNumbers(made, shorter), (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(BatchFileNumbers(std::nullopt, same), (std::vector<std::size_t>{0, 1, 2}));
}

TEST(MakeRecordTest, WarnsOfNamesFrom100On) {
    std::vector<std::size_t> written;
    for (std::size_t n = 0; n < 100; ++n) written.push_back(n);
    EXPECT_FALSE(NameClashWarning(written).has_value());
    written.push_back(100);
    written.push_back(123);
    const auto warning = NameClashWarning(written);
    ASSERT_TRUE(warning.has_value());
    EXPECT_NE(warning->find("crates100 to crates123"), std::string::npos) << *warning;
    EXPECT_NE(warning->find("crates10 to crates12"), std::string::npos) << *warning;
}

// The warning counts the level texts written, whatever numbers skipped
// entries kept, and names the range from crates100 to the highest.
TEST(MakeRecordTest, TheWarningOfNamesFrom100OnCountsWhatWasWritten) {
    const auto upTo = [](std::size_t end, std::vector<std::size_t> skipped = {}) {
        std::vector<std::size_t> numbers;
        for (std::size_t n = 0; n < end; ++n)
            if (std::find(skipped.begin(), skipped.end(), n) == skipped.end()) numbers.push_back(n);
        return numbers;
    };
    const std::string rest =
        " (a variable name holds 8 characters), so uploading both replaces one with the other";
    struct Case {
        const char* name;
        std::vector<std::size_t> written;
        std::string warning;  // empty: none
    };
    const Case cases[] = {
        {"crates00 to crates99", upTo(100), ""},
        {"one from 100 on", upTo(101),
         "101 level texts written; on the calculator crates100 to crates100 become the "
         "variables crates10 to crates10" +
             rest},
        {"numbers skipped below 100", upTo(124, {3, 50, 99, 110}),
         "120 level texts written; on the calculator crates100 to crates123 become the "
         "variables crates10 to crates12" +
             rest},
        {"only crates100",
         {100},
         "1 level text written; on the calculator crates100 to crates100 become the "
         "variables crates10 to crates10" +
             rest},
        {"up to the last", upTo(256),
         "256 level texts written; on the calculator crates100 to crates255 become the "
         "variables crates10 to crates25" +
             rest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NameClashWarning(c.written).value_or(""), c.warning);
    }
}

// The summary names up to three collections of a kind, then how many more.
TEST(MakeSummary, NamesThreeCollectionsThenHowManyMore) {
    const struct {
        std::size_t count;
        const char* names;
    } cases[] = {
        {1, "c0.slc"},
        {3, "c0.slc, c1.slc, c2.slc"},
        {4, "c0.slc, c1.slc, c2.slc and 1 more"},
        {6, "c0.slc, c1.slc, c2.slc and 3 more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        TempDir dir;
        ::mkdir((dir / "out").c_str(), 0755);
        MakeRequest request;
        request.folder = dir / "out";
        for (std::size_t i = 0; i < c.count; ++i) {
            // Its rows hold digits, which the game does not know.
            const std::string path = dir / ("c" + std::to_string(i) + ".slc");
            WriteFile(path, caisson::testing::Collection(1, 2));
            request.entries.push_back(path);
        }
        TStringList report;
        const MakeRecord made = MakeFiles(request, report);
        const Lines lines = MakeSummaryLines(made, 0, SummaryWords{"out", "Split", "Make all"});
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1], (c.count == 1 ? std::string("1 collection holds")
                                          : std::to_string(c.count) + " collections hold") +
                                " characters the game does not know: " + c.names + ".");
    }
}

// The summary says what became of the files of an earlier run, as the folder
// shows them once the question was answered: those kept by name, those
// removed by number and where to.
TEST(MakeSummary, SaysWhatBecameOfTheFilesOfAnEarlierRun) {
    const Lines earlier{"crates01.txt", "crates02.txt", "crates03.89y", "crates04.txt"};
    struct Case {
        const char* name;
        Lines removed;        // by the answer
        std::size_t trashed;  // of those, as the front end tells it
        Lines said;           // the summary's lines after the first
    };
    const Case cases[] = {
        {"kept",
         {},
         0,
         {"4 files of an earlier run were kept beside them: crates01.txt, crates02.txt, "
          "crates03.89y and 1 more."}},
        {"deleted", earlier, 0, {"4 files of an earlier run were deleted for good."}},
        {"to the trash", earlier, 4, {"4 files of an earlier run were moved to the trash."}},
        {"one left after the trash",
         {"crates01.txt", "crates02.txt", "crates03.89y"},
         3,
         {"1 file of an earlier run was kept beside them: crates04.txt.",
          "3 files of an earlier run were moved to the trash."}},
        {"some in the trash, the rest deleted",
         earlier,
         1,
         {"1 file of an earlier run was moved to the trash.",
          "3 files of an earlier run were deleted for good."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ::mkdir((dir / "out").c_str(), 0755);
        for (const std::string& name : earlier) WriteFile(dir / ("out/" + name), "old");
        WriteFile(dir / "a.slc", caisson::testing::Collection(1, 3));
        MakeRequest request;
        request.folder = dir / "out";
        request.entries = {dir / "a.slc"};
        request.earlierRun = [&](const Lines& names) {
            EXPECT_EQ(names, earlier);
            RemoveEarlierRunFiles(request.folder, c.removed, request.entries);
            return true;
        };
        TStringList report;
        MakeRecord made = MakeFiles(request, report);
        ASSERT_TRUE(made.complete);
        made.earlierRun.trashed = c.trashed;
        // What the record keeps is what the folder holds beside the new file.
        std::set<std::string> left = FolderNames(dir / "out");
        left.erase("crates00.txt");
        EXPECT_EQ(std::set<std::string>(made.earlierRun.kept.begin(), made.earlierRun.kept.end()),
                  left);
        const Lines lines = MakeSummaryLines(made, 0, SummaryWords{"out", "Split", "Make all"});
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "1 level text written to out.");
        Lines said;
        std::copy_if(lines.begin(), lines.end(), std::back_inserter(said),
                     [](const std::string& line) {
                         return line.find(" of an earlier run ") != std::string::npos;
                     });
        EXPECT_EQ(said, c.said);

        // A front end that learns the answer after the run (the web page)
        // puts the same lines where the summary says.
        MakeRecord before = made;
        before.earlierRun = {};
        const SummaryWords words{"out", "Split", "Make all"};
        SummaryLines later = MakeSummary(before, 0, words);
        const Lines earlierLines = EarlierRunLines(made.earlierRun);
        later.lines.insert(later.lines.begin() + static_cast<std::ptrdiff_t>(later.earlierRunAt),
                           earlierLines.begin(), earlierLines.end());
        EXPECT_EQ(later.lines, lines);
        // Where the level texts are not saved, the summary does not count
        // them as written.
        SummaryWords calculatorFilesOnly = words;
        calculatorFilesOnly.levelTextsSaved = false;
        EXPECT_EQ(MakeSummaryLines(made, 0, calculatorFilesOnly),
                  Lines(lines.begin() + 1, lines.end()));
    }
}

// The record of a Make that wrapped one calculator file of each of sizes
// into folder, the last one failed when lastFailed; a size of 0 is a file
// made but not in the folder.
MakeRecord WrappedRecord(const std::string& folder, const std::vector<std::size_t>& sizes,
                         bool lastFailed = false, const Calculator& calculator = TI89) {
    MakeRecord made;
    made.folder = folder;
    made.wrapped = true;
    made.calculator = calculator;
    for (std::size_t n = 0; n < sizes.size(); ++n) {
        const bool failed = lastFailed && n + 1 == sizes.size();
        made.wraps.push_back({n, WrapOutcome{!failed, "calcwrap said no", false, false}});
        if (sizes[n] > 0)
            WriteFile(JoinPath(folder, CalculatorFileName(n, calculator.extension)),
                      std::string(sizes[n], 'x'));
    }
    return made;
}

// The line of the calculator files made gives their size together, read in
// the folder: none when they cannot be read there.
TEST(MakeSummary, GivesTheSizeOfTheCalculatorFiles) {
    struct Case {
        const char* name;
        std::vector<std::size_t> sizes;  // 0: made but not in the folder
        bool lastFailed;
        std::string line;
    };
    const Case cases[] = {
        {"one", {100}, false, "1 calculator file made, 0.1 KB in all."},
        {"two", {1024, 1536}, false, "2 calculator files made, 2.5 KB in all."},
        {"only those made count",
         {2048, 4096},
         true,
         "1 calculator file made, 2.0 KB in all; 1 failed (calcwrap's messages are in the "
         "report)."},
        {"over a megabyte",
         {1024 * 1024, 512 * 1024},
         false,
         "2 calculator files made, 1.5 MB in all."},
        {"not in the folder", {0, 0}, false, "2 calculator files made."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const MakeRecord made = WrappedRecord(dir.path(), c.sizes, c.lastFailed);
        const Lines lines = MakeSummaryLines(made, 0, SummaryWords{"out", "Split", "Make all"});
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1], c.line);
    }
}

// The group file is one of the calculator files, in the count and the size,
// and what to upload once it is made; the names follow the calculator.
TEST(MakeSummary, TheGroupFileCountsAmongTheCalculatorFiles) {
    struct Case {
        const char* name;
        Calculator calculator;
        bool groupMade;
        Lines lines;  // from the second on
    };
    const Case cases[] = {
        {"TI-89",
         TI89,
         true,
         {"3 calculator files made (2 and the group file all.89g), 4.5 KB in all.",
          "Upload the group file all.89g with your calculator's link software: it holds the 2 "
          "variables of crates00.89y \u2026 crates01.89y."}},
        {"TI-92 Plus",
         TI92Plus,
         true,
         {"3 calculator files made (2 and the group file all.9xg), 4.5 KB in all.",
          "Upload the group file all.9xg with your calculator's link software: it holds the 2 "
          "variables of crates00.9xy \u2026 crates01.9xy."}},
        {"group not made",
         TI89,
         false,
         {"2 calculator files made, 2.5 KB in all; 1 failed (calcwrap's messages are in the "
          "report).",
          "all.89g not made: ERROR: no room; calcwrap said so"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        MakeRecord made = WrappedRecord(dir.path(), {1024, 1536}, false, c.calculator);
        made.complete = true;
        made.groupStem = "all";
        made.group = WrapOutcome{c.groupMade, "ERROR: no room\ncalcwrap said so", false, false};
        WriteFile(dir / made.GroupFileName(), std::string(2048, 'x'));
        EXPECT_EQ(SummaryTellsFailure(made), !c.groupMade);
        const Lines lines = MakeSummaryLines(made, 0, SummaryWords{"out", "Split", "Make all"});
        ASSERT_GE(lines.size(), 1 + c.lines.size());
        EXPECT_EQ(Lines(lines.begin() + 1,
                        lines.begin() + 1 + static_cast<std::ptrdiff_t>(c.lines.size())),
                  c.lines);
    }
}

// The Make runs calcwrap for the calculator chosen, the group file last, once
// every single file is done, with the level texts written; the batch file
// makes the same files.
TEST(MakeFiles, WrapsForTheCalculatorThenMakesTheGroupFile) {
    TempDir dir;
    ::mkdir((dir / "out").c_str(), 0755);
    WriteFile(dir / "a.slc", caisson::testing::NumberedLevels(2));
    WriteFile(dir / "b.slc", "<" + std::string(70000, ' '));
    MakeRequest request;
    request.folder = dir / "out";
    request.entries = {dir / "a.slc", dir / "b.slc", dir / "a.slc"};
    request.calcwrap = "calcwrap";
    request.calculator = TI92Plus;
    request.group = "all";
    request.batchFile = dir / "crates.bat";
    request.concurrentWraps = 4;
    std::mutex jobsTaken;
    std::vector<std::string> jobs;
    request.runWrap = [&](const std::string&, const WrapJob& job, const std::string&,
                          const WrapLimits&) {
        std::lock_guard lock(jobsTaken);
        std::string line;
        for (const std::string& argument : job.arguments) line += argument + " ";
        jobs.push_back(line + "> " + job.output);
        return WrapOutcome{true, "made " + job.output, false, false};
    };
    std::vector<std::size_t> totals;
    request.progress = [&](MakeStep step, std::size_t, std::size_t total) {
        if (step == MakeStep::Wrapping) totals.push_back(total);
        return true;
    };
    TStringList report;
    const MakeRecord made = MakeFiles(request, report);
    ASSERT_TRUE(made.group);
    EXPECT_TRUE(made.group->ok);
    EXPECT_EQ(made.GroupFileName(), "all.9xg");
    ASSERT_EQ(jobs.size(), 3u);
    std::sort(jobs.begin(), jobs.begin() + 2);  // the single files run together
    EXPECT_EQ(jobs, (std::vector<std::string>{
                        "-92 DAT crates00.txt crates00 > crates00.9xy",
                        "-92 DAT crates02.txt crates02 > crates02.9xy",
                        "-92 --group all DAT crates00.txt crates00 crates02.txt crates02 > all.9xg",
                    }));
    EXPECT_EQ(totals, (std::vector<std::size_t>{3, 3, 3}));
    EXPECT_EQ(report.lines().back(), "made all.9xg");
    EXPECT_EQ(caisson::testing::ReadFile(dir / "crates.bat"),
              "calcwrap -92 DAT crates00.txt crates00\r\ncalcwrap -92 DAT crates02.txt crates02\r\n"
              "calcwrap -92 --group all DAT crates00.txt crates00 crates02.txt crates02\r\n");

    // The group file of an earlier run is one of its files, unless this run
    // makes it again.
    request.group = "crates";
    request.calculator = TI89;
    request.progress = {};
    WriteFile(dir / "out/crates.89g", "old");
    WriteFile(dir / "out/crates.9xg", "old");
    std::vector<std::string> asked;
    request.earlierRun = [&asked](const std::vector<std::string>& names) {
        asked = names;
        return true;
    };
    MakeFiles(request, report);
    EXPECT_EQ(asked, std::vector<std::string>{"crates.9xg"});
    request.earlierRun = {};
    request.group = "all";
    request.calculator = TI92Plus;

    // A cancel before the group leaves it unmade.
    jobs.clear();
    request.progress = [](MakeStep step, std::size_t done, std::size_t) {
        return step != MakeStep::Wrapping || done < 2;
    };
    const MakeRecord cancelled = MakeFiles(request, report);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.group);
    EXPECT_EQ(jobs.size(), 2u);
}

// The group file is an output of the run like the others: it may not be a
// listed collection, nor stand outside the folder.
TEST(MakeFiles, RefusesAGroupFileThatIsACollectionOrElsewhere) {
    TempDir dir;
    ::mkdir((dir / "out").c_str(), 0755);
    WriteFile(dir / "out/all.89g", caisson::testing::NumberedLevels(2));
    const struct {
        const char* stem;
        std::string refusal;
    } cases[] = {
        {"all", "The group file " + (dir / "out/all.89g") + " would overwrite the collection " +
                    (dir / "out/all.89g")},
        {"../all",
         "the group file's name ../all holds a folder: the group file goes in the "
         "destination folder"},
        {"", "the group file needs a name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stem);
        MakeRequest request;
        request.folder = dir / "out";
        request.entries = {dir / "out/all.89g"};
        request.calcwrap = "calcwrap";
        request.group = c.stem;
        bool ran = false;
        request.runWrap = [&ran](const std::string&, const WrapJob&, const std::string&,
                                 const WrapLimits&) {
            ran = true;
            return WrapOutcome{};
        };
        TStringList report;
        try {
            MakeFiles(request, report);
            ADD_FAILURE() << "not refused";
        } catch (const ERunRefused& refused) {
            EXPECT_EQ(refused.what(), c.refusal);
        }
        EXPECT_FALSE(ran);
        EXPECT_EQ(FolderNames(dir / "out"), std::set<std::string>{"all.89g"});
    }
}

// Collections are read ahead of the one taken, at most two per worker: the
// run holds no more of them in memory at once.
TEST(MakeFiles, ReadsAtMostTwoCollectionsPerWorkerAhead) {
    TempDir dir;
    ::mkdir((dir / "out").c_str(), 0755);
    MakeRequest request;
    request.folder = dir / "out";
    WriteFile(dir / "a.slc", caisson::testing::Collection(1, 2));
    request.entries.assign(20, dir / "a.slc");
    std::atomic<std::size_t> reads{0};
    request.read = [&reads](const std::string& path, bool split) {
        ++reads;
        return ReadForRun(path, split);
    };
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t window = 2 * std::min<std::size_t>(cores, 4);
    std::vector<std::size_t> readBeforeTaking;
    request.progress = [&](MakeStep step, std::size_t done, std::size_t) {
        if (step != MakeStep::Reading || done > 2) return true;
        // The workers stop at the window's edge; give them time to pass it.
        for (int i = 0; i < 500 && reads < window + done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        readBeforeTaking.push_back(reads);
        return true;
    };
    TStringList report;
    EXPECT_TRUE(MakeFiles(request, report).complete);
    EXPECT_EQ(readBeforeTaking, (std::vector<std::size_t>{window, window + 1, window + 2}));
    EXPECT_EQ(reads, 20u);
}

}  // namespace
}  // namespace caisson
