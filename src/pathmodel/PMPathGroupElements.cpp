// PMPathGroup: element editing, the flat control points and their attributes, displacements,
// point-attribute save and restore, snapping points and throttled key announcements.
#include "pathmodel/PMPathGroup.h"

#include "pathmodel/PMKeyValue.h"

#include "foundation/PMRectAttribute.h"
#include "foundation/ZVGeometry.h"
#include "pathmodel/PMModelChecks.h"
#include "pathmodel/PMSelectBezierElement.h"
#include "platform/ns/RunLoop.h"

#include <algorithm>

namespace {
// Edits a layer through its list of Bézier elements and derives the rest from that list. The flat
// control points, their attributes, the path, its bounds and the snapping points are caches behind
// needUpdate flags: an edit changes elements and raises flags, and a later read rebuilds. A flat
// index counts the points of the elements in order, leaving out close elements, and is turned into
// an element and a local index before a point is touched. Adding or removing elements must be
// followed by linking the ring again. Changes of place and size are gathered and announced
// together through the run loop.
const QString kGroupChangeKeysSelector = QStringLiteral("_changeKeysWithDelay:");
constexpr PMRectAttribute kSnappingMask = 63;
// As the move announces its place: at most one announcement per window, the last change kept.
constexpr double kGeometryKeysDelay = 0.3;
} // namespace

// ---- The element set ----

void PMPathGroup::setPathContainers(ElementList elements) {
    pathContainers_ = std::move(elements);
    // Legacy containers supply points when the element list is empty, so they are dropped here;
    // otherwise setting an empty list would bring the old points back.
    legacyContainers_.clear();
    reorderPrevBezierElements();
    _setNeedUpdateBezierPath();
    needUpdateControlPoints_ = true;
    needUpdateControlPointsAttributes_ = true;
}

// Marks the path, the snapping points and the bounds, but not the flat control points. A caller
// that moved points must raise needUpdateControlPoints_ itself, or controlPoints() goes on
// returning the old ones.
void PMPathGroup::_setNeedUpdateBezierPath() {
    setNeedUpdateBezierPath(true);
    needUpdateSnappingPoints_ = true;
    needUpdateBezierPathBound_ = true;
    // Whatever changed the path (a drag, a resize, a vertex, a free transform, undo) may have
    // moved or resized the layer: the fields that show its place and size read it again once
    // the burst of changes is over.
    static const QStringList kGeometryKeys = {QStringLiteral("xPos"), QStringLiteral("yPos"),
                                              QStringLiteral("yPosInvertIfIOS"), QStringLiteral("width"),
                                              QStringLiteral("height")};
    updateKeys(kGeometryKeys, kGeometryKeysDelay);
}

// Links the elements into a ring and renumbers them. With A, B and C, the one before A is C and
// the one after C is A. It must run after the list changes, since elements keep their old
// neighbours and indexes until then. Null entries are not allowed.
void PMPathGroup::reorderPrevBezierElements() {
    const std::shared_ptr<PMPathGroup> owner = selfGroup();
    const std::size_t n = pathContainers_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::shared_ptr<PMBezierElement>& e = pathContainers_[i];
        e->setOwnerPathGroup(owner);
        e->setElementIdx(std::int64_t(i));
        const bool first = i == 0;
        const bool last = i + 1 == n;
        e->setPrevBezierElement(pathContainers_[first ? n - 1 : i - 1]);
        // The link from the first element back to the last exists just to close the ring, so no
        // point is restored across it; the same holds for the last element below.
        if (!first)
            e->restorePreviousPoint();
        e->setNextBezierElement(pathContainers_[last ? 0 : i + 1]);
        if (!last)
            e->restoreNextPoint();
    }
}

// The same linking for a list that need not be the layer's own. It does not set element indexes,
// and it returns the list it was given, changed in place.
PMPathGroup::ElementList& PMPathGroup::reorderPrevBezierElementsOfElements(ElementList& elements) {
    const std::shared_ptr<PMPathGroup> owner = selfGroup();
    const std::size_t n = elements.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::shared_ptr<PMBezierElement>& e = elements[i];
        e->setOwnerPathGroup(owner);
        e->setPrevBezierElement(elements[i == 0 ? n - 1 : i - 1]);
        if (i != 0)
            e->restorePreviousPoint();
        e->setNextBezierElement(elements[i + 1 == n ? 0 : i + 1]);
        if (i + 1 != n)
            e->restoreNextPoint();
    }
    return elements;
}

std::vector<std::size_t> PMPathGroup::positionsOfMainPoints(const ns::IndexSet& indexes) const {
    std::vector<std::size_t> positions;
    for (std::size_t index : indexes.toVector()) {
        std::size_t local = 0;
        std::shared_ptr<PMBezierElement> e = bezierElementAtControlPointIndex(index, &local);
        // Indexes of handles are dropped, so a selection made of handles alone gives no positions
        // and deletes no element. With a move of one point and a curve of three whose main point
        // is last, index 3 gives position 1, while 1 and 2 give nothing.
        if (!e || std::int64_t(local) != e->mainControlPointIndex())
            continue;
        auto it = std::find(pathContainers_.begin(), pathContainers_.end(), e);
        if (it != pathContainers_.end())
            positions.push_back(std::size_t(it - pathContainers_.begin()));
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

void PMPathGroup::deleteControlPointAtControlPointIndexes(const ns::IndexSet& indexes, bool) {
    deleteBezierElementsAtPositions(positionsOfMainPoints(indexes));
}

// Deleting works on element positions, so that the undo of an insertion (which knows
// positions, not flat point indexes) deletes exactly the elements it inserted.
void PMPathGroup::deleteBezierElementsAtPositions(const std::vector<std::size_t>& positionsIn) {
    demoteToFreePath();
    std::vector<std::size_t> positions;
    // Positions past the end are left out. The rest are sorted and made unique, which the test of
    // the front position and the erasing from the back rely on.
    for (std::size_t p : positionsIn)
        if (p < pathContainers_.size())
            positions.push_back(p);
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    if (positions.empty())
        return;
    bool changeBack = false;
    PMBezierElementKind kind = PMBezierElementMove;
    // The element that becomes the first one is turned into a move; its points are kept so
    // that the undo puts back the curve the user had, not handles made again.
    std::vector<PMBezierElement::Snapshot> kept;
    if (positions.front() == 0 && pathContainers_.size() >= 2) {
        // The kind and the points are saved before the change to a move, because the undo needs
        // both to make the element what it was.
        kind = pathContainers_[1]->element();
        kept.push_back(pathContainers_[1]->snapshot());
        pathContainers_[1]->changeToElement(PMBezierElementMove);
        changeBack = true;
    }
    ElementList removed;
    // The list shares ownership of the removed elements, so the undo puts the same objects back,
    // not copies.
    for (std::size_t p : positions)
        removed.push_back(pathContainers_[p]);
    registerUndo([removed, positions, changeBack, kind, kept](PMPathContainer& c) {
        auto& g = static_cast<PMPathGroup&>(c);
        // Order matters in the undo: inserting changes the element back to its old kind, then the
        // snapshot puts its points over whatever that change left. The path is marked again
        // because the points moved after the insertion.
        g.insertBezierElements(removed, positions, changeBack, kind);
        PMBezierElement::restore(kept);
        g._setNeedUpdateBezierPath();
    });
    // Erasing runs from the highest position down so that the lower ones stay valid. With 1 and 3,
    // erasing 1 first would move the element at 3 to 2.
    for (auto it = positions.rbegin(); it != positions.rend(); ++it)
        pathContainers_.erase(pathContainers_.begin() + std::ptrdiff_t(*it));
    setNeedUpdateBezierPath(true);
    needUpdateControlPoints_ = true;
    needUpdateBezierPathBound_ = true;
    needUpdateControlPointsAttributes_ = true;
    needUpdateSnappingPoints_ = true;
    // The elements that stay may still point to removed neighbours, so the ring is linked again
    // before the delegate hears of the change.
    reorderPrevBezierElements();
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeVertexEdit);
}

void PMPathGroup::insertBezierElements(const ElementList& elements, const std::vector<std::size_t>& positions,
                                       bool changeBack, PMBezierElementKind kind) {
    demoteToFreePath();
    // Elements and positions are taken in pairs; surplus entries of the longer list are ignored.
    const std::size_t n = std::min(elements.size(), positions.size());
    if (n == 0)
        return;
    std::vector<std::size_t> inserted;
    // Ascending positions, each counted in the list as it is after the earlier insertions.
    std::vector<std::pair<std::size_t, std::shared_ptr<PMBezierElement>>> order;
    for (std::size_t i = 0; i < n; ++i)
        order.emplace_back(positions[i], elements[i]);
    // Ascending order makes the old positions come out right. If B and D were removed from A B C D
    // at 1 and 3, A C becomes A B C with B at 1, and then D fits at 3.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [position, element] : order) {
        if (!element)
            continue;
        // A position past the end appends. The place really used is recorded, as the undo must
        // delete the element from where it went.
        const std::size_t at = std::min(position, pathContainers_.size());
        pathContainers_.insert(pathContainers_.begin() + std::ptrdiff_t(at), element);
        inserted.push_back(at);
    }
    registerUndo([inserted](PMPathContainer& c) { static_cast<PMPathGroup&>(c).deleteBezierElementsAtPositions(inserted); });
    // Once the old first element is back at the front, the one that had been turned into a move
    // stands at index 1 and gets its kind back.
    if (changeBack && pathContainers_.size() > 1)
        pathContainers_[1]->changeToElement(kind);
    reorderPrevBezierElements();
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeVertexEdit);
    setNeedUpdateBezierPath(true);
    needUpdateSnappingPoints_ = true;
    needUpdateControlPoints_ = true;
    needUpdateControlPointsAttributes_ = true;
    needUpdateBezierPathBound_ = true;
}

// ---- Flat control points ----

void PMPathGroup::rebuildControlPoints() const {
    controlPoints_.clear();
    if (pathContainers_.empty())
        for (const auto& c : legacyContainers_)
            controlPoints_.insert(controlPoints_.end(), c->controlPoints().begin(), c->controlPoints().end());
    for (const auto& e : pathContainers_) {
        // Close elements have no place in the flat numbering. The lookups between flat indexes and
        // elements skip them in the same way, and these loops must stay in step or an index would
        // name a different point.
        if (e->element() == PMBezierElementClose)
            continue;
        for (std::size_t j = 0; j < e->numberOfControlPoints(); ++j)
            controlPoints_.push_back(e->controlPointAtIndex(j));
    }
    needUpdateControlPoints_ = false;
}

// The reference is to the cache itself, so its contents change with the next rebuild. Copy the
// points if they must outlast an edit.
const std::vector<cg::Point>& PMPathGroup::controlPoints() const {
    if (needUpdateControlPoints_)
        rebuildControlPoints();
    return controlPoints_;
}

void PMPathGroup::setControlPoints(const std::vector<cg::Point>& points) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("controlPoints"));
    // Replaces the cached list and leaves the elements alone. Once something raises
    // needUpdateControlPoints_ again, the list is rebuilt from the elements and these points are
    // gone.
    controlPoints_ = points;
    needUpdateControlPoints_ = false;
}

const std::vector<std::shared_ptr<PMPointAttribute>>& PMPathGroup::controlPointAttributes() const {
    if (needUpdateControlPointsAttributes_) {
        controlPointAttributes_.clear();
        if (pathContainers_.empty() && !legacyContainers_.empty()) {
            for (const auto& c : legacyContainers_)
                controlPointAttributes_.insert(controlPointAttributes_.end(), c->controlPointAttributes().begin(),
                                               c->controlPointAttributes().end());
            needUpdateControlPointsAttributes_ = false;
            return controlPointAttributes_;
        }
        // One new attribute is made for each flat point, so a rebuild replaces the earlier
        // attribute objects and whatever was set on them.
        for (std::size_t i = 0; i < controlPoints().size(); ++i)
            controlPointAttributes_.push_back(std::make_shared<PMPointAttribute>());
        needUpdateControlPointsAttributes_ = false;
    }
    return controlPointAttributes_;
}

void PMPathGroup::setControlPointAttributes(const std::vector<std::shared_ptr<PMPointAttribute>>& attributes) {
    PMChangeAnnouncement announceSet(*this, QStringLiteral("controlPointAttributes"));
    controlPointAttributes_ = attributes;
    needUpdateControlPointsAttributes_ = false;
}

// Walks the elements, adding up their point counts. With counts 1, 3 and 3, index 5 passes the
// first four points and gives the third element with local index 1. Past the end it returns null
// and leaves localIndex unwritten.
std::shared_ptr<PMBezierElement> PMPathGroup::bezierElementAtControlPointIndex(std::size_t index,
                                                                               std::size_t* localIndex) const {
    std::size_t count = 0;
    for (const auto& e : pathContainers_) {
        if (e->element() == PMBezierElementClose)
            continue;
        const std::size_t n = e->numberOfControlPoints();
        if (index < count + n) {
            if (localIndex)
                *localIndex = index - count;
            return e;
        }
        count += n;
    }
    return nullptr;
}

// The way back from an element to the flat index of its main point. A close element, or one that
// is not in this layer, gives kNotFound.
std::int64_t PMPathGroup::controlPointIndexOfMainPoint(const PMBezierElement* element) const {
    std::int64_t count = 0;
    for (const auto& e : pathContainers_) {
        if (e->element() == PMBezierElementClose)
            continue;
        if (e.get() == element)
            return count + e->mainControlPointIndex();
        count += std::int64_t(e->numberOfControlPoints());
    }
    return std::int64_t(ns::IndexSet::kNotFound);
}

cg::Point PMPathGroup::pointAtControlPointIndex(std::size_t index) const {
    std::size_t local = 0;
    std::shared_ptr<PMBezierElement> e = bezierElementAtControlPointIndex(index, &local);
    // An index past the end gives kPMNotSetPoint, which a caller has to tell apart from a real
    // position.
    return e ? e->controlPointAtIndex(local) : kPMNotSetPoint;
}

void PMPathGroup::setPoint(cg::Point p, std::size_t index) {
    // A point that is not finite is ignored, so it cannot get into the elements and the path built
    // from them.
    if (!pmIsFinite(p))
        return;
    if (pathContainers_.empty() && !legacyContainers_.empty()) {
        // A point of a legacy layer belongs to the container that holds that flat index.
        std::size_t first = 0;
        for (const auto& c : legacyContainers_) {
            const std::size_t n = c->controlPoints().size();
            if (index < first + n) {
                c->setPoint(p, index - first);
                _setNeedUpdateBezierPath();
                needUpdateControlPoints_ = true;
                return;
            }
            first += n;
        }
        return;
    }
    std::size_t local = 0;
    std::shared_ptr<PMBezierElement> e = bezierElementAtControlPointIndex(index, &local);
    if (!e)
        return;
    // The layer is demoted after the lookup has succeeded, so an index that names no point leaves
    // its shape type alone.
    demoteToFreePath();
    e->setControlPoint(p, local);
    _setNeedUpdateBezierPath();
    needUpdateControlPoints_ = true;
}

PMPathGroup::ElementList PMPathGroup::bezierElementsForControlPointAtIndexes(const ns::IndexSet& indexes) const {
    ElementList out;
    std::shared_ptr<PMBezierElement> last;
    for (std::size_t index : indexes.toVector()) {
        std::size_t local = 0;
        std::shared_ptr<PMBezierElement> e = bezierElementAtControlPointIndex(index, &local);
        if (!e)
            continue;
        const cg::Point p = e->controlPointAtIndex(local);
        // A point within one unit of the main point of the element looked up before it adds
        // nothing, so two selected points on the same spot give one element: a distance of 0.4 is
        // dropped, one of 3 is kept. The search keeps an element from being listed twice.
        if (!last || ZVPointDistance(p, last->mainControlPoint()) > 1.0)
            if (std::find(out.begin(), out.end(), e) == out.end())
                out.push_back(e);
        if (e != last)
            last = e;
    }
    return out;
}

void PMPathGroup::setBezierElementsPointBehaviour(PMPointBehaviour behaviour) {
    for (const auto& e : pathContainers_)
        e->setPointBehaviour(behaviour);
}

// Has to close each batch: while the flag is set, saveCurrentPointAttributesWithFrame stores no
// points. Both flat caches are marked, since the points may have moved during the batch.
void PMPathGroup::endModifyingBatchControlPoints() {
    isBatchModifyControlPoints_ = false;
    needUpdateControlPoints_ = true;
    needUpdateControlPointsAttributes_ = true;
}

// ---- Displacements ----

void PMPathGroup::addDisplacement(cg::Point d, const ns::IndexSet& indexes) {
    if (!pmIsFinite(d))
        return;
    setNeedUpdateSnappingPoint();
    if (shapeType_ == PMShapeTypeGroup) {
        // A group hands the same indexes to its children, each of which reads them in its own
        // numbering and marks its own path.
        for (const auto& child : children_)
            child->addDisplacement(d, indexes);
        return;
    }
    demoteToFreePath();
    startModifyingBatchControlPoints();
    std::shared_ptr<PMPathViewModelInterface> view = pathViewModel();
    const bool several = indexes.count() >= 2;
    for (std::size_t i : indexes.toVector()) {
        std::size_t local = 0;
        std::shared_ptr<PMBezierElement> e = bezierElementAtControlPointIndex(i, &local);
        if (!e)
            continue;
        if (view) {
            // The view's current handle behaviour is given to the element before the displacement,
            // so that the move is made under it.
            e->setHandleMoveBehaviour(view->vertexHandleMoveBehaviour());
            e->setHandleAngleBehaviour(view->vertexHandleaAngleBehaviour());
        }
        // With two or more points selected, the first two points of a curve, its handles, are not
        // displaced themselves. A curve's handle is dragged on its own only when it is the single
        // selected index.
        if (several && e->element() == PMBezierElementCurve && local <= 1)
            continue;
        e->addDisplacement(d, local);
    }
    endModifyingBatchControlPoints();
    _setNeedUpdateBezierPath();
}

void PMPathGroup::addDisplacementToBezierElements(cg::Point d, const ElementList& elements,
                                                  const std::vector<ns::IndexSet>& indexes) {
    if (shapeType_ == PMShapeTypeGroup || !pmIsFinite(d))
        return;
    demoteToFreePath();
    // The index sets hold local point indexes within their element, not flat ones. The shorter of
    // the two lists sets how many pairs are handled.
    for (std::size_t k = 0; k < elements.size() && k < indexes.size(); ++k)
        for (std::size_t j : indexes[k].toVector())
            elements[k]->addDisplacement(d, j);
    _setNeedUpdateBezierPath();
    needUpdateControlPoints_ = true;
}

void PMPathGroup::addDisplacementToBezierElementMainControlPoints(cg::Point d, const ElementList& elements) {
    if (shapeType_ == PMShapeTypeGroup || !pmIsFinite(d))
        return;
    demoteToFreePath();
    for (const auto& e : elements)
        e->addDisplacementToMainControlPoint(d);
    _setNeedUpdateBezierPath();
    needUpdateControlPoints_ = true;
}

void PMPathGroup::addDisplacementToSelectBezierElement(cg::Point d, const ElementList& selected, std::int64_t subpoint) {
    if (!pmIsFinite(d))
        return;
    // An empty selection moves nothing and so must not demote the shape.
    if (!selected.empty())
        demoteToFreePath();
    startModifyingBatchControlPoints();
    std::shared_ptr<PMPathViewModelInterface> view = pathViewModel();
    for (const auto& e : selected) {
        if (e->element() == PMBezierElementClose) {
            // A close has no point to move, so the element after it is moved instead. In a ring of
            // move, line, line, close that is the move, the start of the outline.
            if (std::shared_ptr<PMBezierElement> next = e->nextBezierElement())
                next->addDisplacementToMainControlPoint(d);
            continue;
        }
        if (view) {
            e->setHandleMoveBehaviour(view->vertexHandleMoveBehaviour());
            e->setHandleAngleBehaviour(view->vertexHandleaAngleBehaviour());
        }
        // kNotFound stands for no particular handle: the main point is moved. Otherwise the
        // displacement goes to the given subcontrol point.
        if (subpoint == std::int64_t(ns::IndexSet::kNotFound))
            e->addDisplacementToMainControlPoint(d);
        else
            e->addDisplacementToPresentSubcontrolPoint(d, std::size_t(subpoint));
    }
    endModifyingBatchControlPoints();
    _setNeedUpdateBezierPath();
}

void PMPathGroup::addPositionDisplacement(cg::Point d) {
    if (!pmIsFinite(d))
        return;
    setNeedUpdateSnappingPoint();
    // A shape's path is built from its elements' points alone: moved, it is the path it had,
    // each point moved by as much as its element's, which is what building it again would
    // give, without laying out the elements again. A group's follows its children instead.
    const bool pathFollows = !needUpdateBezierPath() && shapeType_ != PMShapeTypeGroup && legacyContainers_.empty() &&
                             !pathContainers_.empty() && pathContainers_.front()->element() != PMBezierElementClose &&
                             bezierPath_;
    PMPathContainer::addPositionDisplacement(d);
    for (const auto& e : pathContainers_)
        e->addPositionDisplacement(d);
    static const QStringList kPositionKeys = {QStringLiteral("xPos"), QStringLiteral("yPos"),
                                              QStringLiteral("yPosInvertIfIOS")};
    updateKeys(kPositionKeys, 0.3);
    // The remembered frame of an oval moves along, so that it still lies where the points are.
    if (shapeType_ == PMShapeTypeOval)
        lastCircleFrame_.origin = ZVPointAdd(lastCircleFrame_.origin, d);
    // Whatever an element's observers did in between, the path is built again when it was
    // marked, or when a moved point would leave the finite plane (the element keeps its own).
    bool moved = false;
    // The flag is read a second time because moving the elements may have raised it; the cached
    // path is then no longer a plain shift of the old one.
    if (pathFollows && !needUpdateBezierPath()) {
        // One times a coordinate, plus nought times the other, plus the offset: the same sum.
        bezierPath_->transformUsingAffineTransform(cg::AffineTransform::makeTranslation(d.x, d.y));
        moved = cg::rectIsFinite(bezierPath_->controlPointBounds());
    }
    // Marks the path, bounds and snapping points and announces the keys, after which the path's
    // mark alone is taken back if the cached path was moved. In the other order the mark would
    // stand and the path would be built again for nothing.
    _setNeedUpdateBezierPath();
    if (moved)
        setNeedUpdateBezierPath(false);
    needUpdateControlPoints_ = true;
}

// ---- Snapshots ----

PMPathGroup::MovedState PMPathGroup::movedState() const {
    MovedState state;
    state.containerPoints = PMPathContainer::controlPoints();
    state.elementPoints.reserve(pathContainers_.size());
    state.attributePoints.reserve(pathContainers_.size());
    for (const auto& e : pathContainers_) {
        std::array<cg::Point, 3> points{};
        std::array<std::optional<cg::Point>, 3> attributes{};
        // Three slots are read for each element whatever its kind, and restoreMovedState goes
        // through the same three. A slot without an attribute stays empty and is skipped on the
        // way back.
        for (std::size_t i = 0; i < 3; ++i) {
            points[i] = e->controlPointAtIndex(i);
            if (const std::shared_ptr<PMPointAttribute> a = e->existingAttribute(i))
                attributes[i] = a->point();
        }
        state.elementPoints.push_back(points);
        state.attributePoints.push_back(attributes);
    }
    state.path = bezierPath_;
    // The path is kept together with its flag, so a path that was already out of date is marked so
    // again after the restore.
    state.pathNeedsUpdate = needUpdateBezierPath();
    state.circleFrame = lastCircleFrame_;
    state.children.reserve(children_.size());
    // A null child still takes a place in the list, so that the later states match their children
    // by index.
    for (const auto& child : children_)
        state.children.push_back(child ? child->movedState() : MovedState{});
    return state;
}

void PMPathGroup::restoreMovedState(const MovedState& state) {
    setNeedUpdateSnappingPoint();
    if (!(PMPathContainer::controlPoints() == state.containerPoints))
        PMPathContainer::setControlPoints(state.containerPoints);
    // Only the counts are compared. If they differ, the points that pair up are still restored,
    // but the kept path is not used.
    const bool sameElements =
        pathContainers_.size() == state.elementPoints.size() && pathContainers_.size() == state.attributePoints.size();
    const std::size_t n = std::min({pathContainers_.size(), state.elementPoints.size(), state.attributePoints.size()});
    for (std::size_t k = 0; k < n; ++k) {
        const auto& e = pathContainers_[k];
        for (std::size_t i = 0; i < 3; ++i) {
            const cg::Point p = state.elementPoints[k][i];
            // Points that already have the kept value are not written, which spares the element a
            // needless change.
            if (!(e->controlPointAtIndex(i) == p))
                e->setControlPoint(p, i);
            if (const std::optional<cg::Point>& kept = state.attributePoints[k][i])
                if (const std::shared_ptr<PMPointAttribute> a = e->existingAttribute(i); a && !(a->point() == *kept))
                    a->setPoint(*kept);
        }
    }
    for (std::size_t k = 0; k < children_.size() && k < state.children.size(); ++k)
        if (children_[k])
            children_[k]->restoreMovedState(state.children[k]);
    lastCircleFrame_ = state.circleFrame;
    _setNeedUpdateBezierPath();
    // The path kept is the one these points gave; with other elements it is built again.
    if (sameElements && state.path) {
        // Must come after _setNeedUpdateBezierPath(), which raises the flag that is put back here
        // to its kept value. Without a kept path the mark stays and the path is built again.
        bezierPath_ = state.path;
        setNeedUpdateBezierPath(state.pathNeedsUpdate);
    }
    needUpdateControlPoints_ = true;
}

// Returns nested arrays that mirror the tree: for a group one entry per child, for a shape one
// entry per element holding its points. Close elements get an entry too, which keeps the positions
// in step for restorePathContainersWithContolPoints.
ns::Value PMPathGroup::controlPointRecursiveValue() const {
    ns::Array out;
    if (shapeType_ == PMShapeTypeGroup) {
        for (const auto& child : children_)
            out.push_back(child->controlPointRecursiveValue());
        return out;
    }
    for (const auto& e : pathContainers_) {
        ns::Array points;
        for (const cg::Point& p : e->controlPoints())
            points.emplace_back(p);
        out.emplace_back(std::move(points));
    }
    return out;
}

void PMPathGroup::restorePathContainersWithContolPoints(const ns::Value& snapshot) {
    if (!snapshot.isCollection())
        return;
    const ns::Array& s = snapshot.toArray();
    if (shapeType_ == PMShapeTypeGroup) {
        for (std::size_t k = 0; k < children_.size() && k < s.size(); ++k)
            children_[k]->restorePathContainersWithContolPoints(s[k]);
        _setNeedUpdateBezierPath();
        return;
    }
    // Entries are matched by position and the shorter side ends the loop, so a snapshot taken with
    // another number of elements restores just the part that overlaps. Entries of the wrong type
    // and points that are not finite are passed over.
    for (std::size_t k = 0; k < pathContainers_.size() && k < s.size(); ++k) {
        const auto& e = pathContainers_[k];
        if (e->element() == PMBezierElementClose || !s[k].isCollection())
            continue;
        const ns::Array& points = s[k].toArray();
        for (std::size_t j = 0; j < e->numberOfControlPoints() && j < points.size(); ++j)
            if (pmIsFinite(points[j].toPoint()))
                e->setPoint(points[j].toPoint(), j);
    }
    _setNeedUpdateBezierPath();
    needUpdateControlPoints_ = true;
    needUpdateCircleFrame_ = true;
}

// ---- Point attributes ----

void PMPathGroup::saveCurrentPointAttributesWithFrame(cg::Rect frame) {
    saveCurrentPointAttributesWithFrame(frame, false);
    if (shapeType_ == PMShapeTypeRoundedRect)
        savePreviousRoundedRectBound();
}

void PMPathGroup::saveCurrentPointAttributesWithFrame(cg::Rect frame, bool saveAll) {
    // The ratio is height over width: 200 × 100 gives 0.5. A width of zero would give no finite
    // ratio, so the earlier one is kept.
    if (frame.size.width != 0 && std::isfinite(frame.size.height / frame.size.width))
        setLockRatioYToX(frame.size.height / frame.size.width);
    if (shapeType_ == PMShapeTypeGroup) {
        // Children store their points against the frame passed in, not their own. Restoring has to
        // go through the group's frame in the same way, and the function below does so.
        for (const auto& child : children_)
            child->saveCurrentPointAttributesWithFrame(frame, saveAll);
        return;
    }
    // During a batch or an enumeration the points are in the middle of a change, so the attributes
    // saved before are kept.
    if (isEnumeratingPathContainers_ || isBatchModifyControlPoints_ || pathContainers_.empty())
        return;
    for (const auto& child : children_)
        child->saveCurrentPointAttributesWithFrame(frame, saveAll);
    for (const auto& e : pathContainers_)
        e->saveCurrentPointAttributesWithFrame(frame, saveAll);
}

void PMPathGroup::restoreControlPointFromPointAttributesForFrame(cg::Rect frame) {
    if (!pmIsFinite(frame))
        return;
    for (const auto& child : children_)
        child->restoreControlPointFromPointAttributesForFrame(frame);
    for (const auto& e : pathContainers_)
        e->restoreControlPointFromPointAttributesForFrame(frame);
    // With nothing pending, this request sets the wait to 0.5 seconds; the one made by
    // _setNeedUpdateBezierPath() right after joins it and adds its own keys. In the other order
    // the wait would be 0.3.
    updateKeys({QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("xPos"), QStringLiteral("yPos")}, 0.5);
    _setNeedUpdateBezierPath();
    needUpdateControlPoints_ = true;
    needUpdateCircleFrame_ = true;
}

void PMPathGroup::saveControlPointFromPointAttributesForTopLeft(cg::Point tl, cg::Point tr, cg::Point bl, cg::Point br,
                                                                PMRectAttribute moveAttribute) {
    for (const auto& e : pathContainers_)
        e->saveControlPointFromPointAttributesForTopLeft(tl, tr, bl, br, moveAttribute);
}

void PMPathGroup::restoreControlPointFromPointAttributesForTopLeft(cg::Point tl, cg::Point tr, cg::Point bl,
                                                                   cg::Point br, PMRectAttribute moveAttribute) {
    // Text layers ignore this corner-based change, and a group passes it on to its children
    // without being demoted itself.
    if (shapeType_ == PMShapeTypeText)
        return;
    if (shapeType_ == PMShapeTypeGroup) {
        for (const auto& child : children_)
            child->restoreControlPointFromPointAttributesForTopLeft(tl, tr, bl, br, moveAttribute);
        _setNeedUpdateBezierPath();
        needUpdateControlPoints_ = true;
        return;
    }
    // Four freely placed corners need not form a rectangle, so the layer is demoted to a free path
    // before its points follow them.
    demoteToFreePath();
    for (const auto& e : pathContainers_)
        e->restoreControlPointFromPointAttributesForFramePoints(tl, tr, bl, br, moveAttribute);
    _setNeedUpdateBezierPath();
    needUpdateControlPoints_ = true;
}

void PMPathGroup::saveZFactorForFrame(cg::Rect frame) {
    for (const auto& e : pathContainers_)
        e->saveZFactorForFrame(frame);
}

// Builds the rounded rectangle again for the new frame instead of scaling its points, so
// cornerRadius_ is passed on as it is and the corners are not stretched along with the sides.
void PMPathGroup::_alternativeRestoreControlPointFromPointAttributesForRoundRectForFrame(cg::Rect frame) {
    if (shapeType_ != PMShapeTypeRoundedRect || !pmIsFinite(frame))
        return;
    // The outline runs along the middle of the border, so half the border width comes off each
    // side. A 100 × 60 frame with a border of 10 gives 90 × 50, and a frame thinner than its
    // border is held at zero.
    const double inset = borderWidth() / 2;
    const cg::Rect inner{frame.origin.x + inset, frame.origin.y + inset, std::max(0.0, frame.size.width - 2 * inset),
                         std::max(0.0, frame.size.height - 2 * inset)};
    std::shared_ptr<PMPathViewModelInterface> view = pathViewModel();
    takeOverElementsOf(PMPathGroup::pathRoundRectWithFrame(inner, cornerRadius_, view ? view->frame() : cg::Rect{}));
}

void PMPathGroup::_alternativeRestoreControlPointFromPointAttributesForRoundRectForCurrentFrame() {
    _alternativeRestoreControlPointFromPointAttributesForRoundRectForFrame(bezierPathBounds());
}

// The rebuilt shape's elements become this layer's, owned by it and linked.
void PMPathGroup::takeOverElementsOf(const std::shared_ptr<PMPathGroup>& temporary) {
    // Both groups now share the same element objects, whose owner has become this layer, so the
    // temporary one should be dropped afterwards. A null temporary empties the layer.
    setPathContainers(temporary ? temporary->pathContainers_ : ElementList{});
    needUpdateSnappingPoints_ = true;
}

// ---- Throttled announcements ----

void PMPathGroup::updateKeys(const QStringList& keys, double delay) {
    for (const QString& k : keys)
        if (!pendingKeys_.contains(k))
            pendingKeys_.append(k);
    // Without a shared owner nothing can be scheduled. The keys stay in pendingKeys_ and go out
    // with a later request that can be.
    std::shared_ptr<PMPathGroup> me = selfGroup();
    if (!me)
        return;
    if (updateKeysPending_)
        return;
    ns::RunLoop& loop = PMGlobalHelper::sharedInstance().runLoop();
    const double now = loop.currentTime();
    // Within the window of the last announcement the request waits for the window's end, so
    // a change made just after an announcement is still announced.
    double wait = delay;
    // lastUpdateKeysTime_ is the moment the announcement is due, not the moment it was asked for,
    // and is negative before the first one. A request at 10.0 with a delay of 0.3 is due at 10.3;
    // the next, at 10.4, waits max(0.3, 0.2) = 0.3 and is due at 10.7.
    if (lastUpdateKeysTime_ >= 0 && now - lastUpdateKeysTime_ < delay)
        wait = std::max(delay, lastUpdateKeysTime_ + delay - now);
    updateKeysPending_ = true;
    lastUpdateKeysTime_ = now + wait;
    loop.perform(
        me, kGroupChangeKeysSelector, ns::Value(), wait,
        [](PMPathGroup& g, const ns::Value&) {
            // The flag is cleared and the keys are taken out before they are announced. An
            // observer that changes the layer in reply then starts a new request instead of
            // altering the list being walked.
            g.updateKeysPending_ = false;
            QStringList keys;
            keys.swap(g.pendingKeys_);
            g._changeKeysWithDelay(keys);
        },
        ns::CommonRunLoopModes);
}

void PMPathGroup::_changeKeysWithDelay(const QStringList& keys) {
    for (const QString& k : keys) {
        // The values changed some time ago, so no old value can be seen between the two calls; the
        // pair just makes observers read the key again.
        willChangeValueForKey(k);
        didChangeValueForKey(k);
    }
}

// ---- Snapping points ----

std::vector<cg::Point> PMPathGroup::snappingPoints() const {
    if (!needUpdateSnappingPoints_)
        return snappingPoints_;
    const std::optional<cg::BezierPath>& path = bezierPathWithText(true);
    // Without a path nothing is cached and the flag stays raised, so the next call tries again.
    if (!path || path->isEmpty())
        return {};
    const double grow = extraBoundWidth();
    cg::Rect r = presentationFrame();
    // The frame grows on all four sides: with a grow of 3, a 100 × 40 frame becomes 106 × 46 and
    // its origin moves by -3 in both directions.
    r = {r.origin.x - grow, r.origin.y - grow, r.size.width + 2 * grow, r.size.height + 2 * grow};
    snappingPoints_ = ZTRect::pointsForRect(r, kSnappingMask);
    needUpdateSnappingPoints_ = false;
    return snappingPoints_;
}

std::optional<std::vector<ns::Dictionary>> PMPathGroup::snappingPointDictionaries() const {
    if (!needUpdateSnappingPoints_ && snappingPointDictionaries_)
        return snappingPointDictionaries_;
    const std::optional<cg::BezierPath>& path = bezierPathWithText(true);
    if (!path || path->isEmpty())
        return std::nullopt;
    std::vector<ns::Dictionary> out;
    // The handle points of the frame are given together with the attribute that tells which handle
    // each one is, so a caller can tell what it snapped to. The frame is used here without the
    // extra bound width.
    for (const ZTRectHandlePoint& h : ZTRect::pointDictionariesForRect(presentationFrame(), kSnappingMask))
        out.push_back({{QStringLiteral("point"), h.point}, {QStringLiteral("attribute"), std::int64_t(h.attribute)}});
    snappingPointDictionaries_ = out;
    needUpdateSnappingPoints_ = false;
    return snappingPointDictionaries_;
}

std::vector<cg::Point> PMPathGroup::snappingPointsFromBound(cg::Rect bound) {
    return ZTRect::pointsForRect(bound, kSnappingMask);
}

void PMPathGroup::setSelectedBezierElementAtControlPointIndex(std::size_t index) {
    std::size_t count = 0;
    bool reached = false;
    for (const auto& e : pathContainers_) {
        if (e->element() == PMBezierElementClose)
            continue;
        if (reached) {
            e->setSelected(false);
            continue;
        }
        const std::size_t n = e->numberOfControlPoints();
        // Uses the same counting as bezierElementAtControlPointIndex. An index past the last point
        // selects nothing and leaves the selected state of the elements as it was.
        if (index < count + n) {
            e->setSelected(true);
            reached = true;
        }
        count += n;
    }
}
