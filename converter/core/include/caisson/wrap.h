#pragma once
// Making calculator files: calcwrap run once per level text, as its own
// process with an argument vector (never through a shell), in the folder of
// the level texts, exactly as a batch line would run it.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

struct WrapOutcome {
    bool ok = false;      // calcwrap ended with status 0
    std::string message;  // what calcwrap said, its banner left out; lines joined by '\n'
};

// Runs calcwrap with BatchArguments(fileNumber) in folder, its standard input
// empty, its output collected, its signals as a shell would leave them.
WrapOutcome WrapLevelText(const std::string& calcwrap, std::size_t fileNumber,
                          const std::string& folder);

struct CalculatorFile {
    std::size_t fileNumber = 0;
    WrapOutcome outcome;
};

// Wraps the level texts of fileNumbers in folder, in order; a failed one
// does not stop the others. progress(done, total) is asked before each and
// stops the wrapping when it returns false: the files wrapped so far are
// returned.
std::vector<CalculatorFile> WrapLevelTexts(
    const std::string& calcwrap, const std::string& folder,
    const std::vector<std::size_t>& fileNumbers,
    const std::function<bool(std::size_t done, std::size_t total)>& progress = {});

// calcwrap's message in what it printed: its banner (an empty line, the
// "CalcWrap ..." line, the build date, an empty line) and empty lines left
// out.
std::string CalcwrapMessage(const std::string& output);

}  // namespace caisson
