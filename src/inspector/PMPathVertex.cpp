/*
 * Registers the vertex row's four properties by name for key-based access and sets its owning
 * layer, which is stored weakly and read back as null once the layer is gone.
 */
#include "inspector/PMPathVertex.h"

#include "pathmodel/PMPathGroup.h"

NS_DEFINE_CLASS(PMPathVertex, ns::Object) {
    using T = PMPathVertex;
    cls.boxed(
        "ownerPathGroup", ns::ValueKind::Object,
        [](const T& v) { return ns::Value(std::static_pointer_cast<ns::Object>(v.ownerPathGroup())); },
        [](T& v, const ns::Value& value) { v.setOwnerPathGroup(value.toObjectOf<PMPathGroup>()); });
    cls.property("vertexIndexes", &T::vertexIndexes, &T::setVertexIndexes);
    cls.property("xPos", &T::xPos, &T::setXPos);
    cls.property("yPos", &T::yPos, &T::setYPos);
}

void PMPathVertex::setOwnerPathGroup(const std::shared_ptr<PMPathGroup>& layer) {
    // Created before the store and alive until the scope ends, so it spans the assignment.
    auto announce = announceChange(QStringLiteral("ownerPathGroup"));
    ownerPathGroup_ = layer;
}
