/*
 * Reads a major and a minor number out of a revision keyword: the text after a fixed-length prefix
 * gives the major, and what follows its first dot gives the minor.
 */
#include "calcwrap/version.h"

#include <climits>
#include <cstddef>

namespace calcwrap {
namespace {

constexpr std::size_t KEYWORD_PREFIX_LENGTH = 11;

int leading_number(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        const int digit = c - '0';
        // Stops at INT_MAX before the multiplication could overflow; further digits keep it there.
        value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
    }
    return value;
}

}  // namespace

Version version_from_revision(std::string_view keyword) {
    if (keyword.size() <= KEYWORD_PREFIX_LENGTH) return {};
    const std::string_view text = keyword.substr(KEYWORD_PREFIX_LENGTH);
    Version version;
    version.major = leading_number(text);
    if (const std::size_t dot = text.find('.'); dot != std::string_view::npos) {
        version.minor = leading_number(text.substr(dot + 1));
    }
    return version;
}

}  // namespace calcwrap
