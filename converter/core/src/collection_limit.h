#pragma once
// The size rules of ReadCollection, the same on every platform: a reported
// length over the limit is oversize without a read; otherwise the file is
// read to its end, but never more than one byte past the limit, and what it
// yields decides. Only opening and reading differ between platforms.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "caisson/collection.h"

namespace caisson {

// readChunk(into, want) reads at most want bytes into into and gives how
// many it read (0 at the end), or nothing on a read error.
template <typename ReadChunk>
CollectionRead ReadWithinLimit(std::uint64_t reported, std::uint64_t sizeLimit,
                               ReadChunk readChunk) {
    constexpr std::size_t kSpareRoom = 64 * 1024;
    CollectionRead result;
    if (reported > sizeLimit) {
        result.status = CollectionStatus::Oversize;
        return result;
    }
    // One byte more than the limit is enough to know a file is oversize.
    const std::uint64_t most = sizeLimit + 1;
    // The file is read straight into its bytes, which have room for the
    // length reported and one byte more, so that the end of a file that
    // keeps to its length is seen without a second buffer or a copy. A file
    // that yields more gets room as it goes, doubling, up to most bytes.
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(reported) + 1);
    std::size_t got = 0;
    while (got < most) {
        if (got == bytes.size()) {
            bytes.resize(static_cast<std::size_t>(
                std::min<std::uint64_t>(most, std::max<std::uint64_t>(2 * got, 4096))));
        }
        const std::optional<std::size_t> read = readChunk(bytes.data() + got, bytes.size() - got);
        if (!read) return result;
        if (*read == 0) break;
        got += *read;
    }
    if (got > sizeLimit) {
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
