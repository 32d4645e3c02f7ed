#pragma once
// PMPathGroup: the node of the layer tree and the editable shape under every canvas item. It
// extends PMPathContainer with a shape type and the path as an ordered list of
// PMBezierElement objects linked in a ring.
#include "pathmodel/PMBezierElement.h"
#include "pathmodel/PMPathContainer.h"

#include <cstdint>
#include <memory>
#include <vector>

class PMPathGroup : public PMPathContainer {
    NS_DECLARE_CLASS(PMPathGroup)
public:
    PMPathGroup();
    ~PMPathGroup() override;

    std::int32_t shapeType() const { return shapeType_; }
    // A plain setter: no undo, no report.
    virtual void setShapeType(std::int32_t type);

    // The path, elements in path order.
    const std::vector<std::shared_ptr<PMBezierElement>>& pathContainers() const { return pathContainers_; }
    // Takes the elements over as this layer's path and relinks them (ring, owner, indexes), so
    // elements taken from another layer never keep a dead owner.
    void setPathContainers(std::vector<std::shared_ptr<PMBezierElement>> elements);
    // Links the ring: each element's previous and next, the first's previous being the last.
    void reorderPrevBezierElements();

    // Marks the cached path stale.
    void _setNeedUpdateBezierPath();
    // Sets the live layer's path; empty here, the scene layer fills it.
    virtual void updateLayerPath() {}

private:
    std::int32_t shapeType_ = 0;
    std::vector<std::shared_ptr<PMBezierElement>> pathContainers_;
};
