#pragma once
// The batch page: one calcwrap command per file list entry.

#include <cstddef>
#include <string>
#include <vector>

#include "caisson/strings.h"

namespace caisson {

// "calcwrap -89 DAT crates%02d.txt crates%02d" for file number i.
std::string BatchLine(std::size_t fileNumber);
// The arguments that follow "calcwrap" in that line: -89 DAT cratesNN.txt cratesNN.
std::vector<std::string> BatchArguments(std::size_t fileNumber);

// Empties lines, then appends one batch line for each of count entries.
void MakeBatchLines(std::size_t count, TStrings& lines);
// Empties lines, then appends one batch line for each file number, in order.
void MakeBatchLines(const std::vector<std::size_t>& fileNumbers, TStrings& lines);

}  // namespace caisson
