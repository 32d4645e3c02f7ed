// Resizing the selection by one handle a step at a time, and putting layers back into frames:
// operations kept on the canvas for scripts and tools that drive the frame themselves (the
// resize tracker works through the snapping loop instead).
#include "canvas/PMPathView.h"

#include "foundation/PMRectAttribute.h"
#include "layers/ZVPathGroup.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

namespace {

// Scheduling and cancelling the delayed corner pass both use this one string, so a later resize
// step can find the request an earlier one left pending. Change it for both uses together.
const QString kRecornerSelector = QStringLiteral("_alternativeRestoreControlPointFromPointAttributesForRoundRectForCurrentFrame");

bool isRoundedRect(const PMPathGroup& layer) { return layer.shapeType() == PMShapeTypeRoundedRect; }

} // namespace

// Tells whether p has gone past the fixed point, judged from the corner or edge that point stands
// for. Corner codes (9, 12, 33, 36) can set both flags, edge codes only one. The comparisons are
// strict, so a point level with the fixed one has not crossed. With code 9 at (100, 100), p = (80,
// 150) sets x alone and returns the horizontally mirrored code. Either out pointer may be null,
// and 0 means no crossing.
std::int32_t PMPathView::rectAttributeForChangedStatusOfPoint(cg::Point p, bool* xChanged, bool* yChanged) const {
    const cg::Point f = fixedPoint_;
    bool x = false, y = false;
    switch (fixedPointAttribute_) {
    case 9: x = p.x < f.x; y = p.y < f.y; break;
    case 12: x = p.x > f.x; y = p.y < f.y; break;
    case 33: x = p.x < f.x; y = p.y > f.y; break;
    case 36: x = p.x > f.x; y = p.y > f.y; break;
    case 10: y = p.y < f.y; break;
    case 34: y = p.y > f.y; break;
    case 17: x = p.x < f.x; break;
    case 20: x = p.x > f.x; break;
    default: break;
    }
    if (xChanged)
        *xChanged = x;
    if (yChanged)
        *yChanged = y;
    if (x && y)
        return ZTRectOppositeAttribute(fixedPointAttribute_);
    if (x)
        return ZTRectAttributeMirroredHorizontally(fixedPointAttribute_);
    if (y)
        return ZTRectAttributeMirroredVertically(fixedPointAttribute_);
    return 0;
}

// An edge handle moves one side only: the rectangle keeps the frame's extent along that edge
// (spanning the moved point with the opposite edge's middle alone would halve it).
cg::Rect PMPathView::selectionControlPointsBoundWithControlPoint(cg::Point p, std::int64_t index) const {
    const std::array<cg::Point, 8>& h = selectionControlPoints_;
    const cg::Rect frame = selectionControlPointsBound();
    const std::int64_t opposite = indexOfInverseSelectionBoundIndex(index);
    // An index without an opposite handle has nothing to span against, so the current frame comes
    // back unchanged.
    if (opposite == kNoIndex)
        return frame;
    cg::Rect r = ZTRectFromPoints(p, h[std::size_t(opposite)]);
    // Handles 4 and 6 change only x, 5 and 7 only y. For a frame at (0, 0) of 200 by 100 whose
    // held side is at x 0, moving the other side to x 260 gives 260 by 100, whatever y the point
    // has.
    if (index == 4 || index == 6) {
        r.origin.y = frame.origin.y;
        r.size.height = frame.size.height;
    } else if (index == 5 || index == 7) {
        r.origin.x = frame.origin.x;
        r.size.width = frame.size.width;
    }
    return r;
}

// Does one step of a resize. The call with isFirstLoop records the held point and has the layers
// save their point attributes; later calls restore from those, so a first call must come before
// them. The result is the handle the next step should use when the drag has crossed the held
// point, or kNoIndex when the handle stays the same.
std::int64_t PMPathView::updateSelectionsBoundControlPoint(cg::Point p, std::int64_t index, bool isFirstLoop,
                                                           const GroupList& layers, bool updateDisplay) {
    // The index is tested first, so willResizePathContainers is not called for a bad one. Once it
    // has agreed, every path below reaches doneResizePathContainers.
    if (index < 0 || index > 7 || !willResizePathContainers(layers))
        return kNoIndex;
    const std::array<cg::Point, 8>& h = selectionControlPoints_;
    cg::Point moved = p;
    switch (index) {
    case 4: moved = {p.x, h[0].y}; break;
    case 5: moved = {h[1].x, p.y}; break;
    case 6: moved = {p.x, h[2].y}; break;
    case 7: moved = {h[3].x, p.y}; break;
    default: break;
    }
    const std::int64_t opposite = indexOfInverseSelectionBoundIndex(index);
    // Copied by value before the bounds are updated: h refers to the live member array and would
    // show whatever that update leaves in it.
    const cg::Point held = h[std::size_t(opposite)];
    selectionsBound_ = selectionControlPointsBoundWithControlPoint(moved, index);
    updateSelectionBoundForFrame(selectionsBound_);

    if (isFirstLoop) {
        fixedPoint_ = held;
        fixedPointAttribute_ = rectAttributeForBoundControlPointIndex(std::size_t(opposite));
        for (const auto& layer : layers) {
            layer->saveCurrentPointAttributesWithFrame(selectionsBound_);
            // For a group of the effect kind the children save against the same rectangle as well;
            // for other layers only the layer itself does.
            if (auto* scene = dynamic_cast<ZVPathGroup*>(layer.get()); scene && scene->layerType() == ZVLayerKindEffect)
                for (const auto& child : layer->children())
                    child->saveCurrentPointAttributesWithFrame(selectionsBound_);
        }
    } else if (layers.size() == 1 && isRoundedRect(*layers.front())) {
        // A lone unrotated rounded rectangle gets its corners rebuilt at once. A rotated one
        // becomes a plain path in this step, and later steps take the general branch below.
        if (layers.front()->rotation() == 0)
            layers.front()->_alternativeRestoreControlPointFromPointAttributesForRoundRectForFrame(selectionsBound_);
        else
            layers.front()->setShapeType(PMShapeTypePath);
    } else {
        for (const auto& layer : layers) {
            layer->restoreControlPointFromPointAttributesForFrame(selectionsBound_);
            if (isRoundedRect(*layer) && layer->rotation() == 0) {
                // Each step replaces the pending request with a new one, so while steps come less
                // than 0.1 seconds apart the corners are rebuilt only after the last.
                runLoop().cancelPreviousPerformRequests(layer.get(), kRecornerSelector, ns::Value());
                std::weak_ptr<PMPathGroup> weak = layer;
                runLoop().perform(layer.get(), kRecornerSelector, ns::Value(), 0.1, [weak] {
                    if (auto l = weak.lock())
                        l->_alternativeRestoreControlPointFromPointAttributesForRoundRectForCurrentFrame();
                });
            }
        }
    }
    if (updateDisplay) {
        setNeedsDisplayInRect(selectionsBound_);
        codeRefreshAfterEdit(false, true);
    }

    std::int64_t result = kNoIndex;
    bool xChanged = false, yChanged = false;
    // The held point stays where it is but changes its role: it takes the mirrored code and the
    // matching handle slot, and the handle opposite that slot is returned. Storing the new code
    // also keeps the next step from reporting the same crossing again.
    const std::int32_t flipped = rectAttributeForChangedStatusOfPoint(moved, &xChanged, &yChanged);
    if (flipped != 0) {
        fixedPointAttribute_ = flipped;
        const std::int64_t fixedIndex = boundControlPointIndexForRectAttribute(flipped);
        if (fixedIndex != kNoIndex) {
            selectionControlPoints_[std::size_t(fixedIndex)] = fixedPoint_;
            result = indexOfInverseSelectionBoundIndex(fixedIndex);
        }
    }
    doneResizePathContainers(layers);
    return result;
}

cg::Rect PMPathView::presentationPathGroupsFrame(const GroupList& layers) const {
    // Null layers are skipped, and a list without usable layers returns the null rectangle.
    cg::Rect out = cg::kRectNull;
    for (const auto& layer : layers)
        if (layer)
            out = cg::rectUnion(out, layer->presentationFrame());
    return out;
}

void PMPathView::restorePathGroups(const GroupList& layers, cg::Rect bounds) {
    for (const auto& layer : layers)
        if (layer)
            layer->restoreControlPointFromPointAttributesForFrame(bounds);
}

void PMPathView::restorePathContainersWithFrame(const GroupList& layers, cg::Rect frame, cg::Rect initialFrame,
                                                bool updateDisplay, double time) {
    std::shared_ptr<PMAnimationListInterface> clock = PMGlobalHelper::sharedInstance().animationController();
    // The frames are read and set at `time`, and the clock goes back to its old position at the
    // end. An early return added in between would leave it moved.
    const double was = clock ? clock->currentTime() : 0;
    if (clock)
        clock->setCurrentTime(time);
    // The inverse puts the layers back into the bounds they have now.
    cg::Rect before = cg::kRectNull;
    for (const auto& layer : layers)
        before = cg::rectUnion(before, layer->bezierPathBoundsWithoutRotation());
    if (layers.size() == 1 && isRoundedRect(*layers.front())) {
        layers.front()->setPathFrameInGlobalFrame(frame);
    } else {
        for (const auto& layer : layers) {
            layer->willChangeValueForKey(QStringLiteral("frame"));
            if (isRoundedRect(*layer)) {
                // Among several layers a rounded rectangle goes back to its own remembered bound,
                // not to `frame`; the other layers measure their points against initialFrame and
                // are then put into `frame`.
                const cg::Rect previous = layer->loadPreviousRoundedRectBound();
                layer->_alternativeRestoreControlPointFromPointAttributesForRoundRectForFrame(previous);
                std::weak_ptr<PMPathGroup> weak = layer;
                runLoop().cancelPreviousPerformRequests(layer.get(), kRecornerSelector, ns::Value());
                runLoop().perform(layer.get(), kRecornerSelector, ns::Value(), 0.1, [weak] {
                    if (auto l = weak.lock())
                        l->_alternativeRestoreControlPointFromPointAttributesForRoundRectForCurrentFrame();
                });
                layer->saveCurrentPointAttributesWithFrame(previous);
            } else {
                layer->saveCurrentPointAttributesWithFrame(initialFrame);
                layer->setPathFrameInGlobalFrame(frame);
            }
            layer->didChangeValueForKey(QStringLiteral("frame"));
        }
    }
    // The inverse swaps the roles: `before` becomes the target and `frame` the rectangle to
    // measure against. Running it registers another inverse, which gives redo. The step keeps the
    // layers alive but holds the canvas weakly.
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), layers, before, frame, time] {
        if (auto canvas = weak.lock())
            canvas->restorePathContainersWithFrame(layers, before, frame, true, time);
    });
    if (updateDisplay) {
        updateSelectionBoundsForSelectedPathContainers();
        codeRefreshAfterEdit(false, true);
        hideThenShowPathHandleAfterDelay();
        setNeedsDisplay(true);
    }
    if (clock)
        clock->setCurrentTime(was);
}

void PMPathView::restorePathContainersWithPathFrames(const GroupList& layers, const std::vector<cg::Rect>& frames,
                                                     bool updateDisplay) {
    // Layers and frames pair up by position; a null layer uses up its frame, and surplus entries
    // in the longer list are ignored. No undo step is registered here.
    for (std::size_t i = 0; i < layers.size() && i < frames.size(); ++i)
        if (layers[i])
            layers[i]->setSuperPathFrameInGlobalFrame(frames[i]);
    if (updateDisplay) {
        updateSelectionBoundsForSelectedPathContainers();
        setNeedsDisplay(true);
        codeRefreshAfterEdit(false, true);
    }
}
