// Files of an earlier run: which names are a run's, which of them a run
// lists as not its own, and that removing them touches nothing else.

#include "caisson/earlier_run.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "caisson/make.h"
#include "testing/collections.h"
#include "testing/file_size_limit.h"
#include "testing/files.h"

namespace caisson {
namespace {

using caisson::testing::FolderNames;
using caisson::testing::TempDir;
using caisson::testing::WriteFile;
using Names = std::vector<std::string>;

TEST(EarlierRun, RunFileNames) {
    const struct {
        const char* name;
        bool matches;
    } cases[] = {
        {"crates00.txt", true},
        {"crates99.89y", true},
        {"crates255.9xy", true},
        {"crates999.txt", true},
        {"crates1.txt", false},
        {"crates0000.txt", false},
        {"crates00.txt.bak", false},
        {"Crates00.89y", false},
        {"crates00.TXT", false},
        {"crates00.89Y", false},
        {"crates00.92p", false},
        {"crates00", false},
        {"crates.txt", false},
        {"crates.89g", true},
        {"crates.9xg", true},
        {"crates.89G", false},
        {"crates00.89g", false},
        {"levels.89g", false},
        {"crates.89g.bak", false},
        {"xcrates00.txt", false},
        {"crates00.txt~", false},
        {"crates0a.txt", false},
        {"crates00 .txt", false},
        {"crates\xd9\xa0\xd9\xa1.txt", false},
        {".crates00.txt", false},
        {"crates00..txt", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsRunFileName(c.name), c.matches) << c.name;
}

TEST(EarlierRun, PlannedNamesAreTheLevelTextsAndWithCalcwrapTheirCalculatorFiles) {
    TempDir dir;
    WriteFile(dir / "a.slc", caisson::testing::Collection(2, 3));
    std::vector<CollectionContent> contents;
    // The missing one is unreadable: no level text, its number kept.
    for (const char* name : {"a.slc", "gone.slc", "a.slc"})
        contents.push_back(ReadForRun(dir / name, false));
    const Plan plan = PlanRun(contents, false);
    // Entries 0 and 2 were read, so crates01.txt is missing from the plan. The last argument of
    // PlannedOutputs decides whether a .89y file follows each level text.
    EXPECT_EQ(PlannedFileNames(PlannedOutputs(plan, "out", false)),
              (Names{"crates00.txt", "crates02.txt"}));
    EXPECT_EQ(PlannedFileNames(PlannedOutputs(plan, "out", true)),
              (Names{"crates00.txt", "crates00.89y", "crates02.txt", "crates02.89y"}));
}

// A folder after earlier runs: their files, this run's, and things that only
// look like them.
class EarlierRunFolder : public ::testing::Test {
  protected:
    TempDir dir;
    // Files the listing has to find. They are not in listing order here, so the tests spell out
    // the expected order instead of comparing with this array.
    const Names stale = {"crates01.txt", "crates01.89y",  "crates02.9xy",
                         "crates38.89y", "crates100.txt", "crates.89g"};
    // These have a run's names as well, but the current run will write them, so they are not
    // reported as left over.
    const Names planned = {"crates00.txt", "crates00.89y"};
    // Near misses: one digit, four digits, a different case, an extra extension. They need a file
    // system that tells upper from lower case to be separate files.
    const Names others = {"crates1.txt",  "crates00.txt.bak", "Crates00.89y", "crates0000.txt",
                          "crates00.TXT", "notes.txt",        "crates.bat",   "levels.89g"};

    // The three entries made last have names that match a run's, so only their kind can keep them
    // off the list. The link points to a regular file, which means that a check following links
    // would wrongly accept it. A failed assertion here makes GoogleTest skip the test body.
    void SetUp() override {
        for (const Names* names : {&stale, &planned, &others})
            for (const std::string& name : *names) WriteFile(dir / name, "x");
        // Not regular files: a link, a folder and a FIFO of a run's names.
        ASSERT_EQ(::symlink((dir / "crates01.txt").c_str(), (dir / "crates03.txt").c_str()), 0);
        ASSERT_EQ(::mkdir((dir / "crates04.txt").c_str(), 0755), 0);
        ASSERT_EQ(::mkfifo((dir / "crates05.txt").c_str(), 0644), 0);
    }
};

TEST_F(EarlierRunFolder, ListsOnlyRegularFilesOfARunsNamesThatThisRunDoesNotWrite) {
    // The order is by number and then by extension, with the unnumbered crates.89g last. Sorting
    // by plain text would put crates100.txt before crates38.89y.
    EXPECT_EQ(EarlierRunFiles(dir.path(), planned, {}),
              (Names{"crates01.89y", "crates01.txt", "crates02.9xy", "crates38.89y",
                     "crates100.txt", "crates.89g"}));
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_EQ(EarlierRunFiles(dir / "missing", planned, {}), Names{});
}

// The same rule over names alone, as the page knows a folder: in file-number
// order, whatever order the names come in, and without the excluded ones
// (the folder's files that are listed collections).
TEST_F(EarlierRunFolder, NamesAloneFollowTheSameRule) {
    Names names = others;
    // The stale names go in reversed, between no particular neighbours, so the sorted result
    // cannot come from the input order.
    names.insert(names.end(), stale.rbegin(), stale.rend());
    names.insert(names.begin(), planned.begin(), planned.end());
    EXPECT_EQ(EarlierRunNames(names, planned),
              (Names{"crates01.89y", "crates01.txt", "crates02.9xy", "crates38.89y",
                     "crates100.txt", "crates.89g"}));
    // Two of the six names drop out. Excluding notes.txt has no effect, as it was not a run's name
    // to begin with.
    EXPECT_EQ(EarlierRunNames(names, planned, {"crates01.txt", "notes.txt", "crates38.89y"}),
              (Names{"crates01.89y", "crates02.9xy", "crates100.txt", "crates.89g"}));
    EXPECT_EQ(EarlierRunNames(names, names), Names{});
}

TEST_F(EarlierRunFolder, RemovingTouchesNothingElse) {
    const std::set<std::string> before = FolderNames(dir.path());
    // A name not of a run's, one gone meanwhile, and ones that are (or have
    // become) another kind of file are passed over.
    Names names = EarlierRunFiles(dir.path(), planned, {});
    // In turn: a foreign name, a file that does not exist, a link, a folder and a FIFO. The
    // removal has to check each name again and must not rely on its caller having taken the list
    // from EarlierRunFiles.
    for (const char* name :
         {"notes.txt", "crates77.txt", "crates03.txt", "crates04.txt", "crates05.txt"})
        names.push_back(name);
    // Each file deleted is named as it goes, and only those.
    Names deleted;
    // The fourth argument, a function that puts files away, is empty here, so the files are
    // deleted directly. The fifth is told the full path of each file deleted.
    RemoveEarlierRunFiles(dir.path(), names, {}, {},
                          [&deleted](const std::string& path) { deleted.push_back(path); });
    // The expected folder is the earlier snapshot minus the stale names, so losing the link, the
    // folder or the FIFO would fail as well.
    std::set<std::string> expected = before;
    for (const std::string& name : stale) expected.erase(name);
    EXPECT_EQ(FolderNames(dir.path()), expected);
    EXPECT_EQ(deleted, (Names{dir / "crates01.89y", dir / "crates01.txt", dir / "crates02.9xy",
                              dir / "crates38.89y", dir / "crates100.txt", dir / "crates.89g"}));
    EXPECT_TRUE(EarlierRunFiles(dir.path(), planned, {}).empty());
}

// Collections listed from the run's folder, under a run's name, through a
// link, a hard link or a linked folder: never files of an earlier run.
class ListedInTheRunsFolder : public ::testing::Test {
  protected:
    TempDir dir;
    std::string dest;
    // The paths as a user listed them. Four of them lead to files in dest by different routes, and
    // the last names a file that does not exist yet.
    Names collections;

    void SetUp() override {
        dest = dir / "dest";
        ASSERT_EQ(::mkdir(dest.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((dir / "other").c_str(), 0755), 0);
        // Six files with a run's names. crates10.txt and crates11.txt are reached by none of the
        // listed collections, so they are the ones that count as left over.
        for (const char* name : {"crates05.txt", "crates07.txt", "crates08.89y", "crates09.9xy",
                                 "crates10.txt", "crates11.txt"})
            WriteFile(dest + "/" + name, caisson::testing::Collection(1, 3));
        ASSERT_EQ(::symlink((dest + "/crates05.txt").c_str(), (dir / "other/essai.slc").c_str()),
                  0);
        // A hard link has no target path to resolve. Finding that hard.slc and crates08.89y are
        // one file takes a comparison of the files themselves, not of their names.
        ASSERT_EQ(::link((dest + "/crates08.89y").c_str(), (dir / "other/hard.slc").c_str()), 0);
        ASSERT_EQ(::symlink(dest.c_str(), (dir / "alias").c_str()), 0);
        collections = {dest + "/crates07.txt", dir / "other/essai.slc", dir / "other/hard.slc",
                       dir / "alias/crates09.9xy", dir / "other/missing.slc"};
    }
};

// The missing collection matches nothing and must not stop the listing.
TEST_F(ListedInTheRunsFolder, AreNotListed) {
    EXPECT_EQ(EarlierRunFiles(dest, {"crates00.txt"}, collections),
              (Names{"crates10.txt", "crates11.txt"}));
}

TEST_F(ListedInTheRunsFolder, AreNotRemovedNorPutAwayEvenWhenNamed) {
    Names putAway;
    // The names are gathered with no collections given, so all six files are handed over. What
    // spares four of them is the collections argument of the removal itself.
    RemoveEarlierRunFiles(dest, EarlierRunFiles(dest, {}, {}), collections,
                          [&putAway](const std::string& path) {
                              putAway.push_back(path);
                              // False means that the file was not put away, and the removal then
                              // deletes it: crates10.txt and crates11.txt are gone below although
                              // this function merely noted them.
                              return false;
                          });
    EXPECT_EQ(FolderNames(dest), (std::set<std::string>{"crates05.txt", "crates07.txt",
                                                        "crates08.89y", "crates09.9xy"}));
    EXPECT_EQ(putAway, (Names{dest + "/crates10.txt", dest + "/crates11.txt"}));
}

// The list of names is made first and the links change afterwards, as could happen while a
// question is on screen. The removal therefore has to look at the collections again and not reuse
// what held at listing time.
TEST_F(ListedInTheRunsFolder, AreSparedAsTheyAreWhenRemoved) {
    const Names found = EarlierRunFiles(dest, {}, collections);
    ASSERT_EQ(found, (Names{"crates10.txt", "crates11.txt"}));
    // Since they were found: the missing collection is now a hard link of
    // one, and another listed one a link to the other.
    ASSERT_EQ(::link((dest + "/crates10.txt").c_str(), (dir / "other/missing.slc").c_str()), 0);
    // The name has to be freed first, because symlink fails when it already exists. From here on
    // hard.slc leads to crates11.txt and no longer to crates08.89y.
    ASSERT_EQ(::unlink((dir / "other/hard.slc").c_str()), 0);
    ASSERT_EQ(::symlink((dest + "/crates11.txt").c_str(), (dir / "other/hard.slc").c_str()), 0);
    RemoveEarlierRunFiles(dest, found, collections);
    EXPECT_TRUE(FolderNames(dest).count("crates10.txt"));
    EXPECT_TRUE(FolderNames(dest).count("crates11.txt"));
}

TEST_F(ListedInTheRunsFolder, AMakeThatListsThemNeitherAsksAboutNorRemovesThem) {
    MakeRequest request;
    request.entries = {dest + "/crates07.txt", dir / "other/essai.slc"};
    request.folder = dest;
    Names asked;
    // The callback holds request by reference, so request has to outlive the MakeFiles call. It
    // removes what it was asked about and lets the run go on.
    request.earlierRun = [&](const Names& names) {
        asked = names;
        RemoveEarlierRunFiles(request.folder, names, request.entries);
        return true;
    };
    TStringList report;
    EXPECT_TRUE(MakeFiles(request, report).complete);
    // This request lists two collections and plans crates00.txt and crates01.txt. crates08.89y and
    // crates09.9xy are not among its entries, so here they do count as left over.
    EXPECT_EQ(asked, (Names{"crates08.89y", "crates09.9xy", "crates10.txt", "crates11.txt"}));
    EXPECT_EQ(FolderNames(dest), (std::set<std::string>{"crates00.txt", "crates01.txt",
                                                        "crates05.txt", "crates07.txt"}));
    // The listed collection was in the run's own folder the whole time and still has its content.
    EXPECT_EQ(caisson::testing::ReadFile(dest + "/crates07.txt"),
              caisson::testing::Collection(1, 3));
}

TEST_F(EarlierRunFolder, PuttingAwayTakesOnlyTheFilesOfAnEarlierRun) {
    Names names = EarlierRunFiles(dir.path(), planned, {});
    for (const char* name :
         {"notes.txt", "crates77.txt", "crates03.txt", "crates04.txt", "crates05.txt"})
        names.push_back(name);
    Names putAway;
    // True means that the file has been dealt with, so the removal does not delete it. This
    // function moves nothing, which is why the same files can be listed again below to build the
    // expected paths.
    RemoveEarlierRunFiles(dir.path(), names, {}, [&putAway](const std::string& path) {
        putAway.push_back(path);
        return true;
    });
    Names expected;
    for (const std::string& name : EarlierRunFiles(dir.path(), planned, {}))
        expected.push_back(dir / name);
    EXPECT_EQ(putAway, expected);
}

// A file that cannot be removed ends the removal with the system's reason:
// in a folder the user may not write (in a child without root's rights,
// which would remove it anyway), and in a folder that has become a file.
TEST(EarlierRun, RemovingThatFailsSaysWhy) {
    for (bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "a read-only folder" : "a folder that became a file");
        TempDir dir;
        const std::string folder = dir / "out";
        if (readOnly) {
            // The file has to be created while the folder is still writable; write permission is
            // taken away right after.
            ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
            WriteFile(folder + "/crates05.txt", "x");
            ::chmod(folder.c_str(), 0555);
        } else {
            // With a regular file in the folder's place, the path through it fails with ENOTDIR
            // instead of EACCES.
            WriteFile(folder, "x");
        }
        ::chmod(dir.path().c_str(), 0755);
        // Rights are dropped in a child process because that cannot be undone, and the parent
        // still needs its own. The return type is spelled out since the lambda returns both
        // literals and strings.
        const std::string outcome =
            caisson::testing::TextFromChildWithFileLimit(RLIM_INFINITY, [&]() -> std::string {
                // Groups go before the user: once setuid has given up root, the process may no
                // longer change its groups. If any step fails, the text returned makes the
                // comparison below fail with a clear cause.
                if (::geteuid() == 0 &&
                    (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                    return "cannot drop root's rights";
                try {
                    RemoveEarlierRunFiles(folder, {"crates05.txt"}, {});
                } catch (const Exception& e) {
                    return std::string(e.what()) + ": " + e.Reason();
                }
                // Reached when nothing was thrown, so a removal that wrongly succeeds shows as
                // "removed" in the mismatch.
                return "removed";
            });
        EXPECT_EQ(outcome, "Cannot remove " + folder +
                               "/crates05.txt: " + SystemReason(readOnly ? EACCES : ENOTDIR));
        ::chmod(folder.c_str(), 0755);
        // Just the first case has a folder to list; in the second the path is a regular file.
        if (readOnly) {
            EXPECT_TRUE(FolderNames(folder).count("crates05.txt"));
        }
    }
}

// Up to three names are given in full. From the fourth on, an ellipsis stands for the rest while
// the number still counts them all, so four files read "4 files" with three names.
TEST(EarlierRun, WarningNamesHowManyAndTheFirstFew) {
    EXPECT_EQ(EarlierRunWarning("out", {"crates02.89y"}),
              "out holds 1 file of an earlier run that this run does not replace: crates02.89y");
    EXPECT_EQ(EarlierRunWarning("out", {"crates02.89y", "crates03.89y", "crates04.89y"}),
              "out holds 3 files of an earlier run that this run does not replace: "
              "crates02.89y, crates03.89y, crates04.89y");
    EXPECT_EQ(
        EarlierRunWarning("out", {"crates02.89y", "crates03.89y", "crates04.89y", "crates05.89y"}),
        "out holds 4 files of an earlier run that this run does not replace: "
        "crates02.89y, crates03.89y, crates04.89y, \u2026");
}

// As a sentence of a question: one full stop, or the ellipsis alone.
TEST(EarlierRun, QuestionEndsInOneFullStopOrTheEllipsisAlone) {
    const Names three = {"crates02.89y", "crates03.89y", "crates04.89y"};
    Names four = three;
    four.push_back("crates05.89y");
    // One and three names both fit in full, so the question is the warning plus a full stop. With
    // four the text already ends in the ellipsis and nothing is added.
    for (const Names& names : {Names{"crates02.89y"}, three})
        EXPECT_EQ(EarlierRunQuestion("out", names), EarlierRunWarning("out", names) + ".");
    EXPECT_EQ(EarlierRunQuestion("out", four),
              "out holds 4 files of an earlier run that this run does not replace: "
              "crates02.89y, crates03.89y, crates04.89y, \u2026");
}

// What the question offers: with a trash the files may be put in it; without
// one (or when it refused them) they are kept, deleted for good or the run
// cancelled, keeping them first. Each detail names the answers it offers.
TEST(EarlierRun, ChoicesOfferedWithAndWithoutATrash) {
    using A = EarlierRunAnswer;
    // The answers are compared in order as well as by content. Deleting for good is not offered
    // while there is a trash, and putting away is not offered again once the trash has refused.
    const struct {
        EarlierRunChoice choice;
        const char* detail;
        std::vector<A> answers;
    } cases[] = {
        {EarlierRunChoices(true),
         "Beside the new files they would be uploaded with them. Remove them (to the trash), "
         "keep them, or cancel and write nothing?",
         {A::PutAway, A::Keep, A::Cancel}},
        {EarlierRunChoices(false),
         "Beside the new files they would be uploaded with them. Keep them, delete them for good "
         "(they cannot be put back), or cancel and write nothing?",
         {A::Keep, A::Delete, A::Cancel}},
        {TrashRefusalChoices(true),
         "Nothing has been removed. Keep them, delete them for good (they cannot be put back), "
         "or cancel and write nothing?",
         {A::Keep, A::Delete, A::Cancel}},
        {TrashRefusalChoices(false),
         "The others are in the trash. Keep them, delete them for good (they cannot be put "
         "back), or cancel and write nothing?",
         {A::Keep, A::Delete, A::Cancel}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.choice.detail, c.detail);
        EXPECT_EQ(c.choice.answers, c.answers) << c.detail;
    }
    const std::pair<A, const char*> texts[] = {{A::PutAway, "Remove them"},
                                               {A::Keep, "Keep them"},
                                               {A::Delete, "Delete them for good"},
                                               {A::Cancel, "Cancel"}};
    for (const auto& [answer, text] : texts) EXPECT_EQ(AnswerText(answer), text);
}

TEST(EarlierRun, TrashRefusalSaysWhichFilesAndWhy) {
    const struct {
        // left is how many files the trash did not take, out of count. When the two are equal the
        // text speaks of the file or these files; otherwise it gives both numbers, as in "2 of the
        // 4 files".
        std::size_t left, count;
        const char* question;
    } cases[] = {
        {1, 1, "The trash cannot take the file: no room."},
        {4, 4, "The trash cannot take these files: no room."},
        {2, 4, "The trash cannot take 2 of the 4 files: no room."},
        {1, 4, "The trash cannot take 1 of the 4 files: no room."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrashRefusalQuestion(c.left, c.count, "no room"), c.question);
}

// A Make asks about them once planned, before it writes anything.
class MakeOverEarlierRun : public ::testing::Test {
  protected:
    TempDir dir;
    TStringList report;
    MakeRequest request;
    Names asked;
    // The folder as it was when the question came, taken before the callback removes anything.
    std::set<std::string> atAsking;

    void SetUp() override {
        WriteFile(dir / "a.slc", caisson::testing::Collection(2, 3));
        ASSERT_EQ(::mkdir((dir / "out").c_str(), 0755), 0);
        // With a single entry the run plans crates00.txt, so both crates01 files are left over and
        // keep.txt is none of its business. The content "old" shows later whether a file was
        // rewritten.
        for (const char* name : {"crates00.txt", "crates01.txt", "crates01.89y", "keep.txt"})
            WriteFile(dir / ("out/" + std::string(name)), "old");
        request.entries = {dir / "a.slc"};
        request.folder = dir / "out";
    }
    // Installs the callback, so it has to be called before MakeFiles. goOn is what the run is
    // told, and remove decides whether the files are deleted first; the two are independent, which
    // allows keeping the files and going on.
    void Answer(bool goOn, bool remove) {
        request.earlierRun = [this, goOn, remove](const Names& names) {
            asked = names;
            atAsking = FolderNames(request.folder);
            if (remove) RemoveEarlierRunFiles(request.folder, names, request.entries);
            return goOn;
        };
    }
};

TEST_F(MakeOverEarlierRun, CancelWritesNothing) {
    Answer(false, false);
    const MakeRecord made = MakeFiles(request, report);
    EXPECT_EQ(asked, (Names{"crates01.89y", "crates01.txt"}));
    // A cancelled run is marked as such and is not complete. That crates00.txt still reads "old"
    // shows that the question comes before the first write.
    EXPECT_TRUE(made.cancelled);
    EXPECT_FALSE(made.complete);
    EXPECT_EQ(caisson::testing::ReadFile(dir / "out/crates00.txt"), "old");
    EXPECT_EQ(FolderNames(dir / "out"),
              (std::set<std::string>{"crates00.txt", "crates01.txt", "crates01.89y", "keep.txt"}));
}

TEST_F(MakeOverEarlierRun, RemovedOrKeptBeforeTheWrite) {
    Answer(true, true);
    EXPECT_TRUE(MakeFiles(request, report).complete);
    EXPECT_EQ(atAsking,
              (std::set<std::string>{"crates00.txt", "crates01.txt", "crates01.89y", "keep.txt"}));
    EXPECT_EQ(FolderNames(dir / "out"), (std::set<std::string>{"crates00.txt", "keep.txt"}));

    Answer(true, false);
    // Cleared because it still holds the names from the first run, which could hide that the
    // second one did not ask.
    asked.clear();
    WriteFile(dir / "out/crates07.9xy", "old");
    EXPECT_TRUE(MakeFiles(request, report).complete);
    // crates00.txt, written by the first run, is not asked about, as the second run replaces it.
    EXPECT_EQ(asked, Names{"crates07.9xy"});
    EXPECT_TRUE(FolderNames(dir / "out").count("crates07.9xy"));
}

TEST_F(MakeOverEarlierRun, NotAskedWhenThereAreNone) {
    // This answer would cancel the run if it were asked for, so a complete run proves that the
    // callback was not used.
    Answer(false, false);
    ::unlink((dir / "out/crates01.txt").c_str());
    ::unlink((dir / "out/crates01.89y").c_str());
    EXPECT_TRUE(MakeFiles(request, report).complete);
    EXPECT_TRUE(asked.empty());
}

TEST_F(MakeOverEarlierRun, ARemovalThatFailsEndsTheRunBeforeTheWrite) {
    // An exception from the callback does not leave MakeFiles. It ends the run and comes back in
    // the record, with message and reason joined by a colon.
    request.earlierRun = [](const Names&) -> bool { throw Exception("Cannot remove x", "why"); };
    const MakeRecord made = MakeFiles(request, report);
    EXPECT_FALSE(made.complete);
    EXPECT_EQ(made.ErrorText(), "Cannot remove x: why");
    EXPECT_EQ(caisson::testing::ReadFile(dir / "out/crates00.txt"), "old");
}

}  // namespace
}  // namespace caisson
