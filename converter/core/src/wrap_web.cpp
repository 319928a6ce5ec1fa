#include "caisson/wrap.h"
#include "wrap_primitives.h"

// WebAssembly: there are no processes to start. The web module runs calcwrap
// inside itself through MakeRequest::runWrap; these are never reached there.
namespace caisson {

CalcwrapSearch FindCalcwrap(const std::string&, const std::optional<std::string>&) {
    return {};
}

CalcwrapSearch FindCalcwrap() {
    return {};
}

std::string_view WhyNowhereSought() {
    return "no program can be started from WebAssembly";
}

WrapOutcome RunCalcwrap(const std::string&, const WrapJob&, const std::string&, const WrapLimits&) {
    WrapOutcome outcome;
    outcome.message = "calcwrap cannot be started from WebAssembly";
    return outcome;
}

}  // namespace caisson
