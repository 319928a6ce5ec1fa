#pragma once
// The conversion run: every collection of the file list becomes one level
// text cratesNN.txt in a folder, with one report line per entry and a total.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "caisson/scanner.h"
#include "caisson/strings.h"

namespace caisson {

inline constexpr std::size_t MaxEntries = 256;             // slots of LevelCounts
inline constexpr std::uint64_t MaxCollectionSize = 65536;  // larger files are skipped

// "crates%02d.txt" for a file number.
std::string LevelTextName(std::size_t fileNumber);

class LevelConverter {
  public:
    TStringList LevelLines;
    LevelScanner Scanner{LevelLines};
    std::array<std::int32_t, MaxEntries> LevelCounts{};

    // Converts entries (collection paths, at most MaxEntries) in list order
    // into folder and fills report (emptied first) with one line per entry
    // and the total line:
    //   FileNum : 00 - Levels : 012 - FileName : first.slc
    //   FileNum : 01 - Levels : 000 - FileName : big.slc - SKIPPED (OVERSIZE)
    //   FileNum : 02 - Levels : 000 - FileName : gone.slc - SKIPPED (UNREADABLE)
    //   TotalLevels : 12
    // Oversize entries (more than MaxCollectionSize bytes, judged on the
    // length alone) and entries that cannot be opened or read in full get
    // count 000, their mark and no level text. A level text that cannot be
    // written ends the run with EFCreateError or EWriteError: that entry and
    // later ones get no line, and no total. More than MaxEntries entries are
    // refused with Exception before anything is changed. At most one
    // collection's bytes are held at a time.
    void MakeLevelTexts(const TStrings& entries, const std::string& folder, TStrings& report);
};

}  // namespace caisson
