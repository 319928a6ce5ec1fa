#pragma once
// Generated collections with known level texts, for tests of the run, of
// caisson-cli and of the window.

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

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

// A collection whose levels take the given sizes in its level text ("L"
// line and rows, CR LF each; a size is 3 or at least 5), and that level
// text: rows of up to 200 characters, each row of level k starting with the
// letter k (mod 26), so that levels are told apart.
struct SizedCollection {
    std::string collection;
    std::string levelText;
};

inline SizedCollection SizedLevels(const std::vector<std::size_t>& levelSizes) {
    SizedCollection g;
    g.collection = "<SokobanLevels>\r\n  <LevelCollection>\r\n";
    for (std::size_t k = 0; k < levelSizes.size(); ++k) {
        g.collection += "    <Level Id=\"" + std::to_string(k) + "\">\r\n";
        g.levelText += "L\r\n";
        std::size_t rest = levelSizes[k] - 3;
        while (rest > 0) {
            std::size_t take = std::min<std::size_t>(202, rest);
            if (rest - take == 1) take -= 2;
            std::string row(take - 2, '#');
            if (!row.empty()) row[0] = static_cast<char>('A' + k % 26);
            g.collection += "      <L>" + row + "</L>\r\n";
            g.levelText += row + "\r\n";
            rest -= take;
        }
        g.collection += "    </Level>\r\n";
    }
    g.collection += "  </LevelCollection>\r\n</SokobanLevels>\r\n";
    g.levelText += "E\r\n";
    return g;
}

// A collection of levels with rows each, one element per line, CR LF line
// ends; level i's rows are "#" followed by i and the row number.
inline std::string Collection(int levels, int rows) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<SokobanLevels>\r\n"
        "  <Title>Test</Title>\r\n  <LevelCollection>\r\n";
    for (int level = 0; level < levels; ++level) {
        text += "    <Level Id=\"" + std::to_string(level + 1) + "\" Width=\"4\" Height=\"2\">\r\n";
        for (int row = 0; row < rows; ++row)
            text += "      <L>#" + std::to_string(level) + " " + std::to_string(row) + "</L>\r\n";
        text += "    </Level>\r\n";
    }
    return text + "  </LevelCollection>\r\n</SokobanLevels>\r\n";
}

// The level text that Collection(levels, rows) converts to.
inline std::string LevelText(int levels, int rows) {
    std::string text;
    for (int level = 0; level < levels; ++level) {
        text += "L\r\n";
        for (int row = 0; row < rows; ++row)
            text += "#" + std::to_string(level) + " " + std::to_string(row) + "\r\n";
    }
    return text + "E\r\n";
}

}  // namespace caisson::testing
