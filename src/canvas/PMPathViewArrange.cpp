// PMPathView: commands that move, order, size, show, hide, lock or restyle the selected layers
// without changing the tree's shape: the snapping nudge, size steps, the opacity shortcut,
// mirrored copies, the stacking order, hide and lock.
#include "canvas/PMPathView.h"

#include "pathmodel/PMPathGroup.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"
#include "platform/ns/UndoScopes.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kNudgeSnapDistance = 4.0;

// The first difference that is not zero, a number, closer than the snap distance and on the
// side the nudge goes.
bool snapsToward(double difference, double step) {
    return difference != 0 && !std::isnan(difference) && std::fabs(difference) < kNudgeSnapDistance &&
           ((difference > 0) == (step > 0)) && step != 0;
}

} // namespace

cg::Point PMPathView::posFromRect(cg::Rect rect, cg::Point anchor) {
    return {cg::rectGetMinX(rect) + cg::rectGetWidth(rect) * anchor.x, cg::rectGetMinY(rect) + cg::rectGetHeight(rect) * anchor.y};
}

// ---- Alignment of the plain canvas ----
// On the selection's extreme, through each layer's position and size; no action name. The
// scene canvas replaces the family with one that picks its reference by the modifiers.

void PMPathView::alignSelection(int edge) {
    const GroupList layers = selectedPathContainers();
    if (layers.size() < 2)
        return;
    // Measured on the layers' path bounds (their position and size); each moves through its
    // position by the difference, whatever point of the layer that position names.
    cg::Rect all = layers.front()->bezierPathBounds();
    std::shared_ptr<PMPathGroup> largest = layers.front();
    for (const auto& layer : layers) {
        const cg::Rect b = layer->bezierPathBounds(), l = largest->bezierPathBounds();
        all = cg::rectUnion(all, b);
        if (cg::rectGetWidth(b) * cg::rectGetHeight(b) > cg::rectGetWidth(l) * cg::rectGetHeight(l))
            largest = layer;
    }
    const cg::Rect key = largest->bezierPathBounds();
    for (const auto& layer : layers) {
        const cg::Rect b = layer->bezierPathBounds();
        double dx = 0, dy = 0;
        switch (edge) {
        case 0: dx = cg::rectGetMinX(all) - cg::rectGetMinX(b); break;
        case 1: dx = cg::rectGetMaxX(all) - cg::rectGetMaxX(b); break;
        case 2: dy = cg::rectGetMinY(all) - cg::rectGetMinY(b); break;
        case 3: dy = cg::rectGetMaxY(all) - cg::rectGetMaxY(b); break;
        case 4: dx = cg::rectGetMidX(all) - cg::rectGetMidX(b); break;
        case 5: dy = cg::rectGetMidY(all) - cg::rectGetMidY(b); break;
        default:
            dx = cg::rectGetMidX(key) - cg::rectGetMidX(b);
            dy = cg::rectGetMidY(key) - cg::rectGetMidY(b);
            break;
        }
        if (dx != 0)
            layer->setXPos(layer->xPos() + dx);
        if (dy != 0)
            layer->setYPos(layer->yPos() + dy);
    }
    updateSelectionBoundsForSelectedPathContainers();
    setNeedsDisplay(true);
}

void PMPathView::handleAddDisplacement(cg::Point step) {
    const IndexPaths paths = selectedIndexPaths();
    const GroupList selected = pathContainersAtIndexPaths(paths);
    if (selected.empty())
        return;
    std::shared_ptr<PMPathGroup> parent;
    std::vector<cg::Point> snapPoints;
    if (haveSameParentForPathContainers(selected, &parent)) {
        const GroupList& siblings = parent ? parent->children() : pathContainers_;
        for (const auto& sibling : siblings)
            if (std::find(selected.begin(), selected.end(), sibling) == selected.end()) {
                const std::vector<cg::Point> points = sibling->snappingPoints();
                snapPoints.insert(snapPoints.end(), points.begin(), points.end());
            }
    }
    bool snappedX = false;
    bool snappedY = false;
    for (cg::Point p : snapPoints) {
        for (cg::Point c : selectionControlPoints_) {
            if (!snappedX && snapsToward(p.x - c.x, step.x)) {
                step.x = p.x - c.x;
                snappedX = true;
                handleVerticalSnappedAtX(p.x, 0, 0, nullptr);
            }
            if (!snappedY && snapsToward(p.y - c.y, step.y)) {
                step.y = p.y - c.y;
                snappedY = true;
                handleHorizontalSnappedAtY(p.y, 0, 0, nullptr);
            }
        }
        if (snappedX && snappedY)
            break;
    }
    if (!snappedX)
        removeVerticalSnapLine();
    if (!snappedY)
        removeHorizantalSnapLine();
    std::shared_ptr<PMAnimationListInterface> clock = PMGlobalHelper::sharedInstance().animationController();
    translateByAtIndexPaths(step, paths, true, clock ? clock->currentTime() : 0);
    // The guides stay a second after the last nudge.
    std::weak_ptr<PMPathView> weak = self();
    runLoop().perform(this, QStringLiteral("removeVerticalSnapLine"), ns::Value(), 1.0, [weak] {
        if (auto canvas = weak.lock())
            canvas->removeVerticalSnapLine();
    });
    runLoop().perform(this, QStringLiteral("removeHorizantalSnapLine"), ns::Value(), 1.0, [weak] {
        if (auto canvas = weak.lock())
            canvas->removeHorizantalSnapLine();
    });
}

bool PMPathView::handleIncrementSize(cg::Point step) {
    const GroupList selected = selectedPathContainers();
    if (selected.empty())
        return false;
    for (const auto& layer : selected) {
        if (step.x != 0)
            layer->setWidth(layer->width() + step.x);
        if (step.y != 0)
            layer->setHeight(layer->height() + step.y);
    }
    updateSelectionBoundsForSelectedPathContainers();
    setNeedsDisplay(true);
    return true;
}

bool PMPathView::handleSetPathGroupsOpacity(double opacity) {
    const GroupList selected = selectedPathContainers();
    if (selected.empty())
        return false;
    undoManager_->beginUndoGrouping();
    {
        // Named before the group closes, so the step is whole when it is filed.
        ns::UndoActionNameScope name(undoManager_, QStringLiteral("Opacity"));
        if (selected.size() == 1 && selected.front()->fillColorType() == 1) {
            name.setName(QStringLiteral("Move Gradient Stop"));
            const std::size_t stops = selected.front()->gradientRelativeLocations().size();
            const std::int64_t i = selectedGradientLocationIndex_;
            if (i > 0 && i < std::int64_t(stops) - 1)
                selected.front()->setGradientLocation(opacity, i);
        } else {
            for (const auto& layer : selected)
                layer->setFillColorOpacity(opacity);
        }
    }
    undoManager_->endUndoGrouping();
    setNeedsDisplay(true);
    return true;
}

void PMPathView::mirror(bool horizontal) {
    const GroupList selected = selectedPathContainers();
    if (selected.empty())
        return;
    cg::Rect all = selected.front()->bezierPathBounds();
    for (const auto& layer : selected)
        all = cg::rectUnion(all, layer->bezierPathBounds());
    GroupList copies;
    for (const auto& layer : selected) {
        layer->setSelected(false);
        std::shared_ptr<PMPathGroup> copy =
            horizontal ? layer->mirrorHorizontalOffsetBy({cg::rectGetWidth(all) + 10, 0})
                       : layer->mirrorVerticalOffsetBy({0, cg::rectGetHeight(all) + 10});
        if (!copy)
            continue;
        setupInitialStateForPathContainer(copy);
        setupNumberedNameOfPathContainer(copy);
        copies.push_back(copy);
    }
    undoManager_->beginUndoGrouping();
    for (const auto& copy : copies) {
        insertObjectInPathContainersAtIndex(copy, pathContainers_.size());
        didAppendDuplicate(copy);
    }
    undoManager_->endUndoGrouping();
    selectPathContainers(copies);
    setNeedsDisplay(true);
}

namespace {

// Several selected layers move one step each, the front-most first going forward (and the
// back-most first going back), so neighbouring selected layers keep their order and a layer
// already at the end holds the others behind it.
void stepIndexPaths(PMPathView& view, PMPathView::IndexPaths paths, bool forward) {
    if (forward)
        std::sort(paths.rbegin(), paths.rend());
    else
        std::sort(paths.begin(), paths.end());
    PMPathView::GroupList moved;
    // Per parent, the place of a selected layer that could not move: the others stop beside it.
    std::vector<std::pair<std::shared_ptr<PMPathGroup>, std::size_t>> stops;
    for (const ns::IndexPath& path : paths) {
        std::shared_ptr<PMPathGroup> layer = view.pathContainerOfIndexPath(path);
        if (!layer)
            return;
        moved.push_back(layer);
        std::shared_ptr<PMPathGroup> parent = layer->parent();
        const std::size_t count = parent ? parent->children().size() : view.pathContainers().size();
        const std::size_t index = path.indexAtPosition(path.length() - 1);
        // The place beside its own must be free: inside the list and not a selected layer that
        // could not move.
        std::size_t limit = forward ? count : 0;
        for (const auto& [other, stop] : stops)
            if (other == parent)
                limit = forward ? std::min(limit, stop) : std::max(limit, stop + 1);
        const bool canMove = forward ? index + 1 < limit : index > limit;
        if (canMove)
            view.moveItemToIndexPath(layer, path.indexPathByRemovingLastIndex().indexPathByAddingIndex(
                                                forward ? index + 1 : index - 1));
        else
            stops.emplace_back(parent, index);
    }
    view.selectPathContainers(moved);
    view.setNeedsDisplay(true);
}

} // namespace

void PMPathView::frontIndexPaths(const IndexPaths& given) { stepIndexPaths(*this, given, true); }

void PMPathView::backIndexPaths(const IndexPaths& given) { stepIndexPaths(*this, given, false); }

namespace {

// The one selected layer moves to the end of its list (front) or its start (back), when it is
// not there already.
void moveToEnd(PMPathView& view, bool front) {
    const PMPathView::IndexPaths paths = view.selectedIndexPaths();
    if (paths.size() != 1)
        return;
    std::shared_ptr<PMPathGroup> layer = view.pathContainerOfIndexPath(paths.front());
    if (!layer)
        return;
    std::shared_ptr<PMPathGroup> parent = layer->parent();
    const std::size_t count = parent ? parent->children().size() : view.pathContainers().size();
    const std::size_t index = paths.front().indexAtPosition(paths.front().length() - 1);
    if (front ? index + 1 >= count : count < 2)
        return;
    view.moveItemAtIndexPathToIndexPath(paths.front(),
                                        paths.front().indexPathByRemovingLastIndex().indexPathByAddingIndex(front ? count : 0));
    view.selectPathContainers({layer});
    view.setNeedsDisplay(true);
}

} // namespace

void PMPathView::mostFront() { moveToEnd(*this, true); }

void PMPathView::mostBack() { moveToEnd(*this, false); }

void PMPathView::hideObject() {
    const GroupList selected = selectedPathContainers();
    if (selected.empty())
        return;
    const bool hide = !selected.front()->hidden();
    for (const auto& layer : selected)
        layer->setHidden(hide);
    setNeedsDisplay(true);
}

void PMPathView::lockObject() {
    const GroupList selected = selectedPathContainers();
    if (selected.empty())
        return;
    const bool lock = !selected.front()->locked();
    const bool notify = pathGroupNotificationEnabled_;
    disablePathGroupNotification();
    for (const auto& layer : selected)
        layer->setLockedFromInspector(lock);
    if (notify)
        enablePathGroupNotification();
    ns::NotificationCenter::defaultCenter().postNotificationName(kPathLockedChangedNotification, ns::Value(selected.front()));
    setNeedsDisplay(true);
}

void PMPathView::activateGradientCreator(bool on, const std::shared_ptr<PMPathGroup>& layer) {
    if (on) {
        if (!layer || layer->fillColorType() != 1)
            return;
        if (isModifyingGradientPoint_ && currentPathContainerToModifyGradient() == layer)
            return;
        currentPathContainerToModifyGradient_ = layer;
        isModifyingGradientPoint_ = true;
        selectedGradientLocationIndex_ = 0;
        if (const std::vector<cg::Color> colors = layer->gradientColors(); !colors.empty())
            setColorPanelColor(colors.front());
    } else {
        currentPathContainerToModifyGradient_.reset();
        isModifyingGradientPoint_ = false;
    }
    setNeedsDisplay(true);
}
