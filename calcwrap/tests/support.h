#pragma once
// Helpers shared by the calcwrap tests.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "testing/files.h"
#include "testing/run_program.h"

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

// The built calcwrap.
const std::string& calcwrap_program();

inline caisson::testing::ProgramResult run_calcwrap_program(
    const std::vector<std::string>& args, const std::string& folder,
    const caisson::testing::RunOptions& options = {}) {
    return caisson::testing::RunProgram(calcwrap_program(), args, folder, options);
}

// What every run prints first on standard error.
std::string banner();

}  // namespace calcwrap::test
