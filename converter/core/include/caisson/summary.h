#pragma once
// The summary of a Make that the front ends show under the report: what was
// written and made, what was skipped and why, what split mode would
// convert, how the run ended, the warning for names from crates100 on, and
// what to upload.

#include <cstddef>
#include <string>
#include <string_view>

#include "caisson/make.h"

namespace caisson {

// How many of the entries that whole (a plan outside split mode) skips as
// oversize split (the same list planned in split mode) converts.
std::size_t SplitWouldConvert(const Plan& whole, const Plan& split);

// Its lines, joined by '\n'; names are bytes as the file system gives them.
// splitWouldConvert is how many of the collections skipped as oversize a run
// in split mode would convert (plan the same list in split mode). The sizes
// of the calculator files (calculatorExtension) are read in made.folder.
std::string MakeSummary(const MakeRecord& made, std::size_t splitWouldConvert,
                        std::string_view calculatorExtension = ".89y");

}  // namespace caisson
