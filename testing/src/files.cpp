/*
 * Gives tests a scratch folder and whole-file reads and writes in binary mode, so that bytes come
 * back as they were written. A TempDir makes its folder when constructed and removes it with its
 * contents when destroyed, so files in it must be read before then. The byte-vector functions go
 * through the string ones and fail as they do, by throwing.
 */
#include "testing/files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace caisson::testing {

TempDir::TempDir() {
    // The system's folder for temporary files: TMPDIR or /tmp on Linux, TMP
    // or TEMP on Windows.
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    // Seeded once per process: later folders go on with the same sequence instead of starting it
    // again.
    static std::minstd_rand generator{std::random_device{}()};
    std::uniform_int_distribution<int> digit(0, 35);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "caisson-test-";
        for (int k = 0; k < 6; ++k)
            name.push_back("0123456789abcdefghijklmnopqrstuvwxyz"[digit(generator)]);
        const std::filesystem::path folder = base / name;
        // Made new, and only for its owner, or another name is tried.
        if (std::filesystem::create_directory(folder)) {
            // Replaces the mode that the umask left with 0700.
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
            path_ = folder.string();
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder in " + base.string());
}

// The error_code form reports failure without throwing, which from a destructor would end the test
// program.
TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushed before the check, as a full disk may show only when buffered bytes are written. A
    // failed open is caught here too.
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    WriteFile(path.string(),
              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    const std::string bytes = ReadFile(path.string());
    return {bytes.begin(), bytes.end()};
}

bool Exists(const std::string& path) {
    std::error_code error;
    // The link itself is looked at, not its target, so a dangling symlink exists.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::set<std::string> FolderNames(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::vector<std::string> ListFolder(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string name = entry.path().lexically_relative(folder).string();
        // is_directory follows links, so a link to a folder is told apart here: it gets no slash,
        // and the iterator does not enter it.
        if (entry.is_directory() && !entry.is_symlink()) name += '/';
        names.push_back(name);
    }
    // Folder iteration has no set order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace caisson::testing
