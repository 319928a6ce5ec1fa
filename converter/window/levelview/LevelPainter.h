#pragma once
// Draws a level's rows as a picture, with vector shapes only, so that it is
// sharp at any size and scale factor. Where each cell goes and what shapes
// it shows are the core's picture (caisson/picture.h); this only draws them
// with QPainter.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <string_view>
#include <vector>

#include "caisson/palette.h"
#include "caisson/picture.h"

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

// Paints rows (columns wide: the longest row) centred in target, as large as
// fits, laid out by caisson::PictureOf at the painter's device pixel ratio.
// Returns how many cells were painted. The painter's state is restored
// afterwards.
std::size_t PaintLevel(QPainter& painter, const QRectF& target, const LevelRows& rows,
                       std::size_t columns);

// The level painted into a transparent picture of size (logical pixels) at
// scale device pixels per pixel. Touches nothing shared, so that large
// levels can be painted away from the window's thread.
QImage LevelPicture(const LevelRows& rows, std::size_t columns, QSize size, qreal scale);

}  // namespace levelview
