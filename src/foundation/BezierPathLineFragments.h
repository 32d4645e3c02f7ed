#pragma once
// A closed path as a container for lines of text: where a horizontal line crosses the outline,
// and which horizontal bands of a line height lie wholly inside the shape.
#include <vector>

#include "platform/cg/BezierPath.h"

namespace BezierPathLineFragments {

// Points where the horizontal line at y crosses the outline (flattened coarsely), sorted by x
// and even in number; empty when there are none or y lies outside the bounds.
std::vector<cg::Point> intersectingPointsWithHorizontalLineAtY(const cg::BezierPath& path, double y);

// The bands of `lineHeight` stacked from the bottom of the bounds whose rectangles (inset by 1)
// lie wholly inside the shape. A line height that is not positive gives none.
std::vector<cg::Rect> lineFragmentRectsForFixedLineheight(const cg::BezierPath& path, double lineHeight);

// The part of a proposed line that lies inside the shape: the first pair of crossings at the
// line's datum (offset -0.5 … 0.5 from its middle) that starts at or right of the line's left
// edge. The remaining rectangle starts where the fragment ends. Both are the zero rectangle
// when no pair fits.
cg::Rect lineFragmentRectForProposedRect(const cg::BezierPath& path, const cg::Rect& proposed,
                                         cg::Rect* remaining, double datumOffset = 0);

} // namespace BezierPathLineFragments
