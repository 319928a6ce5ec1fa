/*
 * Pins the exact text of calcwrap command lines and of the file names that go with them, for the
 * TI-89 and the TI-92 Plus. Tables of cases feed file numbers, stems and calculators to the naming
 * functions; the other tests hand whole lists or counts of numbers to BatchLines and
 * MakeBatchLines. Strings are compared whole, so a changed blank, option or digit count fails
 * here. The tests share no state and may run in any order.
 */
#include "caisson/batch.h"

#include <gtest/gtest.h>

namespace caisson {
namespace {

TEST(Batch, LineNamesTheLevelTextOfItsNumber) {
    struct Case {
        std::size_t fileNumber;
        const char* line;
    };
    // Numbers are padded to two digits but not cut to two: 0 gives crates00, 99 gives crates99 and
    // 100 gives crates100.
    const Case cases[] = {
        {0, "calcwrap -89 DAT crates00.txt crates00"},
        {1, "calcwrap -89 DAT crates01.txt crates01"},
        {99, "calcwrap -89 DAT crates99.txt crates99"},
        {100, "calcwrap -89 DAT crates100.txt crates100"},
        {255, "calcwrap -89 DAT crates255.txt crates255"},
    };
    for (const Case& c : cases) EXPECT_EQ(BatchLine(c.fileNumber), c.line);
}

// Each calculator's lines and file names; the TI-89's are those above.
TEST(Batch, LinesAndNamesForEachCalculator) {
    struct Case {
        // A reference, not a copy, because the loop compares its address with the one
        // CalculatorNamed returns.
        const Calculator& calculator;
        std::size_t fileNumber;
        const char* line;
        const char* calculatorFile;
        const char* groupFile;  // of the stem "crates"
    };
    const Case cases[] = {
        {TI89, 0, "calcwrap -89 DAT crates00.txt crates00", "crates00.89y", "crates.89g"},
        {TI89, 100, "calcwrap -89 DAT crates100.txt crates100", "crates100.89y", "crates.89g"},
        {TI92Plus, 0, "calcwrap -92 DAT crates00.txt crates00", "crates00.9xy", "crates.9xg"},
        {TI92Plus, 255, "calcwrap -92 DAT crates255.txt crates255", "crates255.9xy", "crates.9xg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(BatchLine(c.fileNumber, c.calculator), c.line);
        EXPECT_EQ(CalculatorFileName(c.fileNumber, c.calculator.extension), c.calculatorFile);
        EXPECT_EQ(GroupFileName(GroupFileStem, c.calculator), c.groupFile);
        // The lookup takes the option without its dash, "89" for "-89", and must return the shared
        // object itself, not an equal one.
        EXPECT_EQ(CalculatorNamed(c.calculator.option.substr(1)), &c.calculator);
    }
    // An unknown or empty name gives a null pointer, so a caller has to test the result before
    // using it.
    EXPECT_EQ(CalculatorNamed("93"), nullptr);
    EXPECT_EQ(CalculatorNamed(""), nullptr);
}

// The group file's line comes last and names each level text with its
// variable; a run without level texts has none.
TEST(Batch, TheGroupFilesLineComesLast) {
    // The gap between 1 and 5 shows that the group line pairs the numbers given, not a range up to
    // the last one.
    EXPECT_EQ(
        BatchLines({1, 5}, TI92Plus, std::string("all")),
        (std::vector<std::string>{
            "calcwrap -92 DAT crates01.txt crates01", "calcwrap -92 DAT crates05.txt crates05",
            "calcwrap -92 --group all DAT crates01.txt crates01 crates05.txt crates05"}));
    // Without numbers even the group line is left out, although a stem is given.
    EXPECT_EQ(BatchLines({}, TI89, std::string("all")), std::vector<std::string>{});
    TStringList lines{"typed by hand"};
    MakeBatchLines(std::vector<std::size_t>{0}, lines, TI89, std::string("crates"));
    EXPECT_EQ(lines.lines(),
              (std::vector<std::string>{"calcwrap -89 DAT crates00.txt crates00",
                                        "calcwrap -89 --group crates DAT crates00.txt crates00"}));
}

// A group file's name: the extension once, and only a name the folder and a
// batch line can hold.
TEST(Batch, GroupFileNames) {
    struct Case {
        const char* stem;
        const Calculator& calculator;
        const char* name;
        bool fine;
    };
    // Only the calculator's own extension is recognised at the end of a stem: "all.9xg" stays as
    // it is for the TI-92 Plus but becomes "all.9xg.89g" for the TI-89. A stem that is nothing but
    // the extension keeps it and gets another.
    const Case cases[] = {
        {"all", TI89, "all.89g", true},
        {"all.89g", TI89, "all.89g", true},
        {"all.9xg", TI89, "all.9xg.89g", true},
        {"all.9xg", TI92Plus, "all.9xg", true},
        {"-all", TI89, "-all.89g", true},
        {"dé.jà", TI89, "dé.jà.89g", true},
        {"", TI89, ".89g", false},
        {".89g", TI89, ".89g.89g", false},
        {"a/b", TI89, "a/b.89g", false},
        {"a\\b", TI89, "a\\b.89g", false},
        {"..", TI89, "...89g", false},
        {"a b", TI89, "a b.89g", false},
        {"a&b", TI89, "a&b.89g", false},
        {"a%b", TI89, "a%b.89g", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        EXPECT_EQ(GroupFileName(c.stem, c.calculator), c.name);
        // GroupFileName builds a name even from a stem that is refused, so the two calls are
        // separate and the problem has to be asked for.
        EXPECT_EQ(GroupStemProblem(c.stem, c.calculator).empty(), c.fine);
    }
}

TEST(Batch, MakeReplacesTheLines) {
    TStringList lines{"typed by hand"};
    MakeBatchLines(101, lines);
    ASSERT_EQ(lines.Count(), 101u);
    EXPECT_EQ(lines.Get(0), "calcwrap -89 DAT crates00.txt crates00");
    EXPECT_EQ(lines.Get(100), "calcwrap -89 DAT crates100.txt crates100");
    // A count of zero must empty the list, not leave the 101 lines from before.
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
