#pragma once
// Line settings as Qt's painter and stroker take them.
#include <QList>
#include <Qt>
#include <algorithm>
#include <cmath>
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

// The shortest dash or gap handed to Qt: a pattern of zeros would never advance.
inline constexpr double kShortestQtDash = 1e-4;

// Qt's dasher never finishes a pattern with an infinite or undefined entry, or one whose
// length overflows, in user units or in line widths (an infinitely wide line, a hair-thin one
// under long dashes): such a stroke is drawn solid, as a dash that never ends looks.
inline bool isDashable(const std::vector<double>& dash, double lineWidth) {
    const double unit = lineWidth > 0 ? lineWidth : 1.0;
    double length = 0;
    for (double d : dash)
        length += std::max(std::abs(d), kShortestQtDash);
    // An odd pattern is laid twice; an undefined entry leaves the sum undefined.
    return std::isfinite(2 * length) && std::isfinite(2 * length / unit) && std::isfinite(unit);
}

// Qt measures dashes in line widths; ours are in user units. An odd pattern repeats once
// more so that dashes and gaps alternate, as the platform draws it.
inline QList<qreal> toQtDashPattern(const std::vector<double>& dash, double lineWidth) {
    const double unit = lineWidth > 0 ? lineWidth : 1.0;
    QList<qreal> pattern;
    for (double d : dash)
        pattern.append(std::max(d, kShortestQtDash) / unit);
    if (pattern.size() % 2)
        pattern.append(pattern);
    return pattern;
}

// An infinite or undefined phase would keep the dasher seeking its start forever: none instead.
inline qreal toQtDashOffset(double phase, double lineWidth) {
    const double offset = phase / (lineWidth > 0 ? lineWidth : 1.0);
    return std::isfinite(offset) ? offset : 0.0;
}

// Gives a Qt pen or stroker a dash pattern and phase in user units. An empty pattern, or one
// Qt's dasher could never finish, leaves the line solid.
template <class PenOrStroker>
void setQtDash(PenOrStroker& target, const std::vector<double>& dash, double phase, double lineWidth) {
    if (dash.empty() || !isDashable(dash, lineWidth))
        return;
    target.setDashPattern(toQtDashPattern(dash, lineWidth));
    target.setDashOffset(toQtDashOffset(phase, lineWidth));
}

} // namespace cg
