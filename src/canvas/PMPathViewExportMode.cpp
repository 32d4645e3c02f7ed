// Export-frame mode: the canvas stops editing and shows the dashed rectangle that the export
// panel renders, with the layers it exports. A press draws a new frame, moves the frame from
// inside it or resizes it by a corner; a double click frames one layer exactly. Only the mode
// switch is undoable: frames are a view setting, not an edit of the scene.
#include "canvas/PMPathView.h"

#include "foundation/ColorHexString.h"
#include "foundation/PMGlobalHelper.h"
#include "foundation/PMRectAttribute.h"
#include "layers/ZVLiveLayerBuilding.h"
#include "layers/ZVPathGroup.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"
#include "platform/ui/Event.h"

#include <array>

namespace {

const QString kRemoveHighlightSelector = QStringLiteral("removeHighlightPathContainers");

// The selection knobs' colour, which the frame shares so it reads as a handle of the canvas.
cg::Color exportFrameColor() {
    return colorWithHexString(QStringLiteral("#3478F6")).value_or(cg::Color::blueColor());
}

cg::Color highlightColor() {
    return colorWithHexString(QStringLiteral("#007AFF")).value_or(cg::Color::blueColor());
}

// The frame's corners in handle order: 9, 33, 36, 12 (each held fixed by the one two on).
std::array<cg::Point, 4> exportFrameCorners(cg::Rect frame) {
    return {ZTRectPointForAttribute(PMRectAttribute(9), frame), ZTRectPointForAttribute(PMRectAttribute(33), frame),
            ZTRectPointForAttribute(PMRectAttribute(36), frame), ZTRectPointForAttribute(PMRectAttribute(12), frame)};
}

// Overlay changes show at once, without the implicit animations of live layers.
using OverlayChange = ZVActionsDisabled;

} // namespace

// The layers stay where they are while a frame is dragged: the widget keeps the scene as a
// picture for the drag and draws only the frame at each step.
class PMPathView::ExportDragScope {
public:
    explicit ExportDragScope(PMPathView& view) : view_(view) {
        if (view_.dragObserver_)
            view_.dragObserver_(true);
    }
    ~ExportDragScope() {
        if (view_.dragObserver_)
            view_.dragObserver_(false);
    }
    ExportDragScope(const ExportDragScope&) = delete;
    ExportDragScope& operator=(const ExportDragScope&) = delete;

private:
    PMPathView& view_;
};

// ---- Entering and leaving ----

void PMPathView::setExportMode(bool on) {
    if (on == exportMode_)
        return;
    const GroupList selected = selectedPathContainers();
    willChangeValueForKey(QStringLiteral("exportMode"));
    exportMode_ = on;
    didChangeValueForKey(QStringLiteral("exportMode"));
    // The layers to export survive leaving the mode (the selection is empty by then), and an
    // entry without a selection finds the last frame with its layers. With nothing selected
    // and no frame yet, the export is the whole scene: every root shown, in a frame around
    // them (the canvas when none shows), never an empty frame.
    GroupList framed = selected;
    std::optional<cg::Rect> frame;
    bool wholeScene = false;
    if (on && selected.empty()) {
        if (exportFrame_.exportFrames.empty() || cg::rectIsEmpty(exportFrame_.currentExportFrame) ||
            exportFrame_.wholeScene) {
            wholeScene = true;
            framed = visibleRootPathContainers();
            if (framed.empty())
                frame = cg::Rect{0, 0, width_, height_};
        } else if (exportFrame_.toExportPathContainers.empty()) {
            // A frame kept with the document: what lies in it.
            setToExportPathContainers(rootsInsideExportFrame(exportFrame_.currentExportFrame, false));
        }
    }
    if (on && !framed.empty()) {
        setToExportPathContainers(framed);
        frame = precisionBoundOfPathContainers(framed);
    }
    if (on) {
        if (vertexMode_)
            setVertexMode(false);
        if (transformMode_)
            setTransformMode(false);
        clearSelectionIndexPaths();
        setNeedsDisplay(true);
    } else if (std::shared_ptr<ca::ShapeLayer> frameLayer = exportFrameLayer()) {
        {
            OverlayChange change;
            frameLayer->setLineDashPattern({});
            frameLayer->setPath(nullptr);
        }
        setNeedsDisplay(true);
    }
    if (frame) {
        setCurrentExportFrame(*frame);
        exportFrame_.wholeScene = wholeScene;
    } else if (on && !exportFrame_.exportFrames.empty())
        showExportFrameOnLayer(exportFrame_.currentExportFrame);
    cursorType_ = on ? 3 : 0;
    resetCursorRects();
}

// ---- The frame ----

void PMPathView::setCurrentExportFrame(cg::Rect frame) {
    if (!exportMode_)
        return;
    // Another frame is the user's (the panel sending the frame back as it is changes nothing).
    if (!(frame == exportFrame_.currentExportFrame))
        exportFrame_.wholeScene = false;
    willChangeValueForKey(QStringLiteral("currentExportFrame"));
    exportFrame_.currentExportFrame = frame;
    didChangeValueForKey(QStringLiteral("currentExportFrame"));
    std::vector<cg::Rect>& frames = exportFrame_.exportFrames;
    const std::int64_t index = exportFrame_.currentSelectedExportIndex;
    if (frames.empty())
        frames.push_back(frame);
    else if (index >= 0 && index < std::int64_t(frames.size()))
        frames[std::size_t(index)] = frame;
    showExportFrameOnLayer(frame);
    resetCursorRects();
}

std::optional<cg::Rect> PMPathView::documentExportFrame() const {
    if (exportFrame_.exportFrames.empty() || exportFrame_.wholeScene)
        return std::nullopt;
    return exportFrame_.currentExportFrame;
}

void PMPathView::restoreDocumentExportFrame(cg::Rect frame) {
    willChangeValueForKey(QStringLiteral("currentExportFrame"));
    exportFrame_ = PMExportFrameState{};
    exportFrame_.exportFrames = {frame};
    exportFrame_.currentExportFrame = frame;
    didChangeValueForKey(QStringLiteral("currentExportFrame"));
    if (exportMode_) {
        exportFrame_.toExportPathContainers = rootsInsideExportFrame(frame, false);
        showExportFrameOnLayer(frame);
    }
    resetCursorRects();
}

PMPathView::GroupList PMPathView::visibleRootPathContainers() const {
    GroupList shown;
    for (const auto& root : pathContainers_)
        if (drawnBoundOfPathContainer(*root))
            shown.push_back(root);
    return shown;
}

void PMPathView::changeCurrentExportFrame(cg::Rect frame, const QString& actionName) {
    if (!exportMode_)
        return;
    const PMExportFrameState before = exportFrame_;
    setCurrentExportFrame(frame);
    registerExportFrameChange(before, actionName);
}

void PMPathView::registerExportFrameChange(const PMExportFrameState& before, const QString& actionName) {
    const PMExportFrameState& now = exportFrame_;
    if (before.currentExportFrame == now.currentExportFrame && before.exportFrames == now.exportFrames &&
        before.toExportPathContainers == now.toExportPathContainers)
        return;
    undoManager_->registerUndo(self(), [before](PMPathView& view) { view.restoreExportFrameState(before); });
    if (!undoManager_->isUndoing() && !undoManager_->isRedoing())
        undoManager_->setActionName(actionName);
}

void PMPathView::restoreExportFrameState(const PMExportFrameState& state) {
    const PMExportFrameState current = exportFrame_;
    undoManager_->registerUndo(self(), [current](PMPathView& view) { view.restoreExportFrameState(current); });
    willChangeValueForKey(QStringLiteral("currentExportFrame"));
    exportFrame_ = state;
    didChangeValueForKey(QStringLiteral("currentExportFrame"));
    if (exportMode_ && !exportFrame_.exportFrames.empty())
        showExportFrameOnLayer(exportFrame_.currentExportFrame);
    resetCursorRects();
}

// The line keeps one screen point whatever the zoom, like every overlay of the canvas.
void PMPathView::showExportFrameOnLayer(cg::Rect frame) {
    std::shared_ptr<ca::ShapeLayer> layer = exportFrameLayer();
    if (!layer)
        return;
    OverlayChange change;
    layer->setStrokeColor(exportFrameColor());
    layer->setFillColor(cg::Color::clearColor());
    layer->setLineWidth(1.0 / overlayScale());
    layer->setPath(std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithRect(frame)));
    layer->setLineDashPattern({4, 3});
    setNeedsDisplay(true);
}

void PMPathView::addExportFrameCursorRects() {
    PMGlobalHelper& helper = PMGlobalHelper::sharedInstance();
    const std::array<cg::Point, 4> corners = exportFrameCorners(exportFrame_.currentExportFrame);
    if (exportFrame_.exportFrames.empty() || !cg::pointIsFinite(corners[0]))
        return;
    // Lower-left and upper-right share one diagonal, upper-left and lower-right the other.
    cursorRects_.emplace_back(scaledControlPointRectForPoint(corners[0]), helper.resizeDiagonalDownLeftUpRightCursor());
    cursorRects_.emplace_back(scaledControlPointRectForPoint(corners[1]), helper.resizeDiagonalUpLeftDownRightCursor());
    cursorRects_.emplace_back(scaledControlPointRectForPoint(corners[2]), helper.resizeDiagonalDownLeftUpRightCursor());
    cursorRects_.emplace_back(scaledControlPointRectForPoint(corners[3]), helper.resizeDiagonalUpLeftDownRightCursor());
}

// ---- The layers to export ----

void PMPathView::setToExportPathContainers(const GroupList& layers) {
    exportFrame_.toExportPathContainers = layers;
    highlightExportPathContainers(layers, kExportHighlightDuration);
}

void PMPathView::highlightExportPathContainers(const GroupList& layers, double duration) {
    if (std::shared_ptr<ca::ShapeLayer> layer = exportHighlightLayer()) {
        OverlayChange change;
        layer->setLineWidth(2.0 / overlayScale());
        layer->setStrokeColor(highlightColor());
        layer->setFillColor(cg::Color::clearColor());
        std::optional<cg::BezierPath> outline = bezierPathForPathContainers(layers);
        layer->setPath(outline ? std::make_shared<cg::BezierPath>(std::move(*outline)) : nullptr);
        setNeedsDisplay(true);
    }
    ns::RunLoop& loop = runLoop();
    loop.cancelPreviousPerformRequests(this, kRemoveHighlightSelector, ns::Value());
    loop.perform(self(), kRemoveHighlightSelector, ns::Value(), duration,
                 [](PMPathView& view, const ns::Value&) { view.removeHighlightPathContainers(); });
}

void PMPathView::removeHighlightPathContainers() {
    std::shared_ptr<ca::ShapeLayer> layer = exportHighlightLayer();
    if (!layer)
        return;
    {
        OverlayChange change;
        layer->setPath(nullptr);
        layer->setFillColor(cg::Color::clearColor());
    }
    setNeedsDisplay(true);
}

std::optional<cg::Rect> PMPathView::drawnBoundOfPathContainer(const PMPathGroup& layer) {
    if (layer.hidden())
        return std::nullopt;
    const auto* scene = dynamic_cast<const ZVPathGroup*>(&layer);
    const bool transform = scene && scene->layerType() == ZVLayerKindTransform;
    const double half = layer.borderWidth() / 2;
    const cg::Rect own = cg::rectInset(layer.bezierPathBoundsWithoutRotation(), -half, -half);
    std::optional<cg::Rect> drawn;
    if (!transform)
        drawn = own;
    std::optional<cg::Rect> mask;
    for (const auto& child : layer.children()) {
        if (!child)
            continue;
        const auto* childScene = dynamic_cast<const ZVPathGroup*>(child.get());
        if (childScene && childScene->layerType() == ZVLayerKindMask) {
            mask = child->bezierPathBoundsWithoutRotation();
            continue;
        }
        if (const std::optional<cg::Rect> r = drawnBoundOfPathContainer(*child))
            drawn = drawn ? cg::rectUnion(*drawn, *r) : *r;
    }
    if (drawn && !transform && layer.clipToBounds())
        drawn = cg::rectIntersection(*drawn, own);
    if (drawn && mask)
        drawn = cg::rectIntersection(*drawn, *mask);
    // Cut away entirely, it draws nothing.
    if (drawn && cg::rectIsNull(*drawn))
        return std::nullopt;
    return drawn;
}

PMPathView::GroupList PMPathView::rootsInsideExportFrame(cg::Rect frame, bool countHidden) const {
    const cg::Rect grown = cg::rectInset(frame, -kExportFrameMargin, -kExportFrameMargin);
    GroupList inside;
    for (const auto& root : pathContainers_) {
        // Measured by what it draws: a transform layer's children, a masked layer's visible part.
        const std::optional<cg::Rect> drawn = drawnBoundOfPathContainer(*root);
        if (drawn ? cg::rectContainsRect(grown, *drawn)
                  : countHidden && cg::rectContainsRect(grown, root->bezierPathBoundsWithoutRotation()))
            inside.push_back(root);
    }
    return inside;
}

// ---- Mouse ----

bool PMPathView::handleExportModeWithEvent(const ui::Event& event) {
    const PMExportFrameState before = exportFrame_;
    QString name = QStringLiteral("Export Frame");
    const bool handled = trackExportModePress(event, name);
    registerExportFrameChange(before, name);
    return handled;
}

bool PMPathView::trackExportModePress(const ui::Event& event, QString& actionName) {
    // The press cleared the overlays; the frame stays on screen while nothing changes it.
    if (!exportFrame_.exportFrames.empty())
        showExportFrameOnLayer(exportFrame_.currentExportFrame);
    resetCursorRects();
    const cg::Point p = locationOfEvent(event);
    if (event.clickCount == 2) {
        for (const auto& root : pathContainers_) {
            const std::optional<cg::Rect> drawn = drawnBoundOfPathContainer(*root);
            if (!drawn || !cg::rectContainsPoint(*drawn, p))
                continue;
            setCurrentExportFrame(precisionBoundOfPathContainers({root}));
            setToExportPathContainers({root});
            resetCursorRects();
            return true;
        }
    }
    actionName = QStringLiteral("Resize Export Frame");
    if (checkAndHandleExportFrameControlPointWithEvent(event))
        return true;
    for (const cg::Rect& frame : exportFrame_.exportFrames)
        if (cg::rectContainsPoint(frame, p)) {
            actionName = QStringLiteral("Move Export Frame");
            handleMoveExportFrameWithEvent(event);
            return true;
        }
    actionName = QStringLiteral("Export Frame");
    // A new frame: rectangles too small to be meant (a click, a tremble) are ignored.
    auto bigEnough = [](cg::Rect r) { return r.size.width > kExportFrameThreshold && r.size.height > kExportFrameThreshold; };
    cg::Rect last = cg::kRectZero;
    {
        ExportDragScope drag(*this);
        for (;;) {
            const ui::Event next = nextDragOrUp();
            last = ZTRectFromPoints(p, locationOfEvent(next));
            if (bigEnough(last))
                setCurrentExportFrame(last);
            if (next.isMouseUp())
                break;
        }
    }
    if (bigEnough(last)) {
        exportFrame_.exportFrames = {last};
        setToExportPathContainers(rootsInsideExportFrame(last, false));
    }
    resetCursorRects();
    return true;
}

void PMPathView::handleMoveExportFrameWithEvent(const ui::Event& event) {
    cg::Point previous = locationOfEvent(event);
    {
        ExportDragScope drag(*this);
        for (;;) {
            const ui::Event next = nextDragOrUp();
            const cg::Point p = locationOfEvent(next);
            setCurrentExportFrame(cg::rectOffset(exportFrame_.currentExportFrame, p.x - previous.x, p.y - previous.y));
            previous = p;
            if (next.isMouseUp())
                break;
        }
    }
    resetCursorRects();
    // A frame moved over a hidden layer takes it along: what lies in the frame is exported.
    setToExportPathContainers(rootsInsideExportFrame(exportFrame_.currentExportFrame, true));
}

bool PMPathView::checkAndHandleExportFrameControlPointWithEvent(const ui::Event& event) {
    // Before any frame is drawn there are no handles (not four at the origin).
    if (exportFrame_.exportFrames.empty())
        return false;
    const cg::Point p = locationOfEvent(event);
    const std::array<cg::Point, 4> corners = exportFrameCorners(exportFrame_.currentExportFrame);
    std::size_t handle = corners.size();
    for (std::size_t i = 0; i < corners.size(); ++i)
        if (cg::rectContainsPoint(controlPointRectForPoint(corners[i]), p)) {
            handle = i;
            break;
        }
    if (handle == corners.size())
        return false;
    // The opposite corner stays; the frame may shrink to nothing or turn over it.
    const cg::Point fixed = corners[(handle + 2) % 4];
    {
        ExportDragScope drag(*this);
        for (;;) {
            const ui::Event next = nextDragOrUp();
            setCurrentExportFrame(ZTRectFromPoints(locationOfEvent(next), fixed));
            if (next.isMouseUp())
                break;
        }
    }
    resetCursorRects();
    return true;
}
