// Adding timelines: the value a new timeline starts at, by key path; its first keyframe from
// the playhead; the add-key-path pop-up; a keytime at the playhead on every selected row.
#include "timeline/ZVAnimatorPanelViewController.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVLayerTimelines.h"
#include "canvas/KMPathView.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZV3DTransform.h"
#include "layers/ZVGradientHolder.h"
#include "layers/ZVPathGroup.h"
#include "layers/ZVShadowHolder.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ns/RunLoop.h"
#include "timeline/ZVAnimatorTableRow.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include "platform/cg/Image.h"
#include <QMenu>
#include <QToolButton>

#include <algorithm>

// Returns the start value together with the key the timeline is stored under. The key equals the
// given key path except for the filter titles, which are swapped for their backgroundFilters
// paths. The value can stay nil, for instance when there is no live layer to read from.
std::pair<ns::Value, QString> ZVAnimatorPanelViewController::startValueForKeypath(
    ZVPathGroup& layer, const QString& keypath, const std::shared_ptr<ca::Layer>& canvasLayer) {
    const std::shared_ptr<ca::Layer> live = layer.layer();
    ns::Value value;
    QString key = keypath;
    auto is = [&](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(), [&](const char* n) { return keypath == QLatin1String(n); });
    };
    if (is({"gradient"})) {
        value = ns::Value(layer.zvGradient());
    } else if (is({"instanceTransform"})) {
        value = ns::Value(layer.zvInstanceTransform());
    } else if (is({"transform", "Parent Transform"})) {
        value = ns::Value(layer.zvTransform());
    } else if (is({"shadow"})) {
        value = ns::Value(layer.zvShadow());
    } else if (is({"path"})) {
        // The value for a path is the layer's identifier, not its geometry.
        value = ns::Value(layer.uniqueIdentifier());
    } else if (is({"center", "position", "Parent Position"})) {
        if (live) {
            const cg::Point p = live->position();
            const std::shared_ptr<ca::Layer> super = live->superlayer();
            // A layer's position is given in its superlayer's coordinates, so it is converted from
            // there to the canvas. Without a canvas layer or a superlayer the raw point is used.
            value = ns::Value(canvasLayer && super ? canvasLayer->convertPoint(p, super.get()) : p);
        }
    } else if (is({"emitterPosition"})) {
        if (live) {
            const cg::Point p = live->valueForKeyPath(QStringLiteral("emitterPosition")).toPoint();
            // The emitter position lies in the layer's own coordinates, so the conversion starts
            // from the layer itself, not from its superlayer.
            value = ns::Value(canvasLayer ? canvasLayer->convertPoint(p, live.get()) : p);
        }
    } else if (is({"alpha"})) {
        // The value is read from the layer's opacity, but the returned key remains "alpha".
        if (live)
            value = live->valueForKeyPath(QStringLiteral("opacity"));
    } else if (is({"Mask Position"})) {
        // The mask's position is relative to the layer it masks, hence the conversion from the
        // live layer. Both must exist, or the value stays nil.
        if (std::shared_ptr<ca::ShapeLayer> mask = layer.maskLayer(); mask && live)
            value = ns::Value(canvasLayer ? canvasLayer->convertPoint(mask->position(), live.get()) : mask->position());
    } else if (is({"Gaussian Radius", "Motion Radius"})) {
        value = ns::Value(layer.filterValue());
        // From here on the timeline goes by this path, so later lookups must use the returned key,
        // not the title.
        key = QStringLiteral("backgroundFilters.filter.inputRadius");
    } else if (is({"Zoom Amount"})) {
        value = ns::Value(layer.filterValue());
        key = QStringLiteral("backgroundFilters.filter.inputAmount");
    } else if (is({"Mask Transform"})) {
        value = ns::Value(layer.zvMaskTransform());
    } else if (is({"Motion Angle", "Zoom Center"})) {
        // No start value: the keyframe starts empty.
    } else if (live) {
        value = live->valueForKeyPath(keypath);
    }
    // An effect layer with no value of its own borrows one from its first child. The lookup uses
    // key, so "Gaussian Radius" asks the child for backgroundFilters.filter.inputRadius.
    if (value.isNil() && layer.layerType() == ZVLayerKindEffect && !layer.children().empty())
        if (auto child = std::dynamic_pointer_cast<ZVPathGroup>(layer.children().front()))
            if (auto childLive = child->layer())
                value = childLive->valueForKeyPath(key);
    return {value, key};
}

// New timelines last 1 second, or half a second on an effect layer, unless the key path begins
// with "Parent". With a start of 2.0, an effect layer's own timeline ends at 2.5, and its "Parent
// Position" at 3.0.
double ZVAnimatorPanelViewController::endTimeForNewTimeline(const ZVPathGroup& layer, const QString& keypath, double start) {
    if (layer.layerType() == ZVLayerKindEffect && !keypath.startsWith(QLatin1String("Parent")))
        return start + 0.5;
    return start + 1.0;
}

void ZVAnimatorPanelViewController::addKeyframeWithKeypath(const QString& keypath) {
    std::shared_ptr<ZVPathGroup> layer;
    // A request from the canvas's context menu goes to the first selected container there, any
    // other to the panel's focused layer. Either can turn out null, which addKeyframeToPathGroup
    // ignores.
    if (eventFromContextMenuInPathView_) {
        if (auto canvas = pathView()) {
            const auto selected = canvas->selectedPathContainers();
            if (!selected.empty())
                layer = std::dynamic_pointer_cast<ZVPathGroup>(selected.front());
        }
    } else {
        layer = focusedPathGroup();
    }
    addKeyframeToPathGroup(layer, keypath);
}

// The order matters: the keyframe is added, the rows are rebuilt, and only then can the new row be
// found and selected. Nothing changes if the layer, canvas, list or key path is missing.
void ZVAnimatorPanelViewController::addKeyframeToPathGroup(const std::shared_ptr<ZVPathGroup>& layer, const QString& keypath) {
    auto canvas = pathView();
    auto list = animationController();
    if (!layer || !canvas || !list || keypath.isEmpty())
        return;
    const auto [value, key] = startValueForKeypath(*layer, keypath, canvas->layer());
    const double start = list->currentTime();
    const double end = endTimeForNewTimeline(*layer, key, start);
    list->addKeyFrameToSelectedAnimation(start, end, key, value, ns::Value(), layer);
    // Looked up by key, since the add call's result isn't used here. If no timeline is found, the
    // attribute selection below is skipped.
    std::shared_ptr<ZVKeyPathTimeline> timeline = ZVLayerTimelines::keypathTimelineForKeypath(*layer, key);
    // The layer is expanded before the rebuild, because the search below goes through the rebuilt
    // rows.
    if (auto animation = list->currentAnimation())
        animation->setCollapsed(false, layer);
    updateDataUsingCurrentSetting();
    // The new row is selected, and its attribute with it, once the rows are built again.
    for (const auto& row : tableRowObjects_)
        if (row->objectType() == 0 && row->pathGroup() == layer && row->timeline() && row->timeline()->keypath() == key) {
            // This adds to the selection, so rows selected earlier can remain, which is why the
            // count is checked below.
            addTableRowToSelection(row);
            break;
        }
    if (timeline) {
        // With two or more rows selected, the shared multi-row attribute is used in place of the
        // new timeline's own.
        if (selectedRowCount() >= 2)
            setSelectedKeyframeAttribute(std::static_pointer_cast<ZVKeyFrameAttribute>(multiKeyframeAttrSelection()), 0);
        else
            setSelectedKeyframeAttribute(timeline->firstKeyframeAttribute(), 0);
    }
    auto temp = std::find_if(tempPathGroupRows_.begin(), tempPathGroupRows_.end(),
                             [&](const auto& row) { return row->pathGroup() == layer; });
    // Only the first temporary row for this layer is dropped.
    if (temp != tempPathGroupRows_.end())
        tempPathGroupRows_.erase(temp);
    // The highlight moves to the layer's new header row just after the rows settle.
    focusedPathGroup_.reset();
    ns::RunLoop& loop = PMGlobalHelper::sharedInstance().runLoop();
    const QString selector = QStringLiteral("setFocusedPathGroup:");
    const ns::Value argument(std::static_pointer_cast<ns::Object>(layer));
    // An earlier pending request for the same layer is cancelled first, so adding several key
    // paths quickly moves the highlight once.
    loop.cancelPreviousPerformRequests(this, selector, argument);
    // The delayed call may run after the panel or the layer is gone, so it holds both weakly and
    // does nothing if either has expired.
    std::weak_ptr<ZVAnimatorPanelViewController> weak = self();
    std::weak_ptr<ZVPathGroup> weakLayer = layer;
    loop.perform(this, selector, argument, 0.005, [weak, weakLayer] {
        auto panel = weak.lock();
        auto focused = weakLayer.lock();
        if (panel && focused)
            panel->setFocusedPathGroup(focused);
    });
}

// The pop-up's own caption can arrive as a title; it isn't a key path and is ignored.
void ZVAnimatorPanelViewController::addKeypathPopupClicked(const QString& title) {
    if (title.isEmpty() || title == kKeypathTitle)
        return;
    addKeyframeWithKeypath(title);
}

// Puts the pop-up back to its resting look: the caption goes on the button, and an entry with the
// same text is taken out of the menu.
void ZVAnimatorPanelViewController::popupClicked() {
    QToolButton* button = addKeypathPopupButton_.data();
    QMenu* menu = button ? button->menu() : nullptr;
    if (!menu || menu->actions().isEmpty())
        return;
    for (QAction* item : menu->actions())
        if (item->text() == kKeypathTitle) {
            menu->removeAction(item);
            // Removing an action from a menu doesn't delete it. Deletion waits for the event loop,
            // so the action isn't destroyed while still in use.
            item->deleteLater();
            break;
        }
    button->setText(kKeypathTitle);
    // The removal above may have emptied the menu, and back() on an empty list is undefined. The
    // add image goes on the last entry.
    if (!menu->actions().isEmpty())
        if (std::optional<cg::Image> image = cg::Image::imageNamed(ZVAnimMainSliderCell::kAddButtonImage))
            menu->actions().back()->setIcon(QIcon(QPixmap::fromImage(image->cgImage())));
}

QToolButton* ZVAnimatorPanelViewController::addKeypathPopupButton() const { return addKeypathPopupButton_.data(); }

// Each cell adds the key to its own selected attribute, so a row whose cell has none selected is
// left unchanged. Rows of another type, or without a cell, are skipped.
void ZVAnimatorPanelViewController::handleAddKeytimeAtPlayhead() {
    for (const auto& row : selectedRows())
        if (row->objectType() == 0)
            if (auto cell = row->cell())
                cell->addKeyHere();
}
