#pragma once
// The snapping drag loops every canvas tool tracks a press with. Each loop reads the rest of
// the drag from the view's event source until the left button goes up, calls its block for
// every drag event it does not pass over, and once more, finished, after the release. The
// run loop runs in its event-tracking mode meanwhile (the view's tracking scope), so
// default-mode delayed calls wait until the drag ends.
//
// - Rectangle loop (moving layers): a union of rectangles follows the pointer in whole
//   points; its lower-left, centre and upper-right snap to the target rectangles' edges and
//   centres (and the two corners to the grid) within the snap distance S, only toward values
//   that are not behind them in the direction of motion; once snapped it stays while the
//   pointer drifts up to S from where it grabbed, then jumps back under the pointer (the lag
//   release). Command passes the raw rounded motion.
// - Point-snapping loop: reference points of a rectangle snap to points, releasing a held
//   snap when the pointer goes on past the target.
// - Single-point loop: one point snaps to points and to x / y values.
// - Resize loop: the handle under the press follows the pointer, snapped to points and grid.
// - Plain loop: the rectangle spanned by the press and the pointer.
//
// Every "within S" test is strict (less than S) except the point-snapping loop's candidate
// test, which takes an error of exactly S. Snap-value sets are single precision, as are the
// grid quotients; kNoSnapValue (2^63) stands for "none".
#include "foundation/PMRectAttribute.h"
#include "platform/cg/Geometry.h"
#include "platform/ui/Event.h"

#include <functional>
#include <vector>

inline constexpr double kNoSnapValue = 9.223372036854775808e18;

// What a loop needs of its view.
class PMDragLoopView {
public:
    virtual ~PMDragLoopView() = default;
    // The next left drag or release of the view's window (mask 0x44).
    virtual ui::Event nextDragOrUp() = 0;
    // An event's location in the view's (model) coordinates.
    virtual cg::Point locationOfEvent(const ui::Event& event) const = 0;
    // The height of the view's bounds (grids counted from the top edge use it).
    virtual double boundsHeight() const = 0;
};

// The resize loop's snap record: the points the vertical and horizontal guides pass through.
struct ZTSnapProperty {
    cg::Point xPoint;
    cg::Point yPoint;
    bool snappedX = false;
    bool snappedY = false;
};

// Snap options: bit 0 counts the horizontal grid lines from the top edge (iOS code).
inline constexpr int kSnapOptionGridFromTop = 1;

using PMRectSnapBlock = std::function<void(bool xSnapped, bool ySnapped, bool finished, const ui::Event& event,
                                           cg::Point point, cg::Point step, double snappedX, double snappedY)>;
using PMPointSnapBlock = std::function<void(bool snapped, bool xSnapped, bool ySnapped, cg::Point point, cg::Point guide,
                                            bool finished, const ui::Event& event)>;
using PMResizeSnapBlock = std::function<void(bool snapped, const ZTSnapProperty& info, PMRectAttribute attribute,
                                             cg::Rect rect, bool finished, const ui::Event& event)>;

// Rectangle loop. The finishing call gets (NO, NO, YES, release, start, −total, Q.x, Q.y).
void checkSnapWithEvent(PMDragLoopView& view, const ui::Event& mouseDown, const std::vector<cg::Rect>& sourceBounds,
                        const std::vector<cg::Rect>& targetBounds, cg::Size gridSize, double snapDistance,
                        int snapOptions, const PMRectSnapBlock& block);
// Point-snapping loop; `mask` 0 takes all eight edge points.
void checkSnapWithEventRectAttribute(PMDragLoopView& view, const ui::Event& mouseDown, PMRectAttribute mask,
                                     cg::Rect sourceBound, double snapDistance,
                                     const std::vector<cg::Point>& snappingPoints, const PMRectSnapBlock& block);
void checkSnapWithEventSourceBound(PMDragLoopView& view, const ui::Event& mouseDown, cg::Rect sourceBound,
                                   double snapDistance, const std::vector<cg::Point>& snappingPoints,
                                   const PMRectSnapBlock& block);
// Single-point loop.
void checkSnapWithEventSnapValues(PMDragLoopView& view, const ui::Event& mouseDown, double snapDistance,
                                  const std::vector<double>& xValues, const std::vector<double>& yValues,
                                  const std::vector<cg::Point>& snappingPoints, const PMPointSnapBlock& block);
// Resize loop; `originOffset` is the handle tolerance.
void checkResizeSnapWithEvent(PMDragLoopView& view, const ui::Event& mouseDown, cg::Rect sourceBound,
                              double originOffset, double snapDistance, const std::vector<cg::Point>& snappingPoints,
                              cg::Size gridSize, int snapOptions, const PMResizeSnapBlock& block);
// Plain loop: nothing is called when the first event is already the release.
void mouseDownAndMovedWithEvent(PMDragLoopView& view, const ui::Event& mouseDown,
                                const std::function<void(bool finished, const ui::Event&, cg::Rect)>& block);
// The eight edge points clockwise from the upper left: 33, 34, 36, 20, 12, 10, 9, 17.
void enumerateEdgePointForRect(cg::Rect rect, const std::function<void(PMRectAttribute, cg::Point)>& block);

// A snapped value on a grid line draws no guide: its quotient lies less than 0.0001 below
// its single-precision ceiling.
bool snapValueOnGridLine(double value, double grid);
// Halves away from zero.
double roundHalfAway(double v);
