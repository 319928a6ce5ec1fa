#include "caisson/scanner.h"

#include <bit>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace caisson {

namespace {

// A tag and the index of the byte by which it is sought: one that is rare
// where the search runs (rows hold blanks and "#$.@*+-_", text between tags
// mostly lower-case letters), so that few candidates need a comparison.
struct Tag {
    std::string_view text;
    std::size_t key;
};

constexpr Tag kCollectionEnd{"</LevelCollection>", 7};  // 'C'
constexpr Tag kLevelStart{"<Level Id=", 7};             // 'I'
constexpr Tag kLevelEnd{"</Level>", 4};                 // 'v'
constexpr Tag kRowStart{"<L>", 1};                      // 'L'
constexpr Tag kRowEnd{"</L>", 1};                       // '/'

// The first byte key in [from, end), or nullptr. The next tag is mostly a
// few bytes away (a row's end, the next row's start), where a call of memchr
// costs more than the search itself: where the processor compares 16 bytes
// at once, the first 32 are looked at here, and memchr takes the rest.
inline const char* FindByte(const char* from, const char* end, char key) {
#if defined(__SSE2__)
    const __m128i keys = _mm_set1_epi8(key);
    for (int block = 0; block < 2 && end - from >= 16; ++block, from += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, keys)));
        if (hits != 0) return from + std::countr_zero(hits);
    }
#endif
    if (from >= end) return nullptr;
    return static_cast<const char*>(std::memchr(from, key, static_cast<std::size_t>(end - from)));
}

// The first occurrence of tag that lies wholly within [from, limit), or
// nullptr. Every byte of the range is looked at by FindByte once and starts at
// most one comparison of the tag's length: linear in limit - from. The tag is
// known when the search is compiled, so that each comparison is a few
// instructions of its own rather than a call.
template <const Tag& tag>
const char* Find(const char* from, const char* limit) {
    constexpr std::size_t size = tag.text.size();
    constexpr char key = tag.text[tag.key];
    if (from == nullptr || limit == nullptr || limit - from < static_cast<std::ptrdiff_t>(size)) {
        return nullptr;
    }
    const char* candidate = from + tag.key;
    const char* const lastCandidate = limit - size + tag.key;
    while (candidate <= lastCandidate) {
        const char* hit = FindByte(candidate, lastCandidate + 1, key);
        if (hit == nullptr) return nullptr;
        const char* start = hit - tag.key;
        if (std::memcmp(start, tag.text.data(), size) == 0) return start;
        candidate = hit + 1;
    }
    return nullptr;
}

}  // namespace

void LevelScanner::ScanCollection(std::string_view bytes) {
    FileBuffer_ = bytes.data() != nullptr ? bytes.data() : "";
    const void* nul = std::memchr(FileBuffer_, '\0', bytes.size());
    BufferEnd_ = nul != nullptr ? static_cast<const char*>(nul) : FileBuffer_ + bytes.size();
    NextFileExecute();
    FileBuffer_ = BufferEnd_ = ScanPos_ = LevelEnd_ = CollectionEnd_ = nullptr;
}

void LevelScanner::NextFileExecute() {
    if (FileBuffer_ == nullptr) return;
    LevelLines->Clear();
    LevelStarts.clear();
    ScanPos_ = FileBuffer_;
    CollectionEnd_ = Find<kCollectionEnd>(ScanPos_, BufferEnd_);
    LevelEnd_ = nullptr;
    LevelCount = 0;
    // A level is read while one begins before the collection's end tag. In
    // the usual layout (at most 9 characters between the last "</Level>" and
    // "</LevelCollection>") this is the same as reading while at least 10
    // characters remain before that tag.
    while (CollectionEnd_ != nullptr) {
        const char* start = Find<kLevelStart>(ScanPos_, CollectionEnd_);
        if (start == nullptr) break;
        ScanPos_ = start;
        NextLevelExecute();
        ++LevelCount;
    }
    LevelLines->Add("E");
}

void LevelScanner::NextLevelExecute() {
    if (FileBuffer_ == nullptr) return;
    LevelStarts.push_back(LevelLines->Count());
    LevelLines->Add("L");
    const char* limit = CollectionEnd_ != nullptr ? CollectionEnd_ : BufferEnd_;
    const char* start = Find<kLevelStart>(ScanPos_, limit);
    if (start == nullptr) {
        // No level here: an empty one that ends the collection.
        ScanPos_ = LevelEnd_ = limit;
        return;
    }
    // A level without its end tag runs to the end of the collection.
    const char* end = Find<kLevelEnd>(start + kLevelStart.text.size(), limit);
    LevelEnd_ = end != nullptr ? end : limit;
    ScanPos_ = start;
    // Each row is sought only inside the level. In the usual layout (at least
    // 9 characters between a row and the end tag when another row follows,
    // at most 8 after the last) this reads exactly the rows that are there.
    while (ScanPos_ < LevelEnd_) NextLineExecute();
    ScanPos_ = end != nullptr ? LevelEnd_ + kLevelEnd.text.size() : LevelEnd_;
}

void LevelScanner::NextLineExecute() {
    if (FileBuffer_ == nullptr) return;
    const char* row = Find<kRowStart>(ScanPos_, LevelEnd_);
    const char* text = row != nullptr ? row + kRowStart.text.size() : nullptr;
    const char* end = Find<kRowEnd>(text, LevelEnd_);
    if (end == nullptr) {
        // No row is left in the level: an unclosed one is no row either.
        ScanPos_ = LevelEnd_;
        return;
    }
    LevelLines->Add(std::string_view(text, static_cast<std::size_t>(end - text)));
    // On the closing '>' of "</L>".
    ScanPos_ = end + kRowEnd.text.size() - 1;
}

}  // namespace caisson
