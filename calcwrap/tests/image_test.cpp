// Known answers for the variable file image, pinned to hand-checked dumps.

#include "calcwrap/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support.h"

namespace calcwrap {
namespace {

using test::CapturedStream;
using test::hex;

// Everything one build call gives back, kept together so that a test can check the image, the size
// and the message independently. A refused build shows as an empty image, an unchanged image_size
// and a non-empty message.
struct Built {
    std::optional<std::vector<std::uint8_t>> image;
    std::uint32_t image_size;
    std::string message;
};

// Preset for the size output. No image built here has this length, so finding it afterwards proves
// that the call left the output alone, which a preset of 0 could not tell from a written zero.
constexpr std::uint32_t UNTOUCHED = 0xDEADBEEF;

Built build(int target, std::optional<std::string_view> folder, std::string_view name,
            std::string_view extension, const std::vector<std::uint8_t>& payload) {
    // A fresh stream for each call, so the message holds only what this build printed.
    CapturedStream err;
    Built built{std::nullopt, UNTOUCHED, {}};
    // The size goes straight into the struct by reference. For an empty payload data() may be a
    // null pointer, passed along with length 0.
    built.image = build_variable_image(target, folder, name, extension,
                                       static_cast<std::uint32_t>(payload.size()), payload.data(),
                                       built.image_size, err.get());
    built.message = err.text();
    return built;
}

// The iterators cannot convert to bytes, so the braces pick the range constructor and not a
// two-element list. Each char converts modulo 256, so text above 0x7F keeps its bit pattern.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

// Payload "abc", extension "DAT", name crates00, no folder, TI-89.
const std::vector<std::uint8_t> WORKED_EXAMPLE =
    hex("2A 2A 54 49 38 39 2A 2A  01 00  6D 61 69 6E 00 00 00 00"
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        "01 00  52 00 00 00  63 72 61 74 65 73 30 30  0C 00 03 00  63 00 00 00  A5 5A"
        "00 00 00 00  00 09  61 62 63  00 44 41 54 00 F8  00 03");

// The same parts with an empty payload.
const std::vector<std::uint8_t> EMPTY_PAYLOAD =
    hex("2A 2A 54 49 38 39 2A 2A  01 00  6D 61 69 6E 00 00 00 00"
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
        "01 00  52 00 00 00  63 72 61 74 65 73 30 30  0C 00 03 00  60 00 00 00  A5 5A"
        "00 00 00 00  00 06  00 44 41 54 00 F8  D7 01");

// The checksum can be followed by hand: size word 00 09 gives 9, the payload 294, and the trailer
// 00 44 41 54 00 F8 gives 465. Together that is 768, or 0x0300, stored low byte first as 00 03.
// The size word is high byte first and counts the payload plus its six trailer bytes.
TEST(VariableImage, WorkedExample) {
    const Built built = build(0, std::nullopt, "crates00", "DAT", bytes_of("abc"));
    ASSERT_TRUE(built.image);
    EXPECT_EQ(*built.image, WORKED_EXAMPLE);
    EXPECT_EQ(built.image_size, 99u);
    EXPECT_EQ(built.message, "");
}

// With no payload the size word is 6 and the sum is 6 + 465 = 471, or 0x01D7, stored as D7 01. The
// 96 bytes left are the fixed cost of an image.
TEST(VariableImage, EmptyPayload) {
    const Built built = build(0, std::nullopt, "crates00", "DAT", {});
    ASSERT_TRUE(built.image);
    EXPECT_EQ(*built.image, EMPTY_PAYLOAD);
    EXPECT_EQ(built.image_size, 96u);
}

TEST(VariableImage, MaximumPayload) {
    struct Case {
        std::uint8_t fill;
        std::vector<std::uint8_t> checksum;
    };
    // 0xFF: the sum (16 706 518) passes 65535 and only its low 16 bits stay.
    // clang-format off
    const Case cases[] = {
        {0x00, hex("BE 03")},
        {0xFF, hex("D6 EB")},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The cast makes the trace show a number; a std::uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << "fill " << int(c.fill));
        const std::vector<std::uint8_t> payload(MAX_USER_DATA_SIZE, c.fill);
        const Built built = build(0, std::nullopt, "crates00", "DAT", payload);
        ASSERT_TRUE(built.image);
        const std::vector<std::uint8_t>& image = *built.image;
        // This must stop the test on a mismatch, because the checks below index to fixed offsets
        // and read the whole payload length from offset 88.
        ASSERT_EQ(image.size(), 65512u + 96u);
        EXPECT_EQ(built.image_size, 65608u);
        // The file size covers the whole image and is stored low byte first: 65608 is 0x00010048.
        EXPECT_EQ(std::vector(image.begin() + 76, image.begin() + 80), hex("48 00 01 00"));
        // 65512 + 6 is 65518, or 0xFFEE, which still fits the 16-bit size word.
        EXPECT_EQ(std::vector(image.begin() + 86, image.begin() + 88), hex("FF EE"));
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), image.begin() + 88));
        EXPECT_EQ(std::vector(image.end() - 8, image.end() - 2), hex("00 44 41 54 00 F8"));
        // With zero fill the sum is 0xFF + 0xEE + 465 = 958, or 0x03BE. With 0xFF fill, 65512 *
        // 255 is added, and 16706518 modulo 65536 leaves 60374, or 0xEBD6.
        EXPECT_EQ(std::vector(image.end() - 2, image.end()), c.checksum);
    }
}

TEST(VariableImage, RefusesPayloadOverLimit) {
    const Built built = build(0, std::nullopt, "crates00", "DAT",
                              std::vector<std::uint8_t>(MAX_USER_DATA_SIZE + 1, 0x41));
    EXPECT_FALSE(built.image);
    // A refusal must not write the size output, so the preset survives.
    EXPECT_EQ(built.image_size, UNTOUCHED);
    EXPECT_EQ(built.message, "ERROR: length (65513) exceeds max. user data size (65512)\n");
}

TEST(UserDataLength, LimitAndMessage) {
    struct Case {
        // 64 bits wide, so that lengths past 32 bits reach the check whole. Cut to 32 bits,
        // 4294967296 would become 0 and pass.
        std::uint64_t length;
        bool ok;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {0,           true,  ""},
        {65512,       true,  ""},
        {65513,       false, "ERROR: length (65513) exceeds max. user data size (65512)\n"},
        {4294967296,  false, "ERROR: length (4294967296) exceeds max. user data size (65512)\n"},
        {10737418240, false, "ERROR: length (10737418240) exceeds max. user data size (65512)\n"},
        {18446744073709551615u, false,
         "ERROR: length (18446744073709551615) exceeds max. user data size (65512)\n"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        CapturedStream err;
        EXPECT_EQ(user_data_length_ok(c.length, err.get()), c.ok);
        EXPECT_EQ(err.text(), c.message);
    }
}

// The text fields are bounded copies; nothing else in the image moves.
TEST(VariableImage, TextFieldsAreBoundedCopies) {
    struct Case {
        // No folder and an empty folder differ: the first gives "main", the second eight zero
        // bytes.
        std::optional<std::string_view> folder;
        std::string_view name;
        // Fields are eight bytes, padded with zeros. A text of eight or more fills the field and
        // leaves no terminator, as "abcdefghi" shows.
        const char* folder_field;
        const char* name_field;
    };
    // clang-format off
    const Case cases[] = {
        {std::nullopt, "crates00",        "6D 61 69 6E 00 00 00 00", "63 72 61 74 65 73 30 30"},
        {"",           "",                "00 00 00 00 00 00 00 00", "00 00 00 00 00 00 00 00"},
        {"main",       "a",               "6D 61 69 6E 00 00 00 00", "61 00 00 00 00 00 00 00"},
        {"abcdefgh",   "abcdefg",         "61 62 63 64 65 66 67 68", "61 62 63 64 65 66 67 00"},
        {"abcdefghi",  "abcdefghi",       "61 62 63 64 65 66 67 68", "61 62 63 64 65 66 67 68"},
        {"Main",       "levels/crates00", "4D 61 69 6E 00 00 00 00", "6C 65 76 65 6C 73 2F 63"},
        {"\xE9\xFF",   "a b\\c",          "E9 FF 00 00 00 00 00 00", "61 20 62 5C 63 00 00 00"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        // A new copy for each case keeps the fields of the previous one out. The checksum bytes
        // stay those of the worked example, so folder and name must not count towards the sum.
        std::vector<std::uint8_t> expected = WORKED_EXAMPLE;
        const std::vector<std::uint8_t> folder_field = hex(c.folder_field);
        const std::vector<std::uint8_t> name_field = hex(c.name_field);
        std::copy(folder_field.begin(), folder_field.end(), expected.begin() + 10);
        std::copy(name_field.begin(), name_field.end(), expected.begin() + 64);
        const Built built = build(0, c.folder, c.name, "DAT", bytes_of("abc"));
        ASSERT_TRUE(built.image);
        EXPECT_EQ(*built.image, expected);
    }
}

// Target 0 gives the first signature; the other values tried, negative and INT_MAX included, share
// the second. The unchanged checksum also shows that the signature is not summed.
TEST(VariableImage, TargetChoosesSignatureOnly) {
    struct Case {
        int target;
        const char* signature;
    };
    // clang-format off
    const Case cases[] = {
        {0,       "2A 2A 54 49 38 39 2A 2A"},  // **TI89**
        {1,       "2A 2A 54 49 39 32 50 2A"},  // **TI92P*
        {2,       "2A 2A 54 49 39 32 50 2A"},
        {-1,      "2A 2A 54 49 39 32 50 2A"},
        {INT_MAX, "2A 2A 54 49 39 32 50 2A"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::vector<std::uint8_t> expected = WORKED_EXAMPLE;
        const std::vector<std::uint8_t> signature = hex(c.signature);
        std::copy(signature.begin(), signature.end(), expected.begin());
        const Built built = build(c.target, std::nullopt, "crates00", "DAT", bytes_of("abc"));
        ASSERT_TRUE(built.image);
        EXPECT_EQ(*built.image, expected);
    }
}

// Bytes that also occur in the layout (zero, the custom type tag, the
// marker) are copied like any other; only the sizes and checksum follow.
TEST(VariableImage, PayloadAndExtensionBytes) {
    struct Case {
        const char* payload;
        // Cut to three bytes: "DATA" yields the same trailer and checksum as "DAT".
        std::string_view extension;
        const char* file_size;
        const char* from_size_word;  // offset 86 to the end
    };
    // clang-format off
    const Case cases[] = {
        {"00",          "DAT",  "61 00 00 00", "00 07  00           00 44 41 54 00 F8  D8 01"},
        {"F8 F8",       "DAT",  "62 00 00 00", "00 08  F8 F8        00 44 41 54 00 F8  C9 03"},
        {"A5 5A 00 F8", "DAT",  "64 00 00 00", "00 0A  A5 5A 00 F8  00 44 41 54 00 F8  D2 03"},
        {"61 62 63",    "abc",  "63 00 00 00", "00 09  61 62 63     00 61 62 63 00 F8  4D 03"},
        {"61 62 63",    "DATA", "63 00 00 00", "00 09  61 62 63     00 44 41 54 00 F8  00 03"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.payload) + " / " + std::string(c.extension));
        const Built built = build(0, std::nullopt, "crates00", c.extension, hex(c.payload));
        ASSERT_TRUE(built.image);
        // The first 86 bytes end just before the size word. They still carry the worked example's
        // file size, which is overwritten at offset 76 below.
        std::vector<std::uint8_t> expected(WORKED_EXAMPLE.begin(), WORKED_EXAMPLE.begin() + 86);
        const std::vector<std::uint8_t> file_size = hex(c.file_size);
        std::copy(file_size.begin(), file_size.end(), expected.begin() + 76);
        const std::vector<std::uint8_t> tail = hex(c.from_size_word);
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(*built.image, expected);
        EXPECT_EQ(built.image_size, expected.size());
    }
}

}  // namespace
}  // namespace calcwrap
