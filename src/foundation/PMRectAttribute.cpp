/*
 * Turns rectangle reference codes into coordinates and back, for storing a shape's points relative
 * to a frame and for hit testing its handles. ZTRectPointForAttribute is the base: the factor
 * functions, the hit test and the handle lists get their points from it. A point is stored by
 * taking its factors with ZTRectFactorsForPointAndAttribute and restored on a resized frame with
 * ZTRectPointForAttributeWithFactors, using the same code both times. Codes are plain integers
 * with y growing upwards, so 9 is lower left and 36 upper right. The functions keep no state.
 */
#include "foundation/PMRectAttribute.h"

#include "foundation/KernelRect.h"

#include <QtGlobal>

#include <cmath>
#include <limits>

using namespace kernel;

namespace {

// Both orders hold the same eight codes without the centre, 18. The order is part of the result,
// because the functions below emit handles in exactly this sequence. kPointOrder goes round the
// frame: the corners from lower left by way of upper left, then the edge midpoints left, upper,
// right, lower.
constexpr std::array<PMRectAttribute, 8> kDictionaryOrder = {9, 12, 36, 33, 17, 10, 34, 20};
constexpr std::array<PMRectAttribute, 8> kPointOrder = {9, 33, 36, 12, 17, 34, 20, 10};

bool isCorner(PMRectAttribute a)
{
    return a == 9 || a == 12 || a == 33 || a == 36;
}

} // namespace

cg::Rect ZTRectFromPoints(cg::Point a, cg::Point b)
{
    return cg::rectFromPoints(a, b);
}

// Takes half the extent, not the full size: centre (50, 50) with halfSize (10, 5) gives origin
// (40, 45) and size 20 by 10.
cg::Rect ZTRectFromCenter(cg::Point center, cg::Size halfSize)
{
    return {{center.x - halfSize.width, center.y - halfSize.height}, {2 * halfSize.width, 2 * halfSize.height}};
}

cg::Point ZTRectPointForAttribute(PMRectAttribute attribute, cg::Rect rect)
{
    switch (attribute) {
    case 9: return {rectMinX(rect), rectMinY(rect)};
    case 10: return {rectMidX(rect), rectMinY(rect)};
    case 12: return {rectMaxX(rect), rectMinY(rect)};
    case 17: return {rectMinX(rect), rectMidY(rect)};
    case 18: return {rectMidX(rect), rectMidY(rect)};
    case 20: return {rectMaxX(rect), rectMidY(rect)};
    case 33: return {rectMinX(rect), rectMaxY(rect)};
    case 34: return {rectMidX(rect), rectMaxY(rect)};
    case 36: return {rectMaxX(rect), rectMaxY(rect)};
    default: break;
    }
    qWarning("pointWithRectAttribute: , please provide two attr , X and Y");
    // Callers pass only the nine two-axis codes; answer whatever axis the code does name and
    // the minimum for the other.
    const double x = (attribute & PMRectAttributeMaxX) ? rectMaxX(rect)
                   : (attribute & PMRectAttributeMidX) ? rectMidX(rect)
                                                       : rectMinX(rect);
    // Max is tested before mid, so a code carrying several bits of one axis takes the largest.
    // Code 4 alone has no y bit and answers (max x, min y).
    const double y = (attribute & PMRectAttributeMaxY) ? rectMaxY(rect)
                   : (attribute & PMRectAttributeMidY) ? rectMidY(rect)
                                                       : rectMinY(rect);
    return {x, y};
}

// Factors are fractions of the width and height measured inwards from the named corner, hence the
// signs that change per case. In a 100 by 50 rectangle at the origin, code 36 with fx 0.1 and fy
// 0.2 gives (100 - 10, 50 - 10) = (90, 40). Edge midpoints and the centre ignore the factors.
cg::Point ZTRectPointForAttributeWithFactors(PMRectAttribute attribute, cg::Rect rect, double fx, double fy)
{
    const cg::Point p = ZTRectPointForAttribute(attribute, rect);
    const double w = rectWidth(rect);
    const double h = rectHeight(rect);
    switch (attribute) {
    case 9: return {p.x + fx * w, p.y + fy * h};
    case 12: return {p.x - fx * w, p.y + fy * h};
    case 33: return {p.x + fx * w, p.y - fy * h};
    case 36: return {p.x - fx * w, p.y - fy * h};
    default: return p;
    }
}

cg::Point ZTRectFactorsForPointAndAttribute(PMRectAttribute attribute, cg::Point q, cg::Rect rect)
{
    const cg::Point p = ZTRectPointForAttribute(attribute, rect);
    const double dx = q.x - p.x;
    const double dy = q.y - p.y;
    // A zero offset answers 0 without dividing, so a point on the reference corner of a rectangle
    // with no width or height yields 0 and not NaN.
    double fx = dx == 0 ? 0.0 : dx / rectWidth(rect);
    double fy = dy == 0 ? 0.0 : dy / rectHeight(rect);
    if (attribute == 12) {
        fx = -fx;
    } else if (attribute == 33) {
        fy = -fy;
    } else if (attribute == 36) {
        fx = -fx;
        fy = -fy;
    }
    return {fx, fy};
}

// Reflects a code through the centre, changing both axes: 9 becomes 36, while 10 becomes 34
// because its middle x stays. Codes without an opposite, such as 2, 16 and 18, answer 0, whereas
// the mirror functions below return such codes unchanged.
PMRectAttribute ZTRectOppositeAttribute(PMRectAttribute attribute)
{
    switch (attribute) {
    case 1: return 4;
    case 4: return 1;
    case 8: return 32;
    case 32: return 8;
    case 9: return 36;
    case 10: return 34;
    case 12: return 33;
    case 17: return 20;
    case 20: return 17;
    case 33: return 12;
    case 34: return 10;
    case 36: return 9;
    default: return 0;
    }
}

// Swaps the min x and max x bits and keeps the y bit, so 33 (1 + 32) becomes 36 (4 + 32). Applying
// it twice gives the first code back.
PMRectAttribute ZTRectAttributeMirroredHorizontally(PMRectAttribute attribute)
{
    switch (attribute) {
    case 1: return 4;
    case 4: return 1;
    case 9: return 12;
    case 12: return 9;
    case 17: return 20;
    case 20: return 17;
    case 33: return 36;
    case 36: return 33;
    default: return attribute;
    }
}

PMRectAttribute ZTRectAttributeMirroredVertically(PMRectAttribute attribute)
{
    switch (attribute) {
    case 8: return 32;
    case 32: return 8;
    case 9: return 33;
    case 33: return 9;
    case 10: return 34;
    case 34: return 10;
    case 12: return 36;
    case 36: return 12;
    default: return attribute;
    }
}

// Works in three stages: the nearest handle point within tolerance, then the edge lines unless
// skipped, then plain containment. A handle therefore wins over the edge it lies on, and 0 is left
// for a point that none of the stages accepts.
PMRectAttribute ZTRectAttributeAtPoint(cg::Point point, cg::Rect rect, double tolerance, bool includeCorners,
                                       bool skipEdgeLines)
{
    PMRectAttribute result = 0;
    double best = std::numeric_limits<double>::infinity();
    for (const PMRectAttribute code : ZTRectHitOrder) {
        if (!includeCorners && isCorner(code))
            continue;
        const double d = ZTPointDistance(point, ZTRectPointForAttribute(code, rect));
        // The strict comparison with best lets the earlier entry of ZTRectHitOrder win a tie. On a
        // rectangle shrunk to a single point, all handles are equally far and the lower left
        // corner is reported.
        if (d < best && d <= tolerance) {
            result = code;
            best = d;
        }
    }
    if (result != 0)
        return result;
    // The x edges come before the y edges, so a point near both a vertical and a horizontal edge
    // reports the vertical one. A distance equal to the tolerance misses here, though it still
    // hits a handle above.
    if (!skipEdgeLines) {
        if (std::fabs(point.x - rectMinX(rect)) < tolerance)
            return PMRectAttributeMinX;
        if (std::fabs(point.x - rectMaxX(rect)) < tolerance)
            return PMRectAttributeMaxX;
        if (std::fabs(point.y - rectMinY(rect)) < tolerance)
            return PMRectAttributeMinY;
        if (std::fabs(point.y - rectMaxY(rect)) < tolerance)
            return PMRectAttributeMaxY;
    }
    return pointInRect(point, rect) ? PMRectAttributeInside : 0;
}

PMRectAttribute ZTRectHandleAttributeAtPoint(cg::Point point, cg::Rect rect, double tolerance)
{
    return ZTRectAttributeAtPoint(point, rect, tolerance, true, true);
}

// Names the handle that lies in the direction from p1 to p2: dx = 3 and dy = -2 give 12, lower
// right. Straight directions need a difference of exactly 0, and equal points give the centre, 18.
// The closing 0 is reached only when a difference is NaN.
PMRectAttribute ZTRectAttributeForDirection(cg::Point p1, cg::Point p2)
{
    const double dx = p2.x - p1.x;
    const double dy = p2.y - p1.y;
    if (dx > 0 && dy > 0) return 36;
    if (dx == 0 && dy > 0) return 34;
    if (dx < 0 && dy > 0) return 33;
    if (dx < 0 && dy == 0) return 17;
    if (dx < 0 && dy < 0) return 9;
    if (dx == 0 && dy < 0) return 10;
    if (dx > 0 && dy < 0) return 12;
    if (dx > 0 && dy == 0) return 20;
    if (dx == 0 && dy == 0) return 18;
    return 0;
}

double ZTPointDistance(cg::Point a, cg::Point b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Accepts single-bit codes only. For origin (10, 20) and size 100 by 50, code 2 gives 60 and code
// 32 gives 70, while a two-axis code such as 9 falls to the default.
double ZTRect::rect(PMRectAttribute attribute, cg::Rect r)
{
    switch (attribute) {
    case 1: return r.origin.x;
    case 2: return r.origin.x + r.size.width * 0.5;
    case 4: return r.origin.x + r.size.width;
    case 8: return r.origin.y;
    case 16: return r.origin.y + r.size.height * 0.5;
    case 32: return r.origin.y + r.size.height;
    case 64: return r.size.width;
    case 128: return r.size.height;
    default: return 9223372036854775808.0;
    }
}

// A handle is included when it shares at least one bit with the mask, not when it matches all of
// it. Mask 1 gives the three handles on the left edge, 9, 33 and 17; mask 63 gives all eight and
// mask 0 none.
std::vector<ZTRectHandlePoint> ZTRect::pointDictionariesForRect(cg::Rect r, PMRectAttribute mask)
{
    std::vector<ZTRectHandlePoint> result;
    for (const PMRectAttribute code : kDictionaryOrder) {
        if (code & mask)
            result.push_back({ZTRectPointForAttribute(code, r), code});
    }
    return result;
}

std::vector<cg::Point> ZTRect::pointsForRect(cg::Rect r, PMRectAttribute mask)
{
    std::vector<cg::Point> result;
    for (const PMRectAttribute code : kPointOrder) {
        if (code & mask)
            result.push_back(ZTRectPointForAttribute(code, r));
    }
    return result;
}

// The result is the position of the single set bit, so 8 = 1 << 3 gives 3. Size codes and two-axis
// codes give -1.
int equivalentConstraintAttributeForRectAttribute(PMRectAttribute attribute)
{
    switch (attribute) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    case 32: return 5;
    default: return -1;
    }
}

// The mask 7 keeps the x bits and 56 the y bits: code 36 splits into 4 and 32, giving 2 and 5.
// Either pointer may be null. Since other codes write nothing, callers must set both variables
// beforehand.
void equivalentConstraintAttributeForRectAttribute(PMRectAttribute attribute, int* xAttribute, int* yAttribute)
{
    switch (attribute) {
    case 9: case 10: case 12: case 17: case 18: case 20: case 33: case 34: case 36: break;
    default: return;
    }
    if (xAttribute)
        *xAttribute = equivalentConstraintAttributeForRectAttribute(attribute & 7);
    if (yAttribute)
        *yAttribute = equivalentConstraintAttributeForRectAttribute(attribute & 56);
}

// Rebuilds the code that the function above splits: 2 and 5 give 4 | 32 = 36. The failure value -1
// has every bit set, so test for it before using the result as a mask.
PMRectAttribute equivalentRectAttributeForContrainsX(int xAttribute, int yAttribute)
{
    if (xAttribute < 0 || xAttribute > 2 || yAttribute < 3 || yAttribute > 5)
        return -1;
    return (1 << xAttribute) | (1 << yAttribute);
}

cg::Point ZTRotatedFramePointForAttributeWithFactors(PMRectAttribute attribute, cg::Point upperLeft,
                                                     cg::Point upperRight, cg::Point lowerLeft,
                                                     cg::Point lowerRight, double fx, double fy)
{
    // Each factor moves along its own edge vector, so a turned frame carries the point the way
    // an upright one does.
    const auto along = [fx, fy](cg::Point corner, cg::Point horizontal, cg::Point vertical) {
        return cg::Point{corner.x + fx * (horizontal.x - corner.x) + fy * (vertical.x - corner.x),
                         corner.y + fx * (horizontal.y - corner.y) + fy * (vertical.y - corner.y)};
    };
    // Each case passes the corner, its neighbour along the horizontal edge and its neighbour along
    // the vertical edge. The direction inwards comes from that choice, so no signs change as they
    // do in the upright version; swapping two arguments would move the point along the wrong edge.
    switch (attribute) {
    case 9: return along(lowerLeft, lowerRight, upperLeft);
    case 12: return along(lowerRight, lowerLeft, upperRight);
    case 33: return along(upperLeft, upperRight, lowerLeft);
    case 36: return along(upperRight, upperLeft, lowerRight);
    default: return upperLeft;
    }
}
