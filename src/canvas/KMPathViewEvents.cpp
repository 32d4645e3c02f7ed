// The scene canvas's additions to the dispatch: the add-layer tool takes presses first, its
// keys (Space, W, E, L, the debug switch), arrows hiding the layer handles for a second, and
// the overlay layers used as drag previews.
#include "canvas/KMPathView.h"

#include "foundation/ColorHexString.h"
#include "foundation/KernelRect.h"
#include "foundation/ZVGeometry.h"
#include "layers/ZVLiveLayerBuilding.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/Transaction.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoScopes.h"
#include "platform/ui/Event.h"

// Null tells mouseDown and keyDown to treat the event as usual. The modes and pending tools tested
// first keep a double click or Return for themselves, even with a text layer selected.
std::shared_ptr<PMPathGroup> KMPathView::singleSelectedTextLayer() const {
    if (exportMode() || vertexMode() || transformMode() || isAddedShape_ || addingLayer_)
        return nullptr;
    const GroupList selected = selectedPathContainers();
    if (selected.size() != 1 || selected.front()->shapeType() != PMShapeTypeText ||
        !canBeSelectedOnCanvas(*selected.front()))
        return nullptr;
    return selected.front();
}

void KMPathView::mouseDown(const ui::Event& event) {
    // Comes before every other test, so any press closes an open text edit, whatever the press
    // goes on to do.
    endModifyingTextPathGroup();
    // A double click on the selected text layer edits its text in place.
    if (event.clickCount == 2 && !event.hasCommand() && !event.hasShift())
        if (std::shared_ptr<PMPathGroup> text = singleSelectedTextLayer();
            text && (layerContainsPoint(*text, locationOfEvent(event)) ||
                     kernel::pointInRect(locationOfEvent(event), text->bezierPathBounds()))) {
            beginModifyTextPathGroup(text);
            return;
        }
    if (addingLayer_) {
        // Both scopes last until handleAddLayer returns, so its whole run has the tracking mode
        // and the undo name of this layer type. The return after it keeps the press from
        // PMPathView.
        ns::RunLoop::ModeScope tracking(runLoop(), ns::EventTrackingRunLoopMode);
        ns::UndoActionNameScope name(undoManager_, addLayerActionName(currentLayerType_));
        handleAddLayer(currentLayerType_, event);
        return;
    }
    PMPathView::mouseDown(event);
}

void KMPathView::keyDown(const ui::Event& event) {
    using namespace ui::key;
    // Tested ahead of the focus and the text editor, so the switch works in either state.
    if (event.keyCode == D && event.hasShift() && event.hasControl() && event.hasCommand()) {
        showDebugOptions_ = !showDebugOptions_;
        return;
    }
    // With the timeline focused only the base class sees the key: W, E and L add no layer and the
    // arrows leave the handles alone.
    if (mainFirstResponder_ == PMMainFirstResponderTimeline) {
        PMPathView::keyDown(event);
        return;
    }
    // While the text editor is open the keys are the text's: none arms a tool or makes a
    // layer; Escape ends the editing.
    if (modifyingTextPathGroup_) {
        if (event.keyCode == Escape)
            endModifyingTextPathGroup();
        return;
    }
    // Return on one selected text layer opens its editor.
    if (event.keyCode == Return && !event.hasCommand() && !event.hasOption() && !event.hasControl())
        if (std::shared_ptr<PMPathGroup> text = singleSelectedTextLayer()) {
            beginModifyTextPathGroup(text);
            return;
        }
    // No return here: Space still goes on to the base class after toggling playback.
    if (event.keyCode == Space && playbackToggle_)
        playbackToggle_();
    PMPathView::keyDown(event);
    const std::uint16_t code = event.keyCode;
    // Like the shape tools' letters: only typed alone (a chord belongs to the menus).
    const bool chord = event.hasCommand() || event.hasOption() || event.hasControl();
    if (!chord && code == W)
        addNewUIView();
    else if (!chord && code == E)
        addNewEmitterLayer();
    else if (!chord && code == L)
        addNewCALayer();
    // Unlike the letters, arrows are not held to the chord test, so Command+Left hides the handles
    // too.
    if (code == Left || code == Right || code == Down || code == Up)
        hideThenShowPathHandleAfterDelayTime(1.0);
}

// Actions are disabled so that the paths go at once instead of through implicit animations.
void KMPathView::clearOverlayPaths() {
    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    if (pathLayer_)
        pathLayer_->setPath(nullptr);
    if (pathLayer2_) {
        pathLayer2_->setPath(nullptr);
        // showHoveredSegmentMiddle leaves an opaque white fill on this layer; alpha 0 keeps it
        // from filling the next path.
        pathLayer2_->setFillColor(cg::Color::colorWithDeviceRed(1, 1, 1, 0));
    }
    ca::Transaction::commit();
}

void KMPathView::showHoveredSegment(const cg::BezierPath& segment) {
    ZVActionsDisabled scope;
    std::shared_ptr<ca::ShapeLayer> layer = pathLayer();
    // Dividing by the scale offsets the overlay's magnification: at scale 4 the width set is 0.5.
    layer->setLineWidth(2 / overlayScale());
    layer->setStrokeColor(colorWithHexString(QStringLiteral("#365AEC")).value_or(cg::Color::blackColor()));
    layer->setPath(std::make_shared<cg::BezierPath>(segment));
}

// The knob goes on the second overlay layer, so it can show together with the segment that
// showHoveredSegment puts on the first.
void KMPathView::showHoveredSegmentMiddle(cg::Rect knob) {
    ZVActionsDisabled scope;
    std::shared_ptr<ca::ShapeLayer> layer = pathLayer2();
    layer->setLineWidth(2 / overlayScale());
    layer->setStrokeColor(cg::Color::colorWithDeviceRed(0, 0, 0));
    layer->setFillColor(cg::Color::colorWithDeviceRed(1, 1, 1));
    layer->setPath(std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithOvalInRect(knob)));
}

// Uses the same layer as the hover knob and so replaces it. The fill is set to transparent each
// time, since the knob's white would cover the scene inside the rectangle.
void KMPathView::showDragPreview(cg::Rect rect) {
    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    std::shared_ptr<ca::ShapeLayer> preview = pathLayer2();
    preview->setLineWidth(0.5);
    preview->setStrokeColor(cg::Color::colorWithDeviceRed(0.25, 0.45, 0.9));
    preview->setFillColor(cg::Color::colorWithDeviceRed(1, 1, 1, 0));
    preview->setPath(std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithRect(rect)));
    ca::Transaction::commit();
}

// This also disarms the pending end of animatePathDrawing: pathLayerAnimationDidStop finds no
// strokeEnd animation and returns, leaving the path in place.
void KMPathView::resetPathLayersAnimation() {
    if (pathLayer_)
        pathLayer_->removeAllAnimations();
    if (pathLayer2_)
        pathLayer2_->removeAllAnimations();
}

void KMPathView::didAppendDuplicate(const std::shared_ptr<PMPathGroup>& copy) { setupLayersForPathContainers({copy}); }

// A single rotated layer gets a selection box turned with it; other selections take the base
// class's bounds. Each corner of the unrotated bounds is turned about the rotation point: for a
// 100 by 50 box at the origin, turned 180 degrees about (50, 25), corner (0, 50) lands on (100,
// 0).
void KMPathView::updateSelectionBoundsForSelectedPathContainers() {
    if (putOffSelectionBoundsUpdate())
        return;
    std::shared_ptr<PMPathGroup> layer =
        selectedIndexPathCount() == 1 ? pathContainerOfIndexPath(selectedIndexPaths_->front()) : nullptr;
    // A null layer here means none or several are selected, or the one index path names no layer.
    if (!layer || layer->rotation() == 0) {
        PMPathView::updateSelectionBoundsForSelectedPathContainers();
        return;
    }
    const cg::Rect bounds = layer->bezierPathBoundsWithoutRotation();
    const cg::Point pivot = layer->rotationPoint();
    const double degrees = layer->rotation();
    auto turned = [&](PMRectAttribute corner) {
        return ZVPointRotatedAroundPoint(ZTRectPointForAttribute(corner, bounds), pivot, degrees);
    };
    // The old bounds must be saved before the next line overwrites them.
    previousSelectionBound_ = selectionsBound_;
    selectionsBound_ = boundOfSelectedPathContainersWithoutBorder();
    updateSelectionBoundsForTopLeft(turned(PMRectAttributeUpperLeft), turned(PMRectAttributeUpperRight),
                                    turned(PMRectAttributeLowerLeft), turned(PMRectAttributeLowerRight));
}
