#pragma once
// The size rules of ReadCollection, the same on every platform: a reported
// length over the larger limit is oversize without a read; otherwise the
// file is read until its first bytes tell its kind, then to its end, but
// never more than one byte past its kind's limit, and what it yields
// decides. Only opening and reading differ between platforms.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "caisson/collection.h"
#include "caisson/text_levels.h"

namespace caisson {

// readChunk(into, want) reads at most want bytes into into and gives how
// many it read (0 at the end), or nothing on a read error.
template <typename ReadChunk>
CollectionRead ReadWithinLimit(std::uint64_t reported, ReadLimits limits, ReadChunk readChunk) {
    constexpr std::size_t kSpareRoom = 64 * 1024;
    CollectionRead result;
    // Until the kind is known, the larger limit holds.
    std::uint64_t sizeLimit = limits.Most();
    if (reported > sizeLimit) {
        result.status = CollectionStatus::Oversize;
        return result;
    }
    std::optional<CollectionKind> kind;
    // The file is read straight into its bytes, which have room for the
    // length reported and one byte more (for a file of unknown kind, no more
    // than the smaller limit's: an oversize ".slc" is known by its first
    // bytes), so that the end of a file that keeps to its length is seen
    // without a second buffer or a copy. A file that yields more gets room
    // as it goes, doubling, up to one byte past its limit, which is enough
    // to know it is oversize.
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(std::min({reported, limits.xml, limits.text})) + 1);
    std::size_t got = 0;
    while (got < sizeLimit + 1) {
        if (got == bytes.size()) {
            bytes.resize(static_cast<std::size_t>(
                std::min<std::uint64_t>(sizeLimit + 1, std::max<std::uint64_t>(2 * got, 4096))));
        }
        const std::optional<std::size_t> read = readChunk(bytes.data() + got, bytes.size() - got);
        if (!read) return result;
        if (*read == 0) break;
        got += *read;
        if (!kind && (kind = KindOfStart(std::string_view(bytes.data(), got)))) {
            sizeLimit = *kind == CollectionKind::Xml ? limits.xml : limits.text;
            if (reported > sizeLimit) break;
        }
    }
    if (!kind) sizeLimit = limits.text;  // blanks only: a text file
    if (got > sizeLimit || reported > sizeLimit) {
        result.status = CollectionStatus::Oversize;
        return result;
    }
    bytes.resize(got);
    // A file that yields far less than it reported gives its room back.
    if (bytes.capacity() - got > kSpareRoom) bytes.shrink_to_fit();
    result.status = CollectionStatus::Read;
    result.bytes = std::move(bytes);
    return result;
}

}  // namespace caisson
