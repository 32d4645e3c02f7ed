#pragma once
// Combining paths through their meetings: the first meeting, an inspection drawing of all
// meetings, clockwise renormalising, copying element ranges and element pieces between paths,
// breaking a path apart at meetings, the boolean entry point and dividing one path by another.
#include <cstdint>
#include <optional>
#include <vector>

#include "foundation/BezierPathIntersections.h"
#include "platform/cg/BezierPath.h"

namespace cg {
class GraphicsContext;
}

namespace BezierPathCombination {

// The point of the first meeting of the receiver with the path; none when they do not meet.
std::optional<cg::Point> firstIntersectionPointWithPath(const cg::BezierPath& receiver,
                                                        const cg::BezierPath& path);

// Draws every meeting as a dot of diameter 5 (blue where the other path starts on side 1,
// yellow on side 0, red otherwise) labelled with its index.
void showIntersectionsWithPath(const cg::BezierPath& receiver, const cg::BezierPath& path,
                               cg::GraphicsContext& context);

// The path with every subpath running clockwise: the receiver itself when it is one clockwise
// subpath (or has no subpath to turn).
cg::BezierPath renormalizePath(const cg::BezierPath& receiver);

// Appends elements location … location + length of the path (as far as it goes): lines and
// curves as they are, a close as a line back to the path's first point, moves not at all; the
// first element becomes a move when the receiver is empty.
void appendElementsFromPath(cg::BezierPath& receiver, const cg::BezierPath& path, cg::Range range);
// Elements a … b, wrapping round the end of the path when b lies before a.
void appendElementsFromPath(cg::BezierPath& receiver, const cg::BezierPath& path, std::int64_t a,
                            std::int64_t b);

// Appends the piece of the meeting's element before the meeting (or after it when
// `trailing`); `rightOrLeft` picks the path's half of the meeting: the other half when YES.
void appendSplitElementFromPath(cg::BezierPath& receiver, const cg::BezierPath& path,
                                const BezierPathIntersection& intersection, bool rightOrLeft,
                                bool trailing);

// One path of the receiver's elements between its first two meetings (around the end of the
// path when there is one meeting); none when the list is empty.
std::vector<cg::BezierPath> breakApartWithIntersectionInfo(const cg::BezierPath& receiver,
                                                           const BezierPathIntersectionList& list,
                                                           bool rightOrLeft);

// The boolean operation of code 0 union, 1 intersection, 2 difference, 3 exclusive or on the
// regions of both paths; any other code answers the receiver.
cg::BezierPath performBooleanOp(const cg::BezierPath& receiver, int operation, const cg::BezierPath& path);

// The pieces of the renormalised receiver between its meetings with the renormalised path.
std::vector<std::vector<cg::BezierPath>> dividePathWithPath(const cg::BezierPath& receiver,
                                                            const cg::BezierPath& path);

} // namespace BezierPathCombination
