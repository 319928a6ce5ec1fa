#pragma once
// What a Make did, in a few sentences for the Info page: the core's summary
// (caisson/summary.h) as the window shows it.

#include <QString>
#include <cstddef>

#include "caisson/make.h"

// splitWouldConvert: how many of the listed collections that are oversize
// outside split mode split mode would convert.
QString MakeSummary(const caisson::MakeRecord& made, std::size_t splitWouldConvert);
