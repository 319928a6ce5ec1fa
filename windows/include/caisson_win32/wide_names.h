#pragma once
// Names on Windows. The programs hold every name as UTF-8; it reaches the
// system as UTF-16, through the wide (...W) functions, so that any name the
// file system holds can be given, whatever the ANSI code page, and never
// turns into a look-alike of another file's name.

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace caisson::win32 {

// UTF-8 of a UTF-16 text such as an argument. An unpaired surrogate, which
// Windows allows in names, keeps its three-byte form (as in WTF-8): it is
// no valid UTF-8, so WidePath refuses it rather than name another file.
inline std::string Utf8FromWide(std::wstring_view wide) {
    std::string text;
    text.reserve(wide.size() * 3);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
        }
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | (c >> 18));
            text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return text;
}

// The UTF-16 name of a UTF-8 path for the wide functions; none when the path
// is no valid UTF-8 or holds a NUL (the system would see only its first
// part). A path whose full form reaches the old limit of 260 characters
// (MAX_PATH, less the 12 a folder keeps for its 8.3 names) is given in full
// with the prefix \\?\, which lifts the limit; shorter ones go as they are,
// so that the system reads them as it always has.
inline std::optional<std::wstring> WidePath(const std::string& path) {
    if (path.find('\0') != std::string::npos) return std::nullopt;
    if (path.empty()) return std::wstring();
    const int size = static_cast<int>(path.size());
    const int length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, wide.data(), length);
    if (wide.starts_with(L"\\\\?\\")) return wide;

    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0 || needed < MAX_PATH - 12) return wide;
    std::wstring full(needed, L'\0');
    const DWORD got = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (got == 0 || got >= needed) return wide;
    full.resize(got);
    if (full.starts_with(L"\\\\.\\")) return full;  // a device
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

}  // namespace caisson::win32
