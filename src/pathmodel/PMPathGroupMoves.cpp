// PMPathGroup: part-code moves of single points, the remembered path and its undo at the
// animation time of the edit, and replacing the path or the element set as a whole.
#include "pathmodel/PMPathGroup.h"

#include "foundation/BezierPathGeometry.h"
#include "foundation/ZVGeometry.h"
#include "pathmodel/PMModelChecks.h"
#include "platform/ns/RunLoop.h"

namespace {
// Moves points of a shape's path by part code and swaps its path or elements as a whole. A point
// move edits the cached path in place, in the shape's unrotated frame, and leaves the element list
// alone; changeBezierPathTo replaces the elements, from which the path is then rebuilt. Undo
// depends on order: saveTempPath copies the path before an edit,
// registerBezierPathUndoUsingTempPath records that copy with the animation time, and
// changeBezierPathForUndoeTo puts it back at that time. Both undo steps do nothing while
// canChangeControlPoint_ is false.
const QString kSetNeedsDisplaySelector = QStringLiteral("setNeedsDisplay");
} // namespace

bool PMPathGroup::firstAndLastControlPointsIsClosedForPartcode(PMPartcode partcode, const cg::BezierPath& path) {
    return firstAndLastControlPointsIsClosedForPartcodes(ns::IndexSet(std::size_t(partcode)), path);
}

// Only the lowest code is examined, even when more are given. A path without elements gets as far
// as the isEmpty test, which has to stay ahead of the two end points being read.
bool PMPathGroup::firstAndLastControlPointsIsClosedForPartcodes(const ns::IndexSet& partcodes,
                                                                const cg::BezierPath& path) {
    const std::int64_t n = path.elementCount();
    const std::int64_t last = n - 1;
    if (partcodes.count() == 2) {
        const std::int64_t e0 = BezierPathPartcode::elementIndexForPartcode(PMPartcode(partcodes.firstIndex()));
        if (e0 != 0 && e0 != last)
            return false;
    } else {
        if (partcodes.isEmpty())
            return false;
        const PMPartcode c = PMPartcode(partcodes.firstIndex());
        const std::int64_t e = BezierPathPartcode::elementIndexForPartcode(c);
        const std::int64_t a = BezierPathPartcode::arrayIndexForPartcode(c);
        if (e == 0) {
            if (a == 0 && n == 1)
                return false;
        } else if (e == last) {
            if (a == 0)
                return false;
        } else {
            return false;
        }
    }
    if (path.isEmpty())
        return false;
    // The limit is exclusive: ends at (0, 0) and (3, 4) are exactly 5 apart and count as open,
    // while (0, 0) and (3, 3) count as closed.
    return ZVPointDistance(BezierPathGeometry::firstPoint(path), BezierPathGeometry::lastPoint(path)) < 5.0;
}

void PMPathGroup::moveSinglePartcode(cg::BezierPath& path, PMPartcode partcode, cg::Point target,
                                     std::uint64_t modifiers) {
    BezierPathPartcode::moveControlPointPartcode(path, partcode, target, (modifiers & kPMCommandKeyMask) == 0,
                             (modifiers & kPMOptionKeyMask) == 0, constrainWithEvent(modifiers));
}

bool PMPathGroup::movePathPartcode(PMPartcode partcode, cg::Point to, std::uint64_t modifiers) {
    if (partcode < 4 || !pmIsFinite(to))
        return false;
    demoteToFreePath();
    // The target arrives in the rotated frame, but the path's points are stored unrotated, so the
    // shape's rotation is taken out first.
    const cg::Point target = ZVPointRotatedAroundPoint(to, rotationPoint(), -rotation_);
    // Called for its side effect: it brings bezierPath_ up to date, and the moves below then edit
    // that cache directly.
    bezierPathWithText(true);
    if (!bezierPath_)
        return false;
    cg::BezierPath& path = *bezierPath_;
    const std::int64_t e = BezierPathPartcode::elementIndexForPartcode(partcode);
    const std::int64_t a = BezierPathPartcode::arrayIndexForPartcode(partcode);
    const std::int64_t n = path.elementCount();
    if (!firstAndLastControlPointsIsClosedForPartcode(partcode, path) || (e != 0 && e != n - 1) || a == 1) {
        moveSinglePartcode(path, partcode, target, modifiers);
    } else {
        const cg::Point here = BezierPathPartcode::controlPointForPartcode(path, partcode);
        // The codes are collected before the first move, because a moved point leaves the square.
        // Ends 3 apart pass the closed test above, yet this much smaller square does not reach
        // from one to the other, so they do not move together.
        const ns::IndexSet together = BezierPathPartcode::partcodesInRect(path, ZVSquareRectAroundPoint(here, 0.01));
        for (std::size_t c : together.toVector())
            moveSinglePartcode(path, PMPartcode(c), target, modifiers);
    }
    // The path was changed in place without a rebuild, so these caches have to be marked by hand;
    // otherwise bezierPathBounds could go on returning the old rectangle.
    needUpdateBezierPathBound_ = true;
    needUpdateSnappingPoints_ = true;
    return true;
}

bool PMPathGroup::addPositionToSelectedPartCodes(cg::Point d, std::uint64_t modifiers) {
    demoteToFreePath();
    ns::IndexSet codes = selectedPartCodes_;
    bezierPathWithText(true);
    if (!bezierPath_)
        return true;
    if (firstAndLastControlPointsIsClosedForPartcodes(codes, *bezierPath_) && !codes.isEmpty())
        codes.removeIndex(codes.lastIndex());
    for (std::size_t c : codes.toVector()) {
        // The position is read afresh in each pass, since an earlier move may have shifted this
        // point too. The offset counts in the unrotated frame: a point at (10, 10) with d (5, 0)
        // aims for (15, 10) there, whatever the rotation.
        const cg::Point here = BezierPathPartcode::controlPointForPartcode(*bezierPath_, PMPartcode(c));
        // A move works in the unrotated frame, so the target is given rotated.
        const cg::Point target = ZVPointRotatedAroundPoint(ZVPointAdd(here, d), rotationPoint(), rotation_);
        movePathPartcode(PMPartcode(c), target, modifiers);
    }
    return true;
}

void PMPathGroup::saveTempPath() {
    // Built through the getter, so that an undo never restores "no path" over a shape.
    tempPath_ = bezierPathWithText(true);
    for (const auto& child : children_)
        child->saveTempPath();
}

void PMPathGroup::registerBezierPathUndoUsingTempPath() {
    // A parent that may not change returns before its children are visited, so nothing is
    // registered for the whole subtree.
    if (!canChangeControlPoint_)
        return;
    if (tempPath_) {
        const double t = PMGlobalHelper::sharedInstance().currentAnimationTime();
        registerUndo([path = tempPath_, t](PMPathContainer& c) { static_cast<PMPathGroup&>(c).changeBezierPathForUndoeTo(path, t); });
    }
    for (const auto& child : children_)
        child->registerBezierPathUndoUsingTempPath();
}

void PMPathGroup::changeBezierPathForUndoeTo(const std::optional<cg::BezierPath>& path, double time) {
    if (!canChangeControlPoint_ || !path)
        return;
    std::shared_ptr<PMAnimationListInterface> clock = PMGlobalHelper::sharedInstance().animationController();
    const double saved = clock ? clock->currentTime() : 0;
    // The current path is read and the old one applied at the time of the edit; the clock goes
    // back at the end, so an early return in between would leave the animation at the wrong time.
    if (clock)
        clock->setCurrentTime(time);
    // Copied before the replacement, so that the opposite action can restore it at the same time.
    std::optional<cg::BezierPath> current = bezierPathWithText(true);
    registerUndo([current, time](PMPathContainer& c) { static_cast<PMPathGroup&>(c).changeBezierPathForUndoeTo(current, time); });
    changeBezierPathTo(path);
    updateLayerPath();
    if (std::shared_ptr<PMPathViewModelInterface> view = pathViewModel())
        view->updateCodeText();
    if (std::shared_ptr<PMPathGroup> me = selfGroup())
        PMGlobalHelper::sharedInstance().runLoop().perform(me, kSetNeedsDisplaySelector, ns::Value(), 0.1,
                                                            [](PMPathGroup& g, const ns::Value&) { g.setNeedsDisplay(); });
    if (clock)
        clock->setCurrentTime(saved);
}

void PMPathGroup::changeBezierPathTo(const std::optional<cg::BezierPath>& path) {
    if (std::shared_ptr<PMPathViewModelInterface> canvas = pathViewModel())
        canvas->setSelectedBezierElement(nullptr);
    startModifyingBatchControlPoints();
    ElementList elements = path ? bezierElementsFromBezierPath(*path) : ElementList{};
    pathContainers_ = std::move(elements);
    // bezierPathWithText falls back to these when the element list is empty, so leaving them would
    // bring the old line back after a change to no path.
    legacyContainers_.clear();
    reorderPrevBezierElements();
    endModifyingBatchControlPoints();
    _setNeedUpdateBezierPath();
    saveCurrentPointAttributes();
    setIcon(generateIconImage());
}

// Replaces the list only: unlike changeBezierPathTo, it keeps the canvas selection, the legacy
// containers, the saved point attributes and the icon as they are.
void PMPathGroup::changeBezierElementsTo(ElementList elements) {
    startModifyingBatchControlPoints();
    pathContainers_ = std::move(elements);
    reorderPrevBezierElements();
    endModifyingBatchControlPoints();
    _setNeedUpdateBezierPath();
}

void PMPathGroup::saveBezierPathToElements(const cg::BezierPath& path, bool samePoints) {
    if (samePoints)
        for (int i = 0; i < path.elementCount() && std::size_t(i) < pathContainers_.size(); ++i) {
            cg::Point points[3];
            const auto kind = PMBezierElementKind(path.elementAtIndex(i, points));
            // Points are copied only where both kinds agree; a differing element keeps its old
            // points, and the loop ends with the shorter list.
            if (pathContainers_[std::size_t(i)]->element() == kind)
                pathContainers_[std::size_t(i)]->changeToElement(kind, points);
        }
    _setNeedUpdateBezierPath();
    needUpdateControlPoints_ = true;
}

// Sets the flag to true here and in all descendants, which lets the undo methods work again.
void PMPathGroup::endCanChangePathControlPoint() {
    canChangeControlPoint_ = true;
    for (const auto& child : children_)
        child->endCanChangePathControlPoint();
}

bool PMPathGroup::shapeCanModifyPath() const {
    return shapeType_ != PMShapeTypeText && shapeType_ != PMShapeTypeGroup;
}

void PMPathGroup::setNeedsDisplay() {
    if (std::shared_ptr<PMPathViewModelInterface> view = pathViewModel())
        view->setNeedsDisplay(true);
}
