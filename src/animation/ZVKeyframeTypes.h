#pragma once
// The vocabularies the whole animation model shares: how a keyframe attribute animates
// (basic, keyframe, single keytime), what kind of value a key path carries, the timing codes
// of an attribute and of each segment between two keytimes with their titles, and the named
// easing curves offered on top of them. The timeline editor, the inspectors, the preview, the
// archive and the code generator all read these tables; nothing else defines them.
#include "platform/ca/MediaTimingFunction.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// How an attribute animates its key path.
enum ZVKeyframeAnimationType : std::int32_t {
    ZVKeyframeAnimationTypeBasic = 0,    // from, to and by slots
    ZVKeyframeAnimationTypeKeyframe = 1, // one value per keytime (the default)
    ZVKeyframeAnimationTypeSingle = 2,   // one keytime at the end
};

// The kind of value a key path carries; decides how values are edited, flipped, archived and
// animated.
enum ZVKeyframeValueType : std::int32_t {
    ZVKeyframeValueTypeOther = 0,
    ZVKeyframeValueTypePoint = 1,
    ZVKeyframeValueTypeColor = 2,
    ZVKeyframeValueTypeGradient = 3,
    ZVKeyframeValueTypeNumber = 4,
    ZVKeyframeValueTypeFraction = 5,
    ZVKeyframeValueTypeBool = 6,
    ZVKeyframeValueTypePath = 7,
    ZVKeyframeValueTypeInteger = 8,
    ZVKeyframeValueTypeTransform = 9,
    ZVKeyframeValueTypeShadow = 10,
    ZVKeyframeValueTypeLineDash = 11,
    ZVKeyframeValueTypeRect = 13,
    ZVKeyframeValueTypeGradientLocations = 15,
    ZVKeyframeValueTypeGradientColors = 16,
    ZVKeyframeValueTypeGroup = 17,
};

// Timing of an attribute, and of each segment of a keyframe attribute.
enum ZVTimingFunctionType : std::int32_t {
    ZVTimingFunctionDefault = 0,
    ZVTimingFunctionLinear = 1,
    ZVTimingFunctionEaseIn = 2,
    ZVTimingFunctionEaseOut = 3,
    ZVTimingFunctionEaseInEaseOut = 4,
    ZVTimingFunctionCustom = 5,   // the attribute's two control points
    ZVTimingFunctionKeyframe = 6, // each segment its own function
};

// Where the last chosen timing title came from.
enum ZVTimingFunctionSource : std::int32_t {
    ZVTimingFunctionSourceStandard = 0, // a title of the table above
    ZVTimingFunctionSourceEasing = 1,   // a named easing curve
};

// Operations that have no time or coordinate to give answer this (2^63); the timeline
// editor and the inspectors show it as "no value".
inline constexpr double kZVNoTimeValue = 9223372036854775808.0;

// Two keytimes closer than this (seconds) are the same keytime.
inline constexpr double kZVSameKeytimeTolerance = 0.00001;
// The shortest span an attribute keeps when one of its ends is moved or read (seconds).
inline constexpr double kZVMinimumAttributeDuration = 0.1;

namespace zvkeyframe {

// ---- Keytimes ----
// At least two keytimes, finite, running strictly upwards from exactly 0 to exactly 1.
bool isSoundKeytimes(const std::vector<double>& keytimes);
// `count` keytimes (two at least) spread evenly from 0 to 1.
std::vector<double> evenlySpacedKeytimes(std::size_t count);

// ---- Value types ----
// The value type of a key path by the shared table (key paths compared whole and
// case-sensitively); 0 when no list names it.
ZVKeyframeValueType valueTypeForKeypath(const QString& keypath);

// ---- Timing codes ----
// "Default", "Linear", "Ease In", "Ease Out", "Ease In Ease Out", "Custom", "Keyframe" for
// codes 0…6; a null string (no title) for any other code.
QString nameForTimingFunction(std::int32_t code);
// The code of one of those seven titles; -1 for any other title.
std::int32_t timingFunctionForName(const QString& title);
// The live-layer function of codes 0…4 (the five named functions); null for others (the
// custom code needs the attribute's control points, Keyframe has none).
ca::TimingFunctionRef namedTimingFunction(std::int32_t code);
ca::TimingFunctionRef linearTimingFunction();
// Titles of codes 0…5 in order, "Keyframe" never offered.
QStringList standardTimingTitles();
// The four titles a view layer's attribute may use: codes 1…4.
QStringList viewTimingTitles();

// ---- Named easing curves ----
// The 27 easing titles, in list order.
const QStringList& torvikEasingList();
// The curve code of an easing title; NotFound for any other title.
std::int64_t torvikEasingFunctionForTitle(const QString& title);

} // namespace zvkeyframe
