/*
 * Lays things out along a path by walking it in steps of path length. The object and motif walks
 * compute each distance afresh from a counter and ask for the point and slope there, while the
 * chain walk keeps a running distance and the end of the last link. Callers' factories make the
 * objects and links, and nil results are left out. Each walk measures the path first and checks
 * the step count before its loop starts.
 */
#include "foundation/BezierPathPlacement.h"

#include <algorithm>
#include <cmath>

#include "foundation/BezierPathGeometry.h"
#include "foundation/BezierPathSubpaths.h"

using cg::BezierPath;
using cg::Point;

using namespace BezierPathGeometry;

namespace BezierPathPlacement {

namespace {

// A step so small that the walk would take millions of steps is refused rather than hanging.
constexpr double kMaxSteps = 1e6;

// Written as a negated comparison so that a NaN ratio also counts as too many. A length of 500
// with a step of 0.0001 would be 5,000,000 steps and is refused.
bool tooManySteps(double total, double step) { return !(total / step <= kMaxSteps); }

} // namespace

std::vector<ns::Value> placeObjectsOnPathAtInterval(const BezierPath& path, double interval,
                                                    PathObjectFactory* factory, const ns::Value& userInfo) {
    std::vector<ns::Value> objects;
    if (!factory || path.elementCount() < 2 || !(interval > 0))
        return objects;
    const double total = BezierPathGeometry::length(path);
    if (tooManySteps(total, interval))
        return objects;
    // Multiplying instead of adding up keeps rounding errors from building along the path. Length
    // 100 with interval 30 gives 0, 30, 60 and 90, so four calls to the factory.
    for (int i = 0;; ++i) {
        const double d = i * interval;
        if (!(d <= total))
            break;
        double slope = 0;
        const Point p = pointOnPathAtLength(path, d, &slope);
        ns::Value object = factory->placeObjectAtPoint(p, path, d, slope, userInfo);
        if (!object.isNil())
            objects.push_back(std::move(object));
    }
    return objects;
}

std::shared_ptr<BezierPath> bezierPathWithObjectsOnPathAtInterval(const BezierPath& path, double interval,
                                                                  PathObjectFactory* factory,
                                                                  const ns::Value& userInfo) {
    const std::vector<ns::Value> objects = placeObjectsOnPathAtInterval(path, interval, factory, userInfo);
    if (objects.empty())
        return nullptr;
    auto out = std::make_shared<BezierPath>();
    // Objects that hold no path are skipped, so the result can be an empty path although objects
    // were made.
    for (const ns::Value& object : objects)
        if (const std::shared_ptr<BezierPath> piece = object.toPath())
            out->appendBezierPath(*piece);
    return out;
}

std::shared_ptr<BezierPath> bezierPathWithPath(const BezierPath& path, const BezierPath& motif, double interval,
                                               double phase, bool alternate, PathTaperDelegate* taperDelegate) {
    if (path.elementCount() < 2 || !(interval > 0))
        return nullptr;
    auto out = std::make_shared<BezierPath>();
    const double total = BezierPathGeometry::length(path);
    // Too many steps also answers the empty path, not nullptr.
    if (total < phase || tooManySteps(total - phase, interval))
        return out;
    for (int i = 0;; ++i) {
        const double d = phase + i * interval;
        if (!(d <= total))
            break;
        double slope = 0;
        const Point p = pointOnPathAtLength(path, d, &slope);
        // Copies 1, 3, 5 and so on get an extra half turn; copy 0 keeps the path's direction.
        if (alternate && i % 2 == 1)
            slope += M_PI;
        cg::AffineTransform t = cg::AffineTransform::makeTranslation(p.x, p.y);
        t.rotateByRadians(slope);
        if (taperDelegate)
            t.scaleBy(taperDelegate->taperFactorAtDistance(d, path, total));
        // The motif is copied afresh each time, so one copy's transform never carries over into
        // the next.
        BezierPath copy = motif;
        copy.transformUsingAffineTransform(t);
        out->appendBezierPath(copy);
    }
    return out;
}

std::vector<ns::Value> placeLinksOnPathWithEvenLinkLength(const BezierPath& path, double evenLength,
                                                          double oddLength, PathLinkFactory* factory,
                                                          const ns::Value& userInfo) {
    std::vector<ns::Value> links;
    if (!factory || path.elementCount() < 2 || !(evenLength > 0) || !(oddLength > 0))
        return links;
    const double total = BezierPathGeometry::length(path);
    // The shorter of the two lengths gives the upper bound on the number of links.
    if (tooManySteps(total, std::min(evenLength, oddLength)))
        return links;
    Point start = firstPoint(path);
    // With lengths 10 and 5 on a path of 30, the links aim at distances 10, 15, 25 and 30; the
    // next aim, 40, ends the loop.
    double d = evenLength, linkLength = evenLength;
    for (int n = 0; d <= total; ++n) {
        const Point aim = pointOnPathAtLength(path, d, nullptr);
        const float angle = std::atan2(static_cast<float>(aim.y - start.y), static_cast<float>(aim.x - start.x));
        // The link keeps its exact length and only its direction comes from the path, so on a bend
        // its end can lie off the path. The next link starts from that end, which keeps the chain
        // joined.
        const Point end{start.x + linkLength * std::cos(angle), start.y + linkLength * std::sin(angle)};
        ns::Value link = factory->placeLinkFromPoint(start, end, path, n, userInfo);
        // A nil link is left out of the result, but the chain still moves on and its number is
        // used up.
        if (!link.isNil())
            links.push_back(std::move(link));
        start = end;
        linkLength = (n + 1) % 2 == 0 ? evenLength : oddLength;
        d += linkLength;
    }
    return links;
}

} // namespace BezierPathPlacement
