#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "vcl/dialogs.h"
#include "vcl/progress.h"

// The message boxes shown for real (no seam): one that opens while a modal
// dialog shows must belong to it, or a window manager may stack it under
// that dialog, where the user cannot see what the run waits for.
class TestDialogs : public QObject {
    Q_OBJECT
  private slots:
    void boxesBelongToTheModalDialogThatShows_data();
    void boxesBelongToTheModalDialogThatShows();
    void progressWaitsWhileAQuestionIsOpen();
    void fileDialogsShowTheirColumns_data();
    void fileDialogsShowTheirColumns();
};

namespace {

bool ProgressShows() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QProgressDialog*>(widget) && widget->isVisible()) return true;
    return false;
}

enum class Box { Choice, YesNo, Message };

// Once the box is up: notes its parent and presses its button labelled
// `press`.
void AnswerWhenShown(QWidget** parent, const QString& press) {
    QTimer::singleShot(0, [parent, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        *parent = box->parentWidget();
        for (QAbstractButton* button : box->buttons()) {
            if (button->text().remove('&') == press) button->click();
        }
    });
}

}  // namespace

Q_DECLARE_METATYPE(Box)

void TestDialogs::boxesBelongToTheModalDialogThatShows_data() {
    QTest::addColumn<Box>("box");
    QTest::addColumn<QString>("press");
    QTest::newRow("choice") << Box::Choice << "Keep them";
    QTest::newRow("yes or no") << Box::YesNo << "Yes";
    QTest::newRow("message") << Box::Message << "OK";
}

void TestDialogs::boxesBelongToTheModalDialogThatShows() {
    QFETCH(Box, box);
    QFETCH(QString, press);
    QWidget window;
    window.show();
    QProgressDialog progress("Reading the collections...", "Cancel", 0, 2, &window);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.show();
    // The window manager may leave the main window active, as after a
    // folder dialog closes.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QWidget* parent = nullptr;
    AnswerWhenShown(&parent, press);
    switch (box) {
        case Box::Choice:
            QCOMPARE(
                vcl::AskChoice("Files of an earlier run.", {"Remove them", "Keep them", "Cancel"}),
                1);
            break;
        case Box::YesNo:
            QVERIFY(vcl::AskYesNo("Replace it?"));
            break;
        case Box::Message:
            vcl::MessageDlg("Cannot write.", QMessageBox::Warning);
            break;
    }
    QCOMPARE(parent, &progress);
}

// A run that asks a question before its progress dialog has shown: the
// dialog must not come up over the question while the user reads it.
void TestDialogs::progressWaitsWhileAQuestionIsOpen() {
    QWidget window;
    window.show();
    vcl::TProgress progress(&window, "Make calculator files");
    bool shownDuringQuestion = true;
    QTimer::singleShot(900, [&shownDuringQuestion] {
        shownDuringQuestion = ProgressShows();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                box->buttons().front()->click();
    });
    vcl::AskChoice("Files of an earlier run.", {"Remove them", "Keep them", "Cancel"});
    QVERIFY(!shownDuringQuestion);
    QVERIFY(progress.Step(1, 2));
    QVERIFY(ProgressShows());
}

Q_DECLARE_METATYPE(std::function<void(const std::string&)>)

void TestDialogs::fileDialogsShowTheirColumns_data() {
    using Run = std::function<void(const std::string&)>;
    QTest::addColumn<Run>("run");
    QTest::newRow("open") << Run([](const std::string& folder) {
        vcl::TOpenDialog dialog(nullptr);
        dialog.InitialDir = folder;
        dialog.Filter = "Sokoban Files (*.slc)";
        QVERIFY(!dialog.Execute());
    });
    QTest::newRow("save") << Run([](const std::string& folder) {
        vcl::TSaveDialog dialog(nullptr);
        dialog.InitialDir = folder;
        dialog.FileName = "report.txt";
        dialog.Filter = "Text (*.txt)";
        QVERIFY(!dialog.Execute());
    });
    QTest::newRow("folder") << Run([](const std::string& folder) {
        std::string chosen = folder;
        QVERIFY(!vcl::SelectDirectory("Destination", chosen));
    });
}

// Qt's own file dialogs (where the desktop has none) open wide enough to
// show every column of their list whole: the sizes, types and dates are not
// cut and no column lies out of sight.
void TestDialogs::fileDialogsShowTheirColumns() {
    QFETCH(std::function<void(const std::string&)>, run);
    QTemporaryDir folder;
    QDir(folder.path()).mkdir("a folder with a name of some length");
    QFile file(folder.path() + "/a collection with a name of some length.slc");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QString problem = "no file dialog was shown";
    QTimer::singleShot(0, [&problem] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        auto* tree = dialog->findChild<QTreeView*>("treeView");
        problem = tree ? QString() : "no list of files";
        if (tree) {
            for (int wait = 0; wait < 100 && tree->model()->rowCount(tree->rootIndex()) == 0;
                 ++wait)
                QTest::qWait(50);
            QTest::qWait(200);  // what the rows show sizes the columns
            QHeaderView* header = tree->header();
            int columns = 0;
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i)) continue;
                columns += header->sectionSize(i);
                // The names may be cut: their column takes what is left.
                if (i == 0) continue;
                const int needed =
                    std::max(header->sectionSizeHint(i),
                             static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(i));
                if (header->sectionSize(i) < needed)
                    problem += QString("column %1 is %2 px of %3; ")
                                   .arg(i)
                                   .arg(header->sectionSize(i))
                                   .arg(needed);
            }
            if (columns > tree->viewport()->width())
                problem += QString("the columns need %1 px, the list is %2 px")
                               .arg(columns)
                               .arg(tree->viewport()->width());
        }
        dialog->reject();
    });
    run(QFile::encodeName(folder.path()).toStdString());
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
