#include "caisson/scanner.h"

#include <cstring>
#include <string_view>

namespace caisson {

namespace {

constexpr std::string_view kCollectionEnd = "</LevelCollection>";
constexpr std::string_view kLevelStart = "<Level Id=";
constexpr std::string_view kLevelEnd = "</Level>";
constexpr std::string_view kRowStart = "<L>";
constexpr std::string_view kRowEnd = "</L>";

// The first occurrence of text that lies wholly within [from, limit), or
// nullptr. Linear in limit - from.
const char* Find(std::string_view text, const char* from, const char* limit) {
    if (from == nullptr || limit == nullptr || from >= limit) return nullptr;
    const void* hit =
        ::memmem(from, static_cast<std::size_t>(limit - from), text.data(), text.size());
    return static_cast<const char*>(hit);
}

}  // namespace

void LevelScanner::NextFileExecute() {
    LevelLines->Clear();
    ScanPos = FileBuffer;
    BufferEnd_ = FileBuffer != nullptr ? FileBuffer + std::strlen(FileBuffer) : nullptr;
    CollectionEnd = Find(kCollectionEnd, ScanPos, BufferEnd_);
    LevelEnd = nullptr;
    LevelCount = 0;
    // A level is read while one begins before the collection's end tag. In
    // the usual layout (at most 9 characters between the last "</Level>" and
    // "</LevelCollection>") this is the same as reading while at least 10
    // characters remain before that tag.
    while (CollectionEnd != nullptr) {
        const char* start = Find(kLevelStart, ScanPos, CollectionEnd);
        if (start == nullptr) break;
        ScanPos = start;
        NextLevelExecute();
        ++LevelCount;
    }
    LevelLines->Add("E");
}

void LevelScanner::NextLevelExecute() {
    LevelLines->Add("L");
    const char* limit = CollectionEnd != nullptr ? CollectionEnd : BufferEnd_;
    const char* start = Find(kLevelStart, ScanPos, limit);
    if (start == nullptr) {
        // No level here: an empty one that ends the collection.
        ScanPos = LevelEnd = limit;
        return;
    }
    // A level without its end tag runs to the end of the collection.
    const char* end = Find(kLevelEnd, start + kLevelStart.size(), limit);
    LevelEnd = end != nullptr ? end : limit;
    ScanPos = start;
    // Each row is sought only inside the level. In the usual layout (at least
    // 9 characters between a row and the end tag when another row follows,
    // at most 8 after the last) this reads exactly the rows that are there.
    while (true) {
        const char* row = Find(kRowStart, ScanPos, LevelEnd);
        if (row == nullptr) break;
        ScanPos = row;
        NextLineExecute();
    }
    ScanPos = end != nullptr ? LevelEnd + kLevelEnd.size() : LevelEnd;
}

void LevelScanner::NextLineExecute() {
    const char* row = Find(kRowStart, ScanPos, LevelEnd);
    const char* text = row != nullptr ? row + kRowStart.size() : nullptr;
    const char* end = Find(kRowEnd, text, LevelEnd);
    if (end == nullptr) {
        // An unclosed row is no row, and nothing after it in the level is.
        ScanPos = LevelEnd;
        return;
    }
    LevelLines->Add(std::string_view(text, static_cast<std::size_t>(end - text)));
    // On the closing '>' of "</L>".
    ScanPos = end + kRowEnd.size() - 1;
}

}  // namespace caisson
