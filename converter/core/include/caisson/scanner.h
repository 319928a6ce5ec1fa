#pragma once
// The level collection scanner. It does not parse XML: it finds five fixed
// tag texts by forward byte searches and copies every row of every level into
// the level text:
//
//   L            marker before each level
//   <row>        each "<L>...</L>" of that level, bytes unchanged
//   ...
//   E            after the last level
//
// A level begins with "<Level Id=" and ends at the next "</Level>" (at the
// collection's end when none follows); its rows are the "<L>...</L>" inside
// it, whatever the white space and the other elements around them. Every
// search is bounded: a row is sought only inside its level, a level only
// before the first "</LevelCollection>" (no such tag: no level), and nothing
// at or after the first NUL byte of the buffer is looked at. A "<L>" without
// its "</L>" ends the level's rows. Each scan is linear in the buffer's size.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "caisson/strings.h"

namespace caisson {

class LevelScanner {
  public:
    explicit LevelScanner(TStrings& levelLines) : LevelLines(&levelLines) {}

    // Output: the level text; cleared and filled by each scan.
    TStrings* LevelLines;
    // Output: the number of "L" lines of the last scan.
    std::int32_t LevelCount = 0;
    // Output: the index in LevelLines of each level's "L" line (a row may
    // read "L" too), so that the level text can be cut between levels.
    std::vector<std::size_t> LevelStarts;

    // Scans one collection: bytes, read up to the first NUL byte among them
    // (the collection ends there) and never beyond bytes' end. Clears
    // LevelLines, appends every level and "E", sets LevelCount. The scanner
    // keeps no reference to bytes once it returns.
    void ScanCollection(std::string_view bytes);

    // The steps of a scan. They work on the collection that ScanCollection
    // is scanning; called at any other time they change nothing.
    // The whole collection: clears LevelLines, appends every level and "E",
    // sets LevelCount.
    void NextFileExecute();
    // One level, from the cursor at or before its "<Level Id=": appends "L"
    // and its rows and leaves the cursor after the level.
    void NextLevelExecute();
    // One row, from the cursor before its "<L>": appends its bytes as one
    // line and leaves the cursor on the row's last '>'; with no row left in
    // the level, appends nothing and leaves the cursor on the level's end.
    void NextLineExecute();

  private:
    // The collection under scan and the cursor; all null outside a scan.
    const char* FileBuffer_ = nullptr;
    const char* BufferEnd_ = nullptr;  // the first NUL byte, or the end
    const char* ScanPos_ = nullptr;
    const char* LevelEnd_ = nullptr;
    const char* CollectionEnd_ = nullptr;  // nullptr when there is none
};

}  // namespace caisson
