#include "placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace placement {
namespace {

// The frame as the window system reports it now; none before the window
// manager has added it. QWidget::frameGeometry() is not used: it learns of a
// frame only with the next move or resize.
QMargins Frame(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// On X11, before the window manager has set the frame extents, the frame is
// measured from the window tree, and for a moment the window sits in the
// frame's corner (its frame then seems to lie right and below only).
bool FrameKnown(const QMargins& frame) {
    return frame.left() > 0 || frame.top() > 0;
}

class Keeper : public QObject {
  public:
    Keeper(QWidget* window, OuterRect outer)
        : QObject(window), window_(window), outer_(std::move(outer)) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Show:
                // A window restored from its icon keeps the place it had.
                if (watched != window_ || event->spontaneous()) break;
                Place();
                waiting_ = !FrameKnown(Frame(window_));
                // A window that the frame leaves where it was does not move:
                // its first exposure, after the frame, is the sign.
                if (waiting_ && window_->windowHandle())
                    window_->windowHandle()->installEventFilter(this);
                break;
            case QEvent::Expose:
            case QEvent::Move:
            case QEvent::Resize:
                if (waiting_ && window_->isVisible() && FrameKnown(Frame(window_))) {
                    waiting_ = false;
                    Place();
                }
                break;
            default:
                break;
        }
        return false;
    }

  private:
    void Place() const {
        const QScreen* screen = window_->screen();
        if (!screen) return;
        const QMargins frame = FrameKnown(Frame(window_)) ? Frame(window_) : QMargins();
        const QRect wanted =
            outer_(screen->availableGeometry(), window_->geometry().marginsAdded(frame));
        if (const QScreen* under = QGuiApplication::screenAt(wanted.center())) screen = under;
        const QRect available = screen->availableGeometry();
        const QRect outer = Within(wanted, available);
        QRect inside = outer.marginsRemoved(frame);
        inside.setSize(inside.size().expandedTo(window_->minimumSize()));
        if (frame.isNull()) {
            // Where the frame will come, the window manager puts it at the
            // place asked for by move().
            window_->move(inside.topLeft());
            window_->resize(inside.size());
        } else {
            window_->setGeometry(inside);
        }
    }

    QWidget* window_;
    OuterRect outer_;
    bool waiting_ = false;  // shown, frame not yet reported
};

}  // namespace

void KeepOuterRect(QWidget* window, OuterRect outer) {
    new Keeper(window, std::move(outer));
}

QRect OuterRectOf(const QWidget* window) {
    const bool normal = !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    return (normal ? window->geometry() : window->normalGeometry()).marginsAdded(Frame(window));
}

bool FitsAScreen(const QRect& rect) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    return rect.isValid() && std::any_of(screens.begin(), screens.end(), [&rect](const QScreen* s) {
               return s->availableGeometry().contains(rect);
           });
}

QRect Within(const QRect& rect, const QRect& available) {
    const QSize size = rect.size().boundedTo(available.size());
    const int x =
        std::max(available.left(), std::min(rect.left(), available.right() + 1 - size.width()));
    const int y =
        std::max(available.top(), std::min(rect.top(), available.bottom() + 1 - size.height()));
    return QRect(QPoint(x, y), size);
}

}  // namespace placement
