/*
 * Keeps the replicator's settings together in one ReplicatorState, held by value in the layer.
 * Setters pass the field, the new value and the property's key to setLayerProperty, the base
 * class's common path for changes. Code that needs all the settings at once reads them through
 * replicatorState() instead of through the single getters.
 */
#pragma once
// A layer that draws its sublayers instanceCount times: instance i with the instance
// transform applied i times, its time shifted back by i × instanceDelay, and its colour
// multiplied by instanceColor plus i times the colour offsets.
#include "platform/ca/Layer.h"

namespace ca {

// The defaults leave the sublayers as they are: one instance, no delay, a white multiplier and
// zero offsets.
struct ReplicatorState {
    int instanceCount = 1;
    double instanceDelay = 0;
    cg::Transform3D instanceTransform;
    cg::Color instanceColor{1, 1, 1, 1};
    // Offsets add up per instance. With a white instanceColor and a red offset of -0.1, instance 3
    // has a red factor of 1 - 3 × 0.1 = 0.7.
    float instanceRedOffset = 0;
    float instanceGreenOffset = 0;
    float instanceBlueOffset = 0;
    float instanceAlphaOffset = 0;
    bool preservesDepth = false;
};

class ReplicatorLayer : public Layer {
    NS_DECLARE_CLASS(ReplicatorLayer)
    CA_DECLARE_LAYER(ReplicatorLayer, Layer)
public:
    ReplicatorLayer() = default;
    // The state is copied as a whole, so a field added to ReplicatorState is carried over without
    // a change here.
    ReplicatorLayer(const ReplicatorLayer& other, CopyTag tag) : Layer(other, tag), replicator_(other.replicator_) {}
    static std::shared_ptr<ReplicatorLayer> layer() { return std::make_shared<ReplicatorLayer>(); }

    int instanceCount() const { return replicator_.instanceCount; }
    // The key must be spelled exactly as in the registration in the source file, because the two
    // are joined only by this string. The value is passed on unchecked, so zero or negative counts
    // are not filtered here.
    void setInstanceCount(int v) { setLayerProperty(replicator_.instanceCount, v, QStringLiteral("instanceCount")); }
    double instanceDelay() const { return replicator_.instanceDelay; }
    void setInstanceDelay(double v) { setLayerProperty(replicator_.instanceDelay, v, QStringLiteral("instanceDelay")); }
    const cg::Transform3D& instanceTransform() const { return replicator_.instanceTransform; }
    void setInstanceTransform(const cg::Transform3D& v) {
        setLayerProperty(replicator_.instanceTransform, v, QStringLiteral("instanceTransform"));
    }
    cg::Color instanceColor() const { return replicator_.instanceColor; }
    void setInstanceColor(const cg::Color& v) { setLayerProperty(replicator_.instanceColor, v, QStringLiteral("instanceColor")); }
    float instanceRedOffset() const { return replicator_.instanceRedOffset; }
    void setInstanceRedOffset(float v) { setLayerProperty(replicator_.instanceRedOffset, v, QStringLiteral("instanceRedOffset")); }
    float instanceGreenOffset() const { return replicator_.instanceGreenOffset; }
    void setInstanceGreenOffset(float v) { setLayerProperty(replicator_.instanceGreenOffset, v, QStringLiteral("instanceGreenOffset")); }
    float instanceBlueOffset() const { return replicator_.instanceBlueOffset; }
    void setInstanceBlueOffset(float v) { setLayerProperty(replicator_.instanceBlueOffset, v, QStringLiteral("instanceBlueOffset")); }
    float instanceAlphaOffset() const { return replicator_.instanceAlphaOffset; }
    void setInstanceAlphaOffset(float v) { setLayerProperty(replicator_.instanceAlphaOffset, v, QStringLiteral("instanceAlphaOffset")); }
    bool preservesDepth() const { return replicator_.preservesDepth; }
    void setPreservesDepth(bool v) { setLayerProperty(replicator_.preservesDepth, v, QStringLiteral("preservesDepth")); }
    // Answers the base class's depth question from the property, so the answer can change during
    // the layer's life.
    bool preservesSublayerDepth() const override { return replicator_.preservesDepth; }

    // A reference into the layer: it shows later changes and must not outlive the layer.
    const ReplicatorState& replicatorState() const { return replicator_; }

private:
    ReplicatorState replicator_;
};

} // namespace ca
