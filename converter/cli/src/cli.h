#pragma once
// caisson-cli: the conversion run of the converter on a command line.

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "caisson/make.h"
#include "caisson/names.h"
#include "caisson/wrap.h"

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

// Runs calcwrap on job (a level text, or the group of them) in folder,
// inside the program that runs the command line.
using WrapHook = BuiltInWrap;

// The program that runs this command line: caisson-cli, or a program with
// calcwrap built in (wrap set), whose every run wraps through wrap. Such a
// program has no --wrap and no --clean.
struct CliProgram {
    std::string name = "caisson-cli";
    WrapHook wrap;
};

// The usage line and the help text of program, built from its options.
std::string CliUsage(const CliProgram& program);
std::string CliHelp(const CliProgram& program);

// Runs program's command line with args (the arguments after the program
// name): report lines on out, usage and error messages on err, their names
// shown with VisibleName; when shownOut is given, the report also goes there
// as a terminal shows it. Returns the exit status.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           ReportTo reportTo = ReportTo::File, const CliProgram& program = {},
           std::ostream* shownOut = nullptr);

}  // namespace caisson
