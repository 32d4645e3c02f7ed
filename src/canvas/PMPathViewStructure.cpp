// PMPathView: the commands that change the shape of the layer tree: grouping, the boolean
// operations, splitting and appending paths, effect layers and masks.
//
// Each command rebuilds the tree with undo registration off and then registers one inverse
// that is another command of this file. The path commands leave the roots' shared reference
// frame alone: refitting it is not undone, and the point positions layers keep relative to it
// would then differ after an undo. The inverse carries the layers it hands back (the
// operands a boolean removed, the group an ungroup dissolved, the layer a split cut up), so
// undo and redo move the same objects in and out of the tree: their identifiers, names and
// timelines come back with them and the scene reads back exactly as it was.
#include "canvas/PMPathView.h"

#include "foundation/BezierPathBooleans.h"
#include "foundation/BezierPathGeometry.h"
#include "layers/ZVPathGroup.h"
#include "pathmodel/PMPathGroup.h"
#include "canvas/PMUndoRegistrationOff.h"
#include "platform/ns/UndoManager.h"

#include <QApplication>

#include <algorithm>
#include <map>
#include <cmath>
#include <numbers>

namespace {

// Takes its list by value, so the caller's order survives: the boolean and append commands read
// meaning into which path comes first. Sorting first puts equal paths side by side, which
// std::unique needs to drop duplicates.
PMPathView::IndexPaths sortedAscending(PMPathView::IndexPaths paths) {
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return paths;
}

// Looks at the bounds alone, so the check costs no walk over the points here.
bool isFinitePath(const cg::BezierPath& path) {
    return cg::rectIsFinite(path.bounds());
}

// The match is exact, including case. An unknown word gives nullopt, on which the boolean command
// returns before it has touched the tree.
std::optional<BezierPathBooleanOperation> booleanOperationForWord(const QString& word) {
    if (word == QLatin1String("union"))
        return BezierPathBooleanOperation::Union;
    if (word == QLatin1String("intersect"))
        return BezierPathBooleanOperation::Intersection;
    if (word == QLatin1String("subtract"))
        return BezierPathBooleanOperation::Difference;
    // Subtraction already takes one shape from another; "difference" keeps what lies in one
    // shape or the other but not both.
    if (word == QLatin1String("difference"))
        return BezierPathBooleanOperation::ExclusiveOr;
    return std::nullopt;
}

// The path in canvas orientation: turned by the layer's rotation about its rotation point.
cg::BezierPath canvasOrientedPath(const PMPathGroup& layer) {
    const cg::BezierPath path = layer.bezierPath();
    if (layer.rotation() == 0)
        return path;
    // The layer keeps its rotation in degrees while the geometry call is given radians: 90 becomes
    // 90 * pi / 180, about 1.571.
    return BezierPathGeometry::rotatedPath(path, layer.rotation() * std::numbers::pi / 180.0, layer.rotationPoint());
}

// A layer that is not a ZVPathGroup has no kind of its own to ask for and counts as a shape, so it
// passes the kind checks of the boolean command.
std::int32_t kindOf(const PMPathGroup& layer) {
    const auto* scene = dynamic_cast<const ZVPathGroup*>(&layer);
    return scene ? scene->layerType() : std::int32_t(ZVLayerKindShape);
}

} // namespace

// The cast yields null when there is no application object or only a non-widget one, and the call
// is then silent.
void PMPathView::beep() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}

// Accepts every combination of layers and parent. The depth limit is a separate question, which
// gatherPathContainers puts to canNestLayers right afterwards.
bool PMPathView::canNestPathContainers(const GroupList& /*layers*/, const std::shared_ptr<PMPathGroup>& /*parent*/) {
    return true;
}

// Turns a wished place into one that exists now, so call it after the removals of a command, when
// the counts are final. An index past the end is cut to the end: 2.9 under a parent with three
// children becomes 2.3. An empty path, or one whose parent is gone, becomes the end of the root
// list, so the layer still enters the tree.
ns::IndexPath PMPathView::clampedInsertionIndexPath(const ns::IndexPath& path) const {
    if (path.length() <= 1)
        return ns::IndexPath{std::min(path.isEmpty() ? pathContainers_.size() : path.indexAtPosition(0), pathContainers_.size())};
    std::shared_ptr<PMPathGroup> parent = pathContainerOfIndexPath(path.indexPathByRemovingLastIndex());
    if (!parent)
        return ns::IndexPath{pathContainers_.size()};
    const std::size_t last = std::min(path.indexAtPosition(path.length() - 1), parent->children().size());
    return path.indexPathByRemovingLastIndex().indexPathByAddingIndex(last);
}

// ---- Group and ungroup ----

bool PMPathView::group() {
    const IndexPaths paths = selectedIndexPaths();
    if (paths.size() < 2)
        return false;
    groupPathGroupFromIndexPaths(paths, std::nullopt);
    return true;
}

bool PMPathView::ungroup() {
    const IndexPaths paths = selectedIndexPaths();
    if (paths.size() != 1)
        return false;
    ungroupPathGroupAtIndexPath(paths.front(), std::nullopt);
    return true;
}

namespace {

// The group a regroup reuses: the one its ungroup dissolved.
thread_local std::shared_ptr<PMPathGroup> tlsReusedGroup;

} // namespace

void PMPathView::groupPathGroupFromIndexPaths(const IndexPaths& given, const std::optional<ns::IndexPath>& destination) {
    // Emptied on entry, before any early return, so a group left in the slot can't end up in a
    // later grouping that has nothing to do with it.
    std::shared_ptr<PMPathGroup> reused = std::exchange(tlsReusedGroup, nullptr);
    gatherPathContainers(given, destination, reused, [this](cg::Rect bounds) -> std::shared_ptr<PMPathGroup> {
        std::shared_ptr<ZVPathGroup> group = ZVPathGroup::pathWithBasicLayerFrame(bounds, frame_);
        group->setShapeType(PMShapeTypeGroup);
        return group;
    }, [](PMPathView& canvas, const ns::IndexPath& at, const IndexPaths& sorted) {
        // Ungrouping with the sorted paths as targets sends each child back to its own old place,
        // even where the layers were not neighbours.
        canvas.ungroupPathGroupAtIndexPath(at, sorted);
    });
}

// Moves the layers at the given paths into one container and puts that into the tree. A container
// passed in is used again as it is; with null, make builds one from the joint bounds. The children
// end up in ascending path order, whatever order the caller gave. Returns null, with the tree and
// the undo stack untouched, when a check refuses.
std::shared_ptr<PMPathGroup> PMPathView::gatherPathContainers(
    const IndexPaths& given, const std::optional<ns::IndexPath>& destination, std::shared_ptr<PMPathGroup> container,
    const std::function<std::shared_ptr<PMPathGroup>(cg::Rect)>& make,
    const std::function<void(PMPathView&, const ns::IndexPath&, const IndexPaths&)>& inverse) {
    if (given.size() < 2)
        return nullptr;
    const IndexPaths sorted = sortedAscending(given);
    const GroupList layers = pathContainersAtIndexPaths(sorted);
    // Asked again after the lookup: duplicates have been merged by now and a path may lead to no
    // layer, so two given paths can still mean fewer than two layers.
    if (layers.size() < 2)
        return nullptr;
    // Without a destination the container takes the front-most of the places. Removing that layer
    // and later ones shifts nothing before it, so the path still fits: gathering roots 1, 3 and 4
    // puts the container at 1.
    const ns::IndexPath wanted = destination.value_or(sorted.front());
    std::shared_ptr<PMPathGroup> parentOfDestination =
        wanted.length() > 1 ? pathContainerOfIndexPath(wanted.indexPathByRemovingLastIndex()) : nullptr;
    if (!canNestPathContainers(layers, parentOfDestination))
        return nullptr;
    // The container puts the layers one level deeper. Asked before anything is removed: the
    // insertion below would refuse the finished container too, but by then its layers have
    // left the tree and would be lost with it.
    if (!canNestLayers(layers, parentOfDestination.get(), 1))
        return nullptr;
    // Remembered now, because container is filled in below and could no longer tell a new one from
    // a reused one.
    const bool fresh = !container;
    {
        // The tree edits below register inverses of their own. They fall inside this scope, so
        // that the single inverse after it is the only one kept.
        PMUndoRegistrationOff off(*undoManager_);
        if (fresh) {
            // The bounds are read while the layers are still in the tree. A reused container skips
            // this whole block and so keeps its name and state.
            container = make(boundOfPathContainers(layers));
            setupInitialStateForPathContainer(container);
            setupNumberedNameOfPathContainer(container);
        }
        removeItemAtIndexPaths(sorted);
        // The container is finished before it enters the tree, so observers hear one addition.
        const bool notify = pathGroupNotificationEnabled_;
        disablePathGroupNotification();
        for (const auto& layer : layers)
            container->addChild(layer);
        if (notify)
            enablePathGroupNotification();
        // Clamped only now, as the removal may have shortened the list: gathering the only two
        // roots with destination 2 leaves an empty list, and the container goes in at 0.
        const ns::IndexPath at = clampedInsertionIndexPath(wanted);
        insertItemAtIndexPath(container, at);
        container->saveCurrentPointAttributes();
        container->updateLayerPath();
        changeSelectionIndexPaths({at});
    }
    // The inverse must name the place the container really took, which can differ from the wanted
    // one after clamping.
    const ns::IndexPath at = container->indexPath().value_or(wanted);
    // The weak pointer keeps the undo stack from holding the canvas alive; once the canvas is gone
    // the step does nothing.
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), at, sorted, inverse] {
        if (auto canvas = weak.lock())
            inverse(*canvas, at, sorted);
    });
    setNeedsDisplay(true);
    return container;
}

// Takes the container out and puts its children where the targets say, or in its own place without
// targets. Returns the children's final paths and the container, which the caller needs for its
// inverse; a path that leads nowhere gives an empty list and null. It registers nothing, so that
// is left to the caller.
std::pair<PMPathView::IndexPaths, std::shared_ptr<PMPathGroup>> PMPathView::dissolvePathContainer(const ns::IndexPath& path, const std::optional<IndexPaths>& targets) {
    std::shared_ptr<PMPathGroup> container = pathContainerOfIndexPath(path);
    IndexPaths childPaths;
    if (!container)
        return {childPaths, nullptr};
    PMUndoRegistrationOff off(*undoManager_);
    // A copy, since the next line empties the container's own list.
    const GroupList children = container->children();
    // The container must leave the tree empty: a regroup that reuses it adds the layers with
    // addChild, on top of whatever it still held.
    container->removeAllChildren();
    removeItemAtIndexPath(path);
    if (!targets) {
        // Last child first, all at one place, so each pushes the earlier ones up and the order is
        // kept: A, B, C from a group at 2 go in as C, B, A and end at 2, 3, 4.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            insertItemAtIndexPath(*it, clampedInsertionIndexPath(path));
            (*it)->updateLayerPath();
        }
    } else {
        // Front to back, so that everything before a target is already there when it is filled.
        // With A X B C grouped from 0, 2 and 3, only X remains; A goes to 0, B to 2 and C to 3,
        // which restores the row. A child without a target goes to the container's own place.
        for (std::size_t i = 0; i < children.size(); ++i) {
            const ns::IndexPath target = i < targets->size() ? (*targets)[i] : path;
            insertItemAtIndexPath(children[i], clampedInsertionIndexPath(target));
            children[i]->updateLayerPath();
        }
    }
    // Read only after the last insertion, because every insertion can move the children placed
    // before it.
    for (const auto& child : children)
        if (std::optional<ns::IndexPath> p = child->indexPath())
            childPaths.push_back(*p);
    setNeedsDisplay(true);
    return {childPaths, container};
}

void PMPathView::ungroupPathGroupAtIndexPath(const ns::IndexPath& path, const std::optional<IndexPaths>& targets) {
    std::shared_ptr<PMPathGroup> group = pathContainerOfIndexPath(path);
    // Other containers also have children, so the shape type decides: only a plain group is
    // dissolved here.
    if (!group || group->shapeType() != PMShapeTypeGroup)
        return;
    const IndexPaths childPaths = dissolvePathContainer(path, targets).first;
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), childPaths, group] {
        if (auto canvas = weak.lock()) {
            // The group travels through the thread-local slot, not as an argument. The callee
            // takes it at once, so the slot must be set directly before the call.
            tlsReusedGroup = group;
            canvas->groupPathGroupFromIndexPaths(childPaths, std::nullopt);
            tlsReusedGroup.reset();
        }
    });
}

// ---- Boolean operations ----

namespace {

// Serves both directions: the undo passes the result pieces to removeBooleanOpsAtIndexPaths, the
// redo passes them to _handleBoolen. An empty optional means a first run.
thread_local std::optional<PMPathView::GroupList> tlsReusedPieces;

} // namespace

// Combines the layers at the paths into new ones. The order of the paths matters: the first names
// the base, from which a subtraction takes the others, whose style the results get and whose place
// they go to. Every check comes before the first change, so a refusal leaves the layers and the
// undo stack as they were.
void PMPathView::_handleBoolen(const QString& operation, const IndexPaths& paths) {
    std::optional<GroupList> reusedPieces = std::exchange(tlsReusedPieces, std::nullopt);
    if (paths.empty())
        return;
    const GroupList operands = pathContainersAtIndexPaths(paths);
    for (const auto& layer : operands)
        if (!layer->shapeCanModifyPath())
            return;
    if (operands.size() < 2)
        return;
    for (const auto& layer : operands)
        if (layer->shapeType() == PMShapeTypeGroup)
            return;
    for (const auto& layer : operands) {
        const std::int32_t kind = kindOf(*layer);
        // These kinds are refused with a beep; the other refusals in this method are silent.
        if (kind == ZVLayerKindText || kind == ZVLayerKindReplicator || kind == ZVLayerKindEmitter ||
            kind == ZVLayerKindTransform) {
            beep();
            return;
        }
    }
    const std::optional<BezierPathBooleanOperation> op = booleanOperationForWord(operation);
    if (!op)
        return;

    GroupList pieces;
    // A redo puts the earlier pieces back without computing the outlines again, so later undo
    // steps that hold these objects still find them.
    if (reusedPieces) {
        pieces = *reusedPieces;
    } else {
        cg::BezierPath result = canvasOrientedPath(*operands.front());
        // Folds from the left, so subtracting with A, B, C gives (A - B) - C. With "difference",
        // three operands keep what an odd number of them covers, which includes the area common to
        // all three.
        for (std::size_t i = 1; i < operands.size(); ++i)
            result = BezierPathBooleans::bezierPathByCombiningPaths(result, canvasOrientedPath(*operands[i]), *op);
        // Intersecting shapes that do not overlap ends here, with the operands still in place.
        if (result.isEmpty() || !isFinitePath(result))
            return;
        std::vector<cg::BezierPath> parts;
        // A subtraction stays one layer, so a hole cut inside a shape remains with its outline;
        // taken apart, outline and hole would be two filled shapes. The other operations give one
        // layer for each subpath.
        if (*op == BezierPathBooleanOperation::Difference)
            parts.push_back(result);
        else
            parts = BezierPathGeometry::subPaths(result);
        // The style is read from a copy: reading it fills in defaults the base would keep.
        const auto style = std::dynamic_pointer_cast<PMPathContainer>(operands.front()->copy());
        for (const cg::BezierPath& part : parts) {
            std::shared_ptr<ZVPathGroup> piece = ZVPathGroup::pathWithBezierPath(part, frame_);
            piece->copyAttributesFromPathContainer(style ? *style : *operands.front());
            // Set after the attributes are copied, so that these two values hold whatever the base
            // layer carried.
            piece->setFillRule(1);
            piece->setShapeType(PMShapeTypePath);
            pieces.push_back(piece);
        }
        if (pieces.empty())
            return;
    }

    IndexPaths collected;
    {
        PMUndoRegistrationOff off(*undoManager_);
        removeItemAtIndexPaths(paths);
        const ns::IndexPath at = clampedInsertionIndexPath(paths.front());
        for (const auto& piece : pieces) {
            if (!reusedPieces) {
                setupInitialStateForPathContainer(piece);
                setupNumberedNameOfPathContainer(piece);
            }
            // Every piece goes in at the same place and pushes the earlier ones up. Three pieces
            // at 4 are each recorded as 4, though they end at 4, 5 and 6 in reverse order.
            // removeBooleanOpsAtIndexPaths counts on this form of the list.
            insertItemAtIndexPath(piece, at);
            if (std::optional<ns::IndexPath> p = piece->indexPath())
                collected.push_back(*p);
        }
        updateDisplay();
        // The recorded places are equal, so this selects the piece inserted last, the one that
        // still sits there.
        if (!collected.empty())
            changeSelectionIndexPaths({sortedAscending(collected).front()});
    }
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), collected, operands, paths, operation, pieces] {
        if (auto canvas = weak.lock()) {
            tlsReusedPieces = pieces;
            canvas->removeBooleanOpsAtIndexPaths(collected, operands, paths, operation);
            tlsReusedPieces.reset();
        }
    });
    // Only the copy for the menu gets a capital, "union" to "Union". The word in the inverse stays
    // as given, since the lookup on redo compares it exactly.
    QString name = operation;
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    undoManager_->setActionName(name);
}

void PMPathView::removeBooleanOpsAtIndexPaths(const IndexPaths& results, const GroupList& originals,
                                              const IndexPaths& originalPaths, const QString& operation) {
    // When the pieces are handed over, the results list is not read: each piece is asked for its
    // present path instead.
    std::optional<GroupList> pieces = std::exchange(tlsReusedPieces, std::nullopt);
    {
        PMUndoRegistrationOff off(*undoManager_);
        if (!pieces) {
            // Each result went in at the same place, pushing the earlier ones up: a place
            // named k times holds k results from there on.
            pieces.emplace();
            std::map<ns::IndexPath, std::size_t> seen;
            for (const ns::IndexPath& p : results) {
                const std::size_t k = seen[p]++;
                // Three results recorded as 4, 4, 4 are looked up at 4, 5 and 6, as k counts 0, 1,
                // 2 for the repeated path.
                const ns::IndexPath at = p.indexPathByRemovingLastIndex().indexPathByAddingIndex(p.indexAtPosition(p.length() - 1) + k);
                if (std::shared_ptr<PMPathGroup> layer = pathContainerOfIndexPath(at))
                    pieces->push_back(layer);
            }
        }
        IndexPaths placed;
        for (const auto& piece : *pieces)
            if (std::optional<ns::IndexPath> p = piece->indexPath())
                placed.push_back(*p);
        // The results must go before the originals return, because the original paths count places
        // in a tree without them.
        removeItemAtIndexPaths(placed);
        // Back to their places front to back, so every place is filled in order.
        std::vector<std::size_t> order(std::min(originals.size(), originalPaths.size()));
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Sorts indexes, not the paths, so each layer stays paired with its path and originalPaths
        // keeps its order for the redo. The order of filling matters: with B and C taken out of A
        // B C D E, putting C at 2 first gives A D C E, and B at 1 then gives A B D C E.
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return originalPaths[a] < originalPaths[b]; });
        GroupList layers;
        IndexPaths places;
        for (std::size_t i : order) {
            layers.push_back(originals[i]);
            places.push_back(originalPaths[i]);
        }
        insertItemsAtIndexPaths(layers, places);
        updateDisplay();
    }
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), originalPaths, operation, pieces] {
        if (auto canvas = weak.lock()) {
            tlsReusedPieces = pieces;
            canvas->_handleBoolen(operation, originalPaths);
            tlsReusedPieces.reset();
        }
    });
}

// ---- Split and append ----

namespace {

// A split undone puts this layer back instead of joining the pieces into a new one; an
// append undone hands back these pieces.
// An append undone puts its layers back at their own places.
struct ReusedSplit {
    PMPathView::GroupList pieces;
    // Parallel to pieces: the layer at position i goes back to places[i]. The places are
    // ascending, so they can be filled in turn.
    PMPathView::IndexPaths places;
};
thread_local std::shared_ptr<PMPathGroup> tlsReusedJoined;
thread_local std::optional<ReusedSplit> tlsReusedSplitPieces;

} // namespace

// Splits every selected layer. The split command reports no result, so success is read from the
// tree: a refused split leaves the same object at the path, a done one puts a piece there.
void PMPathView::splitSelected() {
    IndexPaths paths = sortedAscending(selectedIndexPaths());
    if (paths.empty())
        return;
    if (paths.size() == 1) {
        splitPathGroupAtIndexPaths(paths);
        return;
    }
    // Back to front, so that the pieces of one layer do not move the places of the others;
    // the undo of each split joins its own pieces again, last split first.
    GroupList pieces;
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        std::shared_ptr<PMPathGroup> before = pathContainerOfIndexPath(*it);
        splitPathGroupAtIndexPaths({*it});
        std::shared_ptr<PMPathGroup> after = pathContainerOfIndexPath(*it);
        if (after == before)
            continue;
        // Each split selects just one of its pieces, so this gathers one for each layer. They are
        // kept as layers, not paths, because the splits still to come lie further front and can
        // move them.
        for (const auto& piece : selectedPathContainers())
            pieces.push_back(piece);
    }
    if (!pieces.empty())
        selectPathContainers(pieces);
}

// Uses the first path alone. Without reused pieces the layer needs at least two subpaths,
// otherwise nothing changes and no undo step appears.
void PMPathView::splitPathGroupAtIndexPaths(const IndexPaths& paths) {
    std::optional<ReusedSplit> reused = std::exchange(tlsReusedSplitPieces, std::nullopt);
    if (paths.empty())
        return;
    const ns::IndexPath path = paths.front();
    std::shared_ptr<PMPathGroup> layer = pathContainerOfIndexPath(path);
    if (!layer || !layer->shapeCanModifyPath())
        return;
    GroupList pieces;
    if (reused) {
        pieces = reused->pieces;
    } else {
        const std::vector<cg::BezierPath> parts = BezierPathGeometry::subPaths(layer->bezierPath());
        if (parts.size() < 2)
            return;
        const auto style = std::dynamic_pointer_cast<PMPathContainer>(layer->copy());
        for (const cg::BezierPath& part : parts) {
            std::shared_ptr<ZVPathGroup> piece = ZVPathGroup::pathWithBezierPath(part, frame_);
            piece->copyAttributesFromPathContainer(style ? *style : *layer);
            piece->setShapeType(PMShapeTypePath);
            pieces.push_back(piece);
        }
    }
    IndexPaths collected;
    {
        PMUndoRegistrationOff off(*undoManager_);
        removeItemAtIndexPath(path);
        const ns::IndexPath at = clampedInsertionIndexPath(path);
        // Undoing an append: the layers may have come from places that were not neighbours, so
        // each returns to its own. A normal split has no such places and puts all its pieces where
        // the layer was.
        if (reused && reused->places.size() == pieces.size()) {
            for (std::size_t i = 0; i < pieces.size(); ++i)
                insertItemAtIndexPath(pieces[i], clampedInsertionIndexPath(reused->places[i]));
        } else {
            for (const auto& piece : pieces) {
                if (!reused) {
                    setupInitialStateForPathContainer(piece);
                    setupNumberedNameOfPathContainer(piece);
                }
                // As with the boolean results, one shared place reverses the order: parts 1, 2, 3
                // at place 4 end as 3, 2, 1 at 4, 5, 6.
                insertItemAtIndexPath(piece, at);
            }
        }
        // Unlike in the boolean command the paths are read after all insertions, so they are the
        // final ones, 4, 5, 6 in that example, and appendPathGroupAtIndexPaths can look the pieces
        // up directly.
        for (const auto& piece : pieces)
            if (std::optional<ns::IndexPath> p = piece->indexPath())
                collected.push_back(*p);
        collected = sortedAscending(collected);
        updateDisplay();
        if (!collected.empty())
            changeSelectionIndexPaths({collected.front()});
    }
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), collected, layer] {
        if (auto canvas = weak.lock()) {
            tlsReusedJoined = layer;
            canvas->appendPathGroupAtIndexPaths(collected);
            tlsReusedJoined.reset();
        }
    });
}

// Joins the layers into one path. The first path given supplies the start of the outline, the
// style and the place. If a path leads to no layer, or one layer's path can't be changed, nothing
// is joined.
void PMPathView::appendPathGroupAtIndexPaths(const IndexPaths& paths) {
    std::shared_ptr<PMPathGroup> reused = std::exchange(tlsReusedJoined, nullptr);
    const IndexPaths places = sortedAscending(paths);
    const GroupList layers = pathContainersAtIndexPaths(paths);
    if (layers.size() < 2 || layers.size() != paths.size())
        return;
    for (const auto& layer : layers)
        if (!layer->shapeCanModifyPath())
            return;
    // Looked up before the removal, while the paths still lead to the layers, and in ascending
    // order so that layers and places match.
    const ReusedSplit back{pathContainersAtIndexPaths(places), places};
    std::shared_ptr<PMPathGroup> joined = reused;
    if (!joined) {
        cg::BezierPath path = layers.front()->bezierPath();
        for (std::size_t i = 1; i < layers.size(); ++i) {
            const cg::BezierPath more = layers[i]->bezierPath();
            if (!more.isEmpty())
                path.appendBezierPath(more);
        }
        std::shared_ptr<ZVPathGroup> made = ZVPathGroup::pathWithBezierPath(path, frame_);
        const auto style = std::dynamic_pointer_cast<PMPathContainer>(layers.front()->copy());
        made->copyAttributesFromPathContainer(style ? *style : *layers.front());
        made->setShapeType(PMShapeTypePath);
        joined = made;
    }
    ns::IndexPath at;
    {
        PMUndoRegistrationOff off(*undoManager_);
        if (!reused) {
            setupInitialStateForPathContainer(joined);
            setupNumberedNameOfPathContainer(joined);
        }
        removeItemAtIndexPaths(paths);
        // Roots 1 and 4 joined give one layer at 1. The undo takes it out, then fills 1 and 4 in
        // that order, which puts the layers between them back at 2 and 3.
        at = clampedInsertionIndexPath(paths.front());
        insertItemAtIndexPath(joined, at);
        updateDisplay();
        changeSelectionIndexPaths({at});
    }
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), at, back] {
        if (auto canvas = weak.lock()) {
            tlsReusedSplitPieces = back;
            canvas->splitPathGroupAtIndexPaths({at});
            tlsReusedSplitPieces.reset();
        }
    });
}
