#pragma once
// The plan of a run: everything a Make will do, decided before anything is
// written, from the listed collections (each read once) and split mode.
//
//   collections --ReadForRun--> CollectionContent --PlanRun--> Plan --WritePlan--> files
//
// A plan gives every entry its fit and its file numbers, every file number
// its report line and, when it is a level text, its bytes and batch line;
// then the total, the warnings, and why the run must not start, if it must
// not. The window shows a plan made from summaries alone (no bytes); a Make
// plans from bytes read once and writes exactly what it planned, so a
// collection that changes during the run cannot change what is written or
// where.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caisson/collection.h"
#include "caisson/levels.h"
#include "caisson/names.h"

namespace caisson {

// Why an entry gives no level text.
enum class EntryOutcome {
    Converted,   // one level text, or in split mode one or more parts
    Oversize,    // " - SKIPPED (OVERSIZE)"
    Unreadable,  // " - SKIPPED (UNREADABLE)"
};

enum class OversizeReason {
    None,
    TooLong,        // longer than the mode's size limit
    LevelTooLarge,  // split mode: one level alone does not fit a calculator variable
    // A text level file whose level text is longer than MaxLevelTextSize
    // (outside split mode) or MaxTextLevelTextSize.
    LevelTextTooLong,
};

// One listed collection as a run knows it: what it holds and, when it was
// read for writing, the bytes of every level text it gives in the run's
// mode (one, or in split mode one per part).
struct CollectionContent {
    std::string path;
    CollectionSummary summary;
    std::vector<std::string> levelTexts;
    // What tells the collection apart from the others listed: entries of
    // the same identity are one collection listed twice. Empty means the
    // path; a front end without paths gives ContentIdentity of the bytes.
    std::string identity;
};

// An identity for a collection known only by its bytes: the same for the
// same bytes, and, in practice, different for different ones (their length
// and a 64-bit hash of them).
std::string ContentIdentity(std::string_view bytes);

struct PlannedEntry {
    std::string path;
    CollectionSummary summary;
    EntryOutcome outcome = EntryOutcome::Unreadable;
    OversizeReason oversize = OversizeReason::None;
    std::size_t firstFileNumber = 0;
    // The file numbers it takes: one per level text, and one for an entry
    // that gives none, so that without parts the numbers are the list's.
    std::size_t fileNumbers = 1;
    std::size_t levelTexts = 0;  // 0 when skipped; more than 1 when cut into parts
    std::int32_t levels = 0;     // as the report counts them: 0 when skipped
    // Another entry names the same path (or has the same identity). The run
    // converts each entry as listed, so the collection's levels come twice.
    bool listedTwice = false;

    std::size_t LastFileNumber() const { return firstFileNumber + fileNumbers - 1; }
    // Converted, though the scanner found no level in it: its level text
    // is the single line "E".
    bool HoldsNoLevels() const { return outcome == EntryOutcome::Converted && levels == 0; }
};

// How the lists show an entry: caisson/list_texts.h.

// What one file number of the run stands for.
struct PlannedNumber {
    std::size_t entry = 0;    // the entry it belongs to
    bool levelText = false;   // cratesNN.txt is written; false for a skipped entry
    std::int32_t levels = 0;  // in this level text
    std::size_t part = 1;     // counted from 1
    std::size_t parts = 1;
    std::uint64_t size = 0;  // the level text's bytes, CR LF included
    std::string reportLine;
    std::string bytes;  // the level text, in a plan made for writing
};

struct Plan {
    bool split = false;
    // Whether the level texts' bytes are in the plan, so that it can be
    // written.
    bool withBytes = false;
    std::vector<PlannedEntry> entries;
    std::vector<PlannedNumber> numbers;  // indexed by file number
    std::int64_t total = 0;              // levels of the entries converted
    std::string totalLine;
    // Set when the run must not start: too many collections, or more file
    // numbers than crates00 ... crates255. Nothing is written then.
    std::optional<std::string> refusal;

    // The file numbers of the level texts, rising.
    std::vector<std::size_t> LevelTextNumbers() const;
    // The report as a run that reaches its end leaves it: one line per file
    // number, then the total line.
    std::vector<std::string> ReportLines() const;
    // One calcwrap line per level text, in order, for calculator; then,
    // with groupStem, the line that makes the group file of them all.
    std::vector<std::string> BatchLines(
        const Calculator& calculator = TI89,
        const std::optional<std::string>& groupStem = std::nullopt) const;
    // NameClashWarning(LevelTextNumbers()), or none when the run is
    // refused: it would write nothing.
    std::optional<std::string> NameClashWarning() const;
    // Drops the level texts' bytes (withBytes becomes false): once they are
    // written, a plan kept as a record of the run needs none of them.
    void ReleaseBytes();
};

// The warning for a run that writes the level texts numbered
// levelTextNumbers (rising), when one is crates100 or higher: those become
// calculator variables whose names (8 characters) are those of crates10 ...
// crates25.
std::optional<std::string> NameClashWarning(const std::vector<std::size_t>& levelTextNumbers);

// Numbers the collections in list order and decides everything else; pure.
// The level texts' bytes move from collections into the plan.
Plan PlanRun(std::vector<CollectionContent> collections, bool split);

// Reads the collection at path once, with the size limits of the mode
// (RunReadLimits), reads its levels and cuts them as the mode asks.
CollectionContent ReadForRun(const std::string& path, bool split);

// The same for a collection whose bytes are already in memory (a file a
// browser has read): the size rules are those of reading a file of those
// bytes.
CollectionContent ContentOfBytes(const std::string& path, std::string_view bytes, bool split,
                                 bool keepBytes = true);

// The same for a collection already read (ReadCollection with the mode's
// limits).
CollectionContent ContentOfRead(const std::string& path, CollectionRead read, bool split,
                                bool keepBytes = true);

// How a Make reads one collection (pasted ones from memory; tests put a seam
// here). It may be called from several threads at once, each call for
// another collection.
using CollectionReader = std::function<CollectionContent(const std::string& path, bool split)>;

// Called before each collection is read with the collections read and the
// collections in all; returning false cancels the planning.
using PlanProgress = std::function<bool(std::size_t done, std::size_t total)>;

// The plan of a Make over paths: each read once (by read, ReadForRun by
// default), in list order. Once the collections read need more file numbers
// than MaxLevelTexts the run is refused and the rest are not read: the plan
// then holds the entries read, and the refusal counts one file number for
// each entry left ("needs at least N level texts"). Gives nothing when
// progress cancelled it.
std::optional<Plan> PlanMake(const std::vector<std::string>& paths, bool split,
                             const PlanProgress& progress = {}, const CollectionReader& read = {});

}  // namespace caisson
