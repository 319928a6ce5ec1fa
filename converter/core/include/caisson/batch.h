#pragma once
// The batch page: one calcwrap command per file list entry, and one more for
// the group file when one is asked for.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "caisson/names.h"
#include "caisson/strings.h"

namespace caisson {

// "calcwrap -89 DAT crates%02d.txt crates%02d" for file number i; for the
// TI-92 Plus, "calcwrap -92 DAT crates%02d.txt crates%02d".
std::string BatchLine(std::size_t fileNumber, const Calculator& calculator = TI89);
// The arguments that follow "calcwrap" in that line: -89 DAT cratesNN.txt cratesNN.
std::vector<std::string> BatchArguments(std::size_t fileNumber,
                                        const Calculator& calculator = TI89);

// The arguments of the calcwrap that makes one group file of the level texts
// fileNumbers (rising): "-89 --group crates DAT crates00.txt crates00
// crates01.txt crates01 ...", each level text and its variable's name as in
// its batch line; calcwrap writes crates.89g. stem as GroupStem gives it.
std::vector<std::string> GroupArguments(const std::vector<std::size_t>& fileNumbers,
                                        std::string_view stem, const Calculator& calculator = TI89);
// "calcwrap " and those arguments.
std::string GroupBatchLine(const std::vector<std::size_t>& fileNumbers, std::string_view stem,
                           const Calculator& calculator = TI89);

// One batch line per file number, in order, then, with groupStem and at
// least one file number, the group's line.
std::vector<std::string> BatchLines(const std::vector<std::size_t>& fileNumbers,
                                    const Calculator& calculator = TI89,
                                    const std::optional<std::string>& groupStem = std::nullopt);

// Empties lines, then appends one batch line for each of count entries.
void MakeBatchLines(std::size_t count, TStrings& lines);
// Empties lines, then appends BatchLines of those arguments.
void MakeBatchLines(const std::vector<std::size_t>& fileNumbers, TStrings& lines,
                    const Calculator& calculator = TI89,
                    const std::optional<std::string>& groupStem = std::nullopt);

}  // namespace caisson
