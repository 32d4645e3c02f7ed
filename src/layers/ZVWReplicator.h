#pragma once
// ZVWReplicator: the inspector's handle on a live replicator layer or effect layer. It keeps
// its own copy of the replicator properties (taken from the live layer when it is made) and
// forwards every keyed change to the live layer under the same key, with undo; a burst of
// changes is announced once, by "propertyUpdated" 0.5 s after the last of them.
#include "layers/ZVLiveWrapper.h"
#include "platform/cg/Color.h"
#include "platform/cg/Transform.h"

#include <cstdint>

namespace ca {
class Layer;
}

class ZVWReplicator : public ZVLiveWrapper {
    NS_DECLARE_CLASS(ZVWReplicator)
public:
    ZVWReplicator() = default;
    // `initWitOwnerReplicatorLayer:`: a ca::ReplicatorLayer or a ZVEffectLayer, held weakly.
    static std::shared_ptr<ZVWReplicator> initWitOwnerReplicatorLayer(const std::shared_ptr<ca::Layer>& owner);

    std::shared_ptr<ca::Layer> ownerLayer() const { return ownerLayer_.lock(); }
    // Re-reads the wrapped properties from the live layer (all but instanceTransform).
    void _updatePropertyFromOwner();

    std::int64_t instanceCount() const { return instanceCount_; }
    void setInstanceCount(std::int64_t v) { setProperty(instanceCount_, v, QStringLiteral("instanceCount")); }
    double instanceDelay() const { return instanceDelay_; }
    void setInstanceDelay(double v) { setProperty(instanceDelay_, v, QStringLiteral("instanceDelay")); }
    cg::Color instanceColor() const { return instanceColor_; }
    void setInstanceColor(const cg::Color& v) { setProperty(instanceColor_, v, QStringLiteral("instanceColor")); }
    float instanceRedOffset() const { return instanceRedOffset_; }
    void setInstanceRedOffset(float v) { setProperty(instanceRedOffset_, v, QStringLiteral("instanceRedOffset")); }
    float instanceGreenOffset() const { return instanceGreenOffset_; }
    void setInstanceGreenOffset(float v) { setProperty(instanceGreenOffset_, v, QStringLiteral("instanceGreenOffset")); }
    float instanceBlueOffset() const { return instanceBlueOffset_; }
    void setInstanceBlueOffset(float v) { setProperty(instanceBlueOffset_, v, QStringLiteral("instanceBlueOffset")); }
    float instanceAlphaOffset() const { return instanceAlphaOffset_; }
    void setInstanceAlphaOffset(float v) { setProperty(instanceAlphaOffset_, v, QStringLiteral("instanceAlphaOffset")); }
    bool preservesDepth() const { return preservesDepth_; }
    void setPreservesDepth(bool v) { setProperty(preservesDepth_, v, QStringLiteral("preservesDepth")); }
    // What was last set through the wrapper (all zeros until then).
    const cg::Transform3D& instanceTransform() const { return instanceTransform_; }
    // Stores the matrix, sets it on the live layer (no undo) and announces at once.
    void setInstanceTransform(const cg::Transform3D& m);

    // Undo, store, forward to the live layer, announce 0.5 s later.
    void setValueForKey(const ns::Value& value, const QString& key) override;
    // Other keys read nil and are ignored when written.
    ns::Value valueForUndefinedKey(const QString& key) const override;
    void setValueForUndefinedKey(const ns::Value& value, const QString& key) override;
    // A new wrapper of the same live layer, its values read again from it.
    std::shared_ptr<ns::Object> copy() const override;

private:
    std::weak_ptr<ca::Layer> ownerLayer_;
    std::int64_t instanceCount_ = 0;
    double instanceDelay_ = 0;
    cg::Color instanceColor_;
    float instanceRedOffset_ = 0, instanceGreenOffset_ = 0, instanceBlueOffset_ = 0, instanceAlphaOffset_ = 0;
    bool preservesDepth_ = false;
    cg::Transform3D instanceTransform_ = zeroTransform();

    static cg::Transform3D zeroTransform();
};
