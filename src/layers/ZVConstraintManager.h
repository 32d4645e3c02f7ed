#pragma once
// ZVConstraintManager: a position constraint between a layer (the owner) and another layer
// (the target, by default the owner's parent): which point of the owner is tied to which
// point of the target along x and along y, and at what offset. It can suggest the constraint
// itself from the nearest pair of frame points. Owner and target are weak and not archived.
//
// Points are constraint codes: 0 min x, 1 mid x, 2 max x, 3 min y, 4 mid y, 5 max y; -1 none.
#include "platform/ns/Object.h"

#include <memory>

namespace ca {
class Layer;
}
class ZVPathGroup;

class ZVConstraintManager : public ns::Object {
    NS_DECLARE_CLASS(ZVConstraintManager)
public:
    ZVConstraintManager() = default;
    // The owner held weakly; its parent becomes the target.
    static std::shared_ptr<ZVConstraintManager> initWithOwner(const std::shared_ptr<ZVPathGroup>& owner);

    std::shared_ptr<ZVPathGroup> owner() const { return owner_.lock(); }
    std::shared_ptr<ZVPathGroup> target() const { return target_.lock(); }
    void setTargetPathGroup(const std::shared_ptr<ZVPathGroup>& target) { target_ = target; }
    // The live layers of owner and target (null when either is gone).
    std::shared_ptr<ca::Layer> ownerLayer() const;
    std::shared_ptr<ca::Layer> targetLayer() const;

    int xConstraint() const { return xConstraint_; }
    void setXConstraint(int v) { setProperty(xConstraint_, v, QStringLiteral("xConstraint")); }
    int yConstraint() const { return yConstraint_; }
    void setYConstraint(int v) { setProperty(yConstraint_, v, QStringLiteral("yConstraint")); }
    int targetXConstraint() const { return targetXConstraint_; }
    void setTargetXConstraint(int v) { setProperty(targetXConstraint_, v, QStringLiteral("targetXConstraint")); }
    int targetYConstraint() const { return targetYConstraint_; }
    void setTargetYConstraint(int v) { setProperty(targetYConstraint_, v, QStringLiteral("targetYConstraint")); }
    // Target coordinate minus owner coordinate of the tied points.
    double xOffset() const { return xOffset_; }
    void setXOffset(double v) { setProperty(xOffset_, v, QStringLiteral("xOffset")); }
    double yOffset() const { return yOffset_; }
    void setYOffset(double v) { setProperty(yOffset_, v, QStringLiteral("yOffset")); }

    // Ties the nearest pair of frame points along each axis (the owner's frame against the
    // target's, both in the owner's superlayer). Without both live layers nothing changes.
    void updateToSuggestedConstraint();

    void encodeWithCoder(ns::KeyedArchiver& coder) const override;
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;

private:
    std::weak_ptr<ZVPathGroup> owner_;
    std::weak_ptr<ZVPathGroup> target_;
    int xConstraint_ = -1;
    int yConstraint_ = -1;
    int targetXConstraint_ = -1;
    int targetYConstraint_ = -1;
    double xOffset_ = 0;
    double yOffset_ = 0;
};
