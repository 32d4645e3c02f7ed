// Vertex editing on the canvas: a press in vertex mode picks a point or a handle of the
// selected layers (or inserts a point on the hovered segment) and drags every selected point
// with snapping; the operations that replace a path, set one point or move sets of points,
// each with its inverse; the arrow nudge of selected points; the knob set the overlay draws
// points with; and the queries the vertex inspector and the context menu use.
//
// A drag is one undo step per layer: registration is off while the points follow the
// pointer, and each layer then registers the path it had at the press. A click that did not
// move registers nothing, and a layer that refuses (keyframed at the current time) moves no
// point and registers nothing.
#include "canvas/PMPathView.h"

#include "canvas/PMUndoRegistrationOff.h"
#include "foundation/BezierPathPartcode.h"
#include "foundation/ZVGeometry.h"
#include "layers/ZVPathGroup.h"
#include "pathmodel/PMModelChecks.h"
#include "pathmodel/PMPathGroup.h"
#include "pathmodel/PMSelectBezierElement.h"
#include "platform/cg/GraphicsContext.h"
#include "platform/ns/UndoManager.h"
#include "platform/ns/UndoScopes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Knobs of vertex mode, drawn into the current drawing context at a fixed size on screen:
// on-path points as white squares with a blue rim, handles as small circles, handle bars as
// blue lines. The knobs of one path are gathered and drawn together when the path is done
// (`endDrawing`); the squares go straight to the painter as whole device pixels, which costs
// two rectangle fills a point: a path of thousands of points stays within a frame while one of
// its points is dragged (a single outline of all squares, filled and stroked, does not).
class PMCanvasKnobs final : public PMKnobsInterface {
public:
    static constexpr double kSize = 7;
    cg::Size controlKnobSize() const override { return {kSize, kSize}; }
    void drawKnobAtPoint(cg::Point p, std::int32_t type, const ns::Dictionary& userInfo) override {
        if (!cg::GraphicsContext::currentContext())
            return;
        double scale = 1;
        if (auto it = userInfo.find(QStringLiteral("scale")); it != userInfo.end() && it->second.toDouble() > 0)
            scale = it->second.toDouble();
        if (scale != scale_)
            endDrawing();
        scale_ = scale;
        const bool locked = (type & kKnobLockedFlag) != 0;
        const bool onPath = (type & 0xFFFF) == kKnobOnPath;
        std::vector<cg::Point>& batch = onPath ? (locked ? lockedSquares_ : squares_) : circles_;
        // A point that ends one segment and starts the next is asked for twice in a row.
        if (!batch.empty() && batch.back().x == p.x && batch.back().y == p.y)
            return;
        batch.push_back(p);
    }
    void drawControlBarFromPoint(cg::Point from, cg::Point to) override {
        if (!cg::GraphicsContext::currentContext())
            return;
        bars_.moveToPoint(from);
        bars_.lineToPoint(to);
    }
    void endDrawing() override {
        cg::GraphicsContext* context = cg::GraphicsContext::currentContext();
        if (context)
            drawInto(*context);
        bars_ = cg::BezierPath();
        for (std::vector<cg::Point>* batch : {&lockedSquares_, &squares_, &circles_})
            batch->clear();
    }

private:
    void drawInto(cg::GraphicsContext& context) const {
        const cg::Color blue = cg::Color::colorWithDeviceRed(0.1, 0.35, 0.85, 1);
        // Bars first: the knobs cover their ends.
        if (!bars_.isEmpty()) {
            cg::BezierPath bars = bars_;
            bars.setLineWidth(0.75 / scale_);
            context.saveGState();
            context.setStrokeColor(blue);
            context.strokeBezierPath(bars);
            context.restoreGState();
        }
        QPainter& painter = context.painter();
        if (!painter.isActive() || (lockedSquares_.empty() && squares_.empty() && circles_.empty()))
            return;
        const QTransform toDevice = context.deviceTransform();
        // Screen points to device pixels: the zoom is already in the canvas units, so what is
        // left of the transform's scale is the device's own (1, or 2 on a dense screen).
        const double pixels = std::hypot(toDevice.m11(), toDevice.m12()) / scale_;
        const int side = std::max(3, int(std::lround(kSize * pixels)));
        const int rim = std::max(1, int(std::lround(2 * pixels)));
        painter.save();
        painter.resetTransform();
        painter.setRenderHint(QPainter::Antialiasing, false);
        const auto squares = [&](const std::vector<cg::Point>& points, const QColor& fill, const QColor& edge) {
            for (const cg::Point p : points) {
                const QPointF d = toDevice.map(QPointF(p.x, p.y));
                const QRect r(int(std::lround(d.x() - side / 2.0)), int(std::lround(d.y() - side / 2.0)), side, side);
                painter.fillRect(r, edge);
                painter.fillRect(r.adjusted(rim, rim, -rim, -rim), fill);
            }
        };
        squares(lockedSquares_, cg::Color::colorWithCalibratedWhite(0.8).toQColor(),
                cg::Color::colorWithCalibratedWhite(0.55).toQColor());
        squares(squares_, Qt::white, blue.toQColor());
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(blue.toQColor(), pixels));
        painter.setBrush(Qt::white);
        const double diameter = (kSize - 1) * pixels;
        for (const cg::Point p : circles_) {
            const QPointF d = toDevice.map(QPointF(p.x, p.y));
            painter.drawEllipse(d, diameter / 2 - pixels / 2, diameter / 2 - pixels / 2);
        }
        painter.restore();
    }

    double scale_ = 1;
    cg::BezierPath bars_;
    std::vector<cg::Point> lockedSquares_, squares_, circles_;
};

cg::Rect vertexRectOfPoints(const std::vector<cg::Point>& points) {
    if (points.empty())
        return {};
    double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const cg::Point p : points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

// The layer's path in canvas coordinates (turned with the layer).
cg::BezierPath vertexCanvasPathOf(const PMPathGroup& layer) { return layer.presentationBezierPathWithTransform(); }

// A close element carries no point of its own: a hit on it names the start of its subpath.
std::int64_t vertexPartcodeOfPoint(const cg::BezierPath& path, std::int64_t pc) {
    const std::int64_t element = BezierPathPartcode::elementIndexForPartcode(pc);
    if (element < 0 || element >= path.elementCount() ||
        path.elementAtIndex(int(element)) != cg::BezierPathElement::ClosePath)
        return pc;
    for (std::int64_t i = element - 1; i >= 0; --i)
        if (path.elementAtIndex(int(i)) == cg::BezierPathElement::MoveTo)
            return ZVPartcodeForElementPoint(i, 0);
    return pc;
}

// The point a press picks on a layer. An unselected on-path point under the press is picked
// before its handles, even where they lie on it (a corner's handles do): the press selects and
// moves the point. A handle is picked with Command held, or from a point already selected (so
// a handle lying on its point can still be pulled out of it).
std::int64_t pressedPartcode(const PMPathGroup& layer, const cg::BezierPath& shown, cg::Point p, std::uint64_t modifiers) {
    const std::uint64_t handlesFirst = modifiers & ~kPMCommandKeyMask;
    if (!(modifiers & kPMCommandKeyMask)) {
        std::int64_t point = layer.hitPart(p, modifiers | kPMCommandKeyMask);
        if (point >= 4 && point != kPartcodeNotFound) {
            point = vertexPartcodeOfPoint(shown, point);
            if (BezierPathPartcode::isOnPathPartcode(shown, point) && !layer.selectedPartCodes().containsIndex(std::size_t(point)))
                return point;
        }
    }
    const std::int64_t pc = layer.hitPart(p, handlesFirst);
    return pc >= 4 && pc != kPartcodeNotFound ? vertexPartcodeOfPoint(shown, pc) : pc;
}

} // namespace

std::shared_ptr<PMKnobsInterface> PMPathView::knobs() {
    if (!knobs_)
        knobs_ = std::make_shared<PMCanvasKnobs>();
    return knobs_;
}

PMPathView::GroupList PMPathView::editableSelectedPathContainers() const {
    GroupList out;
    for (const auto& layer : selectedPathContainers())
        if (layer->shapeCanModifyPath())
            out.push_back(layer);
    return out;
}

// ---- The press ----

bool PMPathView::checkAndHandleVertexControlPointWithEvent(const ui::Event& event) {
    const cg::Point p = locationOfEvent(event);
    const double s = overlayScale();
    const GroupList modifiable = editableSelectedPathContainers();
    for (const auto& layer : modifiable)
        layer->startAndSetIfCanChangePathControlPoint();

    // The step is named after what the press took: a point, a handle, or a point put in.
    ns::UndoActionNameScope name(undoManager_, QStringLiteral("Move Point"));
    bool drag = false;
    bool snapToTargets = false;
    bool onSelectedPoint = false;
    for (const auto& layer : modifiable) {
        const cg::BezierPath shown = vertexCanvasPathOf(*layer);
        std::int64_t pc = pressedPartcode(*layer, shown, p, event.modifierFlags);
        if (pc < 4 || pc == kPartcodeNotFound)
            continue;
        const bool onPath = BezierPathPartcode::isOnPathPartcode(shown, pc);
        if (!onPath || !layer->selectedPartCodes().containsIndex(std::size_t(pc))) {
            layer->setSelectedPartCodes(ns::IndexSet(std::size_t(pc)));
            drag = true;
            snapToTargets = onPath;
            if (!onPath)
                name.setName(QStringLiteral("Move Handle"));
            break;
        }
        onSelectedPoint = true;
    }
    if (!drag && onSelectedPoint)
        drag = snapToTargets = true;

    std::shared_ptr<PMPathGroup> hovered = selectedVertexPathGroup_;
    if (!drag && selectedPathElementIndex_ != kNoIndex && hovered) {
        cg::Point q = event.hasCommand() ? lastSelectedMiddlePoint_ : p;
        q = ZVPointRotatedAroundPoint(q, hovered->rotationPoint(), -hovered->rotation());
        const double tolerance = 5 / s;
        const std::optional<cg::BezierPath> newPath =
            BezierPathPartcode::insertControlPointAtPoint(hovered->bezierPath(), q, tolerance, event.hasOption() ? 1 : 2);
        const std::optional<ns::IndexPath> path = hovered->indexPath();
        if (newPath && path && hovered->canChangeControlPoint()) {
            name.setName(QStringLiteral("Add Point"));
            changeBezierPathTo(*newPath, *path);
            const PMPartcode pc = BezierPathPartcode::partcodeHitByPoint(*newPath, q, tolerance);
            if (pc != kPartcodeNotFound && pc >= 4) {
                hovered->setSelectedPartCodes(ns::IndexSet(std::size_t(pc)));
                drag = snapToTargets = true;
            }
        }
        if (newPath)
            clearOverlayPaths();
    }

    cg::Point total{0, 0};
    if (drag) {
        clearOverlayPaths();
        std::vector<cg::Point> picked;
        for (const auto& layer : modifiable) {
            const cg::BezierPath path = vertexCanvasPathOf(*layer);
            for (std::size_t code : layer->selectedPartCodes().toVector())
                picked.push_back(BezierPathPartcode::controlPointForPartcode(path, PMPartcode(code)));
            layer->updateLayerPath();
        }
        const cg::Rect source = vertexRectOfPoints(picked);
        std::vector<cg::Point> targets;
        if (snapToTargets) {
            const double tolerance = 5 / s;
            for (const auto& layer : selectedPathContainers()) {
                const cg::BezierPath path = vertexCanvasPathOf(*layer);
                const ns::IndexSet& chosen = layer->selectedPartCodes();
                // A point is left out when the point hit there is a selected one; that can only
                // be so near a selected point, so the path is searched only there (a search per
                // point would make the press quadratic in the path's length).
                std::vector<cg::Point> chosenPoints;
                for (std::size_t code : chosen.toVector())
                    chosenPoints.push_back(BezierPathPartcode::controlPointForPartcode(path, PMPartcode(code)));
                const auto nearChosen = [&](cg::Point on) {
                    return std::any_of(chosenPoints.begin(), chosenPoints.end(), [&](cg::Point c) {
                        return std::fabs(c.x - on.x) <= 2 * tolerance && std::fabs(c.y - on.y) <= 2 * tolerance;
                    });
                };
                for (int i = 0; i < path.elementCount(); ++i) {
                    cg::Point q[3];
                    const cg::BezierPathElement kind = path.elementAtIndex(i, q);
                    if (kind == cg::BezierPathElement::ClosePath)
                        continue;
                    const cg::Point on = kind == cg::BezierPathElement::CurveTo ? q[2] : q[0];
                    if (nearChosen(on)) {
                        const PMPartcode code = BezierPathPartcode::partcodeHitByPoint(path, on, tolerance);
                        if (code != kPartcodeNotFound && chosen.containsIndex(std::size_t(code)))
                            continue;
                    }
                    targets.push_back(on);
                }
            }
            const cg::Rect bound = boundOfSelectedPathContainers();
            targets.push_back({cg::rectGetMidX(bound), cg::rectGetMidY(bound)});
        }
        for (const auto& layer : modifiable) {
            layer->saveTempPath();
            layer->tempSaveRotationPoint();
            layer->tempSavePresentationBezierPath();
        }
        // The point pressed is the chosen one from the press on: the vertex inspector shows
        // it through the drag, not the point chosen before (or none).
        showPressedVertexInInspector(modifiable);
        {
            std::optional<PMUndoRegistrationOff> quiet;
            if (undoManager_)
                quiet.emplace(*undoManager_);
            willChangeValueForKey(QStringLiteral("controlPointPosX"));
            didChangeValueForKey(QStringLiteral("controlPointPosX"));
            willChangeValueForKey(QStringLiteral("controlPointPosY"));
            didChangeValueForKey(QStringLiteral("controlPointPosY"));
            checkSnapWithEventSourceBound(
                *this, event, source, 10 / s, targets,
                [&](bool xSnapped, bool ySnapped, bool finished, const ui::Event& e, cg::Point point, cg::Point step,
                    double snappedX, double snappedY) {
                    if (finished) {
                        total = step;
                        return;
                    }
                    const bool free = e.hasShift() || e.hasCommand();
                    for (const auto& layer : modifiable) {
                        const ns::IndexSet codes = layer->selectedPartCodes();
                        if (codes.isEmpty() || !layer->canChangeControlPoint())
                            continue;
                        if (free) {
                            layer->movePathPartcode(PMPartcode(codes.firstIndex()), point, e.modifierFlags);
                        } else if (codes.count() == 1) {
                            const cg::Point to{xSnapped ? snappedX : point.x, ySnapped ? snappedY : point.y};
                            layer->movePathPartcode(PMPartcode(codes.firstIndex()), to, e.modifierFlags);
                        } else {
                            layer->addPositionToSelectedPartCodes(step, e.modifierFlags);
                        }
                        layer->updateLayerPath();
                    }
                    if (xSnapped && !free && std::isfinite(snappedX) && snappedX != kNoSnapValue)
                        handleVerticalSnappedAtX(snappedX, 0, 0, nullptr);
                    else
                        removeVerticalSnapLine();
                    if (ySnapped && !free && std::isfinite(snappedY) && snappedY != kNoSnapValue)
                        handleHorizontalSnappedAtY(snappedY, 0, 0, nullptr);
                    else
                        removeHorizantalSnapLine();
                    willChangeValueForKey(QStringLiteral("controlPointPosX"));
                    didChangeValueForKey(QStringLiteral("controlPointPosX"));
                    willChangeValueForKey(QStringLiteral("controlPointPosY"));
                    didChangeValueForKey(QStringLiteral("controlPointPosY"));
                    setNeedsDisplay(true);
                });
            for (const auto& layer : modifiable) {
                if (!layer->canChangeControlPoint())
                    continue;
                layer->changeBezierPathTo(layer->bezierPath());
                layer->endSaveRotationPoint();
            }
        }
        removeVerticalSnapLine();
        removeHorizantalSnapLine();
    }
    const bool moved = total.x != 0 || total.y != 0;
    for (const auto& layer : modifiable) {
        const bool could = layer->canChangeControlPoint();
        layer->endCanChangePathControlPoint();
        if (moved && could) {
            // Registers only while the layer's flag says it may change: set it back for the call.
            layer->registerBezierPathUndoUsingTempPath();
        }
    }
    if (moved)
        codeRefreshAfterEdit(false, false);
    // A click that only chose a point shows it chosen, with its handles.
    if (drag) {
        showPressedVertexInInspector(modifiable);
        setNeedsDisplay(true);
    }
    return drag;
}

void PMPathView::showPressedVertexInInspector(const GroupList& modifiable) {
    // One on-path point of one layer chosen by the press: the vertex inspector shows it (and
    // edits it), as when the marquee chose it alone.
    std::shared_ptr<PMPathGroup> only;
    for (const auto& layer : modifiable) {
        if (layer->selectedPartCodes().isEmpty())
            continue;
        if (only)
            return;
        only = layer;
    }
    if (!only || only->selectedPartCodes().count() != 1)
        return;
    const cg::BezierPath shown = vertexCanvasPathOf(*only);
    const PMPartcode pc = PMPartcode(only->selectedPartCodes().firstIndex());
    if (!BezierPathPartcode::isOnPathPartcode(shown, pc))
        return;
    const std::optional<std::vector<VertexSelection>> vertexes =
        vertexesDictsOfPoint(BezierPathPartcode::controlPointForPartcode(shown, pc), only);
    if (!vertexes)
        return;
    setVertexesSelected(*vertexes);
    selectBezierElementOfOnlyVertex();
}

// ---- Replacing a path, setting points, moving sets of points ----

void PMPathView::changeBezierPathTo(const cg::BezierPath& path, const ns::IndexPath& indexPath) {
    std::shared_ptr<PMPathGroup> layer = pathContainerOfIndexPath(indexPath);
    if (!layer || !layer->canChangeControlPoint())
        return;
    if (undoManager_)
        undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), old = layer->bezierPath(), indexPath] {
            if (auto canvas = weak.lock()) {
                // An undo runs outside any press: the layer may change its points then.
                if (auto l = canvas->pathContainerOfIndexPath(indexPath)) {
                    const bool could = l->canChangeControlPoint();
                    l->_setCanChangeControlPoint(true);
                    canvas->changeBezierPathTo(old, indexPath);
                    l->_setCanChangeControlPoint(could);
                }
            }
        });
    layer->changeBezierPathTo(path);
    setNeedsDisplay(true);
    layer->updateLayerPath();
}

std::optional<std::vector<PMPathView::VertexSelection>> PMPathView::vertexesDictsOfPoint(
    cg::Point p, const std::shared_ptr<PMPathGroup>& layer) const {
    const auto it = std::find(pathContainers_.begin(), pathContainers_.end(), layer);
    if (!layer || it == pathContainers_.end())
        return std::nullopt;
    const std::optional<ns::IndexSet> indexes = layer->indexesOfControlPointInRect(controlPointRectForPoint(p), true);
    if (!indexes || indexes->isEmpty())
        return std::nullopt;
    return std::vector<VertexSelection>{{std::size_t(it - pathContainers_.begin()), *indexes}};
}

void PMPathView::setPointForControlPointIndex(cg::Point p, std::size_t index, const ns::IndexPath& indexPath,
                                              bool updateDisplay) {
    std::shared_ptr<PMPathGroup> layer = pathContainerOfIndexPath(indexPath);
    if (!layer || !pmIsFinite(p))
        return;
    layer->setPoint(p, index);
    if (updateDisplay) {
        this->updateDisplay();
        codeRefreshAfterEdit(false, true);
    }
}

void PMPathView::setPointForControlPointIndex(cg::Point p, std::size_t index, const std::shared_ptr<PMPathGroup>& layer,
                                              bool updateDisplay) {
    if (!layer)
        return;
    if (std::optional<ns::IndexPath> path = layer->indexPath())
        setPointForControlPointIndex(p, index, *path, updateDisplay);
}

void PMPathView::addDisplacementToVertexesInDictionary(cg::Point d, const std::vector<VertexSelection>& vertexes,
                                                       bool updateDisplay) {
    if (!pmIsFinite(d))
        return;
    if (undoManager_)
        undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), d, vertexes, updateDisplay] {
            if (auto canvas = weak.lock())
                canvas->addDisplacementToVertexesInDictionary({-d.x, -d.y}, vertexes, updateDisplay);
        });
    for (const VertexSelection& v : vertexes)
        if (v.pathContainerIndex < pathContainers_.size())
            pathContainers_[v.pathContainerIndex]->addDisplacement(d, v.vertexIndexes);
    if (updateDisplay) {
        this->updateDisplay();
        codeRefreshAfterEdit(false, true);
    }
}

void PMPathView::addDisplacementToSelectBezierElementArray(cg::Point d,
                                                           const std::shared_ptr<PMSelectBezierElementArray>& array,
                                                           bool updateDisplay) {
    if (!array || !pmIsFinite(d))
        return;
    if (undoManager_)
        undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), d, array, updateDisplay] {
            if (auto canvas = weak.lock())
                canvas->addDisplacementToSelectBezierElementArray({-d.x, -d.y}, array, updateDisplay);
        });
    if (const auto& entries = array->selectedBezierElementArray())
        for (const auto& entry : *entries)
            if (std::shared_ptr<PMPathGroup> owner = entry->ownerPathGroup())
                if (entry->selectedElements())
                    owner->addDisplacementToSelectBezierElement(d, *entry->selectedElements(), -1);
    if (updateDisplay) {
        this->updateDisplay();
        codeRefreshAfterEdit(false, true);
    }
}

// ---- The vertex inspector's point ----

cg::Point PMPathView::controlPointPosition() const {
    const GroupList selected = selectedPathContainers();
    if (selected.size() != 1 || selected.front()->selectedPartCodes().count() != 1)
        return {0, 0};
    const auto& layer = selected.front();
    return BezierPathPartcode::controlPointForPartcode(vertexCanvasPathOf(*layer),
                                                       PMPartcode(layer->selectedPartCodes().firstIndex()));
}

void PMPathView::setControlPointPosition(cg::Point p) {
    const GroupList selected = selectedPathContainers();
    if (selected.size() != 1 || !pmIsFinite(p))
        return;
    const auto& layer = selected.front();
    layer->startAndSetIfCanChangePathControlPoint();
    if (layer->canChangeControlPoint()) {
        if (layer->selectedPartCodes().count() == 1) {
            layer->saveTempPath();
            layer->movePathPartcode(PMPartcode(layer->selectedPartCodes().firstIndex()), p, 0);
            layer->changeBezierPathTo(layer->bezierPath());
            layer->registerBezierPathUndoUsingTempPath();
        }
        layer->updateLayerPath();
        updateDisplay();
    }
    layer->endCanChangePathControlPoint();
}

// ---- Deleting a segment ----

void PMPathView::deleteSubpath() {
    std::shared_ptr<PMPathGroup> layer = selectedVertexPathGroup_;
    if (!layer || selectedPathElementIndex_ == kNoIndex)
        return;
    const cg::BezierPath path = layer->bezierPath();
    const int n = path.elementCount();
    const int index = int(selectedPathElementIndex_);
    if (index <= 0 || index >= n)
        return;
    layer->startAndSetIfCanChangePathControlPoint();
    if (layer->canChangeControlPoint()) {
        // Rebuilt element by element: the chosen segment becomes a move, so the path opens
        // there; a closing element at the end becomes a line.
        cg::BezierPath opened;
        for (int i = 0; i < n; ++i) {
            cg::Point q[3];
            const cg::BezierPathElement kind = path.elementAtIndex(i, q);
            const cg::Point end = kind == cg::BezierPathElement::CurveTo ? q[2] : q[0];
            if (i == index) {
                if (kind == cg::BezierPathElement::ClosePath) {
                    continue; // a closing segment removed just leaves the subpath open
                }
                opened.moveToPoint(end);
                continue;
            }
            switch (kind) {
            case cg::BezierPathElement::MoveTo: opened.moveToPoint(q[0]); break;
            case cg::BezierPathElement::LineTo: opened.lineToPoint(q[0]); break;
            case cg::BezierPathElement::CurveTo: opened.curveToPoint(q[2], q[0], q[1]); break;
            case cg::BezierPathElement::ClosePath:
                if (i == n - 1) {
                    // The last segment back to the subpath's start stays as a line.
                    cg::Point start{};
                    for (int k = i - 1; k >= 0; --k) {
                        cg::Point r[3];
                        if (path.elementAtIndex(k, r) == cg::BezierPathElement::MoveTo) {
                            start = r[0];
                            break;
                        }
                    }
                    opened.lineToPoint(start);
                } else {
                    opened.closePath();
                }
                break;
            }
        }
        if (std::optional<ns::IndexPath> at = layer->indexPath())
            changeBezierPathTo(opened, *at);
        layer->setShapeType(PMShapeTypePath);
        layer->_setNeedUpdateBezierPath();
        layer->updateLayerPath();
        setNeedsDisplay(true);
        codeRefreshAfterEdit(false, false);
    }
    layer->endCanChangePathControlPoint();
    selectedPathElementIndex_ = kNoIndex;
    clearOverlayPaths();
}

// ---- Deleting selected points ----

void PMPathView::deleteSelectedVertices() {
    const double tolerance = 5 / overlayScale();
    for (const auto& layer : editableSelectedPathContainers()) {
        const ns::IndexSet codes = layer->selectedPartCodes();
        const std::optional<ns::IndexPath> at = layer->indexPath();
        if (codes.isEmpty() || !at)
            continue;
        cg::BezierPath path = layer->bezierPath();
        std::vector<cg::Point> points;
        for (std::size_t code : codes.toVector())
            points.push_back(BezierPathPartcode::controlPointForPartcode(path, PMPartcode(code)));
        for (const cg::Point p : points) {
            const PMPartcode code = BezierPathPartcode::partcodeHitByPoint(path, p, tolerance);
            if (code != kPartcodeNotFound && code >= 4)
                path = BezierPathPartcode::deleteControlPointForPartcode(path, code);
        }
        layer->startAndSetIfCanChangePathControlPoint();
        changeBezierPathTo(path, *at);
        layer->endCanChangePathControlPoint();
        layer->setSelectedPartCodes(ns::IndexSet());
    }
    setNeedsDisplay(true);
    codeRefreshAfterEdit(false, false);
}

// ---- Arrow keys in vertex mode ----

void PMPathView::nudgeSelectedVertices(cg::Point step) {
    const GroupList layers = editableSelectedPathContainers();
    for (const auto& layer : layers) {
        layer->startAndSetIfCanChangePathControlPoint();
        if (layer->selectedPartCodes().isEmpty() || !layer->canChangeControlPoint())
            continue;
        layer->saveTempPath();
        layer->tempSaveRotationPoint();
        layer->tempSavePresentationBezierPath();
        layer->addPositionToSelectedPartCodes(step, 0);
        layer->changeBezierPathTo(layer->bezierPath());
        layer->endSaveRotationPoint();
        layer->updateLayerPath();
    }
    setNeedsDisplay(true);
    for (const auto& layer : layers) {
        const bool moved = layer->canChangeControlPoint() && !layer->selectedPartCodes().isEmpty();
        layer->endCanChangePathControlPoint();
        if (moved)
            layer->registerBezierPathUndoUsingTempPath();
    }
    codeRefreshAfterEdit(false, false);
}

// ---- Names for the arrange sheet ----

std::vector<QString> PMPathView::allShapeLayerIndexPathNames() const {
    std::vector<QString> names;
    for (const auto& layer : recursivePathContainers())
        if (auto scene = std::dynamic_pointer_cast<ZVPathGroup>(layer); scene && scene->layerType() == ZVLayerKind(1))
            names.push_back(layer->name());
    return names;
}

std::vector<QString> PMPathView::allShapeLayerIndexPathNamesWithCopy() const {
    std::vector<QString> names;
    for (const auto& root : pathContainers_)
        names.push_back(root->name());
    return names;
}

// ---- Overlay: vertex knobs ----

void PMPathView::drawVertexKnobs(cg::GraphicsContext& context) const {
    const double s = overlayScale();
    cg::GraphicsContext* previous = cg::GraphicsContext::currentContext();
    cg::GraphicsContext::setCurrentContext(&context);
    const std::shared_ptr<PMKnobsInterface> set = const_cast<PMPathView*>(this)->knobs();
    for (const auto& layer : editableSelectedPathContainers()) {
        const cg::BezierPath path = layer->presentationBezierPathWithTransform();
        layer->drawControlPointsOfPath(path, *set);
        if (showFirstPathPoint_ && !path.isEmpty()) {
            cg::Point q[3];
            const cg::BezierPathElement kind = path.elementAtIndex(0, q);
            const cg::Point first = kind == cg::BezierPathElement::CurveTo ? q[2] : q[0];
            const cg::Rect r = scaledControlPointRectForPoint(first);
            context.saveGState();
            context.setFillColor(cg::Color::colorWithDeviceRed(1, 0, 1, 1));
            context.fillBezierPath(cg::BezierPath::bezierPathWithOvalInRect(r));
            context.restoreGState();
        }
    }
    (void)s;
    cg::GraphicsContext::setCurrentContext(previous);
}
