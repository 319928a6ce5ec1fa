// Text level files: which lines are rows, how levels are told apart, how a
// file is recognised, and that the same levels written as an ".slc"
// collection and as a text file give the same level text.

#include "caisson/text_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "caisson/levels.h"
#include "caisson/limits.h"
#include "caisson/pasted.h"
#include "caisson/plan.h"
#include "caisson/report.h"
#include "caisson/scanner.h"
#include "testing/files.h"

namespace caisson {
namespace {

// Gives the lines a TextLevelReader writes for the bytes. On the way it compares the reader's own
// LevelCount with the number of "L" lines, so a case whose lines are right still fails when the
// count is off.
std::vector<std::string> TextLines(std::string_view bytes) {
    TStringList lines;
    TextLevelReader reader(lines);
    reader.Read(bytes);
    EXPECT_EQ(reader.LevelCount,
              std::count(lines.lines().begin(), lines.lines().end(), std::string("L")));
    return lines.lines();
}

using Lines = std::vector<std::string>;

// One file and the lines expected from it: "L" opens each level, its rows follow, and "E" closes
// the list even when no level was found.
struct TextCase {
    const char* what;
    std::string bytes;
    Lines levelText;
};

// Two rules meet in several cases: a line that is no row ends the level, and a group of rows
// without '@' or '+' is dropped. So in "###", "#@#", "123", "###" the digits end the first level
// and the last "###" is left alone, without a player, and vanishes. Counts apply to the character
// after them: "2#-2#" is two walls, a floor and two walls, "## ##".
const std::vector<TextCase> kTextCases = {
    {"empty file", "", {"E"}},
    {"notes only",
     "Title: Nothing here\nAuthor: Someone\nCollection: Empty\n; a comment\n:: another\n",
     {"E"}},
    {"one level, LF", "#####\n#@$.#\n#####\n", {"L", "#####", "#@$.#", "#####", "E"}},
    {"no line end after the last row",
     "#####\n#@$.#\n#####",
     {"L", "#####", "#@$.#", "#####", "E"}},
    {"CR LF", "###\r\n#@#\r\n###\r\n", {"L", "###", "#@#", "###", "E"}},
    {"CR", "###\r#@#\r###\r", {"L", "###", "#@#", "###", "E"}},
    {"byte order mark", "\xEF\xBB\xBF###\n#@#\n###\n", {"L", "###", "#@#", "###", "E"}},
    {"titles, notes and comments between levels",
     "Level 1\nTitle: One\n###\n#@#\n###\n\n; next\nLevel 2\nAuthor: Me\n#+#\n::x\n##\n",
     {"L", "###", "#@#", "###", "L", "#+#", "E"}},
    {"levels separated by an empty line only", "#@#\n\n#+#\n", {"L", "#@#", "L", "#+#", "E"}},
    {"levels separated by a line of spaces", "#@#\n   \n#+#\n", {"L", "#@#", "L", "#+#", "E"}},
    {"a solution after a level",
     "####\n#@$.#\n####\nrrLL\n12u3R\n",
     {"L", "####", "#@$.#", "####", "E"}},
    {"a line of digits only is no row", "###\n#@#\n123\n###\n", {"L", "###", "#@#", "E"}},
    {"run lengths", "5#\n#@$.#\n2#-2#\n", {"L", "#####", "#@$.#", "## ##", "E"}},
    {"'|' ends a row", "3#|#@#|3#\n", {"L", "###", "#@#", "###", "E"}},
    {"'|' at the line's end adds no row", "3#|#@#|\n3#\n", {"L", "###", "#@#", "###", "E"}},
    {"two '|' end the level", "#@#||#+#\n", {"L", "#@#", "L", "#+#", "E"}},
    {"a count with nothing after it makes the line text",
     "#@#\n#1\n#+#\n",
     {"L", "#@#", "L", "#+#", "E"}},
    {"a count of zero makes the line text", "#@#\n0#\n#+#\n", {"L", "#@#", "L", "#+#", "E"}},
    {"floor stand-ins become spaces",
     "--###\n_#@$.#\n-###--\n",
     {"L", "  ###", " #@$.#", " ###  ", "E"}},
    {"leading and trailing spaces stay",
     "  ###  \n  #@#\n  ### \n",
     {"L", "  ###  ", "  #@#", "  ### ", "E"}},
    {"a level without walls", "Title: open\n@$.\n", {"L", "@$.", "E"}},
    {"floors written with stand-ins inside a level",
     "#@$.\n----\n#  #\n",
     {"L", "#@$.", "    ", "#  #", "E"}},
    {"floors written with stand-ins after a level",
     "#@$.\n----\nTitle: x\n----\n#+#\n",
     {"L", "#@$.", "L", "#+#", "E"}},
    {"floors before a level are no row", "----\n#@#\n", {"L", "#@#", "E"}},
    {"rows without a player are no level",
     "***\n\n#\n\n#####\n#@$.#\n#####\n",
     {"L", "#####", "#@$.#", "#####", "E"}},
    {"a tab makes the line text", "#@#\n#\t#\n#+#\n", {"L", "#@#", "L", "#+#", "E"}},
    {"the file ends at a NUL byte", "#@#\n\0#+#\n", {"L", "#@#", "E"}},
    {"rows that read as the level text's markers", "#@# \nL\n", {"L", "#@# ", "E"}},
};

TEST(TextLevelReader, LevelTextOfEachCase) {
    for (const TextCase& c : kTextCases) {
        // The trace names the case for a failure here and also for a count mismatch reported
        // inside TextLines.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TextLines(c.bytes), c.levelText);
    }
}

TEST(TextLevelReader, CountsThatPassTheBoundStopTheRead) {
    TStringList lines;
    TextLevelReader reader(lines);
    // The empty line completes the level "#@#" before the count is met, so that level stays. The
    // count alone asks for a row as long as the bound, and "#+#" behind it must not show up in the
    // lines.
    reader.Read("#@#\n\n" + std::to_string(MaxTextLevelTextSize) + "#\n#+#\n");
    EXPECT_TRUE(reader.TooLong);
    EXPECT_EQ(lines.lines(), (Lines{"L", "#@#", "E"}));
    // Rows that reach it one by one do too, and nothing of the level
    // being read is kept.
    std::string many = "#@#\n\n";
    // Each of these rows is 1048576 walls, so 70 of them come to 73400320. The loop has to grow
    // with MaxTextLevelTextSize, or the rows would no longer reach it.
    for (int i = 0; i < 70; ++i) many += "1048576#\n";
    many += "#+#\n";
    // The same reader and list are used again. The single "L" expected below shows that a read
    // replaces the lines of the one before instead of adding to them.
    reader.Read(many);
    EXPECT_TRUE(reader.TooLong);
    EXPECT_EQ(lines.lines(), (Lines{"L", "#@#", "E"}));
    // This row of 9999 walls is far below the bound. It follows two stopped reads, so it shows
    // that TooLong is set anew by a read and does not stick.
    reader.Read("9999#|#@#\n");
    EXPECT_FALSE(reader.TooLong);
}

TEST(CollectionKind, XmlIsKnownByItsFirstByteThatIsNotBlank) {
    // The first bytes of a file and the kind they settle; nullopt means that they do not settle it
    // yet and more bytes are needed.
    struct Case {
        std::string start;
        std::optional<CollectionKind> kind;
    };
    // Blanks and a whole byte order mark are passed over before the deciding byte. "\xEF\xBB"
    // alone may still become a mark, so it is undecided, while "\xEF\xBB<" can no longer be one
    // and is text.
    const std::vector<Case> cases = {
        {"<?xml version=\"1.0\"?>", CollectionKind::Xml},
        {" \t\r\n<LevelCollection>", CollectionKind::Xml},
        {"\xEF\xBB\xBF<?xml", CollectionKind::Xml},
        {"\xEF\xBB\xBF  \n<", CollectionKind::Xml},
        {"#####", CollectionKind::Text},
        {"  ; <not xml>", CollectionKind::Text},
        {"\xEF\xBB\xBF#", CollectionKind::Text},
        {"\xEF\xBB<", CollectionKind::Text},  // no mark: its bytes are text
        {"\xFF\xFE<\0", CollectionKind::Text},
        {"", std::nullopt},
        {"  \r\n\t", std::nullopt},
        {"\xEF\xBB", std::nullopt},
        {"\xEF\xBB\xBF ", std::nullopt},
    };
    for (const Case& c : cases) {
        // PrintToString keeps the trace readable for starts that hold control or non-ASCII bytes.
        SCOPED_TRACE(::testing::PrintToString(c.start));
        EXPECT_EQ(KindOfStart(c.start), c.kind);
        // KindOfCollection has the whole content, so it must give an answer: where the start alone
        // is undecided, as for an empty or blank file, the answer is Text.
        EXPECT_EQ(KindOfCollection(c.start), c.kind.value_or(CollectionKind::Text));
    }
}

TEST(CollectionNote, FirstCollectionNoteTrimmed) {
    // The key matches in whatever case it is written, blanks around the value go, and the first
    // note wins over a later one.
    EXPECT_EQ(CollectionNote("Title: a\ncollection:  My Set \t\r\nCollection: Other\n"), "My Set");
    EXPECT_EQ(CollectionNote("COLLECTION:Big\n"), "Big");
    // The key counts at the start of a line only, not within a title or a comment; without a note
    // the result is empty.
    EXPECT_EQ(CollectionNote("Title: Collection: no\n; Collection: no\n"), "");
    // A note with nothing but blanks does not count as the first one, so the search goes on to the
    // next.
    EXPECT_EQ(CollectionNote("Collection:   \nCollection: Second\n"), "Second");
}

// An ".slc" collection of the same levels as text: the rows of each level,
// one "<L>" each.
std::string SlcOf(const std::vector<Lines>& levels) {
    std::string xml = "<?xml version=\"1.0\"?>\r\n<SokobanLevels>\r\n<LevelCollection>\r\n";
    int id = 1;
    for (const Lines& level : levels) {
        xml += "<Level Id=\"" + std::to_string(id++) + "\">\r\n";
        // Rows go in without XML escaping, which works as long as no row holds '<' or '&'.
        for (const std::string& row : level) xml += "<L>" + row + "</L>\r\n";
        xml += "</Level>\r\n";
    }
    return xml + "</LevelCollection>\r\n</SokobanLevels>\r\n";
}

TEST(TextLevelFile, SameLevelsAsSlcGiveTheSameLevelText) {
    // The rows have leading and trailing spaces and uneven widths, so a reader that trims or pads
    // rows for one of the two formats makes the comparison fail.
    const std::vector<Lines> levels = {
        {"    #####", "    #   #", "    #$  #", "  ###  $##", "  #  $ $ #", "### # ## #   ######",
         "#   # ## #####  ..#", "# $  $          ..#", "##### ### #@##  ..#", "    #     #########",
         "    #######"},
        {"#######", "#.@ # #", "#$* $ #", "#   $ #", "# ..  #", "#  *  #", "#######"},
        {" ####", "##  #", "#+$ #", "##  ## ", " #####"},
    };
    // Written as a text file is: titles, notes, stand-ins, a solution.
    std::string text =
        "\xEF\xBB\xBF"
        "Collection: Pair\r\n\r\n";
    for (std::size_t i = 0; i < levels.size(); ++i) {
        text += "Level " + std::to_string(i + 1) + "\r\n";
        // The row is a copy because its floors may be rewritten, while levels must stay as it is
        // for the SlcOf calls below.
        for (std::string row : levels[i]) {
            // Only the second level has its spaces written as '-'; the other two keep them, so
            // both ways to write a floor are compared with the same ".slc" rows.
            for (char& c : row)
                if (c == ' ' && i == 1) c = '-';
            text += row + "\r\n";
        }
        // The title ends the level, and the line of moves after it must not be taken for a row.
        text += "Title: level " + std::to_string(i + 1) + "\r\nuuddLLRR\r\n\r\n";
    }
    const ScannedLevelText fromSlc = ScanLevelText(SlcOf(levels), true, true);
    const ScannedLevelText fromText = ScanLevelText(text, true, true);
    EXPECT_EQ(fromSlc.summary.kind, CollectionKind::Xml);
    EXPECT_EQ(fromText.summary.kind, CollectionKind::Text);
    EXPECT_EQ(fromText.summary.levelCount, 3);
    // The whole level text is compared byte by byte, so line ends and markers have to agree too,
    // not just the rows.
    EXPECT_EQ(fromText.bytes, fromSlc.bytes);
    EXPECT_EQ(fromText.summary.levelTextSize, fromSlc.summary.levelTextSize);
    // The levels a picture is drawn from are the same too.
    const CollectionLevels a = CollectionLevels::Scan(SlcOf(levels));
    const CollectionLevels b = CollectionLevels::Scan(text);
    // An assertion, because the loop below uses the indexes of a on b.
    ASSERT_EQ(b.Count(), a.Count());
    for (std::size_t i = 0; i < a.Count(); ++i) EXPECT_EQ(b.Rows(i), a.Rows(i));
}

// A text file of count levels, each of rows rows of width columns.
std::string TextLevels(std::size_t count, std::size_t rows, std::size_t width) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        // The comment line separates this level from the one before. The first row starts with the
        // player, without which the rows would be no level. The width must be at least 1, since
        // width - 1 would wrap around at 0.
        text += "; level " + std::to_string(i) + "\n@" + std::string(width - 1, '#') + "\n";
        for (std::size_t r = 1; r < rows; ++r) text += std::string(width, '#') + "\n";
    }
    return text;
}

TEST(TextLevelFile, JudgedByItsLevelTextNotItsLength) {
    // Comments make the file far longer than the 65536 bytes of an ".slc",
    // but its level text fits a calculator variable: it is converted.
    std::string commented = TextLevels(10, 10, 20);
    commented += std::string(100000, ';') + "\n";
    const CollectionContent fits = ContentOfBytes("commented.txt", commented, false);
    EXPECT_EQ(fits.summary.fit, CollectionFit::Fits);
    ASSERT_EQ(fits.levelTexts.size(), 1u);
    EXPECT_EQ(fits.summary.levelCount, 10);

    // Counts make the file short and its level text long: oversize outside
    // split mode, cut into parts in it.
    std::string counted;
    // A level is one row of 100 columns, the player and 99 walls, and seven rows of 200, so 1500
    // squares written in 41 bytes. A hundred of them make a file of 4100 bytes whose rows hold
    // 150000 squares.
    for (int i = 0; i < 100; ++i) counted += "@99#|200#|200#|200#|200#|200#|200#|200#\n\n";
    const CollectionContent whole = ContentOfBytes("counted.txt", counted, false);
    EXPECT_LT(counted.size(), MaxCollectionSize);
    EXPECT_GT(whole.summary.levelTextSize, MaxLevelTextSize);
    EXPECT_EQ(whole.summary.fit, CollectionFit::Oversize);
    const CollectionContent split = ContentOfBytes("counted.txt", counted, true);
    EXPECT_EQ(split.summary.parts.size(), 3u);

    const Plan whole_plan = PlanRun({ContentOfBytes("counted.txt", counted, false)}, false);
    // The reason tells the two limits apart: here the level text is too long, while the padded
    // ".slc" at the end of this test is refused for its own length.
    EXPECT_EQ(whole_plan.entries[0].oversize, OversizeReason::LevelTextTooLong);
    EXPECT_EQ(whole_plan.numbers[0].reportLine,
              ReportLine(0, 0, "counted.txt", ReportMark::Oversize));
    const Plan split_plan = PlanRun({ContentOfBytes("counted.txt", counted, true)}, true);
    // An assertion, because the second number is looked at below.
    ASSERT_EQ(split_plan.numbers.size(), 3u);
    // The parts together hold the 100 levels of the file, so cutting neither loses a level nor
    // counts one twice.
    EXPECT_EQ(split_plan.total, 100);
    // Index 1 is the middle part, reported as 2 of 3 because parts are counted from 1. Its level
    // count is taken from the plan, so this check does not depend on where the cuts fall.
    EXPECT_EQ(split_plan.numbers[1].reportLine,
              ReportLine(1, split_plan.numbers[1].levels, "counted.txt", ReportMark::None,
                         ReportPart{2, 3}));

    // An ".slc" over 65536 bytes stays oversize outside split mode.
    std::string slc = SlcOf({{"#@#"}});
    // The spaces lie between elements, so they make the file longer than the limit without
    // changing its levels.
    slc.insert(slc.find("<LevelCollection>"), std::string(MaxCollectionSize, ' '));
    EXPECT_EQ(ContentOfBytes("big.slc", slc, false).summary.fit, CollectionFit::Oversize);
    EXPECT_EQ(PlanRun({ContentOfBytes("big.slc", slc, false)}, false).entries[0].oversize,
              OversizeReason::TooLong);
}

TEST(TextLevelFile, ReadByContentWhateverItsName) {
    const testing::TempDir dir;
    const std::string rows = "#####\n#@$.#\n#####\n";
    const std::string xml = SlcOf({{"#####", "#@$.#", "#####"}});
    // The names are swapped on purpose: text rows under ".slc" here, and XML under ".txt" in the
    // next file.
    testing::WriteFile(dir / "rows.slc", rows);
    testing::WriteFile(dir / "xml.txt", xml);
    const CollectionContent a = ReadForRun((dir / "rows.slc"), false);
    const CollectionContent b = ReadForRun((dir / "xml.txt"), false);
    EXPECT_EQ(a.summary.kind, CollectionKind::Text);
    EXPECT_EQ(b.summary.kind, CollectionKind::Xml);
    ASSERT_EQ(a.levelTexts.size(), 1u);
    EXPECT_EQ(a.levelTexts, b.levelTexts);

    // A text file longer than an ".slc" may be is read whole outside split
    // mode; an ".slc" that long is oversize after its first bytes.
    testing::WriteFile(dir / "long.sok", rows + std::string(2 * MaxCollectionSize, ';'));
    const CollectionRead longText = ReadCollection((dir / "long.sok"), RunReadLimits(false));
    EXPECT_EQ(longText.status, CollectionStatus::Read);
    std::string longXml = xml;
    // The padding goes in after the XML declaration, so the first bytes still show what kind of
    // file it is.
    longXml.insert(longXml.find("<LevelCollection>"), std::string(2 * MaxCollectionSize, ' '));
    testing::WriteFile(dir / "long.slc", longXml);
    EXPECT_EQ(ReadCollection((dir / "long.slc"), RunReadLimits(false)).status,
              CollectionStatus::Oversize);
    // The same file is read in split mode, so it is the limits that refuse it above, not its
    // content.
    EXPECT_EQ(ReadCollection((dir / "long.slc"), RunReadLimits(true)).status,
              CollectionStatus::Read);
}

TEST(TextLevelFile, FolderFilesTakenAsCollections) {
    // The ending counts in upper or lower case. The numbers in "crates1.txt" and "crates0001.txt"
    // are not written the way a run names its level texts, so these are taken as collections.
    for (const char* name : {"a.slc", "A.SLC", "set.txt", "Microban.Sok", "x.xsb", "crates.txt",
                             "crates1.txt", "crates0001.txt"})
        EXPECT_TRUE(IsCollectionFileName(name)) << name;
    // "crates00.txt" and "crates255.txt" have the form of the level texts a run writes, and are
    // not taken up as collections again. A bare ending without a name before it does not count
    // either.
    for (const char* name : {"crates00.txt", "crates255.txt", "a.89y", "slc", ".slc", "a.slc.bak",
                             "notes.md", "a.xml"})
        EXPECT_FALSE(IsCollectionFileName(name)) << name;
}

TEST(PastedCollections, NamedByTheirNoteOrNumberedAndReadAsAFile) {
    PastedCollections pasted;
    const std::string level = "#####\n#@$.#\n#####\n";
    // Add returns the name under which the collection is found from then on; the calls below have
    // to use that name, not the note.
    EXPECT_EQ(pasted.Add(level), "Pasted levels 1");
    EXPECT_EQ(pasted.Add("Collection: Mine\n" + level), "Mine");
    // The name is taken, so the second one gets a number. The first stays as it was, which the
    // level count of "Mine" checks further down.
    EXPECT_EQ(pasted.Add("Collection: Mine\n" + level + "\n" + level), "Mine (2)");
    // Slashes and backslashes become '-', so the name does not look like a path. Text without
    // levels is accepted too.
    EXPECT_EQ(pasted.Add("Collection: a/b\\c\n"), "a-b-c");
    // The number counts the pastes without a note: three named ones came in between, yet this is
    // 2.
    EXPECT_EQ(pasted.Add(level), "Pasted levels 2");
    EXPECT_TRUE(pasted.Holds("Mine (2)"));
    EXPECT_FALSE(pasted.Holds("Pasted levels 3"));

    const CollectionContent content = pasted.ReadForRun("Mine (2)", false);
    EXPECT_EQ(content.summary.levelCount, 2);
    EXPECT_EQ(content.levelTexts, ContentOfBytes("x.txt", level + "\n" + level, false).levelTexts);
    // The pasted names stand where paths would, and the reader from pasted is what lets the plan
    // find their content.
    const Plan plan = *PlanMake({"Pasted levels 1", "Mine (2)"}, false, {}, pasted.Reader());
    EXPECT_EQ(plan.numbers[1].reportLine, ReportLine(1, 2, "Mine (2)"));
    EXPECT_EQ(pasted.Summarise("Mine").levelCount, 1);
    const CollectionPreview preview = pasted.Preview("Pasted levels 2");
    ASSERT_EQ(preview.levels.Count(), 1u);
    EXPECT_EQ(preview.levels.Rows(0), (std::vector<std::string_view>{"#####", "#@$.#", "#####"}));
    // Any other path is a file.
    EXPECT_EQ(pasted.Summarise("/no/such/file.txt").fit, CollectionFit::Unreadable);
}

}  // namespace
}  // namespace caisson
