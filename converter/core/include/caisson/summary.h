#pragma once
// The summary of a Make that the front ends show beside the report: the
// level texts and calculator files written and where, the collections
// converted that may not be what the user meant, those skipped and why, how
// the run ended, the warning for names from crates100 on, and what to upload
// or what would help. The wording lives here; a front end names its own
// controls and its folder.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caisson/make.h"

namespace caisson {

// What a front end calls the things the summary points to.
struct SummaryWords {
    std::string folder;               // the folder written to, as the user knows it
    std::string splitOption;          // where split mode is turned on
    std::string makeCalculatorFiles;  // what makes the calculator files too
    // Whether the level texts are kept where the user finds them (the web
    // page may save the calculator files alone): if not, the summary does
    // not count them as written.
    bool levelTextsSaved = true;
};

// How many calculator files a Make that ran calcwrap made, the group file
// among them, and their size in the folder: "3 calculator files made, 3.3 KB
// in all", "4 calculator files made (3 and the group file crates.89g), 6.6 KB
// in all" (no full stop; no size when none can be read).
std::string CalculatorFilesLine(const MakeRecord& made);

// The summary's lines; names are bytes as the file system gives them.
// splitWouldConvert is how many of the collections skipped as oversize a run
// in split mode would convert. The sizes of the calculator files are read in
// made.folder (none is shown when they cannot be read).
std::vector<std::string> MakeSummaryLines(const MakeRecord& made, std::size_t splitWouldConvert,
                                          const SummaryWords& words);

// The same lines, and where among them the lines of what became of an
// earlier run's files stand (EarlierRunLines), for a front end that learns
// it only after the run (the web page asks once the files are made).
struct SummaryLines {
    std::vector<std::string> lines;
    std::size_t earlierRunAt = 0;
};
SummaryLines MakeSummary(const MakeRecord& made, std::size_t splitWouldConvert,
                         const SummaryWords& words);

// What became of an earlier run's files: those kept beside the new ones (the
// first three by name), how many went to the trash and how many were
// deleted for good.
std::vector<std::string> EarlierRunLines(const EarlierRunOutcome& earlier);

// Whether the run failed somewhere: an error ended it or a calculator file
// was not made.
bool SummaryTellsFailure(const MakeRecord& made);

// How many of the entries that whole (a plan outside split mode) skips as
// oversize split (the same list planned in split mode) converts.
std::size_t SplitWouldConvert(const Plan& whole, const Plan& split);

// The same for a Make outside split mode, its collections skipped as
// oversize read again with split mode's limit (the others are known from
// its plan); 0 for a Make in split mode or without such a collection.
std::size_t SplitWouldConvert(const MakeRecord& made, const CollectionReader& read = {});

// What turning on split mode (splitOption) would do for a Make outside it
// that skipped oversize collections: "--split would convert the oversize
// ones" (no full stop); none when it would convert none of them.
std::optional<std::string> SplitHint(const MakeRecord& made, std::size_t splitWouldConvert,
                                     std::string_view splitOption);

// Each collection a Make skipped, as the run reached it, with why, for the
// command lines' standard error, one line each (no full stop):
// "cannot read sets/missing.slc: No such file or directory",
// "skipped big.slc: longer than 65536 bytes",
// "skipped huge.slc: one of its levels alone does not fit a calculator
// variable (65512 bytes)", "skipped levels.txt: its level text is longer
// than 65512 bytes".
std::vector<std::string> SkippedCollectionLines(const MakeRecord& made);

// Why an entry planned as oversize is (no full stop): "longer than 65536
// bytes", "its level text is longer than 65512 bytes", ...
std::string OversizeWhy(const PlannedEntry& entry, bool split);

}  // namespace caisson
