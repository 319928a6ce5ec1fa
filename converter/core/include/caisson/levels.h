#pragma once
// What a collection holds, seen through the scanner before any run: its
// size, its number of levels, whether the run will convert it, and the rows
// of every level exactly as they go into the level text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "caisson/collection.h"
#include "caisson/limits.h"
#include "caisson/split.h"
#include "caisson/strings.h"
#include "caisson/text_levels.h"

namespace caisson {

class LevelScanner;

// Collections are read up to this size to be looked at, as in split mode; a
// longer file is not read at all.
inline constexpr std::uint64_t PreviewSizeLimit = MaxSplitCollectionSize;

enum class CollectionFit {
    Fits,  // the run converts it
    // Outside split mode the run skips it: an ".slc" collection longer than
    // MaxCollectionSize, or a text level file whose level text is longer
    // than MaxLevelTextSize. In every mode: longer than the read limit.
    Oversize,
    Unreadable,  // missing, not a regular file, or a read failed
};

struct CollectionSummary {
    CollectionFit fit = CollectionFit::Unreadable;
    std::uint64_t size = 0;  // the bytes read; 0 when they were not read
    // What the bytes read hold; Xml when none were read.
    CollectionKind kind = CollectionKind::Xml;
    // Whether the levels were counted: false for unreadable files, for
    // files over PreviewSizeLimit and for text level files whose level text
    // would pass MaxTextLevelTextSize.
    bool scanned = false;
    std::int32_t levelCount = 0;      // the "L" lines of the level text
    std::uint64_t levelTextSize = 0;  // the level text's bytes on disk, CR LF included
    // The level texts it gives in split mode: 1 when its level text fits one
    // calculator variable, more when it is cut between levels, 0 when a
    // single level is too large for one; parts says where each is cut.
    std::size_t splitParts = 0;
    std::vector<LevelTextPart> parts;
    // The bytes of the levels' rows that are no square of the game
    // (SquareOf gives Square::Unknown), the first of them and the level it
    // stands in, counted from 1.
    std::uint64_t unknownCharacters = 0;
    char firstUnknown = 0;
    std::int32_t firstUnknownLevel = 0;
    // Why an unreadable file could not be read (CollectionRead's error).
    int readError = 0;
};

// The summary of a collection's bytes, read whole from a file of that length.
CollectionSummary SummariseCollection(std::string_view bytes);
// A collection's level text as the scanner writes it, made in one block of
// bytes with no copy of each line: a run's level texts are cut from it.
struct ScannedLevelText {
    // Without parts (splitParts 0) unless asked for.
    CollectionSummary summary;
    std::string bytes;  // the level text, CR LF after each line; empty unless kept
    LevelTextLayout layout;
};

// Scans the collection bytes (read whole from a file of that length).
ScannedLevelText ScanLevelText(std::string_view bytes, bool withParts, bool keepBytes);
// The summary of a collection that was not read: oversize or unreadable.
CollectionSummary SummaryOfRead(const CollectionRead& read);

// Reads the file at path (up to PreviewSizeLimit) and summarises it.
CollectionSummary SummariseCollectionFile(const std::string& path);

// The levels of one collection as the scanner, or for a text level file the
// TextLevelReader, reads them: level i holds the
// lines that follow the level text's i-th "L" line, bytes unchanged. All rows
// are kept in one block of text.
class CollectionLevels {
  public:
    // Reads bytes with the reader of their kind.
    static CollectionLevels Scan(std::string_view bytes);

    std::size_t Count() const { return levelFirstRow_.size() - 1; }
    // The rows of level index, 0 <= index < Count(); they point into this
    // object.
    std::vector<std::string_view> Rows(std::size_t index) const;
    std::size_t RowCount(std::size_t index) const;
    // The length of the level's longest row.
    std::size_t ColumnCount(std::size_t index) const;

  private:
    std::string text_;                           // every row, one after the other
    std::vector<std::size_t> rowEnd_;            // where each row ends in text_
    std::vector<std::size_t> levelFirstRow_{0};  // first row of each level, then the row count
    std::vector<std::uint32_t> columns_;         // longest row of each level
};

// A collection read for looking at: its summary and, when it was scanned,
// its levels.
struct CollectionPreview {
    CollectionSummary summary;
    CollectionLevels levels;
};

CollectionPreview PreviewCollectionFile(const std::string& path);

}  // namespace caisson
