#include "caisson/batch.h"

#include "caisson/names.h"

namespace caisson {

std::string BatchLine(std::size_t fileNumber) {
    std::string line = "calcwrap";
    for (const std::string& arg : BatchArguments(fileNumber)) line += " " + arg;
    return line;
}

std::vector<std::string> BatchArguments(std::size_t fileNumber) {
    return {std::string(TI89.option), "DAT", LevelTextName(fileNumber), LevelTextStem(fileNumber)};
}

void MakeBatchLines(std::size_t count, TStrings& lines) {
    lines.Clear();
    for (std::size_t i = 0; i < count; ++i) lines.Add(BatchLine(i));
}

void MakeBatchLines(const std::vector<std::size_t>& fileNumbers, TStrings& lines) {
    lines.Clear();
    for (std::size_t number : fileNumbers) lines.Add(BatchLine(number));
}

}  // namespace caisson
