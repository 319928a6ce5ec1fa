#pragma once
// What a widget paints, as texts: each with the colour it is drawn in and
// where, read from a paint device that keeps the texts and draws nothing.

#include <QAbstractItemView>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace painted {

struct Text {
    QString text;
    QColor colour;  // the pen's, with the painter's opacity in its alpha
    QRectF rect;    // in the device's pixels
};

class TextRecorder : public QPaintDevice {
  public:
    explicit TextRecorder(QSize size) : size_(size) {}
    std::vector<Text> texts;
    QPaintEngine* paintEngine() const override { return &engine_; }

  protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            case PdmWidthMM:
                return size_.width() * 254 / 960;
            case PdmHeightMM:
                return size_.height() * 254 / 960;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return INT_MAX;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
        }
        return QPaintDevice::metric(metric);
    }

  private:
    class Engine : public QPaintEngine {
      public:
        explicit Engine(std::vector<Text>& texts) : QPaintEngine(AllFeatures), texts_(texts) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawEllipse(const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPoints(const QPointF*, int) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&,
                       Qt::ImageConversionFlags) override {}
        void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
        void drawTextItem(const QPointF& at, const QTextItem& item) override {
            if (item.text().trimmed().isEmpty()) return;
            QColor colour = state->pen().color();
            colour.setAlphaF(colour.alphaF() * static_cast<float>(state->opacity()));
            const QRectF box(at.x(), at.y() - item.ascent(), item.width(),
                             item.ascent() + item.descent());
            texts_.push_back({item.text(), colour, state->transform().mapRect(box)});
        }
        Type type() const override { return User; }

      private:
        std::vector<Text>& texts_;
    };
    QSize size_;
    mutable Engine engine_{texts};
};

// The texts widget paints, children included, in its own pixels.
inline std::vector<Text> TextsOf(QWidget* widget) {
    TextRecorder recorder(widget->size());
    widget->render(&recorder);
    return std::move(recorder.texts);
}

// The texts that the item delegate of view paints for the item in row, at
// the item's size in the view.
inline std::vector<Text> ItemTexts(QAbstractItemView* view, int row) {
    const QModelIndex index = view->model()->index(row, 0);
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.widget = view;
    option.font = view->font();
    option.rect = QRect(QPoint(0, 0), view->visualRect(index).size());
    TextRecorder recorder(option.rect.size());
    QPainter painter(&recorder);
    view->itemDelegate()->paint(&painter, option, index);
    painter.end();
    return std::move(recorder.texts);
}

// The contrast of two colours as the Web Content Accessibility Guidelines
// define it, from 1:1 to 21:1.
inline double Luminance(const QColor& colour) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

inline double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// colour laid over background, as it shows.
inline QColor Over(const QColor& colour, const QColor& background) {
    const double a = colour.alphaF();
    return QColor::fromRgbF(static_cast<float>(colour.redF() * a + background.redF() * (1 - a)),
                            static_cast<float>(colour.greenF() * a + background.greenF() * (1 - a)),
                            static_cast<float>(colour.blueF() * a + background.blueF() * (1 - a)));
}

}  // namespace painted
