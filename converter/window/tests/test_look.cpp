// How the window shows what it holds: names and values whole enough to tell
// apart, the list's share of the page, a clean list after scrolling, where
// the focus goes, the page keys, the level viewer's place, where Open
// starts, and the contrast of every text.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QWheelEvent>
#include <cmath>
#include <filesystem>

#include "fixture.h"
#include "painted.h"
#include "placement.h"
#include "summary.h"

using namespace fixture;
using levelview::FileListBox;

class TestLook : public QObject {
    Q_OBJECT
  private slots:
    void init() { CreateForms(); }
    void cleanup() {
        QApplication::setPalette(QApplication::style()->standardPalette());
        DestroyForms();
    }

    void namesThatBeginAlikeStayApart();
    void detailsShowWholeValues();
    void listWidensWithTheWindowAndKeepsItsDivider();
    void scrollingLeavesNoFocusLines();
    void summaryHasTheFocusAfterMake();
    void pageKeysFromAnywhere_data();
    void pageKeysFromAnywhere();
    void viewerCentredOnTheWindow();
    void openStartsWhereTheCollectionsAre();
    void everyTextContrasts_data();
    void everyTextContrasts();
};

namespace {

QSplitter* Splitter() {
    return Form1->findChild<QSplitter*>("FilesSplitter");
}

// The list's width: the divider put at width.
void SetListWidth(int width) {
    const QList<int> sizes = Splitter()->sizes();
    Splitter()->setSizes({width, sizes.value(0) + sizes.value(1) - width});
}

// The texts painted for the entry in row, in their order.
QStringList Texts(int row) {
    QStringList texts;
    for (const painted::Text& text : painted::ItemTexts(List(), row)) texts << text.text;
    return texts;
}

// Shows Form1 and waits until it has the keyboard.
bool Activate() {
    Form1->show();
    Form1->activateWindow();
    return QTest::qWaitForWindowActive(Form1);
}

}  // namespace

// Names cut at their end look the same when they differ only there.
void TestLook::namesThatBeginAlikeStayApart() {
    TempFolder folder;
    const std::string prefix = "Sokoban collections of the old masters, volume ";
    std::vector<std::string> paths;
    for (const char* tail : {"one.slc", "two.slc"}) {
        paths.push_back(Path(folder) + "/" + prefix + tail);
        WriteFile(paths.back(), Collection(2, 2));
    }
    Open(paths);
    SetListWidth(List()->minimumSizeHint().width());
    const QString first = Texts(0).value(1);
    const QString second = Texts(1).value(1);
    QVERIFY2(first.contains(QChar(0x2026)), qPrintable(first));  // cut to fit
    QVERIFY2(first.startsWith("Sok") && first.endsWith("one.slc"), qPrintable(first));
    QVERIFY2(second.startsWith("Sok") && second.endsWith("two.slc"), qPrintable(second));
}

// However narrow the list, each value of the details line shows whole or
// not at all ("…" stands for those left out), and the fit always shows.
void TestLook::detailsShowWholeValues() {
    TempFolder folder;
    const std::string path = Path(folder) + "/levels.slc";
    WriteFile(path, Collection(3, 2));  // digits: unknown characters
    Open({path, path});                 // listed twice
    const QString details = Form1->ListBox1->item(0)->data(FileListBox::DetailsRole).toString();
    const QStringList values = details.split(" · ");
    QVERIFY2(values.size() >= 5, qPrintable(details));  // fit, levels, size, two notes

    int narrowest = List()->minimumSizeHint().width();
    for (int width = List()->WidthNeeded() + 10; width >= narrowest; width -= 3) {
        SetListWidth(width);
        QCOMPARE(List()->width(), width);
        const QStringList texts = Texts(0).mid(2);  // after the number and the name
        QVERIFY(!texts.isEmpty());
        QCOMPARE(texts.front(), values.front());
        for (const QString& text : texts.mid(1)) {
            const QString value = text.trimmed().remove(QRegularExpression("^·\\s*"));
            QVERIFY2(value == QString(QChar(0x2026)) || values.contains(value),
                     qPrintable(QString("%1 px: \"%2\" of %3").arg(width).arg(text, details)));
        }
    }
}

// The list takes its share of a wider window; the divider the user moves
// keeps the list's share, in this window and the next.
void TestLook::listWidensWithTheWindowAndKeepsItsDivider() {
    TempFolder folder;
    const std::string path =
        Path(folder) + "/" + std::string(50, 'x') + " a collection with a long name.slc";
    WriteFile(path, Collection(2, 2));
    Open({path});
    QVERIFY(Activate());
    const auto page = [] {
        const QList<int> sizes = Splitter()->sizes();
        return sizes.value(0) + sizes.value(1);
    };
    const auto share = [&page] { return static_cast<double>(List()->width()) / page(); };
    const double designShare = 250.0 / 680;
    Form1->resize(1300, 700);
    QTRY_COMPARE(page() > 1200, true);
    QVERIFY2(share() >= designShare - 0.01,
             qPrintable(QString("%1 of %2 px").arg(List()->width()).arg(page())));
    QVERIFY2(List()->width() >= std::min(List()->WidthNeeded(), page() / 2),
             qPrintable(QString("%1 of %2 px").arg(List()->width()).arg(page())));

    // The user drags the divider to about 60 % of the page.
    QSplitterHandle* handle = Splitter()->handle(1);
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    const int by = page() * 6 / 10 - List()->width();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(by / 2, 0));
    QTest::mouseMove(handle, grip + QPoint(by, 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(by, 0));
    const double dragged = share();
    QVERIFY2(dragged > 0.55, qPrintable(QString::number(dragged)));

    Form1->resize(900, 600);
    QTRY_COMPARE(page() < 900, true);
    QVERIFY2(std::abs(share() - dragged) < 0.01, qPrintable(QString::number(share())));

    // The next window, wide again.
    DestroyForms();
    CreateForms();
    Form1->resize(1300, 700);
    QTRY_COMPARE(page() > 1200, true);
    QVERIFY2(std::abs(share() - dragged) < 0.01, qPrintable(QString::number(share())));
}

// The focused list is framed; scrolling moves what is painted, and the
// frame must not move with it. What is on the screen after wheel turns is
// what the list paints afresh.
void TestLook::scrollingLeavesNoFocusLines() {
    TempFolder folder;
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) {
        paths.push_back(caisson::Format("%s/c%02d.slc", Path(folder).c_str(), i));
        WriteFile(paths.back(), Collection(1, 1));
    }
    Open(paths);
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QVERIFY(Activate());
    Form1->ListBox1->setFocus();
    Form1->ListBox1->setCurrentRow(0);
    QTRY_VERIFY(Form1->ListBox1->hasFocus());
    QWidget* viewport = Form1->ListBox1->viewport();
    for (int turn = 0; turn < 3; ++turn) {
        const QPoint at = viewport->rect().center();
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        QApplication::processEvents();
    }
    QVERIFY(Form1->ListBox1->verticalScrollBar()->value() > 0);
    QTest::qWait(50);  // the repaint of what was scrolled in
    const QPoint origin = viewport->mapTo(Form1, QPoint(0, 0));
    const QImage shown = Form1->screen()
                             ->grabWindow(Form1->winId(), origin.x(), origin.y(), viewport->width(),
                                          viewport->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage fresh = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), fresh.size());
    int differ = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) differ += shown.pixel(x, y) != fresh.pixel(x, y);
    QVERIFY2(differ == 0, qPrintable(QString("%1 pixels differ").arg(differ)));
}

// After Make the summary has the focus: the keys (and a screen reader) are
// where the news is.
void TestLook::summaryHasTheFocusAfterMake() {
    TempFolder folder, out;
    WriteFile(Path(folder) + "/one.slc", Collection(2, 2));
    Open({Path(folder) + "/one.slc"});
    QVERIFY(Activate());
    vcl::seam::AnswerFolder(Path(out));
    Click("ToolButton6");
    QVERIFY(Form1->Summary1->isVisible());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Form1->SummaryText1));
}

// Ctrl+Page Down and Ctrl+Page Up turn the pages wherever the focus is.
void TestLook::pageKeysFromAnywhere_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("focus");
    QTest::newRow("Files, the list") << 0 << "ListBox1";
    QTest::newRow("Files, the pictures") << 0 << "LevelThumbnails";
    QTest::newRow("Info, the report") << 1 << "Memo1";
    QTest::newRow("Batch, the lines") << 2 << "Memo2";
    QTest::newRow("Files, the tabs") << 0 << "";
}

void TestLook::pageKeysFromAnywhere() {
    QFETCH(int, page);
    QFETCH(QString, focus);
    TempFolder folder;
    WriteFile(Path(folder) + "/one.slc", Collection(2, 2));
    Open({Path(folder) + "/one.slc"});
    Select(0);
    QVERIFY(Activate());
    Form1->PageControl1->setCurrentIndex(page);
    QWidget* target = focus.isEmpty() ? static_cast<QWidget*>(Form1->PageControl1->tabBar())
                                      : Form1->findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    QTest::keyClick(target, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(Form1->PageControl1->currentIndex(), (page + 1) % 3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(Form1->PageControl1->currentIndex(), page);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(Form1->PageControl1->currentIndex(), (page + 2) % 3);
}

// The viewer opens over the window, wherever the window is, and shows the
// level in its middle.
void TestLook::viewerCentredOnTheWindow() {
    TempFolder folder;
    WriteFile(Path(folder) + "/one.slc", Collection(3, 2));
    Open({Path(folder) + "/one.slc"});
    Select(0);
    QVERIFY(Activate());
    levelview::LevelViewer* viewer = Pane()->Viewer;
    const auto centred = [viewer] {
        QRect wanted(QPoint(), placement::OuterRectOf(viewer).size());
        wanted.moveCenter(placement::OuterRectOf(Form1).center());
        return placement::Within(wanted, viewer->screen()->availableGeometry());
    };
    for (const QPoint place : {QPoint(100, 60), QPoint(0, 0), QPoint(60, 100)}) {
        Form1->move(place);
        QTRY_COMPARE(Form1->pos(), place);
        Form1->ListBox1->setFocus();
        QTest::keyClick(Form1->ListBox1, Qt::Key_Return);
        QVERIFY(viewer->isVisible());
        QTRY_COMPARE(placement::OuterRectOf(viewer), centred());
        QTest::keyClick(viewer, Qt::Key_Escape);
        QVERIFY(!viewer->isVisible());
    }
}

// Open starts where the collections listed last are, however they were
// listed (the command line, a drop, the dialog), never in the destination
// that the Make's dialog chose; at first in the home folder.
void TestLook::openStartsWhereTheCollectionsAre() {
    TempFolder collections, destination;
    WriteFile(Path(collections) + "/one.slc", Collection(2, 2));
    vcl::seam::AnswerCancel(vcl::seam::Kind::Open);
    Click("ToolButton1");
    QCOMPARE(vcl::seam::TakeRequests().at(0).start,
             vcl::ToStdString(QFile::encodeName(QDir::homePath())));

    Form1->OpenFiles({Path(collections) + "/one.slc"});
    WaitUntilRead();
    vcl::seam::AnswerFolder(Path(destination));
    Click("ToolButton6");
    vcl::seam::TakeRequests();
    vcl::seam::AnswerCancel(vcl::seam::Kind::Open);
    Click("ToolButton1");
    QCOMPARE(vcl::seam::TakeRequests().at(0).start, Path(collections));
}

namespace {

// The texts that widget paints whose contrast with what lies under them is
// below 4.5:1, each with its colours and contrast. Disabled controls are
// left out, as the guidelines do.
QStringList FaintTexts(QWidget* widget) {
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = image.devicePixelRatio();
    const QPalette palette = widget->palette();
    QStringList faint;
    for (const painted::Text& text : painted::TextsOf(widget)) {
        const QRect box =
            QRectF(text.rect.topLeft() * scale, text.rect.size() * scale).toAlignedRect() &
            image.rect();
        if (box.isEmpty()) continue;
        if (text.colour.rgb() == palette.color(QPalette::Disabled, QPalette::WindowText).rgb() ||
            text.colour.rgb() == palette.color(QPalette::Disabled, QPalette::ButtonText).rgb() ||
            text.colour.rgb() == palette.color(QPalette::Disabled, QPalette::Text).rgb())
            continue;
        // What lies under the text: the colour that most of the edge of its
        // box, widened a little, has.
        const QRect around = box.adjusted(-2, -2, 2, 2) & image.rect();
        QMap<QRgb, int> counts;
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x)
                if (y == around.top() || y == around.bottom() || x == around.left() ||
                    x == around.right())
                    ++counts[image.pixel(x, y)];
        QRgb background = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                background = it.key();
            }
        const QColor under(background);
        const QColor shown = painted::Over(text.colour, under);
        const double contrast = painted::Contrast(shown, under);
        if (contrast < 4.5)
            faint << QString("\"%1\" %2 on %3: %4:1 at %5,%6")
                         .arg(text.text, shown.name(), under.name())
                         .arg(contrast, 0, 'f', 2)
                         .arg(box.x())
                         .arg(box.y());
    }
    return faint;
}

QPalette DarkPalette() {
    QPalette dark;
    const QColor window(0x30, 0x30, 0x30), base(0x1e, 0x1e, 0x1e), text(0xee, 0xee, 0xee);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::ToolTipBase, QColor(0x3c, 0x3c, 0x28));
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::Highlight, QColor(0x2a, 0x62, 0xa8));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::PlaceholderText, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Link, QColor(0x8a, 0xb4, 0xf8));
    dark.setColor(QPalette::LinkVisited, QColor(0xc5, 0x8a, 0xf9));
    const QColor disabled(0x70, 0x70, 0x70);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, disabled);
    return dark;
}

}  // namespace

// Every text of the window, on each page and in the level viewer, with the
// desktop's light colours and with dark ones, reads at a contrast of at
// least 4.5:1: the fits and notes of every kind of entry, the selected
// one, the summary of a Make that failed.
void TestLook::everyTextContrasts_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestLook::everyTextContrasts() {
    QFETCH(bool, dark);
    if (dark) QApplication::setPalette(DarkPalette());
    QApplication::processEvents();  // the widgets take the palette
    TempFolder folder;
    const std::string fits = Path(folder) + "/fits.slc";
    const std::string oversize = Path(folder) + "/oversize.slc";
    const std::string empty = Path(folder) + "/empty.slc";
    WriteFile(fits, Collection(2, 2));
    WriteFile(oversize, Collection(3000, 3));
    WriteFile(empty, "<SokobanLevels></SokobanLevels>\r\n");
    QStringList faint;
    const auto look = [&faint](const char* where, QWidget* widget) {
        for (const QString& text : FaintTexts(widget)) faint << QString("%1: %2").arg(where, text);
    };
    look("Files, empty", Form1);
    Open({fits, oversize, empty, Path(folder) + "/missing.slc", fits});
    Form1->resize(1000, 640);
    Select(1);
    QVERIFY(Activate());
    look("Files", Form1);
    Form1->ListBox1->clearSelection();
    look("Files, nothing selected", Form1->ListBox1);
    Form1->ListBox1->setCurrentRow(0);
    WaitUntilRead();
    Form1->ListBox1->setFocus();
    QTest::keyClick(Form1->ListBox1, Qt::Key_Return);
    QVERIFY(Pane()->Viewer->isVisible());
    look("Level viewer", Pane()->Viewer);
    QTest::keyClick(Pane()->Viewer, Qt::Key_Escape);

    TempFolder out;
    vcl::seam::AnswerFolder(Path(out));
    Click("ToolButton6");
    QVERIFY(Form1->Summary1->isVisible());
    look("Info", Form1);
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet3);
    look("Batch", Form1);
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join("\n")));
    // The summary of a Make that failed somewhere.
    QVERIFY(painted::Contrast(kSummaryFailureText, kSummaryFailureBackground) >= 4.5);
}

QTEST_MAIN(TestLook)
#include "test_look.moc"
