#pragma once
// The timeline's time axis, zoom steps, ruler layout and marker hits as plain functions, so
// the tables, the ruler and the row cells share one definition and tests read them without a
// widget.
//
// Time axis: seconds per point = seconds per centimetre / 37.8; time 0 lies 8 points right of
// the column's left edge. The zoom is bounded so that its key always finds a major interval
// (an unbounded zoom left the ruler's tick loop without a step).
#include "platform/cg/Geometry.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace zvtimeline {

inline constexpr double kPointsPerCentimetre = 37.8;
inline constexpr double kTimeOrigin = 8;
inline constexpr double kRulerHeight = 22;
// The largest zoom whose key (seconds per centimetre × 2.4 in single precision, in tenths)
// still rounds to the last major interval, 20 s.
inline constexpr double kMaxSecondTimePerCentimeter = 8.35;
// The snapping distance of the ruler's scrub, in points.
inline constexpr double kScrubSnapDistance = 10;

// x of a time in a table whose first column "first" is `firstColumnWidth` wide (0 without one);
// negative times sit at the origin.
double xLocationForTime(double t, double secondPerPoint, double firstColumnWidth);
// The time at x, not clamped.
double timeForLocation(double x, double secondPerPoint, double firstColumnWidth);

// The major interval in seconds for a zoom, read as single precision; values above the bound
// take the last interval.
double majorIntervalSecondForZoom(double secondTimePerCentimeter);
// The zoom a value asks for after the bound (values <= 0 or not finite answer 0: refused).
double boundedSecondTimePerCentimeter(double v);

// The ruler's ticks inside the visible range [visibleMinX, visibleMaxX] of a header cell
// whose frame starts at `cellX` and is `cellWidth` wide.
struct RulerTick {
    double x = 0;
    bool major = false;
    QString label; // major ticks only: i × S followed by "s"
};
struct RulerLayout {
    std::vector<RulerTick> ticks;
};
// `minorDistance` points between minor ticks (a tenth of the major distance), `majorSecond`
// seconds per major tick. Nothing is laid out for a distance that is not finite and above 0,
// and at most `maxTicks` ticks are made, so no zoom can make the loop run away.
RulerLayout rulerLayout(double cellX, double cellWidth, double visibleMinX, double visibleMaxX, double minorDistance,
                        double majorSecond, std::size_t maxTicks = 20000);
// "%@s" of the number formatted with at most one fraction digit.
QString rulerLabel(double seconds);

// A marker at `markerX` is hit by a point of the ruler (y from its top) when
// x − 3 ≤ p.x < x + 3 and −30 ≤ p.y < 30.
bool markerHit(double markerX, cg::Point rulerPoint);

// Halves away from zero.
double roundHalfAwayFromZero(double v);

} // namespace zvtimeline
