// What undo and redo say of each edit of the list, before and after it is
// taken back or done again.

#include "caisson/edit_texts.h"

#include <gtest/gtest.h>

namespace caisson {
namespace {

TEST(EditTexts, EachEditByNameAndWhatUndoAndRedoSayOfIt) {
    const struct {
        ListEdit edit;
        const char* name;
        std::size_t count;
        const char* label;
    } cases[] = {
        {ListEdit::Add, "rooms.slc", 1, "Add rooms.slc"},
        {ListEdit::Add, "rooms.slc", 3, "Add 3 collections"},
        {ListEdit::Add, "rooms.slc", 1000, "Add 1,000 collections"},
        {ListEdit::Remove, "rooms.slc", 1, "Remove rooms.slc"},
        {ListEdit::Move, "a b.slc", 1, "Move a b.slc"},
        {ListEdit::Clear, "", 1, "Clear"},
        {ListEdit::Clear, "rooms.slc", 4, "Clear"},
    };
    for (const auto& c : cases) {
        const std::string label = EditLabel(c.edit, c.name, c.count);
        EXPECT_EQ(label, c.label);
        EXPECT_EQ(UndoText(label), "Undo " + label);
        EXPECT_EQ(RedoText(label), "Redo " + label);
        EXPECT_EQ(UndoneText(label), "Undone: " + label + ".");
        EXPECT_EQ(RedoneText(label), "Redone: " + label + ".");
    }
    // Nothing to undo or redo: the action alone.
    EXPECT_EQ(UndoText(""), "Undo");
    EXPECT_EQ(RedoText(""), "Redo");
}

TEST(EditTexts, Added) {
    EXPECT_EQ(AddedText(1, "rooms.slc"), "Added rooms.slc.");
    EXPECT_EQ(AddedText(2, "rooms.slc"), "Added 2 collections.");
    EXPECT_EQ(AddedEntries(1, "Pasted levels 1"), "Pasted levels 1");
}

}  // namespace
}  // namespace caisson
