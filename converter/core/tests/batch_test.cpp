#include "caisson/batch.h"

#include <gtest/gtest.h>

namespace caisson {
namespace {

TEST(Batch, LineNamesTheLevelTextOfItsNumber) {
    struct Case {
        std::size_t fileNumber;
        const char* line;
    };
    const Case cases[] = {
        {0, "calcwrap -89 DAT crates00.txt crates00"},
        {1, "calcwrap -89 DAT crates01.txt crates01"},
        {99, "calcwrap -89 DAT crates99.txt crates99"},
        {100, "calcwrap -89 DAT crates100.txt crates100"},
        {255, "calcwrap -89 DAT crates255.txt crates255"},
    };
    for (const Case& c : cases) EXPECT_EQ(BatchLine(c.fileNumber), c.line);
}

TEST(Batch, MakeReplacesTheLines) {
    TStringList lines{"typed by hand"};
    MakeBatchLines(101, lines);
    ASSERT_EQ(lines.Count(), 101u);
    EXPECT_EQ(lines.Get(0), "calcwrap -89 DAT crates00.txt crates00");
    EXPECT_EQ(lines.Get(100), "calcwrap -89 DAT crates100.txt crates100");
    MakeBatchLines(0, lines);
    EXPECT_EQ(lines.Count(), 0u);
}

TEST(Batch, LinesForTheLevelTextsWrittenKeepTheirNumbers) {
    TStringList lines{"typed by hand"};
    MakeBatchLines(std::vector<std::size_t>{1, 2, 5}, lines);
    EXPECT_EQ(lines.lines(), (std::vector<std::string>{"calcwrap -89 DAT crates01.txt crates01",
                                                       "calcwrap -89 DAT crates02.txt crates02",
                                                       "calcwrap -89 DAT crates05.txt crates05"}));
}

}  // namespace
}  // namespace caisson
