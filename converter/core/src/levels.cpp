#include "caisson/levels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "caisson/collection.h"
#include "caisson/earlier_run.h"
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

ReadLimits RunReadLimits(bool split) {
    return {split ? MaxSplitCollectionSize : MaxCollectionSize, MaxTextLevelTextSize};
}

bool IsCollectionFileName(std::string_view name) {
    if (IsRunFileName(name)) return false;
    for (const std::string_view extension : CollectionExtensions) {
        if (name.size() <= extension.size()) continue;
        const std::string_view end = name.substr(name.size() - extension.size());
        if (std::equal(end.begin(), end.end(), extension.begin(), [](char a, char b) {
                return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
            }))
            return true;
    }
    return false;
}

std::string UnreadableReason(int error) {
    return error == 0 ? std::string("not a regular file") : SystemReason(error);
}

namespace {

#if defined(__SSE2__)
// Whether the game knows each of the 16 bytes: one comparison per square's
// byte, 16 bytes at once.
inline bool AllKnown16(__m128i bytes) {
    const auto is = [bytes](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    const __m128i known = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(is('#'), is(' ')), _mm_or_si128(is('-'), is('_'))),
        _mm_or_si128(_mm_or_si128(_mm_or_si128(is('.'), is('$')), _mm_or_si128(is('*'), is('@'))),
                     is('+')));
    return _mm_movemask_epi8(known) == 0xFFFF;
}
#endif

// Whether the game knows every byte of row. Rows are short and nearly always
// all known: where the processor compares 16 bytes at once, a row is looked
// at in blocks of 16 (the last one overlapping the one before), a shorter
// one as two overlapping halves repeated; elsewhere four bytes at a time,
// each looked up apart from the others, with no early exit.
bool AllKnown(std::string_view row) {
    const char* const p = row.data();
    const std::size_t n = row.size();
#if defined(__SSE2__)
    if (n >= 16) {
        for (std::size_t i = 0; i + 16 <= n; i += 16) {
            if (!AllKnown16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)))) return false;
        }
        return n % 16 == 0 ||
               AllKnown16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)));
    }
    if (n >= 8) {
        const __m128i head = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        const __m128i tail = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + n - 8));
        return AllKnown16(_mm_unpacklo_epi64(head, tail));
    }
    if (n >= 4) {
        std::int32_t head = 0, tail = 0;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + n - 4, 4);
        return AllKnown16(_mm_set_epi32(tail, head, tail, head));
    }
#endif
    bool a = true, b = true, c = true, d = true;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        a &= KnownSquare(p[i]);
        b &= KnownSquare(p[i + 1]);
        c &= KnownSquare(p[i + 2]);
        d &= KnownSquare(p[i + 3]);
    }
    for (; i < n; ++i) a &= KnownSquare(p[i]);
    return a && b && c && d;
}

// Where a reader of either kind tells its progress: the index of each
// level's "L" line, noted before it is added, and the levels read so far,
// counted once a level's rows are added.
struct ReaderProgress {
    const std::vector<std::size_t>* levelStarts = nullptr;
    const std::int32_t* levelCount = nullptr;
};

struct LevelsRead {
    CollectionKind kind = CollectionKind::Xml;
    std::int32_t levelCount = 0;
    bool tooLong = false;  // a text level file's level text passed its bound
};

// Reads bytes into sink with the reader of their kind.
template <typename Sink>
LevelsRead ReadLevels(std::string_view bytes, Sink& sink) {
    LevelsRead read;
    read.kind = KindOfCollection(bytes);
    if (read.kind == CollectionKind::Xml) {
        LevelScanner scanner(sink);
        sink.progress = {&scanner.LevelStarts, &scanner.LevelCount};
        scanner.ScanCollection(bytes);
        read.levelCount = scanner.LevelCount;
    } else {
        TextLevelReader reader(sink);
        sink.progress = {&reader.LevelStarts, &reader.LevelCount};
        reader.Read(bytes);
        read.levelCount = reader.LevelCount;
        read.tooLong = reader.TooLong;
    }
    sink.progress = {};
    return read;
}

// Takes the level text's lines as the scanner adds them: their bytes, when
// kept, into one block; where each level starts; and the characters of the
// rows that the game does not know. A line is a level's "L" marker when the
// scanner has just noted a level's start; every other line but the last
// ("E") is a row.
class LevelTextSink final : public TStrings {
  public:
    LevelTextSink(ScannedLevelText& text, bool keepBytes, std::size_t room)
        : text_(text), keepBytes_(keepBytes) {
        if (keepBytes_) text_.bytes.reserve(room);
    }

    ReaderProgress progress;

    std::size_t Count() const override { return count_; }
    // The lines are not kept one by one.
    std::string Get(std::size_t) const override { return {}; }
    void Add(std::string_view line) override {
        ++count_;
        // The line before was a row: the last line alone is not.
        if (pending_.count > 0) Note(pending_);
        pending_ = {};
        if (progress.levelStarts->size() > text_.layout.levelStarts.size()) {
            text_.layout.levelStarts.push_back(text_.layout.size);
        } else if (!AllKnown(line)) {
            const auto unknown = std::find_if_not(line.begin(), line.end(), KnownSquare);
            pending_.count = static_cast<std::uint64_t>(
                std::count_if(unknown, line.end(), [](char c) { return !KnownSquare(c); }));
            pending_.first = *unknown;
            pending_.level = static_cast<std::int32_t>(text_.layout.levelStarts.size());
        }
        if (keepBytes_) Put(line);
        text_.layout.size += line.size() + LineBreak.size();
    }
    void Clear() override {
        count_ = 0;
        pending_ = {};
        text_.bytes.clear();
        text_.layout = {};
        text_.summary.unknownCharacters = 0;
    }

  private:
    // The bytes grow by this much at a time, zeroed once, within the room
    // reserved: a row is then copied with no test of the room of its own.
    static constexpr std::size_t kGrowth = 8 * 1024;

    // Writes line and its line break at layout.size in bytes.
    void Put(std::string_view line) {
        std::string& bytes = text_.bytes;
        const std::size_t at = text_.layout.size;
        const std::size_t end = at + line.size() + LineBreak.size();
        if (end > bytes.size()) {
            const std::size_t grown = std::min(bytes.capacity(), bytes.size() + kGrowth);
            bytes.resize(std::max(end, grown));
        }
        char* out = bytes.data() + at;
        if (!line.empty()) std::memcpy(out, line.data(), line.size());
        std::memcpy(out + line.size(), LineBreak.data(), LineBreak.size());
    }

    struct Unknown {
        std::uint64_t count = 0;
        char first = 0;
        std::int32_t level = 0;
    };
    void Note(const Unknown& row) {
        CollectionSummary& summary = text_.summary;
        if (summary.unknownCharacters == 0) {
            summary.firstUnknown = row.first;
            summary.firstUnknownLevel = row.level;
        }
        summary.unknownCharacters += row.count;
    }

    ScannedLevelText& text_;
    bool keepBytes_;
    std::size_t count_ = 0;
    Unknown pending_;
};

}  // namespace

ScannedLevelText ScanLevelText(std::string_view bytes, bool withParts, bool keepBytes) {
    ScannedLevelText text;
    // A level text is never longer than its collection but for the "E" line
    // of a collection without levels: room for it, and the bytes are never
    // moved as they grow. Room is zeroed only as the text reaches it, a
    // little at a time: the rest takes no memory. Counts in a text level
    // file can make it longer: then it grows.
    LevelTextSink sink(text, keepBytes, bytes.size() + 1 + LineBreak.size());
    const LevelsRead read = ReadLevels(bytes, sink);
    CollectionSummary& summary = text.summary;
    summary.size = bytes.size();
    summary.kind = read.kind;
    if (read.tooLong) {
        // Never written in any mode: as a file over the read limit.
        const CollectionKind kind = summary.kind;
        summary = {};
        summary.fit = CollectionFit::Oversize;
        summary.size = bytes.size();
        summary.kind = kind;
        std::string().swap(text.bytes);
        text.layout = {};
        return text;
    }
    // An ".slc" collection is judged by its length, a text level file by
    // its level text.
    const bool oversize = read.kind == CollectionKind::Xml ? bytes.size() > MaxCollectionSize
                                                           : text.layout.size > MaxLevelTextSize;
    summary.fit = oversize ? CollectionFit::Oversize : CollectionFit::Fits;
    summary.scanned = true;
    summary.levelCount = read.levelCount;
    summary.levelTextSize = text.layout.size;
    if (keepBytes) text.bytes.resize(text.layout.size);
    if (withParts) summary.parts = SplitLevelText(text.layout);
    summary.splitParts = summary.parts.size();
    return text;
}

CollectionSummary SummariseCollection(std::string_view bytes) {
    return ScanLevelText(bytes, true, false).summary;
}

CollectionSummary SummariseCollectionFile(const std::string& path) {
    return SummaryOfRead(ReadCollection(path, PreviewSizeLimit));
}

namespace {

// Takes the level text's lines into CollectionLevels. A reader counts a
// level once it has read it, so while a level is read LevelCount is that
// level's index: its first line is the "L" marker, the others its rows. The
// closing "E" comes with LevelCount equal to the number of levels.
class LevelSink final : public TStrings {
  public:
    LevelSink(std::string& text, std::vector<std::size_t>& rowEnd,
              std::vector<std::size_t>& levelFirstRow, std::vector<std::uint32_t>& columns)
        : text_(text), rowEnd_(rowEnd), levelFirstRow_(levelFirstRow), columns_(columns) {}

    ReaderProgress progress;

    std::size_t Count() const override { return count_; }
    std::string Get(std::size_t) const override { return {}; }
    void Add(std::string_view line) override {
        ++count_;
        const auto level = static_cast<std::size_t>(*progress.levelCount);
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
    levels.levelFirstRow_.clear();
    ReadLevels(bytes, sink);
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
