#include "caisson/scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace caisson {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;
using Level = std::vector<std::string>;  // the rows of one level

// Scans bytes and returns the level text lines.
Lines Scan(const std::string& bytes, std::int32_t* levelCount = nullptr) {
    TStringList lines;
    LevelScanner scanner(lines);
    scanner.ScanCollection(bytes);
    if (levelCount != nullptr) *levelCount = scanner.LevelCount;
    return lines.lines();
}

// The level text of levels: "L" and the rows of each, then "E".
Lines Text(const std::vector<Level>& levels) {
    Lines lines;
    for (const Level& level : levels) {
        lines.push_back("L");
        lines.insert(lines.end(), level.begin(), level.end());
    }
    lines.push_back("E");
    return lines;
}

// A collection file as level editors write it: every element on a line of
// its own, nesting shown by indent. The white space before "</Level>" and
// "</LevelCollection>" can be given separately to try the layout's limits.
struct Layout {
    std::string eol;
    std::string indent;
    std::string beforeLevelEnd;       // empty: eol and the level's indent
    std::string beforeCollectionEnd;  // empty: eol and the collection's indent
};

std::string Collection(const std::vector<Level>& levels,
                       const Layout& layout = {"\r\n", "  ", "", ""}) {
    const std::string& e = layout.eol;
    const std::string i1 = layout.indent;
    const std::string i2 = i1 + i1;
    const std::string i3 = i2 + i1;
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + e + "<SokobanLevels>" +
                       e + i1 + "<Title>Test</Title>" + e + i1 +
                       "<LevelCollection Copyright=\"nobody\">";
    int id = 1;
    for (const Level& level : levels) {
        text += e + i2 + "<Level Id=\"" + std::to_string(id++) + "\" Width=\"9\" Height=\"" +
                std::to_string(level.size()) + "\">";
        for (const std::string& row : level) text += e + i3 + "<L>" + row + "</L>";
        text += layout.beforeLevelEnd.empty() ? e + i2 : layout.beforeLevelEnd;
        text += "</Level>";
    }
    text += layout.beforeCollectionEnd.empty() ? e + i1 : layout.beforeCollectionEnd;
    text += "</LevelCollection>" + e + "</SokobanLevels>" + e;
    return text;
}

std::string Utf16(const std::string& ascii) {
    std::string wide = "\xFF\xFE";
    for (char c : ascii) {
        wide += c;
        wide += '\0';
    }
    return wide;
}

const std::vector<Level> kTwoLevels = {
    {"#####", "#@$.#", "#####"},
    {" #### ", "#  .#", "# $@#", "######"},
};

struct Case {
    const char* name;
    std::string input;
    Lines expected;
};

// Layouts within the limits that the count-down rule of the classic scanner
// reads correctly: each gives every level and row and nothing else.
// clang-format off
const Case kUsualLayouts[] = {
    {"two levels, CR LF",           Collection(kTwoLevels, {"\r\n", "  ", "",               ""}),               Text(kTwoLevels)},
    {"two levels, LF",              Collection(kTwoLevels, {"\n",   "  ", "",               ""}),               Text(kTwoLevels)},
    {"two levels, tabs",            Collection(kTwoLevels, {"\r\n", "\t", "",               ""}),               Text(kTwoLevels)},
    {"level end limit, CR LF",      Collection(kTwoLevels, {"\r\n", "  ", "\r\n      ",     ""}),               Text(kTwoLevels)},
    {"level end limit, LF",         Collection(kTwoLevels, {"\n",   "  ", "\n\t\t\t\t\t\t\t", ""}),               Text(kTwoLevels)},
    {"collection end limit, CR LF", Collection(kTwoLevels, {"\r\n", "  ", "",               "\r\n       "}),     Text(kTwoLevels)},
    {"collection end limit, LF",    Collection(kTwoLevels, {"\n",   "  ", "",               "\n        "}),      Text(kTwoLevels)},
    {"one blank between tags",
     "<LevelCollection><Level Id=\"1\"><L>#</L> <L>#</L> </Level></LevelCollection>",
     Text({{"#", "#"}})},
};
// clang-format on

// Everything the scanner must not be led astray by.
const Case kEdgeCases[] = {
    {"empty file", "", {"E"}},
    {"no collection end tag", "<LevelCollection><Level Id=\"1\"><L>#</L>\n</Level>\n", {"E"}},
    {"NUL before the end tag",
     "<LevelCollection><Level Id=\"1\"><L>#</L>\n</Level>\0\n</LevelCollection>"s,
     {"E"}},
    {"UTF-16 collection", Utf16(Collection(kTwoLevels)), {"E"}},
    {"9 characters before it", "<L>#</L> </LevelCollection>", {"E"}},
    {"10 characters, no level", "0123456789</LevelCollection>", {"E"}},
    {"levels after the first end tag",
     "<Level Id=\"1\"><L>a</L>\n</Level>\n</LevelCollection>\n<Level "
     "Id=\"2\"><L>b</L>\n</Level>\n</LevelCollection>",
     Text({{"a"}})},
    {"Id and attributes ignored",
     "<LevelCollection>\n<Level Id=\"9\" Width=\"3\"><L>nine</L>\n</Level>\n<Level Id=\"2\" "
     "Copyright=\"x\"><L>two</L>\n</Level>\n</LevelCollection>",
     Text({{"nine"}, {"two"}})},
    {"rows byte for byte",
     "<Level Id=\"1\">\n<L>  # $ .  "
     "</L>\n<L></L>\n<L>\t\xE9&amp;</L>\n<L>a<b</L>\n</Level>\n</LevelCollection>",
     Text({{"  # $ .  ", "", "\t\xE9&amp;", "a<b"}})},
    {"255 and 300 characters", Collection({{std::string(255, '#'), std::string(300, '-'), "#"}}),
     Text({{std::string(255, '#'), std::string(300, '-'), "#"}})},
    {"text between tags skipped",
     "<Level Id=\"1\" W=\"2\">\n<Comment>x</Comment>\n<L>ab</L>junk<L>cd</L>\n<!-- <L "
     "-->\n</Level>\nmore\n<Title>t</Title>\n<Level "
     "Id=\"2\"><L>ef</L>\n</Level>\n</LevelCollection>",
     Text({{"ab", "cd"}, {"ef"}})},
    // Outside the classic limits: the true reading.
    {"deep indentation, tabs", Collection(kTwoLevels, {"\r\n", "\t\t\t\t", "", ""}),
     Text(kTwoLevels)},
    {"deep indentation, blanks", Collection(kTwoLevels, {"\n", "    ", "", ""}), Text(kTwoLevels)},
    {"no white space between tags",
     "<LevelCollection><Level Id=\"1\"><L>##</L><L>#</L><L></L></Level><Level "
     "Id=\"2\"><L></L></Level></LevelCollection>",
     Text({{"##", "#", ""}, {""}})},
    {"a level without rows",
     "<Level Id=\"1\">\n</Level>\n<Level Id=\"2\">\n<L>#</L>\n</Level>\n</LevelCollection>",
     Text({{}, {"#"}})},
    {"a last level without rows",
     "<Level Id=\"1\"><L>#</L>\n</Level>\n<Level Id=\"2\"></Level>\n</LevelCollection>",
     Text({{"#"}, {}})},
    {"</L> missing in the middle", "<Level Id=\"1\"><L>ab<L>cd</L>\n</Level></LevelCollection>",
     Text({{"ab<L>cd"}})},
    {"</L> missing at the end",
     "<Level Id=\"1\"><L>ab</L><L>cd\n</Level><Level Id=\"2\"><L>ef</L></Level></LevelCollection>",
     Text({{"ab"}, {"ef"}})},
    {"</Level> missing, later level",
     "<Level Id=\"1\"><L>a</L>\n<Level Id=\"2\"><L>b</L>\n</Level>\n<Level "
     "Id=\"3\"><L>c</L></Level></LevelCollection>",
     Text({{"a", "b"}, {"c"}})},
    {"</Level> missing, last level",
     "<Level Id=\"1\"><L>a</L>\n</Level>\n<Level Id=\"2\"><L>b</L>\n<L>c</L></LevelCollection>",
     Text({{"a"}, {"b", "c"}})},
    {"start tag not <Level Id=",
     "<Level id=\"1\"><L>a</L></Level>\n<Level  Id=\"2\"><L>b</L></Level>\n<Level "
     "Id=\"3\"><L>c</L></Level></LevelCollection>",
     Text({{"c"}})},
    {"rows outside levels skipped",
     "<L>x</L>\n<Level Id=\"1\"><L>a</L></Level>\n<L>y</L>\n</LevelCollection>", Text({{"a"}})},
    {"many <L> and no </L>", "<Level Id=\"1\"><L><L><L><L><L></Level></LevelCollection>",
     Text({{}})},
    {"start tag cut by the end tag", "<Level Id</LevelCollection>", {"E"}},
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ScannerCases : public ::testing::TestWithParam<Case> {};

TEST_P(ScannerCases, GivesTheLevelText) {
    const Case& c = GetParam();
    std::int32_t levelCount = -1;
    EXPECT_EQ(Scan(c.input, &levelCount), c.expected);
    EXPECT_EQ(levelCount, std::count(c.expected.begin(), c.expected.end(), "L"));
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.name; *p != '\0'; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(UsualLayouts, ScannerCases, ::testing::ValuesIn(kUsualLayouts), CaseName);
INSTANTIATE_TEST_SUITE_P(EdgeCases, ScannerCases, ::testing::ValuesIn(kEdgeCases), CaseName);

// The classic count-down scanner: one more level while at least 10
// characters remain before "</LevelCollection>", one more row while at least
// 10 remain before "</Level>" counted from the '>' of the last "</L>". Only
// meaningful for layouts where every search it makes succeeds.
Lines ClassicScan(const std::string& text) {
    const auto find = [&](const char* tag, std::size_t from) {
        const std::size_t at = text.find(tag, from);
        EXPECT_NE(at, std::string::npos) << tag << " from " << from;
        return at == std::string::npos ? text.size() : at;
    };
    Lines lines;
    std::size_t pos = 0;
    const std::size_t collectionEnd = find("</LevelCollection>", 0);
    while (collectionEnd - pos >= 10 && collectionEnd > pos) {
        lines.push_back("L");
        const std::size_t levelEnd = find("</Level>", pos);
        pos = find("<Level Id=", pos);
        while (levelEnd > pos && levelEnd - pos >= 10) {
            pos = find("<L>", pos) + 3;
            const std::size_t rowEnd = find("</L>", pos);
            lines.push_back(text.substr(pos, std::min<std::size_t>(rowEnd - pos, 255)));
            pos = rowEnd + 3;
        }
        pos = levelEnd + 8;
    }
    lines.push_back("E");
    return lines;
}

// Random collections within the classic limits give the classic result.
TEST(Scanner, AgreesWithTheClassicRuleOnItsLayouts) {
    std::mt19937 random(20240611);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const auto blanks = [&](int count) {
        std::string s;
        for (int k = 0; k < count; ++k) s += pick(0, 1) == 0 ? ' ' : '\t';
        return s;
    };
    for (int round = 0; round < 500; ++round) {
        const std::string eol = pick(0, 1) == 0 ? "\r\n" : "\n";
        const int eolSize = static_cast<int>(eol.size());
        std::string text = "<?xml version=\"1.0\"?>" + eol + "<LevelCollection>";
        const int levels = pick(1, 5);
        for (int level = 0; level < levels; ++level) {
            text +=
                eol + blanks(pick(0, 12)) + "<Level Id=\"" + std::to_string(pick(0, 99)) + "\">";
            if (pick(0, 3) == 0) text += eol + "<Title>junk</Title>";
            const int rows = pick(1, 6);
            for (int row = 0; row < rows; ++row) {
                // At least one character before every "<L>" but the first.
                text += (row == 0 && pick(0, 1) == 0) ? "" : eol + blanks(pick(0, 12));
                text += "<L>";
                for (int k = pick(0, 20); k > 0; --k) text += " #$.@*+"[pick(0, 6)];
                text += "</L>";
            }
            text += eol + blanks(pick(0, 8 - eolSize)) + "</Level>";
        }
        text += eol + blanks(pick(0, 9 - eolSize)) + "</LevelCollection>" + eol;
        ASSERT_EQ(Scan(text), ClassicScan(text)) << text;
    }
}

// The scanner's rules (scanner.h) with plain string searches: every tag
// sought wholly within its bounds, nothing at or after the first NUL byte.
Lines BoundedScan(std::string_view text, std::int32_t* levelCount) {
    constexpr std::size_t npos = std::string_view::npos;
    text = text.substr(0, text.find('\0'));
    const auto find = [&](std::string_view tag, std::size_t from, std::size_t limit) {
        return from > limit ? npos : text.substr(0, limit).find(tag, from);
    };
    Lines lines;
    *levelCount = 0;
    const std::size_t collectionEnd = find("</LevelCollection>", 0, text.size());
    std::size_t pos = 0;
    while (collectionEnd != npos) {
        const std::size_t start = find("<Level Id=", pos, collectionEnd);
        if (start == npos) break;
        lines.push_back("L");
        const std::size_t end = find("</Level>", start + 10, collectionEnd);
        const std::size_t levelEnd = end == npos ? collectionEnd : end;
        pos = start;
        while (pos < levelEnd) {
            const std::size_t row = find("<L>", pos, levelEnd);
            const std::size_t rowEnd = row == npos ? npos : find("</L>", row + 3, levelEnd);
            if (rowEnd == npos) break;
            lines.emplace_back(text.substr(row + 3, rowEnd - row - 3));
            pos = rowEnd + 3;
        }
        pos = end == npos ? levelEnd : levelEnd + 8;
        ++*levelCount;
    }
    lines.push_back("E");
    return lines;
}

// The scanner's level text and level count for text are those of the plain
// searches.
void ScansAsBounded(const std::string& text) {
    std::int32_t expected = 0;
    TStringList lines;
    LevelScanner scanner(lines);
    scanner.ScanCollection(text);
    ASSERT_EQ(lines.lines(), BoundedScan(text, &expected)) << text;
    ASSERT_EQ(scanner.LevelCount, expected) << text;
}

// Collections strewn with tags, tags cut short and the bytes by which tags
// are sought, at every distance from one another (the searches look at the
// first bytes after a position apart from the rest): the scanner finds what
// plain searches within the same bounds find.
TEST(Scanner, FindsWhatPlainSearchesFindWithinTheSameBounds) {
    std::mt19937 random(20261218);
    const auto pick = [&](std::size_t low, std::size_t high) {
        return std::uniform_int_distribution<std::size_t>(low, high)(random);
    };
    // clang-format off
    const std::vector<std::string> pieces = {
        "<Level Id=", "</Level>", "<L>", "</L>", "</LevelCollection>", "<Level Id", "</Level",
        "<L", "</L", "/", "L", "v", "I", "C", "<", ">", "\r\n", std::string(1, '\0')};
    // clang-format on
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (std::size_t k = pick(1, 40); k > 0; --k) {
            // Runs of row characters of every length across 0 to 40 bytes.
            for (std::size_t n = pick(0, 3) == 0 ? pick(0, 40) : 0; n > 0; --n)
                text += " #$.@*+"[pick(0, 6)];
            const std::string& piece = pieces[pick(0, pieces.size() - 1)];
            // NUL bytes seldom: the collection ends at the first.
            if (piece == std::string(1, '\0') && pick(0, 3) != 0) continue;
            text += piece;
        }
        if (pick(0, 1) == 0) text += "</LevelCollection>";
        ASSERT_NO_FATAL_FAILURE(ScansAsBounded(text));
    }
    // Each search's bound followed at once by the tag sought, the bound at
    // every distance from where the search starts.
    for (std::size_t gap = 0; gap <= 48; ++gap) {
        const std::string blanks(gap, ' ');
        const std::string texts[] = {
            "<LevelCollection><Level Id=\"1\"></Level>" + blanks +
                "</LevelCollection><Level Id=\"2\"><L>#</L></Level>",
            "<LevelCollection><Level Id=\"1\"><L>#</L>" + blanks +
                "</Level><L>$</L></Level></LevelCollection>",
            "<LevelCollection><Level Id=\"1\"><L>" + blanks + "</Level></L></LevelCollection>",
            "<LevelCollection><Level Id=\"1\">" + blanks + "</LevelCollection></Level>",
        };
        for (const std::string& text : texts) {
            ASSERT_NO_FATAL_FAILURE(ScansAsBounded(text));
        }
    }
}

TEST(Scanner, StartsAfreshForEveryFile) {
    TStringList lines;
    LevelScanner scanner(lines);
    scanner.ScanCollection(Collection(kTwoLevels));
    scanner.ScanCollection("</LevelCollection>");
    EXPECT_EQ(lines.lines(), Lines{"E"});
    EXPECT_EQ(scanner.LevelCount, 0);
}

// The steps work only inside a scan: outside one there is no collection.
TEST(Scanner, StepsOutsideAScanChangeNothing) {
    TStringList lines{"kept"};
    LevelScanner scanner(lines);
    scanner.LevelCount = 7;
    scanner.NextFileExecute();
    scanner.NextLevelExecute();
    scanner.NextLineExecute();
    EXPECT_EQ(lines.lines(), Lines{"kept"});
    EXPECT_EQ(scanner.LevelCount, 7);
}

// The collection ends with its bytes: no terminator is needed after them,
// and nothing past them is read (the sanitizer build would see it).
TEST(Scanner, ReadsNoFurtherThanTheBytesGiven) {
    const std::string text = Collection(kTwoLevels);
    const std::unique_ptr<char[]> exact(new char[text.size()]);
    std::copy(text.begin(), text.end(), exact.get());
    TStringList lines;
    LevelScanner scanner(lines);
    scanner.ScanCollection(std::string_view(exact.get(), text.size()));
    EXPECT_EQ(lines.lines(), Scan(text));
    // Cut inside the collection's end tag: no end, no level.
    scanner.ScanCollection(std::string_view(exact.get(), text.find("</LevelCollection>") + 17));
    EXPECT_EQ(lines.lines(), Lines{"E"});
}

}  // namespace
}  // namespace caisson
