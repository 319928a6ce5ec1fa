#include "cli.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "caisson/batch.h"
#include "caisson/limits.h"
#include "caisson/report.h"
#include "caisson/sysutils.h"
#include "caisson/version.h"
#include "testing/collections.h"
#include "testing/files.h"
#include "testing/run_program.h"

namespace caisson {
namespace {

using caisson::testing::FolderNames;
using caisson::testing::NumberedLevels;
using caisson::testing::NumberedLevelsText;
using caisson::testing::Padded;
using caisson::testing::ProgramResult;
using caisson::testing::ReadFile;
using caisson::testing::TempDir;
using caisson::testing::WriteFile;
using Args = std::vector<std::string>;

const std::string kUsage =
    "usage: caisson-cli [-b BATCHFILE] [--split] [--wrap] [--clean] [--calculator=89|92] [--group "
    "NAME] [--] DEST COLLECTION...\n";

// A working folder with sets/ (some collections) and an empty out/.
class CaissonCli : public ::testing::Test {
  protected:
    void SetUp() override {
        ::mkdir((dir / "sets").c_str(), 0755);
        ::mkdir((dir / "out").c_str(), 0755);
        WriteFile(dir / "sets/first.slc", NumberedLevels(12));
        WriteFile(dir / "sets/big.slc", Padded(NumberedLevels(1), 65537));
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
        {"unknown option last",
         {"out", "sets/first.slc", "--bad"},
         "caisson-cli: unknown option --bad\n" + kUsage},
        {"-b last, alone",
         {"out", "sets/first.slc", "-b"},
         "caisson-cli: option -b needs a file name\n" + kUsage},
        {"missing destination",
         {"-b", "crates.bat", "nowhere", "sets/first.slc"},
         "caisson-cli: nowhere: not an existing folder\n" + kUsage},
        {"destination a file",
         {"-b", "crates.bat", "sets/first.slc", "sets/first.slc"},
         "caisson-cli: sets/first.slc: not an existing folder\n" + kUsage},
        {"257 collections", tooMany,
         "caisson-cli: Too many collections: 257 (at most 256 can be converted at once)\n"},
        {"calculator unknown",
         {"--calculator=93", "-b", "x", "out", "sets/first.slc"},
         "caisson-cli: --calculator takes 89 or 92, not 93\n" + kUsage},
        {"calculator without its number",
         {"--calculator", "-b", "x", "out", "sets/first.slc"},
         "caisson-cli: option --calculator needs =89|92\n" + kUsage},
        {"--group alone",
         {"out", "sets/first.slc", "--group"},
         "caisson-cli: option --group needs a name\n" + kUsage},
        {"--group with nothing to make it",
         {"--group", "all", "out", "sets/first.slc"},
         "caisson-cli: --group needs --wrap or -b: calcwrap makes the group file\n" + kUsage},
        {"--group in another folder",
         {"--group", "sets/all", "-b", "x", "out", "sets/first.slc"},
         "caisson-cli: the group file's name sets/all holds a folder: the group file goes in "
         "the destination folder\n" +
             kUsage},
        {"--group with a space",
         {"--group", "my levels", "-b", "x", "out", "sets/first.slc"},
         "caisson-cli: the group file's name my levels holds a space or one of \" % & < > ^ |, "
         "which a batch line cannot carry\n" +
             kUsage},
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
    for (const Args& args : {Args{"-h"}, Args{"--help"}, Args{"out", "sets/first.slc", "-h"}}) {
        const ProgramResult result = Run(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out.substr(0, kUsage.size()), kUsage);
        EXPECT_NE(result.out.find("\n  --  "), std::string::npos);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(FolderNames(dir / "out").empty());
    }
}

// The project's version, the package's too; nothing is converted.
TEST_F(CaissonCli, VersionGoesToStandardOutput) {
    for (const Args& args : {Args{"--version"}, Args{"out", "sets/first.slc", "--version"}}) {
        const ProgramResult result = Run(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, std::string("caisson-cli ") + caisson::Version + "\n");
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(FolderNames(dir / "out").empty());
    }
}

// The report on standard output, one line each, and the batch file with its
// extension forced; the run itself is the core's and tested there.
TEST_F(CaissonCli, PrintsTheReportAndWritesTheBatchFile) {
    const ProgramResult result =
        Run({"-b", "crates.txt", "out", "sets/first.slc", "sets/big.slc", "sets/missing.slc"});
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.err,
              "caisson-cli: skipped sets/big.slc: longer than 65536 bytes\n"
              "caisson-cli: cannot read sets/missing.slc: No such file or directory\n"
              "caisson-cli: --split would convert the oversize one\n");
    EXPECT_EQ(result.out, ReportLine(0, 12, "first.slc") + "\n" +
                              ReportLine(1, 0, "big.slc", ReportMark::Oversize) + "\n" +
                              ReportLine(2, 0, "missing.slc", ReportMark::Unreadable) + "\n" +
                              TotalLine(12) + "\n");
    EXPECT_EQ(FolderNames(dir / "out"), std::set<std::string>{"crates00.txt"});
    // Lines only for the level texts written: none for the skipped entries.
    EXPECT_EQ(ReadFile(dir / "crates.bat"), BatchLine(0) + "\r\n");
    EXPECT_EQ(FolderNames(dir.path()), (std::set<std::string>{"crates.bat", "out", "sets"}));
}

// The calculator decides the batch lines; the group file gets the last line,
// which names every level text written with its variable.
TEST_F(CaissonCli, BatchLinesForEachCalculatorAndTheGroupFile) {
    WriteFile(dir / "sets/second.slc", NumberedLevels(2));
    struct Case {
        Args options;
        std::string batch;
    };
    // clang-format off
    const Case cases[] = {
        {{},
         "calcwrap -89 DAT crates00.txt crates00\r\ncalcwrap -89 DAT crates02.txt crates02\r\n"},
        {{"--calculator=92"},
         "calcwrap -92 DAT crates00.txt crates00\r\ncalcwrap -92 DAT crates02.txt crates02\r\n"},
        {{"--92", "--group", "all"},
         "calcwrap -92 DAT crates00.txt crates00\r\ncalcwrap -92 DAT crates02.txt crates02\r\n"
         "calcwrap -92 --group all DAT crates00.txt crates00 crates02.txt crates02\r\n"},
        {{"--group", "all.89g"},
         "calcwrap -89 DAT crates00.txt crates00\r\ncalcwrap -89 DAT crates02.txt crates02\r\n"
         "calcwrap -89 --group all DAT crates00.txt crates00 crates02.txt crates02\r\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.batch);
        Args args = c.options;
        args.insert(args.end(),
                    {"-b", "x", "out", "sets/first.slc", "sets/big.slc", "sets/second.slc"});
        const ProgramResult result = Run(args);
        EXPECT_EQ(result.status, 3) << result.err;
        EXPECT_EQ(ReadFile(dir / "x.bat"), c.batch);
        // No calcwrap ran: the level texts alone.
        EXPECT_EQ(FolderNames(dir / "out"),
                  (std::set<std::string>{"crates00.txt", "crates02.txt"}));
        ::unlink((dir / "x.bat").c_str());
    }
}

// Options may stand anywhere; after "--" every argument is an operand.
TEST_F(CaissonCli, TakesOptionsAnywhereAndOperandsAfterDoubleDash) {
    ::mkdir((dir / "-out").c_str(), 0755);
    WriteFile(dir / "-x.slc", NumberedLevels(2));
    WriteFile(dir / "-b", NumberedLevels(3));
    const std::string first = ReportLine(0, 12, "first.slc") + "\n";
    struct Case {
        const char* name;
        Args args;
        std::string out;
        const char* batch;     // the batch file written, "" for none
        const char* err = "";  // a collection skipped: named, status 3
    };
    // clang-format off
    const Case cases[] = {
        {"before DEST",        {"-b", "x", "out", "sets/first.slc"}, first + TotalLine(12) + "\n", "x.bat"},
        {"after DEST",         {"out", "-b", "x", "sets/first.slc"}, first + TotalLine(12) + "\n", "x.bat"},
        {"at the end",         {"out", "sets/first.slc", "-b", "x"}, first + TotalLine(12) + "\n", "x.bat"},
        {"the last -b counts", {"-b", "y", "out", "sets/first.slc", "-b", "x"}, first + TotalLine(12) + "\n", "x.bat"},
        {"after --",           {"out", "sets/first.slc", "--", "-b", "x"},
         first + ReportLine(1, 3, "-b") + "\n" + ReportLine(2, 0, "x", ReportMark::Unreadable) + "\n" +
         TotalLine(15) + "\n", "", "caisson-cli: cannot read x: No such file or directory\n"},
        {"-- before DEST",     {"-b", "x", "--", "-out", "-x.slc"},
         ReportLine(0, 2, "-x.slc") + "\n" + TotalLine(2) + "\n", "x.bat"},
        {"a lone dash",        {"out", "-"},
         ReportLine(0, 0, "-", ReportMark::Unreadable) + "\n" + TotalLine(0) + "\n", "",
         "caisson-cli: cannot read -: No such file or directory\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult result = Run(c.args);
        EXPECT_EQ(result.status, *c.err == '\0' ? 0 : 3);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, c.out);
        std::set<std::string> names{"-b", "-out", "-x.slc", "out", "sets"};
        if (*c.batch != '\0') {
            names.insert(c.batch);
            EXPECT_EQ(ReadFile(dir / c.batch).substr(0, BatchLine(0).size()), BatchLine(0));
        }
        EXPECT_EQ(FolderNames(dir.path()), names);
        ::unlink((dir / "x.bat").c_str());
        // Each case a first run: no files of an earlier one to warn of.
        for (const std::string& name : FolderNames(dir / "out"))
            ::unlink((dir / ("out/" + name)).c_str());
    }
}

// A run that would write a level text over one of its collections does
// nothing and says which.
TEST_F(CaissonCli, RefusesARunThatWouldOverwriteACollection) {
    WriteFile(dir / "out/crates00.txt", NumberedLevels(2));
    const ProgramResult result =
        Run({"-b", "crates", "out", "sets/first.slc", "out/../out/crates00.txt"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "caisson-cli: The level text out/crates00.txt would overwrite the collection "
              "out/../out/crates00.txt\n");
    EXPECT_EQ(FolderNames(dir / "out"), std::set<std::string>{"crates00.txt"});
    EXPECT_EQ(ReadFile(dir / "out/crates00.txt"), NumberedLevels(2));
    EXPECT_EQ(FolderNames(dir.path()), (std::set<std::string>{"out", "sets"}));
}

// A right-to-left override makes "a<RLO>slc.txt.slc" read "acls.txt.cls".
// The messages show it as an escape, and so does the report on a terminal;
// the report to a pipe or a file keeps the name's bytes.
TEST_F(CaissonCli, ShowsInvisibleCharactersOfNamesInMessagesAndOnATerminal) {
    const std::string rlo = "\xE2\x80\xAE";
    const std::string name = "a" + rlo + "slc.txt.slc";
    ::mkdir((dir / ("dest" + rlo)).c_str(), 0755);
    WriteFile(dir / ("sets/" + name), NumberedLevels(12));
    WriteFile(dir / ("dest" + rlo + "/crates01.txt"), NumberedLevels(2));

    const ProgramResult piped = Run({"out", "sets/" + name});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, ReportLine(0, 12, name) + "\n" + TotalLine(12) + "\n");

    caisson::testing::RunOptions terminal;
    terminal.output = caisson::testing::Output::Terminal;
    const ProgramResult shown =
        caisson::testing::RunProgram(CAISSON_CLI, {"out", "sets/" + name}, dir.path(), terminal);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, ReportLine(0, 12, "a\\u202Eslc.txt.slc") + "\n" + TotalLine(12) + "\n");

    const struct {
        Args args;
        std::string err;
    } messages[] = {
        {{"gone" + rlo, "sets/first.slc"},
         "caisson-cli: gone\\u202E: not an existing folder\n" + kUsage},
        {{"--x" + rlo}, "caisson-cli: unknown option --x\\u202E\n" + kUsage},
        {{"dest" + rlo, "sets/first.slc"},
         "caisson-cli: warning: dest\\u202E holds 1 file of an earlier run that this run "
         "does not replace: crates01.txt\n"},
        {{"dest" + rlo, "dest" + rlo + "/crates00.txt"},
         "caisson-cli: The level text dest\\u202E/crates00.txt would overwrite the "
         "collection dest\\u202E/crates00.txt\n"},
    };
    for (const auto& message : messages) {
        const ProgramResult result = Run(message.args);
        EXPECT_EQ(result.err, message.err);
    }
}

// In split mode the parts of a collection take the file numbers after its
// first, and a skipped entry keeps one number: a part whose level text is a
// listed collection refuses the run as a whole. That holds also for a listed
// collection the run skips, whose number only the parts reach.
TEST_F(CaissonCli, RefusesASplitRunWhosePartWouldOverwriteACollection) {
    WriteFile(dir / "sets/two.slc", caisson::testing::SizedLevels({40000, 40000}).collection);
    const std::string huge = caisson::testing::SizedLevels({70000}).collection;
    WriteFile(dir / "sets/huge.slc", huge);
    struct Case {
        const char* name;
        Args entries;        // the listed collections, out/cratesNN.txt among them
        const char* listed;  // that one
        bool oversize;       // it holds a level too large for a level text
    };
    // clang-format off
    const Case cases[] = {
        {"part 2 of the first entry",       {"sets/two.slc", "out/crates01.txt"}, "out/crates01.txt", false},
        {"after an unreadable entry",       {"sets/missing.slc", "sets/two.slc", "out/crates02.txt"}, "out/crates02.txt", false},
        {"after an oversize entry",         {"sets/huge.slc", "sets/two.slc", "out/crates02.txt"}, "out/crates02.txt", false},
        {"after both, behind another part", {"sets/missing.slc", "sets/huge.slc", "sets/two.slc", "sets/first.slc", "sets/two.slc", "out/crates03.txt"}, "out/crates03.txt", false},
        {"skipped, after an unreadable entry", {"sets/missing.slc", "sets/two.slc", "out/crates02.txt"}, "out/crates02.txt", true},
        {"skipped, before the parts",       {"out/crates02.txt", "sets/missing.slc", "sets/two.slc"}, "out/crates02.txt", true},
        {"skipped, both before the parts",  {"sets/huge.slc", "out/crates03.txt", "sets/missing.slc", "sets/two.slc"}, "out/crates03.txt", true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string content = c.oversize ? huge : NumberedLevels(2);
        WriteFile(dir / c.listed, content);
        Args args{"--split", "-b", "crates", "out"};
        args.insert(args.end(), c.entries.begin(), c.entries.end());
        const ProgramResult result = Run(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, std::string("caisson-cli: The level text out/") + (c.listed + 4) +
                                  " would overwrite the collection " + c.listed + "\n");
        EXPECT_EQ(FolderNames(dir / "out"), std::set<std::string>{c.listed + 4});
        EXPECT_EQ(ReadFile(dir / c.listed), content);
        EXPECT_EQ(FolderNames(dir.path()), (std::set<std::string>{"out", "sets"}));
        ::unlink((dir / c.listed).c_str());
    }

    // The same list with the collection one number further on is written:
    // the numbers above are the ones the run would write.
    WriteFile(dir / "out/crates04.txt", NumberedLevels(2));
    const ProgramResult result =
        Run({"--split", "out", "sets/missing.slc", "sets/two.slc", "out/crates04.txt"});
    EXPECT_EQ(result.status, 3) << result.err;  // missing.slc is skipped
    EXPECT_EQ(FolderNames(dir / "out"), (std::set<std::string>{"crates01.txt", "crates02.txt",
                                                               "crates03.txt", "crates04.txt"}));
    EXPECT_EQ(ReadFile(dir / "out/crates03.txt"), NumberedLevelsText(2));
}

// A standard output that cannot take the report does not stop the run: the
// level texts and the batch file are written, the failure is said, status 1.
TEST_F(CaissonCli, FinishesTheRunWhenTheReportCannotBePrinted) {
    using caisson::testing::Output;
    struct Case {
        const char* name;
        Output output;
    };
    const Case cases[] = {
        {"a full device", Output::File},
        {"a pipe nobody reads", Output::BrokenPipe},
        {"closed", Output::Closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        caisson::testing::RunOptions options;
        options.output = c.output;
        options.stdoutPath = "/dev/full";
        Args args{"-b", "crates", "out"};
        args.insert(args.end(), 3, "sets/first.slc");
        const ProgramResult result =
            caisson::testing::RunProgram(CAISSON_CLI, args, dir.path(), options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "caisson-cli: cannot write the report to standard output\n");
        EXPECT_EQ(FolderNames(dir / "out").size(), 3u);
        EXPECT_EQ(ReadFile(dir / "crates.bat"),
                  BatchLine(0) + "\r\n" + BatchLine(1) + "\r\n" + BatchLine(2) + "\r\n");
        ::unlink((dir / "crates.bat").c_str());
    }
}

// A run that skips collections ends with status 3, each named on standard
// error with why, and a hint when --split would convert the oversize ones;
// an error that also happened (status 1) and a usage error (2) go first.
TEST_F(CaissonCli, NamesEachSkippedCollectionWithWhyAndEndsWithStatus3) {
    WriteFile(dir / "sets/big2.slc", Padded(NumberedLevels(2), 70000));
    // One level of more than a calculator variable holds: --split skips it too.
    WriteFile(dir / "sets/huge.slc", caisson::testing::SizedLevels({70000}).collection);
    ::mkdir((dir / "sets/folder.slc").c_str(), 0755);
    // Text level files: one with 70 KB of comments fits, one of counts
    // whose level text is over 65512 bytes does not.
    WriteFile(dir / "sets/commented.txt", std::string(70000, ';') + "\n#####\n#@$.#\n#####\n");
    std::string counted;
    for (int i = 0; i < 100; ++i) counted += "@99#|200#|200#|200#|200#|200#|200#|200#\n\n";
    WriteFile(dir / "sets/counted.xsb", counted);
    const std::string hint = "caisson-cli: --split would convert the oversize ones\n";
    struct Case {
        const char* name;
        Args args;
        int status;
        std::string err;
    };
    // clang-format off
    const Case cases[] = {
        {"all converted", {"out", "sets/first.slc"}, 0, ""},
        {"a name mistyped", {"out", "sets/first.slc", "sets/missing.slc"}, 3,
         "caisson-cli: cannot read sets/missing.slc: No such file or directory\n"},
        {"a folder", {"out", "sets/folder.slc"}, 3,
         "caisson-cli: cannot read sets/folder.slc: Is a directory\n"},
        {"every one oversize", {"out", "sets/big.slc", "sets/big2.slc"}, 3,
         "caisson-cli: skipped sets/big.slc: longer than 65536 bytes\n"
         "caisson-cli: skipped sets/big2.slc: longer than 65536 bytes\n" + hint},
        {"--split converts them", {"--split", "out", "sets/big.slc", "sets/big2.slc"}, 0, ""},
        {"--split would convert one of two", {"out", "sets/huge.slc", "sets/big.slc"}, 3,
         "caisson-cli: skipped sets/huge.slc: longer than 65536 bytes\n"
         "caisson-cli: skipped sets/big.slc: longer than 65536 bytes\n"
         "caisson-cli: --split would convert 1 of them\n"},
        {"skipped by --split too", {"--split", "out", "sets/huge.slc"}, 3,
         "caisson-cli: skipped sets/huge.slc: one of its levels alone does not fit a calculator "
         "variable (65512 bytes)\n"},
        {"a text level file judged by its level text", {"out", "sets/commented.txt", "sets/counted.xsb"}, 3,
         "caisson-cli: skipped sets/counted.xsb: its level text is longer than 65512 bytes\n"
         "caisson-cli: --split would convert the oversize one\n"},
        {"--split cuts it", {"--split", "out", "sets/counted.xsb"}, 0, ""},
        {"and a batch file that fails", {"-b", "none/crates", "out", "sets/missing.slc"}, 1,
         "caisson-cli: cannot read sets/missing.slc: No such file or directory\n"
         "caisson-cli: Impossible de cr\u00e9er le fichier none/crates.bat: No such file or "
         "directory\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult result = Run(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err);
        EXPECT_NE(result.out.find("TotalLevels : "), std::string::npos) << result.out;
        for (const std::string& name : FolderNames(dir / "out"))
            ::unlink((dir / ("out/" + name)).c_str());
    }
}

// Files of an earlier run in DEST that this run does not write: named in a
// warning before the run and kept, or removed first with --clean; names
// that only look like a run's are never touched.
TEST_F(CaissonCli, WarnsOfFilesOfAnEarlierRunOrCleansThemFirst) {
    const std::set<std::string> lookAlike = {"crates1.txt",    "crates00.txt.bak", "Crates00.89y",
                                             "crates0000.txt", "crates00.TXT",     "readme.txt"};
    std::set<std::string> earlier;
    for (int n = 0; n < 39; ++n) earlier.insert(Format("crates%02d.89y", n));
    earlier.insert("crates01.txt");
    earlier.insert("crates100.9xy");
    for (bool clean : {false, true}) {
        SCOPED_TRACE(clean ? "--clean" : "without --clean");
        for (const std::string& name : lookAlike) WriteFile(dir / ("out/" + name), "old");
        for (const std::string& name : earlier) WriteFile(dir / ("out/" + name), "old");
        Args args{"out", "sets/first.slc"};
        if (clean) args.insert(args.begin() + 1, "--clean");
        const ProgramResult result = Run(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, ReportLine(0, 12, "first.slc") + "\n" + TotalLine(12) + "\n");
        std::set<std::string> expected = lookAlike;
        expected.insert("crates00.txt");
        if (clean) {
            // Each file named as it is deleted, by number.
            std::string removed;
            for (int n = 0; n < 39; ++n) {
                removed += Format("caisson-cli: removed out/crates%02d.89y for good\n", n);
                if (n == 1) removed += "caisson-cli: removed out/crates01.txt for good\n";
            }
            removed += "caisson-cli: removed out/crates100.9xy for good\n";
            EXPECT_EQ(result.err, removed);
        } else {
            // Everything but this run's crates00.txt, by number.
            EXPECT_EQ(result.err,
                      "caisson-cli: warning: out holds 41 files of an earlier run that this run "
                      "does not replace: crates00.89y, crates01.89y, crates01.txt, \u2026\n");
            expected.insert(earlier.begin(), earlier.end());
        }
        EXPECT_EQ(FolderNames(dir / "out"), expected);
        EXPECT_NE(ReadFile(dir / "out/crates00.txt"), "old");
    }
}

// Collections listed from DEST under a run's names, by path and through a
// link: converted, and neither named as an earlier run's nor removed.
TEST_F(CaissonCli, ListedCollectionsInDestAreNeverFilesOfAnEarlierRun) {
    ::mkdir((dir / "other").c_str(), 0755);
    ASSERT_EQ(::symlink("../out/crates05.txt", (dir / "other/essai.slc").c_str()), 0);
    for (bool clean : {false, true}) {
        SCOPED_TRACE(clean ? "--clean" : "without --clean");
        WriteFile(dir / "out/crates05.txt", NumberedLevels(5));
        WriteFile(dir / "out/crates07.txt", NumberedLevels(7));
        WriteFile(dir / "out/crates09.89y", "old");
        Args args{"out", "out/crates07.txt", "other/essai.slc"};
        if (clean) args.insert(args.begin(), "--clean");
        const ProgramResult result = Run(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, ReportLine(0, 7, "crates07.txt") + "\n" +
                                  ReportLine(1, 5, "essai.slc") + "\n" + TotalLine(12) + "\n");
        std::set<std::string> expected = {"crates00.txt", "crates01.txt", "crates05.txt",
                                          "crates07.txt"};
        if (clean) {
            EXPECT_EQ(result.err, "caisson-cli: removed out/crates09.89y for good\n");
        } else {
            EXPECT_EQ(result.err,
                      "caisson-cli: warning: out holds 1 file of an earlier run that this run "
                      "does not replace: crates09.89y\n");
            expected.insert("crates09.89y");
        }
        EXPECT_EQ(FolderNames(dir / "out"), expected);
        EXPECT_EQ(ReadFile(dir / "out/crates05.txt"), NumberedLevels(5));
        EXPECT_EQ(ReadFile(dir / "out/crates07.txt"), NumberedLevels(7));
        for (const std::string& name : expected) ::unlink((dir / ("out/" + name)).c_str());
    }
}

}  // namespace
}  // namespace caisson

namespace caisson {
namespace {

// A program with calcwrap built in runs the same command line: --92 is its
// own, --wrap and --clean are caisson-cli's, and every run wraps through
// its hook with the calculator asked for. Both help texts spell the limits
// the core checks.
TEST(CommandLine, AProgramWithCalcwrapBuiltInHasItsOwnOptionsAndWrapsThroughItsHook) {
    caisson::testing::TempDir dir;
    ::mkdir((dir / "out").c_str(), 0755);
    caisson::testing::WriteFile(dir / "first.slc", caisson::testing::NumberedLevels(3));
    std::vector<WrapJob> wrapped;
    CliProgram builtIn;
    builtIn.name = "built-in";
    builtIn.wrap = [&wrapped](const WrapJob& job, const std::string&) {
        wrapped.push_back(job);
        return WrapOutcome{true, "made", false, false};
    };
    CliProgram cli;

    // Every spelling of the calculator, and the group file after the single
    // ones.
    struct Case {
        Args args;
        std::vector<std::string> outputs;
        const char* option;
    };
    const Case cases[] = {
        {{}, {"crates00.89y"}, "-89"},
        {{"--92"}, {"crates00.9xy"}, "-92"},
        {{"--calculator=92"}, {"crates00.9xy"}, "-92"},
        {{"--92", "--calculator=89"}, {"crates00.89y"}, "-89"},
        {{"--group", "all"}, {"crates00.89y", "all.89g"}, "-89"},
        {{"--calculator=92", "--group", "all.9xg"}, {"crates00.9xy", "all.9xg"}, "-92"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outputs.back());
        wrapped.clear();
        Args args = c.args;
        args.insert(args.end(), {dir / "out", dir / "first.slc"});
        std::ostringstream out, shown, err;
        EXPECT_EQ(RunCli(args, out, err, ReportTo::File, builtIn, &shown), kExitOk) << err.str();
        ASSERT_EQ(wrapped.size(), c.outputs.size());
        for (std::size_t i = 0; i < wrapped.size(); ++i) {
            EXPECT_EQ(wrapped[i].output, c.outputs[i]);
            EXPECT_EQ(wrapped[i].arguments.front(), c.option);
        }
        EXPECT_NE(out.str(), "");
        EXPECT_EQ(shown.str(), out.str());
    }

    for (const auto& [program, option] :
         {std::pair{&builtIn, "--wrap"}, std::pair{&builtIn, "--clean"}}) {
        std::ostringstream out, err;
        EXPECT_EQ(
            RunCli({option, dir / "out", dir / "first.slc"}, out, err, ReportTo::File, *program),
            kExitUsage);
        EXPECT_EQ(err.str(),
                  program->name + ": unknown option " + option + "\n" + CliUsage(*program));
    }
    EXPECT_EQ(CliUsage(builtIn),
              "usage: built-in [-b BATCHFILE] [--split] [--calculator=89|92] [--group NAME] [--] "
              "DEST COLLECTION...\n");
    EXPECT_EQ(CliUsage(cli), kUsage);

    for (const CliProgram* program : {&builtIn, &cli}) {
        const std::string help = CliHelp(*program);
        EXPECT_NE(help.find("(" + std::to_string(MaxLevelTextSize) + " bytes)"), std::string::npos);
        EXPECT_NE(help.find(std::to_string(MaxSplitCollectionSize >> 20) + " MiB"),
                  std::string::npos);
        EXPECT_NE(help.find("more than " + std::to_string(MaxEntries) + " collections"),
                  std::string::npos);
        EXPECT_NE(help.find("--92"), std::string::npos);
        // Each line fits a terminal of 80 columns, a long option's too.
        std::istringstream lines(help);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
        EXPECT_NE(help.find("\n  --calculator=89|92\n"), std::string::npos);
        EXPECT_EQ(help.find("--clean") != std::string::npos, program == &cli);
    }
}

}  // namespace
}  // namespace caisson
