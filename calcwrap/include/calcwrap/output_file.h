#pragma once
// An output file that appears only complete: it is written under a temporary
// name in the destination's folder and renamed into place, so a failed run
// leaves no new file behind and an existing file is never damaged.

#include <cstddef>
#include <cstdint>
#include <string>

namespace calcwrap {

// Makes SIGTERM, SIGINT and SIGHUP remove the temporary file being written,
// then end the process by the same signal, so that its caller sees the
// usual status. A signal ignored when the program started stays ignored.
// Only the latest opened output's temporary is looked after, which is all a
// run has.
void remove_temporary_on_termination();

class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Removes the temporary file unless commit() succeeded.
    ~OutputFile();

    // Creates the temporary file for `destination`. Fails when the
    // destination's folder cannot take a new file, or the destination exists
    // and is not a regular file we may write.
    bool open(const std::string& destination);

    // Writes all of `size` bytes; false if any of them could not be written.
    bool write_all(const std::uint8_t* data, std::size_t size);

    // Closes the temporary file and renames it to the destination. On
    // failure the temporary file is removed and the destination untouched.
    bool commit();

    // Removes the temporary file.
    void discard();

  private:
    void forget_temporary();

    std::string destination_;
    std::string temporary_;
    int fd_ = -1;
};

}  // namespace calcwrap
