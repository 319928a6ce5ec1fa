#pragma once
// A Make, as every front end runs it: plan the run from the collections,
// refuse it or write it, then the batch file, then calcwrap on each level
// text written. The front ends only ask, show and print.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "caisson/plan.h"
#include "caisson/strings.h"
#include "caisson/sysutils.h"
#include "caisson/wrap.h"
#include "caisson/writer.h"

namespace caisson {

enum class MakeStep {
    Reading,   // the collections, one step each
    Writing,   // the level texts, one step per file number
    Wrapping,  // calcwrap, one step per level text
};

// Called before each step with the steps of that kind done and in all;
// returning false cancels the run before that step. It may be called from
// whichever thread runs the Make, and for calcwrap from the threads that
// run calcwraps together; never twice at once, and always in step order.
using MakeProgress = std::function<bool(MakeStep step, std::size_t done, std::size_t total)>;

struct MakeRequest {
    std::vector<std::string> entries;  // the collections, in list order
    std::string folder;
    bool split = false;
    // The batch file, written (its extension forced to .bat) after a run
    // that reached its total line.
    std::optional<std::string> batchFile;
    // calcwrap, run on each level text after a run that reached its total
    // line; its files count as outputs of the run.
    std::optional<std::string> calcwrap;
    // The calculator the files are for: the batch lines' target option and
    // the extension of the files calcwrap makes.
    Calculator calculator = TI89;
    // The stem of a group file (GroupStem, checked by GroupStemProblem) that
    // holds every level text's variable: the batch file gets its line, and
    // calcwrap, when it runs, makes it after the single files, which stay.
    std::optional<std::string> group;
    MakeProgress progress;
    // Set from another thread, it ends the running calcwrap and the run.
    const std::atomic<bool>* cancel = nullptr;
    // How many calcwraps may run at once: no more than the machine has
    // cores, nor than four. Each is announced to progress before it starts,
    // in file order (the group's last, once the others have ended); the
    // report keeps the order of the files, and after a cancel it still names
    // every calculator file made.
    std::size_t concurrentWraps = 1;
    // How one calcwrap is run and waited for: RunCalcwrap by default. With
    // concurrentWraps, called from several threads at once.
    std::function<WrapOutcome(const std::string& calcwrap, const WrapJob& job,
                              const std::string& folder, const WrapLimits& limits)>
        runWrap;
    // Called once the run is planned and checked, before anything is
    // written, with the files of an earlier run in folder that this run does
    // not write (EarlierRunFiles: never a listed collection); not called
    // when there are none. It may remove them (RemoveEarlierRunFiles, with
    // the entries as the collections); returning false cancels the run
    // and nothing is written. An exception it throws ends the run as an
    // error, before anything is written.
    std::function<bool(const std::vector<std::string>& names)> earlierRun;
    // How a collection is read (ReadForRun when empty): the window reads
    // its pasted collections from memory (PastedCollections::Reader); tests
    // put a seam here.
    CollectionReader read;
    // Test seam: what happens between the plan and the write.
    std::function<void()> afterPlan;
};

// What became of the files of an earlier run that a Make was asked about:
// those still in the folder once the question was answered are kept, the
// others removed; trashed says how many of these went to the desktop's
// trash (the front end that put them there tells it), the rest are gone for
// good.
struct EarlierRunOutcome {
    std::vector<std::string> kept;
    std::size_t removed = 0;
    std::size_t trashed = 0;
};

struct MakeRecord {
    std::string folder;
    Plan plan;                    // what the run decided
    std::size_t numbersDone = 0;  // file numbers written or reported, from 0
    bool complete = false;        // the total line was reached
    bool cancelled = false;       // while reading, writing or wrapping
    std::exception_ptr error;     // what ended the run, when something did
    bool wrapped = false;         // calcwrap was run
    Calculator calculator = TI89;
    std::vector<CalculatorFile> wraps;
    // The group file asked for (its stem), and calcwrap's outcome once it
    // ran on it.
    std::optional<std::string> groupStem;
    std::optional<WrapOutcome> group;
    EarlierRunOutcome earlierRun;  // empty when there were none, or no question

    bool split() const { return plan.split; }
    // The file numbers of the level texts written, rising.
    std::vector<std::size_t> FileNumbers() const;
    // The entries the run reached that had this outcome.
    std::size_t Count(EntryOutcome outcome) const;
    // The calculator files calcwrap did not make, the group file included.
    std::size_t WrapsFailed() const;
    // The name of the group file asked for: crates.89g; empty when none.
    std::string GroupFileName() const;
    // The error's message and the system's reason: "...: Permission denied".
    std::string ErrorText() const;
};

// Runs a Make: report (emptied first) gets each file number's line as it
// is done, the total line, then calcwrap's messages, one line each, those on
// the group file last. Throws ERunRefused, before anything is written, for a
// run with too many collections or level texts, for a group stem that
// GroupStemProblem refuses, and for one whose level texts, batch file or
// calculator files (the group file included) would overwrite a listed
// collection. Any other failure
// ends the run where it happens and is kept in the record's error; the
// files written before it stay.
MakeRecord MakeFiles(const MakeRequest& request, TStrings& report);

// A Make's record, or the refusal that kept it from writing anything.
struct MakeOutcome {
    MakeRecord record;                   // an empty plan when refused
    std::optional<std::string> refusal;  // ERunRefused's message
};

// MakeFiles for a front end that shows a refusal as it shows the record: a
// refusal (ERunRefused) is returned, and running out of memory before the
// run could keep it is the record's error. When calculator files were made,
// the report ends with how many and the room they take (CalculatorFilesLine),
// as caisson-cli's and the web module's reports do.
MakeOutcome MakeOrRefuse(const MakeRequest& request, TStrings& report);

// Runs calcwrap inside the program that runs the Make, on job (a level
// text, or the group of them) in folder (a program with calcwrap built in,
// where there are no processes to start).
using BuiltInWrap = std::function<WrapOutcome(const WrapJob& job, const std::string& folder)>;

// Has request wrap each level text it writes through wrap, one after
// another, making calculator's files.
void WrapBuiltIn(MakeRequest& request, const Calculator& calculator, BuiltInWrap wrap);

// The message of an error as the front ends show it: what() and, when the
// system gave one, ": " and the reason.
std::string ErrorText(const std::exception_ptr& error);

// The file numbers of the batch lines for entries: after a Make that went
// through this very list, those of the level texts it wrote; otherwise (no
// Make, or the list changed since) one per entry, 0 to count - 1.
std::vector<std::size_t> BatchFileNumbers(const std::optional<MakeRecord>& lastMake,
                                          const TStrings& entries);

// The warning of NameClashWarning for the level texts a Make wrote.
std::optional<std::string> NameClashWarning(const MakeRecord& record);

}  // namespace caisson
