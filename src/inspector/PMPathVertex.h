#pragma once
// PMPathVertex: one row of selected vertices for the vertex inspector's cells: the path layer
// they belong to (held weakly, as the row must not keep a deleted layer), the indexes of the
// vertices, and the position shown for them. A value object: accessors only; the cells bind to
// "xPos" and "yPos".
#include "platform/ns/IndexSet.h"
#include "platform/ns/Object.h"

#include <memory>

class PMPathGroup;

class PMPathVertex : public ns::Object {
    NS_DECLARE_CLASS(PMPathVertex)
public:
    PMPathVertex() = default;

    std::shared_ptr<PMPathGroup> ownerPathGroup() const { return ownerPathGroup_.lock(); }
    void setOwnerPathGroup(const std::shared_ptr<PMPathGroup>& layer);
    const ns::IndexSet& vertexIndexes() const { return vertexIndexes_; }
    void setVertexIndexes(const ns::IndexSet& indexes) { setProperty(vertexIndexes_, indexes, QStringLiteral("vertexIndexes")); }
    double xPos() const { return xPos_; }
    void setXPos(double x) { setProperty(xPos_, x, QStringLiteral("xPos")); }
    double yPos() const { return yPos_; }
    void setYPos(double y) { setProperty(yPos_, y, QStringLiteral("yPos")); }

private:
    std::weak_ptr<PMPathGroup> ownerPathGroup_;
    ns::IndexSet vertexIndexes_;
    double xPos_ = 0;
    double yPos_ = 0;
};
