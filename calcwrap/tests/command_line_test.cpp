// The calcwrap program as a user meets it: messages, exit status and what
// is left on disk, run in a fresh folder for each command line.

#include "calcwrap/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calcwrap/image.h"
#include "support.h"

namespace calcwrap {
namespace {

namespace fs = std::filesystem;
using caisson::testing::ReadBytes;
using caisson::testing::WriteBytes;
using test::run_calcwrap_program;

// Expected on standard output with status 1, while errors and the "bytes written" message go to
// standard error. It is compared byte for byte, so the wording and spacing here are part of what
// is tested.
const std::string USAGE =
    "Usage: calcwrap <-89 | -92> <extension> <infile> <name> [folder]\n"
    "\n"
    "       -89  ....  generate TI89 variable\n"
    "       -92  ....  generate TI92 variable\n"
    "\n"
    "       enwraps file into a custom TI89 or TI92 variable with given <extension>\n"
    "       NOTE: the extension must consists of 3 characters\n"
    "       NOTE2: dont worry about the 89y and 9xy extensions of the outfile\n"
    "              This is necessary to get the file accepted for uploading\n";

// Takes the place of USAGE once --group has been given and something else is missing, such as the
// -89 or -92 option, or the varname after an infile.
const std::string GROUP_USAGE =
    "Usage: calcwrap <-89 | -92> --group <name> <extension> <infile> <varname>\n"
    "                [<infile> <varname> ...]\n"
    "\n"
    "       writes one group file, <name>.89g or <name>.9xg, holding a custom\n"
    "       variable of type <extension> for each <infile>, named <varname>,\n"
    "       in the folder main\n";

// Longer than 1018 characters, yet an ordinary path to sub/out.
const std::string LONG_NAME = [] {
    // Each "./" stays in the same folder, so 4 + 600 * 2 + 3 = 1207 characters still lead to
    // sub/out. No single component is long, unlike TOO_LONG below, where one name alone has 300
    // characters.
    std::string name = "sub/";
    for (int i = 0; i < 600; ++i) name += "./";
    return name + "out";
}();

// Too long for one file name, so the output cannot be created.
const std::string TOO_LONG(300, 'n');

// Takes the length as text, so that a case spells out exactly the digits it expects, 10737418240
// included.
std::string length_error(const std::string& length) {
    return "ERROR: length (" + length + ") exceeds max. user data size (65512)\n";
}

// Three bytes of payload. A single variable file adds 96 bytes around its payload, hence the 99 in
// the expected messages, the 96 for the empty input and the 65608 for one of 65512 bytes.
const std::vector<std::uint8_t> ABC = {'a', 'b', 'c'};

// The folder every command line runs in.
class CommandLine : public testing::Test {
  protected:
    // Runs once per test, not once per command line: the cases of one test share this folder,
    // which is why check() and the loops below remove what a successful case leaves.
    void SetUp() override {
        WriteBytes(dir_ / "in.txt", ABC);
        WriteBytes(dir_ / "empty.txt", {});
        // The largest input that is accepted. The fill is not zero, so that payload bytes lost or
        // left zeroed would show when the image is compared.
        WriteBytes(dir_ / "max.bin", std::vector<std::uint8_t>(MAX_USER_DATA_SIZE, 0xA5));
        // One byte past the limit, to be refused with the length 65513.
        WriteBytes(dir_ / "big.bin", std::vector<std::uint8_t>(MAX_USER_DATA_SIZE + 1, 0));
        // A regular file where the output name "file/out" needs a folder, so the output cannot be
        // created there.
        WriteBytes(dir_ / "file", ABC);
        WriteBytes(dir_ / "huge.bin", {});
        // 10 * 2^30 = 10737418240 bytes, more than 32 bits hold: the full number in the expected
        // message shows that the length was not cut down. The ull suffix keeps the shift itself
        // from overflowing an int.
        fs::resize_file(dir_ / "huge.bin", 10ull << 30);  // sparse
        fs::create_directory(dir_ / "sub");
        // Occupies the very name that the output "taken" gets once its suffix is added; a folder
        // there must make the open fail and must stay.
        fs::create_directory(dir_ / "taken.89y");
        // Nothing opens the other end of this pipe, so a plain blocking open for reading would
        // wait forever. The run must get as far as its "not a regular file" message instead.
        ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
        // Must come last: whatever is created after this listing would be taken for something the
        // run added.
        fixture_ = caisson::testing::ListFolder(dir_.path());
    }

    // Entries that the run added to the folder.
    std::vector<std::string> new_entries() const {
        // std::set_difference needs both listings in ascending order. Names starting with a dot
        // are part of them, as the expected ".89y" shows, so a leftover temporary file would be
        // reported too. An entry that the run removed is not noticed here.
        std::vector<std::string> now = caisson::testing::ListFolder(dir_.path()), added;
        std::set_difference(now.begin(), now.end(), fixture_.begin(), fixture_.end(),
                            std::back_inserter(added));
        return added;
    }

    // A command line, what calcwrap says and the files it leaves.
    struct Case {
        // The arguments after the program's own name.
        std::vector<std::string> args;
        // Holds a usage text or nothing; success is reported on standard error.
        std::string out;
        std::string err;  // after the banner
        int status;
        // Paths relative to the folder, in the order of the listing, since they are compared with
        // new_entries() as a whole. Empty for a run that fails.
        std::vector<std::string> added;
    };

    // Runs c in the folder and removes what it added, for the next case.
    void check(const Case& c) {
        std::string trace = "calcwrap";
        // Cut to 40 characters, so that LONG_NAME and TOO_LONG do not bury the rest of a failure
        // message.
        for (const std::string& arg : c.args) trace += " '" + arg.substr(0, 40) + "'";
        SCOPED_TRACE(trace);
        // The folder is the working directory of the run, so that the cases can use relative names
        // and the messages repeat them unchanged.
        const caisson::testing::ProgramResult result = run_calcwrap_program(c.args, dir_.path());
        EXPECT_EQ(result.out, c.out);
        // The banner is expected on every run, whether it succeeds, fails or prints the usage
        // text.
        EXPECT_EQ(result.err, test::banner() + c.err);
        EXPECT_EQ(result.status, c.status);
        // The checks up to here are EXPECT, not ASSERT: after a mismatch the removal below still
        // runs and the next case starts clean.
        EXPECT_EQ(new_entries(), c.added);
        // Removes the expected files only. An unexpected one stays and also fails the cases after
        // it, so the first failure reported is the one to look at.
        for (const std::string& added : c.added) fs::remove(dir_ / added);
    }

    caisson::testing::TempDir dir_;
    // What SetUp() put in the folder, the baseline for new_entries().
    std::vector<std::string> fixture_;
};

// Many rows pin down which check comes first when several would fail. A command line of two
// arguments gives the usage text even with -x in it. Options are judged before the extension, so
// "DA" with -x reports the option. There are four slots, extension, infile, name and folder; a
// fifth plain argument ends the scan with the usage text, and an -x after it is never reached. The
// input is opened before the output, and the output before the length is judged: big.bin with
// no/out complains about the output file.
TEST_F(CommandLine, MessagesStatusAndFilesLeft) {
    // clang-format off
    const Case cases[] = {
        // Fewer than three arguments: nothing is examined.
        {{},                                                USAGE, "",                                                   1, {}},
        {{"-89", "DAT"},                                    USAGE, "",                                                   1, {}},
        {{"-x", "a"},                                       USAGE, "",                                                   1, {}},
        // Options anywhere; the last one wins.
        {{"-89", "DAT", "in.txt", "out"},                   "",    "99 bytes written to out.89y\n",                      0, {"out.89y"}},
        {{"DAT", "in.txt", "out", "-92"},                   "",    "99 bytes written to out.9xy\n",                      0, {"out.9xy"}},
        {{"-89", "DAT", "in.txt", "out", "-92"},            "",    "99 bytes written to out.9xy\n",                      0, {"out.9xy"}},
        {{"-92", "DAT", "-89", "in.txt", "out"},            "",    "99 bytes written to out.89y\n",                      0, {"out.89y"}},
        {{"-92", "DAT", "in.txt", "out", "fld"},            "",    "99 bytes written to out.9xy\n",                      0, {"out.9xy"}},
        // Something missing.
        {{"DAT", "in.txt", "out"},                          USAGE, "",                                                   1, {}},
        {{"-89", "DAT", "in.txt"},                          USAGE, "",                                                   1, {}},
        {{"-89", "-92", "-89", "DAT"},                      USAGE, "",                                                   1, {}},
        // Invalid options: no line break, unless a fifth argument came first.
        {{"-x", "DAT", "in.txt", "out"},                    "",    "ERROR: invalid option -x",                           1, {}},
        {{"-89", "DAT", "in.txt", "out", "-x"},             "",    "ERROR: invalid option -x",                           1, {}},
        {{"-89", "DAT", "-", "out"},                        "",    "ERROR: invalid option -",                            1, {}},
        {{"-89x", "DAT", "in.txt", "out"},                  "",    "ERROR: invalid option -89x",                         1, {}},
        {{"DA", "in.txt", "out", "-x"},                     "",    "ERROR: invalid option -x",                           1, {}},
        {{"-89", "DAT", "in.txt", "out", "-x", "f", "5th"}, "",    "ERROR: invalid option -x",                           1, {}},
        {{"-89", "DAT", "in.txt", "out", "f", "5th", "-x"}, USAGE, "",                                                   1, {}},
        {{"-89", "DAT", "in.txt", "out", "f", "5th"},       USAGE, "",                                                   1, {}},
        // Extension, checked before any file is touched.
        {{"-89", "DA", "in.txt", "out"},                    "",    "ERROR: invalid extension (DA)\n",                    1, {}},
        {{"-89", "DATA", "in.txt", "out"},                  "",    "ERROR: invalid extension (DATA)\n",                  1, {}},
        {{"-89", "", "in.txt", "out"},                      "",    "ERROR: invalid extension ()\n",                      1, {}},
        {{"-89", "DA", "missing", "out"},                   "",    "ERROR: invalid extension (DA)\n",                    1, {}},
        // Empty arguments fill slots.
        {{"-89", "DAT", "in.txt", ""},                      "",    "99 bytes written to .89y\n",                         0, {".89y"}},
        {{"-89", "DAT", "", "out"},                         "",    "ERROR: cannot open inputfile \n",                    1, {}},
        {{"-89", "DAT", "in.txt", "out", ""},               "",    "99 bytes written to out.89y\n",                      0, {"out.89y"}},
        // Input and output files, in the order they are opened.
        {{"-89", "DAT", "missing", "out"},                  "",    "ERROR: cannot open inputfile missing\n",             1, {}},
        {{"-89", "DAT", "missing", "no/out"},               "",    "ERROR: cannot open inputfile missing\n",             1, {}},
        {{"-89", "DAT", "in.txt", "no/out"},                "",    "ERROR: cannot open outputfile no/out.89y\n",         1, {}},
        {{"-89", "DAT", "in.txt", "file/out"},              "",    "ERROR: cannot open outputfile file/out.89y\n",       1, {}},
        {{"-89", "DAT", "in.txt", "taken"},                 "",    "ERROR: cannot open outputfile taken.89y\n",          1, {}},
        {{"-89", "DAT", "in.txt", TOO_LONG},                "",    "ERROR: cannot open outputfile " + TOO_LONG + ".89y\n", 1, {}},
        {{"-89", "DAT", "big.bin", "no/out"},               "",    "ERROR: cannot open outputfile no/out.89y\n",         1, {}},
        {{"-89", "DAT", "in.txt", "sub/out"},               "",    "99 bytes written to sub/out.89y\n",                  0, {"sub/out.89y"}},
        {{"-89", "DAT", "in.txt", LONG_NAME},               "",    "99 bytes written to " + LONG_NAME + ".89y\n",        0, {"sub/out.89y"}},
        // Sizes.
        {{"-89", "DAT", "empty.txt", "out"},                "",    "96 bytes written to out.89y\n",                      0, {"out.89y"}},
        {{"-89", "DAT", "max.bin", "out"},                  "",    "65608 bytes written to out.89y\n",                   0, {"out.89y"}},
        {{"-89", "DAT", "big.bin", "out"},                  "",    length_error("65513"),                                1, {}},
        {{"-89", "DAT", "huge.bin", "out"},                 "",    length_error("10737418240"),                          1, {}},
        // Inputs whose length is not their content.
        {{"-89", "DAT", "sub", "out"},                      "",    "ERROR: inputfile sub is not a regular file\n",       1, {}},
        {{"-89", "DAT", "fifo", "out"},                     "",    "ERROR: inputfile fifo is not a regular file\n",      1, {}},
        {{"-89", "DAT", "/dev/null", "out"},                "",    "ERROR: inputfile /dev/null is not a regular file\n", 1, {}},
    };
    // clang-format on
    for (const Case& c : cases) check(c);
}

// The group mode: whatever goes wrong, no group file is left, however far
// the run got.
TEST_F(CommandLine, GroupMessagesStatusAndFilesLeft) {
    // clang-format off
    const Case cases[] = {
        {{"-89", "--group", "g", "DAT", "in.txt", "a", "empty.txt", "b"}, "", "145 bytes written to g.89g\n", 0, {"g.89g"}},
        {{"--group", "g", "DAT", "in.txt", "a", "-92"},                   "", "115 bytes written to g.9xg\n", 0, {"g.9xg"}},
        {{"DAT", "in.txt", "a", "--group", "sub/g", "-89"},               "", "115 bytes written to sub/g.89g\n", 0, {"sub/g.89g"}},
        {{"-89", "--group", "g", "DAT", "max.bin", "a", "max.bin", "b"},  "", "131166 bytes written to g.89g\n", 0, {"g.89g"}},
        // Something missing: the group's own usage text.
        {{"--group", "g", "DAT", "in.txt", "a"},                          GROUP_USAGE, "", 1, {}},
        {{"-89", "--group", "g", "DAT", "in.txt"},                        GROUP_USAGE, "", 1, {}},
        {{"-89", "--group", "g", "DAT", "in.txt", "a", "empty.txt"},      GROUP_USAGE, "", 1, {}},
        {{"-89", "DAT", "in.txt", "a", "--group"},                        "", "ERROR: --group needs the name of the group file\n", 1, {}},
        {{"-89", "--group", "g", "DAT", "in.txt", "a", "-x"},             "", "ERROR: invalid option -x", 1, {}},
        {{"-89", "--group", "g", "DATA", "in.txt", "a"},                  "", "ERROR: invalid extension (DATA)\n", 1, {}},
        // Two variables of one name (8 characters) in the folder.
        {{"-89", "--group", "g", "DAT", "in.txt", "crates10", "empty.txt", "crates100"},
                                                                           "", "ERROR: in.txt and empty.txt would both be the variable crates10\n", 1, {}},
        // An input that cannot be had, after others were read.
        {{"-89", "--group", "g", "DAT", "in.txt", "a", "missing", "b"},   "", "ERROR: cannot open inputfile missing\n", 1, {}},
        {{"-89", "--group", "g", "DAT", "in.txt", "a", "big.bin", "b"},   "", length_error("65513"), 1, {}},
        {{"-89", "--group", "g", "DAT", "in.txt", "a", "fifo", "b"},      "", "ERROR: inputfile fifo is not a regular file\n", 1, {}},
        {{"-89", "--group", "no/g", "DAT", "in.txt", "a"},                "", "ERROR: cannot open outputfile no/g.89g\n", 1, {}},
    };
    // clang-format on
    for (const Case& c : cases) check(c);
}

// What the format can hold: a 16-bit entry count with the folder's entry in
// it, and a 32-bit file size. Refused before any input is read.
TEST_F(CommandLine, GroupBeyondWhatTheFormatHoldsIsRefused) {
    // run_calcwrap gets the whole argument vector, so the program's name stands first here, unlike
    // in Case::args.
    std::vector<std::string> args = {"calcwrap", "-89", "--group", "g", "DAT"};
    // The <= makes one variable too many: 65535, where 65534 plus the folder's own entry already
    // reach 65535, the largest 16-bit count.
    for (std::uint32_t i = 0; i <= MAX_GROUP_VARIABLES; ++i) {
        // No such file exists. Had any input been opened before the count was checked, the message
        // would be about that file instead.
        args.push_back("missing");
        // The names run from v0 to v65534, at most 6 characters, so they stay distinct within the
        // 8 that count and the error for two variables of one name cannot come up.
        args.push_back("v" + std::to_string(i));
    }
    std::vector<const char*> argv;
    // These pointers reach into the strings of args, which must not change until the call is over.
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    test::CapturedStream out, err;
    EXPECT_EQ(run_calcwrap(static_cast<int>(argv.size()), argv.data(), out.get(), err.get()), 1);
    EXPECT_EQ(err.text(),
              test::banner() + "ERROR: 65535 variables exceed what a group file holds (65534)\n");
    EXPECT_EQ(new_entries(), std::vector<std::string>{});

    // Exactly the maximum still fits; the command line above was one past it.
    EXPECT_TRUE(group_fits(MAX_GROUP_VARIABLES, 0));
    // The payload that fills a group of 256 variables up to the last permitted byte: the limit
    // less what the file takes without any payload.
    const std::uint64_t room = MAX_GROUP_FILE_SIZE - group_file_size(256, 0);
    EXPECT_TRUE(group_fits(256, room));
    test::CapturedStream size_err;
    // One byte more gives 4294967296, which is 2^32 and would wrap to 0 in 32 bits. The sum has to
    // be made in 64 bits for the refusal and for the number in its message.
    EXPECT_FALSE(group_fits(256, room + 1, size_err.get()));
    EXPECT_EQ(size_err.text(),
              "ERROR: group file of 4294967296 bytes exceeds what the format holds (4294967295 "
              "bytes)\n");
}

// What a successful run writes: the image of the input under the parts the
// command line gave.
TEST_F(CommandLine, WritesTheImageOfTheInput) {
    struct Case {
        std::vector<std::string> args;
        // Where the file is found on disk, which is shorter than the name in the message when
        // LONG_NAME is used.
        std::string outfile;
        // 0 for -89 and 1 for -92, as build_variable_image takes it.
        int target;
        // No folder argument and an empty one are different cases: the first is std::nullopt, the
        // second an empty string.
        std::optional<std::string_view> folder;
        // The name argument as typed, with its path and beyond 8 characters: "sub/out" and
        // "crates000" are handed on whole, and what becomes of them in the image is left to
        // build_variable_image.
        std::string_view name;
        std::string_view extension;
        std::string infile;
    };
    // clang-format off
    const Case cases[] = {
        {{"-89", "DAT", "in.txt", "out"},          "out.89y",     0, std::nullopt, "out",     "DAT", "in.txt"},
        {{"DAT", "in.txt", "out", "-92"},          "out.9xy",     1, std::nullopt, "out",     "DAT", "in.txt"},
        {{"-92", "XyZ", "max.bin", "out", "fold"}, "out.9xy",     1, "fold",       "out",     "XyZ", "max.bin"},
        {{"-89", "DAT", "in.txt", "sub/out", ""},  "sub/out.89y", 0, "",           "sub/out", "DAT", "in.txt"},
        {{"-89", "DAT", "empty.txt", ""},          ".89y",        0, std::nullopt, "",        "DAT", "empty.txt"},
        {{"-89", "DAT", "in.txt", "crates000", "abcdefghi"},
                                                    "crates000.89y", 0, "abcdefghi", "crates000", "DAT", "in.txt"},
        {{"-89", "DAT", "in.txt", LONG_NAME},      "sub/out.89y", 0, std::nullopt, LONG_NAME, "DAT", "in.txt"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outfile);
        const caisson::testing::ProgramResult result = run_calcwrap_program(c.args, dir_.path());
        // ASSERT, since without a successful run there is no output file to compare.
        ASSERT_EQ(result.status, 0) << result.err;
        const std::vector<std::uint8_t> input = ReadBytes(dir_ / c.infile);
        std::uint32_t image_size = 0;
        // The expected bytes come from the library's own builder, so this test shows that the
        // command line hands over the right parts and writes the result unaltered. It does not
        // check the image format itself.
        const auto expected = build_variable_image(c.target, c.folder, c.name, c.extension,
                                                   static_cast<std::uint32_t>(input.size()),
                                                   input.data(), image_size);
        ASSERT_TRUE(expected);
        EXPECT_EQ(ReadBytes(dir_ / c.outfile), *expected);
        // Several cases write the same name; removing the file makes sure that the next comparison
        // reads what its own run wrote.
        fs::remove(dir_ / c.outfile);
    }
}

// Files in /proc report a length of 0 and files in /sys a page, whatever
// they hold: the payload is what the input yields when read to its end.
TEST_F(CommandLine, InputIsWhatItYields) {
    struct Case {
        std::string infile;
        std::string err;  // empty: the image of what the file yields
    };
    // Between them these files report too little, report too much, pass the limit while being
    // read, and fail in the middle of reading. For the third the message says 65513, one past the
    // limit, and not the full length of the file.
    const Case cases[] = {
        {"/proc/sys/kernel/ostype", ""},            // reports 0, yields a line
        {"/sys/devices/system/cpu/online", ""},     // reports 4096, yields a line
        {"/proc/kallsyms", length_error("65513")},  // reports 0, yields megabytes
        {"/proc/self/mem", "ERROR: cannot read inputfile /proc/self/mem\n"},  // address 0: EIO
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.infile);
        std::error_code error;
        // With an error code the query does not throw when the path is missing; it returns false
        // and the case is passed over.
        if (!fs::is_regular_file(c.infile, error)) {
            // Leaves a note in the test's results, as the test goes on with the other files and
            // can still pass.
            RecordProperty("skipped", c.infile);  // no such file system here
            continue;
        }
        const caisson::testing::ProgramResult result =
            run_calcwrap_program({"-89", "DAT", c.infile, "out"}, dir_.path());
        if (!c.err.empty()) {
            EXPECT_EQ(result.err, test::banner() + c.err);
            EXPECT_EQ(result.status, 1);
            // A failure found while reading must leave no output behind either.
            EXPECT_EQ(new_entries(), std::vector<std::string>{});
            continue;
        }
        // A second, separate read of the same file, so the cases that succeed need files whose
        // content stays the same between the run and this line.
        const std::vector<std::uint8_t> yielded = ReadBytes(c.infile);
        // An empty result would prove nothing: a run that believed the reported length of 0 would
        // then match as well.
        ASSERT_FALSE(yielded.empty());
        ASSERT_EQ(result.status, 0) << result.err;
        std::uint32_t image_size = 0;
        // As above, the builder gives the expected image, here from the length actually read. Its
        // value() throws if no image could be built, which fails the test.
        EXPECT_EQ(ReadBytes(dir_ / "out.89y"),
                  build_variable_image(0, std::nullopt, "out", "DAT",
                                       static_cast<std::uint32_t>(yielded.size()), yielded.data(),
                                       image_size)
                      .value());
        fs::remove(dir_ / "out.89y");
    }
}

}  // namespace
}  // namespace calcwrap
