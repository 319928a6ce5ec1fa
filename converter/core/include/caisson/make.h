#pragma once
// What a Make did, and the choices it takes beyond the file list and the
// folder: split mode and a progress report that can cancel the run.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "caisson/strings.h"
#include "caisson/sysutils.h"

namespace caisson {

// Called before each step of a run with the steps done and the steps in all;
// returning false cancels the run before that step.
using ProgressCallback = std::function<bool(std::size_t done, std::size_t total)>;

struct MakeOptions {
    // Judge each collection by its level text and cut a level text that
    // does not fit one calculator variable into parts (split.h).
    bool split = false;
    ProgressCallback progress;
};

enum class EntryOutcome {
    NotReached,  // the run ended before it
    Converted,   // one level text, or in split mode one or more parts
    Oversize,    // " - SKIPPED (OVERSIZE)"
    Unreadable,  // " - SKIPPED (UNREADABLE)"
};

struct LevelTextWritten {
    std::size_t fileNumber = 0;
    std::size_t entry = 0;  // the entry it comes from
    std::int32_t levels = 0;
    std::size_t part = 1;  // counted from 1
    std::size_t parts = 1;
};

struct MakeRecord {
    std::vector<std::string> entries;  // the list the run went through
    std::string folder;
    bool split = false;
    std::vector<EntryOutcome> outcomes;        // one per entry
    std::vector<LevelTextWritten> levelTexts;  // as written, file numbers rising
    std::int64_t total = 0;                    // levels of the entries converted
    bool complete = false;                     // the total line was reached
    bool cancelled = false;

    std::vector<std::size_t> FileNumbers() const;
    std::size_t Count(EntryOutcome outcome) const;
};

// A split run that would need more file numbers than crates00 ... crates255.
class ETooManyLevelTexts : public Exception {
  public:
    explicit ETooManyLevelTexts(std::size_t needed);
    std::size_t needed;
};

// The file numbers of the batch lines for entries: after a Make that went
// through this very list, those of the level texts it wrote; otherwise (no
// Make, or the list changed since) one per entry, 0 to count - 1.
std::vector<std::size_t> BatchFileNumbers(const std::optional<MakeRecord>& lastMake,
                                          const TStrings& entries);

// Level texts from crates100 on become calculator variables whose names
// (8 characters) are those of crates10 ... crates25. The warning for a run
// that wrote such a level text, or none.
std::optional<std::string> NameClashWarning(const MakeRecord& record);

}  // namespace caisson
