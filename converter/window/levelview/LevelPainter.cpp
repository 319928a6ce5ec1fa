#include "LevelPainter.h"

#include <QImage>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace levelview {

namespace {

using caisson::Tile;

// The cells a picture paints: the level's tiles, or with each square of
// block × block tiles made one cell of the kind that covers most of the
// square (None where most of it is outside the level).
class Cells {
  public:
    Cells(const caisson::TileGrid& grid, std::size_t block)
        : grid_(grid),
          block_(block),
          columns_((grid.Columns() + block - 1) / block),
          rows_((grid.Rows() + block - 1) / block) {
        if (block_ == 1) return;
        reduced_.assign(columns_ * rows_, Tile::None);
        for (std::size_t r = 0; r < rows_; ++r) {
            for (std::size_t c = 0; c < columns_; ++c) {
                std::size_t count[caisson::TileKinds] = {};
                const std::size_t rowEnd = std::min(grid.Rows(), (r + 1) * block);
                const std::size_t columnEnd = std::min(grid.Columns(), (c + 1) * block);
                for (std::size_t gr = r * block; gr < rowEnd; ++gr)
                    for (std::size_t gc = c * block; gc < columnEnd; ++gc)
                        ++count[static_cast<std::size_t>(grid.At(gr, gc))];
                const std::size_t none = count[static_cast<std::size_t>(Tile::None)];
                std::size_t most = 1;
                for (std::size_t k = 2; k < caisson::TileKinds; ++k)
                    if (count[k] > count[most]) most = k;
                const std::size_t inside = (rowEnd - r * block) * (columnEnd - c * block) - none;
                if (count[most] > 0 && inside >= none)
                    reduced_[r * columns_ + c] = static_cast<Tile>(most);
            }
        }
    }
    std::size_t Columns() const { return columns_; }
    std::size_t Rows() const { return rows_; }
    Tile At(std::size_t row, std::size_t column) const {
        return block_ == 1 ? grid_.At(row, column) : reduced_[row * columns_ + column];
    }

  private:
    const caisson::TileGrid& grid_;
    std::size_t block_, columns_, rows_;
    std::vector<Tile> reduced_;
};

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

std::size_t CellBlock(QSizeF pixels, std::size_t columns, std::size_t rows) {
    const auto across = static_cast<std::size_t>(std::max<qreal>(1, std::floor(pixels.width())));
    const auto down = static_cast<std::size_t>(std::max<qreal>(1, std::floor(pixels.height())));
    return std::max<std::size_t>({1, (columns + across - 1) / across, (rows + down - 1) / down});
}

std::size_t PaintLevel(QPainter& painter, const QRectF& target, const LevelRows& rows,
                       std::size_t columns) {
    // A level of millions of cells is no level; it is not drawn.
    if (columns == 0 || rows.empty() || columns * rows.size() > caisson::MostLevelCells) return 0;
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const caisson::TileGrid tiles(rows, columns);
    const Cells grid(tiles, CellBlock(target.size() * scale, columns, rows.size()));
    const qreal tile = TileSize(target.size(), grid.Columns(), grid.Rows());
    if (tile <= 0) return 0;
    // Centred, on whole pixels.
    const QPointF origin(
        std::round(target.left() +
                   (target.width() - tile * static_cast<qreal>(grid.Columns())) / 2),
        std::round(target.top() + (target.height() - tile * static_cast<qreal>(grid.Rows())) / 2));
    const bool detailed = tile >= 8;

    std::size_t painted = 0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, detailed);
    for (std::size_t r = 0; r < grid.Rows(); ++r) {
        for (std::size_t c = 0; c < grid.Columns(); ++c) {
            const Tile t = grid.At(r, c);
            if (t == Tile::None) continue;
            ++painted;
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
    return painted;
}

QImage LevelPicture(const LevelRows& rows, std::size_t columns, QSize size, qreal scale) {
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PaintLevel(painter, QRectF(QPointF(0, 0), QSizeF(size)), rows, columns);
    return image;
}

}  // namespace levelview
