// How long the Files page takes to show a large collection's pictures and to
// scroll through them, with the real window (offscreen platform unless one is
// given). Prints milliseconds:
//
//   pictures_bench [COLLECTION.slc]
//
// Without an argument it makes up a collection the size of the largest ones
// people list: 1,410 levels of 19 x 16 in about 500 KB.
//
// open 256:       Open with 256 collections of 64 KB until each is read and
//                 scanned for its details (on the thread pool)
// first pictures: from selecting the entry to the grid's first paint done
//                 (the collection read and scanned on the thread pool, and
//                 laid out, included)
// scroll frame:   one step of the scroll bar (about a third of a page) and
//                 the repaint of the whole grid
// replan 256:     the 256 entries planned again and their numbers and
//                 details shown, after split mode is switched or an entry
//                 is moved

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "Unit1.h"
#include "Unit2.h"
#include "levelview/FileListBox.h"
#include "levelview/LevelPictures.h"
#include "vcl/application.h"
#include "vcl/seam.h"

namespace {

std::string MadeUpCollection() {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<SokobanLevels>\r\n"
        "  <LevelCollection>\r\n";
    const std::string rows[] = {"###################", "#  $ .  #  *   @  #", "# ## ##   ## ##$# #",
                                "#  .  #$  .#    . #"};
    for (int id = 1; id <= 1410; ++id) {
        text += "    <Level Id=\"" + std::to_string(id) + "\" Width=\"19\" Height=\"16\">\r\n";
        for (int r = 0; r < 16; ++r)
            text += "      <L>" + rows[r == 0 || r == 15 ? 0 : 1 + (r + id) % 3] + "</L>\r\n";
        text += "    </Level>\r\n";
    }
    return text + "  </LevelCollection>\r\n</SokobanLevels>\r\n";
}

// Wall-clock and CPU time since construction, in milliseconds: on a busy
// machine the CPU time tells the program's own cost.
class Stopwatch {
  public:
    Stopwatch() : cpu_(Cpu()) { wall_.start(); }
    double Wall() const { return static_cast<double>(wall_.nsecsElapsed()) / 1e6; }
    double CpuMs() const { return (Cpu() - cpu_) * 1e3; }

  private:
    static double Cpu() {
        timespec t{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    }
    QElapsedTimer wall_;
    double cpu_;
};

struct Samples {
    std::vector<double> wall, cpu;
    void Add(const Stopwatch& watch) {
        wall.push_back(watch.Wall());
        cpu.push_back(watch.CpuMs());
    }
};

void Report(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    const double mean = std::accumulate(ms.begin(), ms.end(), 0.0) / static_cast<double>(ms.size());
    std::printf("%-20s n=%-4zu mean %6.2f ms  median %6.2f ms  p95 %6.2f ms  max %6.2f ms\n", what,
                ms.size(), mean, ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back());
}

// Takes events until nothing is read any more.
void WaitUntilRead(const levelview::LevelPicturesPane& pane) {
    const auto* list = static_cast<const levelview::FileListBox*>(Form1->ListBox1);
    while (list->Reading() || pane.Reading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QApplication::processEvents();
}

void Report(const std::string& what, const Samples& samples) {
    Report((what + " wall").c_str(), samples.wall);
    Report((what + " cpu").c_str(), samples.cpu);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("caisson-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string big = argc > 1 ? argv[1] : (folder / "big.slc").string();
    if (argc <= 1) std::ofstream(big, std::ios::binary) << MadeUpCollection();
    const std::string small = (folder / "small.slc").string();
    std::ofstream(small, std::ios::binary)
        << "<LevelCollection><Level Id=\"1\"><L>#####</L>\n<L>#@$.#</L>\n<L>#####</L></Level>\n"
           "</LevelCollection>";

    vcl::seam::Enable();
    vcl::Application.SetTitle("Caisson");
    vcl::Application.CreateForm(Form1);
    vcl::Application.CreateForm(AboutBox);
    Form1->setGeometry(0, 0, 960, 600);
    Form1->show();
    QApplication::processEvents();
    vcl::seam::AnswerOpen({big, small});
    Form1->ToolButton1->click();
    auto* pane = Form1->findChild<levelview::LevelPicturesPane*>("LevelPictures");
    QListView* grid = pane->Thumbnails;

    Samples first;
    for (int round = 0; round < 20; ++round) {
        Form1->ListBox1->setCurrentRow(1);
        WaitUntilRead(*pane);
        grid->viewport()->repaint();
        const Stopwatch watch;
        Form1->ListBox1->setCurrentRow(0);
        WaitUntilRead(*pane);
        grid->viewport()->repaint();
        first.Add(watch);
    }
    std::printf("%s: %d levels\n", big.c_str(), pane->Model().rowCount());
    Report("first pictures", first);

    Samples frames;
    QScrollBar* bar = grid->verticalScrollBar();
    const int step = std::max(1, bar->pageStep() / 3);
    for (int value = 0; value <= bar->maximum(); value += step) {
        const Stopwatch watch;
        bar->setValue(value);
        QApplication::processEvents();
        grid->viewport()->repaint();
        frames.Add(watch);
    }
    std::printf("scroll: %d px in steps of %d px\n", bar->maximum(), step);
    Report("scroll frame", frames);

    // A full list of collections at the size limit, made of the big one's
    // first 64 KB closed as a collection.
    std::string bytes;
    {
        std::ifstream in(big, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        const std::string tail = "</Level></LevelCollection>";
        bytes.resize(std::min<std::size_t>(bytes.size(), 65536 - tail.size()));
        bytes = bytes.substr(0, bytes.rfind("</Level>")) + tail;
        bytes.resize(65536, ' ');
    }
    std::vector<std::string> many;
    for (int i = 0; i < 256; ++i) {
        many.push_back((folder / ("c" + std::to_string(i) + ".slc")).string());
        std::ofstream(many.back(), std::ios::binary) << bytes;
    }
    Samples opens;
    for (int round = 0; round < 10; ++round) {
        Form1->ToolButton3->click();
        vcl::seam::AnswerOpen(many);
        const Stopwatch watch;
        Form1->ToolButton1->click();
        WaitUntilRead(*pane);
        opens.Add(watch);
    }
    std::printf("open 256: %d entries of %zu bytes\n", Form1->ListBox1->count(), bytes.size());
    Report("open 256", opens);

    // The list planned again: split mode turned on or off, an entry moved
    // to the end and back.
    Samples toggles;
    for (int round = 0; round < 20; ++round) {
        const Stopwatch watch;
        Form1->SplitLargeCollections1->trigger();
        toggles.Add(watch);
    }
    Report("replan 256 (split mode)", toggles);
    Samples moves;
    for (int round = 0; round < 20; ++round) {
        const Stopwatch watch;
        Form1->ListBox1->model()->moveRow(QModelIndex(), 0, QModelIndex(), 256);
        moves.Add(watch);
    }
    Report("replan 256 (move)", moves);

    vcl::Application.DestroyForms();
    std::filesystem::remove_all(folder);
    return 0;
}
