#pragma once
// What a Make did, in a few sentences for the Info page: the level texts and
// calculator files written and where, the collections skipped and why, and
// what would help.

#include <QString>
#include <vector>

#include "caisson/make.h"
#include "caisson/wrap.h"

// wraps: the calculator files made after the run, or null when the Make did
// not make any (the level texts only); wrapsCancelled when the user stopped
// them.
QString MakeSummary(const caisson::MakeRecord& made,
                    const std::vector<caisson::CalculatorFile>* wraps, bool wrapsCancelled = false);
