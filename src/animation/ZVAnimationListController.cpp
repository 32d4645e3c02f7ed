/*
 * Keeps the ordered list of animations with its selection, and runs the preview clock for the
 * first selected animation. Selection changes go through setSelectionIndexes to
 * selectionDidChange, which resets the layers and shows them at the current time. Playing starts
 * the layers, notes the media time and queues a delayed call that replays or ends the run;
 * setCurrentTime stops playback before it stores a time. Insertions and removals register each
 * other as undo actions, so running one during undo supplies the redo. Delayed callbacks hold the
 * controller weakly.
 */
#include "animation/ZVAnimationListController.h"

#include "animation/ZVLayerKeyframeTrackAdapter.h"

#include "animation/ZVAnimationDurations.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVLayerPlayback.h"
#include "animation/ZVLayerTimelines.h"
#include "animation/ZVTimelineImport.h"
#include "layers/ZVPathGroup.h"
#include "pathmodel/PMPathViewModelInterface.h"
#include "platform/ca/Layer.h"
#include "platform/ca/MediaClock.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>

NS_DEFINE_CLASS(ZVAnimationListController, ns::Object) {
    using T = ZVAnimationListController;
    cls.property("currentTime", &T::currentTime, &T::setCurrentTime);
    // Only a change of state starts or stops a preview, and only a change is announced.
    cls.property("playingAnimation", &T::playingAnimation, &T::setPlayingAnimation).manual();
    // Three properties for one speed: setting the index or the text stores it and then calls
    // setAnimationSpeed, while setting the speed directly leaves the index and the text as they
    // were.
    cls.property("animationSpeed", &T::animationSpeed, &T::setAnimationSpeed);
    cls.property("selectedAnimationSpeedIdx", &T::selectedAnimationSpeedIdx, &T::setSelectedAnimationSpeedIdx);
    cls.property("selectedAnimationSpeedStr", &T::selectedAnimationSpeedStr, &T::setSelectedAnimationSpeedStr);
    cls.property("replayAnimationAutomatically", &T::replayAnimationAutomatically, &T::setReplayAnimationAutomatically);
    cls.readOnly("animationReplayed", &T::animationReplayed);
    cls.readOnly("animatorInfoString", &T::animatorInfoString);
}

namespace {

// Delayed calls are queued and cancelled under these names together with the controller's address,
// so one kind of pending call can be replaced without touching the others.
const QString kRestartSelector = QStringLiteral("restartPlayAnimation");
const QString kEndOfRunSelector = QStringLiteral("updateCurrentTimeBasedOnDurationBeforeCompleted");
const QString kTotalDurationSelector = QStringLiteral("setNeedsUpdateTotalDuration");
const QString kReorderSelector = QStringLiteral("reorderTimelinesThenPostAddTimelinesNotificationForTimelines");
constexpr double kTotalDurationCacheSeconds = 0.1;
constexpr int kDeleteKey = 51;
constexpr int kForwardDeleteKey = 117;
// A timeline whose layer is never attached would make the reorder retry forever; after this
// many tries the timelines are announced as they stand.
constexpr int kMaxReorderRetries = 100;
// setSelectedAnimationSpeedIdx checks its index against a literal 5, so a change to the length of
// this table has to be made there too.
const double kSpeeds[] = {0.5, 1, 2, 4, 8};

// One clock serves the play dates, the age of the cached total and the removal of completed
// animations. Taking any of these from another clock would break the differences and comparisons
// made between them.
double now() { return ca::currentMediaTime(); }

// The same rule as runLength in the durations code: a count of 0 or less still plays once.
double passes(double repeatCount) { return repeatCount > 0 ? repeatCount : 1.0; }

ns::Value listValue(const ZVAnimationListController::TimelineList& timelines) {
    ns::Array array;
    for (const auto& t : timelines)
        array.push_back(ns::Value(t));
    return ns::Value(array);
}

// The segment curve played backwards: the control points turned about the centre.
ca::TimingFunctionRef mirrored(const ca::TimingFunctionRef& f) {
    if (!f)
        return f;
    // Each point (x, y) becomes (1 − x, 1 − y) and the two points change places: (0.42, 0, 1, 1)
    // turns into (0, 0, 0.58, 1), so an ease-in curve comes back as ease-out.
    return ca::MediaTimingFunction::functionWithControlPoints(1 - f->controlPoint(2), 1 - f->controlPoint(3),
                                                              1 - f->controlPoint(0), 1 - f->controlPoint(1));
}

// Ease-in and ease-out trade places because one played backwards is the other. Other codes pass
// through unchanged.
std::int32_t mirroredCode(std::int32_t code) {
    if (code == ZVTimingFunctionEaseIn)
        return ZVTimingFunctionEaseOut;
    if (code == ZVTimingFunctionEaseOut)
        return ZVTimingFunctionEaseIn;
    return code;
}

} // namespace

ZVAnimationListController::ZVAnimationListController() { ZVLayerTimelines::installGroupTimelineMaker(); }

ZVAnimationListController::~ZVAnimationListController() {
    // Delayed calls are queued under this address. Their callbacks would find the weak reference
    // expired and do nothing, but cancelling them and stopping the repeating timer leaves nothing
    // of this controller on the run loop.
    ns::RunLoop& loop = zvRunLoop();
    loop.cancelPreviousPerformRequests(this);
    if (frameTimer_)
        frameTimer_->invalidate();
}

// The setup takes a weak reference through self(), which needs an owning shared_ptr to exist
// already. That is why it runs here, after construction, and not in the constructor.
std::shared_ptr<ZVAnimationListController> ZVAnimationListController::make() {
    auto controller = std::make_shared<ZVAnimationListController>();
    controller->awakeFromNib();
    return controller;
}

void ZVAnimationListController::awakeFromNib() {
    // The setup runs once per controller: a second pass would add another observer for the same
    // notification and put the speed back to 1.
    if (notFirstTime_)
        return;
    notFirstTime_ = true;
    if (animationSpeed_ == 0)
        animationSpeed_ = 1.0;
    delayBeforeAnimationRepeat_ = 0.2;
    needUpdateTotalDuration_ = true;
    std::weak_ptr<ZVAnimationListController> weak = self();
    zvRunLoop().dispatchAfter(0.3, [weak] {
        if (auto c = weak.lock())
            c->setNeedsUpdateTotalDuration();
    });
    observations_.push_back(ns::NotificationCenter::defaultCenter().addObserver(
        kZVKeyframeValueCannotChangeNotification, ns::Value(), [weak](const ns::Notification& n) {
            if (auto c = weak.lock())
                c->cannotChangeKeyframeValue(n);
        }));
    totalAnimationDuration_ = 0;
    animationSpeed_ = 1.0;
}

// ================= The list =================

void ZVAnimationListController::setAnimations(std::vector<std::shared_ptr<ZVAnimation>> animations) {
    // Titles are settled in list order against those already accepted, so the earlier animation
    // keeps its title: two called Walk become Walk and Walk2.
    std::vector<QString> taken;
    for (auto& a : animations) {
        if (!a)
            continue;
        // Two animations of one title would be two methods of one name in generated code.
        const QString title = ZVAnimation::uniqueTitle(a->title(), taken);
        if (title != a->title())
            a->setTitle(title);
        // Read back from the animation instead of pushing the local title, since setTitle stores a
        // cleaned form.
        taken.push_back(a->title());
    }
    // Null entries go before the list is stored, because loops such as the one in animationTitled
    // dereference its elements without a test.
    animations.erase(std::remove(animations.begin(), animations.end(), nullptr), animations.end());
    auto announcement = announceChange(QStringLiteral("animations"));
    animations_ = std::move(animations);
    // Selected indexes past the new end are dropped. The member is assigned directly, so
    // selectionDidChange does not run and no selection notification is posted from here.
    std::set<std::size_t> kept;
    for (std::size_t i : selectionIndexes_)
        if (i < animations_.size())
            kept.insert(i);
    selectionIndexes_ = kept;
}

std::shared_ptr<ZVAnimation> ZVAnimationListController::currentAnimation() const {
    // The set is ordered, so with several rows selected the lowest one is the current animation.
    // An index past the end gives null, not an invalid access.
    if (selectionIndexes_.empty() || *selectionIndexes_.begin() >= animations_.size())
        return nullptr;
    return animations_[*selectionIndexes_.begin()];
}

std::optional<std::size_t> ZVAnimationListController::selectedAnimationIndex() const {
    if (selectionIndexes_.empty())
        return std::nullopt;
    return *selectionIndexes_.begin();
}

void ZVAnimationListController::setSelectedAnimationIndex(std::size_t index) {
    if (index >= animations_.size())
        return;
    // Selecting the selected animation again still refreshes the canvas.
    if (selectionIndexes_ == std::set<std::size_t>{index})
        setSelectionIndexes({});
    // After the clearing above the new set differs from the stored one, so setSelectionIndexes
    // does not return early. The empty step itself reaches selectionDidChange, finds no current
    // animation and does no layer work.
    setSelectionIndexes({index});
}

void ZVAnimationListController::setSelectionIndexes(const std::set<std::size_t>& indexes) {
    if (indexes == selectionIndexes_)
        return;
    {
        // The inner scope closes the announcement before selectionDidChange starts, so the layer
        // work is not done in the middle of an announced change.
        auto announcement = announceChange(QStringLiteral("selectionIndexes"));
        selectionIndexes_ = indexes;
    }
    selectionDidChange();
}

void ZVAnimationListController::selectionDidChange() {
    // With no current animation nothing is posted and the layers stay as they are. Removing the
    // last animation therefore posts its own notification with a null object.
    std::shared_ptr<ZVAnimation> a = currentAnimation();
    if (!a)
        return;
    a->reorderTimelines();
    ns::Dictionary info;
    if (auto canvas = std::dynamic_pointer_cast<ns::Object>(pathView()))
        info[QStringLiteral("pathView")] = ns::Value(canvas);
    ns::NotificationCenter::defaultCenter().postNotification({kZVKeyAnimationSelectedNotification, ns::Value(a), info});
    // What the previous selection left on the root layers is reset before playAndPause adds the
    // animations of the new one. In the opposite order the reset would undo the work of
    // playAndPause.
    for (const auto& root : rootLayers())
        ZVLayerPlayback::resetAnimationAndTimeOffset(*root);
    playAndPause();
    hideThenShowHandles();
}

std::shared_ptr<ZVAnimation> ZVAnimationListController::handleAddNewAnimation() {
    // "Untitled" and the number of animations plus one; a title the list already has (after a
    // deletion) takes the next free number instead.
    std::size_t n = animations_.size() + 1;
    // With Untitled1 and Untitled3 in the list, n starts at 3, finds that title taken and ends at
    // 4.
    while (animationTitled(QStringLiteral("Untitled") + QString::number(n)))
        ++n;
    const QString title = QStringLiteral("Untitled") + QString::number(n);
    std::shared_ptr<ZVAnimation> a = ZVAnimation::animationTitled(title);
    // Done before the insertion, so whoever hears of the new animation finds its delegate and undo
    // manager in place.
    setupInitialAnimationSettings(a);
    insertAnimation(a, animations_.size());
    return a;
}

void ZVAnimationListController::insertAnimation(const std::shared_ptr<ZVAnimation>& animation, std::size_t index) {
    // Null and an animation already in the list are ignored, so an entry cannot be inserted twice
    // and no undo step is made for a call that changed nothing.
    if (!animation || indexOf(animation))
        return;
    // An index past the end appends. This matters for an undone removal, whose stored index may
    // exceed the size the list has by then.
    index = std::min(index, animations_.size());
    {
        auto announcement = announceChange(QStringLiteral("animations"));
        animations_.insert(animations_.begin() + std::ptrdiff_t(index), animation);
    }
    // During an undo, removeAnimation registers the matching insertion, which becomes the redo.
    // The captured pointer keeps the animation alive while it is out of the list.
    if (auto um = undoManager())
        um->registerUndo(self(), [animation](ZVAnimationListController& c) { c.removeAnimation(animation); });
    // The array controller selects what is inserted.
    setSelectionIndexes({index});
}

void ZVAnimationListController::removeAnimation(const std::shared_ptr<ZVAnimation>& given) {
    // The caller may pass the list's own element: hold the animation before erasing it.
    const std::shared_ptr<ZVAnimation> animation = given;
    const std::optional<std::size_t> index = indexOf(animation);
    if (!animation || !index)
        return;
    // Read before the erase, while the index still refers to the old rows. With row 3 selected,
    // removing row 1 moves the selected animation to row 2, so the code below selects 3 − 1 and
    // the current animation stays the same.
    const std::optional<std::size_t> selected = selectedAnimationIndex();
    {
        auto announcement = announceChange(QStringLiteral("animations"));
        animations_.erase(animations_.begin() + std::ptrdiff_t(*index));
    }
    if (auto um = undoManager())
        um->registerUndo(self(), [animation, i = *index](ZVAnimationListController& c) { c.insertAnimation(animation, i); });
    // With an empty list selectionDidChange would return without posting, so the loss of the
    // selection is announced here. The set is cleared first, so observers of the notification find
    // no current animation.
    if (animations_.empty()) {
        if (!selectionIndexes_.empty()) {
            auto announcement = announceChange(QStringLiteral("selectionIndexes"));
            selectionIndexes_.clear();
        }
        ns::NotificationCenter::defaultCenter().postNotification({kZVKeyAnimationSelectedNotification, ns::Value(), {}});
        return;
    }
    // The array controller keeps a selection: the row that took the removed one's place.
    if (selected && *selected == *index)
        setSelectionIndexes({std::min(*index, animations_.size() - 1)});
    else if (selected && *selected > *index)
        setSelectionIndexes({*selected - 1});
}

// With nothing selected currentAnimation gives null, which removeAnimation ignores.
void ZVAnimationListController::keyDown(int keyCode) {
    if (keyCode == kDeleteKey || keyCode == kForwardDeleteKey)
        removeAnimation(currentAnimation());
}

namespace {

// The copy of the animation at `row`, its timelines on their layers, titled with `suffix` and
// appended to the list; `reversed` mirrors its timelines first.
std::shared_ptr<ZVAnimation> appendCopyOfRow(ZVAnimationListController& list, std::size_t row, const QString& suffix,
                                             bool reversed) {
    if (row >= list.animations().size())
        return nullptr;
    std::shared_ptr<ZVAnimation> source = list.animations()[row];
    auto copy = std::static_pointer_cast<ZVAnimation>(source->copy());
    auto canvas = std::dynamic_pointer_cast<ZVKeyframeCanvas>(list.pathView());
    // The copy knows its layers by identifier and has no owners yet. They are attached before any
    // reversal, because totalDurationFromTimelines asks the owner whether the layer is an effect
    // layer and how many children it has.
    for (const auto& t : copy->timelines())
        t->setupOwnerUsingUniqueIdFromPathView(canvas);
    if (reversed)
        copy->setTimelines(list.reverseAnimationFromTimelines(copy->timelines()));
    // Named while the copy still has no undo manager, so the naming makes no undo step of its own;
    // the insertion below registers the one that removes the copy. With Walk and WalkCopy in the
    // list, the next copy becomes WalkCopy2.
    copy->setTitle(list.uniqueTitle(source->title() + suffix));
    // The copy is edited with undo like every other animation of the list.
    list.setupInitialAnimationSettings(copy);
    list.insertAnimation(copy, list.animations().size());
    return copy;
}

} // namespace

std::shared_ptr<ZVAnimation> ZVAnimationListController::duplicate(std::size_t row) {
    return appendCopyOfRow(*this, row, QStringLiteral("Copy"), false);
}

std::shared_ptr<ZVAnimation> ZVAnimationListController::duplicateAndReverse(std::size_t row) {
    return appendCopyOfRow(*this, row, QStringLiteral("Reverse"), true);
}

// Changes the attributes in place and hands the same timelines back, so a caller that wants to
// keep the originals must pass copies, as duplicateAndReverse does.
ZVAnimationListController::TimelineList ZVAnimationListController::reverseAnimationFromTimelines(const TimelineList& timelines) {
    std::shared_ptr<ns::UndoManager> um = undoManager();
    // Registration stays off while the setters below run. The matching enable stands at the end,
    // so a return added in between would leave undo switched off for the whole document.
    if (um)
        um->disableUndoRegistration();
    double start = 0;
    // The span is measured before any attribute is touched, so all timelines are mirrored within
    // the same limits. Without a first attribute anywhere the limits are infinite, but then the
    // loop changes nothing.
    const double total = totalDurationFromTimelines(timelines, &start);
    const double end = start + total;
    for (const auto& timeline : timelines) {
        std::shared_ptr<ZVKeyFrameAttribute> k = timeline->firstKeyframeAttribute();
        if (!k)
            continue;
        ns::Array values = k->values();
        std::reverse(values.begin(), values.end());
        k->setValues(values);
        if (k->animationType() == ZVKeyframeAnimationTypeBasic) {
            // Both ends are read before either is written; otherwise the first setter would
            // replace the value the second one needs.
            const ns::Value from = k->fromValue();
            const ns::Value to = k->toValue();
            k->setFromValue(to);
            k->setToValue(from);
            k->setEnabledValues(ns::Array{ns::Value(true), ns::Value(true), ns::Value(false)});
        }
        // Keytimes are fractions of the attribute's length. {0, 0.2, 1} becomes {1, 0.8, 0} and,
        // once reversed, {0, 0.8, 1}: ascending again and in step with the reversed values.
        std::vector<double> keytimes = k->keytimes();
        for (double& f : keytimes)
            f = 1.0 - f;
        std::reverse(keytimes.begin(), keytimes.end());
        k->setKeytimes(keytimes);
        // Each segment plays backwards: its timing goes with it and its curve is mirrored.
        std::vector<std::int32_t> codes = k->keyframeTimingFunctions();
        std::reverse(codes.begin(), codes.end());
        for (auto& c : codes)
            c = mirroredCode(c);
        k->setKeyframeTimingFunctions(codes);
        std::vector<ca::TimingFunctionRef> curves = k->keyframeRealTimingFunctions();
        std::reverse(curves.begin(), curves.end());
        for (auto& f : curves)
            f = mirrored(f);
        k->setKeyframeRealTimingFunctions(curves);
        k->setTimingFunction(mirroredCode(k->timingFunction()));
        if (k->positionType() == 1)
            k->setReversePath(!k->reversePath());

        // The old length and end are taken before the new times are written, because the end is
        // computed from fromTime.
        const double d = k->duration();
        const double e = zvMaxDurationFromAttribute(*k);
        // The gap after the attribute becomes the gap before it. In a span from 1 s to 5 s, an
        // attribute that ran from 1 s to 3 s now starts at 5 − 3 + 1 = 3 s and ends at 5 s.
        // Repeats count in the end used here, while setToTime gets the length of one pass.
        const double from = end - e + start;
        k->setFromTime(from);
        k->setToTime(from + d);
        k->updateKeytimeValues();
    }
    if (um)
        um->enableUndoRegistration();
    return timelines;
}

std::shared_ptr<ZVAnimation> ZVAnimationListController::animationTitled(const QString& title) const {
    for (const auto& a : animations_)
        if (a->title() == title)
            return a;
    return nullptr;
}

QString ZVAnimationListController::uniqueTitle(const QString& title) const {
    std::vector<QString> taken;
    for (const auto& a : animations_)
        taken.push_back(a->title());
    return ZVAnimation::uniqueTitle(title, taken);
}

void ZVAnimationListController::setPathView(const std::shared_ptr<PMPathViewInterface>& canvas) {
    // The layers and the undo manager are both reached through the canvas, so a new canvas means
    // that the animations have to be bound again.
    pathView_ = canvas;
    resetupAnimations();
}

void ZVAnimationListController::resetupAnimations() {
    auto canvas = std::dynamic_pointer_cast<ZVKeyframeCanvas>(pathView());
    for (const auto& a : animations_) {
        for (const auto& t : a->timelines())
            if (!t->ownerPathGroup())
                t->setupOwnerUsingUniqueIdFromPathView(canvas);
        // Repair comes after the owners were looked up, because it drops timelines that still have
        // none. Without a canvas no owner could have been found, and running it would throw away
        // timelines that a later canvas can attach.
        if (canvas)
            repairTimelines(*a);
        setupInitialAnimationSettings(a);
        a->reorderTimelines();
    }
}

std::vector<QString> ZVAnimationListController::repairTimelines(ZVAnimation& animation) {
    std::vector<QString> notes;
    TimelineList kept;
    // The layer's address together with the keypath forms the key, so the first timeline in list
    // order is kept and later ones for the same property are dropped.
    std::set<std::pair<const ZVPathGroup*, QString>> seen;
    for (const auto& t : animation.timelines()) {
        std::shared_ptr<ZVPathGroup> owner = t->ownerPathGroup();
        std::shared_ptr<ZVKeyFrameAttribute> first = t->firstKeyframeAttribute();
        if (!owner) {
            notes.push_back(QStringLiteral("animation \"%1\": the \"%2\" timeline names a layer that does not exist (%3); dropped")
                                .arg(animation.title(), t->keypath(), t->ownerUniqueId()));
            continue;
        }
        if (!first) {
            notes.push_back(QStringLiteral("animation \"%1\": the \"%2\" timeline has no keyframes; dropped")
                                .arg(animation.title(), t->keypath()));
            continue;
        }
        if (!seen.insert({owner.get(), t->keypath()}).second) {
            notes.push_back(QStringLiteral("animation \"%1\": a second \"%2\" timeline of layer %3; dropped")
                                .arg(animation.title(), t->keypath(), owner->uniqueIdentifier()));
            continue;
        }
        // Times that cannot be played: a start before 0 or not a number, an end not at least
        // 0.1 s after the start. The attribute keeps its keytimes as fractions.
        const double from = first->fromTime();
        const double to = first->toTime();
        // The finite tests are needed besides the comparisons: a comparison with NaN is false, so
        // a NaN start or end would otherwise count as valid.
        if (!std::isfinite(from) || from < 0 || !std::isfinite(to) || to - from < 0.1) {
            // Start and length are judged separately, so whatever is usable survives: −1 s to 1 s
            // keeps its length of 2 s and becomes 0 s to 2 s, while 2 s to 2.05 s keeps its start
            // and becomes 2 s to 3 s.
            const double start = std::isfinite(from) && from > 0 ? from : 0.0;
            const double length = std::isfinite(to) && std::isfinite(from) && to - from >= 0.1 ? to - from : 1.0;
            first->setFromTime(start);
            first->setToTime(start + length);
            first->updateKeytimeValues();
            notes.push_back(QStringLiteral("animation \"%1\": the \"%2\" timeline of layer %3 ran from %4 s to %5 s; now %6 s to %7 s")
                                .arg(animation.title(), t->keypath(), owner->uniqueIdentifier())
                                .arg(from)
                                .arg(to)
                                .arg(start)
                                .arg(start + length));
        }
        kept.push_back(t);
    }
    // Repaired timelines stay in the list, so equal sizes mean that nothing was dropped and the
    // list can be left alone.
    if (kept.size() != animation.timelines().size())
        animation.setTimelines(kept);
    for (const QString& note : notes)
        spdlog::warn("{}", note.toStdString());
    return notes;
}

void ZVAnimationListController::setupInitialAnimationSettings(const std::shared_ptr<ZVAnimation>& animation) {
    if (!animation)
        return;
    // The animation holds the delegate and the undo manager weakly, and the undo manager depends
    // on the canvas. Both are therefore set again when a canvas arrives, and for animations that
    // come from a copy, a migration or a paste.
    animation->setDelegate(std::static_pointer_cast<ZVAnimationDelegate>(self()));
    animation->setUndoManager(undoManager());
}

// ================= Timelines =================

void ZVAnimationListController::addKeyFrameToSelectedAnimation(double fromTime, double toTime, const QString& key,
                                                               const ns::Value& fromValue, const ns::Value& toValue,
                                                               const std::shared_ptr<ZVPathGroup>& owner) {
    std::shared_ptr<ZVAnimation> a = currentAnimation();
    // An empty list gets a new animation to hold the timeline. When there are animations but none
    // is selected, the call does nothing.
    if (!a) {
        if (!animations_.empty())
            return;
        a = handleAddNewAnimation();
    }
    // A layer has one timeline per keypath in an animation. An existing one is only taken back
    // from its marked state; the times and values passed in are not applied to it.
    if (std::shared_ptr<ZVKeyPathTimeline> existing = a->timelineForKeypath(key, owner)) {
        existing->setWillBeDestroyed(false);
        return;
    }
    // Registration is off while the timeline is built and filled, so the addition becomes the
    // single undo action registered after it. A new animation created above has already registered
    // its own removal.
    std::shared_ptr<ns::UndoManager> um = undoManager();
    if (um)
        um->disableUndoRegistration();
    std::shared_ptr<ZVKeyPathTimeline> timeline = ZVKeyPathTimeline::timelineWithKeypath(key, owner);
    timeline->addKeyframefromTime(fromTime, toTime, fromValue, toValue);
    if (std::shared_ptr<ZVKeyFrameAttribute> first = timeline->firstKeyframeAttribute())
        first->setSelectedKeytimeIndex(0);
    a->addTimeline(timeline);
    if (um) {
        um->enableUndoRegistration();
        um->registerUndo(self(), [timeline, a](ZVAnimationListController& c) { c.removeTimeline(timeline, a); });
    }
    a->reorderTimelines();
}

void ZVAnimationListController::insertTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline, std::size_t index,
                                               const std::shared_ptr<ZVAnimation>& animation) {
    if (!animation || !timeline)
        return;
    timeline->setWillBeDestroyed(false);
    // ZVAnimation ignores an index past the end, so it is limited here. The index still counts
    // after the reorder below, which keeps the order of one layer's timelines: an undone removal
    // comes back to its place among them.
    animation->insertTimeline(timeline, std::min(index, animation->timelines().size()));
    if (auto um = undoManager())
        um->registerUndo(self(), [timeline, animation](ZVAnimationListController& c) { c.removeTimeline(timeline, animation); });
    animation->reorderTimelines();
    postTimelineNotification(kZVTimelineAddedNotification, ns::Value(timeline));
}

void ZVAnimationListController::removeTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline,
                                               const std::shared_ptr<ZVAnimation>& animation) {
    if (!animation || !timeline)
        return;
    const auto& list = animation->timelines();
    auto it = std::find(list.begin(), list.end(), timeline);
    if (it == list.end())
        return;
    // Taken before the deletion, since the undo action needs the old position and the iterator is
    // not valid afterwards.
    const std::size_t index = std::size_t(it - list.begin());
    // Marked while it is still in the animation, so observers of the flag can let go of the
    // timeline before it leaves. insertTimeline clears the mark when the removal is undone.
    timeline->setWillBeDestroyed(true);
    animation->deleteTimeline(timeline);
    if (auto um = undoManager())
        um->registerUndo(self(), [timeline, index, animation](ZVAnimationListController& c) {
            c.insertTimeline(timeline, index, animation);
        });
    postTimelineNotification(kZVTimelineRemovedNotification, ns::Value(timeline));
    if (std::shared_ptr<ZVPathGroup> owner = timeline->ownerPathGroup()) {
        // Animations already on the live layer would go on showing the removed timeline, so they
        // are all taken off; the call after this puts the layer at the current time again. A layer
        // that has no live counterpart yet skips the first step.
        if (std::shared_ptr<ca::Layer> live = owner->existingLayer())
            live->removeAllAnimations();
        ZVLayerPlayback::setLayerAnimationTimeOffsetUsingCurrentTime(*owner);
    }
}

void ZVAnimationListController::addTimelines(const TimelineList& timelines, const std::shared_ptr<ZVAnimation>& animation) {
    if (!animation)
        return;
    for (const auto& t : timelines) {
        // An undone removal comes through here with timelines that removeTimelines marked, so the
        // mark is cleared before they are added.
        t->setWillBeDestroyed(false);
        animation->addTimeline(t);
    }
    reorderTimelinesThenPostAddTimelinesNotificationForTimelines(timelines);
    if (auto um = undoManager())
        um->registerUndo(self(), [timelines, animation](ZVAnimationListController& c) { c.removeTimelines(timelines, animation); });
}

void ZVAnimationListController::removeTimelines(const TimelineList& timelines, const std::shared_ptr<ZVAnimation>& animation) {
    if (!animation)
        return;
    // Unlike removeTimeline, this posts no removal notification and leaves the live layers alone.
    // Observers learn of the removal through the mark set on the timelines.
    animation->removeTimelines(timelines);
    if (auto um = undoManager())
        um->registerUndo(self(), [timelines, animation](ZVAnimationListController& c) { c.addTimelines(timelines, animation); });
}

void ZVAnimationListController::removeKeypathTimelineForKey(const QString& keypath, const std::shared_ptr<ZVPathGroup>& layer,
                                                            const std::shared_ptr<ZVAnimation>& animation) {
    auto removeFrom = [&](const std::shared_ptr<ZVAnimation>& a) {
        if (std::shared_ptr<ZVKeyPathTimeline> t = a->timelineForKeypath(keypath, layer))
            removeTimelines({t}, a);
    };
    // With an animation given, just that one is searched; null means the whole list, and each
    // animation that has the timeline then registers its own undo action.
    if (animation) {
        removeFrom(animation);
        return;
    }
    // Loops over a copy of the list, so a change to animations_ set off by a removal cannot
    // invalidate the iteration.
    for (const auto& a : std::vector<std::shared_ptr<ZVAnimation>>(animations_))
        removeFrom(a);
}

void ZVAnimationListController::handlePathGroupRemoved(const std::shared_ptr<ZVPathGroup>& layer) {
    if (!layer)
        return;
    for (const auto& a : std::vector<std::shared_ptr<ZVAnimation>>(animations_)) {
        // The layer's own timelines and those of its children are gathered first and removed
        // together, which gives one undo action per animation and not one per timeline.
        TimelineList children;
        TimelineList own = a->timelinesFromOwner(layer, &children);
        own.insert(own.end(), children.begin(), children.end());
        if (!own.empty())
            removeTimelines(own, a);
    }
}

void ZVAnimationListController::reorderTimelinesThenPostAddTimelinesNotificationForTimelines(const TimelineList& timelines) {
    ns::RunLoop& loop = zvRunLoop();
    // A retry still waiting is replaced by this call, so at most one is pending at a time.
    loop.cancelPreviousPerformRequests(this, kReorderSelector, ns::Value());
    std::shared_ptr<ZVAnimation> a = currentAnimation();
    // While the current animation cannot be sorted yet, the same call is queued again 1 ms later.
    // The counter goes back to 0 once sorting is possible or the tries have run out, so the next
    // addition starts with a full allowance.
    if (a && !a->canReorderTimelines() && reorderRetries_ < kMaxReorderRetries) {
        ++reorderRetries_;
        std::weak_ptr<ZVAnimationListController> weak = self();
        loop.perform(this, kReorderSelector, ns::Value(), 0.001, [weak, timelines] {
            if (auto c = weak.lock())
                c->reorderTimelinesThenPostAddTimelinesNotificationForTimelines(timelines);
        });
    } else {
        reorderRetries_ = 0;
    }
    if (a)
        a->reorderTimelines();
    // Reached on each attempt, including those that queued a retry, so observers must accept
    // hearing of the same timelines more than once.
    postTimelineNotification(kZVTimelinesAddedNotification, listValue(timelines));
}

void ZVAnimationListController::updateFilterKeypathForPathGroup(const std::shared_ptr<ZVPathGroup>& layer) {
    if (layer)
        updateFilterKeypathForPathGroup(*layer);
}

void ZVAnimationListController::updateFilterKeypathForPathGroup(ZVPathGroup& layer) {
    // Only this layer's filter timelines follow its filter; a layer without a filter keeps its
    // timelines but they no longer play.
    const QString keypath = layer.filterValueKeypath();
    // Goes through the whole list and not just the current animation, so a filter change does not
    // leave old keypaths in animations that are not selected.
    for (const auto& a : animations_)
        for (const auto& t : a->timelines()) {
            std::shared_ptr<ZVKeyFrameAttribute> first = t->firstKeyframeAttribute();
            if (t->ownerPathGroup().get() != &layer || !first || !first->isFilterAttribute())
                continue;
            if (keypath.isEmpty()) {
                t->setTimelineCannotBeUsed(true);
                continue;
            }
            // While the layer had no filter the timeline kept its last keypath. A new filter makes
            // it playable again and replaces that keypath.
            t->setTimelineCannotBeUsed(false);
            t->setKeypath(keypath);
        }
}

void ZVAnimationListController::convertTimelineKeypaths(ZVPathGroup& layer,
                                                        const std::vector<std::pair<QString, QString>>& renames,
                                                        const std::function<bool(const QString&)>& keep) {
    // shared_from_this throws for an object without an owning shared_ptr, so the layer passed in
    // must be held by one.
    const auto owner = std::static_pointer_cast<ZVPathGroup>(std::const_pointer_cast<ns::Object>(layer.shared_from_this()));
    for (const auto& a : std::vector<std::shared_ptr<ZVAnimation>>(animations_)) {
        TimelineList dropped;
        for (const auto& t : a->timelinesFromOwner(owner)) {
            // The first matching pair wins and ends the search, so renames do not chain: with a to
            // b and b to c, a timeline named a ends as b.
            for (const auto& [from, to] : renames)
                if (t->keypath() == from) {
                    t->setKeypath(to);
                    break;
                }
            // The question is asked about the keypath after the rename. Without a keep function
            // nothing is dropped; otherwise the rejects are collected and removed after the loop
            // in one undo action per animation.
            if (keep && !keep(t->keypath()))
                dropped.push_back(t);
        }
        if (!dropped.empty())
            removeTimelines(dropped, a);
    }
}

void ZVAnimationListController::setTimelineCannotBeUsed(ZVPathGroup& layer, const QString& keyPath, bool cannot) {
    // Affects the current animation alone and stops at the first match; without a current
    // animation or such a timeline nothing changes.
    for (const auto& t : timelinesForCurrentAnimationAndPathGroup(layer))
        if (t->keypath() == keyPath) {
            t->setTimelineCannotBeUsed(cannot);
            return;
        }
}

// ================= Timelines from outside the list =================

std::shared_ptr<ZVAnimation> ZVAnimationListController::setupAnimationsFromDocVersion2PathView(
    const std::shared_ptr<PMPathViewInterface>& canvas) {
    // A null canvas stands for the controller's own. Any other canvas is refused, because the root
    // layers below are read from the controller's canvas.
    if (canvas && canvas != pathView())
        return nullptr;
    const std::vector<std::shared_ptr<ZVPathGroup>> roots = rootLayers();
    if (roots.empty())
        return nullptr;
    std::shared_ptr<ZVAnimation> old = zvimport::migrateVersion2(
        roots,
        [](ZVPathGroup& layer) {
            TimelineList own;
            // Entries that are not keypath timelines fail the cast and are passed over.
            for (const auto& object : layer.oldKeypathTimelines())
                if (auto t = std::dynamic_pointer_cast<ZVKeyPathTimeline>(object))
                    own.push_back(t);
            return own;
        },
        [](ZVPathGroup& layer) { return ZVLayerTimelines::groupKeyframeAttributeIfMade(layer); });
    if (!old)
        return nullptr;
    old->setTitle(uniqueTitle(old->title()));
    setupInitialAnimationSettings(old);
    {
        // Appended directly instead of through insertAnimation, so the migration adds no undo step
        // and does not move the selection.
        auto announcement = announceChange(QStringLiteral("animations"));
        animations_.push_back(old);
    }
    return old;
}

ZVAnimationListController::TimelineList ZVAnimationListController::setupAnimationsUsingPrevUniqueIdentifierOfPathGroups(
    const std::vector<std::shared_ptr<ZVPathGroup>>& layers) {
    if (layers.empty() || !layers.front())
        return {};
    // The first layer names the source canvas for the whole paste, so the layers handed in must
    // all have been copied from one canvas.
    const QString sourceId = layers.front()->copiedPathViewUniqueId();
    std::shared_ptr<PMPathViewInterface> canvas = pathView();
    std::shared_ptr<PMPathViewInterface> source;
    // The controller's own canvas is tried before the others, so a paste within one document needs
    // no search.
    if (canvas && canvas->uniqueId() == sourceId) {
        source = canvas;
    } else {
        for (const auto& view : PMGlobalHelper::sharedInstance().allPathviews().allObjects())
            if (view && view->uniqueId() == sourceId) {
                source = view;
                break;
            }
    }
    // When no open canvas has the identifier, or it has no list of this type, the layers arrive
    // without timelines and the empty result says so.
    auto sourceList = source ? std::dynamic_pointer_cast<ZVAnimationListController>(source->animationListController()) : nullptr;
    if (!sourceList)
        return {};
    zvimport::PasteSource from;
    from.animations = sourceList->animations();
    std::shared_ptr<ZVKeyframeCanvas> sourceCanvas = std::dynamic_pointer_cast<ZVKeyframeCanvas>(source);
    from.layerWithUniqueId = [sourceCanvas](const QString& id) {
        return sourceCanvas ? sourceCanvas->pathGroupWithUniqueId(id) : nullptr;
    };
    from.sameDocument = source == canvas;
    // A missing animation is made on first use and put in the list at once, so the next request
    // for the same title finds it and does not make a second one. The selection stays where it
    // was.
    from.targetAnimationTitled = [this](const QString& title) {
        if (std::shared_ptr<ZVAnimation> found = animationTitled(title))
            return found;
        // Made like a new animation of the list, so that its edits are undoable.
        std::shared_ptr<ZVAnimation> made = ZVAnimation::animationTitled(title);
        setupInitialAnimationSettings(made);
        auto announcement = announceChange(QStringLiteral("animations"));
        animations_.push_back(made);
        return made;
    };
    return zvimport::copyTimelinesOfPastedLayers(layers, from);
}

ZVAnimationListController::TimelineList ZVAnimationListController::handleSetupAnimationsFromPastedTimelines(
    const TimelineList& timelines, const std::shared_ptr<ZVPathGroup>& focused) {
    std::shared_ptr<ZVAnimation> current = currentAnimation();
    // Unlike addKeyFrameToSelectedAnimation, this makes a new animation whenever none is selected,
    // even if the list has others.
    if (!current)
        current = handleAddNewAnimation();
    return zvimport::pasteTimelines(
        timelines, *current, std::dynamic_pointer_cast<ZVKeyframeCanvas>(pathView()), focused,
        [](const ZVPathGroup& layer, const QString& keypath) { return layer.layerAnimatableProperties().contains(keypath); },
        [this, current](const std::shared_ptr<ZVKeyPathTimeline>& copy) {
            // Each pasted copy registers its own removal. The target animation is captured with
            // it, so the undo reaches the right one even when another has been selected since.
            if (auto um = undoManager())
                um->registerUndo(self(), [copy, current](ZVAnimationListController& c) { c.removeTimeline(copy, current); });
            postTimelineNotification(kZVTimelineAddedNotification, ns::Value(copy));
        });
}

// ================= Queries =================

ZVAnimationListController::TimelineList ZVAnimationListController::timelinesForCurrentAnimationAndPathGroup(
    const ZVPathGroup& layer) const {
    return ZVLayerPlayback::timelinesFromZVAnimation(layer, currentAnimation().get());
}

std::vector<std::shared_ptr<ZVKeyFrameAttribute>> ZVAnimationListController::keyframesForCurrentAnimationAndPathGroup(
    const ZVPathGroup& layer) const {
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> out;
    for (const auto& t : timelinesForCurrentAnimationAndPathGroup(layer))
        if (std::shared_ptr<ZVKeyFrameAttribute> a = t->firstKeyframeAttribute())
            out.push_back(a);
    return out;
}

std::vector<std::shared_ptr<ZVKeyFrameAttribute>> ZVAnimationListController::recursiveKeyframes() const {
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> out;
    // Covers all animations of the list, selected or not, whereas
    // keyframesForCurrentAnimationAndPathGroup is limited to the current one.
    for (const auto& a : animations_)
        for (const auto& t : a->timelines())
            if (std::shared_ptr<ZVKeyFrameAttribute> first = t->firstKeyframeAttribute())
                out.push_back(first);
    return out;
}

std::vector<std::shared_ptr<ZVPathGroup>> ZVAnimationListController::currentTimelineOwners() const {
    std::shared_ptr<ZVAnimation> a = currentAnimation();
    return a ? a->timelineOwners() : std::vector<std::shared_ptr<ZVPathGroup>>{};
}

// ================= The clock =================

void ZVAnimationListController::setPlayingAnimation(bool playing) {
    if (playing == playingAnimation_)
        return;
    if (playing)
        startPlaying();
    else
        stopPlaying();
}

// Starts the owners of the current animation's timelines at t and returns the longest playing time
// among them, in animation seconds before the speed is applied. It stays 0 when no layer has
// anything left to play.
double ZVAnimationListController::playOwnersFrom(double t) {
    double longest = 0;
    std::shared_ptr<ZVAnimation> a = currentAnimation();
    for (const auto& owner : currentTimelineOwners())
        longest = std::max(longest, ZVLayerPlayback::playAnimationUsingZVAnimation(*owner, a, t));
    return longest;
}

void ZVAnimationListController::startPlaying() {
    {
        auto announcement = announceChange(QStringLiteral("playingAnimation"));
        playingAnimation_ = true;
    }
    setNeedsUpdateTotalDuration();
    setCanShowHandles(false);
    const double longest = playOwnersFrom(currentTime_);
    // These three values describe the run: how long it lasts, where on the time line it began and
    // when that was on the media clock. presentationCurrentTime and the end-of-run call compute
    // from them.
    lastAnimationDurationBeforeCompleted_ = longest;
    runBeginTime_ = currentTime_;
    startPlayAnimationDate_ = now();
    ns::RunLoop& loop = zvRunLoop();
    std::weak_ptr<ZVAnimationListController> weak = self();
    // Nothing is left to play from the current time, for example with the playhead at the end. The
    // run then starts over from 0 on a later turn of the run loop, whether or not automatic replay
    // is on.
    if (longest == 0) {
        loop.perform(this, kRestartSelector, ns::Value(), 0, [weak] {
            if (auto c = weak.lock())
                c->restartPlayAnimation();
        });
    } else if (replayAnimationAutomatically_) {
        // The length is in animation seconds and the delay in real ones, so the length alone is
        // divided by the speed: 4 s at double speed with a pause of 0.2 s replays after 4 / 2 +
        // 0.2 = 2.2 s.
        loop.perform(this, kRestartSelector, ns::Value(), longest / animationSpeed_ + delayBeforeAnimationRepeat_, [weak] {
            if (auto c = weak.lock())
                c->restartPlayAnimation();
        });
    } else {
        loop.perform(this, kEndOfRunSelector, ns::Value(), longest / animationSpeed_ + delayBeforeAnimationRepeat_, [weak] {
            if (auto c = weak.lock())
                c->updateCurrentTimeBasedOnDurationBeforeCompleted();
        });
    }
    startFrameTick();
}

void ZVAnimationListController::stopPlaying() {
    // The time the run reached, taken before anyone hears of the stop: the timeline stops its
    // playhead there and hands that time back as a scrub, which must not be counted again
    // (the playhead would stand where the run stopped while the scene was shown, after the
    // next edit or a revert, as far again past it).
    currentTime_ = currentTime_ + (now() - startPlayAnimationDate_) * animationSpeed_;
    {
        auto announcement = announceChange(QStringLiteral("playingAnimation"));
        playingAnimation_ = false;
    }
    ns::RunLoop& loop = zvRunLoop();
    // Either call may be pending, depending on how the run was started. One left behind would fire
    // during a later run and restart or end it at the wrong moment.
    loop.cancelPreviousPerformRequests(this, kRestartSelector, ns::Value());
    loop.cancelPreviousPerformRequests(this, kEndOfRunSelector, ns::Value());
    stopFrameTick();
    setCanShowHandles(true);
    // Pausing freezes each live layer where the run stopped, with its animations still on it.
    for (const auto& owner : currentTimelineOwners())
        if (std::shared_ptr<ca::Layer> live = owner->existingLayer())
            pauseLayer(*live);
}

void ZVAnimationListController::restartPlayAnimation() {
    if (!playingAnimation_)
        return;
    setCanShowHandles(false);
    currentTime_ = 0;
    const double longest = playOwnersFrom(0);
    lastAnimationDurationBeforeCompleted_ = longest;
    runBeginTime_ = 0;
    ns::RunLoop& loop = zvRunLoop();
    std::weak_ptr<ZVAnimationListController> weak = self();
    // The replay flag is read again on each pass, and the call for the next pass or for the end of
    // the run is queued accordingly.
    if (replayAnimationAutomatically_) {
        loop.cancelPreviousPerformRequests(this, kRestartSelector, ns::Value());
        loop.perform(this, kRestartSelector, ns::Value(), longest / animationSpeed_ + delayBeforeAnimationRepeat_, [weak] {
            if (auto c = weak.lock())
                c->restartPlayAnimation();
        });
    } else {
        loop.cancelPreviousPerformRequests(this, kEndOfRunSelector, ns::Value());
        loop.perform(this, kEndOfRunSelector, ns::Value(), longest / animationSpeed_, [weak] {
            if (auto c = weak.lock())
                c->updateCurrentTimeBasedOnDurationBeforeCompleted();
        });
    }
    ns::NotificationCenter::defaultCenter().postNotification({kZVAnimationReplayedNotification, ns::Value(self()), {}});
    {
        // Announced on each replay, although the value is already true after the first one: the
        // announcement is the signal here, not a change of value.
        auto announcement = announceChange(QStringLiteral("animationReplayed"));
        animationReplayed_ = true;
    }
    // Time and date are set after the observers have run, so the time they took is not counted as
    // played.
    currentTime_ = 0;
    startPlayAnimationDate_ = now();
}

// Ends a run that does not replay: setCurrentTime stops the playback before it stores the time
// given.
void ZVAnimationListController::updateCurrentTimeBasedOnDurationBeforeCompleted() {
    // The end of the run: where it began plus its longest animation (the time brought up to
    // date while it played is already past that beginning).
    setCurrentTime(runBeginTime_ + lastAnimationDurationBeforeCompleted_);
}

void ZVAnimationListController::setCurrentTime(double t) {
    // NaN and infinity are refused before anything else, so a bad value does not even stop a
    // running preview.
    if (!std::isfinite(t))
        return;
    // Needed besides the stop below, which returns early when nothing is playing and would then
    // cancel nothing.
    zvRunLoop().cancelPreviousPerformRequests(this, kRestartSelector, ns::Value());
    // Playback has to stop before t is stored: stopPlaying writes the time the run reached into
    // currentTime_ and would overwrite t if it came later.
    setPlayingAnimation(false);
    {
        auto announcement = announceChange(QStringLiteral("currentTime"));
        currentTime_ = t;
    }
    // Layers of the current animation are set to t one by one, so scrubbing shows a still picture
    // without starting the clock.
    std::shared_ptr<ZVAnimation> a = currentAnimation();
    for (const auto& owner : currentTimelineOwners())
        ZVLayerPlayback::setLayerAnimationTimeOffset(*owner, t, a);
    hideThenShowHandles();
}

void ZVAnimationListController::setAnimationSpeed(double speed) {
    // A speed that is not a finite number above 0 would make the end of a run land before its
    // start (or never): it is refused.
    if (!std::isfinite(speed) || speed <= 0)
        return;
    std::shared_ptr<ca::Layer> root;
    if (auto services = zvServices(pathView()))
        root = services->layer();
    // Remembered before the stop below clears it, since a preview that was running has to be
    // started again at the new speed.
    const bool wasPlaying = playingAnimation_;
    // The time played so far counts at the old speed.
    setPlayingAnimation(false);
    {
        auto announcement = announceChange(QStringLiteral("animationSpeed"));
        animationSpeed_ = speed;
    }
    if (!wasPlaying) {
        if (root)
            root->setSpeed(speed);
        return;
    }
    if (root)
        root->setSpeed(speed);
    // Playback resumes 0.1 s later, so observers see playingAnimation go false and then true. If
    // something else starts the preview in the meantime, the delayed call finds it playing and
    // does nothing.
    std::weak_ptr<ZVAnimationListController> weak = self();
    zvRunLoop().dispatchAfter(0.1, [weak] {
        if (auto c = weak.lock())
            c->setPlayingAnimation(true);
    });
}

void ZVAnimationListController::setSelectedAnimationSpeedIdx(std::int64_t index) {
    {
        auto announcement = announceChange(QStringLiteral("selectedAnimationSpeedIdx"));
        selectedAnimationSpeedIdx_ = index;
    }
    // Indexes 0 to 4 choose 0.5, 1, 2, 4 and 8. Any other index is stored as given but plays at
    // normal speed.
    setAnimationSpeed(index >= 0 && index < 5 ? kSpeeds[index] : 1.0);
}

void ZVAnimationListController::setSelectedAnimationSpeedStr(const QString& text) {
    {
        auto announcement = announceChange(QStringLiteral("selectedAnimationSpeedStr"));
        selectedAnimationSpeedStr_ = text;
    }
    // The text is kept whatever it says, but it needs a final "x" and a positive number to change
    // the speed: "2 x" gives 2, while "2" and "x" leave the speed alone.
    if (!text.endsWith(u'x'))
        return;
    bool ok = false;
    const double speed = text.chopped(1).trimmed().toDouble(&ok);
    if (ok && std::isfinite(speed) && speed > 0)
        setAnimationSpeed(speed);
}

double ZVAnimationListController::presentationCurrentTime() const {
    // A run that began at 1 s and has played for 0.5 s at double speed stands at 1 + 0.5 × 2 = 2
    // s. This holds while playing; after a stop currentTime_ already contains the played part, but
    // the date goes on ageing.
    return currentTime_ + (now() - startPlayAnimationDate_) * animationSpeed_;
}

void ZVAnimationListController::updateTimeFromPresentationTime() {
    if (!playingAnimation_)
        return;
    // The time moves forward and the date starts afresh together, which leaves the computed
    // playhead where it is. Changing one without the other would count the elapsed part twice or
    // lose it.
    currentTime_ = presentationCurrentTime();
    startPlayAnimationDate_ = now();
}

void ZVAnimationListController::playAndPause() {
    setNeedsUpdateTotalDuration();
    setCanShowHandles(false);
    // Starting the layers and pausing them straight away puts the animations in place and freezes
    // them at the current time. No timer is started and playingAnimation_ is not touched, so
    // observers do not see a preview begin.
    playOwnersFrom(currentTime_);
    setCanShowHandles(true);
    std::shared_ptr<ZVAnimation> a = currentAnimation();
    for (const auto& owner : currentTimelineOwners()) {
        if (std::shared_ptr<ca::Layer> live = owner->existingLayer())
            pauseLayer(*live);
        ZVLayerPlayback::setLayerAnimationTimeOffset(*owner, currentTime_, a);
    }
}

void ZVAnimationListController::pauseLayer(ca::Layer& live) { ZVLayerPlayback::pauseLayer(live); }

void ZVAnimationListController::resumeLayer(ca::Layer& live) { ZVLayerPlayback::resumeLayer(live, animationSpeed_); }

// ---- Total duration ----

double ZVAnimationListController::totalDurationFromTimelines(const TimelineList& timelines, double* fromTime) const {
    // Without a usable timeline the result is minus infinity and *fromTime is plus infinity.
    // Callers that may pass such a list have to test with isfinite, as totalDurationFromAnimation
    // does.
    double end = -std::numeric_limits<double>::infinity();
    double start = std::numeric_limits<double>::infinity();
    for (const auto& t : timelines) {
        std::shared_ptr<ZVKeyFrameAttribute> a = t->firstKeyframeAttribute();
        if (!a)
            continue;
        std::shared_ptr<ZVPathGroup> owner = t->ownerPathGroup();
        // The effect form measures from the attribute's start, so fromTime is added to make it an
        // end. zvMaxDurationFromAttribute includes the start already.
        const double e = owner && owner->layerType() == ZVLayerKindEffect
                             ? a->fromTime() + zvMaxDurationOfEffectAttribute(*a, owner->children().size())
                             : zvMaxDurationFromAttribute(*a);
        end = std::max(end, e);
        start = std::min(start, a->fromTime());
    }
    if (fromTime)
        *fromTime = start;
    return end - start;
}

double ZVAnimationListController::totalDurationFromAnimation(const ZVAnimation& animation) const {
    const double total = totalDurationFromTimelines(animation.timelines());
    return std::isfinite(total) ? total : 0;
}

double ZVAnimationListController::totalDurationFromAnimationIncludingGroupAnimation(const ZVAnimation& animation) const {
    double longest = 0;
    animation.enumerateTimelinesUsingBlock([&](const TimelineList& timelines, const std::shared_ptr<ZVPathGroup>& owner) {
        double start = 0;
        double d = totalDurationFromTimelines(timelines, &start);
        // Leaves the block for this layer alone; the enumeration goes on with the next one.
        if (!std::isfinite(d) || !std::isfinite(start))
            return;
        if (owner)
            if (std::shared_ptr<ZVKeyFrameAttribute> group = ZVLayerTimelines::groupKeyframeAttributeIfMade(*owner)) {
                // The group repeats the layer's whole span, not its start. Timelines from 1 s to 3
                // s in a group with 3 passes and reversal give 2 × 3 × 2 = 12 s and end at 13 s.
                // Endless repeats are cut to the cap below.
                d *= passes(group->repeatCount());
                if (group->autoReverse())
                    d *= 2;
            }
        longest = std::max(longest, std::min(d + start, kZVDurationCap));
    });
    return longest;
}

double ZVAnimationListController::totalAnimationDuration() {
    const double t = now();
    // A total younger than 0.1 s is returned even when a change has been flagged, which keeps
    // bursts of calls cheap. After that, only a flagged change causes a new computation.
    if (lastUpdateTotalDuration_ && t - *lastUpdateTotalDuration_ < kTotalDurationCacheSeconds)
        return totalAnimationDuration_;
    if (needUpdateTotalDuration_) {
        std::shared_ptr<ZVAnimation> a = currentAnimation();
        totalAnimationDuration_ = a ? totalDurationFromAnimation(*a) : 0;
        needUpdateTotalDuration_ = false;
        lastUpdateTotalDuration_ = t;
    }
    return totalAnimationDuration_;
}

void ZVAnimationListController::setNeedsUpdateTotalDuration() {
    if (noNeedUpdateDuration_)
        return;
    needUpdateTotalDuration_ = true;
    const double t = now();
    ns::RunLoop& loop = zvRunLoop();
    if (lastUpdateTotalDuration_ && t - *lastUpdateTotalDuration_ < kTotalDurationCacheSeconds) {
        // Recomputed moments ago: the cached total answers now, and the change is taken in
        // once the 0.1 s have passed instead of being dropped.
        loop.cancelPreviousPerformRequests(this, kTotalDurationSelector, ns::Value());
        std::weak_ptr<ZVAnimationListController> weak = self();
        // With a total computed 0.03 s ago, the call comes back in 0.07 s. Since the earlier
        // request was cancelled first, a burst of changes ends in a single recomputation.
        loop.perform(this, kTotalDurationSelector, ns::Value(), kTotalDurationCacheSeconds - (t - *lastUpdateTotalDuration_),
                     [weak] {
                         if (auto c = weak.lock())
                             c->setNeedsUpdateTotalDuration();
                     });
        return;
    }
    // At this point the flag is set and no recent total exists, so the call computes afresh and
    // does not answer from the cache.
    const double total = totalAnimationDuration();
    needUpdateTotalDuration_ = false;
    auto announcement = announceChange(QStringLiteral("animatorInfoString"));
    animatorInfoString_ = totalDurationText(total);
}

QString ZVAnimationListController::totalDurationText(double total) {
    if (total >= kInfiniteTotal)
        return QStringLiteral("Total Duration: Infinity");
    // For 125.5 s the minutes are floor(2.09) = 2 and the rest is 5.5 s, which gives "Total
    // Duration: 2 mins 5.5 secs". Below one minute the minutes are left out.
    const double minutes = std::floor(total / 60);
    const double seconds = (total / 60 - minutes) * 60;
    if (minutes >= 1)
        return QString::asprintf("Total Duration: %lu mins %.1f secs", static_cast<unsigned long>(minutes), seconds);
    return QString::asprintf("Total Duration: %.1f secs", seconds);
}

void ZVAnimationListController::updateAnimatorInfoWithText(const QString& text, double restoreTextDelay) {
    {
        auto announcement = announceChange(QStringLiteral("animatorInfoString"));
        animatorInfoString_ = text;
    }
    ns::RunLoop& loop = zvRunLoop();
    // The text shares its selector with the delayed total, so a recomputation already waiting
    // cannot replace the message early, and a second message starts the delay anew.
    loop.cancelPreviousPerformRequests(this, kTotalDurationSelector, ns::Value());
    std::weak_ptr<ZVAnimationListController> weak = self();
    // A delay of 0 stands for the default of 5 s, not for restoring the total at once.
    loop.perform(this, kTotalDurationSelector, ns::Value(), restoreTextDelay == 0 ? 5.0 : restoreTextDelay, [weak] {
        if (auto c = weak.lock()) {
            // The total goes back even when nothing changed since the last recomputation.
            c->lastUpdateTotalDuration_.reset();
            c->setNeedsUpdateTotalDuration();
        }
    });
}

void ZVAnimationListController::updateAnimatorInfoWithPlayheadTimeText() {
    updateAnimatorInfoWithText(QString::asprintf("Playhead Time: %.3fs", currentTime_), 4.0);
}

void ZVAnimationListController::cannotChangeKeyframeValue(const ns::Notification& notification) {
    std::shared_ptr<PMPathViewInterface> canvas = pathView();
    // The observer was added for any sender, so notifications from other canvases are turned away
    // here. The canvas is cast to ns::Object first, because two base classes of one object can lie
    // at different addresses.
    if (!canvas || notification.object.toObject().get() != dynamic_cast<ns::Object*>(canvas.get()))
        return;
    // A notification without a keypath gives an empty string and so the general message, with
    // nothing between the quotes.
    auto entry = notification.userInfo.find(QStringLiteral("keypath"));
    const QString keypath = entry == notification.userInfo.end() ? QString() : entry->second.toString();
    const QString text = keypath == u"position" || keypath == u"gradient"
                             ? QStringLiteral("Cannot modify '%1'from canvas in presentation mode except at first and last keytime")
                             : QStringLiteral("Cannot modify '%1'from canvas in presentation mode");
    updateAnimatorInfoWithText(text.arg(keypath), 3.0);
}

void ZVAnimationListController::currentlyMouseDownChanged(bool down) {
    std::shared_ptr<PMPathViewInterface> canvas = pathView();
    // A press or release is acted on only while this canvas is the main one; the other canvases'
    // layers are left alone.
    if (!canvas || PMGlobalHelper::sharedInstance().mainPathView() != canvas)
        return;
    std::shared_ptr<ZVAnimation> a = currentAnimation();
    for (const auto& owner : currentTimelineOwners()) {
        if (down)
            ZVLayerPlayback::saveTempAnimationFromAnimation(*owner, a);
        else
            ZVLayerPlayback::removeTempAnimation(*owner);
    }
}

// ================= Layer services =================

void ZVAnimationListController::setLayerAnimationTimeOffsetUsingCurrentTime(ZVPathGroup& layer) {
    ZVLayerPlayback::setLayerAnimationTimeOffset(layer, currentTime_, currentAnimation());
}

void ZVAnimationListController::updateLayerAndResumeTimeFromPresentationTime(ZVPathGroup& layer, bool showAndHideHandles) {
    ZVLayerPlayback::updateLayerAndResumeTimeFromPresentationTime(layer, showAndHideHandles);
}

std::optional<ZVAnimationListInterface::TimelineSpan> ZVAnimationListController::timelineSpan(const ZVPathGroup& layer,
                                                                                              const QString& keyPath) const {
    for (const auto& t : timelinesForCurrentAnimationAndPathGroup(layer))
        if (t->keypath() == keyPath)
            if (std::shared_ptr<ZVKeyFrameAttribute> a = t->firstKeyframeAttribute())
                return TimelineSpan{a->fromTime(), a->toTime()};
    // Empty both when the layer has no timeline for the keypath in the current animation and when
    // that timeline has no attribute.
    return std::nullopt;
}

std::shared_ptr<ZVLayerKeyframeTrack> ZVAnimationListController::keyframeTrack(const ZVPathGroup& layer,
                                                                              const QString& keyPath) const {
    for (const auto& t : timelinesForCurrentAnimationAndPathGroup(layer))
        if (t->keypath() == keyPath)
            return zvLayerKeyframeTrack(t->firstKeyframeAttribute());
    return nullptr;
}

std::optional<double> ZVAnimationListController::earliestTimelineFromTime(const ZVPathGroup& layer) const {
    // Empty means that no timeline has an attribute. It cannot be replaced by 0, which is a valid
    // start time.
    std::optional<double> earliest;
    for (const auto& t : timelinesForCurrentAnimationAndPathGroup(layer))
        if (std::shared_ptr<ZVKeyFrameAttribute> a = t->firstKeyframeAttribute())
            earliest = earliest ? std::min(*earliest, a->fromTime()) : a->fromTime();
    return earliest;
}

// Code generation relies on this answering NO: no timeline of this system is a base timeline.
bool ZVAnimationListController::hasEnabledBaseTimelines(const ZVPathGroup& layer) const {
    return !ZVLayerTimelines::enabledBaseFirstTimelineAttributes(layer).empty();
}

void ZVAnimationListController::animationWillPerformUndoOrRedoForType(ZVAnimation& animation, ZVAnimationUndoType) {
    // Selects the animation whose times are about to change, so that the change shows on the
    // canvas. For the one already selected, setSelectionIndexes returns without work; an animation
    // outside the list is ignored.
    for (std::size_t i = 0; i < animations_.size(); ++i)
        if (animations_[i].get() == &animation) {
            setSelectionIndexes({i});
            return;
        }
}

// ================= Helpers =================

std::shared_ptr<ns::UndoManager> ZVAnimationListController::undoManager() const { return zvUndoManager(pathView()); }

double ZVAnimationListController::secondPerPoint() const {
    if (auto canvas = std::dynamic_pointer_cast<ZVPlaybackCanvas>(pathView()))
        return canvas->secondPerPoint();
    // A fixed scale for the case that no playback canvas is set, so that callers do not get 0.
    return 0.01;
}

void ZVAnimationListController::setCanShowHandles(bool show) {
    if (auto canvas = std::dynamic_pointer_cast<ZVPlaybackCanvas>(pathView()))
        canvas->setCanShowPathGroupsHandle(show);
}

void ZVAnimationListController::hideThenShowHandles() {
    if (auto services = zvServices(pathView()))
        services->hideThenShowPathHandleAfterDelay();
}

void ZVAnimationListController::startFrameTick() {
    // Stops a timer that is still running, so starting twice cannot leave two timers drawing
    // frames. It also switches the canvas's playback clock off, which is why the clock is
    // activated after this call and not before.
    stopFrameTick();
    if (auto canvas = std::dynamic_pointer_cast<ZVPlaybackCanvas>(pathView()))
        canvas->setPlaybackClockActive(true);
    std::weak_ptr<ZVAnimationListController> weak = self();
    // Scheduled in the common run loop modes, so frames keep coming while the user drags or holds
    // a menu open.
    frameTimer_ = zvRunLoop().scheduleTimer(
        kFrameInterval, true,
        [weak](ns::Timer& timer) {
            // The timer repeats and holds the controller weakly, so it ends itself on the first
            // tick after the controller is gone.
            auto c = weak.lock();
            if (!c) {
                timer.invalidate();
                return;
            }
            // Animations that were to go when they ended go now; the canvas draws the frame.
            std::shared_ptr<ZVPathViewInterface> services = zvServices(c->pathView());
            if (std::shared_ptr<ca::Layer> root = services ? services->layer() : nullptr)
                root->removeCompletedAnimations(now());
            if (services)
                services->setNeedsDisplay(true);
        },
        ns::CommonRunLoopModes);
}

void ZVAnimationListController::stopFrameTick() {
    if (frameTimer_) {
        frameTimer_->invalidate();
        frameTimer_.reset();
    }
    if (auto canvas = std::dynamic_pointer_cast<ZVPlaybackCanvas>(pathView()))
        canvas->setPlaybackClockActive(false);
}

void ZVAnimationListController::postTimelineNotification(const QString& name, const ns::Value& object) {
    ns::Dictionary info;
    // The object of the notification is the timeline or the list of timelines, so the controller
    // travels in the dictionary, where observers can tell one controller's timelines from
    // another's.
    info[QStringLiteral("sender")] = ns::Value(self());
    ns::NotificationCenter::defaultCenter().postNotification({name, object, info});
}

std::optional<std::size_t> ZVAnimationListController::indexOf(const std::shared_ptr<ZVAnimation>& animation) const {
    // Compares pointers and not titles, so a copy with the same content counts as a different
    // animation.
    auto it = std::find(animations_.begin(), animations_.end(), animation);
    if (it == animations_.end())
        return std::nullopt;
    return std::size_t(it - animations_.begin());
}

std::vector<std::shared_ptr<ZVPathGroup>> ZVAnimationListController::rootLayers() const {
    std::vector<std::shared_ptr<ZVPathGroup>> out;
    // Without a canvas, or with one that has no path model, the result is empty. Containers that
    // are not path groups are left out.
    if (auto model = std::dynamic_pointer_cast<PMPathViewModelInterface>(pathView()))
        for (const auto& root : model->pathContainers())
            if (auto g = std::dynamic_pointer_cast<ZVPathGroup>(root))
                out.push_back(g);
    return out;
}
