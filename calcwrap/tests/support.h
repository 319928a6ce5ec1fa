#pragma once
// Helpers shared by the calcwrap tests.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace calcwrap::test {

// "2A 2A 54" -> {0x2A, 0x2A, 0x54}; spaces and line breaks are ignored.
std::vector<std::uint8_t> hex(std::string_view text);

// A stdio stream whose output can be read back as a string.
class CapturedStream {
  public:
    CapturedStream();
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;
    ~CapturedStream();
    std::FILE* get() const { return stream_; }
    std::string text();

  private:
    std::FILE* stream_ = nullptr;
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
};

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
  public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> read_file(const std::filesystem::path& path);

// Names of everything in `folder` (hidden entries included, recursively,
// relative to it, folders ending in '/'), sorted.
std::vector<std::string> list_folder(const std::filesystem::path& folder);

}  // namespace calcwrap::test
