// An independent reader: Debian's TI file library opens the files calcwrap
// writes. It picks its reader by the extension, hands back the variable's
// data as size word + payload + trailer, and only warns on a bad checksum.

#include <gtest/gtest.h>

// The library's headers are C and use the C keyword `restrict`.
#define restrict __restrict__
#include <tilp2/tifiles.h>
#undef restrict

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "calcwrap/image.h"
#include "support.h"

namespace calcwrap {
namespace {

namespace fs = std::filesystem;
using caisson::testing::ReadBytes;
using caisson::testing::WriteBytes;
using test::hex;

// Both tests expect this type for each variable, whatever its extension text is.
constexpr std::uint8_t CUSTOM_TYPE_CODE = 0x0C;

class Library : public testing::Environment {
  public:
    void SetUp() override { tifiles_library_init(); }
    void TearDown() override { tifiles_library_exit(); }
};
// Registered during static initialization, so the library is set up before the first test and shut
// down after the last. Googletest takes ownership of the object.
const testing::Environment* const library = testing::AddGlobalTestEnvironment(new Library);

// Owns one library content object, so that it is released even when a failed ASSERT leaves the
// test early. Copying is barred because two owners would delete the same object.
struct Content {
    // Starting without a model means that the model checked later was set by reading the file.
    FileContent* content = tifiles_content_create_regular(CALC_NONE);
    Content() = default;
    Content(const Content&) = delete;
    Content& operator=(const Content&) = delete;
    ~Content() { tifiles_content_delete_regular(content); }
};

TEST(TiFilesReader, ReadsWhatCalcwrapWrites) {
    struct Case {
        std::vector<std::string> args;  // the input is always "in"
        std::vector<std::uint8_t> payload;
        const char* outfile;
        CalcModel model;
        // The folder is the fifth argument. Left out, it becomes "main"; "abcdefghij" comes back
        // as its first eight characters, "abcdefgh"; an empty one stays empty.
        const char* folder;
        const char* name;
        const char* extension;
    };
    // Holds 00 F8, the same two bytes that end the trailer, so data that merely looks like an end
    // mark must come through whole.
    const std::vector<std::uint8_t> awkward = hex("00 F8 A5 5A 00 2A 2A 0C FF");
    std::string rows = "L\r\n";  // a 1000-byte level text
    while (rows.size() < 1000) rows += "#@$.# \r\n";
    // Three bytes and 125 rows of eight make 1003, so the cut drops the last row's space and line
    // break.
    rows.resize(1000);
    const std::vector<std::uint8_t> level_text(rows.begin(), rows.end());
    // clang-format off
    const Case cases[] = {
        {{"-89", "DAT", "in", "crates00"},          {'a', 'b', 'c'}, "crates00.89y", CALC_TI89,  "main",     "crates00", "DAT"},
        {{"-89", "DAT", "in", "crates00"},          level_text,      "crates00.89y", CALC_TI89,  "main",     "crates00", "DAT"},
        {{"-92", "DAT", "in", "crates00"},          {'a', 'b', 'c'}, "crates00.9xy", CALC_TI92P, "main",     "crates00", "DAT"},
        {{"-89", "XyZ", "in", "v", "abcdefghij"},   awkward,         "v.89y",        CALC_TI89,  "abcdefgh", "v",        "XyZ"},
        {{"-92", "DAT", "in", "levels12", "games"}, awkward,         "levels12.9xy", CALC_TI92P, "games",    "levels12", "DAT"},
        {{"-89", "DAT", "in", "empty"},             {},              "empty.89y",    CALC_TI89,  "main",     "empty",    "DAT"},
        {{"-92", "DAT", "in", "", ""},              {'x'},           ".9xy",         CALC_TI92P, "",         "",         "DAT"},
        {{"-89", "DAT", "in", "max"},               std::vector<std::uint8_t>(MAX_USER_DATA_SIZE, 0xFF),
                                                                     "max.89y",      CALC_TI89,  "main",     "max",      "DAT"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outfile);
        caisson::testing::TempDir dir;
        WriteBytes(dir / "in", c.payload);
        const caisson::testing::ProgramResult result =
            test::run_calcwrap_program(c.args, dir.path());
        // A failed ASSERT ends the whole test, not just this case, so the later cases do not run.
        ASSERT_EQ(result.status, 0) << result.err;
        const fs::path outfile = dir / c.outfile;

        Content read;
        ASSERT_EQ(tifiles_file_read_regular(outfile.c_str(), read.content), 0);
        const FileContent& content = *read.content;
        EXPECT_EQ(content.model, c.model);
        // Fatal on failure, because entries[0] is read next.
        ASSERT_EQ(content.num_entries, 1u);
        const VarEntry& entry = *content.entries[0];
        EXPECT_STREQ(entry.folder, c.folder);
        EXPECT_STREQ(entry.name, c.name);
        EXPECT_EQ(entry.type, CUSTOM_TYPE_CODE);
        EXPECT_EQ(entry.attr, ATTRB_NONE);

        const std::size_t n = c.payload.size();
        // The 8 extra bytes are the two-byte size word and the six-byte trailer. The slices below
        // rely on this size, so a mismatch stops the test.
        ASSERT_EQ(entry.size, n + 8);
        const std::vector<std::uint8_t> data(entry.data, entry.data + entry.size);
        // The size word has its high byte first and counts payload and trailer but not itself: for
        // a payload of 3 bytes it is 9, stored as 00 09.
        EXPECT_EQ(data[0] << 8 | data[1], static_cast<int>(n + 6));
        EXPECT_EQ(std::vector(data.begin() + 2, data.end() - 6), c.payload);
        // The extension fills the three bytes after the leading zero, so "DAT" gives 00 44 41 54
        // 00 F8.
        std::vector<std::uint8_t> trailer = {0x00, 0, 0, 0, 0x00, 0xF8};
        std::copy(c.extension, c.extension + 3, trailer.begin() + 1);
        EXPECT_EQ(std::vector(data.end() - 6, data.end()), trailer);

        const std::vector<std::uint8_t> file = ReadBytes(outfile);
        // Of the 96 bytes, 8 are the size word and trailer; the other 88 lie outside the
        // variable's data, the last two being the checksum.
        EXPECT_EQ(file.size(), n + 96);
        // A successful read does not prove the checksum right, so the library's own sum is
        // compared with the stored one.
        EXPECT_EQ(content.checksum, content.stored_checksum);
        // Unlike the size word, the checksum is stored low byte first.
        EXPECT_EQ(content.stored_checksum, file[file.size() - 2] | file[file.size() - 1] << 8);
    }
}

// A group file as the library reads it: every variable in the folder "main",
// each one's bytes from the data block on those of its single-variable file.
TEST(TiFilesReader, ReadsTheGroupCalcwrapWritesWithEachSingleFilesVariable) {
    struct Case {
        const char* target;
        const char* group;
        const char* single;  // the single files' extension
        CalcModel model;
        std::vector<std::vector<std::uint8_t>> payloads;
    };
    const std::vector<std::uint8_t> awkward = hex("00 F8 A5 5A 00 2A 2A 0C FF 1F");
    std::vector<std::vector<std::uint8_t>> many;
    // Lengths run from 0 to 39 * 37 = 1443, each payload filled with its own index, so a swapped
    // or misplaced variable shows up.
    for (std::size_t i = 0; i < 40; ++i)
        many.push_back(std::vector<std::uint8_t>(i * 37, static_cast<std::uint8_t>(i)));
    // clang-format off
    const Case cases[] = {
        {"-89", "g.89g", ".89y", CALC_TI89,  {{'a', 'b', 'c'}}},
        {"-92", "g.9xg", ".9xy", CALC_TI92P, {{'a', 'b', 'c'}, {}, awkward}},
        {"-89", "g.89g", ".89y", CALC_TI89,  {std::vector<std::uint8_t>(MAX_USER_DATA_SIZE, 0xFF), awkward,
                                              std::vector<std::uint8_t>(MAX_USER_DATA_SIZE, 0x5A)}},
        {"-92", "g.9xg", ".9xy", CALC_TI92P, many},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + " of " + std::to_string(c.payloads.size()));
        caisson::testing::TempDir dir;
        // The input files and variable names follow in pairs, as in "-92 --group g DAT
        // crates00.txt crates00 crates01.txt crates01".
        std::vector<std::string> group_args = {c.target, "--group", "g", "DAT"};
        std::vector<std::string> names;
        for (std::size_t i = 0; i < c.payloads.size(); ++i) {
            // Padding to two digits keeps each name at eight characters; the largest case ends at
            // "crates39".
            const std::string name = "crates" + std::string(i < 10 ? "0" : "") + std::to_string(i);
            names.push_back(name);
            WriteBytes(dir / (name + ".txt"), c.payloads[i]);
            group_args.push_back(name + ".txt");
            group_args.push_back(name);
            // The single file is made from the same input and name in the same folder, and serves
            // below as the model for the group's variable.
            ASSERT_EQ(test::run_calcwrap_program({c.target, "DAT", name + ".txt", name}, dir.path())
                          .status,
                      0);
        }
        const caisson::testing::ProgramResult result =
            test::run_calcwrap_program(group_args, dir.path());
        ASSERT_EQ(result.status, 0) << result.err;

        Content read;
        ASSERT_EQ(tifiles_file_read_regular((dir / c.group).c_str(), read.content), 0);
        const FileContent& content = *read.content;
        EXPECT_EQ(content.model, c.model);
        ASSERT_EQ(content.num_entries, c.payloads.size());
        const std::vector<std::uint8_t> group = ReadBytes(dir / c.group);
        // Moving on past each match makes the variables appear in the order given, and keeps equal
        // bytes from matching the same place twice.
        std::size_t block = 0;  // where the next variable's bytes are sought
        for (std::size_t i = 0; i < c.payloads.size(); ++i) {
            SCOPED_TRACE(names[i]);
            const VarEntry& entry = *content.entries[i];
            EXPECT_STREQ(entry.folder, "main");
            EXPECT_EQ(entry.name, names[i]);
            EXPECT_EQ(entry.type, CUSTOM_TYPE_CODE);
            EXPECT_EQ(entry.attr, ATTRB_NONE);

            // The single file's variable, as the library reads it and as
            // its bytes stand from the data block on.
            const std::vector<std::uint8_t> single = ReadBytes(dir / (names[i] + c.single));
            Content alone;
            ASSERT_EQ(
                tifiles_file_read_regular((dir / (names[i] + c.single)).c_str(), alone.content), 0);
            const VarEntry& its = *alone.content->entries[0];
            // Compares size word, payload and trailer at once, as the library hands them back.
            EXPECT_EQ(std::vector(entry.data, entry.data + entry.size),
                      std::vector(its.data, its.data + its.size));
            // The tail runs to the end of the single file, so its checksum must recur in the group
            // too. For a 3-byte payload the file has 99 bytes and the tail 17.
            const std::vector<std::uint8_t> tail(single.begin() + 82, single.end());
            // The search may pass over bytes before the match, which lets it skip whatever
            // precedes a variable's block in the group.
            const auto found = std::search(group.begin() + static_cast<std::ptrdiff_t>(block),
                                           group.end(), tail.begin(), tail.end());
            // The next search starts from this match, so going on without one would make no sense.
            ASSERT_NE(found, group.end());
            block = static_cast<std::size_t>(found - group.begin()) + tail.size();
        }
        EXPECT_EQ(block, group.size());  // nothing after the last variable
    }
}

}  // namespace
}  // namespace calcwrap
