// Marquee selection: a press that hits nothing drags a rectangle; at the release the layers
// it meets replace the selection (Shift adds them, Command also offers the children of the
// first selected layer's parent). In vertex mode it selects the points of the selected
// editable layers instead, and a click outside the selected layers leaves the mode.
#include "canvas/PMPathView.h"

#include "foundation/BezierPathPartcode.h"
#include "pathmodel/PMBezierElement.h"
#include "pathmodel/PMPathGroup.h"
#include "pathmodel/PMSelectBezierElement.h"
#include "platform/ui/Event.h"

#include <algorithm>

// Each editable layer's selected part codes are replaced by those in the rectangle, whatever
// the modifiers; the vertex lists of the root layers grow with them only when `extend`.
void PMPathView::selectVerticesInRect(cg::Rect rect, bool extend) {
    // Selected layers whose path may not be modified are left untouched by everything below.
    GroupList editable;
    for (const auto& layer : selectedPathContainers())
        if (layer->shapeCanModifyPath())
            editable.push_back(layer);
    for (const auto& layer : editable)
        layer->setSelectedPartCodes(BezierPathPartcode::partcodesInRect(layer->presentationBezierPathWithTransform(), rect));
    auto elements = std::make_shared<PMSelectBezierElementArray>();
    elements->setSelectedBezierElementArrayFromPathGroups(editable, rect);
    setSelectBezierElementArray(elements);

    // Extending starts from the present list, which also keeps the entries of roots the rectangle
    // misses; otherwise the list is built from nothing.
    std::vector<VertexSelection> vertexes = extend ? vertexesSelected_ : std::vector<VertexSelection>{};
    for (std::size_t i = 0; i < pathContainers_.size(); ++i) {
        const std::shared_ptr<PMPathGroup>& root = pathContainers_[i];
        // Entries are addressed by position in pathContainers_, so a nested editable layer gets
        // its part codes above but no entry here.
        if (std::find(editable.begin(), editable.end(), root) == editable.end())
            continue;
        const std::optional<ns::IndexSet> found = root->indexesOfControlPointInRect(rect, true);
        const ns::IndexSet indexes = found ? *found : ns::IndexSet();
        auto earlier = std::find_if(vertexes.begin(), vertexes.end(),
                                    [&](const VertexSelection& v) { return v.pathContainerIndex == i; });
        // Merging into the existing entry keeps one entry per root. If root 2 had points 0 and 3
        // and the rectangle holds 3 and 5, it ends with 0, 3 and 5.
        if (extend && earlier != vertexes.end()) {
            for (std::size_t index : indexes.toVector())
                earlier->vertexIndexes.addIndex(index);
        } else if (indexes.count() > 0) {
            vertexes.push_back({i, indexes});
        }
    }
    // Must come before the next call, which reads the stored list to see whether a single vertex
    // is left.
    setVertexesSelected(std::move(vertexes));
    selectBezierElementOfOnlyVertex();
    setNeedsDisplay(true);
}

// Only a selection of exactly one vertex in one root yields an element; in every other case the
// element is set to null, which clears the earlier one.
void PMPathView::selectBezierElementOfOnlyVertex() {
    std::shared_ptr<PMBezierElement> element;
    if (vertexesSelected_.size() == 1 && vertexesSelected_.front().vertexIndexes.count() == 1) {
        const VertexSelection& only = vertexesSelected_.front();
        const std::shared_ptr<PMPathGroup>& root = pathContainers_[only.pathContainerIndex];
        std::size_t local = 0;
        // `local` receives the point's index within its element, as opposed to its index within
        // the whole path.
        element = root->bezierElementAtControlPointIndex(only.vertexIndexes.firstIndex(), &local);
        if (element) {
            element->setSelectedControlPointIndex(std::int64_t(local));
            element->setOwnerPathGroup(root);
        }
    }
    setSelectedBezierElement(element);
    // Announced after the element has been replaced, so observers that read the position now get
    // it from the new one.
    for (const char* key : {"controlPointPosX", "controlPointPosY"}) {
        willChangeValueForKey(QString::fromLatin1(key));
        didChangeValueForKey(QString::fromLatin1(key));
    }
}

void PMPathView::handleNoSelectionWithEvent(const ui::Event& event) {
    resetPathLayersAnimation();
    const cg::Point p0 = locationOfEvent(event);
    // Kept outside the loop because the modifiers are read from the release event, not from the
    // press.
    ui::Event last = event;
    for (;;) {
        last = nextDragOrUp();
        const cg::Rect rect = ZTRectFromPoints(p0, locationOfEvent(last));
        if (!(rect == marqueeSelectionBounds_)) {
            // Covers the old and the new rectangle, so a shrinking marquee is erased too. From
            // (10, 10, 50, 40) to (10, 10, 30, 40) the redrawn area is (5, 5, 60, 50).
            const cg::Rect dirty = cg::rectInset(cg::rectUnion(marqueeSelectionBounds_, rect), -5, -5);
            marqueeSelectionBounds_ = rect;
            setNeedsDisplayInRect(dirty);
        }
        // Checked after the update, so the release point still counts towards the rectangle.
        if (last.isMouseUp())
            break;
    }
    // Taken before the field is cleared, since the selection below still needs it.
    const cg::Rect rect = marqueeSelectionBounds_;
    setNeedsDisplayInRect(rect);
    marqueeSelectionBounds_ = cg::Rect{};

    if (vertexMode_) {
        // A rectangle without width or height counts as a click, even after a drag along a
        // straight horizontal or vertical line.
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
    // `parent` stays null unless Command is held and something is selected, and it is also null
    // when the first selected layer is a root.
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
