#pragma once
// The intersection engine of the path toolkit: every crossing and shared stretch between the
// segments of two paths (or of one path with itself), the first crossing with a line, the
// winding number of a point and a path's orientation.
//
// Segments: element 0 is the subpath's move; segment i is element i, drawn from the end of
// element i - 1. A close is the line back to the subpath start. Like the segment cursor it
// rests on, the engine looks at the first subpath of each path.
#include <cstdint>
#include <vector>

#include "platform/cg/BezierPath.h"

// One path's part of a meeting.
struct BezierPathIntersectionHalf {
    std::int64_t elementIndex = 0;  // the segment's element index on that path
    double parameter = 0;           // where on the segment the meeting starts
    double parameterSpan = 0;       // extent of a shared stretch, 0 for a single point
    // How this path passes the other: +1 from the other's left to its right (y-up), -1 the
    // other way, 0 along a shared stretch. A crossing has equal sides, a touching opposite ones.
    std::int32_t startSide = 0;
    std::int32_t endSide = 0;
};

struct BezierPathIntersection {
    BezierPathIntersectionHalf receiverHalf;
    BezierPathIntersectionHalf otherHalf;
    cg::Point point;  // where the meeting starts
};

// Owned by the caller; sorted by receiver segment and, within one, by parameter.
using BezierPathIntersectionList = std::vector<BezierPathIntersection>;

namespace BezierPathIntersections {

// All meetings of the receiver's first subpath with the path's first subpath. Passing the
// receiver itself gives its self-intersections (shared joints between neighbours dropped).
BezierPathIntersectionList allIntersectionsWithPath(const cg::BezierPath& receiver,
                                                    const cg::BezierPath& path);

// The meeting nearest the line start of the line with the receiver's first subpath taken as
// closed. The other half describes the line (segment 0).
bool firstIntersectionWithLine(const cg::BezierPath& receiver, BezierPathIntersection* intersection,
                               cg::Point lineStart, cg::Point lineEnd);

// Winding number of the first subpath, taken as closed, around the point, and how often the
// point lies on its outline.
void getWinding(const cg::BezierPath& receiver, std::int64_t* winding, std::uint64_t* hits,
                cg::Point point);

// Whether the path runs clockwise; YES when there is no way to tell (a line, a point).
bool isClockwise(const cg::BezierPath& receiver);

} // namespace BezierPathIntersections
