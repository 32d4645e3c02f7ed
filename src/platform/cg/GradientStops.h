#pragma once
// Gradient stops for Qt's gradients.
#include <QGradientStops>

namespace cg {

// Stops ready for QGradient::setStops, every colour kept: Qt keeps one stop per position, so
// two stops at one position (a hard edge between two colours) would lose one. A stop at or
// before the position of the one before it moves just past it, and at the end of the range
// the stops before move back instead. Expects positions in 0…1, in order.
QGradientStops qtStopsKeepingEdges(QGradientStops stops);

} // namespace cg
