#pragma once
// The desktop's trash, as the freedesktop.org trash rules lay it out, so
// that a file removed by mistake can be put back from the file manager.
//
// A file on the device of the home trash ($XDG_DATA_HOME/Trash, or
// ~/.local/share/Trash) goes there; a file on another device goes to the
// trash at the top of its own device: $topdir/.Trash/$uid when the
// administrator has made $topdir/.Trash (a folder, not a link, with its
// sticky bit), else $topdir/.Trash-$uid. A trash missing any of its folders
// gets them, mode 0700 (the data folder too). Each file goes into files/
// beside a record in info/ (NAME.trashinfo: its former path, URL-escaped,
// and when it was trashed); a file is never copied across devices.

#include <optional>
#include <string>

namespace trash {

// The trash folder (holding files/ and info/) that takes the file at path,
// created as the rules ask where it is missing, or why there is none.
struct Place {
    std::string folder;  // empty when there is none
    // The top of the file's device for a trash there: the records' paths
    // are relative to it. Empty for the home trash (absolute paths).
    std::string topdir;
    std::string problem;  // why there is no trash, when folder is empty
};
Place TrashFor(const std::string& path);

// Moves the regular file at path into the trash at place (TrashFor(path)):
// nothing, or why it stayed where it was. On failure no record is left.
std::optional<std::string> MoveToTrash(const std::string& path, const Place& place);

}  // namespace trash
