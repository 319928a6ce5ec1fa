#pragma once
// Byte strings in Qt text. File names and report lines are bytes that need
// not be UTF-8; they cross into widgets through a lossless mapping:
//
//   valid UTF-8 character      -> that character
//   any other byte b           -> the lone surrogate U+DC00 + b
//
// The second row also takes the bytes of characters that a text widget would
// not keep as they are: C0 controls other than tab (line breaks would split a
// line), DEL, U+2028, U+2029, U+FDD0 and U+FDD1. Valid UTF-8 never decodes to a
// lone surrogate, so TextToBytes(BytesToText(b)) == b for every b.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

namespace vcl {

QString BytesToText(std::string_view bytes);
// The inverse of BytesToText. Characters it cannot produce (other lone
// surrogates) are written as U+FFFD.
std::string TextToBytes(QStringView text);

// For labels, list items and message boxes: the names in bytes shown with
// caisson::VisibleName (controls, bidirectional and invisible characters as
// escapes), invalid UTF-8 as U+FFFD. One line: a line break is escaped too.
QString DisplayText(std::string_view bytes);

inline QByteArray ToByteArray(std::string_view bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
inline std::string ToStdString(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace vcl
