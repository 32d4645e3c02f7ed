/*
 * Connects the inspector's color wells to the bind properties of layers. A well's identifier is
 * turned into a layer key path, and the inspector supplies the layers: the whole selection when it
 * shows the proxy, otherwise its own layer. The handlers hold the inspector weakly and do nothing
 * once it is gone. Binding goes through the target layers, while renaming, removing and showing a
 * title go by the first layer's property.
 */
#include "inspector/PMSelectorBindWells.h"

#include "bindings/ZVBindContainer.h"
#include "bindings/ZVBindProperty.h"
#include "foundation/PMGlobalHelper.h"
#include "inspector/PMSelectorViewController.h"
#include "layers/ZVPathGroup.h"

#include <vector>

namespace {

// The layers a well acts on: every selected layer for the proxy, else the inspected one.
std::vector<std::shared_ptr<ZVPathGroup>> boundLayersOf(const PMSelectorViewController& inspector) {
    std::shared_ptr<ZVPathGroup> layer = inspector.layer();
    if (!layer)
        return {};
    if (inspector.isProxy(layer.get()))
        return inspector.selectedPathContainers();
    return {layer};
}

// The first of them: the one whose binding a well shows.
std::shared_ptr<ZVPathGroup> firstBoundLayerOf(const PMSelectorViewController& inspector) {
    std::shared_ptr<ZVPathGroup> layer = inspector.layer();
    if (layer && inspector.isProxy(layer.get()))
        return inspector.firstSelectedPathContainer();
    return layer;
}

// Accepts a null layer and gives null for it, so the result of firstBoundLayerOf can be passed in
// unchecked.
std::shared_ptr<ZVBindProperty> boundAt(const std::shared_ptr<ZVPathGroup>& layer, const QString& keypath) {
    return layer ? layer->bindPropertyForKeypath(keypath).toObjectOf<ZVBindProperty>() : nullptr;
}

} // namespace

// Maps "textCell" to "fillColor" and "border" to "borderColor", for example. Any other identifier
// gives an empty string, on which the three handlers return without touching a layer.
QString pmBindKeypathForRow(const QString& identifier) {
    if (identifier == QStringLiteral("fill") || identifier == QStringLiteral("viewCell") ||
        identifier == QStringLiteral("textCell"))
        return QStringLiteral("fillColor");
    if (identifier == QStringLiteral("border"))
        return QStringLiteral("borderColor");
    return {};
}

ZVColorBindedWellDelegate pmSelectorBindDelegate(const std::weak_ptr<PMSelectorViewController>& weak) {
    ZVColorBindedWellDelegate d;
    d.handleToBindProperty = [weak](ZVColorBindedWell& well, const std::shared_ptr<ZVBindProperty>& property) {
        auto inspector = weak.lock();
        const QString keypath = pmBindKeypathForRow(well.identifier());
        if (!inspector || !property || keypath.isEmpty())
            return;
        // A layer already bound to it stays as it is (no step for nothing).
        for (const auto& layer : boundLayersOf(*inspector))
            if (boundAt(layer, keypath) != property)
                property->setBindedObjectWithOwner(layer, keypath, ns::NotFound);
        // Set even when the loop skipped every layer, so the well shows the name of the property
        // just chosen.
        well.setTitle(property->name());
    };
    d.handleNameChanged = [weak](ZVColorBindedWell& well, const QString& name) -> std::shared_ptr<ZVBindProperty> {
        auto inspector = weak.lock();
        const QString keypath = pmBindKeypathForRow(well.identifier());
        if (!inspector || keypath.isEmpty())
            return nullptr;
        const std::vector<std::shared_ptr<ZVPathGroup>> layers = boundLayersOf(*inspector);
        if (layers.empty())
            return nullptr;
        // With the first layer already bound, naming only renames that property; no color is added
        // and the other layers keep their bindings.
        if (std::shared_ptr<ZVBindProperty> existing = boundAt(layers.front(), keypath)) {
            existing->setNameWithUndo(name);
            return existing;
        }
        // A missing container or one of another type casts to null, which leaves `made` null and
        // ends the handler before any layer is bound.
        auto container = std::dynamic_pointer_cast<ZVBindContainer>(PMGlobalHelper::sharedInstance().bindContainer());
        std::shared_ptr<ZVBindProperty> made = container ? container->addColor(ns::Value(well.color()), name) : nullptr;
        if (!made)
            return nullptr;
        for (const auto& layer : layers)
            made->setBindedObjectWithOwner(layer, keypath, ns::NotFound);
        return made;
    };
    d.handleRemoveBindProperty = [weak](ZVColorBindedWell& well) {
        auto inspector = weak.lock();
        const QString keypath = pmBindKeypathForRow(well.identifier());
        if (!inspector || keypath.isEmpty())
            return;
        const std::vector<std::shared_ptr<ZVPathGroup>> layers = boundLayersOf(*inspector);
        if (layers.empty())
            return;
        // Removal goes through the property's owning container, not layer by layer; the local
        // pointers keep both objects alive during the call.
        if (std::shared_ptr<ZVBindProperty> property = boundAt(layers.front(), keypath))
            if (std::shared_ptr<ZVBindContainer> container = property->owner())
                container->removeBindProperty(property);
    };
    return d;
}

void pmShowBindTitle(ZTGradientColorWell* well, const PMSelectorViewController& inspector, const QString& identifier) {
    auto* bound = qobject_cast<ZVColorBindedWell*>(well);
    if (!bound)
        return;
    std::shared_ptr<ZVBindProperty> property = boundAt(firstBoundLayerOf(inspector), pmBindKeypathForRow(identifier));
    // An unbound layer gets an empty title, which clears the name left from the layer shown
    // before.
    bound->setTitle(property ? property->name() : QString());
}
