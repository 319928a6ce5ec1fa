#pragma once
// A top-level window's place given by its outer rectangle, frame included,
// as the window system draws it. Where the frame is known when the window is
// shown (Windows), the place is right at once; on X11 the window manager adds
// the frame after the first show, so the place is given again when the
// window first moves or changes size with its frame known (the window
// manager's frame extents). Either way the outer rectangle is kept within
// the available area of a screen (the one under the rectangle's centre,
// else the window's own): moved onto it, and made no larger than it where
// the window may change size.

#include <QRect>
#include <QWidget>
#include <functional>

namespace placement {

// outer(available, frame): the outer rectangle wanted, from the screen's
// available area and the window's outer rectangle as it is now. Asked at
// each showing of window and once more when its frame becomes known.
using OuterRect = std::function<QRect(const QRect& available, const QRect& frame)>;
void KeepOuterRect(QWidget* window, OuterRect outer);

// The window's outer rectangle as it is, or as it will be once it is no
// longer maximised or full-screen.
QRect OuterRectOf(const QWidget* window);

// Whether rect lies whole within the available area of one of the screens.
bool FitsAScreen(const QRect& rect);

// rect moved (and, if it is larger, cut to size) so that it lies within
// available.
QRect Within(const QRect& rect, const QRect& available);

}  // namespace placement
