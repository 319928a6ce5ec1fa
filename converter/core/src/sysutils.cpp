/*
 * Replaces a file's contents in one step, so that a failed write leaves the old file as it was.
 * PrepareWholeFile resolves the target, then creates, writes and closes a temporary in the
 * target's folder; PutInPlace moves it over the target. The PreparedFile between the two owns the
 * temporary and discards it if it was never put in place. The system calls sit behind the
 * primitives of file_primitives.h, whose error numbers become exceptions here. Small text and path
 * helpers share the file.
 */
#include "caisson/sysutils.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

#include "file_primitives.h"

namespace caisson {

// Zero stands for a failure the system gives no reason for, as WriteAll may return; strerror would
// describe it as a success.
std::string SystemReason(int error) {
    return error == 0 ? std::string() : std::string(std::strerror(error));
}

EFCreateError::EFCreateError(const std::string& path, int error)
    : Exception("Impossible de créer le fichier " + path, SystemReason(error)) {}

EWriteError::EWriteError(int error)
    : Exception("Erreur d'écriture dans le flux", SystemReason(error)) {}

std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring call uses up args, so the second pass needs its own copy, taken beforehand.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    // A negative length is a formatting error; it gives an empty text, as a length of zero does.
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        // vsnprintf writes the terminating NUL into text's own terminator slot.
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

namespace {

bool IsFileNameDelimiter(char c) {
    return FileNameDelimiters.find(c) != std::string_view::npos;
}

bool IsExtensionDelimiter(char c) {
    return c == '.' || IsFileNameDelimiter(c);
}

}  // namespace

std::string ExtractFileName(std::string_view path) {
    std::size_t start = path.size();
    while (start > 0 && !IsFileNameDelimiter(path[start - 1])) --start;
    return std::string(path.substr(start));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    path.push_back(PathDelim);
    path.append(name);
    return path;
}

// Only a dot after the last delimiter starts an extension: with ext ".x", "a.tar.gz" becomes
// "a.tar.x", while "d.e/name" stops at the slash, keeps its full length and becomes "d.e/name.x".
// ext brings its own dot.
std::string ForceExtension(std::string_view name, std::string_view ext) {
    std::size_t cut = name.size();
    for (std::size_t i = name.size(); i > 0; --i) {
        if (IsExtensionDelimiter(name[i - 1])) {
            if (name[i - 1] == '.') cut = i - 1;
            break;
        }
    }
    std::string result(name.substr(0, cut));
    result.append(ext);
    return result;
}

std::function<void(const std::string&)> g_afterTemporaryCreated;

namespace {

// Creates a temporary file ".caisson-XXXXXXXX" with a fresh name beside
// target. Letters of one case only: a name differs from those beside it on
// file systems that ignore case too.
Failure CreateTemporaryBeside(const WriteTarget& target, TemporaryFile& temp) {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // One generator per thread: files are prepared on several at once.
    thread_local std::minstd_rand generator{std::random_device{}()};
    // sizeof counts the terminating NUL: 37 - 2 = 35 is the index of the last character, '9'.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = target.folder + ".caisson-";
        for (int k = 0; k < 8; ++k) path.push_back(kAlphabet[pick(generator)]);
        const Failure failure = CreateTemporary(target, path, temp);
        // Only a name already taken is worth another try; other errors would come back with any
        // name.
        if (!failure || *failure != EEXIST) return failure;
    }
    return EEXIST;
}

}  // namespace

PreparedFile::PreparedFile(PreparedFile&& other) noexcept
    : path_(std::move(other.path_)),
      target_(std::move(other.target_)),
      temp_(std::exchange(other.temp_, TemporaryFile{})) {}

PreparedFile& PreparedFile::operator=(PreparedFile&& other) noexcept {
    if (this != &other) {
        // The temporary held so far must go before its record is overwritten, or nothing would
        // remove it.
        DiscardTemporary(temp_);
        path_ = std::move(other.path_);
        target_ = std::move(other.target_);
        temp_ = std::exchange(other.temp_, TemporaryFile{});
    }
    return *this;
}

PreparedFile::~PreparedFile() {
    DiscardTemporary(temp_);
}

PreparedFile PrepareWholeFile(const std::string& path, std::string_view bytes) {
    if (path.empty()) throw EFCreateError(path, ENOENT);
    // Calls taking a C string would stop at the NUL and name another file: "a\0b" would write "a".
    if (path.find('\0') != std::string::npos) throw EFCreateError(path, EINVAL);
    PreparedFile file;
    file.path_ = path;
    if (const Failure failure = ResolveTarget(path, file.target_))
        throw EFCreateError(path, *failure);
    if (const Failure failure = CreateTemporaryBeside(file.target_, file.temp_)) {
        throw EFCreateError(path, *failure);
    }
    if (g_afterTemporaryCreated) g_afterTemporaryCreated(file.temp_.path);
    if (const Failure failure = WriteAll(file.temp_, bytes)) throw EWriteError(*failure);
    // Closing can still report a write error, so it must succeed before the target is touched.
    if (const Failure failure = CloseTemporary(file.temp_)) throw EWriteError(*failure);
    return file;
}

ReplacedFile PutInPlace(PreparedFile& file) {
    // The data is complete; what can still fail is putting it under its name
    // (a folder of that name made meanwhile, no right to replace it).
    std::intptr_t replaced = -1;
    if (const Failure failure = ReplaceTarget(file.temp_, file.target_, replaced)) {
        DiscardTemporary(file.temp_);
        throw EFCreateError(file.path_, *failure);
    }
    return ReplacedFile(replaced);
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
    PreparedFile file = PrepareWholeFile(path, bytes);
    PutInPlace(file);
}

}  // namespace caisson
