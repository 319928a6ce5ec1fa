#include "caisson/wrap.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "caisson/make.h"
#include "caisson/names.h"
#include "caisson/report.h"
#include "caisson/sysutils.h"
#include "child_group.h"
#include "testing/collections.h"
#include "testing/file_size_limit.h"
#include "testing/files.h"
#include "testing/run_program.h"

namespace caisson {
namespace {

using testing::Exists;
using testing::ReadFile;
using testing::ReadPids;
using testing::TempDir;
using testing::TextFromChildWithFileLimit;
using testing::WriteFile;
using Lines = std::vector<std::string>;

constexpr const char* kBanner =
    "\nCalcWrap v1.05 - Aldine Tools Suite v0.99.10\nAug  1 2001 00:58:30\n\n";

void WriteProgram(const std::string& path, const std::string& script) {
    WriteFile(path, script);
    ::chmod(path.c_str(), 0755);
}

// Shell lines of a stand-in for calcwrap that does its work: the calculator
// file ($4.89y, five bytes) and the line that reports it.
constexpr const char* kWrites =
    "printf abcde > \"$4.89y\"\necho \"5 bytes written to $4.89y\" >&2\n";

// Shell lines that write the ids of the script's process and of its last
// background child into the file pids, whole once it is there.
constexpr const char* kTellsPids = "echo \"$$ $!\" > pids.new && mv pids.new pids\n";

// Waits until path exists (a process that never writes it fails the test
// after a while).
bool AppearsIn(const std::string& path) {
    for (int i = 0; i < 3000 && !Exists(path); ++i) ::usleep(10'000);
    return Exists(path);
}

// Whether pid names a process that has not ended; a killed one gets a
// while to be gone.
bool StillRuns(pid_t pid) {
    return testing::StillRuns(pid, std::chrono::seconds(10));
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
    TempDir own, first, second, empty, folder;
    WriteProgram(second / "calcwrap", "#!/bin/sh\n");
    WriteFile(first / "calcwrap", "not executable\n");
    ::chmod((first / "calcwrap").c_str(), 0644);
    // A folder has the execute bit but is no program.
    ::mkdir((folder / "calcwrap").c_str(), 0755);
    const std::string path =
        first.path() + ":" + empty.path() + ":" + folder.path() + ":" + second.path();

    CalcwrapSearch search = FindCalcwrap(own.path(), path);
    EXPECT_EQ(search.program, second / "calcwrap");
    EXPECT_EQ(search.lookedIn.size(), 5u);

    WriteProgram(own / "calcwrap", "#!/bin/sh\n");
    search = FindCalcwrap(own.path(), path);
    EXPECT_EQ(search.program, own / "calcwrap");
    EXPECT_EQ(search.lookedIn, std::vector<std::string>{own.path()});

    search = FindCalcwrap(empty.path(), first.path());
    EXPECT_EQ(search.program, "");
    EXPECT_EQ(DescribeSearch(search), empty.path() + " and " + first.path());
    EXPECT_EQ(DescribeSearch(CalcwrapSearch{}), "nowhere (no program folder, PATH unset)");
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
                 "[ \"$4\" = crates03 ] && exit 1\n" +
                     std::string(kWrites) + "exit 0\n");
    WrapOutcome outcome = WrapLevelText(bin / "calcwrap", 2, dest.path());
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.message, "arg -89\narg DAT\narg crates02.txt\narg crates02\nin " +
                                   dest.path() + "\n5 bytes written to crates02.89y");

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

// An exit status of 0 is not enough: the calculator file must be there with
// the length that calcwrap reported.
TEST(Wrap, SucceedsOnlyWithTheCalculatorFileItReported) {
    struct Case {
        const char* name;
        std::string script;
        bool ok;
        std::string message;
    };
    const std::string reports = "echo \"5 bytes written to $4.89y\"\n";
    const std::string claim = "calcwrap reported 5 bytes written to crates04.89y, ";
    const Case cases[] = {
        {"file and report", kWrites, true, "5 bytes written to crates04.89y"},
        {"banner, file and report",
         "printf '\\nCalcWrap v1.05\\ndate\\n\\n'\n" + std::string(kWrites), true,
         "5 bytes written to crates04.89y"},
        {"nothing at all", "", false,
         "calcwrap ended with status 0 but did not report writing crates04.89y"},
        {"file, no report", "printf abcde > \"$4.89y\"\n", false,
         "calcwrap ended with status 0 but did not report writing crates04.89y"},
        {"report, no file", reports, false,
         "5 bytes written to crates04.89y\n" + claim + "but there is no such file"},
        {"shorter file", "printf abc > \"$4.89y\"\n" + reports, false,
         "5 bytes written to crates04.89y\n" + claim + "but the file has 3 bytes"},
        {"a folder for the file", "mkdir \"$4.89y\"\n" + reports, false,
         "5 bytes written to crates04.89y\n" + claim + "but there is no such file"},
        {"another file's report",
         "printf abcde > crates05.89y\necho '5 bytes written to crates05.89y'\n", false,
         "5 bytes written to crates05.89y\n"
         "calcwrap ended with status 0 but did not report writing crates04.89y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir bin, dest;
        WriteProgram(bin / "calcwrap", "#!/bin/sh\n" + c.script + "exit 0\n");
        const WrapOutcome outcome = WrapLevelText(bin / "calcwrap", 4, dest.path());
        EXPECT_EQ(outcome.ok, c.ok);
        EXPECT_EQ(outcome.message, c.message);
    }
}

// A calcwrap that fails without a word still gets a message that says how it
// ended.
TEST(Wrap, ASilentFailureSaysHowCalcwrapEnded) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"exit 3\n", "calcwrap failed on crates07.txt with status 3, saying nothing"},
        {"printf '\\nCalcWrap v1.05\\ndate\\n\\n'\nexit 1\n",
         "calcwrap failed on crates07.txt with status 1, saying nothing"},
        {"kill -KILL $$\n", "calcwrap ended by signal 9 (Killed) on crates07.txt"},
        {"exit 0\n", "calcwrap ended with status 0 but did not report writing crates07.89y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        TempDir bin, dest;
        WriteProgram(bin / "calcwrap", std::string("#!/bin/sh\n") + c.script);
        const WrapOutcome outcome = WrapLevelText(bin / "calcwrap", 7, dest.path());
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.message, c.message);
    }
}

// Only the first bytes of what calcwrap prints are kept; the rest is read
// (calcwrap never blocks on a full pipe) and dropped.
TEST(Wrap, KeepsOnlyTheFirstBytesOfTheOutput) {
    TempDir bin, dest;
    WriteProgram(bin / "calcwrap", "#!/bin/sh\nhead -c 1000000 /dev/zero | tr '\\0' x\necho\n" +
                                       std::string(kWrites));
    WrapOutcome outcome = WrapLevelText(bin / "calcwrap", 0, dest.path());
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message,
              std::string(kCalcwrapOutputBound, 'x') +
                  "\n(995937 more bytes of calcwrap's output left out)\n"
                  "calcwrap ended with status 0 but did not report writing crates00.89y");

    WriteProgram(bin / "calcwrap", "#!/bin/sh\n" + std::string(kWrites));
    WrapLimits limits;
    limits.outputBound = 12;
    outcome = WrapLevelText(bin / "calcwrap", 0, dest.path(), limits);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message,
              "5 bytes writ\n(20 more bytes of calcwrap's output left out)\n"
              "calcwrap ended with status 0 but did not report writing crates00.89y");
}

// calcwrap runs in a process group of its own; when its time runs out or the
// wrap is cancelled, the whole group is ended, also a calcwrap that ignores
// SIGTERM and whatever it started.
TEST(Wrap, EndsCalcwrapsGroupWhenTimeRunsOutOrOnCancel) {
    struct Case {
        const char* name;
        const char* script;
        bool cancel;
        const char* message;
    };
    const char* const timedOut = "calcwrap ran longer than 1500 ms on crates01.txt and was ended";
    const Case cases[] = {
        {"silent and hung", "sleep 60 &\n%sexec sleep 60\n", false, timedOut},
        {"printing without end", "sleep 60 &\n%sexec yes\n", false, nullptr},
        {"deaf to SIGTERM", "trap '' TERM\nsleep 60 &\n%swhile :; do sleep 1; done\n", false,
         timedOut},
        {"cancelled", "sleep 60 &\n%sexec sleep 60\n", true,
         "cancelled while calcwrap ran on crates01.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir bin, dest;
        WriteProgram(bin / "calcwrap", "#!/bin/sh\n" + Format(c.script, kTellsPids));
        std::atomic<bool> cancel{false};
        WrapLimits limits;
        limits.cancel = &cancel;
        if (!c.cancel) limits.timeLimit = std::chrono::milliseconds{1500};
        std::thread canceller;
        if (c.cancel) {
            canceller = std::thread([&] {
                AppearsIn(dest / "pids");
                cancel = true;
            });
        }
        const WrapOutcome outcome = WrapLevelText(bin / "calcwrap", 1, dest.path(), limits);
        if (canceller.joinable()) canceller.join();
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.timedOut, !c.cancel);
        EXPECT_EQ(outcome.cancelled, c.cancel);
        if (c.message != nullptr) {
            EXPECT_EQ(outcome.message, c.message);
        } else {
            EXPECT_LE(outcome.message.size(), kCalcwrapOutputBound + 200);
            EXPECT_NE(outcome.message.find(timedOut), std::string::npos);
        }
        ASSERT_TRUE(Exists(dest / "pids"));
        const std::vector<pid_t> pids = ReadPids(dest / "pids");
        ASSERT_EQ(pids.size(), 2u);
        for (pid_t pid : pids) EXPECT_FALSE(StillRuns(pid)) << pid;
        ::kill(-pids[0], SIGKILL);
    }

    // Cancelled before the start, calcwrap does not run.
    TempDir bin, dest;
    WriteProgram(bin / "calcwrap", "#!/bin/sh\ntouch ran\n");
    const std::atomic<bool> cancel{true};
    WrapLimits limits;
    limits.cancel = &cancel;
    const WrapOutcome outcome = WrapLevelText(bin / "calcwrap", 1, dest.path(), limits);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.message, "cancelled before calcwrap ran on crates01.txt");
    EXPECT_FALSE(Exists(dest / "ran"));
}

// The wrap is over when calcwrap ends: a child it left behind holding the
// pipe is not waited for, and is ended.
TEST(Wrap, StopsAtCalcwrapsEndNotAtThePipesEnd) {
    TempDir bin, dest;
    WriteProgram(bin / "calcwrap", "#!/bin/sh\n(sleep 30; echo late) &\n" +
                                       std::string(kTellsPids) + kWrites + "exit 0\n");
    const WrapOutcome outcome = WrapLevelText(bin / "calcwrap", 0, dest.path());
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.message, "5 bytes written to crates00.89y");
    const std::vector<pid_t> pids = ReadPids(dest / "pids");
    ASSERT_EQ(pids.size(), 2u);
    EXPECT_FALSE(StillRuns(pids[1]));
    ::kill(-pids[0], SIGKILL);
}

// calcwrap starts as from a shell, whatever state this process is in: its
// standard input /dev/null, not this process's; no signal ignored or
// blocked.
TEST(Wrap, CalcwrapStartsInACleanState) {
    TempDir dest;
    const std::string outcome = TextFromChildWithFileLimit(RLIM_INFINITY, [&] {
        int input[2];
        if (::pipe(input) != 0 || ::dup2(input[0], 0) < 0) return std::string("no pipe");
        if (::write(input[1], "from the test", 13) != 13) return std::string("no write");
        ::close(input[1]);
        for (int signal : {SIGPIPE, SIGXFSZ, SIGUSR1}) std::signal(signal, SIG_IGN);
        sigset_t blocked;
        ::sigemptyset(&blocked);
        ::sigaddset(&blocked, SIGUSR2);
        ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
        const WrapOutcome wrap = WrapLevelText(CAISSON_CALCWRAP_PROBE, 0, dest.path());
        return std::string(wrap.ok ? "ok\n" : "failed\n") + wrap.message;
    });
    EXPECT_EQ(outcome, "ok\n5 bytes written to crates00.89y");
}

// With the programs' signal handling, a wrap works when the program was
// started with SIGCHLD ignored (which would have the system reap calcwrap
// before its status is read).
TEST(Wrap, WorksWhenStartedWithSigchldIgnored) {
    TempDir bin, dest;
    WriteProgram(bin / "calcwrap", "#!/bin/sh\n" + std::string(kWrites));
    const std::string outcome = TextFromChildWithFileLimit(RLIM_INFINITY, [&] {
        std::signal(SIGCHLD, SIG_IGN);
        InstallSignalHandling();
        const WrapOutcome wrap = WrapLevelText(bin / "calcwrap", 3, dest.path());
        return std::string(wrap.ok ? "ok\n" : "failed\n") + wrap.message;
    });
    EXPECT_EQ(outcome, "ok\n5 bytes written to crates03.89y");
}

// A termination signal that ends the program during a wrap ends calcwrap's
// group too: nothing of it is left running.
TEST(Wrap, ATerminationSignalEndsCalcwrapsGroup) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir bin, dest;
        WriteProgram(bin / "calcwrap",
                     "#!/bin/sh\nsleep 60 &\n" + std::string(kTellsPids) + "wait\n");
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int sig : {SIGTERM, SIGINT, SIGHUP}) std::signal(sig, SIG_DFL);
            InstallSignalHandling();
            WrapLevelText(bin / "calcwrap", 0, dest.path());
            ::_exit(0);
        }
        const bool started = AppearsIn(dest / "pids");
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(started);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
        const std::vector<pid_t> pids = ReadPids(dest / "pids");
        ASSERT_EQ(pids.size(), 2u);
        for (pid_t child : pids) EXPECT_FALSE(StillRuns(child)) << child;
        ::kill(-pids[0], SIGKILL);
    }
}

// A Make over four collections into dest with calcwrap (the program at
// calcwrap), up to two calcwraps at once as caisson-cli runs them.
MakeRecord MakeWrappingTwoAtOnce(const TempDir& sets, const TempDir& dest,
                                 const std::string& calcwrap, TStrings& report) {
    MakeRequest request;
    for (const char* name : {"a.slc", "b.slc", "c.slc", "d.slc"}) {
        WriteFile(sets / name, testing::Collection(1, 2));
        request.entries.push_back(sets / name);
    }
    request.folder = dest.path();
    request.calcwrap = calcwrap;
    request.concurrentWraps = 2;
    return MakeFiles(request, report);
}

// Several calcwraps at once: each level text is wrapped once, and the report
// still follows the files' order, a failed one in its place. The first one
// waits for the second to start, so it fails when they run one by one.
TEST(Wrap, CalcwrapsRunTogetherReportInOrder) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core";
    TempDir bin, sets, dest;
    WriteProgram(bin / "calcwrap",
                 "#!/bin/sh\n"
                 ": > \"started-$4\"\n"
                 "if [ \"$4\" = crates00 ]; then\n"
                 "  i=0\n"
                 "  while [ ! -e started-crates01 ] && [ $i -lt 1000 ]; do\n"
                 "    sleep 0.01; i=$((i + 1))\n"
                 "  done\n"
                 "  [ -e started-crates01 ] || { echo 'ran alone' >&2; exit 1; }\n"
                 "fi\n"
                 "[ \"$4\" = crates02 ] && { echo 'no room' >&2; exit 1; }\n" +
                     std::string(kWrites));
    TStringList report;
    const MakeRecord made = MakeWrappingTwoAtOnce(sets, dest, bin / "calcwrap", report);
    ASSERT_EQ(made.wraps.size(), 4u);
    std::vector<bool> ok;
    for (const CalculatorFile& wrap : made.wraps) ok.push_back(wrap.outcome.ok);
    EXPECT_EQ(ok, (std::vector<bool>{true, true, false, true}));
    const Lines lines = report.lines();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(Lines(lines.begin() + 5, lines.end()),
              (Lines{"5 bytes written to crates00.89y", "5 bytes written to crates01.89y",
                     "no room", "5 bytes written to crates03.89y"}));
}

// A Make that is watched and can be cancelled (the window's) runs its
// calcwraps together too: each is announced before it starts, in file
// order, and one refused starts no later one; those made before it are
// reported. The first calcwrap waits for the second to start, so it fails
// when they run one by one.
TEST(Wrap, CalcwrapsRunTogetherAnnouncedInOrder) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core";
    TempDir bin, sets, dest;
    WriteProgram(bin / "calcwrap",
                 "#!/bin/sh\n"
                 ": > \"started-$4\"\n"
                 "if [ \"$4\" = crates00 ]; then\n"
                 "  i=0\n"
                 "  while [ ! -e started-crates01 ] && [ $i -lt 1000 ]; do\n"
                 "    sleep 0.01; i=$((i + 1))\n"
                 "  done\n"
                 "  [ -e started-crates01 ] || { echo 'ran alone' >&2; exit 1; }\n"
                 "fi\n" +
                     std::string(kWrites));
    MakeRequest request;
    for (const char* name : {"a.slc", "b.slc", "c.slc", "d.slc"}) {
        WriteFile(sets / name, testing::Collection(1, 2));
        request.entries.push_back(sets / name);
    }
    request.folder = dest.path();
    request.calcwrap = bin / "calcwrap";
    request.concurrentWraps = 2;
    const std::atomic<bool> cancel{false};
    request.cancel = &cancel;
    std::vector<std::size_t> announced;
    std::atomic<int> atOnce{0};
    bool overlapped = false;
    request.progress = [&](MakeStep step, std::size_t done, std::size_t) {
        if (step != MakeStep::Wrapping) return true;
        overlapped = overlapped || ++atOnce > 1;
        announced.push_back(done);
        --atOnce;
        return done < 3;
    };
    TStringList report;
    const MakeRecord made = MakeFiles(request, report);
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(announced, (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_TRUE(made.cancelled);
    ASSERT_EQ(made.wraps.size(), 3u);
    for (const CalculatorFile& wrap : made.wraps)
        EXPECT_TRUE(wrap.outcome.ok) << wrap.outcome.message;
    EXPECT_FALSE(Exists(dest / "started-crates03"));
    const Lines lines = report.lines();
    EXPECT_EQ(Lines(lines.begin() + 5, lines.end()),
              (Lines{"5 bytes written to crates00.89y", "5 bytes written to crates01.89y",
                     "5 bytes written to crates02.89y"}));
}

// A termination signal during a Make that runs calcwraps together ends every
// running calcwrap's group, not only the first.
TEST(Wrap, ATerminationSignalEndsEveryRunningCalcwrap) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core";
    TempDir bin, sets, dest;
    WriteProgram(bin / "calcwrap",
                 "#!/bin/sh\nsleep 60 &\n"
                 "echo \"$$ $!\" > \"pids-$4.new\" && mv \"pids-$4.new\" \"pids-$4\"\n"
                 "wait\n");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGTERM, SIG_DFL);
        InstallSignalHandling();
        TStringList report;
        MakeWrappingTwoAtOnce(sets, dest, bin / "calcwrap", report);
        ::_exit(0);
    }
    const bool started = AppearsIn(dest / "pids-crates00") && AppearsIn(dest / "pids-crates01");
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(started);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    for (const char* name : {"pids-crates00", "pids-crates01"}) {
        const std::vector<pid_t> pids = ReadPids(dest / name);
        ASSERT_EQ(pids.size(), 2u) << name;
        for (pid_t child : pids) EXPECT_FALSE(StillRuns(child)) << name << " " << child;
        ::kill(-pids[0], SIGKILL);
    }
}

// The handler knows the groups of the calcwraps running now only: after more
// calcwraps have come and gone than it has room for, a termination signal
// still ends the running one's group.
TEST(Wrap, ATerminationSignalEndsCalcwrapsGroupAfterManyWraps) {
    TempDir bin, dest;
    const std::size_t done = 2 * kMostChildGroups;
    const std::string last = LevelTextStem(done);
    WriteProgram(bin / "calcwrap", "#!/bin/sh\n[ \"$4\" = " + last + " ] || exit 0\nsleep 60 &\n" +
                                       std::string(kTellsPids) + "wait\n");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGTERM, SIG_DFL);
        InstallSignalHandling();
        for (std::size_t n = 0; n <= done; ++n) WrapLevelText(bin / "calcwrap", n, dest.path());
        ::_exit(0);
    }
    const bool started = AppearsIn(dest / "pids");
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(started);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    const std::vector<pid_t> pids = ReadPids(dest / "pids");
    ASSERT_EQ(pids.size(), 2u);
    for (pid_t child : pids) EXPECT_FALSE(StillRuns(child)) << child;
    ::kill(-pids[0], SIGKILL);
}

}  // namespace
}  // namespace caisson
