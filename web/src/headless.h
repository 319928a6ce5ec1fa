#pragma once
// The headless entry's command line:
//   caisson.mjs [-b BATCHFILE] [--split] [--92] [--] DEST COLLECTION...
// is caisson-cli's (RunCli), with calcwrap run in this program: it does what
// "caisson-cli --wrap" does; --92 makes TI-92 Plus files instead of TI-89
// ones.

#include <string>
#include <vector>

namespace web {

struct HeadlessRun {
    int status = 0;        // RunCli's: caisson::kExitOk, kExitFailure, ...
    std::string out;       // the report, one line each, '\n' after each
    std::string shownOut;  // the report for a terminal: names as VisibleName shows them
    std::string err;       // warnings and errors, names as VisibleName shows them
};

HeadlessRun RunHeadless(const std::vector<std::string>& args);

}  // namespace web
