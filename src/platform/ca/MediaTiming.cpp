/*
 * Maps a parent's time to a phase, an iteration number and a time within that iteration. The time
 * is first clamped to the active span, then split into cycles, where an autoreversing cycle lasts
 * twice the simple duration.
 */
#include "platform/ca/MediaTiming.h"

#include <algorithm>
#include <cmath>

namespace ca {

bool fillsBackwards(const QString& fillMode) { return fillMode == kFillModeBackwards || fillMode == kFillModeBoth; }
bool fillsForwards(const QString& fillMode) { return fillMode == kFillModeForwards || fillMode == kFillModeBoth; }

double MediaTiming::activeDuration(double d) const {
    const double cycle = autoreverses ? 2 * d : d;
    if (repeatDuration > 0)
        return repeatDuration;
    if (repeatCount > 0)
        return std::isinf(repeatCount) ? std::numeric_limits<double>::infinity() : repeatCount * cycle;
    return cycle;
}

TimingState evaluateTiming(const MediaTiming& timing, double d, double parentTime) {
    TimingState st;
    const double active = timing.activeDuration(d);
    const double cycle = timing.autoreverses ? 2 * d : d;
    double t = timing.activeTime(parentTime);
    if (!std::isfinite(t))
        t = 0;
    if (t < 0) {
        st.phase = TimingPhase::Before;
        st.applies = fillsBackwards(timing.fillMode);
        t = 0;
    } else if (t >= active) {
        st.phase = TimingPhase::After;
        st.ended = true;
        st.applies = fillsForwards(timing.fillMode);
        t = active;
    }
    // Avoids dividing by zero below and leaves d positive, as std::clamp needs its bounds in
    // order.
    if (cycle <= 0)
        return st;
    double iteration = std::floor(t / cycle);
    double within = t - iteration * cycle;
    // The end of the active span shows the end of the last cycle, not the start of the next.
    if (st.phase == TimingPhase::After && within == 0 && t > 0) {
        // With d = 2, repeatCount 3 and t = 6, iteration 3 and within 0 become 2 and 2.
        iteration -= 1;
        within = cycle;
    }
    if (timing.autoreverses) {
        st.iteration = iteration;
        // The second half runs back: d = 2 and within = 3 give 1.
        within = within > d ? 2 * d - within : within;
    } else {
        st.iteration = iteration;
    }
    st.iterationTime = std::clamp(within, 0.0, d);
    return st;
}

} // namespace ca
