// A level text or batch file that cannot be written ends caisson-cli with
// status 1 and the message; no file is damaged or left half-written.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "collections.h"
#include "run_program.h"
#include "test_files.h"

namespace caisson {
namespace {

using caisson::testing::FolderNames;
using caisson::testing::NumberedLevels;
using caisson::testing::OldLevelText;
using caisson::testing::ProgramResult;
using caisson::testing::ReadFile;
using caisson::testing::TempDir;
using caisson::testing::WriteFile;
using Args = std::vector<std::string>;

const std::string kSmallText = "L\r\n#0\r\nE\r\n";  // the level text of small.slc
const std::string kOldBatch = "old batch\r\n";

std::string ReportLine(int fileNumber, const char* levels, const char* name) {
    return "FileNum : 0" + std::to_string(fileNumber) + " - Levels : " + levels +
           " - FileName : " + name + "\n";
}

const std::string kCreate = "caisson-cli: Impossible de créer le fichier ";
const std::string kWrite = "caisson-cli: Erreur d'écriture dans le flux\n";

TEST(CaissonCliFaults, AWriteThatFailsEndsTheRunAndKeepsOldFiles) {
    const std::string small = "sets/small.slc", big = "sets/big.slc";  // big's text: 4 KB
    const std::string smallLine = ReportLine(0, "001", "small.slc");
    const std::string fullReport = smallLine + ReportLine(1, "001", "small.slc") +
                                   ReportLine(2, "001", "small.slc") + "TotalLevels : 3\n";
    struct Case {
        const char* name;
        const char* inTheWay;             // a folder made before the run, "" for none
        std::optional<rlim_t> fileLimit;  // bytes a file may grow to
        Args args;
        int converted;  // entries whose level text was written
        std::string out;
        std::string err;
    };
    // clang-format off
    const Case cases[] = {
        {"level text: a folder in its place", "out/crates01.txt", std::nullopt,
         {"-b", "crates.bat", "out", small, big, small},  1, smallLine,  kCreate + "out/crates01.txt\n"},
        {"level text: stops part-way",        "",                 1000,
         {"-b", "crates.bat", "out", small, big, small},  1, smallLine,  kWrite},
        {"level text: stops at once",         "",                 0,
         {"-b", "crates.bat", "out", small, big, small},  0, "",         kWrite},
        {"batch: missing folder",             "",                 std::nullopt,
         {"-b", "nowhere/crates.bat", "out", small, small, small}, 3, fullReport, kCreate + "nowhere/crates.bat\n"},
        {"batch: through a regular file",     "",                 std::nullopt,
         {"-b", "sets/small.slc/crates", "out", small, small, small}, 3, fullReport, kCreate + "sets/small.slc/crates.bat\n"},
        {"batch: a folder in its place",      "taken.bat",        std::nullopt,
         {"-b", "taken", "out", small, small, small},     3, fullReport, kCreate + "taken.bat\n"},
        {"batch: stops part-way",             "",                 100,
         {"-b", "crates.bat", "out", small, small, small}, 3, fullReport, kWrite},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ::mkdir((dir / "sets").c_str(), 0755);
        ::mkdir((dir / "out").c_str(), 0755);
        WriteFile(dir / small, NumberedLevels(1));
        WriteFile(dir / big, NumberedLevels(500));
        WriteFile(dir / "crates.bat", kOldBatch);
        if (*c.inTheWay != '\0') ::mkdir((dir / c.inTheWay).c_str(), 0755);
        for (int i = 0; i < 3; ++i) {
            const std::string name = "out/crates0" + std::to_string(i) + ".txt";
            if (name != c.inTheWay) WriteFile(dir / name, OldLevelText(i));
        }

        const ProgramResult result =
            caisson::testing::RunProgram(CAISSON_CLI, c.args, dir.path(), "", c.fileLimit);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);

        // Nothing new beside the old files, no temporary file anywhere.
        std::set<std::string> top{"crates.bat", "out", "sets"};
        if (std::string(c.inTheWay) == "taken.bat") top.insert("taken.bat");
        EXPECT_EQ(FolderNames(dir.path()), top);
        EXPECT_EQ(FolderNames(dir / "sets"), (std::set<std::string>{"big.slc", "small.slc"}));
        EXPECT_EQ(FolderNames(dir / "out"),
                  (std::set<std::string>{"crates00.txt", "crates01.txt", "crates02.txt"}));
        EXPECT_EQ(ReadFile(dir / "crates.bat"), kOldBatch);
        for (int i = 0; i < 3; ++i) {
            const std::string name = "out/crates0" + std::to_string(i) + ".txt";
            if (name == c.inTheWay) continue;
            EXPECT_EQ(ReadFile(dir / name), i < c.converted ? kSmallText : OldLevelText(i)) << name;
        }
        if (*c.inTheWay != '\0') {
            EXPECT_TRUE(FolderNames(dir / c.inTheWay).empty());
        }
    }
}

}  // namespace
}  // namespace caisson
