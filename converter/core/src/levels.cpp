#include "caisson/levels.h"

#include <algorithm>

#include "caisson/collection.h"
#include "caisson/scanner.h"
#include "caisson/split.h"
#include "caisson/squares.h"
#include "caisson/sysutils.h"

namespace caisson {

CollectionSummary SummaryOfRead(const CollectionRead& read) {
    if (read.status == CollectionStatus::Read) return SummariseCollection(read.bytes);
    CollectionSummary summary;
    if (read.status == CollectionStatus::Oversize) summary.fit = CollectionFit::Oversize;
    summary.readError = read.error;
    return summary;
}

std::string UnreadableReason(int error) {
    return error == 0 ? std::string("not a regular file") : SystemReason(error);
}

CollectionSummary SummaryOfScan(std::uint64_t size, const TStringList& lines,
                                const LevelScanner& scanner, bool withParts) {
    CollectionSummary summary;
    summary.size = size;
    summary.fit = size > MaxCollectionSize ? CollectionFit::Oversize : CollectionFit::Fits;
    summary.scanned = true;
    summary.levelCount = scanner.LevelCount;
    for (const std::string& line : lines.lines()) summary.levelTextSize += line.size();
    summary.levelTextSize += lines.Count() * LineBreak.size();
    // Every line but the levels' "L" markers and the closing "E" is a row.
    const std::vector<std::string>& text = lines.lines();
    std::size_t level = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (level < scanner.LevelStarts.size() && scanner.LevelStarts[level] == i) {
            ++level;
            continue;
        }
        const std::string& row = text[i];
        auto unknown = std::find_if_not(row.begin(), row.end(), KnownSquare);
        if (unknown == row.end()) continue;
        if (summary.unknownCharacters == 0) {
            summary.firstUnknown = *unknown;
            summary.firstUnknownLevel = static_cast<std::int32_t>(level);
        }
        summary.unknownCharacters += static_cast<std::uint64_t>(
            std::count_if(unknown, row.end(), [](char c) { return !KnownSquare(c); }));
    }
    if (withParts) summary.parts = SplitLevelText({lines.lines(), scanner.LevelStarts});
    summary.splitParts = summary.parts.size();
    return summary;
}

CollectionSummary SummariseCollection(std::string_view bytes) {
    TStringList lines;
    LevelScanner scanner(lines);
    scanner.ScanCollection(bytes);
    return SummaryOfScan(bytes.size(), lines, scanner);
}

CollectionSummary SummariseCollectionFile(const std::string& path) {
    return SummaryOfRead(ReadCollection(path, PreviewSizeLimit));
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
    scanner.ScanCollection(bytes);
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
    const CollectionRead read = ReadCollection(path, PreviewSizeLimit);
    CollectionPreview preview;
    preview.summary = SummaryOfRead(read);
    if (read.status == CollectionStatus::Read) preview.levels = CollectionLevels::Scan(read.bytes);
    return preview;
}

}  // namespace caisson
