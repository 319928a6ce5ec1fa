/*
 * Turns a list of entries into a request, runs it through MakeFiles and keeps the record of the
 * latest run in LastMake. Make leaves a failure in that record, while MakeLevelTexts throws it
 * again.
 */
#include "caisson/conversion.h"

namespace caisson {

std::vector<std::string> EntryPaths(const TStrings& entries) {
    std::vector<std::string> paths;
    paths.reserve(entries.Count());
    for (std::size_t i = 0; i < entries.Count(); ++i) paths.push_back(entries.Get(i));
    return paths;
}

void LevelConverter::MakeLevelTexts(const TStrings& entries, const std::string& folder,
                                    TStrings& report, const MakeOptions& options) {
    MakeRequest request;
    request.entries = EntryPaths(entries);
    request.folder = folder;
    request.split = options.split;
    request.progress = options.progress;
    if (const MakeRecord& made = Make(request, report); made.error)
        std::rethrow_exception(made.error);
}

const MakeRecord& LevelConverter::Make(const MakeRequest& request, TStrings& report) {
    // The reference returned reaches into LastMake, so the next Make changes what it shows.
    LastMake = MakeFiles(request, report);
    return *LastMake;
}

}  // namespace caisson
