#pragma once
// Media timing shared by layers and animations: how a parent's time maps to an object's own
// time through begin time, speed, time offset, repeats, autoreverse and fill.
#include <QString>

#include <limits>

namespace ca {

inline const QString kFillModeRemoved = QStringLiteral("removed");
inline const QString kFillModeForwards = QStringLiteral("forwards");
inline const QString kFillModeBackwards = QStringLiteral("backwards");
inline const QString kFillModeBoth = QStringLiteral("both");

inline constexpr double kHugeRepeat = std::numeric_limits<double>::infinity();

struct MediaTiming {
    double beginTime = 0;
    double duration = 0;
    double speed = 1;
    double timeOffset = 0;
    double repeatCount = 0;     // fractional counts allowed; infinity repeats forever
    double repeatDuration = 0;
    bool autoreverses = false;
    QString fillMode = kFillModeRemoved;
    friend bool operator==(const MediaTiming&, const MediaTiming&) = default;

    // (parentTime − beginTime) × speed + timeOffset.
    double activeTime(double parentTime) const { return (parentTime - beginTime) * speed + timeOffset; }
    // Length of the active span in the object's own time: repeatDuration, else repeatCount ×
    // one cycle (one cycle when the count is 0); infinity for endless repeats.
    double activeDuration(double simpleDuration) const;
};

enum class TimingPhase { Before, Active, After };

struct TimingState {
    TimingPhase phase = TimingPhase::Active;
    bool applies = true;      // false outside the active span without a fill that covers it
    double iterationTime = 0; // 0 … simple duration within the current iteration, reversed when autoreversing
    double iteration = 0;     // completed iterations (for cumulative animations)
    bool ended = false;       // past the active span
};

// Evaluates timing at `parentTime` with simple duration `d` (> 0).
TimingState evaluateTiming(const MediaTiming& timing, double d, double parentTime);

// Parses a fill mode name into whether it fills before / after the active span.
bool fillsBackwards(const QString& fillMode);
bool fillsForwards(const QString& fillMode);

} // namespace ca
