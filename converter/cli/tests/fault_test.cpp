// A level text or batch file that cannot be written ends caisson-cli with
// status 1 and the message; no file is damaged or left half-written. The
// program runs as a shell starts it: a file-size limit is met with every
// signal at its default, so the program's own handling is what is tested.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "caisson/batch.h"
#include "caisson/report.h"
#include "testing/collections.h"
#include "testing/files.h"
#include "testing/run_program.h"
#include "testing/seed.h"
#include "testing/temporary_watch.h"

namespace caisson {
namespace {

using caisson::testing::FolderNames;
using caisson::testing::NumberedLevels;
using caisson::testing::OldLevelText;
using caisson::testing::ProgramResult;
using caisson::testing::ReadFile;
using caisson::testing::TempDir;
using caisson::testing::WriteFile;
using Args = std::vector<std::string>;

const std::string kSmallText = "L\r\n#0\r\nE\r\n";  // the level text of small.slc
const std::string kOldBatch = "old batch\r\n";

std::string ReportLineOf(std::size_t fileNumber, std::int32_t levels, const char* name) {
    return ReportLine(fileNumber, levels, name) + "\n";
}

const std::string kCreate = "caisson-cli: Impossible de créer le fichier ";
const std::string kWrite = "caisson-cli: Erreur d'écriture dans le flux";

TEST(CaissonCliFaults, AWriteThatFailsEndsTheRunAndKeepsOldFiles) {
    const std::string small = "sets/small.slc", big = "sets/big.slc";  // big's text: 4 KB
    const std::string smallLine = ReportLineOf(0, 1, "small.slc");
    const std::string fullReport = smallLine + ReportLineOf(1, 1, "small.slc") +
                                   ReportLineOf(2, 1, "small.slc") + TotalLine(3) + "\n";
    struct Case {
        const char* name;
        const char* inTheWay;             // a folder made before the run, "" for none
        std::optional<rlim_t> fileLimit;  // bytes a file may grow to
        Args args;
        int converted;  // entries whose level text was written
        std::string out;
        std::string err;
    };
    // clang-format off
    const Case cases[] = {
        {"level text: a folder in its place", "out/crates01.txt", std::nullopt,
         {"-b", "crates.bat", "out", small, big, small},  1, smallLine,  kCreate + "out/crates01.txt: Is a directory\n"},
        {"level text: file-size limit",       "",                 1000,
         {"-b", "crates.bat", "out", small, big, small},  1, smallLine,  kWrite + ": File too large\n"},
        {"batch: missing folder",             "",                 std::nullopt,
         {"-b", "nowhere/crates.bat", "out", small, small, small}, 3, fullReport, kCreate + "nowhere/crates.bat: No such file or directory\n"},
        {"batch: through a regular file",     "",                 std::nullopt,
         {"-b", "sets/small.slc/crates", "out", small, small, small}, 3, fullReport, kCreate + "sets/small.slc/crates.bat: Not a directory\n"},
        {"batch: a folder in its place",      "taken.bat",        std::nullopt,
         {"-b", "taken", "out", small, small, small},     3, fullReport, kCreate + "taken.bat: Is a directory\n"},
        {"batch: file-size limit",            "",                 100,
         {"-b", "crates.bat", "out", small, small, small}, 3, fullReport, kWrite + ": File too large\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ::mkdir((dir / "sets").c_str(), 0755);
        ::mkdir((dir / "out").c_str(), 0755);
        WriteFile(dir / small, NumberedLevels(1));
        WriteFile(dir / big, NumberedLevels(500));
        WriteFile(dir / "crates.bat", kOldBatch);
        if (*c.inTheWay != '\0') ::mkdir((dir / c.inTheWay).c_str(), 0755);
        for (int i = 0; i < 3; ++i) {
            const std::string name = "out/crates0" + std::to_string(i) + ".txt";
            if (name != c.inTheWay) WriteFile(dir / name, OldLevelText(i));
        }

        const ProgramResult result =
            caisson::testing::RunProgram(CAISSON_CLI, c.args, dir.path(), "", c.fileLimit);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);

        // Nothing new beside the old files, no temporary file anywhere.
        std::set<std::string> top{"crates.bat", "out", "sets"};
        if (std::string(c.inTheWay) == "taken.bat") top.insert("taken.bat");
        EXPECT_EQ(FolderNames(dir.path()), top);
        EXPECT_EQ(FolderNames(dir / "sets"), (std::set<std::string>{"big.slc", "small.slc"}));
        EXPECT_EQ(FolderNames(dir / "out"),
                  (std::set<std::string>{"crates00.txt", "crates01.txt", "crates02.txt"}));
        EXPECT_EQ(ReadFile(dir / "crates.bat"), kOldBatch);
        for (int i = 0; i < 3; ++i) {
            const std::string name = "out/crates0" + std::to_string(i) + ".txt";
            if (name == c.inTheWay) continue;
            EXPECT_EQ(ReadFile(dir / name), i < c.converted ? kSmallText : OldLevelText(i)) << name;
        }
        if (*c.inTheWay != '\0') {
            EXPECT_TRUE(FolderNames(dir / c.inTheWay).empty());
        }
    }
}

// Some 60 KB of level text for each entry: most of a run is spent writing.
std::string LargeCollection() {
    std::string collection = "<LevelCollection>\n";
    for (int level = 0; collection.size() < 60000; ++level) {
        collection += "<Level Id=\"" + std::to_string(level) + "\">\n";
        for (int row = 0; row < 10; ++row) collection += "<L>" + std::string(200, '#') + "</L>\n";
        collection += "</Level>\n";
    }
    return collection + "</LevelCollection>\n";
}

// A termination signal at any moment of a run leaves no temporary file: the
// program removes the one it is writing and ends by the same signal. Each
// run is stopped at its moment first, to count the runs caught with a
// temporary file in place, which must be some; every other run is stopped
// soon after a temporary file appears, so that many are.
TEST(CaissonCliFaults, ATerminationSignalLeavesNoTemporaryFile) {
    using Clock = std::chrono::steady_clock;
    TempDir dir;
    ::mkdir((dir / "out").c_str(), 0755);
    WriteFile(dir / "c.slc", LargeCollection());
    Args args{"out"};
    args.insert(args.end(), 64, "c.slc");
    caisson::testing::TemporaryWatch watch(dir / "out", ".caisson-");

    const auto start = Clock::now();
    ASSERT_EQ(caisson::testing::RunProgram(CAISSON_CLI, args, dir.path()).status, 0);
    const auto runTime =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();

    const std::uint32_t seed = caisson::testing::TestSeed();
    SCOPED_TRACE(caisson::testing::SeedSetting(seed));
    std::minstd_rand random(seed);
    std::uniform_int_distribution<long> moment(0, runTime);
    std::uniform_int_distribution<long> soon(0, 100);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        int ended = 0, caughtWriting = 0;
        for (int run = 0; run < 10 || (caughtWriting == 0 && run < 200); ++run) {
            watch.Drop();
            const pid_t pid = caisson::testing::StartProgram(CAISSON_CLI, args, dir.path());
            if (run % 2 == 1 && watch.Await(static_cast<int>(runTime / 1000) + 100)) {
                ::usleep(static_cast<useconds_t>(soon(random)));
            } else {
                ::usleep(static_cast<useconds_t>(moment(random)));
            }
            ASSERT_EQ(::kill(pid, SIGSTOP), 0);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
            if (WIFSTOPPED(status)) {
                if (caisson::testing::HoldsTemporary(dir / "out", ".caisson-")) ++caughtWriting;
                ::kill(pid, signal);
                ::kill(pid, SIGCONT);
                ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            }
            if (caisson::testing::StatusOf(status) == 128 + signal) {
                ++ended;
            } else {
                // it was done before the signal
                EXPECT_EQ(caisson::testing::StatusOf(status), 0);
            }
            for (const std::string& name : FolderNames(dir / "out")) {
                ASSERT_EQ(name.find(".caisson-"), std::string::npos) << "left behind: " << name;
            }
        }
        EXPECT_GT(ended, 0);
        EXPECT_GT(caughtWriting, 0) << "no run was caught writing";
    }
}

// A stand-in for calcwrap, beside a copy of caisson-cli: each one started
// writes its own process id and its background child's into pids-cratesNN
// at once. crates00 and crates01 then wait to be ended; a later one waits a
// little, then writes its calculator file.
constexpr const char* kWaitingCalcwrap = R"(#!/bin/sh
sleep 30 &
echo "$$ $!" > "pids-$4.new" && mv "pids-$4.new" "pids-$4"
case $4 in
  crates00|crates01) wait ;;
esac
sleep 0.5
printf abcde > "$4.89y"
echo "5 bytes written to $4.89y" >&2
kill $!
)";

// A termination signal while calcwraps run together ends them, and no
// calcwrap starts after it: the workers whose calcwraps it ended must not
// start the next ones while caisson-cli ends. Nothing of a calcwrap is left
// running once caisson-cli has ended, and no calculator file appears
// afterwards.
TEST(CaissonCliFaults, NoCalcwrapStartsOrOutlivesATerminationSignal) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: one calcwrap at once";
    TempDir bin, dir;
    std::filesystem::copy_file(CAISSON_CLI, bin / "caisson-cli");
    ::chmod((bin / "caisson-cli").c_str(), 0755);
    WriteFile(bin / "calcwrap", kWaitingCalcwrap);
    ::chmod((bin / "calcwrap").c_str(), 0755);
    WriteFile(dir / "a.slc", NumberedLevels(1));
    Args args{"--wrap", "out"};
    args.insert(args.end(), 8, "a.slc");
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        std::filesystem::remove_all(dir / "out");
        ::mkdir((dir / "out").c_str(), 0755);
        const pid_t pid = caisson::testing::StartProgram(bin / "caisson-cli", args, dir.path());
        // Signalled once the second calcwrap has started.
        bool started = false;
        for (int i = 0; i < 3000 && !started; ++i) {
            started = caisson::testing::Exists(dir / "out/pids-crates00") &&
                      caisson::testing::Exists(dir / "out/pids-crates01");
            if (!started) ::usleep(10'000);
        }
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(started);
        EXPECT_EQ(caisson::testing::StatusOf(status), 128 + signal);
        // Long enough for a calcwrap that started late to write its file.
        ::usleep(1'000'000);
        std::set<std::string> calculatorFiles;
        for (const std::string& name : FolderNames(dir / "out")) {
            if (name.ends_with(".89y")) calculatorFiles.insert(name);
            if (!name.starts_with("pids-") || name.ends_with(".new")) continue;
            const std::vector<pid_t> pids = caisson::testing::ReadPids(dir / ("out/" + name));
            for (pid_t child : pids) EXPECT_FALSE(caisson::testing::StillRuns(child)) << name;
            if (!pids.empty()) ::kill(-pids[0], SIGKILL);
        }
        EXPECT_TRUE(calculatorFiles.empty()) << *calculatorFiles.begin();
    }
}

// caisson-cli killed outright runs no handler; each calcwrap it waits for is
// then asked to end by the system, so that a hung one does not stay for
// ever once its time limit is gone.
TEST(CaissonCliFaults, AHungCalcwrapEndsWithCaissonCliKilled) {
    TempDir bin, dir;
    std::filesystem::copy_file(CAISSON_CLI, bin / "caisson-cli");
    ::chmod((bin / "caisson-cli").c_str(), 0755);
    WriteFile(bin / "calcwrap",
              "#!/bin/sh\necho $$ > \"pids-$4.new\" && mv \"pids-$4.new\" \"pids-$4\"\n"
              "exec sleep 30\n");
    ::chmod((bin / "calcwrap").c_str(), 0755);
    WriteFile(dir / "a.slc", NumberedLevels(1));
    ::mkdir((dir / "out").c_str(), 0755);
    const pid_t pid =
        caisson::testing::StartProgram(bin / "caisson-cli", {"--wrap", "out", "a.slc"}, dir.path());
    for (int i = 0; i < 3000 && !caisson::testing::Exists(dir / "out/pids-crates00"); ++i)
        ::usleep(10'000);
    ::kill(pid, SIGKILL);
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    const std::vector<pid_t> pids = caisson::testing::ReadPids(dir / "out/pids-crates00");
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_FALSE(caisson::testing::StillRuns(pids[0]));
    ::kill(pids[0], SIGKILL);
}

// A termination signal ignored when caisson-cli starts (nohup, a background
// job) stays ignored: the run goes on to its end, every level text written.
TEST(CaissonCliFaults, AnInheritedIgnoredSignalStaysIgnored) {
    TempDir dir;
    ::mkdir((dir / "out").c_str(), 0755);
    WriteFile(dir / "c.slc", LargeCollection());
    Args args{"-b", "crates", "out"};
    args.insert(args.end(), 8, "c.slc");
    caisson::testing::TemporaryWatch watch(dir / "out", ".caisson-");
    for (int signal : {SIGHUP, SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        watch.Drop();
        const pid_t pid = caisson::testing::StartProgram(CAISSON_CLI, args, dir.path(),
                                                         {.ignoredSignals = {signal}});
        EXPECT_TRUE(watch.Await(5000));
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_EQ(caisson::testing::StatusOf(status), 0);
        EXPECT_EQ(FolderNames(dir / "out").size(), 8u);
        EXPECT_EQ(ReadFile(dir / "crates.bat").size(), 8 * (BatchLine(0).size() + 2));
        // an empty out/ for the next signal
        for (const std::string& name : FolderNames(dir / "out"))
            ::unlink((dir / ("out/" + name)).c_str());
        ::unlink((dir / "crates.bat").c_str());
    }
}

}  // namespace
}  // namespace caisson
