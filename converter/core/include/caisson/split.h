#pragma once
// Split mode: a collection whose level text does not fit one calculator
// variable is cut between levels into consecutive parts, each a complete
// level text (its levels, then "E") of at most MaxLevelTextSize bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "caisson/limits.h"

namespace caisson {

// A level text as the scanner leaves it: its size on disk and where each
// level's "L" line starts in it, in bytes and in order. Its last line is "E".
struct LevelTextLayout {
    std::size_t size = 0;
    std::vector<std::size_t> levelStarts;
};

struct LevelTextPart {
    std::size_t firstLevel = 0;  // index of its first level in the collection
    std::size_t levels = 0;      // how many levels it holds
    std::size_t size = 0;        // bytes on disk, its "E" line included
};

// The parts of text, filled in order, each as full as it can be: one part
// (the whole text) when it fits maxSize; none when a single level with its
// "E" line exceeds maxSize.
std::vector<LevelTextPart> SplitLevelText(const LevelTextLayout& text,
                                          std::size_t maxSize = MaxLevelTextSize);

// The bytes of part of the level text bytes, laid out as text: the lines of
// its levels, then "E", each ended by CR LF.
std::string LevelTextPartBytes(std::string_view bytes, const LevelTextLayout& text,
                               const LevelTextPart& part);

}  // namespace caisson
