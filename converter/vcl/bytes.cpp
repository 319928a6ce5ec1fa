/*
 * Turns byte strings into text for widgets and back without losing bytes that do not decode.
 * BytesToText stores such a byte b as the lone surrogate 0xDC00 + b, and TextToBytes subtracts the
 * base again. DisplayText goes one way: its result has no matching conversion back.
 */
#include "vcl/bytes.h"

#include <cstdint>

#include "caisson/visible_name.h"

namespace vcl {
namespace {

constexpr char16_t EscapeBase = 0xDC00;

// False sends the character through the byte escape. Tab is the one control below 0x20 that
// passes, so a newline, 0x0A, becomes U+DC0A.
bool KeptByTextWidgets(char32_t c) {
    if (c < 0x20) return c == '\t';
    return c != 0x7F && c != 0x2028 && c != 0x2029 && c != 0xFDD0 && c != 0xFDD1;
}

// The lead byte carries the length and the top bits, and the following bytes carry six bits each:
// 0xE9 gives C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

QString BytesToText(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    std::size_t i = 0;
    while (i < bytes.size()) {
        char32_t c = 0;
        const std::size_t length = caisson::Utf8SequenceAt(bytes.substr(i), c);
        if (length == 0 || !KeptByTextWidgets(c)) {
            // Without a valid sequence, one byte is escaped and decoding resumes at the next; a
            // refused character has its whole sequence escaped.
            const std::size_t escaped = length == 0 ? 1 : length;
            for (std::size_t k = 0; k < escaped; ++k) {
                // The cast to uint8_t matters where char is signed: 0xFF would otherwise count as
                // -1 and give 0xDBFF, outside the escapes.
                text += QChar(
                    static_cast<char16_t>(EscapeBase + static_cast<std::uint8_t>(bytes[i + k])));
            }
            i += escaped;
            continue;
        }
        if (c >= 0x10000) {
            text += QChar(QChar::highSurrogate(c));
            text += QChar(QChar::lowSurrogate(c));
        } else {
            text += QChar(static_cast<char16_t>(c));
        }
        i += length;
    }
    return text;
}

std::string TextToBytes(QStringView text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // Pairs are tested before escapes, since a real low half can lie in the escape range:
        // U+10000 is D800 DC00.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (unit >= EscapeBase && unit <= EscapeBase + 0xFF) {
            bytes += static_cast<char>(unit - EscapeBase);
        } else if (QChar::isSurrogate(unit)) {
            // A lone surrogate outside the escape range stands for no byte, so it becomes U+FFFD.
            AppendUtf8(bytes, 0xFFFD);
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}

QString DisplayText(std::string_view bytes) {
    const std::string shown = caisson::VisibleName(bytes);
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

}  // namespace vcl
