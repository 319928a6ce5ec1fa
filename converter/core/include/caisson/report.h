#pragma once
// The lines of the conversion run's report:
//   FileNum : 00 - Levels : 012 - FileName : first.slc
//   FileNum : 01 - Levels : 000 - FileName : big.slc - SKIPPED (OVERSIZE)
//   FileNum : 02 - Levels : 000 - FileName : gone.slc - SKIPPED (UNREADABLE)
//   FileNum : 03 - Levels : 065 - FileName : large.slc - PART 1/4
//   TotalLevels : 12

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace caisson {

// What follows the file name of an entry that was not converted.
enum class ReportMark {
    None,        // converted
    Oversize,    // " - SKIPPED (OVERSIZE)"
    Unreadable,  // " - SKIPPED (UNREADABLE)"
};

// Which part of a collection cut into parts a level text is, counted from 1.
struct ReportPart {
    std::size_t number = 1;
    std::size_t of = 1;
};

// "FileNum : %02d - Levels : %03d - FileName : %s", then the mark, or for
// one of several parts " - PART %d/%d"; fileName is taken byte for byte.
std::string ReportLine(std::size_t fileNumber, std::int32_t levels, std::string_view fileName,
                       ReportMark mark = ReportMark::None, ReportPart part = {});

// "TotalLevels : " and the total in decimal.
std::string TotalLine(std::int64_t total);

}  // namespace caisson
