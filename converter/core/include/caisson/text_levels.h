#pragma once
// Text level files: the plain-text form in which most Sokoban collections
// are published (".txt", ".sok", ".xsb", a level copied from a web page).
// Each level is written as its rows, with titles, notes and comments around
// them:
//
//   Title: First steps          <- anything that is no row separates levels
//   ; a comment
//     #####
//   ###   #                     <- rows: only # @ + $ * . space - _
//   #.@$  #
//   #######
//   rrdLL                       <- a solution: no row
//
//   3#|#@$.#|3#                 <- counts and '|': "###", "#@$.#", "###"
//
// A row is a line made only of the board's characters, the floor stand-ins
// '-' and '_' included, which need not begin with a wall (a level without
// walls is a level). Counts write a character several times ("3#" is "###",
// "2-" two floors), and '|' ends a row inside a line, as a line end does. A
// line whose counts do not each stand before a board character ("#1",
// "12", "3|") is no row. Everything else is no row: title lines, notes such
// as "Title:", "Author:" and "Collection:", "::" and ";" comments, saved
// games and solutions of "udlrUDLR" and digits; it ends the level before it.
// So does an empty line or a line of spaces only.
//
// The rows go into the level text as they are written, but for '-' and '_',
// which become spaces, and counts, which are written out: leading and
// trailing spaces are kept, as the ".slc" scanner keeps every byte of a row,
// so that the same rows in either form give the same level text. A line of
// floors alone written with a stand-in ("----") is a row inside a level, when
// a row follows it; elsewhere it separates. A run of rows in which no square
// holds the player ('@' or '+') is no level: a title drawn of board
// characters ("***", "#") is not taken for one.
//
// Line ends are CR LF, LF or CR; a UTF-8 byte order mark at the start is
// skipped; the file ends at its first NUL byte, as for the scanner.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caisson/strings.h"

namespace caisson {

// What kind of collection a file holds, from its content alone (its name's
// extension does not count).
enum class CollectionKind {
    Xml,   // an ".slc" collection, read by the scanner (scanner.h)
    Text,  // a text level file, read by TextLevelReader
};

// XML when the first byte that is not blank (space, tab, CR, LF) is '<',
// after a UTF-8 byte order mark if there is one; any other content is a text
// level file. From the first bytes of a file: none while start holds only
// blanks (and a part of the mark), when more bytes are needed to tell.
std::optional<CollectionKind> KindOfStart(std::string_view start);
// The kind of a whole file: one of blanks only, or empty, is a text file.
CollectionKind KindOfCollection(std::string_view bytes);

// The level text of a text level file, made as the scanner makes one:
// "L" before each level, its rows, "E" at the end.
class TextLevelReader {
  public:
    explicit TextLevelReader(TStrings& levelLines) : LevelLines(&levelLines) {}

    // Output: the level text; cleared and filled by each read.
    TStrings* LevelLines;
    // Output: the number of "L" lines; while a level's lines are added, the
    // index of that level.
    std::int32_t LevelCount = 0;
    // Output: the index in LevelLines of each level's "L" line, noted just
    // before it is added.
    std::vector<std::size_t> LevelStarts;
    // Output: the level text reached MaxTextLevelTextSize (counts can make
    // it far longer than the file) and the read stopped there.
    bool TooLong = false;

    // Reads the levels of bytes, up to their first NUL byte.
    void Read(std::string_view bytes);

  private:
    void EndLevel();

    std::vector<std::string> level_;   // the rows of the level being read
    std::vector<std::string> floors_;  // rows of floors only, kept until a row follows
    std::uint64_t written_ = 0;        // bytes of the level text so far
    std::uint64_t held_ = 0;           // bytes of level_ and floors_, line ends included
};

// The value of a collection's first "Collection:" note (a line beginning
// with it, any case, blanks around the value trimmed), bytes unchanged;
// empty when there is none.
std::string CollectionNote(std::string_view bytes);

}  // namespace caisson
