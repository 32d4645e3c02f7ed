#pragma once
// Small painting helpers shared by the canvas's overlay drawing (frames, handles, marks).
#include "foundation/ColorHexString.h"
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"

#include <QColor>
#include <QPen>
#include <QRectF>

namespace overlaypaint {

// A colour given as "#RRGGBB" text; black when the text is not a colour.
inline QColor hex(const char* text) {
    return colorWithHexString(QString::fromLatin1(text)).value_or(cg::Color::blackColor()).toQColor();
}

inline QRectF qRect(cg::Rect r) { return {r.origin.x, r.origin.y, r.size.width, r.size.height}; }

// A pen with square ends and corners: frames and handle squares stay crisp.
inline QPen cosmetic(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

} // namespace overlaypaint
