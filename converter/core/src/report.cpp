/*
 * Words the lines of a run's report from values passed in, keeping no state: one line for each
 * collection file, one for the total.
 */
#include "caisson/report.h"

#include "caisson/sysutils.h"

namespace caisson {

std::string ReportLine(std::size_t fileNumber, std::int32_t levels, std::string_view fileName,
                       ReportMark mark, ReportPart part) {
    // Zeros pad the numbers but longer ones stay whole: file 7 with 1200 levels gives "FileNum :
    // 07 - Levels : 1200".
    std::string line = Format("FileNum : %02lu - Levels : %03d - FileName : ",
                              static_cast<unsigned long>(fileNumber), levels);
    line.append(fileName);
    switch (mark) {
        case ReportMark::None:
            break;
        case ReportMark::Oversize:
            line += " - SKIPPED (OVERSIZE)";
            break;
        case ReportMark::Unreadable:
            line += " - SKIPPED (UNREADABLE)";
            break;
    }
    // A collection in one piece gets no part suffix.
    if (part.of > 1) {
        line += Format(" - PART %lu/%lu", static_cast<unsigned long>(part.number),
                       static_cast<unsigned long>(part.of));
    }
    return line;
}

std::string TotalLine(std::int64_t total) {
    return "TotalLevels : " + std::to_string(total);
}

}  // namespace caisson
