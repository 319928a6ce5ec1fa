#pragma once
// What the lists of collections say: each entry's file numbers, fit, what
// it holds, its notes and why it fits or not; the caption over the selected
// entry's pictures with its offer to turn split mode on; "reading…" and the
// hint of an empty list. The wording lives here; a front end names its own
// controls (ListWords) and only puts these texts on screen. Names are bytes
// as the file system gives them: a front end shows them as it shows names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caisson/levels.h"
#include "caisson/plan.h"

namespace caisson {

// What a front end calls the controls the lists point to.
struct ListWords {
    std::string splitOption;          // where split mode is turned on
    std::string makeCalculatorFiles;  // what makes the files
};

// A count with its thousands grouped: "65,536".
std::string GroupedNumber(std::uint64_t number);

// A size as the lists show it: "512 bytes", "2.0 KB", "1.5 MB" (one
// decimal, rounded half up; 1024 bytes a KB).
std::string SizeText(std::uint64_t bytes);

// An entry's file numbers ("03", or "08-11" for a collection in four parts)
// and its fit ("fits", "fits in 4 parts", "no levels", "oversize",
// "unreadable").
std::string NumbersText(const PlannedEntry& entry);
std::string FitText(const PlannedEntry& entry);

// How the fit stands out: fits; a warning (no levels, oversize), which may
// not be what the user meant; bad (unreadable).
enum class FitTone { Fits, Warning, Bad };
FitTone ToneOf(const PlannedEntry& entry);

// What a collection holds: "12 levels · 3.7 KB", its size alone when it
// holds no levels, "over 64.0 MB" when it is too large to be counted, empty
// when it cannot be read.
std::string HoldsText(const CollectionSummary& summary);
// Its values one by one ("12 levels", "3.7 KB"), for a front end that shows
// only those that fit whole.
std::vector<std::string> HoldsValues(const CollectionSummary& summary);

// What the user may not have meant: "listed twice", "unknown characters",
// joined by " · "; empty when nothing.
std::string NotesText(const PlannedEntry& entry);
// The notes one by one.
std::vector<std::string> NotesValues(const PlannedEntry& entry);

// The fit, what it holds and the notes, joined by " · ": the entry's line of
// details.
std::string DetailsText(const PlannedEntry& entry);

// A character as the user can find it: "“%”" when it is printable ASCII,
// else "the byte 0x09".
std::string CharacterText(char c);

// Why Make converts the entry or skips it, in a plan of that mode (split),
// then a line for each note: "Listed twice: Make converts it each time.",
// "3 characters the game does not know, the first “%” in level 2.". Lines
// are parted by '\n'.
std::string FitExplanation(const PlannedEntry& entry, bool split);

// The line under the list: how many collections, then why a run over them
// would be refused or else its total line, and the warning for names from
// crates100 on: "3 collections · TotalLevels : 12"; empty for an empty list.
std::string ListTotalText(const Plan& plan);

// Said of an entry whose collection is being read.
inline constexpr std::string_view kReadingText = "reading…";

// The list with no entry: what to do first.
std::string EmptyListHint(const ListWords& words);

// The caption over the pictures of the selected entry.
struct EntryCaption {
    std::string text;
    // The offer that follows the text as a link or button: "Turn it on",
    // for an entry that split mode would convert (the text ends by saying
    // so); none otherwise.
    std::optional<std::string> offer;
};

// Without a selected entry.
inline constexpr std::string_view kNoSelectionCaption = "Select a collection to see its levels.";

// While the collection at path is read: "rooms.slc: reading…".
std::string ReadingCaption(std::string_view path);

// The caption of a planned entry in a plan of that mode (split): "rooms.slc:
// 12 levels", "big.slc: 900 levels. Oversize: Make skips it. Split large
// collections (Options menu) would convert it in 2 parts." with its offer,
// "missing.slc cannot be read.", "huge.slc is too large to show.",
// "empty.slc holds no levels.".
EntryCaption CaptionOf(const PlannedEntry& entry, bool split, const ListWords& words);

// A level among the pictures: "Level 3" (index 2).
std::string LevelName(std::size_t index);

// A level's size as its picture shows it: "7 × 5", columns by rows.
std::string LevelSizeText(std::size_t columns, std::size_t rows);

// The caption of a level shown large: "Level 3 of 1,200 · 7 × 5".
std::string LevelCaption(std::size_t index, std::size_t count, std::size_t columns,
                         std::size_t rows);

// Said when levels are to be pasted and the clipboard holds no text.
inline constexpr std::string_view kClipboardHoldsNoText =
    "The clipboard holds no text: nothing added.";

// Said when what was dropped brings no collection: "No level collection
// (.slc, .txt, .sok, .xsb) in <folder>: nothing added." for one folder
// (its name as the front end shows it), "… in what was dropped: …"
// otherwise (an empty folder).
std::string NothingDroppedText(std::string_view folder = {});

}  // namespace caisson
