// The selection frame (eight handles in the order lower-left, upper-left, upper-right,
// lower-right, left, top, right, bottom middle), its handle squares, and the resize tracker
// that reshapes the selected layers into the dragged rectangle with snapping, border
// correction and aspect ratio, leaving one undo registration per layer (one step per press).
#include "canvas/PMPathView.h"

#include "foundation/ZVGeometry.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ns/IndexSet.h"
#include "platform/ui/Event.h"

#include <cmath>
#include <limits>

namespace {
// Entry i is the index of the handle across the frame from handle i: 0 (lower-left) pairs with 2
// (upper-right), 5 (top) with 7 (bottom). The table is its own inverse, so it must change along
// with the handle order.
constexpr std::array<std::int64_t, 8> kOpposite = {2, 3, 0, 1, 6, 7, 4, 5};

} // namespace

// ---- Handle geometry ----

cg::Rect PMPathView::controlPointRectForPoint(cg::Point p) { return {p.x - 4, p.y - 4, 8, 8}; }

// The side grows by the outset on both sides of the usual 8: an outset of 2 gives 12. It passes
// through float, so a fractional outset is rounded to single precision.
cg::Rect PMPathView::controlPointRectForPointOutset(cg::Point p, double outset) {
    const double side = double(float(2 * outset + 8));
    return {p.x - side / 2, p.y - side / 2, side, side};
}

// The inset that turns a width in canvas units into the same width on screen. At scale 2 a width
// of 8 gives (8 - 4) / 2 = 2, leaving 4 units; at scale 0.5 it is -4, which widens the square to
// 16. A scale of zero or less counts as 1 and gives no inset.
double PMPathView::insetAfterScaleForRect(cg::Rect r) const {
    const double s = scale_ > 0 ? scale_ : 1;
    return (r.size.width - r.size.width / s) * 0.5;
}

cg::Rect PMPathView::scaledControlPointRectForPoint(cg::Point p) const {
    const cg::Rect square = controlPointRectForPoint(p);
    const double inset = insetAfterScaleForRect(square);
    return cg::rectInset(square, inset, inset);
}

// Handles 0 and 2 are opposite corners, so these two alone span the frame while it stands upright.
cg::Rect PMPathView::selectionControlPointsBound() const {
    return ZTRectFromPoints(selectionControlPoints_[0], selectionControlPoints_[2]);
}

// An index outside 0 to 7 gives kNoIndex, so a failed hit test can be passed in directly.
std::int64_t PMPathView::indexOfInverseSelectionBoundIndex(std::int64_t index) {
    return index >= 0 && index < 8 ? kOpposite[std::size_t(index)] : kNoIndex;
}

// Handle 0 has attribute 9 in the table too, so 9 stands both for the lower-left handle and for an
// index out of range. Callers that need to tell them apart must check the index first.
std::int32_t PMPathView::attributeForSelectionControlIndex(std::int64_t index) {
    return index >= 1 && index < 8 ? rectAttributeForBoundControlPointIndex(std::size_t(index)) : 9;
}

void PMPathView::updateSelectionBoundForFrame(cg::Rect frame) {
    // Read from the old handles, so it has to come before the loop that overwrites them.
    previousSelectionBound_ = selectionControlPointsBound();
    for (std::size_t i = 0; i < 8; ++i)
        selectionControlPoints_[i] = ZTRectPointForAttribute(rectAttributeForBoundControlPointIndex(i), frame);
    // The cursors follow the handles wherever the frame goes.
    resetCursorRects();
}

// Corners take the diagonal cursors, edge middles the horizontal and vertical ones; in
// export-frame mode the export frame's corners take theirs.
void PMPathView::resetCursorRects() {
    // Emptied before the early returns, so a mode without handles keeps none of the earlier
    // cursors.
    cursorRects_.clear();
    if (!vertexMode_ && cursorType_ == 3) {
        addExportFrameCursorRects();
        return;
    }
    // An empty selection fills all eight handles with an infinite origin, so testing one
    // coordinate of the first handle is enough.
    if (vertexMode_ || cursorType_ != 0 || selectedIndexPathCount() == 0 || !std::isfinite(selectionControlPoints_[0].x))
        return;
    addHandleCursorRects({std::begin(selectionControlPoints_), std::end(selectionControlPoints_)});
}

// One rectangle on each handle square with its resize cursor, middles first (left, right,
// bottom, top), then the corners.
void PMPathView::addHandleCursorRects(const std::vector<cg::Point>& handles) {
    if (handles.size() != 8)
        return;
    PMGlobalHelper& helper = PMGlobalHelper::sharedInstance();
    auto cursorOf = [&](std::size_t handle) -> const QCursor& {
        switch (handle) {
        case 0:
        case 2: return helper.resizeDiagonalDownLeftUpRightCursor();
        case 1:
        case 3: return helper.resizeDiagonalUpLeftDownRightCursor();
        case 4:
        case 6: return helper.resizeHorizontalCursor();
        default: return helper.resizeVerticalCursor();
        }
    };
    // The order decides overlaps: cursorAtPoint takes the first rectangle that holds the point, so
    // on a small frame an edge middle's cursor wins over a corner's.
    for (std::size_t handle : {4, 6, 5, 7, 0, 2, 1, 3})
        cursorRects_.emplace_back(scaledControlPointRectForPoint(handles[handle]), cursorOf(handle));
}

std::optional<QCursor> PMPathView::cursorAtPoint(cg::Point p) const {
    for (const auto& [rect, cursor] : cursorRects_)
        if (cg::rectContainsPoint(rect, p))
            return cursor;
    return std::nullopt;
}

// Takes the four corners separately, so the frame may be tilted, and sets each edge handle halfway
// between its two corners: (0, 0) and (10, 20) give (5, 10). Unlike updateSelectionBoundForFrame,
// it leaves previousSelectionBound_ as it was.
void PMPathView::updateSelectionBoundsForTopLeft(cg::Point topLeft, cg::Point topRight, cg::Point bottomLeft,
                                                 cg::Point bottomRight) {
    auto mid = [](cg::Point a, cg::Point b) { return cg::Point{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
    selectionControlPoints_ = {bottomLeft,
                               topLeft,
                               topRight,
                               bottomRight,
                               mid(bottomLeft, topLeft),
                               mid(topLeft, topRight),
                               mid(bottomRight, topRight),
                               mid(bottomLeft, bottomRight)};
    resetCursorRects();
}

// Tests the same zoom-corrected squares the cursors use, in index order, so where squares overlap
// the lowest index wins and corners come before edge middles.
std::int64_t PMPathView::pointInSelectionBoundRect(cg::Point p) const {
    if (!std::isfinite(selectionControlPoints_[0].x))
        return kNoIndex;
    for (std::size_t i = 0; i < 8; ++i)
        if (cg::rectContainsPoint(scaledControlPointRectForPoint(selectionControlPoints_[i]), p))
            return std::int64_t(i);
    return kNoIndex;
}

// ---- Parents and edge owners ----

bool PMPathView::haveSameParentForPathContainers(const GroupList& layers, std::shared_ptr<PMPathGroup>* out) {
    std::shared_ptr<PMPathGroup> reference;
    for (const auto& layer : layers) {
        std::shared_ptr<PMPathGroup> parent = layer->parent();
        if (!reference) {
            if (parent)
                reference = parent;
            continue;
        }
        if (parent != reference) {
            if (out)
                *out = nullptr;
            return false;
        }
    }
    // Reached with a null reference when the list is empty or no layer has a parent, so a true
    // result does not promise a group in `out`.
    if (out)
        *out = reference;
    return true;
}

// Finds, for each outer edge of the set, the layer that reaches furthest, border included. The
// comparisons are strict, so of two layers both starting at x = 10 the earlier one owns the edge.
// One layer may own several edges, and an empty list gives an empty map.
std::map<int, std::shared_ptr<PMPathGroup>> PMPathView::locationsForPathContainers(const GroupList& layers) const {
    std::map<int, std::shared_ptr<PMPathGroup>> owners;
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const auto& layer : layers) {
        const cg::Rect b = layer->bezierPathBoundsIncludeAdditionalBorder();
        if (cg::rectGetMinX(b) < minX) {
            minX = cg::rectGetMinX(b);
            owners[PMRectAttributeMinX] = layer;
        }
        if (cg::rectGetMinY(b) < minY) {
            minY = cg::rectGetMinY(b);
            owners[PMRectAttributeMinY] = layer;
        }
        if (cg::rectGetMaxX(b) > maxX) {
            maxX = cg::rectGetMaxX(b);
            owners[PMRectAttributeMaxX] = layer;
        }
        if (cg::rectGetMaxY(b) > maxY) {
            maxY = cg::rectGetMaxY(b);
            owners[PMRectAttributeMaxY] = layer;
        }
    }
    return owners;
}

// ---- The resize tracker ----

bool PMPathView::checkAndhandleResizePathGroups(const GroupList& layers, const ui::Event& event) {
    if (layers.empty())
        return false;
    const cg::Rect bound = systemBoundOfPathContainers(layers);
    const cg::Point p = locationOfEvent(event);
    // The reach of a handle is divided by the zoom to stay the same on screen: 4 canvas units at
    // scale 2. A press elsewhere returns false before any layer has been touched.
    const PMRectAttribute handle = ZTRectHandleAttributeAtPoint(p, bound, 8 / scale_);
    if (handle == 0 || handle == PMRectAttributeCenter || handle == PMRectAttributeInside)
        return false;

    // Targets and edge owners are gathered once, before anything moves, and hold for the whole
    // drag.
    const std::vector<cg::Point> targets = snappingPointsSiblingTo(layers, true);
    const std::map<int, std::shared_ptr<PMPathGroup>> owners = locationsForPathContainers(layers);
    // The points are recorded once against the starting rectangle, and each step of the drag
    // restores them for its new rectangle, so steps do not build on one another. The path saved
    // here is what the undo registration at the end relies on, so it must be taken before the
    // first change.
    for (const auto& layer : layers) {
        layer->saveCurrentPointAttributesWithFrame(bound);
        layer->startAndSetIfCanChangePathControlPoint();
        layer->saveTempPath();
        layer->tempSaveRotationPoint();
        layer->tempSavePresentationBezierPath();
    }
    const double grid = showGrid_ ? gridBlockWidth_ : 0;
    const bool ios = isCodeTypeIOS();
    const double H = height_;
    // A zero-width selection has no ratio to keep: its height would become infinite or NaN
    // and corrupt every coordinate of the layers.
    const double width0 = cg::rectGetWidth(bound);
    const std::optional<double> ratio =
        width0 > 1e-9 ? std::optional<double>(cg::rectGetHeight(bound) / width0) : std::nullopt;
    // The layer's own ratio lock counts only when it is resized alone; for several layers only
    // Shift keeps the ratio.
    const bool lockedOne = layers.size() == 1 && layers.front()->lockRatioEnabled();
    // Starts equal to `bound`, so a drag that never reports a finish registers no undo.
    cg::Rect finalRect = bound;

    draggingPathContainers_ = layers;
    if (dragObserver_)
        dragObserver_(true);
    // The callback captures locals by reference and `finalRect` is read right after the call, so
    // the whole drag has to run inside it. Distances are divided by the zoom to stay constant on
    // screen.
    checkResizeSnapWithEvent(
        *this, event, bound, 8 / scale_, 7 / scale_, targets, {grid, grid}, ios ? kSnapOptionGridFromTop : 0,
        [&](bool snapped, const ZTSnapProperty& info, PMRectAttribute code, cg::Rect r, bool finished,
            const ui::Event& e) {
            if (finished) {
                // The last call changes no layer: they keep the shape of the step before it. This
                // rectangle lacks the border and ratio corrections and serves only to tell whether
                // anything was resized.
                finalRect = r;
                codeRefreshAfterEdit(true, true);
                removeHorizantalSnapLine();
                removeVerticalSnapLine();
                updateSelectionBoundsForSelectedPathContainers();
                setNeedsDisplay(true);
                return;
            }
            cg::Point ul{cg::rectGetMinX(r), cg::rectGetMaxY(r)};
            cg::Point lr{cg::rectGetMaxX(r), cg::rectGetMinY(r)};
            if (snapped) {
                double dx = 0, dy = 0;
                // A corner code contains one horizontal and one vertical edge, such as 9 = 1 + 8,
                // so it can pick up both corrections; an edge handle picks up one.
                for (const auto& [edge, owner] : owners) {
                    if ((edge & code) == 0 || !owner)
                        continue;
                    if (edge == PMRectAttributeMinX || edge == PMRectAttributeMaxX)
                        dx = owner->extraBoundWidth();
                    else
                        dy = owner->extraBoundWidth();
                }
                // Moves the dragged edge inward by its owner's extra width, so that the border
                // rather than the path meets the snap line: a left edge snapped at 100 with an
                // extra width of 3 goes to 103.
                switch (code) {
                case 1:
                case 17:
                    if (info.snappedX)
                        ul.x += dx;
                    break;
                case 4:
                case 20:
                    if (info.snappedX)
                        lr.x -= dx;
                    break;
                case 8:
                case 10:
                    if (info.snappedY)
                        lr.y += dy;
                    break;
                case 32:
                case 34:
                    if (info.snappedY)
                        ul.y -= dy;
                    break;
                case 9: ul.x += dx; lr.y += dy; break;
                case 12: lr.x -= dx; lr.y += dy; break;
                case 33: ul.x += dx; ul.y -= dy; break;
                case 36: lr.x -= dx; ul.y -= dy; break;
                default: break;
                }
            }
            cg::Rect rect = ZTRectFromPoints(ul, lr);
            // The width leads and the height follows, after the snap correction, so a snapped
            // height may be given up. Edge handles match neither branch and stay free.
            if ((e.hasShift() || lockedOne) && ratio) {
                const double newHeight = rect.size.width * *ratio;
                if (code == 9 || code == 12) {
                    // A lower corner is dragged, so the upper edge must stay put. With y = 0,
                    // height 80, width 100 and ratio 0.5, the new height is 50 and y becomes 30,
                    // which keeps the top at 80.
                    rect.origin.y += rect.size.height - newHeight;
                    rect.size.height = newHeight;
                } else if (code == 33 || code == 36) {
                    rect.size.height = newHeight;
                }
            }
            for (const auto& layer : layers) {
                layer->restoreControlPointFromPointAttributesForFrame(rect);
                layer->updateLayerPath();
            }
            if (info.snappedY) {
                const double y = info.yPoint.y;
                // A snap that lies on a grid line gets no guide. With the iOS code type the grid
                // counts from the top, so y is flipped first: at height 100 and grid 8, y = 60 is
                // on a line because 100 - 60 = 40.
                if (!(grid > 0 && snapValueOnGridLine(ios ? H - y : y, grid)))
                    handleHorizontalSnappedAtY(y, 0, width_, nullptr);
            } else {
                removeHorizantalSnapLine();
            }
            if (info.snappedX) {
                const double x = info.xPoint.x;
                if (!(grid > 0 && snapValueOnGridLine(x, grid)))
                    handleVerticalSnappedAtX(x, 0, height_, nullptr);
            } else {
                removeVerticalSnapLine();
            }
            updateSelectionBoundsForSelectedPathContainers();
            setNeedsDisplay(true);
        });
    draggingPathContainers_.clear();
    if (dragObserver_)
        dragObserver_(false);
    // Each layer leaves its editing state even when nothing moved, but an undo is registered only
    // if the rectangle changed, so a plain press on a handle adds none.
    for (const auto& layer : layers) {
        layer->endCanChangePathControlPoint();
        if (!cg::rectEqualToRect(finalRect, bound))
            layer->registerBezierPathUndoUsingTempPath();
    }
    resetCursorRects();
    // True means the press was used up as a resize, even if the rectangle ended where it began.
    return true;
}
