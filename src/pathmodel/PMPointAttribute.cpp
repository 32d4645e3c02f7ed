/*
 * Keeps control points in relative form, so that they can be placed again once the geometry around
 * them has changed. The frame form of savePoint turns a point into fractions measured from a
 * corner, and loadPointForFrame turns them back into a point for another frame. loadPointFrame
 * does this for a quadrilateral, from the per-corner factors that a savePoint with saveAll fills.
 * PMPathRelativePoint treats the inner points of a curve alike, with the chord as the reference. A
 * load needs an earlier save, and computed coordinates that are not finite become 0.
 */
#include "pathmodel/PMPointAttribute.h"
#include "pathmodel/PMModelChecks.h"

#include "foundation/ZVGeometry.h"
#include "pathmodel/PMKeyValue.h"
#include "platform/ns/KeyedUnarchiver.h"

#include <cfloat>
#include <cmath>

namespace {
// Constant-initialised key names: another file's class table can build this one's during
// static initialisation, before any dynamically initialised global of this file exists.
constexpr QLatin1StringView kDistanceTypeKey{"distanceType"};
constexpr QLatin1StringView kYFactorKey{"yFactor"};
constexpr QLatin1StringView kXFactorKey{"xFactor"};
constexpr QLatin1StringView kRectAttributeKey{"rectAttribute"};
constexpr QLatin1StringView kPointKey{"point"};


// Slot i of xFactors_ and yFactors_, and entry i of the corners given to
// attributeForShortestBoundControlToPoint, belong to kCornerOrder[i]: attribute 9 is slot 2.
// Another order here would change what those slots mean.
constexpr std::array<PMRectAttribute, 4> kCornerOrder = {33, 36, 9, 12};

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

cg::Point finiteOrZeroPoint(cg::Point p) { return {finiteOrZero(p.x), finiteOrZero(p.y)}; }

// Answers -1 for an attribute that is not a corner; callers test this before they index the factor
// arrays or ask for cornerEdges.
int cornerIndex(PMRectAttribute a) {
    for (int i = 0; i < 4; ++i)
        if (kCornerOrder[i] == a)
            return i;
    return -1;
}

// The corner C named by a corner attribute and its neighbours along x (H) and y (V).
struct CornerEdges {
    cg::Point c, h, v;
};

// Attribute 12 is served by the default case, so callers check for a corner first. The corner
// diagonal to C is not part of the result.
CornerEdges cornerEdges(PMRectAttribute a, cg::Point tl, cg::Point tr, cg::Point bl, cg::Point br) {
    switch (a) {
    case 33: return {tl, tr, bl};
    case 36: return {tr, tl, br};
    case 9: return {bl, br, tl};
    default: return {br, bl, tr};
    }
}

// a / (a + b), 0 when both are 0.
double fraction(double a, double b) {
    // Both arguments are distances, so the result lies in 0…1: 25 from the corner and 75 to its
    // neighbour give 25 / 100 = 0.25.
    const double sum = a + b;
    return sum > 0 ? a / sum : 0.0;
}

} // namespace

// The archived keys are the five that initWithCoder reads. zFactor_ and the per-corner factors are
// not among them, so they do not survive an archive.
NS_DEFINE_CLASS(PMPointAttribute, ns::Object) {
    using C = ns::Coder;
    cls.property(kPointKey, &PMPointAttribute::point, &PMPointAttribute::setPoint).archive(kPointKey, C::Point);
    cls.property(kRectAttributeKey, &PMPointAttribute::rectAttribute, &PMPointAttribute::setRectAttribute)
        .archive(kRectAttributeKey, C::Int32);
    cls.property(kXFactorKey, &PMPointAttribute::xFactor, &PMPointAttribute::setXFactor).archive(kXFactorKey, C::Float);
    cls.property(kYFactorKey, &PMPointAttribute::yFactor, &PMPointAttribute::setYFactor).archive(kYFactorKey, C::Float);
    cls.readOnly(kDistanceTypeKey, &PMPointAttribute::distanceType).archive(kDistanceTypeKey, C::Integer);
}

void PMPointAttribute::setPoint(cg::Point p) { pmStore(*this, point_, p, kPointKey); }
void PMPointAttribute::setRectAttribute(PMRectAttribute a) { pmStore(*this, rectAttribute_, a, kRectAttributeKey); }
// A factor set from outside passes the same filter as a computed one, so loads do not start from
// NaN or infinity.
void PMPointAttribute::setXFactor(double f) { pmStore(*this, xFactor_, finiteOrZero(f), kXFactorKey); }
void PMPointAttribute::setYFactor(double f) { pmStore(*this, yFactor_, finiteOrZero(f), kYFactorKey); }

// Fields are assigned directly, not through the setters. With another distance type the factors
// keep their earlier values, and without saveAll so do the per-corner arrays; point, attribute and
// type are replaced in each case.
void PMPointAttribute::savePoint(cg::Point point, cg::Rect frame, PMRectAttribute rectAttribute,
                                 std::int32_t distanceType, bool saveAll) {
    if (distanceType == PMPointAttributeDistanceFractions) {
        const cg::Point f = ZTRectFactorsForPointAndAttribute(rectAttribute, point, frame);
        xFactor_ = finiteOrZero(f.x);
        yFactor_ = finiteOrZero(f.y);
        if (saveAll) {
            for (int i = 0; i < 4; ++i) {
                const cg::Point fi = ZTRectFactorsForPointAndAttribute(kCornerOrder[i], point, frame);
                xFactors_[i] = finiteOrZero(fi.x);
                yFactors_[i] = finiteOrZero(fi.y);
            }
        }
    }
    point_ = point;
    rectAttribute_ = rectAttribute;
    distanceType_ = distanceType;
}

// A point saved 25 from the corner of a frame 100 wide has x factor 0.25, and lands 50 from that
// corner when the frame is 200 wide.
cg::Point PMPointAttribute::loadPointForFrame(cg::Rect frame) const {
    if (distanceType_ != PMPointAttributeDistanceFractions)
        return {0, 0};
    return finiteOrZeroPoint(ZTRectPointForAttributeWithFactors(rectAttribute_, frame, xFactor_, yFactor_));
}

// Blends along the two edges that meet in the moved corner. With c = (0, 0), h = (100, 0), v = (0,
// 50) and factors 0.25 and 0.2, x1 is (25, 0) and y1 is (0, 10); going on from y1 towards h gives
// x = 25, and from x1 towards v gives y = 10. An attribute that is not a corner gives (0, 0).
cg::Point PMPointAttribute::loadPointFrame(cg::Point topLeft, cg::Point topRight, cg::Point bottomLeft,
                                           cg::Point bottomRight, PMRectAttribute moveAttribute) const {
    const int i = cornerIndex(moveAttribute);
    if (distanceType_ != PMPointAttributeDistanceFractions || i < 0)
        return {0, 0};
    const double fx = xFactors_[i];
    const double fy = yFactors_[i];
    const CornerEdges e = cornerEdges(moveAttribute, topLeft, topRight, bottomLeft, bottomRight);
    const cg::Point x1 = ZVPointLerp(fx, e.c, e.h);
    const cg::Point y1 = ZVPointLerp(fy, e.c, e.v);
    return finiteOrZeroPoint({ZVPointLerp(fx, y1, e.h).x, ZVPointLerp(fy, x1, e.v).y});
}

// After a save the stored attribute is `a`, so the next save by this form must name the opposite
// of `a` or it is ignored. Only the single pair of factors is written, not the per-corner arrays.
void PMPointAttribute::savePoint(cg::Point p, cg::Point topLeft, cg::Point topRight, cg::Point bottomLeft,
                                 cg::Point bottomRight, PMRectAttribute a) {
    if (rectAttribute_ != ZTRectOppositeAttribute(a))
        return;
    if (cornerIndex(a) >= 0) {
        const CornerEdges e = cornerEdges(a, topLeft, topRight, bottomLeft, bottomRight);
        // A projection onto an edge of no length has no place along it: keep the corner.
        const cg::Point pa = e.c == e.h ? e.c : ZVPointProjectedOnLine(p, e.c, e.h);
        const cg::Point pb = e.c == e.v ? e.c : ZVPointProjectedOnLine(p, e.c, e.v);
        xFactor_ = finiteOrZero(fraction(ZVPointDistance(e.c, pa), ZVPointDistance(pa, e.h)));
        yFactor_ = finiteOrZero(fraction(ZVPointDistance(e.c, pb), ZVPointDistance(pb, e.v)));
    }
    point_ = p;
    rectAttribute_ = a;
    distanceType_ = PMPointAttributeDistanceFractions;
}

// Uses the stored point and attribute, so a save has to come first. The point is projected onto
// the line from the attribute's point to the opposite one, and the factor is the ratio of the two
// parts, not a share of the whole: 25 and 75 give 0.333.
void PMPointAttribute::saveZFactorWithFrame(cg::Rect frame) {
    const cg::Point p1 = ZTRectPointForAttribute(rectAttribute_, frame);
    const cg::Point p2 = ZTRectPointForAttribute(ZTRectOppositeAttribute(rectAttribute_), frame);
    // Two equal points define no line to project onto.
    if (p1 == p2) {
        zFactor_ = 0;
        return;
    }
    const cg::Point q = ZVPointProjectedOnLine(point_, p1, p2);
    const double rest = ZVPointDistance(q, p2);
    zFactor_ = rest > 0 ? finiteOrZero(ZVPointDistance(p1, q) / rest) : 0.0;
}

PMRectAttribute PMPointAttribute::attributeForShortestBoundControlToPoint(cg::Point point, const cg::Point corners[4],
                                                                        cg::Point* distance) {
    const int found = pmNearestCorner(point, corners, distance);
    return found < 0 ? 0 : kCornerOrder[std::size_t(found)];
}

// Of equally near corners the first wins, because the comparison is strict. A NaN distance never
// compares as smaller, so with only such distances the answer is -1 and `distance` stays
// untouched. `distance` receives the offset from the corner, not a length: (3, 4) rather than 5.
int pmNearestCorner(cg::Point p, const cg::Point corners[4], cg::Point* distance) {
    double best = DBL_MAX;
    int found = -1;
    for (int i = 0; i < 4; ++i) {
        const double d = ZVPointDistance(p, corners[i]);
        if (d < best) {
            best = d;
            found = i;
        }
    }
    if (found >= 0 && distance)
        *distance = {p.x - corners[found].x, p.y - corners[found].y};
    return found;
}

std::shared_ptr<ns::Object> PMPointAttribute::copy() const { return copyAttribute(); }

// The per-corner factors of the copy are 0, so its loadPointFrame answers the moved corner itself
// until a save with saveAll.
std::shared_ptr<PMPointAttribute> PMPointAttribute::copyAttribute() const {
    auto other = std::make_shared<PMPointAttribute>();
    other->point_ = point_;
    other->rectAttribute_ = rectAttribute_;
    other->xFactor_ = xFactor_;
    other->yFactor_ = yFactor_;
    other->distanceType_ = distanceType_;
    return other;
}


bool PMPointAttribute::initWithCoder(ns::KeyedUnarchiver& coder) {
    // Documents hold many thousands of attributes: read the five keys directly, in the order
    // they were written, each tolerantly (a damaged value keeps its zero).
    // Both factors are read back (narrowed as they were written), so a decoded or copied
    // attribute loads where it was saved instead of collapsing onto its corner.
    using U = ns::KeyedUnarchiver::Usable;
    // The keys as text once, not made again for each of the attributes.
    static const QString pointKey = kPointKey, rectAttributeKey = kRectAttributeKey, xFactorKey = kXFactorKey,
                         yFactorKey = kYFactorKey, distanceTypeKey = kDistanceTypeKey;
    // One value is reused for all five reads; it is looked at only after Decoded, so a failed read
    // cannot pass on the value before it.
    ns::Value v;
    if (coder.decodeIfUsable(pointKey, ns::Coder::Point, &v) == U::Decoded)
        point_ = finiteOrZeroPoint(v.toPoint());
    if (coder.decodeIfUsable(rectAttributeKey, ns::Coder::Int32, &v) == U::Decoded)
        rectAttribute_ = v.toInt32();
    if (coder.decodeIfUsable(xFactorKey, ns::Coder::Float, &v) == U::Decoded)
        xFactor_ = finiteOrZero(v.toDouble());
    if (coder.decodeIfUsable(yFactorKey, ns::Coder::Float, &v) == U::Decoded)
        yFactor_ = finiteOrZero(v.toDouble());
    if (coder.decodeIfUsable(distanceTypeKey, ns::Coder::Integer, &v) == U::Decoded)
        distanceType_ = v.toInt32();
    return !coder.hasFailed();
}

// The type is stored before the checks. Saving a line as type 0 therefore makes loads answer two
// points, while the angles and fractions of an earlier curve stay in their fields.
void PMPathRelativePoint::saveWithOriginalPoints(const std::vector<cg::Point>& points, std::int32_t pathType) {
    pathType_ = pathType;
    if (pathType != 1 || points.size() < 4)
        return;
    const cg::Point p0 = points[0], p1 = points[1], p2 = points[2], pn = points.back();
    auto angle = [&](cg::Point q) {
        return double(std::atan2(static_cast<float>(q.y - p0.y), static_cast<float>(q.x - p0.x)));
    };
    const double base = angle(pn);
    // p2 and p3 count from one: p2Angle_ belongs to points[1], p3Angle_ to points[2]. For p0 = (0,
    // 0), pn = (100, 0) and p1 = (0, 50) the angle is π/2 and the length fraction 0.5. The
    // difference is not wrapped into ±π.
    p2Angle_ = angle(p1) - base;
    p3Angle_ = angle(p2) - base;
    const double length = ZVPointDistance(p0, pn);
    // A chord of no length gives no proportions: the handles come back on the first point.
    p2LengthFraction_ = length > 0 ? finiteOrZero(ZVPointDistance(p0, p1) / length) : 0.0;
    p3LengthFraction_ = length > 0 ? finiteOrZero(ZVPointDistance(p0, p2) / length) : 0.0;
}

// An object that was never saved has type 0 and answers the plain line.
std::optional<std::vector<cg::Point>> PMPathRelativePoint::loadRelativePoints(cg::Point first, cg::Point last) const {
    if (pathType_ == 0)
        return std::vector<cg::Point>{first, last};
    if (pathType_ != 1)
        return std::nullopt;
    const double length = ZVPointDistance(first, last);
    // The fractions scale with the new chord: a handle saved at 0.5 lies 100 from `first` when the
    // chord is 200 long, at the saved angle to it.
    const cg::Point q1 = ZVPointForAngleWithLengthFromLine(p2Angle_, length * p2LengthFraction_, first, last);
    const cg::Point q2 = ZVPointForAngleWithLengthFromLine(p3Angle_, length * p3LengthFraction_, first, last);
    return std::vector<cg::Point>{first, finiteOrZeroPoint(q1), finiteOrZeroPoint(q2), last};
}
