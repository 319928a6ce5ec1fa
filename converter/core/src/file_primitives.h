#pragma once
// The platform's part of WriteWholeFile: the few file operations that the
// one write procedure (sysutils.cpp) is built on, defined once per platform
// (sysutils_posix.cpp, sysutils_win32.cpp). Inside the core only.
//
// Each operation that can fail returns a Failure: nothing when it succeeded,
// else the cause as a C library error number (errno), 0 when the system
// names none. On Windows the system's own errors are mapped to the nearest
// error number, so that the reason beside a message has the same words as on
// Linux.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace caisson {

using Failure = std::optional<int>;

// The file that a write to a path creates or replaces.
struct WriteTarget {
    // The file itself: on Linux the end of the path's chain of symbolic
    // links, on Windows the path.
    std::string path;
    // What a name beside the file is prefixed with: its folder and a
    // separator, or nothing (a bare name on Windows).
    std::string folder;
    bool exists = false;
    // Linux: the permission bits of the file it replaces.
    unsigned permissions = 0;
};

// Finds and checks the file that a write to path (neither empty nor holding
// a NUL) creates or replaces. Refused: a folder (EISDIR); on Linux also a
// file that is not a regular file (EINVAL), a chain of links that loops or
// is too long (ELOOP) and an existing file that the user may not write; on
// Windows a file marked read-only (EACCES).
Failure ResolveTarget(const std::string& path, WriteTarget& target);

// A temporary file of a write: handle is the platform's descriptor or
// handle, -1 once closed; path is empty once the file has been put in place
// or removed.
struct TemporaryFile {
    std::intptr_t handle = -1;
    std::string path;
    // Linux: the termination handler's record of it, -1 when none.
    int armed = -1;
};

// How many temporary files the termination handler keeps track of at once:
// more than a run writes together (PrepareWholeFile on several threads).
inline constexpr int kMostTemporariesAtOnce = 32;

// Whether this platform's termination handler removes several temporary
// files written at once (on Windows it knows one, so there a run writes its
// files one at a time).
extern const bool SeveralTemporariesAtOnce;

// Creates the new file path beside target, exclusively (EEXIST when the name
// is taken), and opens it for writing into temp. From its creation until
// ReplaceTarget or DiscardTemporary, the termination handler that
// InstallSignalHandling sets removes it.
Failure CreateTemporary(const WriteTarget& target, const std::string& path, TemporaryFile& temp);

// Writes all of bytes to the open temporary.
Failure WriteAll(TemporaryFile& temp, std::string_view bytes);

// Closes the temporary; an error here means the bytes may not all be stored.
Failure CloseTemporary(TemporaryFile& temp);

// Puts the closed temporary in place of target, replacing an existing file.
// Where the platform can (Linux, but for a folder over NFS), the file
// replaced is kept open through the replacement, its handle in replaced
// (else -1): its blocks are freed when that handle is closed (CloseReplaced)
// instead of within the replacement, which on a file system that discards
// freed blocks at once waits for the disk while it holds the folder locked.
Failure ReplaceTarget(TemporaryFile& temp, const WriteTarget& target, std::intptr_t& replaced);

// Closes the handle of a file that ReplaceTarget replaced: the file leaves
// the disk, the process waiting meanwhile.
void CloseReplaced(std::intptr_t handle) noexcept;

// A file that PutInPlace replaced, held open: it is no longer named and
// leaves the disk once closed, by Close or when the object goes; on its own
// thread if the caller has better things to do meanwhile.
class ReplacedFile {
  public:
    ReplacedFile() = default;
    explicit ReplacedFile(std::intptr_t handle) : handle_(handle) {}
    ReplacedFile(ReplacedFile&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
    ReplacedFile& operator=(ReplacedFile&& other) noexcept {
        if (this != &other) {
            Close();
            handle_ = std::exchange(other.handle_, -1);
        }
        return *this;
    }
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;
    ~ReplacedFile() { Close(); }

    // Whether a file is held.
    bool Held() const { return handle_ != -1; }

    void Close() noexcept {
        if (handle_ != -1) CloseReplaced(std::exchange(handle_, -1));
    }

  private:
    std::intptr_t handle_ = -1;
};

// Closes the temporary if open and removes it unless it has been put in
// place; the termination handler forgets it.
void DiscardTemporary(TemporaryFile& temp) noexcept;

// A whole file written beside its target and not yet in place: the two
// halves of WriteWholeFile, so that a run can write the next files while it
// puts one in place. Until PutInPlace, or when it is dropped, the temporary
// is removed, by the termination handler too.
class PreparedFile {
  public:
    PreparedFile() = default;
    PreparedFile(PreparedFile&& other) noexcept;
    PreparedFile& operator=(PreparedFile&& other) noexcept;
    PreparedFile(const PreparedFile&) = delete;
    PreparedFile& operator=(const PreparedFile&) = delete;
    ~PreparedFile();

    // Whether there is a file to put in place.
    bool Prepared() const { return !temp_.path.empty(); }

  private:
    friend PreparedFile PrepareWholeFile(const std::string& path, std::string_view bytes);
    friend ReplacedFile PutInPlace(PreparedFile& file);
    std::string path_;
    WriteTarget target_;
    TemporaryFile temp_;
};

// Writes bytes whole into a new temporary file beside the file path names,
// checked as WriteWholeFile checks it, and throws as it does when that
// fails (nothing is left then). May be called on several threads at once.
PreparedFile PrepareWholeFile(const std::string& path, std::string_view bytes);

// Puts a prepared file in place, replacing the file path named (now, as it
// is): EFCreateError when that fails, and the temporary is removed. Gives
// the file replaced, held open where the platform can (ReplaceTarget).
ReplacedFile PutInPlace(PreparedFile& file);

// A test seam: when set, WriteWholeFile calls it right after creating its
// temporary file, with the temporary's path.
extern std::function<void(const std::string& temporaryPath)> g_afterTemporaryCreated;

// The names of the regular files in folder (links and folders left out), in
// no particular order; nothing when the folder cannot be read.
std::optional<std::vector<std::string>> RegularFilesIn(const std::string& folder);

// Whether path itself is a regular file: not a link to one, nor a folder.
bool IsRegularFile(const std::string& path);

// Removes the regular file at path; 0, or the error number of the cause.
int RemoveRegularFile(const std::string& path);

}  // namespace caisson
