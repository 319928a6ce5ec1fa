#include "caisson/names.h"

#include "caisson/sysutils.h"

namespace caisson {

std::string LevelTextStem(std::size_t fileNumber) {
    return std::string(FileNamePrefix) + Format("%02lu", static_cast<unsigned long>(fileNumber));
}

std::string LevelTextName(std::size_t fileNumber) {
    return LevelTextStem(fileNumber) + ".txt";
}

std::string CalculatorFileName(std::size_t fileNumber, std::string_view extension) {
    return LevelTextStem(fileNumber).append(extension);
}

}  // namespace caisson
