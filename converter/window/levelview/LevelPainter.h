#pragma once
// Draws a level's rows as a picture, with vector shapes only, so that it is
// sharp at any size and scale factor. The tiles (the squares of
// caisson/squares.h), what lies outside the level and the colours are the
// core's palette (caisson/palette.h); a character the game does not know is
// an unknown tile: magenta with a question mark.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <string_view>
#include <vector>

#include "caisson/palette.h"

namespace levelview {

using LevelRows = std::vector<std::string_view>;

// The palette's colours of each tile kind.
namespace TileColour {
inline QColor ToQColor(caisson::Rgb rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}
inline const QColor Wall = ToQColor(caisson::TileColour::Wall);
inline const QColor Floor = ToQColor(caisson::TileColour::Floor);
inline const QColor Goal = ToQColor(caisson::TileColour::Goal);
inline const QColor Box = ToQColor(caisson::TileColour::Box);
inline const QColor BoxOnGoal = ToQColor(caisson::TileColour::BoxOnGoal);
inline const QColor Player = ToQColor(caisson::TileColour::Player);
inline const QColor Unknown = ToQColor(caisson::TileColour::Unknown);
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
