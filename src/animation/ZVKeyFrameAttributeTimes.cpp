// The times of a keyframe attribute: its start and end, duration, moving it as a whole, and
// the rules that keep keytimes and times consistent.
#include "animation/ZVKeyFrameAttribute.h"

#include "animation/ZVAnimationDurations.h"
#include "animation/ZVKeyPathTimeline.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/RunLoop.h"

#include <cmath>

namespace {

const QString kUpdateKeytimeValuesSelector = QStringLiteral("updateKeytimeValues");
constexpr double kKeytimeValuesDelay = 0.5;
constexpr double kKeytimeValuesDelayWithDuration = 0.2;

} // namespace

double ZVKeyFrameAttribute::fromTime() const {
    return animationType_ == ZVKeyframeAnimationTypeSingle ? 0.0 : fromTime_;
}

// Each request cancels the one before it, so a run of quick edits leads to a single
// updateKeytimeValues after the last edit, and the newest delay replaces the older one.
void ZVKeyFrameAttribute::scheduleKeytimeValuesUpdate(double delay) {
    ns::RunLoop& loop = zvRunLoop();
    loop.cancelPreviousPerformRequests(this, kUpdateKeytimeValuesSelector, ns::Value());
    loop.perform(self(), kUpdateKeytimeValuesSelector, ns::Value(), delay,
                 [](ZVKeyFrameAttribute& a, const ns::Value&) { a.updateKeytimeValues(); });
}

// What every time edit does after storing: report, refresh the keytime times later, ask for a
// new total, and (unless suspended) announce the duration and re-read the selected time.
void ZVKeyFrameAttribute::timesDidChange(bool rescheduleShort) {
    valueInKeyframeAttributeDidChanged();
    scheduleKeytimeValuesUpdate(kKeytimeValuesDelay);
    if (auto list = std::dynamic_pointer_cast<ZVKeyframeAnimationList>(PMGlobalHelper::sharedInstance().animationController()))
        list->setNeedsUpdateTotalDuration();
    // offsetTime moves the two ends one after the other, and in between the duration is wrong;
    // while suspended, it isn't announced.
    if (durationNotificationSuspended_)
        return;
    willChangeValueForKey(QStringLiteral("duration"));
    didChangeValueForKey(QStringLiteral("duration"));
    updateSelectedKeytimeTime();
    if (rescheduleShort)
        scheduleKeytimeValuesUpdate(kKeytimeValuesDelayWithDuration);
}

void ZVKeyFrameAttribute::setFromTime(double t) {
    // A start before the animation's own start would give the preview a negative begin time.
    if (!std::isfinite(t))
        t = fromTime_;
    // The finite check has to come first: std::max would let a NaN through as its first argument.
    // A start of -1.5 is stored as 0.
    setProperty(fromTime_, std::max(t, 0.0), QStringLiteral("fromTime"));
    timesDidChange(true);
}

void ZVKeyFrameAttribute::setToTime(double t) {
    if (!std::isfinite(t))
        t = toTime_;
    setProperty(toTime_, t, QStringLiteral("toTime"));
    timesDidChange(true);
}

void ZVKeyFrameAttribute::setDuration(double d) {
    auto announcement = announceChange(QStringLiteral("duration"));
    if (!std::isfinite(d))
        return;
    if (auto um = undoManager())
        um->registerUndoSetter(self(), &ZVKeyFrameAttribute::setDuration, duration());
    // The start stays and the end moves: from 1 with d = 3 gives an end at 4.
    setToTime(fromTime() + d);
}

// Moves the animation as a whole through offsetTime, which also registers the undo. With 2 to 5
// and t = 0.5 the offset is -1.5, giving 0.5 to 3.5.
void ZVKeyFrameAttribute::setStartTime(double t) {
    auto announcement = announceChange(QStringLiteral("startTime"));
    if (std::isfinite(t))
        offsetTime(std::max(t, 0.0) - fromTime_);
}

double ZVKeyFrameAttribute::toTimeMax() const {
    auto layer = pathGroup();
    if (layer && layer->layerType() == 6)
        return fromTime() + zvMaxDurationOfEffectAttribute(*this, layer->children().size());
    return toTime();
}

// Records which shares of the full effect length are the duration and the instance delay, for
// setToTimeMax to apply later. Duration 2 and delay 0.5 in a total of 4 give 0.5 and 0.125. A
// total that is zero, negative or not finite keeps the earlier shares.
void ZVKeyFrameAttribute::saveTempFraction() {
    auto layer = pathGroup();
    if (!layer || layer->layerType() != 6)
        return;
    const double total = zvMaxDurationOfEffectAttribute(*this, layer->children().size());
    if (!(total > 0) || !std::isfinite(total))
        return;
    tempDurationFraction_ = duration() / total;
    tempInstanceDelayFraction_ = instanceDelay_ / total;
}

void ZVKeyFrameAttribute::setToTimeMax(double t) {
    auto layer = pathGroup();
    if (!layer || layer->layerType() != 6) {
        setToTime(t);
        return;
    }
    const double d = t - fromTime();
    // The shares come from the last saveTempFraction call, so repeated calls don't add up rounding
    // errors. Start 1, t = 9 and shares 0.5 and 0.125 give a duration of 4 and a delay of 1.
    setToTime(fromTime() + d * tempDurationFraction_);
    setInstanceDelay(d * tempInstanceDelayFraction_);
}

std::vector<double> ZVKeyFrameAttribute::currentKeytimeTimes() const {
    // Computed from the times as they are now, never from the delayed keytimeValues: an edit
    // right after a drag of a bar end must not work from the times before the drag.
    std::vector<double> times;
    const double from = fromTime();
    const double d = duration();
    for (double k : keytimes())
        times.push_back(from + d * double(float(k)));
    return times;
}

// With fix the other keytimes keep their absolute times: 0, 1, 4 with t = 0.5 becomes 0.5, 1, 4.
// Without it only the start moves and the inner keytimes scale with the duration, so the middle
// one lands at 1.375.
void ZVKeyFrameAttribute::setFromTimeFixOtherKeytime(double t, bool fix) {
    if (!fix) {
        setFromTime(t);
        return;
    }
    auto announcement = announceChange(QStringLiteral("fromTime"));
    std::vector<double> times = currentKeytimeTimes();
    if (!std::isfinite(t) || times.size() < 2)
        return;
    t = std::max(t, 0.0);
    // The first keytime can never reach or pass the second.
    if (!(double(float(times[1])) - t > kZVSameKeytimeTolerance))
        return;
    times.front() = t;
    updateKeytimesFromKeytimeValues(times);
}

void ZVKeyFrameAttribute::setToTimeFixOtherKeytime(double t, bool fix) {
    if (!fix) {
        setToTime(t);
        return;
    }
    auto announcement = announceChange(QStringLiteral("toTime"));
    std::vector<double> times = currentKeytimeTimes();
    if (!std::isfinite(t) || times.size() < 2)
        return;
    if (!(t - double(float(times[times.size() - 2])) > kZVSameKeytimeTolerance))
        return;
    times.back() = t;
    updateKeytimesFromKeytimeValues(times);
}

bool ZVKeyFrameAttribute::updateKeytimesFromKeytimeValues(const std::vector<double>& input) {
    if (input.size() < 2)
        return false;
    std::vector<double> times;
    // Rounded first, so the order check below also rejects two times that differ only beyond
    // single precision.
    for (double t : input)
        times.push_back(double(float(t)));
    const double t0 = times.front();
    const double tn = times.back();
    // Equal (or nearly equal) ends would divide by zero; times out of order would give
    // keytimes that run backwards.
    if (!std::isfinite(t0) || !std::isfinite(tn) || t0 < 0 || tn - t0 < kZVMinimumAttributeDuration)
        return false;
    for (std::size_t i = 1; i < times.size(); ++i)
        if (!std::isfinite(times[i]) || !(times[i] > times[i - 1]))
            return false;
    std::vector<double> keytimes(times.size());
    keytimes.front() = 0;
    keytimes.back() = 1;
    // Times 1, 2, 5 give (2 - 1) / (5 - 1) = 0.25. The ends are set to exactly 0 and 1 above
    // instead of being computed.
    for (std::size_t i = 1; i + 1 < times.size(); ++i)
        keytimes[i] = (times[i] - t0) / (tn - t0);
    setKeytimes(keytimes);
    // Written directly, since setFromTime and setToTime would each report and announce a duration
    // while only one end has moved.
    setProperty(fromTime_, t0, QStringLiteral("fromTime"));
    setProperty(toTime_, tn, QStringLiteral("toTime"));
    valueInKeyframeAttributeDidChanged();
    scheduleKeytimeValuesUpdate(kKeytimeValuesDelay);
    if (auto list = std::dynamic_pointer_cast<ZVKeyframeAnimationList>(PMGlobalHelper::sharedInstance().animationController()))
        list->setNeedsUpdateTotalDuration();
    if (!durationNotificationSuspended_) {
        willChangeValueForKey(QStringLiteral("duration"));
        didChangeValueForKey(QStringLiteral("duration"));
        updateSelectedKeytimeTime();
    }
    return true;
}

// An offset that would put the start below 0 is refused, not shortened; validOffsetTime gives the
// offset that fits.
bool ZVKeyFrameAttribute::offsetTime(double d) {
    if (!std::isfinite(d) || fromTime_ + d < 0)
        return false;
    if (auto um = undoManager())
        um->registerUndo(self(), [d](ZVKeyFrameAttribute& a) { a.offsetTime(-d); });
    _setDisableUpdateDuration();
    // From 1 to 3 with d = 2 the end goes to 5 first, a passing duration of 4, then the start to
    // 3; the duration update is off until the second write.
    setToTime(toTime_ + d);
    _setEnableUpdateDuration();
    setFromTime(fromTime_ + d);
    return true;
}

double ZVKeyFrameAttribute::validOffsetTime(double d) const {
    if (d >= 0 || fromTime_ + d > 0)
        return d;
    // With a start of 2, d = -3 is cut to -2. A remainder under 0.01 becomes 0, so tiny moves are
    // dropped.
    const double r = fromTime_ < 0 ? 0.0 : -fromTime_;
    return std::abs(r) < 0.01 ? 0.0 : r;
}

void ZVKeyFrameAttribute::updateKeytimeValues() {
    std::vector<double> times;
    const double from = fromTime();
    const double d = duration();
    for (double k : presentationKeytimes())
        times.push_back(from + d * double(float(k)));
    willChangeValueForKey(QStringLiteral("keytimeValues"));
    keytimeValues_ = std::move(times);
    didChangeValueForKey(QStringLiteral("keytimeValues"));
}
