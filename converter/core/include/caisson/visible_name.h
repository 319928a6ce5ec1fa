#pragma once
// Names as the front ends show them. A name is bytes; a few characters in it
// would hide or reorder what is shown: a right-to-left override (U+202E)
// makes "a<U+202E>slc.txt.slc" read "acls.txt.cls". Every list, report and
// message that shows a name shows it through VisibleName; files (a saved
// report, a zip, the report that caisson-cli writes to a file or a pipe)
// keep the bytes.
//
// Decided per well-formed UTF-8 sequence; nothing is transcoded:
//
//   C0 controls, DEL                      \x1B   two hex digits
//   C1 controls (U+0080-U+009F),          \u202E four hex digits
//   bidirectional controls,               \U000E0041 eight, past U+FFFF
//   invisible and format characters,
//   line and paragraph separators
//
// The characters escaped, besides the controls: U+00AD, U+034F, U+061C,
// U+115F, U+1160, U+17B4, U+17B5, U+180B-U+180F, U+200B-U+200F,
// U+2028-U+202E, U+2060-U+206F, U+3164, U+FEFF, U+FFA0, U+FFF0-U+FFFB,
// U+1BCA0-U+1BCA3, U+1D173-U+1D17A, U+E0000-U+E007F (the tags). Variation
// selectors are left alone: they hide nothing, and emoji need them.
//
// Every other byte is shown as it is: other characters, and bytes that are
// not well-formed UTF-8 (Latin-1 names, overlong forms), which the front
// ends decode as they always have (a lone byte never reorders text).
//
// The hex digits are upper case. A backslash of the name is written \x5C
// only where it would read as an escape: before x, u or U followed by two,
// four or eight hex digits (of either case). Any other backslash (a Windows
// path's) stays as it is, so the escapes are never ambiguous: the name's
// bytes can always be read back from what is shown.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace caisson {

// Length of the well-formed UTF-8 sequence at the start of s (not empty)
// and its code point in codePoint; 0 when there is none (overlong forms,
// surrogates and values past U+10FFFF are ill-formed).
std::size_t Utf8SequenceAt(std::string_view s, char32_t& codePoint);

// name with each of the characters above written as its escape.
std::string VisibleName(std::string_view name);

// One piece of a name as VisibleName shows it: a run of bytes shown as they
// are (escape empty), or a run of sequences shown as their escapes.
struct NamePiece {
    std::string_view bytes;
    std::string escape;
};

// name cut into pieces, in order; VisibleName is their shown texts joined.
std::vector<NamePiece> VisiblePieces(std::string_view name);

}  // namespace caisson
