#pragma once
// What a Make's record tells of each entry's levels, as the report counts
// them: its levels once all its file numbers were done, 0 for an entry the
// run did not reach or skipped.

#include <cstdint>
#include <vector>

#include "caisson/make.h"

namespace caisson::testing {

inline std::vector<std::int32_t> LevelsWritten(const MakeRecord& record) {
    std::vector<std::int32_t> counts;
    for (const PlannedEntry& entry : record.plan.entries)
        counts.push_back(entry.LastFileNumber() < record.numbersDone ? entry.levels : 0);
    return counts;
}

}  // namespace caisson::testing
