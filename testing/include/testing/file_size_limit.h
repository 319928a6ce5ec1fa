#pragma once
// Code run under a limit on the size of the files it writes.

#include <sys/resource.h>

#include <functional>
#include <string>

namespace caisson::testing {

// Runs body in a child process whose files may grow to at most limit bytes
// and returns the text that body returned. SIGXFSZ keeps the disposition the
// tests were started with: a body that writes past the limit sets the
// program's own signal handling first (InstallSignalHandling), as the
// programs do. The text comes back through a pipe, which the limit does not
// cover; a child that throws or dies says so in the text.
std::string TextFromChildWithFileLimit(rlim_t limit, const std::function<std::string()>& body);

// Lowers the soft limit on the size of the files this process writes for as
// long as it lives; a write past it raises SIGXFSZ, which the program's
// start-up must have taken care of. The hard limit is left alone, so the old
// limit can come back.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit();

  private:
    rlimit old_{};
};

}  // namespace caisson::testing
