/*
 * Registers the gradient's properties with a key, direct access to the field, accessors and an
 * archive type, so they can be animated and archived.
 */
#include "platform/ca/GradientLayer.h"

namespace ca {

NS_DEFINE_CLASS_NAMED(GradientLayer, Layer, "CAGradientLayer") {
    using C = ns::Coder;
    using L = GradientLayer;
    animatable(cls, "colors", [](L& l) -> auto& { return l.gradient_.colors; }, &L::colors, &L::setColors).archive("colors", C::Object);
    animatable(cls, "locations", [](L& l) -> auto& { return l.gradient_.locations; }, &L::locations, &L::setLocations).archive("locations", C::Object);
    animatable(cls, "startPoint", [](L& l) -> auto& { return l.gradient_.startPoint; }, &L::startPoint, &L::setStartPoint).archive("startPoint", C::Point);
    animatable(cls, "endPoint", [](L& l) -> auto& { return l.gradient_.endPoint; }, &L::endPoint, &L::setEndPoint).archive("endPoint", C::Point);
    animatable(cls, "type", [](L& l) -> auto& { return l.gradient_.type; }, &L::type, &L::setType).archive("type", C::Object);
}

AnimatableTable& GradientLayer::animatableTable() {
    // Built on the first call and shared by all gradient layers; returning a reference lets
    // callers work on the table itself.
    static AnimatableTable table;
    return table;
}

} // namespace ca
