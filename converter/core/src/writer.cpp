#include "caisson/writer.h"

#include "caisson/names.h"
#include "close_behind.h"
#include "file_primitives.h"
#include "listed_collections.h"
#include "work_ahead.h"

namespace caisson {

void CheckOutputsSpareCollections(const std::vector<Output>& outputs,
                                  const std::vector<std::string>& collectionPaths) {
    const ListedCollections collections(collectionPaths);
    for (const Output& output : outputs) {
        if (const std::optional<std::size_t> i = collections.Find(output.path)) {
            throw ERunRefused("The " + output.what + " " + output.path +
                              " would overwrite the collection " + collectionPaths[*i]);
        }
    }
}

std::vector<Output> PlannedOutputs(const Plan& plan, const std::string& folder,
                                   bool calculatorFiles, std::string_view calculatorExtension) {
    std::vector<Output> outputs;
    for (std::size_t n : plan.LevelTextNumbers()) {
        outputs.push_back({"level text", JoinPath(folder, LevelTextName(n))});
        if (calculatorFiles)
            outputs.push_back(
                {"calculator file", JoinPath(folder, CalculatorFileName(n, calculatorExtension))});
    }
    return outputs;
}

WriteOutcome WritePlan(const Plan& plan, const std::string& folder, TStrings& report,
                       const WriteProgress& progress,
                       const std::function<void(std::size_t)>& numberDone) {
    WriteOutcome outcome;
    report.Clear();
    const std::size_t total = plan.numbers.size();
    // The level texts are written to their temporaries ahead, on worker
    // threads where there are cores (this thread writes too), and put in
    // place here, in file-number order, each once the step before it is
    // reported. A temporary written ahead of a failure or a cancel is
    // removed when ahead goes.
    const auto prepare = [&](std::size_t n) {
        const PlannedNumber& number = plan.numbers[n];
        return number.levelText ? PrepareWholeFile(JoinPath(folder, LevelTextName(n)), number.bytes)
                                : PreparedFile();
    };
    // The files replaced are let go behind, off this thread (close_behind.h).
    CloseBehind replaced;
    WorkAhead<PreparedFile> ahead(
        total, prepare, SeveralTemporariesAtOnce ? WorkAhead<PreparedFile>::kMostWorkers : 0,
        TakerHelps::Yes);
    for (std::size_t n = 0; n < total; ++n) {
        if (progress && !progress(n, total)) {
            outcome.cancelled = true;
            return outcome;
        }
        PreparedFile file = ahead.Take(n);
        if (file.Prepared()) replaced.Add(PutInPlace(file));
        report.Add(plan.numbers[n].reportLine);
        outcome.numbersDone = n + 1;
        if (numberDone) numberDone(n);
    }
    report.Add(plan.totalLine);
    outcome.complete = true;
    return outcome;
}

}  // namespace caisson
