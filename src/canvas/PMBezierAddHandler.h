#pragma once
// The pen tool: builds one bezier path point by point in canvas coordinates. A click adds a
// corner, a press and drag a smooth point whose handles follow the pointer; the pointer near
// the start point previews the closing segment, and the next press closes and finishes the
// path. Points and handles of the path under construction can be dragged (snapping to the
// other points), and a hovered segment takes an inserted point. Every added element is one
// undo step (remove / insert), every drag another.
//
// The handler knows nothing of the layer tree: it reports the finished path and its snaps to
// its delegate (the canvas), which makes the layer and shows the guides. It keeps two shape
// layers on the canvas's layer: the hover highlight and the preview segment.
#include "canvas/PMSnapDragLoops.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Geometry.h"
#include "platform/ui/Event.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class PMPathView;
class PMBezierAddHandler;
namespace ca {
class ShapeLayer;
}
namespace cg {
class GraphicsContext;
}
namespace ns {
class UndoManager;
}

// One element of a path as a value: kind 0 move, 1 line, 2 curve, 3 close.
class ZTBezierElement {
public:
    std::uint64_t element = 0;
    cg::Point p0, p1, p2;
    // The on-path point: p0 for a move or line, p2 for a curve, (NSNotFound, NSNotFound) for
    // a close element.
    cg::Point mainPoint() const;
    static ZTBezierElement bezierElementWithElement(std::uint64_t kind, const cg::Point points[3]);
};

class PMBezierAddHandlerDelegate {
public:
    virtual ~PMBezierAddHandlerDelegate() = default;
    virtual void bezierAddHandlerDidFinishSetupBezier(PMBezierAddHandler& handler, const cg::BezierPath& path) = 0;
    virtual void bezierAddHandlerDidSnap(PMBezierAddHandler& handler, bool snapX, bool snapY, double x, double y) = 0;
};

class PMBezierAddHandler : public std::enable_shared_from_this<PMBezierAddHandler> {
public:
    static constexpr std::int64_t kNotFound = std::int64_t(0x7fffffffffffffffLL);

    PMBezierAddHandler();

    // ---- Lifecycle ----
    void startHandlingAddBezierInView(const std::shared_ptr<PMPathView>& view,
                                      const std::shared_ptr<ns::UndoManager>& undoManager, double scale,
                                      const ui::Event& event);
    void handleMouseDownWithEvent(const ui::Event& event);
    void handleMouseMovedWithEvent(const ui::Event& event);
    void mouseDown(const ui::Event& event);
    void mouseMoved(const ui::Event& event);
    // Ends the path as built: it becomes the finished path, taken once by takeFinishedPath.
    void endHandleBezier();
    void endAddCurveLine();
    void resetAddCurveLine();
    void clearPath();
    // The finished path, handed over once.
    std::optional<cg::BezierPath> takeFinishedPath();

    // ---- State ----
    bool addingCurveLineMode() const { return addingCurveLineMode_; }
    double viewScale() const { return viewScale_; }
    const cg::BezierPath& path() const { return path_; }
    // The finished path (while building, a copy of the path so far).
    cg::BezierPath currentBezierPath() const;
    const std::optional<cg::BezierPath>& tempPath() const { return tempPath_; }
    bool useTempPathForNextMouseClickAndEndAddCurve() const { return useTempPathForNextMouseClickAndEndAddCurve_; }
    bool isNextCurveSubPoint2Set() const { return isNextCurveSubPoint2Set_; }
    cg::Point nextCurvePointSubCP2() const { return nextCurvePointSubCP2_; }
    cg::Point finalElementCurveSubCP2() const { return finalElementCurveSubCP2_; }
    bool firstElementIsCurveUsed() const { return firstElementIsCurveUsed_; }
    bool elementHitAtPath() const { return elementHitAtPath_; }
    std::int64_t elementHitAtPathIndex() const { return elementHitAtPathIndex_; }
    cg::Point elementHitAtPathPoint() const { return elementHitAtPathPoint_; }
    std::int64_t currentEditedControlPointIndex() const { return currentEditedControlPointIndex_; }
    std::int64_t clickElementCount() const { return clickElementCount_; }
    const std::vector<double>& snapAngles() const { return snapAngles_; }
    void setDelegate(const std::shared_ptr<PMBezierAddHandlerDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<ca::ShapeLayer> highlightLayer();
    void attachToView(const std::shared_ptr<ca::ShapeLayer>& layer) const;
    std::shared_ptr<ca::ShapeLayer> tempPathLayer();

    // ---- Path edits with undo ----
    void replaceBezierPath(const cg::BezierPath& path);
    void removeElementAtIndex(std::int64_t index);
    void insertElement(std::uint64_t kind, cg::Point p0, cg::Point p1, cg::Point p2, std::int64_t index,
                       cg::Point nextCurvePoint);
    // The move, line and curve elements in order, the one at `index` (a curve) turned into
    // `kind` at its end point; nothing when the index lies beyond the path.
    static std::optional<cg::BezierPath> changeBezierPath(const cg::BezierPath& path, std::int64_t index,
                                                          std::uint64_t kind);
    // Drags a point (no target), or moves it straight to the target with undo.
    bool handleMoveControlPointIndex(std::int64_t index, std::int64_t subIndex, const ui::Event& event,
                                     std::optional<cg::Point> onlyToPoint);

    // ---- Queries ----
    std::int64_t controlPointIndexAtPoint(cg::Point p, std::int64_t* subIndex, double correction) const;
    cg::Point mainControlPointAtIndex(std::int64_t index) const;
    std::vector<double> xSnapPointsAndYSnapPoints(std::vector<double>* ys, std::int64_t exceptPathIndex) const;
    static cg::Rect controlPointRectForPoint(cg::Point p);
    static cg::Rect controlPointRectForPointOutset(cg::Point p, double outset);
    double insetAfterScaleForRect(cg::Rect r) const;
    bool handleTriggerElementChangeForControlPointIndex(std::int64_t, std::int64_t, std::int64_t) const { return false; }
    std::vector<cg::Point> pathSnappingPoints() const;
    // The handle paired with a curve's handle across a neighbouring element: for handle 1 the
    // previous element when it is a curve (its handle 1), for handle 0 the next element when it
    // is a curve (its handle 0); kNotFound otherwise. `counterpartSub` receives the handle.
    std::int64_t controlPointIndexCounterPartOfCPIndex(std::int64_t index, std::int64_t sub,
                                                       std::int64_t* counterpartSub) const;

    // ---- Drawing ----
    void drawBezierAddHandlerInContext(cg::GraphicsContext& context, cg::Rect dirty) const;

private:
    void setNeedsDisplay() const;
    void clearHover();
    void addPoint(const ui::Event& event, cg::Point p);
    void moveElementPoint(std::int64_t index, std::int64_t sub, cg::Point delta, cg::Point to, bool mirror);
    // Puts back the path and the pending handle a point move started from, registering the
    // way back to the current ones.
    void restoreMovedPoints(const cg::BezierPath& path, cg::Point pendingHandle);
    void registerMovedPointsUndo();
    cg::Point positionOf(std::int64_t index, std::int64_t sub) const;

    cg::Point nextCurvePointSubCP2_;
    cg::Point finalElementCurveSubCP2_;
    bool isFirstElementButCurve_ = false;
    bool isNextCurveSubPoint2Set_ = false;
    std::int64_t currentEditedControlPointIndex_ = kNotFound;
    std::optional<cg::BezierPath> tempPath_;
    bool elementHitAtPath_ = false;
    std::int64_t elementHitAtPathIndex_ = kNotFound;
    cg::Point elementHitAtPathPoint_;
    bool useTempPathForNextMouseClickAndEndAddCurve_ = false;
    std::int64_t clickElementCount_ = 0;
    bool firstElementIsCurveUsed_ = false;
    bool addingCurveLineMode_ = false;
    std::weak_ptr<PMBezierAddHandlerDelegate> delegate_;
    std::optional<cg::BezierPath> currentBezierPath_;
    double viewScale_ = 1.0;
    std::weak_ptr<PMPathView> viewOwner_;
    std::weak_ptr<ns::UndoManager> undoManager_;
    cg::BezierPath path_;
    std::vector<double> snapAngles_{0, 45, 90, 135, 180, 225, 270, 315};
    std::shared_ptr<ca::ShapeLayer> highlightLayer_;
    std::shared_ptr<ca::ShapeLayer> tempPathLayer_;
};
