#pragma once
// The conversion run as the window's handlers know it: the converter runs a
// Make (make.h) over a file list into a folder and keeps its record.

#include <optional>
#include <string>
#include <vector>

#include "caisson/make.h"
#include "caisson/strings.h"

namespace caisson {

struct MakeOptions {
    // Judge each collection by its level text and cut a level text that
    // does not fit one calculator variable into parts (split.h).
    bool split = false;
    MakeProgress progress;
};

class LevelConverter {
  public:
    // Converts entries (collection paths) in list order into folder and
    // fills report (emptied first) with each file number's ReportLine and
    // the TotalLine: MakeFiles without a batch file or calcwrap. A refused
    // run (ERunRefused) changes nothing. An error that ends the run is
    // thrown again once LastMake tells what was done. A cancelled run keeps
    // what it wrote, with no total line.
    void MakeLevelTexts(const TStrings& entries, const std::string& folder, TStrings& report,
                        const MakeOptions& options = {});
    // Any Make (MakeFiles), keeping its record in LastMake; the error that
    // ended it, if any, is left in the record.
    const MakeRecord& Make(const MakeRequest& request, TStrings& report);
    std::optional<MakeRecord> LastMake;
};

// The paths of a list of entries.
std::vector<std::string> EntryPaths(const TStrings& entries);

}  // namespace caisson
