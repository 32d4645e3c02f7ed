/*
 * Answers questions about keyframe data from fixed tables: what kind of value a key path holds,
 * which title belongs to a timing code, and which code belongs to an easing title. It also tests
 * and builds lists of keytimes given as fractions from 0 to 1. The functions are independent of
 * each other and need no set-up call. The tables never change after they are built, and an unknown
 * input gets a fallback value instead of an error.
 */
#include "animation/ZVKeyframeTypes.h"

#include "platform/ns/Value.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace zvkeyframe {

namespace {

struct KeypathList {
    ZVKeyframeValueType type;
    QStringList keypaths;
};

// Tested in this order; the first list that names the key path decides.
const std::vector<KeypathList>& valueTypeLists() {
    // Built on the first call and kept, so the reference handed out stays valid and later lookups
    // build no strings.
    static const std::vector<KeypathList> lists = {
        {ZVKeyframeValueTypePoint,
         {"anchorPoint", "position", "shadowOffset", "emitterPosition", "center", "Parent Position", "Mask Position"}},
        {ZVKeyframeValueTypeNumber,
         {"cornerRadius", "lineWidth", "borderWidth", "shadowRadius", "zPosition", "miterLimit", "instanceDelay",
          "instanceRedOffset", "instanceGreenOffset", "instanceBlueOffset", "instanceAlphaOffset", "lineDashPhase",
          "birthRate", "lifetime", "lifetimeRange", "emitterZPosition", "emitterDepth", "velocity", "velocityRange",
          "scale", "scaleRange", "scaleSpeed", "spin", "spinRange", "emissionLatitude", "emissionLongitude",
          "emissionRange", "xAcceleration", "yAcceleration", "zAcceleration", "redSpeed", "greenSpeed", "blueSpeed",
          "alphaSpeed",
          // The layer's blur entries are background filters; the older filter spelling stays
          // listed for documents that still carry it.
          "backgroundFilters.filter.inputRadius", "backgroundFilters.filter.inputAmount",
          "filters.filter.inputRadius", "filters.filter.inputAmount"}},
        {ZVKeyframeValueTypeFraction, {"opacity", "alpha", "shadowOpacity", "strokeStart", "strokeEnd"}},
        {ZVKeyframeValueTypeRect, {"frame", "bounds"}},
        {ZVKeyframeValueTypeColor,
         {"fillColor", "strokeColor", "foregroundColor", "backgroundColor", "borderColor", "shadowColor",
          "instanceColor"}},
        {ZVKeyframeValueTypeGradient, {"gradient"}},
        {ZVKeyframeValueTypeBool, {"hidden"}},
        {ZVKeyframeValueTypePath, {"path", "shadowPath", "mask", "maskPath"}},
        {ZVKeyframeValueTypeInteger, {"fontSize", "instanceCount"}},
        {ZVKeyframeValueTypeTransform, {"instanceTransform", "transform", "Parent Transform", "Mask Transform"}},
        {ZVKeyframeValueTypeShadow, {"shadow"}},
        {ZVKeyframeValueTypeLineDash, {"lineDashPattern"}},
    };
    return lists;
}

// The position of a title is its timing code, so inserting or reordering entries changes what
// every existing code means.
const std::array<const char*, 7> kTimingTitles = {"Default", "Linear", "Ease In", "Ease Out", "Ease In Ease Out",
                                                  "Custom", "Keyframe"};

} // namespace

bool isSoundKeytimes(const std::vector<double>& k) {
    // The size test must come first, because front() and back() may not be called on an empty
    // vector. Both ends are compared exactly: a list ending in 0.9999 is refused.
    if (k.size() < 2 || k.front() != 0.0 || k.back() != 1.0)
        return false;
    // Times must rise strictly. {0, 0.5, 0.5, 1} fails at i = 2, because 0.5 is not greater than
    // 0.5.
    for (std::size_t i = 1; i < k.size(); ++i)
        if (!std::isfinite(k[i]) || !(k[i] > k[i - 1]))
            return false;
    return true;
}

std::vector<double> evenlySpacedKeytimes(std::size_t count) {
    // With 0 or 1 the divisor count - 1 would wrap around or be zero, so both give {0, 1}. A count
    // of 5 gives 0, 0.25, 0.5, 0.75, 1.
    count = std::max<std::size_t>(count, 2);
    std::vector<double> k(count);
    for (std::size_t i = 0; i < count; ++i)
        k[i] = double(i) / double(count - 1);
    // Set outright because isSoundKeytimes accepts only exactly 1.0 at the end.
    k.back() = 1.0;
    return k;
}

// Matches the whole key path, case included: "shadow" and "shadowOffset" get different types, and
// a path such as "position.x" falls through to ZVKeyframeValueTypeOther.
ZVKeyframeValueType valueTypeForKeypath(const QString& keypath) {
    for (const KeypathList& list : valueTypeLists())
        if (list.keypaths.contains(keypath))
            return list.type;
    return ZVKeyframeValueTypeOther;
}

// Codes outside 0 to 6 give a null string. The negative test has to precede the cast to an
// unsigned index.
QString nameForTimingFunction(std::int32_t code) {
    if (code < 0 || code >= std::int32_t(kTimingTitles.size()))
        return {};
    return QString::fromLatin1(kTimingTitles[std::size_t(code)]);
}

// Inverse of nameForTimingFunction. It needs an exact match, so "Ease In" gives 2 and is not
// confused with "Ease In Ease Out", which gives 4. Unknown titles give -1.
std::int32_t timingFunctionForName(const QString& title) {
    for (std::size_t i = 0; i < kTimingTitles.size(); ++i)
        if (title == QLatin1String(kTimingTitles[i]))
            return std::int32_t(i);
    return -1;
}

// ZVTimingFunctionCustom and other codes without a case return null, so callers must be ready for
// no curve.
ca::TimingFunctionRef namedTimingFunction(std::int32_t code) {
    switch (code) {
    case ZVTimingFunctionDefault: return ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionDefault);
    case ZVTimingFunctionLinear: return ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionLinear);
    case ZVTimingFunctionEaseIn: return ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionEaseIn);
    case ZVTimingFunctionEaseOut: return ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionEaseOut);
    case ZVTimingFunctionEaseInEaseOut:
        return ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionEaseInEaseOut);
    default: return nullptr;
    }
}

ca::TimingFunctionRef linearTimingFunction() { return namedTimingFunction(ZVTimingFunctionLinear); }

QStringList standardTimingTitles() {
    QStringList titles;
    // Counting through the enum relies on its values being consecutive and in the order of
    // kTimingTitles.
    for (std::int32_t code = ZVTimingFunctionDefault; code <= ZVTimingFunctionCustom; ++code)
        titles << nameForTimingFunction(code);
    return titles;
}

QStringList viewTimingTitles() {
    QStringList titles;
    // This list starts at the linear title, so a row number in it is not a timing code;
    // timingFunctionForName turns a title back into its code.
    for (std::int32_t code = ZVTimingFunctionLinear; code <= ZVTimingFunctionEaseInEaseOut; ++code)
        titles << nameForTimingFunction(code);
    return titles;
}

namespace {

// Title → curve code of the easing equations, in list order.
const std::vector<std::pair<QString, std::int64_t>>& easingTable() {
    // Codes jump from 3 to 7, so a code can't be worked out from the row: "Ease In Quartic" is the
    // fourth entry but has code 7.
    static const std::vector<std::pair<QString, std::int64_t>> table = {
        {"Ease In Quad", 1},         {"Ease Out Quad", 2},         {"Ease In Out Quad", 3},
        {"Ease In Quartic", 7},      {"Ease Out Quartic", 8},      {"Ease In Out Quartic", 9},
        {"Ease In Quintic", 10},     {"Ease Out Quintic", 11},     {"Ease In Out Quintic", 12},
        {"Ease In Sine", 13},        {"Ease Out Sine", 14},        {"Ease In Out Sine", 15},
        {"Ease In Exponential", 16}, {"Ease Out Exponential", 17}, {"Ease In Out Exponential", 18},
        {"Ease In Circular", 19},    {"Ease Out Circular", 20},    {"Ease In Out Circular", 21},
        {"Ease In Elastic", 22},     {"Ease Out Elastic", 23},     {"Ease In Out Elastic", 24},
        {"Ease In Back", 25},        {"Ease Out Back", 26},        {"Ease In Out Back", 27},
        {"Ease In Bounce", 28},      {"Ease Out Bounce", 29},      {"Ease In Out Bounce", 30},
    };
    return table;
}

} // namespace

const QStringList& torvikEasingList() {
    static const QStringList titles = [] {
        QStringList list;
        for (const auto& [title, code] : easingTable())
            list << title;
        return list;
    }();
    return titles;
}

// These codes are a separate numbering from the timing codes: 1 is "Ease In Quad" here but
// "Linear" in kTimingTitles. Failure differs too, being ns::NotFound rather than -1.
std::int64_t torvikEasingFunctionForTitle(const QString& title) {
    for (const auto& [t, code] : easingTable())
        if (t == title)
            return code;
    return ns::NotFound;
}

} // namespace zvkeyframe
