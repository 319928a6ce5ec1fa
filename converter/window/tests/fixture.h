#pragma once
// Shared by the window tests: the program's forms created and destroyed as
// the entry point does and the dialogs answered through vcl::seam; the
// temporary folders, whole-file reads and collections come from the tests'
// own library.

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"
#include "caisson/sysutils.h"
#include "levelview/FileListBox.h"
#include "levelview/LevelPictures.h"
#include "testing/collections.h"
#include "testing/files.h"
#include "vcl/application.h"
#include "vcl/bytes.h"
#include "vcl/seam.h"

Q_DECLARE_METATYPE(std::string)

namespace fixture {

// The remembered folders of the test run live in a temporary folder of the
// test process, never in the user's settings; they persist across the
// windows that one test creates.
inline QString SettingsFolder() {
    static QTemporaryDir folder;
    static const bool redirected = [] {
        qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit());
        return true;
    }();
    Q_UNUSED(redirected);
    return folder.path();
}

// Forgets what earlier tests made the program remember.
inline void ForgetSettings() {
    QDir(SettingsFolder()).removeRecursively();
    QDir().mkpath(SettingsFolder());
}

// Each test function (and data row) starts with nothing remembered; the
// windows that one test creates share what it makes the program remember.
inline void CreateForms() {
    SettingsFolder();
    static QByteArray lastTest;
    const QByteArray test =
        QByteArray(QTest::currentTestFunction()) + '/' + QByteArray(QTest::currentDataTag());
    if (test != lastTest) {
        lastTest = test;
        ForgetSettings();
    }
    vcl::seam::Enable();
    vcl::seam::Reset();
    StartUp();
    vcl::Application.CreateForm(Form1);
    vcl::Application.CreateForm(AboutBox);
    Form1->show();
}

// Fails the test if a dialog went unanswered or a message box was shown
// that the test did not take.
inline void DestroyForms() {
    vcl::Application.DestroyForms();
    for (const vcl::seam::Request& r : vcl::seam::TakeRequests()) {
        QVERIFY2(r.answered, "a dialog went unanswered");
        QVERIFY2(r.kind != vcl::seam::Kind::Message, qPrintable("message box: " + r.text));
    }
}

// Waits until the Make that runs on its own thread has ended and the
// window has shown what it did.
inline void WaitUntilMade() {
    QTRY_VERIFY_WITH_TIMEOUT(!Form1->Making(), 60000);
}

// Clicks a toolbar button as a user would; it must be enabled. A Make it
// starts has ended when it returns.
inline void Click(const char* name) {
    auto* button = Form1->findChild<QToolButton*>(name);
    QVERIFY2(button, name);
    QVERIFY2(button->isEnabled(), name);
    button->click();
    WaitUntilMade();
}

// The collections in the file list, in list order.
inline std::vector<std::string> Entries() {
    std::vector<std::string> entries;
    for (int i = 0; i < Form1->ListBox1->count(); ++i)
        entries.push_back(
            vcl::ToStdString(Form1->ListBox1->item(i)->data(Qt::UserRole).toByteArray()));
    return entries;
}

// The main window's file list and its pane of level pictures.
inline levelview::FileListBox* List() {
    return static_cast<levelview::FileListBox*>(Form1->ListBox1);
}
inline levelview::LevelPicturesPane* Pane() {
    return Form1->findChild<levelview::LevelPicturesPane*>("LevelPictures");
}

// Waits until the file list's entries and the selected collection are read
// (both are read on the thread pool).
inline void WaitUntilRead() {
    const levelview::LevelPicturesPane* pane = Pane();
    QTRY_VERIFY_WITH_TIMEOUT(!List()->Reading() && !(pane && pane->Reading()), 30000);
}

// Opens paths through the Open dialog and waits until they are read.
inline void Open(const std::vector<std::string>& paths) {
    vcl::seam::AnswerOpen(paths);
    Click("ToolButton1");
    WaitUntilRead();
}

// Selects the entry at row and waits until its levels are shown.
inline void Select(int row) {
    Form1->ListBox1->setCurrentRow(row);
    WaitUntilRead();
}

using caisson::testing::Collection;
using caisson::testing::LevelText;
using caisson::testing::ReadFile;
using caisson::testing::WriteFile;
using TempFolder = caisson::testing::TempDir;

inline const std::string& Path(const TempFolder& folder) {
    return folder.path();
}

}  // namespace fixture
