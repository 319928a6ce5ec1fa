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

// Runs caisson-cli with args (the arguments after the program name): report
// lines on out, usage and error messages on err. Returns the exit status.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace caisson
