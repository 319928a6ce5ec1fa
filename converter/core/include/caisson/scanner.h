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
#include <vector>

#include "caisson/strings.h"

namespace caisson {

class LevelScanner {
  public:
    explicit LevelScanner(TStrings& levelLines) : LevelLines(&levelLines) {}

    // Input: the collection's bytes followed by at least one NUL byte. The
    // scanner reads it up to its first NUL byte and never writes to it.
    const char* FileBuffer = nullptr;
    // Output: the level text; cleared and filled by NextFileExecute.
    TStrings* LevelLines;
    // Output: the number of "L" lines of the last scan.
    std::int32_t LevelCount = 0;
    // Output: the index in LevelLines of each level's "L" line (a row may
    // read "L" too), so that the level text can be cut between levels.
    std::vector<std::size_t> LevelStarts;

    // Cursor state, meaningful only during a scan.
    const char* ScanPos = nullptr;
    const char* LevelEnd = nullptr;
    const char* CollectionEnd = nullptr;  // nullptr when there is none

    // One whole collection: clears LevelLines, appends every level and "E",
    // sets LevelCount.
    void NextFileExecute();
    // Steps of NextFileExecute, relying on the state it sets up.
    // One level, from ScanPos at or before its "<Level Id=": appends "L" and
    // its rows, sets LevelEnd, leaves ScanPos after the level.
    void NextLevelExecute();
    // One row, from ScanPos before its "<L>": appends its bytes as one line
    // and leaves ScanPos on the row's last '>'; with no row left before
    // LevelEnd, appends nothing and leaves ScanPos on LevelEnd.
    void NextLineExecute();

  private:
    const char* BufferEnd_ = nullptr;  // the first NUL byte of FileBuffer
};

}  // namespace caisson
