#pragma once
// Making calculator files: calcwrap run once per level text, as its own
// process with an argument vector (never through a shell), in the folder of
// the level texts, exactly as a batch line would run it.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caisson/names.h"

namespace caisson {

// Where calcwrap is, or where it was sought in vain.
struct CalcwrapSearch {
    std::string program;                // absolute path; empty when not found
    std::vector<std::string> lookedIn;  // the folders tried, in order
};

// calcwrap in ownFolder first, then in each folder of pathVariable (the
// PATH's syntax: folders separated by ':', an empty one meaning the current
// folder; none when it is unset). A candidate must be an executable regular
// file.
CalcwrapSearch FindCalcwrap(const std::string& ownFolder,
                            const std::optional<std::string>& pathVariable);
// The same for the running program: its own folder (of /proc/self/exe) and
// the PATH of its environment.
CalcwrapSearch FindCalcwrap();

// "the folder of <program>" and the PATH's folders, for a message that says
// where calcwrap was sought.
std::string DescribeSearch(const CalcwrapSearch& search);

// A real wrap takes milliseconds; the time limit leaves room for a machine
// under heavy load. calcwrap's messages are one line: what it prints beyond
// the output bound is read and dropped.
inline constexpr std::chrono::milliseconds kCalcwrapTimeLimit{60'000};
inline constexpr std::size_t kCalcwrapOutputBound = 4096;

struct WrapLimits {
    // When it runs out, calcwrap's process group is ended and the wrap fails.
    std::chrono::milliseconds timeLimit = kCalcwrapTimeLimit;
    std::size_t outputBound = kCalcwrapOutputBound;
    // Set from another thread, it ends the running calcwrap's process group
    // at once; when it is set before the start, calcwrap is not started.
    const std::atomic<bool>* cancel = nullptr;
};

struct WrapOutcome {
    // calcwrap ended with status 0 and the calculator file it reported is
    // there with the length it reported.
    bool ok = false;
    // What calcwrap said, its banner left out, then what went wrong, if
    // anything; lines joined by '\n'. Never empty.
    std::string message;
    bool timedOut = false;   // ended by the time limit
    bool cancelled = false;  // ended, or not started, because cancel was set
};

// One run of calcwrap: what follows the program's name on its command line,
// what it works from (for messages) and the calculator file it must report
// writing.
struct WrapJob {
    std::vector<std::string> arguments;
    std::string input;   // "crates00.txt", "the group crates.89g"
    std::string output;  // "crates00.89y", "crates.89g"
};

// The level text fileNumber wrapped for calculator, as its batch line does
// it (BatchArguments): cratesNN.txt to cratesNN.89y.
WrapJob LevelTextJob(std::size_t fileNumber, const Calculator& calculator = TI89);
// The group file of the level texts fileNumbers, named from stem
// (GroupArguments, GroupFileName).
WrapJob GroupJob(const std::vector<std::size_t>& fileNumbers, std::string_view stem,
                 const Calculator& calculator = TI89);

// Runs calcwrap with job's arguments in folder, in a process group of its
// own, its standard input /dev/null, its output collected, its signals as a
// shell would leave them. The wrap is over when calcwrap ends: whatever it
// left running in its group is ended then. While it runs, a termination
// signal that ends this program ends calcwrap's group too.
WrapOutcome RunCalcwrap(const std::string& calcwrap, const WrapJob& job, const std::string& folder,
                        const WrapLimits& limits = {});

// RunCalcwrap of LevelTextJob(fileNumber, calculator).
WrapOutcome WrapLevelText(const std::string& calcwrap, std::size_t fileNumber,
                          const std::string& folder, const WrapLimits& limits = {},
                          const Calculator& calculator = TI89);

// Whether message (calcwrap's, after an exit with status 0) has the line
// "<n> bytes written to <name>" (cratesNN.89y, crates.89g) and that file in
// folder is a regular file of n bytes: empty when so, else a line that says
// what is wrong.
std::string CheckCalculatorFile(const std::string& message, const std::string& name,
                                const std::string& folder);

// Judges a calcwrap that ended by itself with exitStatus after doing job in
// folder; outcome.message holds what it said (CalcwrapMessage). Status 0 is
// ok when CheckCalculatorFile finds job's output as it reported it; a
// failure that said nothing gets a message.
void JudgeCalcwrapExit(WrapOutcome& outcome, int exitStatus, const WrapJob& job,
                       const std::string& folder);

struct CalculatorFile {
    std::size_t fileNumber = 0;
    WrapOutcome outcome;
};

// calcwrap's message in what it printed: its banner (an empty line, the
// "CalcWrap ..." line, the build date, an empty line) and empty lines left
// out.
std::string CalcwrapMessage(const std::string& output);

}  // namespace caisson
