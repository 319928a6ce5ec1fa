// Saving the Batch and Info pages to a file that cannot be written, and a
// run that would write over one of its collections: the error box, the memos
// keep their text, and no file is damaged or left half-written. Each test
// starts with every signal at its default, as a shell starts the program, so
// that what counts is the handling the program's start-up sets.

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include "fixture.h"
#include "testing/file_size_limit.h"

using namespace fixture;

class TestFaults : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        for (int signal : {SIGXFSZ, SIGTERM, SIGINT, SIGHUP}) std::signal(signal, SIG_DFL);
        CreateForms();
    }
    void cleanup() { DestroyForms(); }

    void saveFails_data();
    void saveFails();
    void signalsAreHandled();
    void makeRefusesToOverwriteACollection();
};

namespace {

using caisson::testing::FileSizeLimit;
using caisson::testing::FolderNames;

std::string Text(QPlainTextEdit* memo) {
    return vcl::TMemoStrings(memo).Text();
}

const std::string kOldBatch = "old batch\r\n";
const std::string kOldReport = "old report\r\n";

}  // namespace

void TestFaults::saveFails_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<std::string>("chosen");        // in the test's folder
    QTest::addColumn<int>("fileLimit");             // bytes a file may grow to; -1: no limit
    QTest::addColumn<std::string>("cannotCreate");  // the file the message names; "": write error
    QTest::addColumn<QString>("reason");            // the box's informative text
    // Both memos hold some 4000 bytes or more; the folder holds old.bat,
    // old.txt and the folders taken.bat and taken.txt.
    // clang-format off
    QTest::newRow("batch, missing folder")     << "ToolButton2" << std::string("missing/out")    << -1   << std::string("missing/out.bat")    << "No such file or directory";
    QTest::newRow("batch, through a file")     << "ToolButton2" << std::string("old.txt/out")    << -1   << std::string("old.txt/out.bat")    << "Not a directory";
    QTest::newRow("batch, a folder's name")    << "ToolButton2" << std::string("taken.bat")      << -1   << std::string("taken.bat")          << "Is a directory";
    QTest::newRow("batch, stops part-way")     << "ToolButton2" << std::string("old.bat")        << 1000 << std::string()                     << "File too large";
    QTest::newRow("report, missing folder")    << "ToolButton5" << std::string("missing/report") << -1   << std::string("missing/report.txt") << "No such file or directory";
    QTest::newRow("report, through a file")    << "ToolButton5" << std::string("old.bat/report") << -1   << std::string("old.bat/report.txt") << "Not a directory";
    QTest::newRow("report, a folder's name")   << "ToolButton5" << std::string("taken.txt")      << -1   << std::string("taken.txt")          << "Is a directory";
    QTest::newRow("report, stops part-way")    << "ToolButton5" << std::string("old.txt")        << 1000 << std::string()                     << "File too large";
    // clang-format on
}

void TestFaults::saveFails() {
    QFETCH(QString, button);
    QFETCH(std::string, chosen);
    QFETCH(int, fileLimit);
    QFETCH(std::string, cannotCreate);
    QFETCH(QString, reason);

    TempFolder dir, runFolder;
    const std::string folder = Path(dir);
    WriteFile(folder + "/old.bat", kOldBatch);
    WriteFile(folder + "/old.txt", kOldReport);
    std::filesystem::create_directory(folder + "/taken.bat");
    std::filesystem::create_directory(folder + "/taken.txt");

    // 100 entries that cannot be read: a long report, a long batch page,
    // and no level text.
    std::vector<std::string> entries;
    for (int i = 0; i < 100; ++i)
        entries.push_back(caisson::Format("%s/gone/%03d.slc", folder.c_str(), i));
    Open(entries);
    Click("ToolButton4");  // before the Make, which writes no level text
    vcl::seam::AnswerFolder(Path(runFolder));
    Click("ToolButton6");
    vcl::seam::TakeRequests();
    const std::string report = Text(Form1->Memo1), batch = Text(Form1->Memo2);
    QVERIFY(report.size() > 4000 && batch.size() >= 4000);

    vcl::seam::AnswerSave(folder + "/" + chosen);
    {
        std::optional<FileSizeLimit> limit;
        if (fileLimit >= 0) limit.emplace(static_cast<rlim_t>(fileLimit));
        Click(qPrintable(button));
    }

    const auto requests = vcl::seam::TakeRequests();
    QCOMPARE(requests.size(), std::size_t{2});
    QCOMPARE(requests[0].kind, vcl::seam::Kind::Save);
    QCOMPARE(requests[1].kind, vcl::seam::Kind::Message);
    QCOMPARE(requests[1].caption, QString("Caisson"));
    QCOMPARE(requests[1].text, cannotCreate.empty()
                                   ? QString::fromUtf8("Erreur d'écriture dans le flux")
                                   : QString::fromUtf8("Impossible de créer le fichier ") +
                                         QString::fromStdString(folder + "/" + cannotCreate));
    QCOMPARE(requests[1].informativeText, reason);
    QCOMPARE(requests[1].icon, QMessageBox::Critical);
    QCOMPARE(requests[1].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    QCOMPARE(Text(Form1->Memo1), report);
    QCOMPARE(Text(Form1->Memo2), batch);
    QCOMPARE(FolderNames(folder),
             (std::set<std::string>{"old.bat", "old.txt", "taken.bat", "taken.txt"}));
    QVERIFY(FolderNames(folder + "/taken.bat").empty());
    QVERIFY(FolderNames(folder + "/taken.txt").empty());
    QVERIFY(FolderNames(Path(runFolder)).empty());
    QCOMPARE(ReadFile(folder + "/old.bat"), kOldBatch);
    QCOMPARE(ReadFile(folder + "/old.txt"), kOldReport);
}

// The start-up leaves SIGXFSZ ignored and catches the termination signals
// (what the handler does is tested with caisson-cli, which installs the
// same one).
void TestFaults::signalsAreHandled() {
    struct sigaction action {};
    QVERIFY(::sigaction(SIGXFSZ, nullptr, &action) == 0);
    QVERIFY(action.sa_handler == SIG_IGN);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        QVERIFY(::sigaction(signal, nullptr, &action) == 0);
        QVERIFY2(action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN, strsignal(signal));
    }
}

void TestFaults::makeRefusesToOverwriteACollection() {
    TempFolder dir;
    const std::string folder = Path(dir);
    WriteFile(folder + "/a.slc", Collection(1, 1));
    WriteFile(folder + "/crates01.txt", Collection(2, 2));
    Open({folder + "/a.slc", folder + "/crates01.txt"});
    Form1->Memo1->setPlainText("earlier report");
    vcl::seam::AnswerFolder(folder);
    Click("ToolButton6");

    const auto requests = vcl::seam::TakeRequests();
    QCOMPARE(requests.size(), std::size_t{3});  // Open, the folder, the error
    QCOMPARE(requests[2].kind, vcl::seam::Kind::Message);
    QCOMPARE(requests[2].caption, QString("Caisson"));
    QCOMPARE(requests[2].icon, QMessageBox::Critical);
    QCOMPARE(requests[2].text, QString::fromStdString("The level text " + folder +
                                                      "/crates01.txt would overwrite the "
                                                      "collection " +
                                                      folder + "/crates01.txt"));
    QCOMPARE(Form1->Memo1->toPlainText(), QString("earlier report"));
    QCOMPARE(FolderNames(folder), (std::set<std::string>{"a.slc", "crates01.txt"}));
    QCOMPARE(ReadFile(folder + "/crates01.txt"), Collection(2, 2));

    // After a Make elsewhere, whose summary the Info page shows, the refused
    // run leaves no summary beside its error: that one told of another run.
    TempFolder elsewhere;
    vcl::seam::AnswerFolder(Path(elsewhere));
    Click("ToolButton6");
    QCOMPARE(vcl::seam::TakeRequests().size(), std::size_t{1});  // the folder
    QVERIFY(Form1->Summary1->isVisible());
    Form1->PageControl1->setCurrentWidget(Form1->TabSheet1);
    vcl::seam::AnswerFolder(folder);
    Click("ToolButton6");
    const auto refused = vcl::seam::TakeRequests();
    QCOMPARE(refused.size(), std::size_t{2});  // the folder, the error
    QCOMPARE(refused[1].text, requests[2].text);
    QCOMPARE(Form1->PageControl1->currentWidget(), Form1->TabSheet2);
    QVERIFY(!Form1->Summary1->isVisible());
    QCOMPARE(FolderNames(folder), (std::set<std::string>{"a.slc", "crates01.txt"}));
}

QTEST_MAIN(TestFaults)
#include "test_faults.moc"
