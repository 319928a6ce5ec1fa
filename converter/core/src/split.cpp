#include "caisson/split.h"

#include "caisson/strings.h"

namespace caisson {

namespace {

constexpr std::size_t kLineEnd = LineBreak.size();
constexpr std::size_t kEndLineSize = 1 + kLineEnd;  // "E" CR LF

// Lines [first, last) of level index: from its "L" to the next level's, the
// last level up to the "E" line.
std::size_t LevelEndLine(const LevelTextLines& text, std::size_t index) {
    if (index + 1 < text.levelStarts.size()) return text.levelStarts[index + 1];
    return text.lines.empty() ? 0 : text.lines.size() - 1;
}

std::size_t LevelSize(const LevelTextLines& text, std::size_t index) {
    std::size_t size = 0;
    for (std::size_t line = text.levelStarts[index]; line < LevelEndLine(text, index); ++line)
        size += text.lines[line].size() + kLineEnd;
    return size;
}

}  // namespace

std::vector<LevelTextPart> SplitLevelText(const LevelTextLines& text, std::size_t maxSize) {
    std::vector<LevelTextPart> parts;
    LevelTextPart current;
    current.size = kEndLineSize;
    for (std::size_t level = 0; level < text.levelStarts.size(); ++level) {
        const std::size_t size = LevelSize(text, level);
        if (size > maxSize - kEndLineSize) return {};
        if (current.levels > 0 && current.size + size > maxSize) {
            parts.push_back(current);
            current = LevelTextPart{level, 0, kEndLineSize};
        }
        current.levels += 1;
        current.size += size;
    }
    parts.push_back(current);
    return parts;
}

std::string LevelTextPartBytes(const LevelTextLines& text, const LevelTextPart& part) {
    std::string bytes;
    bytes.reserve(part.size);
    if (part.levels > 0) {
        const std::size_t first = text.levelStarts[part.firstLevel];
        const std::size_t last = LevelEndLine(text, part.firstLevel + part.levels - 1);
        for (std::size_t line = first; line < last; ++line) {
            bytes += text.lines[line];
            bytes += LineBreak;
        }
    }
    bytes += "E";
    bytes += LineBreak;
    return bytes;
}

}  // namespace caisson
