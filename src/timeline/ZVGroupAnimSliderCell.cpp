/*
 * Turns the first keyframe attribute of the cell's timeline into a horizontal span and shows it in
 * two ways. shapePathForLayer() builds one bracket shape, which drawRect() paints in cell
 * coordinates and updateHighlightAttribute() hands to a separate outline layer that fades in on
 * selection. The slider type sets colour and width, and the layer type leaves both drawing and
 * highlighting early. Right presses update the selection before the delegate hears of them.
 */
#include "timeline/ZVGroupAnimSliderCell.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "foundation/ColorHexString.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/Transaction.h"
#include "platform/cg/BezierPath.h"
#include "timeline/ZVSliderTableView.h"

#include <QPainter>

#include <cmath>

NS_DEFINE_CLASS(ZVGroupAnimSliderCell, ZVAnimSliderCell) {}

namespace {

cg::Color groupHex(const char* hex, double alpha = 1) {
    // Text that does not parse as a colour gives a default-constructed Color instead of an error.
    return colorWithHexString(QString::fromLatin1(hex), alpha).value_or(cg::Color{});
}

} // namespace

ZVGroupAnimSliderCell::ZVGroupAnimSliderCell() { strokeColor_ = groupHex("#8BC1D2").toQColor(); }

ZVGroupAnimSliderCell::~ZVGroupAnimSliderCell() = default;

std::shared_ptr<ZVGroupAnimSliderCell> ZVGroupAnimSliderCell::make(const QString& identifier) {
    auto cell = std::make_shared<ZVGroupAnimSliderCell>();
    cell->setIdentifier(identifier);
    cell->awakeFromNib();
    return cell;
}

// Colour and width follow from the type and are overwritten on every call; the redraw is requested
// because drawRect() reads all three.
void ZVGroupAnimSliderCell::setGroupAnimSliderType(ZVGroupAnimSliderType type) {
    groupAnimSliderType_ = type;
    const bool all = type == ZVGroupAnimSliderTypeAll;
    strokeColor_ = groupHex(all ? "#D7D7D7" : "#8BC1D2").toQColor();
    lineWidth_ = all ? 3 : 2;
    setNeedsDisplay();
}

cg::Rect ZVGroupAnimSliderCell::rectForKeyframeAttribute(const ZVKeyFrameAttribute& attribute) const {
    return rectForSliderFromTime(attribute.fromTime(), attribute.toTimeMax());
}

std::shared_ptr<cg::BezierPath> ZVGroupAnimSliderCell::shapePathForLayer(bool forLayer) const {
    auto timeline = this->timeline();
    auto first = timeline ? timeline->firstKeyframeAttribute() : nullptr;
    if (!first)
        return nullptr;
    const cg::Rect r = rectForKeyframeAttribute(*first);
    // A null rect or a non-finite width or x would spread into the points below, so callers get no
    // path and must test for null.
    if (cg::rectIsNull(r) || !std::isfinite(r.size.width) || !std::isfinite(r.origin.x))
        return nullptr;
    // The highlight layer's frame already sits at the span's origin, so its path starts at 0;
    // adding the origin again would shift the outline twice.
    const double x0 = forLayer ? 0 : r.origin.x, y0 = forLayer ? 0 : r.origin.y;
    const double w = r.size.width, h = r.size.height;
    auto path = std::make_shared<cg::BezierPath>();
    path->setLineCapStyle(cg::LineCapStyle::Round);
    // With x0 and y0 at 0, w 100 and h 20, the ticks run from y 16 to y 4 at x 0 and x 100, and
    // the joining line lies at y 10.
    path->moveToPoint({x0, y0 + 0.8 * h});
    path->lineToPoint({x0, y0 + 0.2 * h});
    path->moveToPoint({x0, y0 + 0.5 * h});
    path->lineToPoint({x0 + w, y0 + 0.5 * h});
    path->moveToPoint({x0 + w, y0 + 0.8 * h});
    path->lineToPoint({x0 + w, y0 + 0.2 * h});
    return path;
}

std::shared_ptr<ca::ShapeLayer> ZVGroupAnimSliderCell::spanHighlightLayer() {
    // Created on first use and kept, so later calls return the same layer. Actions are off during
    // setup so that these first values do not animate, and opacity 0 keeps it hidden until a
    // selection shows it.
    if (!spanHighlightLayer_) {
        ca::Transaction::begin();
        ca::Transaction::setDisableActions(true);
        spanHighlightLayer_ = ca::ShapeLayer::layer();
        spanHighlightLayer_->setAnchorPoint({0, 0});
        spanHighlightLayer_->setLineWidth(1);
        spanHighlightLayer_->setFillColor(cg::Color::clearColor());
        spanHighlightLayer_->setStrokeColor(groupHex("#69A0CD", 0.4));
        spanHighlightLayer_->setShadowColor(groupHex("#69A0CD"));
        spanHighlightLayer_->setShadowOffset({0, 0});
        spanHighlightLayer_->setShadowOpacity(1);
        spanHighlightLayer_->setShadowRadius(2);
        spanHighlightLayer_->setLineCap(QStringLiteral("round"));
        spanHighlightLayer_->setZPosition(1000);
        spanHighlightLayer_->setOpacity(0);
        layer()->addSublayer(spanHighlightLayer_);
        ca::Transaction::commit();
    }
    return spanHighlightLayer_;
}

void ZVGroupAnimSliderCell::updateHighlightAttribute() {
    // A selected layer header shows no highlight, nor does its name cell.
    if (groupAnimSliderType_ == ZVGroupAnimSliderTypeLayer)
        return;
    auto timeline = this->timeline();
    auto first = timeline ? timeline->firstKeyframeAttribute() : nullptr;
    std::shared_ptr<ca::ShapeLayer> outline = spanHighlightLayer();
    // The selection must be the very same object as the first attribute. Testing first for null
    // keeps two null pointers from counting as a match and being dereferenced below.
    if (first && selectedKeyframeAttribute() == first) {
        const cg::Rect r = rectForKeyframeAttribute(*first);
        if (!cg::rectIsNull(r) && cg::rectIsFinite(r)) {
            ca::Transaction::begin();
            ca::Transaction::setDisableActions(true);
            outline->setFrame(r);
            outline->setPath(shapePathForLayer(true));
            // The lasting opacity is set without an implicit animation; the explicit fade then
            // plays over it, and the layer stays visible once the fade ends.
            outline->setOpacity(1);
            ca::Transaction::commit();
            auto fade = ca::BasicAnimation::animationWithKeyPath(QStringLiteral("opacity"));
            fade->setFromValue(ns::Value(0.0));
            fade->setToValue(ns::Value(1.0));
            fade->setDuration(0.5);
            // The fixed key makes a new fade replace a running one and lets the other branch
            // remove it.
            outline->addAnimation(fade, QStringLiteral("opacity"));
        }
    } else {
        ca::Transaction::begin();
        ca::Transaction::setDisableActions(true);
        // A fade still running would override the opacity of 0 on screen, so it is removed first.
        outline->removeAnimationForKey(QStringLiteral("opacity"));
        outline->setOpacity(0);
        ca::Transaction::commit();
    }
    if (ZVSliderTableView* table = tableView())
        table->layersDidChange();
}

void ZVGroupAnimSliderCell::drawRect(QPainter& painter, const cg::Rect&) {
    if (groupAnimSliderType_ != ZVGroupAnimSliderTypeAll)
        return;
    std::shared_ptr<cg::BezierPath> path = shapePathForLayer(false);
    if (!path)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(strokeColor_, lineWidth_);
    // The cap is set on the pen because a QPainterPath carries geometry only, not the cap style
    // given to the bezier path.
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path->toQPainterPath());
}

bool ZVGroupAnimSliderCell::rightMouseDown(const ui::Event& event) {
    // Holds the cell until the handler returns, even if the selection change or the delegate drops
    // the last other reference to it.
    const std::shared_ptr<ns::Object> keep = shared_from_this();
    std::shared_ptr<ZVKeyFrameAttribute> attribute = keyframeAttributeAtPoint(locationOfEvent(event));
    // Selecting comes before the delegate call, which reads selectedKeytimeIndex() and so reports
    // the state after this press.
    setSelectedKeyframeAttribute(attribute);
    if (ZVSliderTableView* table = tableView())
        table->setAsFirstResponder();
    if (auto d = delegate())
        d->animSliderCellHandleRightMouse(*this, event, attribute, selectedKeytimeIndex());
    return true;
}
