#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "collections.h"
#include "run_program.h"
#include "test_files.h"

namespace caisson {
namespace {

using caisson::testing::FolderNames;
using caisson::testing::NumberedLevels;
using caisson::testing::Padded;
using caisson::testing::ProgramResult;
using caisson::testing::ReadFile;
using caisson::testing::TempDir;
using caisson::testing::WriteFile;
using Args = std::vector<std::string>;

const std::string kUsage =
    "usage: caisson-cli [-b BATCHFILE] [--split] [--wrap] DEST COLLECTION...\n";

// A working folder with sets/ (some collections) and an empty out/.
class CaissonCli : public ::testing::Test {
  protected:
    void SetUp() override {
        ::mkdir((dir / "sets").c_str(), 0755);
        ::mkdir((dir / "out").c_str(), 0755);
        WriteFile(dir / "sets/first.slc", NumberedLevels(12));
        WriteFile(dir / "sets/big.slc", Padded(NumberedLevels(1), 65537));
        WriteFile(dir / "sets/exact.slc", Padded(NumberedLevels(3), 65536));
        WriteFile(dir / "sets/empty.slc", "");
        WriteFile(dir / "sets/thousand.slc", NumberedLevels(1000));
    }

    ProgramResult Run(const Args& args, const std::string& stdoutPath = "") {
        return caisson::testing::RunProgram(CAISSON_CLI, args, dir.path(), stdoutPath);
    }

    TempDir dir;
};

TEST_F(CaissonCli, RefusesBadCommandLinesBeforeWritingAnything) {
    Args tooMany{"-b", "crates.bat", "out"};
    tooMany.insert(tooMany.end(), 257, "sets/first.slc");
    struct Case {
        const char* name;
        Args args;
        std::string err;  // empty: only the usage line is checked
    };
    const Case cases[] = {
        {"no arguments", {}, "caisson-cli: no destination folder given\n" + kUsage},
        {"-b alone", {"-b"}, "caisson-cli: option -b needs a file name\n" + kUsage},
        {"no destination",
         {"-b", "crates.bat"},
         "caisson-cli: no destination folder given\n" + kUsage},
        {"unknown option",
         {"-x", "out", "sets/first.slc"},
         "caisson-cli: unknown option -x\n" + kUsage},
        {"missing destination",
         {"-b", "crates.bat", "nowhere", "sets/first.slc"},
         "caisson-cli: nowhere: not an existing folder\n" + kUsage},
        {"destination a file",
         {"-b", "crates.bat", "sets/first.slc", "sets/first.slc"},
         "caisson-cli: sets/first.slc: not an existing folder\n" + kUsage},
        {"257 collections", tooMany,
         "caisson-cli: too many collections: 257 (at most 256)\n" + kUsage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult result = Run(c.args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
    EXPECT_TRUE(FolderNames(dir / "out").empty());
    EXPECT_EQ(FolderNames(dir.path()), (std::set<std::string>{"out", "sets"}));
}

TEST_F(CaissonCli, HelpGoesToStandardOutput) {
    for (const char* option : {"-h", "--help"}) {
        const ProgramResult result = Run({option});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out.substr(0, kUsage.size()), kUsage);
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(CaissonCli, ConvertsReportsAndWritesTheBatchFile) {
    const ProgramResult result =
        Run({"-b", "crates.txt", "out", "sets/first.slc", "sets/big.slc", "sets/exact.slc",
             "sets/empty.slc", "sets/missing.slc", "sets/first.slc", "sets/thousand.slc"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "FileNum : 00 - Levels : 012 - FileName : first.slc\n"
              "FileNum : 01 - Levels : 000 - FileName : big.slc - SKIPPED (OVERSIZE)\n"
              "FileNum : 02 - Levels : 003 - FileName : exact.slc\n"
              "FileNum : 03 - Levels : 000 - FileName : empty.slc\n"
              "FileNum : 04 - Levels : 000 - FileName : missing.slc - SKIPPED (UNREADABLE)\n"
              "FileNum : 05 - Levels : 012 - FileName : first.slc\n"
              "FileNum : 06 - Levels : 1000 - FileName : thousand.slc\n"
              "TotalLevels : 1027\n");
    EXPECT_EQ(FolderNames(dir / "out"),
              (std::set<std::string>{"crates00.txt", "crates02.txt", "crates03.txt", "crates05.txt",
                                     "crates06.txt"}));
    EXPECT_EQ(ReadFile(dir / "out/crates03.txt"), "E\r\n");
    // Lines only for the level texts written; they keep their numbers.
    std::string batch;
    for (int i : {0, 2, 3, 5, 6}) {
        batch += "calcwrap -89 DAT crates0" + std::to_string(i) + ".txt crates0" +
                 std::to_string(i) + "\r\n";
    }
    EXPECT_EQ(ReadFile(dir / "crates.bat"), batch);
    EXPECT_FALSE(caisson::testing::Exists(dir / "crates.txt"));
}

TEST_F(CaissonCli, NumbersUpToTwoHundredFiftyFive) {
    Args args{"-b", "all", "out"};
    args.insert(args.end(), 256, "sets/first.slc");
    const ProgramResult result = Run(args);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("\nFileNum : 100 - Levels : 012 - FileName : first.slc\n"),
              std::string::npos);
    EXPECT_NE(result.out.find(
                  "\nFileNum : 255 - Levels : 012 - FileName : first.slc\nTotalLevels : 3072\n"),
              std::string::npos);
    EXPECT_EQ(FolderNames(dir / "out").size(), 256u);
    const std::string batch = ReadFile(dir / "all.bat");
    const std::string last = "calcwrap -89 DAT crates255.txt crates255\r\n";
    EXPECT_EQ(batch.substr(batch.size() - last.size()), last);
}

TEST_F(CaissonCli, EmptyListAndAllOversize) {
    struct Case {
        const char* name;
        Args collections;
        std::string out;
        std::string batch;
    };
    const Case cases[] = {
        {"empty list", {}, "TotalLevels : 0\n", ""},
        {"all oversize",
         {"sets/big.slc", "sets/big.slc"},
         "FileNum : 00 - Levels : 000 - FileName : big.slc - SKIPPED (OVERSIZE)\n"
         "FileNum : 01 - Levels : 000 - FileName : big.slc - SKIPPED (OVERSIZE)\n"
         "TotalLevels : 0\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Args args{"-b", "crates", "out"};
        args.insert(args.end(), c.collections.begin(), c.collections.end());
        const ProgramResult result = Run(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(ReadFile(dir / "crates.bat"), c.batch);
        EXPECT_TRUE(FolderNames(dir / "out").empty());
    }
}

TEST_F(CaissonCli, DoubleDashEndsTheOptions) {
    ::mkdir((dir / "-out").c_str(), 0755);
    WriteFile(dir / "-x.slc", NumberedLevels(2));
    const ProgramResult result = Run({"--", "-out", "-x.slc"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "FileNum : 00 - Levels : 002 - FileName : -x.slc\nTotalLevels : 2\n");
}

TEST_F(CaissonCli, AReportThatCannotBePrintedIsAnError) {
    const ProgramResult result = Run({"out", "sets/first.slc"}, "/dev/full");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "caisson-cli: cannot write the report to standard output\n");
}

}  // namespace
}  // namespace caisson
