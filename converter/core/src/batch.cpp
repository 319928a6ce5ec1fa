/*
 * Builds the argument lists for calcwrap and the same calls as lines of text. Each line is made
 * from the argument list of its call, so the two agree in content and order. BatchLines gathers
 * the lines of a run, and the MakeBatchLines overloads put lines into a TStrings in place of what
 * it held.
 */
#include "caisson/batch.h"

namespace caisson {

namespace {

// The custom type of every variable a run makes.
constexpr std::string_view kVariableType = "DAT";

// The arguments go in unquoted, one blank before each: "a" and "b" give "calcwrap a b".
std::string CommandLine(const std::vector<std::string>& arguments) {
    std::string line = "calcwrap";
    for (const std::string& arg : arguments) line += " " + arg;
    return line;
}

}  // namespace

std::string BatchLine(std::size_t fileNumber, const Calculator& calculator) {
    return CommandLine(BatchArguments(fileNumber, calculator));
}

// The order counts: option, variable type, the text's file name, then its stem.
std::vector<std::string> BatchArguments(std::size_t fileNumber, const Calculator& calculator) {
    return {std::string(calculator.option), std::string(kVariableType), LevelTextName(fileNumber),
            LevelTextStem(fileNumber)};
}

// Four leading arguments, then a name and a stem for each file, in the order given: three files
// make 4 + 2 * 3 = 10 arguments.
std::vector<std::string> GroupArguments(const std::vector<std::size_t>& fileNumbers,
                                        std::string_view stem, const Calculator& calculator) {
    std::vector<std::string> arguments{std::string(calculator.option), "--group", std::string(stem),
                                       std::string(kVariableType)};
    for (std::size_t n : fileNumbers) {
        arguments.push_back(LevelTextName(n));
        arguments.push_back(LevelTextStem(n));
    }
    return arguments;
}

std::string GroupBatchLine(const std::vector<std::size_t>& fileNumbers, std::string_view stem,
                           const Calculator& calculator) {
    return CommandLine(GroupArguments(fileNumbers, stem, calculator));
}

std::vector<std::string> BatchLines(const std::vector<std::size_t>& fileNumbers,
                                    const Calculator& calculator,
                                    const std::optional<std::string>& groupStem) {
    std::vector<std::string> lines;
    for (std::size_t n : fileNumbers) lines.push_back(BatchLine(n, calculator));
    // The group line comes last, after the line of every single file. Without files there is none,
    // even when a stem is given.
    if (groupStem && !fileNumbers.empty())
        lines.push_back(GroupBatchLine(fileNumbers, *groupStem, calculator));
    return lines;
}

// Files are numbered from 0: a count of 3 gives the lines of files 0, 1 and 2.
void MakeBatchLines(std::size_t count, TStrings& lines) {
    lines.Clear();
    for (std::size_t i = 0; i < count; ++i) lines.Add(BatchLine(i));
}

void MakeBatchLines(const std::vector<std::size_t>& fileNumbers, TStrings& lines,
                    const Calculator& calculator, const std::optional<std::string>& groupStem) {
    lines.Clear();
    for (const std::string& line : BatchLines(fileNumbers, calculator, groupStem)) lines.Add(line);
}

}  // namespace caisson
