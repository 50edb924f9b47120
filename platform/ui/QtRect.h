#pragma once
// Inside the window layer: between our rectangles (right and bottom exclusive) and Qt's.
#include <QRect>

#include "platform/dib/Geometry.h"

namespace vtn::ui {

inline QRect ToQRect(const dib::Rect& r) {
    return QRect(r.left, r.top, r.Width(), r.Height());
}

inline dib::Rect FromQRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

}  // namespace vtn::ui
