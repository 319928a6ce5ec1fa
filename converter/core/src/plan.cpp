/*
 * Plans a conversion run: which level texts come from which collections, under which file numbers,
 * with what report, or why the run is refused. PlanMake has the collections read in parallel and
 * takes them in list order; ContentOfRead turns each read into a summary and its level texts, and
 * PlanRun numbers them after Decide has judged each one. A collection that cannot be converted
 * still gets an entry and a report line. The position in Plan::numbers is the file number, and the
 * methods of Plan depend on that.
 */
#include "caisson/plan.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "caisson/batch.h"
#include "caisson/limits.h"
#include "caisson/names.h"
#include "caisson/report.h"
#include "caisson/split.h"
#include "caisson/sysutils.h"
#include "collection_limit.h"
#include "work_ahead.h"

namespace caisson {

// The length stands before the hash, so texts of different lengths never share an identity. An
// empty text gives 0:cbf29ce484222325.
std::string ContentIdentity(std::string_view bytes) {
    // FNV-1a.
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : bytes) {
        // The cast keeps a byte above 127 from being sign-extended, which would alter the high
        // bits of the hash where char is signed.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    return Format("%llu:%016llx", static_cast<unsigned long long>(bytes.size()),
                  static_cast<unsigned long long>(hash));
}

namespace {

ReportMark MarkOf(EntryOutcome outcome) {
    switch (outcome) {
        case EntryOutcome::Converted:
            break;
        case EntryOutcome::Oversize:
            return ReportMark::Oversize;
        case EntryOutcome::Unreadable:
            return ReportMark::Unreadable;
    }
    return ReportMark::None;
}

std::string TooManyCollections(std::size_t count) {
    return Format("Too many collections: %lu (at most %lu can be converted at once)",
                  static_cast<unsigned long>(count), static_cast<unsigned long>(MaxEntries));
}

// count is all the file numbers a run needs, or, when some collections were
// left unread, the fewest it can need.
std::string TooManyLevelTexts(std::size_t count, bool atLeast) {
    // File numbers start at 0, so the last name carries one less than the limit.
    return Format(
        "This run needs %s%lu level texts; at most %lu (%s to %s) can be written in one run",
        atLeast ? "at least " : "", static_cast<unsigned long>(count),
        static_cast<unsigned long>(MaxLevelTexts), LevelTextStem(0).c_str(),
        LevelTextStem(MaxLevelTexts - 1).c_str());
}

// Why a collection that is too long is: its own length, or for a text
// level file read whole, its level text's.
OversizeReason TooLongReason(const CollectionSummary& s) {
    return s.kind == CollectionKind::Text ? OversizeReason::LevelTextTooLong
                                          : OversizeReason::TooLong;
}

// The entry's fit in the mode, from what the collection holds.
void Decide(PlannedEntry& entry, bool split) {
    // Being unreadable decides in both modes. After that the whole mode goes by the fit, while
    // split mode ignores an oversize fit, because the parts may fit where the whole does not.
    const CollectionSummary& s = entry.summary;
    if (s.fit == CollectionFit::Unreadable) {
        entry.outcome = EntryOutcome::Unreadable;
        return;
    }
    if (!split) {
        if (s.fit == CollectionFit::Oversize) {
            entry.outcome = EntryOutcome::Oversize;
            entry.oversize = TooLongReason(s);
            return;
        }
        entry.outcome = EntryOutcome::Converted;
        entry.levelTexts = 1;
        entry.levels = s.levelCount;
        return;
    }
    // Without a full scan there are no parts to plan with; a scan that yields no parts is put down
    // to a level too large by itself.
    if (!s.scanned) {
        entry.outcome = EntryOutcome::Oversize;
        entry.oversize = TooLongReason(s);
    } else if (s.parts.empty()) {
        entry.outcome = EntryOutcome::Oversize;
        entry.oversize = OversizeReason::LevelTooLarge;
    } else {
        entry.outcome = EntryOutcome::Converted;
        entry.levelTexts = s.parts.size();
        entry.levels = s.levelCount;
        // Set only here. Elsewhere the entry keeps its initial value, which has to be 1 for the
        // numbering in PlanRun to stay in step with the one row it adds.
        entry.fileNumbers = entry.levelTexts;
    }
}

}  // namespace

// The result ascends, and NameClashWarning takes its last number as the highest.
std::vector<std::size_t> Plan::LevelTextNumbers() const {
    std::vector<std::size_t> result;
    for (std::size_t n = 0; n < numbers.size(); ++n)
        if (numbers[n].levelText) result.push_back(n);
    return result;
}

std::vector<std::string> Plan::ReportLines() const {
    std::vector<std::string> lines;
    lines.reserve(numbers.size() + 1);
    for (const PlannedNumber& number : numbers) lines.push_back(number.reportLine);
    lines.push_back(totalLine);
    return lines;
}

std::vector<std::string> Plan::BatchLines(const Calculator& calculator,
                                          const std::optional<std::string>& groupStem) const {
    return caisson::BatchLines(LevelTextNumbers(), calculator, groupStem);
}

std::optional<std::string> Plan::NameClashWarning() const {
    // A refused run writes nothing: no name of it can clash.
    if (refusal) return std::nullopt;
    return caisson::NameClashWarning(LevelTextNumbers());
}

// Swapping with an empty string gives the memory back, which clear() need not do. Sizes and report
// lines stay usable.
void Plan::ReleaseBytes() {
    for (PlannedNumber& number : numbers) std::string().swap(number.bytes);
    withBytes = false;
}

// Expects written in ascending order. Cutting the last digit is the same as dividing by 10: with
// 123 as the highest, 100 to 123 become 10 to 12, the names that the two-digit texts already have.
std::optional<std::string> NameClashWarning(const std::vector<std::size_t>& written) {
    constexpr std::size_t kFirstClash = 100;
    if (written.empty() || written.back() < kFirstClash) return std::nullopt;
    const std::size_t highest = written.back();
    return Format(
        "%lu %s written; on the calculator %s to %s become the variables %s to %s (a "
        "variable name holds 8 characters), so uploading both replaces one with the other",
        static_cast<unsigned long>(written.size()),
        written.size() == 1 ? "level text" : "level texts", LevelTextStem(kFirstClash).c_str(),
        LevelTextStem(highest).c_str(), LevelTextStem(kFirstClash / 10).c_str(),
        LevelTextStem(highest / 10).c_str());
}

Plan PlanRun(std::vector<CollectionContent> collections, bool split) {
    Plan plan;
    plan.split = split;
    plan.withBytes = true;
    if (collections.size() > MaxEntries) plan.refusal = TooManyCollections(collections.size());
    const auto identity = [](const CollectionContent& collection) -> const std::string& {
        return collection.identity.empty() ? collection.path : collection.identity;
    };
    std::map<std::string, std::size_t> listed;
    // Counted in a pass of its own, so that the first of two equal collections is marked as well
    // as the second. A collection without an identity is known by its path.
    for (const CollectionContent& collection : collections) ++listed[identity(collection)];
    std::size_t next = 0;
    for (std::size_t i = 0; i < collections.size(); ++i) {
        CollectionContent& collection = collections[i];
        // Has to come before the path is moved away below, since the path may be the identity.
        const bool listedTwice = listed[identity(collection)] > 1;
        PlannedEntry entry;
        entry.path = std::move(collection.path);
        entry.summary = std::move(collection.summary);
        entry.listedTwice = listedTwice;
        Decide(entry, split);
        // An entry starts where the one before it ended: after entries taking 3 numbers and 1, the
        // next has firstFileNumber 4.
        entry.firstFileNumber = next;
        next += entry.fileNumbers;

        const std::string name = ExtractFileName(entry.path);
        if (entry.outcome != EntryOutcome::Converted) {
            // One row without levelText holds the number, so it shows in the report but
            // LevelTextNumbers leaves it out.
            PlannedNumber number;
            number.entry = i;
            number.reportLine = ReportLine(entry.firstFileNumber, 0, name, MarkOf(entry.outcome));
            plan.numbers.push_back(std::move(number));
        } else {
            // Bytes are taken only when there is one text for each planned one. A single converted
            // collection without them makes withBytes false for the whole plan.
            const bool withBytes = collection.levelTexts.size() == entry.levelTexts;
            plan.withBytes = plan.withBytes && withBytes;
            for (std::size_t k = 0; k < entry.levelTexts; ++k) {
                PlannedNumber number;
                number.entry = i;
                number.levelText = true;
                number.part = k + 1;
                number.parts = entry.levelTexts;
                // Split parts carry their own counts and sizes; a whole collection has one text,
                // described by the entry and its summary.
                if (split) {
                    const LevelTextPart& part = entry.summary.parts[k];
                    number.levels = static_cast<std::int32_t>(part.levels);
                    number.size = part.size;
                } else {
                    number.levels = entry.levels;
                    number.size = entry.summary.levelTextSize;
                }
                if (withBytes) number.bytes = std::move(collection.levelTexts[k]);
                number.reportLine =
                    ReportLine(entry.firstFileNumber + k, number.levels, name, ReportMark::None,
                               ReportPart{number.part, number.parts});
                plan.numbers.push_back(std::move(number));
            }
            plan.total += entry.levels;
        }
        plan.entries.push_back(std::move(entry));
    }
    plan.totalLine = TotalLine(plan.total);
    // An earlier refusal for too many collections is kept. Rows that hold no level text count
    // towards the limit too.
    if (!plan.refusal && plan.numbers.size() > MaxLevelTexts)
        plan.refusal = TooManyLevelTexts(plan.numbers.size(), false);
    return plan;
}

CollectionContent ReadForRun(const std::string& path, bool split) {
    return ContentOfRead(path, ReadCollection(path, RunReadLimits(split)), split);
}

CollectionContent ContentOfBytes(const std::string& path, std::string_view bytes, bool split,
                                 bool keepBytes) {
    std::size_t done = 0;
    // Sends the bytes through the same limited reading as a file, so both are cut off at the same
    // limits. The lambda hands over at most what is left, and 0 once done reaches the end.
    CollectionRead read =
        ReadWithinLimit(bytes.size(), RunReadLimits(split), [&](char* into, std::size_t want) {
            const std::size_t got = std::min(want, bytes.size() - done);
            std::copy_n(bytes.data() + done, got, into);
            done += got;
            return std::optional<std::size_t>(got);
        });
    return ContentOfRead(path, std::move(read), split, keepBytes);
}

CollectionContent ContentOfRead(const std::string& path, CollectionRead read, bool split,
                                bool keepBytes) {
    CollectionContent content;
    content.path = path;
    // A failed read still gives a summary that says why, but no level texts.
    if (read.status != CollectionStatus::Read) {
        content.summary = SummaryOfRead(read);
        return content;
    }
    // Outside split mode nothing is cut.
    ScannedLevelText text = ScanLevelText(read.bytes, split, keepBytes);
    content.summary = std::move(text.summary);
    // The collection's bytes go before its level texts are cut (assigning
    // an empty string would keep their room).
    std::string().swap(read.bytes);
    if (!keepBytes) return content;
    // Zero parts in split mode pass both tests below and reach the loop, which then adds nothing.
    const std::size_t parts = split ? content.summary.parts.size() : 1;
    if (!split && content.summary.fit != CollectionFit::Fits) return content;
    if (parts == 1) {
        // The one level text is the whole text: kept, without its room when
        // that is large (a long collection with a short text). A little room
        // is cheaper kept than copied away.
        constexpr std::size_t kSpareRoom = 64 * 1024;
        if (text.bytes.capacity() - text.bytes.size() > kSpareRoom) text.bytes.shrink_to_fit();
        content.levelTexts.push_back(std::move(text.bytes));
        return content;
    }
    for (const LevelTextPart& part : content.summary.parts)
        content.levelTexts.push_back(LevelTextPartBytes(text.bytes, text.layout, part));
    return content;
}

// An empty result means only that progress returned false; a refused run still gives a plan, with
// refusal set. Without a read function the collections are read as files.
std::optional<Plan> PlanMake(const std::vector<std::string>& paths, bool split,
                             const PlanProgress& progress, const CollectionReader& read) {
    if (paths.size() > MaxEntries) {
        // Refused whatever the collections hold: none is read.
        Plan plan = PlanRun({}, split);
        plan.refusal = TooManyCollections(paths.size());
        return plan;
    }
    std::vector<CollectionContent> collections;
    collections.reserve(paths.size());
    std::size_t numbers = 0;
    {
        // Collections are read ahead of the one taken, in parallel where
        // there are cores (this thread reads too), each once. Once the file numbers are past the
        // limit the run is refused: the workers stop when this goes, and
        // the collections not yet read are never read.
        WorkAhead<CollectionContent> ahead(
            paths.size(),
            [&](std::size_t i) {
                // Runs on several threads at once, so a reader passed in must allow parallel
                // calls.
                return read ? read(paths[i], split) : ReadForRun(paths[i], split);
            },
            WorkAhead<CollectionContent>::kMostWorkers, TakerHelps::Yes);
        while (collections.size() < paths.size() && numbers <= MaxLevelTexts) {
            const std::size_t i = collections.size();
            if (progress && !progress(i, paths.size())) return std::nullopt;
            // Taken by index, so the plan follows the list whichever read finishes first.
            CollectionContent content = ahead.Take(i);
            const std::size_t parts = split ? content.summary.parts.size() : 1;
            // A collection without parts still uses up one number for its report line, just as
            // PlanRun counts it.
            numbers += std::max<std::size_t>(1, parts);
            collections.push_back(std::move(content));
        }
    }
    // Worked out before the collections are moved into PlanRun.
    const std::size_t unread = paths.size() - collections.size();
    Plan plan = PlanRun(std::move(collections), split);
    // Each collection left unread takes one file number at least.
    if (unread > 0) plan.refusal = TooManyLevelTexts(plan.numbers.size() + unread, true);
    return plan;
}

}  // namespace caisson
