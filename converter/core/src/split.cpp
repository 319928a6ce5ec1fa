/*
 * Cuts a level text that is too long for one file into parts that each hold whole levels and end
 * with their own "E" line. SplitLevelText plans the parts from the level offsets alone;
 * LevelTextPartBytes then copies one planned part out of the bytes those offsets belong to.
 */
#include "caisson/split.h"

#include <algorithm>

#include "caisson/strings.h"

namespace caisson {

namespace {

constexpr std::size_t kLineEnd = LineBreak.size();
constexpr std::size_t kEndLineSize = 1 + kLineEnd;  // "E" CR LF

// Where level index ends: at the next level's "L" line, the last level at
// the "E" line.
std::size_t LevelEnd(const LevelTextLayout& text, std::size_t index) {
    if (index + 1 < text.levelStarts.size()) return text.levelStarts[index + 1];
    return text.size - std::min(text.size, kEndLineSize);
}

}  // namespace

std::vector<LevelTextPart> SplitLevelText(const LevelTextLayout& text, std::size_t maxSize) {
    std::vector<LevelTextPart> parts;
    LevelTextPart current;
    current.size = kEndLineSize;
    for (std::size_t level = 0; level < text.levelStarts.size(); ++level) {
        const std::size_t size = LevelEnd(text, level) - text.levelStarts[level];
        // A level that does not fit even alone with the end line makes the whole split fail, told
        // by an empty result.
        if (size > maxSize - kEndLineSize) return {};
        // With maxSize 100 and levels of 60, 30 and 20 bytes, the first part reaches 3 + 60 + 30 =
        // 93; 20 more would be 113, so the third level opens a new part.
        if (current.levels > 0 && current.size + size > maxSize) {
            parts.push_back(current);
            current = LevelTextPart{level, 0, kEndLineSize};
        }
        current.levels += 1;
        current.size += size;
    }
    // A text without levels still gives one part, the end line alone.
    parts.push_back(current);
    return parts;
}

std::string LevelTextPartBytes(std::string_view bytes, const LevelTextLayout& text,
                               const LevelTextPart& part) {
    std::string result;
    result.reserve(part.size);
    // Without levels, firstLevel + levels - 1 would name no level of the part.
    if (part.levels > 0) {
        const std::size_t first = text.levelStarts[part.firstLevel];
        const std::size_t last = LevelEnd(text, part.firstLevel + part.levels - 1);
        result.append(bytes.substr(first, last - first));
    }
    result += "E";
    result += LineBreak;
    return result;
}

}  // namespace caisson
