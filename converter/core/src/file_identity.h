#pragma once
// Telling whether two paths reach the same file. Inside the core only.

#include <cstdint>
#include <string>

namespace caisson {

// Who a path names: the file (its volume and its number there) when it
// exists, else the path made whole by the platform's rules (links of its
// existing part followed on Linux; made absolute and case-folded on Windows).
struct FileIdentity {
    bool exists = false;
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    std::string path;

    bool operator==(const FileIdentity& other) const {
        if (exists != other.exists) return false;
        return exists ? volume == other.volume && file == other.file : path == other.path;
    }
};

// resolveMissing false leaves the path of a file that does not exist as it
// is given: enough when it is only compared with files that exist, and it
// spares a walk along the path. sysutils_posix.cpp, sysutils_win32.cpp,
// sysutils_memory.cpp.
FileIdentity IdentityOf(const std::string& path, bool resolveMissing = true);

}  // namespace caisson
