/*
 * Holds one titled animation as an ordered list of timelines without nulls or repeats, and answers
 * questions about it by layer, key path and time. The start and end of the whole are not stored:
 * they are worked out on each call from the first keyframe attribute of each timeline, and setting
 * them rescales those attributes. Edits to the list are announced to observers, while the ForUndo
 * methods wrap the plain time setters with a delegate call, an undo entry and a notification.
 * Archiving writes the title, timelines, external object and fill mode, and decoding checks the
 * title and the repeats again.
 */
#include "animation/ZVAnimation.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/MediaTiming.h"
#include "platform/ns/DecodeRepairs.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/UndoManager.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <optional>

// setFillModeIndex announces only "fillModeIndex", so observers of "fillMode" depend on the
// affectedBy link to hear of a change.
NS_DEFINE_CLASS(ZVAnimation, ns::Object) {
    using T = ZVAnimation;
    cls.property("title", &T::title, &T::setTitle);
    cls.property("fillModeIndex", &T::fillModeIndex, &T::setFillModeIndex);
    cls.readOnly("fillMode", &T::fillMode).affectedBy({"fillModeIndex"});
}

namespace {

// Must itself pass checkIfVarnameValid, because uniqueTitle returns it without a further check.
const QString kFallbackTitle = QStringLiteral("animation");

// The letter and number tests are Unicode ones, so accented letters pass as well as ASCII.
bool isValidIdentifierCharacter(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

} // namespace

ZVAnimation::ZVAnimation() : fillMode_(ca::kFillModeForwards) {}
ZVAnimation::~ZVAnimation() = default;

// Returns null when nothing usable is left of the title, so callers must check the result.
// Otherwise the stored title is the cleaned one: "fade in" gives "fadein".
std::shared_ptr<ZVAnimation> ZVAnimation::animationTitled(const QString& title) {
    if (checkIfVarnameValid(title).isEmpty())
        return nullptr;
    auto a = std::make_shared<ZVAnimation>();
    a->setTitle(title);
    return a;
}

// ---- Title ----

QString ZVAnimation::checkIfVarnameValid(const QString& title) {
    // Unwanted characters are dropped, not replaced, and only then is the first one tested: "my
    // fade-1" becomes "myfade1", while "2nd" and "_a" give an empty string, which callers take as
    // a refusal.
    QString cleaned;
    cleaned.reserve(title.size());
    for (QChar c : title)
        if (isValidIdentifierCharacter(c))
            cleaned.append(c);
    if (cleaned.isEmpty() || !cleaned.front().isLetter())
        return {};
    return cleaned;
}

// The number is added to the whole cleaned base, starting at 2: with "fade" and "fade2" taken,
// "fade" becomes "fade3". If "fade2" is asked for and taken, the result is "fade22". Matching is
// exact, including case.
QString ZVAnimation::uniqueTitle(const QString& title, const std::vector<QString>& taken) {
    QString base = checkIfVarnameValid(title);
    if (base.isEmpty())
        base = kFallbackTitle;
    auto isTaken = [&](const QString& t) { return std::find(taken.begin(), taken.end(), t) != taken.end(); };
    if (!isTaken(base))
        return base;
    for (int n = 2;; ++n) {
        const QString candidate = base + QString::number(n);
        if (!isTaken(candidate))
            return candidate;
    }
}

void ZVAnimation::storeTitle(const QString& title) { setProperty(title_, title, QStringLiteral("title")); }

void ZVAnimation::setTitle(const QString& title) {
    const QString cleaned = checkIfVarnameValid(title);
    if (cleaned.isEmpty()) {
        // A refused title changes nothing, yet a change is still announced so that an observer
        // showing the rejected text can read the current title back.
        willChangeValueForKey(QStringLiteral("title"));
        didChangeValueForKey(QStringLiteral("title"));
        return;
    }
    // The old title has to be registered before storeTitle overwrites it. Undo runs setTitle
    // again, which registers the opposite step for redo. An unchanged title leaves no undo entry.
    if (auto um = undoManager(); um && cleaned != title_)
        um->registerUndoSetter(self(), &ZVAnimation::setTitle, title_);
    storeTitle(cleaned);
}

// ---- Fill mode ----

void ZVAnimation::setFillModeIndex(std::int64_t index) {
    // Made before the equality test, so observers are told even when the same index is set again.
    auto announcement = announceChange(QStringLiteral("fillModeIndex"));
    if (index == fillModeIndex_)
        return;
    fillModeIndex_ = index;
    if (index == 0)
        fillMode_ = ca::kFillModeForwards;
    else if (index == 1)
        fillMode_ = ca::kFillModeBoth;
    // The attributes hold their own copy of the choice and take the index, not the mode constant,
    // so they must be updated along with the animation.
    for (const auto& a : firstAttributes())
        a->setFillMode(index);
}

// ---- Timelines ----

std::vector<std::shared_ptr<ZVKeyFrameAttribute>> ZVAnimation::firstAttributes() const {
    // Timelines without a keyframe attribute are left out, so the result can be shorter than
    // timelines_ and its positions must not be used as timeline indexes.
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> list;
    for (const auto& t : timelines_)
        if (auto a = t->firstKeyframeAttribute())
            list.push_back(a);
    return list;
}

// Drops nulls and keeps the first place of a repeat: A, null, B, A becomes A, B. Other methods
// dereference the entries of timelines_ unchecked, so each path that fills the list has to keep
// nulls out. The given order stands; nothing is sorted here.
void ZVAnimation::setTimelines(TimelineList timelines) {
    auto announcement = announceChange(QStringLiteral("timelines"));
    // An ordered set: a timeline appears once.
    TimelineList unique;
    for (auto& t : timelines)
        if (t && std::find(unique.begin(), unique.end(), t) == unique.end())
            unique.push_back(std::move(t));
    timelines_ = std::move(unique);
}

void ZVAnimation::addTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline) {
    if (!timeline || std::find(timelines_.begin(), timelines_.end(), timeline) != timelines_.end())
        return;
    auto announcement = announceChange(QStringLiteral("timelines"));
    timelines_.push_back(timeline);
    // Sorts the whole list, so the new timeline may not stay last and others may move. The
    // announcement made there is nested inside the one above.
    reorderTimelines();
}

void ZVAnimation::insertTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline, std::size_t index) {
    // An index equal to the size appends; a larger one is ignored. Unlike addTimeline this does
    // not sort, so the chosen place lasts until something calls reorderTimelines.
    if (!timeline || index > timelines_.size() ||
        std::find(timelines_.begin(), timelines_.end(), timeline) != timelines_.end())
        return;
    auto announcement = announceChange(QStringLiteral("timelines"));
    timelines_.insert(timelines_.begin() + std::ptrdiff_t(index), timeline);
}

// Only takes the timeline out of the list; it does not mark it as about to be destroyed, as
// removeTimelines does.
void ZVAnimation::deleteTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline) {
    auto it = std::find(timelines_.begin(), timelines_.end(), timeline);
    if (it == timelines_.end())
        return;
    auto announcement = announceChange(QStringLiteral("timelines"));
    timelines_.erase(it);
}

void ZVAnimation::removeTimelines(const TimelineList& timelines) {
    // The marks are set before the change is announced, while the timelines are still listed. Each
    // non-null timeline passed in is marked, whether or not this animation holds it.
    for (const auto& t : timelines)
        if (t)
            t->setWillBeDestroyed(true);
    auto announcement = announceChange(QStringLiteral("timelines"));
    std::erase_if(timelines_, [&](const auto& t) { return std::find(timelines.begin(), timelines.end(), t) != timelines.end(); });
}

void ZVAnimation::reorderTimelines() {
    auto placeOf = [](const std::shared_ptr<ZVKeyPathTimeline>& t) -> std::optional<ns::IndexPath> {
        std::shared_ptr<ZVPathGroup> owner = t->ownerPathGroup();
        return owner ? owner->indexPath() : std::nullopt;
    };
    // Each place is looked up once before sorting, so the comparison works on fixed keys and does
    // not walk the layer tree again.
    std::vector<std::pair<std::optional<ns::IndexPath>, std::shared_ptr<ZVKeyPathTimeline>>> keyed;
    keyed.reserve(timelines_.size());
    for (const auto& t : timelines_)
        keyed.emplace_back(placeOf(t), t);
    // Timelines whose owner has no place go last, and two such timelines compare as equal, which
    // keeps the ordering consistent. Owners at 2, none and 0 end up as 0, 2, none. The sort must
    // be stable so that timelines of one layer keep their relative order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (!a.first || !b.first)
            return a.first.has_value() && !b.first.has_value();
        return *a.first < *b.first;
    });
    auto announcement = announceChange(QStringLiteral("timelines"));
    for (std::size_t i = 0; i < keyed.size(); ++i)
        timelines_[i] = keyed[i].second;
}

// True for an empty list. reorderTimelines does not ask this itself; it copes with missing places
// by putting them last.
bool ZVAnimation::canReorderTimelines() const {
    return std::all_of(timelines_.begin(), timelines_.end(), [](const auto& t) {
        std::shared_ptr<ZVPathGroup> owner = t->ownerPathGroup();
        return owner && owner->indexPath().has_value();
    });
}

// ---- Questions by layer ----

void ZVAnimation::enumerateTimelinesUsingBlock(
    const std::function<void(const TimelineList&, const std::shared_ptr<ZVPathGroup>&)>& block) const {
    // The walk uses a copy, so the block may change the animation's timelines without upsetting
    // the loop.
    const TimelineList snapshot = timelines_;
    TimelineList run;
    std::shared_ptr<ZVPathGroup> runOwner;
    for (const auto& t : snapshot) {
        std::shared_ptr<ZVPathGroup> owner = t->ownerPathGroup();
        // Only neighbours are grouped: owners A, A, B, A give three calls, two of them for A.
        // Testing run for emptiness, not runOwner for null, lets timelines without an owner form a
        // run too, passed with a null layer.
        if (!run.empty() && owner != runOwner) {
            block(run, runOwner);
            run.clear();
        }
        runOwner = owner;
        run.push_back(t);
    }
    // The loop reports a run only when the next owner differs, so the last run is still waiting
    // here.
    if (!run.empty())
        block(run, runOwner);
}

// Owners come in the order they first appear in the list, and timelines without one are skipped.
std::vector<std::shared_ptr<ZVPathGroup>> ZVAnimation::timelineOwners() const {
    std::vector<std::shared_ptr<ZVPathGroup>> owners;
    for (const auto& t : timelines_)
        if (auto owner = t->ownerPathGroup(); owner && std::find(owners.begin(), owners.end(), owner) == owners.end())
            owners.push_back(owner);
    return owners;
}

std::vector<std::shared_ptr<ZVKeyFrameAttribute>> ZVAnimation::keyframesFromOwner(const std::shared_ptr<ZVPathGroup>& owner) const {
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> list;
    for (const auto& t : timelinesFromOwner(owner))
        if (auto a = t->firstKeyframeAttribute())
            list.push_back(a);
    return list;
}

ZVAnimation::TimelineList ZVAnimation::timelinesMoreThanZeroTime(const TimelineList& timelines) {
    TimelineList out;
    for (const auto& t : timelines) {
        if (!t)
            continue;
        const auto& attributes = t->keyframes();
        // Two or more attributes count whatever their times; a single one counts only if it starts
        // after zero.
        if (attributes.size() >= 2 || (attributes.size() == 1 && attributes.front()->fromTime() > 0))
            out.push_back(t);
    }
    return out;
}

ZVAnimation::TimelineList ZVAnimation::timelinesFromOwner(const std::shared_ptr<ZVPathGroup>& owner,
                                                          TimelineList* childTimelines) const {
    TimelineList list;
    if (!owner)
        return list;
    for (const auto& t : timelines_)
        if (t->ownerPathGroup() == owner)
            list.push_back(t);
    // The caller's list is cleared and filled only when the owner has children; otherwise it is
    // left as it was.
    if (childTimelines && owner->hasChildren()) {
        childTimelines->clear();
        // Depth first, each child before its descendants; iterative so a deep tree is safe.
        std::vector<std::shared_ptr<PMPathGroup>> stack(owner->children().rbegin(), owner->children().rend());
        while (!stack.empty()) {
            std::shared_ptr<PMPathGroup> node = stack.back();
            stack.pop_back();
            // A node of another class adds no timelines, but its children are still visited below.
            if (auto layer = std::dynamic_pointer_cast<ZVPathGroup>(node)) {
                // Called without a child list, so it collects this layer's own timelines and does
                // not descend.
                TimelineList own = timelinesFromOwner(layer);
                childTimelines->insert(childTimelines->end(), own.begin(), own.end());
            }
            // Pushed in reverse so that the first child is popped first: with children A and B,
            // and A1 under A, the order is A, A1, B.
            stack.insert(stack.end(), node->children().rbegin(), node->children().rend());
        }
    }
    return list;
}

// A null owner matches timelines that have no owner, whereas timelinesFromOwner returns nothing
// for null.
std::shared_ptr<ZVKeyPathTimeline> ZVAnimation::timelineForKeypath(const QString& keypath,
                                                                  const std::shared_ptr<ZVPathGroup>& owner) const {
    for (const auto& t : timelines_)
        if (t->keypath() == keypath && t->ownerPathGroup() == owner)
            return t;
    return nullptr;
}

// Equal times are kept as repeats here, while keytimesExceptFromTimeline merges them in its set.
std::vector<double> ZVAnimation::keytimeValuesArray() const {
    std::vector<double> times;
    for (const auto& a : firstAttributes())
        for (std::int64_t i = 0; i < a->keytimeCount(); ++i)
            times.push_back(a->timeAtKeyframeIndex(i));
    std::sort(times.begin(), times.end());
    return times;
}

std::set<double> ZVAnimation::keytimesExceptFromTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline) const {
    std::set<double> times;
    for (const auto& t : timelines_) {
        if (t == timeline)
            continue;
        if (auto a = t->firstKeyframeAttribute())
            for (std::int64_t i = 0; i < a->keytimeCount(); ++i)
                times.insert(a->timeAtKeyframeIndex(i));
    }
    return times;
}

// ---- Times of the whole animation ----

double ZVAnimation::fromTime() const {
    const auto attributes = firstAttributes();
    if (attributes.empty())
        return 0;
    double m = attributes.front()->fromTime();
    for (const auto& a : attributes)
        m = std::min(m, a->fromTime());
    // Rounded to float precision, so the result can differ slightly from the attribute's own
    // value: 0.1 comes back as about 0.1000000015.
    return double(float(m));
}

double ZVAnimation::toTime() const {
    const auto attributes = firstAttributes();
    if (attributes.empty())
        return 0;
    double m = attributes.front()->toTimeMax();
    for (const auto& a : attributes)
        m = std::max(m, a->toTimeMax());
    return double(float(m));
}

void ZVAnimation::setToTime(double t) {
    const double f = fromTime(), e = toTime();
    // The test that the end lies after the start also prevents a division by zero below, and
    // covers an animation without attributes, where both are 0.
    if (!std::isfinite(t) || !(t > f) || !(e > f))
        return;
    // The start stays fixed and each attribute keeps its share of the span. With a span of 1 to 3
    // and a new end of 5, an attribute at 2 to 3 has ratios 0.5 and 1 and moves to 3 to 5. f and e
    // are read before the loop because the loop changes what they are computed from.
    for (const auto& a : firstAttributes()) {
        const double r0 = (a->fromTime() - f) / (e - f);
        const double r1 = (a->toTimeMax() - f) / (e - f);
        a->setFromTime(f + (t - f) * r0);
        a->setToTimeMax(f + (t - f) * r1);
    }
}

void ZVAnimation::setFromTime(double t) {
    const double f = fromTime(), e = toTime();
    if (!std::isfinite(t) || t < 0 || t >= e || !(e > f))
        return;
    // Here the end stays fixed: with a span of 1 to 5 and a new start of 3, an attribute at 2 to 5
    // has ratios 0.25 and 1 and moves to 3.5 to 5.
    for (const auto& a : firstAttributes()) {
        const double r0 = (a->fromTime() - f) / (e - f);
        const double r1 = (a->toTime() - f) / (e - f);
        // The end first when the attribute moves right, so it never becomes shorter than its
        // minimum on the way.
        const double from = t + (e - t) * r0, to = t + (e - t) * r1;
        if (from > a->fromTime()) {
            a->setToTime(to);
            a->setFromTime(from);
        } else {
            a->setFromTime(from);
            a->setToTime(to);
        }
    }
}

void ZVAnimation::tellDelegate(ZVAnimationUndoType type) {
    if (auto d = delegate())
        d->animationWillPerformUndoOrRedoForType(*this, type);
}

void ZVAnimation::postValueChanged() const {
    ns::NotificationCenter::defaultCenter().postNotificationName(kZVKeyframeValueChangedNotification);
}

void ZVAnimation::setToTimeForUndo(double t) {
    // The order matters: the delegate hears of it before the change, and the current end is
    // registered before setToTime replaces it. Undo calls this same method, which then registers
    // the redo. setFromTimeForUndo follows the same steps.
    tellDelegate(ZVAnimationUndoTypeToTime);
    if (auto um = undoManager())
        um->registerUndoSetter(self(), &ZVAnimation::setToTimeForUndo, toTime());
    setToTime(t);
    postValueChanged();
}

void ZVAnimation::setFromTimeForUndo(double t) {
    tellDelegate(ZVAnimationUndoTypeFromTime);
    if (auto um = undoManager())
        um->registerUndoSetter(self(), &ZVAnimation::setFromTimeForUndo, fromTime());
    setFromTime(t);
    postValueChanged();
}

bool ZVAnimation::offsetAnimation(double d) {
    // A shift may bring the start to exactly zero but not below: from 1, an offset of -1 is
    // accepted and -1.5 refused, with nothing moved.
    if (!std::isfinite(d) || fromTime() + d < 0)
        return false;
    // Registration is off while the attributes move, so they leave no undo entries of their own;
    // offsetAnimationForUndo records the shift as one step. The pointer is kept so that the same
    // manager is enabled again, and no return may come between the two calls.
    std::shared_ptr<ns::UndoManager> um = undoManager();
    if (um)
        um->disableUndoRegistration();
    for (const auto& a : firstAttributes())
        a->offsetTime(d);
    if (um)
        um->enableUndoRegistration();
    postValueChanged();
    return true;
}

bool ZVAnimation::offsetAnimationForUndo(double d) {
    // The same test as in offsetAnimation, made earlier so that a refused shift neither reaches
    // the delegate nor leaves an undo entry.
    if (!std::isfinite(d) || fromTime() + d < 0)
        return false;
    tellDelegate(ZVAnimationUndoTypeOffset);
    offsetAnimation(d);
    // The entry holds only the opposite offset, so it can be registered after the move. Undoing a
    // shift of 0.5 runs this method with -0.5, which registers 0.5 for redo.
    if (auto um = undoManager())
        um->registerUndo(self(), [d](ZVAnimation& a) { a.offsetAnimationForUndo(-d); });
    return true;
}

// ---- Timeline panel ----

void ZVAnimation::setCollapsed(bool collapsed, const std::shared_ptr<ZVPathGroup>& owner) {
    if (!owner)
        return;
    // Keyed by the layer's identifier, not its pointer, and ignored when that is empty.
    // encodeWithCoder does not write these settings.
    const QString id = owner->uniqueIdentifier();
    if (!id.isEmpty())
        ownerCollapseSettings_[id] = collapsed;
}

bool ZVAnimation::isCollapsedForOwner(const std::shared_ptr<ZVPathGroup>& owner) const {
    if (!owner)
        return false;
    // A layer with no stored setting counts as expanded.
    auto it = ownerCollapseSettings_.find(owner->uniqueIdentifier());
    return it != ownerCollapseSettings_.end() && it->second;
}

// ---- Archive and copies ----

void ZVAnimation::encodeWithCoder(ns::KeyedArchiver& coder) const {
    coder.encodeObject(ns::Value(title_), kTitleKey);
    ns::Array timelines;
    for (const auto& t : timelines_)
        timelines.emplace_back(t);
    coder.encodeObject(ns::Value(std::move(timelines)), kTimelinesKey);
    // The key is left out when there is no external object.
    if (externalObject_)
        coder.encodeObject(ns::Value(externalObject_), kExternalObjectKey);
    // The fill mode is kept too: otherwise a reopened document says forwards while its
    // attributes still say both.
    coder.encodeInteger(fillModeIndex_, kFillModeIndexKey);
}

bool ZVAnimation::initWithCoder(ns::KeyedUnarchiver& coder) {
    // A title from a document becomes a method name in generated code: it is checked like a
    // title the user types, and a document's invalid title gives way to a valid one.
    const QString stored = coder.decodeString(kTitleKey);
    title_ = checkIfVarnameValid(stored);
    // Cleaning has already failed here, so uniqueTitle falls back to kFallbackTitle. With no taken
    // titles passed, the result is not checked against other animations.
    if (title_.isEmpty())
        title_ = uniqueTitle(stored, {});
    // A timeline listed twice is one timeline (the first place kept, the repair noted).
    TimelineList timelines;
    // Raw pointers are enough as keys because the list holds a reference to each timeline that is
    // kept. The set avoids searching the list again for each entry of a long archive.
    std::unordered_set<const ZVKeyPathTimeline*> taken;
    std::uint64_t repeats = 0;
    for (const ns::Value& v : coder.decodeObject(kTimelinesKey).toArray())
        if (auto t = v.toObjectOf<ZVKeyPathTimeline>()) {
            if (taken.insert(t.get()).second)
                timelines.push_back(t);
            else
                ++repeats;
        }
    ns::DecodeRepairs::note(QStringLiteral("A timeline listed more than once in an animation was kept once."), repeats);
    // Must come before the fill mode is read, since firstAttributes walks timelines_. The fields
    // are set directly, without the setters' announcements or undo entries.
    timelines_ = std::move(timelines);
    externalObject_ = coder.decodeObject(kExternalObjectKey).toObject();
    std::int64_t index = 0;
    if (coder.containsValueForKey(kFillModeIndexKey)) {
        index = coder.decodeInteger(kFillModeIndexKey);
    } else if (auto first = firstAttributes(); !first.empty()) {
        // Older documents: the choice the attributes carry.
        index = first.front()->fillMode();
    }
    // Any other stored index is ignored and the values set at construction stay. The attributes
    // are not touched, as setFillModeIndex would do.
    if (index == 0 || index == 1) {
        fillModeIndex_ = index;
        fillMode_ = index == 1 ? ca::kFillModeBoth : ca::kFillModeForwards;
    }
    return !coder.hasFailed();
}

std::shared_ptr<ns::Object> ZVAnimation::copy() const {
    // The copy is encoded and decoded again, so it carries only what encodeWithCoder writes;
    // collapse settings, for one, are not copied.
    auto copy = ns::KeyedArchiver::copyThroughArchive(self());
    return copy;
}
