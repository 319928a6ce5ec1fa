// The Files page's details and pictures: tiles drawn in their places, what
// each entry shows, Remove and reorder as Make sees them, and the level
// pictures and viewer of the selected entry.

#include <QAction>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <filesystem>

#include "fixture.h"
#include "levelview/FileListBox.h"
#include "levelview/LevelPainter.h"
#include "levelview/LevelPictures.h"

using namespace fixture;
using levelview::FileListBox;

class TestLevels : public QObject {
    Q_OBJECT
  private slots:
    void init() { CreateForms(); }
    void cleanup() { DestroyForms(); }

    void tilesAtTheirCentres_data();
    void tilesAtTheirCentres();
    void entryDetails_data();
    void entryDetails();
    void detailsFollowTheFileWhenSelected();
    void splitModeShowsParts();
    void splitModeDetailsAtThePartLimit_data();
    void splitModeDetailsAtThePartLimit();
    void numbersCaptionAndSummaryAgreeWithMake();
    void removeAndReorderDecideTheFileNumbers();
    void picturesOfTheSelectedEntry();
    void sizeUnderAPictureFromItsLongestRow();
    void viewerStepsThroughLevels();
};

namespace {

FileListBox* List() {
    return static_cast<FileListBox*>(Form1->ListBox1);
}

levelview::LevelPicturesPane* Pane() {
    return Form1->findChild<levelview::LevelPicturesPane*>("LevelPictures");
}

// Every tile kind, an unknown character, and floor outside the walls.
const levelview::LevelRows kEveryTile = {
    "  ####### ",
    "  #.$*@_# ",
    "  #+?-  # ",
    "  ####### ",
};
constexpr int kTile = 16;

// text with blanks after it, size bytes in all.
std::string Padded(std::string text, std::size_t size) {
    if (text.size() > size) qFatal("Padded: the text is longer than %zu bytes", size);
    text.resize(size, ' ');
    return text;
}

}  // namespace

void TestLevels::tilesAtTheirCentres_data() {
    QTest::addColumn<qreal>("scale");
    QTest::newRow("scale 1") << 1.0;
    QTest::newRow("scale 2") << 2.0;
}

void TestLevels::tilesAtTheirCentres() {
    QFETCH(qreal, scale);
    const QColor background(Qt::white);
    QImage image(QSize(10 * kTile, 4 * kTile) * scale, QImage::Format_ARGB32);
    image.setDevicePixelRatio(scale);
    image.fill(background);
    {
        QPainter painter(&image);
        levelview::PaintLevel(painter, QRectF(0, 0, 10 * kTile, 4 * kTile), kEveryTile, 10);
    }
    QCOMPARE(levelview::TileSize(QSizeF(10 * kTile, 4 * kTile), 10, 4), qreal(kTile));

    // Where to look in a tile, in sixteenths of its side: the centre, but
    // beside the question mark of the unknown tile.
    struct Probe {
        const char* what;
        int row, column, x, y;
        QColor colour;
    };
    namespace colour = levelview::TileColour;
    const Probe probes[] = {
        {"floor outside", 1, 0, 8, 8, background},
        {"wall", 0, 2, 8, 8, colour::Wall},
        {"wall", 3, 9 - 1, 8, 8, colour::Wall},
        {"goal", 1, 3, 8, 8, colour::Goal},
        {"box", 1, 4, 8, 8, colour::Box},
        {"box on goal", 1, 5, 8, 8, colour::BoxOnGoal},
        {"player", 1, 6, 8, 8, colour::Player},
        {"floor _", 1, 7, 8, 8, colour::Floor},
        {"player on goal", 2, 3, 8, 8, colour::Player},
        {"unknown", 2, 4, 3, 8, colour::Unknown},
        {"floor -", 2, 5, 8, 8, colour::Floor},
        {"floor blank", 2, 6, 8, 8, colour::Floor},
        {"past the end", 0, 9, 8, 8, background},
    };
    for (const Probe& p : probes) {
        const QPoint at(qRound((p.column * kTile + p.x) * scale),
                        qRound((p.row * kTile + p.y) * scale));
        QCOMPARE(QColor(image.pixel(at)).name(), p.colour.name());
    }
    // The unknown tile's mark is drawn: its centre is not plain magenta.
    QVERIFY(QColor(image.pixel(QPoint(qRound((4 * kTile + 8) * scale),
                                      qRound((2 * kTile + 8) * scale)))) != colour::Unknown);
}

void TestLevels::entryDetails_data() {
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("tooltip");
    // clang-format off
    QTest::newRow("fits")       << Padded(Collection(3, 2), 2048)
                                << true  << "fits · 3 levels · 2.0 KB"        << "Make writes";
    QTest::newRow("oversize")   << Padded(Collection(600, 2), 65537)
                                << true  << "oversize · 600 levels · 64.0 KB" << "Longer than 65,536 bytes";
    QTest::newRow("unreadable") << std::string() << false << "unreadable"    << "cannot be read";
    QTest::newRow("empty")      << std::string() << true  << "no levels · 0 bytes"  << "No level found";
    // clang-format on
}

void TestLevels::entryDetails() {
    QFETCH(std::string, bytes);
    QFETCH(bool, create);
    QFETCH(QString, details);
    QFETCH(QString, tooltip);

    TempFolder folder;
    const std::string other = Path(folder) + "/other.slc";
    const std::string path = Path(folder) + "/collection.slc";
    WriteFile(other, Collection(1, 1));
    if (create) WriteFile(path, bytes);
    Open({other, path});

    QCOMPARE(Form1->ListBox1->count(), 2);
    const QModelIndex entry = Form1->ListBox1->model()->index(1, 0);
    QCOMPARE(entry.data(FileListBox::DetailsRole).toString(), details);
    const QString tip = entry.data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.startsWith(QString::fromStdString(path) + "\n"), qPrintable(tip));
    QVERIFY2(tip.contains(tooltip), qPrintable(tip));
    // The entry is still the path that Make converts.
    QCOMPARE(List()->Path(1), path);
}

void TestLevels::detailsFollowTheFileWhenSelected() {
    TempFolder folder;
    const std::string path = Path(folder) + "/grows.slc";
    WriteFile(path, Collection(2, 2));
    Open({path, path});
    QCOMPARE(List()->model()->index(1, 0).data(FileListBox::DetailsRole).toString().left(12),
             QString("fits · 2 lev"));
    WriteFile(path, Collection(900, 2));
    // Selecting an entry reads its collection again for its pictures; its
    // details come from that reading.
    Select(1);
    QCOMPARE(List()->model()->index(1, 0).data(FileListBox::DetailsRole).toString().left(23),
             QString("oversize · 900 levels ·"));
    QCOMPARE(Pane()->Model().rowCount(), 900);
    QCOMPARE(Pane()->Caption->text(),
             QString("grows.slc: 900 levels. Oversize: Make skips it. Split large collections "
                     "(Options menu) would convert it."));
}

void TestLevels::splitModeShowsParts() {
    TempFolder folder;
    const std::string big = Path(folder) + "/big.slc";
    const std::string huge = Path(folder) + "/one-huge-level.slc";
    WriteFile(big, Collection(3000, 4));  // about 110 KB of level text
    WriteFile(huge, "<LevelCollection><Level Id=\"1\"><L>" + std::string(66000, '#') +
                        "</L></Level>\n</LevelCollection>");
    Open({big, huge});
    auto details = [](int row) {
        return List()->model()->index(row, 0).data(FileListBox::DetailsRole).toString();
    };
    QVERIFY2(details(0).startsWith("oversize · 3,000 levels"), qPrintable(details(0)));
    QVERIFY2(details(1).startsWith("oversize · 1 level"), qPrintable(details(1)));

    auto* split = Form1->findChild<QAction*>("SplitLargeCollections1");
    QVERIFY(split && !split->isChecked());
    split->trigger();
    QVERIFY2(details(0).startsWith("fits in 2 parts · 3,000 levels"), qPrintable(details(0)));
    QVERIFY2(details(1).startsWith("oversize · 1 level"), qPrintable(details(1)));
    QVERIFY(List()->model()->index(1, 0).data(Qt::ToolTipRole).toString().contains("too large"));
    split->trigger();
    QVERIFY2(details(0).startsWith("oversize · 3,000 levels"), qPrintable(details(0)));
}

// In split mode a collection whose level text fits one calculator variable
// says "fits"; from one byte over (65513 bytes) it takes 2 parts, also where
// it would fit without split mode's tighter limit on a level text.
void TestLevels::splitModeDetailsAtThePartLimit_data() {
    QTest::addColumn<qint64>("first");   // the two levels' sizes in the level text
    QTest::addColumn<qint64>("second");  // ("L" line and rows); "E" adds 3
    QTest::addColumn<QString>("details");
    QTest::newRow("small") << qint64(500) << qint64(500) << "fits · 2 levels";
    QTest::newRow("65512 bytes") << qint64(32754) << qint64(32755) << "fits · 2 levels";
    QTest::newRow("65513 bytes") << qint64(32755) << qint64(32755) << "fits in 2 parts · 2 levels";
    QTest::newRow("65536 bytes") << qint64(32766) << qint64(32767) << "fits in 2 parts · 2 levels";
}

void TestLevels::splitModeDetailsAtThePartLimit() {
    QFETCH(qint64, first);
    QFETCH(qint64, second);
    QFETCH(QString, details);
    TempFolder folder;
    const std::string path = Path(folder) + "/c.slc";
    const auto sized = caisson::testing::SizedLevels(
        {static_cast<std::size_t>(first), static_cast<std::size_t>(second)});
    QCOMPARE(sized.levelText.size(), static_cast<std::size_t>(first + second + 3));
    WriteFile(path, sized.collection);
    Open({path});
    Form1->findChild<QAction*>("SplitLargeCollections1")->trigger();
    const QString shown = List()->model()->index(0, 0).data(FileListBox::DetailsRole).toString();
    QVERIFY2(shown.startsWith(details + " · "), qPrintable(shown));
    QCOMPARE(List()->model()->index(0, 0).data(FileListBox::NumberRole).toString(),
             details.startsWith("fits in 2") ? QString("00-01") : QString("00"));
}

// What the Files list paints, the caption over the pictures and the summary
// after a Make tell the numbers and the fit that Make then uses, in both
// modes.
void TestLevels::numbersCaptionAndSummaryAgreeWithMake() {
    TempFolder folder;
    const std::string big = Path(folder) + "/big.slc";
    const std::string small = Path(folder) + "/small.slc";
    const std::string huge = Path(folder) + "/huge.slc";
    const std::string out = Path(folder) + "/out";
    QVERIFY(QDir().mkpath(QString::fromStdString(out)));
    WriteFile(big, Collection(3000, 4));  // two parts in split mode
    WriteFile(small, Collection(2, 2));
    WriteFile(huge, "<LevelCollection><Level Id=\"1\"><L>" + std::string(66000, '#') +
                        "</L></Level>\n</LevelCollection>");
    Open({big, small, huge});
    auto numbers = [] {
        QStringList painted;
        for (int row = 0; row < List()->count(); ++row)
            painted << List()->model()->index(row, 0).data(FileListBox::NumberRole).toString();
        return painted;
    };
    auto caption = [](int row) {
        Select(row);
        return Pane()->Caption->text();
    };
    // The first number of each entry's report line, in list order.
    auto reported = [] {
        QStringList first;
        QString last;
        for (const QString& line : Form1->Memo1->toPlainText().split('\n')) {
            if (!line.startsWith("FileNum : ")) continue;
            const QString name = line.section(" - FileName : ", 1).section(" - ", 0, 0);
            if (name != last) first << line.mid(10, 2);
            last = name;
        }
        return first;
    };
    auto* split = Form1->findChild<QAction*>("SplitLargeCollections1");

    QCOMPARE(numbers(), (QStringList{"00", "01", "02"}));
    QVERIFY2(caption(0).endsWith("Oversize: Make skips it. Split large collections (Options "
                                 "menu) would convert it in 2 parts."),
             qPrintable(caption(0)));
    QVERIFY2(caption(2).endsWith("Oversize: Make skips it."), qPrintable(caption(2)));
    vcl::seam::AnswerFolder(out);
    Click("ToolButton6");
    QCOMPARE(reported(), (QStringList{"00", "01", "02"}));
    QVERIFY2(Form1->SummaryText1->text().contains("(Options menu) would convert 1 of them."),
             qPrintable(Form1->SummaryText1->text()));

    split->trigger();
    QCOMPARE(numbers(), (QStringList{"00-01", "02", "03"}));
    QVERIFY2(!caption(0).contains("Oversize"), qPrintable(caption(0)));
    QVERIFY2(caption(2).endsWith("Oversize: Make skips it."), qPrintable(caption(2)));
    vcl::seam::AnswerFolder(out);
    Click("ToolButton6");
    QCOMPARE(reported(), (QStringList{"00", "02", "03"}));
    QCOMPARE(numbers(), (QStringList{"00-01", "02", "03"}));
    QVERIFY2(!Form1->SummaryText1->text().contains("would convert"),
             qPrintable(Form1->SummaryText1->text()));
}

void TestLevels::removeAndReorderDecideTheFileNumbers() {
    TempFolder source, destination;
    std::vector<std::string> paths;
    for (int levels : {1, 2, 3, 4}) {
        paths.push_back(Path(source) + "/c" + std::to_string(levels) + ".slc");
        WriteFile(paths.back(), Collection(levels, 1));
    }
    Open(paths);  // c1 c2 c3 c4

    // Delete removes the selected entry; the next one becomes selected. The
    // keys are the list's shortcuts, so they need its window active.
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    Form1->ListBox1->setFocus();
    Form1->ListBox1->setCurrentRow(1);
    QTest::keyClick(Form1->ListBox1, Qt::Key_Delete);  // c1 c3 c4
    QCOMPARE(Form1->ListBox1->count(), 3);
    QCOMPARE(Form1->ListBox1->currentRow(), 1);
    // Alt+Up and Alt+Down move it; it stays selected.
    QTest::keyClick(Form1->ListBox1, Qt::Key_Up, Qt::AltModifier);  // c3 c1 c4
    QCOMPARE(Form1->ListBox1->currentRow(), 0);
    QCOMPARE(List()->Path(0), paths[2]);
    QTest::keyClick(Form1->ListBox1, Qt::Key_Up, Qt::AltModifier);  // at the top already
    Form1->ListBox1->setCurrentRow(1);
    QTest::keyClick(Form1->ListBox1, Qt::Key_Down, Qt::AltModifier);  // c3 c4 c1
    QCOMPARE(Form1->ListBox1->currentRow(), 2);

    // The context menu holds the same actions.
    QCOMPARE(Form1->ListBox1->contextMenuPolicy(), Qt::ActionsContextMenu);
    auto* remove = Form1->ListBox1->findChild<QAction*>("RemoveEntry");
    QVERIFY(remove && Form1->ListBox1->actions().contains(remove));
    Form1->ListBox1->setCurrentRow(1);
    remove->trigger();  // c3 c1

    QCOMPARE(List()->Path(0), paths[2]);
    QCOMPARE(List()->Path(1), paths[0]);
    vcl::seam::AnswerFolder(Path(destination));
    Click("ToolButton6");
    const std::string folder = Path(destination);
    QCOMPARE(ReadFile(folder + "/crates00.txt"), LevelText(3, 1));
    QCOMPARE(ReadFile(folder + "/crates01.txt"), LevelText(1, 1));
    QVERIFY(!std::filesystem::exists(folder + "/crates02.txt"));
}

void TestLevels::picturesOfTheSelectedEntry() {
    levelview::LevelPicturesPane* pane = Pane();
    QVERIFY(pane);
    QCOMPARE(pane->Model().rowCount(), 0);

    TempFolder folder;
    const std::string rooms = Path(folder) + "/rooms.slc";
    WriteFile(rooms,
              "<LevelCollection><Level Id=\"a\"><L>#####</L>\n<L>#@$.#</L>\n"
              "<L>#####</L></Level>\n<Level Id=\"b\"><L>###</L>\n<L>#+#</L></Level>\n"
              "</LevelCollection>");
    const std::string missing = Path(folder) + "/missing.slc";
    Open({rooms, missing});
    Select(0);
    QCOMPARE(pane->Model().rowCount(), 2);
    QCOMPARE(pane->Model().index(0).data().toString(), QString("1: 5 × 3"));
    QCOMPARE(pane->Model().index(1).data().toString(), QString("2: 3 × 2"));
    QCOMPARE(pane->Caption->text(), QString("rooms.slc: 2 levels"));

    Select(1);
    QCOMPARE(pane->Model().rowCount(), 0);
    QCOMPARE(pane->Caption->text(), QString("missing.slc cannot be read."));

    // Removing the entry shown, and Clear, take its pictures away.
    Select(0);
    Click("ToolButton3");
    QCOMPARE(pane->Model().rowCount(), 0);
}

// A level's width is that of its longest row, wherever that row stands.
void TestLevels::sizeUnderAPictureFromItsLongestRow() {
    TempFolder folder;
    const std::string path = Path(folder) + "/ragged.slc";
    WriteFile(path,
              "<LevelCollection><Level Id=\"a\"><L>####</L>\n<L>#@$.##</L>\n<L>###</L>"
              "</Level>\n<Level Id=\"b\"><L>#######</L>\n<L>#+#</L></Level>\n"
              "<Level Id=\"c\"><L>##</L>\n<L>#.@$#</L></Level>\n</LevelCollection>");
    Open({path});
    Select(0);
    QCOMPARE(Pane()->Model().rowCount(), 3);
    QCOMPARE(Pane()->Model().index(0).data().toString(), QString("1: 6 × 3"));
    QCOMPARE(Pane()->Model().index(1).data().toString(), QString("2: 7 × 2"));
    QCOMPARE(Pane()->Model().index(2).data().toString(), QString("3: 5 × 2"));
}

void TestLevels::viewerStepsThroughLevels() {
    TempFolder folder;
    const std::string path = Path(folder) + "/many.slc";
    WriteFile(path, Collection(30, 2));
    Open({path});
    Select(0);
    levelview::LevelPicturesPane* pane = Pane();
    QCOMPARE(pane->Model().rowCount(), 30);

    // Enter on a thumbnail shows that level large.
    pane->Thumbnails->setFocus();
    pane->Thumbnails->setCurrentIndex(pane->Model().index(4));
    QTest::keyClick(pane->Thumbnails, Qt::Key_Return);
    levelview::LevelViewer* viewer = pane->Viewer;
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->Level(), 4);
    auto* caption = viewer->findChild<QLabel*>("LevelViewerCaption");
    QCOMPARE(caption->text(), QString("Level 5 of 30 · 4 × 2"));

    const struct {
        Qt::Key key;
        int level;
    } steps[] = {
        {Qt::Key_Right, 5}, {Qt::Key_PageDown, 6}, {Qt::Key_Left, 5}, {Qt::Key_PageUp, 4},
        {Qt::Key_End, 29},  {Qt::Key_Right, 29},   {Qt::Key_Home, 0}, {Qt::Key_Left, 0},
    };
    for (const auto& step : steps) {
        QTest::keyClick(viewer, step.key);
        QCOMPARE(viewer->Level(), step.level);
        // The grid follows, so that closing the viewer returns to that level.
        QCOMPARE(pane->Thumbnails->currentIndex().row(), step.level);
    }
    QTest::keyClick(viewer, Qt::Key_Escape);
    QVERIFY(!viewer->isVisible());

    // A double click opens it too.
    const QRect item = pane->Thumbnails->visualRect(pane->Model().index(2));
    QTest::mouseClick(pane->Thumbnails->viewport(), Qt::LeftButton, {}, item.center());
    QTest::mouseDClick(pane->Thumbnails->viewport(), Qt::LeftButton, {}, item.center());
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->Level(), 2);
}

QTEST_MAIN(TestLevels)
#include "test_levels.moc"
