#pragma once
// The Info page's summary of a Make: the core's (caisson/summary.h), with
// the window's menu names, as display text.

#include <QColor>
#include <QString>
#include <cstddef>

#include "caisson/make.h"

// splitWouldConvert: how many of the listed collections that are oversize
// outside split mode split mode would convert.
QString MakeSummary(const caisson::MakeRecord& made, std::size_t splitWouldConvert);

// Whether the run failed somewhere: an error ended it or a calculator file
// was not made. The summary is then shown in the failure colours.
bool SummaryTellsFailure(const caisson::MakeRecord& made);
inline const QColor kSummaryFailureText{0xa0, 0x16, 0x16};
inline const QColor kSummaryFailureBackground{0xfd, 0xe8, 0xe6};
