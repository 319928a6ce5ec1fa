#pragma once
// The names a run gives its files. A level text and the calculator variable
// that calcwrap makes of it share one stem.

#include <cstddef>
#include <string>
#include <string_view>

namespace caisson {

// What every name starts with; the file number follows, at least two digits.
inline constexpr std::string_view FileNamePrefix = "crates";

// The extensions of the calculator files calcwrap makes: -89 and -92.
inline constexpr std::string_view TI89Extension = ".89y";
inline constexpr std::string_view TI92PlusExtension = ".9xy";

// "crates%02d": crates00 ... crates99, crates100 ... crates255.
std::string LevelTextStem(std::size_t fileNumber);

// The stem and ".txt".
std::string LevelTextName(std::size_t fileNumber);

// The stem and extension (with its dot): what calcwrap writes beside the
// level text, crates00.89y for a TI-89.
std::string CalculatorFileName(std::size_t fileNumber, std::string_view extension = TI89Extension);

}  // namespace caisson
