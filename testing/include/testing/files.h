#pragma once
// Temporary folders and whole-file reads and writes for tests.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace caisson::testing {

// A fresh folder, only for its owner, in the system's folder for temporary
// files (TMPDIR or /tmp on Linux), removed with all it holds, also files
// whose names are not UTF-8.
class TempDir {
  public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Whole files, as text bytes or as a byte vector; both throw when the file
// cannot be written or read.
void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);

// Whether anything (a dangling link too) stands at path.
bool Exists(const std::string& path);

// The names in folder, "." and ".." left out.
std::set<std::string> FolderNames(const std::string& folder);

// Names of everything in folder (hidden entries included, recursively,
// relative to it, folders ending in '/'), sorted.
std::vector<std::string> ListFolder(const std::filesystem::path& folder);

}  // namespace caisson::testing
