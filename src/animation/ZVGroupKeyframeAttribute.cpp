/*
 * Derives a layer row's times from its member attributes and turns an edit of the row into edits
 * of those members. Reads go through keyframeAttributes(), which answers the frozen drag list, a
 * given source or the controller's lookup, in that order. A stretch first takes each member's
 * place as a fraction of the row, then writes new times from those fractions; the fractions are
 * retaken only after a short rest, so a run of stretches works from one set.
 * willEnterMouseHandleState() must come before a drag and didEndMouseHandleState() after it. The
 * temp fractions are a second set, measured against a main attribute and kept until they are
 * reset.
 */
#include "animation/ZVGroupKeyframeAttribute.h"

#include "animation/ZVAnimationDurations.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVLayerPlayback.h"
#include "foundation/StringHelpers.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

NS_DEFINE_CLASS(ZVGroupKeyframeAttribute, ZVKeyFrameAttribute) {
    using T = ZVGroupKeyframeAttribute;
    // Read from the members (or the animation): a set is announced by what it changes there.
    cls.property("fromTime", &T::fromTime, &T::setFromTime).manual();
    cls.property("toTime", &T::toTime, &T::setToTime).manual();
}

namespace {

const QString kEnableToFractionsSelector = QStringLiteral("enableToTimeFractionsUpdate");
const QString kEnableFromFractionsSelector = QStringLiteral("enableFromTimeFractionsUpdate");
// Each stretch restarts this wait, so the fractions stay closed as long as calls follow each other
// faster than 0.1 s.
constexpr double kFractionRestSeconds = 0.1;
constexpr double kMinimumMemberLength = 0.01;

// The layer's name without blanks, tabs and line breaks anywhere in it.
QString compactName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (QChar c : name)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            out.append(c);
    return out;
}

// Rounds to float precision and widens again. Row ends and fractions pass through it, so results
// can differ from the members' doubles in the last digits; compare them with a tolerance.
double single(double v) { return double(float(v)); }

} // namespace

ZVGroupKeyframeAttribute::ZVGroupKeyframeAttribute() = default;
ZVGroupKeyframeAttribute::~ZVGroupKeyframeAttribute() = default;

std::shared_ptr<ZVGroupKeyframeAttribute> ZVGroupKeyframeAttribute::groupKeyFrameAttributeWithOwner(
    const std::shared_ptr<ZVKeyPathTimeline>& timeline) {
    // The qualified setToTime call below reaches the base setter. The override would look for
    // members to stretch and leave the row's own stored span alone.
    auto a = std::make_shared<ZVGroupKeyframeAttribute>();
    // The row's times come from its members; its own stored span is the shortest an attribute
    // may have, which is also what reading makes of it, so a saved document reads and saves
    // back the same.
    a->ZVKeyFrameAttribute::setToTime(kZVMinimumAttributeDuration);
    std::shared_ptr<ZVPathGroup> layer = timeline ? timeline->ownerPathGroup() : nullptr;
    a->_setKeypath(compactName(layer ? layer->name() : QString()));
    a->setOwnerTimeline(timeline);
    a->setIsGroupAttribute(true);
    a->setSelectedKeytimeIndex(0);
    a->setTimingFunction(4);
    // Comes after the owner is set: the members are found through the owner, and their saved
    // stagger fractions are cleared along with the row's own.
    a->resetTempFraction();
    return a;
}

bool ZVGroupKeyframeAttribute::initWithCoder(ns::KeyedUnarchiver& coder) {
    if (!ZVKeyFrameAttribute::initWithCoder(coder))
        return false;
    setIsGroupAttribute(true);
    toFractionsAllowed_ = true;
    fromFractionsAllowed_ = true;
    // The two permission flags and the temp fractions describe a running edit, so a decoded row
    // starts with them open and cleared.
    resetTempFraction();
    return true;
}

QString ZVGroupKeyframeAttribute::displayKeypath() const {
    std::shared_ptr<ZVPathGroup> layer = pathGroup();
    if (!layer)
        return {};
    QString title = splitUpperCaseString(layer->name());
    if (!title.isEmpty())
        title[0] = title[0].toUpper();
    return title;
}

// ---- Members ----

ZVGroupKeyframeAttribute::AttributeList ZVGroupKeyframeAttribute::keyframeAttributes() const {
    // The frozen list wins even over a given source. Fractions are matched to members by position,
    // so a list that changed during a drag would pair them wrongly.
    if (inMouseHandling_)
        return frozenMembers_;
    if (memberSource_)
        return memberSource_();
    std::shared_ptr<ZVPathGroup> layer = pathGroup();
    if (!layer)
        return {};
    std::shared_ptr<ZVAnimationListController> controller = ZVLayerPlayback::controllerOf(*layer);
    return controller ? controller->keyframesForCurrentAnimationAndPathGroup(*layer) : AttributeList{};
}

// ---- Times ----

double ZVGroupKeyframeAttribute::fromTime() const {
    // During a drag the row's start is that of the member that was leftmost when it began, even if
    // another now starts earlier. If that member is gone, the minimum below is used.
    if (inMouseHandling_)
        if (std::shared_ptr<ZVKeyFrameAttribute> leftMost = leftMostMember_.lock())
            return leftMost->fromTime();
    const AttributeList members = keyframeAttributes();
    if (members.empty())
        return 0;
    double m = std::numeric_limits<double>::infinity();
    for (const auto& a : members)
        m = std::min(m, a->fromTime());
    return single(m);
}

double ZVGroupKeyframeAttribute::toTime() const {
    const AttributeList members = keyframeAttributes();
    double m = 0;
    bool any = false;
    for (const auto& a : members) {
        // The first member seeds the maximum, so a list whose ends are all negative gives its true
        // latest end; an empty list gives 0.
        m = any ? std::max(m, a->toTime()) : a->toTime();
        any = true;
    }
    return single(m);
}

double ZVGroupKeyframeAttribute::toTimeMax() const {
    std::shared_ptr<ZVPathGroup> layer = pathGroup();
    return ZVLayerPlayback::latestEndOfEnabledAttributes(keyframeAttributes());
}

double ZVGroupKeyframeAttribute::timeAtKeyframeIndex(std::int64_t index) const {
    // Keytime 1 is the row's end, and it uses toTimeMax(), as duration() does, not toTime().
    if (index == 1)
        return toTimeMax();
    return ZVKeyFrameAttribute::timeAtKeyframeIndex(index);
}

// Takes each member's start or end as a fraction of the row. Members 0–1 and 1–3 give end
// fractions 1/3 and 1, and start fractions 0 and 1/3. While the flag is closed the earlier
// fractions stay, so repeated stretches don't build on each other's rounding.
void ZVGroupKeyframeAttribute::updateFractions(bool to) {
    ns::RunLoop& loop = zvRunLoop();
    const QString& selector = to ? kEnableToFractionsSelector : kEnableFromFractionsSelector;
    // Cancelling first leaves one pending request per direction, so the wait counts from the
    // latest call. The weak pointer below keeps that request from prolonging the row's life.
    loop.cancelPreviousPerformRequests(this, selector, ns::Value());
    std::weak_ptr<ZVGroupKeyframeAttribute> weak = selfGroup();
    loop.perform(this, selector, ns::Value(), kFractionRestSeconds, [weak, to] {
        if (auto g = weak.lock())
            (to ? g->toFractionsAllowed_ : g->fromFractionsAllowed_) = true;
    });
    bool& allowed = to ? toFractionsAllowed_ : fromFractionsAllowed_;
    if (!allowed)
        return;
    std::vector<double>& fractions = to ? fractionToTimes_ : fractionFromTimes_;
    fractions.clear();
    const double start = fromTime();
    const double span = toTime() - start;
    for (const auto& a : keyframeAttributes()) {
        const double t = to ? a->toTime() : a->fromTime();
        fractions.push_back(span != 0 ? (t - start) / span : 0.0);
    }
    allowed = false;
}

void ZVGroupKeyframeAttribute::updateToTimeFractions() { updateFractions(true); }
void ZVGroupKeyframeAttribute::updateFromTimeFractions() { updateFractions(false); }

void ZVGroupKeyframeAttribute::setToTime(double t) {
    if (!std::isfinite(t))
        return;
    // Read before any member is written, since fromTime() is computed from the members and would
    // shift during the loop.
    const double f0 = fromTime();
    updateToTimeFractions();
    updateFromTimeFractions();
    // An end at or before the start is refused, as it would collapse or reverse the members. The
    // fraction timers have been restarted by then.
    if (!(fromTime() < t))
        return;
    const AttributeList members = keyframeAttributes();
    // The fractions may stem from an earlier member list, so the loop stops at the shortest of the
    // three. With members 0–1 and 1–3, an end of 6 gives about 0–2 and 2–6.
    for (std::size_t i = 0; i < members.size() && i < fractionToTimes_.size() && i < fractionFromTimes_.size(); ++i) {
        members[i]->setToTime(f0 + (t - f0) * single(fractionToTimes_[i]));
        members[i]->setFromTime(f0 + (t - f0) * single(fractionFromTimes_[i]));
    }
}

void ZVGroupKeyframeAttribute::setFromTime(double t) {
    if (!std::isfinite(t))
        return;
    const double e = toTime();
    updateFromTimeFractions();
    updateToTimeFractions();
    const AttributeList members = keyframeAttributes();
    const std::size_t n = std::min({members.size(), fractionToTimes_.size(), fractionFromTimes_.size()});
    // All members are checked before one is written, so a refusal changes nothing. The test uses
    // each member's present end: for members 0–1 and 1–3, a start of 0.6 passes and gives about
    // 0.6–1.4 and 1.4–3, while 1.5 is refused because the first ends at 1. Edits coming from the
    // main row skip this check.
    if (!modifiedFromMainRow_)
        for (std::size_t i = 0; i < n; ++i)
            if (members[i]->toTime() - (t + (e - t) * single(fractionFromTimes_[i])) < kMinimumMemberLength)
                return;
    for (std::size_t i = 0; i < n; ++i) {
        members[i]->setFromTime(t + (e - t) * single(fractionFromTimes_[i]));
        members[i]->setToTime(t + (e - t) * single(fractionToTimes_[i]));
    }
}

// Limits a move to the left so that the earliest member stops at 0: with an earliest start of 0.5,
// -2 becomes -0.5 and -0.3 stays. A member already before 0 blocks the move, a limited move under
// 0.01 becomes 0, and an empty list lets a finite offset through unchanged.
double ZVGroupKeyframeAttribute::validOffsetForAttributes(const AttributeList& attributes, double d) {
    if (d >= 0)
        return d;
    double m = std::numeric_limits<double>::infinity();
    for (const auto& a : attributes)
        m = std::min(m, a->fromTime());
    if (m + d > 0)
        return d;
    double r = m < 0 ? 0.0 : -m;
    if (!std::isfinite(r) || std::abs(r) < 0.01)
        r = 0;
    return r;
}

bool ZVGroupKeyframeAttribute::offsetTime(double d) {
    if (!std::isfinite(d))
        return false;
    std::shared_ptr<ns::UndoManager> um = undoManager();
    const AttributeList members = keyframeAttributes();
    // Keeps the members from registering steps of their own; the row registers one inverse for the
    // whole move.
    if (um)
        um->disableUndoRegistration();
    const double valid = validOffsetForAttributes(members, d);
    for (const auto& a : members)
        a->offsetTime(valid);
    if (um) {
        um->enableUndoRegistration();
        // The limited offset is registered, not the requested one, so undo goes back exactly as
        // far as the members went. The undo runs through offsetTime() again, which registers the
        // redo.
        um->registerUndo(selfGroup(), [valid](ZVGroupKeyframeAttribute& g) { g.offsetTime(-valid); });
    }
    postTimeAttributeChanged();
    return true;
}

void ZVGroupKeyframeAttribute::postTimeAttributeChanged() {
    willChangeValueForKey(QStringLiteral("timeAttributeChanged"));
    didChangeValueForKey(QStringLiteral("timeAttributeChanged"));
}

// ---- Drags and the main row ----

void ZVGroupKeyframeAttribute::willEnterMouseHandleState() {
    // Must be taken before inMouseHandling_ is set, because from then on keyframeAttributes()
    // answers frozenMembers_ itself.
    frozenMembers_ = keyframeAttributes();
    std::shared_ptr<ZVKeyFrameAttribute> leftMost;
    for (const auto& a : frozenMembers_)
        if (!leftMost || a->fromTime() < leftMost->fromTime())
            leftMost = a;
    leftMostMember_ = leftMost;
    inMouseHandling_ = true;
}

// Stores the row's ends relative to the main attribute's start and its full length up to
// toTimeMax(). With a main span of 0–4, a row of 1–3 gives 0.25 and 0.75. A main span of zero
// gives 0 for all of them.
void ZVGroupKeyframeAttribute::saveTempFractionFromMainKeyframeAttribute(const ZVKeyFrameAttribute& main) {
    const double m0 = main.fromTime();
    const double m = main.toTimeMax();
    const double d = m - m0;
    auto fraction = [d](double v) { return d != 0 ? v / d : 0.0; };
    tempToTimeFraction_ = fraction(toTime() - m0);
    mainFromTime_ = m0;
    mainToTime_ = main.toTime();
    mainToTimeMax_ = m;
    tempFromTimeFraction_ = fraction(fromTime() - m0);
    tempToTimeMaxFraction_ = fraction(toTimeMax() - m0);
    for (const auto& a : keyframeAttributes()) {
        // Each member's stagger is kept relative to its own length: a delay of 0.5 on a 2 s member
        // is saved as 0.25.
        const double span = a->toTime() - a->fromTime();
        a->setTempInstanceDelayFraction(span != 0 ? a->instanceDelay() / span : 0.0);
    }
}

void ZVGroupKeyframeAttribute::resetTempFraction() {
    // -1 marks "nothing saved", the same value the fields start with.
    mainFromTime_ = mainToTime_ = mainToTimeMax_ = -1;
    tempFromTimeFraction_ = tempToTimeFraction_ = tempToTimeMaxFraction_ = -1;
    for (const auto& a : keyframeAttributes())
        a->setTempInstanceDelayFraction(0);
}

// Needs the fractions from saveTempFractionFromMainKeyframeAttribute() first; after
// resetTempFraction() they are 0 and a positive delay would be set to 0. Members without a delay
// are skipped.
void ZVGroupKeyframeAttribute::updateMemberInstanceDelays() {
    for (const auto& a : keyframeAttributes())
        if (a->instanceDelay() > 0)
            a->setInstanceDelay(a->tempInstanceDelayFraction() * a->duration());
}
