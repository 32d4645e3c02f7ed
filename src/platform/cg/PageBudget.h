#pragma once
// What one picture drawn from a page may take, and the scale that keeps a page within it.
// Header only: the page-drawing program shares it with the application.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/cg/Geometry.h"

namespace cg {

struct PixelBudget {
    std::int64_t maxBytes;  // four bytes a pixel
    int maxSide;
};

// The scale to draw `points` at: `wanted`, or less so the pixels fit the budget; nothing when
// they do not fit even at one pixel per point.
inline std::optional<double> scaleWithinBudget(Size points, double wanted, PixelBudget budget) {
    if (!(points.width > 0) || !(points.height > 0) || !std::isfinite(points.width) || !std::isfinite(points.height))
        return std::nullopt;
    const auto fits = [&](double s) {
        const double w = std::ceil(points.width * s), h = std::ceil(points.height * s);
        return w <= budget.maxSide && h <= budget.maxSide && w * h * 4 <= double(budget.maxBytes);
    };
    if (!fits(1.0))
        return std::nullopt;
    // No page point is drawn with more pixels than a side may have, which also bounds the steps.
    double scale = std::min(wanted, double(budget.maxSide));
    while (scale > 1.0 && !fits(scale))
        scale = std::max(1.0, scale - 0.25);
    return scale;
}

} // namespace cg
