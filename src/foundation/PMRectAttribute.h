#pragma once
// Reference points of a rectangle. Every editable point of a shape is stored relative to one of
// them so it follows a resized or mirrored frame; the canvas's selection handles are the same
// points. A code is a bit set: one x bit plus one y bit names a point.
#include "platform/cg/Geometry.h"

#include <array>
#include <cstdint>
#include <vector>

using PMRectAttribute = std::int32_t;

constexpr PMRectAttribute PMRectAttributeNone = 0;
constexpr PMRectAttribute PMRectAttributeMinX = 1;
constexpr PMRectAttribute PMRectAttributeMidX = 2;
constexpr PMRectAttribute PMRectAttributeMaxX = 4;
constexpr PMRectAttribute PMRectAttributeMinY = 8;
constexpr PMRectAttribute PMRectAttributeMidY = 16;
constexpr PMRectAttribute PMRectAttributeMaxY = 32;
constexpr PMRectAttribute PMRectAttributeWidth = 64;
constexpr PMRectAttribute PMRectAttributeHeight = 128;

constexpr PMRectAttribute PMRectAttributeLowerLeft = 9;
constexpr PMRectAttribute PMRectAttributeLowerMiddle = 10;
constexpr PMRectAttribute PMRectAttributeLowerRight = 12;
constexpr PMRectAttribute PMRectAttributeMiddleLeft = 17;
constexpr PMRectAttribute PMRectAttributeCenter = 18;
constexpr PMRectAttribute PMRectAttributeMiddleRight = 20;
constexpr PMRectAttribute PMRectAttributeUpperLeft = 33;
constexpr PMRectAttribute PMRectAttributeUpperMiddle = 34;
constexpr PMRectAttribute PMRectAttributeUpperRight = 36;
// The hit test's answer for "inside the rectangle but on no handle"; never stored.
constexpr PMRectAttribute PMRectAttributeInside = 66;
// Every edge and corner handle, used as a mask.
constexpr PMRectAttribute PMRectAttributeAllHandles = 63;

// The order in which the hit test tries handle points: corners, upper, lower, left and right
// edge midpoints, then the centre.
constexpr std::array<PMRectAttribute, 9> ZTRectHitOrder = {9, 12, 33, 36, 34, 10, 17, 20, 18};

cg::Rect ZTRectFromPoints(cg::Point a, cg::Point b);
cg::Rect ZTRectFromCenter(cg::Point center, cg::Size halfSize);
cg::Point ZTRectPointForAttribute(PMRectAttribute attribute, cg::Rect rect);
cg::Point ZTRectPointForAttributeWithFactors(PMRectAttribute attribute, cg::Rect rect, double fx, double fy);
// The same for a turned frame given by its four corners: from the corner named by the code
// (9 lower left, 12 lower right, 33 upper left, 36 upper right) fx of the way along the
// horizontal edge towards the other corner and fy along the vertical edge. For an unturned
// frame this is ZTRectPointForAttributeWithFactors; any other code answers the upper left.
cg::Point ZTRotatedFramePointForAttributeWithFactors(PMRectAttribute attribute, cg::Point upperLeft,
                                                     cg::Point upperRight, cg::Point lowerLeft,
                                                     cg::Point lowerRight, double fx, double fy);
// The factors (fx, fy) as the point's x and y.
cg::Point ZTRectFactorsForPointAndAttribute(PMRectAttribute attribute, cg::Point q, cg::Rect rect);
PMRectAttribute ZTRectOppositeAttribute(PMRectAttribute attribute);
PMRectAttribute ZTRectAttributeMirroredHorizontally(PMRectAttribute attribute);
PMRectAttribute ZTRectAttributeMirroredVertically(PMRectAttribute attribute);
PMRectAttribute ZTRectAttributeAtPoint(cg::Point point, cg::Rect rect, double tolerance, bool includeCorners,
                                       bool skipEdgeLines);
PMRectAttribute ZTRectHandleAttributeAtPoint(cg::Point point, cg::Rect rect, double tolerance);
PMRectAttribute ZTRectAttributeForDirection(cg::Point p1, cg::Point p2);
double ZTPointDistance(cg::Point a, cg::Point b);

// One entry of ZTRect::pointDictionariesForRect: the "point" and "attribute" of a handle.
struct ZTRectHandlePoint {
    cg::Point point;
    PMRectAttribute attribute = 0;
    friend bool operator==(const ZTRectHandlePoint&, const ZTRectHandlePoint&) = default;
};

class ZTRect {
public:
    ZTRect() = delete;
    // One coordinate or extent read from the raw fields; 2^63 for a code naming none.
    static double rect(PMRectAttribute attribute, cg::Rect rect);
    static std::vector<ZTRectHandlePoint> pointDictionariesForRect(cg::Rect rect, PMRectAttribute mask);
    static std::vector<cg::Point> pointsForRect(cg::Rect rect, PMRectAttribute mask);
};

// Position codes of the layout constraints: 0 min x, 1 mid x, 2 max x, 3 min y, 4 mid y,
// 5 max y; -1 none.
int equivalentConstraintAttributeForRectAttribute(PMRectAttribute attribute);
// Writes the x and y constraint codes of a two-axis code; writes nothing for any other value.
void equivalentConstraintAttributeForRectAttribute(PMRectAttribute attribute, int* xAttribute, int* yAttribute);
PMRectAttribute equivalentRectAttributeForContrainsX(int xAttribute, int yAttribute);
