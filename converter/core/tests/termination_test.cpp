// A termination signal during a Make that runs calcwraps together: the
// running ones are ended, and no calcwrap starts after the handler has run,
// however long the program then takes to end.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "caisson/make.h"
#include "caisson/sysutils.h"
#include "testing/collections.h"
#include "testing/files.h"
#include "testing/run_program.h"

namespace caisson {
namespace {

using testing::Exists;
using testing::FolderNames;
using testing::TempDir;
using testing::WriteFile;

// The handler that InstallSignalHandling put in place, and the file whose
// appearance the stand-in waits for before it lets the program end.
struct sigaction g_installed {};
char g_awaited[4096];

// Runs the program's handler, then stays a while (async-signal-safe calls
// only): the program's end is decided, yet its other threads run on, as
// they may on a busy machine. A calcwrap started then shows in g_awaited.
extern "C" void HandleThenLinger(int signal) {
    g_installed.sa_handler(signal);
    for (int look = 0; look < 100 && ::access(g_awaited, F_OK) != 0; ++look) {
        const timespec pause{0, 10'000'000};
        ::nanosleep(&pause, nullptr);
    }
}

TEST(Termination, NoCalcwrapStartsAfterTheHandlerRan) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core";
    TempDir bin, sets, dest;
    // Each calcwrap tells its own id and its background child's, then waits
    // to be ended.
    WriteFile(bin / "calcwrap",
              "#!/bin/sh\nsleep 30 &\n"
              "echo \"$$ $!\" > \"pids-$4.new\" && mv \"pids-$4.new\" \"pids-$4\"\n"
              "wait\n");
    ::chmod((bin / "calcwrap").c_str(), 0755);
    MakeRequest request;
    for (const char* name : {"a.slc", "b.slc", "c.slc", "d.slc"}) {
        WriteFile(sets / name, testing::Collection(1, 2));
        request.entries.push_back(sets / name);
    }
    request.folder = dest.path();
    request.calcwrap = bin / "calcwrap";
    request.concurrentWraps = 2;
    const std::string awaited = dest / "pids-crates02";
    ASSERT_LT(awaited.size(), sizeof g_awaited);

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGTERM, SIG_DFL);
        InstallSignalHandling();
        std::memcpy(g_awaited, awaited.c_str(), awaited.size() + 1);
        struct sigaction lingering {};
        ::sigaction(SIGTERM, nullptr, &g_installed);
        lingering = g_installed;
        lingering.sa_handler = HandleThenLinger;
        ::sigaction(SIGTERM, &lingering, nullptr);
        TStringList report;
        MakeFiles(request, report);
        ::_exit(0);
    }
    bool started = false;
    for (int i = 0; i < 3000 && !started; ++i) {
        started = Exists(dest / "pids-crates00") && Exists(dest / "pids-crates01");
        if (!started) ::usleep(10'000);
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(started);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    for (const std::string& name : FolderNames(dest.path())) {
        if (!name.starts_with("pids-") || name.ends_with(".new")) continue;
        EXPECT_TRUE(name == "pids-crates00" || name == "pids-crates01")
            << name << ": started after the signal";
        const std::vector<pid_t> pids = testing::ReadPids(dest / name);
        for (pid_t child : pids) EXPECT_FALSE(testing::StillRuns(child)) << name << " " << child;
        if (!pids.empty()) ::kill(-pids[0], SIGKILL);
    }
}

}  // namespace
}  // namespace caisson
