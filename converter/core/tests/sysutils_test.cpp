#include "caisson/sysutils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "test_files.h"

namespace caisson {
namespace {

using caisson::testing::FolderNames;
using caisson::testing::ReadFile;
using caisson::testing::TempDir;
using caisson::testing::TextFromChildWithFileLimit;
using caisson::testing::WriteFile;

TEST(Format, PadsAndGrowsAsNeeded) {
    EXPECT_EQ(Format("FileNum : %02d - Levels : %03d", 7, 12), "FileNum : 07 - Levels : 012");
    EXPECT_EQ(Format("%02d %03d", 255, 1000), "255 1000");
    EXPECT_EQ(Format("%s", ""), "");
    const std::string longText(100000, 'x');
    EXPECT_EQ(Format("<%s>", longText.c_str()), "<" + longText + ">");
}

TEST(PathNames, FollowTheRulesOfThisPlatform) {
    struct Case {
        const char* path;
        const char* fileName;  // ExtractFileName(path)
        const char* bat;       // ForceExtension(path, ".bat")
    };
    const Case cases[] = {
        {"/home/me/sets/first.slc", "first.slc", "/home/me/sets/first.bat"},
        {"first.slc", "first.slc", "first.bat"},
        {"out.BAT", "out.BAT", "out.bat"},
        {"out.tar.gz", "out.tar.gz", "out.tar.bat"},
        {"out", "out", "out.bat"},
        {"out.", "out.", "out.bat"},
        {"dir.old/out", "out", "dir.old/out.bat"},
        {"dir.old\\out", "dir.old\\out", "dir.bat"},
        {"c:first.slc", "c:first.slc", "c:first.bat"},
        {"/sets/", "", "/sets/.bat"},
        {"", "", ".bat"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExtractFileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(ForceExtension(c.path, ".bat"), c.bat) << c.path;
    }
}

TEST(PathNames, JoinPutsOneSeparatorBetween) {
    EXPECT_EQ(JoinPath("out", "crates00.txt"), "out/crates00.txt");
    EXPECT_EQ(JoinPath("out/", "crates00.txt"), "out//crates00.txt");
    EXPECT_EQ(JoinPath("/", "x"), "//x");
}

TEST(WriteWholeFile, WritesOrReplacesTheWholeFile) {
    TempDir dir;
    const std::string path = dir / "f.txt";
    WriteWholeFile(path, std::string("a\0b\r\n", 5));
    EXPECT_EQ(ReadFile(path), std::string("a\0b\r\n", 5));

    WriteFile(path, std::string(5000, 'x'));
    ::chmod(path.c_str(), 0640);
    WriteWholeFile(path, "short");
    EXPECT_EQ(ReadFile(path), "short");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    WriteWholeFile(path, "");
    EXPECT_EQ(ReadFile(path), "");
    EXPECT_EQ(FolderNames(dir.path()), std::set<std::string>{"f.txt"});
}

TEST(WriteWholeFile, ReplacesTheFileALinkPointsTo) {
    TempDir dir;
    WriteFile(dir / "target.txt", "old");
    ASSERT_EQ(::symlink("target.txt", (dir / "link.txt").c_str()), 0);
    WriteWholeFile(dir / "link.txt", "new");
    EXPECT_EQ(ReadFile(dir / "target.txt"), "new");
    struct stat info {};
    ASSERT_EQ(::lstat((dir / "link.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST(WriteWholeFile, CreationFailureNamesThePathAndLeavesNothing) {
    TempDir dir;
    WriteFile(dir / "plain", "plain");
    ::mkdir((dir / "taken").c_str(), 0755);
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

TEST(WriteWholeFile, WriteFailurePartWayKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir / "f.txt";
    WriteFile(path, "old content");
    const std::string outcome = TextFromChildWithFileLimit(4096, [&]() -> std::string {
        try {
            WriteWholeFile(path, std::string(10000, 'n'));
        } catch (const EWriteError& error) {
            return error.what();
        }
        return "no error";
    });
    EXPECT_EQ(outcome, "Erreur d'écriture dans le flux");
    EXPECT_EQ(ReadFile(path), "old content");
    EXPECT_EQ(FolderNames(dir.path()), std::set<std::string>{"f.txt"});
}

}  // namespace
}  // namespace caisson
