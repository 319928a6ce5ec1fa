// The Batch page (Make, Save) and saving the Info page's report.

#include <QAction>
#include <filesystem>

#include "caisson/report.h"
#include "fixture.h"

using namespace fixture;

// Drives the real window through its buttons and compares the batch memo, or the bytes of the
// files saved, with text built here. The dialogs are scripted: a vcl::seam Answer call lays down
// the reply first, the click then runs the handler, and TakeRequests hands back what was asked
// since it was last called. Open fills the list, ToolButton6 makes the level texts, ToolButton4
// writes the batch lines, and ToolButton2 and ToolButton5 save the batch and the report.
class TestBatch : public QObject {
    Q_OBJECT
  private slots:
    // QtTest calls init before and cleanup after every data row, so no row sees the list or the
    // memos that another left behind.
    void init() { CreateForms(); }
    void cleanup() { DestroyForms(); }

    void make_data();
    void make();
    void secondMakeReplaces();
    void makeFollowsTheListAsItIsNow();
    void save_data();
    void save();
    void saveCancelled();
    void editedMemoSavedAsEdited();
    void forcedNameExists_data();
    void forcedNameExists();
    void reportKeepsFileNameBytes();
};

namespace {

// The paths need not exist, because the batch lines depend on how many entries are listed and not
// on what they hold. Names(2) gives /c/000.slc and /c/001.slc.
std::vector<std::string> Names(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(caisson::Format("/c/%03d.slc", i));
    return names;
}

// The expected memo for a list whose numbers run on without a gap, one CRLF line per entry; 0
// entries give an empty text. A Make that skipped an entry leaves a gap, so the tests of that case
// spell their lines out.
std::string BatchText(int entries) {
    std::string text;
    for (int i = 0; i < entries; ++i)
        text += caisson::Format("calcwrap -89 DAT crates%02d.txt crates%02d\r\n", i, i);
    return text;
}

std::string Text(QPlainTextEdit* memo) {
    return vcl::TMemoStrings(memo).Text();
}

// Gives paths relative to the folder, such as d.old/c.slc, and leaves out the directories
// themselves, so an empty subfolder does not show.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            names.push_back(entry.path().lexically_relative(folder).string());
    // A directory iterator promises no order; sorted, the result can be compared with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

void TestBatch::make_data() {
    QTest::addColumn<int>("entries");
    QTest::addColumn<std::string>("lastLine");
    // clang-format off
    QTest::newRow("none")  << 0   << std::string();
    QTest::newRow("three") << 3   << std::string("calcwrap -89 DAT crates02.txt crates02");
    // The last index is 100, one digit more than %02d asks for: the width is a minimum, so the
    // name grows to crates100 and is not cut.
    QTest::newRow("101")   << 101 << std::string("calcwrap -89 DAT crates100.txt crates100");
    // clang-format on
}

void TestBatch::make() {
    QFETCH(int, entries);
    QFETCH(std::string, lastLine);

    // The row without entries skips Open and makes its batch from the empty list of a new window.
    if (entries > 0) Open(Names(entries));
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet3);
    Click("ToolButton4");

    QCOMPARE(Text(Form1->Memo2), BatchText(entries));
    vcl::TMemoStrings lines(Form1->Memo2);
    // The line break that ends the text does not count as one more empty line: three entries give
    // 3, not 4.
    QCOMPARE(lines.Count(), static_cast<std::size_t>(entries));
    // Count() is unsigned, so with no lines Count() - 1 would wrap round to a huge index.
    if (entries > 0) QCOMPARE(lines.Get(lines.Count() - 1), lastLine);
    QCOMPARE(Form1->PageControl1->currentWidget(), Form1->TabSheet3);
}

// ToolButton3 empties the list between the two rounds; without it the second Open would add to the
// first and give five lines. Two lines also show that the memo is replaced, not added to.
void TestBatch::secondMakeReplaces() {
    Open(Names(3));
    Click("ToolButton4");
    Click("ToolButton3");
    Open(Names(2));
    Click("ToolButton4");
    QCOMPARE(Text(Form1->Memo2), BatchText(2));
}

// After a Make that skipped an entry, Batch Make leaves that entry's number
// out; once the list has changed since (an entry removed, another added in
// its place) it gives one line per entry of the list as it is now.
void TestBatch::makeFollowsTheListAsItIsNow() {
    TempFolder folder;
    const std::string dir = Path(folder);
    const std::string out = dir + "/out";
    QVERIFY(std::filesystem::create_directory(out));
    WriteFile(dir + "/a.slc", Collection(3, 2));
    // This is the entry that the Make skips. It still uses up its number: crates01.txt is missing
    // below, while c and d keep 02 and 03.
    WriteFile(dir + "/big.slc", caisson::testing::Padded(Collection(600, 2), 65537));
    WriteFile(dir + "/c.slc", Collection(2, 2));
    WriteFile(dir + "/d.slc", Collection(1, 2));
    Open({dir + "/a.slc", dir + "/big.slc", dir + "/c.slc", dir + "/d.slc"});
    vcl::seam::AnswerFolder(out);
    Click("ToolButton6");
    QCOMPARE(FilesIn(out),
             (std::vector<std::string>{"crates00.txt", "crates02.txt", "crates03.txt"}));
    Click("ToolButton4");
    QCOMPARE(Text(Form1->Memo2), std::string("calcwrap -89 DAT crates00.txt crates00\r\n"
                                             "calcwrap -89 DAT crates02.txt crates02\r\n"
                                             "calcwrap -89 DAT crates03.txt crates03\r\n"));

    auto* remove = Form1->ListBox1->findChild<QAction*>("RemoveEntry");
    QVERIFY(remove);
    // Rows count from 0, so this is c.slc, the third entry.
    Form1->ListBox1->setCurrentRow(2);
    remove->trigger();  // a big d
    QCOMPARE(Entries(),
             (std::vector<std::string>{dir + "/a.slc", dir + "/big.slc", dir + "/d.slc"}));
    Click("ToolButton4");
    // The list is no longer the one that was made, so the gap is forgotten and big.slc gets a line
    // again: 00, 01, 02.
    QCOMPARE(Text(Form1->Memo2), BatchText(3));

    // The list has four entries again but in another order, a big d c against a big c d, so
    // comparing the number of entries would not be enough to notice the change.
    Open({dir + "/c.slc"});  // a big d c: as many entries as the Make had
    Click("ToolButton4");
    QCOMPARE(Text(Form1->Memo2), BatchText(4));

    // A Make of this list, then its last entry removed: what is left is the
    // start of the Make's list, and still not that list.
    vcl::seam::AnswerFolder(out);
    Click("ToolButton6");
    Click("ToolButton4");
    QCOMPARE(Text(Form1->Memo2), std::string("calcwrap -89 DAT crates00.txt crates00\r\n"
                                             "calcwrap -89 DAT crates02.txt crates02\r\n"
                                             "calcwrap -89 DAT crates03.txt crates03\r\n"));
    Form1->ListBox1->setCurrentRow(3);
    remove->trigger();  // a big d
    QCOMPARE(Entries(),
             (std::vector<std::string>{dir + "/a.slc", dir + "/big.slc", dir + "/d.slc"}));
    Click("ToolButton4");
    QCOMPARE(Text(Form1->Memo2), BatchText(3));
}

void TestBatch::save_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<std::string>("chosen");
    QTest::addColumn<std::string>("written");
    QTest::addColumn<QString>("filter");
    // clang-format off
    QTest::newRow("batch, no extension")     << "ToolButton2" << std::string("out")         << std::string("out.bat")         << "Batch (*.bat)";
    QTest::newRow("batch, .bat")             << "ToolButton2" << std::string("out.bat")     << std::string("out.bat")         << "Batch (*.bat)";
    QTest::newRow("batch, other extension")  << "ToolButton2" << std::string("out.txt")     << std::string("out.bat")         << "Batch (*.bat)";
    // The forced ending is lower case, so out.BAT becomes out.bat, which is another file where
    // names are case-sensitive.
    QTest::newRow("batch, upper case")       << "ToolButton2" << std::string("out.BAT")     << std::string("out.bat")         << "Batch (*.bat)";
    // The last extension alone is replaced; .tar stays.
    QTest::newRow("batch, two extensions")   << "ToolButton2" << std::string("out.tar.gz")  << std::string("out.tar.bat")     << "Batch (*.bat)";
    // A final dot counts as an empty extension, which gives out.bat and not out..bat.
    QTest::newRow("batch, final dot")        << "ToolButton2" << std::string("out.")        << std::string("out.bat")         << "Batch (*.bat)";
    // A dot in a folder's name is no extension. Cutting at the last dot of the whole path would
    // turn d.old/out into d.bat.
    QTest::newRow("batch, dotted folder")    << "ToolButton2" << std::string("d.old/out")   << std::string("d.old/out.bat")   << "Batch (*.bat)";
    QTest::newRow("report, no extension")    << "ToolButton5" << std::string("report")      << std::string("report.txt")      << "Text (*.txt)";
    QTest::newRow("report, other extension") << "ToolButton5" << std::string("report.bat")  << std::string("report.txt")      << "Text (*.txt)";
    // clang-format on
}

void TestBatch::save() {
    QFETCH(QString, button);
    QFETCH(std::string, chosen);
    QFETCH(std::string, written);
    QFETCH(QString, filter);

    TempFolder dir;
    const std::string folder = Path(dir);
    std::filesystem::create_directory(folder + "/d.old");
    const std::string collection = folder + "/d.old/c.slc";
    WriteFile(collection, Collection(1, 1));
    // The same file three times gives three entries, and so three level texts with numbers of
    // their own.
    Open({collection, collection, collection});
    vcl::seam::AnswerFolder(folder + "/d.old");
    // Make fills the report and ToolButton4 the batch memo, so both pages have text whichever
    // button the row saves with.
    Click("ToolButton6");
    Click("ToolButton4");
    // Drops the requests of Open and Make, so that what is counted below belongs to the save.
    vcl::seam::TakeRequests();

    vcl::seam::AnswerSave(folder + "/" + chosen);
    Click(qPrintable(button));

    const auto requests = vcl::seam::TakeRequests();
    QCOMPARE(requests.size(), std::size_t{1});
    QCOMPARE(requests[0].filter, filter);
    const bool batch = button == "ToolButton2";
    std::string report;
    // Each of the three entries holds one level, which makes the total 3.
    for (std::size_t i = 0; i < 3; ++i) report += caisson::ReportLine(i, 1, "c.slc") + "\r\n";
    report += caisson::TotalLine(3) + "\r\n";
    const std::string expected = batch ? BatchText(3) : report;
    QCOMPARE(ReadFile(folder + "/" + written), expected);
    // The whole tree is compared, so a file left under the chosen name, out.txt beside out.bat for
    // example, would fail the row.
    const std::vector<std::string> levelTexts = {"d.old/c.slc", "d.old/crates00.txt",
                                                 "d.old/crates01.txt", "d.old/crates02.txt"};
    std::vector<std::string> files = levelTexts;
    files.push_back(written);
    std::sort(files.begin(), files.end());
    QCOMPARE(FilesIn(folder), files);
}

void TestBatch::saveCancelled() {
    TempFolder dir;
    Click("ToolButton4");  // an empty list: an empty batch page
    // A reply serves one dialog, so each of the two clicks needs its own.
    vcl::seam::AnswerCancel(vcl::seam::Kind::Save);
    Click("ToolButton2");
    vcl::seam::AnswerCancel(vcl::seam::Kind::Save);
    Click("ToolButton5");
    QVERIFY(FilesIn(Path(dir)).empty());

    // Confirmed, an empty memo gives an empty file.
    vcl::seam::AnswerSave(Path(dir) + "/empty");
    Click("ToolButton2");
    QVERIFY(std::filesystem::exists(Path(dir) + "/empty.bat"));
    QCOMPARE(std::filesystem::file_size(Path(dir) + "/empty.bat"), std::uintmax_t{0});
}

void TestBatch::editedMemoSavedAsEdited() {
    TempFolder dir;
    Open(Names(2));
    Click("ToolButton4");
    // The user puts a line in front and types one at the end, without a
    // final line break.
    QPlainTextEdit* memo = Form1->Memo2;
    memo->moveCursor(QTextCursor::Start);
    QTest::keyClicks(memo, "@echo off");
    QTest::keyClick(memo, Qt::Key_Return);
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, "pause");

    vcl::seam::AnswerSave(Path(dir) + "/edited.bat");
    Click("ToolButton2");
    // The typed Return is saved as CRLF like the other line breaks, and nothing is added after
    // "pause".
    QCOMPARE(ReadFile(Path(dir) + "/edited.bat"), "@echo off\r\n" + BatchText(2) + "pause");
}

void TestBatch::forcedNameExists_data() {
    QTest::addColumn<std::string>("chosen");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("replaced");
    // clang-format off
    QTest::newRow("forced name, yes")   << std::string("old.txt") << true  << true  << true;
    QTest::newRow("forced name, no")    << std::string("old.txt") << true  << false << false;
    QTest::newRow("no extension, no")   << std::string("old")     << true  << false << false;
    // The chosen name already ends in .bat, so it is the name that gets written and no further
    // question comes. In the rows above, old.bat is not the name that was chosen, and the program
    // asks before it replaces the file.
    QTest::newRow("the confirmed name") << std::string("old.bat") << false << false << true;
    // clang-format on
}

void TestBatch::forcedNameExists() {
    QFETCH(std::string, chosen);
    QFETCH(bool, asked);
    QFETCH(bool, yes);
    QFETCH(bool, replaced);

    TempFolder dir;
    const std::string target = Path(dir) + "/old.bat";
    WriteFile(target, "old content");
    Open(Names(1));
    Click("ToolButton4");
    vcl::seam::TakeRequests();

    vcl::seam::AnswerSave(Path(dir) + "/" + chosen);
    if (asked) vcl::seam::AnswerQuestion(yes);
    Click("ToolButton2");

    const auto requests = vcl::seam::TakeRequests();
    // The save dialog is one request, and the question, where the row expects it, the second.
    QCOMPARE(requests.size(), std::size_t{asked ? 2u : 1u});
    if (asked) {
        QCOMPARE(requests[1].kind, vcl::seam::Kind::Question);
        QCOMPARE(requests[1].caption, QString("Caisson"));
        QVERIFY(requests[1].text.contains(QString::fromStdString(target)));
    }
    QCOMPARE(ReadFile(target), replaced ? BatchText(1) : std::string("old content"));
    // Nothing was written beside old.bat, neither under the chosen name nor as a leftover.
    QCOMPARE(FilesIn(Path(dir)).size(), std::size_t{1});
}

void TestBatch::reportKeepsFileNameBytes() {
    // A Latin-1 file name is no UTF-8: it reaches the saved report unchanged.
    TempFolder dir;
    // A hex escape runs on for as long as hex digits follow; here a space or the letter m ends
    // each one. A letter from a to f right after it would be taken into the number.
    const std::string collection = Path(dir) + "/caf\xE9 \xE0 la cr\xE8me.slc";
    WriteFile(collection, Collection(2, 2));
    Open({collection});
    vcl::seam::AnswerFolder(Path(dir));
    Click("ToolButton6");
    vcl::seam::AnswerSave(Path(dir) + "/report");
    Click("ToolButton5");
    QCOMPARE(ReadFile(Path(dir) + "/report.txt"),
             caisson::ReportLine(0, 2, "caf\xE9 \xE0 la cr\xE8me.slc") + "\r\n" +
                 caisson::TotalLine(2) + "\r\n");
}

// QTEST_MAIN supplies a main() that creates the QApplication and runs the private slots. The class
// is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestBatch)
#include "test_batch.moc"
