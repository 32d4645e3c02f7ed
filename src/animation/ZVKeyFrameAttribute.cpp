/*
 * Holds one animated attribute of a layer: its key path, times, options and keytime values, and
 * the reports that follow an edit. Most option setters go through setUndoable and, if it answers
 * true, call valueInKeyframeAttributeDidChanged() for the layer and the code text,
 * timeAttributeDidChanged() for the timeline's length, or both. Gradients, shadows and transforms
 * are edited inside holder objects, so setupObserver() watches the selected holder and
 * handleHolderChange() turns its changes into the same reports. Layer, canvas, undo manager and
 * code generator are reached through the weak owner timeline and may be absent. Keys such as
 * "opacity_2" reach single keytime values through the undefined-key methods at the end.
 */
#include "animation/ZVKeyFrameAttribute.h"

#include "animation/ZVKeyPathTimeline.h"
#include "foundation/IdentifierSanitizer.h"
#include "foundation/PMBindOwnerCoding.h"
#include "foundation/StringHelpers.h"
#include "layers/ZVPathGroup.h"
#include "layers/ZV3DTransform.h"
#include "layers/ZVGradientHolder.h"
#include "layers/ZVShadowHolder.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UUID.h"

#include <algorithm>
#include <cmath>

namespace {

// The key paths whose displayed Y value depends on the code type; only these listen for the code
// type notification.
const QStringList kPositionKeypaths = {"position", "Parent Position", "Mask Position"};
// These lists drive both adding and removing observers and also sort incoming changes in
// handleHolderChange(), so a key added here is covered in all three places.
const QStringList kGradientHolderKeys = {"selectedKeytimeGradient.colors", "selectedKeytimeGradient.locations",
                                         "selectedKeytimeGradient.startPoint", "selectedKeytimeGradient.endPoint"};
const QStringList kShadowHolderKeys = {
    "selectedKeytimeShadow.shadowColor",   "selectedKeytimeShadow.shadowOpacity", "selectedKeytimeShadow.shadowOffset",
    "selectedKeytimeShadow.shadowRadius",  "selectedKeytimeShadow.shadowXOffset", "selectedKeytimeShadow.shadowYOffset",
    "selectedKeytimeShadow.shadowPath"};
const QString kTransformHolderKey = QStringLiteral("selectedKeytimeTransform.transformPropertyChanged");

// "Parent Position" → "position".
QString secondWordLowerFirst(const QString& keypath) {
    // Empty parts are skipped, so words[1] has at least one character and w[0] is valid. Words
    // after the second are ignored, and a single word gives an empty string.
    const QStringList words = keypath.split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2)
        return {};
    QString w = words[1];
    w[0] = w[0].toLower();
    return w;
}

} // namespace

// The key strings must match those the setters pass to setUndoable, setProperty and
// announceChange; a mismatch would announce a key that nobody observes.
NS_DEFINE_CLASS(ZVKeyFrameAttribute, ns::Object) {
    using T = ZVKeyFrameAttribute;
    // The archive is written by the timeline model with the attribute's own key table; the
    // declarations here drive key-value coding, observing and the inspector's bindings.
    cls.readOnly("keypath", &T::keypath);
    cls.readOnly("uniqueIdentifier", &T::uniqueIdentifier);
    // Left out of the generic copy because copy() fills the map itself, through
    // pmBindIdentifierMap.
    cls.property("bindingObjects", &T::bindingObjects, &T::setBindingObjects).notCopied();
    cls.property("name", &T::name, &T::setName);
    cls.readOnly("displayKeypath", &T::displayKeypath);
    cls.property("tempCodeKeypath", &T::tempCodeKeypath, &T::setTempCodeKeypath);

    cls.property("fromTime", &T::fromTime, &T::setFromTime);
    cls.property("toTime", &T::toTime, &T::setToTime);
    // Announced by the time setters themselves (and held back while an offset moves both ends).
    cls.property("duration", &T::duration, &T::setDuration).notCopied();
    cls.property("startTime", &T::startTime, &T::setStartTime).notCopied().affectedBy({"fromTime"});
    cls.readOnly("beginTime", &T::beginTime).affectedBy({"fromTime"});
    // The row's full end moves with the stagger as well as with the end time, so both keys
    // announce it.
    cls.readOnly("toTimeMax", &T::toTimeMax).affectedBy({"toTime", "instanceDelay"});
    // The getter answers infinity while the flag is on, so switching the flag changes this value
    // too.
    cls.property("repeatCount", &T::repeatCount, &T::setRepeatCount).affectedBy({"repeatCountIsInfinity"});
    cls.property("repeatCountIsInfinity", &T::repeatCountIsInfinity, &T::setRepeatCountIsInfinity);
    cls.property("autoReverse", &T::autoReverse, &T::setAutoReverse);
    cls.property("fillMode", &T::fillMode, &T::setFillMode);
    cls.property("instanceDelay", &T::instanceDelay, &T::setInstanceDelay);
    cls.property("instanceOrderType", &T::instanceOrderType, &T::setInstanceOrderType);

    cls.property("fromValue", &T::fromValue, &T::setFromValue);
    cls.property("toValue", &T::toValue, &T::setToValue);
    cls.property("byValue", &T::byValue, &T::setByValue);
    cls.property("values", &T::values, &T::setValues);
    cls.property("enabledValues", &T::enabledValues, &T::setEnabledValues);
    cls.property("keyframeValueType", &T::keyframeValueType, &T::setKeyframeValueType).notCopied();
    cls.property("lineDash", &T::lineDash, &T::setLineDash);
    cls.property("lineGap", &T::lineGap, &T::setLineGap);
    cls.property("transformType", &T::transformType, &T::setTransformType);
    cls.property("fromTransform", &T::fromTransform, &T::setFromTransform);
    cls.property("toTransform", &T::toTransform, &T::setToTransform);
    cls.property("fromShadow", &T::fromShadow, &T::setFromShadow);
    cls.property("toShadow", &T::toShadow, &T::setToShadow);

    cls.property("keytimes", &T::keytimes, &T::setKeytimes);
    cls.readOnly("keytimeValues", &T::keytimeValues);
    cls.readOnly("presentationKeytimes", &T::presentationKeytimes).affectedBy({"keytimes"});
    cls.readOnly("keytimeCount", &T::keytimeCount).affectedBy({"keytimes", "animationType"});
    // Has no dependency declared; setAnimationType() announces it by hand after dropping the
    // cached numbers.
    cls.readOnly("indexNumbers", &T::indexNumbers);

    cls.property("timingFunction", &T::timingFunction, &T::setTimingFunction);
    cls.property("firstTimingFunctionPoint", &T::firstTimingFunctionPoint, &T::setFirstTimingFunctionPoint);
    cls.property("secondTimingFunctionPoint", &T::secondTimingFunctionPoint, &T::setSecondTimingFunctionPoint);
    cls.readOnly("timingFunctionList", &T::timingFunctionList);
    cls.readOnly("keyframeTimingFunctionList", &T::keyframeTimingFunctionList).affectedBy({"timingFunctionList"});
    cls.property("selectedTimingFunctionTitle", &T::selectedTimingFunctionTitle, &T::setSelectedTimingFunctionTitle)
        .notCopied();
    cls.property("selectedTimingFunctionSource", &T::selectedTimingFunctionSource, &T::setSelectedTimingFunctionSource)
        .notCopied();
    cls.property("easingFunction", &T::easingFunction, &T::setEasingFunction).notCopied();
    cls.property("keyframeTimingFunctions", &T::keyframeTimingFunctions, &T::setKeyframeTimingFunctions);
    cls.property("keyframeRealTimingFunctions", &T::keyframeRealTimingFunctions, &T::setKeyframeRealTimingFunctions);
    cls.readOnly("currentKeytimeTimingFunction", &T::currentKeytimeTimingFunction);
    cls.property("currentKeytimeTimingFunctionTitle", &T::currentKeytimeTimingFunctionTitle,
                 &T::setCurrentKeytimeTimingFunctionTitle)
        .notCopied();

    cls.property("animationType", &T::animationType, &T::setAnimationType);
    cls.property("positionType", &T::positionType, &T::setPositionType);
    cls.property("positionPathUniqueId", &T::positionPathUniqueId, &T::setPositionPathUniqueId);
    cls.property("positionPathOwnerName", &T::positionPathOwnerName, &T::setPositionPathOwnerName);
    cls.property("pathType", &T::pathType, &T::setPathType);
    cls.property("reversePath", &T::reversePath, &T::setReversePath);
    cls.property("pathRotationMode", &T::pathRotationMode, &T::setPathRotationMode);
    cls.property("pathCalculationMode", &T::pathCalculationMode, &T::setPathCalculationMode);

    cls.readOnly("isParentAnimForEffectLayer", &T::isParentAnimForEffectLayer);
    cls.readOnly("parentAnimKeypath", &T::parentAnimKeypath);
    cls.readOnly("isFilterAttribute", &T::isFilterAttribute);
    cls.readOnly("isUIViewAnimation", &T::isUIViewAnimation);
    cls.readOnly("isSelectedKeytimeFirstOrLastKeytime", &T::isSelectedKeytimeFirstOrLastKeytime)
        .affectedBy({"selectedKeytimeIndex"});

    // The selection: set by the timeline panel and the inspector, never copied.
    cls.property("selectedKeytimeIndex", &T::selectedKeytimeIndex, &T::setSelectedKeytimeIndex).notCopied();
    cls.property("alwaysValueSelectedKeytimeIndex", &T::alwaysValueSelectedKeytimeIndex,
                 &T::setAlwaysValueSelectedKeytimeIndex)
        .notCopied();
    cls.property("selectedKeytimeIndexTime", &T::selectedKeytimeIndexTime, &T::setSelectedKeytimeIndexTime).notCopied();
    // An unchanged selected value is neither registered nor announced.
    cls.property("selectedKeytimeValue", &T::selectedKeytimeValue, &T::setSelectedKeytimeValue).notCopied().manual();
    cls.property("selectedKeytimeEnabled", &T::selectedKeytimeEnabled, &T::setSelectedKeytimeEnabled).notCopied();
    cls.property("selectedKeytimeXpos", &T::selectedKeytimeXpos, &T::setSelectedKeytimeXpos).notCopied();
    cls.property("selectedKeytimeYpos", &T::selectedKeytimeYpos, &T::setSelectedKeytimeYpos).notCopied();
    cls.property("selectedKeytimeWidth", &T::selectedKeytimeWidth, &T::setSelectedKeytimeWidth).notCopied();
    cls.property("selectedKeytimeHeight", &T::selectedKeytimeHeight, &T::setSelectedKeytimeHeight).notCopied();
    // Depends on the canvas's code type, which is not a key of this object; codeTypeChanged()
    // announces it.
    cls.property("selectedKeytimeYpos_FlipIfIOS", &T::selectedKeytimeYpos_FlipIfIOS, &T::setSelectedKeytimeYpos_FlipIfIOS)
        .notCopied();
    cls.property("selectedKeytimeTransform", &T::selectedKeytimeTransform, &T::setSelectedKeytimeTransform).notCopied();
    cls.property("selectedKeytimeShadow", &T::selectedKeytimeShadow, &T::setSelectedKeytimeShadow).notCopied();
    cls.property("selectedKeytimeGradient", &T::selectedKeytimeGradient, &T::setSelectedKeytimeGradient).notCopied();
    cls.property("selectedKeytimeBindTitle", &T::selectedKeytimeBindTitle, &T::setSelectedKeytimeBindTitle).notCopied();
    cls.property("selectedXValueOffset", &T::selectedXValueOffset, &T::setSelectedXValueOffset);
    cls.property("selectedYValueOffsetFlipIfNeeded", &T::selectedYValueOffsetFlipIfNeeded,
                 &T::setSelectedYValueOffsetFlipIfNeeded)
        .notCopied();
    cls.property("canEnablePositionField", &T::canEnablePositionField, &T::setCanEnablePositionField).notCopied();
    cls.property("disableUndo", &T::disableUndo, &T::setDisableUndo).notCopied();
    // Works as a signal: timeAttributeDidChanged() announces it after each time edit, whether or
    // not the stored flag changes.
    cls.property("timeAttributeChanged", &T::timeAttributeChanged, &T::setTimeAttributeChanged).notCopied();
    cls.property("isGroupAttribute", &T::isGroupAttribute, &T::setIsGroupAttribute).notCopied();
    cls.property("selectedKeytimeIsNone", &T::selectedKeytimeIsNone, &T::setSelectedKeytimeIsNone).notCopied();
    cls.property("selectedPathName", &T::selectedPathName, &T::setSelectedPathName).notCopied();
    cls.property("selectedXpos", &T::selectedXpos, &T::setSelectedXpos).notCopied();
    cls.property("selectedYpos", &T::selectedYpos, &T::setSelectedYpos).notCopied();
    cls.property("selectedZpos", &T::selectedZpos, &T::setSelectedZpos).notCopied();
    cls.property("selectedMaskPosition", &T::selectedMaskPosition, &T::setSelectedMaskPosition).notCopied();
    cls.property("optionalString", &T::optionalString, &T::setOptionalString).notCopied();
}

ZVKeyFrameAttribute::ZVKeyFrameAttribute() = default;

// updateKeys() queues requests with this object as target; cancelling them leaves none behind
// under the address of a destroyed object.
ZVKeyFrameAttribute::~ZVKeyFrameAttribute() { zvRunLoop().cancelPreviousPerformRequests(this); }

std::shared_ptr<ZVKeyFrameAttribute> ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(
    double fromTime, double toTime, const ns::Value& fromValue, const ns::Value& toValue,
    const std::shared_ptr<ZVKeyPathTimeline>& owner) {
    // A new shadow keyframe starts faint, whatever opacity the given shadow had.
    if (owner && owner->keypath() == u"shadow")
        if (auto shadow = fromValue.toObjectOf<ZVShadowHolder>())
            shadow->setShadowOpacity(0.33);
    // The key path is stored directly and first, because setupObserver() chooses its observers
    // from it.
    auto a = std::make_shared<ZVKeyFrameAttribute>();
    if (owner)
        a->keypath_ = owner->keypath();
    a->setTimingFunction(ZVTimingFunctionLinear);
    a->setupObserver();
    a->ownerTimeline_ = owner;
    a->setFromTime(fromTime);
    a->setToTime(toTime);
    // A nil start value is left unset, while the end value is passed on even when nil.
    if (!fromValue.isNil())
        a->setFromValue(fromValue);
    a->setToValue(toValue);
    a->setSelectedKeytimeIndex(0);
    // Core Animation's default curve. The points are written to the fields directly, so no undo
    // step or announcement comes from them.
    a->firstTimingFunctionPoint_ = {0.25, 0.1};
    a->secondTimingFunctionPoint_ = {0.25, 1.0};
    // Read after the owner is linked, since the code type is found through the owner's canvas.
    // codeTypeChanged() compares against it and stays quiet until the type differs.
    a->lastCodeType_ = a->codeType();
    // Making an attribute is not an edit of it: its type is set without an undo step.
    if (owner) {
        // Layers of type 6 keep the initial animation type; others, and an owner without a layer,
        // become keyframe animations. updateKeytimeValues() has to follow the type it works from.
        auto layer = owner->ownerPathGroup();
        if (!layer || layer->layerType() != 6) {
            a->animationType_ = ZVKeyframeAnimationTypeKeyframe;
            a->updateKeytimeValues();
        }
    }
    return a;
}

// ---- Identity and links ----

void ZVKeyFrameAttribute::_setKeypath(const QString& keypath) {
    // The announcement object lives to the end of the scope, so the change is completed only after
    // the caches below are dropped.
    auto announcement = announceChange(QStringLiteral("keypath"));
    keypath_ = keypath;
    displayKeypath_.clear();
    // The cached answers derived from the old key path are recomputed on the next read. A name
    // already made from it is kept.
    isParentAnimForEffectLayer_.reset();
    parentAnimKeypath_.reset();
    isFilterAttribute_.reset();
}

std::shared_ptr<ZVPathGroup> ZVKeyFrameAttribute::pathGroup() const {
    // The timeline is held weakly. Once it is gone the layer is null, and so are the canvas and
    // everything reached through it.
    auto timeline = ownerTimeline_.lock();
    return timeline ? timeline->ownerPathGroup() : nullptr;
}

QString ZVKeyFrameAttribute::uniqueIdentifier() const {
    // Made on the first read and then stored, so later reads agree. The "k" makes it begin with a
    // letter, which a bare UUID may not.
    if (uniqueIdentifier_.isEmpty())
        uniqueIdentifier_ = QStringLiteral("k") + ns::UUID::makeString();
    return uniqueIdentifier_;
}

std::shared_ptr<PMPathViewInterface> ZVKeyFrameAttribute::canvas() const {
    auto layer = pathGroup();
    return layer ? layer->pathView() : nullptr;
}

std::shared_ptr<ZVKeyframeCanvas> ZVKeyFrameAttribute::keyframeCanvas() const {
    // Null also when there is a canvas of another kind, so callers have to test the result even if
    // canvas() gave one.
    return std::dynamic_pointer_cast<ZVKeyframeCanvas>(canvas());
}

int ZVKeyFrameAttribute::codeType() const {
    auto c = canvas();
    return zvCodeType(c ? c->codeGenerator().get() : nullptr);
}

bool ZVKeyFrameAttribute::isLeftMouseDragInProgress() const {
    auto c = keyframeCanvas();
    return c && c->isLeftMouseDragInProgress();
}

std::shared_ptr<ns::UndoManager> ZVKeyFrameAttribute::undoManager() const {
    // An undo manager set on the attribute itself takes precedence over the canvas's.
    if (undoManager_)
        return undoManager_;
    return zvUndoManager(canvas());
}

void ZVKeyFrameAttribute::requestCodeRefresh() const {
    if (auto services = zvServices(canvas()))
        services->updateCodeText();
}

QString ZVKeyFrameAttribute::name() const {
    if (name_.isEmpty()) {
        // The default name is stored on first use: "opacity" gives "opacityAnim", "Parent
        // Position" gives "positionAnim". If no second word is found, the whole key path is used.
        const QString parent = isParentAnimForEffectLayer() ? secondWordLowerFirst(keypath_) : QString();
        name_ = (parent.isEmpty() ? keypath_ : parent) + QStringLiteral("Anim");
    }
    return name_;
}

void ZVKeyFrameAttribute::setName(const QString& name) {
    // The name becomes an identifier in generated code: whatever comes in (a field, a
    // document) is made a valid one first.
    storeName(sanitizedIdentifier(name, QStringLiteral("anim")));
}

void ZVKeyFrameAttribute::storeName(const QString& name) {
    const QString old = this->name();
    auto announcement = announceChange(QStringLiteral("name"));
    // The announcement has already begun, so storing the same name is still announced but adds no
    // undo step and no code refresh.
    if (old == name)
        return;
    // Undo restores the name exactly as it was (a made-up default included).
    if (auto um = undoManager())
        um->registerUndo(self(), [old](ZVKeyFrameAttribute& a) { a.storeName(old); });
    name_ = name;
    requestCodeRefresh();
}

QString ZVKeyFrameAttribute::displayKeypath() const {
    if (displayKeypath_.isEmpty())
        displayKeypath_ = capitalizedString(splitUpperCaseString(keypath_));
    return displayKeypath_;
}

QString ZVKeyFrameAttribute::description() const {
    // fromTime() and toTime() are virtual, so a group row prints the times read from its members.
    return QStringLiteral("%1, keypath = %2, fromTime = %3s, toTime = %4s")
        .arg(ns::Object::description(), keypath_, QString::number(fromTime(), 'f', 2), QString::number(toTime(), 'f', 2));
}

// ---- Options ----

void ZVKeyFrameAttribute::setRepeatCount(double v) {
    // A negative, infinite or NaN count falls back to the stored one. Endless repetition is set
    // with repeatCountIsInfinity, so writing back the infinity that repeatCount() answers does no
    // harm to the stored number.
    if (!std::isfinite(v) || v < 0)
        v = repeatCount_;
    if (setUndoable(repeatCount_, v, QStringLiteral("repeatCount"), &ZVKeyFrameAttribute::setRepeatCount)) {
        valueInKeyframeAttributeDidChanged();
        timeAttributeDidChanged();
    }
}

double ZVKeyFrameAttribute::repeatCount() const {
    // The finite count stays stored under the flag: with 3 stored, turning infinity on and off
    // again answers 3.
    return repeatCountIsInfinity_ ? std::numeric_limits<double>::infinity() : repeatCount_;
}

void ZVKeyFrameAttribute::setRepeatCountIsInfinity(bool v) {
    if (setUndoable(repeatCountIsInfinity_, v, QStringLiteral("repeatCountIsInfinity"),
                    &ZVKeyFrameAttribute::setRepeatCountIsInfinity))
        timeAttributeDidChanged();
}

void ZVKeyFrameAttribute::setAutoReverse(bool v) {
    if (setUndoable(autoReverse_, v, QStringLiteral("autoReverse"), &ZVKeyFrameAttribute::setAutoReverse)) {
        valueInKeyframeAttributeDidChanged();
        timeAttributeDidChanged();
    }
}

void ZVKeyFrameAttribute::setFillMode(std::int64_t v) {
    // Copied into every attribute when the animation's choice changes; no report of its own.
    setUndoable(fillMode_, v, QStringLiteral("fillMode"), &ZVKeyFrameAttribute::setFillMode);
}

void ZVKeyFrameAttribute::setInstanceDelay(double v) {
    // A negative or non-finite delay keeps the stored one. A real change also needs the time
    // report, because toTimeMax depends on the delay.
    if (!std::isfinite(v) || v < 0)
        v = instanceDelay_;
    if (setUndoable(instanceDelay_, v, QStringLiteral("instanceDelay"), &ZVKeyFrameAttribute::setInstanceDelay)) {
        valueInKeyframeAttributeDidChanged();
        timeAttributeDidChanged();
    }
}

void ZVKeyFrameAttribute::setInstanceOrderType(std::int64_t v) {
    // The order of the instances leaves the attribute's times alone, so only the value report goes
    // out.
    if (setUndoable(instanceOrderType_, v, QStringLiteral("instanceOrderType"), &ZVKeyFrameAttribute::setInstanceOrderType))
        valueInKeyframeAttributeDidChanged();
}

void ZVKeyFrameAttribute::setPathType(std::int64_t v) {
    if (setUndoable(pathType_, v, QStringLiteral("pathType"), &ZVKeyFrameAttribute::setPathType))
        valueInKeyframeAttributeDidChanged();
}

void ZVKeyFrameAttribute::setPositionPathOwnerName(const QString& name) {
    // Kept for the generated code, so it is an identifier like every layer name.
    const QString valid = name.isEmpty() ? name : sanitizedIdentifier(name, QStringLiteral("layer"));
    // An empty name is passed on as it is, so the owner can be cleared; through the sanitizer it
    // would come back as an identifier.
    if (setUndoable(positionPathOwnerName_, valid, QStringLiteral("positionPathOwnerName"),
                    &ZVKeyFrameAttribute::setPositionPathOwnerName))
        valueInKeyframeAttributeDidChanged();
}

void ZVKeyFrameAttribute::setReversePath(bool v) {
    if (setUndoable(reversePath_, v, QStringLiteral("reversePath"), &ZVKeyFrameAttribute::setReversePath))
        valueInKeyframeAttributeDidChanged();
}

void ZVKeyFrameAttribute::setPathRotationMode(std::int64_t v) {
    // An emitter's position has no orientation to follow the path with.
    if (keypath_ == u"emitterPosition" || v < 0 || v > 2)
        v = pathRotationMode_;
    if (setUndoable(pathRotationMode_, v, QStringLiteral("pathRotationMode"), &ZVKeyFrameAttribute::setPathRotationMode))
        valueInKeyframeAttributeDidChanged();
}

void ZVKeyFrameAttribute::setPathCalculationMode(std::int64_t v) {
    if (setUndoable(pathCalculationMode_, v, QStringLiteral("pathCalculationMode"),
                    &ZVKeyFrameAttribute::setPathCalculationMode))
        valueInKeyframeAttributeDidChanged();
}

void ZVKeyFrameAttribute::setAnimationType(std::int32_t type) {
    if (!setUndoable(animationType_, type, QStringLiteral("animationType"), &ZVKeyFrameAttribute::setAnimationType))
        return;
    // Reset before the reports below, so that whoever reads the index numbers in response gets
    // them for the new type.
    indexNumbers_.reset();
    updateKeytimeValues();
    valueInKeyframeAttributeDidChanged();
    // Both lists depend on the animation type but declare no such dependency, so they are
    // announced by hand. The pair is sent after the change, so observers should read the current
    // value and not expect an earlier one. keyframeTimingFunctionList follows timingFunctionList.
    for (const QString& key : {QStringLiteral("indexNumbers"), QStringLiteral("timingFunctionList")}) {
        willChangeValueForKey(key);
        didChangeValueForKey(key);
    }
}

void ZVKeyFrameAttribute::setPositionType(std::int64_t type) {
    auto announcement = announceChange(QStringLiteral("positionType"));
    // Entering type 1 a second time must stop here: it would overwrite the saved animation type
    // with the keyframe type that the first entry put in force.
    if (type == positionType_)
        return;
    if (auto um = undoManager())
        um->registerUndoSetter(self(), &ZVKeyFrameAttribute::setPositionType, positionType_);
    if (type == 1) {
        // A motion path needs a keyframe animation; the type in force is restored afterwards.
        animationTypeSavedForPositionType_ = animationType_;
        if (animationType_ == ZVKeyframeAnimationTypeBasic)
            setAnimationType(ZVKeyframeAnimationTypeKeyframe);
    } else {
        // Starting from Basic, type 1 saves Basic and switches to Keyframe, and leaving it sets
        // Basic again. The animation type's own undo step and reports come from
        // setAnimationType().
        setAnimationType(animationTypeSavedForPositionType_);
    }
    // Stored after the animation type, so reports sent from setAnimationType() still see the old
    // position type; the report below goes out with both in place.
    positionType_ = type;
    valueInKeyframeAttributeDidChanged();
}

// ---- Value holders of the transform and shadow types ----

void ZVKeyFrameAttribute::setFromTransform(const std::shared_ptr<ZV3DTransform>& v) {
    // This setter and the three after it go through setProperty and call neither change report, so
    // swapping a holder here does not by itself refresh the layer or the code text.
    setProperty(fromTransform_, v, QStringLiteral("fromTransform"));
}
void ZVKeyFrameAttribute::setToTransform(const std::shared_ptr<ZV3DTransform>& v) {
    setProperty(toTransform_, v, QStringLiteral("toTransform"));
}
void ZVKeyFrameAttribute::setFromShadow(const std::shared_ptr<ZVShadowHolder>& v) {
    setProperty(fromShadow_, v, QStringLiteral("fromShadow"));
}
void ZVKeyFrameAttribute::setToShadow(const std::shared_ptr<ZVShadowHolder>& v) {
    setProperty(toShadow_, v, QStringLiteral("toShadow"));
}

// ---- Derived flags ----

bool ZVKeyFrameAttribute::isParentAnimForEffectLayer() const {
    // Computed once per key path; _setKeypath() resets the cache, and a direct write to keypath_
    // after the first read would leave it stale.
    if (!isParentAnimForEffectLayer_)
        isParentAnimForEffectLayer_ = keypath_ == u"Parent Transform" || keypath_ == u"Parent Position";
    return *isParentAnimForEffectLayer_;
}

QString ZVKeyFrameAttribute::parentAnimKeypath() const {
    if (!parentAnimKeypath_) {
        // "Parent Position" gives "position"; a transform value or an ordinary key path gives an
        // empty string. The optional caches the empty answer too, so the value type is consulted
        // only once per key path.
        if (!isParentAnimForEffectLayer() || keyframeValueType() == ZVKeyframeValueTypeTransform)
            parentAnimKeypath_ = QString();
        else
            parentAnimKeypath_ = secondWordLowerFirst(keypath_);
    }
    return *parentAnimKeypath_;
}

bool ZVKeyFrameAttribute::isFilterAttribute() const {
    if (!isFilterAttribute_)
        isFilterAttribute_ = keypath_.startsWith(u"backgroundFilters");
    // Only the prefix test is cached. filterAnswersNo_ is checked on every call, so it can be
    // switched at any time without resetting the cache.
    return *isFilterAttribute_ && !filterAnswersNo_;
}

bool ZVKeyFrameAttribute::isUIViewAnimation() const {
    auto layer = pathGroup();
    return layer && layer->layerType() == 7;
}

bool ZVKeyFrameAttribute::isSelectedKeytimeFirstOrLastKeytime() const {
    // With three keytimes, indexes 0 and 2 answer true and 1 answers false.
    return selectedKeytimeIndex_ == 0 || selectedKeytimeIndex_ == keytimeCount() - 1;
}

// ---- Change reports ----

int ZVKeyFrameAttribute::layerUpdateType() const {
    // The value type constants double as the layer's update kinds. A rect is reported as a point,
    // and types without a kind of their own as 0.
    switch (keyframeValueType()) {
    case ZVKeyframeValueTypePoint:
    case ZVKeyframeValueTypeRect: return ZVKeyframeValueTypePoint;
    case ZVKeyframeValueTypeTransform: return ZVKeyframeValueTypeTransform;
    case ZVKeyframeValueTypeGradient: return ZVKeyframeValueTypeGradient;
    default: return 0;
    }
}

void ZVKeyFrameAttribute::valueInKeyframeAttributeDidChanged() {
    // Selecting a keytime loads its value into the holders, which fires the same observers as an
    // edit. Without this test a mere selection would mark the layer for an update and refresh the
    // code.
    if (selectingKeytime_)
        return;
    if (auto layer = pathGroup())
        layer->_setNeedUpdateAnimationFromType(layerUpdateType());
    requestCodeRefresh();
}

void ZVKeyFrameAttribute::updateKeys(const QStringList& keys, double delay) {
    ns::RunLoop& loop = zvRunLoop();
    const double now = loop.currentTime();
    // Limits how often keys are announced: a call within `delay` of the last accepted one is
    // dropped, its keys included. With a delay of 0.1, calls at 0, 0.05 and 0.2 s schedule the
    // first and third. The time kept is that of scheduling, not of the announcement.
    if (lastKeysAnnouncement_ && now - *lastKeysAnnouncement_ <= delay)
        return;
    lastKeysAnnouncement_ = now;
    std::weak_ptr<ZVKeyFrameAttribute> weak = self();
    // The object pointer serves as the key for cancelling in the destructor, while the closure
    // holds a weak pointer, so a waiting request doesn't keep the attribute alive.
    loop.perform(
        this, QStringLiteral("_changeKeysWithDelay"), ns::Value(), delay,
        [weak, keys] {
            if (auto a = weak.lock())
                a->_changeKeysWithDelay(keys);
        },
        ns::CommonRunLoopModes);
}

void ZVKeyFrameAttribute::_changeKeysWithDelay(const QStringList& keys) {
    // Nothing is set here: the empty pair makes observers and bindings read each key again.
    for (const QString& key : keys) {
        willChangeValueForKey(key);
        didChangeValueForKey(key);
    }
}

void ZVKeyFrameAttribute::updatePathGroupModelLayerFromFromValue(const ns::Value& value) {
    auto layer = pathGroup();
    if (!layer || keypath_.isEmpty() || value.isNil())
        return;
    // The timeline and the layer model name some properties differently: a "lineWidth" value is
    // written to the layer's "borderWidth". Other key paths are used as they are.
    QString key = keypath_;
    if (key == u"lineWidth")
        key = QStringLiteral("borderWidth");
    else if (key == u"strokeColor")
        key = QStringLiteral("borderColor");
    else if (key == u"lineDashPhase")
        key = QStringLiteral("linePhase");
    // Only keys the layer model declares: the live layer's own key paths are not model keys.
    if (!layer->classInfo().property(key))
        return;
    layer->setValueForKey(value, key);
}

void ZVKeyFrameAttribute::timeAttributeDidChanged() {
    // The flag is set inside the pair even if it is already true, so observers hear of every time
    // edit and not just the first.
    willChangeValueForKey(QStringLiteral("timeAttributeChanged"));
    timeAttributeChanged_ = true;
    didChangeValueForKey(QStringLiteral("timeAttributeChanged"));
    // The total duration is only marked for an update here. Nothing happens if the current
    // controller is missing or is not a keyframe list.
    if (auto list = std::dynamic_pointer_cast<ZVKeyframeAnimationList>(PMGlobalHelper::sharedInstance().animationController()))
        list->setNeedsUpdateTotalDuration();
}

// ---- Observers of the selected value's holder ----

void ZVKeyFrameAttribute::setupObserver() {
    // Removing first lets this be called again, for instance after the value type changed, without
    // observing twice. self() needs a shared owner, so it can't run from the constructor.
    removeObservers();
    auto me = self();
    const std::int32_t type = keyframeValueType();
    // Remembered because removal must undo what was added for this type, even if
    // keyframeValueType() answers something else by then.
    observedValueType_ = type;
    const QString valueKey = QStringLiteral("selectedKeytimeValue");
    switch (type) {
    case ZVKeyframeValueTypeGradient:
        // The object is bound to itself: the selected gradient follows the selected value, so the
        // observed holder changes along with the selection.
        bind(QStringLiteral("selectedKeytimeGradient"), me, valueKey);
        for (const QString& key : kGradientHolderKeys)
            addObserver(me, key, ns::ObservingOptionNew);
        break;
    case ZVKeyframeValueTypeShadow:
        for (const QString& key : kShadowHolderKeys)
            addObserver(me, key, ns::ObservingOptionNew);
        bind(QStringLiteral("selectedKeytimeShadow"), me, valueKey);
        break;
    case ZVKeyframeValueTypeTransform:
        addObserver(me, kTransformHolderKey, ns::ObservingOptionNew);
        bind(QStringLiteral("selectedKeytimeTransform"), me, valueKey);
        break;
    default:
        // Only position key paths reach for the notification; other value types without a holder
        // need no observer at all.
        if (kPositionKeypaths.contains(keypath_))
            codeTypeObservation_ = ns::NotificationCenter::defaultCenter().addObserver(
                kCodeTypeChangedNotification, ns::Value(), [weak = std::weak_ptr<ZVKeyFrameAttribute>(me)](const ns::Notification& n) {
                    if (auto a = weak.lock())
                        a->codeTypeChanged(n);
                });
        break;
    }
}

void ZVKeyFrameAttribute::removeObservers() {
    // Goes by the remembered type, not the current one, so the keys removed are exactly those that
    // were added.
    switch (observedValueType_) {
    case ZVKeyframeValueTypeGradient:
        unbind(QStringLiteral("selectedKeytimeGradient"));
        for (const QString& key : kGradientHolderKeys)
            removeObserver(this, key);
        break;
    case ZVKeyframeValueTypeShadow:
        unbind(QStringLiteral("selectedKeytimeShadow"));
        for (const QString& key : kShadowHolderKeys)
            removeObserver(this, key);
        break;
    case ZVKeyframeValueTypeTransform:
        unbind(QStringLiteral("selectedKeytimeTransform"));
        removeObserver(this, kTransformHolderKey);
        break;
    default: break;
    }
    codeTypeObservation_.reset();
    // -1 matches no case above, so a second call removes nothing.
    observedValueType_ = -1;
}

void ZVKeyFrameAttribute::codeTypeChanged(const ns::Notification& notification) {
    auto c = canvas();
    auto generator = c ? c->codeGenerator() : nullptr;
    // The notification arrives from every code generator, so those of other canvases are filtered
    // out. The cast brings the generator to the ns::Object base, so that the two pointers can be
    // compared.
    if (!generator || notification.object.toObject().get() != dynamic_cast<ns::Object*>(generator.get()))
        return;
    const int type = generator->codeType();
    if (type == lastCodeType_ || !kPositionKeypaths.contains(keypath_))
        return;
    // The stored position is unchanged; only its displayed Y depends on the code type. The empty
    // pair makes bound fields read it again.
    willChangeValueForKey(QStringLiteral("selectedKeytimeYpos_FlipIfIOS"));
    didChangeValueForKey(QStringLiteral("selectedKeytimeYpos_FlipIfIOS"));
    lastCodeType_ = type;
}

void ZVKeyFrameAttribute::observeValueForKeyPath(const QString& keyPath, ns::Object* object, const ns::Change& change,
                                                 void* context) {
    // Observations of other objects belong to the base class; the holder keys are observed on this
    // object itself.
    if (object != this) {
        ns::Object::observeValueForKeyPath(keyPath, object, change, context);
        return;
    }
    handleHolderChange(keyPath);
}

void ZVKeyFrameAttribute::handleHolderChange(const QString& keyPath) {
    if (kGradientHolderKeys.contains(keyPath)) {
        if (selectingKeytime_)
            return;
        // In a basic animation slot 0 is the start value. While it is disabled, editing its
        // gradient is not reported to the layer, the code text or the delegate.
        if (animationType_ == ZVKeyframeAnimationTypeBasic && selectedKeytimeIndex_ == 0 && !isSlotEnabled(0))
            return;
        valueInKeyframeAttributeDidChanged();
        auto kc = keyframeCanvas();
        // During a mouse edit of the gradient the presentation animation is not rebuilt and the
        // handles are left in place. The value report above has gone out in either case.
        if (!kc || !kc->modifyingGradientUsingMouse()) {
            if (auto layer = pathGroup())
                layer->updatePresentationLayerAnimation();
            if (kc)
                kc->hideThenShowPathHandleAfterDelayTime(0.05);
        }
        // The delegate gets the part after the dot: "selectedKeytimeGradient.colors" becomes
        // "colors". The shadow branch below passes the whole key path.
        if (auto d = delegate())
            d->keyframeAttributeGradientAttributeDidChanged(*this, keyPath.section(u'.', 1, 1), selectedKeytimeIndex_);
        return;
    }
    if (kShadowHolderKeys.contains(keyPath)) {
        if (selectingKeytime_)
            return;
        valueInKeyframeAttributeDidChanged();
        if (auto d = delegate())
            d->keyframeAttributeShadowAttributeDidChanged(*this, keyPath);
        return;
    }
    // No selection test is needed here, since the report makes it itself.
    if (keyPath == kTransformHolderKey)
        valueInKeyframeAttributeDidChanged();
}

// ---- Indexed keys ----

namespace {

// "opacity_2" → ("opacity", 2): the key splits at its last "_" when only digits follow it,
// so a key path with "_" of its own ("my_color_2") keeps it.
bool splitIndexedKey(const QString& key, QString* keypath, std::int64_t* index) {
    const qsizetype at = key.lastIndexOf(u'_');
    // Rejects a key with no "_", with "_" only at its start, or with nothing after the last one.
    if (at <= 0 || at + 1 >= key.size())
        return false;
    const QStringView digits = QStringView(key).mid(at + 1);
    // Checked by hand because toLongLong() would also accept a sign, and "opacity_+2" must not
    // count as indexed.
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    bool ok = false;
    const qlonglong i = digits.toLongLong(&ok);
    // A number too large for the type clears ok. NotFound is refused because zvIndexedKeypath()
    // uses it for "no index". The outputs are written only on success.
    if (!ok || i < 0 || i == ns::NotFound)
        return false;
    *keypath = key.left(at);
    *index = i;
    return true;
}

} // namespace

ns::Value ZVKeyFrameAttribute::bindPropertyForKeypath(const QString& keypath) const {
    return pmBindPropertyInMap(bindingObjects_, keypath);
}

// The plain ns::Object copy, which copy() then completes with the binding map.
std::shared_ptr<ns::Object> ZVKeyFrameAttribute::bindCopy() const { return ns::Object::copy(); }

std::shared_ptr<ns::Object> ZVKeyFrameAttribute::copy() const {
    std::shared_ptr<ns::Object> copied = bindCopy();
    // The map is set separately because bindingObjects is excluded from the generic copy. The copy
    // gets the result of pmBindIdentifierMap, not this object's map, and bindCopying_ marks it as
    // made this way.
    if (auto attribute = std::dynamic_pointer_cast<ZVKeyFrameAttribute>(copied)) {
        attribute->bindCopying_ = true;
        attribute->bindingObjects_ = pmBindIdentifierMap(bindingObjects_);
    }
    return copied;
}

QString zvIndexedKeypath(const QString& keypath, std::int64_t index) {
    // The counterpart of splitIndexedKey(): "opacity" and 2 give "opacity_2", and NotFound gives
    // the bare key path.
    if (index == ns::NotFound)
        return keypath;
    return keypath + u'_' + QString::number(index);
}

ns::Value ZVKeyFrameAttribute::valueForUndefinedKey(const QString& key) const {
    // The bare key path reads the selected keytime's value; "opacity_1" on an opacity attribute
    // reads the second value. Another key path or an index past the end answers nil.
    if (key == keypath_)
        return selectedKeytimeValue_;
    // While a write by indexed key is running, reads by indexed key answer nil, so a binding can't
    // read a value back in the middle of it.
    if (valueSetByIndexedKey_)
        return {};
    QString first;
    std::int64_t index = 0;
    const ns::Array vals = values();
    if (!splitIndexedKey(key, &first, &index) || first != keypath_ || index >= std::int64_t(vals.size()))
        return {};
    return vals[std::size_t(index)];
}

void ZVKeyFrameAttribute::setValueForUndefinedKey(const ns::Value& value, const QString& key) {
    QString first;
    std::int64_t index = 0;
    // A key without an index is ignored, and so is an index past this attribute's own values, even
    // if the key names another property.
    if (!splitIndexedKey(key, &first, &index) || index >= std::int64_t(values().size()))
        return;
    // The part before the index names something other than this attribute's key path, so the value
    // goes to that property and the index is dropped.
    if (first != keypath_) {
        ns::Object::setValueForKey(value, first);
        return;
    }
    // A binding writes one keytime's value. Only the selected keytime's edit goes through the
    // selection (whose undo restores the selected value); another keytime's value is written
    // where it belongs, with its own old value as the inverse, and the selection stays.
    if (index == selectedKeytimeIndex_) {
        // The index is pinned only for this one call and then put back, so a choice made elsewhere
        // survives. The flag must be raised before the setter and lowered after it, because
        // observers may read during the call.
        const std::int64_t kept = alwaysValueSelectedKeytimeIndex_;
        alwaysValueSelectedKeytimeIndex_ = index;
        valueSetByIndexedKey_ = true;
        setSelectedKeytimeValue(value);
        valueSetByIndexedKey_ = false;
        alwaysValueSelectedKeytimeIndex_ = kept;
        return;
    }
    ns::Array vals = values();
    const ns::Value old = vals[std::size_t(index)];
    // An equal value ends here, before an undo step is registered or a setter runs.
    if (old.isEqual(value))
        return;
    // The step keeps a copy of the old value, since a holder object could be edited later and
    // change what undo restores. Undo comes back through this method with the same key, which
    // registers the redo.
    if (auto um = undoManager(); um && !disableUndo_)
        um->registerUndo(self(), [old = copyKeytimeValue(old), key](ZVKeyFrameAttribute& a) {
            a.setValueForUndefinedKey(old, key);
        });
    vals[std::size_t(index)] = value;
    valueSetByIndexedKey_ = true;
    // A basic animation stores its ends separately: index 0 is the start value and any other index
    // the end value. Other types store the whole list with the one entry replaced.
    if (animationType_ == ZVKeyframeAnimationTypeBasic)
        index == 0 ? setFromValue(value) : setToValue(value);
    else
        setValues(vals);
    valueSetByIndexedKey_ = false;
    requestCodeRefresh();
}
