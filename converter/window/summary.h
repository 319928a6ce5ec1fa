#pragma once
// What a Make did, in a few sentences for the Info page: the level texts and
// calculator files written and where, the collections skipped and why, and
// what would help.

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
