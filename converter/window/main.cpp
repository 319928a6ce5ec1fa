// caisson: the desktop program. Its arguments are level collections to list;
// it remembers the folders of the last run (settings.h).

#include "Startup.h"

int main(int argc, char* argv[]) {
    return RunCaisson(argc, argv);
}
