#include "caisson/levels.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "caisson/conversion.h"
#include "caisson/scanner.h"

namespace caisson {

namespace {

// The scanner's closed entry point: the collection's bytes, whole.
void ScanBytes(LevelScanner& scanner, std::string_view bytes) {
    const std::string buffer(bytes);  // followed by its NUL byte
    scanner.FileBuffer = buffer.c_str();
    scanner.NextFileExecute();
    scanner.FileBuffer = nullptr;
}

// Takes the level text's lines without keeping them: their number and the
// bytes they take on disk.
class LineTally final : public TStrings {
  public:
    std::size_t Count() const override { return count_; }
    std::string Get(std::size_t) const override { return {}; }
    void Add(std::string_view line) override {
        ++count_;
        bytes_ += line.size() + 2;  // CR LF
    }
    void Clear() override { count_ = bytes_ = 0; }
    std::uint64_t Bytes() const { return bytes_; }

  private:
    std::size_t count_ = 0;
    std::uint64_t bytes_ = 0;
};

enum class ReadStatus { Read, TooLong, Unreadable };

// The regular file at path, read to its end, or why not.
ReadStatus ReadWhole(const std::string& path, std::uint64_t limit, std::string& bytes) {
    bytes.clear();
    if (path.find('\0') != std::string::npos) return ReadStatus::Unreadable;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return ReadStatus::Unreadable;
    struct stat info {};
    ReadStatus status = ReadStatus::Read;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        status = ReadStatus::Unreadable;
    } else if (static_cast<std::uint64_t>(info.st_size) > limit) {
        status = ReadStatus::TooLong;
    } else {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                status = ReadStatus::Unreadable;
                break;
            }
            done += static_cast<std::size_t>(got);
        }
    }
    ::close(fd);
    if (status != ReadStatus::Read) bytes.clear();
    return status;
}

CollectionSummary SummaryOfRead(ReadStatus status, std::string_view bytes) {
    if (status == ReadStatus::Read) return SummariseCollection(bytes);
    CollectionSummary summary;
    if (status == ReadStatus::TooLong) summary.fit = CollectionFit::Oversize;
    return summary;
}

}  // namespace

CollectionSummary SummariseCollection(std::string_view bytes) {
    LineTally tally;
    LevelScanner scanner(tally);
    ScanBytes(scanner, bytes);
    CollectionSummary summary;
    summary.size = bytes.size();
    summary.fit = bytes.size() > MaxCollectionSize ? CollectionFit::Oversize : CollectionFit::Fits;
    summary.scanned = true;
    summary.levelCount = scanner.LevelCount;
    summary.levelTextSize = tally.Bytes();
    return summary;
}

CollectionSummary SummariseCollectionFile(const std::string& path) {
    std::string bytes;
    const ReadStatus status = ReadWhole(path, PreviewSizeLimit, bytes);
    return SummaryOfRead(status, bytes);
}

namespace {

// Takes the level text's lines into CollectionLevels. The scanner counts a
// level once it has read it, so while a level is read LevelCount is that
// level's index: its first line is the "L" marker, the others its rows. The
// closing "E" comes with LevelCount equal to the number of levels.
class LevelSink final : public TStrings {
  public:
    LevelSink(std::string& text, std::vector<std::size_t>& rowEnd,
              std::vector<std::size_t>& levelFirstRow, std::vector<std::uint32_t>& columns)
        : text_(text), rowEnd_(rowEnd), levelFirstRow_(levelFirstRow), columns_(columns) {}

    const LevelScanner* scanner = nullptr;

    std::size_t Count() const override { return count_; }
    std::string Get(std::size_t) const override { return {}; }
    void Add(std::string_view line) override {
        ++count_;
        const auto level = static_cast<std::size_t>(scanner->LevelCount);
        if (level + 1 != levelFirstRow_.size()) {
            // The first line while a new level is read (or the final "E").
            levelFirstRow_.push_back(rowEnd_.size());
            columns_.push_back(0);
            return;
        }
        text_.append(line);
        rowEnd_.push_back(text_.size());
        columns_.back() = std::max(columns_.back(), static_cast<std::uint32_t>(line.size()));
    }
    void Clear() override {
        count_ = 0;
        text_.clear();
        rowEnd_.clear();
        levelFirstRow_.clear();
        columns_.clear();
    }

  private:
    std::size_t count_ = 0;
    std::string& text_;
    std::vector<std::size_t>& rowEnd_;
    std::vector<std::size_t>& levelFirstRow_;
    std::vector<std::uint32_t>& columns_;
};

}  // namespace

CollectionLevels CollectionLevels::Scan(std::string_view bytes) {
    CollectionLevels levels;
    LevelSink sink(levels.text_, levels.rowEnd_, levels.levelFirstRow_, levels.columns_);
    LevelScanner scanner(sink);
    sink.scanner = &scanner;
    levels.levelFirstRow_.clear();
    ScanBytes(scanner, bytes);
    // One entry per "L" (its level's first row) and one for the "E" (the
    // number of rows); columns_ took one for the "E" too.
    if (levels.levelFirstRow_.empty()) levels.levelFirstRow_.push_back(0);
    levels.columns_.resize(levels.levelFirstRow_.size() - 1);
    return levels;
}

std::vector<std::string_view> CollectionLevels::Rows(std::size_t index) const {
    std::vector<std::string_view> rows;
    const std::size_t first = levelFirstRow_[index];
    const std::size_t end = levelFirstRow_[index + 1];
    rows.reserve(end - first);
    for (std::size_t row = first; row < end; ++row) {
        const std::size_t begin = row == 0 ? 0 : rowEnd_[row - 1];
        rows.emplace_back(text_.data() + begin, rowEnd_[row] - begin);
    }
    return rows;
}

std::size_t CollectionLevels::RowCount(std::size_t index) const {
    return levelFirstRow_[index + 1] - levelFirstRow_[index];
}

std::size_t CollectionLevels::ColumnCount(std::size_t index) const {
    return columns_[index];
}

CollectionPreview PreviewCollectionFile(const std::string& path) {
    std::string bytes;
    const ReadStatus status = ReadWhole(path, PreviewSizeLimit, bytes);
    CollectionPreview preview;
    preview.summary = SummaryOfRead(status, bytes);
    if (status == ReadStatus::Read) preview.levels = CollectionLevels::Scan(bytes);
    return preview;
}

}  // namespace caisson
