// The table's time axis, zoom, playhead and playback.
#include "animation/ZVAnimationListController.h"
#include "foundation/ColorHexString.h"
#include "foundation/PMGlobalHelper.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/Layer.h"
#include "platform/ca/MediaClock.h"
#include "platform/ca/Transaction.h"
#include "platform/ns/RunLoop.h"
#include "timeline/ZVSliderTableHeaderView.h"
#include "timeline/ZVSliderTableView.h"
#include "timeline/ZVTableCellView.h"
#include "timeline/ZVTimelineGeometry.h"

#include <QScrollBar>

#include <cmath>

// ================= Time axis =================

double ZVSliderTableView::xLocationForTime(double t) const {
    // This and timeForLocation use the same scale and the same first column width. Both read them
    // at each call, so a position worked out before a zoom is stale after it.
    return zvtimeline::xLocationForTime(t, secondPerPoint(), firstColumnWidth());
}

double ZVSliderTableView::timeForLocation(cg::Point p) const {
    return zvtimeline::timeForLocation(p.x, secondPerPoint(), firstColumnWidth());
}

// Width in centimetres times seconds per centimetre: a column 10 cm wide at 2 s per centimetre
// reaches 20 s. Playback uses this as the playhead's end.
double ZVSliderTableView::tableViewMaxTime() const {
    return columnWidth() / zvtimeline::kPointsPerCentimetre * secondTimePerCentimeter_;
}

double ZVSliderTableView::majorIntervalDistance() const {
    const double spp = secondPerPoint();
    // Seconds divided by seconds per point gives points: 5 s at 0.05 s per point is 100. The
    // answer is 0 while there is no valid scale, which avoids a division by zero.
    return spp > 0 ? majorIntervalSecond_ / spp : 0;
}

void ZVSliderTableView::setSecondPerPoint(double v) {
    // The scale is a divisor elsewhere, so zero, negative and non-finite values are refused and
    // the old one stays.
    if (!std::isfinite(v) || v <= 0)
        return;
    // The announcement object lives to the end of the scope, so the store falls within its
    // lifetime.
    ns::Object::ChangeAnnouncement announce = state_->announceChange(QStringLiteral("secondPerPoint"));
    state_->secondPerPoint_ = v;
}

// ================= Zoom =================

void ZVSliderTableView::setSecondTimePerCentimeter(double v) {
    // Bounded before anything is written, so a refused value leaves the zoom untouched.
    v = zvtimeline::boundedSecondTimePerCentimeter(v);
    if (v <= 0)
        return;
    ns::Object::ChangeAnnouncement announce = state_->announceChange(QStringLiteral("timeScale"));
    secondTimePerCentimeter_ = v;
    // The three values describe one zoom and have to change together, before updateDisplay places
    // things by them.
    setSecondPerPoint(v / zvtimeline::kPointsPerCentimetre);
    majorIntervalSecond_ = zvtimeline::majorIntervalSecondForZoom(v);
    updateDisplay();
}

void ZVSliderTableView::setSliderReferenceScaleValue(double v) {
    if (!std::isfinite(v) || v <= 0)
        return;
    sliderReferenceScaleValue_ = v;
}

// Turns the zoom into a slider value. With a reference of 30, 1 s per centimetre reads 1, 16 s
// reads 0.5 and 31 s reads 0, so a larger value means a closer view.
double ZVSliderTableView::timeScale() const {
    const double r = sliderReferenceScaleValue_;
    return 1 - (secondTimePerCentimeter_ - r / 30) / r;
}

void ZVSliderTableView::setTimeScale(double s) {
    if (!std::isfinite(s))
        return;
    // Keeps the value as asked for. timeScale() is worked out from the zoom in force, so the two
    // can differ once the zoom has been bounded.
    timeScaleValue_ = s;
    const double r = sliderReferenceScaleValue_;
    // The reverse of timeScale(): with a reference of 30, 0.5 gives 1 + 15 = 16 s per centimetre.
    setSecondTimePerCentimeter(r / 30 + (1 - s) * r);
    // The time at the left edge stays where it was.
    const cg::Rect v = visibleRect();
    scrollToPoint({xLocationForTime(oriVisibleTime_), v.origin.y});
}

void ZVSliderTableView::setTimeScaleForMouse(double s) {
    // Only the first step of a zoom gesture notes the time at the left edge. Later steps reuse it;
    // reading it again after each scroll would let small errors add up and the view drift.
    if (!inMouseDownMode_) {
        inMouseDownMode_ = true;
        oriVisibleTime_ = timeForLocation({visibleRect().origin.x, 0});
    }
    setTimeScale(s);
    // The delayed call may come after the table has been destroyed, hence the weak pointer.
    QPointer<ZVSliderTableView> self(this);
    PMGlobalHelper::sharedInstance().runLoop().dispatchAfter(0.5, [self] {
        if (self)
            self->disableMouseDownMode();
    });
}

void ZVSliderTableView::updateDisplay() {
    // The names table shows no time, so a zoom changes nothing in it.
    if (isKeypathTable())
        return;
    // setTimeScale scrolls right after this, so the ranges have to fit the new scale by then or
    // the scroll could stop short.
    updateScrollRanges();
    header_->update();
    viewport()->update();
    for (const auto& cell : cellsAtColumnIndex(0))
        cell->updateDisplay();
    // The playhead and handle stay on the current time at the new scale.
    if (timeIndicatorLayer_ && !playingAnimation()) {
        // Left out during playback, when running animations move both layers. Otherwise the marks
        // jump to their new place without easing.
        ca::Transaction::begin();
        ca::Transaction::setDisableActions(true);
        const double x = xLocationForTime(currentTime());
        timeIndicatorLayer_->setFrame({x, 0, 1, 1000});
        header_->setIndicatorHandleAtPoint({x, 0});
        ca::Transaction::commit();
    }
}

// ================= Playhead =================

std::shared_ptr<ca::Layer> ZVSliderTableView::timeIndicatorLayer() {
    // Made on first use. The names table has no playhead and gets null, which callers have to
    // check for.
    if (isKeypathTable())
        return nullptr;
    if (!timeIndicatorLayer_) {
        timeIndicatorLayer_ = ca::Layer::layer();
        ca::Transaction::begin();
        ca::Transaction::setDisableActions(true);
        timeIndicatorLayer_->setBackgroundColor(colorWithHexString(QStringLiteral("#FF1300")).value_or(cg::Color{}));
        timeIndicatorLayer_->setZPosition(1000);
        // Only a starting place; setCurrentTime and updateDisplay move the line to the x of the
        // current time.
        timeIndicatorLayer_->setFrame({0, 0, 1, 1000});
        ca::Transaction::commit();
        addIndicatorLine();
    }
    return timeIndicatorLayer_;
}

// The line lies in the scroll view's layer, above every row and not clipped by them; it
// scrolls sideways with the rows (its x is a table x).
void ZVSliderTableView::addIndicatorLine() {
    // A line that already has a parent layer is left alone, so calling this again does no harm.
    if (!timeIndicatorLayer_ || timeIndicatorLayer_->superlayer())
        return;
    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    playheadLayer_->addSublayer(timeIndicatorLayer_);
    ca::Transaction::commit();
}

std::shared_ptr<ca::ShapeLayer> ZVSliderTableView::highlightLayer() {
    if (!highlightLayer_) {
        highlightLayer_ = ca::ShapeLayer::layer();
        ca::Transaction::begin();
        ca::Transaction::setDisableActions(true);
        // The layer fills the content layer from its origin, so paths given in table coordinates
        // need no conversion.
        highlightLayer_->setFrame(contentLayer_->bounds());
        highlightLayer_->setStrokeColor(colorWithHexString(QStringLiteral("#000000")).value_or(cg::Color{}));
        // White with zero alpha: the inside stays clear and only the outline shows.
        highlightLayer_->setFillColor(cg::Color::colorWithCalibratedWhite(1, 0));
        highlightLayer_->setLineWidth(2);
        highlightLayer_->setLineCap(ca::kLineCapRound);
        highlightLayer_->setLineJoin(ca::kLineJoinRound);
        highlightLayer_->setZPosition(10000);
        contentLayer_->addSublayer(highlightLayer_);
        ca::Transaction::commit();
    }
    return highlightLayer_;
}

// Stores the time with an announcement but moves no layer; setCurrentTime does both.
void ZVSliderTableView::storeCurrentTime(double t) {
    ns::Object::ChangeAnnouncement announce = state_->announceChange(QStringLiteral("currentTime"));
    state_->currentTime_ = t;
}

void ZVSliderTableView::setCurrentTime(double t) {
    if (!std::isfinite(t))
        return;
    t = std::max(t, 0.0);
    // An unchanged time is announced again but moves nothing. Zero is left out of this shortcut,
    // so setting 0 always puts the line at the origin, even when 0 is already stored and the new
    // layer still lies at x 0.
    if (t != 0 && t == currentTime()) {
        storeCurrentTime(t);
        return;
    }
    storeCurrentTime(t);
    std::shared_ptr<ca::Layer> line = timeIndicatorLayer();
    if (!line)
        return;
    const double x = xLocationForTime(t);
    ca::Transaction::begin();
    // During a mouse drag the line has to stick to the pointer; other changes glide for a tenth of
    // a second.
    if (eventFromMouse_)
        ca::Transaction::setDisableActions(true);
    else
        ca::Transaction::setAnimationDuration(0.1);
    const cg::Rect frame = line->frame();
    line->setFrame({x, 0, frame.size.width, frame.size.height});
    header_->setIndicatorHandleAtPoint({x, 0});
    // The handle moves at once. This also clears the animation left by playback, which stays on
    // after it finishes and would go on hiding the handle's real position.
    if (auto handle = header_->indicatorHandleLayer())
        handle->removeAllAnimations();
    ca::Transaction::commit();
    updateLayerViews();
}

double ZVSliderTableView::setTimeIndicatorAtPoint(cg::Point p) {
    // An animation still running on the line would cover the position set below.
    if (auto line = timeIndicatorLayer())
        line->removeAllAnimations();
    const double t = timeForLocation(p);
    // The stored time is held at 0 or later, but the returned one is not: a point left of the
    // origin that maps to -0.3 stores 0 and returns -0.3.
    setCurrentTime(t);
    return t;
}

void ZVSliderTableView::setPlayingAnimation(bool playing) {
    {
        // In a block of its own, so that the announcement has ended before the layers are touched;
        // stopping goes on to announce the current time as well.
        ns::Object::ChangeAnnouncement announce = state_->announceChange(QStringLiteral("playingAnimation"));
        state_->playingAnimation_ = playing;
    }
    std::shared_ptr<ca::Layer> line = timeIndicatorLayer();
    std::shared_ptr<ca::Layer> handle = header_->indicatorHandleLayer();
    if (!line || !handle)
        return;
    if (playing) {
        const double speed = animationSpeed();
        // Time left divided by speed: from 12 s to an end at 60 s at speed 2 takes 24 s. At the
        // end or beyond it there is nothing to run.
        const double d = (tableViewMaxTime() - currentTime()) / speed;
        if (!std::isfinite(d) || d <= 0)
            return;
        const double endX = xLocationForTime(tableViewMaxTime());
        auto anim = ca::BasicAnimation::animationWithKeyPath(QStringLiteral("position"));
        anim->setDuration(d);
        anim->setToValue(ns::Value(cg::Point{endX + line->bounds().size.width * line->anchorPoint().x,
                                             line->position().y}));
        auto tanim = std::static_pointer_cast<ca::BasicAnimation>(anim->copy());
        tanim->setToValue(ns::Value(cg::Point{endX, handle->position().y}));
        // Together with the fill mode this holds the handle at the end once the run is over;
        // either one alone would let it jump back.
        tanim->setRemovedOnCompletion(false);
        tanim->setFillMode(ca::kFillModeForwards);
        ca::Transaction::begin();
        line->addAnimation(anim, QStringLiteral("anim"));
        handle->addAnimation(tanim, QStringLiteral("tanim"));
        ca::Transaction::commit();
        layersDidChange();
        return;
    }
    // Stop where the line shows: its left edge, a table x.
    const std::shared_ptr<ca::Layer> shown = line->presentationLayerAlone();
    // Takes the anchor offset off again: a position of 240.5 with width 1 and a middle anchor
    // gives a left edge of 240.
    const double left = shown->position().x - shown->bounds().size.width * shown->anchorPoint().x;
    setTimeIndicatorAtPoint({left, 0});
    // If the time came out unchanged, setCurrentTime left the handle's animation in place. Its
    // shown x is read first, then the animation is removed and that x is made the real position,
    // so the handle does not jump.
    const double handleX = handle->presentationLayerAlone()->position().x;
    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    handle->removeAllAnimations();
    handle->setPosition({handleX, handle->position().y});
    ca::Transaction::commit();
    layersDidChange();
}

void ZVSliderTableView::setAnimationSpeed(double speed) {
    // A speed of 0 or less would stop or reverse the playhead's run: refused.
    if (!std::isfinite(speed) || speed <= 0 || speed == animationSpeed())
        return;
    ns::Object::ChangeAnnouncement announce = state_->announceChange(QStringLiteral("animationSpeed"));
    // Only stored here; setPlayingAnimation reads it when it works out the length of a run.
    state_->animationSpeed_ = speed;
}

void ZVSliderTableView::setReplayAnimation(bool replay) {
    if (!replay)
        return;
    // The animation list began its run again from 0 by itself: the playhead goes back there to
    // run along, without announcing the time. The list follows the table's time, and a time
    // set here would reach it as a scrub, which stops the run it just began (leaving the
    // playhead running on alone).
    state_->currentTime_ = 0;
    if (std::shared_ptr<ca::Layer> line = timeIndicatorLayer()) {
        const double x = xLocationForTime(0);
        ca::Transaction::begin();
        ca::Transaction::setDisableActions(true);
        // The old run has to go before the line is placed, or it would still show. Actions are off
        // so that the jump back to 0 is not eased.
        line->removeAllAnimations();
        const cg::Rect frame = line->frame();
        line->setFrame({x, 0, frame.size.width, frame.size.height});
        header_->setIndicatorHandleAtPoint({x, 0});
        if (auto handle = header_->indicatorHandleLayer())
            handle->removeAllAnimations();
        ca::Transaction::commit();
    }
    // Comes last because the length of the run is worked out from the current time: from 0 it is
    // the whole axis.
    setPlayingAnimation(true);
}

// Moves the handle alone; neither the line nor the stored time changes.
void ZVSliderTableView::setAtPos() { header_->setIndicatorHandleAtPoint({xLocationForTime(currentTime()), 0}); }

// From here until endEventFromMouse, setCurrentTime moves the line without easing. The state is a
// plain flag, not a count, so nested starts are all ended by a single end.
void ZVSliderTableView::startEventFromMouse() {
    eventFromMouse_ = true;
    PMGlobalHelper::sharedInstance().setCurrentlyMouseDown(true);
    if (auto controller = animationController())
        controller->currentlyMouseDownChanged(true);
}

void ZVSliderTableView::endEventFromMouse() {
    eventFromMouse_ = false;
    PMGlobalHelper::sharedInstance().setCurrentlyMouseDown(false);
    if (auto controller = animationController())
        controller->currentlyMouseDownChanged(false);
}

// ================= Snap times =================

void ZVSliderTableView::setSnapKeytimeValues(const std::vector<double>& times) {
    // The flag lets the very first call through even when its list is empty and so equal to the
    // initial one.
    if (snapKeytimesSet_ && times == snapKeytimeValues_)
        return;
    snapKeytimesSet_ = true;
    snapKeytimeValues_ = times;
}

std::vector<double> ZVSliderTableView::snapXLocations() const {
    // Kept as times and placed at the zoom shown now, so a zoom never leaves stale positions.
    std::vector<double> xs;
    for (double t : snapKeytimeValues_) {
        // Rounding to float first makes times that differ only by double rounding noise land on
        // the same x, where the search below drops the repeat. The first occurrence is kept, in
        // the order given, without sorting.
        const double x = xLocationForTime(double(float(t)));
        if (std::isfinite(t) && std::find(xs.begin(), xs.end(), x) == xs.end())
            xs.push_back(x);
    }
    return xs;
}
