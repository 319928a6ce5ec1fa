#include "caisson/writer.h"

#include "caisson/names.h"
#include "file_identity.h"

namespace caisson {

void CheckOutputsSpareCollections(const std::vector<Output>& outputs,
                                  const std::vector<std::string>& collectionPaths) {
    std::vector<FileIdentity> collections;
    collections.reserve(collectionPaths.size());
    bool collectionMissing = false;
    for (const std::string& path : collectionPaths) {
        collections.push_back(IdentityOf(path));
        collectionMissing = collectionMissing || !collections.back().exists;
    }
    for (const Output& output : outputs) {
        // An output that does not exist can be a collection only by a path
        // that does not exist either; resolving it is needed only then.
        const FileIdentity identity = IdentityOf(output.path, collectionMissing);
        for (std::size_t i = 0; i < collections.size(); ++i) {
            if (collections[i] == identity) {
                throw ERunRefused("The " + output.what + " " + output.path +
                                  " would overwrite the collection " + collectionPaths[i]);
            }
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
    for (std::size_t n = 0; n < total; ++n) {
        if (progress && !progress(n, total)) {
            outcome.cancelled = true;
            return outcome;
        }
        const PlannedNumber& number = plan.numbers[n];
        if (number.levelText) WriteWholeFile(JoinPath(folder, LevelTextName(n)), number.bytes);
        report.Add(number.reportLine);
        outcome.numbersDone = n + 1;
        if (numberDone) numberDone(n);
    }
    report.Add(plan.totalLine);
    outcome.complete = true;
    return outcome;
}

}  // namespace caisson
