#pragma once
// The run-time routines the converter relies on: errors, formatting, file
// names and whole-file writes. Paths are byte strings and follow the rules of
// the platform the program is built for.

#include <stdexcept>
#include <string>
#include <string_view>

namespace caisson {

// Every error the converter reports derives from Exception; its what() is the
// message shown to the user.
class Exception : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "Impossible de créer le fichier %s", with the path.
class EFCreateError : public Exception {
  public:
    explicit EFCreateError(const std::string& path);
};

// "Erreur d'écriture dans le flux".
class EWriteError : public Exception {
  public:
    EWriteError();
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

// Writes bytes as the whole content of path: into a temporary file beside it,
// then renamed over it (sysutils_posix.cpp, sysutils_win32.cpp). Throws
// EFCreateError(path) when the file cannot be created, EWriteError when it
// cannot be written in full; in both cases no temporary file remains and an
// existing file at path is untouched.
void WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace caisson
