// Marquee selection: a press that hits nothing drags a rectangle; at the release the layers
// it meets replace the selection (Shift adds them, Command also offers the children of the
// first selected layer's parent). In vertex mode a click outside the selected layers leaves
// the mode.
#include "canvas/PMPathView.h"

#include "pathmodel/PMPathGroup.h"
#include "platform/ui/Event.h"

void PMPathView::handleNoSelectionWithEvent(const ui::Event& event) {
    resetPathLayersAnimation();
    const cg::Point p0 = locationOfEvent(event);
    ui::Event last = event;
    for (;;) {
        last = nextDragOrUp();
        const cg::Rect rect = ZTRectFromPoints(p0, locationOfEvent(last));
        if (!(rect == marqueeSelectionBounds_)) {
            const cg::Rect dirty = cg::rectInset(cg::rectUnion(marqueeSelectionBounds_, rect), -5, -5);
            marqueeSelectionBounds_ = rect;
            setNeedsDisplayInRect(dirty);
        }
        if (last.isMouseUp())
            break;
    }
    const cg::Rect rect = marqueeSelectionBounds_;
    setNeedsDisplayInRect(rect);
    marqueeSelectionBounds_ = cg::Rect{};

    if (vertexMode_) {
        const bool empty = rect.size.width == 0 || rect.size.height == 0;
        if (empty) {
            bool inside = false;
            for (const auto& layer : selectedPathContainers())
                inside = inside || layerContainsPoint(*layer, p0);
            if (!inside) {
                setVertexMode(false);
                return;
            }
        }
        selectVerticesInRect(rect, last.hasShift() || last.hasCommand());
        setNeedsDisplay(true);
        return;
    }
    std::shared_ptr<PMPathGroup> parent;
    if (last.hasCommand()) {
        const GroupList selected = selectedPathContainers();
        if (!selected.empty())
            parent = selected.front()->parent();
    }
    const IndexPaths paths = indexPathsOfPathContainersIntersectingRect(rect, parent);
    if (last.hasShift())
        addToSelectedIndexPaths(paths);
    else
        changeSelectionIndexPaths(paths);
    setNeedsDisplay(true);
}
