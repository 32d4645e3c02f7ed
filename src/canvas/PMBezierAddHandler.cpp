// The pen tool's handler: hover (highlight and preview), presses that add points or close the
// path, insertion on a hovered segment, point drags with snapping, the remove / insert undo
// pair, and its drawing into the overlay. Tolerances given in screen points are divided by
// the zoom the path started at.
#include "canvas/PMBezierAddHandler.h"

#include "canvas/PMPathView.h"
#include "foundation/BezierPathGeometry.h"
#include "foundation/BezierPathPartcode.h"
#include "foundation/BezierPathSubpaths.h"
#include "foundation/ColorHexString.h"
#include "foundation/ZVGeometry.h"
#include "layers/ZVLiveLayerBuilding.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/cg/GraphicsContext.h"
#include "platform/ns/UndoManager.h"

#include <algorithm>
#include <cmath>

namespace {

// Stands in both coordinates for "no point". mainPoint gives it for a close, and
// mainControlPointAtIndex for an index outside the path.
constexpr double kPenNoPoint = double(PMBezierAddHandler::kNotFound);

cg::Point penPointAdd(cg::Point a, cg::Point b) { return {a.x + b.x, a.y + b.y}; }
cg::Point penPointSub(cg::Point a, cg::Point b) { return {a.x - b.x, a.y - b.y}; }
// Reflects q through the other point: (14, 10) about (10, 10) gives (6, 10). This keeps the two
// handles of a smooth point in line and equally long.
cg::Point penMirrorAbout(cg::Point q, cg::Point about) { return {2 * about.x - q.x, 2 * about.y - q.y}; }
bool penFinitePoint(cg::Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The undo closures carry an element's kind as this number, so the values must agree with the
// tests in insertElement and in ZTBezierElement.
std::uint64_t penKindOf(cg::BezierPathElement e) {
    switch (e) {
    case cg::BezierPathElement::MoveTo: return 0;
    case cg::BezierPathElement::LineTo: return 1;
    case cg::BezierPathElement::CurveTo: return 2;
    case cg::BezierPathElement::ClosePath: return 3;
    }
    return 3;
}

// The segment one element draws: from the previous element's on-path point (a close goes
// back to the path's first point); empty for a move.
cg::BezierPath penSegmentOfElement(const cg::BezierPath& path, int element) {
    // Walks from the start because an element stores where it ends but not where it begins. An
    // index past the end gives an empty path.
    cg::BezierPath segment;
    cg::Point from{}, first{};
    for (int i = 0; i <= element && i < path.elementCount(); ++i) {
        cg::Point q[3];
        const cg::BezierPathElement kind = path.elementAtIndex(i, q);
        if (i == 0)
            first = q[0];
        if (i == element) {
            if (kind == cg::BezierPathElement::MoveTo)
                return segment;
            segment.moveToPoint(from);
            if (kind == cg::BezierPathElement::LineTo)
                segment.lineToPoint(q[0]);
            else if (kind == cg::BezierPathElement::CurveTo)
                segment.curveToPoint(q[2], q[0], q[1]);
            else
                segment.lineToPoint(first);
            return segment;
        }
        from = kind == cg::BezierPathElement::CurveTo ? q[2] : (kind == cg::BezierPathElement::ClosePath ? from : q[0]);
    }
    return segment;
}

cg::Point penFirstPointOf(const cg::BezierPath& path) {
    cg::Point q[3];
    // An empty path has no element to read, so the origin is returned; callers that need a real
    // point must check for emptiness first.
    if (path.isEmpty())
        return {};
    path.elementAtIndex(0, q);
    return q[0];
}

} // namespace

// ---- ZTBezierElement ----

cg::Point ZTBezierElement::mainPoint() const {
    // The on-path point is the first stored point of a move or line, but the third of a curve,
    // whose first two are handles.
    switch (element) {
    case 0:
    case 1: return p0;
    case 2: return p2;
    default: return {kPenNoPoint, kPenNoPoint};
    }
}

ZTBezierElement ZTBezierElement::bezierElementWithElement(std::uint64_t kind, const cg::Point points[3]) {
    ZTBezierElement e;
    e.element = kind;
    // Just the points that the kind uses are read from the array; for a close the element keeps
    // its default points.
    if (kind == 0 || kind == 1) {
        e.p0 = points[0];
    } else if (kind == 2) {
        e.p0 = points[0];
        e.p1 = points[1];
        e.p2 = points[2];
    }
    return e;
}

// ---- Lifecycle ----

PMBezierAddHandler::PMBezierAddHandler() { resetAddCurveLine(); }

void PMBezierAddHandler::startHandlingAddBezierInView(const std::shared_ptr<PMPathView>& view,
                                                      const std::shared_ptr<ns::UndoManager>& undoManager, double scale,
                                                      const ui::Event& event) {
    undoManager_ = undoManager;
    viewOwner_ = view;
    // The scale is a divisor for tolerances and line widths, so zero, a negative number, infinity
    // or NaN is replaced by 1.
    viewScale_ = scale > 0 && std::isfinite(scale) ? scale : 1.0;
    resetAddCurveLine();
    // The mode has to be switched on after the reset, which turns it off, and before mouseDown,
    // which returns at once while it is off.
    addingCurveLineMode_ = true;
    mouseDown(event);
}

void PMBezierAddHandler::handleMouseDownWithEvent(const ui::Event& event) {
    if (!viewOwner_.expired())
        mouseDown(event);
}

void PMBezierAddHandler::handleMouseMovedWithEvent(const ui::Event& event) {
    if (!viewOwner_.expired())
        mouseMoved(event);
}

void PMBezierAddHandler::endHandleBezier() {
    // The path is saved before endAddCurveLine empties it. The test on the mode keeps a second
    // call from replacing the saved path with an empty one.
    if (addingCurveLineMode_)
        currentBezierPath_ = path_;
    // The loop goes over the addresses of the two members, so that reset clears the members
    // themselves; the next use then makes new layers.
    for (std::shared_ptr<ca::ShapeLayer>* layer : {&highlightLayer_, &tempPathLayer_})
        if (*layer) {
            (*layer)->removeFromSuperlayer();
            layer->reset();
        }
    endAddCurveLine();
}

// Throws the path away together with the drawing state. Whoever wants to keep the path must copy
// it first, as endHandleBezier does.
void PMBezierAddHandler::endAddCurveLine() {
    path_ = cg::BezierPath();
    resetAddCurveLine();
}

// Leaves path_ alone, as well as the stored handle points. Those points keep their old values, but
// the flags that bring them into use are off after this.
void PMBezierAddHandler::resetAddCurveLine() {
    isNextCurveSubPoint2Set_ = false;
    clickElementCount_ = 0;
    firstElementIsCurveUsed_ = false;
    addingCurveLineMode_ = false;
    useTempPathForNextMouseClickAndEndAddCurve_ = false;
    elementHitAtPath_ = false;
    elementHitAtPathIndex_ = kNotFound;
    tempPath_.reset();
    setNeedsDisplay();
}

void PMBezierAddHandler::clearPath() {
    endAddCurveLine();
    // endAddCurveLine has turned the mode off; it comes back on so that the next press can start a
    // new path.
    addingCurveLineMode_ = true;
}

std::optional<cg::BezierPath> PMBezierAddHandler::takeFinishedPath() {
    std::optional<cg::BezierPath> out = std::move(currentBezierPath_);
    // An optional that was moved from still counts as filled, so it is emptied by hand. A second
    // call then returns no path.
    currentBezierPath_.reset();
    return out;
}

// Gives the path being drawn while the mode is on, and afterwards the finished one until
// takeFinishedPath removes it; then the result is an empty path.
cg::BezierPath PMBezierAddHandler::currentBezierPath() const {
    if (addingCurveLineMode_)
        return path_;
    return currentBezierPath_.value_or(cg::BezierPath());
}

void PMBezierAddHandler::setNeedsDisplay() const {
    if (auto view = viewOwner_.lock())
        view->setNeedsDisplay(true);
}

// The handler's overlay layers are made on first use and put into the canvas's backing layer,
// sized to the canvas, whenever they are not in it.
void PMBezierAddHandler::attachToView(const std::shared_ptr<ca::ShapeLayer>& layer) const {
    if (!layer->superlayer())
        if (auto view = viewOwner_.lock()) {
            layer->setFrame({0, 0, view->width(), view->height()});
            view->backingLayer()->addSublayer(layer);
        }
}

std::shared_ptr<ca::ShapeLayer> PMBezierAddHandler::highlightLayer() {
    if (!highlightLayer_) {
        highlightLayer_ = std::make_shared<ca::ShapeLayer>();
        highlightLayer_->setStrokeColor(cg::Color::blackColor());
        // An alpha of 0 leaves the inside of the path unfilled, so just the stroke shows.
        highlightLayer_->setFillColor(cg::Color::colorWithDeviceRed(1, 1, 1, 0));
        highlightLayer_->setLineWidth(2.0);
        highlightLayer_->setLineCap(QStringLiteral("round"));
        highlightLayer_->setLineJoin(QStringLiteral("round"));
        highlightLayer_->setZPosition(100);
    }
    attachToView(highlightLayer_);
    return highlightLayer_;
}

std::shared_ptr<ca::ShapeLayer> PMBezierAddHandler::tempPathLayer() {
    if (!tempPathLayer_) {
        tempPathLayer_ = std::make_shared<ca::ShapeLayer>();
        tempPathLayer_->setStrokeColor(cg::Color::grayColor());
        tempPathLayer_->setFillColor(cg::Color::colorWithDeviceRed(1, 1, 1, 0));
        tempPathLayer_->setLineWidth(1.0);
        tempPathLayer_->setZPosition(100);
    }
    attachToView(tempPathLayer_);
    return tempPathLayer_;
}

void PMBezierAddHandler::clearHover() {
    // A stale hit would make the next press insert a point, so the flag and index are cleared
    // along with the highlight drawn for them.
    elementHitAtPath_ = false;
    elementHitAtPathIndex_ = kNotFound;
    ZVActionsDisabled quiet;
    highlightLayer()->setPath(nullptr);
}

// ---- Hover ----

void PMBezierAddHandler::mouseMoved(const ui::Event& event) {
    auto view = viewOwner_.lock();
    if (!view || event.type == ui::EventType::LeftMouseDragged || !addingCurveLineMode_)
        return;
    cg::Point p = view->locationOfEvent(event);
    if (!path_.isEmpty()) {
        double t = 0;
        // Two tests run on the same position, one for segments and one for points. A segment
        // counts as hovered just when the point test gives no code or 0, which leaves a press near
        // a point free to grab it.
        const int e = BezierPathPartcode::elementHitByPoint(path_, p, 5.0, &t);
        const PMPartcode pc = BezierPathPartcode::partcodeHitByPoint(path_, p, 8.0);
        if (e >= 0 && (pc == kPartcodeNotFound || pc == 0)) {
            const cg::BezierPath segment = penSegmentOfElement(path_, e);
            // A move draws no segment, so a hit on one falls through to clearHover.
            if (!segment.isEmpty()) {
                ZVActionsDisabled quiet;
                std::shared_ptr<ca::ShapeLayer> layer = highlightLayer();
                layer->setLineWidth(2.0 / viewScale_);
                layer->setStrokeColor(colorWithHexString(QStringLiteral("#365AEC")).value_or(cg::Color::blackColor()));
                layer->setPath(std::make_shared<cg::BezierPath>(BezierPathGeometry::bezierPathByTrimmingFromBothEnds(segment, 3.0)));
                elementHitAtPath_ = true;
                elementHitAtPathIndex_ = e;
                // With Command held the new point will go to the middle of the segment by length,
                // otherwise to the pointer. The place is fixed here and mouseDown uses it as it
                // stands.
                elementHitAtPathPoint_ =
                    event.hasCommand()
                        ? BezierPathGeometry::pointOnPathAtLength(segment, BezierPathGeometry::length(segment) / 2)
                        : p;
                // The hover and the preview exclude each other. With tempPath_ empty, a press on
                // the segment cannot run the closing step in mouseDown as well.
                tempPath_.reset();
                tempPathLayer()->setPath(nullptr);
                // The canvas shows its layers only when it draws again.
                setNeedsDisplay();
                return;
            }
        }
        clearHover();
    }
    if (path_.isEmpty())
        return;
    const cg::Point last = path_.currentPoint();
    const cg::Point first = penFirstPointOf(path_);
    // The distance to the start is measured before the Shift snapping below moves p, so closing
    // depends on where the pointer really is.
    const double d = cg::pointDistance(first, p);
    useTempPathForNextMouseClickAndEndAddCurve_ = false;
    if (event.hasShift()) {
        // A result at or above kNoSnapValue, or one that is not finite, means that no angle
        // applied, and the pointer's own position stays.
        const cg::Point snapped = ZVPointSnappedToAngles(last, p, snapAngles_);
        if (snapped.x < kNoSnapValue && penFinitePoint(snapped))
            p = snapped;
    }
    ZVActionsDisabled quiet;
    std::shared_ptr<ca::ShapeLayer> layer = tempPathLayer();
    layer->setLineWidth(0.8 / viewScale_);
    // The reach is 10 points on screen: at a zoom of 2 the pointer must be within 5 canvas units
    // of the start.
    const bool close = d < 10 / viewScale_;
    cg::BezierPath preview;
    preview.moveToPoint(last);
    cg::Point q[3];
    const bool lastIsCurve = path_.elementAtIndex(path_.elementCount() - 1, q) == cg::BezierPathElement::CurveTo;
    if (firstElementIsCurveUsed_ && close) {
        // Closing onto a start point that was dragged out uses the handle kept for it. The other
        // handle is the pending one after a curve, or the last point itself after a move or line.
        preview.curveToPoint(first, lastIsCurve ? nextCurvePointSubCP2_ : last, finalElementCurveSubCP2_);
        useTempPathForNextMouseClickAndEndAddCurve_ = true;
    } else if (!event.hasCommand() && isNextCurveSubPoint2Set_) {
        const cg::Point end = close ? first : p;
        // The second handle lies on the end point, as the new point has no handle of its own yet.
        // Holding Command skips this branch and previews a straight line.
        preview.curveToPoint(end, nextCurvePointSubCP2_, end);
        useTempPathForNextMouseClickAndEndAddCurve_ = close;
    } else {
        preview.lineToPoint(close ? first : p);
        useTempPathForNextMouseClickAndEndAddCurve_ = close;
    }
    // The same shape is kept beside the layer because mouseDown copies its last element into the
    // path when the press closes it.
    tempPath_ = preview;
    layer->setPath(std::make_shared<cg::BezierPath>(preview));
    setNeedsDisplay();
}

// ---- Press ----

void PMBezierAddHandler::mouseDown(const ui::Event& event) {
    // A press is tried in a fixed order: insert on the hovered segment, grab a point or handle,
    // close the path, and last add a point. Each step that takes the press returns, apart from an
    // insertion, which may go on to drag the new point.
    auto view = viewOwner_.lock();
    if (!addingCurveLineMode_ || !view)
        return;
    const cg::Point p = view->locationOfEvent(event);
    bool inserted = false;
    if (elementHitAtPath_ && elementHitAtPathIndex_ != kNotFound) {
        std::optional<cg::BezierPath> newPath;
        if (event.hasOption()) {
            newPath = BezierPathPartcode::insertControlPointAtPoint(path_, elementHitAtPathPoint_, 3.0, 1);
            if (newPath) {
                // With Option the element after the hovered one is also made straight if it is a
                // curve: a hit on element 2 changes element 3.
                const int next = int(elementHitAtPathIndex_) + 1;
                if (next < newPath->elementCount() &&
                    newPath->elementAtIndex(next) == cg::BezierPathElement::CurveTo)
                    if (std::optional<cg::BezierPath> straight = changeBezierPath(*newPath, next, 1))
                        newPath = straight;
            }
        } else {
            newPath = BezierPathPartcode::insertControlPointAtPoint(path_, elementHitAtPathPoint_, 3.0, 2);
        }
        // When no point could be inserted the path stays as it was and the press goes on to the
        // later steps.
        if (newPath) {
            replaceBezierPath(*newPath);
            inserted = true;
        }
        // The hovered index refers to the path as it was before the insertion, so it must not
        // survive this press.
        clearHover();
    }
    std::int64_t sub = kNotFound;
    // Searching after the insertion lets a new point be found and dragged in the same press. An
    // index equal to the element count stands for the pending handle.
    const std::int64_t idx = controlPointIndexAtPoint(p, &sub, 7 / viewScale_);
    // A sub of kNotFound means the on-path point itself, so a double click on a handle does not
    // trigger the change.
    if (event.clickCount >= 2 && idx != kNotFound && sub == kNotFound)
        handleTriggerElementChangeForControlPointIndex(idx, 0, 1);
    // The start point is within reach when the path is about to close. Without the test on the
    // flag, the press would drag that point and not close the path.
    if (idx != kNotFound && !useTempPathForNextMouseClickAndEndAddCurve_) {
        currentEditedControlPointIndex_ = idx;
        handleMoveControlPointIndex(idx, sub, event, std::nullopt);
        return;
    }
    // A press that inserted a point but grabbed nothing ends here; otherwise it would also append
    // a point at the end of the path.
    if (inserted)
        return;
    if (useTempPathForNextMouseClickAndEndAddCurve_ && tempPath_ && tempPath_->elementCount() >= 2) {
        // Closing appends the preview's last element, which ends at the first point; no close
        // element is added.
        cg::Point q[3];
        const cg::BezierPathElement kind = tempPath_->elementAtIndex(tempPath_->elementCount() - 1, q);
        if (kind == cg::BezierPathElement::CurveTo)
            path_.curveToPoint(q[2], q[0], q[1]);
        else
            path_.lineToPoint(q[0]);
        // This empties path_ and stores the result, so the delegate is given currentBezierPath_.
        endHandleBezier();
        if (auto delegate = delegate_.lock())
            delegate->bezierAddHandlerDidFinishSetupBezier(*this, currentBezierPath_.value_or(cg::BezierPath()));
        return;
    }
    addPoint(event, p);
}

void PMBezierAddHandler::addPoint(const ui::Event& event, cg::Point p) {
    // Used below without a check: the caller must make sure the canvas is alive, as mouseDown
    // does.
    auto view = viewOwner_.lock();
    isFirstElementButCurve_ = false;
    addingCurveLineMode_ = true;
    tempPath_.reset();
    {
        ZVActionsDisabled quiet;
        tempPathLayer()->setPath(nullptr);
        highlightLayer()->setPath(nullptr);
    }
    // Snapping needs a previous point to measure the angle from, so the first point of a path is
    // taken as pressed.
    if (event.hasShift() && !path_.isEmpty()) {
        const cg::Point snapped = ZVPointSnappedToAngles(path_.currentPoint(), p, snapAngles_);
        if (snapped.x < kNoSnapValue && penFinitePoint(snapped))
            p = snapped;
    }
    // The loop overwrites the pending handle with each drag step, while the new curve must start
    // with the handle left by the previous point, so that one is saved first.
    const bool pendingBefore = isNextCurveSubPoint2Set_;
    const cg::Point pendingHandle = nextCurvePointSubCP2_;
    bool curve = false;
    bool first = true;
    bool lastCurveStepLeftHandle = false;
    std::int64_t curveElement = kNotFound;
    ui::Event e;
    do {
        e = view->nextDragOrUp();
        // The first pass uses the pressed point and not the event's position, so both handles
        // begin on the point and grow from there.
        const cg::Point q = first ? p : view->locationOfEvent(e);
        if (first) {
            // The first event after the press decides the kind for good: a drag makes a curve, a
            // release makes one just when a handle is pending, and Command on a release forces a
            // line.
            curve = e.type == ui::EventType::LeftMouseDragged || pendingBefore;
            if (e.type != ui::EventType::LeftMouseDragged && e.hasCommand())
                curve = false;
        }
        if (path_.isEmpty()) {
            path_.moveToPoint(p);
            if (!curve)
                break;
        } else if (!curve) {
            if (first)
                path_.lineToPoint(p);
            // A line has no use for the pending handle, so it is given up here and the next point
            // does not pick it up.
            isNextCurveSubPoint2Set_ = false;
            lastCurveStepLeftHandle = false;
            break;
        }
        // On the first two presses the path can hold one element; the click count tells them
        // apart. It is raised after the loop, so a long first drag stays in this branch.
        if (path_.elementCount() == 1 && !pendingBefore && clickElementCount_ == 0) {
            // The first press of a path shapes the start point's handles.
            nextCurvePointSubCP2_ = q;
            // Pressing at (10, 10) and dragging to (14, 10) gives (14, 10) as the handle of the
            // next curve and (6, 10) as the handle for closing the path.
            finalElementCurveSubCP2_ = penMirrorAbout(q, p);
            isFirstElementButCurve_ = firstElementIsCurveUsed_ = true;
        } else {
            if (first) {
                cg::Point before[3];
                const cg::BezierPathElement prevKind = path_.elementAtIndex(path_.elementCount() - 1, before);
                (void)prevKind;
                // The curve is appended once, with its points together at p. Later passes just
                // rewrite its points, so a drag adds one element however long it lasts.
                path_.curveToPoint(p, p, p);
            }
            const int last = path_.elementCount() - 1;
            cg::Point prev[3];
            const cg::BezierPathElement prevKind = path_.elementAtIndex(last - 1, prev);
            const cg::Point prevOnPath = prevKind == cg::BezierPathElement::CurveTo ? prev[2] : prev[0];
            const cg::Point a = p;
            // With the previous point at (0, 0) and no pending handle, pressing at (10, 0) and
            // dragging to (14, 3) gives handles (0, 0) and (6, -3), and (14, 3) becomes pending
            // for the next curve.
            cg::Point pts[3] = {pendingBefore ? pendingHandle : prevOnPath, penMirrorAbout(q, a), a};
            path_.setAssociatedPoints(pts, last);
            nextCurvePointSubCP2_ = q;
            curveElement = last;
        }
        // Judged anew on each pass, so a drag that ends back on the pressed point leaves no
        // pending handle.
        lastCurveStepLeftHandle = !(q == p);
        currentEditedControlPointIndex_ = curveElement;
        setNeedsDisplay();
        first = false;
    } while (!e.isMouseUp());
    // Finish reading the press when the kind ended the loop early.
    while (!e.isMouseUp())
        e = view->nextDragOrUp();
    // The handles drawn are those of the curve this press set; a press that added a line or
    // only the start point shows none.
    currentEditedControlPointIndex_ = curveElement;
    // Registered once the press is over, so the whole drag is a single undo step that removes the
    // last element.
    if (auto undo = undoManager_.lock())
        undo->registerUndo(this, [weak = weak_from_this(), index = std::int64_t(path_.elementCount()) - 1] {
            if (auto self = weak.lock())
                self->removeElementAtIndex(index);
        });
    // A click that uses up a pending handle makes a curve but leaves no new handle, so the next
    // plain click gives a line again.
    isNextCurveSubPoint2Set_ = curve && lastCurveStepLeftHandle;
    ++clickElementCount_;
    setNeedsDisplay();
}

// ---- The undo pair ----

void PMBezierAddHandler::replaceBezierPath(const cg::BezierPath& path) {
    // The old path is captured before the change. Undo calls this method again, which registers
    // the newer path in turn and so provides the redo.
    if (auto undo = undoManager_.lock())
        undo->registerUndo(this, [weak = weak_from_this(), old = path_] {
            if (auto self = weak.lock())
                self->replaceBezierPath(old);
        });
    path_ = path;
    setNeedsDisplay();
}

// The counterpart of insertElement: each registers the other, so undo and redo alternate between
// them. An index outside the path removes nothing and registers nothing.
void PMBezierAddHandler::removeElementAtIndex(std::int64_t i) {
    const int n = path_.elementCount();
    if (i >= 0 && i < n) {
        cg::Point q[3];
        const cg::BezierPathElement kind = path_.elementAtIndex(int(i), q);
        // The element's points and the pending handle are captured here, before the lines below
        // change both.
        if (auto undo = undoManager_.lock())
            undo->registerUndo(this, [weak = weak_from_this(), k = penKindOf(kind), a = q[0], b = q[1], c = q[2], i,
                                      next = nextCurvePointSubCP2_] {
                if (auto self = weak.lock())
                    self->insertElement(k, a, b, c, i, next);
            });
        if (i == n - 1 && kind == cg::BezierPathElement::CurveTo) {
            // A curve took its first handle from the pending one when it was added; removing it
            // hands that handle back, so the next point continues as before.
            nextCurvePointSubCP2_ = q[0];
            cg::Point prev[3];
            const cg::BezierPathElement prevKind = path_.elementAtIndex(int(i) - 1, prev);
            const cg::Point anchor = prevKind == cg::BezierPathElement::CurveTo ? prev[2] : prev[0];
            // A handle that lies on the previous point has no length and does not count. After a
            // point at (0, 0), a first handle of (5, 5) becomes pending but one of (0, 0) does
            // not.
            isNextCurveSubPoint2Set_ = !(q[0] == anchor);
        } else if (i == n - 1) {
            isNextCurveSubPoint2Set_ = false;
        }
        path_ = BezierPathSubpaths::bezierPathByRemovingElementAtIndex(path_, int(i));
        // With no start point left, its handle for closing has no meaning either, so the flags are
        // cleared.
        if (path_.isEmpty()) {
            firstElementIsCurveUsed_ = false;
            isNextCurveSubPoint2Set_ = false;
        }
    }
    // The point before the removed one becomes the edited one. Removing element 0 gives -1, which
    // the drawing code skips as out of range.
    currentEditedControlPointIndex_ = i - 1;
    tempPath_.reset();
    setNeedsDisplay();
}

void PMBezierAddHandler::insertElement(std::uint64_t kind, cg::Point p0, cg::Point p1, cg::Point p2, std::int64_t i,
                                       cg::Point nextCurvePoint) {
    // The element goes back just at the end of the path, where i equals the current count.
    if (i == path_.elementCount()) {
        nextCurvePointSubCP2_ = nextCurvePoint;
        if (kind == 0) {
            path_.moveToPoint(p0);
            isNextCurveSubPoint2Set_ = false;
        } else if (kind == 1) {
            path_.lineToPoint(p0);
            isNextCurveSubPoint2Set_ = false;
        } else if (kind == 2) {
            path_.curveToPoint(p2, p0, p1);
            // The handle counts as pending when it differs from the curve's end point, the same
            // rule that addPoint applies at the end of a drag.
            isNextCurveSubPoint2Set_ = !(nextCurvePoint == p2);
        }
    }
    if (auto undo = undoManager_.lock())
        undo->registerUndo(this, [weak = weak_from_this(), i] {
            if (auto self = weak.lock())
                self->removeElementAtIndex(i);
        });
    currentEditedControlPointIndex_ = i;
    tempPath_.reset();
    setNeedsDisplay();
}

std::optional<cg::BezierPath> PMBezierAddHandler::changeBezierPath(const cg::BezierPath& path, std::int64_t index,
                                                                   std::uint64_t kind) {
    // An index outside the path gives no result, so the caller keeps the path it has.
    if (index < 0 || index >= path.elementCount())
        return std::nullopt;
    // The path is built again element by element. A curve at the index keeps its end point but, as
    // a line or move, loses its handles: one ending at (20, 0) becomes a line to (20, 0).
    cg::BezierPath out;
    for (int i = 0; i < path.elementCount(); ++i) {
        cg::Point q[3];
        const cg::BezierPathElement e = path.elementAtIndex(i, q);
        // Close elements are left out, so the result is an open path and elements after a close
        // move down by one index.
        if (e == cg::BezierPathElement::ClosePath)
            continue;
        if (i == index && e == cg::BezierPathElement::CurveTo) {
            if (kind == 0)
                out.moveToPoint(q[2]);
            else if (kind == 1)
                out.lineToPoint(q[2]);
            else
                out.curveToPoint(q[2], q[0], q[1]);
            continue;
        }
        if (e == cg::BezierPathElement::MoveTo)
            out.moveToPoint(q[0]);
        else if (e == cg::BezierPathElement::LineTo)
            out.lineToPoint(q[0]);
        else
            out.curveToPoint(q[2], q[0], q[1]);
    }
    return out;
}

// ---- Dragging a point ----

cg::Point PMBezierAddHandler::positionOf(std::int64_t index, std::int64_t sub) const {
    // An index equal to the element count means the pending handle, which is stored outside the
    // path.
    if (index == path_.elementCount())
        return nextCurvePointSubCP2_;
    cg::Point q[3];
    // For a curve, sub picks the first handle with 0, the on-path point with kNotFound, and the
    // second handle otherwise. Other elements have one point and ignore sub.
    const cg::BezierPathElement kind = path_.elementAtIndex(int(index), q);
    if (kind == cg::BezierPathElement::CurveTo)
        return sub == kNotFound ? q[2] : q[sub == 0 ? 0 : 1];
    return q[0];
}

// d is the step since the last position and l the new position itself. The dragged point or handle
// goes to its place, while points that travel with it are shifted by d. With mirror set, the
// handle across the same on-path point is reflected.
void PMBezierAddHandler::moveElementPoint(std::int64_t index, std::int64_t sub, cg::Point d, cg::Point l, bool mirror) {
    const int n = path_.elementCount();
    auto nextCurve = [&](int i, cg::Point* q) {
        return i + 1 < n && path_.elementAtIndex(i + 1, q) == cg::BezierPathElement::CurveTo;
    };
    // The pending handle belongs to the last on-path point, so its mirror image is the second
    // handle of the last curve.
    if (index == n) {
        nextCurvePointSubCP2_ = l;
        cg::Point q[3];
        if (mirror && n > 0 && path_.elementAtIndex(n - 1, q) == cg::BezierPathElement::CurveTo) {
            q[1] = penMirrorAbout(l, q[2]);
            path_.setAssociatedPoints(q, n - 1);
        }
        setNeedsDisplay();
        return;
    }
    const int i = int(index);
    cg::Point q[3];
    const cg::BezierPathElement kind = path_.elementAtIndex(i, q);
    cg::Point next[3];
    if (kind == cg::BezierPathElement::CurveTo) {
        if (sub == kNotFound) {
            // The on-path point takes both of its handles along: its own second handle, and the
            // leaving one, which is stored in the next curve or is still pending. The first handle
            // belongs to the previous point and stays.
            q[2] = penPointAdd(q[2], d);
            q[1] = penPointAdd(q[1], d);
            if (i == n - 1)
                nextCurvePointSubCP2_ = penPointAdd(nextCurvePointSubCP2_, d);
            else if (nextCurve(i, next)) {
                next[0] = penPointAdd(next[0], d);
                path_.setAssociatedPoints(next, i + 1);
            }
        } else if (sub == 1) {
            q[1] = l;
            if (mirror) {
                if (i == n - 1)
                    nextCurvePointSubCP2_ = penMirrorAbout(l, q[2]);
                else if (nextCurve(i, next)) {
                    next[0] = penMirrorAbout(l, q[2]);
                    path_.setAssociatedPoints(next, i + 1);
                }
            }
        } else {
            // The first handle of a curve belongs to the point before it, so the mirrored one is
            // the second handle of the previous element, if that is a curve.
            q[0] = l;
            if (mirror && i > 0) {
                cg::Point prev[3];
                if (path_.elementAtIndex(i - 1, prev) == cg::BezierPathElement::CurveTo) {
                    prev[1] = penMirrorAbout(l, prev[2]);
                    path_.setAssociatedPoints(prev, i - 1);
                }
            }
        }
        // elementAtIndex filled a local array, so the change reaches the path just when it is
        // written back.
        path_.setAssociatedPoints(q, i);
    } else if (kind != cg::BezierPathElement::ClosePath) {
        q[0] = l;
        path_.setAssociatedPoints(q, i);
        if (nextCurve(i, next)) {
            // The next curve's first handle starts from this point and is shifted with it, which
            // keeps its length and direction.
            next[0] = penPointAdd(next[0], d);
            path_.setAssociatedPoints(next, i + 1);
        }
        if (i == 0 && firstElementIsCurveUsed_) {
            // The start point's own handles travel with it.
            finalElementCurveSubCP2_ = penPointAdd(finalElementCurveSubCP2_, d);
            // While the path has just its start point, the leaving handle is still pending. Later
            // it is stored in element 1, which the step above has already moved.
            if (n == 1)
                nextCurvePointSubCP2_ = penPointAdd(nextCurvePointSubCP2_, d);
        }
    }
    setNeedsDisplay();
}

// Returns false just for an index outside 0 to n, where n is the pending handle. With onlyToPoint
// the point goes there in one step; without it the drag is followed to its end.
bool PMBezierAddHandler::handleMoveControlPointIndex(std::int64_t index, std::int64_t sub, const ui::Event& event,
                                                     std::optional<cg::Point> onlyToPoint) {
    tempPath_.reset();
    const std::int64_t n = path_.elementCount();
    if (index < 0 || index > n)
        return false;
    {
        ZVActionsDisabled quiet;
        // The members are tested directly because highlightLayer() and tempPathLayer() would
        // create a layer merely to clear it.
        if (highlightLayer_)
            highlightLayer_->setPath(nullptr);
        if (tempPathLayer_)
            tempPathLayer_->setPath(nullptr);
    }
    const bool pending = index == n;
    if (pending)
        sub = 0;
    // A first handle belongs to the point before it, and the handles drawn are those of the edited
    // point. Dragging the first handle of element 3 therefore marks point 2 as edited.
    if (!pending && sub == 0 && path_.elementAtIndex(int(index)) == cg::BezierPathElement::CurveTo)
        currentEditedControlPointIndex_ = index - 1;

    if (onlyToPoint) {
        if (!penFinitePoint(*onlyToPoint))
            return true;
        const cg::Point current = positionOf(index, sub);
        // The undo step copies the path and the pending handle as they are now, so it has to be
        // registered before the move.
        registerMovedPointsUndo();
        moveElementPoint(index, sub, penPointSub(*onlyToPoint, current), *onlyToPoint, !event.hasCommand());
        return true;
    }
    auto view = viewOwner_.lock();
    if (!view)
        return true;
    std::vector<double> ys;
    // A dragged on-path point leaves its own element out of the snap values, as it would otherwise
    // snap to where it started. For a handle no element is left out.
    const std::vector<double> xs = xSnapPointsAndYSnapPoints(&ys, sub == kNotFound ? index : kNotFound);
    // Undo puts back every point the drag touched, the mirrored handles included, whichever
    // steps had Command held.
    const cg::BezierPath originalPath = path_;
    const cg::Point originalPending = nextCurvePointSubCP2_;
    std::optional<cg::Point> previous;
    bool moved = false;
    checkSnapWithEventSnapValues(
        *view, event, 5 / viewScale_, xs, ys, {},
        [&](bool, bool xSnapped, bool ySnapped, cg::Point l, cg::Point, bool finished, const ui::Event& e) {
            auto delegate = delegate_.lock();
            if (finished) {
                // A press that did not move anything registers no undo step.
                if (moved)
                    if (auto undo = undoManager_.lock())
                        undo->registerUndo(this, [weak = weak_from_this(), originalPath, originalPending] {
                            if (auto self = weak.lock())
                                self->restoreMovedPoints(originalPath, originalPending);
                        });
                // At the end the delegate is told that neither axis is snapped any longer.
                if (delegate)
                    delegate->bezierAddHandlerDidSnap(*this, false, false, 0, 0);
                return;
            }
            if (!penFinitePoint(l))
                return;
            // The first position just serves as the start for the differences, so a press alone
            // does not shift the point.
            if (!previous) {
                previous = l;
                return;
            }
            // Command is read from each step's own event, so pressing or releasing it during the
            // drag switches the mirroring from there on.
            moveElementPoint(index, sub, penPointSub(l, *previous), l, !e.hasCommand());
            previous = l;
            moved = true;
            if (delegate)
                delegate->bezierAddHandlerDidSnap(*this, xSnapped, ySnapped, l.x, l.y);
        });
    return true;
}

void PMBezierAddHandler::registerMovedPointsUndo() {
    if (auto undo = undoManager_.lock())
        undo->registerUndo(this, [weak = weak_from_this(), path = path_, pending = nextCurvePointSubCP2_] {
            if (auto self = weak.lock())
                self->restoreMovedPoints(path, pending);
        });
}

void PMBezierAddHandler::restoreMovedPoints(const cg::BezierPath& path, cg::Point pendingHandle) {
    // Registers the present state before replacing it, which is what makes the redo work.
    registerMovedPointsUndo();
    path_ = path;
    nextCurvePointSubCP2_ = pendingHandle;
    tempPath_.reset();
    setNeedsDisplay();
}

// ---- Queries ----

std::int64_t PMBezierAddHandler::controlPointIndexAtPoint(cg::Point p, std::int64_t* subIndex, double t) const {
    // Within a curve the on-path point is preferred to the handles. A hit on a move or line ends
    // the search, while one on a curve can be replaced by a later element. The distance must be
    // strictly below t.
    std::int64_t found = kNotFound, sub = kNotFound;
    auto near = [&](cg::Point q) { return cg::pointDistance(q, p) < t; };
    for (int i = 0; i < path_.elementCount(); ++i) {
        cg::Point q[3];
        const cg::BezierPathElement kind = path_.elementAtIndex(i, q);
        if (kind == cg::BezierPathElement::CurveTo) {
            if (near(q[2])) {
                found = i;
                sub = kNotFound;
            } else if (near(q[0])) {
                found = i;
                sub = 0;
            } else if (near(q[1])) {
                found = i;
                sub = 1;
            }
        } else if (kind != cg::BezierPathElement::ClosePath && near(q[0])) {
            found = i;
            sub = kNotFound;
            break;
        }
    }
    // The pending handle comes last, when nothing in the path is in reach, and is reported as the
    // element count with sub 0.
    if (found == kNotFound && isNextCurveSubPoint2Set_ && near(nextCurvePointSubCP2_)) {
        found = path_.elementCount();
        sub = 0;
    }
    if (subIndex)
        *subIndex = sub;
    return found;
}

cg::Point PMBezierAddHandler::mainControlPointAtIndex(std::int64_t index) const {
    if (index < 0 || index >= path_.elementCount())
        return {kPenNoPoint, kPenNoPoint};
    cg::Point q[3];
    const cg::BezierPathElement kind = path_.elementAtIndex(int(index), q);
    return ZTBezierElement::bezierElementWithElement(penKindOf(kind), q).mainPoint();
}

std::vector<double> PMBezierAddHandler::xSnapPointsAndYSnapPoints(std::vector<double>* ys,
                                                                  std::int64_t exceptPathIndex) const {
    std::vector<double> xs;
    // Values are compared on each axis apart and exactly: points (0, 0) and (10, 0) give the x
    // values 0 and 10 but a single y value 0. The y list may be null and is then skipped.
    auto add = [&](cg::Point q) {
        if (std::find(xs.begin(), xs.end(), q.x) == xs.end())
            xs.push_back(q.x);
        if (ys && std::find(ys->begin(), ys->end(), q.y) == ys->end())
            ys->push_back(q.y);
    };
    for (int i = 0; i < path_.elementCount(); ++i) {
        if (i == exceptPathIndex)
            continue;
        cg::Point q[3];
        const cg::BezierPathElement kind = path_.elementAtIndex(i, q);
        if (kind == cg::BezierPathElement::CurveTo) {
            add(q[0]);
            add(q[1]);
            add(q[2]);
        } else if (kind != cg::BezierPathElement::ClosePath) {
            add(q[0]);
        }
    }
    return xs;
}

std::vector<cg::Point> PMBezierAddHandler::pathSnappingPoints() const {
    std::vector<cg::Point> out;
    for (int i = 0; i < path_.elementCount(); ++i) {
        cg::Point q[3];
        const cg::BezierPathElement kind = path_.elementAtIndex(i, q);
        const int count = kind == cg::BezierPathElement::CurveTo ? 3 : (kind == cg::BezierPathElement::ClosePath ? 0 : 1);
        // Points are dropped as duplicates just when both coordinates match, unlike the snap
        // values above, which are thinned out for each axis.
        for (int k = 0; k < count; ++k)
            if (std::find(out.begin(), out.end(), q[k]) == out.end())
                out.push_back(q[k]);
    }
    return out;
}

std::int64_t PMBezierAddHandler::controlPointIndexCounterPartOfCPIndex(std::int64_t index, std::int64_t sub,
                                                                      std::int64_t* counterpartSub) const {
    const auto isCurve = [&](std::int64_t i) {
        if (i < 0 || i >= path_.elementCount())
            return false;
        cg::Point q[3];
        return path_.elementAtIndex(int(i), q) == cg::BezierPathElement::CurveTo;
    };
    if (!isCurve(index) || (sub != 0 && sub != 1))
        return kNotFound;
    const std::int64_t other = sub == 1 ? index - 1 : index + 1;
    if (!isCurve(other))
        return kNotFound;
    if (counterpartSub)
        *counterpartSub = sub;
    return other;
}

// A square of side 8 centred on the point: (20, 20) gives a rect from 16 to 24 on both axes.
cg::Rect PMBezierAddHandler::controlPointRectForPoint(cg::Point p) { return {{p.x - 4, p.y - 4}, {8, 8}}; }

cg::Rect PMBezierAddHandler::controlPointRectForPointOutset(cg::Point p, double outset) {
    // The outset applies to both sides, so an outset of 1 gives a side of 10 and a negative one
    // makes the square smaller.
    const double side = double(float(8 + 2 * outset));
    return {{p.x - side / 2, p.y - side / 2}, {side, side}};
}

double PMBezierAddHandler::insetAfterScaleForRect(cg::Rect r) const {
    // The inset that makes a rect keep its size on screen. A width of 8 at a zoom of 2 gives 2,
    // which leaves 4 canvas units or 8 points on screen; at 0.5 it is -4 and the rect grows to 16.
    return (r.size.width - r.size.width / viewScale_) / 2;
}

// ---- Drawing ----

void PMBezierAddHandler::drawBezierAddHandlerInContext(cg::GraphicsContext& context, cg::Rect /*dirty*/) const {
    const int n = path_.elementCount();
    if (n == 0)
        return;
    const double s = viewScale_;
    const cg::Color grey = cg::Color::grayColor();
    const cg::Color dark = colorWithHexString(QStringLiteral("#575757")).value_or(cg::Color::darkGrayColor());
    auto knobRect = [&](cg::Point p, double outset) {
        const cg::Rect r = controlPointRectForPointOutset(p, outset);
        const double inset = insetAfterScaleForRect(r);
        return cg::rectInset(r, inset, inset);
    };
    // A path is stroked at its own width: each is given its width in screen points.
    auto stroke = [&](cg::BezierPath path, double width) {
        // The path is passed by value, so the width is set on a copy and path_ keeps its own.
        path.setLineWidth(width);
        context.strokeBezierPath(path);
    };
    auto circle = [&](cg::Point p) {
        const cg::BezierPath oval = cg::BezierPath::bezierPathWithOvalInRect(knobRect(p, 0));
        context.setFillColor(cg::Color::whiteColor());
        context.setStrokeColor(cg::Color::blackColor());
        context.fillBezierPath(oval);
        stroke(oval, 1 / s);
    };
    auto dot = [&](cg::Point p) {
        context.setFillColor(dark);
        // At a zoom of 1 the outset of -1.2 gives a dot 5.6 wide inside the circle of 8.
        context.fillBezierPath(cg::BezierPath::bezierPathWithOvalInRect(knobRect(p, -1.2 / s)));
    };
    auto ring = [&](cg::Point p) {
        context.setStrokeColor(dark);
        stroke(cg::BezierPath::bezierPathWithOvalInRect(knobRect(p, -1.2 / s)), 2.5 / s);
    };
    auto bar = [&](std::initializer_list<cg::Point> points) {
        cg::BezierPath line;
        bool first = true;
        for (const cg::Point p : points) {
            if (first)
                line.moveToPoint(p);
            else
                line.lineToPoint(p);
            first = false;
        }
        context.setStrokeColor(grey);
        stroke(line, 0.5 / s);
    };

    context.saveGState();
    context.setStrokeColor(cg::Color::blackColor());
    stroke(path_, 1 / s);
    for (int i = 0; i < n; ++i) {
        cg::Point q[3];
        const cg::BezierPathElement kind = path_.elementAtIndex(i, q);
        if (kind == cg::BezierPathElement::ClosePath)
            continue;
        circle(kind == cg::BezierPathElement::CurveTo ? q[2] : q[0]);
    }
    const std::int64_t edited = currentEditedControlPointIndex_;
    // The edited index can lie outside the path, for example -1 after the first element was
    // removed, and then no handles are drawn.
    if (edited >= 0 && edited < n) {
        cg::Point q[3];
        const cg::BezierPathElement kind = path_.elementAtIndex(int(edited), q);
        cg::Point next[3];
        const bool nextIsCurve =
            edited + 1 < n && path_.elementAtIndex(int(edited) + 1, next) == cg::BezierPathElement::CurveTo;
        if (kind == cg::BezierPathElement::CurveTo) {
            // The leaving handle is the next curve's first one or, on the last element, the
            // pending one. With neither, the bar runs just from the arriving handle to the point.
            std::optional<cg::Point> out;
            if (nextIsCurve)
                out = next[0];
            else if (edited == n - 1 && isNextCurveSubPoint2Set_)
                out = nextCurvePointSubCP2_;
            if (out)
                bar({q[1], q[2], *out});
            else
                bar({q[1], q[2]});
            circle(q[1]);
            ring(q[1]);
            if (out) {
                circle(*out);
                ring(*out);
            }
            dot(q[2]);
        } else if (kind != cg::BezierPathElement::ClosePath) {
            // A move or line has no arriving handle, so the bar goes one way, from the point to
            // the leaving handle.
            if (nextIsCurve) {
                bar({q[0], next[0]});
                ring(next[0]);
            } else if (edited == n - 1 && isNextCurveSubPoint2Set_) {
                bar({q[0], nextCurvePointSubCP2_});
                ring(nextCurvePointSubCP2_);
            }
            dot(q[0]);
        }
    }
    // With just the start point set, both of its handles are held outside the path and are drawn
    // from there. addPoint mirrors them about the start, so the bar between them passes through
    // it.
    if (n == 1 && firstElementIsCurveUsed_) {
        bar({finalElementCurveSubCP2_, nextCurvePointSubCP2_});
        circle(finalElementCurveSubCP2_);
        circle(nextCurvePointSubCP2_);
    }
    context.restoreGState();
}
