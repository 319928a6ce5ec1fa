/*
 * Reads a collection out of the tree in memory. The path is looked up, the node must be a readable
 * file, and its bytes then go piece by piece through ReadWithinLimit, which applies the size
 * rules. A refusal before that sets only the error number.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "caisson/collection.h"
#include "caisson/memory_files.h"
#include "collection_limit.h"

// Reading a collection from the file system in memory (caisson/memory_files.h).
namespace caisson {

CollectionRead ReadCollection(const std::string& path, ReadLimits limits) {
    CollectionRead unreadable;
    if (path.find('\0') != std::string::npos) {
        unreadable.error = EINVAL;
        return unreadable;
    }
    const memory::Lookup found = memory::Find(path);
    // Find gives neither node nor error when only the last name is missing; for a reader that is
    // ENOENT.
    if (found.error != 0 || !found.node) {
        unreadable.error = found.error != 0 ? found.error : ENOENT;
        return unreadable;
    }
    if (found.node->kind != memory::Kind::File) {
        unreadable.error = found.node->kind == memory::Kind::Folder ? EISDIR : 0;
        return unreadable;
    }
    if (!found.node->readable) {
        unreadable.error = EACCES;
        return unreadable;
    }
    const std::string& bytes = found.node->bytes;
    std::size_t at = 0;
    return ReadWithinLimit(bytes.size(), limits,
                           [&](char* into, std::size_t want) -> std::optional<std::size_t> {
                               // At the end nothing is left, so got is 0, which ReadWithinLimit
                               // takes as the end of the file.
                               const std::size_t got = std::min(want, bytes.size() - at);
                               std::memcpy(into, bytes.data() + at, got);
                               at += got;
                               return got;
                           });
}

}  // namespace caisson
