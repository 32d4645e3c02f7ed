// A keyframe attribute read from a document is outside input: arrays that disagree in length,
// keytimes that run backwards or leave 0…1, numbers that are not finite, values of the wrong
// kind, indexes and options out of range. Each is repaired to the nearest sound attribute
// here, so that nothing downstream (the preview, the code, the timeline) ever meets them.
#include "animation/ZVKeyFrameAttribute.h"

#include "foundation/IdentifierSanitizer.h"
#include "layers/ZV3DTransform.h"
#include "layers/ZVGradientHolder.h"
#include "layers/ZVLiveValues.h"
#include "layers/ZVShadowHolder.h"

#include <cmath>

namespace {

// Both ends are included. A value outside goes to the fallback, not to the nearest end: 7 in the
// range 0 to 4 with fallback 0 gives 0, not 4. A NaN fails both comparisons and gets the fallback
// too.
template <class T>
T withinOr(T value, T low, T high, T fallback) {
    return value >= low && value <= high ? value : fallback;
}

} // namespace

// Empty, null and non-finite values are refused first, whatever the type. The point case reads
// positionType_, so that option has to be repaired before values are tested.
bool ZVKeyFrameAttribute::valueFitsType(const ns::Value& v, std::int32_t type) const {
    if (v.isNilOrNull() || !zv::hasFiniteNumbers(v))
        return false;
    switch (type) {
    case ZVKeyframeValueTypePoint:
        // A motion path's values name the layer whose path is followed.
        return v.kind() == ns::ValueKind::Point || (positionType_ == 1 && v.kind() == ns::ValueKind::String);
    case ZVKeyframeValueTypeColor: return v.kind() == ns::ValueKind::Color;
    case ZVKeyframeValueTypeGradient: return v.toObjectOf<ZVGradientHolder>() != nullptr;
    case ZVKeyframeValueTypeNumber:
    case ZVKeyframeValueTypeFraction:
    case ZVKeyframeValueTypeBool:
    case ZVKeyframeValueTypeInteger: return v.isNumber();
    case ZVKeyframeValueTypePath: return v.kind() == ns::ValueKind::String || v.kind() == ns::ValueKind::Path;
    case ZVKeyframeValueTypeTransform: return v.toObjectOf<ZV3DTransform>() != nullptr;
    case ZVKeyframeValueTypeShadow: return v.toObjectOf<ZVShadowHolder>() != nullptr;
    // Each dash entry must be a number. An empty array passes.
    case ZVKeyframeValueTypeLineDash: {
        if (v.kind() != ns::ValueKind::Array)
            return false;
        for (const ns::Value& e : v.toArray())
            if (!e.isNumber())
                return false;
        return true;
    }
    case ZVKeyframeValueTypeRect: return v.kind() == ns::ValueKind::Rect;
    // A type not listed here takes any value that passed the first test.
    default: return true;
    }
}

// Repairs in an order where later steps lean on earlier ones: times, options, values, keytimes,
// the arrays per segment, then the indexes that must lie within the keytimes. It mends what it
// finds and does not reject, so it returns true.
bool ZVKeyFrameAttribute::repairDecodedState(ns::Error* error) {
    // Times that are not finite (noted by the unarchiver): the start becomes 0, the end the
    // shortest duration after the start, so the attribute and its values are kept.
    if (!std::isfinite(fromTime_))
        fromTime_ = 0;
    if (!std::isfinite(toTime_))
        toTime_ = fromTime_ + kZVMinimumAttributeDuration;
    // Moves the whole span to start at 0 and keeps its length: -2 to 3 becomes 0 to 5. The end is
    // changed first, while the start still holds the negative amount.
    if (fromTime_ < 0) {
        toTime_ -= fromTime_;
        fromTime_ = 0;
    }
    // Also catches an end that lies before the start, since the difference is then negative.
    if (toTime_ - fromTime_ < kZVMinimumAttributeDuration)
        toTime_ = fromTime_ + kZVMinimumAttributeDuration;

    // Options within their ranges.
    if (!std::isfinite(repeatCount_) || repeatCount_ < 0)
        repeatCount_ = 0;
    // The finite test is needed as well, because a NaN is not less than 0 and would pass the
    // second test.
    if (!std::isfinite(instanceDelay_) || instanceDelay_ < 0)
        instanceDelay_ = 0;
    // An unknown animation type becomes a keyframe animation, and an unknown timing code below
    // becomes linear. The type is settled here because the keytime, segment and index repairs
    // branch on it.
    animationType_ = withinOr<std::int32_t>(animationType_, ZVKeyframeAnimationTypeBasic, ZVKeyframeAnimationTypeSingle,
                                            ZVKeyframeAnimationTypeKeyframe);
    timingFunction_ = withinOr<std::int32_t>(timingFunction_, ZVTimingFunctionDefault, ZVTimingFunctionKeyframe,
                                             ZVTimingFunctionLinear);
    positionType_ = withinOr<std::int64_t>(positionType_, 0, 1, 0);
    pathRotationMode_ = withinOr<std::int64_t>(pathRotationMode_, 0, 2, 0);
    pathCalculationMode_ = withinOr<std::int64_t>(pathCalculationMode_, 0, 4, 0);
    fillMode_ = withinOr<std::int64_t>(fillMode_, 0, 2, 0);
    if (instanceOrderType_ < 0)
        instanceOrderType_ = 0;
    auto finitePoint = [](cg::Point p) { return std::isfinite(p.x) && std::isfinite(p.y); };
    // One bad coordinate replaces both points, so the curve is never half stored and half default.
    if (!finitePoint(firstTimingFunctionPoint_) || !finitePoint(secondTimingFunctionPoint_)) {
        firstTimingFunctionPoint_ = {0.25, 0.1};
        secondTimingFunctionPoint_ = {0.25, 1.0};
    }

    // Names reach generated code.
    if (!name_.isEmpty())
        name_ = sanitizedIdentifier(name_, QStringLiteral("anim"));
    if (!positionPathOwnerName_.isEmpty())
        positionPathOwnerName_ = sanitizedIdentifier(positionPathOwnerName_, QStringLiteral("layer"));

    // Values of the attribute's kind, with finite numbers.
    keyframeValueType_ = 0;
    // Asked once, before anything is removed, so the slots and the values are all judged by the
    // same type even as the list shrinks.
    const std::int32_t type = keyframeValueType();
    for (ns::Value* slot : {&fromValue_, &toValue_, &byValue_})
        if (!slot->isNil() && !valueFitsType(*slot, type))
            *slot = ns::Value();
    // Dropping a value can leave fewer values than keytimes. The keytime repair below evens that
    // out.
    ns::Array kept;
    for (const ns::Value& v : values_)
        if (valueFitsType(v, type))
            kept.push_back(v);
    values_ = std::move(kept);
    keyframeValueType_ = 0; // worked out again once the values are known

    // Keytimes: strictly increasing from 0 to 1, one per value of a keyframe attribute.
    if (animationType_ == ZVKeyframeAnimationTypeKeyframe) {
        // A keyframe animation needs a start and an end, so a lone value is doubled. The second is
        // made by copyKeytimeValue() and is not the same entry pushed twice.
        if (values_.size() == 1)
            values_.push_back(copyKeytimeValue(values_.front()));
        // Sound keytimes win over surplus values: 5 values with 3 keytimes are cut to 3. With
        // fewer values than keytimes, or unsound keytimes, the times are spread anew: 3 values get
        // 0, 0.5 and 1. With no values left, sound keytimes stay as they are.
        const bool sound = zvkeyframe::isSoundKeytimes(keytimes_);
        if (sound && values_.size() > keytimes_.size())
            values_.resize(keytimes_.size());
        else if (values_.size() >= 2 && (!sound || keytimes_.size() != values_.size()))
            keytimes_ = zvkeyframe::evenlySpacedKeytimes(values_.size());
        else if (!sound)
            keytimes_ = zvkeyframe::evenlySpacedKeytimes(keytimes_.size());
    } else if (!zvkeyframe::isSoundKeytimes(keytimes_)) {
        keytimes_ = zvkeyframe::evenlySpacedKeytimes(keytimes_.size());
    }
    indexNumbers_.reset();

    // Segment arrays: one code (0…6) and one curve per segment, or made afresh on first use.
    if (animationType_ == ZVKeyframeAnimationTypeKeyframe) {
        // There is one segment between each pair of neighbouring keytimes, so 4 keytimes make 3
        // segments. This has to follow the keytime repair, which can change the count.
        const std::size_t segments = std::size_t(keytimeCount() - 1);
        if (keyframeTimingFunctions_) {
            bool codesSound = keyframeTimingFunctions_->size() == segments;
            for (std::int32_t c : *keyframeTimingFunctions_)
                codesSound = codesSound && c >= ZVTimingFunctionDefault && c <= ZVTimingFunctionKeyframe;
            // One bad code, or a wrong count, discards the whole list. The curves go with it, as
            // they are kept only alongside their codes.
            if (!codesSound) {
                keyframeTimingFunctions_.reset();
                keyframeRealTimingFunctions_.reset();
            }
        }
        if (keyframeRealTimingFunctions_) {
            bool curvesSound = keyframeTimingFunctions_ && keyframeRealTimingFunctions_->size() == segments;
            for (const ca::TimingFunctionRef& f : *keyframeRealTimingFunctions_) {
                // A missing curve spoils the list and is skipped, so that its control points are
                // not read through a null reference.
                if (!f) {
                    curvesSound = false;
                    continue;
                }
                for (int i = 0; i < 4; ++i)
                    curvesSound = curvesSound && std::isfinite(f->controlPoint(i));
            }
            if (!curvesSound)
                keyframeRealTimingFunctions_.reset();
        }
    } else {
        keyframeTimingFunctions_.reset();
        keyframeRealTimingFunctions_.reset();
    }

    // The three slot flags, and indexes within the keytimes.
    if (enabledValues_.size() != 3)
        enabledValues_.clear();
    // Whatever kind of value was stored, each flag becomes a plain boolean.
    for (ns::Value& f : enabledValues_)
        f = ns::Value(f.toBool());
    // A basic attribute is indexed by its three slots, from, to and by, as 0 to 2. The others are
    // indexed by keytime, so 4 keytimes allow 0 to 3.
    const std::int64_t highest = animationType_ == ZVKeyframeAnimationTypeBasic ? 2 : keytimeCount() - 1;
    // NotFound is let through as no selection. The second index has no such exception and ends up
    // as a real index.
    if (selectedKeytimeIndex_ != ns::NotFound && (selectedKeytimeIndex_ < 0 || selectedKeytimeIndex_ > highest))
        selectedKeytimeIndex_ = 0;
    if (alwaysValueSelectedKeytimeIndex_ < 0 || alwaysValueSelectedKeytimeIndex_ > highest)
        alwaysValueSelectedKeytimeIndex_ = 0;
    return true;
}

// Copies the decoded fields in raw, repairs them, and only then sets up the observer and the
// selection, so those two work on repaired arrays. It returns false only if the repair does.
bool ZVKeyFrameAttribute::applyDecodedFields(const ZVKeyframeArchiveFields& f, ns::Error* error) {
    // Stops at the first entry that is not a number and may leave the output partly filled. The
    // caller clears it on failure.
    auto numbers = [](const ns::Array& a, std::vector<double>* out) {
        out->clear();
        for (const ns::Value& v : a) {
            if (!v.isNumber())
                return false;
            out->push_back(v.toDouble());
        }
        return true;
    };

    readFromArchive_ = true;
    uniqueIdentifier_ = f.uniqueIdentifier;
    // Clamped before narrowing to 32 bits. Otherwise a stored 4294967296 would wrap to 0 and pass
    // for a valid code.
    animationType_ = std::int32_t(std::clamp<std::int64_t>(f.animationType, -1, 3));
    // The valid codes are 0 to 6, so -1 and 7 keep a bad number just outside the range, where the
    // repair replaces it.
    timingFunction_ = std::int32_t(std::clamp<std::int64_t>(f.timingFunction, -1, 7));
    name_ = f.name;
    keypath_ = f.keypath;
    positionType_ = f.positionType;
    positionPathOwnerName_ = f.positionPathOwnerName;
    pathType_ = f.pathType;
    repeatCountIsInfinity_ = f.repeatCountIsInfinity;
    instanceOrderType_ = f.instanceOrderType;
    instanceDelay_ = f.instanceDelay;
    fillMode_ = f.fillMode;
    fromTime_ = f.fromTime;
    toTime_ = f.toTime;
    fromValue_ = f.fromValue;
    toValue_ = f.toValue;
    byValue_ = f.byValue;
    positionPathUniqueId_ = f.positionPathUniqueId;
    pathRotationMode_ = f.pathRotationMode;
    pathCalculationMode_ = f.pathCalculationMode;
    reversePath_ = f.reversePath;
    transformType_ = f.transformType;
    repeatCount_ = f.repeatCount;
    autoReverse_ = f.autoReverse;
    firstTimingFunctionPoint_ = f.firstTimingFunctionPoint;
    secondTimingFunctionPoint_ = f.secondTimingFunctionPoint;
    selectedKeytimeIndex_ = 0;
    alwaysValueSelectedKeytimeIndex_ = 0;
    values_ = f.values.value_or(ns::Array{});
    // If the first two values are one shared object, changing one would change the other, so the
    // first is replaced by a copy.
    if (values_.size() >= 2 && values_[0].toObject() && values_[0].toObject() == values_[1].toObject())
        values_[0] = copyKeytimeValue(values_[1]);
    if (!f.keytimes || !numbers(*f.keytimes, &keytimes_))
        keytimes_.clear();
    enabledValues_ = f.enabledValues.value_or(ns::Array{});
    keyframeTimingFunctions_.reset();
    keyframeRealTimingFunctions_.reset();
    if (f.keyframeTimingFunctions) {
        std::vector<std::int32_t> codes;
        bool ok = true;
        // One entry that is not a finite number rejects the whole list, since leaving out a single
        // code would shift the later ones to the wrong segments.
        for (const ns::Value& v : *f.keyframeTimingFunctions) {
            ok = ok && v.isNumber() && std::isfinite(v.toDouble());
            codes.push_back(std::int32_t(std::clamp<std::int64_t>(v.toInteger(), -1, 7)));
        }
        if (ok)
            keyframeTimingFunctions_ = codes;
    }
    // Curves are taken up only when the codes were accepted. An entry of another class becomes a
    // null reference, which makes the repair drop the list.
    if (f.keyframeRealTimingFunctions && keyframeTimingFunctions_) {
        std::vector<ca::TimingFunctionRef> curves;
        for (const ns::Value& v : *f.keyframeRealTimingFunctions)
            curves.push_back(v.toObjectOf<ca::MediaTimingFunction>());
        keyframeRealTimingFunctions_ = curves;
    }

    if (!repairDecodedState(error))
        return false;
    const std::int64_t selected = f.selectedKeytimeIndex;
    setupObserver();
    // The stored selection is checked here, once the keytime count is final: index 5 with 4
    // keytimes falls back to 0. It goes through the setter, after setupObserver(), and not
    // straight into the field.
    setSelectedKeytimeIndex(selected >= 0 && selected <= (animationType_ == ZVKeyframeAnimationTypeBasic ? 2 : keytimeCount() - 1)
                                ? selected
                                : 0);
    updateKeytimeValues();
    return true;
}
