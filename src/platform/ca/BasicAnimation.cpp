/*
 * Interpolates one layer property between two end points worked out from whichever of from, to and
 * by are set. The boxed values are converted once to the property's own kind and cached until a
 * setter invalidates them. The value beneath is read afresh on each evaluation, since it can
 * differ from frame to frame.
 */
#include "platform/ca/BasicAnimation.h"

#include "platform/ca/Layer.h"

namespace ca {

NS_DEFINE_CLASS_NAMED(BasicAnimation, PropertyAnimation, "CABasicAnimation") {
    using C = ns::Coder;
    using A = BasicAnimation;
    cls.property("fromValue", &A::fromValue, &A::setFromValue).archive("fromValue", C::Object);
    cls.property("toValue", &A::toValue, &A::setToValue).archive("toValue", C::Object);
    cls.property("byValue", &A::byValue, &A::setByValue).archive("byValue", C::Object);
}

void BasicAnimation::setFromValue(const ns::Value& v) {
    setProperty(from_, v, QStringLiteral("fromValue"));
    // Clears the prepared mark after the store, so the next evaluation converts the new value
    // instead of reusing the cached typed one.
    invalidatePrepared();
}

void BasicAnimation::setToValue(const ns::Value& v) {
    setProperty(to_, v, QStringLiteral("toValue"));
    invalidatePrepared();
}

void BasicAnimation::setByValue(const ns::Value& v) {
    setProperty(by_, v, QStringLiteral("byValue"));
    invalidatePrepared();
}

void BasicAnimation::copyStateFrom(const Animation& other) {
    PropertyAnimation::copyStateFrom(other);
    if (auto* o = dynamic_cast<const BasicAnimation*>(&other)) {
        from_ = o->from_;
        to_ = o->to_;
        by_ = o->by_;
    }
}

void BasicAnimation::applyAtSimpleTime(Layer& target, double time, double iteration) const {
    prepareKeyPath(target, [this, &target] {
        const AnimValue like = resolved_.read(target);
        fromTyped_ = animValueFromBoxed(from_, like);
        toTyped_ = animValueFromBoxed(to_, like);
        byTyped_ = animValueFromBoxed(by_, like);
    });
    const AnimValue current = resolved_.read(target);
    // Index 0 is monostate, so a value that did not convert to the property's kind counts as
    // missing, just like an unset one.
    const bool hasFrom = fromTyped_.index() != 0, hasTo = toTyped_.index() != 0, hasBy = byTyped_.index() != 0;
    AnimValue a, b;
    bool relative = false; // by-only: already relative to the value beneath
    // The first matching pair wins: with all three set, by is ignored.
    if (hasFrom && hasTo) {
        a = fromTyped_;
        b = toTyped_;
    } else if (hasFrom && hasBy) {
        a = fromTyped_;
        b = addValues(fromTyped_, byTyped_);
    } else if (hasBy && hasTo) {
        // With to = 10 and by = 4 this runs from 6 to 10.
        a = subtractValues(toTyped_, byTyped_);
        b = toTyped_;
    } else if (hasFrom) {
        a = fromTyped_;
        b = current;
    } else if (hasTo) {
        a = current;
        b = toTyped_;
    } else if (hasBy) {
        a = current;
        b = addValues(current, byTyped_);
        relative = true;
    } else {
        return;
    }
    const double f = time / effectiveDuration();
    AnimValue v = interpolate(a, b, f);
    // Each finished iteration adds the whole span: from 0 to 10, halfway through iteration 2,
    // gives 5 + 10 × 2 = 25.
    if (isCumulative() && iteration > 0)
        v = addValues(v, scaleValue(subtractValues(b, a), iteration));
    // A by-only result already contains the current value, so it is written directly, without
    // passing current along again.
    if (relative)
        resolved_.write(target, v);
    else
        writeValue(target, v, current);
}

} // namespace ca
