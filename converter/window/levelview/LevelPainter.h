#pragma once
// Draws a level's rows as a picture, with vector shapes only, so that it is
// sharp at any size and scale factor. Standard notation:
//
//   #            wall
//   blank - _    floor (left blank outside the walls)
//   .            goal
//   $  *         box, box on a goal
//   @  +         player, player on a goal
//   anything else  an unknown tile: magenta with a question mark
//
// Columns are bytes: a row's n-th byte is drawn in column n.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <string_view>
#include <vector>

namespace levelview {

using LevelRows = std::vector<std::string_view>;

// The main colour of each tile kind: what fills a tile's centre (for the
// unknown tile, its background).
namespace TileColour {
inline const QColor Wall{0x4f, 0x5d, 0x75};
inline const QColor Floor{0xec, 0xe6, 0xd6};
inline const QColor Goal{0xd9, 0x46, 0x5f};
inline const QColor Box{0xc8, 0x89, 0x3b};
inline const QColor BoxOnGoal{0x3f, 0xa3, 0x4d};
inline const QColor Player{0x2d, 0x6c, 0xdf};
inline const QColor Unknown{0xff, 0x00, 0xff};
}  // namespace TileColour

// The side of one tile, in logical pixels, for the level to fit area: a
// whole number when it is 2 or more, so that tiles meet on pixel edges.
qreal TileSize(QSizeF area, std::size_t columns, std::size_t rows);

// How many tiles of a level (columns × rows) one painted cell stands for
// across and down, so that a picture pixels large paints no more cells than
// it has pixels: 1 while every tile has a pixel of its own.
std::size_t CellBlock(QSizeF pixels, std::size_t columns, std::size_t rows);

// Paints rows (columns wide: the longest row) centred in target, as large as
// fits. Where the level has more tiles than target has device pixels, each
// painted cell stands for a square block of tiles (see CellBlock) and shows
// the kind that covers most of it. Returns how many cells were painted. The
// painter's state is restored afterwards. A level of more than four million
// tiles is left undrawn.
std::size_t PaintLevel(QPainter& painter, const QRectF& target, const LevelRows& rows,
                       std::size_t columns);

// The level painted into a transparent picture of size (logical pixels) at
// scale device pixels per pixel. Touches nothing shared, so that large
// levels can be painted away from the window's thread.
QImage LevelPicture(const LevelRows& rows, std::size_t columns, QSize size, qreal scale);

}  // namespace levelview
