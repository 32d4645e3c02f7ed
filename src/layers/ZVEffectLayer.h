#pragma once
// ZVEffectLayer: the live layer of an effect layer. It behaves like a replicator whose
// instances are its own sublayers: setting the instance transform gives the sublayer at index
// i (from 0) the transform applied i + 1 times, and a sublayers animation starts a copy of an
// animation on every sublayer with a staggered begin time ("instanceDelay" and
// "instanceOrder" read from the animation). It carries the replicator's property names so that
// the replicator wrapper and the code writers treat it like one; only the instance transform
// is used by the layer itself.
#include "platform/ca/Layer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace cg {
class BezierPath;
}
namespace ca {
class ShapeLayer;
}

class ZVEffectLayer : public ca::Layer {
    NS_DECLARE_CLASS(ZVEffectLayer)
    CA_DECLARE_LAYER(ZVEffectLayer, ca::Layer)
public:
    ZVEffectLayer() = default;
    ZVEffectLayer(const ZVEffectLayer& other, CopyTag tag);
    static std::shared_ptr<ZVEffectLayer> layer() { return std::make_shared<ZVEffectLayer>(); }

    const cg::Transform3D& instanceTransform() const { return instanceTransform_; }
    // Stores the transform and re-transforms every sublayer.
    void setInstanceTransform(const cg::Transform3D& m);
    // Gives sublayer i the instance transform applied i + 1 times (also after sublayers were
    // added or reordered).
    void retransformSublayers();

    std::int64_t instanceCount() const { return instanceCount_; }
    void setInstanceCount(std::int64_t v) { setLayerProperty(instanceCount_, v, QStringLiteral("instanceCount")); }
    double instanceDelay() const { return instanceDelay_; }
    void setInstanceDelay(double v) { setLayerProperty(instanceDelay_, v, QStringLiteral("instanceDelay")); }
    cg::Color instanceColor() const { return instanceColor_; }
    void setInstanceColor(const cg::Color& v) { setLayerProperty(instanceColor_, v, QStringLiteral("instanceColor")); }
    float instanceRedOffset() const { return instanceRedOffset_; }
    void setInstanceRedOffset(float v) { setLayerProperty(instanceRedOffset_, v, QStringLiteral("instanceRedOffset")); }
    float instanceGreenOffset() const { return instanceGreenOffset_; }
    void setInstanceGreenOffset(float v) { setLayerProperty(instanceGreenOffset_, v, QStringLiteral("instanceGreenOffset")); }
    float instanceBlueOffset() const { return instanceBlueOffset_; }
    void setInstanceBlueOffset(float v) { setLayerProperty(instanceBlueOffset_, v, QStringLiteral("instanceBlueOffset")); }
    float instanceAlphaOffset() const { return instanceAlphaOffset_; }
    void setInstanceAlphaOffset(float v) { setLayerProperty(instanceAlphaOffset_, v, QStringLiteral("instanceAlphaOffset")); }
    bool preservesDepth() const { return preservesDepth_; }
    void setPreservesDepth(bool v) { setLayerProperty(preservesDepth_, v, QStringLiteral("preservesDepth")); }

    // The sublayers made by setBezierPaths.
    const std::vector<std::shared_ptr<ca::ShapeLayer>>& layers() const { return layers_; }
    // Never set.
    std::shared_ptr<ca::ShapeLayer> mainLayer() const { return nullptr; }

    // t with its translation times n and its z rotation brought to n times its own: the
    // transform step n of a chain of steps t.
    static cg::Transform3D multiplyTransform(const cg::Transform3D& t, double n);

    void addSublayersAnimation(const std::shared_ptr<ca::Animation>& animation, const QString& key);
    // A staggered copy of the animation on every sublayer of `layer`.
    static void addSublayersAnimation(const std::shared_ptr<ca::Animation>& animation, const QString& key,
                                      ca::Layer& layer);
    // The begin time of the copy for sublayer i of n: by "instanceOrder" 0 first to last,
    // 1 last to first, 2 from the middle out, 3 from both ends in; other orders keep it.
    static double staggeredBeginTime(const ca::Animation& animation, std::size_t i, std::size_t n);

    // One shape sublayer per non-empty path (kept in `layers`), all turning about this layer's
    // anchor point. The shape layer argument is not used.
    void setBezierPaths(const std::vector<std::shared_ptr<cg::BezierPath>>& paths,
                        const std::shared_ptr<ca::ShapeLayer>& mainLayer);
    // Null for a path whose bounds are the zero rectangle; otherwise moves the path to the
    // origin (the path itself changes) and answers a black-filled shape layer of it.
    static std::shared_ptr<ca::ShapeLayer> shapeLayerFromPath(const std::shared_ptr<cg::BezierPath>& path);
    // Gives every sublayer the anchor point that lies on this layer's anchor point, keeping
    // its frame.
    void readjustSublayersAnchorPoint();

private:
    cg::Transform3D instanceTransform_;
    std::int64_t instanceCount_ = 1;
    double instanceDelay_ = 0;
    cg::Color instanceColor_{1, 1, 1, 1};
    float instanceRedOffset_ = 0, instanceGreenOffset_ = 0, instanceBlueOffset_ = 0, instanceAlphaOffset_ = 0;
    bool preservesDepth_ = false;
    std::vector<std::shared_ptr<ca::ShapeLayer>> layers_;
};
