#include "caisson/scanner.h"

#include <cstring>
#include <string_view>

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

// The first occurrence of tag that lies wholly within [from, limit), or
// nullptr. Every byte of the range is looked at by memchr once and starts at
// most one comparison of the tag's length: linear in limit - from.
const char* Find(const Tag& tag, const char* from, const char* limit) {
    if (from == nullptr || limit == nullptr ||
        limit - from < static_cast<std::ptrdiff_t>(tag.text.size())) {
        return nullptr;
    }
    const char key = tag.text[tag.key];
    const char* candidate = from + tag.key;
    const char* const lastCandidate = limit - tag.text.size() + tag.key;
    while (candidate <= lastCandidate) {
        const void* hit =
            std::memchr(candidate, key, static_cast<std::size_t>(lastCandidate - candidate) + 1);
        if (hit == nullptr) return nullptr;
        const char* start = static_cast<const char*>(hit) - tag.key;
        if (std::memcmp(start, tag.text.data(), tag.text.size()) == 0) return start;
        candidate = static_cast<const char*>(hit) + 1;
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
    CollectionEnd_ = Find(kCollectionEnd, ScanPos_, BufferEnd_);
    LevelEnd_ = nullptr;
    LevelCount = 0;
    // A level is read while one begins before the collection's end tag. In
    // the usual layout (at most 9 characters between the last "</Level>" and
    // "</LevelCollection>") this is the same as reading while at least 10
    // characters remain before that tag.
    while (CollectionEnd_ != nullptr) {
        const char* start = Find(kLevelStart, ScanPos_, CollectionEnd_);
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
    const char* start = Find(kLevelStart, ScanPos_, limit);
    if (start == nullptr) {
        // No level here: an empty one that ends the collection.
        ScanPos_ = LevelEnd_ = limit;
        return;
    }
    // A level without its end tag runs to the end of the collection.
    const char* end = Find(kLevelEnd, start + kLevelStart.text.size(), limit);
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
    const char* row = Find(kRowStart, ScanPos_, LevelEnd_);
    const char* text = row != nullptr ? row + kRowStart.text.size() : nullptr;
    const char* end = Find(kRowEnd, text, LevelEnd_);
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
