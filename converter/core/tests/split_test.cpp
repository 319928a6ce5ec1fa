#include "caisson/split.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace caisson {
namespace {

// A level text whose levels take the given sizes on disk, "L" line
// included. Each level is "L" and one row; the second row of a level that
// has room is "L" itself, which must not be taken for a level's start.
struct Text {
    std::vector<std::string> lines;
    std::vector<std::size_t> levelStarts;

    explicit Text(const std::vector<std::size_t>& levelSizes) {
        for (std::size_t size : levelSizes) {
            levelStarts.push_back(lines.size());
            lines.push_back("L");
            std::size_t rest = size - 3;
            if (rest >= 8) {
                lines.push_back("L");
                rest -= 3;
            }
            lines.push_back(std::string(rest - 2, '#'));
        }
        lines.push_back("E");
    }
    std::string bytes() const {
        std::string all;
        for (const std::string& line : lines) all += line + "\r\n";
        return all;
    }
    // Where each level's "L" line starts in bytes().
    LevelTextLayout layout() const {
        LevelTextLayout layout;
        layout.size = bytes().size();
        std::size_t offset = 0;
        std::size_t level = 0;
        for (std::size_t line = 0; line < lines.size(); ++line) {
            if (level < levelStarts.size() && levelStarts[level] == line) {
                layout.levelStarts.push_back(offset);
                ++level;
            }
            offset += lines[line].size() + 2;
        }
        return layout;
    }
};

std::vector<std::size_t> Repeat(std::size_t count, std::size_t size) {
    return std::vector<std::size_t>(count, size);
}

TEST(Split, PartsAreFullConsecutiveAndCompleteLevelTexts) {
    struct Case {
        const char* name;
        std::vector<std::size_t> levelSizes;
        std::vector<std::size_t> levelsPerPart;  // empty: cannot be split
    };
    // clang-format off
    const Case cases[] = {
        {"no level: the text E",            {},                   {0}},
        {"one level, text of 65512 bytes",  {65509},              {1}},
        {"one level, text of 65513 bytes",  {65510},              {}},
        {"two levels, text of 65512",       {32000, 33509},       {2}},
        {"two levels, text of 65513",       {32000, 33510},       {1, 1}},
        {"many small levels",               Repeat(200, 1000),    {65, 65, 65, 5}},
        {"the first part full to the byte", Repeat(3, 21836),     {3}},
        {"one byte over: the last moves",   Repeat(3, 21837),     {2, 1}},
        {"a level too large in the middle", {100, 65510, 100},    {}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Text text(c.levelSizes);
        const std::vector<LevelTextPart> parts = SplitLevelText(text.layout());
        std::vector<std::size_t> levelsPerPart;
        for (const LevelTextPart& part : parts) levelsPerPart.push_back(part.levels);
        EXPECT_EQ(levelsPerPart, c.levelsPerPart);
        if (parts.empty()) continue;

        // Read in order, the parts hold exactly the collection's lines.
        std::string joined;
        std::size_t nextLevel = 0;
        for (const LevelTextPart& part : parts) {
            const std::string bytes = LevelTextPartBytes(text.bytes(), text.layout(), part);
            EXPECT_EQ(bytes.size(), part.size);
            EXPECT_LE(bytes.size(), MaxLevelTextSize);
            ASSERT_GE(bytes.size(), 3u);
            EXPECT_EQ(bytes.substr(bytes.size() - 3), "E\r\n");
            EXPECT_EQ(part.firstLevel, nextLevel);
            nextLevel += part.levels;
            joined += bytes.substr(0, bytes.size() - 3);
        }
        EXPECT_EQ(nextLevel, c.levelSizes.size());
        EXPECT_EQ(joined + "E\r\n", text.bytes());
        if (parts.size() == 1) continue;
        // Each part but the last is as full as it can be: the next level
        // would not have fit.
        for (std::size_t k = 0; k + 1 < parts.size(); ++k) {
            EXPECT_GT(parts[k].size + c.levelSizes[parts[k + 1].firstLevel], MaxLevelTextSize);
        }
    }
}

TEST(Split, SmallerLimit) {
    const Text text({10, 10, 10});
    const std::vector<LevelTextPart> parts = SplitLevelText(text.layout(), 23);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(LevelTextPartBytes(text.bytes(), text.layout(), parts[1]), "L\r\n#####\r\nE\r\n");
}

}  // namespace
}  // namespace caisson
