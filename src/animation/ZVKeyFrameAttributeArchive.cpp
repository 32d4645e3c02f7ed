// The keyed archive of a keyframe attribute, written inside its timeline's archive into
// documents, pasteboards and copies. Reading gathers the stored fields as they are and hands
// them to applyDecodedFields, which repairs what a damaged or crafted document holds before
// anything plays it.
#include "animation/ZVKeyFrameAttribute.h"

#include "animation/ZVKeyPathTimeline.h"
#include "foundation/PMBindOwnerCoding.h"
#include "layers/ZV3DTransform.h"
#include "layers/ZVGradientHolder.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/RunLoop.h"

#include <cmath>

namespace {

// These strings are the stored format. Encoding and decoding share each constant, so a changed
// spelling would leave that field unfound in documents already written.
const QString kUniqueIdKey = QStringLiteral("ZVKeyframeUniqueId");
const QString kAnimationTypeKey = QStringLiteral("ZVKeyframeAnimationTypeKey");
const QString kSelectedKeytimeKey = QStringLiteral("ZVKeyframeSelectedKeytimeKey");
const QString kTimingFunctionKey = QStringLiteral("ZVKeyframeTimingFunctionKey");
const QString kNameKey = QStringLiteral("ZVKeyframeNameKey");
const QString kKeypathKey = QStringLiteral("ZVKeyframeKeypathKey");
const QString kRepeatCountInfinityKey = QStringLiteral("ZVKeyframeRepeatCountInfinity");
const QString kFillModeKey = QStringLiteral("ZVKeyframeFillMode");
const QString kFromTimeKey = QStringLiteral("ZVKeyframeFromTimeKey");
const QString kToTimeKey = QStringLiteral("ZVKeyframeToTimeKey");
const QString kFromValueKey = QStringLiteral("ZVKeyframeFromValueKey");
const QString kToValueKey = QStringLiteral("ZVKeyframeToValueKey");
const QString kByValueKey = QStringLiteral("ZVKeyframeByValueKey");
const QString kPositionPathOwnerNameKey = QStringLiteral("ZVPositionPathOwnerName");
const QString kPathTypeKey = QStringLiteral("ZVKeyframeZVPathTypeKey");
const QString kInstanceOrderKey = QStringLiteral("ZVInstanceOrderKey");
const QString kInstanceDelayKey = QStringLiteral("ZVInstanceDelayKey");
const QString kTimingFunctionsKey = QStringLiteral("ZVKeyframesTimingFunctionsKey");
const QString kRealTimingFunctionsKey = QStringLiteral("ZVKeyframesRealTimingFunctionsKey");
const QString kValuesKey = QStringLiteral("ZVKeyframeValuesKey");
const QString kPositionPathUniqueIdKey = QStringLiteral("ZVKeyframePositionPathUniqueIdKey");
const QString kRotationModeKey = QStringLiteral("ZVRotationModeKey");
const QString kCalculationModeKey = QStringLiteral("ZVCalculationModeKey");
const QString kReversePathKey = QStringLiteral("ZVReversePathKey");
const QString kKeytimesKey = QStringLiteral("ZVKeyframeKeytimesKey");
const QString kPositionTypeKey = QStringLiteral("ZVKeyframePositionTypeKey");
const QString kTransformTypeKey = QStringLiteral("ZVKeyframeTransformTypeKey");
const QString kRepeatCountKey = QStringLiteral("ZVKeyframeRepeatCountKey");
const QString kAutoReverseKey = QStringLiteral("ZVKeyframeAutoReverseKey");
const QString kEnabledValuesKey = QStringLiteral("ZVKeyframeEnabledValuesKey");
const QString kFirstTimingPointKey = QStringLiteral("ZVKeyframeFirstTFunctPoint");
const QString kSecondTimingPointKey = QStringLiteral("ZVKeyframeSecondTFunctPoint");

// The factory's custom curve, for documents that stored none.
constexpr cg::Point kFactoryFirstPoint{0.25, 0.1};
// Each point falls back separately: a document holding just the first point keeps it and takes
// this one as its second.
constexpr cg::Point kFactorySecondPoint{0.25, 1.0};

// Keeps the order of the list. An empty list becomes an empty array, not a missing one, and
// storedArray tells those two apart on reading.
template <class T>
ns::Array boxedArray(const std::vector<T>& list) {
    ns::Array a;
    for (const T& v : list)
        a.emplace_back(v);
    return a;
}

// A missing key and a stored value that is no array both come back as nullopt, while a stored
// empty array comes back as an array with no elements. Callers therefore need no kind check of
// their own, but they cannot learn which of the two reasons produced the nullopt.
std::optional<ns::Array> storedArray(ns::KeyedUnarchiver& coder, const QString& key) {
    if (!coder.containsValueForKey(key))
        return std::nullopt;
    const ns::Value v = coder.decodeArchivedData(key);
    if (v.kind() != ns::ValueKind::Array)
        return std::nullopt;
    return v.toArray();
}

} // namespace

// The attribute's own fields go first and the binding data second, the same order in which
// initWithCoder reads them back.
void ZVKeyFrameAttribute::encodeWithCoder(ns::KeyedArchiver& coder) const {
    bindEncodeWithCoder(coder);
    pmEncodeBindExtension(coder, bindCopying_, bindingObjects_);
}

// Which keys are written depends on the animation type, value type, position type and timing
// function. Animation type and position type are themselves written in every case, because the
// reader chooses its branches by them.
void ZVKeyFrameAttribute::bindEncodeWithCoder(ns::KeyedArchiver& coder) const {
    const std::int32_t valueType = keyframeValueType();
    coder.encodeObject(ns::Value(uniqueIdentifier()), kUniqueIdKey);
    coder.encodeInteger(animationType_, kAnimationTypeKey);
    coder.encodeInteger(selectedKeytimeIndex_, kSelectedKeytimeKey);
    coder.encodeInteger(timingFunction_, kTimingFunctionKey);
    coder.encodeObject(ns::Value(name()), kNameKey);
    coder.encodeObject(ns::Value(keypath_), kKeypathKey);
    coder.encodeBool(repeatCountIsInfinity_, kRepeatCountInfinityKey);
    coder.encodeInteger(fillMode_, kFillModeKey);
    // The from and to times and the instance delay are narrowed to float, so a double such as 0.1
    // reads back as about 0.1000000015. Code comparing a decoded time with the original must allow
    // for that.
    coder.encodeFloat(float(fromTime_), kFromTimeKey);
    coder.encodeFloat(float(toTime_), kToTimeKey);
    coder.encodeArchivedData(fromValue_, kFromValueKey);
    coder.encodeArchivedData(toValue_, kToValueKey);
    coder.encodeArchivedData(byValue_, kByValueKey);
    coder.encodeObject(ns::Value(positionPathOwnerName_), kPositionPathOwnerNameKey);
    coder.encodeInteger(pathType_, kPathTypeKey);
    coder.encodeInteger(instanceOrderType_, kInstanceOrderKey);
    coder.encodeFloat(float(instanceDelay_), kInstanceDelayKey);
    // bindInitWithCoder makes the same test on the decoded type before it looks for these two
    // lists, so the conditions have to change together.
    if (animationType_ == ZVKeyframeAnimationTypeKeyframe) {
        coder.encodeArchivedData(ns::Value(boxedArray(keyframeTimingFunctions())), kTimingFunctionsKey);
        coder.encodeArchivedData(ns::Value(boxedArray(keyframeRealTimingFunctions())), kRealTimingFunctionsKey);
    }
    // Position type 1 stores a reference to a path by its unique id in place of the values. Colors
    // are the exception: a color attribute writes its values even when its position type is 1, and
    // then none of the four path keys.
    if (valueType == ZVKeyframeValueTypeColor || positionType_ != 1) {
        coder.encodeArchivedData(ns::Value(values_), kValuesKey);
    } else {
        coder.encodeObject(ns::Value(positionPathUniqueId_), kPositionPathUniqueIdKey);
        coder.encodeInteger(pathRotationMode_, kRotationModeKey);
        coder.encodeInteger(pathCalculationMode_, kCalculationModeKey);
        coder.encodeBool(reversePath_, kReversePathKey);
    }
    coder.encodeArchivedData(ns::Value(boxedArray(keytimes_)), kKeytimesKey);
    coder.encodeInteger(positionType_, kPositionTypeKey);
    coder.encodeInteger(transformType_, kTransformTypeKey);
    // The repeat count as it is: 2.5 passes stay 2.5 (older documents hold integers, which
    // read back the same).
    coder.encodeDouble(repeatCount_, kRepeatCountKey);
    coder.encodeBool(autoReverse_, kAutoReverseKey);
    coder.encodeArchivedData(ns::Value(enabledValues()), kEnabledValuesKey);
    // The points are stored for the custom curve alone. An attribute saved with another timing
    // function loses any points it held and reads back with the factory ones.
    if (timingFunction_ == ZVTimingFunctionCustom) {
        coder.encodePoint(firstTimingFunctionPoint_, kFirstTimingPointKey);
        coder.encodePoint(secondTimingFunctionPoint_, kSecondTimingPointKey);
    }
}

// Runs in two stages: bindInitWithCoder fills the fields, then the binding data is read and
// resolved. A false result can come after the first stage has already changed the attribute, so
// the caller should discard the object.
bool ZVKeyFrameAttribute::initWithCoder(ns::KeyedUnarchiver& coder) {
    if (!bindInitWithCoder(coder))
        return false;
    // A decoded attribute is never a bind copy itself; a copy's bindings are bound here.
    const std::optional<ns::Dictionary> bindIdentifiers = pmDecodeBindExtension(coder);
    // An empty optional just means there is nothing to bind, so a failure while reading the
    // binding data has to be asked of the coder. The test comes before the binding members are
    // touched.
    if (coder.hasFailed())
        return false;
    bindCopying_ = false;
    bindingObjects_.clear();
    if (bindIdentifiers)
        pmResolveDecodedBindings(self(), *bindIdentifiers, [](ns::Object& o) {
            // The cast is unchecked, so this callback may be handed nothing but a
            // ZVKeyFrameAttribute.
            static_cast<ZVKeyFrameAttribute&>(o)._recursiveResetUniqueIdentifier();
        });
    return true;
}

// Everything is collected in a local record first, so a failed read returns before any member of
// the attribute has changed.
bool ZVKeyFrameAttribute::bindInitWithCoder(ns::KeyedUnarchiver& coder) {
    ZVKeyframeArchiveFields f;
    f.uniqueIdentifier = coder.decodeString(kUniqueIdKey);
    f.animationType = coder.decodeInteger(kAnimationTypeKey);
    f.selectedKeytimeIndex = coder.decodeInteger(kSelectedKeytimeKey);
    f.timingFunction = coder.decodeInteger(kTimingFunctionKey);
    f.name = coder.decodeString(kNameKey);
    f.keypath = coder.decodeString(kKeypathKey);
    f.positionType = coder.decodeInteger(kPositionTypeKey);
    f.positionPathOwnerName = coder.decodeString(kPositionPathOwnerNameKey);
    f.pathType = coder.decodeInteger(kPathTypeKey);
    f.repeatCountIsInfinity = coder.decodeBool(kRepeatCountInfinityKey);
    f.instanceOrderType = coder.decodeInteger(kInstanceOrderKey);
    f.instanceDelay = double(coder.decodeFloat(kInstanceDelayKey));
    f.fillMode = coder.decodeInteger(kFillModeKey);
    f.fromTime = double(coder.decodeFloat(kFromTimeKey));
    f.toTime = double(coder.decodeFloat(kToTimeKey));
    // This is the type as stored, before applyDecodedFields has seen it. For any other type the
    // timing lists, values and path fields are not read and keep the record's initial state.
    const bool keyframe = f.animationType == ZVKeyframeAnimationTypeKeyframe;
    if (keyframe) {
        f.keyframeTimingFunctions = storedArray(coder, kTimingFunctionsKey);
        f.keyframeRealTimingFunctions = storedArray(coder, kRealTimingFunctionsKey);
    }
    f.fromValue = coder.decodeArchivedData(kFromValueKey);
    f.toValue = coder.decodeArchivedData(kToValueKey);
    f.byValue = coder.decodeArchivedData(kByValueKey);
    if (keyframe) {
        f.values = storedArray(coder, kValuesKey);
        // Both the values and the path fields are looked for here; with position type 1 the values
        // are normally absent and stay nullopt.
        if (f.positionType == 1) {
            f.positionPathUniqueId = coder.decodeString(kPositionPathUniqueIdKey);
            f.pathRotationMode = coder.decodeInteger(kRotationModeKey);
            f.pathCalculationMode = coder.decodeInteger(kCalculationModeKey);
            f.reversePath = coder.decodeBool(kReversePathKey);
        }
    }
    f.keytimes = storedArray(coder, kKeytimesKey);
    f.enabledValues = storedArray(coder, kEnabledValuesKey);
    f.transformType = coder.decodeInteger(kTransformTypeKey);
    f.repeatCount = coder.decodeDouble(kRepeatCountKey); // integers of older documents read the same
    f.autoReverse = coder.decodeBool(kAutoReverseKey);
    // Testing for the key, not the result, keeps a stored point of (0, 0) distinct from no point
    // at all.
    f.firstTimingFunctionPoint =
        coder.containsValueForKey(kFirstTimingPointKey) ? coder.decodePoint(kFirstTimingPointKey) : kFactoryFirstPoint;
    f.secondTimingFunctionPoint =
        coder.containsValueForKey(kSecondTimingPointKey) ? coder.decodePoint(kSecondTimingPointKey) : kFactorySecondPoint;
    // One check covers all the reads above. It must stay ahead of applyDecodedFields, or fields
    // from a failed read would be applied.
    if (coder.hasFailed())
        return false;
    ns::Error error;
    // The rejection is passed on to the coder, so whoever is decoding the enclosing archive sees
    // the reason as well as the false result.
    if (!applyDecodedFields(f, &error)) {
        coder.failWithError(error.code, error.description);
        return false;
    }
    // The holders reach their canvas once the attribute hangs under an attached timeline.
    std::weak_ptr<ZVKeyFrameAttribute> weak = self();
    // The call is put off because the attribute is not yet under its timeline while it is being
    // decoded. The weak pointer keeps the pending call from prolonging the attribute's life; if it
    // is gone by then, nothing happens.
    zvRunLoop().perform(this, QStringLiteral("updateNeededValueAfterDelay"), ns::Value(), 2.0, [weak] {
        if (auto a = weak.lock())
            a->updateNeededValueAfterDelay();
    });
    return true;
}

void ZVKeyFrameAttribute::updateNeededValueAfterDelay() {
    auto layer = pathGroup();
    // Without a path group the canvas is null, and the loop below still runs and hands that null
    // to the holders.
    std::shared_ptr<PMPathViewInterface> canvas = layer ? layer->pathView() : nullptr;
    const std::int32_t type = keyframeValueType();
    // Transform and gradient values are the ones handled here as objects that take a canvas; the
    // other value types have nothing to update.
    if (type != ZVKeyframeValueTypeTransform && type != ZVKeyframeValueTypeGradient)
        return;
    // A local array, so adding the from and to values does not lengthen the attribute's own list
    // of values.
    ns::Array all = values();
    all.push_back(fromValue_);
    all.push_back(toValue_);
    for (const ns::Value& v : all) {
        // Each element is tested for its actual class, so an empty value or one of another kind is
        // passed over.
        if (auto t = v.toObjectOf<ZV3DTransform>())
            t->setPathView(canvas);
        else if (auto g = v.toObjectOf<ZVGradientHolder>())
            g->setPathView(canvas);
    }
}
