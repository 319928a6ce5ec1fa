#pragma once
// Reading one level collection file whole.

#include <cstdint>
#include <string>
#include <string_view>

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

// The extensions of the collections a folder holds, lower case: ".slc"
// collections and text level files. A file is read by its content
// (text_levels.h), whatever its name; these only pick a folder's files.
inline constexpr std::string_view CollectionExtensions[] = {".slc", ".txt", ".sok", ".xsb"};

// Whether a file of this name (a path's last part) is taken as a collection
// when its folder is: one of CollectionExtensions in any case, but no level
// text of a run (crates00.txt), which a run's folder holds beside them.
bool IsCollectionFileName(std::string_view name);

// The words for why a collection could not be read: the system's reason,
// or "not a regular file".
std::string UnreadableReason(int error);

// How long a collection may be, for each kind (text_levels.h tells them
// apart by their first bytes). An ".slc" collection is judged by its length;
// a text level file by the level text it gives, and so it is read up to
// MaxTextLevelTextSize in every mode.
struct ReadLimits {
    std::uint64_t xml;
    std::uint64_t text;
    // The same limit for both kinds.
    ReadLimits(std::uint64_t both) : xml(both), text(both) {}  // NOLINT: implicit on purpose
    ReadLimits(std::uint64_t xmlLimit, std::uint64_t textLimit) : xml(xmlLimit), text(textLimit) {}
    std::uint64_t Most() const { return xml > text ? xml : text; }
};

// The limits of a run's read: MaxCollectionSize for an ".slc" collection,
// MaxSplitCollectionSize in split mode; a text level file MaxTextLevelTextSize.
ReadLimits RunReadLimits(bool split);

// Reads the regular file at path to its end. The length the file system
// reports decides only one thing: over the larger of the limits, the file is
// Oversize without a byte read. Otherwise what counts is what the reads
// yield (files of the kernel's pseudo file systems report 0 or a page and
// yield another length): once the first bytes tell the file's kind, more
// bytes than that kind's limit (or a reported length over it) is Oversize,
// and the bytes read are the collection. At most the larger limit + 1 bytes
// are held.
CollectionRead ReadCollection(const std::string& path, ReadLimits limits = RunReadLimits(false));

}  // namespace caisson
