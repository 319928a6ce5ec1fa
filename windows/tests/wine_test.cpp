// The Windows programs, cross-built and run under wine, against the Linux
// programs on the same inputs: the same bytes on disk, the same messages
// and exit statuses, and the Windows rules where they differ.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/collections.h"
#include "testing/files.h"
#include "testing/run_program.h"

namespace caisson {
namespace {

using caisson::testing::FolderNames;
using caisson::testing::NumberedLevels;
using caisson::testing::Padded;
using caisson::testing::ProgramResult;
using caisson::testing::ReadFile;
using caisson::testing::RunProgram;
using caisson::testing::TempDir;
using caisson::testing::WriteFile;

// Every wine run shares the prefix that the fixture test made, and none may
// open a window.
class WineEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        ::setenv("WINEPREFIX", WINE_PREFIX, 1);
        ::setenv("WINEDEBUG", "-all", 1);
        ::setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
        ::unsetenv("DISPLAY");
    }
};
[[maybe_unused]] ::testing::Environment* const wine_environment =
    ::testing::AddGlobalTestEnvironment(new WineEnvironment);

ProgramResult RunWine(const std::string& exe, std::vector<std::string> args,
                      const std::string& cwd) {
    args.insert(args.begin(), exe);
    return RunProgram(WINE, args, cwd);
}

// The Windows name of a Linux path: wine's drive Z: is the root folder.
std::string WindowsPath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return "Z:" + path;
}

std::string Folder(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

// The banner's build stamp is the time each program was compiled.
std::string WithoutBuildStamp(const std::string& messages) {
    static const std::regex stamp("[A-Z][a-z]{2} [ 123][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    return std::regex_replace(messages, stamp, "<build stamp>");
}

// Every file under folder, by its path relative to folder, with its bytes;
// folders as "<folder>".
std::map<std::string, std::string> Contents(const std::string& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        contents[name] = entry.is_directory() ? "<folder>" : ReadFile(entry.path().string());
    }
    return contents;
}

// Every byte value, repeated up to size bytes: CR, LF and 0x1A included.
std::string AllByteValues(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i % 256);
    return bytes;
}

void ExpectSameRun(const ProgramResult& linux_run, const ProgramResult& windows_run) {
    EXPECT_EQ(windows_run.status, linux_run.status);
    EXPECT_EQ(windows_run.out, linux_run.out);
    EXPECT_EQ(WithoutBuildStamp(windows_run.err), WithoutBuildStamp(linux_run.err));
}

// calcwrap.exe and calcwrap, each in a fresh folder holding in.txt (unless
// the case has no input) and the folder sub.
struct CalcwrapCase {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> input;
};

TEST(WindowsCalcwrap, WritesTheSameFilesAndMessagesAsOnLinux) {
    const std::string text_bytes = "L\r\n#\x1a$\r\n\r\r\n\n\x1a\x1a\r\nE\r\n";
    const std::string ctrl_z_first = std::string(1, '\x1a') + "abc";
    // clang-format off
    const std::vector<CalcwrapCase> cases = {
        {"empty input",        {"-89", "DAT", "in.txt", "crates00"},       ""},
        {"CR, LF and 0x1A",    {"-89", "DAT", "in.txt", "crates00"},       text_bytes},
        {"0x1A first",         {"-92", "DAT", "in.txt", "crates00"},       ctrl_z_first},
        {"TI-92 Plus, folder", {"DAT", "in.txt", "name", "folder", "-92"}, text_bytes},
        {"65512 bytes",        {"-89", "DAT", "in.txt", "big"},            AllByteValues(65512)},
        {"65512 bytes, TI-92", {"-92", "XYZ", "in.txt", "big"},            AllByteValues(65512)},
        {"65513 bytes",        {"-89", "DAT", "in.txt", "big"},            AllByteValues(65513)},
        {"name with a path",   {"-89", "DAT", "in.txt", "sub/crates01"},   text_bytes},
        {"too few arguments",  {"-89", "DAT"},                             text_bytes},
        {"no target",          {"DAT", "in.txt", "crates00"},              text_bytes},
        {"invalid option",     {"-89", "DAT", "in.txt", "-x"},             text_bytes},
        {"fifth argument",     {"-89", "DAT", "in.txt", "a", "b", "c"},    text_bytes},
        {"invalid extension",  {"-89", "DATA", "in.txt", "crates00"},      text_bytes},
        {"missing input",      {"-89", "DAT", "gone.txt", "crates00"},     std::nullopt},
        {"input is a folder",  {"-89", "DAT", "sub", "crates00"},          std::nullopt},
        {"output is a folder", {"-89", "DAT", "in.txt", "sub/x"},          text_bytes},
    };
    // clang-format on
    for (const CalcwrapCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir linux_dir;
        TempDir windows_dir;
        for (const TempDir* dir : {&linux_dir, &windows_dir}) {
            ::mkdir((*dir / "sub").c_str(), 0755);
            ::mkdir((*dir / "sub/x.89y").c_str(), 0755);
            if (c.input) WriteFile(*dir / "in.txt", *c.input);
        }
        const ProgramResult linux_run = RunProgram(CALCWRAP, c.args, linux_dir.path());
        const ProgramResult windows_run = RunWine(CALCWRAP_EXE, c.args, windows_dir.path());
        ExpectSameRun(linux_run, windows_run);
        EXPECT_EQ(Contents(windows_dir.path()), Contents(linux_dir.path()));
    }
}

// caisson-cli.exe and caisson-cli, each in a fresh folder holding the same
// collections and an empty folder out.
struct CliFolders {
    TempDir linux_dir;
    TempDir windows_dir;

    CliFolders() {
        for (const TempDir* dir : {&linux_dir, &windows_dir}) {
            ::mkdir((*dir / "out").c_str(), 0755);
            ::mkdir((*dir / "sets").c_str(), 0755);
            WriteFile(*dir / "crlf.slc",
                      ReadFile(std::string(CAISSON_TEST_DATA) + "/rooms-crlf.slc"));
            WriteFile(*dir / "sets/lf.slc",
                      ReadFile(std::string(CAISSON_TEST_DATA) + "/rooms-tabs.slc"));
            std::string numbered = NumberedLevels(120);
            numbered.erase(std::remove(numbered.begin(), numbered.end(), '\r'), numbered.end());
            WriteFile(*dir / "sets/numbered.slc", numbered);
            // Rows are bytes: 0x1A and a lone CR go into the level text as they are.
            WriteFile(*dir / "odd.slc", "<L>#\x1a$.#</L>\n<L>#\r#</L>\r\n<L>\x1a</L>\n");
            WriteFile(*dir / "big.slc", Padded(NumberedLevels(3), 65537));
            WriteFile(*dir / "edge.slc", Padded(NumberedLevels(2), 65536));
        }
    }
};

TEST(WindowsCaissonCli, WritesTheSameLevelTextsAndReportAsOnLinux) {
    CliFolders folders;
    const std::vector<std::string> collections = {"crlf.slc", "sets/lf.slc", "sets/numbered.slc",
                                                  "odd.slc",  "big.slc",     "edge.slc",
                                                  "gone.slc"};
    std::vector<std::string> args = {"-b", "crates.bat", "out"};
    args.insert(args.end(), collections.begin(), collections.end());
    const ProgramResult linux_run = RunProgram(CAISSON_CLI, args, folders.linux_dir.path());
    const ProgramResult windows_run = RunWine(CAISSON_CLI_EXE, args, folders.windows_dir.path());
    // Done, with collections skipped (big.slc, gone.slc): status 3.
    ASSERT_EQ(linux_run.status, 3) << linux_run.err;
    ExpectSameRun(linux_run, windows_run);
    EXPECT_NE(linux_run.out.find("FileName : big.slc - SKIPPED (OVERSIZE)"), std::string::npos);
    EXPECT_EQ(Contents(folders.windows_dir.path()), Contents(folders.linux_dir.path()));

    // The same run named the Windows way: drive, backslashes, and a slash.
    TempDir again;
    ::mkdir((again / "out").c_str(), 0755);
    std::vector<std::string> windows_args = {"-b", WindowsPath(again / "crates.bat"),
                                             WindowsPath(again / "out")};
    for (const std::string& name : collections) {
        windows_args.push_back(name == "sets/lf.slc"
                                   ? WindowsPath(folders.windows_dir.path()) + "\\sets/lf.slc"
                                   : WindowsPath(folders.windows_dir / name));
    }
    const ProgramResult windows_paths_run =
        RunWine(CAISSON_CLI_EXE, windows_args, folders.windows_dir.path());
    // The messages name the collections as they were given.
    EXPECT_EQ(windows_paths_run.status, linux_run.status);
    EXPECT_EQ(windows_paths_run.out, linux_run.out);
    EXPECT_NE(
        windows_paths_run.err.find("cannot read " + WindowsPath(folders.windows_dir / "gone.slc")),
        std::string::npos)
        << windows_paths_run.err;
    EXPECT_EQ(Contents(again / "out"), Contents(folders.linux_dir / "out"));
    EXPECT_EQ(ReadFile(again / "crates.bat"), ReadFile(folders.linux_dir / "crates.bat"));
}

// Where the Windows rules differ: "\", "/" and the drive colon end a folder,
// and a level text's path is the folder, one backslash and the name.
TEST(WindowsCaissonCli, TakesFileNamesTheWindowsWay) {
    TempDir dir;
    ::mkdir((dir / "dir.old").c_str(), 0755);
    ::mkdir((dir / "out").c_str(), 0755);
    WriteFile(dir / "a.slc", NumberedLevels(2));
    const ProgramResult run =
        RunWine(CAISSON_CLI_EXE,
                {"-b", "dir.old\\crates", "out/", "a.slc", "Z:gone.slc", "x\\y/z.slc"}, dir.path());
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.err,
              "caisson-cli: cannot read Z:gone.slc: No such file or directory\n"
              "caisson-cli: cannot read x\\y/z.slc: No such file or directory\n");
    EXPECT_EQ(run.out,
              "FileNum : 00 - Levels : 002 - FileName : a.slc\n"
              "FileNum : 01 - Levels : 000 - FileName : gone.slc - SKIPPED (UNREADABLE)\n"
              "FileNum : 02 - Levels : 000 - FileName : z.slc - SKIPPED (UNREADABLE)\n"
              "TotalLevels : 2\n");
    // "out/" + "\\" + "crates00.txt" is still the file out\crates00.txt.
    EXPECT_EQ(FolderNames(dir / "out"), (std::set<std::string>{"crates00.txt"}));
    EXPECT_EQ(FolderNames(dir / "dir.old"), (std::set<std::string>{"crates.bat"}));

    // cmd.exe leaves wildcards to the program: caisson-cli expands them, in
    // the order the folder lists them.
    WriteFile(dir / "b.slc", NumberedLevels(1));
    const ProgramResult expanded = RunWine(CAISSON_CLI_EXE, {"out", "*.slc"}, dir.path());
    EXPECT_EQ(expanded.status, 0) << expanded.err;
    for (const char* line : {" - Levels : 002 - FileName : a.slc\n",
                             " - Levels : 001 - FileName : b.slc\n", "\nTotalLevels : 3\n"}) {
        EXPECT_NE(expanded.out.find(line), std::string::npos) << expanded.out;
    }

    // Running calcwrap from caisson-cli is not built for Windows: it says so
    // before anything is written.
    const ProgramResult wrap = RunWine(CAISSON_CLI_EXE, {"--wrap", "out", "a.slc"}, dir.path());
    EXPECT_EQ(wrap.status, 2);
    EXPECT_NE(wrap.err.find("--wrap is not available on Windows"), std::string::npos) << wrap.err;

    // A level text that cannot be written names its path: folder, one
    // backslash, name.
    ::unlink((dir / "out/crates00.txt").c_str());
    ::mkdir((dir / "out/crates00.txt").c_str(), 0755);
    const ProgramResult failed = RunWine(CAISSON_CLI_EXE, {"out/", "a.slc"}, dir.path());
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err,
              "caisson-cli: warning: out/ holds 1 file of an earlier run that this run does not "
              "replace: crates01.txt\n"
              "caisson-cli: Impossible de créer le fichier out/\\crates00.txt: Is a directory\n");
}

// The chain on Windows: the batch file that caisson-cli.exe writes, run by
// the Windows command interpreter in the folder of the level texts with
// calcwrap.exe on the PATH, makes every calculator file the Linux chain makes.
TEST(WindowsChain, BatchFileRunByCmdMakesTheSameCalculatorFiles) {
    CliFolders folders;
    const std::vector<std::string> args = {"-b",       "out/crates.bat", "out",
                                           "crlf.slc", "sets/lf.slc",    "sets/numbered.slc",
                                           "odd.slc",  "big.slc",        "edge.slc"};
    const ProgramResult linux_made = RunProgram(CAISSON_CLI, args, folders.linux_dir.path());
    ASSERT_EQ(linux_made.status, 3) << linux_made.err;  // big.slc skipped
    std::istringstream batch(ReadFile(folders.linux_dir / "out/crates.bat"));
    for (std::string line; std::getline(batch, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        RunProgram("/bin/sh", {"-c", "PATH='" + Folder(CALCWRAP) + "':\"$PATH\"; " + line},
                   folders.linux_dir / "out");
    }

    const ProgramResult windows_made = RunWine(CAISSON_CLI_EXE, args, folders.windows_dir.path());
    ASSERT_EQ(windows_made.status, 3) << windows_made.err;
    ::setenv("WINEPATH", WindowsPath(Folder(CALCWRAP_EXE)).c_str(), 1);
    const ProgramResult ran = RunWine("cmd", {"/c", "crates.bat"}, folders.windows_dir / "out");
    ::unsetenv("WINEPATH");
    EXPECT_EQ(ran.status, 0) << ran.out << ran.err;

    const std::map<std::string, std::string> made = Contents(folders.windows_dir / "out");
    for (const char* name :
         {"crates00.89y", "crates01.89y", "crates02.89y", "crates03.89y", "crates05.89y"}) {
        EXPECT_EQ(made.count(name), 1u) << name;
    }
    EXPECT_EQ(made, Contents(folders.linux_dir / "out"));
}

// A failure on Windows keeps the old file and leaves no temporary beside it:
// an output that is a folder, and a read-only output.
TEST(WindowsFailures, KeepTheOldFile) {
    TempDir dir;
    ::mkdir((dir / "out").c_str(), 0755);
    ::mkdir((dir / "ro").c_str(), 0755);
    WriteFile(dir / "in.txt", "abc");
    WriteFile(dir / "a.slc", NumberedLevels(2));
    ::mkdir((dir / "folder.89y").c_str(), 0755);
    ::mkdir((dir / "out/crates00.txt").c_str(), 0755);
    for (const char* name : {"locked.89y", "locked.bat", "ro/crates00.txt"}) {
        WriteFile(dir / name, "old");
        ::chmod((dir / name).c_str(), 0444);
    }
    const std::map<std::string, std::string> before = Contents(dir.path());

    struct Case {
        const char* exe;
        std::vector<std::string> args;
        std::string message;
    };
    const std::string create = "caisson-cli: Impossible de créer le fichier ";
    // clang-format off
    const std::vector<Case> cases = {
        {CALCWRAP_EXE,    {"-89", "DAT", "in.txt", "folder"}, "ERROR: cannot open outputfile folder.89y\n"},
        {CALCWRAP_EXE,    {"-89", "DAT", "in.txt", "locked"}, "ERROR: cannot open outputfile locked.89y\n"},
        {CAISSON_CLI_EXE, {"out", "a.slc"},                   create + "out\\crates00.txt: Is a directory\n"},
        {CAISSON_CLI_EXE, {"ro", "a.slc"},                    create + "ro\\crates00.txt: Permission denied\n"},
        {CAISSON_CLI_EXE, {"-b", "locked.bat", "out"},        create + "locked.bat: Permission denied\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ProgramResult run = RunWine(c.exe, c.args, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.ends_with(c.message)) << run.err;
        EXPECT_EQ(Contents(dir.path()), before);
    }
}

// Names outside the ANSI code page and paths longer than 260 characters:
// each names its own file, as on Linux, never a look-alike ("łódź.slc" is
// not "lodz.slc", "a／b.slc" is not "a/b.slc").
struct NamesCase {
    const char* what;
    bool cli;  // caisson-cli, else calcwrap
    std::vector<std::string> args;
};

TEST(WindowsNames, EveryNameNamesItsOwnFile) {
    const std::string deep = [] {
        std::string path;
        for (int i = 0; i < 30; ++i) path += "folder" + std::to_string(100 + i) + "/";
        return path;
    }();
    ASSERT_GT(deep.size(), 260u);
    TempDir linux_dir;
    TempDir windows_dir;
    for (const TempDir* dir : {&linux_dir, &windows_dir}) {
        for (const char* folder : {"d", "d/e", "d／e", "a", "out"})
            ::mkdir((*dir / folder).c_str(), 0755);
        std::filesystem::create_directories(*dir / (deep + "out"));
        WriteFile(*dir / "łódź.slc", NumberedLevels(2));
        WriteFile(*dir / "a／b.slc", NumberedLevels(3));
        WriteFile(*dir / "日本.slc", NumberedLevels(4));
        WriteFile(*dir / (deep + "long.slc"), NumberedLevels(5));
        WriteFile(*dir / "łódź.txt", "the right text");
        WriteFile(*dir / (deep + "long.txt"), "a long way down");
        // The look-alikes that the narrow API would pick instead.
        WriteFile(*dir / "lodz.slc", NumberedLevels(7));
        WriteFile(*dir / "lódz.slc", NumberedLevels(8));
        WriteFile(*dir / "a/b.slc", NumberedLevels(9));
        WriteFile(*dir / "lodz.txt", "the wrong text");
        WriteFile(*dir / "lódz.txt", "the wrong text");
    }
    // clang-format off
    const std::vector<NamesCase> cases = {
        {"split into d／e",       true,  {"--split", "-b", "d／e/crates.bat", "d／e", "łódź.slc", "a／b.slc", "日本.slc"}},
        {"missing look-alike",    true,  {"out", "łodz.slc", "a／c.slc"}},
        {"long folder and name",  true,  {"-b", deep + "out/crates.bat", deep + "out", deep + "long.slc", "łódź.slc"}},
        {"calcwrap, names",       false, {"-89", "DAT", "łódź.txt", "d／e/żółw"}},
        {"calcwrap, long paths",  false, {"-92", "XYZ", deep + "long.txt", deep + "out/wrapped"}},
        {"calcwrap, look-alike",  false, {"-89", "DAT", "łodz.txt", "out/x"}},
    };
    // clang-format on
    for (const NamesCase& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramResult linux_run =
            RunProgram(c.cli ? CAISSON_CLI : CALCWRAP, c.args, linux_dir.path());
        const ProgramResult windows_run =
            RunWine(c.cli ? CAISSON_CLI_EXE : CALCWRAP_EXE, c.args, windows_dir.path());
        ExpectSameRun(linux_run, windows_run);
        EXPECT_EQ(Contents(windows_dir.path()), Contents(linux_dir.path()));
    }
    EXPECT_EQ(FolderNames(windows_dir / "d/e"), std::set<std::string>{});
    EXPECT_EQ(FolderNames(windows_dir / (deep + "out")),
              (std::set<std::string>{"crates.bat", "crates00.txt", "crates01.txt", "wrapped.9xy"}));

    // The long folder named the Windows way: drive and backslashes. The
    // folder is emptied first: a warning about the files of the run before
    // would name it in each platform's spelling.
    for (const std::string& base : {linux_dir.path(), windows_dir.path()}) {
        std::filesystem::remove_all(base + "/" + deep + "out");
        std::filesystem::create_directories(base + "/" + deep + "out");
    }
    TempDir elsewhere;
    const ProgramResult linux_absolute = RunProgram(
        CAISSON_CLI, {linux_dir / (deep + "out"), linux_dir / "日本.slc"}, elsewhere.path());
    const ProgramResult windows_absolute =
        RunWine(CAISSON_CLI_EXE,
                {WindowsPath(windows_dir / (deep + "out")), WindowsPath(windows_dir / "日本.slc")},
                elsewhere.path());
    ExpectSameRun(linux_absolute, windows_absolute);
    EXPECT_NE(windows_absolute.out.find(" - Levels : 004 - FileName : 日本.slc\n"),
              std::string::npos)
        << windows_absolute.out;
    EXPECT_EQ(Contents(windows_dir.path()), Contents(linux_dir.path()));

    // Wildcards expand to the names as they are.
    const ProgramResult expanded = RunWine(CAISSON_CLI_EXE, {"out", "*.slc"}, windows_dir.path());
    EXPECT_EQ(expanded.status, 0) << expanded.err;
    for (const char* name : {"łódź.slc", "a／b.slc", "日本.slc", "lodz.slc", "lódz.slc"}) {
        EXPECT_NE(expanded.out.find(std::string("FileName : ") + name + "\n"), std::string::npos)
            << name << "\n"
            << expanded.out;
    }
}

// The zip holds both programs, linked statically, the README and the manuals
// as plain text with CR LF line ends.
TEST(WindowsZip, HoldsTheProgramsTheReadmeAndTheManuals) {
    TempDir dir;
    ASSERT_EQ(RunProgram(CMAKE_PROGRAM, {"-E", "tar", "xf", WINDOWS_ZIP}, dir.path()).status, 0);
    std::string top = std::filesystem::path(WINDOWS_ZIP).stem().string();
    EXPECT_EQ(FolderNames(dir.path()), (std::set<std::string>{top}));
    const std::string folder = dir / top;
    EXPECT_EQ(FolderNames(folder),
              (std::set<std::string>{"README.txt", "caisson-cli.exe", "caisson-cli.txt",
                                     "calcwrap.exe", "calcwrap.txt"}));
    for (const char* name : {"README.txt", "caisson-cli.txt", "calcwrap.txt"}) {
        SCOPED_TRACE(name);
        const std::string text = ReadFile(folder + "/" + name);
        EXPECT_GT(text.size(), 500u);
        EXPECT_EQ(text.find('\b'), std::string::npos);    // no overstriking
        EXPECT_EQ(text.find('\x1b'), std::string::npos);  // no terminal escapes
        for (std::size_t at = text.find('\n'); at != std::string::npos;
             at = text.find('\n', at + 1)) {
            ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "bare LF at " << at;
        }
    }
    EXPECT_NE(ReadFile(folder + "/README.txt").find("crates.bat"), std::string::npos);

    // Only system DLLs: a program that needed the MinGW runtime DLLs would not
    // start on a Windows without them.
    for (const char* name : {"calcwrap.exe", "caisson-cli.exe"}) {
        SCOPED_TRACE(name);
        const ProgramResult dump = RunProgram(MINGW_OBJDUMP, {"-p", name}, folder);
        ASSERT_EQ(dump.status, 0) << dump.err;
        EXPECT_NE(dump.out.find("DLL Name: KERNEL32.dll"), std::string::npos);
        EXPECT_EQ(dump.out.find("DLL Name: lib"), std::string::npos) << dump.out;
        const ProgramResult usage = RunWine(folder + "/" + name, {}, folder);
        EXPECT_NE(usage.status, 0);
        EXPECT_NE((usage.out + usage.err).find("sage"), std::string::npos);
    }
}

}  // namespace
}  // namespace caisson
