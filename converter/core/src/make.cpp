#include "caisson/make.h"

#include <algorithm>
#include <memory>

#include "caisson/collection.h"
#include "caisson/conversion.h"
#include "caisson/report.h"
#include "caisson/split.h"

namespace caisson {

std::vector<std::size_t> MakeRecord::FileNumbers() const {
    std::vector<std::size_t> numbers;
    for (const LevelTextWritten& text : levelTexts) numbers.push_back(text.fileNumber);
    return numbers;
}

std::size_t MakeRecord::Count(EntryOutcome outcome) const {
    return static_cast<std::size_t>(std::count(outcomes.begin(), outcomes.end(), outcome));
}

ETooManyLevelTexts::ETooManyLevelTexts(std::size_t needed)
    : Exception(Format("This run needs %lu level texts; at most %lu (crates00 to crates%lu) can "
                       "be written in one run",
                       static_cast<unsigned long>(needed),
                       static_cast<unsigned long>(MaxLevelTexts),
                       static_cast<unsigned long>(MaxLevelTexts - 1))),
      needed(needed) {}

std::vector<std::size_t> BatchFileNumbers(const std::optional<MakeRecord>& lastMake,
                                          const TStrings& entries) {
    bool sameList = lastMake && lastMake->entries.size() == entries.Count();
    for (std::size_t i = 0; sameList && i < entries.Count(); ++i)
        sameList = lastMake->entries[i] == entries.Get(i);
    if (sameList) return lastMake->FileNumbers();
    std::vector<std::size_t> numbers(entries.Count());
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = i;
    return numbers;
}

std::optional<std::string> NameClashWarning(const MakeRecord& record) {
    constexpr std::size_t kFirstClash = 100;
    std::size_t clashes = 0;
    std::size_t highest = 0;
    for (const LevelTextWritten& text : record.levelTexts) {
        if (text.fileNumber < kFirstClash) continue;
        ++clashes;
        highest = std::max(highest, text.fileNumber);
    }
    if (clashes == 0) return std::nullopt;
    return Format(
        "%lu level texts written; on the calculator crates100 to crates%lu become the "
        "variables crates10 to crates%lu (a variable name holds 8 characters), so "
        "uploading both replaces one with the other",
        static_cast<unsigned long>(record.levelTexts.size()), static_cast<unsigned long>(highest),
        static_cast<unsigned long>(highest / 10));
}

namespace {

// What one entry gives in split mode: its parts, or why it gives none.
struct SplitEntry {
    EntryOutcome outcome = EntryOutcome::Unreadable;
    std::vector<LevelTextPart> parts;
};

SplitEntry ReadAndSplit(const std::string& path, LevelScanner& scanner,
                        const TStringList& levelLines) {
    SplitEntry entry;
    CollectionRead collection = ReadCollection(path, MaxSplitCollectionSize);
    if (collection.status == CollectionStatus::Oversize) entry.outcome = EntryOutcome::Oversize;
    if (collection.status != CollectionStatus::Read) return entry;
    scanner.ScanCollection(collection.bytes);
    collection = {};
    entry.parts = SplitLevelText({levelLines.lines(), scanner.LevelStarts});
    entry.outcome = entry.parts.empty() ? EntryOutcome::Oversize : EntryOutcome::Converted;
    return entry;
}

// The file numbers an entry takes in split mode: one per part, and one for
// an entry that gives no level text, so that without a split the numbers
// are those of the list.
std::size_t NumbersTaken(const SplitEntry& entry) {
    return std::max<std::size_t>(1, entry.parts.size());
}

ReportMark MarkOf(EntryOutcome outcome) {
    switch (outcome) {
        case EntryOutcome::Oversize:
            return ReportMark::Oversize;
        case EntryOutcome::Unreadable:
        case EntryOutcome::NotReached:
            return ReportMark::Unreadable;
        case EntryOutcome::Converted:
            break;
    }
    return ReportMark::None;
}

}  // namespace

void LevelConverter::MakeLevelTexts(const TStrings& entries, const std::string& folder,
                                    TStrings& report, const MakeOptions& options) {
    const std::size_t count = entries.Count();
    if (count > MaxEntries) {
        throw Exception(Format("Too many collections: %lu (at most %lu can be converted at once)",
                               static_cast<unsigned long>(count),
                               static_cast<unsigned long>(MaxEntries)));
    }
    MakeRecord record;
    record.folder = folder;
    record.split = options.split;
    for (std::size_t i = 0; i < count; ++i) record.entries.push_back(entries.Get(i));
    record.outcomes.assign(count, EntryOutcome::NotReached);

    const std::size_t steps = options.split ? 2 * count : count;
    std::size_t step = 0;
    auto goOn = [&] { return !options.progress || options.progress(step++, steps); };

    // Split mode first works out how many file numbers the run takes, so
    // that a run that needs too many is refused before anything is written.
    std::size_t numbers = count;
    if (options.split) {
        numbers = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (!goOn()) {
                record.cancelled = true;
                LastMake = std::move(record);
                return;
            }
            numbers += NumbersTaken(ReadAndSplit(record.entries[i], Scanner, LevelLines));
        }
        if (numbers > MaxLevelTexts) throw ETooManyLevelTexts(numbers);
    }
    CheckCollectionsSpared(entries, folder, numbers);

    report.Clear();
    for (std::size_t i = 0; i < count; ++i) LevelCounts[i] = 0;
    LastMake = std::move(record);
    MakeRecord& made = *LastMake;

    std::size_t fileNumber = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!goOn()) {
            made.cancelled = true;
            return;
        }
        const std::string& path = made.entries[i];
        const std::string name = ExtractFileName(path);
        Scanner.LevelCount = 0;
        if (!options.split) {
            CollectionRead collection = ReadCollection(path);
            if (collection.status == CollectionStatus::Read) {
                Scanner.ScanCollection(collection.bytes);
                collection = {};  // the bytes are released before the write
                LevelLines.SaveToFile(JoinPath(folder, LevelTextName(i)));
                made.levelTexts.push_back({i, i, Scanner.LevelCount, 1, 1});
                made.outcomes[i] = EntryOutcome::Converted;
            } else {
                made.outcomes[i] = collection.status == CollectionStatus::Oversize
                                       ? EntryOutcome::Oversize
                                       : EntryOutcome::Unreadable;
            }
            LevelCounts[i] = Scanner.LevelCount;
            report.Add(ReportLine(i, LevelCounts[i], name, MarkOf(made.outcomes[i])));
            ++fileNumber;
        } else {
            const SplitEntry entry = ReadAndSplit(path, Scanner, LevelLines);
            // A collection changed since it was first read may take more
            // numbers than were counted.
            if (fileNumber + NumbersTaken(entry) > MaxLevelTexts) {
                throw Exception(path +
                                " changed during the run: the level texts no longer fit "
                                "crates00 to crates255");
            }
            made.outcomes[i] = entry.outcome;
            if (entry.outcome != EntryOutcome::Converted) Scanner.LevelCount = 0;
            LevelCounts[i] = Scanner.LevelCount;
            if (entry.outcome != EntryOutcome::Converted) {
                report.Add(ReportLine(fileNumber, 0, name, MarkOf(entry.outcome)));
                ++fileNumber;
            } else if (entry.parts.size() == 1) {
                LevelLines.SaveToFile(JoinPath(folder, LevelTextName(fileNumber)));
                made.levelTexts.push_back({fileNumber, i, Scanner.LevelCount, 1, 1});
                report.Add(ReportLine(fileNumber, Scanner.LevelCount, name));
                ++fileNumber;
            } else {
                const LevelTextLines text{LevelLines.lines(), Scanner.LevelStarts};
                const std::size_t parts = entry.parts.size();
                for (std::size_t k = 0; k < parts; ++k) {
                    const LevelTextPart& part = entry.parts[k];
                    WriteWholeFile(JoinPath(folder, LevelTextName(fileNumber)),
                                   LevelTextPartBytes(text, part));
                    const auto levels = static_cast<std::int32_t>(part.levels);
                    made.levelTexts.push_back({fileNumber, i, levels, k + 1, parts});
                    report.Add(ReportLine(fileNumber, levels, name) +
                               Format(" - PART %lu/%lu", static_cast<unsigned long>(k + 1),
                                      static_cast<unsigned long>(parts)));
                    ++fileNumber;
                }
            }
        }
        if (made.outcomes[i] == EntryOutcome::Converted) made.total += LevelCounts[i];
    }
    report.Add(TotalLine(made.total));
    made.complete = true;
}

}  // namespace caisson
