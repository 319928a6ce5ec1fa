// What the lists say of each entry, in both modes: sizes and counts, the
// details line, why an entry fits or not, the caption over its pictures and
// the offer to turn split mode on.

#include "caisson/list_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "caisson/collection.h"
#include "caisson/levels.h"
#include "caisson/limits.h"
#include "caisson/plan.h"
#include "testing/collections.h"

namespace caisson {
namespace {

using caisson::testing::Padded;

TEST(ListTexts, SizesAndCounts) {
    // Each size is given in one unit with one decimal from 1024 up. The unit follows the byte
    // count before rounding: one byte short of 2^20 is still KB and reads "1024.0 KB", not "1.0
    // MB". MB is the largest unit, so the greatest 64-bit count gives 2^44 MB. That last case also
    // fails if the rounding multiplies or adds in 64 bits and overflows.
    struct Case {
        std::uint64_t bytes;
        const char* size;
    };
    const Case cases[] = {
        {0, "0 bytes"},
        {1023, "1023 bytes"},
        {1024, "1.0 KB"},
        {1075, "1.0 KB"},
        {1280, "1.3 KB"},  // 1.25: half up
        {2047, "2.0 KB"},
        {65537, "64.0 KB"},
        {(1u << 20) - 1, "1024.0 KB"},
        {1u << 20, "1.0 MB"},
        {(3u << 19), "1.5 MB"},
        {PreviewSizeLimit, "64.0 MB"},
        {std::numeric_limits<std::uint64_t>::max(), "17592186044416.0 MB"},
    };
    for (const Case& c : cases) EXPECT_EQ(SizeText(c.bytes), c.size) << c.bytes;

    // 999 and 1000 stand on either side of the first comma; 1234567 needs two.
    const std::pair<std::uint64_t, const char*> grouped[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {65536, "65,536"}, {1234567, "1,234,567"}};
    for (const auto& [number, text] : grouped) EXPECT_EQ(GroupedNumber(number), text);
}

TEST(ListTexts, Characters) {
    // The quoted form covers 0x21 to 0x7E, and '!' and '~' are its two ends. The blank and 0x7F
    // lie just outside and are named by their byte in two upper-case hex digits. '\xe9' is
    // negative where char is signed, so it must pass through unsigned char to read 0xE9 and not a
    // longer number.
    const std::pair<char, const char*> cases[] = {
        {'%', "\u201c%\u201d"},    {'!', "\u201c!\u201d"},  {'~', "\u201c~\u201d"},
        {' ', "the byte 0x20"},    {'\t', "the byte 0x09"}, {'\x7f', "the byte 0x7F"},
        {'\xe9', "the byte 0xE9"}, {'\0', "the byte 0x00"},
    };
    for (const auto& [c, text] : cases) EXPECT_EQ(CharacterText(c), text) << int(c);
}

// A collection of levels of clean rows, rows each.
std::string Clean(int levels, int rows) {
    // The sizes expected below count these bytes, line breaks included. Clean(3, 2) is 19 for the
    // opening line, 3 × (16 + 2 × 14 + 10) for the levels and 20 for the closing line: 201 bytes.
    // Changing the markup here changes those texts.
    std::string text = "<LevelCollection>\r\n";
    for (int level = 0; level < levels; ++level) {
        text += "<Level Id=\"" + std::to_string(level + 1) + "\">\r\n";
        for (int row = 0; row < rows; ++row) text += "<L>#@$.#</L>\r\n";
        text += "</Level>\r\n";
    }
    return text + "</LevelCollection>\r\n";
}

// The summary a front end keeps for a collection of these bytes, read as a
// preview reads it.
CollectionSummary SummaryOf(const std::string& bytes) {
    // Split is fixed to true here, yet the same summary serves cases of both modes: the mode an
    // entry is judged by is the one given to PlanRun.
    return ContentOfBytes("x.slc", bytes, /*split=*/true, /*keepBytes=*/false).summary;
}

// Only the status is set, as for a collection that was not scanned. Its texts therefore give no
// level count and say "over 64.0 MB" in place of a size.
CollectionSummary TooLargeToShow() {
    CollectionRead read;
    read.status = CollectionStatus::Oversize;
    return SummaryOfRead(read);
}

struct EntryCase {
    const char* name;
    // Kept by value, so one summary can stand in several cases that differ only in mode or in
    // being listed twice.
    CollectionSummary summary;
    bool split;
    bool twice;  // listed a second time, after it
    const char* details;
    const char* explanation;
    const char* caption;
    // True only where split mode is off and would convert the entry. A level too large for any
    // part, or a file too long to look at, gets no offer.
    bool offer;
};

TEST(ListTexts, EveryKindOfEntryInBothModes) {
    const CollectionSummary clean = SummaryOf(Clean(3, 2));
    // Two unknown characters, '%' and a tab, both in level 2. The explanation counts both but
    // names only the first.
    const std::string withUnknown =
        "<LevelCollection><Level Id=\"1\"><L>#@$.#</L></Level>"
        "<Level Id=\"2\"><L>#@%.#</L><L>#\t#</L></Level>"
        "</LevelCollection>";
    // Each level takes 3 bytes for its "L" line and 9 × 7 for its rows, so the level text is 1000
    // × 66 + 3 = 66,003 bytes. That is over the 65,512 that fit one variable, hence 2 parts.
    const CollectionSummary long1000 = SummaryOf(Padded(Clean(1000, 9), 200000));
    // Oversize by its padding alone: the one level makes a level text of 13 bytes, a single part.
    // The caption then says split mode "would convert it", without a number of parts.
    const CollectionSummary oneLevel = SummaryOf(Padded(Clean(1, 1), 70000));
    std::string oneTooLarge =
        "<LevelCollection><Level Id=\"1\"><L>#@$.#</L></Level><Level Id=\"2\">";
    // These rows give level 2 10,000 × 7 = 70,000 bytes of level text. Parts are cut only between
    // levels, so split mode cannot help and the entry stays oversize in both modes.
    for (int row = 0; row < 10000; ++row) oneTooLarge += "<L>#@$.#</L>";
    const CollectionSummary tooLarge = SummaryOf(oneTooLarge + "</Level></LevelCollection>");
    // The cases hold limit.c_str(), so this string must outlive them and stay unchanged.
    const std::string limit = "Longer than 65,536 bytes: Make skips it.";
    const EntryCase cases[] = {
        {"rooms.slc", clean, false, false, "fits · 3 levels · 201 bytes",
         "Make writes its levels into a level text.", "rooms.slc: 3 levels", false},
        {"rooms.slc", clean, true, true, "fits · 3 levels · 201 bytes · listed twice",
         "Make writes its levels into a level text.\nListed twice: Make converts it each time.",
         "rooms.slc: 3 levels", false},
        {"odd.slc", SummaryOf(withUnknown), false, false,
         "fits · 2 levels · 113 bytes · unknown characters",
         "Make writes its levels into a level text.\n2 characters the game does not know, the "
         "first \u201c%\u201d in level 2.",
         "odd.slc: 2 levels", false},
        {"one.slc",
         SummaryOf(Padded("<LevelCollection><Level Id=\"1\"><L>#@$.#</L></Level><Level "
                          "Id=\"2\"><L>#\t#</L></Level></LevelCollection>",
                          2000)),
         false, true, "fits · 2 levels · 2.0 KB · listed twice · unknown characters",
         "Make writes its levels into a level text.\nListed twice: Make converts it each "
         "time.\n1 character the game does not know, the first the byte 0x09 in level 2.",
         "one.slc: 2 levels", false},
        {"empty.slc", SummaryOf("<LevelCollection></LevelCollection>"), false, false,
         "no levels · 35 bytes", "No level found in it: Make writes a level text without levels.",
         "empty.slc holds no levels.", false},
        {"big.slc", long1000, false, false, "oversize · 1,000 levels · 195.3 KB", limit.c_str(),
         "big.slc: 1,000 levels. Oversize: Make skips it. Split large collections (Options "
         "menu) would convert it in 2 parts.",
         true},
        {"big.slc", long1000, true, false, "fits in 2 parts · 1,000 levels · 195.3 KB",
         "Make writes its levels into level texts that each fit one calculator variable.",
         "big.slc: 1,000 levels", false},
        {"padded.slc", oneLevel, false, false, "oversize · 1 level · 68.4 KB", limit.c_str(),
         "padded.slc: 1 level. Oversize: Make skips it. Split large collections (Options menu) "
         "would convert it.",
         true},
        {"huge.slc", tooLarge, false, false, "oversize · 2 levels · 117.3 KB", limit.c_str(),
         "huge.slc: 2 levels. Oversize: Make skips it.", false},
        {"huge.slc", tooLarge, true, false, "oversize · 2 levels · 117.3 KB",
         "A level is too large for a calculator variable: Make skips it.",
         "huge.slc: 2 levels. Oversize: Make skips it.", false},
        {"vast.slc", TooLargeToShow(), false, false, "oversize · over 64.0 MB", limit.c_str(),
         "vast.slc is too large to show. Oversize: Make skips it.", false},
        {"vast.slc", TooLargeToShow(), true, false, "oversize · over 64.0 MB",
         "Longer than 67,108,864 bytes: Make skips it.",
         "vast.slc is too large to show. Oversize: Make skips it.", false},
        {"gone.slc", SummaryOfRead(CollectionRead{}), true, true, "unreadable · listed twice",
         "Missing, not a file, or cannot be read: Make skips it.\nListed twice: Make converts "
         "it each time.",
         "gone.slc cannot be read.", false},
    };
    ListWords words;
    // The caption puts the front end's own name for the option into its sentence; the oversize
    // cases with an offer expect exactly these words.
    words.splitOption = "Split large collections (Options menu)";
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.split ? ", split" : ""));
        // A collection listed twice is two contents with the same path and summary. The plan needs
        // both to note it on the first, the entry looked at below.
        std::vector<CollectionContent> contents(c.twice ? 2 : 1);
        for (CollectionContent& content : contents) {
            // The folder is there to be cut off: captions show the name alone.
            content.path = std::string("sets/") + c.name;
            content.summary = c.summary;
        }
        const Plan plan = PlanRun(std::move(contents), c.split);
        const PlannedEntry& entry = plan.entries.front();
        EXPECT_EQ(DetailsText(entry), c.details);
        // A front end that shows only the values that fit whole shows the
        // same ones, one by one.
        std::string valueByValue = FitText(entry);
        // The order matters: the fit, then what the collection holds, then the notes. The second
        // case builds "fits", "3 levels", "201 bytes", "listed twice".
        for (const auto& values : {HoldsValues(entry.summary), NotesValues(entry)})
            for (const std::string& value : values) {
                // The separator may stand only between values; inside one, a front end that drops
                // whole values could not tell where it ends.
                EXPECT_EQ(value.find(" · "), std::string::npos) << value;
                valueByValue += " · " + value;
            }
        EXPECT_EQ(valueByValue, c.details);
        const std::string fit = FitText(entry);
        // The tone is checked against the fit text: "fits" and "fits in 2 parts" are Fits,
        // "unreadable" is Bad, and both "oversize" and "no levels" are Warning, though Make does
        // convert a collection without levels.
        EXPECT_EQ(ToneOf(entry), fit.rfind("fits", 0) == 0 ? FitTone::Fits
                                 : fit == "unreadable"     ? FitTone::Bad
                                                           : FitTone::Warning);
        EXPECT_EQ(FitExplanation(entry, c.split), c.explanation);
        const EntryCaption caption = CaptionOf(entry, c.split, words);
        EXPECT_EQ(caption.text, c.caption);
        // Without an offer the optional is empty, not an empty string.
        EXPECT_EQ(caption.offer, c.offer ? std::optional<std::string>("Turn it on") : std::nullopt);
    }
}

// Under the list: the count, the total or the refusal, and the warning for
// names from crates100 on, which a refused run does not give.
TEST(ListTexts, TheLineUnderTheList) {
    // Each collection has one level and needs one level text, so the count of collections, the
    // total and the file numbers used all agree.
    const auto planOf = [](std::size_t count) {
        std::vector<CollectionContent> contents(count);
        for (std::size_t i = 0; i < count; ++i) {
            contents[i].path = "sets/" + std::to_string(i) + ".slc";
            contents[i].summary = SummaryOf(Clean(1, 1));
        }
        return PlanRun(std::move(contents), false);
    };
    EXPECT_EQ(ListTotalText(planOf(0)), "");
    EXPECT_EQ(ListTotalText(planOf(1)), "1 collection · TotalLevels : 1");
    EXPECT_EQ(ListTotalText(planOf(3)), "3 collections · TotalLevels : 3");
    // 101 entries take the numbers 0 to 100, the fewest that reach crates100.
    const Plan clashing = planOf(101);
    ASSERT_TRUE(clashing.NameClashWarning());
    EXPECT_EQ(ListTotalText(clashing), "101 collections · TotalLevels : 101 · Warning: " +
                                           *clashing.NameClashWarning() + ".");
    // One entry above the limit of 256. The refusal takes the place of the total as well as of the
    // warning, and carries its own ending, while the warning above has a full stop added.
    const Plan refused = planOf(MaxEntries + 1);
    ASSERT_TRUE(refused.refusal);
    EXPECT_EQ(ListTotalText(refused), "257 collections · " + *refused.refusal);
}

TEST(ListTexts, ReadingEmptyAndNoSelection) {
    EXPECT_EQ(ReadingCaption("sets/rooms.slc"), "rooms.slc: reading…");
    EXPECT_EQ(kReadingText, "reading…");
    ListWords words;
    words.makeCalculatorFiles = "Make calculator files";
    EXPECT_EQ(EmptyListHint(words),
              "Open level collections (.slc, or text: .txt, .sok, .xsb), drop them or their "
              "folder here, or paste levels; then choose "
              "Make calculator files.");
}

// A level among the pictures and shown large: numbers from 1, counts grouped
// as the list groups them.
TEST(ListTexts, LevelNamesAndCaptions) {
    // The index counts from 0 and the names from 1, so index 999 is "Level 1,000". Columns come
    // before rows, and neither is grouped: 1234 columns stay "1234".
    const struct {
        std::size_t index, count, columns, rows;
        const char* name;
        const char* caption;
    } cases[] = {
        {0, 1, 5, 3, "Level 1", "Level 1 of 1 \u00b7 5 \u00d7 3"},
        {4, 30, 4, 2, "Level 5", "Level 5 of 30 \u00b7 4 \u00d7 2"},
        {999, 2000, 20, 17, "Level 1,000", "Level 1,000 of 2,000 \u00b7 20 \u00d7 17"},
        {1, 1200, 1234, 1, "Level 2", "Level 2 of 1,200 \u00b7 1234 \u00d7 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LevelName(c.index), c.name);
        EXPECT_EQ(LevelCaption(c.index, c.count, c.columns, c.rows), c.caption);
    }
}

TEST(ListTexts, NothingAdded) {
    EXPECT_EQ(kClipboardHoldsNoText, "The clipboard holds no text: nothing added.");
    // The folder is given with its whole path here, unlike in the captions. Without an argument
    // the text speaks of what was dropped.
    EXPECT_EQ(NothingDroppedText("/home/me/sets"),
              "No level collection (.slc, .txt, .sok, .xsb) in /home/me/sets: nothing added.");
    EXPECT_EQ(NothingDroppedText(),
              "No level collection (.slc, .txt, .sok, .xsb) in what was dropped: nothing added.");
}

}  // namespace
}  // namespace caisson
