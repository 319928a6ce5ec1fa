#pragma once
// What the program remembers from one run to the next, and nothing else: the
// folder of the collections opened last, the destination folder of the last
// Make, whether large collections are split, the calculator the files are
// for, whether a group file is made, the main window's place and size, and
// where the user put the divider between the file list and the level
// pictures. Kept in an INI file in the desktop's standard place
// ($XDG_CONFIG_HOME/caisson/caisson.conf, else ~/.config/caisson/caisson.conf).
// Folders are byte strings and are stored as such. Only a regular file is
// read or written; anything else there (a FIFO, a device, a folder) is left
// alone, with one line on standard error, and nothing is remembered.

#include <QRect>
#include <string>

#include "caisson/names.h"

namespace settings {

std::string CollectionsFolder();  // empty when none is remembered
void SetCollectionsFolder(const std::string& folder);

std::string DestinationFolder();  // empty when none is remembered
void SetDestinationFolder(const std::string& folder);

bool SplitLargeCollections();  // false when nothing is remembered
void SetSplitLargeCollections(bool on);

// The TI-89 when nothing (or nothing known) is remembered.
const caisson::Calculator& Calculator();
void SetCalculator(const caisson::Calculator& calculator);

bool GroupFile();  // false when nothing is remembered
void SetGroupFile(bool on);

// The main window's outer rectangle, frame included, when it was last
// closed; an empty one when none is remembered.
QRect WindowRect();
void SetWindowRect(const QRect& outer);

// The file list's share of the Files page's width, from the divider the
// user last moved: above 0 and below 1, or 0 when none is remembered.
double FilesListShare();
void SetFilesListShare(double share);

}  // namespace settings
