#pragma once
// Animations run together: member begin times are relative to the group, members see the
// group's time (after its timing function), and the group's duration clips them.
#include "platform/ca/Animation.h"

#include <vector>

namespace ca {

class AnimationGroup : public Animation {
    NS_DECLARE_CLASS(AnimationGroup)
public:
    AnimationGroup() = default;
    static std::shared_ptr<AnimationGroup> animation() { return std::make_shared<AnimationGroup>(); }

    const std::vector<std::shared_ptr<Animation>>& animations() const { return animations_; }
    void setAnimations(const std::vector<std::shared_ptr<Animation>>& v) {
        setProperty(animations_, v, QStringLiteral("animations"));
    }

protected:
    void copyStateFrom(const Animation& other) override;
    void applyAtSimpleTime(Layer& target, double time, double iteration) const override;

private:
    std::vector<std::shared_ptr<Animation>> animations_;
};

} // namespace ca
