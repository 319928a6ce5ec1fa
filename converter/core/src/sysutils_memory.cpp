/*
 * Keeps files as nodes in an ordered tree of keys and offers the same functions on it as the real
 * systems do. Find turns a path into a key, an error and a node, null when there is none, and the
 * functions decide from these three. A temporary is created, written through its handle, closed,
 * then moved or discarded by its path; OpenFiles links handle and key only while it is open.
 */
#include <cerrno>
#include <map>

#include "caisson/memory_files.h"
#include "caisson/sysutils.h"
#include "file_identity.h"
#include "file_primitives.h"

// The file system in memory (caisson/memory_files.h) of caisson_core_memory:
// paths as on POSIX, and the file primitives of WriteWholeFile on its tree; a
// file is replaced by moving the temporary's node over it.
namespace caisson {

using memory::Files;
using memory::Find;
using memory::Kind;
using memory::Lookup;
using memory::Node;

const char PathDelim = '/';
const std::string_view FileNameDelimiters = "/";
const bool SeveralTemporariesAtOnce = false;

namespace {

bool HoldsNul(const std::string& path) {
    return path.find('\0') != std::string::npos;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind(PathDelim);
    if (slash == std::string::npos) return ".";
    if (slash == 0) return std::string(1, PathDelim);
    return path.substr(0, slash);
}

// The open temporaries by handle: the key of each one's node.
std::map<std::intptr_t, std::string>& OpenFiles() {
    static std::map<std::intptr_t, std::string> files;
    return files;
}

// Whether names may be added to or removed from the folder of key.
int FolderWritable(const std::string& key) {
    const auto folder = Files().find(memory::FolderKey(key));
    // Gives 0 or an error number; a folder missing from the tree counts as one that is not
    // writable.
    return folder != Files().end() && folder->second.writable ? 0 : EACCES;
}

}  // namespace

// An existing file is known by its node's id, so two spellings of its path compare equal; a
// missing one has only its path to go by.
FileIdentity IdentityOf(const std::string& path, bool resolveMissing) {
    FileIdentity identity;
    if (!HoldsNul(path)) {
        const Lookup found = Find(path);
        if (found.error == 0 && found.node) {
            identity.exists = true;
            identity.file = found.node->id;
            return identity;
        }
    }
    identity.path = resolveMissing ? memory::Normal(path) : path;
    return identity;
}

bool IsFolder(const std::string& path) {
    if (HoldsNul(path)) return false;
    const Lookup found = Find(path);
    return found.error == 0 && found.node && found.node->kind == Kind::Folder;
}

Failure ResolveTarget(const std::string& path, WriteTarget& target) {
    target.path = path;
    // Joining an empty name leaves the closing slash, so a temporary's name can be appended
    // directly: "a/b" gives "a/", "b" gives "./".
    target.folder = JoinPath(FolderOf(path), "");
    const Lookup found = Find(path);
    // A lookup error passes for a missing file here; ReplaceTarget looks the name up again and
    // returns the error.
    target.exists = found.error == 0 && found.node;
    if (!target.exists) return std::nullopt;
    if (found.node->kind == Kind::Folder) return EISDIR;
    if (found.node->kind != Kind::File) return EINVAL;
    if (!found.node->writable) return EACCES;
    target.permissions = 0666;
    return std::nullopt;
}

Failure CreateTemporary(const WriteTarget&, const std::string& path, TemporaryFile& temp) {
    const Lookup found = Find(path);
    if (found.error != 0) return found.error;
    if (found.node) return EEXIST;
    if (const int error = FolderWritable(found.key)) return error;
    memory::Add(found.key, Node{});
    static std::intptr_t lastHandle = 0;
    // Handles count up from 1, so none is reused or equals the -1 of a closed temporary.
    temp.handle = ++lastHandle;
    temp.path = path;
    OpenFiles()[temp.handle] = found.key;
    return std::nullopt;
}

Failure WriteAll(TemporaryFile& temp, std::string_view bytes) {
    const std::string& key = OpenFiles().at(temp.handle);
    // The folder's full flag plays the full disk; an empty write needs no room and succeeds even
    // then.
    if (!bytes.empty() && Files().at(memory::FolderKey(key)).full) return ENOSPC;
    Files().at(key).bytes.append(bytes);
    return std::nullopt;
}

Failure CloseTemporary(TemporaryFile& temp) {
    OpenFiles().erase(temp.handle);
    temp.handle = -1;
    return std::nullopt;
}

Failure ReplaceTarget(TemporaryFile& temp, const WriteTarget& target, std::intptr_t& replaced) {
    replaced = -1;
    const Lookup from = Find(temp.path);
    // Both lookups and all checks come before the first change, so a failure leaves temporary and
    // target untouched.
    const Lookup to = Find(target.path);
    if (from.error != 0 || !from.node) return from.error != 0 ? from.error : ENOENT;
    if (to.error != 0) return to.error;
    if (to.node && to.node->kind == Kind::Folder) return EISDIR;
    if (const int error = FolderWritable(to.key)) return error;
    // The node is moved out before its entry is erased, as erasing destroys what from.node points
    // to. The target takes it over whole, id included.
    Node moved = std::move(*from.node);
    Files().erase(from.key);
    Files()[to.key] = std::move(moved);
    // With the path empty, a later DiscardTemporary removes nothing.
    temp.path.clear();
    return std::nullopt;
}

void CloseReplaced(std::intptr_t) noexcept {}

// Works for a temporary that is open, closed or already moved, and may be called twice: handle and
// path are reset once dealt with.
void DiscardTemporary(TemporaryFile& temp) noexcept {
    if (temp.handle >= 0) OpenFiles().erase(temp.handle);
    temp.handle = -1;
    if (!temp.path.empty()) {
        const Lookup found = Find(temp.path);
        if (found.error == 0 && found.node) Files().erase(found.key);
    }
    temp.path.clear();
}

void InstallSignalHandling() {}

std::optional<std::vector<std::string>> RegularFilesIn(const std::string& folder) {
    const Lookup found = Find(folder);
    if (found.error != 0 || !found.node || found.node->kind != Kind::Folder ||
        !found.node->readable)
        return std::nullopt;
    const std::string prefix = found.key.empty() ? std::string() : found.key + '/';
    std::vector<std::string> names;
    // Keys are sorted, so those under the folder stand together. For "a" the prefix is "a/": "a/b"
    // is listed if it is a file, "a/b/c" is skipped as lying deeper, and "ab" ends the scan.
    for (auto at = Files().lower_bound(prefix); at != Files().end(); ++at) {
        const std::string& key = at->first;
        if (!key.starts_with(prefix)) break;
        // Equal sizes mean the key is the prefix itself, such as an empty key under an empty
        // prefix.
        if (key.size() == prefix.size() || key.find('/', prefix.size()) != std::string::npos)
            continue;
        if (at->second.kind == Kind::File) names.push_back(key.substr(prefix.size()));
    }
    return names;
}

bool IsRegularFile(const std::string& path) {
    const Lookup found = Find(path);
    return found.error == 0 && found.node && found.node->kind == Kind::File;
}

int RemoveRegularFile(const std::string& path) {
    const Lookup found = Find(path);
    if (found.error != 0) return found.error;
    if (!found.node) return ENOENT;
    if (found.node->kind != Kind::File) return EINVAL;
    // Removal depends on the folder's writable flag; the file's own is not consulted, as on POSIX.
    if (const int error = FolderWritable(found.key)) return error;
    Files().erase(found.key);
    return 0;
}

}  // namespace caisson
