// KMPathView: the timed highlight of a layer on the overlay, and the text-editing overlay over
// a text layer.
#include "canvas/KMPathView.h"

#include "foundation/ColorHexString.h"
#include "layers/ZVLiveLayerBuilding.h"
#include "layers/ZVPathGroup.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/cg/TextAttributes.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <algorithm>
#include <cmath>
#include <exception>

// A null layer draws nothing but still schedules the clearing if the delay is positive. With a
// delay of zero or less no timer is set, and a clearing already pending is left in place.
void KMPathView::highlightPathContainer(const std::shared_ptr<PMPathGroup>& layer, double hideDelay) {
    if (layer) {
        try {
            cg::BezierPath outline = layer->presentationBezierPathWithTransform();
            // The layer's own outline, never closed by the overlay.
            if (outline.elementCount() > 0 && std::isfinite(outline.bounds().size.width)) {
                ZVActionsDisabled scope;
                std::shared_ptr<ca::ShapeLayer> overlay = pathLayer();
                // The width shrinks as the overlay's scale grows: 2 at scale 1, 0.5 at scale 4.
                overlay->setLineWidth(2 / overlayScale());
                overlay->setLineDashPattern({});
                overlay->setStrokeColor(colorWithHexString(QStringLiteral("#67A4D0")).value_or(cg::Color::blackColor()));
                overlay->setPath(std::make_shared<cg::BezierPath>(std::move(outline)));
            }
        } catch (const std::exception& e) {
            qWarning("Exception: %s", e.what());
        }
        setNeedsDisplay(true);
    }
    if (hideDelay > 0) {
        ns::RunLoop& loop = runLoop();
        // Drops the earlier timer so it cannot wipe a newer outline. With a one-second delay,
        // highlights at 0 s and 0.5 s clear once, at 1.5 s. Selector and argument must match those
        // passed to perform.
        loop.cancelPreviousPerformRequests(this, kRemovePathLayerPathSelector, ns::Value());
        loop.perform(self(), kRemovePathLayerPathSelector, ns::Value(), hideDelay, [](PMPathView& view, const ns::Value&) {
            static_cast<KMPathView&>(view).clearOverlayPaths();
            view.setNeedsDisplay(true);
        });
    }
}

void KMPathView::beginModifyTextPathGroup(const std::shared_ptr<PMPathGroup>& layer) {
    if (!layer || layer->shapeType() != PMShapeTypeText)
        return;
    // An open session is closed first, so its typed text is stored and its layer shown again
    // before the member is overwritten.
    if (modifyingTextPathGroup_)
        endModifyingTextPathGroup();
    modifyingTextPathGroup_ = layer;
    // The editor shows the text in the layer's font and colour where the layer draws it; the
    // drawn text is hidden meanwhile so that the two never overlap (the model is untouched).
    if (auto scene = std::dynamic_pointer_cast<ZVPathGroup>(layer))
        if (std::shared_ptr<ca::Layer> live = scene->existingLayer()) {
            ZVActionsDisabled scope;
            live->setHidden(true);
        }
    // Passing a layer opens the editor over its bounds; endModifyingTextPathGroup passes null to
    // close it and collect the text.
    if (textOverlayHandler_)
        textOverlayHandler_(layer, layer->bezierPathBounds());
    setNeedsDisplay(true);
}

namespace {
KMPathView::GroupList selectedTextLayers(const KMPathView& canvas) {
    KMPathView::GroupList texts;
    for (const auto& layer : canvas.selectedPathContainers())
        if (layer && layer->shapeType() == PMShapeTypeText)
            texts.push_back(layer);
    return texts;
}
} // namespace

bool KMPathView::changeFont(const cg::Font& font) {
    const GroupList texts = selectedTextLayers(*this);
    if (texts.empty())
        return false;
    // The grouping makes the change one undo step however many text layers are selected.
    undoManager_->beginUndoGrouping();
    for (const auto& layer : texts)
        layer->setNewTextAttributes({{cg::attr::kFont, font}});
    undoManager_->setActionName(QStringLiteral("Font"));
    undoManager_->endUndoGrouping();
    setNeedsDisplay(true);
    return true;
}

std::optional<cg::Font> KMPathView::fontOfSelectedText() const {
    const GroupList texts = selectedTextLayers(*this);
    if (texts.empty())
        return std::nullopt;
    // With mixed fonts, the first selected text layer speaks for all.
    return cg::Font::fontWithName(texts.front()->fontName(), double(texts.front()->fontSize()));
}

void KMPathView::endModifyingTextPathGroup() {
    // The member is emptied before the handler runs, so a nested call returns at the null check
    // instead of ending the session twice.
    std::shared_ptr<PMPathGroup> layer = std::move(modifyingTextPathGroup_);
    modifyingTextPathGroup_.reset();
    if (!layer)
        return;
    std::optional<QString> typed = textOverlayHandler_ ? textOverlayHandler_(nullptr, {}) : std::nullopt;
    if (auto scene = std::dynamic_pointer_cast<ZVPathGroup>(layer))
        if (std::shared_ptr<ca::Layer> live = scene->existingLayer()) {
            ZVActionsDisabled scope;
            // Restores the model's own flag rather than plain false, so a layer that is hidden in
            // the model stays hidden.
            live->setHidden(scene->hidden());
        }
    setNeedsDisplay(true);
    // What was typed is the user's work: it becomes the layer's text rather than vanishing
    // with the editor.
    std::shared_ptr<PMPathGroup> root = layer;
    // pathContainers_ is searched for the topmost ancestor, so a text layer nested in groups is
    // still found.
    while (root->parent())
        root = root->parent();
    const bool inScene = std::find(pathContainers_.begin(), pathContainers_.end(), root) != pathContainers_.end();
    // Unchanged text makes no undo step, and text typed for a layer whose root has left the canvas
    // is dropped. An empty string still counts as typed; only nullopt means no text came back.
    if (typed && *typed != layer->text() && inScene) {
        layer->setText(*typed);
        growBoxToHoldText(*layer);
        undoManager_->setActionName(QStringLiteral("Typing"));
    }
}
