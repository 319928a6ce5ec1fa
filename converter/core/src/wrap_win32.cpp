#include <cstdlib>

#include "caisson/sysutils.h"
#include "caisson/wrap.h"

// Windows: running calcwrap.exe from caisson-cli (--wrap) is not built yet:
// calcwrap is never found, so --wrap ends with its message and nothing is
// run. The batch file does the wrapping there.
namespace caisson {

CalcwrapSearch FindCalcwrap(const std::string&, const std::optional<std::string>&) {
    return {};
}

CalcwrapSearch FindCalcwrap() {
    return {};
}

std::string DescribeSearch(const CalcwrapSearch& search) {
    if (search.lookedIn.empty())
        return "nowhere (--wrap is not available on Windows: run the batch file)";
    std::string text;
    for (std::size_t i = 0; i < search.lookedIn.size(); ++i) {
        if (i > 0) text += i + 1 == search.lookedIn.size() ? " and " : ", ";
        text += search.lookedIn[i];
    }
    return text;
}

WrapOutcome WrapLevelText(const std::string&, std::size_t, const std::string&, const WrapLimits&) {
    WrapOutcome outcome;
    outcome.message = "--wrap is not available on Windows: run the batch file";
    return outcome;
}

}  // namespace caisson
