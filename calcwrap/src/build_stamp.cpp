// Alone in its file so that no other file carries a date. The build
// recompiles it whenever another source of the tool changes, so the stamp is
// the time of the last build that changed the tool.
#include "calcwrap/version.h"

namespace calcwrap {

const char* build_stamp() {
    return __DATE__ " " __TIME__;
}

}  // namespace calcwrap
