#pragma once
// Bezier paths as values: element-wise equality with a matching hash (drawing settings play
// no part), a readable property-list form, a direction-independent multiset of stroke
// segments for comparing how two paths stroke, and rounded-rectangle appenders.
#include "platform/cg/BezierPath.h"
#include "platform/cg/CGPath.h"
#include "platform/ns/Value.h"

#include <QString>

#include <cstdint>
#include <map>

namespace BezierPathValue {

// Same element count, kinds and exactly equal points; line width and other settings ignored.
bool isEqual(const cg::BezierPath& a, const cg::BezierPath& b);
// Coarse: looks at one leading digit of each point, so equal paths hash alike.
std::uint64_t hash(const cg::BezierPath& path);

// {"elements": [{"element": "MOVETO", "point": "{x, y}"}, …]}
ns::Dictionary propertyListRepresentation(const cg::BezierPath& path);
// Appends the elements read from the form; malformed entries are skipped.
void loadPropertyListRepresentation(cg::BezierPath& path, const ns::Dictionary& representation);

using CountedSet = std::map<QString, int>;
CountedSet countedSetOfEncodedStrokeSegments(const cg::BezierPath& path);
bool strokesSimilarlyIgnoringEndcapsToPath(const cg::BezierPath& path, const cg::BezierPath& other);

void appendBezierPathWithRoundedRectangle(cg::BezierPath& path, cg::Rect rect, double radius);
void appendBezierPathWithLeftRoundedRectangle(cg::BezierPath& path, cg::Rect rect, double radius);
void appendBezierPathWithRightRoundedRectangle(cg::BezierPath& path, cg::Rect rect, double radius);
// A closed rectangle with its own radius at each corner: (x, y), (x + w, y), (x, y + h) and
// (x + w, y + h).
void addRoundedRectWithCornerRadii(cg::CGPath& path, double x, double y, double width, double height,
                                   double radiusAtOrigin, double radiusAtMaxX, double radiusAtMaxY,
                                   double radiusAtMaxXMaxY);

} // namespace BezierPathValue
