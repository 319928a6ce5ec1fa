#pragma once
// The headless entry's command line:
//   caisson.mjs [--split] [--92] [-b BATCHFILE] [--] DEST COLLECTION...
// does what "caisson-cli [--split] --wrap [-b BATCHFILE]" does, with calcwrap
// run in this program; --92 makes TI-92 Plus files (.9xy) instead of TI-89
// ones (.89y).

#include <string>
#include <vector>

namespace web {

struct HeadlessRun {
    // 0 complete, 1 an error ended the run, 2 nothing was done, 3 complete
    // but some collections were skipped
    int status = 0;
    std::string out;       // the report, one line each, '\n' after each
    std::string shownOut;  // the report for a terminal: names as VisibleName shows them
    std::string err;       // warnings and errors, names as VisibleName shows them
};

HeadlessRun RunHeadless(const std::vector<std::string>& args);

}  // namespace web
