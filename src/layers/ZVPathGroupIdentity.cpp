// Identity, copies and children of a scene layer.
//
// Timelines, bindings, masks and motion paths name a layer by its unique identifier. A copy
// never keeps its source's identifier: every layer of the copied tree makes a new one on its
// next request and remembers its source's as the previous one, with the id of the canvas it was
// copied from, so that the animation list can duplicate the source layers' timelines and the
// bindings can be re-created for the copies.
//
// The tree operations keep the children's live layers under this layer's live layer in the
// children's order (index 0 lowest); a mask child's live layer is this layer's live layer's
// mask instead. A layer whose live layer is not built yet places nothing: its children's live
// layers are placed when the canvas builds the tree.
#include "layers/ZVPathGroup.h"

#include "platform/ca/Layer.h"

namespace {

// A child's live layer when the child is a scene layer (built on request), else null.
std::shared_ptr<ca::Layer> liveLayerOf(const std::shared_ptr<PMPathGroup>& child) {
    auto* scene = dynamic_cast<ZVPathGroup*>(child.get());
    return scene ? scene->layer() : nullptr;
}

bool isMaskLayer(const std::shared_ptr<PMPathGroup>& child) {
    auto* scene = dynamic_cast<ZVPathGroup*>(child.get());
    return scene && scene->layerType() == ZVLayerKindMask;
}

} // namespace

// ---- Identity ----

void ZVPathGroup::_resetUniqueIdentifier() {
    prevUniqueIdentifier_ = uniqueIdentifier();
    uniqueIdentifier_.clear();
}

void ZVPathGroup::_recursiveResetUniqueIdentifier() {
    uniqueIdentifier_.clear();
    for (const auto& child : childLayers())
        child->_recursiveResetUniqueIdentifier();
}

void ZVPathGroup::_recursiveResetUniqueIdentifierAndSavePrevIdentifier() {
    _resetUniqueIdentifier();
    for (const auto& child : childLayers())
        child->_recursiveResetUniqueIdentifier();
}

// ---- Copies ----

std::shared_ptr<ns::Object> ZVPathGroup::copy() const {
    std::shared_ptr<PMPathGroup> copied = copyGroup();
    if (auto* scene = dynamic_cast<ZVPathGroup*>(copied.get()))
        resetUniqueIdForCopyingForPathGroup(*scene, pathView());
    return copied;
}

void ZVPathGroup::resetUniqueIdForCopyingForPathGroup(ZVPathGroup& copied,
                                                      const std::shared_ptr<PMPathViewInterface>& canvas) {
    copied._resetUniqueIdentifier();
    copied.copiedPathViewUniqueId_ = canvas ? canvas->uniqueId() : QString();
    for (const auto& child : copied.childLayers())
        resetUniqueIdForCopyingForPathGroup(*child, canvas);
}

// ---- Children ----

void ZVPathGroup::addChild(const std::shared_ptr<PMPathGroup>& child) {
    PMPathGroup::addChild(child);
    if (!child || child->parent().get() != this || !layer_) return;
    std::shared_ptr<ca::Layer> live = liveLayerOf(child);
    if (!live) return;
    if (isMaskLayer(child))
        layer_->setMask(live);
    else
        layer_->addSublayer(live);
}

void ZVPathGroup::moveObject(const std::shared_ptr<PMPathGroup>& child, std::size_t index) {
    PMPathGroup::moveObject(child, index);
    if (!child || child->parent().get() != this) return; // refused: a move into itself or below itself
    const GroupList& list = children();
    const auto at = std::find(list.begin(), list.end(), child);
    const std::size_t position = std::size_t(at - list.begin());
    std::shared_ptr<ca::Layer> live = layer_ ? liveLayerOf(child) : nullptr;
    if (live) {
        if (isMaskLayer(child)) {
            layer_->setMask(live);
        } else {
            // Above the nearest lower sibling whose live layer is one of this layer's
            // sublayers: a mask sibling's live layer is not, and nothing can sit above it.
            std::shared_ptr<ca::Layer> below;
            for (std::size_t k = position; k-- > 0 && !below;)
                if (std::shared_ptr<ca::Layer> candidate = liveLayerOf(list[k]);
                    candidate && candidate != live && candidate->superlayer() == layer_)
                    below = candidate;
            if (below)
                layer_->insertSublayerAbove(live, below.get());
            else
                layer_->insertSublayer(live, 0);
        }
    }
    child->updateLayerPath();
    if (layer_) layer_->setNeedsDisplay();
}

void ZVPathGroup::removeAllChildren() {
    for (const auto& child : children())
        if (auto* scene = dynamic_cast<ZVPathGroup*>(child.get()))
            if (std::shared_ptr<ca::Layer> live = scene->existingLayer()) live->removeFromSuperlayer();
    PMPathGroup::removeAllChildren();
}

void ZVPathGroup::removeChild(const std::shared_ptr<PMPathGroup>& child) {
    const GroupList& list = children();
    const auto at = std::find(list.begin(), list.end(), child);
    if (at != list.end()) removeObjectFromChildrenAtIndex(std::size_t(at - list.begin()));
}

void ZVPathGroup::removeObjectFromChildrenAtIndex(std::size_t index) {
    if (index >= children().size()) return;
    if (auto* scene = dynamic_cast<ZVPathGroup*>(children()[index].get()))
        if (std::shared_ptr<ca::Layer> live = scene->existingLayer()) live->removeFromSuperlayer();
    PMPathGroup::removeObjectFromChildrenAtIndex(index);
}

// ---- Path edits ----

void ZVPathGroup::deleteControlPointAtControlPointIndexes(const ns::IndexSet& indexes, bool closePath) {
    PMPathGroup::deleteControlPointAtControlPointIndexes(indexes, closePath);
    updateLayerPath();
}

void ZVPathGroup::insertBezierElements(const ElementList& elements, const std::vector<std::size_t>& positions,
                                       bool changeBack, PMBezierElementKind kind) {
    PMPathGroup::insertBezierElements(elements, positions, changeBack, kind);
    updateLayerPath();
}
