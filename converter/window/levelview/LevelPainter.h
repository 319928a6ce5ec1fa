#pragma once
// Draws a level's rows as a picture, with vector shapes only, so that it is
// sharp at any size and scale factor. Each character is the square that
// caisson/squares.h names; floor outside the walls is left blank, and a
// character the game does not know is an unknown tile: magenta with a
// question mark.
//
// Columns are bytes: a row's n-th byte is drawn in column n.

#include <QColor>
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

// Paints rows (columns wide: the longest row) centred in target, as large as
// fits. The painter's state is restored afterwards. A level of more than four
// million cells is left undrawn.
void PaintLevel(QPainter& painter, const QRectF& target, const LevelRows& rows,
                std::size_t columns);

}  // namespace levelview
