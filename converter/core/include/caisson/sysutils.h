#pragma once
// The run-time routines the converter relies on: errors, formatting, file
// names and whole-file writes. Paths are byte strings and follow the rules of
// the platform the program is built for.

#include <stdexcept>
#include <string>
#include <string_view>

namespace caisson {

// Every error the converter reports derives from Exception; its what() is the
// message shown to the user. Reason() is the system's word for the cause
// ("Permission denied", "No space left on device"), shown beside the
// message; empty when there is none.
class Exception : public std::runtime_error {
  public:
    explicit Exception(const std::string& message, std::string reason = {})
        : std::runtime_error(message), reason_(std::move(reason)) {}
    const std::string& Reason() const { return reason_; }

  private:
    std::string reason_;
};

// The text of the system error number error (strerror); empty for 0.
std::string SystemReason(int error);

// "Impossible de créer le fichier %s", with the path; error is the system
// error number of the cause, 0 when there is none.
class EFCreateError : public Exception {
  public:
    explicit EFCreateError(const std::string& path, int error = 0);
};

// "Erreur d'écriture dans le flux"; error as for EFCreateError.
class EWriteError : public Exception {
  public:
    explicit EWriteError(int error = 0);
};

// printf-style formatting into a string of any length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The platform's path separator: '/' on Linux, '\\' on Windows.
extern const char PathDelim;

// The characters after which a path's file name begins: "/" on Linux; on
// Windows "\\", "/" and the drive's ":".
extern const std::string_view FileNameDelimiters;

// What follows the last of the FileNameDelimiters in path; the whole path
// when it holds none.
std::string ExtractFileName(std::string_view path);

// folder, one separator, name.
std::string JoinPath(std::string_view folder, std::string_view name);

// name with its extension replaced by ext (ext includes its dot): the name is
// cut before its last '.' when none of the FileNameDelimiters follows that
// dot; out.txt and out become out.bat, out. becomes out.bat, dir.old/out
// becomes dir.old/out.bat.
std::string ForceExtension(std::string_view name, std::string_view ext);

// Whether path names an existing folder (on Linux, a link to one too).
bool IsFolder(const std::string& path);

// Writes bytes as the whole content of the file that path names (one
// procedure in sysutils.cpp, on the file primitives of each platform in
// sysutils_posix.cpp and sysutils_win32.cpp). On Linux: path itself, or when it
// is a symbolic link (a chain of them, or one that points to nothing yet) the
// file the last link names, which is created or replaced while the links
// stay; on Windows: path itself. The bytes go into a temporary file
// ".caisson-XXXXXXXX" beside that file, which is then renamed over it.
// Throws EFCreateError(path) when the file cannot be created: its folder is
// missing or not writable, it is a folder or another file that is not a
// regular file, or it exists and the user may not write it (on Windows: it is
// marked read-only). Throws EWriteError when the bytes cannot be written in
// full. In both cases no temporary file remains and an existing file is
// untouched.
void WriteWholeFile(const std::string& path, std::string_view bytes);

// The signal handling of a program that writes with WriteWholeFile, set once
// at start-up. SIGXFSZ is ignored, so that a write past the file-size limit
// fails and gives EWriteError instead of killing the program. SIGTERM, SIGINT
// and SIGHUP, unless they are ignored already, remove the temporary files
// being written (on any thread) and then end the program by the same
// signal. On Windows, Ctrl+C, Ctrl+Break and closing the console remove the
// one temporary file being written and do the same.
void InstallSignalHandling();

}  // namespace caisson
