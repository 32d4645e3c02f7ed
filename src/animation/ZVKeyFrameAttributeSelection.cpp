// The selected keytime of a keyframe attribute: selecting it, editing its value with undo
// (the inspector's fields and holders are bound to it), moving it in time, and stepping from
// keytime to keytime.
#include "animation/ZVKeyFrameAttribute.h"

#include "layers/ZVPathGroup.h"
#include "layers/ZV3DTransform.h"
#include "layers/ZVGradientHolder.h"
#include "layers/ZVShadowHolder.h"
#include "platform/ns/RunLoop.h"

#include <algorithm>
#include <cmath>

namespace {

// Raises a flag for the life of the scope.
class FlagScope {
public:
    // The flag's earlier value is kept, so a nested scope on a flag that is already raised leaves
    // it raised, and only the outermost scope lowers it.
    explicit FlagScope(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = was_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool was_;
};

} // namespace

// Besides storing the index, a selection reads that keytime's enabled flag, value and time from
// the model into the selected fields. NotFound clears only the selected index;
// alwaysValueSelectedKeytimeIndex_ and the shown value stay. Negative, unchanged and out-of-range
// indexes leave the selection as it is.
void ZVKeyFrameAttribute::setSelectedKeytimeIndex(std::int64_t index) {
    auto announcement = announceChange(QStringLiteral("selectedKeytimeIndex"));
    if (index == ns::NotFound) {
        selectedKeytimeIndex_ = ns::NotFound;
        return;
    }
    if (index < 0 || index == selectedKeytimeIndex_)
        return;
    bool valid = false;
    // Keyframe attributes accept one index per keytime. Basic ones have three fixed slots, 0 for
    // the from value, 1 for the to value and 2 for the by value. Other types have no selectable
    // keytime.
    switch (animationType_) {
    case ZVKeyframeAnimationTypeKeyframe: valid = index < std::int64_t(keytimes().size()); break;
    case ZVKeyframeAnimationTypeBasic: valid = index <= 2; break;
    default: valid = false; break;
    }
    if (!valid)
        return;

    // While this is up, setKeytimeValue won't jump to another keytime, so an observer that writes
    // a value during the selection can't start a second one through it.
    FlagScope selecting(selectingKeytime_);
    if (alwaysValueSelectedKeytimeIndex_ != index) {
        willChangeValueForKey(QStringLiteral("alwaysValueSelectedKeytimeIndex"));
        alwaysValueSelectedKeytimeIndex_ = index;
        didChangeValueForKey(QStringLiteral("alwaysValueSelectedKeytimeIndex"));
    }
    FlagScope quiet(suppressCodeRefresh_);
    // Must be stored before setSelectedKeytimeEnabled runs: that method writes the flag into the
    // slot selectedKeytimeIndex_ names, so with the old index the new slot's flag would land in
    // the old slot.
    selectedKeytimeIndex_ = index;

    if (auto um = undoManager()) {
        // setSelectedKeytimeEnabled registers an undo step whenever the flag changes. Selecting a
        // keytime only shows the flag already stored, so registration is off around the call.
        um->disableUndoRegistration();
        setSelectedKeytimeEnabled(animationType_ == ZVKeyframeAnimationTypeBasic ? isSlotEnabled(std::size_t(index)) : true);
        um->enableUndoRegistration();
    } else {
        setSelectedKeytimeEnabled(animationType_ == ZVKeyframeAnimationTypeBasic ? isSlotEnabled(std::size_t(index)) : true);
    }

    // With fewer values than keytimes the last value stands for the keytimes after it.
    const ns::Array vals = values();
    std::int64_t j = index;
    ns::Value value;
    if (animationType_ == ZVKeyframeAnimationTypeBasic && index == 2) {
        value = byValue_;
    } else if (!vals.empty()) {
        // With 5 keytimes and 3 values, index 4 gives j = min(4, 2) = 2, so the third value is
        // shown.
        j = std::min<std::int64_t>(index, std::int64_t(vals.size()) - 1);
        value = vals[std::size_t(j)];
    }
    {
        FlagScope bySelection(valueSetBySelection_);
        setSelectedKeytimeValue(value);
    }
    willChangeValueForKey(QStringLiteral("selectedKeytimeIndexTime"));
    selectedKeytimeIndexTime_ = timeAtKeyframeIndex(j);
    didChangeValueForKey(QStringLiteral("selectedKeytimeIndexTime"));
    willChangeValueForKey(QStringLiteral("currentKeytimeTimingFunctionTitle"));
    didChangeValueForKey(QStringLiteral("currentKeytimeTimingFunctionTitle"));
}

void ZVKeyFrameAttribute::setAlwaysValueSelectedKeytimeIndex(std::int64_t index) {
    auto announcement = announceChange(QStringLiteral("alwaysValueSelectedKeytimeIndex"));
    if (index == alwaysValueSelectedKeytimeIndex_)
        return;
    alwaysValueSelectedKeytimeIndex_ = index;
    setSelectedKeytimeIndex(index);
}

// Splits a point or rect into single number fields, all stored before the first did call so that
// observers read a consistent set. A string can be a layer's unique id and is resolved to that
// layer's name; if the layer isn't found, the owner name stays.
void ZVKeyFrameAttribute::announceSelectedFields(const ns::Value& v) {
    if (v.kind() == ns::ValueKind::Point) {
        const cg::Point p = v.toPoint();
        willChangeValueForKey(QStringLiteral("selectedKeytimeYpos_FlipIfIOS"));
        willChangeValueForKey(QStringLiteral("selectedKeytimeXpos"));
        selectedKeytimeXpos_ = p.x;
        selectedKeytimeYpos_ = p.y;
        didChangeValueForKey(QStringLiteral("selectedKeytimeXpos"));
        didChangeValueForKey(QStringLiteral("selectedKeytimeYpos_FlipIfIOS"));
        return;
    }
    if (v.kind() == ns::ValueKind::Rect) {
        const cg::Rect r = v.toRect();
        const QStringList keys = {"selectedKeytimeHeight", "selectedKeytimeWidth", "selectedKeytimeYpos_FlipIfIOS",
                                  "selectedKeytimeXpos"};
        for (const QString& k : keys)
            willChangeValueForKey(k);
        selectedKeytimeXpos_ = r.origin.x;
        selectedKeytimeYpos_ = r.origin.y;
        selectedKeytimeWidth_ = r.size.width;
        selectedKeytimeHeight_ = r.size.height;
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            didChangeValueForKey(*it);
        // setSelectedKeytimeValue turns the position field on just before it calls this method, so
        // bounds must turn it off here, afterwards.
        if (keypath_ == u"bounds")
            setCanEnablePositionField(false);
        return;
    }
    const std::int32_t type = keyframeValueType();
    if (v.kind() == ns::ValueKind::String && (type == ZVKeyframeValueTypePath || (type == ZVKeyframeValueTypePoint && positionType_ == 1)))
        if (auto kc = keyframeCanvas())
            if (auto layer = kc->pathGroupWithUniqueId(v.toString()))
                setPositionPathOwnerName(layer->name());
}

// Stores an edited value in the model. It goes by alwaysValueSelectedKeytimeIndex_, not the
// selected index, so an edit made while nothing is selected still reaches the keytime selected
// last.
void ZVKeyFrameAttribute::writeSelectedValueBack(const ns::Value& v) {
    const std::int64_t i = alwaysValueSelectedKeytimeIndex_;
    switch (animationType_) {
    case ZVKeyframeAnimationTypeBasic:
        if (i == 0)
            setFromValue(v);
        else if (i == 1)
            setToValue(v);
        else if (i == 2)
            setByValue(v);
        break;
    case ZVKeyframeAnimationTypeKeyframe: {
        ns::Array vals = values();
        // An index equal to the size appends, so with 3 values index 3 adds a fourth; index 4
        // would leave a gap and writes nothing.
        if (i < 0 || i > std::int64_t(vals.size()))
            break;
        if (i == std::int64_t(vals.size()))
            vals.push_back(v);
        else
            vals[std::size_t(i)] = v;
        setValues(vals);
        break;
    }
    case ZVKeyframeAnimationTypeSingle: setToValue(v); break;
    default: break;
    }
}

// Central setter for both selections and edits; valueSetBySelection_ tells them apart. A selection
// only updates the shown value and its fields, while an edit can also register undo, writes the
// value into the model and may ask the layer to redraw.
void ZVKeyFrameAttribute::setSelectedKeytimeValue(const ns::Value& v) {
    // Declared manual: an unchanged (or missing) value registers and announces nothing.
    if (v.isNil() || v.isEqual(selectedKeytimeValue_))
        return;
    const bool bySelection = valueSetBySelection_;
    // The undo step keeps a copy of the old value with its keytime's index, because another
    // keytime may be selected by the time it runs. None is registered here during a left mouse
    // drag, or every step of the drag would become its own undo.
    if (!bySelection && !isLeftMouseDragInProgress() && !disableUndo_)
        if (auto um = undoManager())
            um->registerUndo(self(), [old = copyKeytimeValue(selectedKeytimeValue_), i = alwaysValueSelectedKeytimeIndex_](
                                         ZVKeyFrameAttribute& a) { a.setKeytimeValue(old, i); });
    willChangeValueForKey(QStringLiteral("selectedKeytimeValue"));
    selectedKeytimeValue_ = v;
    didChangeValueForKey(QStringLiteral("selectedKeytimeValue"));
    if (!bySelection)
        resetSavedValues();
    setCanEnablePositionField(true);
    announceSelectedFields(v);
    if (!bySelection) {
        writeSelectedValueBack(v);
        // An edit through a row or a well is drawn at the playhead in the same pass of the
        // event loop; a drag's many steps keep the coalesced refresh.
        if (!isLeftMouseDragInProgress() && !selectingKeytime_)
            if (auto layer = pathGroup())
                layer->updateAnimationAtEndOfEvent(layerUpdateType());
    }
    if (!suppressCodeRefresh_)
        requestCodeRefresh();
    if (bySelection) {
        willChangeValueForKey(QStringLiteral("selectedKeytimeBindTitle"));
        didChangeValueForKey(QStringLiteral("selectedKeytimeBindTitle"));
    } else if (!valueSetByIndexedKey_) {
        // Bindings to this keytime's own key refresh.
        const QString key = zvIndexedKeypath(keypath_, alwaysValueSelectedKeytimeIndex_);
        willChangeValueForKey(key);
        didChangeValueForKey(key);
    }
}

void ZVKeyFrameAttribute::setKeytimeValue(const ns::Value& v, std::int64_t index) {
    if (index == selectedKeytimeIndex_) {
        setSelectedKeytimeValue(v);
    } else if (!selectingKeytime_ && index >= 0 && index < keytimeCount()) {
        // Another keytime's value (the undo of its edit): that keytime is selected first, so
        // that the selection, its time and its fields show the keytime that changes, and the
        // value is compared with that keytime's own.
        setSelectedKeytimeIndex(index);
        // The selection can be refused, for example for an index the animation type doesn't
        // accept. Without this check the value would be written to the keytime that was selected
        // before.
        if (selectedKeytimeIndex_ == index)
            setSelectedKeytimeValue(v);
    }
    // Posted on each call, also when the value was equal or the index was out of range, so
    // observers can't take it as proof of a change.
    ns::NotificationCenter::defaultCenter().postNotificationName(kZVKeyframeValueChangedNotification, ns::Value(self()));
}

// setSelectedKeytimeValue ignores a nil value, so clearing has to go through here. The holders go
// with the value; nothing is announced, and showLastSelectedKeytimeValue can fill the value again.
void ZVKeyFrameAttribute::_setSelectedKeytimeValueNil() {
    selectedKeytimeValue_ = ns::Value();
    selectedKeytimeTransform_.reset();
    selectedKeytimeShadow_.reset();
    selectedKeytimeGradient_.reset();
}

void ZVKeyFrameAttribute::showLastSelectedKeytimeValue() {
    if (!selectedKeytimeValue_.isNil())
        return;
    // The keytime whose value stands for the attribute while none is selected: the last one
    // really selected, or the last that has a value.
    const ns::Array vals = values();
    ns::Value value;
    // The index may lie outside the values by now: with 3 values, 6 becomes 2 and a negative index
    // becomes 0.
    const std::int64_t i = alwaysValueSelectedKeytimeIndex_;
    if (animationType_ == ZVKeyframeAnimationTypeBasic && i == 2)
        value = byValue_;
    else if (!vals.empty())
        value = vals[std::size_t(std::clamp<std::int64_t>(i, 0, std::int64_t(vals.size()) - 1))];
    if (value.isNil())
        return;
    FlagScope quiet(suppressCodeRefresh_);
    FlagScope bySelection(valueSetBySelection_);
    setSelectedKeytimeValue(value);
}

void ZVKeyFrameAttribute::setSelectedKeytimeEnabled(bool enabled) {
    auto announcement = announceChange(QStringLiteral("selectedKeytimeEnabled"));
    if (enabled == selectedKeytimeEnabled_)
        return;
    if (auto um = undoManager())
        um->registerUndoSetter(self(), &ZVKeyFrameAttribute::setSelectedKeytimeEnabled, selectedKeytimeEnabled_);
    selectedKeytimeEnabled_ = enabled;
    // Only basic animations keep a flag per slot, so for other types the change ends here. The
    // range check also protects the subscript below, which needs an entry for the selected slot in
    // enabledValues().
    if (animationType_ != ZVKeyframeAnimationTypeBasic || selectedKeytimeIndex_ < 0 || selectedKeytimeIndex_ > 2)
        return;
    ns::Array flags = enabledValues();
    flags[std::size_t(selectedKeytimeIndex_)] = ns::Value(enabled);
    setProperty(enabledValues_, flags, QStringLiteral("enabledValues"));
    valueInKeyframeAttributeDidChanged();
}

void ZVKeyFrameAttribute::setSelectedKeytimeIndexTime(double t) {
    auto announcement = announceChange(QStringLiteral("selectedKeytimeIndexTime"));
    bool moved = false;
    {
        auto indexAnnouncement = announceChange(QStringLiteral("selectedKeytimeIndex"));
        moved = std::isfinite(t) && changeTimeAtIndex(selectedKeytimeIndex_, t);
    }
    if (moved) {
        // Must be registered before selectedKeytimeIndexTime_ is replaced below, since it carries
        // the old time.
        if (auto um = undoManager())
            um->registerUndoSetter(self(), &ZVKeyFrameAttribute::setSelectedKeytimeIndexTime, selectedKeytimeIndexTime_);
        // The time the keytime really reached (a move may be held short by its neighbours).
        auto durationAnnouncement = announceChange(QStringLiteral("duration"));
        selectedKeytimeIndexTime_ = timeAtKeyframeIndex(selectedKeytimeIndex_);
    }
    scheduleKeytimeValuesUpdate(0.5);
    valueInKeyframeAttributeDidChanged();
    timeAttributeDidChanged();
}

void ZVKeyFrameAttribute::reselectKeytime(std::int64_t index) {
    if (selectedKeytimeIndex_ == ns::NotFound)
        return;
    // Forgotten without an announcement, then selected again: setSelectedKeytimeIndex reads
    // the keytime's value and time from the model even when the index is the same.
    selectedKeytimeIndex_ = ns::NotFound;
    // With 4 keytimes, index 4 becomes 3. The inner max keeps the upper bound at 0 when there are
    // no keytimes, because std::clamp must not get an upper bound below its lower one.
    setSelectedKeytimeIndex(std::clamp<std::int64_t>(index, 0, std::max<std::int64_t>(0, keytimeCount() - 1)));
}

void ZVKeyFrameAttribute::updateSelectedKeytimeTime() {
    if (selectedKeytimeIndex_ == ns::NotFound)
        return;
    auto announcement = announceChange(QStringLiteral("selectedKeytimeIndexTime"));
    selectedKeytimeIndexTime_ = timeAtKeyframeIndex(selectedKeytimeIndex_);
}

// ---- Holders of the selected value ----

void ZVKeyFrameAttribute::setSelectedKeytimeTransform(const std::shared_ptr<ZV3DTransform>& v) {
    setProperty(selectedKeytimeTransform_, v, QStringLiteral("selectedKeytimeTransform"));
}

void ZVKeyFrameAttribute::setSelectedKeytimeShadow(const std::shared_ptr<ZVShadowHolder>& v) {
    setProperty(selectedKeytimeShadow_, v, QStringLiteral("selectedKeytimeShadow"));
}

std::shared_ptr<ZVGradientHolder> ZVKeyFrameAttribute::selectedKeytimeGradient() const {
    if (!selectedKeytimeGradient_ && keyframeValueType() == ZVKeyframeValueTypeGradient)
        selectedKeytimeGradient_ = ZVGradientHolder::make();
    return selectedKeytimeGradient_;
}

void ZVKeyFrameAttribute::setSelectedKeytimeGradient(const std::shared_ptr<ZVGradientHolder>& v) {
    setProperty(selectedKeytimeGradient_, v, QStringLiteral("selectedKeytimeGradient"));
}

QString ZVKeyFrameAttribute::selectedKeytimeBindTitle() const {
    if (!selectedKeytimeBindTitle_.isEmpty())
        return selectedKeytimeBindTitle_;
    const auto it = bindingObjects_.find(zvIndexedKeypath(keypath_, selectedKeytimeIndex_));
    if (it == bindingObjects_.end())
        return {};
    // A bound value answers the binding property's title; a plain identifier is shown as it is.
    if (auto object = it->second.toObject())
        return object->valueForKey(QStringLiteral("name")).toString();
    return it->second.toString();
}

// ---- Stepping ----

void ZVKeyFrameAttribute::selectNextKeytimeIndex() {
    const std::int64_t n = keytimeCount();
    const std::int64_t i = selectedKeytimeIndex_;
    setSelectedKeytimeIndex(i == ns::NotFound || i >= n - 1 ? 0 : i + 1);
}

void ZVKeyFrameAttribute::selectPreviousKeytimeIndex() {
    const std::int64_t n = keytimeCount();
    const std::int64_t i = selectedKeytimeIndex_;
    setSelectedKeytimeIndex(i == ns::NotFound || i <= 0 ? n - 1 : i - 1);
}

// Steps by the time t and returns the time of the keytime it picked, or t itself when there are no
// keytimes. If the last keytime is selected it wraps to the first, whatever t is.
double ZVKeyFrameAttribute::selectNextKeytimeIndexOfCurrentTime(double t) {
    const std::vector<double> times = currentKeytimeTimes();
    if (times.empty())
        return t;
    const std::int64_t last = std::int64_t(times.size()) - 1;
    std::int64_t pick = ns::NotFound;
    if (selectedKeytimeIndex_ == last) {
        pick = 0;
    } else {
        // A keytime within 0.005 of t counts as the one t stands on and is passed over. With times
        // 0, 1, 2 and t = 1, the first difference above 0.005 is at index 2.
        for (std::int64_t i = 0; i <= last; ++i)
            if (double(float(times[std::size_t(i)])) - t > 0.005) {
                pick = i;
                break;
            }
        // No keytime lies ahead. With times 0, 1, 2, t = 2.5 goes back to the last one, while t =
        // 2 already stands on it and wraps to 0.
        if (pick == ns::NotFound)
            pick = double(float(times.back())) < t ? last : 0;
    }
    setSelectedKeytimeIndex(pick);
    return times[std::size_t(pick)];
}

double ZVKeyFrameAttribute::selectPrevKeytimeIndexOfCurrentTime(double t) {
    const std::vector<double> times = currentKeytimeTimes();
    if (times.empty())
        return t;
    const std::int64_t last = std::int64_t(times.size()) - 1;
    std::int64_t pick = ns::NotFound;
    if (selectedKeytimeIndex_ == 0) {
        pick = last;
    } else {
        for (std::int64_t i = last; i >= 0; --i)
            if (t - double(float(times[std::size_t(i)])) > 0.005) {
                pick = i;
                break;
            }
        if (pick == ns::NotFound) {
            // Nothing lies before t. With times 1 and 2, t = 0.5 goes forward to the first
            // keytime, but t = 1.003 already stands on it, so t is returned and the selection
            // stays.
            if (!(double(float(times.front())) > t))
                return t;
            pick = 0;
        }
    }
    setSelectedKeytimeIndex(pick);
    return times[std::size_t(pick)];
}
