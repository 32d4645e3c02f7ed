/*
 * Makes emitter cells reachable by string key, for key-value coding and archiving, and derives two
 * things from a cell: the state to draw and a deep copy. Registered properties work on s_ and
 * cells_ through their accessors, while a key that no property declares ends up in extras_. Key
 * paths that name a nested cell are handed down one level at a time until the innermost cell
 * resolves the remaining key. styledState() relies on the same registration to find out which
 * style entries belong to a property.
 */
#include "platform/ca/EmitterCell.h"

#include "platform/ca/ExtraValues.h"

namespace ca {

// Each entry ties a key to its accessors and to the type it is archived as. A new property needs
// an entry here as well as a field and accessors, otherwise styledState() passes over its style
// value.
NS_DEFINE_CLASS_NAMED(EmitterCell, ns::Object, "CAEmitterCell") {
    using C = ns::Coder;
    using E = EmitterCell;
    cls.property("name", &E::name, &E::setName).archive("name", C::Object);
    cls.property("enabled", &E::isEnabled, &E::setEnabled).archive("enabled", C::Bool);
    cls.property("birthRate", &E::birthRate, &E::setBirthRate).archive("birthRate", C::Float);
    cls.property("lifetime", &E::lifetime, &E::setLifetime).archive("lifetime", C::Float);
    cls.property("lifetimeRange", &E::lifetimeRange, &E::setLifetimeRange).archive("lifetimeRange", C::Float);
    cls.property("emissionLatitude", &E::emissionLatitude, &E::setEmissionLatitude).archive("emissionLatitude", C::Double);
    cls.property("emissionLongitude", &E::emissionLongitude, &E::setEmissionLongitude).archive("emissionLongitude", C::Double);
    cls.property("emissionRange", &E::emissionRange, &E::setEmissionRange).archive("emissionRange", C::Double);
    cls.property("velocity", &E::velocity, &E::setVelocity).archive("velocity", C::Double);
    cls.property("velocityRange", &E::velocityRange, &E::setVelocityRange).archive("velocityRange", C::Double);
    cls.property("xAcceleration", &E::xAcceleration, &E::setXAcceleration).archive("xAcceleration", C::Double);
    cls.property("yAcceleration", &E::yAcceleration, &E::setYAcceleration).archive("yAcceleration", C::Double);
    cls.property("zAcceleration", &E::zAcceleration, &E::setZAcceleration).archive("zAcceleration", C::Double);
    cls.property("scale", &E::scale, &E::setScale).archive("scale", C::Double);
    cls.property("scaleRange", &E::scaleRange, &E::setScaleRange).archive("scaleRange", C::Double);
    cls.property("scaleSpeed", &E::scaleSpeed, &E::setScaleSpeed).archive("scaleSpeed", C::Double);
    cls.property("spin", &E::spin, &E::setSpin).archive("spin", C::Double);
    cls.property("spinRange", &E::spinRange, &E::setSpinRange).archive("spinRange", C::Double);
    cls.property("color", &E::color, &E::setColor).archive("color", C::Object);
    cls.property("redRange", &E::redRange, &E::setRedRange).archive("redRange", C::Float);
    cls.property("greenRange", &E::greenRange, &E::setGreenRange).archive("greenRange", C::Float);
    cls.property("blueRange", &E::blueRange, &E::setBlueRange).archive("blueRange", C::Float);
    cls.property("alphaRange", &E::alphaRange, &E::setAlphaRange).archive("alphaRange", C::Float);
    cls.property("redSpeed", &E::redSpeed, &E::setRedSpeed).archive("redSpeed", C::Float);
    cls.property("greenSpeed", &E::greenSpeed, &E::setGreenSpeed).archive("greenSpeed", C::Float);
    cls.property("blueSpeed", &E::blueSpeed, &E::setBlueSpeed).archive("blueSpeed", C::Float);
    cls.property("alphaSpeed", &E::alphaSpeed, &E::setAlphaSpeed).archive("alphaSpeed", C::Float);
    cls.property("contents", &E::contents, &E::setContents).archive("contents", C::Object);
    cls.property("contentsRect", &E::contentsRect, &E::setContentsRect).archive("contentsRect", C::Rect);
    cls.property("contentsScale", &E::contentsScale, &E::setContentsScale).archive("contentsScale", C::Double);
    cls.property("minificationFilter", &E::minificationFilter, &E::setMinificationFilter).archive("minificationFilter", C::Object);
    cls.property("magnificationFilter", &E::magnificationFilter, &E::setMagnificationFilter).archive("magnificationFilter", C::Object);
    cls.property("minificationFilterBias", &E::minificationFilterBias, &E::setMinificationFilterBias).archive("minificationFilterBias", C::Float);
    cls.property("style", &E::style, &E::setStyle).archive("style", C::Object);
    cls.property("emitterCells", &E::emitterCells, &E::setEmitterCells).archive("emitterCells", C::Object);
    cls.property("beginTime", &E::beginTime, &E::setBeginTime).archive("beginTime", C::Double);
    cls.property("duration", &E::duration, &E::setDuration).archive("duration", C::Double);
    cls.property("speed", &E::speed, &E::setSpeed).archive("speed", C::Float);
    cls.property("timeOffset", &E::timeOffset, &E::setTimeOffset).archive("timeOffset", C::Double);
    cls.property("repeatCount", &E::repeatCount, &E::setRepeatCount).archive("repeatCount", C::Float);
    cls.property("repeatDuration", &E::repeatDuration, &E::setRepeatDuration).archive("repeatDuration", C::Double);
    cls.property("autoreverses", &E::autoreverses, &E::setAutoreverses).archive("autoreverses", C::Bool);
    cls.property("fillMode", &E::fillMode, &E::setFillMode).archive("fillMode", C::Object);
}

ns::Value EmitterCell::valueForUndefinedKey(const QString& key) const { return extraValue(extras_, key); }

// A nil value erases the entry, so the key reads as an empty value again. Setting an equal value
// announces nothing.
void EmitterCell::setValueForUndefinedKey(const ns::Value& value, const QString& key) {
    setExtraValue(*this, extras_, value, key);
}

namespace {
// "emitterCells.<name>.<rest>" → the named child cell and <rest>.
std::shared_ptr<EmitterCell> childForPath(const EmitterCells& cells, const QString& keyPath, QString& rest) {
    // The trailing dot keeps the bare key "emitterCells" out, so the array itself is still read
    // and set through ns::Object.
    static const QString prefix = QStringLiteral("emitterCells.");
    if (!keyPath.startsWith(prefix))
        return nullptr;
    const QString tail = keyPath.mid(prefix.size());
    // For "emitterCells.spark.velocity" the tail is "spark.velocity" and the dot is at 5, giving
    // the name "spark" and the rest "velocity". The first dot ends the name, so a cell whose name
    // contains a dot is not found this way.
    const qsizetype dot = tail.indexOf(u'.');
    // A path that stops at the name, such as "emitterCells.spark", has no key to pass on and is
    // left to the base class.
    if (dot < 0)
        return nullptr;
    const QString name = tail.left(dot);
    // Among duplicate names the first cell wins, and null entries are stepped over. `rest` is
    // written only on a match.
    for (const auto& c : cells)
        if (c && c->name() == name) {
            rest = tail.mid(dot + 1);
            return c;
        }
    return nullptr;
}
} // namespace

ns::Value EmitterCell::valueForKeyPath(const QString& keyPath) const {
    QString rest;
    // The child resolves the rest through this same override, so
    // "emitterCells.a.emitterCells.b.scale" descends twice: a receives "emitterCells.b.scale" and
    // b receives "scale".
    if (auto child = childForPath(cells_, keyPath, rest))
        return child->valueForKeyPath(rest);
    return ns::Object::valueForKeyPath(keyPath);
}

void EmitterCell::setValueForKeyPath(const ns::Value& value, const QString& keyPath) {
    QString rest;
    if (auto child = childForPath(cells_, keyPath, rest)) {
        child->setValueForKeyPath(value, rest);
        return;
    }
    ns::Object::setValueForKeyPath(value, keyPath);
}

EmitterCellState EmitterCell::styledState() const {
    if (s_.style.empty())
        return s_;
    // Compared and set through key-value coding on private cells, so each style value is
    // converted as any keyed edit of that property would be.
    EmitterCell plain;
    EmitterCell styled;
    styled.s_ = s_;
    for (const auto& [key, value] : s_.style) {
        // The returned state has no field for nested cells or for undeclared keys, and a style
        // inside the style is not unpacked.
        if (key == QLatin1String("style") || key == QLatin1String("emitterCells") || !classInfo().property(key))
            continue;
        // A property gives way only while it equals that of a fresh cell. With style {velocity:
        // 50, scale: 2} on a cell of velocity 0 and scale 3, the result has velocity 50 and scale
        // 3. A property set explicitly to its default looks the same as one never set, so the
        // style wins there too.
        if (styled.valueForKey(key) == plain.valueForKey(key))
            styled.setValueForKey(value, key);
    }
    return styled.s_;
}

std::shared_ptr<ns::Object> EmitterCell::copy() const {
    auto c = std::make_shared<EmitterCell>();
    // The image in `contents` is held by shared pointer, so the original and the copy use the same
    // one.
    c->s_ = s_;
    c->extras_ = extras_;
    c->cells_.reserve(cells_.size());
    // Null entries are dropped, so the copy's list can be shorter. The recursion ends at cells
    // without children, which requires that no cell contains itself, directly or deeper down. The
    // cast holds because copy() creates an EmitterCell; a subclass overriding it must return a
    // cell as well.
    for (const auto& child : cells_)
        if (child)
            c->cells_.push_back(std::static_pointer_cast<EmitterCell>(child->copy()));
    return c;
}

} // namespace ca
