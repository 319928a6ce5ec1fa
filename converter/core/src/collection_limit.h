#pragma once
// The size rules of ReadCollection, the same on every platform: a reported
// length over the limit is oversize without a read; otherwise the file is
// read to its end, but never more than one byte past the limit, and what it
// yields decides. Only opening and reading differ between platforms.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "caisson/collection.h"

namespace caisson {

// readChunk(into, want) reads at most want bytes into into and gives how
// many it read (0 at the end), or nothing on a read error.
template <typename ReadChunk>
CollectionRead ReadWithinLimit(std::uint64_t reported, std::uint64_t sizeLimit,
                               ReadChunk readChunk) {
    constexpr std::size_t kChunk = 64 * 1024;
    CollectionRead result;
    if (reported > sizeLimit) {
        result.status = CollectionStatus::Oversize;
        return result;
    }
    // One byte more than the limit is enough to know a file is oversize.
    const std::uint64_t most = sizeLimit + 1;
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(reported, sizeLimit)) + 1);
    // Reads go into a chunk left uninitialised, not into zeroed room in
    // bytes: a small file costs what it holds, not a chunk.
    const std::unique_ptr<char[]> chunk(new char[kChunk]);
    while (bytes.size() < most) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, most - bytes.size()));
        const std::optional<std::size_t> got = readChunk(chunk.get(), want);
        if (!got) return result;
        if (*got == 0) break;
        bytes.append(chunk.get(), *got);
    }
    if (bytes.size() > sizeLimit) {
        result.status = CollectionStatus::Oversize;
        return result;
    }
    result.status = CollectionStatus::Read;
    result.bytes = std::move(bytes);
    return result;
}

}  // namespace caisson
