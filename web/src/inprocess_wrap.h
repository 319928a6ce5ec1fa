#pragma once
// calcwrap run inside this program, exactly as a batch line runs it: its own
// argument handling, messages and output file, in the folder of the level
// texts. The browser has no processes; this takes the place of starting
// calcwrap.

#include <cstddef>
#include <string>
#include <string_view>

#include "caisson/wrap.h"

namespace web {

// Which calculator the files are for: the target option calcwrap is given
// and the extension of the files it then writes.
struct Calculator {
    std::string_view option;     // "-89" (as the batch lines) or "-92"
    std::string_view extension;  // ".89y" or ".9xy"
};
inline constexpr Calculator TI89{"-89", ".89y"};
inline constexpr Calculator TI92Plus{"-92", ".9xy"};

// Runs calcwrap on the level text fileNumber in folder with the batch line's
// arguments, the target option replaced by calculator's, and judges it as a
// calcwrap run as a program is judged.
caisson::WrapOutcome WrapInProcess(const Calculator& calculator, std::size_t fileNumber,
                                   const std::string& folder);

}  // namespace web
