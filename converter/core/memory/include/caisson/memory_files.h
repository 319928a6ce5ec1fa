#pragma once
// A file system held in memory, for the core variant caisson_core_memory
// (src/sysutils_memory.cpp, src/collection_memory.cpp): the same file
// primitives as on disk, but no system call, so that a fuzz target can run
// the converter many thousand times a second and see at once what a run
// changed. One tree per process; paths are relative to its root, which
// stands for the working folder.
//
// It keeps what the converter's rules can meet: folders, regular files,
// other files (a pipe, a device), rights to read and write, and a full
// volume. It has no symbolic links. Paths are read as on POSIX: "/"
// separates names, empty names and "." are skipped, ".." goes up (a leading
// "/" is the root too), a path ending in "/" names a folder only, and a name
// has at most 255 bytes.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace caisson::memory {

enum class Kind { Folder, File, Other };

struct Node {
    Kind kind = Kind::File;
    std::string bytes;  // a file's content
    bool readable = true;
    bool writable = true;  // a folder: whether names may be added or removed
    // A folder: files made in it cannot grow (their volume is full).
    bool full = false;
    // Who the node is: given by Add and by each new file; a file renamed
    // over another keeps its own.
    std::uint64_t id = 0;

    bool operator==(const Node&) const = default;
};

// The whole tree by path, without the root: names joined by "/" ("sets",
// "sets/a.slc"). Each path's folders are in the tree too.
using Tree = std::map<std::string, Node>;

// The tree itself, to fill, to look at and to put back as it was.
Tree& Files();

// Adds node at path (in Normal form) with a fresh id; folders in between
// are made.
void Add(const std::string& path, Node node);

// path in the tree's form, by the rules above: "./a//b/" is "a/b", "." and
// "" are "" (the root).
std::string Normal(std::string_view path);

// What path reaches. error: 0, or why the path cannot be followed (ENOENT,
// ENOTDIR, ENAMETOOLONG). With error 0, node is what stands at key, or null
// when nothing does and the folder it would be in exists.
struct Lookup {
    int error = 0;
    std::string key;
    Node* node = nullptr;
};
Lookup Find(std::string_view path);

// The folder key (in Normal form) stands in: "" for the root.
std::string FolderKey(std::string_view key);

}  // namespace caisson::memory
