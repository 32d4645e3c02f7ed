// Editing the keytime structure of a keyframe attribute: the time of a keytime, where a new
// keytime goes, inserting and removing keytimes with undo and notifications, moving one in
// time, setting one keytime's value, and the selected point or rectangle edited field by field
// (y in the code's space when asked).
#include "animation/ZVKeyFrameAttribute.h"

#include "platform/ca/Layer.h"
#include "platform/cg/BezierPath.h"
#include "platform/ns/NotificationCenter.h"

#include <cmath>

namespace {

// Reshapes the keytimes of one animation attribute and edits its values, keeping four parallel
// lists in step: key fractions, values, timing codes and timing curves. A new time goes from
// addKeyTimeAtTime through keyTimeInsertIndexForNewTime to insertKeytime, which shares its pattern
// with removeKeytimeAtIndex: check, pause undo, rebuild the lists, reselect, resume undo, register
// the other as inverse, notify. Keys are fractions of the span between fromTime and toTime, so
// moving either end means recomputing them from absolute times. The later methods edit the
// selected value through one shared field, selectedKeytimeValue_, and pair each y conversion for
// iOS code with its inverse.
const QString kInsertKeyframeActionName = QStringLiteral("Insert Keyframe");
const QString kDeleteKeyframeActionName = QStringLiteral("Delete Keyframe");

// Undo registration off for the life of the scope (nothing when there is no undo manager).
class UndoRegistrationPause {
public:
    // Disables only when a manager was passed, and um_ remembers that fact, so each disable is
    // matched by one enable.
    explicit UndoRegistrationPause(std::shared_ptr<ns::UndoManager> um) : um_(std::move(um)) {
        if (um_)
            um_->disableUndoRegistration();
    }
    ~UndoRegistrationPause() { resume(); }
    // May be called early, so that a step can be registered before the scope ends; the destructor
    // then calls it again with no effect.
    void resume() {
        if (um_)
            um_->enableUndoRegistration();
        // Dropping the pointer is what makes a second call do nothing; without it the destructor
        // would enable registration once more than it was disabled.
        um_.reset();
    }
    // A copy would hold the same manager and enable registration a second time on destruction.
    UndoRegistrationPause(const UndoRegistrationPause&) = delete;
    UndoRegistrationPause& operator=(const UndoRegistrationPause&) = delete;

private:
    std::shared_ptr<ns::UndoManager> um_;
};

} // namespace

// Turns an index into an absolute time, or kZVNoTimeValue when the index has no keytime. Insertion
// and hit testing both go through here, so they agree on where a keytime lies.
double ZVKeyFrameAttribute::timeAtKeyframeIndex(std::int64_t index) const {
    const std::int64_t n = keytimeCount();
    if (index < 0 || index >= n)
        return kZVNoTimeValue;
    // A keyframe attribute counts as basic too while positionType_ is 1 or no keytimes are stored:
    // then only its two ends have times, at index 0 and 1.
    const bool asBasic = animationType_ == ZVKeyframeAnimationTypeBasic ||
                         (animationType_ == ZVKeyframeAnimationTypeKeyframe &&
                          (positionType_ == 1 || storedKeytimes().empty()));
    if (asBasic) {
        if (index == 0)
            return fromTime();
        if (index == 1)
            return toTime();
        return kZVNoTimeValue;
    }
    if (animationType_ == ZVKeyframeAnimationTypeKeyframe) {
        // The count and this list come from different calls, so the index is checked again against
        // the list before it is used.
        const std::vector<double> k = presentationKeytimes();
        if (std::size_t(index) >= k.size())
            return kZVNoTimeValue;
        // With a start of 1, a duration of 4 and a fraction of 0.25 the time is 2. The fraction is
        // narrowed to float first, so a time read here can differ slightly from the one that was
        // set; compare with a tolerance, not with ==.
        return fromTime() + duration() * double(float(k[std::size_t(index)]));
    }
    // A single-value attribute has one keytime, and it sits at the end time.
    if (animationType_ == ZVKeyframeAnimationTypeSingle && index == 0)
        return toTime();
    return kZVNoTimeValue;
}

// Gives the position that keeps times ascending: with keytimes at 0, 1 and 3, a time of 2 gives 2
// and a time of 4 gives 3, the count, meaning append. NotFound means the time is not finite or
// falls on an existing keytime.
std::int64_t ZVKeyFrameAttribute::keyTimeInsertIndexForNewTime(double t) const {
    if (!std::isfinite(t))
        return ns::NotFound;
    if (storedKeytimes().empty())
        return t > 0 ? 0 : ns::NotFound;
    const std::int64_t n = keytimeCount();
    for (std::int64_t i = 0; i < n; ++i) {
        // The tolerance test comes before the ordering test, so a time just short of a keytime is
        // refused rather than placed in front of it.
        const double ti = timeAtKeyframeIndex(i);
        if (std::abs(t - ti) < kZVSameKeytimeTolerance)
            return ns::NotFound;
        if (ti > t)
            return i;
    }
    return n;
}

ns::Value ZVKeyFrameAttribute::copiedValueForInsertion(const ns::Value& v) const { return copyKeytimeValue(v); }

// Returns the index of the new keytime, or NotFound when nothing was inserted. The new keytime
// starts with a copy of a neighbour's value.
std::int64_t ZVKeyFrameAttribute::addKeyTimeAtTime(double t) {
    // A basic attribute becomes a keyframe one first, because inserting works on the stored
    // keytime and value lists. The values are read after the type switch and written back as
    // copies.
    if (animationType_ == ZVKeyframeAnimationTypeBasic) {
        setAnimationType(ZVKeyframeAnimationTypeKeyframe);
        ns::Array copies;
        for (const ns::Value& v : values())
            copies.push_back(copyKeytimeValue(v));
        setValues(copies);
    }
    const std::int64_t i = keyTimeInsertIndexForNewTime(t);
    if (i == ns::NotFound)
        return ns::NotFound;
    const ns::Array vals = values();
    if (vals.empty())
        return ns::NotFound;
    // The neighbour is the keyframe now at the insertion index, thus the one that will follow the
    // new keytime: inserting at 1 among A, B, C copies B. When appending there is none, so the
    // last value is used.
    const ns::Value& neighbour = i < std::int64_t(vals.size()) ? vals[std::size_t(i)] : vals.back();
    // insertNewTime returns nothing and may refuse silently, so success is read from the stored
    // keytime count having grown.
    const std::int64_t count = std::int64_t(storedKeytimes().size());
    insertNewTime(t, copiedValueForInsertion(neighbour), i);
    return std::int64_t(storedKeytimes().size()) > count ? i : ns::NotFound;
}

void ZVKeyFrameAttribute::insertNewTime(double t, const ns::Value& value, std::int64_t index, std::int32_t timingCode) {
    insertKeytime(t, value, index, timingCode, nullptr);
}

// Does the whole insertion, and is also what undoing a removal calls. A negative timingCode means
// no code is given and the neighbouring segment's timing is copied; function matters only along
// with a given code. Input that fails a check leaves the attribute untouched, since all checks
// come before the first write.
void ZVKeyFrameAttribute::insertKeytime(double t, const ns::Value& value, std::int64_t index, std::int32_t timingCode,
                                        const ca::TimingFunctionRef& function) {
    const double from = fromTime();
    const double to = toTime();
    const double d = to - from;
    // The span must be positive because the fractions below divide by it; written as !(d > 0), the
    // test also turns away NaN.
    if (!std::isfinite(t) || t < 0 || !(d > 0) || index < 0)
        return;
    ns::Array vals = values();
    std::vector<double> keys = keytimes();
    const std::int64_t n = std::int64_t(keys.size());
    if (index > std::int64_t(vals.size()))
        return;
    // The keytime goes where its time says: an index that does not match the time, or a time
    // on top of another keytime, would leave keytimes that run backwards.
    const double f = (t - from) / d;
    // Past the end only appending fits, and the new time must clear the old end by the tolerance.
    if (f > 1) {
        if (index != n || t - to < kZVSameKeytimeTolerance)
            return;
    } else if (f < 0) {
        // Before the start only index 0 fits, with the same clearance. As t is at least 0, this
        // can happen only when the attribute starts later than 0.
        if (index != 0 || from - t < kZVSameKeytimeTolerance)
            return;
    } else {
        // Inside the span both neighbours must exist, so index runs from 1 to n - 1. The
        // differences are multiplied by d to compare seconds with the tolerance, not fractions.
        if (index <= 0 || index >= n)
            return;
        if ((f - keys[std::size_t(index - 1)]) * d < kZVSameKeytimeTolerance ||
            (keys[std::size_t(index)] - f) * d < kZVSameKeytimeTolerance)
            return;
    }

    auto um = undoManager();
    // The setters called below must not add undo steps of their own; one inverse is registered for
    // the whole insertion at the end.
    UndoRegistrationPause pause(um);
    // Absolute times have to be taken before either end moves, since the old fractions lose their
    // meaning once the span changes.
    const std::vector<double> oldTimes = currentKeytimeTimes();
    if (f > 1) {
        // After the end: the end moves out to the new keytime.
        willChangeValueForKey(QStringLiteral("toTime"));
        // The other keytimes stay at their times while their fractions shrink: times 0, 2, 4 with
        // a new end at 5 give 0, 0.4, 0.8 and 1.
        toTime_ = t;
        didChangeValueForKey(QStringLiteral("toTime"));
        keys.clear();
        for (double x : oldTimes)
            keys.push_back((x - from) / (t - from));
        // Both ends are written as exact 0 and 1, so that no rounding from the division remains
        // there.
        keys.front() = 0;
        keys.push_back(1);
    } else if (f < 0) {
        // The mirror case: times 1, 2, 3 with a new start at 0 give 0, 1/3, 2/3 and 1.
        setFromTime(t);
        keys.clear();
        keys.push_back(0);
        for (double x : oldTimes)
            keys.push_back((x - t) / (to - t));
        keys.back() = 1;
    } else {
        // The span does not change, so the other fractions stay valid and f simply goes in
        // between.
        keys.insert(keys.begin() + index, f);
    }
    vals.insert(vals.begin() + index, value);

    // Segment timing: the split segment's halves keep its code and its curve unless a code is
    // given; a given code goes to the segment that ends at the new keytime.
    ensureTimingArrays();
    // There is one entry per segment between keytimes, so entry i describes the stretch from
    // keytime i to i + 1. The references are used after insertTimingFunction as well, to set the
    // curve in the slot it has made.
    std::vector<std::int32_t>& codes = *keyframeTimingFunctions_;
    std::vector<ca::TimingFunctionRef>& functions = *keyframeRealTimingFunctions_;
    const std::int64_t segments = std::int64_t(codes.size());
    // Code and curve are taken out before the insertion, because inserting shifts the entries and
    // may move the vector's storage.
    auto insertCopyOf = [&](std::int64_t source, std::int64_t at) {
        const std::int32_t code = codes[std::size_t(source)];
        const ca::TimingFunctionRef curve = functions[std::size_t(source)];
        insertTimingFunction(code, at);
        if (curve)
            functions[std::size_t(at)] = curve;
    };
    auto insertGiven = [&](std::int64_t at) {
        insertTimingFunction(timingCode, at);
        if (function)
            functions[std::size_t(at)] = function;
    };
    // In front of the first keytime the new segment is entry 0, so a copied timing comes from the
    // old first segment.
    if (index == 0) {
        if (timingCode >= 0)
            insertGiven(0);
        else if (segments > 0)
            insertCopyOf(0, 0);
        else
            insertTimingFunction(ZVTimingFunctionDefault, 0);
    } else if (index <= segments) {
        // With segments A, B and a keytime inserted at 2, no code gives A, B, B, while a given
        // code G gives A, G, B: G leads to the new keytime and B still runs on from it.
        if (timingCode >= 0)
            insertGiven(index - 1);
        else
            insertCopyOf(index - 1, index);
    } else if (timingCode >= 0) {
        // Appending after the last keytime adds a segment at the end, which takes the given code
        // or, failing that, the last segment's timing.
        insertGiven(segments);
    } else if (segments > 0) {
        insertCopyOf(segments - 1, segments - 1);
    } else {
        insertTimingFunction(ZVTimingFunctionDefault, 0);
    }

    // Keytimes first: the segment arrays already have one entry per new segment.
    setKeytimes(keys);
    setValues(vals);
    reloadIndexNumbers();
    updateKeytimeValues();
    timeAttributeDidChanged();
    // The selected keyframe stays selected: one inserted before it moves it one on.
    reselectKeytime(selectedKeytimeIndex_ != ns::NotFound && selectedKeytimeIndex_ >= index ? selectedKeytimeIndex_ + 1
                                                                                           : selectedKeytimeIndex_);

    // Registration must be on again here, or the inverse below would be dropped.
    pause.resume();
    if (um) {
        // Named once registered, so that the name lands on the step that holds the inverse.
        um->registerUndo(self(), [index](ZVKeyFrameAttribute& a) { a.removeKeytimeAtIndex(index); });
        um->setActionName(kInsertKeyframeActionName);
    }
    // Announced for every insertion, also for one that leaves the end where it was, and only after
    // all lists agree.
    willChangeValueForKey(QStringLiteral("toTime"));
    didChangeValueForKey(QStringLiteral("toTime"));
    auto& center = ns::NotificationCenter::defaultCenter();
    center.postNotificationName(kZVKeyframeIndexAddedNotification, ns::Value(self()),
                                {{QStringLiteral("keypath"), ns::Value(keypath_)}, {QStringLiteral("index"), ns::Value(index)}});
    center.postNotificationName(kZVKeyframeValueChangedNotification, ns::Value(self()));
}

// Removes a keytime with its value and one segment's timing. The surviving keytimes keep their
// absolute times; removing the first or last one shortens the span.
void ZVKeyFrameAttribute::removeKeytimeAtIndex(std::int64_t index) {
    const std::int64_t n = keytimeCount();
    ns::Array vals = values();
    // At least two keytimes must remain, so a removal needs three or more.
    if (index < 0 || index >= n || n < 3 || index >= std::int64_t(vals.size()))
        return;
    std::vector<double> keys = keytimes();
    if (std::int64_t(keys.size()) != n)
        return;

    auto um = undoManager();
    UndoRegistrationPause pause(um);
    // The times as they are now (not the delayed keytimeValues).
    std::vector<double> times = currentKeytimeTimes();
    // Time, value, code and curve are saved before anything is erased, as the undo step needs them
    // all to rebuild the keytime.
    const double removedTime = times[std::size_t(index)];
    const ns::Value removedValue = vals[std::size_t(index)];
    const double from = fromTime();
    const double to = toTime();

    vals.erase(vals.begin() + index);
    if (index == n - 1) {
        // The last but one keytime becomes the end: times 0, 1, 2, 5 without the last give
        // fractions 0, 0.5 and 1 over a span of 2.
        const double newEnd = times[std::size_t(n - 2)];
        times.pop_back();
        keys.assign(times.size(), 0.0);
        for (std::size_t i = 1; i + 1 < times.size(); ++i)
            keys[i] = (times[i] - from) / (newEnd - from);
        keys.back() = 1;
        setToTime(newEnd);
    } else if (index == 0) {
        // The second keytime becomes the start, and the inner fractions are measured from it to
        // the unchanged end.
        const double newStart = times[1];
        times.erase(times.begin());
        keys.assign(times.size(), 0.0);
        for (std::size_t i = 1; i + 1 < times.size(); ++i)
            keys[i] = (times[i] - newStart) / (to - newStart);
        keys.back() = 1;
        setFromTime(newStart);
    } else {
        keys.erase(keys.begin() + index);
    }

    ensureTimingArrays();
    // The segment that ends at the removed keytime goes, or the first one when the first keytime
    // is removed. This is the slot a given code takes in insertKeytime, so undo puts the timing
    // back where it was.
    std::int64_t segment = index == 0 ? 0 : index - 1;
    if (segment >= std::int64_t(keyframeTimingFunctions_->size()))
        segment = std::int64_t(keyframeTimingFunctions_->size()) - 1;
    std::int32_t removedCode = ZVTimingFunctionDefault;
    ca::TimingFunctionRef removedFunction;
    if (segment >= 0) {
        removedCode = (*keyframeTimingFunctions_)[std::size_t(segment)];
        removedFunction = (*keyframeRealTimingFunctions_)[std::size_t(segment)];
        removeTimingFunctionAtIndex(segment);
    }

    setKeytimes(keys);
    setValues(vals);
    reloadIndexNumbers();
    updateKeytimeValues();
    timeAttributeDidChanged();
    // The selected keyframe stays selected (one removed before it moves it one back); the
    // removed one's selection passes to the keyframe after it, or to the new last one.
    reselectKeytime(selectedKeytimeIndex_ != ns::NotFound && selectedKeytimeIndex_ > index ? selectedKeytimeIndex_ - 1
                                                                                          : selectedKeytimeIndex_);

    pause.resume();
    // The saved code and curve travel with the step, so the insertion does not copy a neighbour's
    // timing in their place.
    if (um) {
        um->registerUndo(self(), [removedTime, value = removedValue, index, removedCode, removedFunction](ZVKeyFrameAttribute& a) {
            a.insertKeytime(removedTime, value, index, removedCode, removedFunction);
        });
        um->setActionName(kDeleteKeyframeActionName);
    }
    auto& center = ns::NotificationCenter::defaultCenter();
    center.postNotificationName(kZVKeyframeIndexRemovedNotification, ns::Value(self()),
                                {{QStringLiteral("keypath"), ns::Value(keypath_)}, {QStringLiteral("index"), ns::Value(index)}});
    center.postNotificationName(kZVKeyframeValueChangedNotification, ns::Value(self()));
}

// Moves one keytime, limiting the time rather than refusing it where it can, and tells whether a
// new time was written. The updates at the end run in either case.
bool ZVKeyFrameAttribute::changeTimeAtIndex(std::int64_t index, double t) {
    bool moved = false;
    const std::int64_t n = keytimeCount();
    const double from = fromTime();
    const double to = toTime();
    if (std::isfinite(t) && index >= 0 && index < n) {
        if (index == 0 && to > t) {
            // The start never goes below 0 and keeps the attribute at least 0.1 s long.
            const double start = std::min(std::max(t, 0.0), to - kZVMinimumAttributeDuration);
            // An end earlier than the minimum duration would push the start below 0, so then
            // nothing moves.
            if (start >= 0) {
                setFromTime(start);
                moved = true;
            }
        } else if (index == n - 1 && from < t) {
            // Moving an end leaves the fractions alone, so inner keytimes shift in proportion: a
            // fraction of 0.5 goes from 2 to 3 when the span 0 to 4 becomes 0 to 6.
            setToTime(std::max(t, from + kZVMinimumAttributeDuration));
            moved = true;
        } else if (index > 0 && index < n - 1 && from < t && t < to &&
                   std::size_t(index) < storedKeytimes().size()) {
            // An inner keytime stays between its neighbours, at least the same-time tolerance
            // away from each: keytimes never run backwards.
            std::vector<double> keys = keytimes();
            const double d = to - from;
            const double gap = kZVSameKeytimeTolerance / d;
            const double low = keys[std::size_t(index - 1)] + gap;
            const double high = keys[std::size_t(index + 1)] - gap;
            // Neighbours with no more than twice the tolerance between them leave no room, and
            // std::clamp requires its low bound not to exceed the high one.
            if (low < high) {
                keys[std::size_t(index)] = std::clamp((t - from) / d, low, high);
                setKeytimes(keys);
                moved = true;
            }
        }
    }
    scheduleKeytimeValuesUpdate(0.5);
    valueInKeyframeAttributeDidChanged();
    timeAttributeDidChanged();
    return moved;
}

// The result tells whether a from or to slot was written. A keyframe attribute gives false even
// after storing the value in its list.
bool ZVKeyFrameAttribute::setValueForKeytimeAtIndex(const ns::Value& value, std::int64_t index) {
    ns::Value v = value;
    // Only a point under the position keypath is flipped before it is stored; other values go in
    // as given.
    if (keyframeValueType() == ZVKeyframeValueTypePoint && keypath_ == u"position" && v.kind() == ns::ValueKind::Point)
        v = ns::Value(flipPoint(v.toPoint()));
    const std::int64_t n = keytimeCount();
    switch (animationType_) {
    case ZVKeyframeAnimationTypeKeyframe: {
        // The first and last keyframes are values like any other here: writing them into the
        // basic slots would lose the edit, since a keyframe attribute reads `values`.
        ns::Array vals = values();
        if (index < 0 || index >= n || index >= std::int64_t(vals.size()))
            return false;
        vals[std::size_t(index)] = v;
        setValues(vals);
        return false;
    }
    case ZVKeyframeAnimationTypeSingle:
        if (index != 0)
            return false;
        setToValue(v);
        return true;
    default:
        if (index == 0) {
            setFromValue(v);
            return true;
        }
        if (index == n - 1) {
            setToValue(v);
            return true;
        }
        return false;
    }
}

// Looks at the two ends only; if both lie within the tolerance, the start wins.
std::int64_t ZVKeyFrameAttribute::keytimeIndexAtTimeOnlyFirstOrLastKeytime(double t, double tolerance) const {
    if (std::abs(fromTime() - t) < tolerance)
        return 0;
    if (std::abs(toTime() - t) < tolerance)
        return keytimeCount() - 1;
    return ns::NotFound;
}

// The first match in index order wins, and the bounds are exclusive, so a tolerance of 0 finds
// nothing.
std::int64_t ZVKeyFrameAttribute::keytimeIndexAtTime(double t, double tolerance) const {
    const std::int64_t n = keytimeCount();
    for (std::int64_t i = 0; i < n; ++i) {
        const double x = timeAtKeyframeIndex(i);
        if (t - tolerance < x && x < t + tolerance)
            return i;
    }
    return ns::NotFound;
}

cg::BezierPath ZVKeyFrameAttribute::alignToTopPath(cg::BezierPath path, const ca::Layer& layer) {
    // Lines up the largest y of both: a layer reaching 100 and a path reaching 60 shift the path
    // by 40. The path is taken by value, so the caller's own stays as it was.
    const double dy = cg::rectGetMaxY(layer.bounds()) - cg::rectGetMaxY(path.bounds());
    path.transformUsingAffineTransform(cg::AffineTransform::makeTranslation(0, dy));
    return path;
}

// ---- The selected value field by field ----

double ZVKeyFrameAttribute::selectedKeytimeXpos() const {
    // The stored field counts only while the value type has an x; for other types the result is 0,
    // whatever the field still holds.
    const std::int32_t type = keyframeValueType();
    return type == ZVKeyframeValueTypePoint || type == ZVKeyframeValueTypeRect ? selectedKeytimeXpos_ : 0.0;
}

double ZVKeyFrameAttribute::selectedKeytimeYpos() const {
    const std::int32_t type = keyframeValueType();
    return type == ZVKeyframeValueTypePoint || type == ZVKeyframeValueTypeRect ? selectedKeytimeYpos_ : 0.0;
}

double ZVKeyFrameAttribute::selectedKeytimeWidth() const {
    return keyframeValueType() == ZVKeyframeValueTypeRect ? selectedKeytimeWidth_ : 0.0;
}

double ZVKeyFrameAttribute::selectedKeytimeHeight() const {
    return keyframeValueType() == ZVKeyframeValueTypeRect ? selectedKeytimeHeight_ : 0.0;
}

void ZVKeyFrameAttribute::setSelectedKeytimeXpos(double v) {
    // Taken before the check for finite input, so a refused number is announced as well.
    auto announcement = announceChange(QStringLiteral("selectedKeytimeXpos"));
    if (!std::isfinite(v))
        return;
    const ns::Value& s = selectedKeytimeValue_;
    if (s.kind() == ns::ValueKind::Point) {
        selectedKeytimeXpos_ = v;
        setSelectedKeytimeValue(ns::Value(cg::Point{v, s.toPoint().y}));
    } else if (s.kind() == ns::ValueKind::Rect) {
        // The rectangle is rebuilt from the current value, so the other three fields keep theirs.
        cg::Rect r = s.toRect();
        r.origin.x = v;
        selectedKeytimeXpos_ = v;
        setSelectedKeytimeValue(ns::Value(r));
    }
}

void ZVKeyFrameAttribute::setSelectedKeytimeYpos(double v) {
    auto announcement = announceChange(QStringLiteral("selectedKeytimeYpos"));
    if (!std::isfinite(v))
        return;
    const ns::Value& s = selectedKeytimeValue_;
    if (s.kind() == ns::ValueKind::Point) {
        selectedKeytimeYpos_ = v;
        setSelectedKeytimeValue(ns::Value(cg::Point{s.toPoint().x, v}));
    } else if (s.kind() == ns::ValueKind::Rect) {
        cg::Rect r = s.toRect();
        r.origin.y = v;
        selectedKeytimeYpos_ = v;
        setSelectedKeytimeValue(ns::Value(r));
    }
}

void ZVKeyFrameAttribute::setSelectedKeytimeWidth(double v) {
    auto announcement = announceChange(QStringLiteral("selectedKeytimeWidth"));
    if (!std::isfinite(v) || selectedKeytimeValue_.kind() != ns::ValueKind::Rect)
        return;
    cg::Rect r = selectedKeytimeValue_.toRect();
    r.size.width = v;
    setSelectedKeytimeValue(ns::Value(r));
}

void ZVKeyFrameAttribute::setSelectedKeytimeHeight(double v) {
    auto announcement = announceChange(QStringLiteral("selectedKeytimeHeight"));
    if (!std::isfinite(v) || selectedKeytimeValue_.kind() != ns::ValueKind::Rect)
        return;
    // A rectangle keeps its top edge where iOS code measures it while its height changes.
    const double codeY = selectedKeytimeYpos_FlipIfIOS();
    cg::Rect r = selectedKeytimeValue_.toRect();
    r.size.height = v;
    setSelectedKeytimeValue(ns::Value(r));
    if (codeType() == ZVCodeTypeIOS)
        setSelectedKeytimeYpos_FlipIfIOS(codeY);
}

// The y as iOS code would state it, or the plain y for other code types. Its cases must match
// those of the setter below one for one, or a value read and written back would move.
double ZVKeyFrameAttribute::selectedKeytimeYpos_FlipIfIOS() const {
    const ns::Value& s = selectedKeytimeValue_;
    const bool ios = codeType() == ZVCodeTypeIOS;
    if (s.kind() == ns::ValueKind::Point) {
        const double y = selectedKeytimeYpos_;
        if (!ios)
            return y;
        // An anchor point is a fraction of the layer, so it mirrors around 1: 0.25 becomes 0.75.
        if (keypath_ == u"anchorPoint")
            return 1 - y;
        // Index 2 of a basic attribute only changes sign and does not go through flipPoint.
        if (animationType_ == ZVKeyframeAnimationTypeBasic && alwaysValueSelectedKeytimeIndex_ == 2)
            return -y;
        return flipPoint(cg::Point{s.toPoint().x, y}).y;
    }
    if (s.kind() == ns::ValueKind::Rect) {
        const cg::Rect r = s.toRect();
        if (!ios)
            return r.origin.y;
        if (keypath_ == u"bounds")
            return -r.origin.y;
        // Flipping the origin gives the rectangle's lower edge seen from above; for frame the
        // height is taken off to reach its top edge.
        const double flipped = flipPoint(r.origin).y;
        return keypath_ == u"frame" ? flipped - r.size.height : flipped;
    }
    return kZVNoTimeValue;
}

void ZVKeyFrameAttribute::setSelectedKeytimeYpos_FlipIfIOS(double a) {
    auto announcement = announceChange(QStringLiteral("selectedKeytimeYpos_FlipIfIOS"));
    if (!std::isfinite(a))
        return;
    // A copy, unlike in the setters above, so the rectangle and point below do not depend on the
    // member being replaced.
    const ns::Value s = selectedKeytimeValue_;
    const bool ios = codeType() == ZVCodeTypeIOS;
    if (s.kind() == ns::ValueKind::Point) {
        cg::Point p = s.toPoint();
        if (!ios)
            p.y = a;
        else if (keypath_ == u"anchorPoint")
            p.y = 1 - a;
        else if (animationType_ == ZVKeyframeAnimationTypeBasic && alwaysValueSelectedKeytimeIndex_ == 2)
            p.y = -a;
        else
            p = flipPoint(cg::Point{p.x, a});
        setSelectedKeytimeValue(ns::Value(p));
        selectedKeytimeYpos_ = p.y;
        return;
    }
    if (s.kind() == ns::ValueKind::Rect) {
        // For frame the getter's step is reversed: if flipPoint maps y to 100 - y, a y of 10 with
        // height 30 gives 90 - 30 = 60, and reading 60 gives 40 - 30 = 10 again.
        cg::Rect r = s.toRect();
        if (!ios)
            r.origin.y = a;
        else if (keypath_ == u"bounds")
            r.origin.y = -a;
        else if (keypath_ == u"frame")
            r.origin.y = flipPoint(cg::Point{0, a}).y - r.size.height;
        else
            r.origin.y = flipPoint(cg::Point{0, a}).y;
        setSelectedKeytimeValue(ns::Value(r));
    }
}

void ZVKeyFrameAttribute::setSelectedXValueOffset(double v) {
    // Input that is not finite is replaced by the current offset, so the old value is what gets
    // passed on.
    if (!std::isfinite(v))
        v = selectedXValueOffset_;
    if (setUndoable(selectedXValueOffset_, v, QStringLiteral("selectedXValueOffset"),
                    &ZVKeyFrameAttribute::setSelectedXValueOffset))
        valueInKeyframeAttributeDidChanged();
}

double ZVKeyFrameAttribute::selectedYValueOffsetFlipIfNeeded() const {
    return codeType() == ZVCodeTypeIOS ? -selectedYValueOffset_ : selectedYValueOffset_;
}

void ZVKeyFrameAttribute::setSelectedYValueOffsetFlipIfNeeded(double a) {
    auto announcement = announceChange(QStringLiteral("selectedYValueOffsetFlipIfNeeded"));
    if (!std::isfinite(a))
        return;
    // The old offset is registered in the same flipped form this setter takes, and before the
    // field changes. For iOS code a stored 3 is registered as -3, and undoing negates it back to
    // 3.
    if (auto um = undoManager())
        um->registerUndoSetter(self(), &ZVKeyFrameAttribute::setSelectedYValueOffsetFlipIfNeeded,
                               selectedYValueOffsetFlipIfNeeded());
    selectedYValueOffset_ = codeType() == ZVCodeTypeIOS ? -a : a;
    valueInKeyframeAttributeDidChanged();
}
