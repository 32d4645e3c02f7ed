// Mouse and keyboard dispatch of the canvas: which tracker or command a press, a click, a
// hover or a key reaches, and the hit enumeration that finds the layer under the pointer.
// Every tracker reads the rest of its drag itself (PMSnapDragLoops), so a whole drag is
// handled inside mouseDown; the run loop is in its event-tracking mode meanwhile.
#include "canvas/PMPathView.h"

#include "canvas/PMBezierAddHandler.h"
#include "foundation/BezierPathGeometry.h"
#include "foundation/BezierPathPartcode.h"
#include "layers/ZVPathGroup.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"
#include "platform/ns/UndoScopes.h"
#include "platform/ui/Event.h"

#include <algorithm>

namespace {

// The run loop finds a waiting request by its target, selector text and argument, so these strings
// must equal, letter for letter, the ones the removal was scheduled with.
const QString kRemoveHorizontalSelector = QStringLiteral("removeHorizantalSnapLine");
const QString kRemoveVerticalSelector = QStringLiteral("removeVerticalSnapLine");
} // namespace

// ---- Events in, locations ----

ui::Event PMPathView::nextDragOrUp() {
    // Without an event source a made-up release is returned. The tracking loops run until they see
    // a mouse-up, so they end after one pass instead of spinning forever.
    if (!eventSource_)
        return ui::Event::mouse(ui::EventType::LeftMouseUp, {});
    return eventSource_->nextDragOrUp();
}

// Divides the window position by the zoom to get canvas units: at scale 2, a press at (300, 100)
// lands on (150, 50). A zero or negative scale counts as 1, which keeps the division defined. No
// origin is subtracted.
cg::Point PMPathView::locationOfEvent(const ui::Event& event) const {
    const double s = scale_ > 0 ? scale_ : 1;
    return {event.locationInWindow.x / s, event.locationInWindow.y / s};
}

// The source's last position goes through the same conversion as an event's, so the two can be
// compared. flagsChanged uses this instead of the location of its own event. Without a source the
// result is the origin.
cg::Point PMPathView::mouseLocation() const {
    if (!eventSource_)
        return {};
    ui::Event e;
    e.locationInWindow = eventSource_->lastLocation();
    return locationOfEvent(e);
}

bool PMPathView::canBeSelectedOnCanvas(const PMPathGroup& layer) const { return layer.canBeSelected(); }

bool PMPathView::layerContainsPoint(const PMPathGroup& layer, cg::Point p) const { return layer.containsPoint(p); }

// Looks for the deepest hit below the parent, which is never returned itself. A later sibling wins
// over an earlier one, and a descendant wins over the layer that holds it, even where the point
// lies outside that layer's own shape. A layer that cannot be selected hides its whole subtree
// from the search.
std::shared_ptr<PMPathGroup> PMPathView::childPathContainerAtPoint(cg::Point p,
                                                                   const std::shared_ptr<PMPathGroup>& parent) const {
    if (!parent)
        return nullptr;
    const auto& children = parent->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!canBeSelectedOnCanvas(**it))
            continue;
        if (auto deeper = childPathContainerAtPoint(p, *it))
            return deeper;
        if (layerContainsPoint(**it, p))
            return *it;
    }
    return nullptr;
}

bool PMPathView::isCodeTypeIOS() const {
    std::shared_ptr<PMCodeGeneratorInterface> generator = codeGenerator();
    return generator && generator->codeType() == ZVCodeTypeIOS;
}

// ---- The hit enumeration ----

void PMPathView::enumerateRecursivePathGroupReverse(bool reverse, const ui::Event* event,
                                                    const std::shared_ptr<PMPathGroup>& parent, bool useHierarchy,
                                                    const HitBlock& block) const {
    // One flag serves all the passes, so a block that sets it ends the whole enumeration at once.
    // The children of the given parent come first, in stored order whatever reverse says, and are
    // marked by kNoIndex instead of a depth.
    bool stop = false;
    if (parent) {
        for (const auto& child : parent->children()) {
            block(child, kNoIndex, stop);
            if (stop)
                return;
        }
    }
    // This walk ignores reverse and passes depth 0 for each layer. It also does not leave out the
    // children already offered above; only the level walk further down does that.
    if (useHierarchy) {
        // Depth first, each layer before its children, iteratively.
        std::vector<std::shared_ptr<PMPathGroup>> stack(pathContainers_.rbegin(), pathContainers_.rend());
        while (!stack.empty()) {
            std::shared_ptr<PMPathGroup> layer = stack.back();
            stack.pop_back();
            block(layer, 0, stop);
            if (stop)
                return;
            const auto& children = layer->children();
            // Children are pushed last to first so that the first is popped next. With roots A and
            // B, where A holds a1 and a2, the visits run A, a1, a2, B.
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
        return;
    }
    const bool command = event && event->hasCommand();
    // Level by level, so a root is offered before what it holds, and a block that stops at its
    // first hit gets the outer layer. With reverse, roots A and B are visited as B, then A.
    GroupList level = pathContainers_;
    for (std::int64_t depth = 0; !level.empty(); ++depth) {
        GroupList visiting = level;
        if (reverse)
            std::reverse(visiting.begin(), visiting.end());
        for (const auto& layer : visiting) {
            // With Command held and no parent to start from, a root's children are offered ahead
            // of the root, so the press can reach inside it. A block that does not stop meets them
            // again at depth 1.
            if (depth == 0 && command && !parent) {
                for (const auto& child : layer->children()) {
                    block(child, 0, stop);
                    if (stop)
                        return;
                }
            }
            block(layer, depth, stop);
            if (stop)
                return;
        }
        GroupList next;
        for (const auto& layer : visiting) {
            // The parent's children were offered before the walk began. Leaving them out here also
            // ends the descent on this branch, so layers below those children are not visited.
            if (layer == parent)
                continue;
            next.insert(next.end(), layer->children().begin(), layer->children().end());
        }
        level = std::move(next);
    }
}

// ---- Mouse down ----

void PMPathView::mouseDown(const ui::Event& event) {
    ns::RunLoop::ModeScope tracking(runLoop(), ns::EventTrackingRunLoopMode);
    const QString mainCanvas = PMGlobalHelper::sharedInstance().mainPathViewUUID();
    // Sent ahead of the branches below, so a Control press or a press in one of the modes
    // announces the responder too.
    if (!mainCanvas.isEmpty())
        ns::NotificationCenter::defaultCenter().postNotificationName(
            kMainResponderChangedNotification, ns::Value(shared_from_this()),
            ns::Dictionary{{QStringLiteral("UUID"), ns::Value(mainCanvas)}});
    // A Control press is treated as a right click. It leaves before the overlays are cleared.
    if (event.hasControl()) {
        rightMouseDown(event);
        return;
    }
    clearOverlayPaths();
    // The modes are asked in a fixed order and the first that is on takes the whole press, so
    // nothing below runs during export or transform.
    if (exportMode_) {
        handleExportModeWithEvent(event);
        return;
    }
    if (transformMode_) {
        handleTransformModeWithEvent(event);
        return;
    }
    // Each gesture names the step it makes after itself, unless what it called named it.
    ns::UndoActionNameScope name(undoManager_, QStringLiteral("Gradient"));
    // Gradient handles come before the double click, the shape tools and the selection, since they
    // may lie over layers that would otherwise take the press.
    if (checkAndHandleGradientControlPointWithEvent(event))
        return;
    name.setName(QStringLiteral("Show Vertices"));
    // This has to precede the shape branch, because a double click is also what ends adding a
    // shape. When it returns false, the press goes on below as an ordinary one.
    if (event.clickCount == 2 && !vertexMode_ && handleMouseDoubleClicked(event))
        return;
    if (isAddedShape_) {
        // A line with one end already placed only gets another point, so the step is named like a
        // point of a curve. The first press of a line carries the name of the shape.
        const bool lineStarted = addedShape_ == PMAddShapeLine && addedShapeCounter_ > 0;
        name.setName(addedShape_ == PMAddShapeCurve || lineStarted ? QStringLiteral("Add Point")
                                                                   : addShapeActionName(addedShape_));
        handleAddShape(addedShape_, event);
        return;
    }
    if (vertexMode_) {
        // A press on a point or a segment names its own step; one beside the path leaves the
        // mode.
        name.setName(QStringLiteral("Hide Vertices"));
        if (!checkAndHandleVertexControlPointWithEvent(event))
            handleNoSelectionWithEvent(event);
        return;
    }
    name.setName(QStringLiteral("Resize"));

    const cg::Point p = locationOfEvent(event);
    const GroupList selected = selectedPathContainers();
    // A handle on the frame around the selection takes priority: once one is hit, the layers'
    // bodies are no longer tested, neither the selected ones nor those found by enumeration.
    std::int64_t frameHandle = selected.empty() ? kNoIndex : pointInSelectionBoundRect(p);
    GroupList targets = selected;
    bool move = false, selectedHit = false, handled = false, boundHandleHit = false;

    for (const auto& layer : selected) {
        if (!canBeSelectedOnCanvas(*layer))
            continue;
        if (layer->pointInBoundControlRect(p) != kNoIndex) {
            boundHandleHit = true;
            break;
        }
        // A Command press passes over the bodies of selected layers, so that the search below can
        // start among the children of the first of them.
        if (layerContainsPoint(*layer, p) && frameHandle == kNoIndex && !event.hasCommand()) {
            move = selectedHit = true;
            // Once a selected layer is hit, the press moves the selection whatever the layers
            // after it hold: only a shift press still takes every hit layer out.
            if (!event.hasShift())
                break;
            if (std::optional<ns::IndexPath> path = layer->indexPath())
                removeFromSelectionIndexPaths({*path});
        }
    }
    // The search for another layer runs only if the press touched nothing of the current
    // selection. Otherwise an overlapping layer could steal a drag meant for the selected ones.
    if (!boundHandleHit && frameHandle == kNoIndex && !selectedHit) {
        std::shared_ptr<PMPathGroup> parent;
        // A plain press looks among the siblings of the first selected layer first, which keeps
        // the user inside the group being worked on. Command goes one level down, to its children.
        // For a root or an empty selection the parent is null and the search starts at the roots.
        if (!selected.empty())
            parent = event.hasCommand() ? selected.front() : selected.front()->parent();
        enumerateRecursivePathGroupReverse(true, &event, parent, false,
                                           [&](const std::shared_ptr<PMPathGroup>& layer, std::int64_t, bool& stop) {
                                               if (!canBeSelectedOnCanvas(*layer))
                                                   return;
                                               // A bound handle can lie outside the layer's body,
                                               // so it is tested before the body. It ends the
                                               // search without changing the selection.
                                               if (layer->pointInBoundControlRect(p) != kNoIndex) {
                                                   boundHandleHit = true;
                                                   stop = true;
                                                   return;
                                               }
                                               if (!layerContainsPoint(*layer, p))
                                                   return;
                                               move = true;
                                               // The search ends at this layer even if it has no
                                               // index path. In that case the selection stays as it
                                               // was, and what was already selected is moved.
                                               stop = true;
                                               std::optional<ns::IndexPath> path = layer->indexPath();
                                               if (!path)
                                                   return;
                                               // Shift toggles the layer in or out of the selection
                                               // and uses up the press, so no drag follows. The
                                               // selection is read afresh here to decide which of
                                               // the two applies.
                                               if (event.hasShift()) {
                                                   const IndexPaths now = selectedIndexPaths();
                                                   if (std::find(now.begin(), now.end(), *path) != now.end())
                                                       removeFromSelectionIndexPaths({*path});
                                                   else
                                                       addToSelectedIndexPaths({*path});
                                                   handled = true;
                                               } else {
                                                   changeSelectionIndexPaths({*path});
                                               }
                                           });
        // The block may have replaced the selection, so the list is read again. A layer picked by
        // this press is then dragged by the same press, without a second click.
        targets = selectedPathContainers();
    }
    if (handled)
        return;
    // Resizing is tried before moving, even when a layer's body was hit, so a handle lying over a
    // body still resizes.
    if (checkAndhandleResizePathGroups(targets, event))
        return;
    if (!boundHandleHit && !move && frameHandle == kNoIndex) {
        handleNoSelectionWithEvent(event);
        return;
    }
    name.setName(QStringLiteral("Move"));
    // A handle that the resize tracker did not take ends the press here with nothing moved.
    if (move)
        handleMouseMoveShapeWithEvent(event, targets);
}

// ---- Double and right clicks ----

bool PMPathView::handleMouseDoubleClicked(const ui::Event& event) {
    if (isAddedShape_) {
        endAddShape();
        return true;
    }
    // This list is a local copy, so the reference to its front taken below stays valid while the
    // selection is being changed.
    const GroupList selected = selectedPathContainers();
    if (selected.empty())
        return exportMode_ ? checkAndHandleVertexControlPointWithEvent(event) : false;
    const cg::Point p = locationOfEvent(event);
    const std::shared_ptr<PMPathGroup>& first = selected.front();
    if (first->canSelectChildrenIfDoubleClickedAtPoint(p)) {
        // A double click goes down into the selected layer and picks the deepest child under the
        // pointer. It returns true, so mouseDown does not treat the press as a move as well.
        if (std::shared_ptr<PMPathGroup> child = childPathContainerAtPoint(p, first)) {
            selectPathContainers({child});
            return true;
        }
        enumerateRecursivePathGroupReverse(true, &event, nullptr, false,
                                           [&](const std::shared_ptr<PMPathGroup>& layer, std::int64_t, bool&) {
                                               if (!layer->isSelected() && canBeSelectedOnCanvas(*layer) &&
                                                   layerContainsPoint(*layer, p))
                                                   selectPathContainers({layer});
                                           });
        // False hands the press back to mouseDown, which goes on with whatever is selected by now.
        return false;
    }
    // A layer that does not open its children at this point shows its vertices instead, provided
    // its path can be edited.
    if (first->shapeCanModifyPath()) {
        setVertexMode(true);
        return true;
    }
    return false;
}

void PMPathView::rightMouseDown(const ui::Event& event) {
    if (exportMode_)
        return;
    const cg::Point p = locationOfEvent(event);
    // Kept in canvas units and stored before the menu is built.
    rightMouseLocation_ = p;
    GroupList forMenu;
    const GroupList selected = selectedPathContainers();
    // One selected layer under the pointer is enough to keep the whole selection for the menu.
    // With A and B selected, a right click on A offers commands for both.
    const bool onSelection = std::any_of(selected.begin(), selected.end(), [&](const auto& layer) {
        return canBeSelectedOnCanvas(*layer) && layerContainsPoint(*layer, p);
    });
    if (onSelection) {
        forMenu = selected;
    } else {
        // Outside the selection only roots are tried, in stored order, and the first hit becomes
        // both the selection and the menu's subject.
        for (const auto& root : pathContainers_)
            if (layerContainsPoint(*root, p)) {
                forMenu = {root};
                break;
            }
        if (!forMenu.empty())
            selectPathContainers(forMenu);
        else if (!selected.empty())
            clearSelectionIndexPaths();
    }
    // The menu handler is called with an empty list too, after a click beside the layers has
    // cleared the selection.
    handleContextMenuForPathContainers(forMenu, event);
}

// ---- Hover and modifiers ----

void PMPathView::mouseMoved(const ui::Event& event) {
    const cg::Point p = locationOfEvent(event);
    if (isAddedShape_) {
        // The count lets the tool's cursor be pushed once. Without it each mouse move would stack
        // another cursor, and leaving the tool would have to pop them all.
        if (cg::rectContainsPoint({0, 0, width_, height_}, p) && cursorHandler_ && pushedCursors_ == 0) {
            const QString name = cursorNameForAddShapeType(addedShape_);
            if (!name.isEmpty()) {
                if (addedShape_ == 2 || addedShape_ == 10)
                    pushCursorForImageNamed(name, {11, 0});
                else
                    pushCursorForImageNamed(name);
            }
        }
        if (addedShape_ == PMAddShapeCurve && bezierAddHandler_ && bezierAddHandler_->addingCurveLineMode())
            bezierAddHandler_->handleMouseMovedWithEvent(event);
        return;
    }
    if (vertexMode_) {
        hoverInVertexMode(event, p);
        return;
    }
    if (exportMode_)
        return;
    // Outside the canvas nothing is looked up, so the last highlighted layer stays recorded.
    if (!cg::rectContainsPoint({0, 0, width_, height_}, p))
        return;
    const GroupList selected = selectedPathContainers();
    std::shared_ptr<PMPathGroup> parent;
    // The same starting parent as in mouseDown, so hovering searches the layers in the order a
    // press would.
    if (!selected.empty())
        parent = event.hasCommand() ? selected.front() : selected.front()->parent();
    std::shared_ptr<PMPathGroup> found;
    enumerateRecursivePathGroupReverse(true, &event, parent, false,
                                       [&](const std::shared_ptr<PMPathGroup>& layer, std::int64_t, bool& stop) {
                                           if (canBeSelectedOnCanvas(*layer) && layerContainsPoint(*layer, p)) {
                                               found = layer;
                                               stop = true;
                                           }
                                       });
    auto& center = ns::NotificationCenter::defaultCenter();
    if (found) {
        // A selected layer is not announced, unless it is invisible and not a group. Resting on
        // one layer announces it once, however many move events arrive.
        const bool announce = found != prevHighlightPathGroup_ &&
                              (!found->isSelected() || (!found->isVisible() && found->shapeType() != PMShapeTypeGroup));
        // Recorded even when no notice is sent. Moving from layer A to a selected layer B and back
        // to A therefore counts as a change and announces A again.
        prevHighlightPathGroup_ = found;
        if (announce)
            center.postNotificationName(kHighlightNotification, ns::Value(std::static_pointer_cast<ns::Object>(found)));
    } else if (prevHighlightPathGroup_) {
        // Clearing the record first means that leaving the layers sends one notice, not one for
        // each further move over empty canvas.
        prevHighlightPathGroup_.reset();
        center.postNotificationName(kUnHighlightNotification, ns::Value());
    }
}

// The segment of one element: from the end of the element before it (a close goes back to
// the start of its subpath); empty for a move.
static cg::BezierPath segmentOfElement(const cg::BezierPath& path, int element) {
    cg::BezierPath segment;
    cg::Point from{}, subpathStart{};
    // An element stores its end but not its start, so the walk begins at the first element and
    // carries the current point along. For move (0,0), line (10,0), line (10,10), close: element 2
    // runs from (10,0) to (10,10), and element 3 from (10,10) back to (0,0).
    for (int i = 0; i <= element; ++i) {
        cg::Point q[3];
        const cg::BezierPathElement kind = path.elementAtIndex(i, q);
        if (i == element) {
            switch (kind) {
            case cg::BezierPathElement::MoveTo: return segment;
            case cg::BezierPathElement::LineTo:
                segment.moveToPoint(from);
                segment.lineToPoint(q[0]);
                break;
            case cg::BezierPathElement::CurveTo:
                segment.moveToPoint(from);
                // The element lists its two control points first and its end last, while
                // curveToPoint takes the end first.
                segment.curveToPoint(q[2], q[0], q[1]);
                break;
            case cg::BezierPathElement::ClosePath:
                segment.moveToPoint(from);
                segment.lineToPoint(subpathStart);
                break;
            }
            return segment;
        }
        switch (kind) {
        case cg::BezierPathElement::MoveTo: from = subpathStart = q[0]; break;
        case cg::BezierPathElement::LineTo: from = q[0]; break;
        case cg::BezierPathElement::CurveTo: from = q[2]; break;
        // After a close the current point is the start of the subpath, and a line that follows
        // without a move begins there.
        case cg::BezierPathElement::ClosePath: from = subpathStart; break;
        }
    }
    // Reached only for a negative index, where the loop never runs; the result is then empty.
    return segment;
}

// The first selected layer whose outline (not a control point) lies under the pointer shows
// that segment; one layer's miss does not wipe out another's hit.
void PMPathView::hoverInVertexMode(const ui::Event& event, cg::Point p) {
    // Distances are divided by the scale so they stay the same on screen: the reach of 5 becomes
    // 2.5 canvas units at scale 2.
    const double s = overlayScale();
    for (const auto& layer : selectedPathContainers()) {
        if (!layer->shapeCanModifyPath())
            continue;
        const cg::BezierPath path = layer->presentationBezierPathWithTransform();
        const int element = BezierPathPartcode::elementHitByPoint(path, p, 5 / s);
        const PMPartcode code = BezierPathPartcode::partcodeHitByPoint(path, p, 5 / s);
        // A control point under the pointer takes precedence over the segment. Both
        // kPartcodeNotFound and 0 count as no control point.
        if (element < 0 || (code != kPartcodeNotFound && code != 0))
            continue;
        const cg::BezierPath segment = segmentOfElement(path, element);
        if (segment.isEmpty())
            return;
        // Shortening both ends keeps the highlight clear of the vertices. The trimmed copy is for
        // display; the middle below is measured on the full segment.
        showHoveredSegment(BezierPathGeometry::bezierPathByTrimmingFromBothEnds(segment, 3 / s));
        selectedPathElementIndex_ = element;
        selectedVertexPathGroup_ = layer;
        if (event.hasCommand()) {
            // The middle is taken by length along the segment, so on an uneven curve it still
            // halves the visible line: a length of 40 puts it at 20.
            lastSelectedMiddlePoint_ = BezierPathGeometry::pointOnPathAtLength(segment, BezierPathGeometry::length(segment) / 2);
            showHoveredSegmentMiddle(scaledControlPointRectForPoint(lastSelectedMiddlePoint_));
        }
        return;
    }
    // Reached when no selected layer was hit. The index is dropped together with the overlays, so
    // no later step works on a segment that is no longer shown.
    selectedPathElementIndex_ = kNoIndex;
    clearOverlayPaths();
}

void PMPathView::flagsChanged(const ui::Event& event) {
    if (event.hasCommand() && isAddedShape_) {
        // A preview needs a point to start from. Before the first point is placed, Command does
        // nothing here, and the cursor type is left alone as well.
        if (!tempBezierPath_ || tempBezierPath_->elementCount() == 0)
            return;
        cg::Point pointer = mouseLocation();
        const cg::Point last = tempBezierPath_->currentPoint();
        // Shift bends the preview to the nearest allowed angle around the last point. With no
        // angles set it follows the pointer freely.
        if (event.hasShift() && !snapAngles_.empty())
            pointer = pointSnappedToAngles(pointer, last);
        tempShadowPath_ = std::make_shared<cg::BezierPath>();
        tempShadowPath_->moveToPoint(last);
        tempShadowPath_->lineToPoint(pointer);
        setNeedsDisplay(true);
        return;
    }
    // Releasing Command restores the value that setExportMode sets for the current mode, so the
    // two places must agree on 3 and 0.
    if (event.hasCommand())
        cursorType_ = 1;
    else
        cursorType_ = exportMode_ ? 3 : 0;
    resetCursorRects();
}

// ---- Keys ----

void PMPathView::handleKeySelectedWithNumber(int n, const ui::Event& event) {
    // n runs from 1 to 10, giving 0.1 to 1.0: Command-3 sets 0.3 and Command-0 sets 1.0. A digit
    // without Command changes nothing.
    if (event.hasCommand())
        handleSetPathGroupsOpacity(double(float(n) / 10.0f));
}

bool PMPathView::centreSelectedGradientStop() {
    const GroupList selected = selectedPathContainers();
    if (selected.size() != 1 || selected.front()->fillColorType() != 1)
        return false;
    const std::vector<double> locations = selected.front()->gradientRelativeLocations();
    const std::int64_t i = selectedGradientLocationIndex_;
    // The first and last stops lack a neighbour on one side, so they are refused; of three stops
    // only index 1 can be centred. The size is made signed before subtracting, because an unsigned
    // zero would wrap round to a huge number.
    if (i <= 0 || i >= std::int64_t(locations.size()) - 1)
        return false;
    // The stop's own location plays no part: between neighbours at 0.2 and 0.8 it goes to 0.5,
    // wherever it was.
    const float middle = (float(locations[std::size_t(i - 1)]) + float(locations[std::size_t(i + 1)])) / 2.0f;
    selected.front()->setGradientLocation(double(middle), i);
    return true;
}

void PMPathView::keyDown(const ui::Event& event) {
    resetCursorRects();
    // While the timeline has the focus, keys are left to it and do not touch the canvas.
    if (mainFirstResponder_ == PMMainFirstResponderTimeline)
        return;
    using namespace ui::key;
    const std::uint16_t code = event.keyCode;
    // Each key names the step it makes after what it did, unless what it called named it.
    ns::UndoActionNameScope name(undoManager_, QString());
    // Digit0 stands last so that the index plus one gives 10 for it, not 0.
    static constexpr std::uint16_t kDigits[] = {Digit1, Digit2, Digit3, Digit4, Digit5,
                                                Digit6, Digit7, Digit8, Digit9, Digit0};
    for (int i = 0; i < 10; ++i)
        if (code == kDigits[i]) {
            name.setName(QStringLiteral("Opacity"));
            handleKeySelectedWithNumber(i + 1, event);
            return;
        }
    // Tool letters arm their tool only when typed alone: with Command, Option or Control held
    // the chord belongs to a menu (Command-V pastes), and an unhandled chord arms nothing.
    const bool chord = event.hasCommand() || event.hasOption() || event.hasControl();
    auto arm = [&](std::int32_t type) {
        if (!chord && addShapeToolAvailable(type))
            armAddShape(type);
    };
    switch (code) {
    case G:
        name.setName(event.hasShift() ? QStringLiteral("Ungroup") : QStringLiteral("Group"));
        // The key is used up either way, but only Command groups or ungroups.
        if (event.hasCommand())
            event.hasShift() ? ungroup() : group();
        return;
    case V: arm(PMAddShapeCurve); return;
    case R: arm(PMAddShapeRect); return;
    case T: arm(PMAddShapeText); return;
    case O: arm(PMAddShapeOval); return;
    case U: arm(PMAddShapeRoundedRect); return;
    case P: arm(PMAddShapePencil); return;
    case Equal:
        name.setName(QStringLiteral("Move Gradient Stop"));
        centreSelectedGradientStop();
        return;
    case Escape:
    case Return: {
        // One press leaves one mode, in this order. Only when no mode is on does the key move
        // through the layer tree.
        if (exportMode_) {
            name.setName(QStringLiteral("Export Frame"));
            setExportMode(false);
        } else if (vertexMode_) {
            name.setName(QStringLiteral("Hide Vertices"));
            setVertexMode(false);
        } else if (transformMode_) {
            setTransformMode(false);
        } else if (isAddedShape_) {
            endAddShape();
        } else {
            const GroupList selected = selectedPathContainers();
            if (selected.empty())
                return;
            // Escape goes up to the parent and Return down to the first child. At a root or a
            // childless layer there is nowhere to go, and the selection stays.
            std::shared_ptr<PMPathGroup> next = code == Escape ? selected.front()->parent()
                                                : selected.front()->children().empty()
                                                    ? nullptr
                                                    : selected.front()->children().front();
            if (next)
                selectPathContainers({next});
        }
        return;
    }
    case Delete:
    case ForwardDelete:
        name.setName(QStringLiteral("Delete"));
        delete_();
        return;
    case Tab: {
        const GroupList selected = selectedPathContainers();
        if (selected.empty()) {
            if (!pathContainers_.empty())
                selectPathContainers({pathContainers_.front()});
            return;
        }
        std::shared_ptr<PMPathGroup> parent = selected.front()->parent();
        // Tab steps through the layers that share the first selected layer's parent, or through
        // the roots, and wraps round: with A, B and C, it goes from C to A. Further selected
        // layers are dropped.
        const GroupList& siblings = parent ? parent->children() : pathContainers_;
        auto it = std::find(siblings.begin(), siblings.end(), selected.front());
        if (it == siblings.end())
            return;
        ++it;
        selectPathContainers({it == siblings.end() ? siblings.front() : *it});
        return;
    }
    case Left: nudge({-1, 0}, event); return;
    case Right: nudge({1, 0}, event); return;
    case Down: nudge({0, -1}, event); return;
    case Up: nudge({0, 1}, event); return;
    default: return;
    }
}

void PMPathView::nudge(cg::Point step, const ui::Event& event) {
    // Shift makes the step ten times larger, so Shift-Left gives (-10, 0). This applies to
    // resizing and to vertices as well as to moving.
    if (event.hasShift())
        step = {step.x * 10, step.y * 10};
    // A removal of snap lines still waiting from an earlier action is called off before the new
    // step, so it cannot fire later and cut short lines that belong to this one.
    runLoop().cancelPreviousPerformRequests(this, kRemoveHorizontalSelector, ns::Value());
    runLoop().cancelPreviousPerformRequests(this, kRemoveVerticalSelector, ns::Value());
    ns::UndoActionNameScope name(undoManager_, QStringLiteral("Resize"));
    // Command resizes even in vertex mode, since it is tested first. The name given above already
    // fits that case.
    if (event.hasCommand()) {
        handleIncrementSize(step);
        return;
    }
    name.setName(vertexMode_ ? QStringLiteral("Move Point") : QStringLiteral("Move"));
    if (vertexMode_) {
        nudgeSelectedVertices(step);
        return;
    }
    handleAddDisplacement(step);
}

void PMPathView::keyUp(const ui::Event& event) {
    using namespace ui::key;
    // A held arrow repeats keyDown, so the bounds are brought up to date once, on release, instead
    // of at each repeat.
    if (event.keyCode == Left || event.keyCode == Right || event.keyCode == Down || event.keyCode == Up)
        updateBoundToMatchAllPathContainers();
}

// ---- Display and cursors ----

void PMPathView::setNeedsDisplayInRect(cg::Rect rect) {
    // Without a handler for partial repaints the whole view is marked instead, so the change still
    // shows.
    if (!dirtyRectHandler_) {
        setNeedsDisplay(true);
        return;
    }
    ++displayRequests_;
    dirtyRectHandler_(rect);
}


void PMPathView::pathGroupsDidFinishUpdate(const GroupList& layers, std::int32_t type) {
    // Layers of another type, and null entries, fail the cast and are passed over.
    for (const auto& layer : layers)
        if (auto scene = std::dynamic_pointer_cast<ZVPathGroup>(layer))
            scene->valueChangedForKeyType(type);
}
