/*
 * Words the outcome of a run for the user, from the MakeRecord the run leaves behind. MakeSummary
 * fixes the order of the lines and takes most of them from the helpers, which return an empty
 * text, no lines or no value where there is nothing to tell. How many oversize collections a split
 * would convert must be worked out first with SplitWouldConvert and passed in, since finding it
 * can mean reading collections again. Apart from that reading and the look at file sizes in the
 * folder, the text depends on the record and the words passed in.
 */
#include "caisson/summary.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "caisson/collection.h"
#include "caisson/limits.h"
#include "caisson/names.h"
#include "caisson/sysutils.h"

namespace caisson {

namespace {

// Only 1 takes the singular: 0 gives "0 collections".
std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Joined(const std::vector<std::string>& parts, std::string_view between) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += between;
        text += part;
    }
    return text;
}

// What to upload: the group file, when this run made one, else the
// calculator files it made, the first and the last named.
std::string UploadLine(const MakeRecord& made) {
    std::vector<std::string> names;
    for (const CalculatorFile& file : made.wraps)
        if (file.outcome.ok)
            names.push_back(CalculatorFileName(file.fileNumber, made.calculator.extension));
    // The empty text tells MakeSummary to leave the line out.
    if (names.empty()) return {};
    // The group file is named alone, as it already holds the variables of the single files; those
    // are only described, by their number and the first and last name.
    if (made.group && made.group->ok) {
        return "Upload the group file " + made.GroupFileName() +
               " with your calculator's link software: it holds " +
               (names.size() == 1 ? std::string("the variable of ") + names.front()
                                  : "the " + std::to_string(names.size()) + " variables of " +
                                        names.front() + " \u2026 " + names.back()) +
               ".";
    }
    const std::string files = names.size() == 1
                                  ? "the file " + names.front()
                                  : "the " + std::to_string(names.size()) + " files " +
                                        names.front() + " \u2026 " + names.back();
    return "Upload " + files + " with your calculator's link software.";
}

// The bytes of the calculator files this run made, the group file
// included, as they are in the folder; 0 when none can be seen from here.
std::uintmax_t CalculatorBytes(const MakeRecord& made) {
    std::vector<std::string> names;
    for (const CalculatorFile& file : made.wraps)
        if (file.outcome.ok)
            names.push_back(CalculatorFileName(file.fileNumber, made.calculator.extension));
    if (made.group && made.group->ok) names.push_back(made.GroupFileName());
    std::uintmax_t bytes = 0;
    for (const std::string& name : names) {
        // The error code keeps file_size from throwing: a file that cannot be seen adds nothing,
        // and the others still count.
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(JoinPath(made.folder, name), error);
        if (!error) bytes += size;
    }
    return bytes;
}

// "131.4 KB", "2.3 MB".
std::string Size(std::uintmax_t bytes) {
    // 134554 bytes are below 1024 * 1024, so they are divided by 1024 and shown as "131.4 KB".
    const bool mega = bytes >= 1024 * 1024;
    const double value = static_cast<double>(bytes) / (mega ? 1024.0 * 1024.0 : 1024.0);
    return Format("%.1f %s", value, mega ? "MB" : "KB");
}

// Up to three names, then how many more.
std::string Names(const std::vector<std::string>& names) {
    // Five names give "a, b, c and 2 more". The early return also ensures that begin() + 3 below
    // lies within the list.
    if (names.size() <= 3) return Joined(names, ", ");
    return Joined({names.begin(), names.begin() + 3}, ", ") + " and " +
           std::to_string(names.size() - 3) + " more";
}

// Keeps the names in the order they were first met. The search is linear, over the few names that
// get a note.
void AddOnce(std::vector<std::string>& names, const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

// The collections converted that the user may not have meant as they are:
// those without levels, and those with characters the game does not know.
void AddEntryNotes(const MakeRecord& made, std::vector<std::string>& lines) {
    std::vector<std::string> noLevels, unknown;
    for (const PlannedEntry& entry : made.plan.entries) {
        // Only the entries the run reached.
        if (entry.outcome != EntryOutcome::Converted || entry.firstFileNumber >= made.numbersDone)
            continue;
        // The path is dropped, so collections of the same file name in different folders are
        // named, and counted in the line, as one.
        const std::string name = ExtractFileName(entry.path);
        // The two notes are independent: one collection can appear in both.
        if (entry.HoldsNoLevels()) AddOnce(noLevels, name);
        if (entry.summary.unknownCharacters > 0) AddOnce(unknown, name);
    }
    // The verb changes with the number as well as the noun, which Count alone would not give.
    const auto hold = [](std::size_t n) {
        return n == 1 ? std::string("1 collection holds") : std::to_string(n) + " collections hold";
    };
    if (!noLevels.empty())
        lines.push_back(hold(noLevels.size()) + " no levels: " + Names(noLevels) + ".");
    if (!unknown.empty())
        lines.push_back(hold(unknown.size()) +
                        " characters the game does not know: " + Names(unknown) + ".");
}

// A message of several lines has to fit one summary line: "a", line break, "b" becomes "a; b".
std::string OneLine(const std::string& message) {
    std::string line;
    for (const char c : message) {
        if (c == '\n')
            line += "; ";
        else
            line += c;
    }
    return line;
}

// calcwrap's message for each calculator file not made (the first three),
// then for the group file, on one line each.
void AddFailedWraps(const MakeRecord& made, std::vector<std::string>& lines) {
    int shown = 0;
    for (const CalculatorFile& file : made.wraps) {
        if (file.outcome.ok || file.outcome.cancelled) continue;
        // Counted after the test above, so files that were made or cancelled do not use up the
        // three places. The break leaves only this loop; the group file's message is still added.
        if (++shown > 3) break;
        lines.push_back(CalculatorFileName(file.fileNumber, made.calculator.extension) +
                        " not made: " + OneLine(file.outcome.message));
    }
    if (made.group && !made.group->ok)
        lines.push_back(made.GroupFileName() + " not made: " + OneLine(made.group->message));
}

}  // namespace

// Four single files and a group file give "5 calculator files made (4 and the group file NAME),
// 131.4 KB in all". The size is left out when no file could be measured.
std::string CalculatorFilesLine(const MakeRecord& made) {
    std::size_t single = 0;
    for (const CalculatorFile& file : made.wraps) single += file.outcome.ok ? 1 : 0;
    const bool group = made.group && made.group->ok;
    std::string line =
        Count(single + (group ? 1 : 0), "calculator file", "calculator files") + " made";
    if (group)
        line += " (" + std::to_string(single) + " and the group file " + made.GroupFileName() + ")";
    if (const std::uintmax_t bytes = CalculatorBytes(made); bytes > 0)
        line += ", " + Size(bytes) + " in all";
    return line;
}

// Being cancelled is not a failure in itself: an error in a cancelled run and wraps marked
// cancelled do not count. A group file that was tried and not made does. MakeSummary withholds the
// upload line when this is true.
bool SummaryTellsFailure(const MakeRecord& made) {
    return (made.error && !made.cancelled) || (made.group && !made.group->ok) ||
           std::any_of(made.wraps.begin(), made.wraps.end(), [](const CalculatorFile& file) {
               return !file.outcome.ok && !file.outcome.cancelled;
           });
}

// Compares the plans entry by entry, so both must list the same collections in the same order. An
// entry counts when it is oversize in the first plan and converted in the second.
std::size_t SplitWouldConvert(const Plan& whole, const Plan& split) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < whole.entries.size() && i < split.entries.size(); ++i) {
        count += whole.entries[i].outcome == EntryOutcome::Oversize &&
                 split.entries[i].outcome == EntryOutcome::Converted;
    }
    return count;
}

std::size_t SplitWouldConvert(const MakeRecord& made, const CollectionReader& read) {
    // A run that already split, or skipped nothing as oversize, is answered without reading a
    // file.
    if (made.split() || made.Count(EntryOutcome::Oversize) == 0) return 0;
    std::vector<CollectionContent> contents;
    // Each entry gets a content, oversize or not, so that position i means the same collection in
    // both plans compared below. Only the oversize ones are read again, this time under the limits
    // of a split run; for the others the path and the summary of the first reading are enough.
    for (const PlannedEntry& entry : made.plan.entries) {
        CollectionContent content;
        if (entry.outcome == EntryOutcome::Oversize) {
            // An empty reader is allowed: the file is then read here, and its bytes are not kept,
            // since only the plan is wanted.
            content =
                read ? read(entry.path, true)
                     : ContentOfRead(entry.path, ReadCollection(entry.path, RunReadLimits(true)),
                                     /*split=*/true, /*keepBytes=*/false);
        } else {
            content.path = entry.path;
            content.summary = entry.summary;
        }
        contents.push_back(std::move(content));
    }
    return SplitWouldConvert(made.plan, PlanRun(std::move(contents), /*split=*/true));
}

// Returns a clause without its full stop, which MakeSummary adds. With 3 oversize collections of
// which 2 would convert it ends in "2 of them"; when all 3 would, in "the oversize ones".
std::optional<std::string> SplitHint(const MakeRecord& made, std::size_t splitWouldConvert,
                                     std::string_view splitOption) {
    const std::size_t oversize = made.Count(EntryOutcome::Oversize);
    if (oversize == 0 || made.split() || splitWouldConvert == 0) return std::nullopt;
    const std::string which =
        splitWouldConvert == oversize
            ? std::string(oversize == 1 ? "the oversize one" : "the oversize ones")
            : std::to_string(splitWouldConvert) + " of them";
    return std::string(splitOption) + " would convert " + which;
}

// The limit named must be the one the run applied, hence split. The limit for a single level is
// the same either way, because a split never cuts through a level.
std::string OversizeWhy(const PlannedEntry& entry, bool split) {
    switch (entry.oversize) {
        case OversizeReason::LevelTooLarge:
            return "one of its levels alone does not fit a calculator variable (" +
                   std::to_string(MaxLevelTextSize) + " bytes)";
        case OversizeReason::LevelTextTooLong:
            return "its level text is longer than " +
                   std::to_string(split ? MaxTextLevelTextSize : MaxLevelTextSize) + " bytes";
        // None shares the wording of TooLong, so that there is a reason to print for any entry.
        case OversizeReason::None:
        case OversizeReason::TooLong:
            break;
    }
    return "longer than " + std::to_string(split ? MaxSplitCollectionSize : MaxCollectionSize) +
           " bytes";
}

std::vector<std::string> SkippedCollectionLines(const MakeRecord& made) {
    std::vector<std::string> lines;
    for (const PlannedEntry& entry : made.plan.entries) {
        // Only the entries the run reached.
        if (entry.firstFileNumber >= made.numbersDone) continue;
        if (entry.outcome == EntryOutcome::Unreadable) {
            lines.push_back("cannot read " + entry.path + ": " +
                            UnreadableReason(entry.summary.readError));
        } else if (entry.outcome == EntryOutcome::Oversize) {
            lines.push_back("skipped " + entry.path + ": " + OversizeWhy(entry, made.split()));
        }
    }
    return lines;
}

std::vector<std::string> EarlierRunLines(const EarlierRunOutcome& earlier) {
    std::vector<std::string> lines;
    const auto of = [](std::size_t n) {
        return n == 1 ? std::string("1 file of an earlier run was")
                      : std::to_string(n) + " files of an earlier run were";
    };
    if (!earlier.kept.empty()) {
        lines.push_back(of(earlier.kept.size()) + " kept beside them: " + Names(earlier.kept) +
                        ".");
    }
    // Capped at removed, so that the subtraction below cannot wrap around. With 5 removed and 3 of
    // them trashed, the lines tell of 3 moved to the trash and 2 deleted for good.
    const std::size_t trashed = std::min(earlier.trashed, earlier.removed);
    if (trashed > 0) lines.push_back(of(trashed) + " moved to the trash.");
    if (earlier.removed > trashed)
        lines.push_back(of(earlier.removed - trashed) + " deleted for good.");
    return lines;
}

// The order of the steps is the order of the lines the user sees: what was made, earlier files,
// notes on collections, skipped ones, how the run ended, and last what to do next.
SummaryLines MakeSummary(const MakeRecord& made, std::size_t splitWouldConvert,
                         const SummaryWords& words) {
    SummaryLines summary;
    std::vector<std::string>& lines = summary.lines;
    if (words.levelTextsSaved) {
        lines.push_back(Count(made.FileNumbers().size(), "level text", "level texts") +
                        " written to " + words.folder + ".");
    }
    if (made.wrapped) {
        const std::size_t failed = made.WrapsFailed();
        std::string line = CalculatorFilesLine(made);
        if (failed > 0)
            line +=
                "; " + std::to_string(failed) + " failed (calcwrap's messages are in the report)";
        lines.push_back(line + ".");
        AddFailedWraps(made, lines);
    }
    // Taken before the lines on the earlier run are added, so it is the index of the first of
    // them, or of the place where they would stand when there are none.
    summary.earlierRunAt = lines.size();
    for (std::string& line : EarlierRunLines(made.earlierRun)) lines.push_back(std::move(line));
    AddEntryNotes(made, lines);
    const std::size_t oversize = made.Count(EntryOutcome::Oversize);
    const std::size_t unreadable = made.Count(EntryOutcome::Unreadable);
    if (oversize + unreadable > 0) {
        std::vector<std::string> why;
        if (oversize > 0) why.push_back(std::to_string(oversize) + " oversize");
        if (unreadable > 0) why.push_back(std::to_string(unreadable) + " unreadable");
        lines.push_back(Count(oversize + unreadable, "collection", "collections") +
                        " skipped: " + Joined(why, ", ") + ".");
    }
    if (const auto hint = SplitHint(made, splitWouldConvert, words.splitOption))
        lines.push_back(*hint + ".");
    if (made.cancelled) {
        // Cancelling comes before an error: a run with both is told as cancelled only.
        lines.push_back("Cancelled: what was written before stays; nothing is half-written.");
    } else if (made.error) {
        lines.push_back("The run stopped at an error.");
    }
    if (const auto warning = NameClashWarning(made)) lines.push_back("Warning: " + *warning + ".");
    // Nothing to upload from a run that failed somewhere: it would be a part.
    if (made.wrapped && !made.cancelled && !SummaryTellsFailure(made)) {
        if (std::string upload = UploadLine(made); !upload.empty())
            lines.push_back(std::move(upload));
    } else if (!made.wrapped && made.complete && !made.FileNumbers().empty()) {
        // Offered only after a complete run that wrote level texts but was not asked for
        // calculator files.
        lines.push_back(words.makeCalculatorFiles + " also makes the files to upload.");
    }
    return summary;
}

// For callers that need just the lines, not where those on the earlier run begin.
std::vector<std::string> MakeSummaryLines(const MakeRecord& made, std::size_t splitWouldConvert,
                                          const SummaryWords& words) {
    return MakeSummary(made, splitWouldConvert, words).lines;
}

}  // namespace caisson
