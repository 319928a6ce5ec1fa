#include "summary.h"

#include "caisson/summary.h"
#include "vcl/bytes.h"

QString MakeSummary(const caisson::MakeRecord& made, std::size_t splitWouldConvert) {
    return vcl::DisplayText(caisson::MakeSummary(made, splitWouldConvert));
}
