#include "caisson/conversion.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "caisson/report.h"

namespace caisson {

std::string LevelTextName(std::size_t fileNumber) {
    return Format("crates%02lu.txt", static_cast<unsigned long>(fileNumber));
}

ECollectionOverwrite::ECollectionOverwrite(const std::string& levelText,
                                           const std::string& collection)
    : Exception("The level text " + levelText + " would overwrite the collection " + collection) {}

namespace {

// Who a path names: the file (device and inode) when it exists, else the
// path with the links of its existing part followed.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string path;

    bool operator==(const FileIdentity& other) const {
        if (exists != other.exists) return false;
        return exists ? device == other.device && inode == other.inode : path == other.path;
    }
};

FileIdentity IdentityOf(const std::string& path) {
    FileIdentity identity;
    struct stat info {};
    if (path.find('\0') == std::string::npos && ::stat(path.c_str(), &info) == 0) {
        identity.exists = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
        return identity;
    }
    std::error_code error;
    const std::filesystem::path resolved =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    identity.path = error ? path : resolved.string();
    return identity;
}

}  // namespace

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
