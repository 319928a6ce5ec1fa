// What a hand-over costs the window's thread: a window listening in this
// process (one_window::Instance, in a runtime folder of its own) and a later
// start on another thread that connects to it as a start does and sends
// its message in one go. A heartbeat timer ticks every 5 ms on the window's
// thread; its longest gap is the longest stall. Prints milliseconds:
//
//   handover_bench [NAMES...]   one hand-over of each number of names
//                               (100000 200000 400000 when none is given),
//                               each a full path of 50 bytes: the time
//                               from the first byte sent to the list in the
//                               window, and the longest stall
//
// then a message whose first name claims 0x7ffffff0 bytes, followed by up
// to 96 MiB streamed: how much was sent before the window hung up, how long
// that took, and the longest stall.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "one_window.h"

namespace {

void PutWord(std::string& message, quint32 value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        message.push_back(static_cast<char>((value >> shift) & 0xff));
}

std::string Message(int names) {
    std::string message;
    PutWord(message, one_window::HandOverMagic);
    PutWord(message, static_cast<quint32>(names));
    char name[64];
    for (int i = 0; i < names; ++i) {
        const int length =
            std::snprintf(name, sizeof name, "/home/someone/collections/set-%07d.slc",
                          i);  // padded to 50 bytes below
        std::string path(name, static_cast<std::size_t>(length));
        path.resize(50, 'x');
        PutWord(message, static_cast<quint32>(path.size()));
        message += path;
    }
    return message;
}

int Connect() {
    const std::string path = one_window::SocketPath().toStdString();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::perror("handover_bench: connect");
        std::exit(1);
    }
    return fd;
}

// Sends bytes until all are sent or the peer hangs up; how many were sent.
std::size_t SendAll(int fd, const char* data, std::size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t wrote = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (wrote <= 0) break;
        sent += static_cast<std::size_t>(wrote);
    }
    return sent;
}

// Runs the window's event loop until done() is called from any thread; the
// longest gap between two heartbeats meanwhile.
class Loop {
  public:
    Loop() {
        heartbeat_.setInterval(5);
        QObject::connect(&heartbeat_, &QTimer::timeout,
                         [this] { longest_ = std::max(longest_, beat_.restart()); });
    }
    qint64 Run(const std::function<void()>& start) {
        longest_ = 0;
        beat_.start();
        heartbeat_.start();
        std::thread sender(start);
        events_.exec();  // not the application's: its end would close the window's socket
        sender.join();
        heartbeat_.stop();
        return longest_;
    }
    void Done() { QMetaObject::invokeMethod(&events_, &QEventLoop::quit, Qt::QueuedConnection); }

  private:
    QEventLoop events_;
    QTimer heartbeat_;
    QElapsedTimer beat_;
    qint64 longest_ = 0;
};

}  // namespace

int Measure(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    one_window::Instance window;
    if (window.Start({}) != one_window::Instance::Role::Listening) {
        std::fprintf(stderr, "handover_bench: the window does not listen\n");
        return 1;
    }
    QElapsedTimer clock;
    std::atomic<qint64> received{-1};
    std::size_t receivedNames = 0;
    window.OnFilesHandedOver([&](std::vector<std::string> files) {
        received = clock.nsecsElapsed();
        receivedNames = files.size();
    });
    Loop loop;

    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) counts = {100000, 200000, 400000};
    for (const int count : counts) {
        const std::string message = Message(count);
        received = -1;
        const qint64 stall = loop.Run([&] {
            const int fd = Connect();
            clock.start();
            SendAll(fd, message.data(), message.size());
            char answer = 0;
            ::recv(fd, &answer, 1, 0);
            ::close(fd);
            loop.Done();
        });
        std::printf("%d names (%.1f MB): %.1f ms to the window, longest stall %lld ms%s\n", count,
                    static_cast<double>(message.size()) / 1e6,
                    static_cast<double>(received.load()) / 1e6, static_cast<long long>(stall),
                    receivedNames == static_cast<std::size_t>(count) ? "" : " (list not whole)");
    }

    // The lying length.
    std::size_t sent = 0;
    qint64 took = 0;
    const qint64 stall = loop.Run([&] {
        const int fd = Connect();
        std::string header;
        PutWord(header, one_window::HandOverMagic);
        PutWord(header, 1);
        PutWord(header, 0x7ffffff0);
        clock.start();
        sent = SendAll(fd, header.data(), header.size());
        const std::string block(64 * 1024, 'x');
        while (sent < (std::size_t{96} << 20)) {
            // Stop at once when the window has hung up.
            pollfd hung{fd, POLLIN, 0};
            if (::poll(&hung, 1, 0) > 0) break;
            const std::size_t wrote = SendAll(fd, block.data(), block.size());
            sent += wrote;
            if (wrote < block.size()) break;
        }
        took = clock.elapsed();
        ::close(fd);
        loop.Done();
    });
    std::printf(
        "a name of 0x7ffffff0 bytes: %.1f MiB sent before the window hung up, in %lld ms, "
        "longest stall %lld ms\n",
        static_cast<double>(sent) / (1 << 20), static_cast<long long>(took),
        static_cast<long long>(stall));
    return 0;
}

int main(int argc, char* argv[]) {
    char runtime[] = "/tmp/handover-bench-XXXXXX";
    if (!::mkdtemp(runtime)) return 1;
    ::setenv("XDG_RUNTIME_DIR", runtime, 1);
    const int status = Measure(argc, argv);
    ::rmdir(runtime);
    return status;
}
