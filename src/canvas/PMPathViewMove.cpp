// Moving layers by drag: the move tracker (snapping to siblings, parent, canvas and grid,
// Option duplicating first, one "Move" undo step at the release), the snap targets it and
// the resize tracker share, and the translateBy operations.
#include "canvas/PMPathView.h"

#include "layers/ZVHeldLayerMoves.h"
#include "layers/ZVPathGroup.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"
#include "platform/ui/Event.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

// ---- Snap targets ----

PMPathView::GroupList PMPathView::snappingPathContainersWithSiblingsTo(const GroupList& layers, bool includeCanvasBorder,
                                                                       bool includeParent) const {
    // A null entry in the result stands for the canvas border, so callers must test each target
    // before using it.
    GroupList targets;
    std::shared_ptr<PMPathGroup> parent;
    // Layers with different parents have no common siblings, which leaves at most the canvas
    // border as a target.
    if (haveSameParentForPathContainers(layers, &parent)) {
        // A null parent means the layers are roots, and their siblings are then the canvas's own
        // list.
        const GroupList& siblings = parent ? parent->children() : pathContainers_;
        // Looked up in a set: a whole selection of thousands is as many siblings.
        std::unordered_set<const PMPathGroup*> given;
        given.reserve(layers.size());
        for (const auto& layer : layers)
            given.insert(layer.get());
        for (const auto& sibling : siblings)
            if (!given.count(sibling.get()) && sibling->canBeSelected())
                targets.push_back(sibling);
        if (includeParent && parent)
            targets.push_back(parent);
    }
    if (includeCanvasBorder)
        targets.push_back(nullptr);
    return targets;
}

std::vector<cg::Point> PMPathView::canvasBorderSnappingPoints() const {
    const cg::Rect bounds{0, 0, width_, height_};
    std::vector<cg::Point> points;
    for (const PMRectAttribute a : {9, 12, 33, 36, 10, 34, 17, 20})
        points.push_back(ZTRectPointForAttribute(a, bounds));
    return points;
}

std::vector<cg::Point> PMPathView::snappingPointsSiblingTo(const GroupList& layers, bool includeCanvasBorder) const {
    std::vector<cg::Point> points;
    for (const auto& target : snappingPathContainersWithSiblingsTo(layers, includeCanvasBorder, false)) {
        const std::vector<cg::Point> own = target ? target->snappingPoints() : canvasBorderSnappingPoints();
        // Points shared by several targets are kept once, in the order first met; the comparison
        // is exact.
        for (const cg::Point p : own)
            if (std::find(points.begin(), points.end(), p) == points.end())
                points.push_back(p);
    }
    return points;
}

// Refreshes the direct children before the layer itself, and goes no deeper on its own.
void PMPathView::recursiveUpdate(const std::shared_ptr<PMPathGroup>& layer) {
    for (const auto& child : layer->children())
        child->updateLayerPath();
    layer->updateLayerPath();
}

// ---- translateBy ----

struct PMPathView::MovedStates {
    // One state for each index path, in the same order; placing back pairs the two lists by
    // position.
    std::vector<PMPathGroup::MovedState> states;
};

struct PMPathView::MovedStatesByLayer {
    // Keyed by raw pointer, so whoever fills it must keep the layers alive while it is in use.
    std::unordered_map<const PMPathGroup*, PMPathGroup::MovedState> states;
};

namespace {

// The playhead at `time` while it lives, put back where it was after: a move taken back or
// done again writes the keyframes of the time it was made at.
class PlayheadAt {
public:
    // Without an animation controller the object does nothing, at either end of its life.
    explicit PlayheadAt(double time) : clock_(PMGlobalHelper::sharedInstance().animationController()) {
        if (clock_) {
            before_ = clock_->currentTime();
            clock_->setCurrentTime(time);
        }
    }
    ~PlayheadAt() {
        if (clock_)
            clock_->setCurrentTime(before_);
    }
    // A copy would reset the time a second time, at its own destruction.
    PlayheadAt(const PlayheadAt&) = delete;
    PlayheadAt& operator=(const PlayheadAt&) = delete;

private:
    std::shared_ptr<PMAnimationListInterface> clock_;
    double before_ = 0;
};

} // namespace

// Shared by plain moves and by undo. `move` gets each layer with its position in `layers`; a null
// entry is skipped but still uses up its position, so the callback can index a parallel list.
void PMPathView::moveLayers(cg::Point d, const GroupList& layers,
                            const std::function<void(PMPathGroup&, std::size_t)>& move) {
    // Remembered to tell, after the loop, whether a layer's own report has already moved the
    // handles.
    const std::array<cg::Point, 8> before = selectionControlPoints_;
    {
        // One preview refresh request for all the moved layers, not one each.
        ZVPathGroup::PresentationRefreshBatch refreshes;
        for (std::size_t i = 0; i < layers.size(); ++i) {
            const std::shared_ptr<PMPathGroup>& layer = layers[i];
            if (!layer)
                continue;
            move(*layer, i);
            // The layers a scene layer holds ride along with its live layer: only it is fitted.
            if (auto* scene = dynamic_cast<ZVPathGroup*>(layer.get()))
                scene->updateMovedLayerPath();
            else
                layer->updateLayerPath();
        }
    }
    // A scene layer reports its move, and that report already refits the frame to the moved
    // layers: moving the handles again would leave the frame a whole step ahead of them.
    if (selectionControlPoints_ == before)
        for (cg::Point& p : selectionControlPoints_)
            p = {p.x + d.x, p.y + d.y};
}

// The drag tracker passes false for `updateDisplay`: it asks for the redraw itself and leaves the
// code refresh to the release.
void PMPathView::translateBy(cg::Point d, const GroupList& layers, bool updateDisplay) {
    if (layers.empty())
        return;
    moveLayers(d, layers, [d](PMPathGroup& layer, std::size_t) { layer.addPositionDisplacement(d); });
    if (updateDisplay) {
        setNeedsDisplay(true);
        codeRefreshAfterEdit(false, true);
    }
}

// Indexes past the end of the root list are dropped.
void PMPathView::translateByAtIndexes(cg::Point d, const ns::IndexSet& indexes, bool updateDisplay) {
    GroupList layers;
    for (std::size_t i : indexes.toVector())
        if (i < pathContainers_.size())
            layers.push_back(pathContainers_[i]);
    translateBy(d, layers, updateDisplay);
}

void PMPathView::translateByAtIndexPaths(cg::Point d, const IndexPaths& paths, bool updateDisplay, double time) {
    if (paths.empty())
        return;
    // The playhead is set first, then the states are captured for undo, and only then do the
    // layers move; captured later, the states would already contain the move. A move by (5, -3)
    // registers (-5, 3) for the way back.
    const PlayheadAt playhead(time);
    registerPlacingBack(paths, movedStatesAtIndexPaths(paths), {-d.x, -d.y}, time);
    translateBy(d, pathContainersAtIndexPaths(paths), updateDisplay);
}

std::shared_ptr<PMPathView::MovedStates> PMPathView::movedStatesAtIndexPaths(const IndexPaths& paths,
                                                                             MovedStatesByLayer* taken) const {
    auto states = std::make_shared<MovedStates>();
    states->states.reserve(paths.size());
    for (const ns::IndexPath& path : paths) {
        const std::shared_ptr<PMPathGroup> layer = pathContainerOfIndexPath(path);
        // An empty state fills the place of a path that leads to no layer, so later states keep
        // their positions.
        if (!layer) {
            states->states.emplace_back();
            continue;
        }
        if (taken)
            if (auto kept = taken->states.find(layer.get()); kept != taken->states.end()) {
                // The state is moved out of `taken`, so each entry there can be used only once.
                states->states.push_back(std::move(kept->second));
                continue;
            }
        states->states.push_back(layer->movedState());
    }
    return states;
}

void PMPathView::registerPlacingBack(const IndexPaths& paths, std::shared_ptr<const MovedStates> states, cg::Point d,
                                     double time) {
    // The undo action holds the canvas weakly: it does not keep it alive, and does nothing once it
    // is gone.
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), paths, states = std::move(states), d, time] {
        if (auto canvas = weak.lock())
            canvas->placeMovedLayersAtIndexPaths(paths, states, d, time);
    });
}

void PMPathView::placeMovedLayersAtIndexPaths(const IndexPaths& paths, const std::shared_ptr<const MovedStates>& states,
                                              cg::Point d, double time) {
    if (!states)
        return;
    const PlayheadAt playhead(time);
    // Registers its own reverse before changing anything. Run during an undo, this becomes the
    // redo step, and during a redo the next undo step, so the two alternate without further code.
    registerPlacingBack(paths, movedStatesAtIndexPaths(paths), {-d.x, -d.y}, time);
    // Kept in the order of the states, a layer that no longer resolves in its place.
    GroupList layers;
    layers.reserve(std::min(paths.size(), states->states.size()));
    // Stops at the shorter list. A path that leads to no layer adds a null, which moveLayers
    // passes over.
    for (std::size_t i = 0; i < paths.size() && i < states->states.size(); ++i)
        layers.push_back(pathContainerOfIndexPath(paths[i]));
    // The layers get their recorded states back rather than a displacement, so rounding does not
    // build up over repeated undo and redo. `d` serves only to shift the selection handles.
    moveLayers(d, layers, [&](PMPathGroup& layer, std::size_t i) { layer.restoreMovedState(states->states[i]); });
    setNeedsDisplay(true);
    codeRefreshAfterEdit(false, true);
}

// ---- The move tracker ----

void PMPathView::handleMouseMoveShapeWithEvent(const ui::Event& event, const GroupList& given) {
    if (vertexMode_ || event.hasShift())
        return;
    clearOverlayPaths();
    // Layers passed in take precedence over the selection.
    GroupList moving = given.empty() ? selectedPathContainers() : given;
    if (event.hasOption() && !moving.empty()) {
        // Grouped so that one undo removes all the copies. With Option the originals stay where
        // they are and the copies are dragged.
        undoManager_->beginUndoGrouping();
        GroupList copies;
        for (const auto& layer : moving) {
            auto copy = std::dynamic_pointer_cast<PMPathGroup>(layer->copy());
            if (!copy)
                continue;
            setupInitialStateForPathContainer(copy);
            setupNumberedNameOfPathContainer(copy);
            addItem(copy);
            didAppendDuplicate(copy);
            recursiveUpdate(copy);
            // The index path is read after addItem, when the copy has its place in the tree. Undo
            // runs a group's actions last first, so each copy is removed while the paths recorded
            // for earlier copies still hold.
            if (std::optional<ns::IndexPath> path = copy->indexPath())
                undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), path = *path] {
                    if (auto canvas = weak.lock())
                        canvas->removeItemAtIndexPath(path);
                });
            copies.push_back(copy);
        }
        undoManager_->endUndoGrouping();
        selectPathContainers(copies);
        moving = copies;
    }
    updateSelectionBoundsForSelectedPathContainers();
    if (moving.empty())
        return;

    GroupList targets = snappingPathContainersWithSiblingsTo(moving, true, true);
    // A single layer enlarged by its transforms gives up its siblings and parent as targets; the
    // canvas is added separately below. The margin of 0.001 lets rounding pass, so 1.0005 still
    // counts as unscaled.
    if (moving.size() == 1) {
        const cg::Size s = moving.front()->totalScalePresentationTransform();
        if (s.width > 1.001 || s.height > 1.001)
            targets.clear();
    }
    std::vector<cg::Rect> targetBounds, sourceBounds;
    // The null canvas entry has no bounds to ask for; the canvas rectangle is appended after the
    // loop instead.
    for (const auto& target : targets)
        if (target)
            targetBounds.push_back(target->bezierPathBoundsWithBorder());
    targetBounds.push_back({0, 0, width_, height_});
    for (const auto& layer : moving)
        sourceBounds.push_back(layer->bezierPathBoundsWithBorder());
    // Zero stands for no grid, and the guide line tests below rely on it.
    const double grid = showGrid_ ? gridBlockWidth_ : 0;
    const bool ios = isCodeTypeIOS();
    const double H = height_;

    draggingPathContainers_ = moving;
    if (dragObserver_)
        dragObserver_(true);
    // The layers the moved ones hold are drawn with them at every step; their models follow
    // at the release.
    ZVHeldLayerMoves held(moving);
    // What the moved layers were before the first step, for Undo to put back (kept alive by
    // `moving`).
    MovedStatesByLayer movedFrom;
    // The callback uses this method's locals by reference, so it must not outlive the call. The
    // limit of 8 is divided by `scale_`: it is 4 at a scale of 2 and 16 at a scale of 0.5.
    checkSnapWithEvent(
        *this, event, sourceBounds, targetBounds, {grid, grid}, 8 / scale_, ios ? kSnapOptionGridFromTop : 0,
        [&](bool xSnapped, bool ySnapped, bool finished, const ui::Event&, cg::Point, cg::Point step, double x, double y) {
            if (!finished) {
                if (xSnapped) {
                    // No guide line is added where the snap falls on a grid line.
                    if (!(grid > 0 && snapValueOnGridLine(x, grid)))
                        handleVerticalSnappedAtX(x, 0, height_, nullptr);
                } else {
                    removeVerticalSnapLine();
                }
                if (ySnapped) {
                    // With the grid counted from the top, y is measured from the other edge first:
                    // at height 490 and grid 20, y = 100 is tested as 390, which is not on a line.
                    if (!(grid > 0 && snapValueOnGridLine(ios ? H - y : y, grid)))
                        handleHorizontalSnappedAtY(y, 0, width_, nullptr);
                } else {
                    removeHorizantalSnapLine();
                }
                // Filled only at the first step, before translateBy changes anything; at later
                // steps the map is no longer empty and the original states stand.
                if (movedFrom.states.empty()) {
                    movedFrom.states.reserve(moving.size());
                    for (const auto& layer : moving)
                        movedFrom.states.emplace(layer.get(), layer->movedState());
                }
                translateBy(step, moving, false);
                setNeedsDisplay(true);
                return;
            }
            // Comes before the early return, so the held layers are settled even when the drag
            // ends where it began.
            held.finish();
            removeVerticalSnapLine();
            removeHorizantalSnapLine();
            // Nothing to put back, so no undo step is registered.
            if (step.x == 0 && step.y == 0) {
                codeRefreshAfterEdit(true, true);
                return;
            }
            std::shared_ptr<PMAnimationListInterface> clock = PMGlobalHelper::sharedInstance().animationController();
            const double time = clock ? clock->currentTime() : 0;
            const IndexPaths paths = selectedIndexPaths();
            // States captured before the first step are used where there are any; a selected layer
            // that was not among the moved ones is recorded as it is now. `movedFrom` is used up
            // here, its last use.
            registerPlacingBack(paths, movedStatesAtIndexPaths(paths, &movedFrom), step, time);
            undoManager_->setActionName(QStringLiteral("Move"));
            codeRefreshAfterEdit(true, true);
            pathGroupsDidFinishUpdate(moving, 13);
        });
    // Reached once the tracking call has returned, for a drag without movement too, so the
    // observer's true is matched by a false.
    draggingPathContainers_.clear();
    if (dragObserver_)
        dragObserver_(false);
    resetCursorRects();
    setNeedsDisplay(true);
}
