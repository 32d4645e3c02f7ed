#pragma once
// An animation of one key path of a layer.
#include "platform/ca/Animation.h"
#include "platform/ca/LayerKeyPath.h"

#include <functional>

namespace ca {

class PropertyAnimation : public Animation {
    NS_DECLARE_CLASS(PropertyAnimation)
public:
    PropertyAnimation() = default;
    explicit PropertyAnimation(const QString& keyPath) : keyPath_(keyPath) {}

    QString keyPath() const { return keyPath_; }
    void setKeyPath(const QString& v) {
        if (setProperty(keyPath_, v, QStringLiteral("keyPath")))
            invalidatePrepared();
    }
    // The animated value is added to the value beneath it instead of replacing it.
    bool isAdditive() const { return additive_; }
    void setAdditive(bool v) { setProperty(additive_, v, QStringLiteral("additive")); }
    // Each repeat continues from where the previous one ended.
    bool isCumulative() const { return cumulative_; }
    void setCumulative(bool v) { setProperty(cumulative_, v, QStringLiteral("cumulative")); }

protected:
    void copyStateFrom(const Animation& other) override;
    // Resolves the key path for target's class once, then runs `prepareMore` (a subclass's
    // own preparation) before publishing; true only for the call that prepared.
    bool prepareKeyPath(const Layer& target, const std::function<void()>& prepareMore = {}) const;
    // Writes `value` combined with the value beneath (additive) to the target.
    void writeValue(Layer& target, const AnimValue& value, const AnimValue& current) const;
    mutable LayerKeyPath resolved_;

private:
    QString keyPath_;
    bool additive_ = false;
    bool cumulative_ = false;
};

} // namespace ca
