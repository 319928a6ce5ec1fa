// Starts the program's windows on a real X display (run under xvfb-run),
// lists three collections (one that fits, one oversize, one missing),
// selects the first and writes a screenshot of the window with its level
// pictures to the path given as the first argument. A second argument names
// a collection to show in place of the made-up one; a third, where to write
// a screenshot of the viewer showing its first level. With --split first,
// split mode is on and the large collection is selected, cut into parts, with
// the first collection listed twice.

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Unit1.h"
#include "Unit2.h"
#include "levelview/LevelPainter.h"
#include "levelview/LevelPictures.h"
#include "vcl/application.h"
#include "vcl/seam.h"

namespace {

int Fail(const char* message) {
    std::fprintf(stderr, "levels screenshot: %s\n", message);
    vcl::Application.DestroyForms();
    return 1;
}

bool HasColour(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour.rgb() & 0xFFFFFF)) return true;
    return false;
}

// Small rooms made up for this picture.
const char* const kLevels[] = {
    "  #####|###   #|#.@$  #|### $.#|#.##$ #|# # . ##|#$ *$$.#|#   .  #|########",
    "#######|#     #|# $.$ #|# .@. #|# $.$ #|#     #|#######",
    " ####|##  #|# $ #|# *@##|# . #|#   #|#####",
    "########|#  .   #|# #$## #|# .$@  #|###  ###|  ####",
    "  ####|###  #|#  $ #|# #..##|# $ @#|##   #| #####",
    "#####|#@  ####|# $$ #  #|#  ## . #|##    . #| ########",
    "   ####|####  #|#  $  #|# #.# ##|# .*$ @#|#   ####|#####",
    "######|#    #|# #@ #|# $* #|# .* #|#    #|######",
    "  #####|  #   #|###$# #|# .*  #|#  #+ #|#    ##|######",
};

std::string Collection(int repeat) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<SokobanLevels>\r\n"
        "  <Title>Rooms</Title>\r\n  <LevelCollection>\r\n";
    int id = 1;
    for (int r = 0; r < repeat; ++r) {
        for (const char* level : kLevels) {
            text += "    <Level Id=\"" + std::to_string(id++) + "\">\r\n";
            std::string rows(level);
            std::size_t start = 0;
            while (true) {
                const std::size_t bar = rows.find('|', start);
                text += "      <L>" + rows.substr(start, bar - start) + "</L>\r\n";
                if (bar == std::string::npos) break;
                start = bar + 1;
            }
            text += "    </Level>\r\n";
        }
    }
    return text + "  </LevelCollection>\r\n</SokobanLevels>\r\n";
}

}  // namespace

int main(int argc, char* argv[]) {
    // The window as it starts for a new user: nothing remembered from the
    // user's own runs, nothing left for them.
    QTemporaryDir settings;
    setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
    QApplication application(argc, argv);
    const bool split = argc > 1 && std::string(argv[1]) == "--split";
    if (split) {
        --argc;
        ++argv;
    }
    if (argc < 2) return Fail("usage: levels_screenshot [--split] OUTPUT.png [COLLECTION.slc]");
    if (QGuiApplication::platformName() != "xcb") return Fail("needs the xcb platform");

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("caisson-levels-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string rooms = (folder / "Rooms.slc").string();
    const std::string big = (folder / "Big rooms.slc").string();
    std::ofstream(rooms, std::ios::binary) << Collection(1);
    std::ofstream(big, std::ios::binary) << Collection(200);
    const std::string shown = argc > 2 ? argv[2] : rooms;

    vcl::seam::Enable();
    vcl::Application.SetTitle("Caisson");
    vcl::Application.CreateForm(Form1);
    vcl::Application.CreateForm(AboutBox);
    Form1->show();
    if (!QTest::qWaitForWindowExposed(Form1)) return Fail("the window was not shown");
    // Larger than at start, so that the pictures have room, and wholly on
    // the screen.
    Form1->setGeometry(QRect(QPoint(0, 0), QSize(960, 600)));
    QTest::qWait(200);
    Form1->repaint();
    QTest::qWait(300);
    if (split) {
        Form1->SplitLargeCollections1->setChecked(true);
        vcl::seam::AnswerOpen({shown, big, shown, (folder / "Missing.slc").string()});
    } else {
        vcl::seam::AnswerOpen({shown, big, (folder / "Missing.slc").string()});
    }
    Form1->ToolButton1->click();
    Form1->ListBox1->setCurrentRow(split ? 1 : 0);
    Form1->ListBox1->setFocus();

    const QColor wall = levelview::TileColour::Wall;
    QImage shot;
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTest::qWait(100);
        shot = Form1->screen()->grabWindow(Form1->winId()).toImage();
        if (HasColour(shot, wall)) break;
    }
    std::filesystem::remove_all(folder);
    if (shot.isNull()) return Fail("no screenshot");
    if (!HasColour(shot, wall)) return Fail("the level pictures are not drawn");
    if (!shot.save(QString::fromLocal8Bit(argv[1]))) return Fail("cannot write the screenshot");
    std::printf("levels screenshot: %s (%dx%d)\n", argv[1], shot.width(), shot.height());
    if (argc > 3) {
        auto* pane = Form1->findChild<levelview::LevelPicturesPane*>("LevelPictures");
        pane->ViewCurrentLevel();
        pane->Viewer->move(0, 0);
        QTest::qWait(500);
        const QImage viewer = pane->Viewer->screen()->grabWindow(pane->Viewer->winId()).toImage();
        if (!viewer.save(QString::fromLocal8Bit(argv[3]))) return Fail("cannot write the viewer");
    }
    vcl::Application.DestroyForms();
    return 0;
}
