/*
 * Words the edits of the list for its undo and redo commands and its messages. EditLabel names an
 * edit, such as "Remove x"; UndoText and RedoText put their verb before such a label, and
 * UndoneText and RedoneText report it as a sentence.
 */
#include "caisson/edit_texts.h"

#include <string>

#include "caisson/list_texts.h"

namespace caisson {

namespace {

// An empty label adds no blank, so UndoText gives plain "Undo".
std::string Joined(std::string_view first, std::string_view label) {
    std::string text(first);
    if (!label.empty()) {
        text += ' ';
        text += label;
    }
    return text;
}

}  // namespace

// The name is used only for a count of 1; every other count, 0 included, gives the number and
// "collections".
std::string AddedEntries(std::size_t count, std::string_view name) {
    if (count == 1) return std::string(name);
    return GroupedNumber(count) + " collections";
}

std::string EditLabel(ListEdit edit, std::string_view name, std::size_t count) {
    switch (edit) {
        case ListEdit::Add:
            return Joined("Add", AddedEntries(count, name));
        case ListEdit::Remove:
            return Joined("Remove", name);
        case ListEdit::Move:
            return Joined("Move", name);
        case ListEdit::Clear:
            // Clear names no entry, so name and count are ignored.
            break;
    }
    return "Clear";
}

std::string UndoText(std::string_view label) {
    return Joined("Undo", label);
}

std::string RedoText(std::string_view label) {
    return Joined("Redo", label);
}

std::string UndoneText(std::string_view label) {
    return "Undone: " + std::string(label) + ".";
}

std::string RedoneText(std::string_view label) {
    return "Redone: " + std::string(label) + ".";
}

std::string AddedText(std::size_t count, std::string_view name) {
    return "Added " + AddedEntries(count, name) + ".";
}

}  // namespace caisson
