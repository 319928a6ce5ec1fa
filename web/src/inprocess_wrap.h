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

// Runs calcwrap on job (a level text with its batch line's arguments, or the
// group file of them all) in folder, and judges it as a calcwrap run as a
// program is judged.
caisson::WrapOutcome WrapInProcess(const caisson::WrapJob& job, const std::string& folder);

}  // namespace web
