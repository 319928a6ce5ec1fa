#include "one_window.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <cstdio>

namespace one_window {
namespace {

// A window takes its events within these; one that does not is taken to be
// hung, and the start opens a window of its own rather than wait for it.
constexpr int ConnectWait = 2000;  // ms
constexpr int AnswerWait = 10000;  // ms
// A start waits this long for another one's start (a hand-over included).
constexpr int LockWait = 2 * AnswerWait;
// More than any command line holds: a peer sending more is hung up on.
constexpr quint32 MaxFiles = 1u << 20;
constexpr qint64 MaxMessageBytes = qint64{64} << 20;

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

enum class Reach { NoWindow, Taken, NoAnswer };

Reach HandOver(const std::vector<std::string>& files) {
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
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
        if (socket->bytesAvailable() > 0) Read(socket);
    }
}

// Reads the whole list, however it arrives in pieces; then answers and
// hands it on.
void Instance::Read(QLocalSocket* socket) {
    QDataStream in(socket);
    in.startTransaction();
    quint32 magic = 0;
    quint32 count = 0;
    in >> magic >> count;
    if (in.status() == QDataStream::Ok && (magic != HandOverMagic || count > MaxFiles)) {
        in.abortTransaction();
        socket->abort();
        return;
    }
    std::vector<std::string> files;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QByteArray file;
        in >> file;
        files.emplace_back(file.constData(), static_cast<std::size_t>(file.size()));
    }
    if (!in.commitTransaction()) {
        if (in.status() != QDataStream::ReadPastEnd || socket->bytesAvailable() > MaxMessageBytes)
            socket->abort();
        return;
    }
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    socket->putChar(HandOverTaken);
    socket->disconnectFromServer();
    if (receive_) receive_(std::move(files));
}

}  // namespace one_window
