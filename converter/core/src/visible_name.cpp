/*
 * Makes the hidden characters of a name readable by writing each as a backslash escape, while
 * other bytes pass through as they are. VisiblePieces decodes the name one UTF-8 sequence at a
 * time and cuts it into runs that are either shown or escaped. VisibleName joins those runs into
 * one string.
 */
#include "caisson/visible_name.h"

#include <cstddef>
#include <cstdint>

namespace caisson {

namespace {

// Both ends belong to the range, so a single character has first equal to last.
struct Range {
    char32_t first, last;
};

// The characters shown as escapes, in order.
constexpr Range Hidden[] = {
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x034F, 0x034F}, {0x061C, 0x061C},
    {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F}, {0x2028, 0x202E},
    {0x2060, 0x206F},   {0x3164, 0x3164},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB},
    {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE007F},
};

bool IsHidden(char32_t c) {
    for (const Range& range : Hidden) {
        // The ranges ascend, so a character below this start is in none that follow: 'A' (0x41) is
        // past 0x1F and stops at 0x7F.
        if (c < range.first) return false;
        if (c <= range.last) return true;
    }
    return false;
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether the backslash at the start of s would read as an escape.
bool ReadsAsEscape(std::string_view s) {
    if (s.size() < 2) return false;
    const std::size_t digits = s[1] == 'x' ? 2 : s[1] == 'u' ? 4 : s[1] == 'U' ? 8 : 0;
    if (digits == 0 || s.size() < 2 + digits) return false;
    for (std::size_t i = 2; i < 2 + digits; ++i)
        if (!IsHex(s[i])) return false;
    return true;
}

void AppendEscape(std::string& out, char32_t c) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    const int digits = c < 0x80 ? 2 : c <= 0xFFFF ? 4 : 8;
    out += '\\';
    out += digits == 2 ? 'x' : digits == 4 ? 'u' : 'U';
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += Digits[(c >> shift) & 0xF];
}

}  // namespace

// s must not be empty, as its first byte is read unchecked. Returns 0 for malformed or cut-off
// input, and codePoint may then hold a partial value.
std::size_t Utf8SequenceAt(std::string_view s, char32_t& codePoint) {
    const auto byte = [&s](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    // Narrowed below for four lead bytes, which rejects overlong forms, surrogates and values
    // above U+10FFFF.
    std::uint8_t low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (s.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t b = byte(i);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return 0;
        // E2 80 8B goes 0x2, 0x80, 0x200B.
        codePoint = (codePoint << 6) | (b & 0x3F);
    }
    return length;
}

std::vector<NamePiece> VisiblePieces(std::string_view name) {
    std::vector<NamePiece> pieces;
    std::size_t i = 0;
    std::size_t start = 0;  // where the current piece starts
    bool escaping = false;  // whether it is a run of escapes
    std::string escape;
    const auto close = [&](std::size_t end) {
        if (end > start) pieces.push_back({name.substr(start, end - start), std::move(escape)});
        escape.clear();
        start = end;
    };
    while (i < name.size()) {
        char32_t c = 0;
        std::size_t length = Utf8SequenceAt(name.substr(i), c);
        // A literal \x41 in the name has its backslash escaped, giving \x5Cx41, so it cannot be
        // mistaken for an escape written here.
        const bool hidden =
            length > 0 && (IsHidden(c) || (c == '\\' && ReadsAsEscape(name.substr(i))));
        // A malformed byte is stepped over alone and stays in a shown piece, so the loop advances
        // and decoding resumes at the next byte.
        if (length == 0) length = 1;
        if (hidden != escaping) {
            close(i);
            escaping = hidden;
        }
        if (hidden) AppendEscape(escape, c);
        i += length;
    }
    close(i);
    return pieces;
}

std::string VisibleName(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    for (const NamePiece& piece : VisiblePieces(name)) {
        if (piece.escape.empty())
            shown += piece.bytes;
        else
            shown += piece.escape;
    }
    return shown;
}

}  // namespace caisson
