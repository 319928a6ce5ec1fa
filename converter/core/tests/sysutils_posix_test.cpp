#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "caisson/sysutils.h"
#include "close_behind.h"
#include "file_primitives.h"
#include "testing/file_size_limit.h"
#include "testing/files.h"
#include "testing/seed.h"
#include "testing/temporary_watch.h"

// Linux: path names, links, permissions, file-size limits and signals.
namespace caisson {
namespace {

using caisson::testing::FolderNames;
using caisson::testing::ReadFile;
using caisson::testing::TempDir;
using caisson::testing::TextFromChildWithFileLimit;
using caisson::testing::WriteFile;

TEST(PathNames, FollowTheRulesOfThisPlatform) {
    struct Case {
        const char* path;
        const char* fileName;  // ExtractFileName(path)
        const char* bat;       // ForceExtension(path, ".bat")
    };
    const Case cases[] = {
        {"/home/me/sets/first.slc", "first.slc", "/home/me/sets/first.bat"},
        {"first.slc", "first.slc", "first.bat"},
        {"out.BAT", "out.BAT", "out.bat"},
        {"out.tar.gz", "out.tar.gz", "out.tar.bat"},
        {"out", "out", "out.bat"},
        {"out.", "out.", "out.bat"},
        {"dir.old/out", "out", "dir.old/out.bat"},
        {"dir.old\\out", "dir.old\\out", "dir.bat"},
        {"c:first.slc", "c:first.slc", "c:first.bat"},
        {"/sets/", "", "/sets/.bat"},
        {"", "", ".bat"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(ForceExtension(c.path, ".bat"), c.bat) << c.path;
    }
}

TEST(PathNames, JoinPutsOneSeparatorBetween) {
    EXPECT_EQ(JoinPath("out", "crates00.txt"), "out/crates00.txt");
    EXPECT_EQ(JoinPath("out/", "crates00.txt"), "out//crates00.txt");
    EXPECT_EQ(JoinPath("/", "x"), "//x");
}

TEST(WriteWholeFile, ReplacingKeepsThePermissions) {
    TempDir dir;
    const std::string path = dir / "f.txt";
    WriteFile(path, std::string(5000, 'x'));
    ::chmod(path.c_str(), 0640);
    WriteWholeFile(path, "short");
    EXPECT_EQ(ReadFile(path), "short");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// What a folder holds, recursively: each name with its kind, a link's
// target and a file's bytes.
std::map<std::string, std::string> Listing(const std::string& folder) {
    std::map<std::string, std::string> listing;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().string().substr(folder.size() + 1);
        if (entry.is_symlink()) {
            listing[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            listing[name] = "folder";
        } else if (entry.is_fifo()) {
            listing[name] = "fifo";
        } else {
            listing[name] = "file " + ReadFile(entry.path().string());
        }
    }
    return listing;
}

// One rule for every output: a symbolic link (live, dangling, a chain) is
// written through, so the file the last link names is created or replaced
// and the links stay; what cannot be created, and an existing file that the
// user may not write, give the creation error and leave everything as it
// was. Each case runs in a child that, when the tests run as root, has
// dropped root's rights, so that permissions count.
TEST(WriteWholeFile, WritesThroughLinksAndRespectsPermissions) {
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        const char* path;     // written, in the case's folder
        const char* written;  // the file that gets the new bytes; nullptr: EFCreateError
    };
    // clang-format off
    const Case cases[] = {
        {"a file",                        "file.txt",       "file.txt"},
        {"a live link",                   "live",           "file.txt"},
        {"a chain of links",              "chain",          "file.txt"},
        {"a relative link in a folder",   "sub/up",         "file.txt"},
        {"a dangling link",               "dangling",       "new.txt"},
        {"a dangling chain",              "dangling-chain", "new.txt"},
        {"a new file",                    "sub/new.txt",    "sub/new.txt"},
        {"a link into a missing folder",  "into-missing",   nullptr},
        {"a read-only file",              "readonly.txt",   nullptr},
        {"a link to a read-only file",    "to-readonly",    nullptr},
        {"another user's file",           "others.txt",     root ? nullptr : "others.txt"},
        {"a link to a folder",            "to-folder",      nullptr},
        {"a loop of links",               "loop-a",         nullptr},
        {"in a folder without write access", "closed/file.txt", nullptr},
        {"a link to a special file",      "to-null",        nullptr},
        {"a FIFO",                        "fifo",           nullptr},
        {"a link to a FIFO",              "to-fifo",        nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string d = dir / "d";
        ::mkdir(d.c_str(), 0777);
        ::mkdir((d + "/sub").c_str(), 0777);
        ::mkdir((d + "/closed").c_str(), 0777);
        for (const char* name : {"file.txt", "readonly.txt", "others.txt", "closed/file.txt"}) {
            WriteFile(d + "/" + name, "old");
        }
        const std::pair<const char*, const char*> links[] = {
            {"live", "file.txt"},
            {"chain", "live"},
            {"sub/up", "../file.txt"},
            {"dangling", "new.txt"},
            {"dangling-chain", "dangling"},
            {"into-missing", "missing/new.txt"},
            {"to-readonly", "readonly.txt"},
            {"to-folder", "sub"},
            {"loop-a", "loop-b"},
            {"loop-b", "loop-a"},
            {"to-null", "/dev/null"},
            {"to-fifo", "fifo"},
        };
        for (const auto& [link, target] : links) ::symlink(target, (d + "/" + link).c_str());
        ::mkfifo((d + "/fifo").c_str(), 0666);
        ::chmod((d + "/fifo").c_str(), 0666);
        ::chmod(dir.path().c_str(), 0755);
        ::chmod(d.c_str(), 0777);
        ::chmod((d + "/sub").c_str(), 0777);
        ::chmod((d + "/file.txt").c_str(), 0666);
        ::chmod((d + "/closed/file.txt").c_str(), 0666);
        ::chmod((d + "/readonly.txt").c_str(), 0444);
        ::chmod((d + "/others.txt").c_str(), 0644);
        ::chmod((d + "/closed").c_str(), 0555);
        auto expected = Listing(d);

        const std::string outcome = TextFromChildWithFileLimit(RLIM_INFINITY, [&]() -> std::string {
            if (root &&
                (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                return "cannot drop root's rights";
            }
            try {
                WriteWholeFile(d + "/" + c.path, "new");
            } catch (const EFCreateError& error) {
                return error.what();
            }
            return "written";
        });
        ::chmod((d + "/closed").c_str(), 0755);

        if (c.written != nullptr) {
            EXPECT_EQ(outcome, "written");
            expected[c.written] = "file new";
        } else {
            EXPECT_EQ(outcome, "Impossible de créer le fichier " + d + "/" + c.path);
        }
        EXPECT_EQ(Listing(d), expected);
    }
}

TEST(WriteWholeFile, WriteFailurePartWayKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir / "f.txt";
    WriteFile(path, "old content");
    const std::string outcome = TextFromChildWithFileLimit(4096, [&]() -> std::string {
        InstallSignalHandling();
        try {
            WriteWholeFile(path, std::string(10000, 'n'));
        } catch (const EWriteError& error) {
            return error.what();
        }
        return "no error";
    });
    EXPECT_EQ(outcome, "Erreur d'écriture dans le flux");
    EXPECT_EQ(ReadFile(path), "old content");
    EXPECT_EQ(FolderNames(dir.path()), std::set<std::string>{"f.txt"});
}

// The descriptors of this process whose file the system names file.
std::vector<int> DescriptorsOn(const std::string& file) {
    std::vector<int> fds;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(fd.path(), error).string() == file)
            fds.push_back(std::stoi(fd.path().filename().string()));
    }
    return fds;
}

// A close that fails may have lost bytes: the write fails and the old file
// stays. The temporary's descriptor is closed under it (EBADF), as a close
// on a full network file system fails; with nothing to write, the close is
// the first call that meets it.
TEST(WriteWholeFile, AFailedCloseKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir / "f.txt";
    WriteFile(path, "old content");
    g_afterTemporaryCreated = [](const std::string& temporary) {
        for (const int fd : DescriptorsOn(std::filesystem::weakly_canonical(temporary).string()))
            ::close(fd);
    };
    std::string outcome = "no error";
    try {
        WriteWholeFile(path, "");
    } catch (const EWriteError& error) {
        outcome = error.what();
    }
    g_afterTemporaryCreated = nullptr;
    EXPECT_EQ(outcome, "Erreur d'écriture dans le flux");
    EXPECT_EQ(ReadFile(path), "old content");
    EXPECT_EQ(FolderNames(dir.path()), std::set<std::string>{"f.txt"});
}

// The descriptors of this process open on path's file, no longer named:
// "path (deleted)" to the system.
std::size_t DescriptorsOnDeleted(const std::string& path) {
    return DescriptorsOn(std::filesystem::weakly_canonical(path).string() + " (deleted)").size();
}

// The file replaced stays open, no longer named, until the caller closes
// it: its blocks are freed then, outside the replacement. A new file
// replaces nothing and holds nothing.
TEST(PutInPlace, HoldsTheFileItReplacesUntilClosed) {
    TempDir dir;
    const std::string path = dir / "f.txt";
    PreparedFile first = PrepareWholeFile(path, "first");
    EXPECT_FALSE(PutInPlace(first).Held());

    PreparedFile second = PrepareWholeFile(path, "second");
    ReplacedFile replaced = PutInPlace(second);
    EXPECT_EQ(ReadFile(path), "second");
    ASSERT_TRUE(replaced.Held());
    EXPECT_EQ(DescriptorsOnDeleted(path), 1u);
    replaced.Close();
    EXPECT_FALSE(replaced.Held());
    EXPECT_EQ(DescriptorsOnDeleted(path), 0u);

    // Let go at once by a write of one file.
    WriteWholeFile(path, "third");
    EXPECT_EQ(ReadFile(path), "third");
    EXPECT_EQ(DescriptorsOnDeleted(path), 0u);
    EXPECT_EQ(FolderNames(dir.path()), std::set<std::string>{"f.txt"});
}

// With the process's descriptors half used, the file replaced is let go at
// once: the files held never take the descriptors a run needs. Run in a
// child with a low limit on its descriptors.
TEST(PutInPlace, HoldsNothingOnceHalfTheDescriptorsAreUsed) {
    TempDir dir;
    const std::string path = dir / "f.txt";
    WriteFile(path, "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 32;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(2);
        while (::open("/dev/null", O_RDONLY) < 20) {
        }
        PreparedFile file = PrepareWholeFile(path, "new");
        const ReplacedFile replaced = PutInPlace(file);
        ::_exit(!replaced.Held() && ReadFile(path) == "new" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A child that writes with the programs' signal handling until a
// termination signal ends it: each run stops it at a random moment (odd
// runs soon after a temporary file appears), lets the test look at the
// folder while it is stopped, then sends the run's signal and expects the
// child to end by it.
class WritingChild {
  public:
    WritingChild(const std::string& folder, useconds_t latest, useconds_t soonAfter)
        : watch_(folder, ".caisson-"), random_(seed), moment_(1000, latest), soon_(0, soonAfter) {}

    template <typename Write, typename Stopped>
    void Run(int run, const Write& write, const Stopped& stopped) {
        const int signal = std::array{SIGTERM, SIGINT, SIGHUP}[run % 3];
        SCOPED_TRACE(strsignal(signal));
        watch_.Drop();
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int sig : {SIGTERM, SIGINT, SIGHUP}) std::signal(sig, SIG_DFL);
            InstallSignalHandling();
            write();
        }
        if (run % 2 == 1 && watch_.Await(1000)) {
            ::usleep(soon_(random_));
        } else {
            ::usleep(moment_(random_));
        }
        ASSERT_EQ(::kill(pid, SIGSTOP), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(status));
        stopped();
        ::kill(pid, signal);
        ::kill(pid, SIGCONT);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
    }

    const std::uint32_t seed = caisson::testing::TestSeed();

  private:
    caisson::testing::TemporaryWatch watch_;
    std::minstd_rand random_;
    std::uniform_int_distribution<useconds_t> moment_;
    std::uniform_int_distribution<useconds_t> soon_;
};

// With the programs' signal handling, a termination signal that comes while
// a file is written removes the temporary file, and the process ends by that
// signal. Each child is stopped before the signal, to count those caught
// with a temporary file in place, which must be some; every other one is
// stopped soon after a temporary file appears.
TEST(InstallSignalHandling, ATerminationSignalRemovesTheTemporaryFile) {
    TempDir dir;
    const std::string bytes(4 << 20, 'x');
    WritingChild child(dir.path(), 40000, 100);
    SCOPED_TRACE(caisson::testing::SeedSetting(child.seed));
    int caughtWriting = 0;
    for (int run = 0; run < 6 || (caughtWriting == 0 && run < 60); ++run) {
        child.Run(
            run,
            [&] {
                for (;;) WriteWholeFile(dir / "f.txt", bytes);
            },
            [&] {
                if (caisson::testing::HoldsTemporary(dir.path(), ".caisson-")) ++caughtWriting;
            });
        for (const std::string& name : FolderNames(dir.path())) EXPECT_EQ(name, "f.txt");
    }
    EXPECT_GT(caughtWriting, 0) << "no child was caught writing";
}

// Files prepared on several threads at once, as a run writes its level
// texts, the files they replace let go behind as the run lets them go: a
// termination signal removes every temporary file, those that another
// thread than the handler's is creating at that moment too. Each child is
// stopped first, to count those caught with more than one temporary file in
// place, which must be some.
TEST(InstallSignalHandling, ATerminationSignalRemovesTheTemporariesOfEveryThread) {
    TempDir dir;
    const std::string bytes(1 << 20, 'x');
    WritingChild child(dir.path(), 20000, 300);
    SCOPED_TRACE(caisson::testing::SeedSetting(child.seed));
    constexpr int kThreads = 4;
    int caughtSeveral = 0;
    for (int run = 0; run < 12 || (caughtSeveral == 0 && run < 90); ++run) {
        const auto writeOnThreads = [&] {
            CloseBehind replaced;
            const auto write = [&](int k) {
                const std::string path = dir / ("f" + std::to_string(k) + ".txt");
                for (;;) {
                    PreparedFile file = PrepareWholeFile(path, bytes);
                    replaced.Add(PutInPlace(file));
                }
            };
            for (int k = 1; k < kThreads; ++k) std::thread(write, k).detach();
            write(0);
        };
        child.Run(run, writeOnThreads, [&] {
            int temporaries = 0;
            for (const std::string& name : FolderNames(dir.path()))
                if (name.starts_with(".caisson-")) ++temporaries;
            if (temporaries > 1) ++caughtSeveral;
        });
        for (const std::string& name : FolderNames(dir.path()))
            EXPECT_FALSE(name.starts_with(".caisson-")) << "left behind: " << name;
    }
    EXPECT_GT(caughtSeveral, 0) << "no child was caught with several temporary files";
}

}  // namespace
}  // namespace caisson
