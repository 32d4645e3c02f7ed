// The row cell: properties, observation, geometry and the transient marks.
#include "timeline/ZVAnimSliderCell.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "foundation/ColorHexString.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVCanvasServices.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/MediaTimingFunction.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/TextLayer.h"
#include "platform/ca/Transaction.h"
#include "platform/ns/RunLoop.h"
#include "timeline/ZVPathShapeLayer.h"
#include "timeline/ZVSliderTableView.h"

#include <QPainterPath>

#include <cmath>
#include <unordered_set>

NS_DEFINE_CLASS(ZVAnimSliderCell, ZVTableCellView) {}

namespace {

// A string that can't be parsed gives a default-constructed colour, not an error. Passing alpha 0
// is how the layers below get a transparent fill.
cg::Color cellHex(const char* hex, double alpha = 1) {
    return colorWithHexString(QString::fromLatin1(hex), alpha).value_or(cg::Color{});
}

const cg::Color kSystemGreen = cg::Color::colorWithSRGBRed(0.156, 0.804, 0.255);

std::shared_ptr<cg::BezierPath> pathFrom(const QPainterPath& qp) {
    return std::make_shared<cg::BezierPath>(cg::BezierPath::fromQPainterPath(qp));
}

// A transaction with implicit actions disabled for its scope.
struct QuietTransaction {
    // The transaction has to be opened first, because disabling actions applies to the current
    // one. Committing in the destructor closes it on early returns as well, and scopes may be
    // nested.
    QuietTransaction() {
        ca::Transaction::begin();
        ca::Transaction::setDisableActions(true);
    }
    ~QuietTransaction() { ca::Transaction::commit(); }
};

// Layers answer no implicit actions here, so a change the row asks to fade is animated
// explicitly: from the opacity shown now to the new one over `duration`.
void fadeOpacity(ca::Layer& layer, float to, double duration) {
    // Read before the new value is set, and from the presentation layer, so a fade that interrupts
    // another starts at the opacity on screen. A layer caught at 0.4 on its way to 1 fades from
    // 0.4 to 0 and doesn't jump first.
    const float shown = layer.presentationLayerAlone()->opacity();
    {
        QuietTransaction quiet;
        layer.setOpacity(to);
    }
    // The model value is already in place, so without a duration or a visible difference there is
    // nothing to animate.
    if (duration <= 0 || shown == to)
        return;
    auto fade = ca::BasicAnimation::animationWithKeyPath(QStringLiteral("opacity"));
    fade->setFromValue(ns::Value(double(shown)));
    fade->setToValue(ns::Value(double(to)));
    fade->setDuration(duration);
    // The fixed key makes a new fade replace the running one, so fades don't pile up on the layer.
    layer.addAnimation(fade, QStringLiteral("opacity"));
}

} // namespace

ZVAnimSliderCell::ZVAnimSliderCell() { setIdentifier(kIdentifier); }

ZVAnimSliderCell::~ZVAnimSliderCell() = default;

std::shared_ptr<ZVAnimSliderCell> ZVAnimSliderCell::make(const QString& identifier) {
    auto cell = std::make_shared<ZVAnimSliderCell>();
    cell->setIdentifier(identifier);
    // Notifications are registered here and not in the constructor, since the handlers need a weak
    // reference to a cell that a shared pointer already owns. A cell created without make gets no
    // notifications until awakeFromNib is called.
    cell->awakeFromNib();
    return cell;
}

void ZVAnimSliderCell::awakeFromNib() {
    // Makes a second call harmless; otherwise each handler would be registered, and run, twice.
    if (!tokens_.empty())
        return;
    auto& center = ns::NotificationCenter::defaultCenter();
    std::weak_ptr<ZVAnimSliderCell> weak = self();
    // Builds one registration per notification. No sender is named, so the handlers have to sort
    // out for themselves which posts concern this row. The weak reference lets a cell go away
    // while still registered.
    auto on = [&center, weak](const QString& name, void (ZVAnimSliderCell::*method)(const ns::Notification&)) {
        return center.addObserver(name, ns::Value(), [weak, method](const ns::Notification& n) {
            if (auto c = weak.lock())
                ((*c).*method)(n);
        });
    };
    tokens_.push_back(on(kZVAnimSliderKeyframeDeselectedNotification, &ZVAnimSliderCell::keyframeDeselected));
    tokens_.push_back(on(kZVKeyframeValueCannotChangeNotification, &ZVAnimSliderCell::keyframeValueCannotChange));
    tokens_.push_back(on(kZVWillDragConnectorNotification, &ZVAnimSliderCell::willDragConnector));
    tokens_.push_back(on(kZVDidDragConnectorNotification, &ZVAnimSliderCell::didDragConnector));
}

// ================= Properties and observation =================

void ZVAnimSliderCell::setTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline) {
    // The order matters: the new timeline is stored first because observeTimeline reads it, and
    // the old observations are cleared before new ones are added, or the row would go on reacting
    // to its former timeline.
    timeline_ = timeline;
    observations_.clear();
    observeTimeline();
    // A reused cell shows the new timeline's state at once, as every observation firing would.
    if (timeline) {
        // A selection left from the previous row survives only if the new timeline owns it. It is
        // reset directly, because setSelectedKeyframeAttribute would also write to the new
        // timeline's selected flag.
        std::shared_ptr<ZVKeyFrameAttribute> selected = selectedKeyframeAttribute();
        if (selected && !timeline->ownsAttribute(*selected))
            selectedKeyframeAttribute_.reset();
        // Priming the remembered time keeps the key time observer from redrawing when it fires
        // with an unchanged value.
        if (auto first = timeline->firstKeyframeAttribute())
            prevKeytime_ = first->selectedKeytimeIndexTime();
        // Picks up a selection the canvas already holds, which no change notice would report to a
        // cell that starts observing now.
        canvasSelectionChanged();
    }
    setNeedsDisplay();
    // Also runs for a null timeline, where it takes away the outline and the header highlight of
    // the previous row. The repeat mark update below returns at once in that case.
    updateHighlightAttribute();
    QuietTransaction quiet;
    updateRepeatLayerCount();
}

// Only adds to the list of observations, so the caller must have emptied it; a second call on its
// own would make each handler run twice.
void ZVAnimSliderCell::observeTimeline() {
    std::shared_ptr<ZVKeyPathTimeline> timeline = timeline_.lock();
    if (!timeline)
        return;
    std::weak_ptr<ZVAnimSliderCell> weak = std::static_pointer_cast<ZVAnimSliderCell>(shared_from_this());
    // Each registration is stored in observations_, so clearing that list lets go of the whole
    // set. The handler receives the cell as an argument and captures nothing, which leaves the
    // weak reference as the only link back.
    auto watch = [&](ns::Object& object, const QString& keyPath, std::function<void(ZVAnimSliderCell&)> handler) {
        observations_.push_back(object.observe(keyPath, ns::ObservingOptionNew,
                                               [weak, handler](const QString&, ns::Object*, const ns::Change&) {
                                                   if (auto cell = weak.lock())
                                                       handler(*cell);
                                               }));
    };
    watch(*timeline, QStringLiteral("firstKeyframeAttribute.animationType"), [](ZVAnimSliderCell& c) { c.setNeedsDisplay(); });
    watch(*timeline, QStringLiteral("firstKeyframeAttribute.repeatCount"), [](ZVAnimSliderCell& c) { c.updateRepeatLayerCount(); });
    watch(*timeline, QStringLiteral("firstKeyframeAttribute.selectedKeytimeIndex"),
          [](ZVAnimSliderCell& c) { c.firstAttributeSelectedKeytimeChanged(); });
    watch(*timeline, QStringLiteral("firstKeyframeAttribute.selectedKeytimeIndexTime"), [](ZVAnimSliderCell& c) {
        auto t = c.timeline();
        auto first = t ? t->firstKeyframeAttribute() : nullptr;
        // This property can be announced without a new value. Comparing with the last time seen
        // skips a redraw and two mark updates in that case, and the new time is stored before
        // those updates run.
        if (!first || first->selectedKeytimeIndexTime() == c.prevKeytime_)
            return;
        c.prevKeytime_ = first->selectedKeytimeIndexTime();
        c.setNeedsDisplay();
        c.updateHighlightAttribute();
        c.updateRepeatLayerCount();
    });
    watch(*timeline, QStringLiteral("firstKeyframeAttribute.fromTime"), [](ZVAnimSliderCell& c) { c.firstAttributeTimeChanged(); });
    watch(*timeline, QStringLiteral("firstKeyframeAttribute.toTime"), [](ZVAnimSliderCell& c) { c.firstAttributeTimeChanged(); });
    watch(*timeline, QStringLiteral("willBeDestroyed"), [](ZVAnimSliderCell& c) { c.timelineWillBeDestroyed(); });
    // The canvas is watched only if its class declares the property. With another kind of canvas
    // the row still works but does not follow a canvas selection.
    if (auto owner = timeline->ownerPathGroup())
        if (auto canvas = std::dynamic_pointer_cast<ns::Object>(owner->pathView()))
            if (canvas->classInfo().property(QStringLiteral("selectedKeyframeAttribute")))
                watch(*canvas, QStringLiteral("selectedKeyframeAttribute"), [](ZVAnimSliderCell& c) {
                    c.canvasSelectionChanged();
                });
}

void ZVAnimSliderCell::firstAttributeSelectedKeytimeChanged() {
    // Stored without passing it back to the attribute it came from: no announcement loop.
    std::shared_ptr<ZVKeyFrameAttribute> selected = selectedKeyframeAttribute();
    // Falls back to index 0 when nothing is selected.
    selectedKeytimeIndex_ = selected ? selected->selectedKeytimeIndex() : 0;
    setNeedsDisplay();
    updateHighlightAttribute();
    updateRepeatLayerCount();
}

void ZVAnimSliderCell::firstAttributeTimeChanged() {
    // Both the start and the end time lead here, since either one moves the rectangle by which the
    // bar, the outline and the repeat arrow are placed.
    setNeedsDisplay();
    updateHighlightAttribute();
    QuietTransaction quiet;
    updateRepeatLayerCount();
}

void ZVAnimSliderCell::canvasSelectionChanged() {
    std::shared_ptr<ZVKeyPathTimeline> timeline = timeline_.lock();
    if (!timeline)
        return;
    std::shared_ptr<ZVPathGroup> owner = timeline->ownerPathGroup();
    auto canvas = owner ? std::dynamic_pointer_cast<ns::Object>(owner->pathView()) : nullptr;
    if (!canvas || !canvas->classInfo().property(QStringLiteral("selectedKeyframeAttribute")))
        return;
    auto selected = std::dynamic_pointer_cast<ZVKeyFrameAttribute>(
        canvas->valueForKey(QStringLiteral("selectedKeyframeAttribute")).toObject());
    std::shared_ptr<ZVKeyFrameAttribute> first = timeline->firstKeyframeAttribute();
    // This method only ever takes on a selection. When the canvas selects something else, or
    // nothing, it returns without clearing; the clearing comes through the deselection
    // notification.
    if (!selected || selected != first)
        return;
    // Stored before posting, because the notification reads the selected attribute back from the
    // cell. A cell outside a window takes the selection silently.
    setSelectedKeyframeAttribute(selected);
    if (isInWindow())
        postSelectedNotification();
}

void ZVAnimSliderCell::timelineWillBeDestroyed() {
    std::shared_ptr<ZVKeyPathTimeline> timeline = timeline_.lock();
    // A change of the flag back to false is ignored. A timeline that has already expired goes
    // through, so the marks are still cleaned up.
    if (timeline && !timeline->willBeDestroyed())
        return;
    timeline_.reset();
    observations_.clear();
    QuietTransaction quiet;
    // The attribute highlight and the arrow are removed outright and will be created again on next
    // use; the text and the outline are only made invisible and stay attached.
    if (attrHighlightLayer_) {
        attrHighlightLayer_->removeFromSuperlayer();
        attrHighlightLayer_.reset();
    }
    if (repeatCountLayer_) {
        repeatCountLayer_->removeFromSuperlayer();
        repeatCountLayer_.reset();
    }
    if (repeatCountTextLayer_)
        repeatCountTextLayer_->setHidden(true);
    if (highlightLayer_)
        highlightLayer_->setOpacity(0);
    setNeedsDisplay();
}

void ZVAnimSliderCell::setSelectedKeyframeAttribute(const std::shared_ptr<ZVKeyFrameAttribute>& attribute) {
    // Compared before the member is overwritten, so setting the same attribute again doesn't
    // restart the outline or the redraw.
    const bool changed = attribute != selectedKeyframeAttribute_.lock();
    selectedKeyframeAttribute_ = attribute;
    if (changed) {
        updateHighlightAttribute();
        setNeedsDisplay();
    }
    if (std::shared_ptr<ZVKeyPathTimeline> timeline = timeline_.lock()) {
        // The timeline's flag is brought into line even when the cell's selection did not change.
        // A null attribute, or one that isn't the first, clears it, and the flag is written only
        // when it differs, to avoid needless change notices.
        const bool isFirst = attribute && attribute == timeline->firstKeyframeAttribute();
        if (timeline->selected() != isFirst)
            timeline->setSelected(isFirst);
    }
}

void ZVAnimSliderCell::setSelectedKeytimeIndex(std::int64_t index) {
    selectedKeytimeIndex_ = index;
    std::shared_ptr<ZVKeyFrameAttribute> selected = selectedKeyframeAttribute();
    // Negative indices and kNotFound stay local to the cell. The comparison with the attribute's
    // own index ends the round trip, as the attribute's change comes back through
    // firstAttributeSelectedKeytimeChanged.
    if (selected && index >= 0 && index != kNotFound && selected->selectedKeytimeIndex() != index)
        selected->setSelectedKeytimeIndex(index);
}

void ZVAnimSliderCell::prepareForReuse() {
    // The members are tested directly, because the accessors of the same names would create the
    // missing layers just to hide them. Timeline and selection are left for setTimeline to
    // replace.
    QuietTransaction quiet;
    if (highlightLayer_)
        highlightLayer_->setOpacity(0);
    if (repeatCountLayer_)
        repeatCountLayer_->setHidden(true);
    if (repeatCountTextLayer_)
        repeatCountTextLayer_->setHidden(true);
    if (cannotChangeValueLayer_)
        hideCannotChangeValueLayer();
    if (bindHighlightLayer_)
        bindHighlightLayer_->setPath(nullptr);
}

// ================= Layers =================

std::shared_ptr<ca::ShapeLayer> ZVAnimSliderCell::highlightLayer() {
    // Created on first use, so rows that are never selected carry no outline layer. Code that
    // merely hides or clears a mark should test the member instead of calling this.
    if (!highlightLayer_) {
        QuietTransaction quiet;
        highlightLayer_ = ca::ShapeLayer::layer();
        highlightLayer_->setFillColor(cellHex("#FFFFFF", 0));
        highlightLayer_->setLineWidth(1.2);
        highlightLayer_->setStrokeColor(cellHex("#69A0CD"));
        highlightLayer_->setShadowColor(cellHex("#69A0CD"));
        highlightLayer_->setShadowOffset({0, 0});
        highlightLayer_->setShadowOpacity(0.7f);
        highlightLayer_->setShadowRadius(3);
        // Stacking order of the marks: the repeat arrow and its text at 999, outlines at 1000,
        // connector discs at 1001 and the blinking refusal mark at 10000.
        highlightLayer_->setZPosition(1000);
        highlightLayer_->setOpacity(0);
        layer()->addSublayer(highlightLayer_);
    }
    return highlightLayer_;
}

std::shared_ptr<ca::Layer> ZVAnimSliderCell::attrHighlightLayer() {
    if (!attrHighlightLayer_) {
        QuietTransaction quiet;
        attrHighlightLayer_ = ca::Layer::layer();
        attrHighlightLayer_->setZPosition(1000);
        layer()->addSublayer(attrHighlightLayer_);
    }
    return attrHighlightLayer_;
}

std::shared_ptr<ca::ShapeLayer> ZVAnimSliderCell::cannotChangeValueLayer() {
    if (!cannotChangeValueLayer_) {
        QuietTransaction quiet;
        cannotChangeValueLayer_ = ca::ShapeLayer::layer();
        // With the anchor at the corner before the frame is set, the layer's position equals the
        // frame's origin. The size is taken from the cell once, when the layer is created.
        cannotChangeValueLayer_->setAnchorPoint({0, 0});
        cannotChangeValueLayer_->setFrame(bounds());
        cannotChangeValueLayer_->setFillColor(kSystemGreen);
        cannotChangeValueLayer_->setStrokeColor(kSystemGreen);
        cannotChangeValueLayer_->setOpacity(0.6f);
        cannotChangeValueLayer_->setShadowColor(cellHex("#C70000"));
        cannotChangeValueLayer_->setShadowOffset({2, 0});
        cannotChangeValueLayer_->setShadowOpacity(0.8f);
        cannotChangeValueLayer_->setShadowRadius(10);
        // The hidden flag doubles as the "not blinking" state that keyframeValueCannotChange tests
        // before it starts the animation.
        cannotChangeValueLayer_->setHidden(true);
        cannotChangeValueLayer_->setZPosition(10000);
        layer()->addSublayer(cannotChangeValueLayer_);
    }
    return cannotChangeValueLayer_;
}

std::shared_ptr<ZVPathShapeLayer> ZVAnimSliderCell::repeatCountLayer() {
    if (!repeatCountLayer_) {
        QuietTransaction quiet;
        repeatCountLayer_ = ZVPathShapeLayer::layer();
        repeatCountLayer_->setFrame({0, 0, 30, frame().size.height});
        // Anchored at the middle of the left edge, so that setting the position to the end of the
        // bar makes the arrow begin right there.
        repeatCountLayer_->setAnchorPoint({0, 0.5});
        repeatCountLayer_->setOpacity(0.8f);
        repeatCountLayer_->setLineCap(ca::kLineCapRound);
        repeatCountLayer_->setLineWidth(2);
        repeatCountLayer_->setStrokeColor(cellHex("#FFCC00"));
        repeatCountLayer_->setFillColor(cellHex("#FFFFFF", 0));
        repeatCountLayer_->setHidden(true);
        repeatCountLayer_->setZPosition(999);
        layer()->addSublayer(repeatCountLayer_);
    }
    return repeatCountLayer_;
}

std::shared_ptr<ca::TextLayer> ZVAnimSliderCell::repeatCountTextLayer() {
    if (!repeatCountTextLayer_) {
        QuietTransaction quiet;
        repeatCountTextLayer_ = ca::TextLayer::layer();
        repeatCountTextLayer_->setFrame({0, 0, 50, 16});
        repeatCountTextLayer_->setAnchorPoint({0, 0.5});
        repeatCountTextLayer_->setOpacity(1);
        repeatCountTextLayer_->setForegroundColor(cellHex("#F6F6F6"));
        repeatCountTextLayer_->setFontSize(12);
        repeatCountTextLayer_->setHidden(true);
        repeatCountTextLayer_->setZPosition(999);
        layer()->addSublayer(repeatCountTextLayer_);
    }
    return repeatCountTextLayer_;
}

std::shared_ptr<ca::ShapeLayer> ZVAnimSliderCell::bindHighlightLayer() {
    if (!bindHighlightLayer_) {
        QuietTransaction quiet;
        bindHighlightLayer_ = ca::ShapeLayer::layer();
        // This layer is never hidden; without a path it shows nothing, so dragging turns it on and
        // off by setting and clearing the path.
        bindHighlightLayer_->setAnchorPoint({0, 0});
        bindHighlightLayer_->setFrame(bounds());
        bindHighlightLayer_->setFillColor(cellHex("#406FCF"));
        bindHighlightLayer_->setOpacity(0.7f);
        bindHighlightLayer_->setZPosition(1001);
        layer()->addSublayer(bindHighlightLayer_);
    }
    return bindHighlightLayer_;
}

// ================= Geometry =================

double ZVAnimSliderCell::secondPerPoint() const {
    // An empty result means there is no canvas to ask, which is different from a canvas that
    // answers 0. The scale comes from the cell's own layer first, then from the timeline's owner,
    // and last from the table.
    auto canvasSeconds = [](const std::shared_ptr<ZVPathGroup>& layer) -> std::optional<double> {
        if (!layer)
            return std::nullopt;
        if (auto canvas = std::dynamic_pointer_cast<ZVPathViewInterface>(layer->pathView()))
            return canvas->secondPerPoint();
        return std::nullopt;
    };
    if (auto s = canvasSeconds(pathGroup()))
        return *s;
    if (auto timeline = timeline_.lock())
        if (auto s = canvasSeconds(timeline->ownerPathGroup()))
            return *s;
    // Without any source the result is 0. Its inverse is then infinite, which the rectangle
    // methods below turn into a null rectangle.
    return tableView() ? tableView()->secondPerPoint() : 0;
}

// Time zero lies 8 points from the left edge. At 0.01 seconds per point x 108 is 1 second, and
// xLocationAtTime(1) gives 108 again. Nothing is clamped, so points left of 8 give negative times.
double ZVAnimSliderCell::timeForLocation(cg::Point p) const { return (p.x - 8) * secondPerPoint(); }

double ZVAnimSliderCell::xLocationAtTime(double t) const { return t * (1 / secondPerPoint()) + 8; }

double ZVAnimSliderCell::timeOffsetForPointDisplacement(cg::Point p) const {
    // Subtracting the time at x 0 cancels the 8 point margin, so a distance converts purely by
    // scale: 50 points at 0.01 give 0.42 minus -0.08, which is 0.5 seconds.
    return timeForLocation(p) - timeForLocation({0, 0});
}

std::vector<double> ZVAnimSliderCell::xLocationsForTimes(const std::vector<double>& times) const {
    // Thousands of keytimes can be snap targets: repeats are found by hash, in one pass.
    std::vector<double> xs;
    std::unordered_set<double> seen;
    for (double t : times) {
        // Rounding through float first lets times that differ only by double precision noise fall
        // on the same x and count as one. Positions keep the order in which they first appear.
        const double x = xLocationAtTime(double(float(t)));
        if (seen.insert(x).second)
            xs.push_back(x);
    }
    return xs;
}

cg::Rect ZVAnimSliderCell::rectForSliderFromTime(double from, double to) const {
    const double k = 1 / secondPerPoint();
    // Zero scale or a missing time would otherwise put infinities into layer frames. With valid
    // input, 0.5 to 2 seconds at 0.01 per point gives x 58 and width 150.
    if (!std::isfinite(k) || !std::isfinite(from) || !std::isfinite(to))
        return cg::kRectNull;
    return {from * k + 8, 0, (to - from) * k, frame().size.height};
}

cg::Rect ZVAnimSliderCell::rectForKeyframeAttribute(const ZVKeyFrameAttribute& attribute) const {
    cg::Rect r = rectForSliderFromTime(attribute.fromTime(), attribute.toTime());
    // Returned untouched, so that a caller's test for a null rectangle still works; the lines
    // below would overwrite its y and height.
    if (cg::rectIsNull(r))
        return r;
    r.origin.y = 1;
    r.size.height = frame().size.height - 2;
    return r;
}

cg::Rect ZVAnimSliderCell::rectForFirstKeyframeAttribute() const {
    auto timeline = timeline_.lock();
    auto first = timeline ? timeline->firstKeyframeAttribute() : nullptr;
    return first ? rectForKeyframeAttribute(*first) : cg::kRectNull;
}

cg::Rect ZVAnimSliderCell::frameForKeytimeAtIndex(std::int64_t index, const ZVKeyFrameAttribute& attribute) const {
    const double t = attribute.timeAtKeyframeIndex(index);
    // Times at or above kZVNoTimeValue are treated as no position at all, so callers must test for
    // a null rectangle before drawing.
    if (!std::isfinite(t) || t >= kZVNoTimeValue)
        return cg::kRectNull;
    const double x = xLocationAtTime(t);
    if (!std::isfinite(x))
        return cg::kRectNull;
    // A 14 point wide box centred on the key time: at 0.01 seconds per point, 1 second gives x 101
    // to 115, with one point free above and below.
    return {x - 7, 1, 14, frame().size.height - 2};
}

double ZVAnimSliderCell::keyframeOutsetForKeyframe(const ZVKeyFrameAttribute& attribute) {
    // The values are negative because they push outwards. updateHighlightAttribute uses 1 minus
    // this value as a radius: 6 for a colour, 8 for a gradient, 7 for numbers, fractions and
    // booleans, and 4 otherwise.
    switch (attribute.keyframeValueType()) {
    case ZVKeyframeValueTypeColor: return -5;
    case ZVKeyframeValueTypeGradient: return -7;
    case ZVKeyframeValueTypeNumber:
    case ZVKeyframeValueTypeFraction:
    case ZVKeyframeValueTypeBool: return -6;
    default: return -3;
    }
}

ZVTableCellView* ZVAnimSliderCell::mainCell() const {
    ZVSliderTableView* table = tableView();
    ZVSliderTableView* names = table ? table->keypathView() : nullptr;
    if (!names)
        return nullptr;
    const auto mine = table->cellsAtColumnIndex(0);
    const auto theirs = names->cellsAtColumnIndex(0);
    // Rows are paired by position, so this relies on both tables listing their loaded cells in the
    // same order. A cell that isn't in its table's list, or has no counterpart, gets null.
    for (std::size_t i = 0; i < mine.size(); ++i)
        if (mine[i].get() == this)
            return i < theirs.size() ? theirs[i].get() : nullptr;
    return nullptr;
}

// ================= Marks =================

void ZVAnimSliderCell::updateDisplay() {
    setNeedsDisplay();
    updateHighlightAttribute();
    QuietTransaction quiet;
    updateRepeatLayerCount();
}

void ZVAnimSliderCell::updateHighlightAttribute() {
    std::shared_ptr<ZVKeyPathTimeline> timeline = timeline_.lock();
    std::shared_ptr<ZVKeyFrameAttribute> first = timeline ? timeline->firstKeyframeAttribute() : nullptr;
    std::shared_ptr<ZVKeyFrameAttribute> selected = selectedKeyframeAttribute();
    const cg::Rect r = first ? rectForKeyframeAttribute(*first) : cg::kRectNull;
    // The outline needs the selected attribute to be this row's first one and its bar to have a
    // usable rectangle; otherwise the row is shown as unselected.
    if (selected && selected == first && cg::rectIsFinite(r) && !cg::rectIsNull(r)) {
        std::shared_ptr<ca::ShapeLayer> outline = highlightLayer();
        {
            QuietTransaction quiet;
            const double w = r.size.width, h = r.size.height;
            const double rho = 1 - keyframeOutsetForKeyframe(*first);
            // The path is in the outline layer's own coordinates, with the bar's corner at 0, 0.
            // It follows the bar's rectangle, with a half circle of radius rho bulging out at
            // mid-height on each end to go around the end marks.
            QPainterPath p;
            p.moveTo(0, h / 2 + rho);
            p.arcTo(QRectF(-rho, h / 2 - rho, 2 * rho, 2 * rho), 270, -180);
            p.lineTo(0, 0);
            p.lineTo(w, 0);
            p.arcTo(QRectF(w - rho, h / 2 - rho, 2 * rho, 2 * rho), 90, -180);
            p.lineTo(w, h);
            p.lineTo(0, h);
            p.closeSubpath();
            outline->setAnchorPoint({0, 0});
            outline->setFrame(r);
            outline->setPath(pathFrom(p));
        }
        // Frame and path were changed without animation above, so the outline jumps to its place
        // and only its opacity fades in. If it is fully visible already, nothing is animated.
        fadeOpacity(*outline, 1, 0.5);
        if (ZVTableCellView* header = mainCell())
            header->setHighlighted(true);
    } else {
        if (highlightLayer_) {
            QuietTransaction quiet;
            // A fade still running would keep showing the outline over the new model value of 0,
            // so it is removed first.
            highlightLayer_->removeAnimationForKey(QStringLiteral("opacity"));
            highlightLayer_->setOpacity(0);
        }
        if (ZVTableCellView* header = mainCell())
            header->setHighlighted(false);
    }
    if (ZVSliderTableView* table = tableView())
        table->layersDidChange();
}

// Returns -1 for an endless repeat, 0 when there is no first attribute or the count isn't a
// number, and otherwise the count cut to a whole number, so 2.7 gives 2.
std::int64_t ZVAnimSliderCell::repeatCountOfFirstAttribute() const {
    auto timeline = timeline_.lock();
    auto first = timeline ? timeline->firstKeyframeAttribute() : nullptr;
    if (!first)
        return 0;
    const double count = first->repeatCount();
    // Infinity has no integer: tested first and shown as "INF".
    if (first->repeatCountIsInfinity() || std::isinf(count))
        return -1;
    if (!std::isfinite(count))
        return 0;
    // Limited before the cast, because converting a double outside the integer's range is
    // undefined.
    return static_cast<std::int64_t>(std::clamp(std::trunc(count), -1e15, 1e15));
}

void ZVAnimSliderCell::updateRepeatLayerCount() { updateRepeatCountLayerCount(repeatCountOfFirstAttribute()); }

void ZVAnimSliderCell::updateRepeatCountLayerCount(std::int64_t n) {
    if (!timeline_.lock())
        return;
    const bool showing = repeatCountLayer_ && !repeatCountLayer_->isHidden() && repeatCountLayer_->opacity() != 0 &&
                         repeatCountLayer_->path();
    // Counts 0 and 1 need no mark, so a row that shows none stops here and creates no layers. If a
    // mark is visible the method goes on, in order to fade it out.
    if (!showing && n >= 0 && n < 2)
        return;
    const cg::Rect r = rectForFirstKeyframeAttribute();
    // Also catches the null rectangle of a row without a first attribute or without a scale.
    if (!std::isfinite(r.origin.x) || !std::isfinite(r.size.width) || r.size.height == 0)
        return;
    std::shared_ptr<ZVPathShapeLayer> arrow = repeatCountLayer();
    std::shared_ptr<ca::TextLayer> text = repeatCountTextLayer();
    // The tenth of a second applies when the mark appears or goes away. While it stays visible the
    // duration is 0, so it keeps up with a bar being dragged.
    const double d = (arrow->isHidden() || (n >= 0 && n < 2)) ? 0.1 : 0;
    const double maxX = r.origin.x + r.size.width;
    // This y serves both as a cell and as a layer coordinate, because the arrow is as high as the
    // cell and the bar is inset evenly: at height 24, 1 + 22 / 2 is 12.
    const double y = r.origin.y + r.size.height / 2;
    {
        QuietTransaction quiet;
        arrow->setHidden(false);
        text->setHidden(false);
        arrow->setBounds({0, 0, 30, frame().size.height});
        arrow->setPosition({maxX, y});
    }
    // The arrow is 30 points long, with its head reaching back 5 points; a count of 0 sets the tip
    // at 0.
    const double L = n == 0 ? 0 : 30;
    QPainterPath p;
    p.moveTo(4, y);
    p.lineTo(L, y);
    p.lineTo(L - 5, y - 3);
    p.moveTo(L, y);
    p.lineTo(L - 5, y + 3);
    ca::Transaction::begin();
    ca::Transaction::setAnimationDuration(d);
    // The text starts 5 points after the arrow: with a bar ending at x 208 the arrow takes up 208
    // to 238 and the text begins at 243.
    text->setPosition({arrow->position().x + arrow->bounds().size.width + 5, y});
    arrow->setPath(pathFrom(p));
    ca::Transaction::commit();
    fadeOpacity(*arrow, 1, d);
    fadeOpacity(*text, 1, d);
    text->setString(ns::Value(n < 0 ? QStringLiteral("INF") : QString::number(n)));
    // A visible mark whose count fell to 0 or 1 is faded out again. These fades use the same key
    // as the ones just added and so take their place, while the text moves back to the end of the
    // bar.
    if (n >= 0 && n <= 1) {
        fadeOpacity(*arrow, 0, ca::kDefaultAnimationDuration);
        fadeOpacity(*text, 0, ca::kDefaultAnimationDuration);
        {
            QuietTransaction quiet;
            text->setPosition({maxX, text->position().y});
        }
        std::weak_ptr<ZVPathShapeLayer> weakArrow = arrow;
        std::weak_ptr<ca::TextLayer> weakText = text;
        // The layers are hidden a little later so that some of the fade can be seen. Weak
        // references are used because the cell may have dropped its layers, or gone away itself,
        // by then.
        PMGlobalHelper::sharedInstance().runLoop().dispatchAfter(0.1, [weakArrow, weakText] {
            QuietTransaction quiet;
            if (auto a = weakArrow.lock())
                a->setHidden(true);
            if (auto t = weakText.lock())
                t->setHidden(true);
        });
    }
    if (ZVSliderTableView* table = tableView())
        table->layersDidChange();
}

void ZVAnimSliderCell::hideCannotChangeValueLayer() {
    if (!cannotChangeValueLayer_)
        return;
    QuietTransaction quiet;
    cannotChangeValueLayer_->setHidden(true);
    // The blink is set to repeat 10000 times, so it has to be removed explicitly. Hiding the layer
    // also lets the next refusal start a new one.
    cannotChangeValueLayer_->removeAllAnimations();
    cannotChangeValueLayer_->setPath(nullptr);
    if (ZVSliderTableView* table = tableView())
        table->layersDidChange();
}

// ================= Notifications =================

ns::Value ZVAnimSliderCell::windowValue() const {
    // The window's address serves only as an identity to compare between posts; it isn't turned
    // back into a pointer. Without a table or window the value is 0.
    ZVSliderTableView* table = tableView();
    return ns::Value(static_cast<long long>(reinterpret_cast<quintptr>(table ? table->window() : nullptr)));
}

void ZVAnimSliderCell::postSelectedNotification() {
    auto selected = selectedKeyframeAttribute();
    ns::NotificationCenter::defaultCenter().postNotificationName(
        kZVAnimSliderKeyframeSelectedNotification, ns::Value(shared_from_this()),
        {{QStringLiteral("window"), windowValue()},
         {QStringLiteral("keyframe"), selected ? ns::Value(std::static_pointer_cast<ns::Object>(selected)) : ns::Value()},
         {QStringLiteral("index"), ns::Value(static_cast<long long>(selectedKeytimeIndex_))}});
}

void ZVAnimSliderCell::postDeselectedNotification() {
    // The sender observes this notification too, so one post clears this row along with the others
    // in the same window.
    ns::NotificationCenter::defaultCenter().postNotificationName(kZVAnimSliderKeyframeDeselectedNotification,
                                                                 ns::Value(shared_from_this()),
                                                                 {{QStringLiteral("window"), windowValue()}});
}

void ZVAnimSliderCell::keyframeDeselected(const ns::Notification& n) {
    // Only a press in this cell's own window clears its selection, not one in another document.
    auto it = n.userInfo.find(QStringLiteral("window"));
    // A post that carries no window entry is ignored.
    if (it == n.userInfo.end() || !(it->second == windowValue()))
        return;
    deselectAllKeyframe();
    if (attrHighlightLayer_) {
        QuietTransaction quiet;
        attrHighlightLayer_->setOpacity(0);
    }
}

void ZVAnimSliderCell::keyframeValueCannotChange(const ns::Notification& n) {
    auto timeline = timeline_.lock();
    auto first = timeline ? timeline->firstKeyframeAttribute() : nullptr;
    auto owner = timeline ? timeline->ownerPathGroup() : nullptr;
    if (!first || !owner)
        return;
    auto canvas = std::dynamic_pointer_cast<ns::Object>(owner->pathView());
    // The post reaches every registered cell, so two tests narrow it down: the sender must be this
    // row's canvas, and the key path must be that of the row's first attribute.
    if (!canvas || n.object.toObject() != canvas)
        return;
    auto it = n.userInfo.find(QStringLiteral("keypath"));
    if (it == n.userInfo.end() || it->second.toString() != first->keypath())
        return;
    std::shared_ptr<ca::ShapeLayer> blink = cannotChangeValueLayer();
    // The blink starts only if it isn't running. Another refusal during that time leaves the
    // animation alone and just renews the timer below.
    if (blink->isHidden() && first->keytimeCount() > 0) {
        QPainterPath p;
        // Only the first and last key times are marked, each with a small rounded box and a
        // vertical line much longer than a row is high. In a 24 point row the box is 8 by 12.
        for (std::int64_t i : {std::int64_t(0), first->keytimeCount() - 1}) {
            const cg::Rect f = frameForKeytimeAtIndex(i, *first);
            if (!cg::rectIsFinite(f) || cg::rectIsNull(f))
                continue;
            p.addRoundedRect(QRectF(f.origin.x + 3, f.origin.y + 5, f.size.width - 6, f.size.height - 10), 3, 3);
            const double mid = f.origin.x + f.size.width / 2;
            p.moveTo(mid, 0);
            p.lineTo(mid, 10000);
        }
        QuietTransaction quiet;
        blink->setHidden(false);
        blink->setPath(pathFrom(p));
        auto opacity = ca::BasicAnimation::animationWithKeyPath(QStringLiteral("opacity"));
        opacity->setFromValue(ns::Value(0.0));
        opacity->setToValue(ns::Value(0.7));
        opacity->setTimingFunction(ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionEaseIn));
        opacity->setDuration(0.5);
        // Half a second up and half a second back make one pulse per second. The repeat count
        // merely outlasts the timer, which is what really ends the blink.
        opacity->setAutoreverses(true);
        opacity->setRepeatCount(10000);
        blink->addAnimation(opacity, QStringLiteral("opacity"));
    }
    ns::RunLoop& loop = PMGlobalHelper::sharedInstance().runLoop();
    // Cancelling the earlier request makes the two seconds count from the latest refusal: posts at
    // 0 and 1.5 seconds hide the mark at 3.5, not at 2.
    loop.cancelPreviousPerformRequests(this, QStringLiteral("hideCannotChangeValueLayer"), ns::Value());
    loop.perform(self(), QStringLiteral("hideCannotChangeValueLayer"), ns::Value(), 2.0,
                 [](ZVAnimSliderCell& cell, const ns::Value&) { cell.hideCannotChangeValueLayer(); });
    if (ZVSliderTableView* table = tableView())
        table->layersDidChange();
}

void ZVAnimSliderCell::willDragConnector(const ns::Notification&) {
    auto timeline = timeline_.lock();
    auto first = timeline ? timeline->firstKeyframeAttribute() : nullptr;
    // Sender and window are not examined, so each key-path row with a first attribute lights up as
    // a possible target for the connector.
    if (cellType_ != ZVSliderCellTypeKeypath || !first)
        return;
    QPainterPath p;
    for (std::int64_t i = 0; i < first->keytimeCount(); ++i) {
        const cg::Rect f = frameForKeytimeAtIndex(i, *first);
        // Key times without a usable position are left out; the others each get an ellipse filling
        // their 14 point wide box.
        if (cg::rectIsFinite(f) && !cg::rectIsNull(f))
            p.addEllipse(QRectF(f.origin.x, f.origin.y, f.size.width, f.size.height));
    }
    QuietTransaction quiet;
    bindHighlightLayer()->setPath(pathFrom(p));
    if (ZVSliderTableView* table = tableView())
        table->layersDidChange();
}

void ZVAnimSliderCell::didDragConnector(const ns::Notification&) {
    // Tests the member, so ending a drag doesn't create the layer in rows that never showed discs.
    if (cellType_ != ZVSliderCellTypeKeypath || !bindHighlightLayer_)
        return;
    QuietTransaction quiet;
    bindHighlightLayer_->setPath(nullptr);
    if (ZVSliderTableView* table = tableView())
        table->layersDidChange();
}
