#pragma once
// Small collections with known level texts, for tests of the run and of
// caisson-cli.

#include <cstddef>
#include <string>

namespace caisson::testing {

// A collection of count levels laid out as level editors write it (CR LF,
// two blanks per nesting level); level k has the one row "#k".
inline std::string NumberedLevels(int count) {
    std::string text = "<LevelCollection>\r\n";
    for (int k = 0; k < count; ++k) {
        text += "  <Level Id=\"" + std::to_string(k) + "\">\r\n    <L>#" + std::to_string(k) +
                "</L>\r\n  </Level>\r\n";
    }
    return text + "</LevelCollection>\r\n";
}

// The level text of NumberedLevels(count) as it stands on disk.
inline std::string NumberedLevelsText(int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += "L\r\n#" + std::to_string(k) + "\r\n";
    return text + "E\r\n";
}

// text with blanks after it up to size bytes.
inline std::string Padded(std::string text, std::size_t size) {
    text.resize(size, ' ');
    return text;
}

// What a test puts in cratesNN.txt beforehand, to see whether a run kept it.
inline std::string OldLevelText(std::size_t fileNumber) {
    return "old level text " + std::to_string(fileNumber) + "\r\n";
}

}  // namespace caisson::testing
