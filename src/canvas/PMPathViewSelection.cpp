// PMPathView: the selection as index paths, its key-value sequence, the bounds of sets of
// layers and the snap guide lines.
#include "canvas/PMPathView.h"

#include "pathmodel/PMPathGroup.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/Transaction.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/RunLoop.h"

#include <QVarLengthArray>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

const QString kSelectedIndexPaths = QStringLiteral("selectedIndexPaths");
const QString kSelectedPathContainers = QStringLiteral("selectedPathContainers");
const QString kSelectedPathContainer = QStringLiteral("selectedPathContainer");
const QString kRemoveHorizontal = QStringLiteral("removeHorizantalSnapLine");
const QString kRemoveVertical = QStringLiteral("removeVerticalSnapLine");

struct IndexPathHash {
    std::size_t operator()(const ns::IndexPath& p) const { return p.hash(); }
};

// Union starting with the first rectangle; the zero rectangle for none.
template <class F>
cg::Rect unionOf(const PMPathView::GroupList& layers, F&& rectOf) {
    if (layers.empty())
        return cg::Rect{};
    cg::Rect out = rectOf(*layers.front());
    for (std::size_t i = 1; i < layers.size(); ++i)
        out = cg::rectUnion(out, rectOf(*layers[i]));
    return out;
}

constexpr std::int32_t kHandleAttributes[8] = {9, 33, 36, 12, 17, 34, 20, 10};

} // namespace

PMPathView::IndexPaths PMPathView::selectedIndexPaths() const {
    return selectedIndexPaths_ ? *selectedIndexPaths_ : IndexPaths{};
}

ns::Array PMPathView::selectedIndexPathValues() const { return indexPathArray(selectedIndexPaths()); }

PMPathView::GroupList PMPathView::selectedPathContainers() const {
    // Resolved in place: a large selection is not copied for each reader.
    return selectedIndexPaths_ ? pathContainersAtIndexPaths(*selectedIndexPaths_) : GroupList{};
}

bool PMPathView::selectionContains(const PMPathGroup& layer) const {
    const GroupList selected = selectedPathContainers();
    return std::any_of(selected.begin(), selected.end(), [&](const auto& g) { return g.get() == &layer; });
}

void PMPathView::setColorPanelColor(const cg::Color& color) {
    willChangeValueForKey(QStringLiteral("colorPanelColor"));
    colorPanelColor_ = color;
    didChangeValueForKey(QStringLiteral("colorPanelColor"));
}

void PMPathView::focusHandBack() {
    const QString& uuid = PMGlobalHelper::sharedInstance().mainPathViewUUID();
    if (mainFirstResponder_ != PMMainFirstResponderTimeline || disableResponderChanges_ || uuid.isEmpty())
        return;
    ns::NotificationCenter::defaultCenter().postNotificationName(kMainResponderChangedNotification, ns::Value(shared_from_this()),
                                                                 {{QStringLiteral("UUID"), ns::Value(uuid)}});
}

void PMPathView::setSelectedIndexPaths(const IndexPaths& paths) {
    willChangeValueForKey(kSelectedIndexPaths);
    if (!selectedIndexPaths_ || *selectedIndexPaths_ != paths) {
        focusHandBack();
        willChangeValueForKey(kSelectedPathContainers);
        selectedIndexPaths_ = paths;
        didChangeValueForKey(kSelectedPathContainers);
        updateSelectionBoundsForSelectedPathContainers();
    }
    didChangeValueForKey(kSelectedIndexPaths);
}

void PMPathView::changeSelectionIndexPaths(const IndexPaths& paths) {
    willChangeValueForKey(kSelectedPathContainers);
    willChangeValueForKey(kSelectedIndexPaths);
    selectedIndexPaths_ = paths;
    updateSelectionBoundsForSelectedPathContainers();
    // The follow-up, told first of the change, finds the frame fitted to this very selection
    // a moment ago: it need not measure thousands of layers again.
    selectionFrameFitted_ = selectionBoundsDeferrals_ == 0;
    didChangeValueForKey(kSelectedIndexPaths);
    selectionFrameFitted_ = false;
    didChangeValueForKey(kSelectedPathContainers);
}

namespace {

// Where each layer stands among its siblings, looked up in a table made once per parent (or
// canvas, for the roots): the layers of Select All are not each searched for among thousands
// of siblings. Each table holds its parent, so that no address it is keyed by can be reused.
class SiblingPlaces {
public:
    // As the layer's own place in its parent: its first place among the siblings, NSNotFound
    // when it has none.
    std::size_t placeOf(const PMPathGroup& layer) {
        std::shared_ptr<const void> owner;
        const std::vector<std::shared_ptr<PMPathGroup>>* siblings = nullptr;
        if (std::shared_ptr<PMPathGroup> parent = layer.parent()) {
            siblings = &parent->children();
            owner = std::move(parent);
        } else if (std::shared_ptr<PMPathViewModelInterface> canvas = layer.pathViewModel()) {
            siblings = &canvas->pathContainers();
            owner = std::move(canvas);
        } else {
            return ns::IndexSet::kNotFound;
        }
        auto [table, made] = tables_.try_emplace(owner.get());
        std::vector<Place>& places = table->second.places;
        if (made) {
            table->second.owner = owner;
            // One sorted block rather than a node per sibling: thousands of allocations, and
            // their freeing, were most of the lookup's cost. Sorted by address, then place, so
            // that the first entry of an address is the layer's first place.
            places.reserve(siblings->size());
            for (std::size_t i = 0; i < siblings->size(); ++i)
                places.push_back(Place{(*siblings)[i].get(), i});
            std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
                return std::less<>()(a.layer, b.layer) || (a.layer == b.layer && a.index < b.index);
            });
        }
        auto found = std::lower_bound(places.begin(), places.end(), &layer,
                                      [](const Place& p, const PMPathGroup* l) { return std::less<>()(p.layer, l); });
        return found == places.end() || found->layer != &layer ? ns::IndexSet::kNotFound : found->index;
    }

private:
    struct Place {
        const PMPathGroup* layer;
        std::size_t index;
    };
    struct Table {
        std::shared_ptr<const void> owner;
        std::vector<Place> places;
    };
    std::unordered_map<const void*, Table> tables_;
};

// The layer's index path, as its own `indexPath` gives it (none when a level does not resolve
// or the chain of parents runs in a circle), with the places looked up in `places`.
std::optional<ns::IndexPath> indexPathOf(const std::shared_ptr<PMPathGroup>& layer, SiblingPlaces& places) {
    QVarLengthArray<std::size_t, 8> reversed;
    // The chain is short: a circle is found among the layers passed, by a set only for a
    // chain too deep for a plain search.
    QVarLengthArray<const PMPathGroup*, 32> passed;
    std::unordered_set<const PMPathGroup*> deep;
    for (std::shared_ptr<PMPathGroup> node = layer; node; node = node->parent()) {
        if (passed.size() < 32) {
            if (std::find(passed.begin(), passed.end(), node.get()) != passed.end())
                return std::nullopt;
            passed.push_back(node.get());
            if (passed.size() == 32)
                deep.insert(passed.begin(), passed.end());
        } else if (!deep.insert(node.get()).second) {
            return std::nullopt;
        }
        const std::size_t i = places.placeOf(*node);
        if (i == ns::IndexSet::kNotFound)
            return std::nullopt;
        reversed.push_back(i);
    }
    if (reversed.empty())
        return std::nullopt;
    std::reverse(reversed.begin(), reversed.end());
    return ns::IndexPath(std::span<const std::size_t>(reversed.data(), std::size_t(reversed.size())));
}

} // namespace

// The index paths of the layers that have one, in order.
static PMPathView::IndexPaths indexPathsOfLayers(const PMPathView::GroupList& layers) {
    PMPathView::IndexPaths paths;
    paths.reserve(layers.size());
    SiblingPlaces places;
    for (const auto& layer : layers)
        if (layer)
            if (std::optional<ns::IndexPath> p = indexPathOf(layer, places))
                paths.push_back(*p);
    return paths;
}

void PMPathView::selectPathContainers(const GroupList& layers) {
    changeSelectionIndexPaths(indexPathsOfLayers(layers));
    willChangeValueForKey(kSelectedPathContainers);
    didChangeValueForKey(kSelectedPathContainers);
}

void PMPathView::addToSelectedIndexPaths(const IndexPaths& paths) {
    // Repeats are found by lookup: Select All of thousands of roots is no search per root. Added
    // to nothing, paths in strictly rising order (as Select All gives them) hold no repeat.
    IndexPaths merged = selectedIndexPaths();
    auto notRising = [](const ns::IndexPath& a, const ns::IndexPath& b) { return !(a < b); };
    if (merged.empty() && std::adjacent_find(paths.begin(), paths.end(), notRising) == paths.end()) {
        merged = paths;
    } else {
        std::unordered_set<ns::IndexPath, IndexPathHash> present(merged.begin(), merged.end());
        merged.reserve(merged.size() + paths.size());
        for (const ns::IndexPath& p : paths)
            if (present.insert(p).second)
                merged.push_back(p);
    }
    changeSelectionIndexPaths(merged);
    for (const auto& layer : selectedPathContainers())
        layer->setSelected(true);
}

void PMPathView::addToSelectedIndexPathForPathContainers(const GroupList& layers) {
    addToSelectedIndexPaths(indexPathsOfLayers(layers));
}

void PMPathView::removeFromSelectionIndexPaths(const IndexPaths& paths) {
    willChangeValueForKey(kSelectedIndexPaths);
    IndexPaths kept = selectedIndexPaths();
    const std::unordered_set<ns::IndexPath, IndexPathHash> removed(paths.begin(), paths.end());
    std::erase_if(kept, [&](const ns::IndexPath& p) { return removed.contains(p); });
    setSelectedIndexPaths(kept);
    updateSelectionBoundsForSelectedPathContainers();
    didChangeValueForKey(kSelectedIndexPaths);
}

void PMPathView::clearSelectionIndexPaths() {
    willChangeValueForKey(kSelectedIndexPaths);
    selectedIndexPaths_.reset();
    didChangeValueForKey(kSelectedIndexPaths);
}

// What every announced change of the selection is followed by.
void PMPathView::selectionFollowUp(const IndexPaths& paths) {
    const bool fitted = std::exchange(selectionFrameFitted_, false) && selectedIndexPaths_ && *selectedIndexPaths_ == paths;
    focusHandBack();
    GroupList layers = pathContainersAtIndexPaths(paths);
    if (!layers.empty() && !fitted)
        updateSelectionBoundsForSelectedPathContainers();
    willChangeValueForKey(kSelectedPathContainer);
    selectedPathContainer_ = (paths.size() == 1 && !layers.empty()) ? layers.front() : nullptr;
    didChangeValueForKey(kSelectedPathContainer);
    if (paths.empty() || paths != selectedIndexPaths()) {
        willChangeValueForKey(kSelectedPathContainers);
        didChangeValueForKey(kSelectedPathContainers);
    }
    showSelectionIndexes_ = true;
    setNeedsDisplay(true);
}

void PMPathView::updateSelectionBoundsForSelectedPathContainers() {
    if (putOffSelectionBoundsUpdate())
        return;
    previousSelectionBound_ = selectionsBound_;
    // Zero when no selected layer resolves (the selection is not resolved a second time).
    selectionsBound_ = boundOfSelectedPathContainersWithoutBorder();
    // The frame runs 1 point outside the layers; no selection, no frame (an infinite origin).
    if (cg::rectIsZero(selectionsBound_)) {
        selectionControlPoints_.fill(cg::kRectNull.origin);
        return;
    }
    updateSelectionBoundForFrame(cg::rectInset(selectionsBound_, 4, 4));
}

// ---- Bounds ----

cg::Rect PMPathView::boundOfPathContainers(const GroupList& layers) const {
    return unionOf(layers, [](const PMPathGroup& g) { return g.bezierPathBoundsIncludeAdditionalBorder(); });
}

cg::Rect PMPathView::systemBoundOfPathContainers(const GroupList& layers) const {
    return unionOf(layers, [](const PMPathGroup& g) { return g.bezierPathBoundsWithoutRotation(); });
}

cg::Rect PMPathView::precisionBoundOfPathContainer(const std::shared_ptr<PMPathGroup>& layer) const {
    const double half = layer->borderWidth() / 2;
    return cg::rectInset(layer->bezierPathBoundsWithoutRotation(), -half, -half);
}

cg::Rect PMPathView::precisionBoundOfPathContainers(const GroupList& layers) const {
    // An export frame holds what shows: a hidden layer draws nothing and takes no room; a
    // text layer's box also takes the text it draws beyond it.
    std::optional<cg::Rect> out;
    for (const auto& layer : layers) {
        std::optional<cg::Rect> r = layer ? drawnBoundOfPathContainer(*layer) : std::nullopt;
        if (!r)
            continue;
        if (layer->shapeType() == PMShapeTypeText)
            *r = cg::rectUnion(*r, precisionBoundOfPathContainer(layer));
        out = out ? cg::rectUnion(*out, *r) : *r;
    }
    return out.value_or(cg::Rect{});
}

cg::Rect PMPathView::boundOfSelectedPathContainers() const {
    if (pathContainers_.empty())
        return cg::Rect{};
    return boundOfPathContainers(selectedPathContainers());
}

cg::Rect PMPathView::boundOfSelectedPathContainersWithoutBorder() const {
    GroupList layers = selectedPathContainers();
    if (pathContainers_.empty() || layers.empty())
        return cg::Rect{};
    cg::Rect r = layers.size() == 1 ? layers.front()->bezierPathBoundsWithoutRotation()
                                    : unionOf(layers, [](const PMPathGroup& g) { return g.presentationFrame(); });
    return cg::rectIsZero(r) ? r : cg::rectInset(r, -5, -5);
}

cg::Rect PMPathView::calculateBoundingPathContainers() const {
    return unionOf(pathContainers_, [](const PMPathGroup& g) { return g.bezierPathBounds(); });
}

cg::BezierPath PMPathView::allPathContainersBezierPath() const {
    cg::BezierPath path;
    for (const auto& root : pathContainers_)
        path.appendBezierPath(root->bezierPath());
    return path;
}

std::optional<cg::BezierPath> PMPathView::bezierPathForPathContainers(const GroupList& layers) const {
    if (layers.empty())
        return std::nullopt;
    cg::BezierPath path;
    for (const auto& layer : layers)
        path.appendBezierPath(layer->presentationBezierPath());
    return path;
}

std::int32_t PMPathView::rectAttributeForBoundControlPointIndex(std::size_t index) {
    return index < 8 ? kHandleAttributes[index] : 0;
}

std::int64_t PMPathView::boundControlPointIndexForRectAttribute(std::int32_t attribute) {
    for (std::int64_t i = 0; i < 8; ++i)
        if (kHandleAttributes[i] == attribute)
            return i;
    return std::int64_t(ns::IndexSet::kNotFound);
}

void PMPathView::updateBoundToMatchAllPathContainers() {
    if (pathContainers_.empty())
        return;
    const cg::Rect all = calculateBoundingPathContainers();
    for (const auto& root : pathContainers_)
        root->setFrame(all);
}

// ---- Snap guide lines ----

namespace {

std::shared_ptr<ca::ShapeLayer> makeGuideLayer(ca::Layer& canvasLayer, double scale, cg::Rect bounds) {
    auto line = std::make_shared<ca::ShapeLayer>();
    line->setLineWidth(0.7 / scale);
    line->setStrokeColor(cg::Color::colorWithDeviceRed(0, 0, 1));
    line->setFillColor(cg::Color::colorWithDeviceRed(1, 1, 1, 0));
    line->setFrame(bounds);
    canvasLayer.addSublayer(line);
    return line;
}

void appendOutline(cg::BezierPath& path, const PMPathGroup& layer) {
    if (layer.shapeType() == PMShapeTypeGroup || layer.rotation() != 0)
        path.appendBezierPath(cg::BezierPath::bezierPathWithRect(layer.bezierPathBounds()));
    else
        path.appendBezierPath(layer.presentationBezierPathWithTransform());
}

} // namespace

// The guide of one axis: made on first use (its line width fixed at that moment's zoom),
// shown, and given the line from `from` to `to` plus the outline of the layer.
void PMPathView::showGuide(std::shared_ptr<ca::ShapeLayer>& guide, const QString& pendingRemoval, cg::Point from,
                           cg::Point to, const std::shared_ptr<PMPathGroup>& layer) {
    if (!showSnapRulerLayer_)
        return;
    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    runLoop().cancelPreviousPerformRequests(this, pendingRemoval, ns::Value());
    if (!guide)
        guide = makeGuideLayer(*backingLayer_, scale_, {0, 0, width_, height_});
    guide->setHidden(false);
    auto path = std::make_shared<cg::BezierPath>();
    path->moveToPoint(from);
    path->lineToPoint(to);
    if (layer)
        appendOutline(*path, *layer);
    guide->setPath(path);
    ca::Transaction::commit();
}

void PMPathView::hideGuide(const std::shared_ptr<ca::ShapeLayer>& guide) {
    if (!guide)
        return;
    ca::Transaction::begin();
    ca::Transaction::setAnimationDuration(0.03);
    guide->setHidden(true);
    guide->setPath(nullptr);
    ca::Transaction::commit();
}

// Both ends 0 span the whole canvas.
void PMPathView::handleHorizontalSnappedAtY(double y, double fromX, double toX, const std::shared_ptr<PMPathGroup>& layer) {
    if (fromX == 0 && toX == 0)
        toX = width_;
    showGuide(verticalSnapLine_, kRemoveHorizontal, {fromX, y}, {toX, y}, layer);
}

void PMPathView::handleVerticalSnappedAtX(double x, double fromY, double toY, const std::shared_ptr<PMPathGroup>& layer) {
    if (fromY == 0 && toY == 0)
        toY = height_;
    showGuide(horizontalSnapLine_, kRemoveVertical, {x, fromY}, {x, toY}, layer);
}

void PMPathView::removeHorizantalSnapLine() { hideGuide(verticalSnapLine_); }

void PMPathView::removeVerticalSnapLine() { hideGuide(horizontalSnapLine_); }

void PMPathView::endDeferringSelectionBounds() {
    if (selectionBoundsDeferrals_ > 0 && --selectionBoundsDeferrals_ == 0 && selectionBoundsPending_) {
        selectionBoundsPending_ = false;
        updateSelectionBoundsForSelectedPathContainers();
    }
}
