#pragma once
// One window per user. A start of caisson while a window of the same user is
// running hands the files of its command line to that window, which lists
// them and comes to the front, and ends; otherwise it becomes the window that
// the next starts hand their files to.
//
// The two meet on a local socket, caisson-window, in the user's runtime
// folder (QStandardPaths::RuntimeLocation: $XDG_RUNTIME_DIR, a folder only
// its user may enter). The socket itself is open to its user only, and the
// window hangs up on a peer of another user.
//
// What a start sends, in QDataStream's big-endian form:
//
//   quint32 HandOverMagic, quint32 count, count × (quint32 length, bytes)
//
// each path already made full against the sender's current folder and sent
// as the bytes of its command line (no text codec: any file name arrives as
// it was given). The window answers one byte, HandOverTaken, once it has the
// whole list. It takes the message as it comes, each byte once, and hangs
// up on a peer as soon as it announces more names, or a longer name, than a
// start can pass (MaxFiles and MaxNameBytes in one_window.cpp); a start with
// more does not ask, and opens a window of its own.
//
// Starting is done under a lock file beside the socket, caisson-window.lock,
// so that of two starts at the same moment one listens and the other hands
// its files over. A socket left by a window that ended without removing it
// (a crash) answers no connection: under the lock, the start that finds it
// so removes it and listens in its place. A lock left by a crash is taken
// over by QLockFile (its process is gone).

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace one_window {

class HandOverReader;

inline constexpr std::uint32_t HandOverMagic = 0x43534e31;  // "CSN1"
inline constexpr char HandOverTaken = 'k';

// The socket's full path, and the lock file's.
QString SocketPath();
QString LockPath();

class Instance : public QObject {
    Q_OBJECT
  public:
    enum class Role {
        HandedOver,  // a running window took the files: this start ends
        Listening,   // this start is the window that the next ones reach
        Alone,       // no way to meet (no runtime folder, a window that did
                     // not answer, a lock held too long): a window of its own
    };

    // Needs the QCoreApplication. files: full paths (caisson_window::FullPaths).
    Role Start(const std::vector<std::string>& files);

    // Called on the window's thread with the files of each later start (an
    // empty list when it named none: the window only comes to the front).
    void OnFilesHandedOver(std::function<void(std::vector<std::string>)> receive);

  private:
    void Accept();
    void Read(QLocalSocket& socket, HandOverReader& reader);

    QLocalServer* server_ = nullptr;
    std::function<void(std::vector<std::string>)> receive_;
};

}  // namespace one_window
