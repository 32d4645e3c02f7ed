#pragma once
// Animation objects: media timing, a timing function, a delegate told when it stops, and
// arbitrary extra keys. Evaluation is a pure function of the animation, the layer values it
// starts from and a time; the layer applies its animations to a presentation copy in order.
#include "platform/ca/AnimValue.h"
#include "platform/ca/MediaTiming.h"
#include "platform/ca/MediaTimingFunction.h"
#include "platform/ns/Object.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace ca {

class Animation;
class Layer;

class AnimationDelegate {
public:
    virtual ~AnimationDelegate() = default;
    virtual void animationDidStart(Animation& animation) { (void)animation; }
    virtual void animationDidStop(Animation& animation, bool finished) {
        (void)animation;
        (void)finished;
    }
};

inline constexpr double kDefaultAnimationDuration = 0.25;

class Animation : public ns::Object {
    NS_DECLARE_CLASS(Animation)
public:
    Animation() = default;
    ~Animation() override;

    const MediaTiming& timing() const { return timing_; }
    double beginTime() const { return timing_.beginTime; }
    void setBeginTime(double v) { setProperty(timing_.beginTime, v, QStringLiteral("beginTime")); }
    // 0 means the default of 0.25 s.
    double duration() const { return timing_.duration; }
    void setDuration(double v) { setProperty(timing_.duration, v, QStringLiteral("duration")); }
    double effectiveDuration() const { return timing_.duration > 0 ? timing_.duration : kDefaultAnimationDuration; }
    double speed() const { return timing_.speed; }
    void setSpeed(double v) { setProperty(timing_.speed, v, QStringLiteral("speed")); }
    double timeOffset() const { return timing_.timeOffset; }
    void setTimeOffset(double v) { setProperty(timing_.timeOffset, v, QStringLiteral("timeOffset")); }
    double repeatCount() const { return timing_.repeatCount; }
    void setRepeatCount(double v) { setProperty(timing_.repeatCount, v, QStringLiteral("repeatCount")); }
    double repeatDuration() const { return timing_.repeatDuration; }
    void setRepeatDuration(double v) { setProperty(timing_.repeatDuration, v, QStringLiteral("repeatDuration")); }
    bool autoreverses() const { return timing_.autoreverses; }
    void setAutoreverses(bool v) { setProperty(timing_.autoreverses, v, QStringLiteral("autoreverses")); }
    QString fillMode() const { return timing_.fillMode; }
    void setFillMode(const QString& v) { setProperty(timing_.fillMode, v, QStringLiteral("fillMode")); }
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool v) { setProperty(removedOnCompletion_, v, QStringLiteral("removedOnCompletion")); }
    TimingFunctionRef timingFunction() const { return timingFunction_; }
    void setTimingFunction(const TimingFunctionRef& v) { setProperty(timingFunction_, v, QStringLiteral("timingFunction")); }
    // Held strongly, as the platform holds it.
    std::shared_ptr<AnimationDelegate> delegate() const { return delegate_; }
    void setDelegate(std::shared_ptr<AnimationDelegate> d) { delegate_ = std::move(d); }
    // A closure alternative to the delegate, called with `finished` when the animation stops.
    void setDidStop(std::function<void(Animation&, bool)> f) { didStop_ = std::move(f); }

    // Keys no property declares are kept ("instanceDelay", "instanceOrder" …).
    ns::Value valueForUndefinedKey(const QString& key) const override;
    void setValueForUndefinedKey(const ns::Value& value, const QString& key) override;
    const ns::Dictionary& extraValues() const { return extras_; }

    std::shared_ptr<ns::Object> copy() const override;
    std::shared_ptr<Animation> copyAnimation() const { return std::static_pointer_cast<Animation>(copy()); }

    // ---- Evaluation ----
    // Applies the animation to `target` at `parentTime` (the layer's local time, or the
    // group's time for a member; members are never removed on completion).
    void applyAt(Layer& target, double parentTime, bool asGroupMember = false) const;
    // The time in the animation's simple duration at `parentTime`, and whether it applies.
    TimingState timingAt(double parentTime) const;
    // Whether the active span (without fill) is over at `parentTime`.
    bool hasEndedAt(double parentTime) const;
    // Tells the delegate, the closure and the stop hooks (once).
    void notifyDidStop(bool finished);
    // Work run once when the animation stops (transaction completion blocks).
    void addStopHook(std::function<void()> hook) { stopHooks_.push_back(std::move(hook)); }
    bool hasStopped() const { return stopNotified_; }
    void notifyDidStart();

protected:
    // Copies this class's state from `other` (each subclass extends).
    virtual void copyStateFrom(const Animation& other);
    // Applies at `time` within the simple duration (0 … duration), iteration counted from 0.
    virtual void applyAtSimpleTime(Layer& target, double time, double iteration) const;
    // Called by setters whose change invalidates prepared evaluation data.
    void invalidatePrepared() { preparedFor_.store(nullptr, std::memory_order_release); }
    // Evaluation data is prepared lazily on first use; export renders frames on several
    // threads at once, so the first preparation is guarded and published atomically.
    mutable std::atomic<const void*> preparedFor_{nullptr};
    mutable std::mutex prepareMutex_;

private:
    MediaTiming timing_;
    bool removedOnCompletion_ = true;
    TimingFunctionRef timingFunction_;
    std::shared_ptr<AnimationDelegate> delegate_;
    std::function<void(Animation&, bool)> didStop_;
    ns::Dictionary extras_;
    bool startNotified_ = false;
    bool stopNotified_ = false;
    std::vector<std::function<void()>> stopHooks_;
};

} // namespace ca
