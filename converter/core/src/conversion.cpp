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
    CheckCollectionsSpared(entries, folder, entries.Count());
}

void CheckCollectionsSpared(const TStrings& entries, const std::string& folder,
                            std::size_t levelTexts) {
    const std::size_t count = entries.Count();
    std::vector<std::pair<FileIdentity, std::string>> collections;
    for (std::size_t i = 0; i < count; ++i) {
        std::string path = entries.Get(i);
        collections.emplace_back(IdentityOf(path), std::move(path));
    }
    for (std::size_t i = 0; i < levelTexts; ++i) {
        const std::string levelText = JoinPath(folder, LevelTextName(i));
        const FileIdentity identity = IdentityOf(levelText);
        for (const auto& [collection, path] : collections) {
            if (collection == identity) throw ECollectionOverwrite(levelText, path);
        }
    }
}

void LevelConverter::MakeLevelTexts(const TStrings& entries, const std::string& folder,
                                    TStrings& report) {
    MakeLevelTexts(entries, folder, report, MakeOptions{});
}

}  // namespace caisson
