/*
 * Turns a level's characters into tiles and tiles into colours. The TileGrid constructor fills a
 * full rectangle from rows that may differ in length, then ClearOutside empties the floor that can
 * be reached from the grid's edge, so that only floor closed in by walls remains.
 */
#include "caisson/palette.h"

#include "caisson/squares.h"

namespace caisson {

Tile TileOf(char c) {
    switch (SquareOf(c)) {
        case Square::Wall:
            return Tile::Wall;
        case Square::Floor:
            return Tile::Floor;
        case Square::Goal:
            return Tile::Goal;
        case Square::Box:
            return Tile::Box;
        case Square::BoxOnGoal:
            return Tile::BoxOnGoal;
        case Square::Player:
            return Tile::Player;
        case Square::PlayerOnGoal:
            return Tile::PlayerOnGoal;
        case Square::Unknown:
            break;
    }
    return Tile::Unknown;
}

Rgb ColourOf(Tile tile) {
    switch (tile) {
        case Tile::Floor:
            return TileColour::Floor;
        case Tile::Wall:
            return TileColour::Wall;
        case Tile::Goal:
            return TileColour::Goal;
        case Tile::Box:
            return TileColour::Box;
        case Tile::BoxOnGoal:
            return TileColour::BoxOnGoal;
        // Both share one colour, so a picture has to show the goal under a player by some other
        // means.
        case Tile::Player:
        case Tile::PlayerOnGoal:
            return TileColour::Player;
        case Tile::Unknown:
            return TileColour::Unknown;
        case Tile::None:
            break;
    }
    return {};
}

TileGrid::TileGrid(const std::vector<std::string_view>& rows, std::size_t columns)
    : columns_(columns), rows_(rows.size()), tiles_(columns * rows.size(), Tile::None) {
    // A row shorter than the grid leaves None in its remaining cells, and a longer one is cut at
    // columns_.
    for (std::size_t r = 0; r < rows_; ++r)
        for (std::size_t c = 0; c < rows[r].size() && c < columns_; ++c)
            tiles_[r * columns_ + c] = TileOf(rows[r][c]);
    // ClearOutside subtracts one from both sizes, which would wrap around at zero.
    if (columns_ > 0 && rows_ > 0) ClearOutside();
}

// Floods inwards from the border through everything but walls, by the four sides only, so walls
// that touch at a corner hold it back. In a 3 × 3 grid with one floor cell ringed by walls, the
// floor stays; open the middle of one side and it becomes None.
void TileGrid::ClearOutside() {
    std::vector<bool> outside(tiles_.size(), false);
    std::vector<std::size_t> todo;
    auto reach = [&](std::size_t r, std::size_t c) {
        const std::size_t i = r * columns_ + c;
        if (outside[i] || tiles_[i] == Tile::Wall) return;
        outside[i] = true;
        todo.push_back(i);
    };
    for (std::size_t r = 0; r < rows_; ++r) {
        reach(r, 0);
        reach(r, columns_ - 1);
    }
    for (std::size_t c = 0; c < columns_; ++c) {
        reach(0, c);
        reach(rows_ - 1, c);
    }
    while (!todo.empty()) {
        const std::size_t i = todo.back();
        todo.pop_back();
        const std::size_t r = i / columns_, c = i % columns_;
        if (r > 0) reach(r - 1, c);
        if (r + 1 < rows_) reach(r + 1, c);
        if (c > 0) reach(r, c - 1);
        if (c + 1 < columns_) reach(r, c + 1);
    }
    // Goals, boxes and players that the flood reached keep their tiles; only floor is emptied.
    for (std::size_t i = 0; i < tiles_.size(); ++i)
        if (outside[i] && tiles_[i] == Tile::Floor) tiles_[i] = Tile::None;
}

}  // namespace caisson
