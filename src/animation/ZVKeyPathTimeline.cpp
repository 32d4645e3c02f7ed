/*
 * Holds the keyframe attributes that animate one key path of one layer, and adds, retimes,
 * previews and archives them. The list is kept in order of start time when attributes are added,
 * because neighbours limit each other's times and an attribute without a start value takes it from
 * the one before. A move enters through setTimeForKeytimeIndex, goes on to the setter for the end,
 * the start or an inner keytime, and registers its inverse with the undo manager reached through
 * the owner. The owner is held weakly with its identifier beside it, so a decoded timeline can be
 * joined to its layer again through the canvas.
 */
#include "animation/ZVKeyPathTimeline.h"

#include "animation/ZVAnimationDurations.h"
#include "animation/ZVGroupKeyframeAttribute.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVLayerTimelines.h"
#include "foundation/StringHelpers.h"
#include "layers/ZV3DTransform.h"
#include "layers/ZVGradientHolder.h"
#include "layers/ZVPathGroup.h"
#include "layers/ZVShadowHolder.h"
#include "platform/ca/MediaTiming.h"
#include "platform/ns/DecodeRepairs.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UUID.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

// Publishes the properties under the names that observers and key paths use. displayKeypath is
// derived from keypath, so affectedBy passes a change of one on to observers of the other.
NS_DEFINE_CLASS(ZVKeyPathTimeline, ns::Object) {
    using T = ZVKeyPathTimeline;
    cls.property("keypath", &T::keypath, &T::setKeypath);
    cls.readOnly("displayKeypath", &T::displayKeypath).affectedBy({"keypath"});
    cls.readOnly("firstKeyframeAttribute", &T::firstKeyframeAttribute);
    cls.readOnly("timelineKeypathType", &T::timelineKeypathType);
    cls.readOnly("isGradientAttribute", &T::isGradientAttribute);
    cls.readOnly("ownerUniqueId", &T::ownerUniqueId);
    cls.property("enabled", &T::enabled, &T::setEnabled);
    cls.property("timelineCannotBeUsed", &T::timelineCannotBeUsed, &T::setTimelineCannotBeUsed);
    cls.property("timingFunctionShown", &T::timingFunctionShown, &T::setTimingFunctionShown);
    cls.property("selected", &T::selected, &T::setSelected);
    cls.property("willBeDestroyed", &T::willBeDestroyed, &T::setWillBeDestroyed);
    cls.property("additiveIndex", &T::additiveIndex, &T::setAdditiveIndex);
    cls.readOnly("uniqueIdentifier", &T::uniqueIdentifier);
}

namespace {

// Shortest span an attribute may be dragged to; both the start and the end setter hold to it.
constexpr double kMinimumLength = 0.1;

bool isStrokeKeypath(const QString& k) { return k == u"strokeStart" || k == u"strokeEnd"; }

// Does nothing when the current animation controller is not a ZVKeyframeAnimationList.
void requestTotalDuration() {
    if (auto list = std::dynamic_pointer_cast<ZVKeyframeAnimationList>(PMGlobalHelper::sharedInstance().animationController()))
        list->setNeedsUpdateTotalDuration();
}

} // namespace

ZVKeyPathTimeline::ZVKeyPathTimeline() { ZVLayerTimelines::installGroupTimelineMaker(); }

// offsetFirstKeyframeAttributeBy posts delayed requests under this pointer; they must not outlive
// the object.
ZVKeyPathTimeline::~ZVKeyPathTimeline() { zvRunLoop().cancelPreviousPerformRequests(this); }

std::shared_ptr<ZVKeyPathTimeline> ZVKeyPathTimeline::timelineWithKeypath(const QString& keypath,
                                                                           const std::shared_ptr<ZVPathGroup>& owner) {
    // The order counts: the stroke rule run by setOwnerPathGroup reads the key path, and
    // updateUniqueId reads the owner, so each must be set before the call that needs it.
    auto t = std::make_shared<ZVKeyPathTimeline>();
    t->setKeypath(keypath);
    t->setOwnerPathGroup(owner);
    t->keypathType_ = keypathTypeForKeypath(keypath);
    t->setupObserver();
    t->_setEnabled(true);
    t->updateUniqueId();
    return t;
}

// Compares whole strings, so a path into a component such as "transform.rotation" falls under
// Other.
ZVTimelineKeypathType ZVKeyPathTimeline::keypathTypeForKeypath(const QString& keypath) {
    if (keypath == u"gradient")
        return ZVTimelineKeypathTypeGradient;
    if (keypath == u"shadow")
        return ZVTimelineKeypathTypeShadow;
    if (keypath == u"transform" || keypath == u"instanceTransform" || keypath == u"Parent Transform")
        return ZVTimelineKeypathTypeTransform;
    return ZVTimelineKeypathTypeOther;
}

void ZVKeyPathTimeline::setKeypath(const QString& keypath) {
    // Cleared before the change is announced; an observer reading displayKeypath at that moment
    // would otherwise get the text for the old key path.
    displayKeypath_.clear();
    setProperty(keypath_, keypath, QStringLiteral("keypath"));
    for (const auto& a : keyframes_)
        a->_setKeypath(keypath);
}

QString ZVKeyPathTimeline::displayKeypath() const {
    // Built on first reading and kept until setKeypath clears it. Filter key paths share one fixed
    // label in place of their long technical path.
    if (displayKeypath_.isEmpty()) {
        const QString k = keypath_.startsWith(u"backgroundFilters") ? QStringLiteral("Filter Value") : keypath_;
        displayKeypath_ = capitalizedString(splitUpperCaseString(k));
    }
    return displayKeypath_;
}

QString ZVKeyPathTimeline::uniqueIdentifier() const {
    // Made on first request and not written to the archive, so a copy or a reloaded timeline gets
    // a new identifier.
    if (uniqueIdentifier_.isEmpty())
        uniqueIdentifier_ = QStringLiteral("t") + ns::UUID::makeString();
    return uniqueIdentifier_;
}

// ---- Owner ----

void ZVKeyPathTimeline::applyStrokeOwnerRule(const std::shared_ptr<ZVPathGroup>& owner) const {
    // An animated stroke end cannot be drawn by the layer's optimised oval code.
    if (owner && isStrokeKeypath(keypath_))
        owner->setCannotUseOptimizedOvalCode(true);
}

// Hands the owner to each transform held in the attributes' values. ownerUniqueId_ is left alone
// here; _setOwnerPathGroup or updateUniqueId brings it up to date.
void ZVKeyPathTimeline::setOwnerPathGroup(const std::shared_ptr<ZVPathGroup>& owner) {
    owner_ = owner;
    for (const auto& a : keyframes_) {
        // The attributes share one key path, so the first that is not a transform ends the search
        // for the rest as well.
        if (a->keyframeValueType() != ZVKeyframeValueTypeTransform)
            break;
        for (const ns::Value& v : a->values())
            if (auto t = v.toObjectOf<ZV3DTransform>())
                t->setOwnerPathGroup(owner);
    }
    applyStrokeOwnerRule(owner);
}

// Used when a stored identifier has led back to a layer. It gives the first attribute's
// transforms, gradients and shadows the canvas's code generator, where setOwnerPathGroup gives
// transforms their owner.
void ZVKeyPathTimeline::_setOwnerPathGroup(const std::shared_ptr<ZVPathGroup>& owner) {
    applyStrokeOwnerRule(owner);
    owner_ = owner;
    if (auto first = firstKeyframeAttribute()) {
        // A null owner or an owner without a canvas leads to a null generator, and that null is
        // handed on to the values too.
        std::shared_ptr<PMPathViewInterface> canvas = owner ? owner->pathView() : nullptr;
        std::shared_ptr<PMCodeGeneratorInterface> generator = canvas ? canvas->codeGenerator() : nullptr;
        for (const ns::Value& v : first->values()) {
            if (auto t = v.toObjectOf<ZV3DTransform>())
                t->setCodeGenerator(generator);
            else if (auto g = v.toObjectOf<ZVGradientHolder>())
                g->setCodeGenerator(generator);
            else if (auto s = v.toObjectOf<ZVShadowHolder>())
                s->setCodeGenerator(generator);
        }
    }
    updateUniqueId();
}

void ZVKeyPathTimeline::updateUniqueId() {
    // Without a living owner the last identifier stays, which is what a later search through the
    // canvas needs.
    if (auto owner = owner_.lock())
        setProperty(ownerUniqueId_, owner->uniqueIdentifier(), QStringLiteral("ownerUniqueId"));
}

// Joins a decoded timeline to its layer. If the canvas has no layer with that identifier the owner
// stays as it was, and the call can be repeated later.
void ZVKeyPathTimeline::setupOwnerUsingUniqueIdFromPathView(const std::shared_ptr<ZVKeyframeCanvas>& canvas) {
    if (!canvas || ownerUniqueId_.isEmpty())
        return;
    if (std::shared_ptr<ZVPathGroup> layer = canvas->pathGroupWithUniqueId(ownerUniqueId_))
        _setOwnerPathGroup(layer);
}

std::shared_ptr<ns::UndoManager> ZVKeyPathTimeline::undoManager() const {
    // The undo manager belongs to the owner's canvas, so changes to a timeline without an owner
    // are made but not recorded.
    std::shared_ptr<ZVPathGroup> owner = owner_.lock();
    return owner ? zvUndoManager(owner->pathView()) : nullptr;
}

// ---- Attributes ----

void ZVKeyPathTimeline::setKeyframes(std::vector<std::shared_ptr<ZVKeyFrameAttribute>> keyframes) {
    // Covers the whole replacement of the list; code that adds an attribute goes through here so
    // that observers of "keyframes" hear of it.
    auto announcement = announceChange(QStringLiteral("keyframes"));
    keyframes_ = std::move(keyframes);
}

std::shared_ptr<ZVKeyFrameAttribute> ZVKeyPathTimeline::firstKeyframeAttribute() const {
    return keyframes_.empty() ? nullptr : keyframes_.front();
}

std::shared_ptr<ZVKeyFrameAttribute> ZVKeyPathTimeline::keyframeAttributeBefore(const ZVKeyFrameAttribute& attribute) const {
    // Starts at 1 because the first attribute has nothing before it. An attribute that is not in
    // the list gives null as well.
    for (std::size_t i = 1; i < keyframes_.size(); ++i)
        if (keyframes_[i].get() == &attribute)
            return keyframes_[i - 1];
    return nullptr;
}

std::shared_ptr<ZVKeyFrameAttribute> ZVKeyPathTimeline::keyframeAttributeAfter(const ZVKeyFrameAttribute& attribute) const {
    // Written as i + 1 < size because size - 1 on an empty list would wrap round to a huge
    // unsigned number.
    for (std::size_t i = 0; i + 1 < keyframes_.size(); ++i)
        if (keyframes_[i].get() == &attribute)
            return keyframes_[i + 1];
    return nullptr;
}

bool ZVKeyPathTimeline::ownsAttribute(const ZVKeyFrameAttribute& attribute) const {
    return std::any_of(keyframes_.begin(), keyframes_.end(), [&](const auto& a) { return a.get() == &attribute; });
}

void ZVKeyPathTimeline::addKeyframefromTime(double t0, double t1, const ns::Value& fromValue, const ns::Value& value) {
    // An attribute already covering t0 is changed in place. The end is left out of the match, so a
    // new attribute may start exactly where an existing one stops.
    if (std::shared_ptr<ZVKeyFrameAttribute> a = keyframeAttributeAtTime(t0, false)) {
        // A start time of -1 leaves the attribute's own start alone, just as a nil start value
        // leaves its from slot.
        if (t0 != -1)
            a->setFromTime(t0);
        if (!fromValue.isNil())
            a->setFromValue(fromValue);
        a->setToTime(t1);
        a->setToValue(value);
        ns::NotificationCenter::defaultCenter().postNotificationName(kZVKeypathValueChangedNotification, ns::Value(),
                                                                     {{QStringLiteral("object"), ns::Value(self())}});
        return;
    }
    auto a = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(t0, t1, fromValue, value, self());
    auto list = keyframes_;
    list.push_back(a);
    // The neighbour lookups trust this order. The stable sort puts the new attribute after any
    // others with the same start time.
    std::stable_sort(list.begin(), list.end(), [](const auto& x, const auto& y) { return x->fromTime() < y->fromTime(); });
    setKeyframes(std::move(list));
}

std::shared_ptr<ZVKeyFrameAttribute> ZVKeyPathTimeline::keyframeAttributeAtTime(double t, bool includingExactToTime) const {
    // With attributes spanning 0 to 1 and 1 to 2, time 1 finds the second one normally, but the
    // first when the exact end is included, because the scan stops at the first match.
    for (const auto& a : keyframes_)
        if (a->fromTime() <= t && (t < a->toTime() || (includingExactToTime && t == a->toTime())))
            return a;
    return nullptr;
}

std::int32_t ZVKeyPathTimeline::animationType() const {
    // The first attribute speaks for the timeline, since setAnimationType gives all of them the
    // same type. An empty timeline reports 0.
    auto first = firstKeyframeAttribute();
    return first ? first->animationType() : 0;
}

void ZVKeyPathTimeline::setAnimationType(std::int32_t type) {
    for (const auto& a : keyframes_)
        a->setAnimationType(type);
}

double ZVKeyPathTimeline::maxKeyTime() const {
    // Starting from 0 makes an empty timeline report 0.
    double m = 0;
    for (const auto& a : keyframes_)
        m = std::max(m, a->toTime());
    return m;
}

// ---- Moving keytimes ----

bool ZVKeyPathTimeline::setTimeForKeytimeIndex(double t, std::int64_t index, const std::shared_ptr<ZVKeyFrameAttribute>& a,
                                               bool useAlternate) {
    if (!a || !std::isfinite(t))
        return false;
    // The last index is tested before index 0: an attribute with a single keytime has both in one,
    // and moving it means moving the end.
    if (index == a->keytimeCount() - 1) {
        // A summary row shows its end with the members' stagger and repeats: the end itself
        // lies that much earlier.
        if (std::dynamic_pointer_cast<ZVGroupKeyframeAttribute>(a))
            t = t - a->toTimeMax() + a->toTime();
        return setToTimeForKeyframeAttribute(t, a, useAlternate);
    }
    if (index == 0)
        return setFromTimeForKeyframeAttribute(t, a, useAlternate);
    // An inner keytime has to stay strictly between the ends; a time on or beyond either of them
    // is refused and not clamped.
    if (!(a->fromTime() < t && t < a->toTime()))
        return false;
    const std::vector<double> keys = a->keytimes();
    if (index < 0 || std::size_t(index) >= keys.size())
        return false;
    // Keytimes are fractions of the duration: a start of 2, a duration of 4 and a keytime of 0.25
    // give 3. It is read before the change, as the undo step needs the old time.
    const double old = a->fromTime() + a->duration() * double(float(keys[std::size_t(index)]));
    if (!a->changeTimeAtIndex(index, t))
        return false;
    // Sent although the end itself has not moved, so that observers of toTime refresh after an
    // inner keytime changes.
    a->willChangeValueForKey(QStringLiteral("toTime"));
    a->didChangeValueForKey(QStringLiteral("toTime"));
    if (auto um = undoManager())
        um->registerUndo(self(), [old, index, a, useAlternate](ZVKeyPathTimeline& timeline) {
            timeline.setTimeForKeytimeIndex(old, index, a, useAlternate);
        });
    return true;
}

// For an attribute in the list, true means the requested time was taken exactly. False covers a
// refused call and also a clamped one, where the end may still have moved. With onlyCheckValid
// nothing is changed or recorded.
bool ZVKeyPathTimeline::setToTimeForKeyframeAttribute(double t, const std::shared_ptr<ZVKeyFrameAttribute>& a,
                                                      bool useAlternate, bool onlyCheckValid) {
    if (!a || !std::isfinite(t) || t == a->toTime())
        return false;
    const double old = a->toTime();
    // Shared by both ways out below. It holds the attribute strongly, so the undo step still works
    // after the attribute has left the timeline.
    auto registerInverse = [&] {
        if (auto um = undoManager())
            um->registerUndo(self(), [old, a, useAlternate](ZVKeyPathTimeline& timeline) {
                timeline.setToTimeForKeyframeAttribute(old, a, useAlternate);
            });
    };
    auto group = std::dynamic_pointer_cast<ZVGroupKeyframeAttribute>(a);
    if (!ownsAttribute(*a)) {
        // A summary row's attribute moves its members itself; the timeline only records it,
        // and the members' staggers follow their new durations.
        if (!onlyCheckValid) {
            if (group)
                group->updateMemberInstanceDelays();
            registerInverse();
        }
        return true;
    }
    bool clamped = false;
    // An end may touch the next start but not pass it: with the next attribute at 3, a request for
    // 3.5 becomes 3 and the call returns false.
    if (auto next = keyframeAttributeAfter(*a); next && next->fromTime() < t) {
        t = next->fromTime();
        clamped = true;
    }
    if (t - a->fromTime() < kMinimumLength) {
        if (onlyCheckValid)
            return false;
        // With a start at 1, a request for 1.05 gives an end of 1.1.
        t = a->fromTime() + kMinimumLength;
        clamped = true;
    } else if (onlyCheckValid) {
        return !clamped;
    }
    // Clamping can lead back to the time the attribute already had; leaving here avoids an undo
    // step that would do nothing.
    if (t == old)
        return false;
    a->setToTimeFixOtherKeytime(t, useAlternate);
    if (group && !clamped)
        group->updateMemberInstanceDelays();
    // The time changed even when the move was clamped: it is undoable either way.
    registerInverse();
    return !clamped;
}

// The mirror of setToTimeForKeyframeAttribute, with the same meaning of the result, limited by
// zero and the previous attribute's end where the other is limited by the next start.
bool ZVKeyPathTimeline::setFromTimeForKeyframeAttribute(double t, const std::shared_ptr<ZVKeyFrameAttribute>& a,
                                                        bool useAlternate, bool onlyCheckValid) {
    if (!a || !std::isfinite(t) || t == a->fromTime())
        return false;
    const double old = a->fromTime();
    auto registerInverse = [&] {
        if (auto um = undoManager())
            um->registerUndo(self(), [old, a, useAlternate](ZVKeyPathTimeline& timeline) {
                timeline.setFromTimeForKeyframeAttribute(old, a, useAlternate);
            });
    };
    // For an attribute outside the list this records the undo step and moves nothing, as in the
    // end setter.
    if (!ownsAttribute(*a)) {
        if (!onlyCheckValid)
            registerInverse();
        return true;
    }
    bool clamped = false;
    if (t < 0) {
        t = 0;
        clamped = true;
    }
    // With the previous attribute ending at 2, a request for 1.5 becomes 2 and counts as clamped.
    if (auto previous = keyframeAttributeBefore(*a); previous && previous->toTime() > t) {
        t = previous->toTime();
        clamped = true;
    }
    if (a->toTime() - t < kMinimumLength) {
        if (onlyCheckValid)
            return false;
        // With an end at 3, a request for 2.95 gives a start of 2.9.
        t = a->toTime() - kMinimumLength;
        clamped = true;
    } else if (onlyCheckValid) {
        return !clamped;
    }
    if (t == old)
        return false;
    a->setFromTimeFixOtherKeytime(t, useAlternate);
    registerInverse();
    return !clamped;
}

void ZVKeyPathTimeline::incrementDurationByTime(double d) {
    // Goes through the end setter, so the next attribute, the minimum length and undo apply as
    // they do for a drag; the other attributes stay where they are.
    if (auto first = firstKeyframeAttribute())
        setToTimeForKeyframeAttribute(first->toTime() + d, first);
}

bool ZVKeyPathTimeline::canOffsetFirstKeyframeAttributeBy(double d, double* minOffset) const {
    auto first = firstKeyframeAttribute();
    if (!first)
        return false;
    if (first->isGroupAttribute())
        return true;
    if (first->fromTime() + d >= 0)
        return true;
    // Written on refusal alone, and tells how far left the attribute can go: with a start at 0.5
    // and an offset of -0.8 it becomes -0.5.
    if (minOffset)
        *minOffset = -first->fromTime();
    return false;
}

bool ZVKeyPathTimeline::offsetFirstKeyframeAttributeBy(double d) {
    auto first = firstKeyframeAttribute();
    if (!first || !std::isfinite(d) || first->fromTime() + d < 0)
        return false;
    // Holds back the duration update while offsets arrive in quick succession; the delayed request
    // below switches it on again.
    first->_setDisableUpdateDuration();
    std::shared_ptr<ns::UndoManager> um = undoManager();
    // Gathers whatever offsetTime records into one group, so a single undo takes back the whole
    // shift.
    if (um)
        um->beginUndoGrouping();
    first->offsetTime(d);
    if (um)
        um->endUndoGrouping();
    // The duration report and the selected keytime's time follow once the drag settles.
    ns::RunLoop& loop = zvRunLoop();
    // Both delayed calls hold the attribute weakly: one removed in the meantime is neither kept
    // alive nor touched.
    std::weak_ptr<ZVKeyFrameAttribute> weak = first;
    // Each further offset cancels the waiting call and starts the 0.1 delay again, so the update
    // is switched on once the offsets pause.
    loop.cancelPreviousPerformRequests(this, QStringLiteral("_setEnableUpdateDuration"), ns::Value());
    loop.perform(this, QStringLiteral("_setEnableUpdateDuration"), ns::Value(), 0.1, [weak] {
        if (auto a = weak.lock())
            a->_setEnableUpdateDuration();
    });
    loop.cancelPreviousPerformRequests(this, QStringLiteral("updateSelectedKeytimeTime"), ns::Value());
    loop.perform(this, QStringLiteral("updateSelectedKeytimeTime"), ns::Value(), 0.01, [weak] {
        if (auto a = weak.lock())
            a->updateSelectedKeytimeTime();
    });
    return true;
}

// ---- State ----

void ZVKeyPathTimeline::setEnabled(bool enabled) {
    auto announcement = announceChange(QStringLiteral("enabled"));
    if (enabled == enabled_)
        return;
    // Registered before the assignment, while enabled_ still holds the value to go back to.
    if (auto um = undoManager())
        um->registerUndoSetter(self(), &ZVKeyPathTimeline::setEnabled, enabled_);
    enabled_ = enabled;
    // A disabled timeline gives no preview animation, so the total duration and the generated code
    // are brought up to date after the flag has changed.
    requestTotalDuration();
    if (auto owner = owner_.lock())
        if (auto services = zvServices(owner->pathView()))
            services->updateCodeText();
}

void ZVKeyPathTimeline::setTimelineCannotBeUsed(bool v) {
    auto announcement = announceChange(QStringLiteral("timelineCannotBeUsed"));
    if (v == timelineCannotBeUsed_)
        return;
    timelineCannotBeUsed_ = v;
    // Held in a local so that disabling and enabling reach the same manager even if setEnabled has
    // side effects on the owner.
    std::shared_ptr<ns::UndoManager> um = undoManager();
    if (um)
        um->disableUndoRegistration();
    // Follows from the other flag and is not a step of the user's, hence no undo entry. Clearing
    // the flag enables the timeline whatever its state was before.
    setEnabled(!v);
    if (um)
        um->enableUndoRegistration();
}

// ---- Preview animations ----

std::shared_ptr<ca::Animation> ZVKeyPathTimeline::animation() const {
    if (!enabled_ || keyframes_.empty())
        return nullptr;
    // A lone attribute needs no group; its animation is returned as it is.
    if (keyframes_.size() == 1)
        return keyframes_.front()->animation();
    std::vector<std::shared_ptr<ca::Animation>> members;
    for (const auto& a : keyframes_)
        if (auto m = a->animation())
            members.push_back(m);
    // The group lasts until the latest end among the attributes, and attributes that give no
    // animation are simply left out.
    return zvHeldGroup(std::move(members), double(float(maxKeyTime())));
}

// Follows the same pattern as animation(), but gives the group no length and does not look at
// enabled_.
std::shared_ptr<ca::Animation> ZVKeyPathTimeline::gradientAnimation() const {
    if (keyframes_.empty())
        return nullptr;
    if (keyframes_.size() == 1)
        return keyframes_.front()->gradientAnimation();
    std::vector<std::shared_ptr<ca::Animation>> members;
    for (const auto& a : keyframes_)
        if (auto m = a->gradientAnimation())
            members.push_back(m);
    return zvHeldGroup(std::move(members));
}

std::shared_ptr<ca::Animation> ZVKeyPathTimeline::maskAnimation() const {
    // A mask animation exists for a timeline of exactly one attribute; none or several give null.
    return keyframes_.size() == 1 ? keyframes_.front()->maskAnimation() : nullptr;
}

// ---- Archive and copies ----

void ZVKeyPathTimeline::encodeWithCoder(ns::KeyedArchiver& coder) const {
    coder.encodeInteger(keypathType_, kKeypathTypeKey);
    coder.encodeObject(ns::Value(keypath_), kKeypathKey);
    ns::Array attributes;
    // The attributes go into a nested archive as one array, in list order, which is the order the
    // neighbour lookups rely on after decoding.
    for (const auto& a : keyframes_)
        attributes.emplace_back(a);
    coder.encodeArchivedData(ns::Value(std::move(attributes)), kKeyframesArrayKey);
    coder.encodeBool(enabled_, kEnabledKey);
    // The attached layer's identifier, or the one read from the document while none is
    // attached: a timeline saved while its layer is away (deleted, not yet pasted) can still
    // find it again later.
    std::shared_ptr<ZVPathGroup> owner = owner_.lock();
    const QString ownerId = owner ? owner->uniqueIdentifier() : ownerUniqueId_;
    if (!ownerId.isEmpty())
        coder.encodeObject(ns::Value(ownerId), kOwnerUniqueIdKey);
}

bool ZVKeyPathTimeline::initWithCoder(ns::KeyedUnarchiver& coder) {
    coder.decodeInteger(kKeypathTypeKey); // worked out again from the key path below
    // Read before the attributes, because the loop below passes it on to each of them.
    keypath_ = coder.decodeString(kKeypathKey);
    keyframes_.clear();
    auto self = this->self();
    const ns::Value stored = coder.decodeArchivedData(kKeyframesArrayKey);
    // A keyframe attribute listed twice is one attribute: its first place is kept.
    std::unordered_set<const ZVKeyFrameAttribute*> taken;
    std::uint64_t repeats = 0;
    for (const ns::Value& v : stored.toArray())
        if (auto a = v.toObjectOf<ZVKeyFrameAttribute>()) {
            // Identity is the object's address: a repeated entry decodes to the object already
            // taken and is counted for the repair note.
            if (!taken.insert(a.get()).second) {
                ++repeats;
                continue;
            }
            a->_setOwnerTimeline(self);
            // A layer's summary row keeps its own key path: the layer's name when it was made.
            if (!std::dynamic_pointer_cast<ZVGroupKeyframeAttribute>(a))
                a->_setKeypath(keypath_);
            keyframes_.push_back(a);
        }
    ns::DecodeRepairs::note(QStringLiteral("A keyframe listed more than once in a timeline was kept once."), repeats);
    // An archive without the key counts as enabled, where a plain decode of a missing flag would
    // give false.
    enabled_ = coder.containsValueForKey(kEnabledKey) ? coder.decodeBool(kEnabledKey) : true;
    ownerUniqueId_ = coder.decodeString(kOwnerUniqueIdKey);
    keypathType_ = keypathTypeForKeypath(keypath_);
    setupObserver();
    // The fields are filled in either way; the result alone tells the caller that decoding failed.
    return !coder.hasFailed();
}

std::shared_ptr<ns::Object> ZVKeyPathTimeline::copy() const {
    auto t = ns::KeyedArchiver::copyThroughArchive(self());
    // The archive carries the owner's identifier and not the owner, so the copy is attached here,
    // which also gives its own transforms their owner.
    if (t)
        t->setOwnerPathGroup(owner_.lock());
    return t;
}

QString ZVKeyPathTimeline::description() const {
    return QStringLiteral("%1 %2 (%3 attributes)").arg(ns::Object::description(), keypath_).arg(keyframes_.size());
}

void ZVKeyPathTimeline::addGroupKeyframe() {
    // Works on a copy of the list and hands it to setKeyframes, so the addition is announced. The
    // group attribute goes to the end without sorting.
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> attributes = keyframes_;
    attributes.push_back(ZVGroupKeyframeAttribute::groupKeyFrameAttributeWithOwner(self()));
    setKeyframes(std::move(attributes));
}
