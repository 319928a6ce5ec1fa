#pragma once
// The names a run gives its files. A level text and the calculator variable
// that calcwrap makes of it share one stem.

#include <cstddef>
#include <string>
#include <string_view>

namespace caisson {

// What every name starts with; the file number follows, at least two digits.
inline constexpr std::string_view FileNamePrefix = "crates";

// A calculator that calcwrap makes files for: the target option it is given,
// the extension of the variable files it then writes, that of its group
// files, and the name the front ends show. The TI-89 is the default.
struct Calculator {
    std::string_view option;
    std::string_view extension;
    std::string_view groupExtension;
    std::string_view name;
};
inline constexpr Calculator TI89{"-89", ".89y", ".89g", "TI-89"};
inline constexpr Calculator TI92Plus{"-92", ".9xy", ".9xg", "TI-92 Plus"};

// The calculator of a front end's choice: "89" or "92" (the calcwrap option
// without its dash); none for anything else.
const Calculator* CalculatorNamed(std::string_view number);

// The stem of the group file where a front end does not ask for a name:
// crates.89g, crates.9xg.
inline constexpr std::string_view GroupFileStem = FileNamePrefix;

// The batch file's name where a front end suggests or chooses one.
inline constexpr char BatchFileName[] = "crates.bat";
// The report's name where a front end suggests or chooses one.
inline constexpr char ReportFileName[] = "report.txt";

// "crates%02d": crates00 ... crates99, crates100 ... crates255.
std::string LevelTextStem(std::size_t fileNumber);

// The stem and ".txt".
std::string LevelTextName(std::size_t fileNumber);

// The stem and extension (with its dot): what calcwrap writes beside the
// level text, crates00.89y for a TI-89.
std::string CalculatorFileName(std::size_t fileNumber, std::string_view extension = TI89.extension);

// The group file of stem for calculator: crates.89g. A stem that already
// ends in the group extension keeps it once.
std::string GroupFileName(std::string_view stem, const Calculator& calculator = TI89);
// The stem of that name that calcwrap is given: stem without the group
// extension.
std::string GroupStem(std::string_view stem, const Calculator& calculator = TI89);

// Why stem cannot name a group file in the run's folder (empty, a folder
// separator in it, or only the extension); empty when it can.
std::string GroupStemProblem(std::string_view stem, const Calculator& calculator = TI89);

}  // namespace caisson
