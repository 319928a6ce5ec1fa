// One window per user, tried with real processes: a window started by the
// program (one_window_probe.cpp) and later starts of the program itself,
// each with the files of its command line, in a runtime folder of the test's
// own.

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLockFile>
#include <QTest>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/files.h"
#include "testing/run_program.h"

using caisson::testing::TempDir;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto Patience = std::chrono::seconds(20);

std::string Encoded(const std::string& path) {
    return QByteArray::fromStdString(path).toPercentEncoding("/").toStdString();
}

// What a start printed and how it ended.
struct Ended {
    int status = -1;  // -1: still running when the time was up (then killed)
    std::string out;
    std::string err;
};

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

// A running program whose standard output and error are read through pipes.
class Started {
  public:
    Started(const char* program, const std::vector<std::string>& args, const std::string& folder) {
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) std::abort();
        pid_ = caisson::testing::StartProgram(program, args, folder, {}, out[1], err[1]);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
        ::fcntl(out_, F_SETFL, O_NONBLOCK);
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    ~Started() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
        ::close(err_);
    }

    // The status once it has ended by itself, or nothing.
    std::optional<int> Status() {
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
        pid_ = 0;
        return caisson::testing::StatusOf(status);
    }

    // Waits for the end; a program still running after Patience is killed.
    Ended Wait() {
        Ended ended;
        const auto deadline = Clock::now() + Patience;
        std::optional<int> status;
        while (!(status = Status()) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ended.status = status.value_or(-1);
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        ::fcntl(out_, F_SETFL, 0);
        if (status) {
            ended.out = ReadAll(out_);
            ended.err = ReadAll(err_);
        }
        return ended;
    }

    // The next report of the probe's list (its lines up to "end"), or
    // nothing when none came in time.
    std::optional<std::string> NextList() {
        const auto deadline = Clock::now() + Patience;
        while (Clock::now() < deadline) {
            if (const std::size_t end = out_text_.find("end\n"); end != std::string::npos) {
                std::string list = out_text_.substr(0, end);
                out_text_.erase(0, end + 4);
                return list;
            }
            char buffer[4096];
            const ssize_t got = ::read(out_, buffer, sizeof buffer);
            if (got > 0)
                out_text_.append(buffer, static_cast<std::size_t>(got));
            else if (got == 0)
                return std::nullopt;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

  private:
    pid_t pid_ = 0;
    int out_ = -1;
    int err_ = -1;
    std::string out_text_;
};

// The probe's report against what it should say, both shown on failure.
void CompareList(const std::optional<std::string>& list, const std::string& expected) {
    const std::string got = list.value_or("(no list)");
    QVERIFY2(got == expected, ("\n" + got + "--- expected:\n" + expected).c_str());
}

std::string SocketIn(const TempDir& runtime) {
    return runtime.path() + "/caisson-window";
}

}  // namespace

class TestOneWindow : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        runtime_.emplace();
        settings_.emplace();
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime_->path()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(settings_->path()));
    }
    void cleanup() {
        runtime_.reset();
        settings_.reset();
    }

    void handsFilesToTheWindow();
    void staleSocketAndLock();
    void twoStartsAtOnce();

  private:
    std::optional<TempDir> runtime_;
    std::optional<TempDir> settings_;
};

// A second start hands its files to the window, made full against its own
// current folder, bytes unchanged, and ends at once saying nothing; the
// window lists them after its own and turns to the Files page. A start
// without files only brings the window to the front.
void TestOneWindow::handsFilesToTheWindow() {
    TempDir first, second;
    Started window(ONE_WINDOW_PROBE, {"mine.slc"}, first.path());
    // Not active yet: nothing has brought it to the front.
    CompareList(window.NextList(),
                "window\nfile " + Encoded(first.path() + "/mine.slc") + "\npage 0\nactive 0\n");

    const std::string odd = "caf\xE9\nline two.slc";  // not UTF-8, and a line break
    Ended handed = Started(CAISSON_PROGRAM,
                           {"one.slc", "./sub/two.slc", odd, "/abs/three.slc", "--", "-dash.slc"},
                           second.path())
                       .Wait();
    QCOMPARE(handed.status, 0);
    QCOMPARE(handed.out, std::string());
    QCOMPARE(handed.err, std::string());
    const std::string s = second.path();
    std::string expected = "file " + Encoded(first.path() + "/mine.slc") + "\n";
    for (const std::string& path : {s + "/one.slc", s + "/sub/two.slc", s + "/" + odd,
                                    std::string("/abs/three.slc"), s + "/-dash.slc"})
        expected += "file " + Encoded(path) + "\n";
    CompareList(window.NextList(), expected + "page 0\nactive 1\n");

    Ended bare = Started(CAISSON_PROGRAM, {}, second.path()).Wait();
    QCOMPARE(bare.status, 0);
    Ended again = Started(CAISSON_PROGRAM, {"four.slc"}, first.path()).Wait();
    QCOMPARE(again.status, 0);
    CompareList(window.NextList(),
                expected + "file " + Encoded(first.path() + "/four.slc") + "\npage 0\nactive 1\n");
    QVERIFY(!window.Status());  // still running
}

// A window that ended without cleaning up (killed) leaves its socket and
// lock file behind: the next start does not wait on them, opens its own
// window with its files, and removes both when it ends.
void TestOneWindow::staleSocketAndLock() {
    const std::string socketPath = SocketIn(*runtime_);
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    QVERIFY(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    ::close(stale);  // the file stays; nobody listens
    const pid_t locker = ::fork();
    if (locker == 0) {
        QLockFile lock(QString::fromStdString(socketPath + ".lock"));
        ::_exit(lock.tryLock(0) ? 0 : 1);  // ends holding it
    }
    int lockerStatus = 0;
    ::waitpid(locker, &lockerStatus, 0);
    QCOMPARE(caisson::testing::StatusOf(lockerStatus), 0);
    QVERIFY(caisson::testing::Exists(socketPath + ".lock"));

    TempDir folder;
    const auto started = Clock::now();
    const Ended ended = Started(START_PROBE, {"one.slc"}, folder.path()).Wait();
    QVERIFY2(ended.status == 0, ended.err.c_str());
    QVERIFY(ended.out.starts_with("file " + folder.path() + "/one.slc\n"));
    QVERIFY(Clock::now() - started < std::chrono::seconds(10));  // no wait for a lock
    QVERIFY(!caisson::testing::Exists(socketPath));
    QVERIFY(!caisson::testing::Exists(socketPath + ".lock"));
}

// Of two starts at the same moment, one becomes the window and the other
// hands it its file.
void TestOneWindow::twoStartsAtOnce() {
    TempDir folder;
    for (int round = 0; round < 3; ++round) {
        Started a(ONE_WINDOW_PROBE, {"a.slc"}, folder.path());
        Started b(ONE_WINDOW_PROBE, {"b.slc"}, folder.path());
        std::optional<int> aEnded, bEnded;
        const auto deadline = Clock::now() + Patience;
        while (!aEnded && !bEnded && Clock::now() < deadline) {
            aEnded = a.Status();
            bEnded = b.Status();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        QVERIFY2(aEnded.has_value() != bEnded.has_value(), "exactly one start ends");
        QCOMPARE(aEnded.value_or(bEnded.value_or(-1)), 0);
        Started& window = aEnded ? b : a;
        std::string list;
        while (
            !(list.find("a.slc") != std::string::npos && list.find("b.slc") != std::string::npos)) {
            const std::optional<std::string> next = window.NextList();
            QVERIFY2(next, list.c_str());
            list = *next;
        }
    }
}

QTEST_GUILESS_MAIN(TestOneWindow)
#include "test_one_window.moc"
