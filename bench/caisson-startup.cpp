// Start-up of the caisson window to an idle event loop, then a full Make run
// through the window: 256 collections of 64 KB each, converted into a
// temporary folder. Prints both times and the peak resident memory.
//
//   caisson-startup              start-up only (for whole-process timing)
//   caisson-startup --make       start-up, then the Make run
//   caisson-startup --makes N    start-up, then N Make runs through the same
//                                window, each over 256 new collections of up
//                                to 64 KB with rows of every width; prints the
//                                resident memory after the first and the last
//
// Run with QT_QPA_PLATFORM=offscreen; bench/caisson-startup.sh does.

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Unit1.h"
#include "Unit2.h"
#include "caisson/limits.h"
#include "vcl/application.h"
#include "vcl/bytes.h"
#include "vcl/seam.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A collection of exactly size bytes: levels of 16 rows of 20 characters,
// padded with a comment before the levels.
std::string Collection(std::size_t size) {
    const std::string head = "<?xml version=\"1.0\"?>\r\n<SokobanLevels>\r\n<!--";
    const std::string open = "-->\r\n  <LevelCollection>\r\n";
    const std::string tail = "  </LevelCollection>\r\n</SokobanLevels>\r\n";
    std::string levels;
    for (int level = 1;; ++level) {
        std::string one = "    <Level Id=\"" + std::to_string(level) + "\">\r\n";
        for (int row = 0; row < 16; ++row) one += "      <L>#  $ .  @   ###  # #</L>\r\n";
        one += "    </Level>\r\n";
        if (head.size() + open.size() + levels.size() + one.size() + tail.size() > size) break;
        levels += one;
    }
    const std::size_t padding = size - head.size() - open.size() - levels.size() - tail.size();
    return head + std::string(padding, ' ') + open + levels + tail;
}

// A collection of at most size bytes, drawn from seed: levels of 1 to 40
// rows of 1 to 30 characters, and at a random place one row of several
// kilobytes, so that every Make meets long rows at new positions.
std::string VariedCollection(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> rows(1, 40), width(1, 30);
    const std::string head =
        "<?xml version=\"1.0\"?>\r\n<SokobanLevels>\r\n  <LevelCollection>\r\n";
    const std::string tail = "  </LevelCollection>\r\n</SokobanLevels>\r\n";
    const std::size_t limit = std::uniform_int_distribution<std::size_t>(size / 2, size)(random);
    const std::size_t long_width =
        std::uniform_int_distribution<std::size_t>(limit / 16, limit / 4)(random);
    const std::size_t long_row_at =
        std::uniform_int_distribution<std::size_t>(0, (limit - long_width) / 40)(random);
    std::string levels;
    std::size_t row_count = 0;
    for (int level = 1;; ++level) {
        std::string one = "    <Level Id=\"" + std::to_string(level) + "\">\r\n";
        for (int row = rows(random); row > 0; --row) {
            const std::size_t w =
                row_count++ == long_row_at ? long_width : static_cast<std::size_t>(width(random));
            one += "      <L>" + std::string(w, '#') + "</L>\r\n";
        }
        one += "    </Level>\r\n";
        if (head.size() + levels.size() + one.size() + tail.size() > limit) break;
        levels += one;
    }
    return head + levels + tail;
}

// Resident memory now, from /proc/self/statm.
long ResidentKilobytes() {
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long PeakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char* argv[]) {
    const Clock::time_point start = Clock::now();
    const bool make = argc > 1 && std::strcmp(argv[1], "--make") == 0;
    const int makes = argc > 2 && std::strcmp(argv[1], "--makes") == 0 ? std::atoi(argv[2]) : 0;

    QApplication application(argc, argv);
    vcl::Application.SetTitle("Caisson");
    vcl::Application.CreateForm(Form1);
    vcl::Application.CreateForm(AboutBox);
    Form1->show();

    QTimer::singleShot(0, [&] {
        std::printf("start-up to idle window: %.1f ms, peak memory %ld KB\n",
                    MillisecondsSince(start), PeakResidentKilobytes());
        if (make) {
            QTemporaryDir source, destination;
            const std::string collection = Collection(caisson::MaxCollectionSize);
            std::vector<std::string> paths;
            for (std::size_t i = 0; i < caisson::MaxEntries; ++i) {
                paths.push_back(
                    vcl::ToStdString(source.filePath(QString("c%1.slc").arg(i)).toUtf8()));
                std::ofstream(paths.back(), std::ios::binary) << collection;
            }
            // The folders this run remembers stay out of the user's settings.
            qputenv("XDG_CONFIG_HOME", source.path().toLocal8Bit());
            vcl::seam::Enable();
            vcl::seam::AnswerOpen(paths);
            Form1->ToolButton1->click();
            vcl::seam::AnswerFolder(vcl::ToStdString(destination.path().toUtf8()));
            const Clock::time_point run = Clock::now();
            Form1->ToolButton6->click();
            const double ms = MillisecondsSince(run);
            const auto shown = vcl::seam::TakeRequests();
            const bool failed = std::any_of(shown.begin(), shown.end(), [](const auto& r) {
                return r.kind == vcl::seam::Kind::Message;
            });
            std::printf("make run, %zu x %zu bytes: %.1f ms (%d report lines%s)\n", paths.size(),
                        collection.size(), ms, Form1->Memo1->document()->blockCount() - 1,
                        failed ? ", an error" : "");
        }
        if (makes > 0) {
            QTemporaryDir source, destination;
            std::vector<std::string> paths;
            for (std::size_t i = 0; i < caisson::MaxEntries; ++i) {
                paths.push_back(
                    vcl::ToStdString(source.filePath(QString("c%1.slc").arg(i)).toUtf8()));
            }
            vcl::seam::Enable();
            vcl::seam::AnswerOpen(paths);
            Form1->ToolButton1->click();
            long first = 0;
            for (int run = 0; run < makes; ++run) {
                for (std::size_t i = 0; i < paths.size(); ++i) {
                    std::ofstream(paths[i], std::ios::binary) << VariedCollection(
                        caisson::MaxCollectionSize, static_cast<unsigned>(run * 1000 + i));
                }
                vcl::seam::AnswerFolder(vcl::ToStdString(destination.path().toUtf8()));
                Form1->ToolButton6->click();
                vcl::seam::TakeRequests();
                if (run == 0) first = ResidentKilobytes();
            }
            const long last = ResidentKilobytes();
            std::printf(
                "%d make runs of %zu varied collections: resident %ld KB after the "
                "first, %ld KB after the last (%+.1f%%)\n",
                makes, paths.size(), first, last, 100.0 * (last - first) / first);
        }
        QApplication::quit();
    });
    QApplication::exec();
    vcl::Application.DestroyForms();
    std::printf("peak memory at exit: %ld KB\n", PeakResidentKilobytes());
    return 0;
}
