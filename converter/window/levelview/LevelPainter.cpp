/*
 * Turns a level's rows into QPainter calls. caisson::PictureOf decides the layout and the shapes
 * of each tile kind; those shapes are converted to Qt types once for a painting, and each cell
 * then replays the ones of its kind at its own corner. PaintLevel draws with a painter it is
 * given, and LevelPicture wraps it with an image of its own. Nothing is kept from one call to the
 * next.
 */
#include "LevelPainter.h"

#include <QImage>
#include <QPen>
#include <QPolygonF>
#include <array>

namespace levelview {

namespace {

QColor ToQColor(caisson::Colour colour) {
    return QColor(colour.rgb.red, colour.rgb.green, colour.rgb.blue, colour.alpha);
}

QPolygonF PolygonOf(const std::vector<caisson::Point>& points) {
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const caisson::Point& p : points) polygon << QPointF(p.x, p.y);
    return polygon;
}

// One of a tile's shapes as QPainter draws it, at the tile's corner.
struct DrawnShape {
    explicit DrawnShape(const caisson::Shape& shape)
        : kind(shape.kind),
          rect(shape.x, shape.y, shape.width, shape.height),
          radius(shape.radius),
          points(PolygonOf(shape.points)),
          fill(ToQColor(shape.fill)),
          filled(shape.fill.alpha != 0),
          pen(shape.line.alpha ? QPen(ToQColor(shape.line), shape.lineWidth) : QPen(Qt::NoPen)) {
        if (kind == caisson::ShapeKind::Polyline) {
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
        }
    }

    void Draw(QPainter& p, QPointF at) const {
        // A plain filled rectangle needs neither pen nor brush, so this path leaves the painter's
        // as they are. The other shapes set both, because the shape drawn before may have left
        // different ones.
        if (kind == caisson::ShapeKind::Rect && pen.style() == Qt::NoPen) {
            p.fillRect(rect.translated(at), fill);
            return;
        }
        p.setPen(pen);
        p.setBrush(filled ? QBrush(fill) : QBrush(Qt::NoBrush));
        switch (kind) {
            case caisson::ShapeKind::Rect:
                p.drawRect(rect.translated(at));
                break;
            case caisson::ShapeKind::RoundedRect:
                p.drawRoundedRect(rect.translated(at), radius, radius);
                break;
            case caisson::ShapeKind::Ellipse:
                // For an ellipse rect is no bounding box: values of 16, 16, 6, 6 mean a centre at
                // 16, 16 and cover 10 to 22 each way.
                p.drawEllipse(rect.topLeft() + at, rect.width(), rect.height());
                break;
            case caisson::ShapeKind::Polygon:
                p.drawPolygon(points.translated(at));
                break;
            case caisson::ShapeKind::Polyline:
                p.drawPolyline(points.translated(at));
                break;
        }
    }

    caisson::ShapeKind kind;
    QRectF rect;  // for an ellipse: its centre and radii
    qreal radius;
    QPolygonF points;
    QColor fill;
    bool filled;
    QPen pen;
};

}  // namespace

std::size_t PaintLevel(QPainter& painter, const QRectF& target, const LevelRows& rows,
                       std::size_t columns) {
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const caisson::LevelPicture picture = caisson::PictureOf(
        rows, columns, {target.left(), target.top(), target.width(), target.height(), scale});
    const caisson::PictureLayout& layout = picture.layout;
    if (layout.Empty()) return 0;
    // Indexed by tile kind, so that a thousand cells of one kind share one conversion of its
    // shapes.
    std::array<std::vector<DrawnShape>, caisson::TileKinds> shapes;
    for (std::size_t kind = 0; kind < caisson::TileKinds; ++kind)
        for (const caisson::Shape& shape : picture.shapes[kind]) shapes[kind].emplace_back(shape);

    std::size_t painted = 0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, layout.detailed);
    for (std::size_t r = 0; r < layout.rows; ++r) {
        for (std::size_t c = 0; c < layout.columns; ++c) {
            const caisson::Tile tile = picture.At(r, c);
            if (tile == caisson::Tile::None) continue;
            ++painted;
            const QPointF at(layout.CellLeft(c), layout.CellTop(r));
            for (const DrawnShape& shape : shapes[static_cast<std::size_t>(tile)])
                shape.Draw(painter, at);
        }
    }
    painter.restore();
    return painted;
}

QImage LevelPicture(const LevelRows& rows, std::size_t columns, QSize size, qreal scale) {
    // The image is in device pixels: 128 by 96 at a scale of 1.5 gives 192 by 144. The ratio must
    // be set before the painter is used, since it makes the painter's coordinates logical again
    // and is where PaintLevel reads its scale.
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PaintLevel(painter, QRectF(QPointF(0, 0), QSizeF(size)), rows, columns);
    return image;
}

}  // namespace levelview
