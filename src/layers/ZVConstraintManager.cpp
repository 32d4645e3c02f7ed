/*
 * Works out, holds and archives which point of an owner's frame is tied to which point of a
 * target's frame, separately for x and y. The suggestion path gets both live layers through the
 * weak group references, brings the two frames into one coordinate space, compares their points
 * and stores the result through the notifying setters. Decoding instead writes the fields directly
 * and cleans each value on the way in. The references are not archived, so a decoded manager has
 * no layers to measure until a target and an owner exist.
 */
#include "layers/ZVConstraintManager.h"

#include "foundation/PMRectAttribute.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/Layer.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"

#include <cmath>
#include <limits>

namespace {

// Encoding and decoding share these strings, so a changed spelling would cut off the values in
// existing archives.
const QString kXConstraintKey = QStringLiteral("ZVXConstraintKey");
const QString kYConstraintKey = QStringLiteral("ZVYConstraintKey");
const QString kTargetXConstraintKey = QStringLiteral("ZVTargetXConstraintKey");
const QString kTargetYConstraintKey = QStringLiteral("ZVTargetYConstraintKey");
const QString kXOffsetKey = QStringLiteral("ZVXOffsetKey");
const QString kYOffsetKey = QStringLiteral("ZVYOffsetKey");

// The nine frame points in walk order: min x, mid x, max x, each with min y, mid y, max y.
constexpr PMRectAttribute kWalk[9] = {
    PMRectAttributeMinX | PMRectAttributeMinY, PMRectAttributeMinX | PMRectAttributeMidY, PMRectAttributeMinX | PMRectAttributeMaxY,
    PMRectAttributeMidX | PMRectAttributeMinY, PMRectAttributeMidX | PMRectAttributeMidY, PMRectAttributeMidX | PMRectAttributeMaxY,
    PMRectAttributeMaxX | PMRectAttributeMinY, PMRectAttributeMaxX | PMRectAttributeMidY, PMRectAttributeMaxX | PMRectAttributeMaxY,
};

// An archived code outside -1…5 reads as none.
int constraintCode(std::int64_t v) { return v >= -1 && v <= 5 ? int(v) : -1; }

// NaN and infinities become 0, so a damaged archive cannot put them into later offset arithmetic.
double finiteOrZero(float v) { return std::isfinite(v) ? double(v) : 0; }

} // namespace

NS_DEFINE_CLASS(ZVConstraintManager, ns::Object) {
    using T = ZVConstraintManager;
    // Each name here must match the string its setter hands to setProperty, or observers would
    // wait on a different key.
    cls.property("xConstraint", &T::xConstraint, &T::setXConstraint);
    cls.property("yConstraint", &T::yConstraint, &T::setYConstraint);
    cls.property("targetXConstraint", &T::targetXConstraint, &T::setTargetXConstraint);
    cls.property("targetYConstraint", &T::targetYConstraint, &T::setTargetYConstraint);
    cls.property("xOffset", &T::xOffset, &T::setXOffset);
    cls.property("yOffset", &T::yOffset, &T::setYOffset);
}

// The parent is read once, so moving the owner later leaves the target as it was. A null owner, or
// a parent that is not a ZVPathGroup, leaves the target empty.
std::shared_ptr<ZVConstraintManager> ZVConstraintManager::initWithOwner(const std::shared_ptr<ZVPathGroup>& owner) {
    auto m = std::make_shared<ZVConstraintManager>();
    m->owner_ = owner;
    if (owner)
        m->target_ = std::dynamic_pointer_cast<ZVPathGroup>(owner->parent());
    return m;
}

std::shared_ptr<ca::Layer> ZVConstraintManager::ownerLayer() const {
    std::shared_ptr<ZVPathGroup> g = owner();
    return g ? g->layer() : nullptr;
}

std::shared_ptr<ca::Layer> ZVConstraintManager::targetLayer() const {
    std::shared_ptr<ZVPathGroup> g = target();
    return g ? g->layer() : nullptr;
}

void ZVConstraintManager::updateToSuggestedConstraint() {
    std::shared_ptr<ca::Layer> own = ownerLayer();
    std::shared_ptr<ca::Layer> other = targetLayer();
    if (!own || !other)
        return;
    const cg::Rect f = own->frame();
    cg::Rect g = other->frame();
    // A frame is expressed in its superlayer's coordinates. When the target is the owner's parent,
    // its frame is one level further out and must be converted before the two can be compared.
    if (std::shared_ptr<ca::Layer> from = other->superlayer())
        g = from->convertRectToLayer(g, own->superlayer().get());
    // Infinity lets the first finite distance win, and the strict comparison keeps the earlier
    // pair on a tie. With the owner spanning x 10 to 30 and the target 0 to 100, min to min gives
    // -10 and no other pair is nearer, so both x codes become 0 and the offset is -10.
    double bestX = std::numeric_limits<double>::infinity();
    double bestY = std::numeric_limits<double>::infinity();
    PMRectAttribute ownX = 0, targetX = 0, ownY = 0, targetY = 0;
    for (PMRectAttribute a : kWalk) {
        const cg::Point p = ZTRectPointForAttribute(a, f);
        for (PMRectAttribute b : kWalk) {
            const cg::Point q = ZTRectPointForAttribute(b, g);
            // The distance between the two points along each axis (not against |q|, which
            // would pick the wrong pair for negative coordinates).
            if (std::abs(q.x - p.x) < std::abs(bestX)) {
                bestX = q.x - p.x;
                ownX = a;
                targetX = b;
            }
            if (std::abs(q.y - p.y) < std::abs(bestY)) {
                bestY = q.y - p.y;
                ownY = a;
                targetY = b;
            }
        }
    }
    int x = -1, y = -1, unused = -1;
    // The winning attributes carry an x and a y part, but each was chosen for one axis only, so
    // the other part goes to unused.
    equivalentConstraintAttributeForRectAttribute(ownX, &x, &unused);
    setXConstraint(x);
    equivalentConstraintAttributeForRectAttribute(targetX, &x, &unused);
    setTargetXConstraint(x);
    equivalentConstraintAttributeForRectAttribute(ownY, &unused, &y);
    setYConstraint(y);
    equivalentConstraintAttributeForRectAttribute(targetY, &unused, &y);
    setTargetYConstraint(y);
    setXOffset(bestX);
    setYOffset(bestY);
}

void ZVConstraintManager::encodeWithCoder(ns::KeyedArchiver& coder) const {
    coder.encodeInteger(xConstraint_, kXConstraintKey);
    coder.encodeInteger(yConstraint_, kYConstraintKey);
    coder.encodeInteger(targetXConstraint_, kTargetXConstraintKey);
    coder.encodeInteger(targetYConstraint_, kTargetYConstraintKey);
    // Offsets are narrowed to float here, so a reloaded value can differ slightly from the double
    // in memory.
    coder.encodeFloat(static_cast<float>(xOffset_), kXOffsetKey);
    coder.encodeFloat(static_cast<float>(yOffset_), kYOffsetKey);
}

bool ZVConstraintManager::initWithCoder(ns::KeyedUnarchiver& coder) {
    // The range test runs on the 64-bit value before narrowing: 4294967296 becomes -1 instead of
    // wrapping to 0, a valid code.
    xConstraint_ = constraintCode(coder.decodeInteger(kXConstraintKey));
    yConstraint_ = constraintCode(coder.decodeInteger(kYConstraintKey));
    targetXConstraint_ = constraintCode(coder.decodeInteger(kTargetXConstraintKey));
    targetYConstraint_ = constraintCode(coder.decodeInteger(kTargetYConstraintKey));
    xOffset_ = finiteOrZero(coder.decodeFloat(kXOffsetKey));
    yOffset_ = finiteOrZero(coder.decodeFloat(kYOffsetKey));
    return !coder.hasFailed();
}
