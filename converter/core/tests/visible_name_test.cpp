#include "caisson/visible_name.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace caisson {
namespace {

// A name as raw bytes and the text expected for it; the shown text also serves as input for the
// way back.
struct Case {
    const char* what;
    std::string name;
    std::string shown;
};

const Case kCases[] = {
    {"plain ASCII", "crates00.slc", "crates00.slc"},
    {"right-to-left override", "a\xE2\x80\xAEslc.txt.slc", "a\\u202Eslc.txt.slc"},
    {"the other embeddings and overrides", "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD",
     "\\u202A\\u202B\\u202C\\u202D"},
    {"isolates", "\xE2\x81\xA6x\xE2\x81\xA7y\xE2\x81\xA8z\xE2\x81\xA9",
     "\\u2066x\\u2067y\\u2068z\\u2069"},
    {"marks", "\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", "\\u200E\\u200F\\u061C"},
    {"zero-width characters", "a\xE2\x80\x8B\xE2\x80\x8C\xE2\x80\x8D\xE2\x81\xA0.slc",
     "a\\u200B\\u200C\\u200D\\u2060.slc"},
    {"byte order mark, soft hyphen",
     "\xEF\xBB\xBF"
     "a\xC2\xAD"
     "b",
     "\\uFEFFa\\u00ADb"},
    {"Mongolian vowel separator, grapheme joiner", "\xE1\xA0\x8E\xCD\x8F", "\\u180E\\u034F"},
    {"Hangul fillers", "\xE3\x85\xA4\xEF\xBE\xA0", "\\u3164\\uFFA0"},
    {"line and paragraph separators",
     "a\xE2\x80\xA8"
     "b\xE2\x80\xA9",
     "a\\u2028b\\u2029"},
    {"C0 controls and DEL", std::string("a\0b\tc\nd\x1B[31me\x7F", 14),
     "a\\x00b\\x09c\\x0Ad\\x1B[31me\\x7F"},
    {"C1 controls as characters", "\xC2\x80\xC2\x85\xC2\x9B\xC2\x9F",
     "\\u0080\\u0085\\u009B\\u009F"},
    {"tags past U+FFFF", "a\xF3\xA0\x80\x81\xF3\xA0\x81\x81", "a\\U000E0001\\U000E0041"},
    {"the first character after a range", "\xE2\x80\xAF\xEF\xBB\xBE\xCD\x90",
     "\xE2\x80\xAF\xEF\xBB\xBE\xCD\x90"},
    {"letters, accents, emoji and variation selectors kept",
     "\xC3\xA9t\xC3\xA9 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE2\x9D\xA4\xEF\xB8\x8F.slc",
     "\xC3\xA9t\xC3\xA9 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xE2\x9D\xA4\xEF\xB8\x8F.slc"},
    {"Latin-1 bytes kept",
     "caf\xE9 \x9B"
     "1m.slc",
     "caf\xE9 \x9B"
     "1m.slc"},
    {"ill-formed forms of hidden characters kept",
     "\xF0\x82\x80\xAE \xE2\x80 \xED\xA0\x80 \xC0\x8A",
     "\xF0\x82\x80\xAE \xE2\x80 \xED\xA0\x80 \xC0\x8A"},
    {"a cut sequence at the end kept", "a\xE2\x80", "a\xE2\x80"},
    {"a Windows path's backslashes kept", "C:\\Users\\x\\sets\\u1.slc",
     "C:\\Users\\x\\sets\\u1.slc"},
    {"a backslash that would read as an escape", "\\u202E \\x1b \\U000e0041 \\\\x41",
     "\\x5Cu202E \\x5Cx1b \\x5CU000e0041 \\\\x5Cx41"},
    {"an escape before hex digits of the name",
     "\xE2\x80\xAE"
     "1234\x01"
     "AB",
     "\\u202E1234\\x01AB"},
    {"empty", "", ""},
};

// Reads back the bytes from what VisibleName shows.
std::string Unescape(const std::string& shown) {
    // Valid for hex digits only, which the caller checks first. The 0x20 bit folds upper case to
    // lower, so 'A' and 'a' both give 10.
    const auto hex = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    std::string bytes;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // The number of hex digits the letter after a backslash calls for; 0 means no escape, also
        // for a backslash that ends the text.
        const std::size_t digits = shown[i] != '\\' || i + 1 == shown.size() ? 0
                                   : shown[i + 1] == 'x'                     ? 2
                                   : shown[i + 1] == 'u'                     ? 4
                                   : shown[i + 1] == 'U'                     ? 8
                                                                             : 0;
        // An escape needs all its digits: one cut short by the end of the text or by another
        // character is plain text.
        bool escape = digits > 0 && i + 2 + digits <= shown.size();
        for (std::size_t k = 0; escape && k < digits; ++k)
            escape = std::isxdigit(static_cast<unsigned char>(shown[i + 2 + k])) != 0;
        // Just this one byte is copied, so a backslash that starts no escape is kept and the
        // characters after it are looked at in their own turn.
        if (!escape) {
            bytes += shown[i];
            continue;
        }
        char32_t c = 0;
        for (std::size_t k = 0; k < digits; ++k) c = c * 16 + hex(shown[i + 2 + k]);
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            bytes += static_cast<char>(0xC0 | (c >> 6));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // For example, U+202E gives E2, 80 and AE.
            bytes += static_cast<char>(0xE0 | (c >> 12));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (c >> 18));
            bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
        // Together with the loop's own step this passes the backslash, the letter and the digits.
        i += 1 + digits;
    }
    return bytes;
}

TEST(VisibleName, EscapesWhatWouldHideOrReorderANameAndKeepsTheRest) {
    for (const Case& c : kCases) {
        EXPECT_EQ(VisibleName(c.name), c.shown) << c.what;
        // Decodes the expected text, not the result of VisibleName, so a mistake in the table
        // shows up as well.
        EXPECT_EQ(Unescape(c.shown), c.name) << c.what;
    }
}

TEST(VisibleName, PiecesCoverTheNameInOrder) {
    const std::string name =
        "a\xE2\x80\xAE\x01"
        "b\\u0041\xFF";
    const std::vector<NamePiece> pieces = VisiblePieces(name);
    // An assertion, because the loop below uses the index of a piece on the five expected pairs.
    ASSERT_EQ(pieces.size(), 5u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"a", ""},
        {"\xE2\x80\xAE\x01", "\\u202E\\x01"},
        {"b", ""},
        {"\\", "\\x5C"},
        {"u0041\xFF", ""}};
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(std::string(pieces[i].bytes), expected[i].first) << i;
        EXPECT_EQ(pieces[i].escape, expected[i].second) << i;
    }
    std::string joined;
    for (const NamePiece& piece : pieces) joined += piece.bytes;
    EXPECT_EQ(joined, name);
}

// What is shown can always be read back: no escape is ambiguous, whatever
// the bytes, and nothing shown holds a character that hides text.
TEST(VisibleName, ShowsEveryNameUnambiguously) {
    // The fixed seed makes a failing run repeatable.
    std::mt19937 random(24);
    // Bytes that make escapes, backslashes, hex digits and sequences likely.
    const std::string alphabet = "\\xuUAf0\x01\x7F\xC2\x80\x9F\xE2\x80\xAE\xF3\xA0\xFF.";
    // Both bounds are included, hence the - 1; a length of 0 tests the empty name too.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(0, 16);
    for (int run = 0; run < 20000; ++run) {
        std::string name;
        for (std::size_t n = length(random); n > 0; --n) name += alphabet[pick(random)];
        const std::string shown = VisibleName(name);
        // Stops at the first bad name instead of reporting up to 20000 of them.
        ASSERT_EQ(Unescape(shown), name) << shown;
        ASSERT_EQ(shown.find("\xE2\x80\xAE"), std::string::npos) << shown;
        ASSERT_EQ(shown.find('\x01'), std::string::npos) << shown;
    }
}

}  // namespace
}  // namespace caisson
