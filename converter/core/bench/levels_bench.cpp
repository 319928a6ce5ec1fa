// What the file list and the pictures cost: the summary of 256 collections
// of 64 KB read from files (the list scans each entry as it is added), and
// the levels of one large collection scanned for its pictures.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "caisson/levels.h"
#include "caisson/limits.h"

namespace {

// A collection as level editors write it: CR LF, levels of 11 rows of 11 to
// 19 characters, size bytes in all.
std::string Collection(std::size_t size) {
    const std::string tail = "  </LevelCollection>\r\n</SokobanLevels>\r\n";
    std::string text =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<SokobanLevels>\r\n"
        "  <Title>Bench</Title>\r\n  <LevelCollection>\r\n";
    for (int id = 1;; ++id) {
        std::string level =
            "    <Level Id=\"" + std::to_string(id) + "\" Width=\"19\" Height=\"11\">\r\n";
        for (int row = 0; row < 11; ++row)
            level += "      <L>" + std::string("####  #$ .@*+ #-_##").substr(0, 11 + row % 9) +
                     "</L>\r\n";
        level += "    </Level>\r\n";
        if (text.size() + level.size() + tail.size() > size) break;
        text += level;
    }
    text += tail;
    text.resize(size, ' ');
    return text;
}

class Folder {
  public:
    Folder() {
        char pattern[] = "/tmp/caisson-bench-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~Folder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string path;
};

void BM_Summarise256Collections(benchmark::State& state) {
    Folder folder;
    const std::string bytes = Collection(caisson::MaxCollectionSize);
    std::vector<std::string> paths;
    for (int i = 0; i < 256; ++i) {
        paths.push_back(folder.path + "/c" + std::to_string(i) + ".slc");
        std::ofstream(paths.back(), std::ios::binary) << bytes;
    }
    std::int64_t levels = 0;
    for (auto _ : state) {
        for (const std::string& path : paths)
            levels += caisson::SummariseCollectionFile(path).levelCount;
    }
    benchmark::DoNotOptimize(levels);
    state.SetBytesProcessed(state.iterations() * 256 * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_Summarise256Collections)->Unit(benchmark::kMillisecond);

// About the size of the largest collections people list: 1,400 levels in
// 500 KB.
void BM_ScanLevelsForPictures(benchmark::State& state) {
    const std::string bytes = Collection(static_cast<std::size_t>(state.range(0)));
    std::size_t count = 0;
    for (auto _ : state) count += caisson::CollectionLevels::Scan(bytes).Count();
    benchmark::DoNotOptimize(count);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    state.counters["levels"] = static_cast<double>(caisson::CollectionLevels::Scan(bytes).Count());
}
BENCHMARK(BM_ScanLevelsForPictures)->Arg(500 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
