// The main window through its buttons and menu: start-up, Open, drop, Clear,
// Make on the Files page, the error display, and the About box.

#include <QClipboard>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <filesystem>

#include "caisson/report.h"
#include "fixture.h"
#include "placement.h"

using namespace fixture;

// Drives the main window as a user would and checks what its list, memos, status bar and
// destination folder hold afterwards. Dialogs are not operated by hand: a test queues an answer in
// vcl::seam, then clicks the button or triggers the action, and may read back the recorded
// requests with TakeRequests. The answer has to be queued before the click that needs it. Forms
// are made anew around each test, so the list and memos start empty; Form1 and AboutBox are shared
// through globals.
class TestWindow : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this before each test function and again before each data row, so rows cannot
    // affect one another through the forms.
    void init() { CreateForms(); }
    void cleanup() { DestroyForms(); }

    void startUpState();
    void toolButtons_data();
    void toolButtons();
    void open_data();
    void open();
    void openCancelled();
    void drop_data();
    void drop();
    void dropFolder();
    void dropIsACopy_data();
    void dropIsACopy();
    void pasteAddsAnEntryUndone();
    void makeCalculatorFilesStandsOut();
    void clearKeepsPages();
    void makeCancelled();
    void makeWritesLevelTexts();
    void makeIntoUnwritableFolder();
    void aboutOpensTwice();
    void aboutHomePage();
    void keptWithinScreen_data();
    void keptWithinScreen();
};

namespace {

// Names(3, "b") gives /c/b000.slc to /c/b002.slc. Different prefixes keep two batches apart in one
// list.
std::vector<std::string> Names(int count, const char* prefix) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(caisson::Format("/c/%s%03d.slc", prefix, i));
    return names;
}

// The cast is needed because TMemoStrings takes a pointer to a non-const memo; only the text is
// read here. Lines come back ending in \r\n, unlike those of toPlainText, which end in \n.
std::string Text(const QPlainTextEdit* memo) {
    return vcl::TMemoStrings(const_cast<QPlainTextEdit*>(memo)).Text();
}

}  // namespace

void TestWindow::startUpState() {
    QCOMPARE(Form1->windowTitle(), QString("Caisson"));
    // The design place, moved left onto a screen too narrow for it (the
    // offscreen platform's is 800 pixels wide).
    const QRect available = Form1->screen()->availableGeometry();
    // QRect::right() is the last column inside, hence the + 1. On an 800 pixel screen the left
    // edge is min(192, 800 - 696) = 104; from 888 pixels up it is the design's 192.
    QCOMPARE(Form1->frameGeometry(),
             QRect(std::min(192, available.right() + 1 - 696), 114, 696, 480));
    QVERIFY(available.contains(Form1->frameGeometry()));
    QCOMPARE(Form1->PageControl1->count(), 3);
    QCOMPARE(Form1->PageControl1->tabText(0), QString("Files"));
    QCOMPARE(Form1->PageControl1->tabText(1), QString("Info"));
    QCOMPARE(Form1->PageControl1->tabText(2), QString("Batch"));
    QCOMPARE(Form1->PageControl1->currentWidget(), Form1->TabSheet1);
    QCOMPARE(Form1->ListBox1->count(), 0);
    QCOMPARE(Form1->ListBox1->selectionMode(), QAbstractItemView::SingleSelection);
    for (QPlainTextEdit* memo : {Form1->Memo1, Form1->Memo2}) {
        QVERIFY(memo->document()->isEmpty());
        // The user may type into both pages; makeCancelled relies on this to leave text in Memo1.
        QVERIFY(!memo->isReadOnly());
        // The program's choice, not what the installed fonts make of it: Qt
        // reports some monospaced fonts (Noto Sans Mono) as not fixed-pitch.
        QCOMPARE(memo->font(), QFontDatabase::systemFont(QFontDatabase::FixedFont));
        QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    }
    QCOMPARE(Form1->MainMenu1->actions(),
             (QList<QAction*>{Form1->File1->menuAction(), Form1->Edit1->menuAction(),
                              Form1->Options1->menuAction(), Form1->N1->menuAction()}));
    QCOMPARE(Form1->File1->title(), QString("&File"));
    QStringList items;
    for (const QAction* item : Form1->File1->actions())
        items << (item->isSeparator() ? "-" : item->text() + " " + item->shortcut().toString());
    // Make calculator files first, and the menu's default.
    QCOMPARE(items,
             (QStringList{"Make &calculator files\u2026 Ctrl+Shift+M", "-", "&Open\u2026 Ctrl+O",
                          "&Make\u2026 ", "-", "Save &report\u2026 Ctrl+S",
                          "Save &batch file\u2026 ", "-", "&Quit Ctrl+Q"}));
    QCOMPARE(Form1->File1->defaultAction(), Form1->MakeCalculatorFiles1);
    items.clear();
    for (const QAction* item : Form1->Edit1->actions())
        items << (item->isSeparator() ? "-" : item->text() + " " + item->shortcut().toString());
    QCOMPARE(items, (QStringList{"&Undo Ctrl+Z", "&Redo Ctrl+Shift+Z", "-", "&Paste Ctrl+V", "-",
                                 "&Remove Del", "Move &up Alt+Up", "Move &down Alt+Down"}));
    // A new window has no step to undo or redo yet.
    QVERIFY(!Form1->Undo1->isEnabled() && !Form1->Redo1->isEnabled());
    QCOMPARE(Form1->N1->title(), QString("?"));
    QCOMPARE(Form1->N1->actions(), QList<QAction*>{Form1->About1});
    QCOMPARE(Form1->About1->text(), QString("About"));
    // toolButtons_data uses the even indices 0 to 10 of these.
    QCOMPARE(Form1->ImageList1->Count(), 12);
    QVERIFY(!Form1->windowIcon().isNull());
    QVERIFY(AboutBox && !AboutBox->isVisible());
}

// The position column counts from the left within the button's own tool bar, starting at 0.
void TestWindow::toolButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("toolBar");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("image");
    QTest::addColumn<int>("position");
    // Each action has a picture of its own.
    // clang-format off
    QTest::newRow("Clear")        << "ToolButton3" << "ToolBar1" << "Clear" << 4  << 0;
    QTest::newRow("Open")         << "ToolButton1" << "ToolBar1" << "Open"  << 2  << 1;
    QTest::newRow("Make (Files)") << "ToolButton6" << "ToolBar1" << "Make"  << 6  << 2;
    QTest::newRow("Save (Info)")  << "ToolButton5" << "ToolBar2" << "Save"  << 0  << 0;
    QTest::newRow("Make (Batch)") << "ToolButton4" << "ToolBar3" << "Make"  << 8  << 0;
    QTest::newRow("Save (Batch)") << "ToolButton2" << "ToolBar3" << "Save"  << 10 << 1;
    // clang-format on
}

void TestWindow::toolButtons() {
    QFETCH(QString, button);
    QFETCH(QString, toolBar);
    QFETCH(QString, hint);
    QFETCH(int, image);
    QFETCH(int, position);

    // Found by object name, so renaming a button or bar in the form breaks this test at the null
    // check below.
    auto* b = Form1->findChild<QToolButton*>(button);
    auto* bar = Form1->findChild<QToolBar*>(toolBar);
    QVERIFY(b && bar);
    QCOMPARE(b->toolTip(), hint);
    // The name beside the picture, with its Alt+letter.
    QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    // The ampersand makes the first letter the Alt key: Alt+O for Open.
    QCOMPARE(b->text(), "&" + hint);
    // Equal cache keys mean the button holds the image list's own icon, not just one that looks
    // like it.
    QCOMPARE(b->icon().cacheKey(), Form1->ImageList1->Image(image).cacheKey());
    QVERIFY(!b->icon().pixmap(16, 16).isNull());
    // Drawn at the device's pixels: 32 x 32 of them at a scale factor of 2.
    const QPixmap sharp = b->icon().pixmap(QSize(16, 16), 2.0);
    QCOMPARE(sharp.size(), QSize(32, 32));
    QCOMPARE(sharp.devicePixelRatio(), 2.0);
    QVERIFY(bar->isAncestorOf(b));
    // The bar's parent is its page. A page that has not been shown may not be laid out, and the
    // geometry checks below would then read stale positions.
    Form1->PageControl1->setCurrentWidget(bar->parentWidget());
    QCoreApplication::sendPostedEvents();  // lays the page out
    QVERIFY(bar->height() >= 29);
    QVERIFY(bar->rect().contains(b->geometry()));
    // Left to right, side by side, each wide enough for its name.
    QList<QToolButton*> buttons =
        bar->findChildren<QToolButton*>(QRegularExpression("^ToolButton"));
    // findChildren gives no order by position, so the buttons are sorted by their left edge before
    // the index is compared.
    std::sort(buttons.begin(), buttons.end(), [](auto* l, auto* r) { return l->x() < r->x(); });
    QCOMPARE(buttons.indexOf(b), position);
    // QRect::right() is the last column of the left neighbour, so a strict comparison is enough to
    // rule out overlap. The first button has no neighbour to compare with.
    if (position > 0) QVERIFY(buttons[position - 1]->geometry().right() < b->x());
    // The hint is measured without the ampersand, which is not drawn as a character. Icon and name
    // must fit with some room to spare.
    QVERIFY(b->width() > b->iconSize().width() + b->fontMetrics().horizontalAdvance(hint));
}

// The list holds at most 256 entries. Of the files chosen, those that still fit are added from the
// front: 10 files on a list of 250 leave 256 - 250 = 6.
void TestWindow::open_data() {
    QTest::addColumn<int>("listed");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("added");
    // clang-format off
    QTest::newRow("300 on an empty list") << 0   << 300 << 256;
    QTest::newRow("10 at 250")            << 250 << 10  << 6;
    QTest::newRow("5 at 256")             << 256 << 5   << 0;
    QTest::newRow("3 at 0")               << 0   << 3   << 3;
    // clang-format on
}

void TestWindow::open() {
    QFETCH(int, listed);
    QFETCH(int, chosen);
    QFETCH(int, added);

    const std::vector<std::string> first = Names(listed, "a"), second = Names(chosen, "b");
    // With nothing listed the first dialog is skipped, so the list is truly empty before the
    // second batch.
    if (listed > 0) Open(first);
    Open(second);

    std::vector<std::string> expected = first;
    // The expected entries are the old ones followed by the first of the new ones, which checks
    // the order as well as the count.
    expected.insert(expected.end(), second.begin(), second.begin() + added);
    QCOMPARE(Entries(), expected);
    const auto requests = vcl::seam::TakeRequests();
    // The last request is the dialog for the second batch. It is shown even in the row where the
    // list is already full.
    QCOMPARE(requests.back().kind, vcl::seam::Kind::Open);
    QCOMPARE(requests.back().filter, QString("Sokoban Files (*.slc *.txt *.sok *.xsb)"));
}

void TestWindow::openCancelled() {
    // The same path is listed twice, and once more by the next Open: entries are not made unique.
    const std::vector<std::string> paths = {"/c/same.slc", "/c/other.slc", "/c/same.slc"};
    Open(paths);
    Open({"/c/same.slc"});
    vcl::seam::AnswerCancel(vcl::seam::Kind::Open);
    Click("ToolButton1");
    // Cancelling leaves the four entries as they were, neither adding to them nor clearing them.
    QCOMPARE(Entries(), (std::vector<std::string>{"/c/same.slc", "/c/other.slc", "/c/same.slc",
                                                  "/c/same.slc"}));
    QCOMPARE(Form1->ListBox1->item(1)->text(), QString("/c/other.slc"));
}

// The URI lists are given as raw bytes, the way a file manager sends them. In the first row the
// .md file, the web address and crates00.txt, named like a run's level text, are left out.
void TestWindow::drop_data() {
    QTest::addColumn<int>("listed");
    QTest::addColumn<QByteArray>("uriList");
    QTest::addColumn<QList<QByteArray>>("added");
    QTest::addColumn<bool>("taken");  // a local file or folder among them
    // clang-format off
    QTest::newRow("collections only, in order") << 0
        << QByteArray("file:///d/b.slc\r\nfile:///d/notes.md\r\nhttp://example.org/x.slc\r\nfile:///d/a.SLC\r\nfile:///d/crates00.txt\r\n")
        << QList<QByteArray>{"/d/b.slc", "/d/a.SLC"} << true;
    // The extension is matched without regard to case, and the order of the drop is kept rather
    // than sorted.
    QTest::newRow("text level files") << 0
        << QByteArray("file:///d/set.txt\r\nfile:///d/b.XSB\r\nfile:///d/a.sok\r\n")
        << QList<QByteArray>{"/d/set.txt", "/d/b.XSB", "/d/a.sok"} << true;
    // %E9 is a single byte that is not valid UTF-8. The entry must keep that byte, or the path
    // would no longer name the file.
    QTest::newRow("names keep their bytes") << 0
        << QByteArray("file:///d/caf%E9.slc\r\nfile:///d/two%20words.slc\r\n")
        << QList<QByteArray>{"/d/caf\xE9.slc", "/d/two words.slc"} << true;
    // 255 entries leave room for one more, so the second file is left out.
    QTest::newRow("limit of 256") << 255
        << QByteArray("file:///d/1.slc\r\nfile:///d/2.slc\r\n")
        << QList<QByteArray>{"/d/1.slc"} << true;
    // Accepted as a drag because a local file is in it, although it adds nothing; the status bar
    // then has to say so.
    QTest::newRow("nothing to take") << 0
        << QByteArray("file:///d/notes.md\r\n")
        << QList<QByteArray>{} << true;
    QTest::newRow("nothing local") << 0
        << QByteArray("http://example.org/x.slc\r\n")
        << QList<QByteArray>{} << false;
    // clang-format on
}

void TestWindow::drop() {
    QFETCH(int, listed);
    QFETCH(QByteArray, uriList);
    QFETCH(QList<QByteArray>, added);
    QFETCH(bool, taken);

    const std::vector<std::string> first = Names(listed, "a");
    if (listed > 0) Open(first);

    QMimeData data;
    // Set as bytes rather than through setUrls, so that the escapes reach the window exactly as
    // the row spells them.
    data.setData("text/uri-list", uriList);
    // An item view gets its drag events on the viewport, so the events are sent there and not to
    // the list itself.
    QWidget* target = Form1->ListBox1->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QCOMPARE(enter.isAccepted(), taken);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The drop is sent even when the enter event was refused: a drop with nothing local must add
    // no entry and show no message.
    QApplication::sendEvent(target, &drop);
    // A drop that brings nothing says so.
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             taken && added.isEmpty()
                 ? QString("No level collection (.slc, .txt, .sok, .xsb) in what was dropped: "
                           "nothing added.")
                 : QString());

    std::vector<std::string> expected = first;
    // Converted byte for byte, which keeps the \xE9 of the row above comparable with the entry.
    for (const QByteArray& path : added) expected.push_back(vcl::ToStdString(path));
    QCOMPARE(Entries(), expected);
}

namespace {

// Drops local paths on the list and checks that both events are accepted. A failed check returns
// from this helper only: the test counts as failed, but its caller runs on.
void DropPaths(const std::vector<std::string>& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
    data.setUrls(urls);
    QWidget* target = Form1->ListBox1->viewport();
    QDragEnterEvent enter(target->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(target->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
}

}  // namespace

// A folder dropped brings its own collections, ".slc" and text level files
// sorted by name, not those of its subfolders nor a run's level texts; one
// without any says so.
void TestWindow::dropFolder() {
    TempFolder dir;
    const std::string folder = Path(dir) + "/levels", empty = Path(dir) + "/empty";
    // dir.slc is a folder with a collection's name; it must not turn up among the entries.
    for (const std::string& f : {folder, folder + "/sub", folder + "/dir.slc", empty})
        std::filesystem::create_directories(f);
    for (const char* name : {"b.slc", "a.slc", "A2.SLC", "notes.md", "sub/c.slc", "crates00.txt"})
        WriteFile(folder + "/" + name, Collection(1, 1));
    WriteFile(folder + "/c.txt", "#@$.#\n");
    WriteFile(empty + "/notes.md", "");
    WriteFile(Path(dir) + "/z.slc", Collection(1, 1));

    // The single file comes first in the drop and stays first, although its name sorts last:
    // sorting applies within the folder, not across the whole drop.
    DropPaths({Path(dir) + "/z.slc", folder});
    // Names sort by their bytes, capitals before small letters, so A2.SLC precedes a.slc.
    QCOMPARE(Entries(),
             (std::vector<std::string>{Path(dir) + "/z.slc", folder + "/A2.SLC", folder + "/a.slc",
                                       folder + "/b.slc", folder + "/c.txt"}));
    // Files passed over inside a folder are not reported as long as the folder brings something.
    QCOMPARE(Form1->StatusBar1->currentMessage(), QString());

    DropPaths({empty});
    // The five entries of the first drop are still there.
    QCOMPARE(Entries().size(), std::size_t{5});
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             QString("No level collection (.slc, .txt, .sok, .xsb) in %1: nothing added.")
                 .arg(QString::fromStdString(empty)));
}

// Ctrl+V on the Files page adds the clipboard's levels as one entry, named
// by its note or numbered, which a Make writes as it would a file of them;
// undo takes it out.
void TestWindow::pasteAddsAnEntryUndone() {
    // Two levels in text form, each with its title written in another way: "Title: one" and
    // ";two".
    const std::string levels = "Title: one\n#####\n#@$.#\n#####\n\n;two\n#+*#\n";
    QGuiApplication::clipboard()->setText(QString::fromStdString(levels));
    // The key is a shortcut of the Files page: it needs the window active.
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet1);
    Form1->ListBox1->setFocus();
    QTest::keySequence(Form1->ListBox1, QKeySequence::Paste);
    // The entry's contents are read apart from adding it, so the level count below is checked only
    // after waiting.
    WaitUntilRead();
    QCOMPARE(Entries(), std::vector<std::string>{"Pasted levels 1"});
    const auto* list = static_cast<const levelview::FileListBox*>(Form1->ListBox1);
    QCOMPARE(list->DisplayPlan().entries.at(0).levels, 2);

    // The "Collection:" line gives the entry its name. Its \r\n stands before lines ending in \n,
    // so mixed line ends are covered too.
    QGuiApplication::clipboard()->setText("Collection: Mine\r\n" + QString::fromStdString(levels));
    Form1->findChild<QAction*>("Paste1")->trigger();
    WaitUntilRead();
    QCOMPARE(Entries(), (std::vector<std::string>{"Pasted levels 1", "Mine"}));

    TempFolder dir;
    vcl::seam::AnswerFolder(Path(dir));
    Click("ToolButton6");
    // Number 01 is the second entry. The titles are gone, each level starts with L, one E closes
    // the file, and the line ends have become \r\n.
    QCOMPARE(ReadFile(Path(dir) + "/crates01.txt"),
             std::string("L\r\n#####\r\n#@$.#\r\n#####\r\nL\r\n#+*#\r\nE\r\n"));
    // The report's second line uses the entry's name where a file's name would stand. value(1)
    // gives an empty string if the line is missing, so the comparison fails without going out of
    // range.
    QCOMPARE(Form1->Memo1->toPlainText().split('\n').value(1),
             QString::fromStdString(caisson::ReportLine(1, 2, "Mine")));

    // The Make in between is not an undo step: undo goes straight back to before the second paste.
    Form1->Undo1->trigger();
    QCOMPARE(Entries(), std::vector<std::string>{"Pasted levels 1"});
    Form1->Redo1->trigger();
    // Redo brings the entry back and its levels have to be read once more.
    WaitUntilRead();
    QCOMPARE(Entries(), (std::vector<std::string>{"Pasted levels 1", "Mine"}));

    // On the Batch page Ctrl+V is the text's own.
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet3);
    Form1->Memo2->setFocus();
    QTest::keySequence(Form1->Memo2, QKeySequence::Paste);
    // The key went to the memo, which has the focus, so the list keeps its two entries.
    QCOMPARE(Entries().size(), std::size_t{2});
    QVERIFY(Form1->Memo2->toPlainText().contains("Collection: Mine"));

    // Nothing to paste: nothing added, and the status bar says so.
    QGuiApplication::clipboard()->setText("  \n");
    // Triggering the action directly adds to the list whichever page is shown; only the key
    // depends on the page. Blanks and line ends count as no text.
    Form1->Paste1->trigger();
    QCOMPARE(Entries().size(), std::size_t{2});
    QCOMPARE(Form1->StatusBar1->currentMessage(),
             QString("The clipboard holds no text: nothing added."));
}

// Copy is preferred when offered, then link. A bare move is refused.
void TestWindow::dropIsACopy_data() {
    QTest::addColumn<Qt::DropActions>("offered");
    QTest::addColumn<Qt::DropAction>("taken");  // IgnoreAction: refused
    QTest::newRow("copy or move") << (Qt::CopyAction | Qt::MoveAction) << Qt::CopyAction;
    QTest::newRow("link or move") << (Qt::LinkAction | Qt::MoveAction) << Qt::LinkAction;
    QTest::newRow("all three") << (Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
                               << Qt::CopyAction;
    // The explicit DropActions is needed because Qt Test checks the type of each value against its
    // column; the bare enumerator has another type.
    QTest::newRow("move only") << Qt::DropActions(Qt::MoveAction) << Qt::IgnoreAction;
}

// The window only reads what is dropped: it takes a copy, or a link, even
// when the source proposes a move (after which it would delete the file),
// and refuses a drag that offers nothing else.
void TestWindow::dropIsACopy() {
    QFETCH(Qt::DropActions, offered);
    QFETCH(Qt::DropAction, taken);
    TempFolder dir;
    const std::string collection = Path(dir) + "/a.slc";
    WriteFile(collection, Collection(1, 1));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(collection))});
    QWidget* target = Form1->ListBox1->viewport();
    const QPoint at = target->rect().center();
    // Shift proposes a move.
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    // Checks the premise first: with Shift held and a move on offer, Qt proposes the move. Without
    // this the test could pass on a drag that never proposed one.
    QCOMPARE(enter.proposedAction(), Qt::MoveAction);
    QApplication::sendEvent(target, &enter);
    QCOMPARE(enter.isAccepted(), taken != Qt::IgnoreAction);
    // The drop action is what the source learns of the outcome; if it were a move, the source
    // could delete the file.
    if (enter.isAccepted()) QCOMPARE(enter.dropAction(), taken);
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    // The answer given on entering does not settle the later events, so the move and the drop are
    // each checked for themselves.
    QApplication::sendEvent(target, &move);
    QCOMPARE(move.isAccepted(), taken != Qt::IgnoreAction);
    if (move.isAccepted()) QCOMPARE(move.dropAction(), taken);
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(drop.proposedAction(), Qt::MoveAction);
    QApplication::sendEvent(target, &drop);
    QCOMPARE(drop.isAccepted(), taken != Qt::IgnoreAction);
    if (drop.isAccepted()) QCOMPARE(drop.dropAction(), taken);
    // A refused drop must also leave the list empty, even though the event is delivered to the
    // window here.
    QCOMPARE(Entries(), taken == Qt::IgnoreAction ? std::vector<std::string>{}
                                                  : std::vector<std::string>{collection});
    QVERIFY(std::filesystem::exists(collection));
}

// The one-step action: its own picture, a bold name, after the Parts'
// buttons.
void TestWindow::makeCalculatorFilesStandsOut() {
    QToolButton* make = Form1->ToolButton6;
    QToolButton* calculator = Form1->ToolButton7;
    QVERIFY(calculator->font().bold() && !make->font().bold());
    // Compared as pixels, because two separate icons could have different cache keys and still
    // look the same.
    const QImage own = calculator->icon().pixmap(16, 16).toImage();
    QVERIFY(!own.isNull());
    // The even indices are the pictures of the other tool buttons, 0 to 10.
    for (int i = 0; i < Form1->ImageList1->Count(); i += 2)
        QVERIFY(own != Form1->ImageList1->Image(i).pixmap(16, 16).toImage());
    // The menu item and the button show one and the same icon.
    QCOMPARE(Form1->MakeCalculatorFiles1->icon().cacheKey(), calculator->icon().cacheKey());
    // Lays the tool bar out, so that the positions compared next are current.
    QCoreApplication::sendPostedEvents();
    QVERIFY(calculator->x() > make->geometry().right());
}

void TestWindow::clearKeepsPages() {
    TempFolder dir;
    const std::string collection = Path(dir) + "/one.slc";
    WriteFile(collection, Collection(2, 3));
    Open({collection, collection});
    // One answer is enough: only the Make of the Files page asks for a folder here, and the one on
    // the Batch page works from that run.
    vcl::seam::AnswerFolder(Path(dir));
    Click("ToolButton6");
    Click("ToolButton4");
    const std::string report = Text(Form1->Memo1), batch = Text(Form1->Memo2);
    // Both pages must hold something, or the comparisons after Clear would prove nothing.
    QVERIFY(!report.empty() && !batch.empty());

    Click("ToolButton3");
    QCOMPARE(Form1->ListBox1->count(), 0);
    QCOMPARE(Text(Form1->Memo1), report);
    QCOMPARE(Text(Form1->Memo2), batch);
    // The Make switched to the Info page, and Clear does not switch back to the list.
    QCOMPARE(Form1->PageControl1->currentWidget(), Form1->TabSheet2);
    Click("ToolButton3");  // on an empty list
    QCOMPARE(Form1->ListBox1->count(), 0);
}

void TestWindow::makeCancelled() {
    TempFolder dir;
    const std::string collection = Path(dir) + "/one.slc";
    WriteFile(collection, Collection(1, 1));
    Open({collection});
    QTest::keyClicks(Form1->Memo1, "earlier report");
    // Drops the request made by Open, so that the count below covers the Make alone.
    vcl::seam::TakeRequests();

    vcl::seam::AnswerCancel(vcl::seam::Kind::Folder);
    Click("ToolButton6");

    const auto requests = vcl::seam::TakeRequests();
    // One request in all: the folder dialog, with no message after the cancel.
    QCOMPARE(requests.size(), std::size_t{1});
    QCOMPARE(requests[0].kind, vcl::seam::Kind::Folder);
    QCOMPARE(requests[0].caption, QString("Destination"));
    QCOMPARE(Form1->PageControl1->currentWidget(), Form1->TabSheet1);
    QCOMPARE(Text(Form1->Memo1), std::string("earlier report"));
    // Only the collection itself is in the folder; no level text was begun.
    QCOMPARE(std::distance(std::filesystem::directory_iterator(Path(dir)), {}), 1);
}

void TestWindow::makeWritesLevelTexts() {
    TempFolder source, destination;
    const std::string first = Path(source) + "/first.slc";
    // The name holds a byte that is not valid UTF-8, and the report must show it unchanged.
    const std::string second = Path(source) + "/caf\xE9.slc";
    WriteFile(first, Collection(2, 3));
    WriteFile(second, Collection(12, 1));
    // A collection listed twice is converted twice and gets two numbers, here 0 and 2.
    Open({first, second, first});
    vcl::seam::AnswerFolder(Path(destination));
    Click("ToolButton6");

    QCOMPARE(Form1->PageControl1->currentWidget(), Form1->TabSheet2);
    // One line for each entry in list order, then the total of levels: 2 + 12 + 2 = 16. Repeated
    // entries count again.
    QCOMPARE(Text(Form1->Memo1), caisson::ReportLine(0, 2, "first.slc") + "\r\n" +
                                     caisson::ReportLine(1, 12, "caf\xE9.slc") + "\r\n" +
                                     caisson::ReportLine(2, 2, "first.slc") + "\r\n" +
                                     caisson::TotalLine(16) + "\r\n");
    const std::string folder = Path(destination);
    QCOMPARE(ReadFile(folder + "/crates00.txt"), LevelText(2, 3));
    QCOMPARE(ReadFile(folder + "/crates01.txt"), LevelText(12, 1));
    QCOMPARE(ReadFile(folder + "/crates02.txt"), LevelText(2, 3));
    QCOMPARE(std::distance(std::filesystem::directory_iterator(folder), {}), 3);

    // The same action again replaces the report rather than adding to it.
    vcl::seam::AnswerFolder(folder);
    Click("ToolButton6");
    // Three entry lines and the total; a report added to the old one would have 8 lines.
    QCOMPARE(vcl::TMemoStrings(Form1->Memo1).Count(), std::size_t{4});
}

void TestWindow::makeIntoUnwritableFolder() {
    TempFolder source, destination;
    const std::string collection = Path(source) + "/one.slc";
    WriteFile(collection, Collection(3, 2));
    Open({collection, collection, collection});
    // A folder in the way of the second level text: even root cannot write it.
    const std::string folder = Path(destination);
    std::filesystem::create_directory(folder + "/crates01.txt");

    vcl::seam::AnswerFolder(folder);
    Click("ToolButton6");

    const auto requests = vcl::seam::TakeRequests();
    QCOMPARE(requests.back().kind, vcl::seam::Kind::Message);
    QCOMPARE(requests.back().caption, QString("Caisson"));
    // The literal is split after \xA9 because the next letter, e, is a hexadecimal digit and would
    // otherwise be read as part of the escape.
    QCOMPARE(requests.back().text, QString::fromUtf8("Impossible de cr\xC3\xA9"
                                                     "er le fichier ") +
                                       QString::fromStdString(folder + "/crates01.txt"));
    // The system's own reason for the failure, kept apart from the main text.
    QCOMPARE(requests.back().informativeText, QString("Is a directory"));
    QCOMPARE(requests.back().icon, QMessageBox::Critical);
    QCOMPARE(requests.back().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The state the run reached stays: entry 0 done, nothing after entry 1.
    QCOMPARE(Text(Form1->Memo1), caisson::ReportLine(0, 3, "one.slc") + "\r\n");
    QCOMPARE(ReadFile(folder + "/crates00.txt"), LevelText(3, 2));
    QVERIFY(!std::filesystem::exists(folder + "/crates02.txt"));
    // These two are crates00.txt and the folder put in the way, so the failed step left nothing
    // else behind.
    QCOMPARE(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
    // The window goes on; Batch Make gives a line for the one level text made.
    Click("ToolButton4");
    QCOMPARE(vcl::TMemoStrings(Form1->Memo2).Count(), std::size_t{1});
}

void TestWindow::aboutOpensTwice() {
    // Kept to show below that the box is reused, not made anew, after it has been closed.
    TAboutBox* const box = AboutBox;
    // Closed once by its Close button, once by the window's close command.
    for (int showing = 0; showing < 2; ++showing) {
        bool visible = false, modal = false;
        QRect frame;
        // The box is modal, so trigger() returns only once it is closed. The timer fires inside
        // the box's own event loop, notes its state and closes it; without it the test would hang.
        // Capturing by reference is sound because the locals outlive that loop.
        QTimer::singleShot(0, box, [&] {
            visible = box->isVisible();
            modal = QApplication::activeModalWidget() == box;
            frame = box->frameGeometry();
            if (showing == 0)
                box->CloseButton->click();
            else
                box->close();
        });
        Form1->About1->trigger();
        QVERIFY(visible);
        QVERIFY(modal);
        QVERIFY(!box->isVisible());
        QCOMPARE(AboutBox, box);
        const QPoint centre = box->screen()->availableGeometry().center();
        // Centres are whole pixels, so an odd and an even size can differ by one; the tolerance
        // allows for that.
        QVERIFY2(
            (frame.center() - centre).manhattanLength() <= 1,
            qPrintable(QString("centre %1,%2").arg(frame.center().x()).arg(frame.center().y())));
    }
    QCOMPARE(box->windowTitle(), QString("A propos"));
    QCOMPARE(box->size(), QSize(298, 213));
    // Equal limits mean the user cannot resize the box.
    QCOMPARE(box->minimumSize(), box->maximumSize());
    QVERIFY(box->Memo1->isReadOnly());
    // The memo fills the box above the Close button.
    QCOMPARE(box->Memo1->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(box->Memo1->width(), box->width());
    // The box is closed by now, so isVisible() would be false; isVisibleTo asks whether the button
    // would show with it.
    QVERIFY(box->CloseButton->isVisibleTo(box));
    QCOMPARE(box->CloseButton->text(), QString("Close"));
    QVERIFY(box->CloseButton->mapTo(box, QPoint(0, 0)).y() > box->Memo1->geometry().bottom());
    QVERIFY(box->Memo1->document()->documentMargin() >= 8);  // the text off the edges
    // Run from the build tree: no README installed beside the program.
    QCOMPARE(box->Memo1->toPlainText(), QString("Caisson 1.0\n"
                                                "Programmed by the Caisson developers\n"
                                                "Contact: the project's issue tracker"));
}

// The home page the About box names: the README installed with the program.
void TestWindow::aboutHomePage() {
    TempFolder root;
    std::filesystem::create_directories(Path(root) + "/bin");
    // With no README in place the result is empty, and the box then has no file to name.
    QCOMPARE(InstalledReadme(QString::fromStdString(Path(root) + "/bin")), QString());
    std::filesystem::create_directories(Path(root) + "/share/doc/caisson");
    WriteFile(Path(root) + "/share/doc/caisson/README.md", "# Caisson\n");
    // The program's folder is bin, and the README is looked for beside it under share/doc/caisson.
    // The path comes back without a "bin/.." in it.
    QCOMPARE(InstalledReadme(QString::fromStdString(Path(root) + "/bin")),
             QString::fromStdString(Path(root) + "/share/doc/caisson/README.md"));
}

// A window's outer rectangle is moved onto the screen's available area, and
// cut to its size where it is larger.
void TestWindow::keptWithinScreen_data() {
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("kept");
    const QRect screen(0, 0, 1024, 768);
    // This area spans x from 40 to 1023 and y from 30 to 729, so its origin is not 0,0 and both
    // offsets matter.
    const QRect panels(40, 30, 984, 700);  // panels on the left and at the top
    // clang-format off
    QTest::newRow("fits")            << QRect(192, 114, 696, 480) << screen << QRect(192, 114, 696, 480);
    QTest::newRow("fits exactly")    << QRect(0, 0, 1024, 768)    << screen << QRect(0, 0, 1024, 768);
    // The right edge would be at 400 + 696 = 1096, so the window moves left to 1024 - 696 = 328;
    // its height and top stay.
    QTest::newRow("past the right")  << QRect(400, 114, 696, 480) << screen << QRect(328, 114, 696, 480);
    // Likewise downwards: 768 - 480 = 288.
    QTest::newRow("past the bottom") << QRect(192, 300, 696, 480) << screen << QRect(192, 288, 696, 480);
    QTest::newRow("under the panels") << QRect(0, 0, 696, 480)    << panels << QRect(40, 30, 696, 480);
    // Larger in both directions: moved to the area's corner and cut to 640 × 400.
    QTest::newRow("larger")          << QRect(192, 114, 696, 480) << QRect(0, 0, 640, 400) << QRect(0, 0, 640, 400);
    // Both directions at once: 1600 - 1392 = 208 and 1000 - 960 = 40, with the size kept.
    QTest::newRow("scale 2")         << QRect(386, 268, 1392, 960) << QRect(0, 0, 1600, 1000) << QRect(208, 40, 1392, 960);
    // clang-format on
}

void TestWindow::keptWithinScreen() {
    QFETCH(QRect, rect);
    QFETCH(QRect, available);
    QFETCH(QRect, kept);
    // Plain arithmetic on rectangles, so sizes can be tried that the test's own screen does not
    // have.
    QCOMPARE(placement::Within(rect, available), kept);
}

QTEST_MAIN(TestWindow)
#include "test_window.moc"
