#pragma once
// How a level looks, for every painter of level pictures (the window's and
// the web page's): which tile each byte of a row is (the game's square of
// caisson/squares.h; a character the game does not know is an unknown tile),
// which cells lie outside the level, and the colour of each tile kind.
//
// Columns are bytes: a row's n-th byte is in column n.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace caisson {

enum class Tile : std::uint8_t {
    None,  // nothing is drawn: past a row's end, or floor outside the walls
    Floor,
    Wall,
    Goal,
    Box,
    BoxOnGoal,
    Player,
    PlayerOnGoal,
    Unknown
};
inline constexpr std::size_t TileKinds = 9;

Tile TileOf(char c);

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// The main colour of each tile kind: what fills a tile's centre (for the
// unknown tile, its background). A player on a goal is the player's colour
// ringed with the goal's; floor is drawn under goals, boxes and players.
namespace TileColour {
inline constexpr Rgb Wall{0x4f, 0x5d, 0x75};
inline constexpr Rgb Floor{0xec, 0xe6, 0xd6};
inline constexpr Rgb Goal{0xd9, 0x46, 0x5f};
inline constexpr Rgb Box{0xc8, 0x89, 0x3b};
inline constexpr Rgb BoxOnGoal{0x3f, 0xa3, 0x4d};
inline constexpr Rgb Player{0x2d, 0x6c, 0xdf};
inline constexpr Rgb Unknown{0xff, 0x00, 0xff};
}  // namespace TileColour

// The colour of a tile kind as above; None has none and gives black.
Rgb ColourOf(Tile tile);

// A level of more cells than this is no level: its picture is left undrawn.
inline constexpr std::size_t MostLevelCells = std::size_t{1} << 22;

// A level as a grid of tiles, row by row, columns wide (the longest row);
// cells past the end of a row are None. Floor that can be reached from the
// grid's edge without crossing a wall is outside the level and is None too.
class TileGrid {
  public:
    TileGrid(const std::vector<std::string_view>& rows, std::size_t columns);
    Tile At(std::size_t row, std::size_t column) const { return tiles_[row * columns_ + column]; }
    std::size_t Columns() const { return columns_; }
    std::size_t Rows() const { return rows_; }
    // Every cell, row after row.
    const std::vector<Tile>& Tiles() const { return tiles_; }

  private:
    void ClearOutside();

    std::size_t columns_, rows_;
    std::vector<Tile> tiles_;
};

}  // namespace caisson
