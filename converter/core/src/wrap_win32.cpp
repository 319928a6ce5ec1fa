#include <cstdlib>

#include "caisson/sysutils.h"
#include "caisson/wrap.h"
#include "wrap_primitives.h"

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

std::string_view WhyNowhereSought() {
    return "--wrap is not available on Windows: run the batch file";
}

WrapOutcome RunCalcwrap(const std::string&, const WrapJob&, const std::string&, const WrapLimits&) {
    WrapOutcome outcome;
    outcome.message = "--wrap is not available on Windows: run the batch file";
    return outcome;
}

}  // namespace caisson
