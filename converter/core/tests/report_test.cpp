/*
 * Checks the exact text of report lines and the total line by building each one while a table is
 * initialised, then comparing it with its literal in one loop.
 */
#include "caisson/report.h"

#include <gtest/gtest.h>

#include <string>

namespace caisson {
namespace {

using namespace std::string_literals;

TEST(Report, Lines) {
    struct Case {
        std::string line;
        std::string expected;
    };
    // Padding is a minimum width, never a cut: file number 9 gives "09" but 100 stays whole, and 0
    // levels give "000" while 1000 keeps four digits. Totals have no padding.
    const Case cases[] = {
        {ReportLine(0, 12, "first.slc"), "FileNum : 00 - Levels : 012 - FileName : first.slc"},
        {ReportLine(9, 0, "e.slc"), "FileNum : 09 - Levels : 000 - FileName : e.slc"},
        {ReportLine(100, 999, "a.slc"), "FileNum : 100 - Levels : 999 - FileName : a.slc"},
        {ReportLine(255, 1000, "a.slc"), "FileNum : 255 - Levels : 1000 - FileName : a.slc"},
        {ReportLine(1, 0, "big.slc", ReportMark::Oversize),
         "FileNum : 01 - Levels : 000 - FileName : big.slc - SKIPPED (OVERSIZE)"},
        {ReportLine(2, 0, "gone.slc", ReportMark::Unreadable),
         "FileNum : 02 - Levels : 000 - FileName : gone.slc - SKIPPED (UNREADABLE)"},
        // Names are bytes: none is decoded, cut or escaped.
        {ReportLine(3, 1, "\xE9t\xE9 %s\0x.slc"s),
         "FileNum : 03 - Levels : 001 - FileName : \xE9t\xE9 %s\0x.slc"s},
        {ReportLine(4, 1, ""), "FileNum : 04 - Levels : 001 - FileName : "},
        {TotalLine(0), "TotalLevels : 0"},
        {TotalLine(12), "TotalLevels : 12"},
        {TotalLine(1234567), "TotalLevels : 1234567"},
    };
    // EXPECT_EQ lets later rows run after a mismatch; std::string operands compare past the
    // embedded NUL.
    for (const Case& c : cases) EXPECT_EQ(c.line, c.expected);
}

}  // namespace
}  // namespace caisson
