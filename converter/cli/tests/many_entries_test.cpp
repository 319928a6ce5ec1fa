// caisson-cli over a full file list that mixes every kind of collection.

#include "many_entries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "run_program.h"
#include "test_files.h"

namespace caisson {
namespace {

using caisson::testing::FolderNames;
using caisson::testing::ManyCollections;
using caisson::testing::ProgramResult;
using caisson::testing::ReadFile;
using caisson::testing::TempDir;
using caisson::testing::ZeroPadded;

// Runs the program once over a list whose entries differ in kind, then compares exit status,
// warning, report, level texts and batch file with what the helper predicted. An entry's number is
// its place in the argument list, so entries without a level text leave gaps in the file names.
TEST(CaissonCliManyEntries, ReportsAndWritesEachKindUnderItsNumber) {
    TempDir dir;
    ::mkdir((dir / "sets").c_str(), 0755);
    ::mkdir((dir / "out").c_str(), 0755);
    const ManyCollections many = caisson::testing::MakeManyCollections(dir / "sets");

    std::vector<std::string> args{"-b", "crates", "out"};
    // The names are relative because the program is started in dir.path().
    for (const std::string& name : many.names) args.push_back("sets/" + name);
    const ProgramResult result = caisson::testing::RunProgram(CAISSON_CLI, args, dir.path());

    std::string report;
    for (const std::string& line : many.report) report += line + "\n";
    EXPECT_EQ(result.status, 0);
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test
    // and text may follow the quoted part.
    EXPECT_EQ(result.err.rfind("caisson-cli: warning: 160 level texts written; on the calculator "
                               "crates100 to crates255 become the variables crates10 to crates25",
                               0),
              0u)
        << result.err;
    EXPECT_EQ(result.out, report);
    EXPECT_EQ(many.report.back(), "TotalLevels : 4770");

    std::set<std::string> expectedNames;
    for (const auto& [name, bytes] : many.levelTexts) expectedNames.insert(name);
    // Comparing the whole folder also catches a level text written for an entry that should have
    // none.
    EXPECT_EQ(FolderNames(dir / "out"), expectedNames);
    for (const auto& [name, bytes] : many.levelTexts) {
        EXPECT_EQ(ReadFile(dir / "out/" + name), bytes) << name;
    }

    // Only the level texts written get batch lines, with their numbers.
    std::string batch;
    for (std::size_t i = 0; i < many.names.size(); ++i) {
        // The list position is padded to two digits, and skipped positions still count.
        const std::string number = ZeroPadded(i, 2);
        if (many.levelTexts.count("crates" + number + ".txt") == 0) continue;
        batch += "calcwrap -89 DAT crates" + number + ".txt crates" + number + "\r\n";
    }
    EXPECT_EQ(ReadFile(dir / "crates.bat"), batch);
    // The batch file takes its name from -b and lands in the working folder, beside out.
    EXPECT_EQ(FolderNames(dir.path()), (std::set<std::string>{"crates.bat", "out", "sets"}));
}

}  // namespace
}  // namespace caisson
