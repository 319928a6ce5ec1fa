// One window per user, tried with real processes: a window started by the
// program (one_window_probe.cpp) and later starts of the program itself,
// each with the files of its command line, in a runtime folder of the test's
// own.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

// The hand-over's message as a start sends it, in parts: the header, then
// each name with its length; all big-endian.
constexpr std::uint32_t Magic = 0x43534e31;

std::string Word(std::uint32_t value) {
    std::string word;
    for (int shift = 24; shift >= 0; shift -= 8)
        word.push_back(static_cast<char>((value >> shift) & 0xff));
    return word;
}

std::string Message(const std::vector<std::string>& names) {
    std::string message = Word(Magic) + Word(static_cast<std::uint32_t>(names.size()));
    for (const std::string& name : names)
        message += Word(static_cast<std::uint32_t>(name.size())) + name;
    return message;
}

// A connection to the socket at path, or -1.
int ConnectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

bool SendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t wrote = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (wrote <= 0) return false;
        sent += static_cast<std::size_t>(wrote);
    }
    return true;
}

// What the window answered on fd within wait: its byte, "hung up", or
// "silent" when it said nothing and kept the connection.
std::string AnswerOn(int fd, std::chrono::milliseconds wait) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return "silent";
    char answer = 0;
    const ssize_t got = ::recv(fd, &answer, 1, 0);
    return got == 1 ? std::string(1, answer) : "hung up";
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
    void handOverInSmallPieces();
    void refusedAtOnce_data();
    void refusedAtOnce();
    void nameLongerThanAPath();
    void anotherUserIsRefused();
    void unansweredHandOver_data();
    void unansweredHandOver();
    void socketGoesWhenTheWindowQuits();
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

// A hand-over that arrives in pieces of a few bytes, its fields cut
// anywhere, is taken whole; the longest name a path can have included.
void TestOneWindow::handOverInSmallPieces() {
    TempDir first;
    Started window(ONE_WINDOW_PROBE, {"mine.slc"}, first.path());
    QVERIFY(window.NextList());
    std::string longest = "/long/" + std::string(4095 - 6 - 4, 'n') + ".slc";
    const std::vector<std::string> names = {"/a.slc", longest, "/caf\xE9\n.slc", "/b.slc"};
    const std::string message = Message(names);
    const int fd = ConnectTo(SocketIn(*runtime_));
    QVERIFY(fd >= 0);
    std::size_t at = 0;
    for (std::size_t piece = 1; at < message.size(); piece = piece % 7 + 1) {
        const std::string part = message.substr(at, piece);
        QVERIFY(SendAll(fd, part));
        at += part.size();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    QCOMPARE(AnswerOn(fd, Patience), std::string("k"));
    ::close(fd);
    std::string expected = "file " + Encoded(first.path() + "/mine.slc") + "\n";
    for (const std::string& name : names) expected += "file " + Encoded(name) + "\n";
    CompareList(window.NextList(), expected + "page 0\nactive 1\n");
}

void TestOneWindow::refusedAtOnce_data() {
    QTest::addColumn<QByteArray>("header");  // all that is sent
    QTest::newRow("a name of 0x7ffffff0 bytes")
        << QByteArray::fromStdString(Word(Magic) + Word(1) + Word(0x7ffffff0));
    QTest::newRow("a name longer than a path")
        << QByteArray::fromStdString(Word(Magic) + Word(2) + Word(3) + "/a." + Word(4096));
    QTest::newRow("more names than a command line holds")
        << QByteArray::fromStdString(Word(Magic) + Word(0xffffffff));
    QTest::newRow("not a hand-over") << QByteArray("GET / HTTP/1.1\r\n");
}

// A peer that announces more than a start can send is hung up on as soon as
// it has said so, before it sends the rest; the window takes the next start
// as before.
void TestOneWindow::refusedAtOnce() {
    QFETCH(QByteArray, header);
    TempDir first;
    Started window(ONE_WINDOW_PROBE, {"mine.slc"}, first.path());
    QVERIFY(window.NextList());
    const int fd = ConnectTo(SocketIn(*runtime_));
    QVERIFY(fd >= 0);
    QVERIFY(SendAll(fd, header.toStdString()));
    QCOMPARE(AnswerOn(fd, std::chrono::seconds(5)), std::string("hung up"));
    ::close(fd);

    QCOMPARE(Started(CAISSON_PROGRAM, {"next.slc"}, first.path()).Wait().status, 0);
    CompareList(window.NextList(), "file " + Encoded(first.path() + "/mine.slc") + "\nfile " +
                                       Encoded(first.path() + "/next.slc") +
                                       "\npage 0\nactive 1\n");
}

// A start with a name that no path can be does not send what the window
// would refuse: it says why and opens a window of its own.
void TestOneWindow::nameLongerThanAPath() {
    TempDir first;
    Started window(ONE_WINDOW_PROBE, {"mine.slc"}, first.path());
    QVERIFY(window.NextList());
    const std::string name(4096, 'n');
    const Ended ended = Started(START_PROBE, {name}, first.path()).Wait();
    QCOMPARE(ended.status, 0);
    QVERIFY(ended.out.starts_with("file " + first.path() + "/" + name + "\n"));
    QVERIFY2(ended.err.find("a name longer than a path can be") != std::string::npos,
             ended.err.c_str());
}

// A peer of another user that reaches the socket (here opened to everyone)
// is hung up on without an answer, and its files are not listed. Needs
// root, to connect as another user.
void TestOneWindow::anotherUserIsRefused() {
    if (::geteuid() != 0) QSKIP("connecting as another user needs root");
    TempDir first;
    Started window(ONE_WINDOW_PROBE, {"mine.slc"}, first.path());
    QVERIFY(window.NextList());
    const std::string socketPath = SocketIn(*runtime_);
    QVERIFY(::chmod(runtime_->path().c_str(), 0711) == 0);
    QVERIFY(::chmod(socketPath.c_str(), 0777) == 0);

    const pid_t other = ::fork();
    if (other == 0) {
        const gid_t group = caisson::testing::UNPRIVILEGED_ID;
        if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 ||
            ::setuid(caisson::testing::UNPRIVILEGED_ID) != 0)
            ::_exit(10);
        const int fd = ConnectTo(socketPath);
        if (fd < 0) ::_exit(11);
        SendAll(fd, Message({"/intruder.slc"}));
        const std::string answer = AnswerOn(fd, std::chrono::seconds(10));
        ::_exit(answer == "hung up" ? 0 : answer == "k" ? 1 : 2);
    }
    int status = 0;
    ::waitpid(other, &status, 0);
    // The runtime folder as the program wants it again.
    QVERIFY(::chmod(runtime_->path().c_str(), 0700) == 0);
    // 0: hung up on; 1: taken; 2: no answer; 10, 11: could not connect.
    QCOMPARE(caisson::testing::StatusOf(status), 0);

    QCOMPARE(Started(CAISSON_PROGRAM, {"next.slc"}, first.path()).Wait().status, 0);
    CompareList(window.NextList(), "file " + Encoded(first.path() + "/mine.slc") + "\nfile " +
                                       Encoded(first.path() + "/next.slc") +
                                       "\npage 0\nactive 1\n");
}

void TestOneWindow::unansweredHandOver_data() {
    QTest::addColumn<QByteArray>("answer");  // what the window says before it hangs up
    QTest::newRow("hangs up") << QByteArray();
    QTest::newRow("answers something else") << QByteArray("x");
}

// A window that takes the message and does not answer that it took it: the
// start does not end as if its files were listed, but says so and opens a
// window of its own with them.
void TestOneWindow::unansweredHandOver() {
    QFETCH(QByteArray, answer);
    const std::string socketPath = SocketIn(*runtime_);
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    QVERIFY(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    QVERIFY(::listen(listening, 4) == 0);
    TempDir folder;
    const std::size_t whole = Message({folder.path() + "/one.slc"}).size();
    std::thread fake([listening, whole, answer] {
        pollfd ready{listening, POLLIN, 0};
        if (::poll(&ready, 1, 20000) <= 0) return;
        const int fd = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        std::size_t got = 0;
        char buffer[4096];
        for (pollfd in{fd, POLLIN, 0}; got<whole&& ::poll(&in, 1, 20000)> 0;) {
            const ssize_t part = ::recv(fd, buffer, sizeof buffer, 0);
            if (part <= 0) break;
            got += static_cast<std::size_t>(part);
        }
        SendAll(fd, answer.toStdString());
        ::close(fd);
    });
    const Ended ended = Started(START_PROBE, {"one.slc"}, folder.path()).Wait();
    fake.join();
    ::close(listening);
    QCOMPARE(ended.status, 0);
    QVERIFY2(ended.out.starts_with("file " + folder.path() + "/one.slc\n"), ended.out.c_str());
    QVERIFY2(ended.err.find("does not answer") != std::string::npos, ended.err.c_str());
}

// When the window quits, its socket goes at once, before the rest of its
// ending: a start meanwhile does not wait for an answer that cannot come,
// but becomes the window itself.
void TestOneWindow::socketGoesWhenTheWindowQuits() {
    TempDir first;
    Started window(ONE_WINDOW_PROBE, {"mine.slc"}, first.path());
    QVERIFY(window.NextList());
    QCOMPARE(Started(CAISSON_PROGRAM, {"quit-now"}, first.path()).Wait().status, 0);
    QVERIFY(window.NextList());
    CompareList(window.NextList(), "quitting\n");  // and stays in its ending
    QVERIFY(!caisson::testing::Exists(SocketIn(*runtime_)));

    const Ended ended = Started(START_PROBE, {"one.slc"}, first.path()).Wait();
    QVERIFY2(ended.status == 0, ended.err.c_str());
    QVERIFY2(ended.out.starts_with("file " + first.path() + "/one.slc\n"), ended.out.c_str());
    QVERIFY2(ended.err.find("does not answer") == std::string::npos, ended.err.c_str());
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
