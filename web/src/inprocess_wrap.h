#pragma once
// calcwrap run inside this program, exactly as a batch line runs it: its own
// argument handling, messages and output file, in the folder of the level
// texts. The browser has no processes; this takes the place of starting
// calcwrap.

#include <cstddef>
#include <string>

#include "caisson/names.h"
#include "caisson/wrap.h"

namespace web {

using caisson::Calculator;

// Runs calcwrap on the level text fileNumber in folder with the batch line's
// arguments, the target option replaced by calculator's, and judges it as a
// calcwrap run as a program is judged.
caisson::WrapOutcome WrapInProcess(const Calculator& calculator, std::size_t fileNumber,
                                   const std::string& folder);

}  // namespace web
