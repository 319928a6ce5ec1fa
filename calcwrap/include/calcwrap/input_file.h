#pragma once
// The file to wrap: opened, measured and read whole.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace calcwrap {

class InputFile {
  public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Opens `path` for reading without blocking, so that a named pipe with
    // no writer is refused later instead of hanging here.
    bool open(const char* path);

    // The length of a regular file; nothing for a directory, pipe, device or
    // anything else whose length is not its content's.
    std::optional<std::uint64_t> regular_length() const;

    // Reads exactly `size` bytes from the start; false on an error or when
    // the file ends early.
    bool read_exactly(std::uint8_t* to, std::size_t size);

    void close();

  private:
    int fd_ = -1;
};

}  // namespace calcwrap
