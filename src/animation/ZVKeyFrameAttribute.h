#pragma once
// ZVKeyFrameAttribute: the whole animation of one key path of one layer inside one animation —
// its start and end on the animation's time line, its keytimes with their values, the timing
// of the whole and of each segment between two keytimes, repetition, reversal, motion along
// another layer's path, and the stagger of an effect layer's sublayers. A key-path timeline
// owns it; it reaches its layer (and that layer's canvas) through the timeline.
//
// Keytimes are fractions 0…1 of the duration, so moving an end stretches every segment; they
// always run strictly upwards from exactly 0 to exactly 1 — an edit that would break that is
// clamped or refused, and a decoded attribute is repaired (repairDecodedState). `keytimeValues`
// is the same keytimes in seconds, refreshed 0.5 s (0.2 s) after a time edit for the timeline
// panel; every computation inside the attribute reads the times at call time instead.
//
// Three coordinate spaces meet here: canvas space (what the model stores), layer space (what
// the live layers need; `fromValueReal` …) and code space (y flipped for iOS; `flipPoint`).
//
// Every user-visible setter registers its inverse with the undo manager and ends with one of
// the two change reports: valueInKeyframeAttributeDidChanged (the layer re-applies its preview,
// the canvas refreshes the code) or timeAttributeDidChanged (the animation list recomputes its
// total duration). Keyframe insertion and removal post "ZVKeyframeIndexAddedNotification",
// "ZVKeyframeIndexRemovedNotification" and "ZVKeyframeValueChangedNotf".
//
// The members are grouped as the source files are: ZVKeyFrameAttribute.cpp (fields, creation,
// observers, option setters, indexed keys, change reports), …Times.cpp (time setters and
// offsets), …Values.cpp (value readers, layer and code space), …Selection.cpp (the selected
// keytime), …Editing.cpp (inserting, removing and moving keytimes, value fields), …Timing.cpp
// (value types and timing functions), …Repair.cpp (decoded arrays made sound).
#include "animation/ZVEasingFunction.h"
#include "animation/ZVKeyframeServices.h"
#include "animation/ZVKeyframeTypes.h"
#include "platform/ca/MediaTimingFunction.h"
#include "platform/cg/BezierPath.h"
#include "platform/ns/Error.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/Object.h"
#include "platform/ns/UndoManager.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ca {
class Animation;
class KeyframeAnimation;
class PropertyAnimation;
} // namespace ca
class ZVKeyPathTimeline;
class ZV3DTransform;
class ZVGradientHolder;
class ZVShadowHolder;

// The fields of a keyframe attribute as a document holds them, before anything is checked:
// what the archive reader hands to applyDecodedFields. Arrays are kept as they were read, so
// that elements of the wrong kind can be told apart and left out.
struct ZVKeyframeArchiveFields {
    QString uniqueIdentifier;
    std::int64_t animationType = 0;
    std::int64_t selectedKeytimeIndex = 0;
    std::int64_t timingFunction = 0;
    QString name;
    QString keypath;
    bool repeatCountIsInfinity = false;
    std::int64_t fillMode = 0;
    double fromTime = 0;
    double toTime = 0;
    ns::Value fromValue, toValue, byValue;
    QString positionPathOwnerName;
    std::int64_t pathType = 0;
    std::int64_t instanceOrderType = 0;
    double instanceDelay = 0;
    std::optional<ns::Array> keyframeTimingFunctions;
    std::optional<ns::Array> keyframeRealTimingFunctions;
    std::optional<ns::Array> values;
    QString positionPathUniqueId;
    std::int64_t pathRotationMode = 0;
    std::int64_t pathCalculationMode = 0;
    bool reversePath = false;
    std::optional<ns::Array> keytimes;
    std::int64_t positionType = 0;
    std::int64_t transformType = 0;
    double repeatCount = 0;
    bool autoReverse = false;
    std::optional<ns::Array> enabledValues;
    cg::Point firstTimingFunctionPoint;
    cg::Point secondTimingFunctionPoint;
};

inline const QString kZVKeyframeIndexAddedNotification = QStringLiteral("ZVKeyframeIndexAddedNotification");
inline const QString kZVKeyframeIndexRemovedNotification = QStringLiteral("ZVKeyframeIndexRemovedNotification");
inline const QString kZVKeyframeValueChangedNotification = QStringLiteral("ZVKeyframeValueChangedNotf");

class ZVKeyFrameAttribute : public ns::Object {
    NS_DECLARE_CLASS(ZVKeyFrameAttribute)
public:
    ZVKeyFrameAttribute();
    ~ZVKeyFrameAttribute() override;

    // The one factory: times, the two values (either may be nil) and the owner timeline.
    static std::shared_ptr<ZVKeyFrameAttribute> keyFrameAttributeWithFromTime(
        double fromTime, double toTime, const ns::Value& fromValue, const ns::Value& toValue,
        const std::shared_ptr<ZVKeyPathTimeline>& owner);

    // ======== Identity and links ========
    const QString& keypath() const { return keypath_; }
    // The timeline's renaming of the key path; derived names follow.
    void _setKeypath(const QString& keypath);
    std::shared_ptr<ZVKeyPathTimeline> ownerTimeline() const { return ownerTimeline_.lock(); }
    void setOwnerTimeline(const std::shared_ptr<ZVKeyPathTimeline>& t) { ownerTimeline_ = t; }
    void _setOwnerTimeline(const std::shared_ptr<ZVKeyPathTimeline>& t) { ownerTimeline_ = t; }
    // The animated layer: the timeline's owner.
    std::shared_ptr<ZVPathGroup> pathGroup() const;
    std::shared_ptr<ZVKeyFrameAttributeDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ZVKeyFrameAttributeDelegate>& d) { delegate_ = d; }
    // "k" and a new UUID, made on first read.
    QString uniqueIdentifier() const;
    void _recursiveResetUniqueIdentifier() { uniqueIdentifier_.clear(); }
    const ns::Dictionary& bindingObjects() const { return bindingObjects_; }
    void setBindingObjects(const ns::Dictionary& d) { setProperty(bindingObjects_, d, QStringLiteral("bindingObjects")); }
    // The bound value at `keypath` (indexed for a keytime); nil when none.
    ns::Value bindPropertyForKeypath(const QString& keypath) const;
    // An instance made by copy: its map names its bound values by identifier, and its archive
    // carries the map (PMBindOwnerCoding.h).
    bool isBindCopying() const { return bindCopying_; }
    // The copy with the binding extension: bindCopy's, marked, its map made of identifiers.
    std::shared_ptr<ns::Object> copy() const override;
    // The class's own copy, without the binding extension.
    std::shared_ptr<ns::Object> bindCopy() const;
    // The explicit undo manager, else the owner layer's canvas's.
    std::shared_ptr<ns::UndoManager> undoManager() const;
    void _setUndoManager(const std::shared_ptr<ns::UndoManager>& um) { undoManager_ = um; }
    // The animation's name in generated code: made on first read from the key path; a name
    // set (or read from a document) is made a valid identifier first.
    virtual QString name() const;
    virtual void setName(const QString& name);
    // The name set or read from a document; empty while name() would make one.
    const QString& storedName() const { return name_; }
    virtual QString displayKeypath() const;
    const QString& tempCodeKeypath() const { return tempCodeKeypath_; }
    void setTempCodeKeypath(const QString& v) { setProperty(tempCodeKeypath_, v, QStringLiteral("tempCodeKeypath")); }

    // ======== Times (seconds on the animation's time line) ========
    virtual double fromTime() const;
    virtual double toTime() const { return toTime_; }
    // Non-finite times are refused; a negative start is 0.
    virtual void setFromTime(double t);
    virtual void setToTime(double t);
    virtual double duration() const { return toTime() - fromTime(); }
    virtual void setDuration(double d);
    double beginTime() const { return fromTime(); }
    double startTime() const { return fromTime(); }
    virtual void setStartTime(double t);
    virtual double toTimeMax() const;
    void setToTimeMax(double t);
    // With fix YES only the first (last) keytime moves; every other keeps its time.
    void setFromTimeFixOtherKeytime(double t, bool fix);
    void setToTimeFixOtherKeytime(double t, bool fix);
    // Keytimes and both ends from keytime times (seconds); refused (false) for fewer than two
    // times, non-finite ones, times out of order, or a span under 0.1 s.
    bool updateKeytimesFromKeytimeValues(const std::vector<double>& times);
    void _setDisableUpdateDuration() { durationNotificationSuspended_ = true; }
    void _setEnableUpdateDuration() { durationNotificationSuspended_ = false; }
    // Moves the whole attribute, with undo; false (and nothing changed) when the start would
    // become negative.
    virtual bool offsetTime(double d);
    double validOffsetTime(double d) const;
    void saveTempFraction();
    double tempDurationFraction() const { return tempDurationFraction_; }
    double tempInstanceDelayFraction() const { return tempInstanceDelayFraction_; }
    void setTempInstanceDelayFraction(double v) { tempInstanceDelayFraction_ = v; }

    virtual double repeatCount() const;
    virtual void setRepeatCount(double v);
    virtual bool repeatCountIsInfinity() const { return repeatCountIsInfinity_; }
    virtual void setRepeatCountIsInfinity(bool v);
    virtual bool autoReverse() const { return autoReverse_; }
    virtual void setAutoReverse(bool v);
    std::int64_t fillMode() const { return fillMode_; }
    void setFillMode(std::int64_t v);
    double instanceDelay() const { return instanceDelay_; }
    void setInstanceDelay(double v);
    std::int64_t instanceOrderType() const { return instanceOrderType_; }
    void setInstanceOrderType(std::int64_t v);

    // ======== Values ========
    // The slots with their fallbacks (the preceding attribute's to value …).
    ns::Value fromValue() const;
    ns::Value toValue() const;
    const ns::Value& byValue() const { return byValue_; }
    void setFromValue(const ns::Value& v);
    void setToValue(const ns::Value& v);
    void setByValue(const ns::Value& v);
    // One value per keytime, by animation type (basic: [from, to]; single: [to]).
    ns::Array values() const;
    void setValues(const ns::Array& values);
    // The migration form: no report.
    void _setValues(const ns::Array& values);
    // The three slot flags of the basic type (from, to, by), made on first read.
    ns::Array enabledValues() const;
    void setEnabledValues(const ns::Array& v);
    bool isSlotEnabled(std::size_t slot) const;

    ZVKeyframeValueType keyframeValueType() const;
    void setKeyframeValueType(std::int32_t v);
    double lineDash() const { return lineDash_; }
    void setLineDash(double v);
    double lineGap() const { return lineGap_; }
    void setLineGap(double v);
    std::int64_t transformType() const { return transformType_; }
    void setTransformType(std::int64_t v) { setProperty(transformType_, v, QStringLiteral("transformType")); }
    std::shared_ptr<ZV3DTransform> fromTransform() const { return fromTransform_; }
    void setFromTransform(const std::shared_ptr<ZV3DTransform>& v);
    std::shared_ptr<ZV3DTransform> toTransform() const { return toTransform_; }
    void setToTransform(const std::shared_ptr<ZV3DTransform>& v);
    std::shared_ptr<ZVShadowHolder> fromShadow() const { return fromShadow_; }
    void setFromShadow(const std::shared_ptr<ZVShadowHolder>& v);
    std::shared_ptr<ZVShadowHolder> toShadow() const { return toShadow_; }
    void setToShadow(const std::shared_ptr<ZVShadowHolder>& v);

    // ======== Keytimes ========
    // Fractions of the duration, by animation type; a stored array of one element (or none)
    // reads as [0, 1].
    std::vector<double> keytimes() const;
    // An array that is not strictly increasing from 0 to 1 is respaced evenly (same count).
    void setKeytimes(const std::vector<double>& keytimes);
    virtual const std::vector<double>& keytimeValues() const { return keytimeValues_; }
    // Rebuilds keytimeValues (announced).
    void updateKeytimeValues();
    std::vector<double> presentationKeytimes() const { return keytimes(); }
    std::int64_t keytimeCount() const;
    ns::Array indexNumbers() const;
    void reloadIndexNumbers();
    // The time of keytime i in seconds, computed now; kZVNoTimeValue when there is none.
    virtual double timeAtKeyframeIndex(std::int64_t index) const;

    // ======== Timing ========
    virtual std::int32_t timingFunction() const { return timingFunction_; }
    virtual void setTimingFunction(std::int32_t code);
    cg::Point firstTimingFunctionPoint() const { return firstTimingFunctionPoint_; }
    void setFirstTimingFunctionPoint(cg::Point p);
    cg::Point secondTimingFunctionPoint() const { return secondTimingFunctionPoint_; }
    void setSecondTimingFunctionPoint(cg::Point p);
    static QString nameForTimingFunction(std::int32_t code) { return zvkeyframe::nameForTimingFunction(code); }
    static std::int32_t timingFunctionForName(const QString& t) { return zvkeyframe::timingFunctionForName(t); }
    // The function of a code: codes 0…4 the named ones, 5 made from the control points now.
    ca::TimingFunctionRef timingFunctionForForFunctionName(std::int32_t code) const;
    ca::TimingFunctionRef selectedTimingFunction() const { return timingFunctionForForFunctionName(timingFunction_); }
    static const QStringList& torvikEasingList() { return zvkeyframe::torvikEasingList(); }
    static std::int64_t torvikEasingFunctionForTitle(const QString& t) { return zvkeyframe::torvikEasingFunctionForTitle(t); }
    // The easing code (source 1) or the standard code (source 0) of a title.
    static std::int64_t timingFunctionForTitle(const QString& title, std::int32_t* source);
    QStringList timingFunctionList() const;
    QStringList keyframeTimingFunctionList() const { return timingFunctionList(); }
    virtual QString selectedTimingFunctionTitle() const;
    virtual void setSelectedTimingFunctionTitle(const QString& title);
    std::int32_t selectedTimingFunctionSource() const { return selectedTimingFunctionSource_; }
    void setSelectedTimingFunctionSource(std::int32_t v);
    std::shared_ptr<ZVEasingFunction> easingFunction() const;
    void setEasingFunction(const std::shared_ptr<ZVEasingFunction>& f);

    // Per segment: segment j runs from keytime j to keytime j + 1. Made on first request with
    // one entry per segment; always as long as each other.
    std::vector<std::int32_t> keyframeTimingFunctions() const;
    void setKeyframeTimingFunctions(const std::vector<std::int32_t>& codes);
    std::vector<ca::TimingFunctionRef> keyframeRealTimingFunctions() const;
    void setKeyframeRealTimingFunctions(const std::vector<ca::TimingFunctionRef>& functions);
    std::int32_t currentKeytimeTimingFunction() const { return 0; }
    // "-" for keytime 0; the title of the segment that ends at the selected keytime.
    QString currentKeytimeTimingFunctionTitle() const;
    void setCurrentKeytimeTimingFunctionTitle(const QString& title);
    void setCurrentKeytimeTimingFunction(std::int32_t code);
    void updateKeyframeForTimingFunction(std::int32_t code, std::int64_t keytimeIndex);
    ca::TimingFunctionRef currentKeytimeRealTimingFunction() const;
    void updateCurrentKeyframeCustomTimingFunction(cg::Point p1, cg::Point p2);
    // Segment array edits of keytime insertion and removal.
    void insertTimingFunction(std::int32_t code, std::int64_t segment);
    void removeTimingFunctionAtIndex(std::int64_t segment);

    // ======== Type and motion path ========
    virtual std::int32_t animationType() const { return animationType_; }
    virtual void setAnimationType(std::int32_t type);
    std::int64_t positionType() const { return positionType_; }
    void setPositionType(std::int64_t type);
    const QString& positionPathUniqueId() const { return positionPathUniqueId_; }
    void setPositionPathUniqueId(const QString& v) {
        setProperty(positionPathUniqueId_, v, QStringLiteral("positionPathUniqueId"));
    }
    const QString& positionPathOwnerName() const { return positionPathOwnerName_; }
    void setPositionPathOwnerName(const QString& name);
    // The live shape path of the motion-path layer; null when it is missing or no shape.
    std::shared_ptr<cg::BezierPath> positionPath() const;
    std::int64_t pathType() const { return pathType_; }
    void setPathType(std::int64_t v);
    bool reversePath() const { return reversePath_; }
    void setReversePath(bool v);
    std::int64_t pathRotationMode() const { return pathRotationMode_; }
    void setPathRotationMode(std::int64_t v);
    std::int64_t pathCalculationMode() const { return pathCalculationMode_; }
    void setPathCalculationMode(std::int64_t v);

    // ======== Value types ========
    // The value type of `attribute`'s key path (its first value decides for unlisted ones).
    virtual std::int32_t valueTypeForAttr(const ZVKeyFrameAttribute& attribute) const;
    std::int32_t timelineKeypathType() const;
    bool isGradientAttribute() const;
    // How many live animations the attribute makes: one per changing property on shadow and
    // gradient timelines, 1 on every other.
    std::int64_t animationCount() const;

    // ======== Shadow and gradient properties that change ========
    // The live-layer properties of a shadow / gradient value, in the order every result keeps.
    static const QStringList& shadowKeypaths();
    static const QStringList& gradientKeypaths();
    // Where `key` changes across the holders of `values`: start is the keyframe before the
    // first change, end the keyframe after the last; both NotFound when it never changes.
    void checkSameValueForKey(const QString& key, std::int64_t* startIndex, std::int64_t* endIndex) const;
    // The keys that change over the attribute: for the basic type those that differ between
    // the from value (the layer's current holder while the from slot is off) and the to value;
    // for every other type those that change somewhere across `values`.
    QStringList shadowKeypathsThatNeedAnimation() const;
    QStringList gradientKeypathsThatNeedAnimation() const;
    // The keys that differ between two holders (either may be null); nullopt unless the
    // attribute is basic. Gradient points closer than 0.001 count as equal.
    std::optional<QStringList> shadowKeypathsThatNeedAnimationFromShadow(const std::shared_ptr<ZVShadowHolder>& from,
                                                                         const std::shared_ptr<ZVShadowHolder>& to) const;
    std::optional<QStringList> gradientKeypathsThatNeedAnimationFromGradient(
        const std::shared_ptr<ZVGradientHolder>& from, const std::shared_ptr<ZVGradientHolder>& to) const;

    // ======== Derived flags ========
    bool isParentAnimForEffectLayer() const;
    QString parentAnimKeypath() const;
    bool isFilterAttribute() const;
    bool isUIViewAnimation() const;
    // The summary attribute of the owner layer's group timeline (made on first use); null
    // without an owner layer.
    std::shared_ptr<ZVKeyFrameAttribute> groupAttribute() const;
    // The document's binding container (null while there is no binding panel).
    std::shared_ptr<PMBindContainerInterface> bindContainer() const { return PMGlobalHelper::sharedInstance().bindContainer(); }
    bool isSelectedKeytimeFirstOrLastKeytime() const;

    // ======== Values in layer space (for the preview) ========
    ns::Value fromValueReal() const;
    ns::Value toValueReal() const;
    ns::Value byValueReal() const;
    ns::Array valuesReal() const;
    void performResetSavedValues();
    void resetSavedValues();
    // The transform sub key path the preview is building ("" for the whole transform).
    const QString& transformSubKeypath() const { return transformSubKeypath_; }
    void setTransformSubKeypath(const QString& k) { transformSubKeypath_ = k; }
    QString transfromKeypathFromValues() const;
    QString viewLayerKeypath() const;

    // ======== Preview animations (ZVKeyFrameAttributePreview.cpp, …HolderPreview.cpp) ========
    // Every call builds new animation objects from the attribute's values in live-layer
    // space; nothing here depends on the code's target platform.
    // The preview of the attribute: a basic animation (basic and single-keytime types), a
    // keyframe animation (values and keytimes, or a motion along another layer's path), or a
    // group (a view layer's "frame": its size and its centre). Nil for gradient timelines
    // (gradientAnimation), for filters (filterAnimation) and for an effect layer's parent key
    // paths (parentEffectLayerAnimation); shadow timelines give shadowAnimation.
    std::shared_ptr<ca::Animation> animation();
    std::shared_ptr<ca::Animation> parentEffectLayerAnimation();
    std::shared_ptr<ca::Animation> filterAnimation();
    std::shared_ptr<ca::Animation> maskAnimation() { return animation(); }
    // The animation object for `keypath` with the attribute's timing, fill, repetition and
    // (on a staggered effect layer) its "instanceDelay" / "instanceOrder" keys.
    std::shared_ptr<ca::PropertyAnimation> animationDeclareWithKeypath(const QString& keypath);
    // The centre part of a "frame" attribute (a "position" animation); nil for other key paths.
    std::shared_ptr<ca::PropertyAnimation> animationForFrameKeypathOnlyCenterKeypath();
    // One animation per shadow / gradient property that changes (a group when several); nil
    // when nothing changes. Repetition and reversal apply at one level only.
    std::shared_ptr<ca::Animation> shadowAnimation();
    std::shared_ptr<ca::Animation> gradientAnimation();
    // The transform key path the last build chose (the values are read through it).
    const QString& currentAnimationKeypath() const { return transformSubKeypath_; }
    bool isStaggered() const;

    // ======== Code space ========
    cg::Point flipPoint(cg::Point p) const;
    cg::Point flipPoint(cg::Point p, const std::shared_ptr<ca::Layer>& layer) const;

    // ======== The selected keytime ========
    std::int64_t selectedKeytimeIndex() const { return selectedKeytimeIndex_; }
    void setSelectedKeytimeIndex(std::int64_t index);
    std::int64_t alwaysValueSelectedKeytimeIndex() const { return alwaysValueSelectedKeytimeIndex_; }
    void setAlwaysValueSelectedKeytimeIndex(std::int64_t index);
    double selectedKeytimeIndexTime() const { return selectedKeytimeIndexTime_; }
    void setSelectedKeytimeIndexTime(double t);
    void updateSelectedKeytimeTime();
    const ns::Value& selectedKeytimeValue() const { return selectedKeytimeValue_; }
    void setSelectedKeytimeValue(const ns::Value& v);
    void setKeytimeValue(const ns::Value& v, std::int64_t index);
    static ns::Value copyKeytimeValue(const ns::Value& v);
    void _setSelectedKeytimeValueNil();
    // After the value was cleared: the value of the keytime last selected shows again (the
    // inspector's fields read it), by selection, with no undo and no keytime selected.
    void showLastSelectedKeytimeValue();
    bool selectedKeytimeEnabled() const { return selectedKeytimeEnabled_; }
    void setSelectedKeytimeEnabled(bool enabled);
    void selectNextKeytimeIndex();
    void selectPreviousKeytimeIndex();
    double selectNextKeytimeIndexOfCurrentTime(double t);
    double selectPrevKeytimeIndexOfCurrentTime(double t);

    std::shared_ptr<ZV3DTransform> selectedKeytimeTransform() const { return selectedKeytimeTransform_; }
    void setSelectedKeytimeTransform(const std::shared_ptr<ZV3DTransform>& v);
    std::shared_ptr<ZVShadowHolder> selectedKeytimeShadow() const { return selectedKeytimeShadow_; }
    void setSelectedKeytimeShadow(const std::shared_ptr<ZVShadowHolder>& v);
    // Made empty on first read for the gradient value type only.
    std::shared_ptr<ZVGradientHolder> selectedKeytimeGradient() const;
    void setSelectedKeytimeGradient(const std::shared_ptr<ZVGradientHolder>& v);
    QString selectedKeytimeBindTitle() const;
    void setSelectedKeytimeBindTitle(const QString& v) {
        setProperty(selectedKeytimeBindTitle_, v, QStringLiteral("selectedKeytimeBindTitle"));
    }

    // ======== Editing keytimes ========
    std::int64_t keyTimeInsertIndexForNewTime(double t) const;
    std::int64_t addKeyTimeAtTime(double t);
    void insertNewTime(double t, const ns::Value& value, std::int64_t index, std::int32_t timingCode = -1);
    void removeKeytimeAtIndex(std::int64_t index);
    bool changeTimeAtIndex(std::int64_t index, double t);
    bool setValueForKeytimeAtIndex(const ns::Value& value, std::int64_t index);
    std::int64_t keytimeIndexAtTimeOnlyFirstOrLastKeytime(double t, double tolerance) const;
    std::int64_t keytimeIndexAtTime(double t, double tolerance) const;
    static cg::BezierPath alignToTopPath(cg::BezierPath path, const ca::Layer& layer);

    // The selected point or rectangle split into fields (y in canvas space).
    double selectedKeytimeXpos() const;
    void setSelectedKeytimeXpos(double v);
    double selectedKeytimeYpos() const;
    void setSelectedKeytimeYpos(double v);
    double selectedKeytimeWidth() const;
    void setSelectedKeytimeWidth(double v);
    double selectedKeytimeHeight() const;
    void setSelectedKeytimeHeight(double v);
    // y in code space (flipped for iOS).
    double selectedKeytimeYpos_FlipIfIOS() const;
    void setSelectedKeytimeYpos_FlipIfIOS(double v);
    double selectedXValueOffset() const { return selectedXValueOffset_; }
    void setSelectedXValueOffset(double v);
    double selectedYValueOffset() const { return selectedYValueOffset_; }
    double selectedYValueOffsetFlipIfNeeded() const;
    void setSelectedYValueOffsetFlipIfNeeded(double v);

    // ======== Change reports ========
    void valueInKeyframeAttributeDidChanged();
    // The kind of refresh the layer needs after a change of these values (point, transform, gradient, other).
    int layerUpdateType() const;
    void timeAttributeDidChanged();
    bool timeAttributeChanged() const { return timeAttributeChanged_; }
    void setTimeAttributeChanged(bool v) { setProperty(timeAttributeChanged_, v, QStringLiteral("timeAttributeChanged")); }
    void setupObserver();
    void codeTypeChanged(const ns::Notification& notification);
    // Announces `keys` (a will- and did-change each) `delay` seconds later; a request within
    // `delay` of the previous one is dropped, keys included.
    void updateKeys(const QStringList& keys, double delay);
    void _changeKeysWithDelay(const QStringList& keys);
    // Sets `value` on the owner layer's model under the layer key of the key path ("lineWidth"
    // is "borderWidth", "strokeColor" "borderColor", "lineDashPhase" "linePhase"); nothing for a
    // key the layer does not have, or without a layer, key path or value.
    void updatePathGroupModelLayerFromFromValue(const ns::Value& value);

    // ======== Decoded attributes ========
    static inline const QString kErrorDomain = QStringLiteral("ZVKeyFrameAttributeErrorDomain");
    // Takes the fields a document holds, repairs them (repairDecodedState), then selects the
    // stored keytime, installs the observers and computes the keytime times. False (with
    // *error) when the fields cannot make an attribute; nothing is kept then.
    bool applyDecodedFields(const ZVKeyframeArchiveFields& fields, ns::Error* error = nullptr);
    // Makes a decoded attribute sound: keytimes strictly increasing from 0 to 1 and one per
    // value, values of the attribute's value type with finite numbers, segment arrays one per
    // segment, options and indexes within their ranges, times finite with the start ≥ 0 and
    // the end after it. Answers false (with *error) for an attribute that cannot be repaired
    // (non-finite times); the caller then refuses the document's attribute.
    bool repairDecodedState(ns::Error* error = nullptr);
    // The archive: the attribute's keys inside its timeline's archive. Reading repairs what it
    // reads (applyDecodedFields) and relinks the value holders to the canvas 2.0 s later.
    // Both with the binding extension's keys after the class's own; the bind forms without.
    void encodeWithCoder(ns::KeyedArchiver& coder) const override;
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;
    void bindEncodeWithCoder(ns::KeyedArchiver& coder) const;
    bool bindInitWithCoder(ns::KeyedUnarchiver& coder);
    void updateNeededValueAfterDelay();
    // Marks an attribute read from an archive (its to value then has no fallback).
    void setReadFromArchive(bool v) { readFromArchive_ = v; }

    // ======== Inspector-facing fields ========
    bool canEnablePositionField() const { return canEnablePositionField_; }
    void setCanEnablePositionField(bool v) { setProperty(canEnablePositionField_, v, QStringLiteral("canEnablePositionField")); }
    bool disableUndo() const { return disableUndo_; }
    void setDisableUndo(bool v) { setProperty(disableUndo_, v, QStringLiteral("disableUndo")); }
    bool isGroupAttribute() const { return isGroupAttribute_; }
    void setIsGroupAttribute(bool v) { setProperty(isGroupAttribute_, v, QStringLiteral("isGroupAttribute")); }
    bool selectedKeytimeIsNone() const { return selectedKeytimeIsNone_; }
    void setSelectedKeytimeIsNone(bool v) { setProperty(selectedKeytimeIsNone_, v, QStringLiteral("selectedKeytimeIsNone")); }
    const QString& selectedPathName() const { return selectedPathName_; }
    void setSelectedPathName(const QString& v) { setProperty(selectedPathName_, v, QStringLiteral("selectedPathName")); }
    double selectedXpos() const { return selectedXpos_; }
    void setSelectedXpos(double v) { setProperty(selectedXpos_, v, QStringLiteral("selectedXpos")); }
    double selectedYpos() const { return selectedYpos_; }
    void setSelectedYpos(double v) { setProperty(selectedYpos_, v, QStringLiteral("selectedYpos")); }
    double selectedZpos() const { return selectedZpos_; }
    void setSelectedZpos(double v) { setProperty(selectedZpos_, v, QStringLiteral("selectedZpos")); }
    std::int64_t selectedMaskPosition() const { return selectedMaskPosition_; }
    void setSelectedMaskPosition(std::int64_t v) { setProperty(selectedMaskPosition_, v, QStringLiteral("selectedMaskPosition")); }
    const QString& optionalString() const { return optionalString_; }
    void setOptionalString(const QString& v) { setProperty(optionalString_, v, QStringLiteral("optionalString")); }

    // "<ZVKeyFrameAttribute: 0x…>, keypath = opacity, fromTime = 0.50s, toTime = 2.00s".
    QString description() const override;

    // ---- Key-value coding: the indexed keys ("opacity_2") ----
    ns::Value valueForUndefinedKey(const QString& key) const override;
    void setValueForUndefinedKey(const ns::Value& value, const QString& key) override;
    // A binding pushing nil into a scalar option leaves it as it is.
    void setNilValueForKey(const QString&) override {}
    void observeValueForKeyPath(const QString& keyPath, ns::Object* object, const ns::Change& change,
                                void* context) override;

protected:
    std::shared_ptr<ZVKeyFrameAttribute> self() {
        return std::static_pointer_cast<ZVKeyFrameAttribute>(shared_from_this());
    }
    // The live canvas of the owner layer and its keyframe-side services (null when missing).
    std::shared_ptr<PMPathViewInterface> canvas() const;
    std::shared_ptr<ZVKeyframeCanvas> keyframeCanvas() const;
    int codeType() const;
    bool isLeftMouseDragInProgress() const;

private:
    // Registers `setter` with the old value (when it differs), then stores and announces.
    template <class T, class Arg>
    bool setUndoable(T& storage, const T& value, const QString& key, void (ZVKeyFrameAttribute::*setter)(Arg));
    void storeName(const QString& name);
    // Insertion with the curve of the segment that ends at the new keytime (undo of a removal
    // gives back the removed segment's curve, custom ones included).
    void insertKeytime(double t, const ns::Value& value, std::int64_t index, std::int32_t timingCode,
                       const ca::TimingFunctionRef& function);
    void scheduleKeytimeValuesUpdate(double delay);
    void timesDidChange(bool rescheduleShort);
    void requestCodeRefresh() const;
    // Keytimes as stored (no repair, no type rule).
    const std::vector<double>& storedKeytimes() const { return keytimes_; }
    // The keytime times in seconds now: fromTime + duration × each stored keytime.
    std::vector<double> currentKeytimeTimes() const;
    void writeSelectedValueBack(const ns::Value& v);
    void announceSelectedFields(const ns::Value& v);
    // Selects `index` afresh after the keytimes changed under the selection: its time, value
    // and fields are read again from the model and announced (nothing when none is selected).
    void reselectKeytime(std::int64_t index);
    void ensureTimingArrays() const;
    ca::TimingFunctionRef segmentFunctionForCode(std::int32_t code, const ca::TimingFunctionRef& keep) const;
    void removeObservers();
    void handleHolderChange(const QString& keyPath);
    ns::Value convertedToLayerSpace(const ns::Value& v, bool forTo) const;
    ns::Array convertedValuesToLayerSpace(const ns::Array& values) const;
    std::optional<ns::Value> cachedReading(int slot) const;
    void storeCachedReading(int slot, const ns::Value& v) const;
    ns::Value copiedValueForInsertion(const ns::Value& v) const;
    bool valueFitsType(const ns::Value& v, std::int32_t type) const;
    QStringList keysChangingOverValues(const QStringList& keys) const;
    // Preview helpers.
    void setStaggerKeys(ca::Animation& animation) const;
    void applyMotionPath(ca::KeyframeAnimation& animation, const QString& keypath) const;
    std::shared_ptr<ca::Animation> easedAnimation(const QString& keypath, const ns::Value& from, const ns::Value& to);
    std::shared_ptr<ca::Animation> holderKeyframeMember(const QString& key, std::int64_t start, std::int64_t end,
                                                        bool stagger) const;
    std::shared_ptr<ca::Animation> holderKeyframeGroup(const QStringList& keys, bool stagger) const;

    // Identity and links
    QString keypath_;
    std::weak_ptr<ZVKeyPathTimeline> ownerTimeline_;
    std::weak_ptr<ZVKeyFrameAttributeDelegate> delegate_;
    mutable QString uniqueIdentifier_;
    ns::Dictionary bindingObjects_;
    bool bindCopying_ = false;
    std::shared_ptr<ns::UndoManager> undoManager_;
    mutable QString name_;
    mutable QString displayKeypath_;
    QString tempCodeKeypath_;

    // Times
    double fromTime_ = 0;
    double toTime_ = 0;
    double repeatCount_ = 0;
    bool repeatCountIsInfinity_ = false;
    bool autoReverse_ = false;
    std::int64_t fillMode_ = 0;
    double instanceDelay_ = 0;
    std::int64_t instanceOrderType_ = 0;
    double tempDurationFraction_ = 0;
    double tempInstanceDelayFraction_ = 0;

    // Values
    ns::Value fromValue_, toValue_, byValue_;
    mutable ns::Array values_;
    mutable ns::Array enabledValues_;
    mutable std::int32_t keyframeValueType_ = 0;
    double lineDash_ = 0, lineGap_ = 0;
    std::int64_t transformType_ = 0;
    std::shared_ptr<ZV3DTransform> fromTransform_, toTransform_;
    std::shared_ptr<ZVShadowHolder> fromShadow_, toShadow_;

    // Keytimes
    mutable std::vector<double> keytimes_ = {0.0, 1.0};
    std::vector<double> keytimeValues_;
    mutable std::optional<ns::Array> indexNumbers_;

    // Timing
    std::int32_t timingFunction_ = 0;
    cg::Point firstTimingFunctionPoint_;
    cg::Point secondTimingFunctionPoint_;
    mutable std::optional<std::vector<std::int32_t>> keyframeTimingFunctions_;
    mutable std::optional<std::vector<ca::TimingFunctionRef>> keyframeRealTimingFunctions_;
    mutable QString currentKeytimeTimingFunctionTitle_;
    QString selectedTimingFunctionTitle_;
    std::int32_t selectedTimingFunctionSource_ = 0;
    mutable std::shared_ptr<ZVEasingFunction> easingFunction_;

    // Type and motion path
    std::int32_t animationType_ = ZVKeyframeAnimationTypeBasic;
    std::int64_t positionType_ = 0;
    QString positionPathUniqueId_;
    QString positionPathOwnerName_;
    std::int64_t pathType_ = 0;
    bool reversePath_ = false;
    std::int64_t pathRotationMode_ = 0;
    std::int64_t pathCalculationMode_ = 0;
    std::int32_t animationTypeSavedForPositionType_ = 0;

    // Selection and editing state
    std::int64_t selectedKeytimeIndex_ = 0;
    std::int64_t alwaysValueSelectedKeytimeIndex_ = 0;
    double selectedKeytimeIndexTime_ = 0;
    ns::Value selectedKeytimeValue_;
    bool selectedKeytimeEnabled_ = false;
    double selectedKeytimeXpos_ = 0, selectedKeytimeYpos_ = 0, selectedKeytimeWidth_ = 0, selectedKeytimeHeight_ = 0;
    std::shared_ptr<ZV3DTransform> selectedKeytimeTransform_;
    std::shared_ptr<ZVShadowHolder> selectedKeytimeShadow_;
    mutable std::shared_ptr<ZVGradientHolder> selectedKeytimeGradient_;
    QString selectedKeytimeBindTitle_;
    double selectedXValueOffset_ = 0, selectedYValueOffset_ = 0;
    bool canEnablePositionField_ = false;
    bool disableUndo_ = false;
    bool timeAttributeChanged_ = false;
    bool isGroupAttribute_ = false;
    bool selectedKeytimeIsNone_ = false;
    QString selectedPathName_;
    double selectedXpos_ = 0, selectedYpos_ = 0, selectedZpos_ = 0;
    std::int64_t selectedMaskPosition_ = 0;
    QString optionalString_;

    // Derived flags, worked out once
    mutable std::optional<bool> isParentAnimForEffectLayer_;
    mutable std::optional<QString> parentAnimKeypath_;
    mutable std::optional<bool> isFilterAttribute_;

    // Internal state
    bool enableParentEffectAnimation_ = false; // only while parentEffectLayerAnimation runs
    bool filterAnswersNo_ = false;             // only while filterAnimation runs
    bool suppressCodeRefresh_ = false;
    bool selectingKeytime_ = false;
    bool valueSetBySelection_ = false;
    bool valueSetByIndexedKey_ = false;
    bool durationNotificationSuspended_ = false;
    std::optional<double> lastKeysAnnouncement_; // run-loop time of the last scheduled one
    bool readFromArchive_ = false;
    int lastCodeType_ = 0;
    QString transformSubKeypath_;
    std::int32_t observedValueType_ = -1; // the value type whose observers are installed
    ns::NotificationCenter::Token codeTypeObservation_;
    // Values in layer space kept while the left mouse button is dragged: from, to, by, values.
    mutable ns::Value cachedReadings_[4];
    mutable bool cachedReadingFlags_[4] = {false, false, false, false};
};

template <class T, class Arg>
bool ZVKeyFrameAttribute::setUndoable(T& storage, const T& value, const QString& key,
                                      void (ZVKeyFrameAttribute::*setter)(Arg)) {
    // Every set is announced (observers hear an unchanged value too); only a change registers
    // its inverse and is stored.
    if (!(storage == value))
        if (auto um = undoManager())
            um->registerUndoSetter(self(), setter, storage);
    return setProperty(storage, value, key);
}
