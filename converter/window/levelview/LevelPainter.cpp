#include "LevelPainter.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace levelview {

namespace {

using caisson::Tile;

QColor Darker(const QColor& colour, int factor = 160) {
    return colour.darker(factor);
}

// A line width that grows with the tile, at least one pixel.
qreal Line(qreal tile, qreal fraction) {
    return std::max<qreal>(1.0, std::round(tile * fraction));
}

void PaintWall(QPainter& p, const QRectF& cell, bool detailed) {
    p.fillRect(cell, TileColour::Wall);
    if (!detailed) return;
    // A bevel: light top and left edges, dark bottom and right ones.
    const qreal w = Line(cell.width(), 0.09);
    p.fillRect(QRectF(cell.left(), cell.top(), cell.width(), w), TileColour::Wall.lighter(135));
    p.fillRect(QRectF(cell.left(), cell.top(), w, cell.height()), TileColour::Wall.lighter(135));
    p.fillRect(QRectF(cell.left(), cell.bottom() - w, cell.width(), w),
               Darker(TileColour::Wall, 145));
    p.fillRect(QRectF(cell.right() - w, cell.top(), w, cell.height()),
               Darker(TileColour::Wall, 145));
}

void PaintGoal(QPainter& p, const QRectF& cell, bool detailed) {
    const QPointF centre = cell.center();
    const qreal r = cell.width() * (detailed ? 0.2 : 0.3);
    p.setPen(detailed ? QPen(Darker(TileColour::Goal, 140), Line(cell.width(), 0.04)) : Qt::NoPen);
    p.setBrush(TileColour::Goal);
    // A diamond, so that it reads apart from the round player.
    QPolygonF diamond;
    diamond << QPointF(centre.x(), centre.y() - r) << QPointF(centre.x() + r, centre.y())
            << QPointF(centre.x(), centre.y() + r) << QPointF(centre.x() - r, centre.y());
    p.drawPolygon(diamond);
}

void PaintBox(QPainter& p, const QRectF& cell, const QColor& fill, bool detailed) {
    if (!detailed) {
        p.fillRect(cell.adjusted(cell.width() * 0.12, cell.height() * 0.12, -cell.width() * 0.12,
                                 -cell.height() * 0.12),
                   fill);
        return;
    }
    const qreal s = cell.width();
    const qreal line = Line(s, 0.07);
    const QRectF outer = cell.adjusted(s * 0.1, s * 0.1, -s * 0.1, -s * 0.1);
    p.setPen(QPen(Darker(fill, 190), line));
    p.setBrush(fill);
    p.drawRoundedRect(outer, s * 0.08, s * 0.08);
    // The planks of a crate: an inner frame.
    if (s >= 12) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Darker(fill, 150), Line(s, 0.05)));
        p.drawRect(outer.adjusted(s * 0.14, s * 0.14, -s * 0.14, -s * 0.14));
    }
}

void PaintPlayer(QPainter& p, const QRectF& cell, bool onGoal, bool detailed) {
    const qreal s = cell.width();
    const QPointF centre = cell.center();
    if (onGoal) {
        // The goal shows as a ring around the player.
        p.setPen(QPen(TileColour::Goal, std::max<qreal>(1.0, s * 0.09)));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, s * 0.42, s * 0.42);
    }
    const qreal r = s * 0.3;
    p.setPen(detailed ? QPen(Darker(TileColour::Player, 170), Line(s, 0.05)) : Qt::NoPen);
    p.setBrush(TileColour::Player);
    p.drawEllipse(centre, r, r);
    if (detailed && s >= 12) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawEllipse(QPointF(centre.x() - r * 0.4, centre.y() - r * 0.4), r * 0.22, r * 0.22);
    }
}

// Magenta with a white question mark; the mark leaves the tile's left and
// right quarters free.
void PaintUnknown(QPainter& p, const QRectF& cell, bool detailed) {
    p.fillRect(cell, TileColour::Unknown);
    if (!detailed) return;
    const qreal s = cell.width();
    const QPointF o = cell.topLeft();
    QPainterPath hook;
    hook.moveTo(o + QPointF(0.33 * s, 0.36 * s));
    hook.arcTo(QRectF(o + QPointF(0.33 * s, 0.18 * s), QSizeF(0.34 * s, 0.3 * s)), 180, -240);
    hook.quadTo(o + QPointF(0.5 * s, 0.52 * s), o + QPointF(0.5 * s, 0.62 * s));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, std::max<qreal>(1.0, s * 0.11), Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(o + QPointF(0.5 * s, 0.79 * s), s * 0.075, s * 0.075);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Darker(TileColour::Unknown, 200), Line(s, 0.05)));
    const qreal half = Line(s, 0.05) / 2;
    p.drawRect(cell.adjusted(half, half, -half, -half));
}

}  // namespace

qreal TileSize(QSizeF area, std::size_t columns, std::size_t rows) {
    if (columns == 0 || rows == 0) return 0;
    const qreal tile = std::min(area.width() / static_cast<qreal>(columns),
                                area.height() / static_cast<qreal>(rows));
    return tile >= 2 ? std::floor(tile) : tile;
}

void PaintLevel(QPainter& painter, const QRectF& target, const LevelRows& rows,
                std::size_t columns) {
    const qreal tile = TileSize(target.size(), columns, rows.size());
    // A level of millions of cells is no level; it is not drawn.
    if (tile <= 0 || columns * rows.size() > caisson::MostLevelCells) return;
    const caisson::TileGrid grid(rows, columns);
    // Centred, on whole pixels.
    const QPointF origin(
        std::round(target.left() + (target.width() - tile * static_cast<qreal>(columns)) / 2),
        std::round(target.top() + (target.height() - tile * static_cast<qreal>(rows.size())) / 2));
    const bool detailed = tile >= 8;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, detailed);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            const Tile t = grid.At(r, c);
            if (t == Tile::None) continue;
            const QRectF cell(origin.x() + static_cast<qreal>(c) * tile,
                              origin.y() + static_cast<qreal>(r) * tile, tile, tile);
            if (t == Tile::Wall) {
                PaintWall(painter, cell, detailed);
                continue;
            }
            if (t == Tile::Unknown) {
                PaintUnknown(painter, cell, detailed);
                continue;
            }
            painter.fillRect(cell, TileColour::Floor);
            switch (t) {
                case Tile::Goal:
                    PaintGoal(painter, cell, detailed);
                    break;
                case Tile::Box:
                    PaintBox(painter, cell, TileColour::Box, detailed);
                    break;
                case Tile::BoxOnGoal:
                    PaintBox(painter, cell, TileColour::BoxOnGoal, detailed);
                    break;
                case Tile::Player:
                    PaintPlayer(painter, cell, false, detailed);
                    break;
                case Tile::PlayerOnGoal:
                    PaintPlayer(painter, cell, true, detailed);
                    break;
                default:
                    break;
            }
        }
    }
    painter.restore();
}

}  // namespace levelview
