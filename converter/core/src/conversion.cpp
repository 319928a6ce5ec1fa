#include "caisson/conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "caisson/sysutils.h"

namespace caisson {

std::string LevelTextName(std::size_t fileNumber) {
    return Format("crates%02lu.txt", static_cast<unsigned long>(fileNumber));
}

namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

bool ReadAll(int fd, char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t got = ::read(fd, data, length);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) return false;  // the file is shorter than it was
        data += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

enum class EntryKind { Scanned, Oversize, Unreadable };

}  // namespace

void LevelConverter::MakeLevelTexts(const TStrings& entries, const std::string& folder,
                                    TStrings& report) {
    const std::size_t count = entries.Count();
    if (count > MaxEntries) {
        throw Exception(Format("Too many collections: %lu (at most %lu can be converted at once)",
                               static_cast<unsigned long>(count),
                               static_cast<unsigned long>(MaxEntries)));
    }

    report.Clear();
    for (std::size_t i = 0; i < count; ++i) LevelCounts[i] = 0;
    std::int32_t total = 0;

    for (std::size_t i = 0; i < count; ++i) {
        const std::string path = entries.Get(i);
        EntryKind kind = EntryKind::Unreadable;
        {
            // A path with a NUL byte cannot name a file; open would see only
            // its first part.
            const bool nameable = path.find('\0') == std::string::npos;
            // O_NONBLOCK: opening a FIFO must not wait for a writer.
            FileDescriptor file(
                nameable ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK) : -1);
            struct stat info {};
            if (file.get() >= 0 && ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode)) {
                const auto length = static_cast<std::uint64_t>(info.st_size);
                if (length > MaxCollectionSize) {
                    kind = EntryKind::Oversize;
                } else {
                    const auto size = static_cast<std::size_t>(length);
                    std::unique_ptr<char[]> buffer(new char[size + 1]);
                    if (ReadAll(file.get(), buffer.get(), size)) {
                        buffer[size] = '\0';
                        kind = EntryKind::Scanned;
                        Scanner.FileBuffer = buffer.get();
                        Scanner.NextFileExecute();
                        Scanner.FileBuffer = nullptr;
                        buffer.reset();
                        LevelLines.SaveToFile(JoinPath(folder, LevelTextName(i)));
                    }
                }
            }
        }
        if (kind != EntryKind::Scanned) Scanner.LevelCount = 0;
        LevelCounts[i] = Scanner.LevelCount;

        std::string line =
            Format("FileNum : %02lu - Levels : %03d - FileName : %s", static_cast<unsigned long>(i),
                   LevelCounts[i], ExtractFileName(path).c_str());
        if (kind == EntryKind::Oversize) line += " - SKIPPED (OVERSIZE)";
        if (kind == EntryKind::Unreadable) line += " - SKIPPED (UNREADABLE)";
        report.Add(line);
        if (kind == EntryKind::Scanned) total += LevelCounts[i];
    }
    report.Add("TotalLevels : " + Format("%d", total));
}

}  // namespace caisson
