#pragma once
// What the program remembers from one run to the next, and nothing else: the
// folder of the collections opened last and the destination folder of the
// last Make. Kept in an INI file in the desktop's standard place
// ($XDG_CONFIG_HOME/caisson/caisson.conf, else ~/.config/caisson/caisson.conf).
// Folders are byte strings and are stored as such. Only a regular file is
// read or written; anything else there (a FIFO, a device, a folder) is left
// alone, with one line on standard error, and nothing is remembered.

#include <string>

namespace settings {

std::string CollectionsFolder();  // empty when none is remembered
void SetCollectionsFolder(const std::string& folder);

std::string DestinationFolder();  // empty when none is remembered
void SetDestinationFolder(const std::string& folder);

}  // namespace settings
