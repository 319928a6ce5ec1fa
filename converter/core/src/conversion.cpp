#include "caisson/conversion.h"

#include <optional>
#include <vector>

#include "caisson/report.h"
#include "file_identity.h"

namespace caisson {

std::string LevelTextName(std::size_t fileNumber) {
    return Format("crates%02lu.txt", static_cast<unsigned long>(fileNumber));
}

ECollectionOverwrite::ECollectionOverwrite(const std::string& levelText,
                                           const std::string& collection)
    : Exception("The level text " + levelText + " would overwrite the collection " + collection) {}

void CheckCollectionsSpared(const TStrings& entries, const std::string& folder) {
    const std::size_t count = entries.Count();
    std::vector<std::pair<FileIdentity, std::string>> collections;
    for (std::size_t i = 0; i < count; ++i) {
        std::string path = entries.Get(i);
        collections.emplace_back(IdentityOf(path), std::move(path));
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::string levelText = JoinPath(folder, LevelTextName(i));
        const FileIdentity identity = IdentityOf(levelText);
        for (const auto& [collection, path] : collections) {
            if (collection == identity) throw ECollectionOverwrite(levelText, path);
        }
    }
}

void LevelConverter::MakeLevelTexts(const TStrings& entries, const std::string& folder,
                                    TStrings& report) {
    const std::size_t count = entries.Count();
    if (count > MaxEntries) {
        throw Exception(Format("Too many collections: %lu (at most %lu can be converted at once)",
                               static_cast<unsigned long>(count),
                               static_cast<unsigned long>(MaxEntries)));
    }
    CheckCollectionsSpared(entries, folder);

    report.Clear();
    for (std::size_t i = 0; i < count; ++i) LevelCounts[i] = 0;
    std::int32_t total = 0;

    for (std::size_t i = 0; i < count; ++i) {
        const std::string path = entries.Get(i);
        ReportMark mark = ReportMark::Unreadable;
        Scanner.LevelCount = 0;
        {
            CollectionRead collection = ReadCollection(path);
            if (collection.status == CollectionStatus::Oversize) mark = ReportMark::Oversize;
            if (collection.status == CollectionStatus::Read) {
                mark = ReportMark::None;
                Scanner.ScanCollection(collection.bytes);
                collection = {};  // the bytes are released before the write
                LevelLines.SaveToFile(JoinPath(folder, LevelTextName(i)));
            }
        }
        LevelCounts[i] = Scanner.LevelCount;
        report.Add(ReportLine(i, LevelCounts[i], ExtractFileName(path), mark));
        if (mark == ReportMark::None) total += LevelCounts[i];
    }
    report.Add(TotalLine(total));
}

}  // namespace caisson
