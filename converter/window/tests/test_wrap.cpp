// Make calculator files: the one-step action through its real button and
// menu item, split mode, cancelling, the summary, and Batch Make after a
// Make that skipped entries.

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>

#include "fixture.h"
#include "vcl/progress.h"

using namespace fixture;

class TestWrap : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init() {
        ForgetSettings();
        CreateForms();
    }
    void cleanup() { DestroyForms(); }

    void makesLevelTextsAndCalculatorFiles();
    void ti92PlusFilesAndTheGroupFile();
    void cancel_data();
    void cancel();
    void noCalcwrapFound();
    void windowTakesEventsWhileCalcwrapRuns();
    void windowIsFreeDuringAMake();
    void cancelEndsEveryRunningCalcwrap();
    void closingDuringAMake_data();
    void closingDuringAMake();
    void tooManyLevelTextsRefused();
    void shortcutIsNoStandardKey();
    void failedWrapShownAsFailure();
    void earlierRunQuestion_data();
    void earlierRunQuestion();
    void listedCollectionsAreNoEarlierRun_data();
    void listedCollectionsAreNoEarlierRun();
    void earlierRunRemovedWithoutADataFolder();
};

namespace {

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Text(QPlainTextEdit* memo) {
    return vcl::TMemoStrings(memo).Text();
}

// The size of the calculator files in folder together, as the summary
// gives it: "2.4 KB".
QString CalculatorFilesSize(const std::string& folder) {
    std::uintmax_t bytes = 0;
    for (const std::string& name : FilesIn(folder))
        if (name.ends_with(".89y")) bytes += std::filesystem::file_size(folder + "/" + name);
    return QString("%1 KB").arg(static_cast<double>(bytes) / 1024.0, 0, 'f', 1);
}

QString Summary() {
    return Form1->SummaryText1->text();
}

struct Sets {
    TempFolder dir;
    std::string out;
    std::vector<std::string> paths;
    Sets() {
        out = dir.path() + "/out";
        std::filesystem::create_directory(out);
        WriteFile(dir.path() + "/a.slc", Collection(3, 2));
        WriteFile(dir.path() + "/big.slc", Collection(500, 10));  // over 64 KB; its level text fits
        WriteFile(dir.path() + "/c.slc", Collection(2, 2));
        for (const char* name : {"a.slc", "big.slc", "c.slc"})
            paths.push_back(dir.path() + "/" + name);
    }
};

// A calcwrap of the test's own, in a folder that becomes the whole PATH
// while it lives: it marks its start with started-NAME (in the folder it
// runs in), then runs body, where $4 is NAME.
class FakeCalcwrap {
  public:
    explicit FakeCalcwrap(const std::string& body) : path_(qgetenv("PATH")) {
        const std::string program = bin_.path() + "/calcwrap";
        WriteFile(program, "#!/bin/sh\n: > \"started-$4\"\n" + body);
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        qputenv("PATH", QByteArray::fromStdString(bin_.path()));
    }
    ~FakeCalcwrap() { qputenv("PATH", path_); }
    FakeCalcwrap(const FakeCalcwrap&) = delete;
    FakeCalcwrap& operator=(const FakeCalcwrap&) = delete;

  private:
    TempFolder bin_;
    QByteArray path_;
};

// Waits up to 10 s for the file go beside it, then makes NAME.89y and
// says so as calcwrap does.
const char* const kWaitsForGo =
    "i=0\n"
    "while [ ! -e go ] && [ $i -lt 1000 ]; do /bin/sleep 0.01; i=$((i + 1)); done\n"
    "[ -e go ] || { echo 'never let go' >&2; exit 1; }\n"
    "printf made > \"$4.89y\"\n"
    "echo \"4 bytes written to $4.89y\"\n";

std::vector<std::string> CalculatorFilesIn(const std::string& folder) {
    std::vector<std::string> names = FilesIn(folder);
    std::erase_if(names, [](const std::string& name) { return !name.ends_with(".89y"); });
    return names;
}

// Starts Make calculator files into folder and returns at once, as a click
// does.
void StartMakingInto(const std::string& folder) {
    vcl::seam::AnswerFolder(folder);
    Form1->ToolButton7->click();
}

}  // namespace

void TestWrap::initTestCase() {
    // calcwrap as it is found beside caisson: here, on the PATH.
    const std::string bin = std::filesystem::path(CALCWRAP).parent_path().string();
    qputenv("PATH", QByteArray::fromStdString(bin + ":" + qgetenv("PATH").toStdString()));
}

// The Options menu's calculator and group file: TI-92 Plus files, the group
// file of them all, counted in the summary and named to upload; the Batch
// page's lines make the same files.
void TestWrap::ti92PlusFilesAndTheGroupFile() {
    Sets sets;
    QVERIFY(Form1->TI891->isChecked());
    QVERIFY(!Form1->GroupFile1->isChecked());
    Form1->TI92Plus1->trigger();
    Form1->GroupFile1->trigger();
    QVERIFY(!Form1->TI891->isChecked());
    Open(sets.paths);

    vcl::seam::AnswerFolder(sets.out);
    Click("ToolButton7");
    QCOMPARE(FilesIn(sets.out),
             (std::vector<std::string>{"crates.9xg", "crates00.9xy", "crates00.txt", "crates02.9xy",
                                       "crates02.txt"}));
    std::uintmax_t bytes = 0;
    for (const char* name : {"crates.9xg", "crates00.9xy", "crates02.9xy"})
        bytes += std::filesystem::file_size(sets.out + "/" + name);
    QVERIFY2(Text(Form1->Memo1)
                 .ends_with(std::to_string(std::filesystem::file_size(sets.out + "/crates.9xg")) +
                            " bytes written to crates.9xg\r\n"),
             Text(Form1->Memo1).c_str());
    QCOMPARE(Summary(),
             QString("2 level texts written to %1.\n"
                     "3 calculator files made (2 and the group file crates.9xg), %2 KB in all.\n"
                     "2 collections hold characters the game does not know: a.slc, c.slc.\n"
                     "1 collection skipped: 1 oversize.\n"
                     "Split large collections (Options menu) would convert the oversize one.\n"
                     "Upload the group file crates.9xg with your calculator's link software: it "
                     "holds the 2 variables of crates00.9xy \u2026 crates02.9xy.")
                 .arg(QString::fromStdString(sets.out))
                 .arg(static_cast<double>(bytes) / 1024.0, 0, 'f', 1));

    Click("ToolButton4");
    QCOMPARE(Text(Form1->Memo2),
             std::string("calcwrap -92 DAT crates00.txt crates00\r\n"
                         "calcwrap -92 DAT crates02.txt crates02\r\n"
                         "calcwrap -92 --group crates DAT crates00.txt crates00 crates02.txt "
                         "crates02\r\n"));
}

void TestWrap::makesLevelTextsAndCalculatorFiles() {
    Sets sets;
    QVERIFY(std::filesystem::file_size(sets.paths[1]) > 65536);
    QVERIFY(!Form1->SplitLargeCollections1->isChecked());
    QVERIFY(!Form1->Summary1->isVisible());
    Open(sets.paths);

    vcl::seam::AnswerFolder(sets.out);
    Click("ToolButton7");
    QCOMPARE(Form1->PageControl1->currentWidget(), Form1->TabSheet2);
    QCOMPARE(FilesIn(sets.out), (std::vector<std::string>{"crates00.89y", "crates00.txt",
                                                          "crates02.89y", "crates02.txt"}));
    const std::string size0 = std::to_string(ReadFile(sets.out + "/crates00.txt").size() + 96);
    const std::string size2 = std::to_string(ReadFile(sets.out + "/crates02.txt").size() + 96);
    QCOMPARE(Text(Form1->Memo1),
             "FileNum : 00 - Levels : 003 - FileName : a.slc\r\n"
             "FileNum : 01 - Levels : 000 - FileName : big.slc - SKIPPED (OVERSIZE)\r\n"
             "FileNum : 02 - Levels : 002 - FileName : c.slc\r\n"
             "TotalLevels : 5\r\n" +
                 size0 + " bytes written to crates00.89y\r\n" + size2 +
                 " bytes written to crates02.89y\r\n");
    QVERIFY(Form1->Summary1->isVisible());
    QCOMPARE(Summary(),
             QString("2 level texts written to %1.\n"
                     "2 calculator files made, %2 in all.\n"
                     "2 collections hold characters the game does not know: a.slc, c.slc.\n"
                     "1 collection skipped: 1 oversize.\n"
                     "Split large collections (Options menu) would convert the oversize one.\n"
                     "Upload the 2 files crates00.89y \u2026 crates02.89y with your "
                     "calculator's link software.")
                 .arg(QString::fromStdString(sets.out), CalculatorFilesSize(sets.out)));

    // Batch Make after it: no line for the skipped entry, the others keep
    // their numbers.
    Click("ToolButton4");
    QCOMPARE(Text(Form1->Memo2), std::string("calcwrap -89 DAT crates00.txt crates00\r\n"
                                             "calcwrap -89 DAT crates02.txt crates02\r\n"));

    // Split mode, from the menu: the large collection converts.
    Form1->SplitLargeCollections1->trigger();
    QVERIFY(Form1->SplitLargeCollections1->isChecked());
    vcl::seam::AnswerFolder(sets.out);
    Form1->MakeCalculatorFiles1->trigger();
    WaitUntilMade();
    QCOMPARE(FilesIn(sets.out).size(), std::size_t{6});
    QCOMPARE(Summary(),
             QString("3 level texts written to %1.\n3 calculator files made, %2 in all.\n"
                     "3 collections hold characters the game does not "
                     "know: a.slc, big.slc, c.slc.\n"
                     "Upload the 3 files crates00.89y \u2026 crates02.89y with your "
                     "calculator's link software.")
                 .arg(QString::fromStdString(sets.out), CalculatorFilesSize(sets.out)));
    Click("ToolButton4");
    QCOMPARE(Text(Form1->Memo2).size(),
             3 * std::string("calcwrap -89 DAT crates00.txt crates00\r\n").size());

    // The Make of the Files page tells what it did too; the calculator
    // files of the Make before it stay, and it says so.
    vcl::seam::AnswerFolder(sets.out);
    vcl::seam::AnswerChoice(1);
    Click("ToolButton6");
    QCOMPARE(Summary(), QString("3 level texts written to %1.\n"
                                "3 files of an earlier run were kept beside them: crates00.89y, "
                                "crates01.89y, crates02.89y.\n"
                                "3 collections hold characters the game does not know: a.slc, "
                                "big.slc, c.slc.\n"
                                "Make calculator files (File menu) also makes the files to upload.")
                            .arg(QString::fromStdString(sets.out)));

    // Once the list changes, Batch Make gives a line per entry again.
    Click("ToolButton3");
    Open({sets.paths[1]});
    Open({sets.paths[1]});
    Click("ToolButton4");
    QCOMPARE(Text(Form1->Memo2), std::string("calcwrap -89 DAT crates00.txt crates00\r\n"
                                             "calcwrap -89 DAT crates01.txt crates01\r\n"));
}

void TestWrap::cancel_data() {
    QTest::addColumn<bool>("split");
    QTest::addColumn<int>("cancelAt");  // the step at which the user cancels
    QTest::addColumn<std::vector<std::string>>("files");
    QTest::addColumn<QString>("summary");
    // Steps: one per collection read (a.slc, c.slc), one per level text
    // written, then one per calculator file. In split mode the reading counts
    // the parts: cancelled then, the run was stopped, not failed.
    QTest::newRow("while reading")
        << false << 1 << std::vector<std::string>{}
        << QString(
               "0 level texts written to %1.\n"
               "Cancelled: what was written before stays; nothing is half-written.");
    QTest::newRow("split, while reading")
        << true << 1 << std::vector<std::string>{}
        << QString(
               "0 level texts written to %1.\n"
               "Cancelled: what was written before stays; nothing is half-written.");
    QTest::newRow("while converting")
        << false << 3 << std::vector<std::string>{"crates00.txt"}
        << QString(
               "1 level text written to %1.\n"
               "1 collection holds characters the game does not know: a.slc.\n"
               "Cancelled: what was written before stays; nothing is half-written.");
    QTest::newRow("while wrapping")
        << false << 5 << std::vector<std::string>{"crates00.89y", "crates00.txt", "crates01.txt"}
        << QString(
               "2 level texts written to %1.\n1 calculator file made, %2 in all.\n"
               "2 collections hold characters the game does not know: a.slc, c.slc.\n"
               "Cancelled: what was written before stays; nothing is half-written.");
}

void TestWrap::cancel() {
    QFETCH(bool, split);
    QFETCH(int, cancelAt);
    QFETCH(std::vector<std::string>, files);
    QFETCH(QString, summary);
    Sets sets;
    Open({sets.paths[0], sets.paths[2]});
    Form1->SplitLargeCollections1->setChecked(split);
    vcl::seam::AnswerFolder(sets.out);
    vcl::seam::CancelProgressAt(static_cast<std::size_t>(cancelAt));
    Click("ToolButton7");
    QCOMPARE(FilesIn(sets.out), files);
    QCOMPARE(Summary(), summary.contains("%2") ? summary.arg(QString::fromStdString(sets.out),
                                                             CalculatorFilesSize(sets.out))
                                               : summary.arg(QString::fromStdString(sets.out)));
    QCOMPARE(Text(Form1->Memo1).find("TotalLevels") != std::string::npos, cancelAt == 5);
    QVERIFY(Form1->PageControl1->isEnabled());
    QVERIFY(Form1->MakeCalculatorFiles1->isEnabled() && Form1->Quit1->isEnabled());
}

// A calcwrap that hangs: the window goes on taking its events while it
// runs (a timer fires), and Cancel ends it at once.
void TestWrap::windowTakesEventsWhileCalcwrapRuns() {
    TempFolder bin;
    const std::string fake = bin.path() + "/calcwrap";
    {
        std::ofstream script(fake);
        script << "#!/bin/sh\nexec /bin/sleep 60\n";
    }
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin.path()));
    Sets sets;
    Open({sets.paths[0]});
    vcl::seam::AnswerFolder(sets.out);
    bool fired = false;
    QTimer::singleShot(300, [&fired] {
        fired = true;
        vcl::seam::CancelWhileWaiting();
    });
    QElapsedTimer clock;
    clock.start();
    Click("ToolButton7");
    qputenv("PATH", path);
    QVERIFY(fired);
    QVERIFY2(clock.elapsed() < 30000, "the hung calcwrap was waited for");
    QCOMPARE(FilesIn(sets.out), std::vector<std::string>{"crates00.txt"});
    QCOMPARE(Summary(), QString("1 level text written to %1.\n0 calculator files made.\n"
                                "1 collection holds characters the game does not know: a.slc.\n"
                                "Cancelled: what was written before stays; nothing is "
                                "half-written.")
                            .arg(QString::fromStdString(sets.out)));
}

// While calcwrap runs, the window's thread is the window's: the click
// returns, the run's controls stay disabled, a timer fires; the calcwraps
// wait for the test to let them go, which it can only do from there.
void TestWrap::windowIsFreeDuringAMake() {
    const FakeCalcwrap calcwrap(kWaitsForGo);
    Sets sets;
    Open({sets.paths[0], sets.paths[2]});
    StartMakingInto(sets.out);
    QVERIFY(Form1->Making());
    QTRY_VERIFY(caisson::testing::Exists(sets.out + "/started-crates00"));
    for (QWidget* control : std::initializer_list<QWidget*>{Form1->ListBox1, Form1->ToolButton7,
                                                            Form1->ToolButton1, Form1->MainMenu1})
        QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
    for (QAction* action : {Form1->MakeCalculatorFiles1, Form1->Undo1, Form1->Quit1})
        QVERIFY2(!action->isEnabled(), qPrintable(action->objectName()));
    bool fired = false;
    QTimer::singleShot(10, [&fired] { fired = true; });
    QTRY_VERIFY(fired);
    QVERIFY(Form1->Making());
    WriteFile(sets.out + "/go", "");
    WaitUntilMade();
    QCOMPARE(CalculatorFilesIn(sets.out),
             (std::vector<std::string>{"crates00.89y", "crates01.89y"}));
    QVERIFY2(Summary().contains("\n2 calculator files made, " + CalculatorFilesSize(sets.out) +
                                " in all.\n"),
             qPrintable(Summary()));
    QVERIFY(Form1->ListBox1->isEnabled() && Form1->MakeCalculatorFiles1->isEnabled());
}

// Cancel while several calcwraps run together ends every one of them, and
// the run says it was cancelled.
void TestWrap::cancelEndsEveryRunningCalcwrap() {
    const FakeCalcwrap calcwrap(kWaitsForGo);
    Sets sets;
    Open({sets.paths[0], sets.paths[2], sets.paths[0]});
    StartMakingInto(sets.out);
    QTRY_VERIFY(caisson::testing::Exists(sets.out + "/started-crates00"));
    vcl::seam::CancelWhileWaiting();
    WaitUntilMade();
    WriteFile(sets.out + "/go", "");
    QTest::qWait(100);  // a calcwrap left running would make its file now
    QCOMPARE(CalculatorFilesIn(sets.out), std::vector<std::string>{});
    QVERIFY2(Summary().contains("\n0 calculator files made.\n") &&
                 Summary().endsWith("Cancelled: what was written before stays; nothing is "
                                    "half-written."),
             qPrintable(Summary()));
    QVERIFY(Text(Form1->Memo1).find("TotalLevels") != std::string::npos);
}

void TestWrap::closingDuringAMake_data() {
    QTest::addColumn<bool>("destroy");  // the window deleted, not only closed
    QTest::newRow("closed") << false;
    QTest::newRow("destroyed") << true;
}

// Closing the window while a Make runs cancels it and waits for it: no
// calcwrap is left running (each would make its file 5 s on) and every
// level text written is whole.
void TestWrap::closingDuringAMake() {
    QFETCH(bool, destroy);
    const FakeCalcwrap calcwrap(
        "i=0\n"
        "while [ ! -e go ] && [ $i -lt 500 ]; do /bin/sleep 0.01; i=$((i + 1)); done\n"
        "printf made > \"$4.89y\"\n"
        "echo \"4 bytes written to $4.89y\"\n");
    Sets sets;
    Open({sets.paths[0], sets.paths[2]});
    // Closed from the window's events once the first calcwrap runs.
    bool closed = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (closed || !caisson::testing::Exists(sets.out + "/started-crates00")) return;
        closed = true;
        if (destroy)
            vcl::Application.DestroyForms();
        else
            Form1->close();
    });
    closer.start(10);
    StartMakingInto(sets.out);
    QTRY_VERIFY(closed);
    if (!destroy) {
        QVERIFY(!Form1->isVisible());
        WaitUntilMade();
    }
    WriteFile(sets.out + "/go", "");
    QTest::qWait(100);  // a calcwrap left running would make its file now
    QCOMPARE(CalculatorFilesIn(sets.out), std::vector<std::string>{});
    QCOMPARE(ReadFile(sets.out + "/crates00.txt"), LevelText(3, 2));
    QCOMPARE(ReadFile(sets.out + "/crates01.txt"), LevelText(2, 2));
}

void TestWrap::noCalcwrapFound() {
    TempFolder empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(empty.path()));
    Sets sets;
    Open(sets.paths);
    Click("ToolButton7");
    qputenv("PATH", path);
    const std::vector<vcl::seam::Request> requests = vcl::seam::TakeRequests();
    QCOMPARE(requests.size(), std::size_t{2});  // the Open dialog, then the error box
    QCOMPARE(requests[1].kind, vcl::seam::Kind::Message);
    QVERIFY2(requests[1].text.startsWith("calcwrap not found: looked in "),
             qPrintable(requests[1].text));
    QVERIFY(requests[1].text.contains(QString::fromStdString(empty.path())));
    QVERIFY(FilesIn(sets.out).empty());
}

void TestWrap::tooManyLevelTextsRefused() {
    Sets sets;
    WriteFile(sets.dir.path() + "/huge.slc", Collection(3000, 10));  // a level text of 5 parts
    std::vector<std::string> list(255, sets.paths[0]);
    list.push_back(sets.dir.path() + "/huge.slc");
    Open(list);
    Form1->SplitLargeCollections1->trigger();
    vcl::seam::AnswerFolder(sets.out);
    Click("ToolButton7");
    const std::vector<vcl::seam::Request> requests = vcl::seam::TakeRequests();
    QCOMPARE(requests.back().kind, vcl::seam::Kind::Message);
    QVERIFY2(requests.back().text.contains("This run needs 260 level texts; at most 256"),
             qPrintable(requests.back().text));
    QVERIFY(FilesIn(sets.out).empty());
}

void TestWrap::shortcutIsNoStandardKey() {
    const QKeySequence keys = Form1->MakeCalculatorFiles1->shortcut();
    QVERIFY(!keys.isEmpty());
    QVERIFY(!Form1->MakeCalculatorFiles1->text().isEmpty());
    QVERIFY(Form1->File1->actions().contains(Form1->MakeCalculatorFiles1));
    for (int standard = QKeySequence::HelpContents; standard <= QKeySequence::Cancel; ++standard) {
        const auto bindings =
            QKeySequence::keyBindings(static_cast<QKeySequence::StandardKey>(standard));
        QVERIFY2(!bindings.contains(keys), qPrintable(QString::number(standard)));
    }
    for (QAction* action : Form1->findChildren<QAction*>()) {
        if (action != Form1->MakeCalculatorFiles1) QVERIFY(action->shortcut() != keys);
    }
}

// calcwrap cannot replace crates00.89y (a folder has its name): the summary
// says which file was not made and calcwrap's message, in the failure
// colours; the next run that succeeds is in the usual ones again.
void TestWrap::failedWrapShownAsFailure() {
    Sets sets;
    std::filesystem::create_directory(sets.out + "/crates00.89y");
    Open({sets.paths[0], sets.paths[2]});
    const QColor usual = Form1->SummaryText1->palette().color(QPalette::ToolTipText);
    vcl::seam::AnswerFolder(sets.out);
    Click("ToolButton7");
    QVERIFY2(Summary().contains(
                 QRegularExpression("\n1 calculator file made, [0-9.]+ KB in all; 1 failed "
                                    "\\(calcwrap's messages are in the report\\)."
                                    "\ncrates00.89y not made: ERROR: cannot [^\n]*crates00.89y\n")),
             qPrintable(Summary()));
    QVERIFY2(!Summary().contains("Upload"), qPrintable(Summary()));
    QCOMPARE(Form1->SummaryText1->palette().color(QPalette::ToolTipText), QColor(0xa0, 0x16, 0x16));
    QVERIFY(Form1->Summary1->palette().color(QPalette::ToolTipBase) !=
            QApplication::palette().color(QPalette::ToolTipBase));

    std::filesystem::remove(sets.out + "/crates00.89y");
    vcl::seam::AnswerFolder(sets.out);
    Click("ToolButton7");
    QVERIFY2(Summary().contains("Upload"), qPrintable(Summary()));
    QCOMPARE(Form1->SummaryText1->palette().color(QPalette::ToolTipText), usual);
}

void TestWrap::earlierRunQuestion_data() {
    QTest::addColumn<int>("answer");  // Remove them, Keep them, Cancel
    QTest::addColumn<bool>("calcwrap");
    QTest::addColumn<int>("trash");  // 0 the data folder there, 1 missing, 2 no trash possible
    QTest::addColumn<int>("again");  // when there is no trash: Keep them, Delete them, Cancel
    QTest::newRow("remove, Make calculator files") << 0 << true << 0 << -1;
    QTest::newRow("keep, Make calculator files") << 1 << true << 0 << -1;
    QTest::newRow("cancel, Make calculator files") << 2 << true << 0 << -1;
    QTest::newRow("remove, Make") << 0 << false << 0 << -1;
    QTest::newRow("cancel, Make") << 2 << false << 0 << -1;
    QTest::newRow("remove, no data folder yet") << 0 << true << 1 << -1;
    QTest::newRow("remove, no trash: keep") << 0 << true << 2 << 0;
    QTest::newRow("remove, no trash: delete for good") << 0 << true << 2 << 1;
    QTest::newRow("remove, no trash: cancel") << 0 << false << 2 << 2;
}

// Files of an earlier run in the destination that this run does not write:
// the question names how many and the first few; Remove moves them to the
// trash (making its folders when they are missing), Keep leaves them, Cancel
// writes nothing. When the trash cannot take them nothing is removed and the
// question comes again: keep them, delete them for good, or cancel.
// Look-alikes stay always.
void TestWrap::earlierRunQuestion() {
    QFETCH(int, answer);
    QFETCH(bool, calcwrap);
    QFETCH(int, trash);
    QFETCH(int, again);
    Sets sets;
    // The trash of the desktop, here on the same volume as the folder; no
    // trash can be made under a file.
    const std::string dataHome = trash == 0   ? sets.dir.path() + "/data"
                                 : trash == 1 ? sets.dir.path() + "/home/.local/share"
                                              : sets.dir.path() + "/a.slc/share";
    if (trash == 0) std::filesystem::create_directory(dataHome);
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome));
    const std::vector<std::string> earlier = {"crates00.89y", "crates01.txt", "crates02.9xy",
                                              "crates38.89y"};
    const std::vector<std::string> others = {"Crates00.89y", "crates00.txt", "crates00.txt.bak",
                                             "crates1.txt"};
    for (const auto* names : {&earlier, &others})
        for (const std::string& name : *names) WriteFile(sets.out + "/" + name, "old");
    Open({sets.paths[0]});
    vcl::seam::TakeRequests();
    vcl::seam::AnswerFolder(sets.out);
    vcl::seam::AnswerChoice(answer);
    if (again >= 0) vcl::seam::AnswerChoice(again);
    Click(calcwrap ? "ToolButton7" : "ToolButton6");
    qputenv("XDG_DATA_HOME", oldDataHome);

    const std::vector<vcl::seam::Request> requests = vcl::seam::TakeRequests();
    QCOMPARE(requests.size(), again >= 0 ? std::size_t{3} : std::size_t{2});
    QCOMPARE(requests[1].kind, vcl::seam::Kind::Choice);
    QVERIFY(requests[1].answered);
    QCOMPARE(requests[1].choices, (QStringList{"Remove them", "Keep them", "Cancel"}));
    // Without calcwrap, crates00.89y would no longer match the new level text.
    // The list of names ends in its ellipsis alone, or in one full stop.
    const QString count = calcwrap ? "3 files" : "4 files";
    const QString first = calcwrap ? "crates01.txt, crates02.9xy, crates38.89y."
                                   : "crates00.89y, crates01.txt, crates02.9xy, \u2026";
    QCOMPARE(requests[1].text,
             QString("%1 holds %2 of an earlier run that this run does not replace: %3")
                 .arg(QString::fromStdString(sets.out), count, first));
    if (again >= 0) {
        QCOMPARE(requests[2].kind, vcl::seam::Kind::Choice);
        QVERIFY(requests[2].answered);
        QCOMPARE(requests[2].choices, (QStringList{"Keep them", "Delete them for good", "Cancel"}));
        QVERIFY2(requests[2].text.startsWith("The trash cannot take these files: cannot create " +
                                             QString::fromStdString(sets.dir.path())),
                 qPrintable(requests[2].text));
        QVERIFY2(requests[2].informativeText.startsWith("Nothing has been removed."),
                 qPrintable(requests[2].informativeText));
    }

    // What the answers come to: removed (to the trash or for good), kept,
    // or the run cancelled.
    const bool removed = answer == 0 && again != 0 && again != 2;
    const bool cancelled = answer == 2 || again == 2;
    std::vector<std::string> expected = others;
    if (cancelled) {
        expected.insert(expected.end(), earlier.begin(), earlier.end());
        QCOMPARE(ReadFile(sets.out + "/crates00.txt"), std::string("old"));
        QCOMPARE(Text(Form1->Memo1), std::string());
    } else {
        QVERIFY(ReadFile(sets.out + "/crates00.txt") != "old");
        if (calcwrap) expected.push_back("crates00.89y");
        if (!removed) {
            for (const std::string& name : earlier)
                if (name != "crates00.89y" || !calcwrap) expected.push_back(name);
        }
    }
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    QCOMPARE(FilesIn(sets.out), expected);
    // The summary tells the folder as it is: the files of the earlier run
    // still there by name, or how many went and where.
    QStringList told;
    for (const QString& line : Summary().split('\n'))
        if (line.contains(" of an earlier run ")) told << line;
    QStringList kept;
    for (const std::string& name : FilesIn(sets.out))
        if (std::find(earlier.begin(), earlier.end(), name) != earlier.end() &&
            !(calcwrap && name == "crates00.89y"))
            kept << QString::fromStdString(name);
    const QString asked = calcwrap ? "3 files" : "4 files";
    QStringList tell;
    if (cancelled) {
    } else if (!kept.isEmpty()) {
        const QString names = kept.size() > 3 ? QStringList(kept.mid(0, 3)).join(", ") +
                                                    QString(" and %1 more").arg(kept.size() - 3)
                                              : kept.join(", ");
        tell << QString("%1 files of an earlier run were kept beside them: %2.")
                    .arg(kept.size())
                    .arg(names);
    } else if (trash != 2) {
        tell << asked + " of an earlier run were moved to the trash.";
    } else {
        tell << asked + " of an earlier run were deleted for good.";
    }
    QCOMPARE(told, tell);
    if (removed && trash != 2) {
        // In the trash, where a wrong answer can be undone.
        QVERIFY2(std::filesystem::is_directory(dataHome + "/Trash/files"),
                 "nothing went to the trash");
        std::vector<std::string> trashed = FilesIn(dataHome + "/Trash/files");
        QCOMPARE(trashed.size(), calcwrap ? std::size_t{3} : std::size_t{4});
        QVERIFY(std::find(trashed.begin(), trashed.end(), "crates38.89y") != trashed.end());
        QCOMPARE(FilesIn(dataHome + "/Trash/info").size(), trashed.size());
        QCOMPARE(std::filesystem::status(dataHome + "/Trash").permissions(),
                 std::filesystem::perms::owner_all);
    }
}

void TestWrap::listedCollectionsAreNoEarlierRun_data() {
    QTest::addColumn<bool>("stale");  // a file of an earlier run beside them
    QTest::addColumn<bool>("trash");
    QTest::newRow("beside one, to the trash") << true << true;
    QTest::newRow("beside one, no trash") << true << false;
    QTest::newRow("alone") << false << true;
}

// Collections listed from the destination under a run's names, by path and
// through a link: the question never names them, and Remove them leaves
// them where they are.
void TestWrap::listedCollectionsAreNoEarlierRun() {
    QFETCH(bool, stale);
    QFETCH(bool, trash);
    Sets sets;
    const std::string dataHome = sets.dir.path() + (trash ? "/data" : "/no-data");
    if (trash) std::filesystem::create_directory(dataHome);
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome));
    WriteFile(sets.out + "/crates05.txt", Collection(2, 2));
    WriteFile(sets.out + "/crates07.txt", Collection(3, 2));
    if (stale) WriteFile(sets.out + "/crates09.89y", "old");
    std::filesystem::create_directory(sets.dir.path() + "/other");
    std::filesystem::create_symlink(sets.out + "/crates05.txt",
                                    sets.dir.path() + "/other/essai.slc");
    Open({sets.out + "/crates07.txt", sets.dir.path() + "/other/essai.slc"});
    vcl::seam::TakeRequests();
    vcl::seam::AnswerFolder(sets.out);
    if (stale) vcl::seam::AnswerChoice(0);
    Click("ToolButton7");
    qputenv("XDG_DATA_HOME", oldDataHome);

    const std::vector<vcl::seam::Request> requests = vcl::seam::TakeRequests();
    QCOMPARE(requests.size(), std::size_t{stale ? 2u : 1u});
    if (stale) {
        QCOMPARE(requests[1].kind, vcl::seam::Kind::Choice);
        QCOMPARE(requests[1].text,
                 QString("%1 holds 1 file of an earlier run that this run does not replace: "
                         "crates09.89y.")
                     .arg(QString::fromStdString(sets.out)));
    }
    QCOMPARE(FilesIn(sets.out),
             (std::vector<std::string>{"crates00.89y", "crates00.txt", "crates01.89y",
                                       "crates01.txt", "crates05.txt", "crates07.txt"}));
    QCOMPARE(ReadFile(sets.out + "/crates05.txt"), Collection(2, 2));
    QCOMPARE(ReadFile(sets.out + "/crates07.txt"), Collection(3, 2));
    if (trash && stale)
        QCOMPARE(FilesIn(dataHome + "/Trash/files"), std::vector<std::string>{"crates09.89y"});
}

// Remove them where the user has no data folder yet: the data folder and
// its trash are made and take the files; no trash is made in the current
// folder.
void TestWrap::earlierRunRemovedWithoutADataFolder() {
    Sets sets;
    const std::string dataHome = sets.dir.path() + "/data";  // not there
    const std::string current = sets.dir.path() + "/current";
    std::filesystem::create_directory(current);
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    const QString oldCurrent = QDir::currentPath();
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome));
    QDir::setCurrent(QString::fromStdString(current));
    for (const char* name : {"crates05.txt", "crates06.89y"})
        WriteFile(sets.out + "/" + name, "old");
    Open({sets.paths[0]});
    vcl::seam::AnswerFolder(sets.out);
    vcl::seam::AnswerChoice(0);
    Click("ToolButton6");
    qputenv("XDG_DATA_HOME", oldDataHome);
    QDir::setCurrent(oldCurrent);

    QCOMPARE(vcl::seam::TakeRequests().back().kind, vcl::seam::Kind::Choice);
    QCOMPARE(FilesIn(sets.out), std::vector<std::string>{"crates00.txt"});
    QCOMPARE(FilesIn(current), std::vector<std::string>{});
    QVERIFY(std::filesystem::is_directory(dataHome + "/Trash/files"));
    QCOMPARE(FilesIn(dataHome + "/Trash/files"),
             (std::vector<std::string>{"crates05.txt", "crates06.89y"}));
}

QTEST_MAIN(TestWrap)
#include "test_wrap.moc"
