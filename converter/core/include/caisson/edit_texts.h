#pragma once
// What the front ends say of the edits of the list of collections: the name
// of each edit that Undo and Redo take back and do again, what Undo and
// Redo would do next, and what was done. Names are bytes as the list shows
// them; a front end shows these texts as it shows names.

#include <cstddef>
#include <string>
#include <string_view>

namespace caisson {

// The edits of the list that can be undone.
enum class ListEdit { Add, Remove, Move, Clear };

// What an edit adds: the entry's name, or "3 collections" for more than one.
std::string AddedEntries(std::size_t count, std::string_view name);

// An edit as Undo and Redo name it: "Add rooms.slc", "Add 3 collections"
// (count entries, the first of them name), "Remove rooms.slc", "Move
// rooms.slc", "Clear" (no name).
std::string EditLabel(ListEdit edit, std::string_view name = {}, std::size_t count = 1);

// What Undo and Redo would do: "Undo Remove rooms.slc", "Redo Clear"; "Undo"
// and "Redo" alone when there is no such edit (an empty label).
std::string UndoText(std::string_view label);
std::string RedoText(std::string_view label);

// Said once it is done: "Undone: Remove rooms.slc.", "Redone: Clear.".
std::string UndoneText(std::string_view label);
std::string RedoneText(std::string_view label);

// Said once entries are added: "Added rooms.slc.", "Added 3 collections.".
std::string AddedText(std::size_t count, std::string_view name);

}  // namespace caisson
