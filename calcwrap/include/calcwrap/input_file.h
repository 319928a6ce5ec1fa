#pragma once
// The file to wrap: opened, measured and read to its end. Its reported
// length only serves to refuse a huge file unread: files in /proc report 0
// and files in /sys a page, whatever they hold.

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

    // The length a regular file reports; nothing for a directory, pipe,
    // device or anything else that is not a regular file.
    std::optional<std::uint64_t> regular_length() const;

    // Reads from the start until the file ends or `size` bytes are in.
    // Returns the number of bytes read; nothing on a read error.
    std::optional<std::size_t> read_up_to(std::uint8_t* to, std::size_t size);

    void close();

  private:
    int fd_ = -1;
};

}  // namespace calcwrap
