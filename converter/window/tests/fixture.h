#pragma once
// Shared by the window tests: the program's forms created and destroyed as
// the entry point does, the dialogs answered through vcl::seam, collection
// files in a temporary folder, and whole-file reads.

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Startup.h"
#include "Unit1.h"
#include "Unit2.h"
#include "caisson/sysutils.h"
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
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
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

inline void CreateForms() {
    SettingsFolder();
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

// Clicks a toolbar button as a user would; it must be enabled.
inline void Click(const char* name) {
    auto* button = Form1->findChild<QToolButton*>(name);
    QVERIFY2(button, name);
    QVERIFY2(button->isEnabled(), name);
    button->click();
}

inline void Open(const std::vector<std::string>& paths) {
    vcl::seam::AnswerOpen(paths);
    Click("ToolButton1");
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A temporary folder, removed with everything in it. Unlike QTemporaryDir it
// also removes files whose names are not UTF-8.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "caisson-test-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

inline const std::string& Path(const TempFolder& folder) {
    return folder.path();
}

// A collection of levels with rows each, one element per line, CR LF line
// ends; level i's rows are "#" followed by i and the row number.
inline std::string Collection(int levels, int rows) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<SokobanLevels>\r\n"
        "  <Title>Test</Title>\r\n  <LevelCollection>\r\n";
    for (int level = 0; level < levels; ++level) {
        text += "    <Level Id=\"" + std::to_string(level + 1) + "\" Width=\"4\" Height=\"2\">\r\n";
        for (int row = 0; row < rows; ++row)
            text += "      <L>#" + std::to_string(level) + " " + std::to_string(row) + "</L>\r\n";
        text += "    </Level>\r\n";
    }
    return text + "  </LevelCollection>\r\n</SokobanLevels>\r\n";
}

// The level text that Collection(levels, rows) converts to.
inline std::string LevelText(int levels, int rows) {
    std::string text;
    for (int level = 0; level < levels; ++level) {
        text += "L\r\n";
        for (int row = 0; row < rows; ++row)
            text += "#" + std::to_string(level) + " " + std::to_string(row) + "\r\n";
    }
    return text + "E\r\n";
}

}  // namespace fixture
