#pragma once
// A key path resolved against a layer class, once per animation: which typed property it
// names and which component of it, a key kept among the layer's extra values, or an element
// of a named collection ("emitterCells.<name>.<key>", "backgroundFilters.<name>.<key>").
#include "platform/ca/AnimValue.h"

#include <QString>

namespace ca {

class Layer;
struct AnimatableProperty;

struct LayerKeyPath {
    enum class Kind { Unresolved, Typed, Extra, Element };
    Kind kind = Kind::Unresolved;
    const AnimatableProperty* property = nullptr;
    SubKey sub = SubKey::None;
    QString key;          // Extra: the key; Element: the element's key path
    QString elementName;  // Element: the element's name

    static LayerKeyPath resolve(const Layer& layer, const QString& keyPath);
    // The current value (of the component) on `layer`; monostate when it has none.
    AnimValue read(const Layer& layer) const;
    // Writes into a presentation copy: typed fields directly, named elements copied first so
    // the model's objects stay as they are.
    void write(Layer& layer, const AnimValue& value) const;
};

} // namespace ca
