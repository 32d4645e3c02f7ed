// KMPathView: the add-layer tool. An arming action (menu or the keys W, E and L) picks the
// layer kind; the next press inserts a layer of that kind on top of the roots and the drag
// sizes it (Shift: square; a Shift release locks its ratio; a click or a purely vertical
// drag: an 80 x 80 square about the pointer). Transform layers are drawn the same way, so
// they have the frame the user drew. The tool pops only the cursors it pushed.
#include "canvas/KMPathView.h"

#include "foundation/ColorHexString.h"
#include "foundation/PMRectAttribute.h"
#include "foundation/ZVGeometry.h"
#include "layers/ZVPathGroup.h"
#include "layers/ZVWEmitter.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/Transaction.h"
#include "platform/ui/Event.h"

#include <cmath>

void KMPathView::armAddLayer(std::int32_t kind, bool endAddShapeFirst) {
    // As a shape tool does, the layer tool ends export-frame mode.
    if (exportMode())
        setExportMode(false);
    if (endAddShapeFirst)
        resetAddShape();
    addingLayer_ = true;
    currentLayerType_ = kind;
    pushCursorForImageNamed(QStringLiteral("cursor"), {6, 6});
}

void KMPathView::resetAddLayer() {
    addingLayer_ = false;
    popToolCursors();
}

void KMPathView::addNewTransformLayer() { armAddLayer(ZVLayerKindTransform, true); }

std::shared_ptr<ZVPathGroup> KMPathView::newLayerOfKind(std::int32_t kind) const {
    const cg::Rect start{-10, -10, 10, 10};
    switch (kind) {
    case ZVLayerKindBasic: {
        auto layer = ZVPathGroup::pathWithBasicLayerFrame(start, frame_);
        if (std::optional<cg::Color> blue = colorWithHexString(QStringLiteral("#85BFFF")))
            layer->setFillColor(*blue);
        return layer;
    }
    case ZVLayerKindReplicator: return ZVPathGroup::pathWithReplicatorLayerFrame(start, frame_);
    case ZVLayerKindEmitter: return ZVPathGroup::pathWithEmitterLayerFrame(start, frame_);
    case ZVLayerKindEffect: return ZVPathGroup::pathWithEffectLayerFrame(start, frame_);
    case ZVLayerKindTransform: return ZVPathGroup::pathWithTransformLayerFrame(start, frame_);
    case ZVLayerKindView: return ZVPathGroup::pathWithUIViewLayerFrame(start, frame_);
    case ZVLayerKindDrawable: return ZVPathGroup::pathWithDrawableLayerFrame(start);
    default: return nullptr;
    }
}

QString KMPathView::addLayerActionName(std::int32_t kind) {
    switch (kind) {
    case ZVLayerKindReplicator: return QStringLiteral("Add Replicator Layer");
    case ZVLayerKindEmitter: return QStringLiteral("Add Emitter Layer");
    case ZVLayerKindTransform: return QStringLiteral("Add Transform Layer");
    case ZVLayerKindEffect: return QStringLiteral("Add Effect Layer");
    case ZVLayerKindView: return QStringLiteral("Add View");
    case ZVLayerKindDrawable: return QStringLiteral("Add Script Layer");
    default: return QStringLiteral("Add Layer");
    }
}

cg::Rect KMPathView::addLayerRect(cg::Point start, cg::Point p, bool square) {
    if (square) {
        const double side = std::fabs(p.x - start.x);
        p.y = p.y - start.y > 0 ? start.y + side : start.y - side;
    }
    const cg::Rect r = ZTRectFromPoints(start, p);
    if (r.size.width == 0)
        return ZVSquareRectAroundPoint(p, 40);
    return r;
}

bool KMPathView::handleAddLayer(std::int32_t kind, const ui::Event& event) {
    const cg::Point start = locationOfEvent(event);
    std::shared_ptr<ZVPathGroup> layer = newLayerOfKind(kind);
    if (!layer) {
        updateSelectionBoundsForSelectedPathContainers();
        return false;
    }
    setupInitialStateForPathContainer(layer);
    insertObjectInPathContainersAtIndex(layer, pathContainers_.size());
    clearSelectionIndexPaths();
    {
        ca::Transaction::begin();
        ca::Transaction::setDisableActions(true);
        pathLayer()->setLineWidth(1.0);
        pathLayer()->setStrokeColor(colorWithHexString(QStringLiteral("#545454")).value_or(cg::Color::blackColor()));
        pathLayer2()->setLineWidth(0.5);
        pathLayer2()->setStrokeColor(cg::Color::colorWithDeviceRed(0.25, 0.45, 0.9));
        ca::Transaction::commit();
    }
    static constexpr PMRectAttribute kCorners[] = {PMRectAttributeUpperLeft, PMRectAttributeUpperRight,
                                                   PMRectAttributeLowerRight, PMRectAttributeLowerLeft};
    ui::Event e = event;
    do {
        e = nextDragOrUp();
        const cg::Rect r = addLayerRect(start, locationOfEvent(e), e.hasShift());
        const auto& elements = layer->pathContainers();
        for (std::size_t i = 0; i < 4 && i < elements.size(); ++i)
            elements[i]->setPoint(ZTRectPointForAttribute(kCorners[i], r), 0);
        layer->_setNeedUpdateBezierPath();
        layer->updateLayerPath();
        ca::Transaction::begin();
        ca::Transaction::setDisableActions(true);
        pathLayer()->setPath(std::make_shared<cg::BezierPath>(layer->bezierPath()));
        pathLayer2()->setPath(std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithRect(r)));
        ca::Transaction::commit();
    } while (!e.isMouseUp());
    if (e.hasShift())
        layer->setLockRatioEnabled(true);
    layer->saveCurrentPointAttributes();
    // A new emitter emits from the middle of the frame it was drawn with.
    if (kind == ZVLayerKindEmitter)
        if (std::shared_ptr<ca::EmitterLayer> emitter = layer->emitterLayer()) {
            const cg::Rect frame = layer->bezierPathBounds();
            emitter->setEmitterPosition({frame.size.width / 2, frame.size.height / 2});
            if (std::shared_ptr<ZVWEmitter> wrapper = layer->emitter())
                wrapper->_updatePropertyFromOwner();
        }
    clearOverlayPaths();
    resetAddLayer();
    if (std::optional<ns::IndexPath> path = layer->indexPath())
        changeSelectionIndexPaths({*path});
    updateCodeTextForceUpdate(false, false);
    updateSelectionBoundsForSelectedPathContainers();
    return true;
}
