#pragma once
// A full file list of 256 collections of every kind a run meets, side by
// side, with what a run over them must report and write.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "caisson/report.h"
#include "testing/collections.h"
#include "testing/files.h"

namespace caisson::testing {

enum class CollectionKind {
    Valid,         // levels, read in full
    Exact,         // levels, padded to exactly 65536 bytes
    Empty,         // 0 bytes
    Oversize,      // levels, padded to 65537 bytes
    Missing,       // no such file
    Folder,        // a folder of that name
    Utf16,         // levels in UTF-16: a NUL byte follows the first character
    NulBeforeEnd,  // levels, and a NUL byte before the collection's end tag
};
inline constexpr std::size_t kCollectionKinds = 8;

struct ManyCollections {
    std::vector<std::string> names;                 // file names, in list order
    std::vector<CollectionKind> kinds;              // in list order
    std::vector<std::int32_t> counts;               // each entry's levels as the report counts them
    std::vector<std::string> report;                // expected report, total last
    std::map<std::string, std::string> levelTexts;  // cratesNN.txt: its bytes
};

// Level k of entry i has the rows "#i:k" and " $ . " (blanks kept).
inline std::string ManyCollectionsLevels(std::size_t entry, int count) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<SokobanLevels>\r\n"
        "  <LevelCollection Copyright=\"x\">\r\n";
    for (int k = 0; k < count; ++k) {
        text += "    <Level Id=\"" + std::to_string(k) + "\" Width=\"5\" Height=\"2\">\r\n";
        text += "      <L>#" + std::to_string(entry) + ":" + std::to_string(k) + "</L>\r\n";
        text += "      <L> $ . </L>\r\n    </Level>\r\n";
    }
    return text + "  </LevelCollection>\r\n</SokobanLevels>\r\n";
}

inline std::string ManyCollectionsLevelText(std::size_t entry, int count) {
    std::string text;
    for (int k = 0; k < count; ++k) {
        text += "L\r\n#" + std::to_string(entry) + ":" + std::to_string(k) + "\r\n $ . \r\n";
    }
    return text + "E\r\n";
}

inline std::string ZeroPadded(std::size_t value, std::size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return digits;
}

// Kind of entry i: the kinds take turns, shifted by one every eight entries
// so that each kind stands at every position modulo eight. Entry 0 is valid,
// 3 oversize, 4 missing, 5 a folder, 255 UTF-16.
inline CollectionKind ManyCollectionsKind(std::size_t entry) {
    return static_cast<CollectionKind>((entry + entry / kCollectionKinds) % kCollectionKinds);
}

// Levels in entry i when it has any: 0 to 149, entry 100 has 100.
inline int ManyCollectionsCount(std::size_t entry) {
    return static_cast<int>(entry * 37 % 150);
}

// Writes the 256 collections c000-<kind>.slc ... c255-<kind>.slc into folder
// (which must exist) and returns what a run over them, in that order, gives.
inline ManyCollections MakeManyCollections(const std::string& folder) {
    static const char* const kKindNames[kCollectionKinds] = {
        "valid", "exact", "empty", "oversize", "missing", "folder", "utf16", "nul"};
    ManyCollections many;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < 256; ++i) {
        const CollectionKind kind = ManyCollectionsKind(i);
        const int levels = ManyCollectionsCount(i);
        const std::string name =
            "c" + ZeroPadded(i, 3) + "-" + kKindNames[static_cast<int>(kind)] + ".slc";
        const std::string path = folder + "/" + name;
        const std::string collection = ManyCollectionsLevels(i, levels);
        std::int32_t count = 0;
        ReportMark mark = ReportMark::None;
        bool written = true;
        switch (kind) {
            case CollectionKind::Valid:
                WriteFile(path, collection);
                count = levels;
                break;
            case CollectionKind::Exact:
                WriteFile(path, Padded(collection, 65536));
                count = levels;
                break;
            case CollectionKind::Empty:
                WriteFile(path, "");
                break;
            case CollectionKind::Oversize:
                WriteFile(path, Padded(collection, 65537));
                mark = ReportMark::Oversize;
                written = false;
                break;
            case CollectionKind::Missing:
                mark = ReportMark::Unreadable;
                written = false;
                break;
            case CollectionKind::Folder:
                if (::mkdir(path.c_str(), 0755) != 0) throw std::runtime_error("mkdir " + path);
                mark = ReportMark::Unreadable;
                written = false;
                break;
            case CollectionKind::Utf16: {
                std::string wide = "\xFF\xFE";
                for (char c : collection) {
                    wide += c;
                    wide += '\0';
                }
                WriteFile(path, wide);
                break;
            }
            case CollectionKind::NulBeforeEnd: {
                std::string cut = collection;
                cut.insert(cut.find("</LevelCollection>"), 1, '\0');
                WriteFile(path, cut);
                break;
            }
        }
        many.names.push_back(name);
        many.kinds.push_back(kind);
        many.counts.push_back(count);
        many.report.push_back(ReportLine(i, count, name, mark));
        if (written) {
            many.levelTexts["crates" + ZeroPadded(i, 2) + ".txt"] =
                ManyCollectionsLevelText(i, count);
        }
        total += count;
    }
    many.report.push_back(TotalLine(total));
    return many;
}

}  // namespace caisson::testing
