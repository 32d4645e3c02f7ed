/*
 * Maps seconds to points and back, picks the ruler's major interval for a zoom, lays out the
 * visible ticks and tests marker hits. The functions keep no state, so an answer depends only on
 * the arguments and the header's constants. The two axis conversions undo each other only for
 * finite times from 0 up and a valid scale, because the way to x clamps and the way back does not.
 */
#include "timeline/ZVTimelineGeometry.h"

#include "platform/ns/NumberFormatter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zvtimeline {

double xLocationForTime(double t, double secondPerPoint, double firstColumnWidth) {
    if (!std::isfinite(t))
        t = 0;
    // The negated comparison also catches NaN. Without a usable scale the time lands on the origin
    // instead of dividing by zero.
    if (!(secondPerPoint > 0) || !std::isfinite(secondPerPoint))
        return firstColumnWidth + kTimeOrigin;
    return std::max(t, 0.0) / secondPerPoint + firstColumnWidth + kTimeOrigin;
}

double timeForLocation(double x, double secondPerPoint, double firstColumnWidth) {
    return secondPerPoint * (x - firstColumnWidth - kTimeOrigin);
}

// Negative values are mirrored first: -2.5 gives -3, where floor(v + 0.5) alone would give -2.
double roundHalfAwayFromZero(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

double majorIntervalSecondForZoom(double secondTimePerCentimeter) {
    static constexpr std::array<double, 9> kIntervals{0.1, 0.2, 0.5, 1, 2, 4, 8, 10, 20};
    // Rounding to tenths makes the exact comparison below work: a zoom of 0.1 gives 0.24, then 2 /
    // 10, which equals the table's 0.2. A zoom of 1 gives 2.4, which is not in the table, so the
    // second loop takes the next larger entry, 4.
    const double key = roundHalfAwayFromZero(secondTimePerCentimeter * double(2.4f) * 10) / 10;
    for (double entry : kIntervals)
        if (entry == key)
            return double(float(entry));
    for (double entry : kIntervals)
        if (entry > key)
            return double(float(entry));
    return double(float(kIntervals.back()));
}

double boundedSecondTimePerCentimeter(double v) {
    if (!std::isfinite(v) || v <= 0)
        return 0;
    return std::min(v, kMaxSecondTimePerCentimeter);
}

QString rulerLabel(double seconds) {
    ns::NumberFormatter formatter;
    formatter.setMaximumFractionDigits(1);
    formatter.setMinimumIntegerDigits(1);
    return formatter.stringFromNumber(seconds) + QStringLiteral("s");
}

RulerLayout rulerLayout(double cellX, double cellWidth, double visibleMinX, double visibleMaxX, double minorDistance,
                        double majorSecond, std::size_t maxTicks) {
    RulerLayout layout;
    if (!std::isfinite(minorDistance) || minorDistance <= 0 || !std::isfinite(cellX) || !std::isfinite(cellWidth) ||
        !std::isfinite(visibleMinX) || !std::isfinite(visibleMaxX))
        return layout;
    const double start = cellX + kTimeOrigin;
    const double end = start + cellWidth;
    const double lo = std::max(start, visibleMinX);
    const double hi = std::min(end, visibleMaxX);
    if (hi < lo)
        return layout;
    // Ticks are counted from the start so that labels stay exact at any scroll position; only
    // the visible ones are made.
    const double first = std::max(0.0, std::ceil((lo - start) / minorDistance - 1e-9));
    for (double j = first; layout.ticks.size() < maxTicks; ++j) {
        const double x = start + j * minorDistance;
        // A tick on the cell's right edge is left out, while one exactly on the visible edge
        // before it is kept.
        if (x >= end || x > hi)
            break;
        if (x < lo)
            continue;
        const auto index = static_cast<long long>(j);
        RulerTick tick;
        tick.x = x;
        tick.major = index % 10 == 0;
        // With half a second per major tick, index 20 is the second major tick after the start and
        // reads "1s".
        if (tick.major)
            tick.label = rulerLabel(double(index / 10) * majorSecond);
        layout.ticks.push_back(std::move(tick));
    }
    return layout;
}

bool markerHit(double markerX, cg::Point p) {
    if (!std::isfinite(markerX))
        return false;
    return markerX - 3 <= p.x && p.x < markerX + 3 && -30 <= p.y && p.y < 30;
}

} // namespace zvtimeline
