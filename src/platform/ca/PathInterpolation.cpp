/*
 * Blends two paths point by point, and flattens a path into a polyline that can be looked up by
 * distance. The PathSampler constructor fills points_ and the running lengths_ in step, plus one
 * entry in elementEnds_ for each line, curve or close. Both fraction lookups turn their input into
 * a distance and hand it to pointAtLength, which searches lengths_ and interpolates between
 * neighbouring points.
 */
#include "platform/ca/PathInterpolation.h"

#if __has_include("platform/cg/BezierPath.h")
#include "platform/cg/BezierPath.h"
#define CA_HAS_BEZIER_PATH 1
#endif

#include <algorithm>
#include <cmath>

namespace ca {

#ifdef CA_HAS_BEZIER_PATH

PathRef interpolatePaths(const PathRef& a, const PathRef& b, double f) {
    // Paths with different element counts have no point-to-point match and answer null at any f.
    // Differing element kinds are found only in the loop, so at f <= 0 or f >= 1 an input comes
    // back without that check.
    if (!a || !b || a->elementCount() != b->elementCount())
        return nullptr;
    if (f <= 0)
        return a;
    if (f >= 1)
        return b;
    // Copying a supplies the element sequence, so the loop only has to overwrite points.
    auto out = std::make_shared<cg::BezierPath>(*a);
    const int n = a->elementCount();
    for (int i = 0; i < n; ++i) {
        cg::Point pa[3], pb[3];
        const cg::BezierPathElement ka = a->elementAtIndex(i, pa);
        const cg::BezierPathElement kb = b->elementAtIndex(i, pb);
        if (ka != kb)
            return nullptr;
        if (ka == cg::BezierPathElement::ClosePath)
            continue;
        const int count = cg::pointCountOfElement(ka);
        cg::Point r[3];
        for (int j = 0; j < count; ++j)
            r[j] = {pa[j].x + (pb[j].x - pa[j].x) * f, pa[j].y + (pb[j].y - pa[j].y) * f};
        out->setAssociatedPoints(r, i);
    }
    return out;
}

PathSampler::PathSampler(const PathRef& path) {
    if (!path)
        return;
    constexpr int kCurveSteps = 32;
    cg::Point current{}, subpathStart{};
    auto add = [this](cg::Point p) {
        if (points_.empty()) {
            points_.push_back(p);
            lengths_.push_back(0);
            return;
        }
        const cg::Point last = points_.back();
        points_.push_back(p);
        lengths_.push_back(lengths_.back() + std::hypot(p.x - last.x, p.y - last.y));
    };
    const int n = path->elementCount();
    for (int i = 0; i < n; ++i) {
        cg::Point pts[3];
        switch (path->elementAtIndex(i, pts)) {
        case cg::BezierPathElement::MoveTo:
            // A jump between subpaths moves without time passing along it.
            current = subpathStart = pts[0];
            if (points_.empty())
                add(current);
            else {
                // Repeating the last length keeps both arrays the same size while the jump adds no
                // distance.
                points_.push_back(current);
                lengths_.push_back(lengths_.back());
            }
            break;
        case cg::BezierPathElement::LineTo:
            add(pts[0]);
            current = pts[0];
            elementEnds_.push_back(lengths_.back());
            break;
        case cg::BezierPathElement::CurveTo:
            // Starts at 1 because the curve's start point is already stored. The 32 chords make
            // the measured length an approximation of the arc.
            for (int s = 1; s <= kCurveSteps; ++s) {
                const double t = double(s) / kCurveSteps, u = 1 - t;
                add({u * u * u * current.x + 3 * u * u * t * pts[0].x + 3 * u * t * t * pts[1].x + t * t * t * pts[2].x,
                     u * u * u * current.y + 3 * u * u * t * pts[0].y + 3 * u * t * t * pts[1].y + t * t * t * pts[2].y});
            }
            current = pts[2];
            elementEnds_.push_back(lengths_.back());
            break;
        case cg::BezierPathElement::ClosePath:
            add(subpathStart);
            current = subpathStart;
            elementEnds_.push_back(lengths_.back());
            break;
        }
    }
}

#else

// Without the path type, blending answers null and a sampler stays empty.
PathRef interpolatePaths(const PathRef&, const PathRef&, double) { return nullptr; }
PathSampler::PathSampler(const PathRef&) {}

#endif

cg::Point PathSampler::pointAtFraction(double f, double* tangentAngle) const {
    return pointAtLength(std::clamp(f, 0.0, 1.0) * length(), tangentAngle);
}

cg::Point PathSampler::pointAtElementFraction(double f, double* tangentAngle) const {
    if (elementEnds_.empty())
        return pointAtFraction(f, tangentAngle);
    // Each drawn element gets an equal share of f, whatever its length. For lines of length 10 and
    // 30, f = 0.75 gives scaled = 1.5, k = 1 and a distance of 10 + 30 × 0.5 = 25, where
    // pointAtFraction would use 30.
    const double n = double(elementEnds_.size());
    const double scaled = std::clamp(f, 0.0, 1.0) * n;
    // At f = 1 scaled equals the element count, so the cap selects the last element at its end.
    const std::size_t k = std::min(std::size_t(scaled), elementEnds_.size() - 1);
    const double start = k == 0 ? 0.0 : elementEnds_[k - 1];
    return pointAtLength(start + (elementEnds_[k] - start) * (scaled - double(k)), tangentAngle);
}

cg::Point PathSampler::pointAtLength(double target, double* tangentAngle) const {
    if (points_.empty())
        return {};
    if (points_.size() == 1 || length() == 0) {
        if (tangentAngle)
            *tangentAngle = 0;
        return points_.front();
    }
    auto it = std::lower_bound(lengths_.begin(), lengths_.end(), target);
    // A target of 0 finds index 0, which is raised to 1 so that a previous point exists.
    std::size_t i = std::size_t(std::max<std::ptrdiff_t>(1, it - lengths_.begin()));
    i = std::min(i, points_.size() - 1);
    // Skip zero-length pieces (subpath jumps) for the tangent.
    while (i + 1 < points_.size() && lengths_[i] == lengths_[i - 1])
        ++i;
    const cg::Point a = points_[i - 1], b = points_[i];
    const double seg = lengths_[i] - lengths_[i - 1];
    const double t = seg > 0 ? std::clamp((target - lengths_[i - 1]) / seg, 0.0, 1.0) : 0;
    if (tangentAngle)
        *tangentAngle = std::atan2(b.y - a.y, b.x - a.x);
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

} // namespace ca
