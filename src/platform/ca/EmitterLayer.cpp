/*
 * Registers the emitter layer's properties as animatable and archivable, and finds cells by name
 * anywhere in the nesting. Each registration names a key, a way to reach the stored field, the
 * accessors and the archive type. All the fields lie in emitter_, so the name search and the
 * accessors work on the same cell list.
 */
#include "platform/ca/EmitterLayer.h"

namespace ca {

NS_DEFINE_CLASS_NAMED(EmitterLayer, Layer, "CAEmitterLayer") {
    using C = ns::Coder;
    using L = EmitterLayer;
    // The lambda returns a reference to the field itself, which gives access to the storage
    // without passing through the setter; `auto&` matters, because plain `auto` would return a
    // copy.
    animatable(cls, "emitterCells", [](L& l) -> auto& { return l.emitter_.emitterCells; }, &L::emitterCells, &L::setEmitterCells).archive("emitterCells", C::Object);
    animatable(cls, "birthRate", [](L& l) -> auto& { return l.emitter_.birthRate; }, &L::birthRate, &L::setBirthRate).archive("birthRate", C::Float);
    animatable(cls, "lifetime", [](L& l) -> auto& { return l.emitter_.lifetime; }, &L::lifetime, &L::setLifetime).archive("lifetime", C::Float);
    animatable(cls, "velocity", [](L& l) -> auto& { return l.emitter_.velocity; }, &L::velocity, &L::setVelocity).archive("velocity", C::Float);
    animatable(cls, "scale", [](L& l) -> auto& { return l.emitter_.scale; }, &L::scale, &L::setScale).archive("scale", C::Float);
    animatable(cls, "spin", [](L& l) -> auto& { return l.emitter_.spin; }, &L::spin, &L::setSpin).archive("spin", C::Float);
    animatable(cls, "emitterPosition", [](L& l) -> auto& { return l.emitter_.emitterPosition; }, &L::emitterPosition, &L::setEmitterPosition).archive("emitterPosition", C::Point);
    animatable(cls, "emitterZPosition", [](L& l) -> auto& { return l.emitter_.emitterZPosition; }, &L::emitterZPosition, &L::setEmitterZPosition).archive("emitterZPosition", C::Double);
    animatable(cls, "emitterSize", [](L& l) -> auto& { return l.emitter_.emitterSize; }, &L::emitterSize, &L::setEmitterSize).archive("emitterSize", C::Size);
    animatable(cls, "emitterDepth", [](L& l) -> auto& { return l.emitter_.emitterDepth; }, &L::emitterDepth, &L::setEmitterDepth).archive("emitterDepth", C::Double);
    animatable(cls, "emitterShape", [](L& l) -> auto& { return l.emitter_.emitterShape; }, &L::emitterShape, &L::setEmitterShape).archive("emitterShape", C::Object);
    animatable(cls, "emitterMode", [](L& l) -> auto& { return l.emitter_.emitterMode; }, &L::emitterMode, &L::setEmitterMode).archive("emitterMode", C::Object);
    animatable(cls, "renderMode", [](L& l) -> auto& { return l.emitter_.renderMode; }, &L::renderMode, &L::setRenderMode).archive("renderMode", C::Object);
    animatable(cls, "preservesDepth", [](L& l) -> auto& { return l.emitter_.preservesDepth; }, &L::preservesDepth, &L::setPreservesDepth).archive("preservesDepth", C::Bool);
    animatable(cls, "seed", [](L& l) -> auto& { return l.emitter_.seed; }, &L::seed, &L::setSeed).archive("seed", C::Int32);
}

AnimatableTable& EmitterLayer::animatableTable() {
    // One table for the class, shared by its instances and built on the first call. It is returned
    // by reference so that callers work on the table itself.
    static AnimatableTable table;
    return table;
}

namespace {
// A cell is tested before its children, and its children before its next sibling. For the list a
// (containing x), x, a search for "x" returns the one inside a. An empty name matches the first
// unnamed cell. The nesting must not loop back on itself, or the recursion would not end.
std::shared_ptr<EmitterCell> findCell(const EmitterCells& cells, const QString& name) {
    for (const auto& c : cells) {
        if (!c)
            continue;
        if (c->name() == name)
            return c;
        if (auto found = findCell(c->emitterCells(), name))
            return found;
    }
    return nullptr;
}
} // namespace

std::shared_ptr<EmitterCell> EmitterLayer::cellNamed(const QString& name) const {
    return findCell(emitter_.emitterCells, name);
}

} // namespace ca
