/*
 * Carries out a whole run: plans it, checks the outputs against the listed collections, writes the
 * level texts and the batch file, then makes the calculator files and the group. MakeFiles drives
 * these steps in that order and notes in a MakeRecord how far it came, so that a run that was
 * stopped or failed can still be reported. Problems found before writing are thrown as
 * ERunRefused, which MakeOrRefuse turns into a refusal text; errors while writing are kept in the
 * record. The record's methods derive counts, file numbers and texts from what was really done,
 * not from what was planned.
 */
#include "caisson/make.h"

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>

#include "caisson/batch.h"
#include "caisson/earlier_run.h"
#include "caisson/names.h"
#include "caisson/summary.h"
#include "work_ahead.h"

namespace caisson {

// numbersDone is one past the last number dealt with, so the planned numbers from it on are cut
// off: of 0, 1 and 3 with numbersDone 3, 0 and 1 remain. The binary search relies on the plan
// giving its numbers in ascending order.
std::vector<std::size_t> MakeRecord::FileNumbers() const {
    std::vector<std::size_t> numbers = plan.LevelTextNumbers();
    numbers.erase(std::lower_bound(numbers.begin(), numbers.end(), numbersDone), numbers.end());
    return numbers;
}

std::size_t MakeRecord::Count(EntryOutcome outcome) const {
    std::size_t count = 0;
    for (const PlannedEntry& entry : plan.entries) {
        // Entries stand in the order of their numbers, so the first one not reached ends the
        // count. An entry of several parts counts as soon as its first number is done.
        if (entry.firstFileNumber >= numbersDone) break;
        if (entry.outcome == outcome) ++count;
    }
    return count;
}

// Cancelled calcwraps are not counted, since MakeFiles puts neither them nor a cancelled group
// into the record.
std::size_t MakeRecord::WrapsFailed() const {
    return static_cast<std::size_t>(
               std::count_if(wraps.begin(), wraps.end(),
                             [](const CalculatorFile& file) { return !file.outcome.ok; })) +
           (group && !group->ok ? 1 : 0);
}

std::string MakeRecord::GroupFileName() const {
    // The namespace is needed: inside the class the bare name finds this method, not the free
    // function.
    return groupStem ? caisson::GroupFileName(*groupStem, calculator) : std::string();
}

std::string MakeRecord::ErrorText() const {
    return error ? caisson::ErrorText(error) : std::string();
}

// error must hold an exception, which MakeRecord::ErrorText checks before it calls this. The
// handlers go from the particular to the general, as the first that matches is taken; an exception
// of another kind passes on to the caller.
std::string ErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        std::string message = e.what();
        if (!e.Reason().empty()) message += ": " + e.Reason();
        return message;
    } catch (const std::bad_alloc&) {
        return "out of memory";
    } catch (const std::exception& e) {
        return e.what();
    }
}

namespace {

void AddLines(TStrings& report, const std::string& text) {
    std::size_t start = 0;
    // With "<=" an empty text still adds one empty line, and a text ending in a line break adds an
    // empty last line; "a\nb" adds "a" and "b".
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        report.Add(std::string_view(text).substr(start, end - start));
        start = end + 1;
    }
}

}  // namespace

MakeRecord MakeFiles(const MakeRequest& request, TStrings& report) {
    MakeRecord record;
    record.folder = request.folder;
    record.calculator = request.calculator;
    record.groupStem = request.group;
    if (request.group) {
        if (const std::string problem = GroupStemProblem(*request.group, request.calculator);
            !problem.empty())
            throw ERunRefused(problem);
    }
    // Binds a step to the caller's progress function, in the form the planner and the writer
    // expect. False means stop; without a progress function the run goes on.
    auto goOn = [&request](MakeStep step) {
        return [&request, step](std::size_t done, std::size_t total) {
            return !request.progress || request.progress(step, done, total);
        };
    };

    std::optional<Plan> plan =
        PlanMake(request.entries, request.split, goOn(MakeStep::Reading), request.read);
    // No plan means that progress asked to stop while the collections were read; nothing has been
    // written yet.
    if (!plan) {
        record.cancelled = true;
        return record;
    }
    if (plan->refusal) throw ERunRefused(*plan->refusal);

    // Every path the run may write is gathered before the first write, with the group and batch
    // files added under the names used later. An output added to the run has to be added here too,
    // or it escapes both the check below and the search for files of an earlier run.
    std::vector<Output> outputs = PlannedOutputs(
        *plan, request.folder, request.calcwrap.has_value(), request.calculator.extension);
    if (request.calcwrap && request.group)
        outputs.push_back({"group file", JoinPath(request.folder, record.GroupFileName())});
    if (request.batchFile)
        outputs.push_back({"batch file", ForceExtension(*request.batchFile, ".bat")});
    CheckOutputsSpareCollections(outputs, request.entries);
    // The local plan is spent from here on; the later steps use record.plan.
    record.plan = std::move(*plan);
    if (request.afterPlan) request.afterPlan();

    // From here on files may have been removed or written, so an error is kept in the record
    // instead of thrown: the caller still learns which numbers were done.
    try {
        if (request.earlierRun) {
            const std::vector<std::string> earlier =
                EarlierRunFiles(request.folder, PlannedFileNames(outputs), request.entries);
            if (!earlier.empty() && !request.earlierRun(earlier)) {
                record.cancelled = true;
                return record;
            }
            // The folder as the answer left it.
            for (const std::string& name : earlier) {
                std::error_code error;
                // The entry itself is looked at, not what a link leads to, so a link whose target
                // is gone still counts as kept.
                if (std::filesystem::exists(
                        std::filesystem::symlink_status(JoinPath(request.folder, name), error)))
                    record.earlierRun.kept.push_back(name);
                else
                    ++record.earlierRun.removed;
            }
        }
        const WriteOutcome written =
            WritePlan(record.plan, request.folder, report, goOn(MakeStep::Writing),
                      [&record](std::size_t n) { record.numbersDone = n + 1; });
        // The record keeps no copy of what was written; the calcwraps that
        // follow start faster from a smaller process, too.
        record.plan.ReleaseBytes();
        record.complete = written.complete;
        record.cancelled = written.cancelled;
        // A partial run gets neither a batch file nor calculator files, as both would cover the
        // whole list.
        if (!record.complete) return record;
        if (request.batchFile) {
            TStringList batch;
            for (const std::string& line :
                 record.plan.BatchLines(request.calculator, request.group))
                batch.Add(line);
            batch.SaveToFile(ForceExtension(*request.batchFile, ".bat"));
        }
    } catch (...) {
        record.plan.ReleaseBytes();
        record.error = std::current_exception();
        return record;
    }

    if (!request.calcwrap) return record;
    // Set before the first calcwrap, so that MakeOrRefuse reports on the calculator files even
    // when the user stops at once or there is no level text to wrap.
    record.wrapped = true;
    const std::vector<std::size_t> numbers = record.FileNumbers();
    const bool makeGroup = request.group && !numbers.empty();
    // The group, when there is one, is the last step, with numbers.size() as its index.
    const std::size_t steps = numbers.size() + (makeGroup ? 1 : 0);
    const auto wrapping = goOn(MakeStep::Wrapping);
    const auto run = [&](const WrapJob& job, const WrapLimits& limits) {
        return request.runWrap ? request.runWrap(*request.calcwrap, job, request.folder, limits)
                               : RunCalcwrap(*request.calcwrap, job, request.folder, limits);
    };
    WrapLimits limits;
    limits.cancel = request.cancel;
    // Each calcwrap is announced before it starts, in file order, one
    // announcement at a time however many run together; once one is refused
    // no later calcwrap starts.
    std::mutex announcing;
    std::condition_variable announced;
    std::size_t nextToAnnounce = 0;
    bool stopped = false;
    // Has to be called exactly once for each index from 0 up: a call waits until all lower indexes
    // have been announced, so one left out would keep the later ones waiting for good.
    const auto mayStart = [&](std::size_t i) {
        std::unique_lock lock(announcing);
        announced.wait(lock, [&] { return nextToAnnounce == i; });
        // After a refusal the progress function is not asked again, yet the turn still moves on,
        // so that waiting calls wake up and end.
        stopped = stopped || !wrapping(i, steps);
        ++nextToAnnounce;
        lock.unlock();
        announced.notify_all();
        return !stopped;
    };
    // Declared after the mutex, the condition and the functions that its tasks refer to, so it is
    // destroyed before them, also when an exception leaves this function.
    WorkAhead<WrapOutcome> wraps(
        numbers.size(),
        [&](std::size_t i) {
            if (!mayStart(i)) {
                WrapOutcome outcome;
                outcome.cancelled = true;
                return outcome;
            }
            return run(LevelTextJob(numbers[i], request.calculator), limits);
        },
        request.concurrentWraps > 1 ? request.concurrentWraps : 0);
    // Every outcome is taken, in file order: after a cancel, a calcwrap that
    // had already made its file is reported all the same.
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        WrapOutcome outcome = wraps.Take(i);
        if (outcome.cancelled) {
            // Not a failure of calcwrap's: the user stopped the run.
            record.cancelled = true;
            continue;
        }
        // The outcome has been moved away here, so its message is read from the record on the next
        // line.
        record.wraps.push_back({numbers[i], std::move(outcome)});
        AddLines(report, record.wraps.back().outcome.message);
    }
    // The group is made from the level texts, as its batch line does, once
    // every single file is done.
    if (makeGroup && !record.cancelled) {
        WrapOutcome outcome;
        // Every single file has had its announcement by now, so this call finds its turn come and
        // does not wait.
        if (mayStart(numbers.size()))
            outcome = run(GroupJob(numbers, *request.group, request.calculator), limits);
        else
            outcome.cancelled = true;
        if (outcome.cancelled) {
            record.cancelled = true;
        } else {
            AddLines(report, outcome.message);
            record.group = std::move(outcome);
        }
    }
    return record;
}

// The numbers of the last run hold only while the list has the same paths in the same order; they
// then leave out what that run skipped or did not reach. For any other list one number per entry
// is assumed: three entries give 0, 1, 2.
std::vector<std::size_t> BatchFileNumbers(const std::optional<MakeRecord>& lastMake,
                                          const TStrings& entries) {
    bool sameList = lastMake && lastMake->plan.entries.size() == entries.Count();
    for (std::size_t i = 0; sameList && i < entries.Count(); ++i)
        sameList = lastMake->plan.entries[i].path == entries.Get(i);
    if (sameList) return lastMake->FileNumbers();
    std::vector<std::size_t> numbers(entries.Count());
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = i;
    return numbers;
}

MakeOutcome MakeOrRefuse(const MakeRequest& request, TStrings& report) {
    MakeOutcome outcome;
    try {
        outcome.record = MakeFiles(request, report);
    } catch (const ERunRefused& refusal) {
        outcome.record = MakeRecord{};
        outcome.refusal = refusal.what();
    } catch (const std::bad_alloc&) {
        // Memory can run out outside the part of MakeFiles that keeps its errors, as in planning
        // or wrapping. The record is then an empty one holding just the error.
        outcome.record.error = std::current_exception();
    }
    if (outcome.record.wrapped) report.Add(CalculatorFilesLine(outcome.record) + ".");
    return outcome;
}

// Makes MakeFiles call a function in this process where it would start a program. Setting calcwrap
// is what turns the wrapping step on. One at a time means wrap need not bear calls from several
// threads; it gets no limits, so a cancel takes effect between files, not within one.
void WrapBuiltIn(MakeRequest& request, const Calculator& calculator, BuiltInWrap wrap) {
    // The program's name stands in the batch lines; the wrap runs no program.
    request.calcwrap = "calcwrap";
    request.calculator = calculator;
    request.concurrentWraps = 1;
    request.runWrap = [wrap = std::move(wrap)](const std::string&, const WrapJob& job,
                                               const std::string& folder,
                                               const WrapLimits&) { return wrap(job, folder); };
}

// Judges the files that the run really wrote, so a run stopped early warns only of clashes among
// those.
std::optional<std::string> NameClashWarning(const MakeRecord& record) {
    return NameClashWarning(record.FileNumbers());
}

}  // namespace caisson
