// Free-transform mode: the selection frame becomes a quadrilateral whose four corners move
// on their own, and every editable selected layer is redrawn inside it from the fractions
// its points had in the rectangle they were measured against. A drag of a corner snaps it to
// the lines through the other corners and through the selection's middle, and leaves one
// undo step that puts back both the points and the corners.
//
// A reference rectangle without width or height gives no fractions: the layers then stay as
// they are and only the quadrilateral's corner moves.
#include "canvas/PMPathView.h"

#include "pathmodel/PMModelChecks.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ns/UndoManager.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int64_t kTransformCornerCount = 4;
constexpr PMRectAttribute kTransformCornerCodes[kTransformCornerCount] = {33, 36, 9, 12};

bool transformUsableFrame(cg::Rect r) { return pmIsFinite(r) && r.size.width > 0 && r.size.height > 0; }

cg::Rect transformRectSpanning(cg::Point a, cg::Point b) {
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::fabs(a.x - b.x), std::fabs(a.y - b.y)}};
}

cg::Rect transformUnionRect(cg::Rect a, cg::Rect b) {
    const double x0 = std::min(a.origin.x, b.origin.x), y0 = std::min(a.origin.y, b.origin.y);
    const double x1 = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double y1 = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

// Top-left, top-right, bottom-left, bottom-right of a rectangle (y up).
std::array<cg::Point, 4> transformCornersOfRect(cg::Rect r) {
    const double x0 = r.origin.x, y0 = r.origin.y, x1 = x0 + r.size.width, y1 = y0 + r.size.height;
    return {cg::Point{x0, y1}, cg::Point{x1, y1}, cg::Point{x0, y0}, cg::Point{x1, y0}};
}

} // namespace

void PMPathView::setTransformMode(bool on) {
    if (on == transformMode_)
        return;
    // Switching the mode is looking, not changing: no step of the user's history and no change
    // to the document (a corner dragged in it is one).
    transformMode_ = on;
    if (on) {
        setExportMode(false);
        if (vertexMode_)
            setVertexMode(false);
        isModifyingGradientPoint_ = false;
        const GroupList editable = editableSelectedPathContainers();
        if (!editable.empty()) {
            const cg::Rect b = boundOfPathContainers(editable);
            if (transformUsableFrame(b))
                for (const auto& layer : editable)
                    layer->saveCurrentPointAttributesWithFrame(b, true);
            if (pmIsFinite(b)) {
                const auto c = transformCornersOfRect(b);
                topLeftTransform_ = c[0];
                topRightTransform_ = c[1];
                bottomLeftTransform_ = c[2];
                bottomRightTransform_ = c[3];
            }
        }
    } else {
        updateSelectionBoundsForSelectedPathContainers();
    }
    setNeedsDisplay(true);
}

bool PMPathView::handleTransformModeWithEvent(const ui::Event& event) {
    const cg::Point p = locationOfEvent(event);
    std::array<cg::Point, 4> stored = transformCorners();
    std::int64_t grabbed = kNoIndex;
    for (std::int64_t i = 0; i < kTransformCornerCount; ++i)
        if (cg::rectContainsPoint(controlPointRectForPoint(stored[std::size_t(i)]), p)) {
            grabbed = i;
            break;
        }
    if (grabbed == kNoIndex)
        return false;
    const PMRectAttribute moveAttribute = kTransformCornerCodes[grabbed];
    const GroupList editable = editableSelectedPathContainers();
    const cg::Rect b = boundOfPathContainers(editable);

    std::array<cg::Point, 4> working = stored;
    if (lastTransformControlIndex_ != kNoIndex && lastTransformControlIndex_ != grabbed && pmIsFinite(b)) {
        // Another corner than last time: a new reference rectangle around the distortion.
        std::array<cg::Point, 4> w = transformCornersOfRect(b);
        w[std::size_t(grabbed)] = p;
        const cg::Rect u = transformUnionRect(transformUnionRect(b, transformRectSpanning(w[0], w[3])), transformRectSpanning(w[1], w[2]));
        working = transformCornersOfRect(u);
        if (transformUsableFrame(u))
            for (const auto& layer : editable)
                layer->saveCurrentPointAttributesWithFrame(u, true);
    }

    IndexPaths paths;
    std::vector<ns::Value> before;
    for (const auto& layer : editable)
        if (std::optional<ns::IndexPath> at = layer->indexPath()) {
            paths.push_back(*at);
            before.push_back(layer->controlPointRecursiveValue());
        }
    lastTransformControlIndex_ = grabbed;

    std::vector<double> xs, ys;
    for (std::int64_t i = 0; i < kTransformCornerCount; ++i)
        if (i != grabbed) {
            xs.push_back(working[std::size_t(i)].x);
            ys.push_back(working[std::size_t(i)].y);
        }
    xs.push_back(cg::rectGetMidX(b));
    ys.push_back(cg::rectGetMidY(b));
    // Fractions exist only against a rectangle with an area; otherwise the layers stay.
    const bool reshape = transformUsableFrame(b);

    checkSnapWithEventSnapValues(
        *this, event, 7, xs, ys, {},
        [&](bool snapped, bool xSnapped, bool ySnapped, cg::Point point, cg::Point /*guide*/, bool finished,
            const ui::Event&) {
            if (finished || !pmIsFinite(point))
                return;
            working[std::size_t(grabbed)] = point;
            if (reshape)
                for (const auto& layer : editable)
                    layer->restoreControlPointFromPointAttributesForTopLeft(working[0], working[1], working[2], working[3],
                                                                           moveAttribute);
            topLeftTransform_ = working[0];
            topRightTransform_ = working[1];
            bottomLeftTransform_ = working[2];
            bottomRightTransform_ = working[3];
            setNeedsDisplay(true);
            if (snapped && ySnapped)
                handleHorizontalSnappedAtY(point.y, 0, 0, nullptr);
            else
                removeHorizantalSnapLine();
            if (snapped && xSnapped)
                handleVerticalSnappedAtX(point.x, 0, 0, nullptr);
            else
                removeVerticalSnapLine();
        });
    removeHorizantalSnapLine();
    removeVerticalSnapLine();
    // A press on a corner that did not move it changed nothing: no step.
    if (transformCorners() == stored)
        return true;
    if (undoManager_) {
        undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), paths, before, stored] {
            if (auto canvas = weak.lock())
                canvas->restoreTransformToFrame(paths, before, stored[0], stored[1], stored[2], stored[3]);
        });
        undoManager_->setActionName(QStringLiteral("Free Transform"));
    }
    for (const auto& layer : editable)
        layer->updateLayerPath();
    updateIconForPathContainers(editable, 0);
    codeRefreshAfterEdit(false, false);
    return true;
}

void PMPathView::restoreTransformToFrame(const IndexPaths& paths, const std::vector<ns::Value>& controlPoints,
                                         cg::Point topLeft, cg::Point topRight, cg::Point bottomLeft,
                                         cg::Point bottomRight) {
    const GroupList layers = pathContainersAtIndexPaths(paths);
    std::vector<ns::Value> now;
    for (const auto& layer : layers)
        now.push_back(layer->controlPointRecursiveValue());
    if (undoManager_)
        undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), paths, now,
                                          c = transformCorners()] {
            if (auto canvas = weak.lock())
                canvas->restoreTransformToFrame(paths, now, c[0], c[1], c[2], c[3]);
        });
    topLeftTransform_ = topLeft;
    topRightTransform_ = topRight;
    bottomLeftTransform_ = bottomLeft;
    bottomRightTransform_ = bottomRight;
    for (std::size_t i = 0; i < layers.size() && i < controlPoints.size(); ++i) {
        layers[i]->restorePathContainersWithContolPoints(controlPoints[i]);
        layers[i]->updateLayerPath();
    }
    setNeedsDisplay(true);
    codeRefreshAfterEdit(false, false);
}

void PMPathView::drawTransformFrame(QPainter& painter) const {
    const double s = overlayScale();
    QPainterPath quad;
    quad.moveTo(topLeftTransform_.x, topLeftTransform_.y);
    quad.lineTo(topRightTransform_.x, topRightTransform_.y);
    quad.lineTo(bottomRightTransform_.x, bottomRightTransform_.y);
    quad.lineTo(bottomLeftTransform_.x, bottomLeftTransform_.y);
    quad.closeSubpath();
    QPen frame(QColor(0xA3, 0xA5, 0xAC), 1 / s);
    painter.setBrush(Qt::NoBrush);
    painter.strokePath(quad, frame);
    QPainterPath knobs;
    for (const cg::Point c : {topLeftTransform_, topRightTransform_, bottomLeftTransform_, bottomRightTransform_}) {
        const cg::Rect r = scaledControlPointRectForPoint(c);
        knobs.addEllipse(QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height));
    }
    painter.strokePath(knobs, QPen(QColor(Qt::black), 1 / s));
    painter.fillPath(knobs, QColor(Qt::white));
}
