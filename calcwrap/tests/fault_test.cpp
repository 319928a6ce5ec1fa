// Nothing is lost: a failed run leaves no new or emptied file and never
// damages an existing output file; a successful run replaces it whole.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "calcwrap/image.h"
#include "support.h"

namespace calcwrap {
namespace {

namespace fs = std::filesystem;
using caisson::testing::ReadBytes;
using caisson::testing::WriteBytes;
using test::run_calcwrap_program;

const std::vector<std::uint8_t> PRECIOUS = {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's', '\n'};
constexpr mode_t PRECIOUS_MODE = 0640;

mode_t mode_of(const fs::path& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

std::vector<std::uint8_t> image_of(const std::vector<std::uint8_t>& payload,
                                   std::string_view name) {
    std::uint32_t image_size = 0;
    return build_variable_image(0, std::nullopt, name, "DAT",
                                static_cast<std::uint32_t>(payload.size()), payload.data(),
                                image_size)
        .value();
}

// A harness, or the shell that started the tests, may ignore or block
// signals; the program under test must not inherit that, or a file-size limit
// or a termination signal would test the harness instead of the program.
TEST(ProgramRunner, StartsProgramsWithAShellsSignalDispositions) {
    const int touched[] = {SIGXFSZ, SIGPIPE, SIGINT, SIGHUP, SIGTERM};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction saved[std::size(touched)] = {};
    for (std::size_t i = 0; i < std::size(touched); ++i) {
        sigaction(touched[i], &ignore, &saved[i]);
    }
    sigset_t blocked, saved_mask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigprocmask(SIG_BLOCK, &blocked, &saved_mask);

    caisson::testing::TempDir dir;
    const caisson::testing::ProgramResult result =
        caisson::testing::RunProgram("/bin/cat", {"/proc/self/status"}, dir.path());

    sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
    for (std::size_t i = 0; i < std::size(touched); ++i) {
        sigaction(touched[i], &saved[i], nullptr);
    }
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("\nSigBlk:\t0000000000000000\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\nSigIgn:\t0000000000000000\n"), std::string::npos) << result.out;
}

class NothingLost : public testing::Test {
  protected:
    void SetUp() override {
        WriteBytes(dir_ / "in.txt", std::vector<std::uint8_t>(4000, 'x'));
        WriteBytes(dir_ / "big.bin", std::vector<std::uint8_t>(MAX_USER_DATA_SIZE + 1, 0));
        fs::create_directory(dir_ / "sub");
        ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    }

    fs::path path(const std::string& name) const { return dir_ / name; }

    caisson::testing::TempDir dir_;
};

TEST_F(NothingLost, FailedRunLeavesOutfileAsItWas) {
    struct Case {
        std::vector<std::string> args;
        std::optional<rlim_t> file_size_limit;
        std::string err;  // after the banner
    };
    // clang-format off
    const Case cases[] = {
        // The write fails at once or part-way under a file-size limit.
        {{"-89", "DAT", "in.txt", "out"},      0,            "ERROR: cannot write 4096 bytes to outputfile to out.89y\n"},
        {{"-89", "DAT", "in.txt", "out"},      1000,         "ERROR: cannot write 4096 bytes to outputfile to out.89y\n"},
        {{"-89", "DAT", "in.txt", "out"},      4095,         "ERROR: cannot write 4096 bytes to outputfile to out.89y\n"},
        {{"-89", "DAT", "big.bin", "out"},     std::nullopt, "ERROR: length (65513) exceeds max. user data size (65512)\n"},
        {{"-89", "DAT", "sub", "out"},         std::nullopt, "ERROR: inputfile sub is not a regular file\n"},
        {{"-89", "DAT", "fifo", "out"},        std::nullopt, "ERROR: inputfile fifo is not a regular file\n"},
        {{"-89", "DAT", "missing", "out"},     std::nullopt, "ERROR: cannot open inputfile missing\n"},
        {{"-89", "DATA", "in.txt", "out"},     std::nullopt, "ERROR: invalid extension (DATA)\n"},
        {{"-89", "DAT", "in.txt", "out", "-"}, std::nullopt, "ERROR: invalid option -"},
    };
    // clang-format on
    for (const bool existing : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (existing ? "existing " : "new ") << c.args[2]
                                            << " limit " << c.file_size_limit.value_or(-1));
            if (existing) {
                WriteBytes(path("out.89y"), PRECIOUS);
                fs::permissions(path("out.89y"), fs::perms(PRECIOUS_MODE));
            }
            const std::vector<std::string> before = caisson::testing::ListFolder(dir_.path());
            const caisson::testing::ProgramResult result =
                run_calcwrap_program(c.args, dir_.path(), {.fileSizeLimit = c.file_size_limit});
            EXPECT_EQ(result.err, test::banner() + c.err);
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(caisson::testing::ListFolder(dir_.path()), before);
            if (existing) {
                EXPECT_EQ(ReadBytes(path("out.89y")), PRECIOUS);
                EXPECT_EQ(mode_of(path("out.89y")), PRECIOUS_MODE);
            }
        }
    }
}

TEST_F(NothingLost, SuccessReplacesOutfileWhole) {
    // Longer than the new image, so a leftover tail would show.
    WriteBytes(path("out.89y"), std::vector<std::uint8_t>(9000, 'o'));
    fs::permissions(path("out.89y"), fs::perms(0604));
    const caisson::testing::ProgramResult result =
        run_calcwrap_program({"-89", "DAT", "in.txt", "out"}, dir_.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(ReadBytes(path("out.89y")), image_of(ReadBytes(path("in.txt")), "out"));
    EXPECT_EQ(mode_of(path("out.89y")), 0604u);
    EXPECT_EQ(caisson::testing::ListFolder(dir_.path()),
              (std::vector<std::string>{"big.bin", "fifo", "in.txt", "out.89y", "sub/"}));
}

TEST_F(NothingLost, NewOutfileFollowsUmask) {
    const mode_t mask = umask(0);
    umask(mask);
    const caisson::testing::ProgramResult result =
        run_calcwrap_program({"-89", "DAT", "in.txt", "out"}, dir_.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(mode_of(path("out.89y")), 0666 & ~mask);
}

// What a folder holds, link targets and modes included.
struct Snapshot {
    std::map<std::string, std::string> entries;  // name -> kind, mode and content or target
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const fs::path& folder) {
    Snapshot taken;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().lexically_relative(folder).string();
        std::string& what = taken.entries[name];
        if (entry.is_symlink()) {
            what = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            what = "folder " + std::to_string(mode_of(entry.path()));
        } else {
            const std::vector<std::uint8_t> bytes = ReadBytes(entry.path());
            what = "file " + std::to_string(mode_of(entry.path())) + " " +
                   std::string(bytes.begin(), bytes.end());
        }
    }
    return taken;
}

// Gives what the test made to the user an unprivileged run has, when the
// tests run as root; otherwise everything is the test user's already.
void give_away(const fs::path& path) {
    if (geteuid() == 0) {
        ASSERT_EQ(lchown(path.c_str(), caisson::testing::UNPRIVILEGED_ID,
                         caisson::testing::UNPRIVILEGED_ID),
                  0)
            << path;
    }
}

// One rule for every output path: a symbolic link (a chain of them, a
// dangling one) is written through to the file it finally names, and the link
// stays; when that file cannot be created, or exists and may not be written,
// nothing changes. Runs without root's rights, so that permissions apply.
TEST(OutputRule, LinksAreWrittenThroughAndPermissionsHold) {
    struct Link {
        std::string name, target;
    };
    struct Case {
        const char* what;
        std::vector<Link> links;
        std::vector<std::string> read_only;  // existing files and folders
        std::string name;                    // the output name argument
        std::string written;                 // the file that gets the image; empty: refused
    };
    // clang-format off
    const Case cases[] = {
        {"plain new file",           {},                                                  {},              "out",    "out.89y"},
        {"live link",                {{"out.89y", "sub/old.89y"}},                        {},              "out",    "sub/old.89y"},
        {"dangling link",            {{"out.89y", "sub/new.89y"}},                        {},              "out",    "sub/new.89y"},
        {"chain, relative hops",     {{"out.89y", "sub/hop"}, {"sub/hop", "../sub/new.89y"}}, {},          "out",    "sub/new.89y"},
        {"absolute link",            {{"out.89y", "@/sub/old.89y"}},                      {},              "out",    "sub/old.89y"},
        {"link to a missing folder", {{"out.89y", "missing/out.89y"}},                    {},              "out",    ""},
        {"link to a folder",         {{"out.89y", "sub"}},                                {},              "out",    ""},
        {"link loop",                {{"out.89y", "loop.89y"}, {"loop.89y", "out.89y"}},  {},              "out",    ""},
        {"read-only existing file",  {},                                                  {"sub/old.89y"}, "sub/old", ""},
        {"link to a read-only file", {{"out.89y", "sub/old.89y"}},                        {"sub/old.89y"}, "out",    ""},
        {"read-only folder",         {},                                                  {"sub"},         "sub/out", ""},
        {"dangling link into a read-only folder", {{"out.89y", "sub/new.89y"}},           {"sub"},         "out",    ""},
    };
    // clang-format on
    caisson::testing::TempDir dir;
    fs::permissions(dir.path(), fs::perms(0755));  // an unprivileged run can reach its case
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir / ("case" + std::to_string(number++));
        fs::create_directories(folder / "sub");
        WriteBytes(folder / "in.txt", {'i', 'n'});
        WriteBytes(folder / "sub/old.89y", PRECIOUS);
        fs::permissions(folder / "sub/old.89y", fs::perms(PRECIOUS_MODE));
        for (const Link& link : c.links) {
            const std::string target = link.target.starts_with('@')
                                           ? (folder / link.target.substr(2)).string()
                                           : link.target;
            fs::create_symlink(target, folder / link.name);
        }
        for (const auto& entry : fs::recursive_directory_iterator(folder)) give_away(entry.path());
        give_away(folder);
        for (const std::string& name : c.read_only) {
            fs::permissions(folder / name,
                            fs::perms(fs::is_directory(folder / name) ? 0555 : 0444));
        }

        const Snapshot before = snapshot(folder);
        const caisson::testing::ProgramResult result = test::run_calcwrap_program(
            {"-89", "DAT", "in.txt", c.name}, folder, {.dropRoot = true});
        Snapshot after = snapshot(folder);
        if (c.written.empty()) {
            EXPECT_EQ(result.err,
                      test::banner() + "ERROR: cannot open outputfile " + c.name + ".89y\n");
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(result.err, test::banner() + "98 bytes written to " + c.name + ".89y\n");
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(ReadBytes(folder / c.written), image_of({'i', 'n'}, c.name));
        // Only the file written has changed; every link is as it was.
        after.entries.erase(c.written);
        Snapshot expected = before;
        expected.entries.erase(c.written);
        EXPECT_EQ(after, expected);
    }
}

bool holds_temporary(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".calcwrap-")) return true;
    }
    return false;
}

// Waits until a temporary file is created in the folder `watch` watches, at
// most `timeout_ms`; earlier events are dropped first.
void drop_events(int watch) {
    alignas(inotify_event) char buffer[4096];
    while (read(watch, buffer, sizeof buffer) > 0) {
    }
}

void await_temporary(int watch, int timeout_ms) {
    alignas(inotify_event) char buffer[4096];
    pollfd ready{watch, POLLIN, 0};
    while (poll(&ready, 1, timeout_ms) > 0) {
        const ssize_t got = read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && std::string_view(event->name).starts_with(".calcwrap-")) return;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// SIGTERM, SIGINT or SIGHUP at a random moment of a run, many runs over:
// the run ends by that signal, no temporary file stays, and the output is the
// old file or the complete new one. Each run is stopped at its moment first,
// to count the runs caught with their temporary file in place; every other
// run is stopped soon after its temporary file appears, so that many are.
TEST(Termination, RemovesTheTemporaryAndEndsByTheSignal) {
    using Clock = std::chrono::steady_clock;
    using std::chrono::microseconds;
    caisson::testing::TempDir dir;
    std::vector<std::uint8_t> payload(MAX_USER_DATA_SIZE);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
    WriteBytes(dir / "in.bin", payload);
    WriteBytes(dir / "out.89y", PRECIOUS);
    const std::vector<std::uint8_t> complete = image_of(payload, "out");
    const std::vector<std::string> args = {"-89", "DAT", "in.bin", "out"};
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0);

    const Clock::time_point start = Clock::now();
    ASSERT_EQ(test::run_calcwrap_program(args, dir.path()).status, 0);
    const auto one_run = std::chrono::duration_cast<microseconds>(Clock::now() - start);
    WriteBytes(dir / "out.89y", PRECIOUS);

    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    std::mt19937 random(8);
    std::uniform_int_distribution<long> moment(0, one_run.count());
    std::uniform_int_distribution<long> soon(0, 100);
    int runs = 0, caught_writing = 0;
    // About 1.5 s; longer only on a machine so busy that no run has been
    // caught writing yet.
    const auto enough = [&] {
        const auto spent = Clock::now() - start;
        return caught_writing >= 30 || spent > std::chrono::seconds(20) ||
               (spent > std::chrono::milliseconds(1500) && caught_writing > 0);
    };
    while (!enough()) {
        const int sig = signals[runs % std::size(signals)];
        const bool at_temporary = runs++ % 2 == 1;
        drop_events(watch);
        const pid_t pid =
            caisson::testing::StartProgram(test::calcwrap_program(), args, dir.path());
        if (at_temporary) {
            await_temporary(watch, static_cast<int>(one_run.count() / 1000) + 100);
            std::this_thread::sleep_for(microseconds(soon(random)));
        } else {
            std::this_thread::sleep_for(microseconds(moment(random)));
        }
        ASSERT_EQ(kill(pid, SIGSTOP), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
        if (WIFSTOPPED(status)) {
            if (holds_temporary(dir.path())) ++caught_writing;
            kill(pid, sig);
            kill(pid, SIGCONT);
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
                << "signal " << sig << ", status " << caisson::testing::StatusOf(status);
        } else {
            EXPECT_EQ(caisson::testing::StatusOf(status), 0);
        }
        EXPECT_FALSE(holds_temporary(dir.path())) << "signal " << sig << " in run " << runs;
        const std::vector<std::uint8_t> output = ReadBytes(dir / "out.89y");
        EXPECT_TRUE(output == PRECIOUS || output == complete) << "run " << runs;
        if (testing::Test::HasFailure()) break;
    }
    close(watch);
    EXPECT_GT(caught_writing, 0) << "no run of " << runs << " was caught writing";
    RecordProperty("runs", runs);
    RecordProperty("caught_writing", caught_writing);
}

// A termination signal ignored when calcwrap starts (nohup, a background
// job) stays ignored: the run goes on to its end.
TEST(Termination, InheritedIgnoreIsKept) {
    caisson::testing::TempDir dir;
    WriteBytes(dir / "in.bin", std::vector<std::uint8_t>(MAX_USER_DATA_SIZE, 'x'));
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        drop_events(watch);
        const pid_t pid = caisson::testing::StartProgram(test::calcwrap_program(),
                                                         {"-89", "DAT", "in.bin", "out"},
                                                         dir.path(), {.ignoredSignals = {sig}});
        await_temporary(watch, 1000);
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_EQ(caisson::testing::StatusOf(status), 0) << "signal " << sig;
        EXPECT_EQ(ReadBytes(dir / "out.89y").size(), MAX_USER_DATA_SIZE + IMAGE_OVERHEAD);
        fs::remove(dir / "out.89y");
    }
    close(watch);
}

// Standard error goes to a reader that leaves after the banner, as with
// `calcwrap ... 2>&1 | head -c1`, on every path that has a message to give
// while the temporary file exists. The message is lost; the run still ends
// as it would have, with its status and no temporary left. The pipe is
// filled up to the banner, so that the message can only be written after
// the reader has gone.
TEST_F(NothingLost, VanishedErrorReaderLeavesNoTemporary) {
    struct Case {
        std::vector<std::string> args;
        std::optional<rlim_t> file_size_limit;
        int status;
    };
    // clang-format off
    const Case cases[] = {
        {{"-89", "DAT", "sub", "out"},            std::nullopt, 1},  // not a regular file
        {{"-89", "DAT", "fifo", "out"},           std::nullopt, 1},
        {{"-89", "DAT", "big.bin", "out"},        std::nullopt, 1},  // too long
        {{"-89", "DAT", "/proc/self/mem", "out"}, std::nullopt, 1},  // cannot read
        {{"-89", "DAT", "in.txt", "out"},         1000,         1},  // cannot write
        {{"-89", "DAT", "in.txt", "out"},         std::nullopt, 0},  // written
    };
    // clang-format on
    const std::string banner = test::banner();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.args[2] << " limit " << c.file_size_limit.value_or(-1));
        WriteBytes(path("out.89y"), PRECIOUS);
        const std::vector<std::string> before = caisson::testing::ListFolder(dir_.path());

        int err[2];
        ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
        const int capacity = fcntl(err[1], F_GETPIPE_SZ);
        ASSERT_GT(capacity, static_cast<int>(banner.size()));
        const std::string filler(static_cast<std::size_t>(capacity) - banner.size(), 'f');
        ASSERT_EQ(write(err[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
        const pid_t pid =
            caisson::testing::StartProgram(test::calcwrap_program(), c.args, dir_.path(),
                                           {.fileSizeLimit = c.file_size_limit}, -1, err[1]);
        close(err[1]);
        // The banner is in once the pipe holds all it can.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int queued = 0; queued < capacity;) {
            ASSERT_EQ(ioctl(err[0], FIONREAD, &queued), 0);
            ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "no banner";
            if (queued < capacity) std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        close(err[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);

        EXPECT_EQ(caisson::testing::StatusOf(status), c.status);
        EXPECT_FALSE(holds_temporary(dir_.path()));
        if (c.status == 0) {
            EXPECT_EQ(ReadBytes(path("out.89y")), image_of(ReadBytes(path("in.txt")), "out"));
        } else {
            EXPECT_EQ(ReadBytes(path("out.89y")), PRECIOUS);
            EXPECT_EQ(caisson::testing::ListFolder(dir_.path()), before);
        }
        // Each case on its own: no leftover of this one counts against the next.
        for (const auto& entry : fs::directory_iterator(dir_.path())) {
            if (entry.path().filename().string().starts_with(".calcwrap-")) fs::remove(entry);
        }
    }
}

// The input is read whole before the output replaces it, so a file can be
// wrapped into itself.
TEST_F(NothingLost, InputMayBeTheOutfile) {
    WriteBytes(path("self.89y"), PRECIOUS);
    const caisson::testing::ProgramResult result =
        run_calcwrap_program({"-89", "DAT", "self.89y", "self"}, dir_.path());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, test::banner() + "105 bytes written to self.89y\n");
    EXPECT_EQ(ReadBytes(path("self.89y")), image_of(PRECIOUS, "self"));
}

}  // namespace
}  // namespace calcwrap
