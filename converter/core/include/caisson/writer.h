#pragma once
// Applying a plan: the one place that writes a run's files.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "caisson/names.h"
#include "caisson/plan.h"
#include "caisson/strings.h"
#include "caisson/sysutils.h"

namespace caisson {

// A run that must not start: too many collections or level texts, or an
// output that is one of the listed collections. Nothing has been written.
class ERunRefused : public Exception {
  public:
    using Exception::Exception;
};

// A file a run writes, and what it is for the messages ("level text",
// "batch file", "calculator file").
struct Output {
    std::string what;
    std::string path;
};

// Throws ERunRefused, "The level text out/crates00.txt would overwrite the
// collection out/crates00.txt", when one of outputs is one of the
// collections at collectionPaths: the same file (symbolic links followed)
// when both exist, else the same path once the links of its existing part
// are followed.
void CheckOutputsSpareCollections(const std::vector<Output>& outputs,
                                  const std::vector<std::string>& collectionPaths);

// The files a run of plan writes into folder, in file-number order: each
// level text and, with calculatorFiles, the calculator file calcwrap makes
// of it (with calculatorExtension).
std::vector<Output> PlannedOutputs(const Plan& plan, const std::string& folder,
                                   bool calculatorFiles,
                                   std::string_view calculatorExtension = TI89.extension);

// Called before each file number is written with the numbers done and the
// numbers in all; returning false stops the run there.
using WriteProgress = std::function<bool(std::size_t done, std::size_t total)>;

struct WriteOutcome {
    std::size_t numbersDone = 0;  // file numbers written or reported, from 0
    bool complete = false;        // the total line was reached
    bool cancelled = false;
};

// Writes the level texts of plan (made with bytes, not refused) into folder
// in file-number order, each as a whole file, and appends each file
// number's report line to report (emptied first) once it is done, then the
// total line. A level text that cannot be written ends the run with
// EFCreateError or EWriteError: that number and later ones get no line,
// and no total. Returns what was done when the run ends otherwise.
// numberDone(n), if given, is told of each file number as it is done.
WriteOutcome WritePlan(const Plan& plan, const std::string& folder, TStrings& report,
                       const WriteProgress& progress = {},
                       const std::function<void(std::size_t)>& numberDone = {});

}  // namespace caisson
