/*
 * Registers CATransformLayer, which adds no animatable properties to those of Layer.
 */
#include "platform/ca/TransformLayer.h"

namespace ca {

NS_DEFINE_CLASS_NAMED(TransformLayer, Layer, "CATransformLayer") {}

AnimatableTable& TransformLayer::animatableTable() {
    static AnimatableTable table;
    return table;
}

} // namespace ca
