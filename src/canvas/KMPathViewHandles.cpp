// The scene canvas's selection frames and handles taken from what Core Animation shows, their
// hit test and cursor rectangles, the overlay gate with the anchor markers, the lock indicator
// over layers whose animated geometry refused an edit, and the motion-path overlay.
#include "canvas/KMPathView.h"

#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVLayerTimelines.h"
#include "canvas/PMOverlayPaint.h"
#include "foundation/ZVGeometry.h"
#include "layers/ZVLiveLayerBuilding.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/MediaClock.h"
#include "platform/ca/MediaTimingFunction.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ns/NotificationCenter.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace {

// Yields null both for an empty pointer and for a group that is no ZVPathGroup. The helpers below
// take null as a sign to fall back to the plain model values. The raw pointer is borrowed and
// lives no longer than the shared one.
const ZVPathGroup* asScene(const std::shared_ptr<PMPathGroup>& layer) { return dynamic_cast<const ZVPathGroup*>(layer.get()); }

// The unturned bounds of what is shown, in canvas coordinates.
cg::Rect shownBounds(const std::shared_ptr<PMPathGroup>& layer) {
    if (const ZVPathGroup* s = asScene(layer))
        return s->bezierPathBoundsWithoutRotationConvertToCanvasCoordinate(true, true, true);
    return layer->bezierPathBoundsWithoutRotation();
}

// A scene layer reports the rotation it is showing, which may differ from its stored one while an
// animation plays; other groups have just the stored value.
double shownRotation(const std::shared_ptr<PMPathGroup>& layer) {
    if (const ZVPathGroup* s = asScene(layer))
        return s->presentationRotation();
    return layer->rotation();
}

// Used both for the cached anchors in shownSelection and for anchorMarkerLayers, so the markers
// drawn and the layers listed follow one rule.
bool showsAnchorMarker(const ZVPathGroup& layer) {
    const ZVLayerKind kind = layer.layerType();
    return kind != ZVLayerKindEmitter && kind != ZVLayerKindView && kind != ZVLayerKindPlain;
}

// Whether what the canvas shows of `layer` follows from its live layer and those it sits in
// alone, so that it holds until the live tree or the layer reports a change: not without a
// live layer, not while anything timed plays in its chain, not for the kinds that take their
// bounds from their children, nor where the key time reads the animated frame or a live layer
// of no size leaves the bounds to the path.
bool readsLastingly(const std::shared_ptr<PMPathGroup>& layer, double keyTime) {
    const ZVPathGroup* s = asScene(layer);
    if (!s)
        return false;
    const ZVLayerKind kind = s->layerType();
    // The second test leans on the order of the ZVLayerKind values: a new kind placed after the
    // mask kind is re-read on every call, one placed before it may be cached.
    if (kind == ZVLayerKindTransform || kind > ZVLayerKindMask)
        return false;
    const std::shared_ptr<ca::Layer> live = s->existingLayer();
    if (!live || live->hasTimedValuesInChain())
        return false;
    // At key time 0 these animated key paths do not prevent caching; past 0 any one of them does.
    if (keyTime > 0 && (s->hasTransformAnimKeypathInAnimation() || s->hasPositionAnimKeypathWithRotationMode() ||
                        s->hasFrameOrBoundsKeypath()))
        return false;
    // One side that isn't zero is enough: a live layer of 0 by 20 can still be cached, one of 0 by
    // 0 cannot.
    const cg::Size size = live->bounds().size;
    return size.width != 0 || size.height != 0;
}

} // namespace

// ---- Frames and handles ----

const KMPathView::ShownSelection& KMPathView::shownSelection() const {
    // The returned reference points into a memo that the next call may rewrite, so callers copy
    // what they need to keep. The memo stands for one selection, one change count and one key
    // time.
    GroupList selected = selectedPathContainers();
    const ZVPathGroup* first = selected.empty() ? nullptr : asScene(selected.front());
    const double keyTime = first ? first->currentKeyTime() : 0;
    // The count is taken before any bounds are read. A change arriving during the reading then
    // leaves an older count in the memo, and the next call reads again. Relaxed order suffices for
    // comparing the number, but it orders no other memory.
    const std::uint64_t changes = shownChanges_.load(std::memory_order_relaxed);
    ShownSelection& memo = shownSelection_;
    // The layers are compared by pointer and in order, so the same layers selected in another
    // order count as a new selection.
    const bool same = memo.read && memo.changes == changes && memo.keyTime == keyTime && memo.layers == selected;
    if (!same) {
        // The selection is moved into the memo here, so from this point on the code must use
        // memo.layers and no longer the local list.
        memo = ShownSelection{std::move(selected), {}, std::nullopt, changes, keyTime, true};
        memo.shown.resize(memo.layers.size());
    }
    bool reread = !same;
    for (std::size_t i = 0; i < memo.layers.size(); ++i) {
        ShownLayer& entry = memo.shown[i];
        // With an unchanged selection, lasting entries are kept and the others are read afresh on
        // each call. A playing layer therefore stays current without the cost of re-reading its
        // still neighbours.
        if (same && entry.lasting)
            continue;
        const std::shared_ptr<PMPathGroup>& layer = memo.layers[i];
        reread = true;
        entry = ShownLayer{};
        entry.lasting = readsLastingly(layer, keyTime);
        entry.frame.rect = shownBounds(layer);
        if (shownRotation(layer) != 0) {
            entry.frame.rotation = layer->rotation();
            entry.frame.rotationPoint = layer->rotationPoint();
        }
        // For kinds without a marker the anchor stays unset, which is how pathDrawView knows to
        // skip them.
        if (const ZVPathGroup* s = asScene(layer); s && showsAnchorMarker(*s))
            entry.anchor = s->presentationAnchorPoint();
    }
    if (reread) {
        // The union is rebuilt from nothing, since growing the old one could never shrink it. An
        // empty selection leaves it unset, and selectionSnapPoints tests for that. Turned layers
        // add their unturned rectangle.
        memo.all.reset();
        for (const ShownLayer& entry : memo.shown)
            memo.all = memo.all ? cg::rectUnion(*memo.all, entry.frame.rect) : entry.frame.rect;
    }
    return memo;
}

std::vector<KMPathView::HandleFrame> KMPathView::boundHandleFrames() const {
    // One layer gives its own frame with handles. Several give a frame each without handles, then
    // an upright one around them all that carries the handles: three layers make four frames.
    const ShownSelection& shown = shownSelection();
    const std::size_t count = shown.layers.size();
    if (count == 1 && shown.layers.front()->shapeType() == PMShapeTypeFrame &&
        selectedIndexPathCount() == 1)
        return {};
    std::vector<HandleFrame> frames;
    frames.reserve(count + 1);
    for (const ShownLayer& entry : shown.shown)
        frames.push_back(entry.frame);
    if (count == 1)
        frames.front().handles = true;
    // The union can be dereferenced here because two or more layers have put at least one
    // rectangle into it.
    if (count >= 2)
        frames.push_back(HandleFrame{*shown.all, 0, {}, true});
    return frames;
}

void KMPathView::drawBoundHandle(QPainter& painter) const {
    // Lengths meant in screen points are divided by the scale to get canvas units: at scale 2, one
    // point is 0.5 units. The scale must not be zero.
    const double s = scale_;
    const QPen framePen = overlaypaint::cosmetic(overlaypaint::hex("#A8AEBD"), 1 / s);
    const std::vector<HandleFrame> frames = boundHandleFrames();
    // The plain frames of a large selection (upright, without handles) go out as one batch in
    // the frame colour; turned frames and those with handles are drawn one by one.
    QVector<QRectF> plain;
    // This condition and the skip in the loop below must stay the same, or a frame would be drawn
    // twice or not at all.
    for (const HandleFrame& f : frames)
        if (f.rotation == 0 && !f.handles)
            plain.push_back(overlaypaint::qRect(f.rect));
    if (!plain.isEmpty()) {
        painter.save();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(framePen);
        painter.drawRects(plain);
        painter.restore();
    }
    for (const HandleFrame& f : frames) {
        if (f.rotation == 0 && !f.handles)
            continue;
        painter.save();
        if (f.rotation != 0) {
            // Turns the canvas about the layer's rotation point: a drawn point is first moved so
            // that the pivot is the origin, then turned by degrees, then moved back. Changing the
            // order would swing the frame about the canvas origin.
            painter.translate(f.rotationPoint.x, f.rotationPoint.y);
            painter.rotate(f.rotation);
            painter.translate(-f.rotationPoint.x, -f.rotationPoint.y);
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(framePen);
        painter.drawRect(overlaypaint::qRect(f.rect));
        // Handles come after the frame so that their white fill covers its line, and inside the
        // same save and restore so that they turn with it.
        if (f.handles) {
            painter.setPen(overlaypaint::cosmetic(QColor::fromRgbF(0.25f, 0.25f, 0.25f), 1 / s));
            painter.setBrush(QColor(Qt::white));
            for (const cg::Point p : PMPathGroup::snappingPointsFromBound(f.rect))
                painter.drawRect(overlaypaint::qRect(scaledControlPointRectForPoint(p)));
        }
        painter.restore();
    }
}

PMPathView::GroupList KMPathView::anchorMarkerLayers() const {
    GroupList out;
    for (const auto& layer : selectedPathContainers())
        if (const ZVPathGroup* s = asScene(layer); s && showsAnchorMarker(*s))
            out.push_back(layer);
    return out;
}

cg::BezierPath KMPathView::anchorMarkerPath(cg::Point c, double s) {
    // At scale 2 the circle has a radius of 2 units and the cross arms reach 3.25 from the centre,
    // which is 4 and 6.5 points on screen at any zoom.
    const double r = 4 / s, reach = r + 2.5 / s;
    cg::BezierPath path;
    path.appendBezierPathWithOvalInRect({c.x - r, c.y - r, 2 * r, 2 * r});
    path.moveToPoint({c.x - reach, c.y});
    path.lineToPoint({c.x + reach, c.y});
    path.moveToPoint({c.x, c.y - reach});
    path.lineToPoint({c.x, c.y + reach});
    return path;
}

void KMPathView::pathDrawView(QPainter& painter, cg::Rect dirty) const {
    const bool handles = canShowPathGroupsHandle_ || isAddingShape();
    if (handles) {
        drawRect(painter, dirty);
    } else if (showGrid_) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        drawGrid(painter);
        painter.restore();
    }
    // While a rotation is being changed the anchors are still drawn, even if the handles are
    // switched off.
    if (!handles && !modifyingRotation_)
        return;
    std::vector<cg::Point> anchors;
    for (const ShownLayer& entry : shownSelection().shown)
        if (entry.anchor)
            anchors.push_back(*entry.anchor);
    if (!anchors.empty())
        drawAnchorMarkers(painter, anchors, overlaypaint::cosmetic(overlaypaint::hex("#3885E2"), 1 / scale_));
}

namespace {

// Offsets a marker stamp is drawn at, per pixel and axis: a stamp lands within an eighth of a
// pixel of where the stroke itself would.
constexpr int kMarkerPhases = 4;

} // namespace

void KMPathView::drawAnchorMarkers(QPainter& painter, const std::vector<cg::Point>& anchors, const QPen& pen) const {
    const double s = scale_;
    // The marker is built once around the origin; both ways of drawing below just move it to the
    // anchors.
    const QPainterPath marker = anchorMarkerPath({0, 0}, s).toQPainterPath();
    // Kept before the painter's transform is reset further down, because the anchors still have to
    // be mapped from canvas to device pixels by it.
    const QTransform toDevice = painter.worldTransform();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(pen);
    // Drawn as device pixels when the canvas is only scaled and moved (as it always is on
    // screen): stroking thousands of circles took most of a paint of a large selection, a
    // copy of a small picture per marker takes a fraction of it. Elsewhere, one stroke.
    if (toDevice.type() > QTransform::TxScale || painter.paintEngine() == nullptr ||
        painter.paintEngine()->type() != QPaintEngine::Raster) {
        QPainterPath markers;
        for (const cg::Point a : anchors)
            markers.addPath(marker.translated(a.x, a.y));
        painter.drawPath(markers);
        painter.restore();
        return;
    }
    // Without a turn or shear these two factors are the whole scale. A flipped axis makes one
    // negative, hence the absolute values in the size calculation.
    const double sx = toDevice.m11(), sy = toDevice.m22();
    MarkerStamps& stamps = markerStamps_;
    // The offset of the canvas is not part of the test, so scrolling reuses the stamps, while a
    // change of zoom or colour builds them anew.
    if (stamps.images.empty() || stamps.scaleX != sx || stamps.scaleY != sy || stamps.colour != pen.color().rgba()) {
        const QRectF reach = QTransform::fromScale(sx, sy).map(marker).boundingRect();
        const double penWidth = pen.widthF() * std::max(std::abs(sx), std::abs(sy));
        stamps = MarkerStamps{sx, sy, pen.color().rgba(),
                              int(std::ceil(std::max({std::abs(reach.left()), std::abs(reach.right()), std::abs(reach.top()),
                                                      std::abs(reach.bottom())}) + penWidth)) + 1,
                              {}};
        // With a reach of 6.5 pixels and a pen 1 pixel wide, the centre lies at 8 + 1 = 9 and the
        // side is 20. The spare pixels hold the antialiased edge and the shift of up to three
        // quarters of a pixel.
        const int side = 2 * stamps.centre + 2;
        stamps.images.reserve(kMarkerPhases * kMarkerPhases);
        for (int py = 0; py < kMarkerPhases; ++py)
            for (int px = 0; px < kMarkerPhases; ++px) {
                QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
                // A new QImage has undefined contents, so without this fill stray pixels would
                // show around the marker.
                image.fill(Qt::transparent);
                QPainter stamp(&image);
                stamp.setRenderHint(QPainter::Antialiasing, true);
                // The shift comes before the scale, so the quarter steps are in device pixels and
                // don't grow with the zoom.
                stamp.translate(stamps.centre + double(px) / kMarkerPhases, stamps.centre + double(py) / kMarkerPhases);
                stamp.scale(sx, sy);
                stamp.setBrush(Qt::NoBrush);
                stamp.setPen(pen);
                stamp.drawPath(marker);
                // The painter has to let go of the image before the image is moved into the list.
                stamp.end();
                stamps.images.push_back(std::move(image));
            }
    }
    // From here on coordinates are device pixels; otherwise the ready-scaled stamps would be
    // scaled a second time.
    painter.resetTransform();
    for (const cg::Point a : anchors) {
        const QPointF at = toDevice.map(QPointF(a.x, a.y));
        // The pixel the anchor falls in and the nearest quarter within it.
        const double fx = std::floor(at.x() * kMarkerPhases + 0.5) / kMarkerPhases;
        const double fy = std::floor(at.y() * kMarkerPhases + 0.5) / kMarkerPhases;
        // Rounding to quarters comes before the split, so a carry reaches the whole pixel: 10.9
        // becomes 11.0, pixel 11 and phase 0, while 10.3 becomes 10.25, pixel 10 and phase 1.
        // Using floor keeps phases within 0 to 3 left of zero too: -0.3 becomes -0.25, pixel -1
        // and phase 3.
        const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
        const int px = int((fx - ix) * kMarkerPhases), py = int((fy - iy) * kMarkerPhases);
        // The index follows the order in which the stamps were built, with the vertical phase as
        // the outer loop.
        painter.drawImage(QPoint(ix - stamps.centre, iy - stamps.centre), stamps.images[std::size_t(py * kMarkerPhases + px)]);
    }
    painter.restore();
}

// ---- Hit test and cursors ----

std::vector<cg::Point> KMPathView::selectionSnapPoints() const {
    // Takes the same memo as the drawing, so the points tested match the handles shown around a
    // selection.
    const ShownSelection& shown = shownSelection();
    if (!shown.all)
        return {};
    return PMPathGroup::snappingPointsFromBound(*shown.all);
}

std::int64_t KMPathView::pointInSelectionBoundRect(cg::Point p) const {
    const GroupList selected = selectedPathContainers();
    // A single turned layer is tested against its turned handles. Several layers, even turned
    // ones, share an upright frame and go through the general case below.
    if (selected.size() == 1 && selected.front()->rotation() != 0) {
        const auto& layer = selected.front();
        const std::vector<cg::Point> points = PMPathGroup::snappingPointsFromBound(layer->bezierPathBoundsWithoutRotation());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const cg::Point turned = ZVPointRotatedAroundPoint(points[i], layer->rotationPoint(), layer->rotation());
            // The first handle that contains the point wins, which matters on small layers whose
            // handles overlap. The result is the position in the list of snapping points, or
            // kNoIndex.
            if (cg::rectContainsPoint(controlPointRectForPoint(turned), p))
                return std::int64_t(i);
        }
        return kNoIndex;
    }
    const std::vector<cg::Point> points = selectionSnapPoints();
    for (std::size_t i = 0; i < points.size(); ++i)
        if (cg::rectContainsPoint(scaledControlPointRectForPoint(points[i]), p))
            return std::int64_t(i);
    return kNoIndex;
}

void KMPathView::resetCursorRects() {
    // Cleared before the vertex mode test, so entering that mode also drops the rectangles left
    // from before.
    cursorRects_.clear();
    if (vertexMode_)
        return;
    if (cursorType_ == 0 || cursorType_ == 1)
        addHandleCursorRects(selectionSnapPoints());
    if (cursorType_ == 3)
        addExportFrameCursorRects(); // the export frame's four corners
}

// ---- Lock indicator ----

cg::BezierPath KMPathView::lockBracketsForRect(cg::Rect r, double arm) {
    // For a rectangle of 100 by 50 at the origin and an arm of 10, the first mark runs (10, 0),
    // (0, 0), (0, 10). The marks come in a fixed order with three points each, so paths made for
    // two rectangles match point by point, as the pulse animation needs.
    const double minX = r.origin.x, minY = r.origin.y, maxX = minX + r.size.width, maxY = minY + r.size.height;
    cg::BezierPath path;
    auto mark = [&path](cg::Point a, cg::Point b, cg::Point c) {
        path.moveToPoint(a);
        path.lineToPoint(b);
        path.lineToPoint(c);
    };
    mark({minX + arm, minY}, {minX, minY}, {minX, minY + arm});
    mark({minX, maxY - arm}, {minX, maxY}, {minX + arm, maxY});
    mark({maxX - arm, maxY}, {maxX, maxY}, {maxX, maxY - arm});
    mark({maxX, minY + arm}, {maxX, minY}, {maxX - arm, minY});
    return path;
}

std::shared_ptr<ca::ShapeLayer> KMPathView::lockMoveLayer() {
    // Made on first use and hidden until a layer is refused. Actions are disabled so that setting
    // it up starts no implicit animations.
    if (!lockMoveLayer_) {
        ZVActionsDisabled scope;
        lockMoveLayer_ = std::make_shared<ca::ShapeLayer>();
        lockMoveLayer_->setFrame({0, 0, width_, height_});
        lockMoveLayer_->setStrokeColor(cg::Color::redColor());
        lockMoveLayer_->setFillColor(cg::Color::colorWithDeviceRed(1, 1, 1, 0));
        lockMoveLayer_->setLineCap(QStringLiteral("round"));
        lockMoveLayer_->setLineJoin(QStringLiteral("round"));
        lockMoveLayer_->setHidden(true);
        lockMoveLayer_->setAnchorPoint({0.5, 0.5});
        backingLayer_->addSublayer(lockMoveLayer_);
    }
    return lockMoveLayer_;
}

void KMPathView::showLockMoveLayerForPathGroup(ZVPathGroup& layer) {
    std::shared_ptr<ca::ShapeLayer> indicator = lockMoveLayer();
    const auto shared = std::static_pointer_cast<PMPathGroup>(layer.shared_from_this());
    const bool held = std::find(tempPathGroups_.begin(), tempPathGroups_.end(), shared) != tempPathGroups_.end();
    // A layer already marked keeps its running pulse; repeated refusals would otherwise restart it
    // and add its brackets again.
    if (!indicator->isHidden() && held)
        return;
    const double arm = 10 / scale_;
    auto brackets = [arm](const PMPathGroup& l, double outset) {
        // Negative insets enlarge the rectangle, so the brackets stand just outside the layer's
        // bounds.
        return lockBracketsForRect(cg::rectInset(l.bezierPathBounds(), -outset, -outset), arm);
    };
    cg::BezierPath path = brackets(layer, 1);
    {
        ZVActionsDisabled scope;
        // The brackets already shown are appended behind the new ones, so marks of layers refused
        // earlier stay visible. They must be read before setPath replaces them.
        if (const std::shared_ptr<cg::BezierPath>& current = indicator->path())
            path.appendBezierPath(*current);
        indicator->setFrame({0, 0, width_, height_});
        indicator->setLineWidth(1 / scale_);
        indicator->setPath(std::make_shared<cg::BezierPath>(path));
        indicator->setHidden(false);
    }
    // The brackets pulse 0.6 inwards and back. The pulse's marks follow the shown path's order
    // (this layer's, then those shown before it, the latest first): in any other order the
    // animation would carry each mark towards another layer's corner.
    cg::BezierPath pulse = brackets(layer, 0.4);
    // With A and then B already marked and C refused now, the shown path holds C, B, A; walking
    // the list backwards gives B, A after C.
    for (auto other = tempPathGroups_.rbegin(); other != tempPathGroups_.rend(); ++other)
        if (*other != shared)
            pulse.appendBezierPath(brackets(**other, 0.4));
    auto animation = ca::BasicAnimation::animationWithKeyPath(QStringLiteral("path"));
    animation->setFromValue(ns::Value(std::make_shared<cg::BezierPath>(path)));
    animation->setToValue(ns::Value(std::make_shared<cg::BezierPath>(pulse)));
    animation->setDuration(0.4);
    animation->setTimingFunction(ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionEaseIn));
    animation->setAutoreverses(true);
    animation->setRepeatCount(1000);
    animation->setBeginTime(ca::currentMediaTime());
    // Adding under a key already in use replaces the earlier animation, so the pulse starts over
    // with the longer path.
    indicator->addAnimation(animation, QStringLiteral("width"));
    // The line thickens to two screen points and back while the brackets pulse.
    auto thicken = ca::BasicAnimation::animationWithKeyPath(QStringLiteral("lineWidth"));
    // With no start value given, the animation begins from the layer's own line width, set above
    // to one screen point.
    thicken->setToValue(ns::Value(2 / scale_));
    thicken->setDuration(0.5);
    thicken->setAutoreverses(true);
    thicken->setRepeatCount(1000);
    thicken->setBeginTime(ca::currentMediaTime());
    indicator->addAnimation(thicken, QStringLiteral("lineWidth"));
    // Appended at the end, since the backward walk above relies on the latest layer being last.
    if (!held)
        tempPathGroups_.push_back(shared);
    // Must follow the unhiding above, because the clock decides by whether the indicator is
    // hidden.
    updateOverlayClock();
    setNeedsDisplay(true);
}

void KMPathView::hideLockMoveLayer() {
    if (lockMoveLayer_) {
        ZVActionsDisabled scope;
        lockMoveLayer_->setHidden(true);
        // The path and the list of marked layers are emptied together. If one outlived the other,
        // the next pulse would not have the same marks as the path it starts from.
        lockMoveLayer_->setPath(nullptr);
        lockMoveLayer_->removeAllAnimations();
    }
    tempPathGroups_.clear();
    updateOverlayClock();
    setNeedsDisplay(true);
}

void KMPathView::updateOverlayClock() {
    if (!playbackClockHandler_)
        return;
    // Reads the member itself, as lockMoveLayer() would create the layer just to find it hidden.
    const bool indicator = lockMoveLayer_ && !lockMoveLayer_->isHidden();
    const bool preview = pathLayer_ && pathLayer_->animationForKey(QStringLiteral("strokeEnd"));
    // The clock is wanted as long as one of three things needs it: playback, the lock indicator or
    // a running stroke preview. Ending one therefore doesn't stop it for the others.
    playbackClockHandler_(playbackClockActive_ || indicator || preview);
}

// ---- Motion path and rotation ----

std::shared_ptr<ca::ShapeLayer> KMPathView::pathLayer3() {
    if (!pathLayer3_) {
        ZVActionsDisabled scope;
        pathLayer3_ = std::make_shared<ca::ShapeLayer>();
        pathLayer3_->setFrame({0, 0, width_, height_});
        pathLayer3_->setStrokeColor(cg::Color::colorWithDeviceRed(0, 0, 0));
        pathLayer3_->setFillColor(cg::Color::colorWithDeviceRed(1, 1, 1, 0));
        pathLayer3_->setLineWidth(1);
        pathLayer3_->setLineCap(QStringLiteral("round"));
        pathLayer3_->setLineJoin(QStringLiteral("round"));
        // Puts the motion path above sibling layers with a lower z position, whatever order they
        // were added in.
        pathLayer3_->setZPosition(100);
        backingLayer_->addSublayer(pathLayer3_);
    }
    return pathLayer3_;
}

void KMPathView::keypathAnimationChanged() {
    const ZVPathGroup* first = pathContainers_.empty() ? nullptr : asScene(pathContainers_.front());
    // With no containers, or a first one that is no scene layer, the overlay keeps the path it
    // had.
    if (!first)
        return;
    // Without this the new path could fade or morph in as an implicit animation instead of
    // following the edit at once.
    ZVActionsDisabled scope;
    pathLayer3()->setPath(std::make_shared<cg::BezierPath>(ZVLayerTimelines::positionAnimationKeypathBezierPath(*first)));
    setNeedsDisplay(true);
}

void KMPathView::observeKeypathChanges() {
    // The observer holds a weak pointer, so being registered does not keep the canvas alive, and a
    // notification that comes after it is gone does nothing. The canvas must already be owned by a
    // shared pointer when this is called.
    std::weak_ptr<KMPathView> weak = std::static_pointer_cast<KMPathView>(shared_from_this());
    keypathToken_ = ns::NotificationCenter::defaultCenter().addObserver(kZVKeypathValueChangedNotification, ns::Value(),
                                                                        [weak](const ns::Notification&) {
                                                                            if (auto canvas = weak.lock())
                                                                                canvas->keypathAnimationChanged();
                                                                        });
}

void KMPathView::setModifyingRotation(bool on) {
    modifyingRotation_ = on;
    // pathDrawView reads the flag to decide on the anchor markers, so a change shows up with the
    // next paint.
    setNeedsDisplay(true);
}

void KMPathView::_setNotModifyingRotation() {
    modifyingRotation_ = false;
    setNeedsDisplay(true);
}
