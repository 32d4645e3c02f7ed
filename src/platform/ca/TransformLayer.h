#pragma once
// A layer whose sublayers keep their depth: they are composed in 3D, not flattened into its
// plane. It draws nothing of its own.
#include "platform/ca/Layer.h"

namespace ca {

class TransformLayer : public Layer {
    NS_DECLARE_CLASS(TransformLayer)
    CA_DECLARE_LAYER(TransformLayer, Layer)
public:
    TransformLayer() = default;
    TransformLayer(const TransformLayer& other, CopyTag tag) : Layer(other, tag) {}
    static std::shared_ptr<TransformLayer> layer() { return std::make_shared<TransformLayer>(); }
    bool preservesSublayerDepth() const override { return true; }
};

} // namespace ca
