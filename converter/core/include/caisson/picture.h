#pragma once
// A level's picture as shapes, for every painter of level pictures (the
// window's and the web page's): where the tiles go in an area (their size,
// the origin that centres them, whether they are drawn in detail, how many
// tiles one painted cell stands for) and the shapes of each tile kind, in
// pixels. A painter draws each cell's shapes at the cell's corner and knows
// nothing of tiles.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "caisson/palette.h"

namespace caisson {

// Where a picture is drawn: an area of the painter's units and how many
// device pixels a unit is.
struct PictureArea {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double scale = 1;
};

// Tiles at least this many units large are drawn in detail (bevels,
// outlines, the crate's planks, the unknown tile's question mark) and
// antialiased; smaller ones as plain marks.
inline constexpr double DetailedTile = 8;

// How a level's cells lie in an area.
struct PictureLayout {
    // How many tiles one painted cell stands for, across and down: 1 while
    // every tile has a device pixel of its own.
    std::size_t block = 1;
    // The cells, across and down: the level's tiles, or its blocks of tiles.
    std::size_t columns = 0;
    std::size_t rows = 0;
    // The side of a cell in units: a whole number when it is 2 or more, so
    // that cells meet on pixel edges; 0 when nothing is drawn.
    double tile = 0;
    // The corner of the first cell: the cells centred, on whole units.
    double left = 0;
    double top = 0;
    bool detailed = false;

    double CellLeft(std::size_t column) const { return left + static_cast<double>(column) * tile; }
    double CellTop(std::size_t row) const { return top + static_cast<double>(row) * tile; }
    bool Empty() const { return tile <= 0; }
};

// The layout of a level of columns × rows tiles in area, as large as it
// fits, with no more cells than the area has device pixels. A level of no
// tiles or of more than MostLevelCells, or an empty area, lays out empty.
PictureLayout LayOutPicture(std::size_t columns, std::size_t rows, const PictureArea& area);

struct Colour {
    Rgb rgb;
    std::uint8_t alpha = 0;  // 0: none
};

// A colour as Qt's lighter or darker gives it: the value of its hue scaled
// by percent / 100, saturation and hue kept (these colours never exceed
// 255 when made lighter).
Rgb Scaled(Rgb rgb, double percent);
inline Colour Opaque(Rgb rgb) {
    return Colour{rgb, 255};
}

struct Point {
    double x = 0;
    double y = 0;
};

enum class ShapeKind : std::uint8_t {
    Rect,         // x, y, width, height
    RoundedRect,  // x, y, width, height and radius
    Ellipse,      // centred at x, y; radii width and height
    Polygon,      // points, closed
    Polyline      // points, open, with round caps and joins
};

// One shape of a tile, relative to the tile's corner. What has a fill is
// filled first; what has a line is then outlined, the line centred on the
// shape's edge.
struct Shape {
    ShapeKind kind = ShapeKind::Rect;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double radius = 0;
    std::vector<Point> points;
    Colour fill;
    Colour line;
    double lineWidth = 0;
};

// The shapes of a tile of kind tile whose side is side, drawn in detail or
// not, in the order they are drawn. None has none.
std::vector<Shape> TileShapes(Tile tile, double side, bool detailed);

// A level's whole picture in an area: its layout, the tile kind of every
// cell, and the shapes of each kind at that layout's size.
struct LevelPicture {
    PictureLayout layout;
    // layout.columns × layout.rows, row after row; None is not drawn.
    std::vector<Tile> cells;
    std::array<std::vector<Shape>, TileKinds> shapes;

    Tile At(std::size_t row, std::size_t column) const {
        return cells[row * layout.columns + column];
    }
    // How many cells are drawn (are not None).
    std::size_t DrawnCells() const;
};

// The picture of rows (columns wide: the longest row). A cell that stands
// for a block of tiles shows the kind that covers most of it, and nothing
// where most of the block is outside the level.
LevelPicture PictureOf(const std::vector<std::string_view>& rows, std::size_t columns,
                       const PictureArea& area);

}  // namespace caisson
