#include "pathmodel/PMPathGroup.h"

#include "pathmodel/PMKeyValue.h"

namespace {
const QString kShapeType = QStringLiteral("shapeType");
}

NS_DEFINE_CLASS(PMPathGroup, PMPathContainer) {
    cls.property(kShapeType, &PMPathGroup::shapeType, &PMPathGroup::setShapeType);
}

PMPathGroup::PMPathGroup() { setNeedUpdateBezierPath(true); }

PMPathGroup::~PMPathGroup() = default;

void PMPathGroup::setShapeType(std::int32_t type) { pmStore(*this, shapeType_, type, kShapeType); }

void PMPathGroup::setPathContainers(std::vector<std::shared_ptr<PMBezierElement>> elements) {
    pathContainers_ = std::move(elements);
    reorderPrevBezierElements();
    _setNeedUpdateBezierPath();
}

void PMPathGroup::reorderPrevBezierElements() {
    const std::shared_ptr<PMPathGroup> owner =
        std::static_pointer_cast<PMPathGroup>(std::const_pointer_cast<ns::Object>(weak_from_this().lock()));
    const std::size_t n = pathContainers_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::shared_ptr<PMBezierElement>& e = pathContainers_[i];
        e->setOwnerPathGroup(owner);
        e->setElementIdx(std::int64_t(i));
        const bool first = i == 0;
        const bool last = i + 1 == n;
        e->setPrevBezierElement(pathContainers_[first ? n - 1 : i - 1]);
        if (!first)
            e->restorePreviousPoint();
        e->setNextBezierElement(pathContainers_[last ? 0 : i + 1]);
        if (!last)
            e->restoreNextPoint();
    }
}

void PMPathGroup::_setNeedUpdateBezierPath() { setNeedUpdateBezierPath(true); }
