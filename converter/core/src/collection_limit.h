#pragma once
// The size rules of ReadCollection, the same on every platform: a reported
// length over the larger limit is oversize without a read; otherwise the
// file is read until its first bytes tell its kind, then to its end, but
// never more than one byte past its kind's limit, and what it yields
// decides. Only opening and reading differ between platforms.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "caisson/collection.h"
#include "caisson/text_levels.h"

namespace caisson {

// readChunk(into, want) reads at most want bytes into into and gives how
// many it read (0 at the end), or nothing on a read error.
template <typename ReadChunk>
CollectionRead ReadWithinLimit(std::uint64_t reported, ReadLimits limits, ReadChunk readChunk) {
    constexpr std::size_t kChunk = 64 * 1024;
    CollectionRead result;
    // Until the kind is known, the larger limit holds.
    std::uint64_t sizeLimit = limits.Most();
    if (reported > sizeLimit) {
        result.status = CollectionStatus::Oversize;
        return result;
    }
    std::optional<CollectionKind> kind;
    std::string bytes;
    // Room for the file as reported, but for a file of unknown kind no more
    // than the smaller limit: an oversize ".slc" is known by its first bytes.
    bytes.reserve(static_cast<std::size_t>(std::min({reported, limits.xml, limits.text}) + 1));
    // Reads go into a chunk left uninitialised, not into zeroed room in
    // bytes: a small file costs what it holds, not a chunk.
    const std::unique_ptr<char[]> chunk(new char[kChunk]);
    // One byte more than the limit is enough to know a file is oversize.
    while (bytes.size() < sizeLimit + 1) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, sizeLimit + 1 - bytes.size()));
        const std::optional<std::size_t> got = readChunk(chunk.get(), want);
        if (!got) return result;
        if (*got == 0) break;
        bytes.append(chunk.get(), *got);
        if (!kind && (kind = KindOfStart(bytes))) {
            sizeLimit = *kind == CollectionKind::Xml ? limits.xml : limits.text;
            if (reported > sizeLimit) break;
        }
    }
    if (!kind) sizeLimit = limits.text;  // blanks only: a text file
    if (bytes.size() > sizeLimit || reported > sizeLimit) {
        result.status = CollectionStatus::Oversize;
        return result;
    }
    result.status = CollectionStatus::Read;
    result.bytes = std::move(bytes);
    return result;
}

}  // namespace caisson
