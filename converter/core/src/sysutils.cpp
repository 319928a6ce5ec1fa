#include "caisson/sysutils.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace caisson {

std::string SystemReason(int error) {
    return error == 0 ? std::string() : std::string(std::strerror(error));
}

EFCreateError::EFCreateError(const std::string& path, int error)
    : Exception("Impossible de créer le fichier " + path, SystemReason(error)) {}

EWriteError::EWriteError(int error)
    : Exception("Erreur d'écriture dans le flux", SystemReason(error)) {}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        // vsnprintf writes the terminating NUL into text's own terminator slot.
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

namespace {

bool IsFileNameDelimiter(char c) {
    return FileNameDelimiters.find(c) != std::string_view::npos;
}

bool IsExtensionDelimiter(char c) {
    return c == '.' || IsFileNameDelimiter(c);
}

}  // namespace

std::string ExtractFileName(std::string_view path) {
    std::size_t start = path.size();
    while (start > 0 && !IsFileNameDelimiter(path[start - 1])) --start;
    return std::string(path.substr(start));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    path.push_back(PathDelim);
    path.append(name);
    return path;
}

std::string ForceExtension(std::string_view name, std::string_view ext) {
    std::size_t cut = name.size();
    for (std::size_t i = name.size(); i > 0; --i) {
        if (IsExtensionDelimiter(name[i - 1])) {
            if (name[i - 1] == '.') cut = i - 1;
            break;
        }
    }
    std::string result(name.substr(0, cut));
    result.append(ext);
    return result;
}

}  // namespace caisson
