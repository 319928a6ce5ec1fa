#pragma once
// caisson-cli: the conversion run of the converter on a command line.

#include <ostream>
#include <string>
#include <vector>

namespace caisson {

// Exit statuses of RunCli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // an error ended the run
inline constexpr int kExitUsage = 2;    // nothing was done
// The run is done, but some listed collections were skipped: unreadable or
// oversize (each named on err with why).
inline constexpr int kExitSkipped = 3;

// Where the report goes: to a file or a pipe its lines keep the names'
// bytes; on a terminal they show the names as messages do (VisibleName).
enum class ReportTo { File, Terminal };

// Runs caisson-cli with args (the arguments after the program name): report
// lines on out, usage and error messages on err, their names shown with
// VisibleName. Returns the exit status.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           ReportTo reportTo = ReportTo::File);

}  // namespace caisson
