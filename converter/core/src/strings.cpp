/*
 * Joins a list of lines into one text, with a line break after each line, the last one too, and
 * writes that text to a file in one go.
 */
#include "caisson/strings.h"

#include "caisson/sysutils.h"

namespace caisson {

std::string TStrings::Text() const {
    const std::size_t count = Count();
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += Get(i);
        text += LineBreak;
    }
    return text;
}

void TStringList::Add(std::string_view line) {
    lines_.emplace_back(line);
}

void TStringList::Clear() {
    lines_.clear();
}

// Adds up the exact size first, so that the text is allocated once however many lines there are.
std::string TStringList::Text() const {
    std::size_t size = 0;
    for (const std::string& line : lines_) size += line.size() + LineBreak.size();
    std::string text;
    text.reserve(size);
    for (const std::string& line : lines_) {
        text += line;
        text += LineBreak;
    }
    return text;
}

void TStrings::SaveToFile(const std::string& path) const {
    WriteWholeFile(path, Text());
}

}  // namespace caisson
