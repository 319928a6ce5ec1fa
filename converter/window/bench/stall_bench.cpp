// How long the window's thread is kept from its events while the window
// lists, reads and shows large collections, with the real window (offscreen
// platform unless one is given). A heartbeat timer ticks every 5 ms on the
// window's thread; the longest gap between two ticks is the longest stall.
// Within that gap, the thread's CPU time is its own work, its run-queue time
// (/proc/thread-self/schedstat) the time it waited for a core on a busy
// machine, and what is left beyond the 5 ms the time it was blocked (on a
// lock, or waiting for another thread). Prints milliseconds:
//
//   stall_bench generate FOLDER   writes large-levels.slc (12 levels of
//                                 2048 x 2048, 48 MB), tiny-levels.slc
//                                 (64 MiB of 2.3 million tiny levels) and
//                                 make/c000.slc to make/c255.slc (64 KB of
//                                 small levels each)
//   stall_bench select FILE       Open FILE, wait until its entry is read,
//                                 select it, wait for its pictures, scroll
//                                 the grid to the end, step through the
//                                 first levels in the viewer
//   stall_bench start FILE...     starts as the program does with FILE...
//                                 on its command line: the time to the
//                                 window's first turn of its event loop,
//                                 then the stalls until every entry is read
//   stall_bench make [--split] OUT FILE...
//                                 Open FILE..., wait until they are read,
//                                 then Make calculator files into OUT (an
//                                 empty folder; calcwrap beside the program
//                                 or on the PATH): the Make's time and the
//                                 stalls until its summary is shown
//
// bench/window-stalls.sh runs them all.

#include <time.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"
#include "levelview/FileListBox.h"
#include "levelview/LevelPictures.h"
#include "vcl/application.h"
#include "vcl/seam.h"

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point kProcessStart = Clock::now();

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// 12 levels of 2048 rows of 2048 tiles: walls round rooms of floor with a
// box, a goal and a player in each.
void WriteLargeLevels(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\"?>\r\n<SokobanLevels>\r\n  <LevelCollection>\r\n";
    constexpr int kSide = 2048;
    for (int level = 1; level <= 12; ++level) {
        out << "    <Level Id=\"" << level << "\" Width=\"" << kSide << "\" Height=\"" << kSide
            << "\">\r\n";
        for (int r = 0; r < kSide; ++r) {
            std::string row(kSide, ' ');
            for (int c = 0; c < kSide; ++c) {
                const bool wall = r % 16 == 0 || c % 16 == 0 || r == kSide - 1 || c == kSide - 1;
                if (wall && !(r % 16 == 8 || c % 16 == 8) && (r + level) % 5 != 0)
                    row[static_cast<std::size_t>(c)] = '#';
                else if (r % 16 == 4 && c % 16 == 4)
                    row[static_cast<std::size_t>(c)] = '$';
                else if (r % 16 == 4 && c % 16 == 10)
                    row[static_cast<std::size_t>(c)] = '.';
            }
            row[0] = row[kSide - 1] = '#';
            if (r == 0 || r == kSide - 1) row.assign(kSide, '#');
            if (r == 3) row[3] = '@';
            out << "      <L>" << row << "</L>\r\n";
        }
        out << "    </Level>\r\n";
    }
    out << "  </LevelCollection>\r\n</SokobanLevels>\r\n";
}

// As many levels of one row as fit 64 MiB.
void WriteTinyLevels(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    const std::string head = "<LevelCollection>\n";
    const std::string tail = "</LevelCollection>\n";
    const std::string level = "<Level Id=><L>@</L></Level>\n";
    std::size_t size = head.size() + tail.size();
    out << head;
    std::size_t count = 0;
    while (size + level.size() <= (std::size_t{64} << 20)) {
        out << level;
        size += level.size();
        ++count;
    }
    out << tail;
    std::printf("%s: %zu levels, %zu bytes\n", path.c_str(), count, size);
}

// Levels of 12 x 10 in a collection of just under 64 KiB, so that it
// converts without split mode; the collection's number in its title.
void WriteSmallCollection(const std::string& path, int number) {
    std::string text = "<?xml version=\"1.0\"?>\r\n<SokobanLevels>\r\n  <Title>Collection " +
                       std::to_string(number) + "</Title>\r\n  <LevelCollection>\r\n";
    const std::string tail = "  </LevelCollection>\r\n</SokobanLevels>\r\n";
    for (int level = 1;; ++level) {
        std::string body = "    <Level Id=\"" + std::to_string(level) + "\">\r\n";
        for (int r = 0; r < 10; ++r) {
            std::string row = r == 0 || r == 9 ? "############" : "#          #";
            if (r == 2) row[static_cast<std::size_t>(2 + level % 8)] = '@';
            if (r == 5) row[static_cast<std::size_t>(3 + (level + number) % 6)] = '$';
            if (r == 7) row[static_cast<std::size_t>(2 + (level * 3) % 8)] = '.';
            body += "      <L>" + row + "</L>\r\n";
        }
        body += "    </Level>\r\n";
        if (text.size() + body.size() + tail.size() > 65000) break;
        text += body;
    }
    std::ofstream(path, std::ios::binary) << text << tail;
}

// The CPU time of the calling thread.
Clock::duration ThreadCpu() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// The time the calling thread has waited on a run queue for a core; zero
// where the system does not tell it.
Clock::duration ThreadRunQueueWait() {
    unsigned long long run = 0, waited = 0;
    FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
    if (file == nullptr) return {};
    const int got = std::fscanf(file, "%llu %llu", &run, &waited);
    std::fclose(file);
    return got == 2 ? std::chrono::nanoseconds(waited) : Clock::duration{};
}

// Ticks every 5 ms on the window's thread and keeps the longest gap, in
// wall-clock time, with the thread's CPU time and its wait for a core
// within that gap.
class Heartbeat {
  public:
    Heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }
    void Start() {
        last_ = Clock::now();
        lastCpu_ = ThreadCpu();
        lastWait_ = ThreadRunQueueWait();
        timer_.start();
    }
    // The longest gap since the last call, in ms: "wall ms (cpu ms, waited
    // for a core ms)", the CPU and the wait of that gap.
    std::string TakeLongest() {
        Tick();
        char text[96];
        std::snprintf(text, sizeof text, "%8.1f ms (cpu %6.1f ms, waited for a core %6.1f ms)",
                      Ms(longest_), Ms(longestCpu_), Ms(longestWait_));
        longest_ = longestCpu_ = longestWait_ = {};
        return text;
    }
    std::function<void()> onTick;

  private:
    void Tick() {
        const Clock::time_point now = Clock::now();
        const Clock::duration cpu = ThreadCpu();
        const Clock::duration wait = ThreadRunQueueWait();
        if (now - last_ > longest_) {
            longest_ = now - last_;
            longestCpu_ = cpu - lastCpu_;
            longestWait_ = wait - lastWait_;
        }
        last_ = now;
        lastCpu_ = cpu;
        lastWait_ = wait;
        if (onTick) onTick();
    }
    QTimer timer_;
    Clock::time_point last_;
    Clock::duration lastCpu_{}, lastWait_{};
    Clock::duration longest_{}, longestCpu_{}, longestWait_{};
};

levelview::FileListBox* List() {
    return static_cast<levelview::FileListBox*>(Form1->ListBox1);
}

bool EntriesRead() {
    for (int row = 0; row < List()->count(); ++row) {
        if (List()->model()->index(row, 0).data(levelview::FileListBox::DetailsRole).toString() ==
            QStringLiteral("reading…"))
            return false;
    }
    return true;
}

// Runs the event loop (with the heartbeat ticking) until done() or the
// time runs out; then a further settle time. Prints the phase. The thread
// sleeps between events, as in the window's own loop: a loop that only
// looked for them would keep it busy, and the scheduler would then make it
// wait for a core behind the run's threads.
void Phase(Heartbeat& heartbeat, const char* what, const std::function<void()>& start,
           const std::function<bool()>& done, int settleMs = 1000) {
    heartbeat.TakeLongest();
    const Clock::time_point begin = Clock::now();
    start();
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 300000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double took = Ms(Clock::now() - begin);
    limit.restart();
    while (limit.elapsed() < settleMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::printf("%-34s %9.1f ms to done, longest stall %s\n", what, took,
                heartbeat.TakeLongest().c_str());
    std::fflush(stdout);
}

int Select(int argc, char* argv[], const std::string& file) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vcl::seam::Enable();
    StartUp();
    vcl::Application.CreateForm(Form1);
    vcl::Application.CreateForm(AboutBox);
    Form1->setGeometry(0, 0, 960, 600);
    Form1->show();
    QApplication::processEvents();
    auto* pane = Form1->findChild<levelview::LevelPicturesPane*>("LevelPictures");
    QListView* grid = pane->Thumbnails;
    Heartbeat heartbeat;
    heartbeat.Start();

    Phase(
        heartbeat, "open and read its summary",
        [&] {
            vcl::seam::AnswerOpen({file});
            Form1->ToolButton1->click();
        },
        EntriesRead);
    std::printf(
        "  details: %s\n",
        qPrintable(
            List()->model()->index(0, 0).data(levelview::FileListBox::DetailsRole).toString()));
    Phase(
        heartbeat, "select: pictures shown", [&] { Form1->ListBox1->setCurrentRow(0); },
        [&] { return pane->Model().rowCount() > 0 && !pane->Caption->text().contains("…"); }, 3000);
    std::printf("  %d levels; caption: %s\n", pane->Model().rowCount(),
                qPrintable(pane->Caption->text()));

    QScrollBar* bar = grid->verticalScrollBar();
    const int step = std::max(1, bar->pageStep() / 3);
    int steps = 0;
    Phase(
        heartbeat, "scroll the grid (up to 60 steps)",
        [&] {
            heartbeat.onTick = [&] {
                static Clock::time_point next;
                if (Clock::now() < next) return;
                next = Clock::now() + std::chrono::milliseconds(40);
                if (steps < 60 && bar->value() < bar->maximum()) {
                    bar->setValue(bar->value() + step);
                    ++steps;
                }
            };
        },
        [&] { return steps >= 60 || bar->value() >= bar->maximum(); }, 3000);
    heartbeat.onTick = nullptr;
    std::printf("  %d steps of %d px (of %d px)\n", steps, step, bar->maximum());

    int shown = 0;
    Phase(
        heartbeat, "viewer: first 4 levels",
        [&] {
            grid->setCurrentIndex(pane->Model().index(0, 0));
            pane->ViewCurrentLevel();
            heartbeat.onTick = [&] {
                static Clock::time_point next;
                if (Clock::now() < next) return;
                next = Clock::now() + std::chrono::milliseconds(500);
                if (shown < 3) {
                    QTest::keyClick(pane->Viewer, Qt::Key_Right);
                    ++shown;
                }
            };
        },
        [&] { return shown >= 3; }, 3000);
    heartbeat.onTick = nullptr;
    pane->Viewer->hide();

    Phase(
        heartbeat, "clear", [&] { Form1->ToolButton3->click(); }, [] { return true; }, 500);
    vcl::Application.DestroyForms();
    return 0;
}

int Make(int argc, char* argv[]) {
    int first = 2;
    const bool split = argc > first && std::strcmp(argv[first], "--split") == 0;
    if (split) ++first;
    const std::string out = argv[first++];
    std::vector<std::string> files(argv + first, argv + argc);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    vcl::seam::Enable();
    StartUp();
    vcl::Application.CreateForm(Form1);
    vcl::Application.CreateForm(AboutBox);
    Form1->show();
    QApplication::processEvents();
    Form1->SplitLargeCollections1->setChecked(split);
    Heartbeat heartbeat;
    heartbeat.Start();
    Phase(
        heartbeat, "open and read the summaries",
        [&] {
            vcl::seam::AnswerOpen(files);
            Form1->ToolButton1->click();
        },
        EntriesRead);
    // Done once the summary is shown and the controls are back.
    Phase(
        heartbeat, "make calculator files",
        [&] {
            vcl::seam::AnswerFolder(out);
            Form1->ToolButton7->click();
        },
        [] { return Form1->Summary1->isVisible() && Form1->PageControl1->isEnabled(); });
    std::printf("  %s\n", qPrintable(Form1->SummaryText1->text().section('\n', 0, 1)));
    vcl::Application.DestroyForms();
    return 0;
}

int Start(int argc, char* argv[]) {
    std::vector<char*> arguments{argv[0]};
    for (int i = 2; i < argc; ++i) arguments.push_back(argv[i]);
    arguments.push_back(nullptr);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Heartbeat* heartbeat = nullptr;
    Clock::time_point shown;
    return RunCaisson(static_cast<int>(arguments.size()) - 1, arguments.data(), [&] {
        shown = Clock::now();
        std::printf("%-34s %9.1f ms\n", "start: to the window's event loop",
                    Ms(shown - kProcessStart));
        std::fflush(stdout);
        heartbeat = new Heartbeat;
        heartbeat->onTick = [&] {
            if (!EntriesRead()) return;
            heartbeat->onTick = nullptr;
            std::printf("%-34s %9.1f ms to done, longest stall %s\n", "start: every entry read",
                        Ms(Clock::now() - shown), heartbeat->TakeLongest().c_str());
            std::fflush(stdout);
            QTimer::singleShot(0, qApp, [heartbeat] {
                delete heartbeat;
                QApplication::quit();
            });
        };
        heartbeat->Start();
    });
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc >= 3 && std::strcmp(argv[1], "generate") == 0) {
        WriteLargeLevels(std::string(argv[2]) + "/large-levels.slc");
        WriteTinyLevels(std::string(argv[2]) + "/tiny-levels.slc");
        const std::string make = std::string(argv[2]) + "/make";
        std::filesystem::create_directory(make);
        for (int i = 0; i < 256; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "/c%03d.slc", i);
            WriteSmallCollection(make + name, i);
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "select") == 0) return Select(argc, argv, argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "start") == 0) return Start(argc, argv);
    if (argc >= 4 && std::strcmp(argv[1], "make") == 0) return Make(argc, argv);
    std::fprintf(stderr,
                 "usage: stall_bench generate FOLDER | select FILE | start FILE... | "
                 "make [--split] OUT FILE...\n");
    return 2;
}
