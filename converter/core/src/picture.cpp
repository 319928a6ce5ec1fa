/*
 * Turns a level into a picture made of simple shapes that fits a given area. PictureOf first has
 * LayOutPicture choose the cell size and how many tiles share a cell, then CellsOf reduces the
 * grid to those cells, and TileShapes describes each kind of tile once. The shapes are measured
 * from the tile's own top left corner, so one list serves all cells of its kind. Their order
 * matters, since later shapes lie over earlier ones, and tiles too small for detail get simpler
 * lists.
 */
#include "caisson/picture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace caisson {

namespace {

// A line width that grows with the tile, at least one pixel.
double Line(double side, double fraction) {
    return std::max(1.0, std::round(side * fraction));
}

Colour Lighter(Rgb rgb, double percent) {
    return Opaque(Scaled(rgb, percent));
}
Colour Darker(Rgb rgb, double percent) {
    // Divides by the percentage where Lighter multiplies: 200 asks Scaled for 50 percent, which
    // halves each channel.
    return Opaque(Scaled(rgb, 10000 / percent));
}

constexpr Colour kWhite{{255, 255, 255}, 255};

Shape Rect(double x, double y, double width, double height, Colour fill) {
    Shape shape;
    shape.x = x;
    shape.y = y;
    shape.width = width;
    shape.height = height;
    shape.fill = fill;
    return shape;
}

Shape Frame(double x, double y, double width, double height, Colour line, double lineWidth) {
    Shape shape = Rect(x, y, width, height, Colour{});
    shape.line = line;
    shape.lineWidth = lineWidth;
    return shape;
}

// For an ellipse x and y are the centre, and width and height the two radii, whereas for a
// rectangle they are a corner and full sides.
Shape Circle(double x, double y, double radius, Colour fill) {
    Shape shape = Rect(x, y, radius, radius, fill);
    shape.kind = ShapeKind::Ellipse;
    return shape;
}

void AddWall(std::vector<Shape>& shapes, double s, bool detailed) {
    shapes.push_back(Rect(0, 0, s, s, Opaque(TileColour::Wall)));
    if (!detailed) return;
    // A bevel: light top and left edges, dark bottom and right ones.
    const double w = Line(s, 0.09);
    const Colour light = Lighter(TileColour::Wall, 135);
    const Colour dark = Darker(TileColour::Wall, 145);
    shapes.push_back(Rect(0, 0, s, w, light));
    shapes.push_back(Rect(0, 0, w, s, light));
    shapes.push_back(Rect(0, s - w, s, w, dark));
    shapes.push_back(Rect(s - w, 0, w, s, dark));
}

// The question mark's hook: from its left end up around an arc of 240
// degrees, then down a curve to above the dot.
std::vector<Point> QuestionHook(double s) {
    constexpr int kArcSteps = 24;
    constexpr int kCurveSteps = 8;
    // The arc itself starts at (0.33, 0.33) of the side, so this first point, slightly lower,
    // gives the hook a short upright tip.
    std::vector<Point> points{{0.33 * s, 0.36 * s}};
    const Point centre{0.5 * s, 0.33 * s};
    const double rx = 0.17 * s;
    const double ry = 0.15 * s;
    // Angles counter-clockwise as seen, from the left end over the top.
    const double from = std::numbers::pi;
    // The negative sweep runs from 180 degrees over the top at 90 down to -60, at the lower right,
    // about (0.585, 0.46) of the side. The sine is subtracted below because y grows downwards.
    const double sweep = -4 * std::numbers::pi / 3;
    for (int i = 0; i <= kArcSteps; ++i) {
        const double a = from + sweep * i / kArcSteps;
        points.push_back({centre.x + rx * std::cos(a), centre.y - ry * std::sin(a)});
    }
    const Point start = points.back();
    const Point control{0.5 * s, 0.52 * s};
    const Point end{0.5 * s, 0.62 * s};
    // A quadratic Bézier curve from the arc's last point. It starts at step 1 because t = 0 would
    // repeat that point, and the control point straight above the end makes the curve arrive
    // vertically.
    for (int i = 1; i <= kCurveSteps; ++i) {
        const double t = static_cast<double>(i) / kCurveSteps;
        const double u = 1 - t;
        points.push_back({u * u * start.x + 2 * u * t * control.x + t * t * end.x,
                          u * u * start.y + 2 * u * t * control.y + t * t * end.y});
    }
    return points;
}

// Magenta with a white question mark; the mark leaves the tile's left and
// right quarters free.
void AddUnknown(std::vector<Shape>& shapes, double s, bool detailed) {
    shapes.push_back(Rect(0, 0, s, s, Opaque(TileColour::Unknown)));
    if (!detailed) return;
    Shape hook;
    hook.kind = ShapeKind::Polyline;
    hook.points = QuestionHook(s);
    hook.line = kWhite;
    hook.lineWidth = std::max(1.0, s * 0.11);
    shapes.push_back(std::move(hook));
    shapes.push_back(Circle(0.5 * s, 0.79 * s, s * 0.075, kWhite));
    // A line is centred on its rectangle's edge, so the frame is inset by half the line width to
    // stay within the tile.
    const double line = Line(s, 0.05);
    shapes.push_back(
        Frame(line / 2, line / 2, s - line, s - line, Darker(TileColour::Unknown, 200), line));
}

void AddGoal(std::vector<Shape>& shapes, double s, bool detailed) {
    const double c = s / 2;
    // A plain goal is drawn larger, to stay visible in a small tile without an outline.
    const double r = s * (detailed ? 0.2 : 0.3);
    // A diamond, so that it reads apart from the round player.
    Shape diamond;
    diamond.kind = ShapeKind::Polygon;
    diamond.points = {{c, c - r}, {c + r, c}, {c, c + r}, {c - r, c}};
    diamond.fill = Opaque(TileColour::Goal);
    if (detailed) {
        diamond.line = Darker(TileColour::Goal, 140);
        diamond.lineWidth = Line(s, 0.04);
    }
    shapes.push_back(std::move(diamond));
}

void AddBox(std::vector<Shape>& shapes, double s, Rgb fill, bool detailed) {
    if (!detailed) {
        shapes.push_back(Rect(s * 0.12, s * 0.12, s - s * 0.24, s - s * 0.24, Opaque(fill)));
        return;
    }
    Shape outer = Rect(s * 0.1, s * 0.1, s - s * 0.2, s - s * 0.2, Opaque(fill));
    outer.kind = ShapeKind::RoundedRect;
    outer.radius = s * 0.08;
    outer.line = Darker(fill, 190);
    outer.lineWidth = Line(s, 0.07);
    // Copied, not moved, because the inner frame is measured from outer. At a side of 20, outer
    // starts at 2 and is 16 wide, and the inner frame starts at 4.8 and is 10.4 wide.
    shapes.push_back(outer);
    // The planks of a crate: an inner frame.
    if (s >= 12)
        shapes.push_back(Frame(outer.x + s * 0.14, outer.y + s * 0.14, outer.width - s * 0.28,
                               outer.height - s * 0.28, Darker(fill, 150), Line(s, 0.05)));
}

void AddPlayer(std::vector<Shape>& shapes, double s, bool onGoal, bool detailed) {
    const double c = s / 2;
    if (onGoal) {
        // The goal shows as a ring around the player, within the tile
        // however small it is.
        const double width = std::max(1.0, s * 0.09);
        // Half the line lies outside the radius, so it is held to c - width / 2. At a side of 20
        // the radius is 8.4; at 2 the line is 1 wide and the radius 0.5, which just touches the
        // edge. Below a side of 1 the limit is negative, and the outer max makes it 0.
        Shape ring = Circle(c, c, std::max(0.0, std::min(s * 0.42, c - width / 2)), Colour{});
        ring.line = Opaque(TileColour::Goal);
        ring.lineWidth = width;
        shapes.push_back(ring);
    }
    const double r = s * 0.3;
    Shape player = Circle(c, c, r, Opaque(TileColour::Player));
    if (detailed) {
        player.line = Darker(TileColour::Player, 170);
        player.lineWidth = Line(s, 0.05);
    }
    shapes.push_back(player);
    if (detailed && s >= 12)
        shapes.push_back(Circle(c - r * 0.4, c - r * 0.4, r * 0.22, Colour{{255, 255, 255}, 150}));
}

// The cells of a picture: the level's tiles, or with each square of
// block × block tiles made one cell of the kind that covers most of the
// square (None where most of it is outside the level).
std::vector<Tile> CellsOf(const TileGrid& grid, const PictureLayout& layout) {
    const std::size_t block = layout.block;
    if (block == 1) return grid.Tiles();
    std::vector<Tile> cells(layout.columns * layout.rows, Tile::None);
    for (std::size_t r = 0; r < layout.rows; ++r) {
        for (std::size_t c = 0; c < layout.columns; ++c) {
            std::size_t count[TileKinds] = {};
            // Blocks in the last row and column may reach past the grid and are cut to it.
            const std::size_t rowEnd = std::min(grid.Rows(), (r + 1) * block);
            const std::size_t columnEnd = std::min(grid.Columns(), (c + 1) * block);
            for (std::size_t gr = r * block; gr < rowEnd; ++gr)
                for (std::size_t gc = c * block; gc < columnEnd; ++gc)
                    ++count[static_cast<std::size_t>(grid.At(gr, gc))];
            const std::size_t none = count[static_cast<std::size_t>(Tile::None)];
            // Starting at 1 counts on None having the value 0, so that None is never a candidate.
            // The strict comparison below leaves a tie with the kind of the lower value.
            std::size_t most = 1;
            for (std::size_t k = 2; k < TileKinds; ++k)
                if (count[k] > count[most]) most = k;
            // Counts only the tiles really in the block. In a full 3 × 3 block, 4 tiles of None
            // leave 5 inside and the cell is drawn; with 5 of None it stays empty. An even split
            // is drawn.
            const std::size_t inside = (rowEnd - r * block) * (columnEnd - c * block) - none;
            if (count[most] > 0 && inside >= none)
                cells[r * layout.columns + c] = static_cast<Tile>(most);
        }
    }
    return cells;
}

// How many cells of an area's length of units at scale, at least one.
std::size_t PixelsOf(double units, double scale) {
    const double pixels = std::floor(units * scale);
    // The cap comes before the conversion, since converting a double too large for the integer
    // type is undefined. A zero or NaN product fails the test and gives 1.
    return pixels >= 1 ? static_cast<std::size_t>(std::min(pixels, 1e9)) : 1;
}

}  // namespace

Rgb Scaled(Rgb rgb, double percent) {
    const auto scale = [percent](std::uint8_t c) {
        // Lightening can pass the top of the range: 200 at 135 percent is 270 and is held at 255.
        return static_cast<std::uint8_t>(std::min(255.0, std::round(c * percent / 100)));
    };
    return Rgb{scale(rgb.red), scale(rgb.green), scale(rgb.blue)};
}

PictureLayout LayOutPicture(std::size_t columns, std::size_t rows, const PictureArea& area) {
    PictureLayout layout;
    // Written as !(x > 0) so that NaN is turned away along with zero and negative sizes. The
    // layout returned here is the default one, which PictureOf takes as empty.
    if (columns == 0 || rows == 0 || columns * rows > MostLevelCells || !(area.width > 0) ||
        !(area.height > 0))
        return layout;
    const std::size_t across = PixelsOf(area.width, area.scale);
    const std::size_t down = PixelsOf(area.height, area.scale);
    // The smallest whole block that leaves each cell at least a pixel both ways, by division
    // rounded up. For 250 columns and 50 rows on 100 × 100 pixels, the columns need (250 + 99) /
    // 100 = 3 and the rows 1, so block is 3, giving 84 columns and 17 rows of cells.
    layout.block =
        std::max({std::size_t{1}, (columns + across - 1) / across, (rows + down - 1) / down});
    layout.columns = (columns + layout.block - 1) / layout.block;
    layout.rows = (rows + layout.block - 1) / layout.block;
    const double tile = std::min(area.width / static_cast<double>(layout.columns),
                                 area.height / static_cast<double>(layout.rows));
    // Whole sizes keep the cells even. Below 2, rounding down would lose up to almost half of the
    // picture, or all of it under 1, so the fraction stays: 100 / 84 is kept as about 1.19.
    layout.tile = tile >= 2 ? std::floor(tile) : tile;
    // Centres the picture in what the cells leave free, starting on a whole unit.
    layout.left = std::round(area.left +
                             (area.width - layout.tile * static_cast<double>(layout.columns)) / 2);
    layout.top =
        std::round(area.top + (area.height - layout.tile * static_cast<double>(layout.rows)) / 2);
    layout.detailed = layout.tile >= DetailedTile;
    return layout;
}

std::vector<Shape> TileShapes(Tile tile, double side, bool detailed) {
    std::vector<Shape> shapes;
    // Walls and unknown tiles cover the whole square themselves, so they return before the floor
    // is added; None has no shapes at all.
    switch (tile) {
        case Tile::None:
            return shapes;
        case Tile::Wall:
            AddWall(shapes, side, detailed);
            return shapes;
        case Tile::Unknown:
            AddUnknown(shapes, side, detailed);
            return shapes;
        default:
            break;
    }
    // Goals, boxes and players stand on floor.
    shapes.push_back(Rect(0, 0, side, side, Opaque(TileColour::Floor)));
    switch (tile) {
        case Tile::Goal:
            AddGoal(shapes, side, detailed);
            break;
        case Tile::Box:
            AddBox(shapes, side, TileColour::Box, detailed);
            break;
        case Tile::BoxOnGoal:
            AddBox(shapes, side, TileColour::BoxOnGoal, detailed);
            break;
        case Tile::Player:
            AddPlayer(shapes, side, false, detailed);
            break;
        case Tile::PlayerOnGoal:
            AddPlayer(shapes, side, true, detailed);
            break;
        default:
            break;
    }
    return shapes;
}

std::size_t LevelPicture::DrawnCells() const {
    return static_cast<std::size_t>(
        std::count_if(cells.begin(), cells.end(), [](Tile t) { return t != Tile::None; }));
}

LevelPicture PictureOf(const std::vector<std::string_view>& rows, std::size_t columns,
                       const PictureArea& area) {
    LevelPicture picture;
    picture.layout = LayOutPicture(columns, rows.size(), area);
    if (picture.layout.Empty()) return picture;
    // Made only after the layout is accepted, so an oversized level never gets a grid. The cells
    // are copied out of the temporary grid and do not refer to the rows' text.
    picture.cells = CellsOf(TileGrid(rows, columns), picture.layout);
    for (std::size_t kind = 0; kind < TileKinds; ++kind)
        picture.shapes[kind] =
            TileShapes(static_cast<Tile>(kind), picture.layout.tile, picture.layout.detailed);
    return picture;
}

}  // namespace caisson
