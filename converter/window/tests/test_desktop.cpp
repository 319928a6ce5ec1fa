// The window as a desktop program: the File menu and the keyboard reach the
// same handlers as the buttons, files named on the command line are listed,
// and the folders of the last run are remembered.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "caisson/version.h"
#include "command_line.h"
#include "fixture.h"
#include "levelview/FileListBox.h"
#include "placement.h"
#include "settings.h"

using namespace fixture;

// Checks the window together with what surrounds it: keyboard, settings, environment, child
// processes and a second start. Each row begins with no settings and a new window; the restart
// tests destroy and create the forms once more in mid-test, so what they then find must have come
// from the settings. Reach brings menu, keys and buttons to one set of checks, while startUp and
// versionWithoutDisplay run separate programs and read their output. PATH, the current folder and
// standard error belong to the whole test process, so a test that changes one puts it back.
class TestDesktop : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        // Has to come before CreateForms, because a new window takes up the stored options and
        // place.
        ForgetSettings();
        CreateForms();
        Form1->activateWindow();
        // Shortcuts go to the active window, so the key rows would do nothing before the window
        // system has activated this one.
        QVERIFY(QTest::qWaitForWindowActive(Form1));
    }
    void cleanup() { DestroyForms(); }

    void sameActionsAsButtons_data();
    void sameActionsAsButtons();
    void menuKey();
    void quit_data();
    void quit();
    void commandLine_data();
    void commandLine();
    void commandLineFiles();
    void versionWithoutDisplay();
    void startUp_data();
    void startUp();
    void foldersSurviveRestart();
    void splitAndPlaceSurviveRestart();
    void handedFilesWaitForTheRun();
    void openFolder();
    void settingsFifoIsNotRead();
    void saveDialogsStartBesideLevelTexts();
};

namespace {

std::string Text(QPlainTextEdit* memo) {
    return vcl::TMemoStrings(memo).Text();
}

// How a row reaches the handler: a menu item, a key sequence, or the button.
enum class Way { MenuItem, Keys, Button };

// What target means depends on the way: the object name of a menu action, the text of a key
// sequence, or the object name of a button.
void Reach(Way way, const QString& target) {
    switch (way) {
        case Way::MenuItem: {
            auto* item = Form1->findChild<QAction*>(target);
            QVERIFY2(item, qPrintable(target));
            // Triggering a disabled action does nothing, so this check tells a disabled item apart
            // from a handler that failed.
            QVERIFY(item->isEnabled());
            item->trigger();
            break;
        }
        case Way::Keys:
            QTest::keySequence(Form1, QKeySequence(target));
            // A button's Alt+letter clicks it as a short animated press: the
            // handler has run once no button is held down.
            QTRY_VERIFY(std::ranges::none_of(Form1->findChildren<QAbstractButton*>(),
                                             &QAbstractButton::isDown));
            break;
        case Way::Button:
            Click(qPrintable(target));
            break;
    }
    // A Make goes on after its handler has returned, so its effects can be checked once it has
    // ended. The wait stands here for all ways, since Reach does not know which handler it set
    // off.
    WaitUntilMade();
}

}  // namespace

// Lets the enum types travel through the data table, which keeps its cells as meta-type values.
// The macro belongs at global scope, so it follows the end of the unnamed namespace.
Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(caisson_window::StartRequest::Action)

// Each row reaches one handler in one way, on the page given, and checks the
// handler's whole effect: its dialog and what it changed.
void TestDesktop::sameActionsAsButtons_data() {
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("handler");
    // clang-format off
    QTest::newRow("Open, button")            << Way::Button   << "ToolButton1" << 0 << "open";
    QTest::newRow("Open, menu")              << Way::MenuItem << "Open1"       << 0 << "open";
    // Pressed on the Batch page, to show that Ctrl+O does not depend on the page.
    QTest::newRow("Open, Ctrl+O")            << Way::Keys     << "Ctrl+O"      << 2 << "open";
    QTest::newRow("Open, Alt+O")             << Way::Keys     << "Alt+O"       << 0 << "open";
    QTest::newRow("Make, button")            << Way::Button   << "ToolButton6" << 0 << "make";
    QTest::newRow("Make, menu")              << Way::MenuItem << "Make1"       << 2 << "make";
    QTest::newRow("Make, Alt+M")             << Way::Keys     << "Alt+M"       << 0 << "make";
    QTest::newRow("Clear, Alt+C")            << Way::Keys     << "Alt+C"       << 0 << "clear";
    QTest::newRow("Save report, button")     << Way::Button   << "ToolButton5" << 1 << "saveReport";
    // A menu item names its handler outright: the report is saved although the Batch page is in
    // front.
    QTest::newRow("Save report, menu")       << Way::MenuItem << "SaveReport1" << 2 << "saveReport";
    QTest::newRow("Save report, Ctrl+S")     << Way::Keys     << "Ctrl+S"      << 1 << "saveReport";
    // Ctrl+S goes by the page: the Batch page saves the batch, and the Files page saves the report
    // just as the Info page does.
    QTest::newRow("Save report, Ctrl+S on Files") << Way::Keys << "Ctrl+S"     << 0 << "saveReport";
    QTest::newRow("Save report, Alt+S")      << Way::Keys     << "Alt+S"       << 1 << "saveReport";
    QTest::newRow("Save batch, button")      << Way::Button   << "ToolButton2" << 2 << "saveBatch";
    QTest::newRow("Save batch, menu")        << Way::MenuItem << "SaveBatch1"  << 0 << "saveBatch";
    QTest::newRow("Save batch, Ctrl+S")      << Way::Keys     << "Ctrl+S"      << 2 << "saveBatch";
    QTest::newRow("Save batch, Alt+S")       << Way::Keys     << "Alt+S"       << 2 << "saveBatch";
    // The same keys as the Make row on page 0. On the Batch page Alt+M reaches the button that
    // writes the batch lines, and no folder is asked for.
    QTest::newRow("Batch lines, Alt+M")      << Way::Keys     << "Alt+M"       << 2 << "makeBatch";
    // clang-format on
}

void TestDesktop::sameActionsAsButtons() {
    QFETCH(Way, way);
    QFETCH(QString, target);
    QFETCH(int, page);
    QFETCH(QString, handler);

    TempFolder source, destination;
    const std::string collection = Path(source) + "/one.slc";
    WriteFile(collection, Collection(2, 1));
    Open({collection});
    // The two memos get different texts, so the content of the saved file tells which of the two
    // save handlers ran.
    QTest::keyClicks(Form1->Memo1, "report text");
    QTest::keyClicks(Form1->Memo2, "batch text");
    Form1->PageControl1->setCurrentIndex(page);
    // Forgets the request of the Open above; from here on the requests are those of the handler
    // under test.
    vcl::seam::TakeRequests();

    const std::string saved = Path(destination) + "/saved";
    // A reply is laid down just for the dialog that the handler should open. Clear and the batch
    // lines get none and must ask nothing.
    if (handler == "open") vcl::seam::AnswerOpen({collection});
    if (handler == "make") vcl::seam::AnswerFolder(Path(destination));
    if (handler == "saveReport" || handler == "saveBatch") vcl::seam::AnswerSave(saved);

    Reach(way, target);

    const auto requests = vcl::seam::TakeRequests();
    if (handler == "open") {
        QCOMPARE(requests.size(), std::size_t{1});
        QCOMPARE(requests[0].kind, vcl::seam::Kind::Open);
        // Open adds to the list and keeps repeats, so the same file is there twice.
        QCOMPARE(Entries(), (std::vector<std::string>{collection, collection}));
    } else if (handler == "make") {
        QCOMPARE(requests.size(), std::size_t{1});
        QCOMPARE(requests[0].caption, QString("Destination"));
        QCOMPARE(Form1->PageControl1->currentWidget(), Form1->TabSheet2);
        QCOMPARE(ReadFile(Path(destination) + "/crates00.txt"), LevelText(2, 1));
    } else if (handler == "clear") {
        QVERIFY(requests.empty());
        QCOMPARE(Form1->ListBox1->count(), 0);
    } else if (handler == "makeBatch") {
        QVERIFY(requests.empty());
        // The typed "batch text" is gone: the handler replaces the memo. No Make has run in this
        // window, so the number comes from the list.
        QCOMPARE(Text(Form1->Memo2), std::string("calcwrap -89 DAT crates00.txt crates00\r\n"));
    } else if (handler == "saveReport") {
        QCOMPARE(requests.size(), std::size_t{1});
        QCOMPARE(requests[0].filter, QString("Text (*.txt)"));
        QCOMPARE(ReadFile(saved + ".txt"), std::string("report text"));
    } else if (handler == "saveBatch") {
        QCOMPARE(requests.size(), std::size_t{1});
        QCOMPARE(requests[0].filter, QString("Batch (*.bat)"));
        QCOMPARE(ReadFile(saved + ".bat"), std::string("batch text"));
    }
}

void TestDesktop::menuKey() {
    QVERIFY(!Form1->File1->isVisible());
    QTest::keyClick(Form1, Qt::Key_F10);
    // The menu opens through the event loop, so the check is repeated until it shows.
    QTRY_VERIFY(Form1->File1->isVisible());
    QCOMPARE(Form1->MainMenu1->activeAction(), Form1->File1->menuAction());
    // An open popup takes the keyboard and mouse input, so it is closed before the window goes.
    Form1->File1->close();
}

void TestDesktop::quit_data() {
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("target");
    QTest::newRow("menu") << Way::MenuItem << "Quit1";
    QTest::newRow("Ctrl+Q") << Way::Keys << "Ctrl+Q";
}

void TestDesktop::quit() {
    QFETCH(Way, way);
    QFETCH(QString, target);
    Reach(way, target);
    // Quit closes the window but does not delete it, so Form1 can still be asked here and cleanup
    // destroys it.
    QVERIFY(!Form1->isVisible());
}

void TestDesktop::commandLine_data() {
    using Action = caisson_window::StartRequest::Action;
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("qt");  // Qt's options; for UsageError, the problem
    // clang-format off
    QTest::newRow("nothing")         << QStringList{}                        << Action::Run        << QStringList{}                     << QStringList{};
    QTest::newRow("files in order")  << QStringList{"b.slc", "/x/a.slc"}     << Action::Run        << QStringList{"b.slc", "/x/a.slc"}  << QStringList{};
    // A file needs no .slc ending, and a lone "-" is a file name rather than an option.
    QTest::newRow("any name")        << QStringList{"notes.txt", "-"}        << Action::Run        << QStringList{"notes.txt", "-"}     << QStringList{};
    QTest::newRow("-- ends options") << QStringList{"--", "--version", "-x"} << Action::Run        << QStringList{"--version", "-x"}    << QStringList{};
    // The answer to --version drops the file named before it.
    QTest::newRow("version")         << QStringList{"a.slc", "--version"}    << Action::Version    << QStringList{}                     << QStringList{};
    QTest::newRow("help")            << QStringList{"-h"}                    << Action::Help       << QStringList{}                     << QStringList{};
    QTest::newRow("unknown option")  << QStringList{"a.slc", "-x"}           << Action::UsageError << QStringList{}                     << QStringList{"unknown option -x"};
    // An option's value may be the next argument or follow an equals sign, and one or two dashes
    // both work. The values stay with Qt's options, so "fusion" and "xcb" are not listed as files.
    QTest::newRow("Qt's options")    << QStringList{"-style", "fusion", "a.slc", "--reverse", "-stylesheet=s.qss", "--platform", "xcb", "b.slc"}
                                     << Action::Run << QStringList{"a.slc", "b.slc"}
                                     << QStringList{"-style", "fusion", "--reverse", "-stylesheet=s.qss", "--platform", "xcb"};
    // The "--" goes to neither list. The -reverse before it is an option, the one after it a file.
    QTest::newRow("Qt's names after --") << QStringList{"-reverse", "--", "-style", "x.slc", "-platform", "-reverse"}
                                     << Action::Run << QStringList{"-style", "x.slc", "-platform", "-reverse"}
                                     << QStringList{"-reverse"};
    // -title and -name take the next argument whatever it looks like: here --help asks for no help
    // and the "--" ends no options, yet a.slc is still a file.
    QTest::newRow("a value is no option") << QStringList{"-title", "--help", "-name", "--", "a.slc"}
                                     << Action::Run << QStringList{"a.slc"} << QStringList{"-title", "--help", "-name", "--"};
    QTest::newRow("version after a Qt option") << QStringList{"-platform", "offscreen", "--version"} << Action::Version << QStringList{} << QStringList{};
    QTest::newRow("help after a Qt option")    << QStringList{"-style", "fusion", "--help"}         << Action::Help    << QStringList{} << QStringList{};
    // Help wins over a mistake that stands before it.
    QTest::newRow("help after an unknown option") << QStringList{"-x", "a.slc", "--help"}           << Action::Help    << QStringList{} << QStringList{};
    QTest::newRow("help after --")   << QStringList{"--", "--help"}          << Action::Run        << QStringList{"--help"}             << QStringList{};
    QTest::newRow("value missing")   << QStringList{"a.slc", "-style"}       << Action::UsageError << QStringList{}                     << QStringList{"option -style needs a value"};
    // Of two problems the first is reported, so -x is not mentioned.
    QTest::newRow("first problem")   << QStringList{"-y", "-x"}              << Action::UsageError << QStringList{}                     << QStringList{"unknown option -y"};
    // clang-format on
}

void TestDesktop::commandLine() {
    using Action = caisson_window::StartRequest::Action;
    QFETCH(QStringList, args);
    QFETCH(Action, action);
    QFETCH(QStringList, files);
    QFETCH(QStringList, qt);
    const auto strings = [](const QStringList& list) {
        std::vector<std::string> result;
        for (const QString& s : list) result.push_back(s.toStdString());
        return result;
    };
    const caisson_window::StartRequest request = caisson_window::ReadCommandLine(strings(args));
    QCOMPARE(request.action, action);
    QCOMPARE(request.files, strings(files));
    // In a usage error row the qt column holds a single string, the message, so front() has
    // something to give.
    if (action == Action::UsageError)
        QCOMPARE(request.problem, qt.front().toStdString());
    else
        QCOMPARE(request.qtOptions, strings(qt));
}

// Files from the command line go into the list as Open puts them there: full
// paths, in order, repeats kept, nothing checked, at most 256.
void TestDesktop::commandLineFiles() {
    TempFolder folder;
    const std::string current = std::filesystem::current_path().string();
    // Relative names are completed from the current folder, so the test moves into a folder whose
    // path it knows.
    std::filesystem::current_path(Path(folder));
    WriteFile(Path(folder) + "/here.slc", Collection(1, 1));
    std::vector<std::string> args = {"here.slc",  "./sub/x.slc", "/abs/gone.slc",
                                     "notes.txt", "caf\xE9.slc", "here.slc"};
    Form1->OpenFiles(args);
    // Put back before the checks, since a failed QCOMPARE leaves the function at once and would
    // keep later tests in a folder that is being removed.
    std::filesystem::current_path(current);
    const std::string f = Path(folder);
    QCOMPARE(Entries(),
             (std::vector<std::string>{f + "/here.slc", f + "/sub/x.slc", "/abs/gone.slc",
                                       f + "/notes.txt", f + "/caf\xE9.slc", f + "/here.slc"}));
    // Most of these files do not exist, and still no dialog complained.
    QVERIFY(vcl::seam::TakeRequests().empty());

    std::vector<std::string> many;
    for (int i = 0; i < 300; ++i) many.push_back(caisson::Format("/c/%03d.slc", i));
    Form1->OpenFiles(many);
    // Six entries were listed already, so 250 of the 300 fit: /c/000.slc to /c/249.slc. The rest
    // are dropped without taking out earlier ones.
    QCOMPARE(Form1->ListBox1->count(), 256);
    QCOMPARE(Entries().back(), std::string("/c/249.slc"));
}

// --version and --help answer before the window system is needed.
void TestDesktop::versionWithoutDisplay() {
    for (const QString& option : {QString("--version"), QString("--help")}) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With these gone Qt has no display to find, so a program that set up its window system
        // first would fail here.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        program.setProcessEnvironment(environment);
        program.start(CAISSON_PROGRAM, {option});
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QByteArray out = program.readAllStandardOutput();
        if (option == "--version")
            QCOMPARE(out, QByteArray("caisson ") + caisson::Version + "\n");
        else
            QVERIFY(out.startsWith("usage: caisson "));
        QCOMPARE(program.readAllStandardError(), QByteArray());
    }
}

// The program started as a user starts it: Qt gets its own options and
// nothing after "--"; --help, --version and a usage error need no display.
// Each row gives the lines the program prints on standard output (a started
// window prints its files, layout and style, see start_probe.cpp) and the
// start of what it prints on standard error ("*": whatever Qt says).
void TestDesktop::startUp_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("display");  // false: no display and no platform set
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QString>("err");
    const QString version = QString("caisson ") + caisson::Version;
    const QString usage = "usage: caisson [--version | --help] [QT-OPTION...] [--] [FILE...]";
    // clang-format off
    QTest::newRow("Qt's names after --") << QStringList{"--", "-style", "x.slc", "-reverse"} << true << 0
        << QStringList{"file ./-style", "file ./x.slc", "file ./-reverse", "layout left-to-right", "style fusion"} << "*";
    // Had Qt been given these, it would have looked for a platform called x.slc and not started.
    QTest::newRow("-platform after --") << QStringList{"--", "-platform", "x.slc"} << true << 0
        << QStringList{"file ./-platform", "file ./x.slc", "layout left-to-right", "style fusion"} << "*";
    // Here both options before "--" take effect, on the layout and on the style, while the same
    // word -style after it is listed as a file.
    QTest::newRow("Qt's options before --") << QStringList{"-reverse", "a.slc", "-style", "windows", "--", "-style"} << true << 0
        << QStringList{"file ./a.slc", "file ./-style", "layout right-to-left", "style windows"} << "*";
    QTest::newRow("version after -platform") << QStringList{"-platform", "offscreen", "--version"} << false << 0
        << QStringList{version} << "";
    QTest::newRow("help after -style") << QStringList{"-style", "fusion", "--help"} << false << 0
        << QStringList{usage} << "";
    QTest::newRow("help after a file and -x") << QStringList{"a.slc", "-x", "-h"} << false << 0
        << QStringList{usage} << "";
    // A usage error leaves standard output empty, puts the problem and the usage line on standard
    // error, and ends with status 2.
    QTest::newRow("unknown option") << QStringList{"a.slc", "-x"} << false << 2
        << QStringList{} << "caisson: unknown option -x\n" + usage;
    // clang-format on
}

void TestDesktop::startUp() {
    QFETCH(QStringList, args);
    QFETCH(bool, display);
    QFETCH(int, status);
    QFETCH(QStringList, out);
    QFETCH(QString, err);
    TempFolder folder;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_STYLE_OVERRIDE goes too, since it would change the style line that the rows expect.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_STYLE_OVERRIDE"})
        environment.remove(name);
    if (display) environment.insert("QT_QPA_PLATFORM", "offscreen");
    // Settings are looked up in the empty temporary folder, so those of the user running the tests
    // have no effect.
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(Path(folder)));
    // A window of its own, not one that hands its files to another.
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(Path(folder)));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QString::fromStdString(Path(folder)));
    program.start(START_PROBE, args);
    QVERIFY(program.waitForFinished(30000));
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Uses QVERIFY2 rather than QCOMPARE so that a wrong status also shows what the program wrote
    // to standard error.
    QVERIFY2(program.exitCode() == status, qPrintable(errors));
    // Text that ends in a newline splits into one empty string too many, which is taken off below.
    // Empty output splits into a single empty string, so it ends up as the empty list of the usage
    // error row.
    QStringList lines = QString::fromLocal8Bit(program.readAllStandardOutput()).split('\n');
    // Help goes on after its usage line.
    if (!out.isEmpty() && out.front().startsWith("usage:"))
        lines = lines.mid(0, 1);
    else
        lines.removeLast();  // after the last newline
    // The folder's name differs from run to run; as "." it matches the rows, so a.slc in it reads
    // ./a.slc.
    for (QString& line : lines) line.replace(QString::fromStdString(Path(folder)), ".");
    QCOMPARE(lines, out);
    if (err.isEmpty())
        QCOMPARE(errors, QString());
    else if (err != "*")
        QVERIFY2(errors.startsWith(err), qPrintable(errors));
}

// Open remembers the folder of the collections and Make the destination; a
// new window (a new run of the program) starts its dialogs there.
void TestDesktop::foldersSurviveRestart() {
    TempFolder collections, destination;
    const std::string collection = Path(collections) + "/one.slc";
    WriteFile(collection, Collection(1, 1));

    Open({collection});
    vcl::seam::AnswerFolder(Path(destination));
    Click("ToolButton6");
    auto requests = vcl::seam::TakeRequests();
    // Nothing remembered yet: Open starts at home.
    QCOMPARE(requests[0].start, vcl::ToStdString(QFile::encodeName(QDir::homePath())));
    QCOMPARE(requests[1].start, std::string());

    DestroyForms();
    CreateForms();
    // The folders are remembered, the list of files is not.
    QCOMPARE(Form1->ListBox1->count(), 0);
    Open({collection});
    vcl::seam::AnswerCancel(vcl::seam::Kind::Folder);
    Click("ToolButton6");
    requests = vcl::seam::TakeRequests();
    QCOMPARE(requests.size(), std::size_t{2});
    QCOMPARE(requests[0].kind, vcl::seam::Kind::Open);
    QCOMPARE(requests[0].start, Path(collections));
    QCOMPARE(requests[1].kind, vcl::seam::Kind::Folder);
    QCOMPARE(requests[1].start, Path(destination));

    // A cancelled dialog changes nothing that is remembered.
    DestroyForms();
    CreateForms();
    vcl::seam::AnswerCancel(vcl::seam::Kind::Folder);
    // The new window's list is empty, yet Make still asks for its folder, so the start can be read
    // without opening a file.
    Click("ToolButton6");
    QCOMPARE(vcl::seam::TakeRequests().at(0).start, Path(destination));
}

// The split option, the calculator, the group file and the window's place,
// as it was closed, are remembered
// with the folders; a place that no screen holds any more is not used.
void TestDesktop::splitAndPlaceSurviveRestart() {
    const auto restart = [] {
        // Closing is what stores the place. Destroying the forms does not, and the loop at the end
        // relies on that: there the place written by hand must still stand when the next window is
        // created.
        Form1->close();
        DestroyForms();
        CreateForms();
    };
    // Asks the list itself, so the option must have been applied to it and not just ticked in the
    // menu.
    const auto splitMode = [] { return List()->SplitMode(); };
    const QRect available = Form1->screen()->availableGeometry();
    // The place of a window without settings, brought within the area this screen has available.
    const QRect design = placement::Within(QRect(192, 114, 696, 480), available);
    QCOMPARE(placement::OuterRectOf(Form1), design);
    QVERIFY(!Form1->SplitLargeCollections1->isChecked());
    QVERIFY(Form1->TI891->isChecked());
    QVERIFY(!Form1->TI92Plus1->isChecked());
    QVERIFY(!Form1->GroupFile1->isChecked());

    Form1->SplitLargeCollections1->trigger();
    Form1->TI92Plus1->trigger();
    Form1->GroupFile1->trigger();
    Form1->setGeometry(available.left() + 20, available.top() + 30, 500, 350);
    // setGeometry sets the area inside the frame, so the outer rectangle is read back rather than
    // worked out.
    const QRect moved = placement::OuterRectOf(Form1);
    // If the two were equal, the checks after the restart could not tell a remembered place from
    // the default one.
    QVERIFY(moved != design);
    restart();
    QVERIFY(Form1->SplitLargeCollections1->isChecked());
    QVERIFY(splitMode());
    QVERIFY(Form1->TI92Plus1->isChecked());
    // The two calculators exclude each other: choosing one unticked the other.
    QVERIFY(!Form1->TI891->isChecked());
    QVERIFY(Form1->GroupFile1->isChecked());
    QCOMPARE(placement::OuterRectOf(Form1), moved);

    // Everything is switched back, to show that "off" is remembered as well as "on". The window is
    // not moved again, so its place stays.
    Form1->SplitLargeCollections1->trigger();
    Form1->TI891->trigger();
    Form1->GroupFile1->trigger();
    restart();
    QVERIFY(!Form1->SplitLargeCollections1->isChecked());
    QVERIFY(!splitMode());
    QVERIFY(Form1->TI891->isChecked());
    QVERIFY(!Form1->GroupFile1->isChecked());
    QCOMPARE(placement::OuterRectOf(Form1), moved);

    // Closed on a screen that is gone, or larger than this one.
    for (const QRect& gone : {moved.translated(available.width(), 0),
                              QRect(available.topLeft(), available.size() + QSize(1, 1))}) {
        settings::SetWindowRect(gone);
        DestroyForms();
        CreateForms();
        QCOMPARE(placement::OuterRectOf(Form1), design);
    }
}

// Files handed over by a later start wait while a Make runs (its calcwrap
// waits for the test), then are listed and shown on the Files page once it
// has ended.
void TestDesktop::handedFilesWaitForTheRun() {
    TempFolder bin, source, destination;
    // The script leaves a mark named started in its working folder and then looks for a file named
    // go. PATH will hold this one folder, so sleep is called by its full path.
    WriteFile(Path(bin) + "/calcwrap",
              "#!/bin/sh\n: > started\nwhile [ ! -e go ]; do /bin/sleep 0.01; done\n");
    std::filesystem::permissions(Path(bin) + "/calcwrap", std::filesystem::perms::owner_all);
    const QByteArray path = qgetenv("PATH");
    // The guard puts PATH back on every way out, also when a failed check returns early.
    const auto restore = qScopeGuard([&path] { qputenv("PATH", path); });
    qputenv("PATH", QByteArray::fromStdString(Path(bin)));
    WriteFile(Path(source) + "/one.slc", Collection(1, 1));
    Open({Path(source) + "/one.slc"});
    vcl::seam::AnswerFolder(Path(destination));
    // Clicked without waiting for the end of the run, because the files have to arrive while it is
    // still going.
    Form1->ToolButton7->click();
    // Once the mark exists, the run has reached calcwrap and cannot end before the test writes go.
    // The mark lies in the destination, so that is where calcwrap is run.
    QTRY_VERIFY(caisson::testing::Exists(Path(destination) + "/started"));
    QCOMPARE(Form1->PageControl1->currentWidget(), Form1->TabSheet2);
    Form1->ListHandedFiles({"/c/one.slc", "/c/two.slc"});
    // Whatever the hand-over posted is delivered; the run still waits for
    // the test, so nothing may be listed yet.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(Form1->ListBox1->count(), 1);
    WriteFile(Path(destination) + "/go", "");
    WaitUntilMade();
    QCOMPARE(Entries(),
             (std::vector<std::string>{Path(source) + "/one.slc", "/c/one.slc", "/c/two.slc"}));
    QCOMPARE(Form1->PageControl1->currentWidget(), Form1->TabSheet1);
    // Row 0 is the file that was made; the first of the handed files becomes the current one.
    QCOMPARE(Form1->ListBox1->currentRow(), 1);
}

// Open folder hands the folder of the last Make to xdg-open as a file: URL
// made from its bytes; without xdg-open it says so.
void TestDesktop::openFolder() {
    TempFolder source, tools, noTools, destinationParent;
    // The space and the byte E9, which is not valid UTF-8 here, both have to be escaped in the
    // URL: the name must end as out%20caf%E9.
    const std::string destination = Path(destinationParent) + "/out caf\xE9";
    std::filesystem::create_directory(destination);
    WriteFile(Path(source) + "/one.slc", Collection(1, 1));
    const std::string said = Path(tools) + "/said";
    // Stands in for the desktop's xdg-open and writes down the arguments it was given.
    WriteFile(Path(tools) + "/xdg-open", "#!/bin/sh\nprintf '%s' \"$*\" > '" + said + "'\n");
    std::filesystem::permissions(Path(tools) + "/xdg-open", std::filesystem::perms::owner_all);
    Open({Path(source) + "/one.slc"});
    vcl::seam::AnswerFolder(destination);
    Click("ToolButton6");
    QVERIFY(Form1->OpenFolder1->isVisible());
    vcl::seam::TakeRequests();

    const QByteArray path = qgetenv("PATH");
    const auto restore = qScopeGuard([&path] { qputenv("PATH", path); });
    qputenv("PATH", QByteArray::fromStdString(Path(tools)));
    Form1->OpenFolder1->click();
    // The shell creates the file before printf fills it, so its existence alone does not mean that
    // the text is there.
    QTRY_VERIFY(caisson::testing::Exists(said) && !ReadFile(said).empty());
    QCOMPARE(
        ReadFile(said),
        "file://" + QByteArray::fromStdString(destination).toPercentEncoding("/").toStdString());
    QVERIFY(vcl::seam::TakeRequests().empty());

    // PATH now names an empty folder, so xdg-open cannot be found. The message is read straight
    // after the click, without a wait.
    qputenv("PATH", QByteArray::fromStdString(Path(noTools)));
    Form1->OpenFolder1->click();
    const auto requests = vcl::seam::TakeRequests();
    QCOMPARE(requests.size(), std::size_t{1});
    QCOMPARE(requests[0].kind, vcl::seam::Kind::Message);
    QVERIFY2(requests[0].text.contains("no program to open folders was found"),
             qPrintable(requests[0].text));
    QVERIFY(requests[0].informativeText.contains("xdg-utils"));
}

// A settings file that is not a regular file is left alone: a FIFO would
// hold Open and Make until some process wrote into it. The test is such a
// writer: had the FIFO been read, the folder written into it would start the
// Open dialog.
void TestDesktop::settingsFifoIsNotRead() {
    const std::string file = SettingsFolder().toStdString() + "/caisson/caisson.conf";
    std::filesystem::create_directories(SettingsFolder().toStdString() + "/caisson");
    // mkfifo fails if the name is taken, so this also needs init to have left no settings file
    // behind.
    QVERIFY(mkfifo(file.c_str(), 0600) == 0);
    // Writes the settings for each reader that opens the FIFO, until done.
    std::atomic<bool> done = false;
    std::thread writer([&file, &done] {
        while (!done) {
            // Opening a FIFO for writing blocks until some process opens it for reading. If nobody
            // does, the thread stays here until the guard below comes as its reader.
            const int fd = open(file.c_str(), O_WRONLY);  // waits for a reader
            if (fd < 0) return;
            const std::string text = "[folders]\ncollections=/fifo\ndestination=/fifo\n";
            if (write(fd, text.data(), text.size()) < 0) std::perror("write");
            close(fd);
        }
    });
    TempFolder destination;
    const std::string errors = Path(destination) + "/stderr";
    const int savedStderr = dup(2);
    const int errorFile = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error goes to a file so that the warning can be compared. Descriptor 2 keeps that
    // file open, so the first descriptor can be closed.
    dup2(errorFile, 2);
    close(errorFile);
    // The guard is declared after the thread and so runs before the thread object is destroyed;
    // destroying one that was not joined would end the program.
    const auto restore = qScopeGuard([&] {
        dup2(savedStderr, 2);
        close(savedStderr);
        // A reader lets the writer's last open go.
        done = true;
        // done must be set before this, or the writer would go round again and block in a new
        // open. O_NONBLOCK lets the reading side open without waiting for a writer. It is closed
        // after the join, so that the writer still has a reader while it writes.
        const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK);
        writer.join();
        if (fd >= 0) close(fd);
    });

    vcl::seam::AnswerCancel(vcl::seam::Kind::Open);
    Click("ToolButton1");
    QCOMPARE(vcl::seam::TakeRequests().at(0).start,
             vcl::ToStdString(QFile::encodeName(QDir::homePath())));
    Open({Path(destination) + "/one.slc"});
    vcl::seam::AnswerFolder(Path(destination));
    Click("ToolButton6");
    const auto requests = vcl::seam::TakeRequests();
    QCOMPARE(requests.at(1).kind, vcl::seam::Kind::Folder);
    // Neither dialog starts at /fifo, the folder the writer offers to whoever reads.
    QCOMPARE(requests.at(1).start, std::string());
    QCOMPARE(Form1->PageControl1->currentWidget(), Form1->TabSheet2);  // Make ran

    struct stat status {};
    // Open and Make had folders to remember, and still did not put a regular file in the FIFO's
    // place.
    QVERIFY(stat(file.c_str(), &status) == 0 && S_ISFIFO(status.st_mode));
    std::fflush(stderr);
    const std::string said = ReadFile(errors);
    // The text is compared whole, so the warning came once although two Opens and a Make ran.
    QCOMPARE(said, "caisson: " + file + " is not a regular file; the settings are ignored\n");
}

// Save report and Save batch file offer report.txt and crates.bat in the
// folder of the last Make, whatever was saved where before.
void TestDesktop::saveDialogsStartBesideLevelTexts() {
    TempFolder first, second, elsewhere;
    vcl::seam::AnswerCancel(vcl::seam::Kind::Save);
    vcl::seam::AnswerCancel(vcl::seam::Kind::Save);
    Click("ToolButton5");
    Click("ToolButton2");
    auto requests = vcl::seam::TakeRequests();
    QCOMPARE(requests.size(), std::size_t{2});
    // Before the first Make there is no folder to offer, so the dialogs get the bare file names.
    QCOMPARE(requests[0].start, std::string("report.txt"));
    QCOMPARE(requests[1].start, std::string("crates.bat"));

    for (const std::string& folder : {Path(first), Path(second)}) {
        vcl::seam::AnswerFolder(folder);
        Click("ToolButton6");
        // The comparison turns into 0 or 1, which gives other0 and other1. With new names in each
        // round, no question about replacing a file is asked.
        const std::string saved =
            Path(elsewhere) + "/other" + std::to_string(folder == Path(second));
        vcl::seam::AnswerSave(saved + ".txt");
        Click("ToolButton5");
        vcl::seam::AnswerSave(saved + ".bat");
        Click("ToolButton2");
        requests = vcl::seam::TakeRequests();
        // The folder dialog and two save dialogs, in the order of the clicks.
        QCOMPARE(requests.size(), std::size_t{3});
        // In the second round this is the second folder, although the last files were saved in
        // elsewhere.
        QCOMPARE(requests[1].start, folder + "/report.txt");
        QCOMPARE(requests[2].start, folder + "/crates.bat");
    }
    // The offered folder is just a start: the files went where the dialog's answer put them.
    QVERIFY(std::filesystem::exists(Path(elsewhere) + "/other1.txt"));
    QVERIFY(std::filesystem::exists(Path(elsewhere) + "/other1.bat"));
}

QTEST_MAIN(TestDesktop)
#include "test_desktop.moc"
