/*
 * Keeps a file system in memory as one tree for the whole process, whose keys are paths in normal
 * form: names joined by "/", none in front, and "" for the root folder. Add and Find both cut a
 * path with the same helper, so that "/a//b", "a/./b" and "a/b" reach one node. Add makes the
 * folders missing on the way; Find makes nothing and tells failures as errno numbers.
 */
#include "caisson/memory_files.h"

#include <cerrno>
#include <vector>

namespace caisson::memory {

namespace {

constexpr std::size_t kNameMax = 255;

// Raised before each use, so the first node added gets 1. A node that replaces another gets a new
// number too.
std::uint64_t g_lastId = 0;

// The names of path by the rules of the header; folderOnly when it ends in
// "/", "." or "..".
std::vector<std::string_view> Names(std::string_view path, bool& folderOnly, bool& nameTooLong) {
    // The views point into path, so they hold only as long as its characters do.
    std::vector<std::string_view> names;
    folderOnly = false;
    nameTooLong = false;
    while (!path.empty()) {
        const std::size_t end = std::min(path.find('/'), path.size());
        const std::string_view name = path.substr(0, end);
        // Set anew for each name, so the last one decides: "a/b/" leaves it true, "a/b" false.
        folderOnly = end < path.size() || name == "." || name == "..";
        if (name == "..") {
            // At the root ".." stays there. It is resolved by text alone, so "x/../a" gives "a"
            // whether or not x exists.
            if (!names.empty()) names.pop_back();
        } else if (!name.empty() && name != ".") {
            // Once true it stays true, even if a later ".." drops the long name.
            nameTooLong = nameTooLong || name.size() > kNameMax;
            names.push_back(name);
        }
        path.remove_prefix(std::min(end + 1, path.size()));
    }
    return names;
}

void Append(std::string& key, std::string_view name) {
    if (!key.empty()) key.push_back('/');
    key.append(name);
}

}  // namespace

Tree& Files() {
    // The root must be there from the start: Find begins every walk at the key "".
    static Tree tree = [] {
        Node root;
        root.kind = Kind::Folder;
        return Tree{{"", root}};
    }();
    return tree;
}

std::string Normal(std::string_view path) {
    bool folderOnly = false, nameTooLong = false;
    std::string key;
    for (const std::string_view name : Names(path, folderOnly, nameTooLong)) Append(key, name);
    return key;
}

// "a/b/c" gives "a/b"; a key without a slash gives "", the root.
std::string FolderKey(std::string_view key) {
    const std::size_t slash = key.rfind('/');
    return std::string(slash == std::string_view::npos ? std::string_view() : key.substr(0, slash));
}

void Add(const std::string& path, Node node) {
    const std::string key = Normal(path);
    Tree& tree = Files();
    // For "a/b/c" this makes "a" and then "a/b" where they are missing; an entry already there is
    // left as it is.
    for (std::size_t slash = key.find('/'); slash != std::string::npos;
         slash = key.find('/', slash + 1)) {
        if (tree.count(key.substr(0, slash)) == 0) {
            Node folder;
            folder.kind = Kind::Folder;
            folder.id = ++g_lastId;
            tree[key.substr(0, slash)] = folder;
        }
    }
    node.id = ++g_lastId;
    tree[key] = std::move(node);
}

// Three outcomes: a node, an error, or neither. Neither means that only the last name is missing:
// with just the folder "a", "a/b" gives the key "a/b", no node and error 0.
Lookup Find(std::string_view path) {
    Lookup found;
    if (path.empty()) {
        found.error = ENOENT;
        return found;
    }
    bool folderOnly = false, nameTooLong = false;
    const std::vector<std::string_view> names = Names(path, folderOnly, nameTooLong);
    if (nameTooLong) {
        found.error = ENAMETOOLONG;
        return found;
    }
    Tree& tree = Files();
    for (std::size_t k = 0; k < names.size(); ++k) {
        // Each folder on the way must be one.
        const auto folder = tree.find(found.key);
        if (folder == tree.end()) {
            found.error = ENOENT;
            return found;
        }
        if (folder->second.kind != Kind::Folder) {
            found.error = ENOTDIR;
            return found;
        }
        Append(found.key, names[k]);
    }
    // The loop checked the folders before the last name, not what the whole key names.
    const auto at = tree.find(found.key);
    if (at == tree.end()) {
        if (folderOnly) found.error = ENOENT;
        return found;
    }
    if (folderOnly && at->second.kind != Kind::Folder) {
        found.error = ENOTDIR;
        return found;
    }
    found.node = &at->second;
    return found;
}

}  // namespace caisson::memory
