/*
 * Gives the tests byte vectors written as hex text, an in-memory stdio stream, and the program
 * path and banner text they expect.
 */
#include "support.h"

#include <cstdlib>
#include <stdexcept>

#include "calcwrap/version.h"

namespace calcwrap::test {

std::vector<std::uint8_t> hex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == '\n') continue;
        digits += c;
        if (digits.size() == 2) {
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits, nullptr, 16)));
            digits.clear();
        }
    }
    // Digits pair up across spaces, so "2 A" is 0x2A; only a digit left over at the end is an
    // error.
    if (!digits.empty()) throw std::invalid_argument("odd number of hex digits");
    return bytes;
}

CapturedStream::CapturedStream() : stream_(open_memstream(&buffer_, &size_)) {
    if (stream_ == nullptr) throw std::runtime_error("open_memstream failed");
}

CapturedStream::~CapturedStream() {
    // Closing may still write to the buffer, so it is freed afterwards.
    std::fclose(stream_);
    std::free(buffer_);
}

std::string CapturedStream::text() {
    // buffer_ and size_ are only up to date after a flush.
    std::fflush(stream_);
    return std::string(buffer_, size_);
}

const std::string& calcwrap_program() {
    static const std::string program = CALCWRAP_PROGRAM;
    return program;
}

std::string banner() {
    return std::string("\nCalcWrap v1.05 - Aldine Tools Suite v0.99.10\n") + build_stamp() + "\n\n";
}

}  // namespace calcwrap::test
