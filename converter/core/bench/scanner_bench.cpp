// Throughput of ScanCollection on collections of several sizes and layouts;
// the bytes/s figure should stay flat as the size grows (linear scanning).

#include <benchmark/benchmark.h>

#include <string>

#include "caisson/scanner.h"

namespace {

// A collection as level editors write it: CR LF, two blanks per nesting
// level, levels of 10 rows of 12 to 19 characters; size bytes in all.
std::string Realistic(std::size_t size) {
    const std::string tail = "  </LevelCollection>\r\n</SokobanLevels>\r\n";
    std::string text =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<SokobanLevels>\r\n"
        "  <Title>Bench</Title>\r\n  <LevelCollection Copyright=\"bench\">\r\n";
    int id = 1;
    while (true) {
        std::string level =
            "    <Level Id=\"" + std::to_string(id++) + "\" Width=\"19\" Height=\"10\">\r\n";
        for (int row = 0; row < 10; ++row) {
            level += "      <L>" +
                     std::string("  ####  #$ .@*+ ###").substr(0, 12 + (row * 3) % 8) + "</L>\r\n";
        }
        level += "    </Level>\r\n";
        if (text.size() + level.size() + tail.size() > size) break;
        text += level;
    }
    text += tail;
    text.resize(size, ' ');
    return text;
}

// One level full of row starts that never end.
std::string UnclosedRows(std::size_t size) {
    std::string text = "<LevelCollection><Level Id=\"1\">";
    while (text.size() + 3 + 26 <= size) text += "<L>";
    text += "</Level></LevelCollection>";
    text.resize(size, ' ');
    return text;
}

// The same, every row start followed by a near miss of its end tag, so that
// the search for "</L>" has a candidate every five bytes.
std::string UnclosedRowsNearMisses(std::size_t size) {
    std::string text = "<LevelCollection><Level Id=\"1\">";
    while (text.size() + 5 + 26 <= size) text += "<L></";
    text += "</Level></LevelCollection>";
    text.resize(size, ' ');
    return text;
}

// Level starts that never end, each with a row.
std::string UnclosedLevels(std::size_t size) {
    std::string text = "<LevelCollection>";
    while (text.size() + 20 + 18 <= size) text += "<Level Id=\"\"><L></L>";
    text += "</LevelCollection>";
    text.resize(size, ' ');
    return text;
}

void Scan(benchmark::State& state, std::string (*make)(std::size_t)) {
    const std::string collection = make(static_cast<std::size_t>(state.range(0)));
    caisson::TStringList lines;
    caisson::LevelScanner scanner(lines);
    for (auto _ : state) {
        scanner.ScanCollection(collection);
        benchmark::DoNotOptimize(scanner.LevelCount);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    state.counters["lines"] = static_cast<double>(lines.Count());
}

BENCHMARK_CAPTURE(Scan, realistic, Realistic)->Arg(16 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK_CAPTURE(Scan, unclosed_rows, UnclosedRows)->Arg(16 << 10)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK_CAPTURE(Scan, unclosed_rows_near_misses, UnclosedRowsNearMisses)
    ->Arg(16 << 10)
    ->Arg(64 << 10)
    ->Arg(1 << 20);
BENCHMARK_CAPTURE(Scan, unclosed_levels, UnclosedLevels)
    ->Arg(16 << 10)
    ->Arg(64 << 10)
    ->Arg(1 << 20);

}  // namespace
