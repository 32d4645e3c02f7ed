/*
 * Mirrors a live replicator layer's settings in a wrapper and passes changes back to the layer.
 * Creation reads the layer's values by key; later keyed sets are stored in the wrapper first and
 * then forwarded. The layer is held weakly, so each access locks it and copes with its absence.
 * The transform differs from the other properties in that its typed setter writes to the layer as
 * well.
 */
#include "layers/ZVWReplicator.h"

#include "layers/ZVLiveValues.h"
#include "platform/ca/Layer.h"

#include <spdlog/spdlog.h>

NS_DEFINE_CLASS(ZVWReplicator, ZVLiveWrapper) {
    using W = ZVWReplicator;
    cls.property("instanceCount", &W::instanceCount, &W::setInstanceCount);
    cls.property("instanceDelay", &W::instanceDelay, &W::setInstanceDelay);
    cls.property("instanceColor", &W::instanceColor, &W::setInstanceColor);
    cls.property("instanceRedOffset", &W::instanceRedOffset, &W::setInstanceRedOffset);
    cls.property("instanceGreenOffset", &W::instanceGreenOffset, &W::setInstanceGreenOffset);
    cls.property("instanceBlueOffset", &W::instanceBlueOffset, &W::setInstanceBlueOffset);
    cls.property("instanceAlphaOffset", &W::instanceAlphaOffset, &W::setInstanceAlphaOffset);
    cls.property("preservesDepth", &W::preservesDepth, &W::setPreservesDepth);
    cls.property("instanceTransform", &W::instanceTransform, &W::setInstanceTransform).notCopied();
}

cg::Transform3D ZVWReplicator::zeroTransform() {
    cg::Transform3D m;
    m.m11 = m.m22 = m.m33 = m.m44 = 0;
    return m;
}

std::shared_ptr<ZVWReplicator> ZVWReplicator::initWitOwnerReplicatorLayer(const std::shared_ptr<ca::Layer>& owner) {
    auto w = std::make_shared<ZVWReplicator>();
    w->ownerLayer_ = owner;
    w->_updatePropertyFromOwner();
    w->startUndoManagerLookup();
    return w;
}

// The owner is held as a plain layer, so the replicator properties are fetched by key and
// converted to each field's type. A missing owner leaves the fields untouched.
void ZVWReplicator::_updatePropertyFromOwner() {
    auto owner = ownerLayer_.lock();
    if (!owner)
        return;
    setInstanceCount(owner->valueForKey(QStringLiteral("instanceCount")).toInteger());
    setInstanceDelay(owner->valueForKey(QStringLiteral("instanceDelay")).toDouble());
    setInstanceColor(owner->valueForKey(QStringLiteral("instanceColor")).toColor());
    setInstanceRedOffset(owner->valueForKey(QStringLiteral("instanceRedOffset")).toFloat());
    setInstanceGreenOffset(owner->valueForKey(QStringLiteral("instanceGreenOffset")).toFloat());
    setInstanceBlueOffset(owner->valueForKey(QStringLiteral("instanceBlueOffset")).toFloat());
    setInstanceAlphaOffset(owner->valueForKey(QStringLiteral("instanceAlphaOffset")).toFloat());
    setPreservesDepth(owner->valueForKey(QStringLiteral("preservesDepth")).toBool());
}

void ZVWReplicator::setInstanceTransform(const cg::Transform3D& m) {
    // Refuses the whole matrix if any entry is not finite, before the wrapper or the layer has
    // changed.
    if (!zv::hasFiniteNumbers(ns::Value(m)))
        return;
    setProperty(instanceTransform_, m, QStringLiteral("instanceTransform"));
    if (auto owner = ownerLayer_.lock())
        owner->setValueForKey(ns::Value(m), QStringLiteral("instanceTransform"));
    setPropertyAsUpdated();
}

void ZVWReplicator::setValueForKey(const ns::Value& value, const QString& key) {
    std::optional<ns::Value> stored = storeKeyedChange(value, key, false);
    if (!stored)
        return;
    // The layer receives the value that storeKeyedChange returned, not the raw argument. With the
    // layer gone, the wrapper still keeps the change and schedules its notice.
    if (auto owner = ownerLayer_.lock())
        owner->setValueForKeyPath(*stored, key);
    schedulePropertyUpdated();
}

ns::Value ZVWReplicator::valueForUndefinedKey(const QString&) const { return {}; }

// An unknown key leaves the wrapper's fields alone and only writes a log line.
void ZVWReplicator::setValueForUndefinedKey(const ns::Value&, const QString& key) {
    spdlog::info("replicator wrapper ignores the key \"{}\"", key.toStdString());
}

// Values come from the live layer again, so this wrapper's own fields are not carried over; the
// undo manager is shared.
std::shared_ptr<ns::Object> ZVWReplicator::copy() const {
    auto w = initWitOwnerReplicatorLayer(ownerLayer_.lock());
    w->setUndoManager(undoManager());
    return w;
}
