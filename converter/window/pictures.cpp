/*
 * Paints small icons from shapes in code, with no image files. Icon() wraps a picture's id in a
 * QIcon engine; when Qt wants pixels, paint() and pixmap() both go through scaledPixmap(), which
 * scales a painter to the grid and lets Draw() choose the drawing function. Those functions share
 * a few helpers and paint back to front, so the order of their calls decides what covers what.
 * Greying works on the finished pixels, so no drawing has to know of it.
 */
#include "pictures.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace pictures {
namespace {

// Every picture is drawn on a grid of 16 x 16 units. One-unit lines run
// along half units so that they cover whole pixels at 16 pixels and at every
// whole multiple of it.
constexpr qreal Grid = 16;

const QColor Outline{0x30, 0x30, 0x30};
const QColor Folder{0xF8, 0xD8, 0x60};
const QColor FolderBack{0xD8, 0xB0, 0x40};
const QColor FolderEdge{0x80, 0x60, 0x10};
const QColor Paper{0xFF, 0xFF, 0xFF};
const QColor PaperEdge{0x70, 0x70, 0x70};
const QColor Ink{0x90, 0x90, 0x90};
const QColor Cross{0xD0, 0x20, 0x20};
const QColor Wood{0xC8, 0x87, 0x3A};
const QColor WoodEdge{0x6B, 0x3F, 0x12};
const QColor Screen{0x30, 0x30, 0x30};
const QColor Prompt{0x50, 0xE0, 0x50};
const QColor Disk{0x30, 0x60, 0xB0};
const QColor DiskEdge{0x18, 0x30, 0x60};
const QColor Shutter{0xC8, 0xC8, 0xC8};
const QColor Calculator{0x48, 0x50, 0x60};
const QColor Display{0xB8, 0xD0, 0x98};
const QColor Key{0xD8, 0xD8, 0xD8};

// Flat caps end a line exactly at its end points: one from 4 to 10 covers units 4 to 10, where
// Qt's default square cap would add half the pen's width at each end.
QPen Pen(const QColor& colour, qreal width = 1) {
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// The edge is centred on the box's sides, so {2.5, 1.5, 9, 13} covers 2 to 12 across and 1 to 15
// down. The pen and brush stay set on the painter afterwards.
void Box(QPainter& p, QRectF box, const QColor& fill, const QColor& edge) {
    p.setPen(Pen(edge));
    p.setBrush(fill);
    p.drawRect(box);
}

// Text lines on a page or label: rows at the given heights.
void Lines(QPainter& p, qreal left, qreal right, std::initializer_list<qreal> rows) {
    p.setPen(Pen(Ink));
    for (qreal y : rows) p.drawLine(QPointF(left, y), QPointF(right, y));
}

void CommandPrompt(QPainter& p, qreal x, qreal y) {
    p.setPen(Pen(Prompt, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF{{x, y}, {x + 2.5, y + 2.5}, {x, y + 5}});
    p.drawLine(QPointF(x + 4, y + 5), QPointF(x + 7, y + 5));
}

void DrawFolder(QPainter& p) {
    p.setPen(Pen(FolderEdge));
    p.setBrush(FolderBack);
    p.drawPolygon(
        QPolygonF{{1.5, 2.5}, {6.5, 2.5}, {7.5, 3.5}, {14.5, 3.5}, {14.5, 13.5}, {1.5, 13.5}});
    // The front overlaps the back, so it comes second; it keeps the edge pen set above.
    p.setBrush(Folder);
    p.drawPolygon(QPolygonF{{1.5, 13.5}, {3.5, 6.5}, {15.5, 6.5}, {13.5, 13.5}});
}

void DrawClear(QPainter& p) {
    Box(p, {2.5, 1.5, 9, 13}, Paper, PaperEdge);
    Lines(p, 4, 10, {4.5, 6.5, 8.5, 10.5, 12.5});
    p.setPen(Pen(Cross, 2));
    p.drawLine(QPointF(8, 8), QPointF(15, 15));
    p.drawLine(QPointF(15, 8), QPointF(8, 15));
}

// The inner frame and the diagonals use the edge pen that Box() leaves set. Insetting by whole
// units keeps the frame on half units when the box is on them.
void DrawCrate(QPainter& p, QRectF box) {
    Box(p, box, Wood, WoodEdge);
    const QRectF inner = box.adjusted(2, 2, -2, -2);
    p.setBrush(Qt::NoBrush);
    p.drawRect(inner);
    p.drawLine(inner.topLeft(), inner.bottomRight());
    p.drawLine(inner.topRight(), inner.bottomLeft());
}

void DrawMakeLevelTexts(QPainter& p) {
    Box(p, {7.5, 0.5, 8, 10}, Paper, PaperEdge);
    Lines(p, 9, 14, {2.5, 4.5, 6.5});
    // Drawn last to stand in front of the page: it hides the left part of the lowest text line, up
    // to x = 11.
    DrawCrate(p, {0.5, 5.5, 10, 10});
}

void DrawDisk(QPainter& p) {
    p.setPen(Pen(DiskEdge));
    p.setBrush(Disk);
    p.drawPolygon(QPolygonF{{0.5, 0.5}, {13.5, 0.5}, {15.5, 2.5}, {15.5, 15.5}, {0.5, 15.5}});
    Box(p, {3.5, 0.5, 8, 5}, Shutter, DiskEdge);
    // A fill without a pen takes whole units, not halves: 1 to 5 down is exactly the space inside
    // the shutter's edge.
    p.fillRect(QRectF(8, 1, 2, 4), DiskEdge);
}

void DrawSaveReport(QPainter& p) {
    DrawDisk(p);
    Box(p, {2.5, 7.5, 11, 8}, Paper, DiskEdge);
    Lines(p, 4, 12, {10, 12, 14});
}

void DrawMakeBatch(QPainter& p) {
    Box(p, {0.5, 1.5, 15, 13}, Screen, Outline);
    p.fillRect(QRectF(1, 2, 14, 2), QColor(0x70, 0x70, 0x70));
    CommandPrompt(p, 3, 6);
}

void DrawSaveBatch(QPainter& p) {
    DrawDisk(p);
    Box(p, {2.5, 7.5, 11, 8}, Screen, DiskEdge);
    CommandPrompt(p, 4, 9);
}

void DrawMakeCalculatorFiles(QPainter& p) {
    p.setPen(Pen(Outline));
    p.setBrush(Calculator);
    p.drawRoundedRect(QRectF(5.5, 0.5, 10, 15), 1.5, 1.5);
    Box(p, {7.5, 2.5, 6, 4}, Display, Outline);
    Lines(p, 8.5, 11.5, {4.5});
    for (qreal y : {9.0, 11.0, 13.0})
        for (qreal x : {8.0, 10.5, 13.0}) p.fillRect(QRectF(x - 0.5, y - 0.5, 1.5, 1), Key);
    DrawCrate(p, {0.5, 7.5, 8, 8});
}

// There is no default case: a value without a case would draw nothing and leave the icon
// transparent.
void Draw(QPainter& p, Picture picture) {
    switch (picture) {
        case Picture::Open:
            return DrawFolder(p);
        case Picture::Clear:
            return DrawClear(p);
        case Picture::MakeLevelTexts:
            return DrawMakeLevelTexts(p);
        case Picture::SaveReport:
            return DrawSaveReport(p);
        case Picture::MakeBatch:
            return DrawMakeBatch(p);
        case Picture::SaveBatch:
            return DrawSaveBatch(p);
        case Picture::MakeCalculatorFiles:
            return DrawMakeCalculatorFiles(p);
    }
}

// A picture at its device pixels: each size is drawn anew, never scaled from
// another.
class PaintedIcon final : public QIconEngine {
  public:
    PaintedIcon(Picture picture, bool greyed) : picture_(picture), greyed_(greyed) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // rect is in logical pixels, so it is multiplied up to device pixels: 16 x 16 at a ratio
        // of 2 asks for a 32 x 32 picture, which fills rect without being stretched.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1;
        painter->drawPixmap(rect, scaledPixmap(rect.size() * scale, mode, state, scale));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1);
    }

    // size is in device pixels, as QIcon::pixmap() asks for it.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            // At 24 pixels one unit becomes 1.5 pixels. Width and height scale separately, so a
            // size that is not square stretches the drawing.
            p.scale(image.width() / Grid, image.height() / Grid);
            Draw(p, picture_);
        }
        if (greyed_ || mode == QIcon::Disabled) Grey(image);
        QPixmap pixmap = QPixmap::fromImage(std::move(image));
        // Only marks the pixmap, without resampling: 32 pixels at a ratio of 2 take up 16 logical
        // ones.
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new PaintedIcon(*this); }
    QString key() const override { return "caisson-painted"; }

  private:
    // Grey, lighter and half transparent: the usual look of a disabled button.
    static void Grey(QImage& image) {
        // Premultiplied colours already contain their alpha; converting first lets the grey be
        // computed from the plain colour and the alpha be halved on its own.
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Maps 0..255 to 128..255: the red of Cross has a grey of 92 and becomes 174.
                // Fully transparent pixels keep an alpha of 0.
                const int grey = 128 + qGray(line[x]) / 2;
                line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) / 2);
            }
        }
    }

    Picture picture_;
    bool greyed_;
};

}  // namespace

// The QIcon owns the engine and deletes it. With greyed set the icon looks grey in every mode, not
// just when disabled.
QIcon Icon(Picture picture, bool greyed) {
    return QIcon(new PaintedIcon(picture, greyed));
}

}  // namespace pictures
