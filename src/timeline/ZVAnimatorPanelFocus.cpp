// The focused layer or layers: which layer the timeline edits, the temporary header rows of
// focused layers that have no timeline yet, and the translucent highlight over the focused
// layers' header rows in the names table.
#include "timeline/ZVAnimatorPanelViewController.h"

#include "canvas/KMPathView.h"
#include "foundation/ColorHexString.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/Transaction.h"
#include "platform/cg/BezierPath.h"
#include "platform/ns/RunLoop.h"
#include "timeline/ZVAnimatorTableRow.h"

#include <algorithm>
#include <unordered_map>

// In the selection view the canvas decides: its selected container wins if it is a ZVPathGroup. In
// other views, or when that cast fails, the answer is the layer stored by setFocusedPathGroup.
// That one is held weakly, so the result is null once the layer is gone.
std::shared_ptr<ZVPathGroup> ZVAnimatorPanelViewController::focusedPathGroup() const {
    if (timelineVisibleType_ == ZVTimelineVisibleSelection)
        if (auto canvas = pathView())
            if (auto one = std::dynamic_pointer_cast<ZVPathGroup>(canvas->selectedPathContainer()))
                return one;
    return focusedPathGroup_.lock();
}

std::shared_ptr<PMPathGroup> ZVAnimatorPanelViewController::thefocusedPathGroup() const { return focusedPathGroup(); }

// Reads the canvas selection directly, not focusedPathGroups_. Selected containers that are not
// ZVPathGroup are dropped, so the list can be shorter than the selection, and it is empty without
// a canvas.
ZVAnimatorPanelViewController::LayerList ZVAnimatorPanelViewController::focusedPathGroups() const {
    LayerList layers;
    if (auto canvas = pathView())
        for (const auto& layer : canvas->selectedPathContainers())
            if (auto scene = std::dynamic_pointer_cast<ZVPathGroup>(layer))
                layers.push_back(scene);
    return layers;
}

// One shape layer serves all highlighted rows. It is made on first use and kept, with actions
// disabled so that its first property values do not animate in.
std::shared_ptr<ca::ShapeLayer> ZVAnimatorPanelViewController::focusedHighlightLayer() {
    if (!focusedHighlightLayer_) {
        ca::Transaction::begin();
        ca::Transaction::setDisableActions(true);
        focusedHighlightLayer_ = ca::ShapeLayer::layer();
        focusedHighlightLayer_->setAnchorPoint({0, 0});
        focusedHighlightLayer_->setFillColor(colorWithHexString(QStringLiteral("#69A0CD"), 0.3).value_or(cg::Color{}));
        focusedHighlightLayer_->setZPosition(900);
        ca::Transaction::commit();
    }
    return focusedHighlightLayer_;
}

// An index past the rows, or a missing names table, gives the null rectangle instead of reading
// out of range.
cg::Rect ZVAnimatorPanelViewController::headerRectOfRow(std::size_t index) const {
    if (index >= tableRowObjects_.size() || !keypathTableView_)
        return cg::kRectNull;
    // The name cell's bounds in the names table: the row's rectangle, whether or not its cell is
    // loaded now.
    return keypathTableView_->rectOfRow(index);
}

// Replaces the whole highlight: all rectangles go into one path on the shared layer, and an empty
// list clears the path but keeps the layer for the next focus.
void ZVAnimatorPanelViewController::setHighlightRects(const std::vector<cg::Rect>& rects) {
    highlightRects_ = rects;
    std::shared_ptr<ca::ShapeLayer> highlight = focusedHighlightLayer();
    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    if (rects.empty()) {
        highlight->setPath(nullptr);
    } else {
        auto path = std::make_shared<cg::BezierPath>();
        for (const cg::Rect& r : rects)
            path->appendBezierPathWithRect(r);
        highlight->setPath(path);
    }
    // Attaches the layer on first use, and again if the names table now has a different content
    // layer. When it already sits there, nothing is added twice.
    if (keypathTableView_ && highlight->superlayer() != keypathTableView_->contentLayer())
        keypathTableView_->contentLayer()->addSublayer(highlight);
    ca::Transaction::commit();
    if (keypathTableView_)
        keypathTableView_->layersDidChange();
}

// Focuses a single layer and highlights its header at once, without the delayed lookup of
// setFocusedPathGroups. Null clears the highlight, unless nothing was focused before, in which
// case the call returns early.
void ZVAnimatorPanelViewController::setFocusedPathGroup(const std::shared_ptr<ZVPathGroup>& layer) {
    if (layer == focusedPathGroup_.lock())
        return;
    focusedPathGroup_ = layer;
    // Makes a highlight still waiting in scheduleFocusHighlight stale, so that it cannot overwrite
    // the rectangles set below.
    ++highlightGeneration_;
    std::vector<cg::Rect> rects;
    // Only a row of type 1 counts as the header, and the search stops at the first. A layer
    // without such a row leaves rects empty, which removes the old highlight.
    for (std::size_t i = 0; layer && i < tableRowObjects_.size(); ++i)
        if (tableRowObjects_[i]->objectType() == 1 && tableRowObjects_[i]->pathGroup() == layer) {
            rects.push_back(headerRectOfRow(i));
            break;
        }
    setHighlightRects(rects);
}

// An unchanged list is ignored unless forceUpdate is set. focusedPathGroups_ is optional, so the
// very first call goes through even with an empty list.
void ZVAnimatorPanelViewController::setFocusedPathGroups(const LayerList& layers, bool forceUpdate) {
    if (!forceUpdate && focusedPathGroups_ && *focusedPathGroups_ == layers)
        return;
    focusedPathGroups_ = layers;
    // The previous focus's temporary rows go before new ones are added. While
    // disableEditTempPathGroups_ is set, as during a header click, both steps are skipped and the
    // rows stay as they are.
    if (!disableEditTempPathGroups_)
        resetTempPathGroupRows();
    // Raised before the empty check, so clearing the focus also cancels a highlight that is still
    // pending.
    ++highlightGeneration_;
    if (layers.empty()) {
        setHighlightRects({});
        return;
    }
    if (!disableEditTempPathGroups_) {
        addTemporaryRows(layers);
    }
    // The highlight waits for kFocusHighlightDelay when temporary rows are present and may be
    // edited, or when the animation change flag is set. Otherwise the delay is zero, but the work
    // still goes through the run loop.
    const double delay = (!tempPathGroupRows_.empty() && !disableEditTempPathGroups_) || updateBecauseAnimationChanged_
                             ? kFocusHighlightDelay
                             : 0.0;
    scheduleFocusHighlight(layers, delay);
    prevFocusedPathGroups_ = layers;
}

void ZVAnimatorPanelViewController::scheduleFocusHighlight(const LayerList& layers, double delay) {
    // The rows are looked up by layer when the highlight shows: a rebuild meanwhile moves them.
    std::weak_ptr<ZVAnimatorPanelViewController> weak = self();
    std::vector<std::weak_ptr<ZVPathGroup>> focused(layers.begin(), layers.end());
    // The callback compares this copy with the current counter. If focus changes twice before the
    // delay ends, the first callback finds a higher number and does nothing.
    const std::uint64_t generation = highlightGeneration_;
    PMGlobalHelper::sharedInstance().runLoop().dispatchAfter(delay, [weak, focused = std::move(focused), generation] {
        auto panel = weak.lock();
        if (!panel || panel->highlightGeneration_ != generation)
            return;
        // Each layer's first row, found by lookup: thousands of focused layers are no search
        // of every row each.
        std::unordered_map<const ZVPathGroup*, std::size_t> firstRowOf;
        firstRowOf.reserve(panel->tableRowObjects_.size());
        // Rows are scanned from the top and try_emplace keeps the first entry, so a layer with
        // rows 4, 5 and 6 maps to 4.
        for (std::size_t i = 0; i < panel->tableRowObjects_.size(); ++i)
            if (const auto& row = panel->tableRowObjects_[i])
                firstRowOf.try_emplace(row->pathGroup().get(), i);
        std::vector<cg::Rect> rects;
        for (const auto& w : focused) {
            // The layers are held weakly during the delay, so one deleted meanwhile is skipped and
            // not kept alive by the callback.
            auto layer = w.lock();
            if (!layer)
                continue;
            auto found = firstRowOf.find(layer.get());
            // The first row must be a header of type 1. A layer whose first row is of another type
            // gets no rectangle.
            if (found != firstRowOf.end() && panel->tableRowObjects_[found->second]->objectType() == 1)
                rects.push_back(panel->headerRectOfRow(found->second));
        }
        panel->setHighlightRects(rects);
    });
}

// Selects the layer on the canvas while responder changes are switched off there, so that the
// timeline can keep the keyboard. A layer without an index path is left unselected.
void ZVAnimatorPanelViewController::selectPathGroupForCanvasWithoutFocus(const std::shared_ptr<ZVPathGroup>& layer) {
    auto canvas = pathView();
    if (!canvas || !layer)
        return;
    std::optional<ns::IndexPath> path = layer->indexPath();
    if (!path)
        return;
    canvas->setDisableResponderChanges(true);
    canvas->changeSelectionIndexPaths({*path});
    canvas->setDisableResponderChanges(false);
}

// Setting the flag starts a timer that calls disableUseEventFromContextMenuPathView after
// kContextMenuFlagLifetime. Setting it to the value it already has returns early and does not
// restart the timer.
void ZVAnimatorPanelViewController::setEventFromContextMenuInPathView(bool fromCanvas) {
    if (fromCanvas == eventFromContextMenuInPathView_)
        return;
    eventFromContextMenuInPathView_ = fromCanvas;
    if (!fromCanvas)
        return;
    ns::RunLoop& loop = PMGlobalHelper::sharedInstance().runLoop();
    const QString selector = QStringLiteral("disableUseEventFromContextMenuPathView");
    // Drops a request left from an earlier true, which could otherwise end the new period too
    // soon.
    loop.cancelPreviousPerformRequests(this, selector, ns::Value());
    std::weak_ptr<ZVAnimatorPanelViewController> weak = self();
    loop.perform(this, selector, ns::Value(), kContextMenuFlagLifetime, [weak] {
        if (auto panel = weak.lock())
            panel->disableUseEventFromContextMenuPathView();
    });
}
