#include "platform/cg/PointSizedFont.h"

#include <QFontInfo>

namespace cg {

namespace {

// Points per pixel of a font sized in points.
double pointScale() {
    static const double scale = [] {
        QFont probe;
        probe.setPointSizeF(720);
        const int pixels = QFontInfo(probe).pixelSize(); // ten times the default resolution
        return pixels > 0 ? 720.0 / pixels : 1.0;
    }();
    return scale;
}

} // namespace

QFont pointSizedFont(QFont font) {
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * pointScale());
    return font;
}

} // namespace cg
