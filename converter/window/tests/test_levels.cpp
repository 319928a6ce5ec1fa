// The Files page's details and pictures: tiles drawn in their places, what
// each entry shows, Remove and reorder as Make sees them, the level
// pictures and viewer of the selected entry, and all of it while the
// collections are still being read.

#include <QAction>
#include <QDir>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QSignalSpy>
#include <QThreadPool>
#include <filesystem>
#include <latch>
#include <optional>

#include "caisson/report.h"
#include "fixture.h"
#include "levelview/FileListBox.h"
#include "levelview/LevelPainter.h"
#include "levelview/LevelPictures.h"
#include "painted.h"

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
    void undoAndRedoDecideTheFileNumbers_data();
    void undoAndRedoDecideTheFileNumbers();
    void undoAndRedoKeys();
    void notesInDetails();
    void captionTurnsSplitModeOn();
    void picturesOfTheSelectedEntry();
    void sizeUnderAPictureFromItsLongestRow();
    void viewerStepsThroughLevels();
    void entryShowsReadingThenItsDetails();
    void splitModeNumbersAfterAnEntryBeingRead();
    void removeAndClearWhileEntriesAreRead();
    void lateResultsForARemovedOrReAddedEntry();
    void makeWhileEntriesAreRead();
    void largeLevelPaintsNoMoreCellsThanPixels_data();
    void largeLevelPaintsNoMoreCellsThanPixels();
    void largeLevelPictureIsPaintedAhead();
    void namesShowTheirInvisibleCharacters();
};

namespace {

// Every tile kind, an unknown character, and floor outside the walls.
const levelview::LevelRows kEveryTile = {
    "  ####### ",
    "  #.$*@_# ",
    "  #+?-  # ",
    "  ####### ",
};
constexpr int kTile = 16;

// Clicks Open with paths and does not wait for them to be read.
void StartOpening(const std::vector<std::string>& paths) {
    vcl::seam::AnswerOpen(paths);
    Click("ToolButton1");
}

QString Details(int row) {
    return List()->model()->index(row, 0).data(FileListBox::DetailsRole).toString();
}

// The texts view paints for the item in row, in their order.
QStringList PaintedTexts(QAbstractItemView* view, int row) {
    QStringList texts;
    for (const painted::Text& text : painted::ItemTexts(view, row)) texts << text.text;
    return texts;
}

// The texts the Files list paints for the entry in row, in their order.
QStringList PaintedTexts(int row) {
    return PaintedTexts(List(), row);
}

// The file numbers the Files list paints, in list order ("" for an entry
// whose number is not known yet). The number is painted first, before the
// file's name; where the painted number is not the entry's NumberRole, the
// difference stands in its place.
QStringList Numbers() {
    QStringList numbers;
    for (int row = 0; row < List()->count(); ++row) {
        const QString role =
            List()->model()->index(row, 0).data(FileListBox::NumberRole).toString();
        const QString painted = role.isEmpty() ? QString() : PaintedTexts(row).value(0);
        numbers << (painted == role ? role : "painted " + painted + " for " + role);
    }
    return numbers;
}

bool HasColour(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).name() == colour.name()) return true;
    return false;
}

// A level of rows × columns tiles walled round: its left half wall, its
// right half floor.
std::vector<std::string> HalfWallLevel(std::size_t columns, std::size_t rows) {
    std::vector<std::string> level(rows, std::string(columns, ' '));
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            if (r == 0 || r + 1 == rows || c + 1 == columns || c < columns / 2) level[r][c] = '#';
        }
    }
    return level;
}

std::string CollectionOf(const std::vector<std::vector<std::string>>& levels) {
    std::string text = "<LevelCollection>\n";
    for (const auto& level : levels) {
        text += "<Level Id=\"x\">\n";
        for (const std::string& row : level) text += "<L>" + row + "</L>\n";
        text += "</Level>\n";
    }
    return text + "</LevelCollection>\n";
}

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
    QCOMPARE(caisson::LayOutPicture(10, 4, {0, 0, 10 * kTile, 4 * kTile, scale}).tile,
             qreal(kTile));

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
                                << true  << "fits · 3 levels · 2.0 KB · unknown characters" << "Make writes";
    QTest::newRow("oversize")   << Padded(Collection(600, 2), 65537)
                                << true  << "oversize · 600 levels · 64.0 KB · unknown characters" << "Longer than 65,536 bytes";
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
                     "(Options menu) would convert it. <a href=\"split\">Turn it on</a>"));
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
    // As painted: the number, the name, then the fit.
    const QStringList painted = PaintedTexts(0);
    QVERIFY2(painted.size() > 2, qPrintable(painted.join('|')));
    QCOMPARE(painted.mid(0, 3),
             (QStringList{Numbers().value(0), "c.slc", details.section(" · ", 0, 0)}));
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
    auto numbers = [] { return Numbers(); };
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
                                 "menu) would convert it in 2 parts. <a href=\"split\">Turn it "
                                 "on</a>"),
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

// Each edit of the list, undone and redone, through its action; the entry
// in front is the one Make numbers crates00.
void TestLevels::undoAndRedoDecideTheFileNumbers_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("after");  // the entries' names after the edit
    // clang-format off
    QTest::newRow("remove")    << "RemoveEntry"   << 0 << "bc";
    QTest::newRow("clear")     << "ToolButton3"   << 1 << "";
    QTest::newRow("move up")   << "MoveEntryUp"   << 1 << "bac";
    QTest::newRow("move down") << "MoveEntryDown" << 0 << "bac";
    QTest::newRow("drag")      << "drag"          << 2 << "cab";
    QTest::newRow("drag down") << "drag down"     << 0 << "bac";
    QTest::newRow("add")       << "ToolButton1"   << 0 << "abcd";
    // clang-format on
}

void TestLevels::undoAndRedoDecideTheFileNumbers() {
    QFETCH(QString, edit);
    QFETCH(int, current);
    QFETCH(QString, after);
    TempFolder source, destination;
    auto path = [&source](QChar name) {
        return Path(source) + "/" + QString(name).toStdString() + ".slc";
    };
    for (QChar name : QString("abcd"))
        WriteFile(path(name), Collection(name.unicode() - 'a' + 1, 1));
    Open({path('a'), path('b'), path('c')});
    auto names = [] {
        QString shown;
        for (int row = 0; row < List()->count(); ++row) {
            shown += QString::fromStdString(caisson::ExtractFileName(List()->Path(row))).at(0);
            // A number out of list order shows as a mark that no expected
            // text holds.
            if (List()->model()->index(row, 0).data(FileListBox::NumberRole).toString() !=
                QString::asprintf("%02d", row))
                shown += '!';
        }
        return shown;
    };
    // What Make writes as crates00: the first entry's levels.
    auto crates00 = [&destination](const QString& listed) {
        vcl::seam::AnswerFolder(Path(destination));
        if (std::filesystem::exists(Path(destination) + "/crates00.txt"))
            vcl::seam::AnswerChoice(0);  // removes the files of the run before
        Click("ToolButton6");
        if (listed.isEmpty()) {
            vcl::seam::TakeRequests();
            return;
        }
        QCOMPARE(ReadFile(Path(destination) + "/crates00.txt"),
                 LevelText(listed.at(0).unicode() - 'a' + 1, 1));
    };

    Form1->ListBox1->setCurrentRow(current);
    if (edit.startsWith("drag")) {
        // What the list's drop does with the dragged entry, the current one:
        // up to the top, or down to just before the last.
        List()->model()->moveRow(QModelIndex(), current, QModelIndex(), edit == "drag" ? 0 : 2);
    } else if (edit.startsWith("ToolButton")) {
        if (edit == "ToolButton1") vcl::seam::AnswerOpen({path('d')});
        Click(qPrintable(edit));
    } else {
        Form1->ListBox1->findChild<QAction*>(edit)->trigger();
    }
    QCOMPARE(names(), after);
    QVERIFY(Form1->Undo1->isEnabled() && !Form1->Redo1->isEnabled());

    Form1->Undo1->trigger();
    QCOMPARE(names(), QString("abc"));
    crates00("abc");
    QVERIFY(Form1->Redo1->isEnabled());
    Form1->Redo1->trigger();
    QCOMPARE(names(), after);
    if (!after.isEmpty()) crates00(after);
    Form1->Undo1->trigger();
    QCOMPARE(names(), QString("abc"));
    // The first Open is an edit too.
    Form1->Undo1->trigger();
    QCOMPARE(names(), QString());
    QVERIFY(!Form1->Undo1->isEnabled());
}

// Ctrl+Z and Ctrl+Shift+Z from the list; in a memo they are the memo's.
void TestLevels::undoAndRedoKeys() {
    TempFolder source;
    const std::string a = Path(source) + "/a.slc", b = Path(source) + "/b.slc";
    WriteFile(a, Collection(1, 1));
    WriteFile(b, Collection(2, 1));
    Open({a, b});
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    Form1->ListBox1->setFocus();
    Form1->ListBox1->setCurrentRow(0);
    QTest::keyClick(Form1->ListBox1, Qt::Key_Delete);
    QCOMPARE(List()->Path(0), b);
    QCOMPARE(Form1->Undo1->text(), QString("&Undo Remove a.slc"));
    QCOMPARE(Form1->Redo1->text(), QString("&Redo"));
    QTest::keySequence(Form1, QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(List()->count(), 2);
    QCOMPARE(List()->Path(0), a);
    QCOMPARE(Form1->Undo1->text(), QString("&Undo Add 2 collections"));
    QCOMPARE(Form1->Redo1->text(), QString("&Redo Remove a.slc"));
    QCOMPARE(Form1->ListBox1->currentRow(), 0);
    QTest::keySequence(Form1, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QCOMPARE(List()->count(), 1);

    Form1->PageControl1->setCurrentWidget(Form1->TabSheet2);
    Form1->Memo1->setFocus();
    QTest::keyClicks(Form1->Memo1, "x");
    QTest::keyClick(Form1->Memo1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Form1->Memo1->toPlainText(), QString());
    QCOMPARE(List()->count(), 1);
}

// A collection listed twice and one with characters the game does not know
// say so in their details and their tooltips; the others say nothing.
void TestLevels::notesInDetails() {
    TempFolder folder;
    const std::string twice = Path(folder) + "/twice.slc", odd = Path(folder) + "/odd.slc";
    const std::string plain = Path(folder) + "/plain.slc";
    const std::string level = "<Level Id=\"1\"><L>#####</L><L>#@$.#</L><L>#####</L></Level>\n";
    WriteFile(twice, "<LevelCollection>" + level + "</LevelCollection>");
    WriteFile(plain, "<LevelCollection>" + level + "</LevelCollection>");
    WriteFile(odd, "<LevelCollection>" + level +
                       "<Level Id=\"2\"><L>#Xy#</L><L>#\xE9#</L></Level>\n" + "</LevelCollection>");
    Open({twice, odd, twice, plain});
    auto details = [](int row) {
        return List()->model()->index(row, 0).data(FileListBox::DetailsRole).toString();
    };
    auto tip = [](int row) {
        return List()->model()->index(row, 0).data(Qt::ToolTipRole).toString();
    };
    QCOMPARE(
        details(0),
        QString("fits · 1 level · %1 bytes · listed twice").arg(std::filesystem::file_size(twice)));
    QCOMPARE(details(2), details(0));
    QVERIFY2(tip(2).endsWith("\nListed twice: Make converts it each time."), qPrintable(tip(2)));
    QVERIFY2(details(1).endsWith(" · unknown characters"), qPrintable(details(1)));
    QVERIFY2(tip(1).endsWith("\n3 characters the game does not know, the first \u201cX\u201d in "
                             "level 2."),
             qPrintable(tip(1)));
    QVERIFY2(!details(3).contains("twice") && !details(3).contains("unknown"),
             qPrintable(details(3)));

    // Once one of the two goes, the other is no longer listed twice.
    Form1->ListBox1->setCurrentRow(2);
    List()->RemoveEntry->trigger();
    QVERIFY2(!details(0).contains("twice"), qPrintable(details(0)));
}

// The caption's offer turns split mode on; the caption then says what the
// entry gives in split mode.
void TestLevels::captionTurnsSplitModeOn() {
    TempFolder folder;
    const std::string big = Path(folder) + "/big.slc";
    WriteFile(big, Collection(3000, 4));
    Open({big});
    Select(0);
    QCOMPARE(Pane()->Caption->textFormat(), Qt::RichText);
    QVERIFY(!Form1->SplitLargeCollections1->isChecked());
    emit Pane()->Caption->linkActivated("split");
    QVERIFY(Form1->SplitLargeCollections1->isChecked());
    QCOMPARE(Pane()->Caption->text(), QString("big.slc: 3,000 levels"));
    QCOMPARE(Pane()->Caption->textFormat(), Qt::PlainText);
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
    // As painted under the pictures: the level's number, then its size.
    QCOMPARE(PaintedTexts(Pane()->Thumbnails, 0), (QStringList{"1", "6 × 3"}));
    QCOMPARE(PaintedTexts(Pane()->Thumbnails, 1), (QStringList{"2", "7 × 2"}));
    QCOMPARE(PaintedTexts(Pane()->Thumbnails, 2), (QStringList{"3", "5 × 2"}));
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

// Nothing read on the thread pool comes in before the window's thread takes
// its events again: right after Open every entry says "reading…".
void TestLevels::entryShowsReadingThenItsDetails() {
    TempFolder folder;
    const std::string path = Path(folder) + "/c.slc";
    WriteFile(path, Collection(3, 2));
    StartOpening({path});
    QSignalSpy read(List(), &FileListBox::EntryRead);
    const QModelIndex entry = List()->model()->index(0, 0);
    QVERIFY(List()->Reading(0));
    QCOMPARE(Details(0), QString("reading…"));
    QCOMPARE(entry.data(FileListBox::NumberRole).toString(), QString("00"));
    QCOMPARE(entry.data(Qt::ToolTipRole).toString(), QString::fromStdString(path) + "\nreading…");

    QTRY_VERIFY2(Details(0).startsWith("fits · 3 levels · "), qPrintable(Details(0)));
    QVERIFY(!read.isEmpty());
    QCOMPARE(read.first().at(0).toInt(), 0);
    QVERIFY(!List()->Reading());
    QVERIFY(entry.data(Qt::ToolTipRole).toString().contains("Make writes"));

    // The pictures of the selected entry too.
    StartOpening({path});
    Form1->ListBox1->setCurrentRow(1);
    QVERIFY(Pane()->Reading());
    QCOMPARE(Pane()->Caption->text(), QString("c.slc: reading…"));
    QCOMPARE(Pane()->Model().rowCount(), 0);
    QTRY_COMPARE(Pane()->Caption->text(), QString("c.slc: 3 levels"));
    QCOMPARE(Pane()->Model().rowCount(), 3);

    // Enter on an entry being read shows its first level once it is read.
    Click("ToolButton3");
    StartOpening({path, path});
    Form1->ListBox1->setCurrentRow(1);
    emit Form1->ListBox1->activated(Form1->ListBox1->currentIndex());
    QVERIFY(!Pane()->Viewer->isVisible());
    QTRY_VERIFY(Pane()->Viewer->isVisible());
    QCOMPARE(Pane()->Viewer->Level(), 0);
    Pane()->Viewer->close();
}

// Without split mode every entry takes one file number, read or not; in
// split mode the numbers after an entry being read wait for it.
void TestLevels::splitModeNumbersAfterAnEntryBeingRead() {
    TempFolder folder;
    const std::string small = Path(folder) + "/small.slc";
    const std::string big = Path(folder) + "/big.slc";  // two parts in split mode
    WriteFile(small, Collection(2, 2));
    WriteFile(big, Collection(3000, 4));

    StartOpening({small, big, small});
    QCOMPARE(Numbers(), (QStringList{"00", "01", "02"}));
    WaitUntilRead();
    QCOMPARE(Numbers(), (QStringList{"00", "01", "02"}));

    Click("ToolButton3");
    Form1->SplitLargeCollections1->trigger();
    StartOpening({small, big, small});
    QCOMPARE(Numbers(), (QStringList{"00", "", ""}));
    QCOMPARE(Details(1), QString("reading…"));
    WaitUntilRead();
    QCOMPARE(Numbers(), (QStringList{"00", "01-02", "03"}));
    QVERIFY2(Details(1).startsWith("fits in 2 parts"), qPrintable(Details(1)));
}

// What was being read for an entry removed, or for a list cleared, never
// lands on another entry or in the pictures.
void TestLevels::removeAndClearWhileEntriesAreRead() {
    TempFolder folder;
    const std::string big = Path(folder) + "/big.slc";
    const std::string small = Path(folder) + "/small.slc";
    WriteFile(big, Collection(900, 2));
    WriteFile(small, Collection(2, 2));

    StartOpening({big, small, big});
    Form1->ListBox1->setCurrentRow(0);  // its pictures are being read as well
    List()->RemoveEntry->trigger();     // small big
    QCOMPARE(List()->count(), 2);
    QCOMPARE(Form1->ListBox1->currentRow(), 0);
    WaitUntilRead();
    QVERIFY2(Details(0).startsWith("fits · 2 levels"), qPrintable(Details(0)));
    QVERIFY2(Details(1).startsWith("oversize · 900 levels"), qPrintable(Details(1)));
    QCOMPARE(Pane()->Model().rowCount(), 2);
    QCOMPARE(Pane()->Caption->text(), QString("small.slc: 2 levels"));

    // The same path twice: the entries are told apart, not by their path.
    Click("ToolButton3");
    StartOpening({small, small});
    Form1->ListBox1->setCurrentRow(1);
    List()->RemoveEntry->trigger();
    QCOMPARE(List()->count(), 1);
    WaitUntilRead();
    QVERIFY2(Details(0).startsWith("fits · 2 levels"), qPrintable(Details(0)));

    Click("ToolButton3");
    StartOpening({big, small});
    Form1->ListBox1->setCurrentRow(0);
    Click("ToolButton3");
    QVERIFY(!List()->Reading());
    QVERIFY(!Pane()->Reading());
    // What was under way ends, and what it sends the window's thread is
    // taken, unheard.
    levelview::ReadingPool().waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(List()->count(), 0);
    QCOMPARE(Pane()->Model().rowCount(), 0);
    QCOMPARE(Pane()->Caption->text(), QString("Select a collection to see its levels."));
}

namespace {

// Keeps every thread of the window's reading pool busy until released: what
// is read from then on waits.
class PoolHeld {
  public:
    PoolHeld() : threads_(levelview::ReadingPool().maxThreadCount()), started_(threads_) {
        for (std::ptrdiff_t i = 0; i < threads_; ++i)
            levelview::ReadingPool().start([this] {
                started_.count_down();
                released_.wait();
            });
        started_.wait();
    }
    ~PoolHeld() {
        released_.count_down();
        levelview::ReadingPool().waitForDone();
    }
    PoolHeld(const PoolHeld&) = delete;
    PoolHeld& operator=(const PoolHeld&) = delete;

  private:
    std::ptrdiff_t threads_;
    std::latch started_;
    std::latch released_{1};
};

}  // namespace

// Readings that have ended, their results not yet taken by the window's
// thread, when their entry is removed (and put back by Undo): the late
// results are dropped, the entry and the pictures wait for what is read
// anew, and show that.
void TestLevels::lateResultsForARemovedOrReAddedEntry() {
    TempFolder folder;
    const std::string a = Path(folder) + "/a.slc", b = Path(folder) + "/b.slc";
    WriteFile(a, Collection(3, 2));
    WriteFile(b, Collection(2, 2));
    for (const bool putBack : {false, true}) {
        Click("ToolButton3");
        StartOpening({a, b});
        Form1->ListBox1->setCurrentRow(0);
        levelview::ReadingPool().waitForDone();  // read: three levels
        WriteFile(a, Collection(putBack ? 4 : 3, 2));
        std::optional<PoolHeld> held(std::in_place);
        List()->RemoveEntry->trigger();
        if (putBack) Form1->Undo1->trigger();
        const std::string shown = putBack ? a : b;
        QCOMPARE(List()->Path(0), shown);
        QCOMPARE(Form1->ListBox1->currentRow(), 0);
        // The late results, done before the change, come in now.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QString name = QString::fromStdString(caisson::ExtractFileName(shown));
        QCOMPARE(Pane()->Caption->text(), name + ": reading…");
        QVERIFY(Pane()->Reading());
        QCOMPARE(Pane()->Model().rowCount(), 0);
        if (putBack) {
            QCOMPARE(Details(0), QString("reading…"));
            QVERIFY(List()->Reading());
        }
        held.reset();
        const int levels = putBack ? 4 : 2;
        QTRY_COMPARE(Pane()->Caption->text(), name + QString(": %1 levels").arg(levels));
        QCOMPARE(Pane()->Model().rowCount(), levels);
        QTRY_VERIFY2(Details(0).startsWith(QString("fits · %1 levels").arg(levels)),
                     qPrintable(Details(0)));
    }
}

// Make reads the collections itself: it is right, in both modes, while the
// list still reads them.
void TestLevels::makeWhileEntriesAreRead() {
    TempFolder source, destination;
    const std::string big = Path(source) + "/big.slc";  // two parts in split mode
    const std::string one = Path(source) + "/one.slc";
    WriteFile(big, Collection(3000, 4));
    WriteFile(one, Collection(1, 1));
    const std::string out = Path(destination);

    StartOpening({big, one});
    QVERIFY(List()->Reading());
    vcl::seam::AnswerFolder(out);
    Click("ToolButton6");
    QCOMPARE(ReadFile(out + "/crates01.txt"), LevelText(1, 1));
    QVERIFY2(Form1->Memo1->toPlainText().startsWith(
                 "FileNum : 00 - Levels : 000 - FileName : big.slc - SKIPPED (OVERSIZE)\n"
                 "FileNum : 01 - Levels : 001 - FileName : one.slc\n"),
             qPrintable(Form1->Memo1->toPlainText()));

    Click("ToolButton3");
    Form1->SplitLargeCollections1->trigger();
    StartOpening({big, one});
    QVERIFY(List()->Reading());
    vcl::seam::AnswerFolder(out);
    Click("ToolButton6");
    QCOMPARE(ReadFile(out + "/crates02.txt"), LevelText(1, 1));
    const QStringList report = Form1->Memo1->toPlainText().split('\n');
    QVERIFY2(report.size() > 3 && report[0].startsWith("FileNum : 00 - ") &&
                 report[0].endsWith("big.slc - PART 1/2") &&
                 report[1].startsWith("FileNum : 01 - ") &&
                 report[1].endsWith("big.slc - PART 2/2") &&
                 report[2] == "FileNum : 02 - Levels : 001 - FileName : one.slc",
             qPrintable(report.join('\n')));
    WaitUntilRead();
    QCOMPARE(Numbers(), (QStringList{"00-01", "02"}));
}

void TestLevels::largeLevelPaintsNoMoreCellsThanPixels_data() {
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<qreal>("scale");
    QTest::newRow("2048 × 2048") << 2048 << 2048 << 1.0;
    QTest::newRow("2048 × 2048, scale 2") << 2048 << 2048 << 2.0;
    QTest::newRow("4000 × 10") << 4000 << 10 << 1.0;
    QTest::newRow("129 × 97") << 129 << 97 << 1.0;
}

// A thumbnail of 128 × 96: one painted cell stands for a block of tiles,
// and shows the kind that covers most of it.
void TestLevels::largeLevelPaintsNoMoreCellsThanPixels() {
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(qreal, scale);
    const std::vector<std::string> level =
        HalfWallLevel(static_cast<std::size_t>(columns), static_cast<std::size_t>(rows));
    const levelview::LevelRows levelRows(level.begin(), level.end());
    const QSize size(128, 96);
    QImage image(size * scale, QImage::Format_ARGB32);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    std::size_t cells = 0;
    {
        QPainter painter(&image);
        cells = levelview::PaintLevel(painter, QRectF(QPointF(0, 0), QSizeF(size)), levelRows,
                                      static_cast<std::size_t>(columns));
    }
    const auto pixels = static_cast<std::size_t>(image.width() * image.height());
    QVERIFY2(cells > 0 && cells <= pixels, qPrintable(QString("%1 cells").arg(cells)));

    // Wall on the left, floor on the right, along the middle row of what
    // was painted; the picture for the thread pool is the same.
    QRect painted;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) != Qt::white) painted |= QRect(x, y, 1, 1);
    QVERIFY(!painted.isEmpty());
    const QPoint wall(painted.left() + painted.width() / 4, painted.center().y());
    const QPoint floor(painted.left() + painted.width() * 3 / 4, painted.center().y());
    QCOMPARE(QColor(image.pixel(wall)).name(), levelview::TileColour::Wall.name());
    QCOMPARE(QColor(image.pixel(floor)).name(), levelview::TileColour::Floor.name());
    const QImage picture =
        levelview::LevelPicture(levelRows, static_cast<std::size_t>(columns), size, scale);
    QCOMPARE(picture.size(), image.size());
    QCOMPARE(QColor(picture.pixel(wall)).name(), levelview::TileColour::Wall.name());
    QCOMPARE(QColor(picture.pixel(floor)).name(), levelview::TileColour::Floor.name());
}

// A level too large to paint at once: its thumbnail is a placeholder until
// its picture, painted on the thread pool, comes in.
void TestLevels::largeLevelPictureIsPaintedAhead() {
    TempFolder folder;
    const std::string path = Path(folder) + "/large.slc";
    WriteFile(path, CollectionOf({HalfWallLevel(300, 300), {"@$."}}));
    Open({path});
    Select(0);
    const levelview::LevelListModel& model = Pane()->Model();
    QCOMPARE(model.rowCount(), 2);
    QVERIFY(levelview::LevelPictureCache::PaintedAhead(model.Levels(), 0));
    QVERIFY(!levelview::LevelPictureCache::PaintedAhead(model.Levels(), 1));

    // Asked for at a size not shown yet: painted on the thread pool.
    levelview::LevelPictureCache& pictures = model.Pictures();
    const QSize size(64, 48);
    QVERIFY(!pictures.Picture(0, size, 1));
    QVERIFY(pictures.Painting());
    QTRY_VERIFY(pictures.Picture(0, size, 1));
    QCOMPARE(pictures.Picture(0, size, 1)->size(), size);
    QVERIFY(HasColour(*pictures.Picture(0, size, 1), levelview::TileColour::Wall));
    // The thumbnails show it once it is painted at theirs.
    QTRY_VERIFY(!pictures.Painting());
    QWidget* grid = Pane()->Thumbnails->viewport();
    grid->repaint();
    QTRY_VERIFY(!pictures.Painting());
    QVERIFY(HasColour(grid->grab().toImage(), levelview::TileColour::Wall));
}

// A right-to-left override makes "a<RLO>slc.txt.slc" read "acls.txt.cls".
// Wherever the window shows the name, it shows the override as an escape;
// the saved report keeps the name's bytes.
void TestLevels::namesShowTheirInvisibleCharacters() {
    const std::string rlo = "\xE2\x80\xAE";
    const QString shown = "a\\u202Eslc.txt.slc";
    TempFolder folder;
    const std::string out = Path(folder) + "/out" + rlo;
    const std::string path = Path(folder) + "/a" + rlo + "slc.txt.slc";
    QVERIFY(std::filesystem::create_directory(out));
    WriteFile(path, Collection(3, 2));
    Open({path});
    const auto hides = [](const QString& text) { return text.contains(QChar(0x202E)); };

    const QStringList painted = PaintedTexts(0);
    QVERIFY2(painted.contains(shown), qPrintable(painted.join(" | ")));
    const QString tip = List()->model()->index(0, 0).data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.startsWith(vcl::DisplayText(Path(folder)) + "/" + shown) && !hides(tip),
             qPrintable(tip));

    Select(0);
    QVERIFY2(Pane()->Caption->text().startsWith(shown + ": 3 levels"),
             qPrintable(Pane()->Caption->text()));
    QVERIFY(!hides(Pane()->Caption->toolTip()));
    Pane()->Thumbnails->setCurrentIndex(Pane()->Model().index(1));
    QTest::keyClick(Pane()->Thumbnails, Qt::Key_Return);
    QCOMPARE(Pane()->Viewer->windowTitle(), shown + " · level 2");
    QTest::keyClick(Pane()->Viewer, Qt::Key_Escape);

    vcl::seam::AnswerFolder(out);
    Click("ToolButton6");
    const QString report = Form1->Memo1->toPlainText();
    QVERIFY2(report.startsWith("FileNum : 00 - Levels : 003 - FileName : " + shown + "\n"),
             qPrintable(report));
    const QString summary = Form1->SummaryText1->text();
    QVERIFY2(summary.contains("out\\u202E") && !hides(summary), qPrintable(summary));

    // Saved under a name forced to .txt that exists: the question names it.
    const std::string saved = Path(folder) + "/report" + rlo;
    WriteFile(saved + ".txt", "old");
    vcl::seam::TakeRequests();
    vcl::seam::AnswerSave(saved);
    vcl::seam::AnswerQuestion(true);
    Click("ToolButton5");
    const auto requests = vcl::seam::TakeRequests();
    QCOMPARE(requests.size(), std::size_t{2});
    QCOMPARE(requests[1].kind, vcl::seam::Kind::Question);
    QVERIFY2(
        requests[1].text.contains("/report\\u202E.txt already exists.") && !hides(requests[1].text),
        qPrintable(requests[1].text));
    QCOMPARE(ReadFile(saved + ".txt"), caisson::ReportLine(0, 3, "a" + rlo + "slc.txt.slc") +
                                           "\r\n" + caisson::TotalLine(3) + "\r\n");
}

QTEST_MAIN(TestLevels)
#include "test_levels.moc"
