#pragma once
// Paths as animation values: element-wise interpolation of paths with matching elements, and
// sampling a path by arc length for key-frame motion along it.
#include "platform/ca/AnimValue.h"

#include <vector>

namespace ca {

// Null when the paths do not have the same element kinds in the same order.
PathRef interpolatePaths(const PathRef& a, const PathRef& b, double f);

// A path flattened into a polyline with cumulative lengths.
class PathSampler {
public:
    explicit PathSampler(const PathRef& path);
    bool isEmpty() const { return points_.empty(); }
    double length() const { return lengths_.empty() ? 0 : lengths_.back(); }
    // The point at a fraction of the length, and the direction of motion there (radians).
    cg::Point pointAtFraction(double f, double* tangentAngle = nullptr) const;
    // The same with every drawn element (line, curve, close) taking an equal share of the
    // time, as key frames do when they are not paced.
    cg::Point pointAtElementFraction(double f, double* tangentAngle = nullptr) const;

private:
    cg::Point pointAtLength(double target, double* tangentAngle) const;

    std::vector<cg::Point> points_;
    std::vector<double> lengths_;
    std::vector<double> elementEnds_; // cumulative length at the end of each drawn element
};

} // namespace ca
