#include "one_window.h"

#include <limits.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <cstdio>
#include <cstring>
#include <memory>

namespace one_window {
namespace {

// A window takes its events within these; one that does not is taken to be
// hung, and the start opens a window of its own rather than wait for it.
constexpr int ConnectWait = 2000;  // ms
constexpr int AnswerWait = 10000;  // ms
// A start waits this long for another one's start (a hand-over included).
constexpr int LockWait = 2 * AnswerWait;

// What one start can hand over, and so the bound of a message: a peer that
// announces more is hung up on before it sends it.
//
// The names come from the start's command line. Linux gives a program's
// arguments and environment together at most 6 MiB (three quarters of the
// kernel's 8 MiB stack limit _STK_LIM, or a quarter of the stack limit where
// that is less), and each argument takes at least its terminating NUL and a
// pointer to it: fewer than 6 MiB / 9 names.
constexpr quint32 CommandLineBytes = 6u << 20;
constexpr quint32 MaxFiles = CommandLineBytes / (1 + sizeof(char*));
// Each name is a full path, which the system opens only if it is shorter
// than PATH_MAX (a path and its NUL, 4096 bytes on Linux). A message thus
// holds at most 8 + MaxFiles * (4 + MaxNameBytes) bytes, and arrives one
// bounded field at a time.
constexpr quint32 MaxNameBytes = PATH_MAX - 1;

QString RuntimeFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

// The peer's user, from the kernel: the socket's mode keeps other users out,
// and this keeps them out wherever the mode is not honoured.
bool SameUser(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer,
                      &size) == 0 &&
           peer.uid == geteuid();
}

enum class Reach { NoWindow, Taken, NoAnswer, TooLong };

Reach HandOver(const std::vector<std::string>& files) {
    // More than a window takes: this start does not even ask.
    if (files.size() > MaxFiles) return Reach::TooLong;
    for (const std::string& file : files)
        if (file.size() > MaxNameBytes) return Reach::TooLong;
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(ConnectWait)) return Reach::NoWindow;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << HandOverMagic << static_cast<quint32>(files.size());
    for (const std::string& file : files)
        out << QByteArray(file.data(), static_cast<qsizetype>(file.size()));
    socket.write(message);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(AnswerWait)) return Reach::NoAnswer;
    char answer = 0;
    if (!socket.waitForReadyRead(AnswerWait) || !socket.getChar(&answer) || answer != HandOverTaken)
        return Reach::NoAnswer;
    return Reach::Taken;
}

}  // namespace

// A hand-over message as it arrives, in pieces of any size: each byte is
// looked at once, and a field out of bounds refuses the message as soon as
// it is in, before anything it announces is sent.
class HandOverReader {
  public:
    enum class State { More, Whole, Refused };

    // Takes the next size bytes of the message; bytes after its end are
    // ignored.
    State Take(const char* data, std::size_t size) {
        while (size > 0 && state_ == State::More) {
            if (field_ == Field::Name) {
                const std::size_t part = std::min(size, std::size_t{length_} - name_.size());
                name_.append(data, part);
                data += part;
                size -= part;
                if (name_.size() == length_) NameDone();
                continue;
            }
            const std::size_t part = std::min(size, sizeof word_ - have_);
            std::memcpy(word_ + have_, data, part);
            have_ += part;
            data += part;
            size -= part;
            if (have_ == sizeof word_) WordDone();
        }
        return state_;
    }

    std::vector<std::string> TakeFiles() { return std::move(files_); }

  private:
    enum class Field { Magic, Count, Length, Name };

    void WordDone() {
        const quint32 value = (quint32{static_cast<unsigned char>(word_[0])} << 24) |
                              (quint32{static_cast<unsigned char>(word_[1])} << 16) |
                              (quint32{static_cast<unsigned char>(word_[2])} << 8) |
                              quint32{static_cast<unsigned char>(word_[3])};
        have_ = 0;
        switch (field_) {
            case Field::Magic:
                if (value != HandOverMagic) return Refuse();
                field_ = Field::Count;
                return;
            case Field::Count:
                if (value > MaxFiles) return Refuse();
                count_ = value;
                return NextName();
            case Field::Length:
                if (value > MaxNameBytes) return Refuse();
                length_ = value;
                field_ = Field::Name;
                if (length_ == 0) NameDone();
                return;
            case Field::Name:
                return;
        }
    }
    void NameDone() {
        files_.push_back(std::move(name_));
        name_.clear();
        NextName();
    }
    void NextName() {
        if (files_.size() == count_) {
            state_ = State::Whole;
            return;
        }
        field_ = Field::Length;
    }
    void Refuse() { state_ = State::Refused; }

    State state_ = State::More;
    Field field_ = Field::Magic;
    char word_[4] = {};
    std::size_t have_ = 0;
    quint32 count_ = 0;
    quint32 length_ = 0;
    std::string name_;
    std::vector<std::string> files_;
};

QString SocketPath() {
    return RuntimeFolder() + "/caisson-window";
}

QString LockPath() {
    return SocketPath() + ".lock";
}

Instance::Role Instance::Start(const std::vector<std::string>& files) {
    if (RuntimeFolder().isEmpty()) return Role::Alone;
    QLockFile lock(LockPath());
    if (!lock.tryLock(LockWait)) {
        std::fprintf(stderr, "caisson: %s stays locked; this window starts on its own\n",
                     qPrintable(LockPath()));
        return Role::Alone;
    }
    switch (HandOver(files)) {
        case Reach::Taken:
            return Role::HandedOver;
        case Reach::NoAnswer:
            std::fprintf(stderr,
                         "caisson: the running window does not answer; this one starts on its "
                         "own\n");
            return Role::Alone;
        case Reach::TooLong:
            std::fprintf(stderr,
                         "caisson: a name longer than a path can be, or more names than a "
                         "command line holds: this window starts on its own\n");
            return Role::Alone;
        case Reach::NoWindow:
            break;
    }
    // Nobody answers on the socket, if there is one: it was left by a window
    // that ended without removing it. The lock keeps any other start out
    // until this one listens.
    QLocalServer::removeServer(SocketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(SocketPath())) {
        std::fprintf(stderr, "caisson: cannot listen on %s: %s\n", qPrintable(SocketPath()),
                     qPrintable(server_->errorString()));
        delete server_;
        server_ = nullptr;
        return Role::Alone;
    }
    connect(server_, &QLocalServer::newConnection, this, &Instance::Accept);
    // Once the window is closed nothing answers: a later start then finds no
    // socket and opens a window of its own, instead of waiting for an answer.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, server_,
            &QLocalServer::close);
    return Role::Listening;
}

void Instance::OnFilesHandedOver(std::function<void(std::vector<std::string>)> receive) {
    receive_ = std::move(receive);
}

void Instance::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!SameUser(*socket)) {
            socket->abort();
            continue;
        }
        auto reader = std::make_shared<HandOverReader>();
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, reader] { Read(*socket, *reader); });
        if (socket->bytesAvailable() > 0) Read(*socket, *reader);
    }
}

// Takes what has come of the message, however it arrives in pieces; once
// the list is whole, answers and hands it on.
void Instance::Read(QLocalSocket& socket, HandOverReader& reader) {
    char buffer[16 * 1024];
    HandOverReader::State state = HandOverReader::State::More;
    while (state == HandOverReader::State::More) {
        const qint64 got = socket.read(buffer, sizeof buffer);
        if (got <= 0) break;
        state = reader.Take(buffer, static_cast<std::size_t>(got));
    }
    if (state == HandOverReader::State::Refused) {
        socket.abort();
        return;
    }
    if (state != HandOverReader::State::Whole) return;
    disconnect(&socket, &QLocalSocket::readyRead, this, nullptr);
    socket.putChar(HandOverTaken);
    socket.disconnectFromServer();
    if (receive_) receive_(reader.TakeFiles());
}

}  // namespace one_window
