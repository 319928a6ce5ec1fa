#include "caisson/batch.h"

#include "caisson/sysutils.h"

namespace caisson {

std::string BatchLine(std::size_t fileNumber) {
    const auto n = static_cast<unsigned long>(fileNumber);
    return Format("calcwrap -89 DAT crates%02lu.txt crates%02lu", n, n);
}

void MakeBatchLines(std::size_t count, TStrings& lines) {
    lines.Clear();
    for (std::size_t i = 0; i < count; ++i) lines.Add(BatchLine(i));
}

}  // namespace caisson
