#pragma once
// The limits of a run, each with the reason it is what it is. Everything
// that checks one of them includes this header; no other file spells them.

#include <cstddef>
#include <cstdint>

namespace caisson {

// The file list holds at most this many collections: each entry takes at
// least one file number, and file numbers are 0 to 255.
inline constexpr std::size_t MaxEntries = 256;

// One run writes at most this many level texts, crates00 to crates255: the
// same 256 file numbers, which split mode may spend on parts.
inline constexpr std::size_t MaxLevelTexts = 256;

// A collection longer than this is oversize outside split mode; one of
// exactly this length is converted. Its level text then fits a buffer the
// calculator's game was written for.
inline constexpr std::uint64_t MaxCollectionSize = 65536;

// The largest file calcwrap wraps into one calculator variable (a variable
// holds at most 65518 bytes with its size word and its type tag, 65512 of
// them data). Split mode cuts level texts to fit it.
inline constexpr std::size_t MaxLevelTextSize = 65512;

// A text level file is judged by the level text it gives, not by its own
// length: in every mode it is read up to this size, and its level text is
// made up to this size too (counts written out, "9999#"), so that a short
// file cannot take more memory than a long one. 256 parts of 65512 bytes
// take about 16 MiB: a longer level text could never be written in one run.
inline constexpr std::uint64_t MaxTextLevelTextSize = std::uint64_t{64} << 20;

// In split mode a collection is read up to this size; a longer one is
// oversize without a byte read. 256 parts of 65512 bytes take about 16 MiB,
// so a longer collection could never be written in one run anyway, and the
// limit keeps a run's memory bounded. The window reads collections up to the
// same size to show their levels.
inline constexpr std::uint64_t MaxSplitCollectionSize = std::uint64_t{64} << 20;

}  // namespace caisson
