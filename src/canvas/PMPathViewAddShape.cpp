// The add-shape tool: arming (keys and menu actions), the press of the armed tool (a dragged
// shape, a line point, a pencil stroke; the pen goes to its own handler), ending and
// resetting it, and the tool's cursors. A dragged shape is laid out in the rectangle from the
// press to the pointer (Shift keeps it square, a click or a purely vertical drag gives a
// 50 x 50 square centred on the pointer), ends in whole points, is appended with undo and
// selected alone.
#include "canvas/PMPathView.h"

#include "foundation/BezierPathFitting.h"
#include "foundation/ColorHexString.h"
#include "foundation/ZVGeometry.h"
#include "layers/ZVPathGroup.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ca/TextLayer.h"
#include "platform/ca/render/Renderer.h"
#include "platform/ns/UndoScopes.h"
#include "platform/ui/Event.h"

#include <algorithm>
#include <cmath>

namespace {

cg::Color hexColor(const char* hex) {
    return colorWithHexString(QString::fromLatin1(hex)).value_or(cg::Color::colorWithDeviceRed(0, 0, 0));
}

// Gives null for the line, the pen, the pencil and unknown types; dragNewShape stops on that null
// before it touches the document.
std::shared_ptr<PMPathGroup> makeShape(int type, cg::Rect frame, cg::Rect reference) {
    switch (type) {
    case PMAddShapeRect: return PMPathGroup::pathRectWithFrame<ZVPathGroup>(frame, reference);
    case PMAddShapeRoundedRect: return PMPathGroup::pathRoundRectWithFrame<ZVPathGroup>(frame, 20, reference);
    case PMAddShapeTriangle: {
        // The triangle is first built as a plain group and then rebuilt from its outline, so that
        // it too comes back as a ZVPathGroup like the other shapes.
        std::shared_ptr<PMPathGroup> plain = PMPathGroup::pathTriangleWithFrame(frame, reference);
        return plain ? ZVPathGroup::pathWithBezierPath(plain->bezierPath(), reference) : nullptr;
    }
    case PMAddShapeOval: return PMPathGroup::pathCircleWithFrame<ZVPathGroup>(frame, reference);
    case PMAddShapePolygon: return PMPathGroup::pathPolygonWithFrame<ZVPathGroup>(frame, reference, 6);
    case PMAddShapeStar: return PMPathGroup::pathStarWithFrame<ZVPathGroup>(frame, reference, 5, 0.5, 0.5);
    case PMAddShapeText: return ZVPathGroup::pathTextWithText(QStringLiteral("Hello World!"), frame, reference);
    case PMAddShapeFrame: return PMPathGroup::pathFrameWithframe<ZVPathGroup>(frame, reference);
    default: return nullptr;
    }
}

} // namespace

// ---- Arming ----

void PMPathView::armAddShape(std::int32_t type) {
    // A tool chosen while the export frame shows ends that mode, as its own control does: the
    // next press draws instead of moving the frame.
    if (exportMode_)
        setExportMode(false);
    // The line tool has no cursor of its own, so it skips this block and its predecessor is ended
    // by setupNewAddShape instead.
    if (type != PMAddShapeLine) {
        // The tool armed before ends first, so its pops leave this cursor showing.
        if (isAddedShape_)
            endAddShape();
        pushCursorForImageNamed(cursorNameForAddShapeType(type), addShapeHotSpot(type));
    }
    // This must come before addedShape_ changes: ending the previous tool reads the old type to
    // name its undo step and to choose between the pen's path and the stored one.
    setupNewAddShape();
    addedShape_ = type;
    // The new path is made only now because ending the previous tool drops tempBezierPath_.
    if (type == PMAddShapeCurve || type == PMAddShapePencil)
        tempBezierPath_ = std::make_shared<cg::BezierPath>();
    if (type == PMAddShapePencil) {
        tempRulerPath_ = std::make_shared<cg::BezierPath>();
        tempShadowPath_ = std::make_shared<cg::BezierPath>();
    }
    setNeedsDisplay(true);
}

void PMPathView::setupNewAddShape() {
    if (isAddedShape_)
        endAddShape();
    isAddedShape_ = true;
}

// An empty name means that the type has no cursor; pushCursorForImageNamed then neither pushes nor
// counts anything.
QString PMPathView::cursorNameForAddShapeType(std::int32_t type) {
    switch (type) {
    case PMAddShapeCurve:
    case PMAddShapePencil: return QStringLiteral("penCursor");
    case PMAddShapeRect: return QStringLiteral("cursorRect");
    case PMAddShapeRoundedRect: return QStringLiteral("cursorRoundRect");
    case PMAddShapeOval: return QStringLiteral("cursorOval");
    case PMAddShapeText: return QStringLiteral("cursorText");
    case PMAddShapeTriangle:
    case PMAddShapePolygon:
    case PMAddShapeStar:
    case PMAddShapeFrame: return QStringLiteral("cursor");
    default: return QString();
    }
}

cg::Point PMPathView::addShapeHotSpot(std::int32_t type) {
    if (type == PMAddShapeCurve || type == PMAddShapePencil)
        return {11, 0};
    return cursorNameForAddShapeType(type) == QStringLiteral("cursor") ? cg::Point{6, 6} : cg::Point{6, 12};
}

// The hot spot is chosen from the name alone. The pen's {11, 0} is not known here, which is why
// armAddShape passes the point itself.
void PMPathView::pushCursorForImageNamed(const QString& name) {
    pushCursorForImageNamed(name, name == QStringLiteral("cursor") ? cg::Point{6, 6} : cg::Point{6, 12});
}

void PMPathView::pushCursorForImageNamed(const QString& name, cg::Point hotSpot) {
    if (name.isEmpty())
        return;
    // Counted only after the empty name is ruled out, so popToolCursors makes one pop for each
    // cursor pushed.
    ++pushedCursors_;
    if (cursorHandler_)
        cursorHandler_(name, hotSpot);
}

// Pops only what the tool pushed: a fixed count of pops would take away cursors that other
// parts of the window pushed.
void PMPathView::popToolCursors() {
    while (pushedCursors_ > 0) {
        // The count drops before the handler runs, so a handler that comes back into this method
        // does not pop the same cursor twice. An empty name is the signal to pop.
        --pushedCursors_;
        if (cursorHandler_)
            cursorHandler_(QString(), {});
    }
}

// ---- Ending ----

void PMPathView::resetAddShape() {
    // addedShape_ keeps its value through a reset; armAddShape looks at isAddedShape_ to learn
    // whether a tool is still armed.
    tempBezierPath_.reset();
    addedShapeCounter_ = 0;
    isAddedShape_ = false;
    isAddingLineOrCurve_ = false;
    popToolCursors();
    setNeedsDisplay(true);
}

// Turns a finished pen or pencil path into a layer, then disarms the tool. Lines and dragged
// shapes put their layer into the document during the press, so for them only the reset and
// refresh matter. The name scope opens first so that it covers the insertion.
void PMPathView::endAddShape() {
    ns::UndoActionNameScope name(undoManager_, addShapeActionName(addedShape_));
    std::optional<cg::BezierPath> path;
    if (addedShape_ == PMAddShapeCurve)
        path = finishPenPath();
    else if (tempBezierPath_ && tempBezierPath_->elementCount() >= 2)
        path = *tempBezierPath_;
    if (path) {
        auto layer = ZVPathGroup::pathWithBezierPath(*path, frame_);
        setupInitialStateForPathContainer(layer);
        layer->setBorderWidth(1.0);
        // With an alpha of 0 the fill is invisible, and only the border shows the stroke.
        layer->setFillColor(cg::Color::colorWithDeviceRed(1, 1, 1, 0));
        addItem(layer);
    }
    resetAddShape();
    setNeedsDisplay(true);
    codeRefreshAfterEdit(false, false);
}

QString PMPathView::addShapeActionName(std::int32_t type) {
    switch (type) {
    case PMAddShapeLine: return QStringLiteral("Add Line");
    case PMAddShapeRect: return QStringLiteral("Add Rectangle");
    case PMAddShapeRoundedRect: return QStringLiteral("Add Rounded Rectangle");
    case PMAddShapeTriangle: return QStringLiteral("Add Triangle");
    case PMAddShapeOval: return QStringLiteral("Add Oval");
    case PMAddShapePolygon: return QStringLiteral("Add Polygon");
    case PMAddShapeStar: return QStringLiteral("Add Star");
    case PMAddShapeText: return QStringLiteral("Add Text");
    case PMAddShapeFrame: return QStringLiteral("Add Frame");
    default: return QStringLiteral("Add Path"); // the pen and the pencil
    }
}

// ---- A press ----

void PMPathView::handleAddShape(std::int32_t type, const ui::Event& event) {
    const cg::Point p0 = locationOfEvent(event);
    switch (type) {
    case PMAddShapeLine: addLinePoint(p0); break;
    // The pen gets the whole event, while the other tools need only the point of the press.
    case PMAddShapeCurve: handlePenPress(event); break;
    case PMAddShapePencil: trackPencil(p0); break;
    case PMAddShapeRect:
    case PMAddShapeRoundedRect:
    case PMAddShapeTriangle:
    case PMAddShapeOval:
    case PMAddShapePolygon:
    case PMAddShapeStar:
    case PMAddShapeText:
    case PMAddShapeFrame: dragNewShape(type, p0); break;
    default: break;
    }
    // The pencil and the dragged shapes run their own event loop up to the mouse release, so for
    // them this measures the finished result.
    updateBoundToMatchAllPathContainers();
    updateDisplay();
}

cg::Rect PMPathView::addShapeRect(cg::Point p0, cg::Point p, bool square) {
    if (square) {
        const double side = std::fabs(p.x - p0.x);
        // The horizontal distance sets the side and the vertical one only the direction: a press
        // at (10, 10) with the pointer at (40, 15) gives side 30 and moves y to 40. A pointer
        // level with the press goes towards smaller y.
        p.y = p.y - p0.y > 0 ? p0.y + side : p0.y - side;
    }
    cg::Rect rect = ZTRectFromPoints(p0, p);
    // Only the width is tested, so a purely horizontal drag keeps its flat rectangle. A click at
    // (100, 100) gives {75, 75, 50, 50}. With Shift, a vertical drag has side 0, which puts y back
    // at the press, so the square is centred there.
    if (rect.size.width == 0)
        rect = {p.x - 25, p.y - 25, 50, 50};
    return rect;
}

// Widens or heightens the box to the measured extent of the live text layer and never shrinks it.
// Without such a layer or a measurement the box comes back unchanged.
cg::Rect PMPathView::boxHoldingText(PMPathGroup& layer, cg::Rect box) {
    auto* scene = dynamic_cast<ZVPathGroup*>(&layer);
    const auto live = scene ? std::dynamic_pointer_cast<ca::TextLayer>(scene->existingLayer()) : nullptr;
    const std::optional<QSizeF> extent = live ? ca::textExtent(*live) : std::nullopt;
    if (!extent)
        return box;
    const double width = std::max(box.size.width, extent->width());
    const double height = std::max(box.size.height, extent->height());
    // The maximum y edge stays in place and extra height goes towards smaller y: a box {0, 0, 50,
    // 50} around text of 80 x 60 becomes {0, -10, 80, 60}.
    return {box.origin.x, box.origin.y + box.size.height - height, width, height};
}

void PMPathView::growBoxToHoldText(PMPathGroup& layer) {
    const cg::Rect box = layer.bezierPathBoundsWithoutRotation();
    // Only the size of the result is used here; its origin is ignored, and a dimension that
    // already fits is not set again.
    const cg::Rect holding = boxHoldingText(layer, box);
    if (holding.size.width != box.size.width)
        layer.setWidth(holding.size.width);
    if (holding.size.height != box.size.height)
        layer.setHeight(holding.size.height);
}

void PMPathView::dragNewShape(std::int32_t type, cg::Point p0) {
    // The small starting frame is only a reference with a size; the first layOut replaces it
    // before the drag begins.
    std::shared_ptr<PMPathGroup> shape = makeShape(type, {-10, -10, 10, 10}, frame_);
    if (!shape)
        return;
    if (type != PMAddShapeText)
        shape->setFillColor(hexColor("#EBEBEB"));
    shape->setBorderColor(hexColor("#545454"));
    setupInitialStateForPathContainer(shape);
    insertObjectInPathContainersAtIndex(shape, pathContainers_.size());
    clearSelectionIndexPaths();

    // Every point is laid out relative to the shape's own starting frame.
    shape->saveCurrentPointAttributesWithFrame(shape->bezierPathBounds());
    auto layOut = [&](cg::Rect rect) {
        if (type == PMAddShapeRoundedRect)
            shape->_alternativeRestoreControlPointFromPointAttributesForRoundRectForFrame(rect);
        else
            shape->restoreControlPointFromPointAttributesForFrame(rect);
        shape->updateLayerPath();
    };
    // Press and pointer are the same point here, so the shape shows as the 50 x 50 square until
    // the first event arrives.
    cg::Rect rect = addShapeRect(p0, p0, false);
    layOut(rect);
    ui::Event e;
    // The release is laid out like any drag event, so the final rectangle uses its position and
    // its Shift state; e still holds it after the loop.
    do {
        e = nextDragOrUp();
        rect = addShapeRect(p0, locationOfEvent(e), e.hasShift());
        layOut(rect);
        showDragPreview(rect);
        setNeedsDisplay(true);
    } while (!e.isMouseUp());

    if (e.hasShift())
        shape->setLockRatioEnabled(true);
    if (type != PMAddShapeText) {
        // The edges are rounded rather than the size, so both sides land on whole points: edges at
        // 10.4 and 20.6 become 10 and 21, a width of 11.
        const double minX = std::round(cg::rectGetMinX(rect)), minY = std::round(cg::rectGetMinY(rect));
        const double maxX = std::round(cg::rectGetMaxX(rect)), maxY = std::round(cg::rectGetMaxY(rect));
        layOut({minX, minY, maxX - minX, maxY - minY});
    } else if (const cg::Rect holding = boxHoldingText(*shape, rect); !(holding == rect)) {
        // A drag smaller than the text would leave the text drawn past its box, where neither
        // the handles nor a click can reach it.
        layOut(holding);
    }
    // The finished layout replaces the starting frame as the saved reference.
    shape->saveCurrentPointAttributes();
    clearOverlayPaths();
    // The tool is disarmed after one shape. The layer is already in the list, so endAddShape has
    // no path to convert.
    resetAddShape();
    if (std::optional<ns::IndexPath> path = shape->indexPath())
        changeSelectionIndexPaths({*path});
    updateIconForPathContainer(shape, 0);
    codeRefreshAfterEdit(false, false);
}

// The tool stays armed between presses, and the counter tells what each one does. With clicks A, B
// and C, the first creates the layer at A, the second moves point 1 to B, and the third appends a
// segment to C. While isAddingLineOrCurve_ is set, delete_ takes back a point instead of deleting
// layers.
void PMPathView::addLinePoint(cg::Point p0) {
    isAddingLineOrCurve_ = true;
    if (addedShapeCounter_ == 0) {
        auto line = PMPathGroup::pathLineWithPoint<ZVPathGroup>(p0, frame_);
        setupInitialStateForPathContainer(line);
        addItem(line);
        lastAddedPathContainer_ = line;
    } else if (lastAddedPathContainer_) {
        if (addedShapeCounter_ == 1)
            lastAddedPathContainer_->setPoint(p0, 1);
        else
            lastAddedPathContainer_->addPathContainerUsingLastControlPoint(p0, 0);
        lastAddedPathContainer_->updateLayerPath();
    }
    ++addedShapeCounter_;
}

// The next click puts a point where the removed one was: the counter steps back with it. The
// first point stays, so the layer never loses its path.
void PMPathView::removeLastLinePoint() {
    const std::shared_ptr<PMPathGroup>& line = lastAddedPathContainer_;
    if (line && addedShapeCounter_ >= 2) {
        // After three clicks this removes the last segment and the counter becomes 2. After two
        // there is no segment to spare, so the end collapses onto the start and the counter
        // becomes 1, which makes the next click set point 1 again.
        if (!line->removeLastPathContainer()) {
            // One segment left: its end goes back onto its start.
            const std::vector<cg::Point>& points = line->controlPoints();
            if (points.size() >= 2)
                line->setPoint(points.front(), points.size() - 1);
        }
        --addedShapeCounter_;
        line->updateLayerPath();
        updateBoundToMatchAllPathContainers();
    }
    if (tempRulerPath_)
        *tempRulerPath_ = cg::BezierPath();
    setNeedsDisplay(true);
}

void PMPathView::trackPencil(cg::Point p0) {
    if (!tempBezierPath_)
        tempBezierPath_ = std::make_shared<cg::BezierPath>();
    tempBezierPath_->moveToPoint(p0);
    std::vector<cg::Point> points{p0};
    ui::Event e;
    do {
        e = nextDragOrUp();
        const cg::Point p = locationOfEvent(e);
        tempBezierPath_->lineToPoint(p);
        // The path on screen takes every position, but the list used for fitting skips a repeat of
        // the previous point.
        if (!(p == points.back()))
            points.push_back(p);
        setNeedsDisplay(true);
    } while (!e.isMouseUp());
    // The stroke is drawn raw during the drag; on release the simplified and fitted curve takes
    // its place before endAddShape reads it.
    if (points.size() >= 2) {
        BezierPathFitting::PathPolyline polyline;
        polyline.points = BezierPathFitting::simplifyPolyline(points, 2.0, false);
        auto fitted = std::make_shared<cg::BezierPath>();
        BezierPathFitting::appendFittedPolyline(*fitted, polyline, 10.0);
        tempBezierPath_ = fitted;
    } else {
        // Without movement the raw path still holds a move and a line to the same point, two
        // elements that endAddShape would accept. A lone move has one, so a click leaves nothing
        // behind.
        tempBezierPath_ = std::make_shared<cg::BezierPath>();
        tempBezierPath_->moveToPoint(p0);
    }
    setNeedsDisplay(true);
    endAddShape();
}

cg::Point PMPathView::pointSnappedToAngles(cg::Point pointer, cg::Point last) const {
    const cg::Point snapped = ZVPointSnappedToAngles(last, pointer, snapAngles_);
    // An x at or above kNoSnapValue marks that no angle was close enough, and the pointer is then
    // returned unchanged.
    return snapped.x >= kNoSnapValue ? pointer : snapped;
}
