#pragma once
// Questions about the subpaths of a bezier path (where one starts and ends, whether it is
// closed, its end tangents), element counts, a checksum, clean-up copies and element boxes.
#include "platform/cg/BezierPath.h"
#include "platform/cg/GraphicsContext.h"

#include <cstdint>
#include <vector>

namespace BezierPathSubpaths {

int subpathStartingElementForElement(const cg::BezierPath& path, int element);
int subpathEndingElementForElement(const cg::BezierPath& path, int element);
// Closed when the element's own subpath holds a close, or ends where its move starts.
bool subpathContainingElementIsClosed(const cg::BezierPath& path, int element);
bool isPathClosed(const cg::BezierPath& path);
double tangentAtStartOfSubpath(const cg::BezierPath& path, int element);
double tangentAtEndOfSubpath(const cg::BezierPath& path, int element);
void getPathMoveToCount(const cg::BezierPath& path, int* moveToCount, int* lineToCount, int* curveToCount,
                        int* closePathCount);

std::uint64_t checksum(const cg::BezierPath& path);
cg::BezierPath bezierPathByStrippingRedundantElements(const cg::BezierPath& path);
cg::BezierPath bezierPathByRemovingTrailingElements(const cg::BezierPath& path, int count);
// The path unchanged for an index outside it.
cg::BezierPath bezierPathByRemovingElementAtIndex(const cg::BezierPath& path, int index);

cg::Rect boundingBoxForElement(const cg::BezierPath& path, int element);
// Sets of boxes: no two entries are equal.
std::vector<cg::Rect> boundingBoxesForPartcode(const cg::BezierPath& path, std::int64_t partcode);
std::vector<cg::Rect> allBoundingBoxes(const cg::BezierPath& path);
// A drawing aid: strokes every element's box in red, one device pixel wide, into the context
// (the current context when none is given; nothing without one). The context's state and the
// paths' default line width are left as they were.
void drawElementsBoundingBoxes(const cg::BezierPath& path, cg::GraphicsContext& context);
void drawElementsBoundingBoxes(const cg::BezierPath& path);
int elementBoundsContainsPoint(const cg::BezierPath& path, cg::Point point, double tolerance);

} // namespace BezierPathSubpaths
