/*
 * Makes the names of level texts, calculator files and group files, and looks a calculator up by
 * its number. Names of one file number share the stem from LevelTextStem. GroupFileName checks
 * nothing itself; GroupStemProblem gives the reason a stem cannot be used, or an empty string.
 */
#include "caisson/names.h"

#include "caisson/sysutils.h"

namespace caisson {

std::string LevelTextStem(std::size_t fileNumber) {
    // Pads to two digits at least: 7 gives 07, while 100 keeps its three digits.
    return std::string(FileNamePrefix) + Format("%02lu", static_cast<unsigned long>(fileNumber));
}

std::string LevelTextName(std::size_t fileNumber) {
    return LevelTextStem(fileNumber) + ".txt";
}

std::string CalculatorFileName(std::size_t fileNumber, std::string_view extension) {
    return LevelTextStem(fileNumber).append(extension);
}

const Calculator* CalculatorNamed(std::string_view number) {
    // Each option is compared without its first character; a number that matches neither gives
    // null.
    for (const Calculator* calculator : {&TI89, &TI92Plus})
        if (calculator->option.substr(1) == number) return calculator;
    return nullptr;
}

std::string GroupStem(std::string_view stem, const Calculator& calculator) {
    // The stem must be longer than the extension, so one that is only the extension stays whole
    // instead of becoming empty.
    if (stem.size() > calculator.groupExtension.size() &&
        stem.substr(stem.size() - calculator.groupExtension.size()) == calculator.groupExtension)
        stem.remove_suffix(calculator.groupExtension.size());
    return std::string(stem);
}

std::string GroupFileName(std::string_view stem, const Calculator& calculator) {
    return GroupStem(stem, calculator).append(calculator.groupExtension);
}

std::string GroupStemProblem(std::string_view stem, const Calculator& calculator) {
    if (stem.empty() || stem == calculator.groupExtension) return "the group file needs a name";
    if (stem.find_first_of("/\\") != std::string_view::npos)
        return "the group file's name " + std::string(stem) +
               " holds a folder: the group file goes in the destination folder";
    if (stem == "." || stem == "..") return "the group file cannot be named " + std::string(stem);
    // The name stands in a batch line as it is: nothing there may split or
    // redirect it.
    for (const char c : stem) {
        // Without the cast, bytes above 127 would be negative where char is signed and be refused
        // as control characters.
        if (static_cast<unsigned char>(c) <= ' ' ||
            std::string_view("\"%&<>^|").find(c) != std::string_view::npos)
            return "the group file's name " + std::string(stem) +
                   " holds a space or one of \" % & < > ^ |, which a batch line cannot carry";
    }
    return {};
}

}  // namespace caisson
