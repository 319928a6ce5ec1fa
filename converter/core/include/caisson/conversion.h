#pragma once
// The conversion run: every collection of the file list becomes one level
// text cratesNN.txt in a folder, with one report line per entry and a total.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "caisson/collection.h"
#include "caisson/make.h"
#include "caisson/scanner.h"
#include "caisson/strings.h"
#include "caisson/sysutils.h"

namespace caisson {

inline constexpr std::size_t MaxEntries = 256;  // slots of LevelCounts

// "crates%02d.txt" for a file number.
std::string LevelTextName(std::size_t fileNumber);

// A run that would write a level text over one of its own collections.
class ECollectionOverwrite : public Exception {
  public:
    ECollectionOverwrite(const std::string& levelText, const std::string& collection);
};

// Throws ECollectionOverwrite when a level text that a run over entries into
// folder may write (cratesNN.txt for every file number of the list) is the
// same file as a listed collection: the same file when both exist (symbolic
// links followed), else the same path once the links of its existing part
// are followed. Changes nothing.
void CheckCollectionsSpared(const TStrings& entries, const std::string& folder);
// The same for a run that writes the level texts numbered 0 to levelTexts - 1.
void CheckCollectionsSpared(const TStrings& entries, const std::string& folder,
                            std::size_t levelTexts);

class LevelConverter {
  public:
    TStringList LevelLines;
    LevelScanner Scanner{LevelLines};
    std::array<std::int32_t, MaxEntries> LevelCounts{};

    // Converts entries (collection paths, at most MaxEntries) in list order
    // into folder and fills report (emptied first) with one ReportLine per
    // entry and the TotalLine. Oversize entries and entries that cannot be
    // read (ReadCollection) get count 000, their mark and no level text. A
    // level text that cannot be written ends the run with EFCreateError or
    // EWriteError: that entry and later ones get no line, and no total.
    // More than MaxEntries entries (Exception) and a run that would write
    // over one of its collections (ECollectionOverwrite) are refused before
    // anything is changed. At most one collection's bytes are held at a
    // time.
    void MakeLevelTexts(const TStrings& entries, const std::string& folder, TStrings& report);

    // The same run with options. In split mode a collection (read up to
    // MaxSplitCollectionSize bytes) whose level text does not fit one
    // calculator variable is written as consecutive parts, each taking the
    // next file number and its own report line ("... - PART 1/4"); one with
    // a level too large for a variable is oversize; an entry that gives no
    // level text keeps one file number. A split run that would need more
    // than MaxLevelTexts file numbers is refused with ETooManyLevelTexts
    // before anything is written. A cancelled run keeps what it wrote, with
    // no total line. LastMake tells what the run did, also after an error.
    void MakeLevelTexts(const TStrings& entries, const std::string& folder, TStrings& report,
                        const MakeOptions& options);
    std::optional<MakeRecord> LastMake;
};

}  // namespace caisson
