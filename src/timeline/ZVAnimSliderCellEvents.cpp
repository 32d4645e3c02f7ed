// The row cell's hit tests, presses, selection operations and keytime actions.
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "foundation/PMGlobalHelper.h"
#include "platform/ns/UndoManager.h"
#include "timeline/ZVAnimSliderCell.h"
#include "timeline/ZVSliderTableView.h"

#include <cmath>

// ================= Hit tests =================

std::shared_ptr<ZVKeyFrameAttribute> ZVAnimSliderCell::keyframeAttributeAtPoint(cg::Point p) const {
    std::shared_ptr<ZVKeyPathTimeline> timeline = timeline_.lock();
    if (!timeline)
        return nullptr;
    for (const auto& attribute : timeline->keyframes()) {
        // An attribute that ends at time 0 is passed over, so a press can't land on it.
        if (!attribute || attribute->toTime() == 0)
            continue;
        const cg::Rect r = rectForKeyframeAttribute(*attribute);
        if (cg::rectIsNull(r) || !cg::rectIsFinite(r))
            continue;
        // The hit area ignores the bar's own height and reaches 10 points past both ends, so that
        // a very short bar can still be pressed. A bar at x 100 with width 50 answers from 90 to
        // 160. Where two areas overlap, the attribute that comes earlier in keyframes() wins.
        if (cg::rectContainsPoint({r.origin.x - 10, 1, r.size.width + 20, frame().size.height - 2}, p))
            return attribute;
    }
    return nullptr;
}

// Handles are tried from index 0 upward, so the lower index wins where two frames overlap. A null
// attribute gives kNotFound, which lets callers pass on a failed bar hit unchecked.
std::int64_t ZVAnimSliderCell::keytimeIndexAtPoint(cg::Point p, const ZVKeyFrameAttribute* attribute) const {
    if (!attribute)
        return kNotFound;
    const std::int64_t count = attribute->keytimeCount();
    for (std::int64_t i = 0; i < count; ++i) {
        const cg::Rect f = frameForKeytimeAtIndex(i, *attribute);
        if (!cg::rectIsNull(f) && cg::rectContainsPoint(f, p))
            return i;
    }
    return kNotFound;
}

// A null or infinite rect counts as no intersection.
bool ZVAnimSliderCell::firstAttributeIntersectRect(const cg::Rect& r) const {
    const cg::Rect first = rectForFirstKeyframeAttribute();
    return !cg::rectIsNull(first) && cg::rectIsFinite(first) && cg::rectIntersectsRect(first, r);
}

// Records which keytime handle was pressed. On a hit, mouseEnterType_ becomes 3, which mouseDown
// reads to choose a keytime drag over a bar drag. On a miss only lastClickedKeytimeIndex_ is
// cleared; the selected keytime index keeps its value.
bool ZVAnimSliderCell::checkAndHandleKeyframeTimeHandle(const ui::Event& event,
                                                        const std::shared_ptr<ZVKeyFrameAttribute>& attribute) {
    const std::int64_t index = keytimeIndexAtPoint(locationOfEvent(event), attribute.get());
    if (index == kNotFound) {
        lastClickedKeytimeIndex_ = kNotFound;
        return false;
    }
    setSelectedKeytimeIndex(index);
    mouseEnterType_ = 3;
    lastClickedKeytimeIndex_ = index;
    setNeedsDisplay();
    return true;
}

// ================= Selection =================

void ZVAnimSliderCell::selectAttribute(const std::shared_ptr<ZVKeyFrameAttribute>& attribute) {
    // This default is set before the attribute is checked, so it stays even when the call returns
    // early below.
    if (selectedKeytimeIndex_ == kNotFound)
        setSelectedKeytimeIndex(0);
    std::shared_ptr<ZVKeyPathTimeline> timeline = timeline_.lock();
    // Only the timeline's first keyframe attribute can be selected this way; others are ignored
    // without telling the delegate.
    if (!timeline || !attribute || attribute != timeline->firstKeyframeAttribute())
        return;
    setSelectedKeyframeAttribute(attribute);
    if (auto d = delegate())
        d->animSliderCellDidSelectKeyframeAttribute(*this, attribute, selectedKeytimeIndex_);
}

// Only the delegate is told here; the cell's own selected attribute doesn't change. If the
// timeline is gone, the delegate receives null.
void ZVAnimSliderCell::setFirstKeyframeAttributeAsSelected() {
    std::shared_ptr<ZVKeyPathTimeline> timeline = timeline_.lock();
    if (auto d = delegate())
        d->animSliderCellDidSelectKeyframeAttribute(*this, timeline ? timeline->firstKeyframeAttribute() : nullptr,
                                                    selectedKeytimeIndex_);
}

// Posts neither the selected nor the deselected notification, but does tell the delegate, through
// animSliderCellTimelineDidSelected. Nothing happens when the cell is already in the wanted state,
// so repeated calls are harmless. Selecting needs a live timeline, while deselecting goes ahead
// without one and then hands the delegate null.
void ZVAnimSliderCell::selectFirstAttrWithoutNotification(bool select) {
    std::shared_ptr<ZVKeyPathTimeline> timeline = timeline_.lock();
    if (select && !selectedKeyframeAttribute()) {
        if (!timeline)
            return;
        setSelectedKeyframeAttribute(timeline->firstKeyframeAttribute());
        if (auto d = delegate())
            d->animSliderCellTimelineDidSelected(*this, timeline, selectedKeytimeIndex_, true);
        setNeedsDisplay();
    } else if (!select && selectedKeyframeAttribute()) {
        setSelectedKeyframeAttribute(nullptr);
        if (auto d = delegate())
            d->animSliderCellTimelineDidSelected(*this, timeline, selectedKeytimeIndex_, false);
        setNeedsDisplay();
    }
}

// Unlike selectFirstAttrWithoutNotification(false), this also forgets the keytime index and leaves
// the delegate untold.
void ZVAnimSliderCell::deselectAllKeyframe() {
    if (!selectedKeyframeAttribute())
        return;
    setSelectedKeyframeAttribute(nullptr);
    selectedKeytimeIndex_ = kNotFound;
    setNeedsDisplay();
}

// ================= Keytime actions =================

void ZVAnimSliderCell::addKeyAtTime(double t, bool select, bool report) {
    // The key goes into the selected attribute, so a caller must have made the selection first. A
    // NaN or infinite time is dropped here.
    std::shared_ptr<ZVKeyFrameAttribute> attribute = selectedKeyframeAttribute();
    if (!attribute || !std::isfinite(t))
        return;
    // A time that matches the first or last keytime, with 0.001 as the tolerance, ends the call
    // quietly, even when report is true.
    if (attribute->keytimeIndexAtTimeOnlyFirstOrLastKeytime(t, 0.001) != ns::NotFound)
        return;
    const std::int64_t index = attribute->addKeyTimeAtTime(t);
    setNeedsDisplay();
    // A missing index means the attribute added nothing. Only that case can show the message; the
    // select flag matters only when a key was added.
    if (index != ns::NotFound) {
        if (select)
            attribute->setSelectedKeytimeIndex(index);
    } else if (report) {
        if (auto controller = std::dynamic_pointer_cast<ZVAnimationListController>(
                PMGlobalHelper::sharedInstance().animationController()))
            controller->updateAnimatorInfoWithText(QStringLiteral("Keyframe already added at playhead"), 3.0);
    }
}

// Selects the new key and reports a refusal, unlike addKeyAtClicked, which does neither.
void ZVAnimSliderCell::addKeyHere() { addKeyAtTime(PMGlobalHelper::sharedInstance().currentAnimationTime(), true, true); }

// lastClickedTime_ must be set beforehand: rightMouseDown and handleMouseDoubleClicked both store
// it.
void ZVAnimSliderCell::addKeyAtClicked() { addKeyAtTime(lastClickedTime_, false, false); }

// Removes the keytime whose handle was last pressed, which need not be the selected one. The
// keytime before it is selected next: after removing index 3, index 2.
void ZVAnimSliderCell::removeKey() {
    std::shared_ptr<ZVKeyFrameAttribute> attribute = selectedKeyframeAttribute();
    if (!attribute || lastClickedKeytimeIndex_ == kNotFound)
        return;
    attribute->removeKeytimeAtIndex(lastClickedKeytimeIndex_);
    attribute->setSelectedKeytimeIndex(lastClickedKeytimeIndex_ - 1);
    setNeedsDisplay();
}

// ================= Presses =================

bool ZVAnimSliderCell::mouseDown(const ui::Event& event) {
    // The delegate may reload the rows meanwhile; the cell stays alive until the press ends.
    const std::shared_ptr<ns::Object> keep = shared_from_this();
    if (ZVSliderTableView* table = tableView())
        table->makeAsFirstResponder();
    // A press with Control held counts as a right press, and this test comes before the
    // double-click test, so a Control double-click adds no key.
    if (event.hasControl()) {
        rightMouseDown(event);
        return true;
    }
    const cg::Point p = locationOfEvent(event);
    // A double-click leaves before the selection is touched and starts no drag.
    if (event.clickCount == 2) {
        handleMouseDoubleClicked(event);
        return true;
    }
    std::shared_ptr<ZVKeyFrameAttribute> attribute = keyframeAttributeAtPoint(p);
    // A press off the bars passes null here, which clears the cell's selection.
    setSelectedKeyframeAttribute(attribute);
    std::shared_ptr<ns::UndoManager> undo = attribute ? attribute->undoManager() : nullptr;
    // Picking a handle is not an edit, so the attribute's undo manager is switched off around the
    // check. The disable and enable calls must stay paired.
    if (undo)
        undo->disableUndoRegistration();
    // Has to run before the delegate is told, because that call passes the keytime index set here.
    checkAndHandleKeyframeTimeHandle(event, attribute);
    if (undo)
        undo->enableUndoRegistration();
    if (auto d = delegate())
        d->animSliderCellDidSelectKeyframeAttribute(*this, attribute, selectedKeytimeIndex_);
    if (!attribute) {
        postDeselectedNotification();
        return false;
    }
    postSelectedNotification();
    if (auto d = delegate()) {
        // The panel's handlers run their whole drag loop before returning, so the lines after this
        // run once the mouse is up. Resetting mouseEnterType_ any earlier would lose the choice
        // between the two drags.
        if (mouseEnterType_ == 3)
            d->animSliderCellHandleSetTimeForKeytimeIndex(*this, lastClickedKeytimeIndex_, timeline(), event);
        else
            d->animSliderCellHandleOffsetForTimeline(*this, timeline(), event);
    }
    mouseEnterType_ = 0;
    setNeedsDisplay();
    return true;
}

bool ZVAnimSliderCell::rightMouseDown(const ui::Event& event) {
    const cg::Point p = locationOfEvent(event);
    std::shared_ptr<ZVKeyFrameAttribute> attribute = keyframeAttributeAtPoint(p);
    setSelectedKeyframeAttribute(attribute);
    if (ZVSliderTableView* table = tableView())
        table->setAsFirstResponder();
    checkAndHandleKeyframeTimeHandle(event, attribute);
    std::shared_ptr<ZVAnimSliderCellDelegate> d = delegate();
    if (d)
        d->animSliderCellDidSelectKeyframeAttribute(*this, attribute, selectedKeytimeIndex_);
    // Kept for addKeyAtClicked, and stored before the delegate handles the right press below.
    lastClickedTime_ = timeForLocation(p);
    if (attribute) {
        postSelectedNotification();
    } else if (d) {
        // Off the bars the delegate is called a second time, now with the row's first attribute,
        // so that the row still counts as chosen. The cell's own selected attribute stays null,
        // and the right-mouse call below also passes null.
        std::shared_ptr<ZVKeyPathTimeline> t = timeline();
        d->animSliderCellDidSelectKeyframeAttribute(*this, t ? t->firstKeyframeAttribute() : nullptr, selectedKeytimeIndex_);
    }
    if (d)
        d->animSliderCellHandleRightMouse(*this, event, attribute, lastClickedKeytimeIndex_);
    return true;
}

// Adds a key only when the press hits a bar. The key goes into the selected attribute, not the one
// found here; the first press of the pair selects it in mouseDown.
void ZVAnimSliderCell::handleMouseDoubleClicked(const ui::Event& event) {
    if (event.clickCount != 2)
        return;
    const cg::Point p = locationOfEvent(event);
    const double t = timeForLocation(p);
    if (keyframeAttributeAtPoint(p)) {
        lastClickedTime_ = t;
        addKeyAtClicked();
    }
}
