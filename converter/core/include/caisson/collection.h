#pragma once
// Reading one level collection file whole.

#include <cstdint>
#include <string>

#include "caisson/limits.h"

namespace caisson {

enum class CollectionStatus {
    Read,        // bytes holds the whole file
    Oversize,    // longer than the size limit
    Unreadable,  // missing, not a regular file, or a read failed
};

struct CollectionRead {
    CollectionStatus status = CollectionStatus::Unreadable;
    std::string bytes;  // the file's bytes when status is Read, else empty
    // Why it is Unreadable: the system's error number (ENOENT, EACCES,
    // EISDIR, EIO...), or 0 for a file that is there but is no regular file
    // (a FIFO, a device).
    int error = 0;
};

// The words for why a collection could not be read: the system's reason,
// or "not a regular file".
std::string UnreadableReason(int error);

// Reads the regular file at path to its end. The length the file system
// reports decides only one thing: over sizeLimit, the file is Oversize
// without a byte read. Otherwise what counts is what the reads yield (files
// of the kernel's pseudo file systems report 0 or a page and yield another
// length): more than sizeLimit bytes is Oversize, and the bytes read are the
// collection. At most sizeLimit + 1 bytes are held.
CollectionRead ReadCollection(const std::string& path, std::uint64_t sizeLimit = MaxCollectionSize);

}  // namespace caisson
