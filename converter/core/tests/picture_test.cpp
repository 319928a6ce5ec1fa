// A level's picture: where its cells go in an area, which tile each cell
// shows when it stands for a block of tiles, and the shapes of each tile.

#include "caisson/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace caisson {
namespace {

// Checks the picture of a level at three depths: LayOutPicture's cell grid for a given area, the
// tile kind PictureOf puts in each cell, and the shapes TileShapes returns for one tile. A picture
// carries its layout with it, so the PictureOf tests first pin the block size and then read cells
// by row and column of that grid. Tables of cases hold exact expected numbers, while two sweeps
// over many sizes check rules that hold for each result. Small helpers turn cells and shapes into
// strings of letters, so that a whole picture or tile compares in one line.
struct LayoutCase {
    const char* what;
    std::size_t columns, rows;
    // Left, top, width and height, then the scale: device pixels per unit of the area.
    PictureArea area;
    // A cell stands for block × block tiles, and a last cell that is only partly covered still
    // counts: 129 columns in blocks of 2 give 65 cells.
    std::size_t block, cellColumns, cellRows;
    // The side of a cell, not of a level tile once block is above 1, then the picture's top left
    // corner in the area's own coordinates.
    double tile, left, top;
    bool detailed;
};

// The side is the smaller of width / columns and height / rows, rounded down from 2 up, and the
// leftover is halved and rounded. "centred across": 100 / 7 gives 14, the cells take 98 × 70, so
// left is 3 + 1 and top 5 + 5. "largest level": 96 units at scale 2 are 192 device pixels, 2048 /
// 192 needs blocks of 11, which makes 187 cells a side.
TEST(PictureLayout, SizeOriginBlockAndDetail) {
    // clang-format off
    const LayoutCase cases[] = {
        {"exact fit",              10, 4,   {0, 0, 160, 64, 1},    1, 10, 4,   16, 0, 0, true},
        {"centred across",         7, 5,    {3, 5, 100, 80, 1},    1, 7, 5,    14, 4, 10, true},
        {"centred down",           4, 2,    {0, 0, 40, 40, 1},     1, 4, 2,    10, 0, 10, true},
        {"whole tile, rounded",    3, 3,    {0, 0, 10, 31, 1},     1, 3, 3,    3, 1, 11, false},
        {"half a pixel rounded",   3, 3,    {0.25, 0, 10, 9, 1},   1, 3, 3,    3, 1, 0, false},
        {"8 is detailed",          10, 1,   {0, 0, 80, 80, 1},     1, 10, 1,   8, 0, 36, true},
        {"7 is not",               10, 1,   {0, 0, 79, 80, 1},     1, 10, 1,   7, 5, 37, false},
        {"below 2 stays fraction", 100, 1,  {0, 0, 150, 10, 1},    1, 100, 1,  1.5, 0, 4, false},
        {"a pixel per tile",       128, 96, {0, 0, 128, 96, 1},    1, 128, 96, 1, 0, 0, false},
        {"blocks of 2",            129, 96, {0, 0, 128, 96, 1},    2, 65, 48,  128.0 / 65, 0, 1, false},
        {"scale 2 halves blocks",  129, 96, {0, 0, 128, 96, 2},    1, 129, 96, 128.0 / 129, 0, 0, false},
        {"long and thin",          4000, 10, {0, 0, 128, 96, 1},   32, 125, 1, 1.024, 0, 47, false},
        {"largest level",          2048, 2048, {0, 0, 128, 96, 2}, 11, 187, 187, 96.0 / 187, 16, 0, false},
    };
    // clang-format on
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        const PictureLayout layout = LayOutPicture(c.columns, c.rows, c.area);
        EXPECT_EQ(layout.block, c.block);
        EXPECT_EQ(layout.columns, c.cellColumns);
        EXPECT_EQ(layout.rows, c.cellRows);
        // Sides such as 128 / 65 have no exact binary value, so these compare within a few units
        // in the last place.
        EXPECT_DOUBLE_EQ(layout.tile, c.tile);
        EXPECT_DOUBLE_EQ(layout.left, c.left);
        EXPECT_DOUBLE_EQ(layout.top, c.top);
        EXPECT_EQ(layout.detailed, c.detailed);
    }
}

// No columns, no rows, a zero width and a negative height each give an empty layout rather than a
// division by zero or a negative side.
TEST(PictureLayout, NothingToDraw) {
    EXPECT_TRUE(LayOutPicture(0, 5, {0, 0, 100, 100, 1}).Empty());
    EXPECT_TRUE(LayOutPicture(5, 0, {0, 0, 100, 100, 1}).Empty());
    EXPECT_TRUE(LayOutPicture(5, 5, {0, 0, 0, 100, 1}).Empty());
    EXPECT_TRUE(LayOutPicture(5, 5, {0, 0, 100, -1, 1}).Empty());
    // These two lines pin the size limit from both sides: 2048 × 2048 tiles still give cells, one
    // column more gives none.
    EXPECT_FALSE(LayOutPicture(2048, 2048, {0, 0, 100, 100, 1}).Empty());
    EXPECT_TRUE(LayOutPicture(2049, 2048, {0, 0, 100, 100, 1}).Empty());
}

// Over many levels and areas: the cells lie within the area, centred to
// the pixel, meet on whole pixels when they are 2 or more large, and are no
// more than the area's device pixels.
TEST(PictureLayout, WithinTheAreaOnWholePixels) {
    for (const double scale : {1.0, 1.5, 2.0}) {
        for (std::size_t columns : {1, 3, 7, 20, 64, 300, 1999}) {
            for (std::size_t rows : {1, 2, 9, 50, 700}) {
                for (double width = 5; width < 700; width += 37) {
                    for (double height : {4.0, 33.0, 96.0, 250.0}) {
                        // An origin away from 0, 0 makes a layout that forgets to add it fail the
                        // checks below.
                        const PictureArea area{10, 20, width, height, scale};
                        const PictureLayout l = LayOutPicture(columns, rows, area);
                        SCOPED_TRACE(::testing::Message()
                                     << columns << " x " << rows << " in " << width << " x "
                                     << height << " at " << scale);
                        // The largest level here, 1999 × 700, is well under the size limit, so
                        // each combination must give cells.
                        ASSERT_FALSE(l.Empty());
                        // The index one past the last cell gives the picture's right edge, and
                        // likewise its bottom edge below.
                        const double right = l.CellLeft(l.columns);
                        const double bottom = l.CellTop(l.rows);
                        // Rounding the origin can move the picture by half a unit, so each edge
                        // may pass the area by that much: 9 units of cells in 10 leave a margin of
                        // 0.5, which rounds to 1 and puts the right edge at 10.
                        EXPECT_GE(l.left, area.left - 0.5);
                        EXPECT_GE(l.top, area.top - 0.5);
                        EXPECT_LE(right, area.left + width + 0.5);
                        EXPECT_LE(bottom, area.top + height + 0.5);
                        // Centred: the margins differ by at most a pixel.
                        EXPECT_LE(std::abs((l.left - area.left) - (area.left + width - right)),
                                  1.0);
                        // A free space of 1 is split into 0.5 and 0.5, and rounding makes that 1
                        // and 0: the largest difference allowed.
                        EXPECT_LE(std::abs((l.top - area.top) - (area.top + height - bottom)), 1.0);
                        EXPECT_EQ(l.left, std::round(l.left));
                        EXPECT_EQ(l.top, std::round(l.top));
                        // Below 2 the side may be a fraction, such as 1.5, because rounding it
                        // down would lose much of the picture's size.
                        if (l.tile >= 2) {
                            EXPECT_EQ(l.tile, std::floor(l.tile));
                        }
                        EXPECT_EQ(l.detailed, l.tile >= DetailedTile);
                        EXPECT_LE(l.columns, std::max(1.0, std::floor(width * scale)));
                        EXPECT_LE(l.rows, std::max(1.0, std::floor(height * scale)));
                        // No larger block than needed.
                        if (l.block > 1) {
                            // Dividing with block - 2 added rounds up, so this counts the cells
                            // that blocks one smaller would need. 1999 columns in 671 pixels take
                            // blocks of 3, and blocks of 2 would need (1999 + 1) / 2 = 1000 cells,
                            // too many. One direction being too long is enough. A block of 1 is
                            // kept out because the divisor would be 0.
                            EXPECT_TRUE((columns + l.block - 2) / (l.block - 1) >
                                            static_cast<std::size_t>(std::floor(width * scale)) ||
                                        (rows + l.block - 2) / (l.block - 1) >
                                            static_cast<std::size_t>(std::floor(height * scale)));
                        }
                    }
                }
            }
        }
    }
}

// The views point into the strings of rows, which must outlive them and stay unchanged while they
// are in use.
std::vector<std::string_view> Views(const std::vector<std::string>& rows) {
    return {rows.begin(), rows.end()};
}

// One letter per cell, looked up by the numeric value of Tile, so the letters must stay in the
// order of that enum. A bar closes each row, which keeps grids of different widths from giving the
// same string.
std::string Kinds(const LevelPicture& picture) {
    std::string kinds;
    for (std::size_t r = 0; r < picture.layout.rows; ++r) {
        for (std::size_t c = 0; c < picture.layout.columns; ++c)
            kinds += ".FWgbBpPu"[static_cast<int>(picture.At(r, c))];
        kinds += '|';
    }
    return kinds;
}

// Small enough: a cell per tile, floor outside the walls left out.
TEST(LevelPictureOf, CellPerTile) {
    const std::vector<std::string> rows{"  ####", "###  #", "#.$@x#", "######", "#"};
    const LevelPicture picture = PictureOf(Views(rows), 6, {0, 0, 60, 50, 1});
    EXPECT_EQ(picture.layout.block, 1u);
    EXPECT_EQ(Kinds(picture), "..WWWW|WWWFFW|WgbpuW|WWWWWW|W.....|");
    // Cells that are not None, row by row: 4 + 6 + 6 + 6 + 1.
    EXPECT_EQ(picture.DrawnCells(), 23u);
    // 60 / 6 and 50 / 5 both give a side of 10, large enough for the detailed wall with its bevel.
    EXPECT_EQ(picture.shapes[static_cast<int>(Tile::Wall)].size(), 5u);
    EXPECT_TRUE(picture.shapes[static_cast<int>(Tile::None)].empty());
}

// A level of 1000 × 600 in 100 × 100: each cell stands for 10 × 10 tiles
// and shows the kind that covers most of them: walls on the left, goals on
// the right, and nothing where most of the block is past the rows' ends.
TEST(LevelPictureOf, BlocksOfALargeLevel) {
    std::vector<std::string> rows(600, std::string(500, '#') + std::string(500, '.'));
    // Cutting the lower rows inside a block, five columns in and then four, puts one block exactly
    // on the tie and those below it just under.
    for (std::size_t r = 300; r < 600; ++r) rows[r].resize(r < 310 ? 955 : 954);
    const LevelPicture picture = PictureOf(Views(rows), 1000, {0, 0, 100, 100, 1});
    EXPECT_EQ(picture.layout.block, 10u);
    ASSERT_EQ(picture.layout.columns, 100u);
    ASSERT_EQ(picture.layout.rows, 60u);
    EXPECT_EQ(picture.layout.tile, 1);
    EXPECT_EQ(picture.layout.top, 20);
    EXPECT_EQ(picture.At(0, 0), Tile::Wall);
    // Cell 49 covers columns 490 to 499 and cell 50 starts at 500, so the change from walls to
    // goals falls exactly between two cells.
    EXPECT_EQ(picture.At(59, 49), Tile::Wall);
    EXPECT_EQ(picture.At(0, 50), Tile::Goal);
    EXPECT_EQ(picture.At(29, 99), Tile::Goal);
    // Rows 300 to 309 end at 955: in the block of columns 950 to 959, half
    // the tiles are goals and half past the end; below, 40 of 100 are
    // goals: more of it is outside.
    EXPECT_EQ(picture.At(30, 95), Tile::Goal);
    // At 50 against 50 the cell above still shows the goal, so a tie goes to the tiles; at 40
    // against 60 the outside wins.
    EXPECT_EQ(picture.At(31, 95), Tile::None);
    EXPECT_EQ(picture.At(59, 94), Tile::Goal);
    EXPECT_EQ(picture.At(59, 96), Tile::None);
    // Rows 0 to 29 are full, row 30 has cells 0 to 95, and each of the 29 rows below has cells 0
    // to 94.
    EXPECT_EQ(picture.DrawnCells(), 100u * 30 + 96 + 95 * 29);
}

// One row over the limit here, where the layout test has one column over. The picture must come
// back with no cells at all, and counting them must still work.
TEST(LevelPictureOf, TooLargeIsNotDrawn) {
    const std::vector<std::string> rows(2049, std::string(2048, '#'));
    const LevelPicture picture = PictureOf(Views(rows), 2048, {0, 0, 100, 100, 1});
    EXPECT_TRUE(picture.layout.Empty());
    EXPECT_TRUE(picture.cells.empty());
    EXPECT_EQ(picture.DrawnCells(), 0u);
}

// Indexed by the numeric value of ShapeKind, so the letters must follow the order of that enum.
std::string KindsOf(const std::vector<Shape>& shapes) {
    std::string kinds;
    for (const Shape& s : shapes) kinds += "RrEGL"[static_cast<int>(s.kind)];
    return kinds;
}

// The channels are compared even when alpha is 0, so an invisible colour matches only if its red,
// green and blue agree too.
bool Same(Colour a, Colour b) {
    return a.alpha == b.alpha && a.rgb.red == b.rgb.red && a.rgb.green == b.rgb.green &&
           a.rgb.blue == b.rgb.blue;
}

constexpr Colour kNone{};
Colour Solid(Rgb rgb) {
    return Opaque(rgb);
}

// Each tile's shapes, in drawing order (R rect, r rounded rect, E ellipse,
// G polygon, L polyline), with the fill and the line of one of them.
TEST(TileShapesOf, ShapesOfEachTile) {
    struct Case {
        const char* what;
        Tile tile;
        // Side 6 goes with the plain shapes and 32 with the detailed ones; 11 is detailed but
        // still too small for the box's third shape.
        double side;
        bool detailed;
        const char* kinds;
        std::size_t shown;  // which shape's colours are checked
        Colour fill, line;
        double lineWidth;
    };
    const Colour white{{255, 255, 255}, 255};
    // clang-format off
    const Case cases[] = {
        {"none",              Tile::None,         32, true,  "",      0, {}, {}, 0},
        {"floor",             Tile::Floor,        32, true,  "R",     0, Solid(TileColour::Floor), kNone, 0},
        {"wall, plain",       Tile::Wall,         6,  false, "R",     0, Solid(TileColour::Wall), kNone, 0},
        {"wall, bevel light", Tile::Wall,         32, true,  "RRRRR", 1, Solid({107, 126, 158}), kNone, 0},
        {"wall, bevel dark",  Tile::Wall,         32, true,  "RRRRR", 4, Solid({54, 64, 81}), kNone, 0},
        {"goal, plain",       Tile::Goal,         6,  false, "RG",    1, Solid(TileColour::Goal), kNone, 0},
        {"goal",              Tile::Goal,         32, true,  "RG",    1, Solid(TileColour::Goal), Solid({155, 50, 68}), 1},
        {"box, plain",        Tile::Box,          6,  false, "RR",    1, Solid(TileColour::Box), kNone, 0},
        {"box, no planks",    Tile::Box,          11, true,  "Rr",    1, Solid(TileColour::Box), Solid({105, 72, 31}), 1},
        {"box",               Tile::Box,          32, true,  "RrR",   2, kNone, Solid({133, 91, 39}), 2},
        {"box on goal",       Tile::BoxOnGoal,    32, true,  "RrR",   1, Solid(TileColour::BoxOnGoal), Solid({33, 86, 41}), 2},
        {"player, plain",     Tile::Player,       6,  false, "RE",    1, Solid(TileColour::Player), kNone, 0},
        {"player",            Tile::Player,       32, true,  "REE",   2, Colour{{255, 255, 255}, 150}, kNone, 0},
        {"player on goal",    Tile::PlayerOnGoal, 32, true,  "REEE",  1, kNone, Solid(TileColour::Goal), 2.88},
        {"unknown, plain",    Tile::Unknown,      6,  false, "R",     0, Solid(TileColour::Unknown), kNone, 0},
        {"unknown mark",      Tile::Unknown,      32, true,  "RLER",  1, kNone, white, 3.52},
        {"unknown border",    Tile::Unknown,      32, true,  "RLER",  3, kNone, Solid({128, 0, 128}), 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Shape> shapes = TileShapes(c.tile, c.side, c.detailed);
        EXPECT_EQ(KindsOf(shapes), c.kinds);
        // An empty tile has no shape to index, and the kinds compared above have already settled
        // it.
        if (shapes.empty()) continue;
        const Shape& s = shapes[c.shown];
        EXPECT_TRUE(Same(s.fill, c.fill));
        EXPECT_TRUE(Same(s.line, c.line));
        EXPECT_DOUBLE_EQ(s.lineWidth, c.lineWidth);
    }
}

// The size check must come first, as the loop indexes both lists by the length of one. A failed
// ASSERT leaves only this helper, and the calling test goes on.
void ExpectNear(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << i;
}

TEST(TileShapesOf, WhereTheyAre) {
    // The wall's bevel: 3 pixels of 32 along each edge.
    const std::vector<Shape> wall = TileShapes(Tile::Wall, 32, true);
    // As x, y, width and height: the whole tile, then the top, left, bottom and right edges. The
    // last two start at 32 - 3 = 29.
    const double bevel[][4] = {
        {0, 0, 32, 32}, {0, 0, 32, 3}, {0, 0, 3, 32}, {0, 29, 32, 3}, {29, 0, 3, 32}};
    for (std::size_t i = 0; i < wall.size(); ++i)
        EXPECT_EQ((std::vector<double>{wall[i].x, wall[i].y, wall[i].width, wall[i].height}),
                  (std::vector<double>(bevel[i], bevel[i] + 4)));
    // The goal: a diamond around the centre.
    const std::vector<Shape> goal = TileShapes(Tile::Goal, 20, true);
    ASSERT_EQ(goal[1].points.size(), 4u);
    // Pairs of x and y, starting at the top point and going round by the right. Each point lies 4
    // from the centre at 10, 10, a fifth of the side.
    const std::vector<double> diamond{10, 6, 14, 10, 10, 14, 6, 10};
    std::vector<double> got;
    for (Point p : goal[1].points) got.insert(got.end(), {p.x, p.y});
    ExpectNear(got, diamond);
    // The box: a rounded square inset by a tenth, the planks inside it.
    const std::vector<Shape> box = TileShapes(Tile::Box, 20, true);
    ExpectNear(
        (std::vector<double>{box[1].x, box[1].y, box[1].width, box[1].height, box[1].radius}),
        (std::vector<double>{2, 2, 16, 16, 1.6}));
    // Centred like the box: 4.8 + 10.4 = 15.2 leaves 4.8 on the far side as well.
    ExpectNear((std::vector<double>{box[2].x, box[2].y, box[2].width, box[2].height}),
               (std::vector<double>{4.8, 4.8, 10.4, 10.4}));
    // The player: a circle in the middle, its highlight up and to the left.
    const std::vector<Shape> player = TileShapes(Tile::PlayerOnGoal, 20, true);
    // For an ellipse x and y are the centre and width is the radius across, so this ring runs from
    // 1.6 to 18.4, around the player of radius 6 checked next.
    ExpectNear((std::vector<double>{player[1].x, player[1].y, player[1].width}),
               (std::vector<double>{10, 10, 8.4}));
    ExpectNear((std::vector<double>{player[2].x, player[2].y, player[2].width}),
               (std::vector<double>{10, 10, 6}));
    // The highlight's centre is 2.4 up and 2.4 left of the player's, about 3.4 away; with its
    // radius of 1.32 it stays inside the radius of 6.
    EXPECT_DOUBLE_EQ(player[3].x, 7.6);
    EXPECT_DOUBLE_EQ(player[3].y, 7.6);
    EXPECT_DOUBLE_EQ(player[3].width, 1.32);
    // The question mark keeps out of the tile's left and right quarters
    // and ends above its dot.
    const std::vector<Shape> unknown = TileShapes(Tile::Unknown, 40, true);
    const std::vector<Point>& hook = unknown[1].points;
    // Enough points to draw a curve with straight pieces, and the calls to front, back and
    // min_element below need at least one.
    ASSERT_GE(hook.size(), 10u);
    for (Point p : hook) {
        EXPECT_GE(p.x - unknown[1].lineWidth / 2, 10);
        EXPECT_LE(p.x + unknown[1].lineWidth / 2, 30);
    }
    EXPECT_DOUBLE_EQ(hook.front().x, 13.2);
    EXPECT_DOUBLE_EQ(hook.back().x, 20);
    EXPECT_DOUBLE_EQ(hook.back().y, 24.8);
    // y grows downwards, so the smallest y is the top of the hook.
    const double top =
        std::min_element(hook.begin(), hook.end(), [](Point a, Point b) { return a.y < b.y; })->y;
    // The tolerance is wide because the hook is made of straight pieces, and none of its points
    // has to fall on the curve's highest spot.
    EXPECT_NEAR(top, 7.2, 0.05);
    EXPECT_DOUBLE_EQ(unknown[2].y, 31.6);
}

// Whatever the size, a tile's shapes, lines included, stay within it, so
// that cells drawn in any order look the same.
TEST(TileShapesOf, WithinTheTile) {
    for (std::size_t kind = 0; kind < TileKinds; ++kind) {
        // Steps of 0.5 are exact in binary, so the loop does reach 96.
        for (double side = 1; side <= 96; side += 0.5) {
            for (const bool detailed : {false, true}) {
                // Detailed shapes are asked for only at the sides where a layout sets detailed.
                if (detailed && side < DetailedTile) continue;
                for (const Shape& s : TileShapes(static_cast<Tile>(kind), side, detailed)) {
                    SCOPED_TRACE(::testing::Message() << "kind " << kind << ", side " << side);
                    // A line is centred on its path, so half its width lies outside. A line with
                    // alpha 0 paints nothing and adds nothing, whatever its width.
                    const double half = s.line.alpha ? s.lineWidth / 2 : 0;
                    double left = s.x, top = s.y, right = s.x + s.width, bottom = s.y + s.height;
                    // Only left and top change: x + width is already the right edge when x is the
                    // centre and width the radius.
                    if (s.kind == ShapeKind::Ellipse) {
                        left = s.x - s.width;
                        top = s.y - s.height;
                    }
                    if (!s.points.empty()) {
                        // Starting with the edges swapped lets the first point set all four, so
                        // the box closes around the points alone.
                        left = top = side;
                        right = bottom = 0;
                        for (Point p : s.points) {
                            left = std::min(left, p.x);
                            top = std::min(top, p.y);
                            right = std::max(right, p.x);
                            bottom = std::max(bottom, p.y);
                        }
                    }
                    // A shape with neither fill nor line would be drawn for nothing.
                    EXPECT_TRUE(s.fill.alpha || s.line.alpha);
                    EXPECT_GE(left - half, 0);
                    EXPECT_GE(top - half, 0);
                    EXPECT_LE(right + half, side);
                    EXPECT_LE(bottom + half, side);
                }
            }
        }
    }
}

}  // namespace
}  // namespace caisson
