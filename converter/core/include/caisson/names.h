#pragma once
// The names a run gives its files. A level text and the calculator variable
// that calcwrap makes of it share one stem.

#include <cstddef>
#include <string>
#include <string_view>

namespace caisson {

// What every name starts with; the file number follows, at least two digits.
inline constexpr std::string_view FileNamePrefix = "crates";

// A calculator that calcwrap makes files for: the target option it is given
// and the extension of the files it then writes. The batch lines are for the
// TI-89.
struct Calculator {
    std::string_view option;
    std::string_view extension;
};
inline constexpr Calculator TI89{"-89", ".89y"};
inline constexpr Calculator TI92Plus{"-92", ".9xy"};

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

}  // namespace caisson
