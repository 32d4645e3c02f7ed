#pragma once
// ZVPathShapeLayer: a shape layer whose path changes morph with the duration and timing
// function of the transaction they are made in (the row cells' repeat arrow).
#include "platform/ca/ShapeLayer.h"

class ZVPathShapeLayer : public ca::ShapeLayer {
    NS_DECLARE_CLASS(ZVPathShapeLayer)
    CA_DECLARE_LAYER(ZVPathShapeLayer, ca::ShapeLayer)
public:
    ZVPathShapeLayer() = default;
    ZVPathShapeLayer(const ZVPathShapeLayer& other, CopyTag tag) : ca::ShapeLayer(other, tag) {}
    static std::shared_ptr<ZVPathShapeLayer> layer() { return std::make_shared<ZVPathShapeLayer>(); }

    // For "path": a basic animation from the path as shown now to the new one, over the
    // current transaction's duration with its timing function; other keys as a shape layer.
    std::shared_ptr<ca::Animation> actionForKey(const QString& key) const override;
};
