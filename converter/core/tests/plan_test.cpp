// The plan of a run, in both modes: what each entry gives, which file
// numbers it takes, and the report and batch lines, from collections held in
// memory. Then the Make that writes a plan: a collection that changes after
// planning changes nothing, and no output may be a listed collection.

#include "caisson/plan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "caisson/batch.h"
#include "caisson/make.h"
#include "caisson/names.h"
#include "caisson/report.h"
#include "caisson/sysutils.h"
#include "testing/collections.h"
#include "testing/files.h"

namespace caisson {
namespace {

using caisson::testing::FolderNames;
using caisson::testing::ReadFile;
using caisson::testing::SizedLevels;
using caisson::testing::TempDir;
using caisson::testing::WriteFile;
using Lines = std::vector<std::string>;

// Collections by name: bytes, or "<oversize>" (longer than the mode reads),
// or "<unreadable>".
using Collections = std::map<std::string, std::string>;

const Collections& Library() {
    static const Collections library = [] {
        Collections c;
        c["small"] = SizedLevels({10, 20}).collection;      // 2 levels
        c["none"] = "<LevelCollection></LevelCollection>";  // no levels: "E"
        c["exact"] = SizedLevels({65509}).collection;       // level text 65512 bytes
        c["two"] = SizedLevels({32000, 33510}).collection;  // 65513: two parts
        c["huge"] = SizedLevels({100, 65510}).collection;   // one level too large
        c["long"] = "<oversize>";
        c["gone"] = "<unreadable>";
        return c;
    }();
    return library;
}

CollectionContent Read(const std::string& path, bool split) {
    const std::string& bytes = Library().at(path);
    CollectionRead read;
    if (bytes == "<oversize>") {
        read.status = CollectionStatus::Oversize;
    } else if (bytes != "<unreadable>") {
        const std::uint64_t limit = split ? MaxSplitCollectionSize : MaxCollectionSize;
        read.status = bytes.size() > limit ? CollectionStatus::Oversize : CollectionStatus::Read;
        if (read.status == CollectionStatus::Read) read.bytes = bytes;
    }
    return ContentOfRead(path, std::move(read), split);
}

Plan PlanOf(const Lines& paths, bool split) {
    std::optional<Plan> plan = PlanMake(paths, split, {}, Read);
    EXPECT_TRUE(plan.has_value());
    return plan ? *plan : Plan{};
}

// "small" -> "FileNum : 00 - Levels : 002 - FileName : small" and so on.
std::string Line(std::size_t n, std::int32_t levels, const char* name,
                 ReportMark mark = ReportMark::None, ReportPart part = {}) {
    return ReportLine(n, levels, name, mark, part);
}
constexpr ReportMark kOver = ReportMark::Oversize;
constexpr ReportMark kGone = ReportMark::Unreadable;

TEST(Plan, NumbersReportAndBatchLinesInBothModes) {
    struct Case {
        const char* name;
        bool split;
        Lines entries;
        Lines report;                         // without the total line
        std::vector<std::size_t> levelTexts;  // file numbers written
        std::int64_t total;
    };
    // clang-format off
    const Case cases[] = {
        {"whole: the length decides", false,
         {"small", "exact", "gone", "none", "long"},
         {Line(0, 2, "small"), Line(1, 0, "exact", kOver), Line(2, 0, "gone", kGone),
          Line(3, 0, "none"), Line(4, 0, "long", kOver)},
         {0, 3}, 2},
        {"split: parts move the later entries up", true,
         {"two", "gone", "small", "huge", "exact", "none"},
         {Line(0, 1, "two", ReportMark::None, {1, 2}), Line(1, 1, "two", ReportMark::None, {2, 2}),
          Line(2, 0, "gone", kGone), Line(3, 2, "small"), Line(4, 0, "huge", kOver),
          Line(5, 1, "exact"), Line(6, 0, "none")},
         {0, 1, 3, 5, 6}, 5},
        {"split: a collection too long to read", true,
         {"long", "small"},
         {Line(0, 0, "long", kOver), Line(1, 2, "small")},
         {1}, 2},
        {"an empty list", false, {}, {}, {}, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Plan plan = PlanOf(c.entries, c.split);
        EXPECT_FALSE(plan.refusal.has_value());
        Lines report = c.report;
        report.push_back(TotalLine(c.total));
        EXPECT_EQ(plan.ReportLines(), report);
        EXPECT_EQ(plan.LevelTextNumbers(), c.levelTexts);
        Lines batch;
        for (std::size_t n : c.levelTexts) batch.push_back(BatchLine(n));
        EXPECT_EQ(plan.BatchLines(), batch);
        EXPECT_EQ(plan.total, c.total);
        // Every entry's numbers are consecutive, in list order.
        std::size_t next = 0;
        for (const PlannedEntry& entry : plan.entries) {
            EXPECT_EQ(entry.firstFileNumber, next) << entry.path;
            next += entry.fileNumbers;
        }
        EXPECT_EQ(next, plan.numbers.size());
        EXPECT_TRUE(plan.withBytes);
    }
}

TEST(Plan, EntriesSayWhyTheyGiveNoLevelText) {
    const Plan whole = PlanOf({"exact", "none", "gone"}, false);
    EXPECT_EQ(whole.entries[0].oversize, OversizeReason::TooLong);
    EXPECT_TRUE(whole.entries[1].HoldsNoLevels());
    EXPECT_EQ(whole.numbers[1].bytes, "E\r\n");
    EXPECT_EQ(whole.entries[2].outcome, EntryOutcome::Unreadable);

    const Plan split = PlanOf({"huge", "long", "two"}, true);
    EXPECT_EQ(split.entries[0].oversize, OversizeReason::LevelTooLarge);
    EXPECT_EQ(split.entries[1].oversize, OversizeReason::TooLong);
    EXPECT_EQ(split.entries[2].levelTexts, 2u);
    EXPECT_EQ(split.entries[2].LastFileNumber(), 3u);
    // The parts are the level text cut between levels.
    const std::string two = SizedLevels({32000, 33510}).levelText;
    EXPECT_EQ(split.numbers[2].bytes.substr(0, split.numbers[2].bytes.size() - 3) +
                  split.numbers[3].bytes,
              two);
    for (const PlannedNumber& number : split.numbers) EXPECT_LE(number.size, MaxLevelTextSize);
}

TEST(Plan, EntriesListedTwiceAreConvertedEachTimeAndMarked) {
    const Plan plan = PlanOf({"small", "none", "small", "gone", "gone", "two"}, false);
    std::vector<bool> twice;
    for (const PlannedEntry& entry : plan.entries) twice.push_back(entry.listedTwice);
    EXPECT_EQ(twice, (std::vector<bool>{true, false, true, true, true, false}));
    EXPECT_EQ(plan.entries[2].outcome, EntryOutcome::Converted);
    EXPECT_EQ(plan.total, 4);
}

// A front end without paths (the web page) tells collections apart by their
// bytes: the same bytes under two names are listed twice, bytes of the same
// length that differ are not, and an entry without identity is its path.
TEST(Plan, EntriesOfTheSameBytesAreListedTwiceByTheirIdentity) {
    const std::string small = Library().at("small");
    std::string other = small;
    other[other.size() - 3] ^= 1;
    const std::pair<const char*, const std::string*> listed[] = {{"in/0/a.slc", &small},
                                                                 {"in/1/b.slc", &other},
                                                                 {"in/2/c.slc", &small},
                                                                 {"in/3/gone.slc", nullptr},
                                                                 {"in/4/gone.slc", nullptr}};
    std::vector<CollectionContent> contents;
    for (const auto& [path, bytes] : listed) {
        CollectionContent& content = contents.emplace_back();
        content.path = path;
        if (bytes) {
            content.summary = SummariseCollection(*bytes);
            content.identity = ContentIdentity(*bytes);
        }
    }
    std::vector<bool> twice;
    for (const PlannedEntry& entry : PlanRun(std::move(contents), false).entries)
        twice.push_back(entry.listedTwice);
    EXPECT_EQ(twice, (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(ContentIdentity(small), ContentIdentity(std::string(small)));
    EXPECT_NE(ContentIdentity(small), ContentIdentity(other));
    EXPECT_NE(ContentIdentity(""), ContentIdentity(std::string(1, '\0')));
}

TEST(Plan, RefusesMoreThan256LevelTextsWithSkippedEntriesCountingOne) {
    // 253 one-text entries, one unreadable and one oversize (one number
    // each), then two parts: 257 numbers.
    Lines entries(253, "small");
    entries.push_back("gone");
    entries.push_back("huge");
    entries.push_back("two");
    const Plan plan = PlanOf(entries, true);
    ASSERT_TRUE(plan.refusal.has_value());
    EXPECT_NE(plan.refusal->find("257 level texts"), std::string::npos) << *plan.refusal;

    entries.erase(entries.begin());  // 256 numbers: crates00 to crates255
    const Plan fits = PlanOf(entries, true);
    EXPECT_FALSE(fits.refusal.has_value());
    EXPECT_EQ(fits.numbers.size(), MaxLevelTexts);
    EXPECT_EQ(fits.LevelTextNumbers().back(), 255u);
    EXPECT_TRUE(fits.NameClashWarning().has_value());

    const Plan tooMany = PlanOf(Lines(MaxEntries + 1, "small"), false);
    ASSERT_TRUE(tooMany.refusal.has_value());
    EXPECT_NE(tooMany.refusal->find("257"), std::string::npos) << *tooMany.refusal;
}

// A refused run writes nothing, so it warns of no names from crates100 on:
// neither one of too many collections nor one of too many level texts, as
// the plan of every entry (the page's list) numbers them.
TEST(Plan, RefusedRunsWarnOfNoNames) {
    Lines tooManyTexts(MaxLevelTexts, "small");
    tooManyTexts.push_back("two");
    const struct {
        const char* what;
        Lines entries;
        bool split;
    } cases[] = {
        {"2000 collections", Lines(2000, "small"), false},
        {"257 level texts", tooManyTexts, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CollectionContent> contents;
        for (const std::string& path : c.entries) contents.push_back(Read(path, c.split));
        const Plan plan = PlanRun(std::move(contents), c.split);
        ASSERT_TRUE(plan.refusal.has_value());
        ASSERT_FALSE(plan.LevelTextNumbers().empty());
        EXPECT_GT(plan.LevelTextNumbers().back(), 100u);
        EXPECT_EQ(plan.NameClashWarning(), std::nullopt);
    }
}

// A plan made from summaries alone, as the window shows it, numbers the
// entries as the plan a Make writes.
TEST(Plan, SummariesAloneGiveTheSameNumbers) {
    const Lines entries = {"two", "small", "huge", "exact"};
    for (bool split : {false, true}) {
        SCOPED_TRACE(split);
        std::vector<CollectionContent> summaries;
        for (const std::string& path : entries) {
            CollectionContent content;
            content.path = path;
            content.summary = SummariseCollection(Library().at(path));
            summaries.push_back(std::move(content));
        }
        const Plan shown = PlanRun(std::move(summaries), split);
        const Plan made = PlanOf(entries, split);
        EXPECT_FALSE(shown.withBytes);
        EXPECT_EQ(shown.ReportLines(), made.ReportLines());
        EXPECT_EQ(shown.LevelTextNumbers(), made.LevelTextNumbers());
    }
}

// Collections are read ahead on worker threads: still each exactly once, in
// the plan in list order, with a reading error or a cancel reaching the
// caller.
TEST(PlanMake, ReadsEachCollectionOnceWhateverEndsIt) {
    Lines entries;
    for (int i = 0; i < 40; ++i) entries.push_back(i % 3 == 0 ? "small" : "two");
    entries[31] = "throws";
    for (const char* ending : {"whole", "cancel", "throw"}) {
        SCOPED_TRACE(ending);
        std::mutex mutex;
        std::map<std::string, int> reads;
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < entries.size(); ++i)
            paths.push_back(entries[i] + "#" + std::to_string(i));
        if (std::string(ending) != "throw") paths[31] = "small#31";
        const CollectionReader read = [&](const std::string& path, bool split) {
            {
                const std::lock_guard lock(mutex);
                ++reads[path];
            }
            const std::string name = path.substr(0, path.find('#'));
            if (name == "throws") throw std::runtime_error("cannot read " + path);
            CollectionContent content = Read(name, split);
            content.path = path;
            return content;
        };
        const PlanProgress progress = [&](std::size_t done, std::size_t) {
            return std::string(ending) != "cancel" || done < 20;
        };
        if (std::string(ending) == "throw") {
            EXPECT_THROW(PlanMake(paths, true, progress, read), std::runtime_error);
        } else {
            const std::optional<Plan> plan = PlanMake(paths, true, progress, read);
            EXPECT_EQ(plan.has_value(), std::string(ending) == "whole");
            if (plan) {
                ASSERT_EQ(plan->entries.size(), paths.size());
                for (std::size_t i = 0; i < paths.size(); ++i)
                    EXPECT_EQ(plan->entries[i].path, paths[i]);
                EXPECT_EQ(plan->numbers.size(), 15u + 2 * 25u);
            }
        }
        for (const auto& [path, times] : reads) EXPECT_EQ(times, 1) << path;
        if (std::string(ending) == "whole") {
            EXPECT_EQ(reads.size(), paths.size());
        }
    }
}

// A split run is refused as soon as the collections read need more file
// numbers than there are names: the workers read no further (at most the
// few they read ahead), and the refusal counts one number for each entry
// left unread. When the last entry is the one that goes over, every
// collection was read and the refusal gives the exact count.
TEST(PlanMake, RefusesOnceOverTheLimitWithoutReadingTheRest) {
    struct Case {
        const char* name;
        Lines entries;
        std::string refusal;
        std::size_t mostReads;
    };
    const auto tail = [](std::size_t count) {
        return Format(
            "%lu level texts; at most 256 (crates00 to crates255) can be written in one run",
            static_cast<unsigned long>(count));
    };
    Lines lastGoesOver(255, "small");
    lastGoesOver.push_back("two");
    // Two numbers each: the 129th goes over with 258, and 71 are left.
    const Case cases[] = {
        {"over at the 129th of 200", Lines(200, "two"), "This run needs at least " + tail(329),
         129 + 2 * 4},
        {"over at the last", lastGoesOver, "This run needs " + tail(257), 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dest;
        std::atomic<std::size_t> reads{0};
        MakeRequest request;
        request.entries = c.entries;
        request.folder = dest.path();
        request.split = true;
        request.read = [&](const std::string& path, bool split) {
            ++reads;
            return Read(path, split);
        };
        TStringList report;
        try {
            MakeFiles(request, report);
            ADD_FAILURE() << "not refused";
        } catch (const ERunRefused& refused) {
            EXPECT_EQ(refused.what(), c.refusal);
        }
        EXPECT_LE(reads.load(), c.mostReads);
        EXPECT_TRUE(FolderNames(dest.path()).empty());
    }
}

class MakeFromPlan : public ::testing::Test {
  protected:
    TempDir dir;
    std::string Add(const std::string& name, const std::string& bytes) {
        WriteFile(dir / name, bytes);
        request.entries.push_back(dir / name);
        return dir / name;
    }
    MakeRecord Make() {
        ::mkdir((dir / "out").c_str(), 0755);
        request.folder = dir / "out";
        return MakeFiles(request, report);
    }
    MakeRequest request;
    TStringList report;
};

// A collection that grows between the plan and the write (a download
// finishing) changes neither what is written nor where: a later entry's
// level text can no longer land on a listed collection.
TEST_F(MakeFromPlan, ACollectionChangedAfterPlanningChangesNothing) {
    const std::string small = SizedLevels({10}).collection;
    const std::string grows = Add("grows.slc", small);
    Add("b.slc", small);
    ::mkdir((dir / "out").c_str(), 0755);
    // Listed as the third entry, which takes number 2: were grows.slc read
    // again as three parts, b.slc would take number 3.
    const std::string listed = dir / ("out/" + LevelTextName(3));
    WriteFile(listed, small);
    request.entries.push_back(listed);
    request.split = true;
    request.afterPlan = [&] { WriteFile(grows, SizedLevels({40000, 40000, 40000}).collection); };

    const MakeRecord made = Make();
    EXPECT_TRUE(made.complete);
    EXPECT_EQ(ReadFile(listed), small);
    EXPECT_EQ(ReadFile(dir / "out/crates00.txt"), SizedLevels({10}).levelText);
    EXPECT_EQ(ReadFile(dir / "out/crates01.txt"), SizedLevels({10}).levelText);
    EXPECT_EQ(ReadFile(dir / "out/crates02.txt"), SizedLevels({10}).levelText);
    EXPECT_EQ(report.Get(0), ReportLine(0, 1, "grows.slc"));
}

// Every output of the run is checked against the listed collections before
// anything is written: level texts, the batch file and calculator files.
TEST(MakeFiles, NoOutputMayBeAListedCollection) {
    struct Case {
        const char* name;
        const char* listed;  // in the test's folder
        bool batch;
        bool wrap;
        const char* what;
    };
    // clang-format off
    const Case cases[] = {
        {"a level text",      "out/crates01.txt", false, false, "level text"},
        {"the batch file",    "out/levels.bat",   true,  false, "batch file"},
        {"a calculator file", "out/crates00.89y", false, true,  "calculator file"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ::mkdir((dir / "out").c_str(), 0755);
        const std::string listed = dir / c.listed;
        WriteFile(dir / "a.slc", SizedLevels({10}).collection);
        WriteFile(listed, SizedLevels({20}).collection);
        MakeRequest request;
        request.entries = {dir / "a.slc", listed};
        request.folder = dir / "out";
        if (c.batch) request.batchFile = dir / "out/levels";
        // Never run: the refusal comes first.
        if (c.wrap) request.calcwrap = "/nonexistent/calcwrap";
        TStringList report{"earlier"};
        try {
            MakeFiles(request, report);
            ADD_FAILURE() << "not refused";
        } catch (const ERunRefused& error) {
            EXPECT_EQ(std::string(error.what()), "The " + std::string(c.what) + " " + listed +
                                                     " would overwrite the collection " + listed);
        }
        EXPECT_EQ(ReadFile(listed), SizedLevels({20}).collection);
        EXPECT_EQ(FolderNames(dir / "out"), std::set<std::string>{std::string(c.listed).substr(4)});
        EXPECT_EQ(report.lines(), Lines{"earlier"});
    }
}

// A listed collection that does not exist yet, where a level text of the run
// will be, refuses the run wherever it stands in the list, also when the
// run's folder is reached through a link and existing collections follow.
TEST(MakeFiles, AListedCollectionToBeMadeRefusesTheRunWhereverItIsListed) {
    for (bool first : {true, false}) {
        SCOPED_TRACE(first ? "listed first" : "listed last");
        TempDir dir;
        ::mkdir((dir / "out").c_str(), 0755);
        ASSERT_EQ(::symlink("out", (dir / "alias").c_str()), 0);
        WriteFile(dir / "a.slc", SizedLevels({10}).collection);
        const std::string listed = dir / "out/crates01.txt";
        MakeRequest request;
        request.entries = {dir / "a.slc", dir / "a.slc"};
        request.entries.insert(first ? request.entries.begin() : request.entries.end(), listed);
        request.folder = dir / "alias";
        TStringList report;
        try {
            MakeFiles(request, report);
            ADD_FAILURE() << "not refused";
        } catch (const ERunRefused& error) {
            EXPECT_EQ(std::string(error.what()), "The level text " + dir / "alias/crates01.txt" +
                                                     " would overwrite the collection " + listed);
        }
        EXPECT_TRUE(FolderNames(dir / "out").empty());
    }
}

// Bytes already in memory are judged as a file of those bytes is: the same
// summary, the same level texts, at the limits of both modes.
TEST(ContentOfBytes, IsWhatReadingAFileOfThoseBytesGives) {
    TempDir dir;
    const std::string fits = SizedLevels({40000, 25000}).collection;
    const std::string parts = SizedLevels({40000, 40000, 40000}).collection;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"fits", fits},
        {"exactly the limit", testing::Padded(fits, MaxCollectionSize)},
        {"one byte over", testing::Padded(fits, MaxCollectionSize + 1)},
        {"in parts", parts},
        {"no levels", "<SokobanLevels/>\r\n"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        WriteFile(dir / "c.slc", c.bytes);
        for (bool split : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (split ? ", split" : ""));
            const CollectionContent fromFile = ReadForRun(dir / "c.slc", split);
            const CollectionContent fromBytes = ContentOfBytes(dir / "c.slc", c.bytes, split);
            EXPECT_EQ(fromBytes.summary.fit, fromFile.summary.fit);
            EXPECT_EQ(fromBytes.summary.size, fromFile.summary.size);
            EXPECT_EQ(fromBytes.summary.levelCount, fromFile.summary.levelCount);
            EXPECT_EQ(fromBytes.summary.splitParts, fromFile.summary.splitParts);
            EXPECT_EQ(fromBytes.levelTexts, fromFile.levelTexts);
        }
    }
}

}  // namespace
}  // namespace caisson
