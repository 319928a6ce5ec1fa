/*
 * Turns the figures of a plan and of collection summaries into the short English texts that a list
 * of collections shows. Small helpers format counts, sizes and joined parts; the functions above
 * them choose the words for an entry's fit, contents and notes, and DetailsText joins those three
 * into one line. CaptionOf and FitExplanation build longer sentences from the same entry and
 * summary fields. Nothing is kept between calls: each text follows from the arguments and the
 * constant limits alone. The split flag passed in has to be the one the plan was made with, since
 * it decides which limit is quoted.
 */
#include "caisson/list_texts.h"

#include <string>
#include <vector>

#include "caisson/limits.h"
#include "caisson/sysutils.h"

namespace caisson {

namespace {

// Holds a character outside ASCII, so its length in bytes is greater than the number of characters
// shown.
constexpr std::string_view kSeparator = " · ";

// The separator goes in only between two parts that hold something, so a caller may pass empty
// texts freely and gets no leading, trailing or doubled dot.
void AddPart(std::string& text, const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += kSeparator;
    text += part;
}

// count, then one or many: "1 level", "3,000 levels".
std::string Counted(std::uint64_t count, std::string_view one, std::string_view many) {
    // Only exactly 1 takes the singular; 0 reads "0 levels".
    return count == 1 ? "1 " + std::string(one) : GroupedNumber(count) + " " + std::string(many);
}

// unit of 2^shift bytes, to one decimal rounded half up, in whole numbers:
// no floating point, whose text would follow the process's locale.
std::string Tenths(std::uint64_t bytes, unsigned shift, std::string_view unit) {
    const std::uint64_t unitBytes = std::uint64_t{1} << shift;
    // Whole units and the remainder are multiplied apart, so a large byte count does not overflow.
    // 1,536 bytes with shift 10 give 10 + (5,120 + 512) / 1,024 = 15, shown as "1.5 KB"; 2,047
    // bytes give 10 + 10 = 20, so the rounding carries over into "2.0 KB".
    const std::uint64_t tenths =
        (bytes >> shift) * 10 + ((bytes & (unitBytes - 1)) * 10 + unitBytes / 2) / unitBytes;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " +
           std::string(unit);
}

}  // namespace

std::string GroupedNumber(std::uint64_t number) {
    const std::string digits = std::to_string(number);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, this one included, are a multiple of
        // three: in 1234567 that is at i = 1 (six left) and i = 4 (three left), giving
        // "1,234,567". The test of i keeps "123" from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

std::string SizeText(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    // The unit is chosen by the exact size, before rounding: 1,048,575 bytes still count as KB and
    // read "1024.0 KB".
    if (bytes < (std::uint64_t{1} << 20)) return Tenths(bytes, 10, "KB");
    return Tenths(bytes, 20, "MB");
}

std::string NumbersText(const PlannedEntry& entry) {
    const auto first = static_cast<unsigned long>(entry.firstFileNumber);
    // Two digits are a minimum width: 7 gives "07" and 123 stays "123". An entry with one number
    // or none shows just its first.
    if (entry.fileNumbers <= 1) return Format("%02lu", first);
    return Format("%02lu-%02lu", first, static_cast<unsigned long>(entry.LastFileNumber()));
}

std::string FitText(const PlannedEntry& entry) {
    switch (entry.outcome) {
        case EntryOutcome::Converted:
            // Asked before the number of parts: a collection without levels is still converted,
            // and "fits" would hide that it is empty.
            if (entry.HoldsNoLevels()) return "no levels";
            if (entry.levelTexts > 1)
                return "fits in " + std::to_string(entry.levelTexts) + " parts";
            return "fits";
        case EntryOutcome::Oversize:
            return "oversize";
        case EntryOutcome::Unreadable:
            break;
    }
    return "unreadable";
}

FitTone ToneOf(const PlannedEntry& entry) {
    // Comes before the outcome, because an entry without levels can count as Converted and would
    // otherwise get the tone of a plain success.
    if (entry.HoldsNoLevels()) return FitTone::Warning;
    switch (entry.outcome) {
        case EntryOutcome::Converted:
            return FitTone::Fits;
        case EntryOutcome::Oversize:
            return FitTone::Warning;
        case EntryOutcome::Unreadable:
            break;
    }
    return FitTone::Bad;
}

// Gives the values one by one, for a caller that lays them out itself; HoldsText joins the same
// values. The order of the tests matters: an unreadable summary has no figures at all, and one
// that was not scanned has no level count to show.
std::vector<std::string> HoldsValues(const CollectionSummary& summary) {
    if (summary.fit == CollectionFit::Unreadable) return {};
    if (!summary.scanned) return {"over " + SizeText(PreviewSizeLimit)};
    // An entry without levels says so in its fit.
    if (summary.levelCount == 0) return {SizeText(summary.size)};
    return {Counted(static_cast<std::uint64_t>(summary.levelCount), "level", "levels"),
            SizeText(summary.size)};
}

std::string HoldsText(const CollectionSummary& summary) {
    std::string holds;
    for (const std::string& value : HoldsValues(summary)) AddPart(holds, value);
    return holds;
}

std::vector<std::string> NotesValues(const PlannedEntry& entry) {
    std::vector<std::string> notes;
    if (entry.listedTwice) notes.emplace_back("listed twice");
    if (entry.summary.unknownCharacters > 0) notes.emplace_back("unknown characters");
    return notes;
}

std::string NotesText(const PlannedEntry& entry) {
    std::string notes;
    for (const std::string& note : NotesValues(entry)) AddPart(notes, note);
    return notes;
}

// The fit comes first and is never empty, so the line always starts with it: for instance "fits ·
// 12 levels · 3.4 KB · listed twice".
std::string DetailsText(const PlannedEntry& entry) {
    std::string details = FitText(entry);
    AddPart(details, HoldsText(entry.summary));
    AddPart(details, NotesText(entry));
    return details;
}

std::string CharacterText(char c) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would fail the
    // range test for the wrong reason and print as long hexadecimal numbers.
    const auto byte = static_cast<unsigned char>(c);
    // Only visible ASCII is quoted. A space, a control character or a single byte of a longer
    // UTF-8 sequence would be invisible or broken text, so a tab reads "the byte 0x09".
    if (byte > 0x20 && byte < 0x7f) return "\u201c" + std::string(1, c) + "\u201d";
    return Format("the byte 0x%02X", static_cast<unsigned>(byte));
}

namespace {

// Explains the outcome alone; FitExplanation adds the lines about repeats and unknown characters.
std::string FitOnlyExplanation(const PlannedEntry& entry, bool split) {
    switch (entry.outcome) {
        case EntryOutcome::Converted:
            if (entry.HoldsNoLevels())
                return "No level found in it: Make writes a level text without levels.";
            return entry.levelTexts > 1
                       ? "Make writes its levels into level texts that each fit one calculator "
                         "variable."
                       : "Make writes its levels into a level text.";
        case EntryOutcome::Oversize:
            if (entry.oversize == OversizeReason::LevelTooLarge)
                return "A level is too large for a calculator variable: Make skips it.";
            if (entry.oversize == OversizeReason::LevelTextTooLong)
                return "Its level text is longer than " +
                       GroupedNumber(split ? MaxTextLevelTextSize : MaxLevelTextSize) +
                       " bytes: Make skips it.";
            // The same two limits that RunReadLimits gives a run for the length of a collection,
            // picked by the same flag.
            return "Longer than " +
                   GroupedNumber(split ? MaxSplitCollectionSize : MaxCollectionSize) +
                   " bytes: Make skips it.";
        case EntryOutcome::Unreadable:
            break;
    }
    return "Missing, not a file, or cannot be read: Make skips it.";
}

}  // namespace

std::string FitExplanation(const PlannedEntry& entry, bool split) {
    std::string explanation = FitOnlyExplanation(entry, split);
    if (entry.listedTwice) explanation += "\nListed twice: Make converts it each time.";
    const CollectionSummary& s = entry.summary;
    // The first unknown character and its level mean something only when the count is above zero.
    // The level already counts from one, since LevelTextSink takes it after noting the level's
    // start, so nothing is added here.
    if (s.unknownCharacters > 0) {
        explanation += '\n';
        explanation += Counted(s.unknownCharacters, "character", "characters") +
                       " the game does not know, the first " + CharacterText(s.firstUnknown) +
                       " in level " + std::to_string(s.firstUnknownLevel) + ".";
    }
    return explanation;
}

std::string ListTotalText(const Plan& plan) {
    if (plan.entries.empty()) return {};
    std::string text = Counted(plan.entries.size(), "collection", "collections");
    // A refused plan shows the reason in place of its totals.
    AddPart(text, plan.refusal ? *plan.refusal : plan.totalLine);
    if (const auto warning = plan.NameClashWarning()) AddPart(text, "Warning: " + *warning + ".");
    return text;
}

std::string EmptyListHint(const ListWords& words) {
    return "Open level collections (.slc, or text: .txt, .sok, .xsb), drop them or their "
           "folder here, or paste levels; then choose " +
           words.makeCalculatorFiles + ".";
}

std::string ReadingCaption(std::string_view path) {
    return ExtractFileName(path) + ": " + std::string(kReadingText);
}

// Says what the entry holds, then, for an oversize one, that it is skipped and whether split mode
// would help. The offer is filled in only in that last case, so an empty offer means there is
// nothing to turn on.
EntryCaption CaptionOf(const PlannedEntry& entry, bool split, const ListWords& words) {
    const CollectionSummary& s = entry.summary;
    const std::string name = ExtractFileName(entry.path);
    EntryCaption caption;
    std::string& text = caption.text;
    if (s.fit == CollectionFit::Unreadable)
        text = name + " cannot be read.";
    else if (!s.scanned)
        text = name + " is too large to show.";
    else if (s.levelCount == 0)
        text = name + " holds no levels.";
    else
        text = name + ": " + Counted(static_cast<std::uint64_t>(s.levelCount), "level", "levels");
    if (entry.outcome != EntryOutcome::Oversize) return caption;
    // The caption with a level count ends without a full stop and the others have one: "a.slc: 12
    // levels" becomes "a.slc: 12 levels. Oversize: Make skips it." Each branch above has set some
    // text, so there is a last character to look at.
    if (text.back() != '.') text += '.';
    text += " Oversize: Make skips it.";
    // Outside split mode the summary knows the parts split mode would cut.
    if (split || !s.scanned || s.parts.empty()) return caption;
    text += " " + words.splitOption + " would convert it";
    if (s.parts.size() > 1) text += " in " + std::to_string(s.parts.size()) + " parts";
    text += ".";
    caption.offer = "Turn it on";
    return caption;
}

// index counts from zero, the name from one.
std::string LevelName(std::size_t index) {
    return "Level " + GroupedNumber(index + 1);
}

std::string LevelSizeText(std::size_t columns, std::size_t rows) {
    return std::to_string(columns) + " \u00d7 " + std::to_string(rows);
}

// Index 2 of 1,200 levels, 19 columns by 16 rows, reads "Level 3 of 1,200 · 19 × 16".
std::string LevelCaption(std::size_t index, std::size_t count, std::size_t columns,
                         std::size_t rows) {
    return LevelName(index) + " of " + GroupedNumber(count) + std::string(kSeparator) +
           LevelSizeText(columns, rows);
}

std::string NothingDroppedText(std::string_view folder) {
    // An empty folder stands for a drop that has no single folder to name.
    return "No level collection (.slc, .txt, .sok, .xsb) in " +
           (folder.empty() ? std::string("what was dropped") : std::string(folder)) +
           ": nothing added.";
}

}  // namespace caisson
