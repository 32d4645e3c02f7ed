/*
 * Turns a dotted key path into a small handle, then reads and writes layer values through it.
 * resolve splits the path at its first dot and tries, in order, a whole animatable property, a
 * component of it, a named element of a boxed collection, and a bare key among the layer's extras.
 * read and write switch on the kind chosen there and rely on the fields that kind fills in. An
 * unresolved handle reads as an empty value and ignores writes.
 */
#include "platform/ca/LayerKeyPath.h"

#include "platform/ca/Layer.h"

namespace ca {

LayerKeyPath LayerKeyPath::resolve(const Layer& layer, const QString& keyPath) {
    LayerKeyPath kp;
    const qsizetype dot = keyPath.indexOf(u'.');
    const QString head = dot < 0 ? keyPath : keyPath.left(dot);
    const QString rest = dot < 0 ? QString() : keyPath.mid(dot + 1);
    if (const AnimatableProperty* p = layer.animatableProperty(head)) {
        // Set before the rest of the path is understood, so property can be non-null while kind
        // stays Unresolved. Test kind, not property.
        kp.property = p;
        if (rest.isEmpty()) {
            kp.kind = Kind::Typed;
            return kp;
        }
        const AnimValue sample = p->get(layer);
        const SubKey sub = parseSubKey(rest, sample);
        if (sub != SubKey::Invalid) {
            kp.kind = Kind::Typed;
            kp.sub = sub;
            return kp;
        }
        // "<collection>.<element name>.<key path>"
        const auto* boxed = std::get_if<ns::Value>(&sample);
        const qsizetype dot2 = rest.indexOf(u'.');
        // dot2 > 0 refuses a remainder with no second dot as well as an empty name. For
        // emitterCells.spark.velocity, rest is spark.velocity and dot2 is 5, giving element spark
        // and key velocity.
        if (boxed && boxed->isCollection() && dot2 > 0) {
            kp.kind = Kind::Element;
            kp.elementName = rest.left(dot2);
            kp.key = rest.mid(dot2 + 1);
        }
        return kp;
    }
    // A property the class declares but does not offer for animation stays Unresolved rather than
    // being stored as an extra.
    if (rest.isEmpty() && !layer.classInfo().property(head)) {
        kp.kind = Kind::Extra;
        kp.key = head;
    }
    return kp;
}

namespace {
// The element named `name` of a boxed collection, and its index.
std::shared_ptr<ns::Object> findElement(const ns::Array& elements, const QString& name, std::size_t& index) {
    // The first match wins when names repeat, and index is written only on a match.
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (auto object = elements[i].toObject();
            object && object->valueForKey(QStringLiteral("name")).toString() == name) {
            index = i;
            return object;
        }
    return nullptr;
}

AnimValue typedFromBoxed(const ns::Value& v) { return animValueFromBoxed(v, AnimValue()); }
} // namespace

AnimValue LayerKeyPath::read(const Layer& layer) const {
    switch (kind) {
    case Kind::Typed: {
        AnimValue v = property->get(layer);
        return sub == SubKey::None ? v : extractSubValue(v, sub);
    }
    case Kind::Extra: {
        auto it = layer.extras_.find(key);
        return it == layer.extras_.end() ? AnimValue() : typedFromBoxed(it->second);
    }
    case Kind::Element: {
        const AnimValue whole = property->get(layer);
        std::size_t index = 0;
        if (auto element = findElement(std::get<ns::Value>(whole).toArray(), elementName, index))
            return typedFromBoxed(element->valueForKeyPath(key));
        return {};
    }
    case Kind::Unresolved:
        break;
    }
    return {};
}

void LayerKeyPath::write(Layer& layer, const AnimValue& value) const {
    if (value.index() == 0)
        return;
    switch (kind) {
    case Kind::Typed:
        if (sub == SubKey::None) {
            property->set(layer, value);
        } else {
            // Read, patch and set back, so the other components keep their present values.
            AnimValue whole = property->get(layer);
            replaceSubValue(whole, sub, value);
            property->set(layer, whole);
        }
        return;
    case Kind::Extra:
        layer.extras_[key] = boxAnimValue(value);
        return;
    case Kind::Element: {
        // Copy on write: the model's element stays as it is.
        ns::Array elements = std::get<ns::Value>(property->get(layer)).toArray();
        std::size_t index = 0;
        auto element = findElement(elements, elementName, index);
        if (!element)
            return;
        std::shared_ptr<ns::Object> copy = element->copy();
        if (!copy)
            return;
        copy->setValueForKeyPath(boxAnimValue(value), key);
        elements[index] = ns::Value(copy);
        property->set(layer, ns::Value(std::move(elements)));
        return;
    }
    case Kind::Unresolved:
        return;
    }
}

} // namespace ca
