#pragma once
// An animation between two values. Any combination of from / to / by is allowed; what is
// missing comes from the value beneath (the model value with earlier animations applied):
// from+to, from+by (to = from + by), by+to (from = to − by), from only (to the value beneath),
// to only (from the value beneath), by only (from the value beneath to it + by).
#include "platform/ca/PropertyAnimation.h"

namespace ca {

class BasicAnimation : public PropertyAnimation {
    NS_DECLARE_CLASS(BasicAnimation)
public:
    BasicAnimation() = default;
    explicit BasicAnimation(const QString& keyPath) : PropertyAnimation(keyPath) {}
    static std::shared_ptr<BasicAnimation> animationWithKeyPath(const QString& keyPath) {
        return std::make_shared<BasicAnimation>(keyPath);
    }

    ns::Value fromValue() const { return from_; }
    void setFromValue(const ns::Value& v);
    ns::Value toValue() const { return to_; }
    void setToValue(const ns::Value& v);
    ns::Value byValue() const { return by_; }
    void setByValue(const ns::Value& v);

protected:
    void copyStateFrom(const Animation& other) override;
    void applyAtSimpleTime(Layer& target, double time, double iteration) const override;

private:
    ns::Value from_, to_, by_;
    mutable AnimValue fromTyped_, toTyped_, byTyped_;
};

} // namespace ca
