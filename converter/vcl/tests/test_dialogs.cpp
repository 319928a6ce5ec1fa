#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
