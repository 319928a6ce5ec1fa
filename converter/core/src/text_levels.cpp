#include "caisson/text_levels.h"

#include <algorithm>
#include <cstring>

#include "caisson/limits.h"

namespace caisson {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool FloorStandIn(char c) {
    return c == '-' || c == '_';
}

// The characters a row is made of, stand-ins included.
bool BoardCharacter(char c) {
    switch (c) {
        case '#':
        case '@':
        case '+':
        case '$':
        case '*':
        case '.':
        case ' ':
        case '-':
        case '_':
            return true;
        default:
            return false;
    }
}

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// One row of a line, written out.
struct Row {
    std::string squares;
    bool floorsOnly = true;  // no square but floor
    bool standIn = false;    // a '-' or '_' was written
};

enum class LineKind {
    Rows,     // rows: one, or several separated by '|'
    NoRow,    // text: a title, a note, a comment, a solution, an empty line
    TooLong,  // rows whose counts would pass the level text's bound
};

// The rows of line, when it is made of rows, each at most room bytes long.
LineKind RowsOf(std::string_view line, std::uint64_t room, std::vector<Row>& rows) {
    rows.clear();
    // Any other character makes the line text, whatever its counts.
    if (!std::all_of(line.begin(), line.end(),
                     [](char c) { return BoardCharacter(c) || Digit(c) || c == '|'; }))
        return LineKind::NoRow;
    Row row;
    std::uint64_t count = 0;
    bool counted = false;
    for (const char c : line) {
        if (Digit(c)) {
            counted = true;
            count = count * 10 + static_cast<std::uint64_t>(c - '0');
            // Past the room, the row could never be written.
            if (count > room) return LineKind::TooLong;
            continue;
        }
        if (c == '|') {
            if (counted) return LineKind::NoRow;
            rows.push_back(std::move(row));
            row = Row{};
            continue;
        }
        const std::uint64_t times = counted ? count : 1;
        if (times == 0) return LineKind::NoRow;
        if (row.squares.size() + times > room) return LineKind::TooLong;
        row.squares.append(static_cast<std::size_t>(times), FloorStandIn(c) ? ' ' : c);
        row.standIn = row.standIn || FloorStandIn(c);
        row.floorsOnly = row.floorsOnly && (c == ' ' || FloorStandIn(c));
        counted = false;
        count = 0;
    }
    // A count with nothing after it: "#1", a line of digits.
    if (counted) return LineKind::NoRow;
    // A '|' at the line's end ends the row before it: no empty row follows.
    if (!row.squares.empty() || line.empty() || line.back() != '|') rows.push_back(std::move(row));
    return LineKind::Rows;
}

bool HoldsPlayer(const std::vector<std::string>& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const std::string& row) {
        return row.find_first_of("@+") != std::string::npos;
    });
}

// Calls take(line) for each line of text, which ends at its first NUL byte:
// lines end at CR LF, LF or CR, and a last line without its end counts.
template <typename Take>
void ForEachLine(std::string_view text, Take take) {
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            take(text);
            return;
        }
        if (!take(text.substr(0, end))) return;
        const std::size_t next =
            text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
        text.remove_prefix(next);
    }
}

}  // namespace

std::optional<CollectionKind> KindOfStart(std::string_view start) {
    const std::size_t mark = std::min(start.size(), kByteOrderMark.size());
    if (start.substr(0, mark) == kByteOrderMark.substr(0, mark)) {
        // A part of the mark: the next bytes tell.
        if (mark < kByteOrderMark.size()) return std::nullopt;
        start.remove_prefix(mark);
    }
    const auto first = std::find_if_not(start.begin(), start.end(), Blank);
    if (first == start.end()) return std::nullopt;
    return *first == '<' ? CollectionKind::Xml : CollectionKind::Text;
}

CollectionKind KindOfCollection(std::string_view bytes) {
    return KindOfStart(bytes).value_or(CollectionKind::Text);
}

void TextLevelReader::Read(std::string_view bytes) {
    LevelLines->Clear();
    LevelStarts.clear();
    LevelCount = 0;
    TooLong = false;
    level_.clear();
    floors_.clear();
    written_ = held_ = 0;
    const std::uint64_t lineEnd = LineBreak.size();
    std::vector<Row> rows;
    ForEachLine(bytes, [&](std::string_view line) {
        // Room for the rows of this line: the level's "L" and the closing
        // "E" come on top of what is written and held.
        const std::uint64_t used = written_ + held_ + 2 * (1 + lineEnd);
        const std::uint64_t room = MaxTextLevelTextSize > used ? MaxTextLevelTextSize - used : 0;
        switch (RowsOf(line, room, rows)) {
            case LineKind::TooLong:
                TooLong = true;
                return false;
            case LineKind::NoRow:
                EndLevel();
                return true;
            case LineKind::Rows:
                break;
        }
        for (Row& row : rows) {
            // Empty, or spaces as written: a line between levels.
            if (row.floorsOnly && !row.standIn) {
                EndLevel();
            } else if (row.floorsOnly) {
                // Floors inside a level, if a row follows.
                if (!level_.empty()) {
                    held_ += row.squares.size() + lineEnd;
                    floors_.push_back(std::move(row.squares));
                }
            } else {
                for (std::string& floor : floors_) level_.push_back(std::move(floor));
                floors_.clear();
                held_ += row.squares.size() + lineEnd;
                level_.push_back(std::move(row.squares));
            }
            if (written_ + held_ + 2 * (1 + lineEnd) > MaxTextLevelTextSize) {
                TooLong = true;
                return false;
            }
        }
        return true;
    });
    if (!TooLong) EndLevel();
    level_.clear();
    floors_.clear();
    LevelLines->Add("E");
}

void TextLevelReader::EndLevel() {
    if (HoldsPlayer(level_)) {
        LevelStarts.push_back(LevelLines->Count());
        LevelLines->Add("L");
        written_ += 1 + LineBreak.size();
        for (const std::string& row : level_) {
            LevelLines->Add(row);
            written_ += row.size() + LineBreak.size();
        }
        ++LevelCount;
    }
    level_.clear();
    floors_.clear();
    held_ = 0;
}

std::string CollectionNote(std::string_view bytes) {
    constexpr std::string_view kNote = "collection:";
    std::string note;
    ForEachLine(bytes, [&](std::string_view line) {
        if (line.size() < kNote.size() ||
            !std::equal(kNote.begin(), kNote.end(), line.begin(), [](char a, char b) {
                return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
            }))
            return true;
        line.remove_prefix(kNote.size());
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) return true;
        const std::size_t last = line.find_last_not_of(" \t");
        note.assign(line.substr(first, last - first + 1));
        return false;
    });
    return note;
}

}  // namespace caisson
