// A level text that cannot be written ends the run at its entry, and no file
// in the folder is damaged or left half-written.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "caisson/conversion.h"
#include "caisson/report.h"
#include "caisson/sysutils.h"
#include "levels_written.h"
#include "testing/collections.h"
#include "testing/file_size_limit.h"
#include "testing/files.h"

namespace caisson {
namespace {

using caisson::testing::FolderNames;
using caisson::testing::NumberedLevels;
using caisson::testing::NumberedLevelsText;
using caisson::testing::OldLevelText;
using caisson::testing::ReadFile;
using caisson::testing::TempDir;
using caisson::testing::TextFromChildWithFileLimit;
using caisson::testing::WriteFile;

// The run of each case converts small.slc, big.slc and small.slc again. The
// big one's level text has over 4000 bytes, the small one's 9.
constexpr int kLevels[] = {1, 500, 1};
constexpr rlim_t kNoLimit = RLIM_INFINITY;

TEST(MakeLevelTextsFaults, EndsAtTheEntryWhoseLevelTextCannotBeWritten) {
    struct Case {
        const char* name;
        const char* inTheWay;      // a folder made before the run, "" for none
        const char* folder;        // the run's folder
        rlim_t fileLimit;          // bytes a file may grow to
        std::size_t failing;       // the entry at which the run ends
        const char* cannotCreate;  // the file named by EFCreateError; nullptr: EWriteError
    };
    // clang-format off
    const Case cases[] = {
        {"a folder in place of entry 1's", "out/crates01.txt", "out",         kNoLimit, 1, "out/crates01.txt"},
        {"missing folder",                 "",                 "out/missing", kNoLimit, 0, "out/missing/crates00.txt"},
        {"folder through a regular file",  "",                 "small.slc",   kNoLimit, 0, "small.slc/crates00.txt"},
        {"entry 1 stops part-way",         "",                 "out",         1000,     1, nullptr},
        {"entry 0 stops at once",          "",                 "out",         0,        0, nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir / "small.slc", NumberedLevels(kLevels[0]));
        WriteFile(dir / "big.slc", NumberedLevels(kLevels[1]));
        ::mkdir((dir / "out").c_str(), 0755);
        std::set<std::string> inTheWay;
        if (*c.inTheWay != '\0') {
            ::mkdir((dir / c.inTheWay).c_str(), 0755);
            inTheWay.insert(ExtractFileName(c.inTheWay));
        }
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string name = LevelTextName(i);
            if (inTheWay.count(name) == 0) WriteFile(dir / "out/" + name, OldLevelText(i));
        }

        // What the run reports, seen from inside the child that it runs in.
        const std::string transcript = TextFromChildWithFileLimit(c.fileLimit, [&] {
            InstallSignalHandling();
            LevelConverter converter;
            TStringList entries{dir / "small.slc", dir / "big.slc", dir / "small.slc"};
            TStringList report;
            std::string text;
            try {
                converter.MakeLevelTexts(entries, dir / c.folder, report);
                text = "no error\n";
            } catch (const EFCreateError& error) {
                text = std::string("EFCreateError: ") + error.what() + "\n";
            } catch (const EWriteError& error) {
                text = std::string("EWriteError: ") + error.what() + "\n";
            }
            for (const std::string& line : report.lines()) text += line + "\n";
            text += "Levels written:";
            if (converter.LastMake)
                for (const std::int32_t count :
                     caisson::testing::LevelsWritten(*converter.LastMake))
                    text += " " + std::to_string(count);
            return text;
        });

        std::string expected =
            c.cannotCreate != nullptr
                ? "EFCreateError: Impossible de créer le fichier " + dir / c.cannotCreate + "\n"
                : std::string("EWriteError: Erreur d'écriture dans le flux\n");
        const char* const names[] = {"small.slc", "big.slc", "small.slc"};
        for (std::size_t i = 0; i < c.failing; ++i) {
            expected += ReportLine(i, kLevels[i], names[i]) + "\n";
        }
        expected += "Levels written:";
        for (std::size_t i = 0; i < 3; ++i) {
            expected += " " + std::to_string(i < c.failing ? kLevels[i] : 0);
        }
        EXPECT_EQ(transcript, expected);

        // Entries before the failing one have their new level text, the
        // others keep their old one; no temporary file is left anywhere.
        EXPECT_EQ(FolderNames(dir.path()), (std::set<std::string>{"big.slc", "out", "small.slc"}));
        EXPECT_EQ(FolderNames(dir / "out"),
                  (std::set<std::string>{"crates00.txt", "crates01.txt", "crates02.txt"}));
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string name = LevelTextName(i);
            if (inTheWay.count(name) != 0) {
                EXPECT_TRUE(FolderNames(dir / "out/" + name).empty()) << name;
            } else {
                EXPECT_EQ(ReadFile(dir / "out/" + name),
                          i < c.failing ? NumberedLevelsText(kLevels[i]) : OldLevelText(i))
                    << name;
            }
        }
    }
}

}  // namespace
}  // namespace caisson
