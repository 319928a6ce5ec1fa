/*
 * Checks formatting and whole-file writing against real files in a temporary folder, reading the
 * bytes back and then listing the folder, so that a stray file fails a test as surely as wrong
 * content.
 */
#include "caisson/sysutils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "testing/files.h"

// What every platform shares; sysutils_posix_test.cpp and
// sysutils_win32_test.cpp have each platform's own rules.
namespace caisson {
namespace {

using caisson::testing::FolderNames;
using caisson::testing::ReadFile;
using caisson::testing::TempDir;
using caisson::testing::WriteFile;

TEST(Format, PadsAndGrowsAsNeeded) {
    EXPECT_EQ(Format("FileNum : %02d - Levels : %03d", 7, 12), "FileNum : 07 - Levels : 012");
    // The widths are minimums: 7 becomes 07 above, but 255 and 1000 keep all their digits.
    EXPECT_EQ(Format("%02d %03d", 255, 1000), "255 1000");
    EXPECT_EQ(Format("%s", ""), "");
    const std::string longText(100000, 'x');
    EXPECT_EQ(Format("<%s>", longText.c_str()), "<" + longText + ">");
}

TEST(WriteWholeFile, WritesOrReplacesTheWholeFile) {
    TempDir dir;
    const std::string path = dir / "f.txt";
    // The length is given because a plain literal would end at the zero byte, leaving only "a".
    WriteWholeFile(path, std::string("a\0b\r\n", 5));
    EXPECT_EQ(ReadFile(path), std::string("a\0b\r\n", 5));

    // Going from 5000 bytes to 5 shows any tail of the old content that survives.
    WriteFile(path, std::string(5000, 'x'));
    WriteWholeFile(path, "short");
    EXPECT_EQ(ReadFile(path), "short");

    WriteWholeFile(path, "");
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_EQ(FolderNames(dir.path()), std::set<std::string>{"f.txt"});
}

TEST(WriteWholeFile, CreationFailureNamesThePathAndLeavesNothing) {
    TempDir dir;
    WriteFile(dir / "plain", "plain");
    std::filesystem::create_directory(dir / "taken");
    // In turn: the parent is a plain file, the parent does not exist, and the path itself is a
    // folder.
    for (const std::string& path : {dir / "plain/f.txt", dir / "missing/f.txt", dir / "taken"}) {
        try {
            WriteWholeFile(path, "bytes");
            ADD_FAILURE() << "no error for " << path;
        } catch (const EFCreateError& error) {
            EXPECT_EQ(error.what(), "Impossible de créer le fichier " + path);
        }
    }
    EXPECT_EQ(FolderNames(dir.path()), (std::set<std::string>{"plain", "taken"}));
    EXPECT_TRUE(FolderNames(dir / "taken").empty());
}

}  // namespace
}  // namespace caisson
