// The windows on a small screen at a scale factor of 2 (1280 × 800 pixels,
// 640 × 400 in the window's units: smaller than the main window's design
// size), as the test's environment sets it up: every window lies whole
// within the screen's available area, and the Files page shares what room
// there is between the list and the pictures.

#include <QScreen>
#include <QSplitter>
#include <QTimer>

#include "fixture.h"
#include "levelview/FileListBox.h"
#include "levelview/LevelPictures.h"
#include "placement.h"

using namespace fixture;

class TestScreen : public QObject {
    Q_OBJECT
  private slots:
    void init() { CreateForms(); }
    void cleanup() { DestroyForms(); }

    void screenAsSetUp();
    void mainWindowWithin();
    void viewerWithin();
    void aboutBoxWithin();
    void listRoomForNames();
    void enterViewsFirstLevel();
};

namespace {

QRect Available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

void VerifyWithin(const QWidget* window) {
    const QRect outer = placement::OuterRectOf(window);
    QVERIFY2(Available().contains(outer), qPrintable(QString("%1: %2,%3 %4x%5")
                                                         .arg(window->objectName())
                                                         .arg(outer.x())
                                                         .arg(outer.y())
                                                         .arg(outer.width())
                                                         .arg(outer.height())));
}

}  // namespace

void TestScreen::screenAsSetUp() {
    QCOMPARE(QGuiApplication::screens().size(), 1);
    QCOMPARE(Available(), QRect(0, 0, 640, 400));
    QCOMPARE(Form1->devicePixelRatio(), 2.0);
}

// Cut to the screen, even where its parts would rather be larger.
void TestScreen::mainWindowWithin() {
    VerifyWithin(Form1);
    QCOMPARE(placement::OuterRectOf(Form1).size(), Available().size());
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet2);
    QTest::qWait(50);
    VerifyWithin(Form1);
}

void TestScreen::viewerWithin() {
    TempFolder folder;
    WriteFile(Path(folder) + "/one.slc", Collection(3, 12));
    Open({Path(folder) + "/one.slc"});
    Form1->ListBox1->setCurrentRow(0);
    auto* pane = Form1->findChild<levelview::LevelPicturesPane*>();
    QVERIFY(pane);
    pane->ViewCurrentLevel();
    QVERIFY(QTest::qWaitForWindowExposed(pane->Viewer));
    VerifyWithin(pane->Viewer);
    pane->Viewer->close();
}

void TestScreen::aboutBoxWithin() {
    QRect outer;
    QTimer::singleShot(0, AboutBox, [&outer] {
        outer = placement::OuterRectOf(AboutBox);
        AboutBox->close();
    });
    Form1->About1->trigger();
    QVERIFY(Available().contains(outer));
}

// The list is as wide as its names and details need, from its design width
// up to half the page; the number and the fit of each entry always show.
void TestScreen::listRoomForNames() {
    auto* list = List();
    auto* splitter = Form1->findChild<QSplitter*>("FilesSplitter");
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    QCOMPARE(list->width(), 250);  // the design width, while the list is empty

    TempFolder folder;
    const std::string shortName = Path(folder) + "/a.slc";
    const std::string longName =
        Path(folder) + "/" + std::string(60, 'x') + " the longest name of all.slc";
    // One level of squares the game knows: no notes in the details.
    const std::string level =
        "<SokobanLevels>\r\n<LevelCollection>\r\n<Level>\r\n<L>#####</L>\r\n"
        "<L>#@$.#</L>\r\n<L>#####</L>\r\n</Level>\r\n</LevelCollection>\r\n</SokobanLevels>\r\n";
    WriteFile(shortName, level);
    WriteFile(longName, level);
    Open({shortName});
    QVERIFY(list->WidthNeeded() < 250);
    QCOMPARE(list->width(), 250);
    Open({longName});
    QVERIFY(list->WidthNeeded() > total / 2);
    QTRY_COMPARE(list->width(), total / 2);
    QVERIFY(list->minimumSizeHint().width() <= list->width());

    // Once the user has moved the divider, it stays where it was put.
    splitter->setSizes({200, total - 200});
    emit splitter->splitterMoved(200, 1);
    Open({shortName});
    QCOMPARE(list->width(), 200);
}

// Enter on an entry opens its first level large.
void TestScreen::enterViewsFirstLevel() {
    TempFolder folder;
    WriteFile(Path(folder) + "/one.slc", Collection(2, 1));
    WriteFile(Path(folder) + "/two.slc", Collection(5, 3));
    Open({Path(folder) + "/one.slc", Path(folder) + "/two.slc"});
    auto* pane = Form1->findChild<levelview::LevelPicturesPane*>();
    Select(1);
    pane->Thumbnails->setCurrentIndex(pane->Thumbnails->model()->index(3, 0));
    Form1->ListBox1->setFocus();
    QTest::keyClick(Form1->ListBox1, Qt::Key_Return);
    QVERIFY(pane->Viewer->isVisible());
    QCOMPARE(pane->Viewer->Level(), 0);
    QCOMPARE(pane->Model().rowCount(), 5);
    pane->Viewer->close();
}

QTEST_MAIN(TestScreen)
#include "test_screen.moc"
