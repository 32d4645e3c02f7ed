/*
 * Registers the shape layer's properties by name, so that generic code can animate and archive
 * them. Every field of ShapeState has an entry here, and a new field needs one as well to be
 * reachable by its key. The entries pair direct field access with the public getter and setter.
 */
#include "platform/ca/ShapeLayer.h"

namespace ca {

NS_DEFINE_CLASS_NAMED(ShapeLayer, Layer, "CAShapeLayer") {
    using C = ns::Coder;
    using L = ShapeLayer;
    animatable(cls, "path", [](L& l) -> auto& { return l.shape_.path; }, &L::path, &L::setPath).archive("path", C::Object);
    animatable(cls, "fillColor", [](L& l) -> auto& { return l.shape_.fillColor; }, &L::fillColor, &L::setFillColor).archive("fillColor", C::Object);
    animatable(cls, "strokeColor", [](L& l) -> auto& { return l.shape_.strokeColor; }, &L::strokeColor, &L::setStrokeColor).archive("strokeColor", C::Object);
    // Fill rule, cap and join are strings, so they are archived as objects and not as numbers.
    animatable(cls, "fillRule", [](L& l) -> auto& { return l.shape_.fillRule; }, &L::fillRule, &L::setFillRule).archive("fillRule", C::Object);
    animatable(cls, "lineWidth", [](L& l) -> auto& { return l.shape_.lineWidth; }, &L::lineWidth, &L::setLineWidth).archive("lineWidth", C::Double);
    animatable(cls, "lineCap", [](L& l) -> auto& { return l.shape_.lineCap; }, &L::lineCap, &L::setLineCap).archive("lineCap", C::Object);
    animatable(cls, "lineJoin", [](L& l) -> auto& { return l.shape_.lineJoin; }, &L::lineJoin, &L::setLineJoin).archive("lineJoin", C::Object);
    animatable(cls, "miterLimit", [](L& l) -> auto& { return l.shape_.miterLimit; }, &L::miterLimit, &L::setMiterLimit).archive("miterLimit", C::Double);
    // The dash pattern is a whole vector under one key; it is archived as a single object, unlike
    // the phase below, which is a plain double.
    animatable(cls, "lineDashPattern", [](L& l) -> auto& { return l.shape_.lineDashPattern; }, &L::lineDashPattern, &L::setLineDashPattern).archive("lineDashPattern", C::Object);
    animatable(cls, "lineDashPhase", [](L& l) -> auto& { return l.shape_.lineDashPhase; }, &L::lineDashPhase, &L::setLineDashPhase).archive("lineDashPhase", C::Double);
    animatable(cls, "strokeStart", [](L& l) -> auto& { return l.shape_.strokeStart; }, &L::strokeStart, &L::setStrokeStart).archive("strokeStart", C::Double);
    animatable(cls, "strokeEnd", [](L& l) -> auto& { return l.shape_.strokeEnd; }, &L::strokeEnd, &L::setStrokeEnd).archive("strokeEnd", C::Double);
    animatable(cls, "strokesAboveSublayers", [](L& l) -> auto& { return l.shape_.strokesAboveSublayers; }, &L::strokesAboveSublayers, &L::setStrokesAboveSublayers).archive("strokesAboveSublayers", C::Bool);
}

AnimatableTable& ShapeLayer::animatableTable() {
    // One table for the class, not one per layer, built when first asked for.
    static AnimatableTable table;
    return table;
}

} // namespace ca
