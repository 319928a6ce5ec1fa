#pragma once
// What the program remembers from one run to the next, and nothing else: the
// folder of the collections opened last and the destination folder of the
// last Make. Kept with QSettings in the desktop's standard place
// (~/.config/caisson/caisson.conf on Linux). Folders are byte strings and are
// stored as such.

#include <string>

namespace settings {

std::string CollectionsFolder();  // empty when none is remembered
void SetCollectionsFolder(const std::string& folder);

std::string DestinationFolder();  // empty when none is remembered
void SetDestinationFolder(const std::string& folder);

}  // namespace settings
