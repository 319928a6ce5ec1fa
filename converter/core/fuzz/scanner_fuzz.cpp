// ScanCollection on any bytes as a collection, and TextLevelReader on the
// same bytes as a text level file.
//
// The scanner's level text must equal
// that of a plain reference reading written here, end with "E", count one
// level per marker line, and hold only rows that are bytes of the input.
//
// The reference reading: the collection is the text before the first NUL and
// before the first "</LevelCollection>" (none: no level). Each "<Level Id="
// in it opens a level, which ends at the next "</Level>" (none: at the
// collection's end); its rows are the "<L>...</L>" pairs wholly inside it,
// in order, and an unclosed "<L>" ends them. The next level is sought after
// the "</Level>".
//
// The text level reader's level text must end with "E", have an "L" where it
// says each level starts and nowhere else, hold in each level a row with the
// player, rows of the board's characters only (stand-ins made spaces), and
// stay within its bound.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "caisson/limits.h"
#include "caisson/scanner.h"
#include "caisson/strings.h"
#include "caisson/text_levels.h"

namespace {

using Lines = std::vector<std::string>;

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "scanner_fuzz: %s\n", what);
    std::abort();
}

struct Reading {
    Lines lines;
    std::int32_t levels = 0;
};

Reading reference_reading(std::string_view text) {
    constexpr std::string_view level_start = "<Level Id=";
    constexpr std::string_view level_end = "</Level>";
    constexpr std::string_view row_start = "<L>";
    constexpr std::string_view row_end = "</L>";
    constexpr auto none = std::string_view::npos;

    Reading reading;
    text = text.substr(0, text.find('\0'));
    const std::size_t collection_end = text.find("</LevelCollection>");
    const std::string_view collection =
        collection_end == none ? std::string_view() : text.substr(0, collection_end);

    std::size_t from = 0;
    while (collection_end != none) {
        const std::size_t start = collection.find(level_start, from);
        if (start == none) break;
        const std::size_t end = collection.find(level_end, start + level_start.size());
        const std::string_view level = collection.substr(start, end == none ? none : end - start);
        reading.lines.emplace_back("L");
        ++reading.levels;
        std::size_t row_from = 0;
        for (;;) {
            const std::size_t open = level.find(row_start, row_from);
            if (open == none) break;
            const std::size_t text_at = open + row_start.size();
            const std::size_t close = level.find(row_end, text_at);
            if (close == none) break;
            reading.lines.emplace_back(level.substr(text_at, close - text_at));
            row_from = close + row_end.size();
        }
        if (end == none) break;
        from = end + level_end.size();
    }
    reading.lines.emplace_back("E");
    return reading;
}

void check_text_reading(std::string_view input) {
    static caisson::TStringList text_lines;
    caisson::TextLevelReader reader(text_lines);
    reader.Read(input);
    const Lines& lines = text_lines.lines();
    check(!lines.empty() && lines.back() == "E", "text: the last line is not \"E\"");
    check(reader.LevelStarts.size() == static_cast<std::size_t>(reader.LevelCount),
          "text: a level start for each level");
    std::uint64_t size = 0;
    std::size_t next_start = 0;
    bool player = true;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        size += lines[i].size() + caisson::LineBreak.size();
        if (next_start < reader.LevelStarts.size() && reader.LevelStarts[next_start] == i) {
            check(lines[i] == "L", "text: a level start that is not \"L\"");
            check(player, "text: a level without the player");
            ++next_start;
            player = false;
            continue;
        }
        check(!lines[i].empty() && lines[i].find_first_not_of("#@+$*. ") == std::string::npos,
              "text: a row of other characters");
        player = player || lines[i].find_first_of("@+") != std::string::npos;
    }
    check(player, "text: a level without the player");
    check(next_start == reader.LevelStarts.size(), "text: level starts out of order");
    check(size <= caisson::MaxTextLevelTextSize, "text: level text over its bound");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    // One line list for every run, as the window keeps one: what a scan
    // leaves in it must not leak into the next.
    static caisson::TStringList level_lines;

    // Exactly the input, without a terminator: a read past it is caught.
    const std::unique_ptr<char[]> buffer(new char[size]);
    std::copy(bytes, bytes + size, buffer.get());
    const std::string_view input(buffer.get(), size);

    caisson::LevelScanner scanner(level_lines);
    scanner.ScanCollection(input);
    const Lines& lines = level_lines.lines();

    check(!lines.empty() && lines.back() == "E", "the last line is not \"E\"");
    check(scanner.LevelCount >= 0, "negative LevelCount");
    check(scanner.LevelCount <=
              static_cast<std::int64_t>(std::count(lines.begin(), lines.end(), "L")),
          "LevelCount above the number of \"L\" lines");
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        check(input.find(lines[i]) != std::string_view::npos, "a line that is not in the input");
    }

    const Reading expected = reference_reading(input);
    check(scanner.LevelCount == expected.levels, "LevelCount differs from the reference");
    check(lines == expected.lines, "level text differs from the reference");

    check_text_reading(input);
    return 0;
}
