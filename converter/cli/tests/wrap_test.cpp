// caisson-cli --wrap with the calcwrap built beside it: one calculator file
// per level text written, read back by Debian's TI file library.

#include <gtest/gtest.h>
#include <sys/stat.h>

// The library's headers are C and use the C keyword `restrict`.
#define restrict __restrict__
#include <tilp2/tifiles.h>
#undef restrict

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "testing/collections.h"
#include "testing/files.h"
#include "testing/run_program.h"

namespace caisson {
namespace {

using caisson::testing::FolderNames;
using caisson::testing::NumberedLevels;
using caisson::testing::ProgramResult;
using caisson::testing::ReadFile;
using caisson::testing::RunProgram;
using caisson::testing::SizedLevels;
using caisson::testing::TempDir;
using caisson::testing::WriteFile;

// Brackets the whole test run with the library's set-up and clean-up, since the payload readers
// below call into it. GoogleTest runs SetUp before the first test and TearDown after the last.
class Library : public ::testing::Environment {
  public:
    void SetUp() override { tifiles_library_init(); }
    void TearDown() override { tifiles_library_exit(); }
};
// The initialiser registers the environment before main starts the tests. GoogleTest takes
// ownership of the object, so it must not be deleted here.
const ::testing::Environment* const library = ::testing::AddGlobalTestEnvironment(new Library);

// The payload of the one variable of a TI-89 file, as the library reads it.
std::string VariablePayload(const std::string& path, std::string& name) {
    FileContent* content = tifiles_content_create_regular(CALC_NONE);
    // Returned unchanged when the file cannot be read, does not hold exactly one variable, or has
    // an entry below 8 bytes. Comparing it with a level text then gives a readable test failure.
    std::string payload = "unreadable";
    if (tifiles_file_read_regular(path.c_str(), content) == 0 && content->num_entries == 1) {
        const VarEntry& entry = *content->entries[0];
        name = entry.name;
        // size word, payload, then a 6-byte trailer with the type name
        if (entry.size >= 8)
            payload.assign(reinterpret_cast<const char*>(entry.data) + 2, entry.size - 8);
    }
    // Deleting the content comes last because entry points into it; name and payload are copies by
    // then.
    tifiles_content_delete_regular(content);
    return payload;
}

// The variables of a group file, name and payload, as the library reads them.
std::vector<std::pair<std::string, std::string>> GroupPayloads(const std::string& path,
                                                               CalcModel& model) {
    // The content starts with no model, and the caller's model is assigned from it after a
    // successful read.
    FileContent* content = tifiles_content_create_regular(CALC_NONE);
    std::vector<std::pair<std::string, std::string>> variables;
    // On a failed read the result is empty and the caller's model keeps its value.
    if (tifiles_file_read_regular(path.c_str(), content) == 0) {
        model = content->model;
        for (unsigned i = 0; i < content->num_entries; ++i) {
            const VarEntry& entry = *content->entries[i];
            // The size word and trailer take 2 + 6 = 8 bytes. A smaller size would wrap around in
            // the unsigned subtraction, so such an entry is left out and the caller's comparison
            // comes up short.
            if (entry.size >= 8)
                variables.emplace_back(
                    std::string(entry.folder) + "/" + entry.name,
                    std::string(reinterpret_cast<const char*>(entry.data) + 2, entry.size - 8));
        }
    }
    tifiles_content_delete_regular(content);
    return variables;
}

// "4.4 KB": the size as the last line gives it.
std::string Kilobytes(std::size_t bytes) {
    char text[32];
    // One kilobyte is 1024 bytes here, rounded to one decimal: 4506 / 1024 = 4.4004 gives "4.4
    // KB".
    std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024.0);
    return text;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own temporary
// folder and an empty out folder in it. The programs run in dir, which is why their arguments are
// relative names.
class Wrap : public ::testing::Test {
  protected:
    TempDir dir;
    void SetUp() override { ::mkdir((dir / "out").c_str(), 0755); }
    // Reads a file the run left in the out folder, as bytes to compare.
    std::string Out(const std::string& name) { return ReadFile(dir / ("out/" + name)); }
};

// Splitting shifts the numbers of later entries: big.slc takes 01 and 02, so c.slc becomes 03. The
// level counts must add up across the parts, 3 + 65 + 35 + 2 = 105.
TEST_F(Wrap, OneCalculatorFilePerLevelTextSplitPartsIncluded) {
    const auto big = SizedLevels(std::vector<std::size_t>(100, 1000));  // two parts
    WriteFile(dir / "a.slc", NumberedLevels(3));
    WriteFile(dir / "big.slc", big.collection);
    WriteFile(dir / "c.slc", NumberedLevels(2));

    const ProgramResult run = RunProgram(
        CAISSON_CLI, {"--split", "--wrap", "-b", "crates", "out", "a.slc", "big.slc", "c.slc"},
        dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // A calculator file is expected to be 96 bytes longer than the level text it wraps.
    const std::string sizes[] = {std::to_string(Out("crates00.txt").size() + 96),
                                 std::to_string(Out("crates01.txt").size() + 96),
                                 std::to_string(Out("crates02.txt").size() + 96),
                                 std::to_string(Out("crates03.txt").size() + 96)};
    // The whole output is compared, which fixes its order: the conversion report with its total
    // first, then a line per calculator file, then the closing count. The closing size adds up the
    // calculator files, not the level texts.
    EXPECT_EQ(run.out,
              "FileNum : 00 - Levels : 003 - FileName : a.slc\n"
              "FileNum : 01 - Levels : 065 - FileName : big.slc - PART 1/2\n"
              "FileNum : 02 - Levels : 035 - FileName : big.slc - PART 2/2\n"
              "FileNum : 03 - Levels : 002 - FileName : c.slc\n"
              "TotalLevels : 105\n" +
                  sizes[0] + " bytes written to crates00.89y\n" + sizes[1] +
                  " bytes written to crates01.89y\n" + sizes[2] +
                  " bytes written to crates02.89y\n" + sizes[3] +
                  " bytes written to crates03.89y\n4 calculator files made, " +
                  Kilobytes(std::stoul(sizes[0]) + std::stoul(sizes[1]) + std::stoul(sizes[2]) +
                            std::stoul(sizes[3])) +
                  " in all.\n");
    // The batch file is written as well when --wrap makes the calculator files directly.
    EXPECT_EQ(
        ReadFile(dir / "crates.bat"),
        "calcwrap -89 DAT crates00.txt crates00\r\ncalcwrap -89 DAT crates01.txt crates01\r\n"
        "calcwrap -89 DAT crates02.txt crates02\r\ncalcwrap -89 DAT crates03.txt crates03\r\n");

    // Each calculator file holds its level text; the parts hold the levels.
    std::string joined;
    // The stem serves as both file name and variable name. Files 01 and 02 are the two parts of
    // big.slc; each ends in the three characters E, CR, LF, which are cut off so that the levels
    // join up.
    for (int n = 0; n < 4; ++n) {
        const std::string stem = "crates0" + std::to_string(n);
        std::string name;
        const std::string payload = VariablePayload(dir / ("out/" + stem + ".89y"), name);
        EXPECT_EQ(name, stem);
        EXPECT_EQ(payload, Out(stem + ".txt"));
        if (n == 1 || n == 2) joined += payload.substr(0, payload.size() - 3);
    }
    // One end mark put back must give the level text of the unsplit collection, so no level is
    // lost, repeated or moved at the cut.
    EXPECT_EQ(joined + "E\r\n", big.levelText);
}

// For the TI-92 Plus with a group file: the single files, then the group of
// their variables, each one's payload its level text; the last line counts
// the group file among the calculator files and in their size.
TEST_F(Wrap, TI92PlusFilesAndTheGroupFileOfThemAll) {
    WriteFile(dir / "a.slc", NumberedLevels(3));
    // This is 70,001 bytes and gets skipped. Its number 01 stays unused, so c.slc is still number
    // 02.
    WriteFile(dir / "big.slc", "<" + std::string(70000, ' '));
    WriteFile(dir / "c.slc", NumberedLevels(2));
    const ProgramResult run = RunProgram(CAISSON_CLI,
                                         {"--wrap", "--calculator=92", "--group", "all", "-b",
                                          "crates", "out", "a.slc", "big.slc", "c.slc"},
                                         dir.path());
    ASSERT_EQ(run.status, 3) << run.err;  // big.slc is skipped
    // Nothing numbered 01 may appear, neither a level text nor a calculator file.
    EXPECT_EQ(FolderNames(dir / "out"),
              (std::set<std::string>{"crates00.txt", "crates00.9xy", "crates02.txt", "crates02.9xy",
                                     "all.9xg"}));
    // The group command comes after the single ones and lists a text and variable name for each
    // level text written.
    EXPECT_EQ(ReadFile(dir / "crates.bat"),
              "calcwrap -92 DAT crates00.txt crates00\r\ncalcwrap -92 DAT crates02.txt crates02\r\n"
              "calcwrap -92 --group all DAT crates00.txt crates00 crates02.txt crates02\r\n");
    const std::size_t group = Out("all.9xg").size();
    // The group file repeats the payloads of the single files, yet its own size is added on top of
    // theirs, as the closing line does.
    const std::size_t all = Out("crates00.9xy").size() + Out("crates02.9xy").size() + group;
    EXPECT_NE(run.out.find("\n" + std::to_string(group) +
                           " bytes written to all.9xg\n3 "
                           "calculator files made (2 and the group file all.9xg), " +
                           Kilobytes(all) + " in all.\n"),
              std::string::npos)
        << run.out;
    // The closing line must also be the end of the output; its last 9 characters, newline
    // included, are checked.
    EXPECT_EQ(run.out.substr(run.out.size() - 9), " in all.\n");

    // Starting from no model means an unreadable group file cannot pass the model check below.
    CalcModel model = CALC_NONE;
    const auto variables = GroupPayloads(dir / "out/all.9xg", model);
    EXPECT_EQ(model, CALC_TI92P);
    // Comparing vectors checks the order too: variables stand in the group in list order, in
    // folder main.
    EXPECT_EQ(variables,
              (std::vector<std::pair<std::string, std::string>>{
                  {"main/crates00", Out("crates00.txt")}, {"main/crates02", Out("crates02.txt")}}));
}

// A group calcwrap refuses fails the run; the single files stay.
TEST_F(Wrap, AGroupWithTwoVariablesOfOneNameIsNotMade) {
    WriteFile(dir / "one.slc", NumberedLevels(1));
    std::vector<std::string> args{"--wrap", "--group", "all", "out"};
    // 101 entries are numbered 00 to 100, the fewest that reach a three-digit number. Cut to eight
    // characters, crates100 becomes crates10 and meets the variable of entry 10.
    for (int i = 0; i < 101; ++i) args.push_back("one.slc");
    const ProgramResult run = RunProgram(CAISSON_CLI, args, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("\nERROR: crates10.txt and crates100.txt would both be the variable "
                           "crates10\n101 calculator files made, "),
              std::string::npos)
        << run.out;
    // The group counts as a calculator file of its own: 101 single files and 1 group make 102.
    EXPECT_NE(run.err.find("caisson-cli: 1 of 102 calculator files could not be made\n"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(caisson::testing::Exists(dir / "out/all.89g"));
    // The clash does not concern the single files, whose file names keep all three digits.
    EXPECT_TRUE(caisson::testing::Exists(dir / "out/crates100.89y"));
}

// A skipped entry gets neither a batch line nor a calculator file, even with
// an older level text of its number in the folder.
TEST_F(Wrap, OnlyTheLevelTextsOfThisRun) {
    // Left in place before the run, under the number that the skipped big.slc will get.
    WriteFile(dir / "out/crates00.txt", "old level text\r\n");
    WriteFile(dir / "big.slc", "<" + std::string(70000, ' '));
    WriteFile(dir / "b.slc", NumberedLevels(2));
    const ProgramResult run =
        RunProgram(CAISSON_CLI, {"--wrap", "-b", "crates", "out", "big.slc", "b.slc"}, dir.path());
    ASSERT_EQ(run.status, 3) << run.err;  // big.slc is skipped
    EXPECT_EQ(ReadFile(dir / "crates.bat"), "calcwrap -89 DAT crates01.txt crates01\r\n");
    // There is no crates00.89y: what gets wrapped is decided by this run's results, not by the
    // files found in the folder.
    EXPECT_EQ(FolderNames(dir / "out"),
              (std::set<std::string>{"crates00.txt", "crates01.txt", "crates01.89y"}));
    EXPECT_EQ(Out("crates00.txt"), "old level text\r\n");
}

// A folder already bearing the name crates01.89y cannot be opened for writing, so that one wrap
// fails while its neighbours can succeed.
TEST_F(Wrap, AFailedWrapMakesStatus1AndTheOthersStillRun) {
    for (const char* name : {"a.slc", "b.slc", "c.slc"}) WriteFile(dir / name, NumberedLevels(1));
    ::mkdir((dir / "out/crates01.89y").c_str(), 0755);
    const ProgramResult run =
        RunProgram(CAISSON_CLI, {"--wrap", "out", "a.slc", "b.slc", "c.slc"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("TotalLevels : 3\n"), std::string::npos);
    // The wrapping error appears on standard output among the other wrap messages; the summary of
    // failures goes to standard error.
    EXPECT_NE(run.out.find("\nERROR: cannot open outputfile crates01.89y\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("bytes written to crates02.89y\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "caisson-cli: 1 of 3 calculator files could not be made\n");
    // The file after the failed one must exist, which shows that wrapping went on.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "out/crates02.89y"));
}

// A conversion that fails partway wraps nothing, not even the level texts
// written before the failure.
TEST_F(Wrap, AConversionThatFailsPartwayMakesNoCalculatorFile) {
    // A folder named crates01.txt will block the second of three level texts, so the failure falls
    // between one success and one entry not yet reached.
    for (const char* name : {"a.slc", "b.slc", "c.slc"}) WriteFile(dir / name, NumberedLevels(1));
    ::mkdir((dir / "out/crates01.txt").c_str(), 0755);
    const ProgramResult run = RunProgram(
        CAISSON_CLI, {"--wrap", "-b", "crates", "out", "a.slc", "b.slc", "c.slc"}, dir.path());
    EXPECT_EQ(run.status, 1);
    // The report stops after a.slc, with no line for c.slc and no total.
    EXPECT_EQ(run.out, "FileNum : 00 - Levels : 001 - FileName : a.slc\n");
    EXPECT_EQ(run.err,
              "caisson-cli: Impossible de créer le fichier out/crates01.txt: Is a directory\n");
    // crates00.txt stays from before the failure, and crates01.txt is the folder made above. No
    // calculator file joins them.
    EXPECT_EQ(FolderNames(dir / "out"), (std::set<std::string>{"crates00.txt", "crates01.txt"}));
    EXPECT_FALSE(caisson::testing::Exists(dir / "crates.bat"));
}

// The search covers the folder of the program itself and then PATH, so both must lack calcwrap for
// this test to mean anything.
TEST_F(Wrap, NoCalcwrapFoundConvertsNothing) {
    // caisson-cli alone in a folder, with a PATH that holds no calcwrap.
    TempDir bin;
    std::filesystem::copy_file(CAISSON_CLI, bin / "caisson-cli");
    ::chmod((bin / "caisson-cli").c_str(), 0755);
    WriteFile(dir / "a.slc", NumberedLevels(1));
    // env replaces PATH for the program it starts. The out folder exists but is empty, and
    // caisson-cli is given by its full path, so it needs no PATH search itself.
    const ProgramResult run = RunProgram(
        "/usr/bin/env", {"PATH=" + (dir / "out"), bin / "caisson-cli", "--wrap", "out", "a.slc"},
        dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "caisson-cli: calcwrap not found: looked in " + bin.path() + " and " +
                           (dir / "out") + "\n");
    // The search happens before any conversion: there is no report and out stays empty.
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(FolderNames(dir / "out").empty());
}

// The list has 256 entries, but two.slc needs two parts: 255 + 2 = 257 level texts. The count that
// matters is therefore the one after splitting.
TEST_F(Wrap, ASplitRunNeedingTooManyLevelTextsIsRefused) {
    WriteFile(dir / "one.slc", NumberedLevels(1));
    WriteFile(dir / "two.slc", SizedLevels({40000, 40000}).collection);
    std::vector<std::string> args{"--split", "out"};
    for (int i = 0; i < 255; ++i) args.push_back("one.slc");
    args.push_back("two.slc");
    const ProgramResult run = RunProgram(CAISSON_CLI, args, dir.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("257 level texts"), std::string::npos) << run.err;
    // The refusal comes before the first write, so no partial set of level texts is left.
    EXPECT_TRUE(FolderNames(dir / "out").empty());
}

// With 101 entries just one name has three digits, so both ends of the warning's range are the
// same name. The warning leaves the exit status at 0.
TEST_F(Wrap, WarnsWhenNamesFrom100OnAreWritten) {
    WriteFile(dir / "one.slc", NumberedLevels(1));
    std::vector<std::string> args{"out"};
    for (int i = 0; i < 101; ++i) args.push_back("one.slc");
    const ProgramResult run = RunProgram(CAISSON_CLI, args, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.rfind("caisson-cli: warning: 101 level texts written; on the calculator "
                            "crates100 to crates100 become the variables crates10 to crates10",
                            0),
              0u)
        << run.err;
}

}  // namespace
}  // namespace caisson
