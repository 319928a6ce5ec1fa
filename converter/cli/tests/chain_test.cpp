/*
 * Checks the converter and calcwrap together: caisson-cli writes level texts and a batch file, a
 * shell runs each batch line, and the resulting calculator files are compared with their level
 * texts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>

#include "caisson/report.h"
#include "testing/files.h"
#include "testing/run_program.h"

namespace caisson {
namespace {

using caisson::testing::ProgramResult;
using caisson::testing::ReadFile;
using caisson::testing::RunProgram;
using caisson::testing::TempDir;
using caisson::testing::WriteFile;

// A path without a slash comes back whole, so CALCWRAP must be given with its folder.
std::string Dirname(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

// Every line of the batch file, run as a shell would in the folder of the
// level texts, makes the calculator file of its level text.
TEST(Chain, BatchFileLinesMakeTheCalculatorFiles) {
    TempDir dir;
    ::mkdir((dir / "out").c_str(), 0755);
    WriteFile(dir / "a.slc", ReadFile(std::string(CAISSON_TEST_DATA) + "/rooms-crlf.slc"));
    WriteFile(dir / "b.slc", ReadFile(std::string(CAISSON_TEST_DATA) + "/rooms-tabs.slc"));

    const ProgramResult made =
        RunProgram(CAISSON_CLI, {"-b", "crates.bat", "out", "a.slc", "b.slc"}, dir.path());
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, ReportLine(0, 3, "a.slc") + "\n" + ReportLine(1, 2, "b.slc") + "\n" +
                            TotalLine(5) + "\n");

    std::istringstream batch(ReadFile(dir / "crates.bat"));
    std::string line;
    int lines = 0;
    while (std::getline(batch, line)) {
        // Batch lines end in CR LF and getline removes only the LF; the shell would take the CR as
        // part of the last argument.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++lines;
        const std::string command = "PATH='" + Dirname(CALCWRAP) + "':\"$PATH\"; " + line;
        // Runs in out because the batch lines name the level texts without a folder.
        const ProgramResult ran = RunProgram("/bin/sh", {"-c", command}, dir / "out");
        EXPECT_EQ(ran.status, 0) << line << "\n" << ran.err;
    }
    EXPECT_EQ(lines, 2);
    for (const char* name : {"crates00", "crates01"}) {
        const std::string text = ReadFile(dir / "out/" + std::string(name) + ".txt");
        const std::string image = ReadFile(dir / "out/" + std::string(name) + ".89y");
        // The text sits unchanged after 88 bytes, with 8 more behind it: a text of 100 bytes makes
        // a file of 196.
        EXPECT_EQ(image.size(), text.size() + 96) << name;
        EXPECT_EQ(image.substr(88, text.size()), text) << name;
    }
}

}  // namespace
}  // namespace caisson
