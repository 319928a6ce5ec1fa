#pragma once
// The tool's version and build stamp, as its banner shows them.

#include <string_view>

namespace calcwrap {

// The revision keyword the version number is taken from.
inline constexpr std::string_view REVISION_KEYWORD = "$Revision: 1.5 $";

struct Version {
    int major = 0;
    int minor = 0;
    bool operator==(const Version&) const = default;
};

// The version text is what follows the keyword's first 11 characters
// ("$Revision: "); there is none when the keyword is not longer than that.
// major: the digits at the start of the version text; minor: the digits
// after its first '.'. Missing digits count as 0; huge numbers saturate.
Version version_from_revision(std::string_view keyword);

// Build date and time in the compiler's __DATE__ " " __TIME__ form, e.g.
// "Aug  1 2001 00:58:30"; honours SOURCE_DATE_EPOCH at compile time.
const char* build_stamp();

}  // namespace calcwrap
