/*
 * Mirrors a live emitter layer's settings in a wrapper whose keyed changes are stored first and
 * then passed on to the layer. The typed setters change the wrapper alone; setValueForKey is the
 * route that also reaches the layer. The position is kept both as a point and as two numbers:
 * setting the point refreshes the numbers, and a keyed change of a number rebuilds the point. The
 * shown y is computed from the stored one using the code generator's type and the layer's height,
 * so it must be announced whenever the generator or its type changes.
 */
#include "layers/ZVWEmitter.h"

#include "layers/ZVLayerAccessors.h"
#include "platform/ca/EmitterLayer.h"

namespace {
// Constant-initialised: the class table below may be built before dynamic initialisers run.
constexpr QLatin1StringView kFlippedYKey{"emitterYPosFlipIfNeeded"};
} // namespace

NS_DEFINE_CLASS(ZVWEmitter, ZVLiveWrapper) {
    using W = ZVWEmitter;
    cls.property("birthRate", &W::birthRate, &W::setBirthRate);
    cls.property("lifetime", &W::lifetime, &W::setLifetime);
    cls.property("velocity", &W::velocity, &W::setVelocity);
    cls.property("scale", &W::scale, &W::setScale);
    cls.property("spin", &W::spin, &W::setSpin);
    cls.property("emitterPosition", &W::emitterPosition, &W::setEmitterPosition);
    cls.property("emitterZPosition", &W::emitterZPosition, &W::setEmitterZPosition);
    cls.property("emitterDepth", &W::emitterDepth, &W::setEmitterDepth);
    cls.property("emitterSize", &W::emitterSize, &W::setEmitterSize);
    cls.property("emitterShape", &W::emitterShape, &W::setEmitterShape);
    cls.property("emitterMode", &W::emitterMode, &W::setEmitterMode);
    cls.property("renderMode", &W::renderMode, &W::setRenderMode);
    cls.property("preservesDepth", &W::preservesDepth, &W::setPreservesDepth);
    cls.property("seed", &W::seed, &W::setSeed);
    cls.property("emitterCells", &W::emitterCells, &W::setEmitterCells);
    cls.property("emitterXPos", &W::emitterXPos, &W::setEmitterXPos);
    cls.property("emitterYPos", &W::emitterYPos, &W::setEmitterYPos);
    // Has no field of its own: it is worked out from emitterYPos on each read, so a change there
    // is a change here.
    cls.property(kFlippedYKey, &W::emitterYPosFlipIfNeeded, &W::setEmitterYPosFlipIfNeeded)
        .notCopied()
        .affectedBy({"emitterYPos"});
}

std::shared_ptr<ZVWEmitter> ZVWEmitter::initWithOwnerEmitterLayer(const std::shared_ptr<ca::EmitterLayer>& owner) {
    auto w = std::make_shared<ZVWEmitter>();
    w->ownerLayer_ = owner;
    w->_updatePropertyFromOwner();
    w->startUndoManagerLookup();
    zvRetryEverySecond(w, kUpdateCodeGeneratorSelector, &ZVWEmitter::updateCodeGenerator);
    // The observer's callback captures the wrapper weakly, so the notification centre does not
    // keep it alive; once the wrapper is gone the callback does nothing.
    std::weak_ptr<ZVWEmitter> weak = w;
    w->codeTypeObservation_ = ns::NotificationCenter::defaultCenter().addObserver(
        kCodeTypeChangedNotification, ns::Value(), [weak](const ns::Notification&) {
            if (auto self = weak.lock())
                self->announceFlippedY();
        });
    return w;
}

// Goes through the typed setters, so the layer is read and not written. If the layer is gone, the
// wrapper keeps the values it last had.
void ZVWEmitter::_updatePropertyFromOwner() {
    auto owner = ownerLayer_.lock();
    if (!owner)
        return;
    setBirthRate(owner->birthRate());
    setLifetime(owner->lifetime());
    setVelocity(owner->velocity());
    setScale(owner->scale());
    setSpin(owner->spin());
    setEmitterPosition(owner->emitterPosition());
    setEmitterZPosition(owner->emitterZPosition());
    setEmitterDepth(owner->emitterDepth());
    setEmitterSize(owner->emitterSize());
    setEmitterShape(owner->emitterShape());
    setEmitterMode(owner->emitterMode());
    setRenderMode(owner->renderMode());
    setPreservesDepth(owner->preservesDepth());
}

void ZVWEmitter::setEmitterPosition(const cg::Point& v) {
    setProperty(emitterPosition_, v, QStringLiteral("emitterPosition"));
    // The two numbers the inspector shows follow the point.
    setEmitterXPos(v.x);
    setEmitterYPos(v.y);
}

// height − y both ways for iOS: the conversion is its own inverse.
double ZVWEmitter::emitterYPosFlipIfNeeded() const { return storedYForShownY(emitterYPos_); }

// With a layer 200 high, a stored 50 is shown as 150, and a shown 150 is stored as 50. The two
// directions agree only while the height stays the same. Without a layer the height counts as 0,
// so y merely changes sign.
double ZVWEmitter::storedYForShownY(double y) const {
    if (zvCodeType(codeGenerator().get()) != ZVCodeTypeIOS)
        return y;
    auto owner = ownerLayer_.lock();
    return (owner ? owner->bounds().size.height : 0) - y;
}

// Changes the wrapper's number only; neither emitterPosition nor the live layer follows until a
// keyed set rebuilds the point.
void ZVWEmitter::updateEmitterYPosForFlipY(double y) { setEmitterYPos(storedYForShownY(y)); }

bool ZVWEmitter::updateCodeGenerator() {
    auto canvas = zvMainPathView();
    auto generator = canvas ? canvas->codeGenerator() : nullptr;
    if (!generator)
        return false;
    codeGenerator_ = generator;
    // The generator's arrival can change the shown y while the stored y stays the same, so
    // dependence on emitterYPos alone would not report it.
    announceFlippedY();
    return true;
}

void ZVWEmitter::announceFlippedY() {
    willChangeValueForKey(kFlippedYKey);
    didChangeValueForKey(kFlippedYKey);
}

void ZVWEmitter::resumeLayer(ca::Layer& layer) const { zvResumeLayer(layer); }

void ZVWEmitter::setValueForKey(const ns::Value& value, const QString& key) {
    if (key == kFlippedYKey && value.isNumber()) {
        // Stored, and undone, as the y it stands for: undoing after a change of platform must
        // put the emitter back where it was, not read the old number in the new sense.
        setValueForKey(ns::Value(storedYForShownY(float(value.toDouble()))), QStringLiteral("emitterYPos"));
        return;
    }
    // An empty result ends the call, so neither the layer nor the update notice sees the change.
    std::optional<ns::Value> stored = storeKeyedChange(value, key, false);
    if (!stored)
        return;
    auto owner = ownerLayer_.lock();
    // The point is rebuilt from both numbers: with the emitter at {10, 20}, setting emitterXPos to
    // 35 sends {35, 20}. The flipped key gets this far only with a value that is not a number.
    if (key == u"emitterXPos" || key == u"emitterYPos" || key == kFlippedYKey) {
        // The numbers are the wrapper's own: only the point they make reaches the live layer.
        setEmitterPosition({emitterXPos_, emitterYPos_});
        if (owner)
            owner->setEmitterPosition(emitterPosition_);
    } else if (owner) {
        owner->setValueForKeyPath(*stored, key);
    }
    schedulePropertyUpdated();
}

// The copy reads its values afresh from the same live layer, not from this wrapper's fields, and
// shares its undo manager. If the layer is gone, the copy starts with default values.
std::shared_ptr<ns::Object> ZVWEmitter::copy() const {
    auto w = initWithOwnerEmitterLayer(ownerLayer_.lock());
    w->setUndoManager(undoManager());
    return w;
}
