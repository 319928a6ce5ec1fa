#pragma once
// The batch page: one calcwrap command per file list entry.

#include <cstddef>
#include <string>

#include "caisson/strings.h"

namespace caisson {

// "calcwrap -89 DAT crates%02d.txt crates%02d" for file number i.
std::string BatchLine(std::size_t fileNumber);

// Empties lines, then appends one batch line for each of count entries.
void MakeBatchLines(std::size_t count, TStrings& lines);

}  // namespace caisson
