#pragma once
// Line settings as Qt's painter and stroker take them.
#include <QList>
#include <Qt>
#include <algorithm>
#include <vector>

#include "platform/cg/BezierPath.h"

namespace cg {

inline Qt::PenCapStyle toQtCap(LineCapStyle s) {
    switch (s) {
    case LineCapStyle::Round: return Qt::RoundCap;
    case LineCapStyle::Square: return Qt::SquareCap;
    case LineCapStyle::Butt: break;
    }
    return Qt::FlatCap;
}

inline Qt::PenJoinStyle toQtJoin(LineJoinStyle s) {
    switch (s) {
    case LineJoinStyle::Round: return Qt::RoundJoin;
    case LineJoinStyle::Bevel: return Qt::BevelJoin;
    case LineJoinStyle::Miter: break;
    }
    // Past the limit the platform bevels the corner, as SVG does.
    return Qt::SvgMiterJoin;
}

// Qt measures dashes in line widths; ours are in user units. An odd pattern repeats once
// more so that dashes and gaps alternate, as the platform draws it.
inline QList<qreal> toQtDashPattern(const std::vector<double>& dash, double lineWidth) {
    const double unit = lineWidth > 0 ? lineWidth : 1.0;
    QList<qreal> pattern;
    for (double d : dash)
        pattern.append(std::max(d, 1e-4) / unit);
    if (pattern.size() % 2)
        pattern.append(pattern);
    return pattern;
}

inline qreal toQtDashOffset(double phase, double lineWidth) { return phase / (lineWidth > 0 ? lineWidth : 1.0); }

} // namespace cg
