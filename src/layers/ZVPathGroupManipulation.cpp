// Direct edits of a scene layer on the canvas: moves, re-placed points, dragged control points
// and the anchor point. The live layer follows every change. Where the layer's geometry is
// keyframed and the playhead stands inside the track, an edit would contradict what the
// timeline shows: it is refused with visible feedback, or, for a move onto the start or end of a
// position track, written into that keyframe.
#include "layers/ZVPathGroup.h"

#include "layers/ZVLiveLayerBuilding.h"
#include "platform/ca/Layer.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <cmath>
#include <limits>

namespace {

// The selector strings act as request names. A pending run loop request is cancelled by the same
// target, name and argument it was scheduled with, so both calls must use the same constant.
const QString kShowSnapRulerSelector = QStringLiteral("setShowSnapRulerLayer:");
const QString kHideLockMoveSelector = QStringLiteral("hideLockMoveLayer");
const QString kUpdateCornerRadiusSelector = QStringLiteral("updateCornerRadius");
const QString kReshowBoundHandlesSelector = QStringLiteral("reshowBoundHandlesDelay");
constexpr double kFeedbackDelay = 0.3;
constexpr double kCornerRadiusDelay = 0.1;
constexpr double kReshowDelay = 0.05;
// A playhead this close to a track's start counts as on it.
constexpr double kStartTolerance = 0.0001;

const QString kTransformKey = QStringLiteral("transform");
const QString kPositionKey = QStringLiteral("position");
const QString kPathKey = QStringLiteral("path");
const QString kAnchorPointKey = QStringLiteral("anchorPoint");

} // namespace

// ---- Guards ----

std::shared_ptr<ZVLayerKeyframeTrack> ZVPathGroup::keyframeTrack(const QString& keyPath) const {
    // A layer without an animation list looks the same to callers as one without this track: both
    // give null.
    std::shared_ptr<ZVAnimationListInterface> list = animationList();
    return list ? list->keyframeTrack(*this, keyPath) : nullptr;
}

// Earliest start among the transform, position and path tracks, or infinity when there is none.
// The guards rely on that: t > infinity is false, and isfinite tells whether a track exists.
// Tracks starting at 2 and 0.5 give 0.5.
double ZVPathGroup::minFromTimeOfGeometryTracks() const {
    std::shared_ptr<ZVAnimationListInterface> list = animationList();
    double earliest = std::numeric_limits<double>::infinity();
    if (list)
        for (const QString& k : {kTransformKey, kPositionKey, kPathKey})
            if (auto span = list->timelineSpan(*this, k))
                earliest = std::min(earliest, span->fromTime);
    return earliest;
}

// Decides whether an edit at the playhead must be refused. The guards differ in three ways:
// whether the track must have begun, whether an anchor point track counts, and whether effect
// layers are exempt. A layer that is not ready to be modified never trips a guard.
bool ZVPathGroup::geometryGuardTrips(ZVGeometryGuard guard) const {
    if (!objectReadyToBeModified())
        return false;
    const double t = currentKeyTime();
    switch (guard) {
    case ZVGeometryGuard::StartedTrack:
        // Strictly later than the start, so an edit exactly on the first keytime still goes
        // through.
        return layerType_ != ZVLayerKindEffect && t > minFromTimeOfGeometryTracks();
    case ZVGeometryGuard::AnyTrack:
        // Trips at every playhead but 0, even ahead of the track. With a track from 2 and the
        // playhead at 1, StartedTrack lets the edit pass and this one refuses it.
        return layerType_ != ZVLayerKindEffect && t != 0 && std::isfinite(minFromTimeOfGeometryTracks());
    case ZVGeometryGuard::StartedAnimation: {
        double from = 0;
        // The call has to stand left of the comparison, because it fills in from, which is read
        // only after it has returned true.
        return hasAnyTimelineForKeypaths({kTransformKey, kPathKey, kPositionKey, kAnchorPointKey}, &from) && t > from;
    }
    case ZVGeometryGuard::AnyGeometryTrack:
        // Counts an anchor point track as well, and applies to effect layers too.
        return t != 0 && hasAnyTimelineForKeypaths({kTransformKey, kPathKey, kPositionKey, kAnchorPointKey});
    case ZVGeometryGuard::AnyMovingTrack:
        // Like AnyTrack but without the exemption for effect layers; an anchor point track alone
        // does not trip it.
        return t != 0 && std::isfinite(minFromTimeOfGeometryTracks());
    }
    return false;
}

// Shows that an edit was refused: the snap ruler goes away and the lock mark appears, both for a
// short delay, and then a notification names the key path. The notification is posted even when
// there is no canvas to draw on.
void ZVPathGroup::handleCannotChangeKeyframeKeypath(const QString& keyPath) {
    std::shared_ptr<PMPathViewInterface> view = pathView();
    if (std::shared_ptr<ZVPathViewInterface> canvas = zvServices(view)) {
        ns::RunLoop& loop = zvRunLoop();
        std::weak_ptr<ZVPathViewInterface> weak = canvas;
        // The earlier request is dropped first, so that repeated refusals during a drag extend the
        // feedback. Refusals at 0 and 0.2 bring the ruler back at 0.5, not at 0.3.
        loop.cancelPreviousPerformRequests(canvas.get(), kShowSnapRulerSelector, ns::Value());
        canvas->setShowSnapRulerLayer(false);
        // The request holds the canvas weakly, since the canvas may be gone when the delay ends.
        loop.perform(canvas.get(), kShowSnapRulerSelector, ns::Value(), kFeedbackDelay, [weak] {
            if (auto c = weak.lock())
                c->setShowSnapRulerLayer(true);
        });
        loop.cancelPreviousPerformRequests(canvas.get(), kHideLockMoveSelector, ns::Value());
        canvas->showLockMoveLayerForPathGroup(*this);
        loop.perform(canvas.get(), kHideLockMoveSelector, ns::Value(), kFeedbackDelay, [weak] {
            if (auto c = weak.lock())
                c->hideLockMoveLayer();
        });
    }
    ns::Dictionary info;
    info.insert({QStringLiteral("keypath"), keyPath});
    ns::NotificationCenter::defaultCenter().postNotificationName(
        kZVKeyframeValueCannotChangeNotification, ns::Value(std::dynamic_pointer_cast<ns::Object>(view)), info);
}

// ---- Guarded operations ----

void ZVPathGroup::saveCurrentPointAttributesWithFrame(cg::Rect frame, bool saveAll) {
    // Refuses without feedback. The restore below uses the same guard and shows it, so one refused
    // drag is reported there.
    if (geometryGuardTrips(ZVGeometryGuard::StartedTrack))
        return;
    // A group shape with no children left becomes a basic layer before its points are saved.
    if (shapeType() == PMShapeTypeGroup && children().empty())
        changeLayerTypeTo(ZVLayerKindBasic, ns::Value());
    PMPathGroup::saveCurrentPointAttributesWithFrame(frame, saveAll);
    // The children save against the effect layer's frame, not their own, so a later restore into a
    // new frame moves them in step. An effect layer is exempt from the guard, and each child then
    // checks its own tracks.
    if (layerType_ == ZVLayerKindEffect)
        for (const auto& child : childLayers())
            child->saveCurrentPointAttributesWithFrame(frame, saveAll);
}

void ZVPathGroup::restoreControlPointFromPointAttributesForFrame(cg::Rect frame) {
    if (geometryGuardTrips(ZVGeometryGuard::StartedTrack)) {
        handleCannotChangeKeyframeKeypath(kPathKey);
        return;
    }
    PMPathGroup::restoreControlPointFromPointAttributesForFrame(frame);
    // The base class re-places the model points first; only then can the live layer take over the
    // new path.
    updateLayerPath();
    if (layerType_ == ZVLayerKindEffect)
        for (const auto& child : childLayers())
            child->restoreControlPointFromPointAttributesForFrame(frame);
    // The bounds of a group or effect layer come from its children, so a changed child asks its
    // holder to work them out again.
    std::shared_ptr<ZVPathGroup> up = parentLayer();
    if (up && (up->layerType() == ZVLayerKindEffect || up->shapeType() == PMShapeTypeGroup))
        up->scheduleParentGroupBoundsUpdate();
    if (shapeType() == PMShapeTypeRoundedRect) {
        ns::RunLoop& loop = zvRunLoop();
        // Each call replaces the pending update, so a drag that restores many times refreshes the
        // corner radius once, 0.1 after the last restore.
        loop.cancelPreviousPerformRequests(this, kUpdateCornerRadiusSelector, ns::Value());
        std::weak_ptr<ZVPathGroup> weak = selfLayer();
        loop.perform(this, kUpdateCornerRadiusSelector, ns::Value(), kCornerRadiusDelay, [weak] {
            if (auto g = weak.lock())
                g->updateCornerRadius();
        });
    }
}

void ZVPathGroup::_alternativeRestoreControlPointFromPointAttributesForRoundRectForFrame(cg::Rect frame) {
    // Stricter than the plain restore: with a geometry track present, this is refused at any
    // playhead other than 0, also ahead of the track's start.
    if (geometryGuardTrips(ZVGeometryGuard::AnyTrack)) {
        handleCannotChangeKeyframeKeypath(kTransformKey);
        return;
    }
    changeBezierPathTo(cg::BezierPath::bezierPathWithRoundedRect(frame, cornerRadius(), cornerRadius()));
}

// Returns false when the move was refused and true once it was passed on to the base class,
// whatever the base class made of it.
bool ZVPathGroup::addPositionToSelectedPartCodes(cg::Point d, std::uint64_t modifiers) {
    if (geometryGuardTrips(ZVGeometryGuard::StartedAnimation)) {
        handleCannotChangeKeyframeKeypath(kPathKey);
        return false;
    }
    PMPathGroup::addPositionToSelectedPartCodes(d, modifiers);
    return true;
}

bool ZVPathGroup::movePathPartcode(PMPartcode partcode, cg::Point to, std::uint64_t modifiers) {
    if (geometryGuardTrips(ZVGeometryGuard::StartedAnimation)) {
        handleCannotChangeKeyframeKeypath(kPathKey);
        return false;
    }
    PMPathGroup::movePathPartcode(partcode, to, modifiers);
    return true;
}

void ZVPathGroup::startAndSetIfCanChangePathControlPoint() {
    // The answer is stored at the start of a drag. Each child is then asked in turn and judges by
    // its own tracks, so a refused parent does not decide for its children.
    if (geometryGuardTrips(ZVGeometryGuard::StartedAnimation)) {
        handleCannotChangeKeyframeKeypath(kPathKey);
        _setCanChangeControlPoint(false);
    } else {
        _setCanChangeControlPoint(true);
    }
    for (const auto& child : childLayers())
        child->startAndSetIfCanChangePathControlPoint();
}

void ZVPathGroup::addDisplacementToSelectBezierElement(cg::Point d, const ElementList& selected, std::int64_t subpoint) {
    // Refused wherever the playhead is not at 0 and a geometry or anchor point track exists, even
    // one that has yet to start.
    if (geometryGuardTrips(ZVGeometryGuard::AnyGeometryTrack)) {
        handleCannotChangeKeyframeKeypath(kPathKey);
        return;
    }
    PMPathGroup::addDisplacementToSelectBezierElement(d, selected, subpoint);
    updateLayerPath();
}

void ZVPathGroup::addDisplacement(cg::Point d, const ns::IndexSet& indexes) {
    if (geometryGuardTrips(ZVGeometryGuard::AnyMovingTrack)) {
        handleCannotChangeKeyframeKeypath(kPathKey);
        return;
    }
    PMPathGroup::addDisplacement(d, indexes);
    updateLayerPath();
}

// ---- Moving ----

void ZVPathGroup::addPositionDisplacement(cg::Point d) {
    // Snapping is marked stale before the displacement is checked, so this happens for a rejected
    // one too.
    setNeedUpdateSnappingPoint();
    // An infinite or NaN displacement would otherwise end up in the layer's position or in a
    // keyframe.
    if (!std::isfinite(d.x) || !std::isfinite(d.y))
        return;
    const double t = currentKeyTime();
    std::shared_ptr<ZVLayerKeyframeTrack> position = keyframeTrack(kPositionKey);
    // Without a position track both times are 0, and the tests below that use them also require
    // the track.
    const double from = position ? position->fromTime() : 0;
    const double to = position ? position->toTime() : 0;
    const double gap = std::abs(from - t);

    // Two independent answers follow: atEnd allows writing into the first or last keyframe, locked
    // forbids a free move. For a track from 1 to 3 that allows end writes, on a modifiable layer,
    // 0.5 gives atEnd only, 2 gives locked only, and 3 gives both. At 1.00005 the gap is below the
    // tolerance, so it counts as the start and is not locked.
    bool atEnd = false;
    if (position && (position->animationType() == 1 || position->firstValueEnabled()))
        atEnd = t <= from || gap < kStartTolerance || t >= to;
    bool locked = position && t > from && gap >= kStartTolerance && objectReadyToBeModified();
    std::shared_ptr<ZVLayerKeyframeTrack> written = position;
    bool freeMoved = false;

    // A view layer can also be held by a frame track, at any playhead but 0. The position track
    // stays the one written to when both exist.
    if (!locked && layerType_ == ZVLayerKindView && t != 0 && objectReadyToBeModified()) {
        if (std::shared_ptr<ZVLayerKeyframeTrack> frame = keyframeTrack(QStringLiteral("frame"))) {
            locked = true;
            if (!written)
                written = frame;
        }
    }
    if (!locked) {
        // The displacement that moveFreely returns replaces d, so the keyframe step below works
        // with the same value.
        d = moveFreely(d);
        freeMoved = true;
    }
    // written is never null here: locked needs a position or frame track, and atEnd needs a
    // position track.
    if (locked || atEnd)
        writeMoveIntoKeyframe(*written, d, locked, atEnd, freeMoved, position ? from : std::numeric_limits<double>::infinity());
    if (std::shared_ptr<ZVPathViewInterface> canvas = zvServices(pathView()))
        canvas->hideThenShowPathHandleAfterDelay();
}

// A move may write into a keyframe, so the saved state also holds every value of the position and
// frame tracks, in index order, and the keytime selected at that moment.
PMPathGroup::MovedState ZVPathGroup::movedState() const {
    MovedState state = PMPathGroup::movedState();
    for (const QString& key : {kPositionKey, QStringLiteral("frame")})
        if (std::shared_ptr<ZVLayerKeyframeTrack> track = keyframeTrack(key)) {
            MovedState::Keyframes kept{key, {}, track->selectedKeytimeIndex()};
            for (std::int64_t i = 0; i < track->keytimeCount(); ++i)
                kept.values.push_back(track->valueAtIndex(i));
            state.keyframes.push_back(std::move(kept));
        }
    return state;
}

namespace {
// How deep restoreMovedState is in the layers a restored layer holds: those followed their
// holder, which alone reports the move.
int heldRestoreDepth = 0;
} // namespace

void ZVPathGroup::restoreMovedState(const MovedState& state) {
    // Read before the counter goes up, so only the outermost call sees 0. For a group with one
    // child the group gets false and the child true, and only the group announces the change and
    // updates its parent.
    const bool held = heldRestoreDepth > 0;
    ++heldRestoreDepth;
    PMPathGroup::restoreMovedState(state);
    --heldRestoreDepth;
    bool rewritten = false;
    for (const MovedState::Keyframes& kept : state.keyframes) {
        std::shared_ptr<ZVLayerKeyframeTrack> track = keyframeTrack(kept.keyPath);
        // A track removed since the state was saved is left out rather than created again.
        if (!track)
            continue;
        // Written as a move writes them: not an edit of their own to undo. The keytime the
        // move selected to write is saved with the document, so it is put back too.
        track->setDisableUndo(true);
        // Both counts limit the loop, since keytimes may have been added or removed since the
        // state was saved. Equal values are skipped, so rewritten stays false when nothing
        // differs.
        for (std::int64_t i = 0; i < track->keytimeCount() && i < std::int64_t(kept.values.size()); ++i) {
            if (track->valueAtIndex(i) == kept.values[std::size_t(i)])
                continue;
            track->setSelectedKeytimeIndex(i);
            track->setSelectedKeytimeValue(kept.values[std::size_t(i)]);
            rewritten = true;
        }
        // Comes after the loop, which moves the selection for each value it writes.
        if (track->selectedKeytimeIndex() != kept.selectedIndex)
            track->setSelectedKeytimeIndex(kept.selectedIndex);
        track->setDisableUndo(false);
    }
    if (!held) {
        valueChangedForKeyType(0);
        std::shared_ptr<ZVPathGroup> up = parentLayer();
        if (!hasTransformOrParentPositionAnimKeypath() && up &&
            (up->layerType() == ZVLayerKindEffect || up->shapeType() == PMShapeTypeGroup))
            up->scheduleParentGroupBoundsUpdate();
    }
    // The playhead stays where it is: the list is handed its own time again, and only if a value
    // was rewritten.
    if (rewritten)
        if (std::shared_ptr<ZVAnimationListInterface> list = animationList())
            list->setCurrentTime(list->currentTime());
}

// Picks the keyframe for the playhead, selects it, works out the moved value and stores it there.
// Between the ends of the track the move is refused with feedback instead.
void ZVPathGroup::writeMoveIntoKeyframe(ZVLayerKeyframeTrack& track, cg::Point d, bool locked, bool atEnd,
                                        bool freeMoved, double positionStart) {
    const double t = currentKeyTime();
    std::shared_ptr<ZVPathViewInterface> canvas = zvServices(pathView());
    // The tolerance is three canvas points expressed in time: at 0.01 per point it is 0.03.
    // Without a canvas it is 0.
    const double tolerance = 3 * (canvas ? canvas->secondPerPoint() : 0);
    std::int64_t i = track.keytimeIndexAtTimeOnlyFirstOrLastKeytime(t, tolerance);
    // At or beyond an end the index is fixed, whatever the tolerance lookup found. With four
    // keytimes the late end is index 3.
    if (t <= positionStart)
        i = 0;
    else if (t >= track.toTime())
        i = track.keytimeCount() - 1;
    track.setDisableUndo(true);
    // The selection has to be set before the next query, which asks about the selected keytime,
    // and before the value is stored, which goes to that same keytime.
    track.setSelectedKeytimeIndex(i);
    track.setDisableUndo(false);
    const bool endKeyframe = track.isSelectedKeytimeFirstOrLastKeytime();
    // The caller leaves atEnd false only when the move is locked, so no free move has happened yet
    // and there is nothing to take back here.
    if (!((i != ns::NotFound && endKeyframe) || atEnd)) {
        handleCannotChangeKeyframeKeypath(kPositionKey);
        return;
    }

    std::shared_ptr<ca::Layer> shown = presentedLayer();
    auto presentedPositionInCanvas = [&]() -> cg::Point {
        if (!shown)
            return {};
        // The position is in the superlayer's space and is converted to the canvas root. A layer
        // without a superlayer keeps it unconverted.
        const cg::Point p = shown->position();
        std::shared_ptr<ca::Layer> up = layer_ ? layer_->superlayer() : nullptr;
        return up ? up->convertPointToLayer(p, canvasRootLayer().get()) : p;
    };
    ns::Value value;
    if (track.keyPath() == QStringLiteral("frame")) {
        cg::Point q = endKeyframe ? positionFromPresentationAnchorPointInRect(track.valueAtIndex(i).toRect(), false)
                                  : presentedPositionInCanvas();
        // The size comes from the presented layer, not from the stored frame. With q at (100, 50),
        // size 40 by 20 and d of (5, 0), the frame written is (85, 40, 40, 20).
        const cg::Size size = shown ? shown->bounds().size : cg::Size{};
        value = cg::Rect{q.x - size.width / 2 + d.x, q.y - size.height / 2 + d.y, size.width, size.height};
    } else {
        cg::Point q;
        // Inside the track the move starts from the position on screen; at the end or later it
        // starts from the stored last value, with an empty value counting as (0, 0).
        if (t < track.toTime()) {
            q = presentedPositionInCanvas();
        } else {
            const ns::Value stored = track.valueAtIndex(i);
            q = stored.isNilOrNull() ? cg::Point{} : stored.toPoint();
        }
        // moveFreely has already run in this case, so the live layer's position is taken as the
        // result and d is not added again.
        if (!locked && atEnd && freeMoved && layer_)
            value = layer_->position();
        else
            value = cg::Point{q.x + d.x, q.y + d.y};
    }
    track.setDisableUndo(true);
    track.setSelectedKeytimeValue(value);
    track.setDisableUndo(false);
    if (std::shared_ptr<ZVAnimationListInterface> list = animationList())
        list->setCurrentTime(list->currentTime());
}

// ---- Re-placed points ----

void ZVPathGroup::restoreControlPointFromPointAttributesForTopLeft(cg::Point tl, cg::Point tr, cg::Point bl,
                                                                   cg::Point br, PMRectAttribute moveAttribute) {
    PMPathGroup::restoreControlPointFromPointAttributesForTopLeft(tl, tr, bl, br, moveAttribute);
    // Model points first, then the live path, then the announcement, so that whoever hears of the
    // change finds both up to date.
    updateLayerPath();
    valueChangedForKeyType(7);
}

void ZVPathGroup::restorePathContainersWithContolPoints(const ns::Value& snapshot) {
    PMPathGroup::restorePathContainersWithContolPoints(snapshot);
    updateLayerPath();
    valueChangedForKeyType(7);
}

// Passes the present value through the setter again, so that whatever the setter does is repeated
// for the changed frame.
void ZVPathGroup::updateCornerRadius() { setCornerRadius(cornerRadius()); }

// ---- Group bounds ----

void ZVPathGroup::updateParentGroupBounds() {
    if (layerType_ != ZVLayerKindEffect && shapeType() != PMShapeTypeGroup)
        return;
    // An emptied group keeps its last path; going on would replace it with the default rectangle.
    if (children().empty())
        return;
    changeBezierPathTo(cg::BezierPath::bezierPathWithRect(boundStaticStateOfLayers(children())));
    updateLayerPath();
}

// Union of the model paths' bounds, independent of the playhead. The first layer present starts
// the union, so the default rectangle never takes part. Boxes (10, 10, 5, 5) and (20, 10, 5, 5)
// give (10, 10, 15, 5).
cg::Rect ZVPathGroup::boundStaticStateOfLayers(const GroupList& layers) {
    bool first = true;
    cg::Rect u;
    for (const auto& g : layers) {
        if (!g)
            continue;
        const cg::Rect b = g->instanceBezierPath().bounds();
        u = first ? b : cg::rectUnion(u, b);
        first = false;
    }
    return u;
}

// ---- Clipping ----

void ZVPathGroup::setClipToBounds(bool v) {
    PMPathGroup::setClipToBounds(v);
    if (std::shared_ptr<ca::Layer> live = layer())
        live->setMasksToBounds(v);
    if (std::shared_ptr<ZVAnimationListInterface> list = animationList())
        list->setLayerAnimationTimeOffsetUsingCurrentTime(*this);
}

// ---- Anchor point ----

void ZVPathGroup::setAnchorPoint(cg::Point p) {
    // An unchanged point stops here, before it can leave an undo step that does nothing.
    if (p == anchorPoint_ || !std::isfinite(p.x) || !std::isfinite(p.y))
        return;
    // Registered with the old value before the assignment. Undoing calls this setter again, which
    // registers the value it replaces and so makes redo work.
    if (std::shared_ptr<ns::UndoManager> undo = undoManager())
        undo->registerUndoSetter(selfLayer(), &ZVPathGroup::setAnchorPoint, anchorPoint_);
    {
        // The two announcements live to the end of the block, so they enclose both the model
        // change and the change on the live layer.
        ChangeAnnouncement x = announceChange(QStringLiteral("xAnchorPoint"));
        ChangeAnnouncement y = announceChange(QStringLiteral("yAnchorPointInvertIfIOS"));
        anchorPoint_ = p;
        ZVActionsDisabled noActions;
        if (std::shared_ptr<ca::Layer> live = layer())
            live->setAnchorPoint(p);
    }
    if (currentKeyTime() > 0) {
        if (std::shared_ptr<ZVAnimationListInterface> list = animationList())
            list->setLayerAnimationTimeOffsetUsingCurrentTime(*this);
        ns::RunLoop& loop = zvRunLoop();
        // Several changes in quick succession, as when x and y are set one after the other, show
        // the handles again once.
        loop.cancelPreviousPerformRequests(this, kReshowBoundHandlesSelector, ns::Value());
        std::weak_ptr<ZVPathGroup> weak = selfLayer();
        loop.perform(this, kReshowBoundHandlesSelector, ns::Value(), kReshowDelay, [weak] {
            if (auto g = weak.lock())
                g->reshowBoundHandlesDelay();
        });
    }
    { ChangeAnnouncement xPos = announceChange(QStringLiteral("xPos")); }
    { ChangeAnnouncement yPos = announceChange(QStringLiteral("yPos")); }
    { ChangeAnnouncement yPos = announceChange(QStringLiteral("yPosInvertIfIOS")); }
    updateLayerPath();
    if (std::shared_ptr<ZVPathViewInterface> canvas = zvServices(pathView()))
        canvas->hideThenShowPathHandleAfterDelay();
    tellDelegatePathAttributesDidUpdateWithType(0);
}

// The single-axis setters keep the other coordinate and go through setAnchorPoint, so undo,
// announcements and path update are the same for all of them.
void ZVPathGroup::setXAnchorPoint(double x) { setAnchorPoint({x, anchorPoint_.y}); }

void ZVPathGroup::setYAnchorPoint(double y) { setAnchorPoint({anchorPoint_.x, y}); }

void ZVPathGroup::setYAnchorPointInvertIfIOS(double v) {
    // The fraction is counted from the opposite edge for iOS: 0.25 becomes 0.75.
    setYAnchorPoint(codeType() == ZVCodeTypeIOS ? 1 - v : v);
}

// ---- Point helpers ----

cg::Point ZVPathGroup::flipPoint(cg::Point p) const {
    if (codeType() != ZVCodeTypeIOS)
        return p;
    std::shared_ptr<PMPathViewInterface> view = pathView();
    const double height = view ? view->pathViewHeight() : 0;
    const double frameHeight = layer_ ? layer_->frame().size.height : 0;
    // With a view height of 600, y of 100 and a layer height of 40, an anchor y of 0.5 gives 500
    // and an anchor y of 1 gives 540.
    return {p.x, height - p.y + frameHeight * 2 * (anchorPoint_.y - 0.5)};
}

cg::Point ZVPathGroup::positionFromPresentationAnchorPointInRect(cg::Rect r, bool flipped) const {
    std::shared_ptr<ca::Layer> shown = presentedLayer();
    // The anchor on screen is preferred to the model's. For the rectangle (10, 20, 100, 40) and
    // anchor (0.5, 0.25) the result is (60, 30), or (60, 50) when flipped.
    const cg::Point a = shown ? shown->anchorPoint() : anchorPoint_;
    const double x = r.origin.x + r.size.width * a.x;
    const double y = flipped ? r.origin.y + r.size.height - r.size.height * a.y : r.origin.y + r.size.height * a.y;
    return {x, y};
}
