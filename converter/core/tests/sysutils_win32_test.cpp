#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "caisson/sysutils.h"
#include "console_handler_win32.h"
#include "file_primitives.h"
#include "testing/files.h"

// Windows: path names, read-only files and the console control handler.
namespace caisson {
namespace {

using caisson::testing::Exists;
using caisson::testing::FolderNames;
using caisson::testing::ReadFile;
using caisson::testing::TempDir;
using caisson::testing::WriteFile;

TEST(PathNames, FollowTheRulesOfThisPlatform) {
    struct Case {
        const char* path;
        const char* fileName;  // ExtractFileName(path)
        const char* bat;       // ForceExtension(path, ".bat")
    };
    const Case cases[] = {
        {"C:\\sets\\first.slc", "first.slc", "C:\\sets\\first.bat"},
        {"first.slc", "first.slc", "first.bat"},
        {"out.tar.gz", "out.tar.gz", "out.tar.bat"},
        {"dir.old\\out", "out", "dir.old\\out.bat"},
        {"dir.old/out", "out", "dir.old/out.bat"},
        {"c:first.slc", "first.slc", "c:first.bat"},
        {"c:", "", "c:.bat"},
        {"", "", ".bat"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(ForceExtension(c.path, ".bat"), c.bat) << c.path;
    }
    EXPECT_EQ(JoinPath("out", "crates00.txt"), "out\\crates00.txt");
}

TEST(WriteWholeFile, LeavesAReadOnlyFileAlone) {
    TempDir dir;
    const std::string path = dir / "f.txt";
    WriteFile(path, "old");
    // Without its write permissions a file is marked read-only.
    const auto write = std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                       std::filesystem::perms::others_write;
    std::filesystem::permissions(path, write, std::filesystem::perm_options::remove);
    try {
        WriteWholeFile(path, "new");
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(error.what(), "Impossible de créer le fichier " + path);
    }
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_EQ(FolderNames(dir.path()), std::set<std::string>{"f.txt"});
    std::filesystem::permissions(path, write, std::filesystem::perm_options::add);
}

// Ctrl+C, Ctrl+Break or closing the console while a file is being written:
// the console handler removes the temporary file, open as it is, and the
// system's own handler then ends the process, as ExitProcess does here.
TEST(ConsoleHandlerDeathTest, RemovesTheTemporaryFile) {
    // A death test's child runs the test again from its start: it writes in
    // its parent's folder, which it finds in the environment.
    constexpr const char* kFolderVariable = "CAISSON_DEATH_TEST_FOLDER";
    std::optional<TempDir> made;
    std::string folder;
    if (const char* inherited = std::getenv(kFolderVariable)) {
        folder = inherited;
    } else {
        made.emplace();
        folder = made->path();
        ::SetEnvironmentVariableA(kFolderVariable, folder.c_str());
    }
    constexpr UINT kNoTemporary = 2;
    for (const DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT}) {
        SCOPED_TRACE(event);
        EXPECT_EXIT(
            {
                InstallSignalHandling();
                g_afterTemporaryCreated = [event](const std::string& temporary) {
                    if (!Exists(temporary)) ::ExitProcess(kNoTemporary);
                    RemoveTemporaryAndEnd(event);
                    ::ExitProcess(STATUS_CONTROL_C_EXIT);
                };
                WriteWholeFile(folder + "/f.txt", "bytes");
            },
            ::testing::ExitedWithCode(static_cast<int>(STATUS_CONTROL_C_EXIT)), "");
        EXPECT_EQ(FolderNames(folder), std::set<std::string>{});
    }
    ::SetEnvironmentVariableA(kFolderVariable, nullptr);
}

}  // namespace
}  // namespace caisson
