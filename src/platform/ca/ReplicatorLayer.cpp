/*
 * Registers the replicator's properties with the class system, so that they can be reached by name
 * for animation and archiving. Each entry joins a key, direct access to the field in replicator_,
 * the public getter and setter, and the kind of value used in an archive.
 */
#include "platform/ca/ReplicatorLayer.h"

namespace ca {

NS_DEFINE_CLASS_NAMED(ReplicatorLayer, Layer, "CAReplicatorLayer") {
    using C = ns::Coder;
    using L = ReplicatorLayer;
    // The explicit auto& return type matters: without it the lambda would return a copy, and
    // writes through it would miss the layer's field. Such writes also bypass setInstanceCount and
    // its setLayerProperty call.
    animatable(cls, "instanceCount", [](L& l) -> auto& { return l.replicator_.instanceCount; }, &L::instanceCount, &L::setInstanceCount).archive("instanceCount", C::Integer);
    animatable(cls, "instanceDelay", [](L& l) -> auto& { return l.replicator_.instanceDelay; }, &L::instanceDelay, &L::setInstanceDelay).archive("instanceDelay", C::Double);
    animatable(cls, "instanceTransform", [](L& l) -> auto& { return l.replicator_.instanceTransform; }, &L::instanceTransform, &L::setInstanceTransform).archive("instanceTransform", C::Object);
    animatable(cls, "instanceColor", [](L& l) -> auto& { return l.replicator_.instanceColor; }, &L::instanceColor, &L::setInstanceColor).archive("instanceColor", C::Object);
    animatable(cls, "instanceRedOffset", [](L& l) -> auto& { return l.replicator_.instanceRedOffset; }, &L::instanceRedOffset, &L::setInstanceRedOffset).archive("instanceRedOffset", C::Float);
    animatable(cls, "instanceGreenOffset", [](L& l) -> auto& { return l.replicator_.instanceGreenOffset; }, &L::instanceGreenOffset, &L::setInstanceGreenOffset).archive("instanceGreenOffset", C::Float);
    animatable(cls, "instanceBlueOffset", [](L& l) -> auto& { return l.replicator_.instanceBlueOffset; }, &L::instanceBlueOffset, &L::setInstanceBlueOffset).archive("instanceBlueOffset", C::Float);
    animatable(cls, "instanceAlphaOffset", [](L& l) -> auto& { return l.replicator_.instanceAlphaOffset; }, &L::instanceAlphaOffset, &L::setInstanceAlphaOffset).archive("instanceAlphaOffset", C::Float);
    animatable(cls, "preservesDepth", [](L& l) -> auto& { return l.replicator_.preservesDepth; }, &L::preservesDepth, &L::setPreservesDepth).archive("preservesDepth", C::Bool);
}

AnimatableTable& ReplicatorLayer::animatableTable() {
    // Created on the first call and shared by all replicator layers; being a function-local
    // static, it does not depend on initialization order between source files.
    static AnimatableTable table;
    return table;
}

} // namespace ca
