#pragma once
// PMPathView: the generic vector-editing canvas and owner of a scene. It holds the root list
// of layers, the selection (index paths into the tree), the numbered variable names of every
// layer, the zoom scale and the model size, its undo manager, and turns every change report
// of a model object into a redraw. Every insertion, removal or move in the layer tree goes
// through it, registers its exact inverse and posts the layer-tree notifications
// (PMPathViewTree.cpp); the selection and its key-value sequence are in
// PMPathViewSelection.cpp. KMPathView derives from it and adds the live layers and the code.
//
// It is a plain object, not a widget: the widget that shows it (KMPathCanvasWidget) asks it
// to draw and is told through the display handler when to repaint, so the whole canvas runs
// headless in tests. Made only through make(), which registers the notifications and
// observations that need the object's own shared pointer; teardown ends them.
//
// Numbered names: each layer's name doubles as a variable name in generated code, so the
// canvas hands out "base", "base2", "base3" … choosing the smallest number that no live layer
// holds (a removed name is free again, and a renamed one is taken). A name without a usable
// base (empty, or digits only) is numbered from "layer" instead, as an identifier must start
// with a letter.
#include "canvas/PMClipboardState.h"
#include "canvas/PMContextMenu.h"
#include "canvas/PMExportFrameState.h"
#include "canvas/PMNumberRuns.h"
#include "canvas/PMSnapDragLoops.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVCanvasServices.h"
#include "pathmodel/PMPathContainer.h"
#include "pathmodel/PMPathViewModelInterface.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/IndexPath.h"
#include "platform/ns/IndexSet.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/Object.h"

#include <QCursor>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

class PMBezierAddHandler;
class PMBezierAddHandlerDelegate;
class PMPathGroup;
class PMSelectBezierElementArray;
class QPainter;
namespace ui {
class EventSource;
}
namespace ns {
class Pasteboard;
class RunLoop;
class Timer;
class UndoManager;
} // namespace ns
namespace cg {
class GraphicsContext;
class Image;
} // namespace cg
namespace ca {
class GradientLayer;
class Layer;
class ShapeLayer;
class TextLayer;
} // namespace ca

// The armed add-shape tool.
enum PMAddShapeType : std::int32_t {
    PMAddShapeLine = 1,
    PMAddShapeCurve = 2,
    PMAddShapeRect = 3,
    PMAddShapeRoundedRect = 4,
    PMAddShapeTriangle = 5,
    PMAddShapeOval = 6,
    PMAddShapePolygon = 7,
    PMAddShapeStar = 8,
    PMAddShapeText = 9,
    PMAddShapePencil = 10,
    PMAddShapeFrame = 11,
};

class PMPathView : public ns::Object,
                   public PMPathViewInterface,
                   public PMPathViewModelInterface,
                   public PMPathContainerDelegate,
                   public ZVPathViewInterface,
                   public PMDragLoopView {
    NS_DECLARE_CLASS(PMPathView)
public:
    using GroupList = std::vector<std::shared_ptr<PMPathGroup>>;
    // Layers as key-value coding and notifications hand them: an array of objects.
    static ns::Array objectsOf(const GroupList& layers);
    using IndexPaths = std::vector<ns::IndexPath>;
    static inline const QString kLayerBaseName = QStringLiteral("layer");
    static inline const QString kMainResponderChangedNotification = QStringLiteral("PMMainResponderChangedNotification");
    static inline const QString kHighlightNotification = QStringLiteral("PMHighlightPathGroup");
    static inline const QString kUnHighlightNotification = QStringLiteral("PMUnHighlightPathGroup");

    // NSNotFound as the index-returning operations answer it.
    static constexpr std::int64_t kNoIndex = std::int64_t(ns::IndexSet::kNotFound);

    PMPathView();
    ~PMPathView() override;

    // ---- Interfaces the model reaches the canvas through ----
    PMMainFirstResponder mainFirstResponder() const override { return mainFirstResponder_; }
    void setMainFirstResponder(PMMainFirstResponder r) { mainFirstResponder_ = r; }
    QString uniqueId() const override { return uniqueId_; }
    std::shared_ptr<PMAnimationListInterface> animationListController() const override { return animationList_.lock(); }
    void setAnimationListController(const std::shared_ptr<PMAnimationListInterface>& list) { animationList_ = list; }
    double scale() const override { return scale_; }
    double pathViewHeight() const override { return scale_ > 0 ? frame_.size.height / scale_ : 0; }
    std::shared_ptr<PMCodeGeneratorInterface> codeGenerator() const override { return nullptr; }
    GroupList& pathContainers() override { return pathContainers_; }
    const GroupList& roots() const { return pathContainers_; }
    // The vertex selection ("selectedBezierElement", "vertexesSelected" and
    // "vertexHandleMoveBehaviour") is observable: the vertex inspector follows it.
    void setSelectedBezierElement(const std::shared_ptr<PMBezierElement>& element) override;
    std::shared_ptr<PMBezierElement> selectedBezierElement() const { return selectedBezierElement_.lock(); }
    std::shared_ptr<PMSelectBezierElementArray> selectBezierElementArray() override { return selectBezierElementArray_; }
    void setSelectBezierElementArray(const std::shared_ptr<PMSelectBezierElementArray>& array) {
        selectBezierElementArray_ = array;
    }
    // Vertex mode's selected main points per root layer, in the order the marquees found them.
    struct VertexSelection {
        std::size_t pathContainerIndex = 0;
        ns::IndexSet vertexIndexes;
        friend bool operator==(const VertexSelection&, const VertexSelection&) = default;
    };
    const std::vector<VertexSelection>& vertexesSelected() const { return vertexesSelected_; }
    void setVertexesSelected(std::vector<VertexSelection> selection);
    // The "vertexesSelected" entries: {"pathContainerIndex", "vertexIndexes"} per path.
    ns::Array vertexesSelectedValue() const;
    // The knob set vertex mode draws points with, made on first use.
    std::shared_ptr<PMKnobsInterface> knobs() override;
    cg::Rect frame() const override { return frame_; }
    bool pathGroupNotificationEnabled() const override { return pathGroupNotificationEnabled_; }
    void disablePathGroupNotification() { pathGroupNotificationEnabled_ = false; }
    void enablePathGroupNotification() { pathGroupNotificationEnabled_ = true; }
    bool disableNameChangeNotf() const override { return disableNameChangeNotf_; }
    void setDisableNameChangeNotf(bool v) override { disableNameChangeNotf_ = v; }
    QString sharedNumberedVarName(const QString& name) override;
    std::int32_t vertexHandleMoveBehaviour() const override { return vertexHandleMoveBehaviour_; }
    void setVertexHandleMoveBehaviour(std::int32_t behaviour);
    std::int32_t vertexHandleaAngleBehaviour() const override { return vertexHandleaAngleBehaviour_; }
    void setNeedsDisplay(bool flag) override;
    std::shared_ptr<ns::UndoManager> undoManager() const override { return undoManager_; }
    // The base canvas has no code text; the scene canvas refreshes it.
    void updateCodeText() override {}
    // A change report: stores the code on the layer and redraws (the scene canvas adds more).
    void pathContainerDidUpdate(PMPathContainer& container, std::int32_t type) override;

    // ---- Display ----
    // Called (on the main thread) whenever the canvas wants to be drawn again.
    void setDisplayHandler(std::function<void()> handler) { displayHandler_ = std::move(handler); }
    // How many redraws were asked for; the widget resets nothing, tests read it.
    int displayRequests() const { return displayRequests_; }
    void updateDisplay() { setNeedsDisplay(true); }
    // Redraw of a part only (canvas units); without a rectangle handler, of everything.
    void setDirtyRectHandler(std::function<void(cg::Rect)> handler) { dirtyRectHandler_ = std::move(handler); }
    void setNeedsDisplayInRect(cg::Rect rect);

    // ---- Geometry and settings ----
    // The view frame; the model size is the frame size divided by the scale.
    void setFrame(cg::Rect frame);
    double width() const { return width_; }
    double height() const { return height_; }
    void setWidth(double w);
    void setHeight(double h);
    // Ignored unless positive and finite.
    virtual void setScale(double scale);
    cg::Color canvasColor() const { return canvasColor_; }
    virtual void setCanvasColor(const cg::Color& color);
    double gridBlockWidth() const { return gridBlockWidth_; }
    // 0 or less becomes 20; the old width is registered for undo.
    void setGridBlockWidth(double width);
    // Resizes the canvas to a model size; for iOS code the roots keep their distance from the
    // top edge.
    void setCanvasSize(cg::Size size);
    // A cleared bound number field ("width", "height") keeps its value.
    void setNilValueForKey(const QString& key) override;
    bool showFirstPathPoint() const { return showFirstPathPoint_; }
    // With undo; remembered in the user default "PMShowFirstPointKey".
    void setShowFirstPathPoint(bool show);
    double pathAnimationDuration() const { return pathAnimationDuration_; }
    void setPathAnimationDuration(double seconds);
    bool showCanvasObjectsWhenAnimatePath() const { return showCanvasObjectsWhenAnimatePath_; }
    void setShowCanvasObjectsWhenAnimatePath(bool show);
    bool showPathContainerHandle() const { return showPathContainerHandle_; }
    // Off: the overlay shows only the grid and the marquee.
    void setShowPathContainerHandle(bool show) { showPathContainerHandle_ = show; setNeedsDisplay(true); }
    bool showSelectionIndexes() const { return showSelectionIndexes_; }

    // ---- Queries over the tree ----
    // Roots first, then each root's descendants depth first, root after root.
    GroupList recursivePathContainers() const;
    std::shared_ptr<PMPathGroup> pathContainerOfIndexPath(const ns::IndexPath& path) const;
    // Empty for an empty list; otherwise the layers of the paths that resolve, in order.
    GroupList pathContainersAtIndexPaths(const IndexPaths& paths) const;
    std::shared_ptr<PMPathGroup> pathGroupNamed(const QString& name) const override;
    // The last layer visited with that identifier (scene layers only). Found through an index
    // of the tree made by one walk and made again when it misses or names a layer that has
    // left the tree (a document attaches each of its timelines so).
    std::shared_ptr<PMPathGroup> pathGroupWithUniqueId(const QString& identifier) const;
    std::shared_ptr<PMPathGroup> pathContainerAtPoint(cg::Point p) const;
    // Roots that can be selected and whose path meets the rectangle.
    ns::IndexSet indexesOfGraphicsIntersectingRect(cg::Rect rect) const;
    // The roots, then the given layer's children, that can be selected, are not the layer
    // itself and meet the rectangle (marquee selection).
    IndexPaths indexPathsOfPathContainersIntersectingRect(cg::Rect rect, const std::shared_ptr<PMPathGroup>& parent) const;
    // One path of the roots at the indexes; none for an empty set.
    std::optional<cg::BezierPath> bezierPathForPathContainerIndexes(const ns::IndexSet& indexes) const;
    // For iOS code (code type 0) y is counted from the top of `mainRect`.
    cg::Rect flipRectIfIsCodeTypeUI(cg::Rect rect, cg::Rect mainRect) const;
    cg::Point flipPointIfIsCodeTypeUI(cg::Point p, cg::Rect mainRect) const;

    // ---- Wiring and numbered names ----
    // Canvas, delegate and undo manager for the layer and all below it, children first.
    virtual void setupInitialStateForPathContainer(const std::shared_ptr<PMPathGroup>& layer);
    void setupInitialStateForPathContainers(const GroupList& layers);
    // Fresh numbered names for the layer and everything below it (children first).
    void setupNumberedNameOfPathContainer(const std::shared_ptr<PMPathGroup>& layer);
    void setupNumberedNameOfPathContainers(const GroupList& layers);
    bool isNumberingNames() const override { return numberingNames_ > 0; }
    void removeNumberedNameOfNamed(const QString& name);
    void removeNumberedNameOfPathContainer(const std::shared_ptr<PMPathGroup>& layer);
    // The names of the layers and everything below them are taken again (layers back in the tree).
    void retakeNumberedNamesOfPathContainers(const GroupList& layers);
    // The numbers taken of a base (tests and the outline's rename check).
    std::set<int> numbersInUseForBase(const QString& base) const;
    // The base of a name: its trailing digits removed (all of them; possibly empty).
    static QString baseOfName(const QString& name);

    // Installs a scene (a copy of the list): empty groups are dropped, every root is wired,
    // observed and numbered; then the scene canvas builds its live tree.
    virtual void _setPathContainers(const GroupList& roots);

    // ---- Layer-tree edits (PMPathViewTree.cpp) ----
    // The one check before an edit puts layers under a parent (null: among the roots):
    // inserting, pasting, importing, grouping, moving. False, with a warning shown and
    // nothing changed, when the layers would nest deeper than a document may be
    // (PMPathGroup::kMaxTreeDepth), so no scene is made that could not be saved and opened.
    // The insertions and moves below ask it themselves; a command that builds a group calls
    // it with the new group's layers before changing anything.
    bool canNestLayers(const GroupList& layers, const PMPathGroup* parent, int levelsBetween = 0) const;
    static QString nestingTooDeepMessage();
    void insertObjectInItemsAtIndex(const std::shared_ptr<PMPathGroup>& layer, std::size_t index);
    void removeObjectFromItemsAtIndex(std::size_t index);
    void addItem(const std::shared_ptr<PMPathGroup>& layer);
    void addItems(const GroupList& layers);
    void removeItem(const std::shared_ptr<PMPathGroup>& layer);
    void removeItems(const GroupList& layers);
    virtual void insertObjectInPathContainersAtIndex(const std::shared_ptr<PMPathGroup>& layer, std::size_t index);
    virtual void removePathContainersAtIndexes(const ns::IndexSet& indexes);
    void insertPathContainersAtIndexes(const GroupList& layers, const ns::IndexSet& indexes);
    virtual void addPathContainerss(const GroupList& layers);
    virtual void removeAllPathContainers();
    virtual void insertItemAtIndexPath(const std::shared_ptr<PMPathGroup>& layer, const ns::IndexPath& path);
    void insertItemsAtIndexPaths(const GroupList& layers, const IndexPaths& paths);
    virtual bool removeItemAtIndexPath(const ns::IndexPath& path);
    virtual void removeItemAtIndexPaths(const IndexPaths& paths);
    void moveItemToIndexPath(const std::shared_ptr<PMPathGroup>& layer, const ns::IndexPath& destination);
    virtual void moveItemToItem(const std::shared_ptr<PMPathGroup>& layer, const std::shared_ptr<PMPathGroup>& parent,
                                std::size_t index);
    void moveItemAtIndexPathToIndexPath(const ns::IndexPath& from, const std::optional<ns::IndexPath>& to);
    virtual void moveItems(const GroupList& layers, const ns::IndexPath& destination);
    virtual void moveItemOfPathViewToIndex(const std::shared_ptr<PMPathGroup>& layer, std::size_t index);

    // ---- Selection (PMPathViewSelection.cpp) ----
    IndexPaths selectedIndexPaths() const;
    // How many index paths are selected, without copying them.
    std::size_t selectedIndexPathCount() const { return selectedIndexPaths_ ? selectedIndexPaths_->size() : 0; }
    ns::Array selectedIndexPathValues() const;
    void setSelectedIndexPaths(const IndexPaths& paths);
    void changeSelectionIndexPaths(const IndexPaths& paths);
    void selectPathContainers(const GroupList& layers);
    void addToSelectedIndexPaths(const IndexPaths& paths);
    void addToSelectedIndexPathForPathContainers(const GroupList& layers);
    void removeFromSelectionIndexPaths(const IndexPaths& paths);
    void clearSelectionIndexPaths();
    // Empty when nothing is selected.
    GroupList selectedPathContainers() const;
    std::shared_ptr<PMPathGroup> selectedPathContainer() const { return selectedPathContainer_.lock(); }
    bool selectionContains(const PMPathGroup& layer) const override;
    // The shared colour panel's colour (observable as "colorPanelColor"); the layer model sets
    // it to the fill colour when a layer first switches to a gradient fill.
    std::optional<cg::Color> colorPanelColor() const { return colorPanelColor_; }
    void setColorPanelColor(const cg::Color& color) override;
    bool disableResponderChanges() const { return disableResponderChanges_; }
    void setDisableResponderChanges(bool v) { disableResponderChanges_ = v; }

    // Bounds of sets of layers (zero rectangle for none).
    cg::Rect boundOfPathContainers(const GroupList& layers) const;
    cg::Rect systemBoundOfPathContainers(const GroupList& layers) const;
    // What each layer draws, unrotated: its path bounds grown by half its border (the part of
    // the border outside the path).
    cg::Rect precisionBoundOfPathContainers(const GroupList& layers) const;
    // What a layer draws, in canvas coordinates: its outline with half its border (a transform
    // layer draws nothing of its own) and what its shown children draw, cut by its mask and,
    // when it clips, by its bounds. Nothing for a hidden layer. Export frames measure by it.
    static std::optional<cg::Rect> drawnBoundOfPathContainer(const PMPathGroup& layer);
    virtual cg::Rect precisionBoundOfPathContainer(const std::shared_ptr<PMPathGroup>& layer) const;
    cg::Rect boundOfSelectedPathContainers() const;
    cg::Rect boundOfSelectedPathContainersWithoutBorder() const;
    cg::Rect calculateBoundingPathContainers() const;
    cg::BezierPath allPathContainersBezierPath() const;
    std::optional<cg::BezierPath> bezierPathForPathContainers(const GroupList& layers) const;
    static std::int32_t rectAttributeForBoundControlPointIndex(std::size_t index);
    static std::int64_t boundControlPointIndexForRectAttribute(std::int32_t attribute);
    void updateBoundToMatchAllPathContainers();
    // The selection frame's base, refitted after selection changes (the frame itself is the
    // resizing tool's).
    cg::Rect selectionsBound() const { return selectionsBound_; }
    virtual void updateSelectionBoundsForSelectedPathContainers();
    // While held (holds nest), refitting the selection frame is put off: a write to many
    // selected layers measures the selection once, when the last hold ends, not per layer.
    void beginDeferringSelectionBounds() { ++selectionBoundsDeferrals_; }
    void endDeferringSelectionBounds();

    // ---- Snap guide lines ----
    void setShowSnapRulerLayer(bool v) { showSnapRulerLayer_ = v; }
    void handleHorizontalSnappedAtY(double y, double fromX, double toX, const std::shared_ptr<PMPathGroup>& layer);
    void handleVerticalSnappedAtX(double x, double fromY, double toY, const std::shared_ptr<PMPathGroup>& layer);
    void removeHorizantalSnapLine();
    void removeVerticalSnapLine();
    std::shared_ptr<ca::ShapeLayer> horizontalGuideLayer() const { return verticalSnapLine_; }
    std::shared_ptr<ca::ShapeLayer> verticalGuideLayer() const { return horizontalSnapLine_; }

    // ---- Events (PMPathViewEvents.cpp) ----
    // Where trackers read the rest of a drag (the widget's nested loop, or a script).
    void setEventSource(std::shared_ptr<ui::EventSource> source) { eventSource_ = std::move(source); }
    ui::EventSource* eventSource() const { return eventSource_.get(); }
    ui::Event nextDragOrUp() override;
    // The event's location in canvas units (view points divided by the zoom).
    cg::Point locationOfEvent(const ui::Event& event) const override;
    double boundsHeight() const override { return height_; }
    // The pointer's last known place, in canvas units (mouseLocationOutsideOfEventStream).
    cg::Point mouseLocation() const;

    virtual void mouseDown(const ui::Event& event);
    virtual void rightMouseDown(const ui::Event& event);
    virtual void mouseMoved(const ui::Event& event);
    virtual void keyDown(const ui::Event& event);
    virtual void keyUp(const ui::Event& event);
    virtual void flagsChanged(const ui::Event& event);
    // YES when the double click was consumed.
    bool handleMouseDoubleClicked(const ui::Event& event);
    void handleKeySelectedWithNumber(int n, const ui::Event& event);
    // The hit enumeration: the block gets (layer, level, stop).
    using HitBlock = std::function<void(const std::shared_ptr<PMPathGroup>&, std::int64_t, bool&)>;
    void enumerateRecursivePathGroupReverse(bool reverse, const ui::Event* event,
                                            const std::shared_ptr<PMPathGroup>& firstChildrenOf, bool useHierarchy,
                                            const HitBlock& block) const;
    // Whether a layer may be picked on the canvas (shown and unlocked).
    virtual bool canBeSelectedOnCanvas(const PMPathGroup& layer) const;
    virtual bool layerContainsPoint(const PMPathGroup& layer, cg::Point p) const;
    // The deepest child of `parent` under the point, or none.
    std::shared_ptr<PMPathGroup> childPathContainerAtPoint(cg::Point p, const std::shared_ptr<PMPathGroup>& parent) const;

    // Modes the dispatch consults; their own tools come with later work.
    bool vertexMode() const { return vertexMode_; }
    virtual void setVertexMode(bool on);
    bool transformMode() const { return transformMode_; }
    // No edit (no undo step); entering leaves vertex and export mode and fits the corners to
    // the editable selected layers (PMPathViewFreeTransform.cpp).
    virtual void setTransformMode(bool on);
    bool exportMode() const { return exportMode_; }
    // Export-frame mode (PMPathViewExportMode.cpp); no edit, announced as "exportMode".
    virtual void setExportMode(bool on);
    std::int32_t cursorType() const { return cursorType_; }
    cg::Point rightMouseLocation() const { return rightMouseLocation_; }
    std::shared_ptr<PMPathGroup> highlightedPathGroup() const { return prevHighlightPathGroup_; }
    // Vertex mode: the segment under the pointer (kNoIndex: none), its layer, and the middle
    // of that segment recorded while Command is held.
    std::int64_t selectedPathElementIndex() const { return selectedPathElementIndex_; }
    std::shared_ptr<PMPathGroup> selectedVertexPathGroup() const { return selectedVertexPathGroup_; }
    cg::Point lastSelectedMiddlePoint() const { return lastSelectedMiddlePoint_; }

    // Trackers and commands of tools not built here: each answers NO ("not handled") and
    // changes nothing until its tool exists.
    virtual bool handleTransformModeWithEvent(const ui::Event& event);
    virtual bool checkAndHandleGradientControlPointWithEvent(const ui::Event& event);
    virtual bool checkAndHandleVertexControlPointWithEvent(const ui::Event& event);
    // Shows the context menu of the layers (in vertex mode the subpath menu) through the
    // context-menu handler; NO when no handler shows menus.
    virtual bool handleContextMenuForPathContainers(const GroupList& layers, const ui::Event& event);
    // "=": the selected stop of the one selected gradient moves half way between its
    // neighbours; NO (nothing changes) for the first or last stop or without a gradient.
    virtual bool centreSelectedGradientStop();
    // The gradient stop the gradient handles selected (kNoIndex: none).
    std::int64_t selectedGradientLocationIndex() const { return selectedGradientLocationIndex_; }
    void setSelectedGradientLocationIndex(std::int64_t index) { selectedGradientLocationIndex_ = index; }

    // ---- Export-frame mode (PMPathViewExportMode.cpp) ----
    // The dashed frame the export panel renders, and the layers it exports. The frame is
    // announced as "currentExportFrame"; outside export mode setting it changes nothing.
    cg::Rect currentExportFrame() const { return exportFrame_.currentExportFrame; }
    void setCurrentExportFrame(cg::Rect frame);
    // The user's own change of the frame (typed in the export panel): one undo step named
    // `actionName` that brings the frame, and the layers it exported, back.
    void changeCurrentExportFrame(cg::Rect frame, const QString& actionName);
    const std::vector<cg::Rect>& exportFrames() const { return exportFrame_.exportFrames; }
    std::int64_t currentSelectedExportIndex() const { return exportFrame_.currentSelectedExportIndex; }
    void setCurrentSelectedExportIndex(std::int64_t index) { exportFrame_.currentSelectedExportIndex = index; }
    const GroupList& toExportPathContainers() const { return exportFrame_.toExportPathContainers; }
    // The frame the user set, as the document keeps it (none before one was set), and the
    // kept one put back: no edit, and the layers it exports are found when the mode is entered.
    std::optional<cg::Rect> documentExportFrame() const;
    void restoreDocumentExportFrame(cg::Rect frame);
    // The roots shown (not hidden and drawing something): what the whole scene's export holds.
    GroupList visibleRootPathContainers() const;
    // Stores the layers and outlines them for 1.0 s.
    void setToExportPathContainers(const GroupList& layers);
    // Outlines the layers in blue on the second overlay until `duration` has passed (a
    // pending removal is replaced).
    void highlightExportPathContainers(const GroupList& layers, double duration);
    void removeHighlightPathContainers();
    // The whole press of export mode: a double click frames the layer under it, a corner
    // handle resizes, a press inside the frame moves it, elsewhere a new frame is drawn.
    virtual bool handleExportModeWithEvent(const ui::Event& event);
    // The press itself; `actionName` names the change it made.
    bool trackExportModePress(const ui::Event& event, QString& actionName);
    void handleMoveExportFrameWithEvent(const ui::Event& event);
    bool checkAndHandleExportFrameControlPointWithEvent(const ui::Event& event);
    // The roots whose unrotated bounds lie inside `frame` grown by kExportFrameMargin on every
    // side, hidden ones only when `countHidden`.
    GroupList rootsInsideExportFrame(cg::Rect frame, bool countHidden) const;
    // One undo step named `actionName` back to `before`, when the frame or what it exports
    // changed since.
    void registerExportFrameChange(const PMExportFrameState& before, const QString& actionName);
    void restoreExportFrameState(const PMExportFrameState& state);
    static constexpr double kExportFrameMargin = 5.0;
    // A drawn frame replaces the current one only when wider and higher than this.
    static constexpr double kExportFrameThreshold = 2.0;
    static constexpr double kExportHighlightDuration = 1.0;
    class ExportDragScope;

    // ---- Structure commands (PMPathViewStructure.cpp) ----
    // Each registers exactly one inverse, another command of this family, so undo and redo
    // alternate; the inverse hands the very layers back, so identifiers and timelines survive.
    // Results go where the first operand was, clamped to the end of its sibling list after the
    // operands left it. Grouping and pasting refuse what would nest too deep.
    virtual bool group();
    virtual bool ungroup();
    void groupPathGroupFromIndexPaths(const IndexPaths& paths, const std::optional<ns::IndexPath>& destination);
    void ungroupPathGroupAtIndexPath(const ns::IndexPath& path, const std::optional<IndexPaths>& targets);
    // The boolean words: "union", "intersect", "subtract" and "difference" (exclusive or).
    void unionSelected() { _handleBoolen(QStringLiteral("union"), selectedIndexPaths()); }
    void intersectionSelected() { _handleBoolen(QStringLiteral("intersect"), selectedIndexPaths()); }
    void substractSelected() { _handleBoolen(QStringLiteral("subtract"), selectedIndexPaths()); }
    void differenceSelected() { _handleBoolen(QStringLiteral("difference"), selectedIndexPaths()); }
    void _handleBoolen(const QString& operation, const IndexPaths& paths);
    void removeBooleanOpsAtIndexPaths(const IndexPaths& results, const GroupList& originals,
                                      const IndexPaths& originalPaths, const QString& operation);
    // Several selected layers split each on its own, in one step; the pieces are selected.
    void splitSelected();
    void splitPathGroupAtIndexPaths(const IndexPaths& paths);
    void appendSelected() { appendPathGroupAtIndexPaths(selectedIndexPaths()); }
    void appendPathGroupAtIndexPaths(const IndexPaths& paths);
    // Where a result is inserted: `path`, its last index clamped to its parent's children (a
    // missing parent: the end of the root list).
    ns::IndexPath clampedInsertionIndexPath(const ns::IndexPath& path) const;
    // Called before a structure edit puts `layers` under `parent` (null: the root list); NO
    // (after telling the user) refuses the edit.
    virtual bool canNestPathContainers(const GroupList& layers, const std::shared_ptr<PMPathGroup>& parent);

    // ---- Clipboard and deletion (PMPathViewClipboard.cpp) ----
    static inline const QString kLayersPasteboardType = QStringLiteral("Kelvane pasteboard type");
    static inline const QString kKeyframesPasteboardType = QStringLiteral("Kelvane Keyframe type");
    static inline const QString kTremmelPasteboardType = QStringLiteral("Tremmel pasteboard type");
    // `delete:` and `copy:` are words of C++ or of ns::Object, so they carry an underscore.
    virtual void delete_();
    virtual void copy_();
    void cut();
    virtual void paste();
    void pasteAtMouseLocation();
    void duplicate();
    void copyStyle();
    void pasteStyle();
    void copyPathLowerLeft();
    virtual void selectAll();
    void deselectAll() { clearSelectionIndexPaths(); }
    void selectAllSublayers();
    // A shape layer of the described points (not inserted); null when nothing is described.
    std::shared_ptr<PMPathGroup> createPathFromVertexes(const std::vector<VertexSelection>& vertexes);
    // "Create Path from Vertices": the layer of the selected points appended to the roots,
    // vertex mode left and the layer selected; one undo step.
    void createPathFromCurrentSelectedVertexes();
    // The pasteboard copy and paste use (the general one unless replaced).
    std::shared_ptr<ns::Pasteboard> pasteboard() const;
    void setPasteboard(std::shared_ptr<ns::Pasteboard> board) { pasteboard_ = std::move(board); }
    const PMClipboardState& clipboardState() const { return clipboardState_; }
    // Tells the user that the pasteboard's data cannot be pasted (a sheet in the application).
    void setPasteErrorHandler(std::function<void(const QString&)> handler) { pasteErrorHandler_ = std::move(handler); }

    // ---- Arrangement and attributes (PMPathViewArrange.cpp) ----
    // Alignment on the selection's extreme (two layers or more); the centre command centres on
    // the layer of the largest area. The scene canvas hides these with its own family.
    void alignLeft() { alignSelection(0); }
    void alignRight() { alignSelection(1); }
    void alignDown() { alignSelection(2); }
    void alignUp() { alignSelection(3); }
    void alignMidX() { alignSelection(4); }
    void alignMidY() { alignSelection(5); }
    void alignMiddle() { alignSelection(6); }
    void alignSelection(int edge);
    virtual bool handleSetPathGroupsOpacity(double opacity);
    virtual bool handleIncrementSize(cg::Point step);
    // Moves the selection by a step with undo, snapping to its siblings (arrow keys).
    virtual void handleAddDisplacement(cg::Point step);
    static cg::Point posFromRect(cg::Rect rect, cg::Point anchor);
    void mirrorHorizontal() { mirror(true); }
    void mirrorVertical() { mirror(false); }
    void front() { frontIndexPaths(selectedIndexPaths()); }
    void back() { backIndexPaths(selectedIndexPaths()); }
    void frontIndexPaths(const IndexPaths& paths);
    void backIndexPaths(const IndexPaths& paths);
    void mostFront();
    void mostBack();
    void hideObject();
    void lockObject();
    static inline const QString kPathLockedChangedNotification = QStringLiteral("PMPathLockedChangedNotf");
    // The layer model's hook by reference stays visible beside the canvas's own form.
    using ZVPathViewInterface::activateGradientCreator;
    void activateGradientCreator(bool on, const std::shared_ptr<PMPathGroup>& layer);

    // ---- Moving (PMPathViewMove.cpp) ----
    void handleMouseMoveShapeWithEvent(const ui::Event& event, const GroupList& dragging);
    // The layers a set of layers snaps to: their siblings that can be selected (only when
    // they share a parent), the parent when asked, and a null entry for the canvas border.
    GroupList snappingPathContainersWithSiblingsTo(const GroupList& layers, bool includeCanvasBorder,
                                                   bool includeParent) const;
    // The canvas border's snap points: 9, 12, 33, 36, 10, 34, 17, 20 of the bounds.
    std::vector<cg::Point> canvasBorderSnappingPoints() const;
    std::vector<cg::Point> snappingPointsSiblingTo(const GroupList& layers, bool includeCanvasBorder) const;
    void recursiveUpdate(const std::shared_ptr<PMPathGroup>& layer);
    // translateBy family: the third moves at `time` and registers an inverse that puts the
    // layers back exactly where they were.
    void translateBy(cg::Point d, const GroupList& layers, bool updateDisplay);
    // What a move and its undo share: `move` changes each layer (given with its place; a null
    // layer is passed over), its live layer is fitted, and the handles follow by `d` unless a
    // layer's report refitted them.
    void moveLayers(cg::Point d, const GroupList& layers, const std::function<void(PMPathGroup&, std::size_t)>& move);
    void translateByAtIndexes(cg::Point d, const ns::IndexSet& indexes, bool updateDisplay);
    void translateByAtIndexPaths(cg::Point d, const IndexPaths& paths, bool updateDisplay, double time);
    // What a move changes in the layers at some index paths, one state per path in their
    // order (PMPathViewMove.cpp).
    // States found in `taken` (by layer) are moved out of it rather than read again.
    struct MovedStates;
    struct MovedStatesByLayer;
    std::shared_ptr<MovedStates> movedStatesAtIndexPaths(const IndexPaths& paths, MovedStatesByLayer* taken = nullptr) const;
    // Undo and redo of a move: puts the layers at `paths` back in `states` at `time`, the
    // handles following by `d` (the move being taken back or done again), and registers the
    // way back.
    void placeMovedLayersAtIndexPaths(const IndexPaths& paths, const std::shared_ptr<const MovedStates>& states,
                                      cg::Point d, double time);
    // Registers, as the undo of what is being done, putting the layers at `paths` back in
    // `states` at `time`, the handles following by `d`.
    void registerPlacingBack(const IndexPaths& paths, std::shared_ptr<const MovedStates> states, cg::Point d, double time);
    // A drag is running: the layers it moves (the widget keeps the rest as pictures).
    const GroupList& draggingPathContainers() const { return draggingPathContainers_; }
    // Called with YES when a drag of layers starts and NO when it ends.
    void setDragObserver(std::function<void(bool)> observer) { dragObserver_ = std::move(observer); }

    // ---- Selection frame and resizing (PMPathViewResize.cpp) ----
    const std::array<cg::Point, 8>& selectionControlPoints() const { return selectionControlPoints_; }
    static cg::Rect controlPointRectForPoint(cg::Point p);
    static cg::Rect controlPointRectForPointOutset(cg::Point p, double outset);
    double insetAfterScaleForRect(cg::Rect r) const;
    cg::Rect scaledControlPointRectForPoint(cg::Point p) const;
    cg::Rect selectionControlPointsBound() const;
    static std::int64_t indexOfInverseSelectionBoundIndex(std::int64_t index);
    static std::int32_t attributeForSelectionControlIndex(std::int64_t index);
    void updateSelectionBoundForFrame(cg::Rect frame);
    void updateSelectionBoundsForTopLeft(cg::Point topLeft, cg::Point topRight, cg::Point bottomLeft, cg::Point bottomRight);
    virtual std::int64_t pointInSelectionBoundRect(cg::Point p) const;
    std::int64_t pointInBoundControlRect(cg::Point p) const { return pointInSelectionBoundRect(p); }
    bool checkAndhandleResizePathGroups(const GroupList& layers, const ui::Event& event);
    std::map<int, std::shared_ptr<PMPathGroup>> locationsForPathContainers(const GroupList& layers) const;
    static bool haveSameParentForPathContainers(const GroupList& layers, std::shared_ptr<PMPathGroup>* parent);
    // The handles off for a moment (the scene canvas brings them back after a delay).
    virtual void hideThenShowPathHandleAfterDelay() { setNeedsDisplay(true); }

    // ---- Stepwise resize and frame restoring (PMPathViewFrameRestore.cpp) ----
    // Drags handle `index` to `p` for one step: the held handle is the opposite one, the frame
    // and the layers follow; answers the dragged handle's new index when the frame flipped
    // over the held handle, else kNoIndex (also when the resize is refused).
    std::int64_t updateSelectionsBoundControlPoint(cg::Point p, std::int64_t index, bool isFirstLoop,
                                                   const GroupList& layers, bool updateDisplay);
    cg::Rect selectionControlPointsBoundWithControlPoint(cg::Point p, std::int64_t index) const;
    // The held handle's code after the moved point crossed it (0: no crossing).
    std::int32_t rectAttributeForChangedStatusOfPoint(cg::Point p, bool* xChanged, bool* yChanged) const;
    cg::Point fixedPoint() const { return fixedPoint_; }
    std::int32_t fixedPointAttribute() const { return fixedPointAttribute_; }
    // Hooks around a stepwise resize: a NO refuses it.
    virtual bool willResizePathContainers(const GroupList& /*layers*/) { return true; }
    virtual void doneResizePathContainers(const GroupList& /*layers*/) {}
    // The layers put into `frame` from `initialFrame` at an animation time, with undo.
    void restorePathContainersWithFrame(const GroupList& layers, cg::Rect frame, cg::Rect initialFrame, bool updateDisplay,
                                        double time);
    void restorePathContainersWithPathFrames(const GroupList& layers, const std::vector<cg::Rect>& frames,
                                             bool updateDisplay);
    void restorePathGroups(const GroupList& layers, cg::Rect bounds);
    cg::Rect presentationPathGroupsFrame(const GroupList& layers) const;
    // The resize cursors over the frame's handle squares (rebuilt by resetCursorRects): the
    // cursor of the first rectangle holding the point, none elsewhere.
    std::optional<QCursor> cursorAtPoint(cg::Point p) const;
    const std::vector<std::pair<cg::Rect, QCursor>>& cursorRects() const { return cursorRects_; }

    // ---- Context menus (PMPathViewContextMenu.cpp) ----
    // The menu for a right click on the layers (none, one, several); the layer outline asks
    // for the same menu with its clicked layers. Each request makes a new menu.
    PMMenu menuForPathContainers(const GroupList& layers);
    PMMenu menuForNoSelection() const;
    PMMenu menuForMultiSelection() const;
    virtual PMMenu menuForPathGroup(const std::shared_ptr<PMPathGroup>& layer);
    PMMenu vertexSubpathMenuForPathGroup(const std::shared_ptr<PMPathGroup>& layer) const;
    // Pops a menu up at the event (the widget installs it); it returns once the menu closed.
    using ContextMenuHandler = std::function<void(PMMenu&, const ui::Event&)>;
    void setContextMenuHandler(ContextMenuHandler handler) { contextMenuHandler_ = std::move(handler); }

    // ---- Marquee (PMPathViewMarquee.cpp) ----
    void handleNoSelectionWithEvent(const ui::Event& event);
    cg::Rect marqueeSelectionBounds() const { return marqueeSelectionBounds_; }

    // ---- Add-shape tool (PMPathViewAddShape.cpp) ----
    void addNewLine() { armAddShape(PMAddShapeLine); }
    void addNewCurve() { armAddShape(PMAddShapeCurve); }
    void addNewRect() { armAddShape(PMAddShapeRect); }
    void addNewRoundedRect() { armAddShape(PMAddShapeRoundedRect); }
    void addNewTriangle() { armAddShape(PMAddShapeTriangle); }
    void addNewCircle() { armAddShape(PMAddShapeOval); }
    void addNewPolygon() { armAddShape(PMAddShapePolygon); }
    void addNewStar() { armAddShape(PMAddShapeStar); }
    void addNewText() { armAddShape(PMAddShapeText); }
    void addNewPencil() { armAddShape(PMAddShapePencil); }
    void addNewFrame() { armAddShape(PMAddShapeFrame); }
    void armAddShape(std::int32_t type);
    // Whether a tool's press handling exists: a key never arms a tool that would then swallow
    // every click. The pen answers NO until its handler overrides this and handlePenPress.
    virtual bool addShapeToolAvailable(std::int32_t) const { return true; }
    // The pen tool's handler, made on first use; the canvas is its delegate (PMPathViewPen.cpp).
    std::shared_ptr<PMBezierAddHandler> bezierAddHandler();
    void setupNewAddShape();
    bool isAddingShape() const { return isAddedShape_; }
    std::int32_t addedShape() const { return addedShape_; }
    void handleAddShape(std::int32_t type, const ui::Event& event);
    void endAddShape();
    void resetAddShape();
    static QString cursorNameForAddShapeType(std::int32_t type);
    // The name of the step a tool's shape makes ("Add Rectangle").
    static QString addShapeActionName(std::int32_t type);
    static cg::Point addShapeHotSpot(std::int32_t type);
    void pushCursorForImageNamed(const QString& name);
    void pushCursorForImageNamed(const QString& name, cg::Point hotSpot);
    // Shows cursors: a name and hot spot pushes, an empty name pops one.
    void setCursorHandler(std::function<void(const QString&, cg::Point)> handler) { cursorHandler_ = std::move(handler); }
    int pushedCursorCount() const { return pushedCursors_; }
    const std::shared_ptr<cg::BezierPath>& tempBezierPath() const { return tempBezierPath_; }
    const std::shared_ptr<cg::BezierPath>& tempShadowPath() const { return tempShadowPath_; }
    const std::shared_ptr<cg::BezierPath>& tempRulerPath() const { return tempRulerPath_; }
    void setSnapAngles(std::vector<double> degrees) { snapAngles_ = std::move(degrees); }
    bool isAddingLineOrCurve() const { return isAddingLineOrCurve_; }
    // The rectangle a shape drag lays out (Shift: square; width 0: 50 x 50 about the pointer).
    static cg::Rect addShapeRect(cg::Point p0, cg::Point p, bool square);
    // A text layer's box (canvas units, y up) grown, never shrunk, to hold the text its live
    // layer draws, its top-left corner kept. Any other layer's box comes back as it is.
    static cg::Rect boxHoldingText(PMPathGroup& layer, cg::Rect box);
    // Widens and heightens a text layer whose text no longer fits its box (undoable with the
    // edit that changed the text).
    static void growBoxToHoldText(PMPathGroup& layer);

    // ---- Vertex editing (PMPathViewVertex.cpp) ----
    // Replaces a layer's path with undo, when the layer may change its points now.
    void changeBezierPathTo(const cg::BezierPath& path, const ns::IndexPath& indexPath);
    // The main points of a root layer within a knob square of the point, as one dictionary.
    std::optional<std::vector<VertexSelection>> vertexesDictsOfPoint(cg::Point p, const std::shared_ptr<PMPathGroup>& layer) const;
    void setPointForControlPointIndex(cg::Point p, std::size_t index, const ns::IndexPath& indexPath, bool updateDisplay);
    void setPointForControlPointIndex(cg::Point p, std::size_t index, const std::shared_ptr<PMPathGroup>& layer,
                                      bool updateDisplay);
    void addDisplacementToSelectBezierElementArray(cg::Point d, const std::shared_ptr<PMSelectBezierElementArray>& array,
                                                   bool updateDisplay);
    void addDisplacementToVertexesInDictionary(cg::Point d, const std::vector<VertexSelection>& vertexes,
                                               bool updateDisplay);
    bool _tempCheckControlPointNotUsedEvent(const ui::Event&) const { return false; }
    // The one selected point of the one selected layer ((0, 0) otherwise), for the vertex
    // inspector; setting it moves that point.
    cg::Point controlPointPosition() const;
    double controlPointPosX() const { return controlPointPosition().x; }
    double controlPointPosY() const { return controlPointPosition().y; }
    void setControlPointPosition(cg::Point p);
    void setControlPointPosX(double x) { setControlPointPosition({x, controlPointPosY()}); }
    void setControlPointPosY(double y) { setControlPointPosition({controlPointPosX(), y}); }
    // Opens the hovered segment's path there (the vertex context menu's "Delete Segment").
    void deleteSubpath();
    // Delete in vertex mode: the selected points leave their paths (one undo per layer).
    void deleteSelectedVertices();
    // Tells observers that the list of shape-layer names changed.
    void updateAllShapeLayerIndexPathNames() {
        willChangeValueForKey(QStringLiteral("allShapeLayerIndexPathNames"));
        didChangeValueForKey(QStringLiteral("allShapeLayerIndexPathNames"));
    }
    // Vertex mode's arrow keys: the selected points move by the step, one undo per layer.
    void nudgeSelectedVertices(cg::Point step);
    // The names of every shape layer of the tree (the arrange sheet's list of paths).
    std::vector<QString> allShapeLayerIndexPathNames() const;
    std::vector<QString> allShapeLayerIndexPathNamesWithCopy() const;

    // ---- Free transform (PMPathViewFreeTransform.cpp) ----
    // The corners: top-left, top-right, bottom-left, bottom-right (canvas units, y up).
    std::array<cg::Point, 4> transformCorners() const {
        return {topLeftTransform_, topRightTransform_, bottomLeftTransform_, bottomRightTransform_};
    }
    std::int64_t lastTransformControlIndex() const { return lastTransformControlIndex_; }
    void restoreTransformToFrame(const IndexPaths& paths, const std::vector<ns::Value>& controlPoints, cg::Point topLeft,
                                 cg::Point topRight, cg::Point bottomLeft, cg::Point bottomRight);

    // ---- Gradient handles (PMPathViewGradientHandles.cpp) ----
    // YES while a gradient handle drag runs (the layer and keyframe models read it).
    bool isModifyingGradientUsingMouse() const { return modifyingGradientUsingMouse_; }
    // The stop axis as last drawn (the double-click test strokes it 30 wide).
    const std::optional<cg::BezierPath>& gradientLine() const { return gradientLine_; }

    // ---- Overlay drawing (PMPathViewDrawing.cpp) ----
    // The overlay pass into a painter that draws in canvas units (y up, zoom applied).
    void drawRect(QPainter& painter, cg::Rect dirty) const;
    // Where the overlay pass draws past the canvas's own rectangle (the selection frame with
    // its handles, the marquee, a tool's path, the free-transform corners), in canvas units;
    // none while it stays within. Cheap: it reads the kept selection frame, not the layers.
    std::optional<cg::Rect> overlayReachPastBounds() const;
    void drawGrid(QPainter& painter) const;
    virtual void drawBoundHandle(QPainter& painter) const;
    // The overlay view's drawing: the base draws the whole overlay pass (drawRect).
    virtual void pathDrawView(QPainter& painter, cg::Rect dirty) const { drawRect(painter, dirty); }
    void drawTempBezierPath(QPainter& painter) const;
    // Grid lines at k * step for k = 1, 2, ... while within `extent`.
    static std::vector<double> gridLinePositions(double extent, double step);
    // The overlay draws nothing for 0.2 s (the path-drawing animation runs on a bare canvas).
    void setNeedsClearDrawing();
    bool isNeedClearDrawRect() const { return isNeedClearDrawRect_; }
    // Set while the widget takes a snapshot of the canvas view.
    bool isSnapshottingPath() const { return isSnapshottingPath_; }
    void setSnapshottingPath(bool on) { isSnapshottingPath_ = on; }
    // Each root draws its bound outline (when the process-wide distance type is not 0).
    bool showBoundSelection() const { return showBoundSelection_; }
    void setShowBoundSelection(bool show) { showBoundSelection_ = show; setNeedsDisplay(true); }
    // The gradient handles are drawn for this layer while it is the only one selected.
    bool isModifyingGradientPoint() const { return isModifyingGradientPoint_; }
    std::shared_ptr<PMPathGroup> currentPathContainerToModifyGradient() const {
        return currentPathContainerToModifyGradient_.lock();
    }

    // ---- Layer icons (PMPathViewIcons.cpp) ----
    // Each layer's list icon drawn again (the delay is kept for callers and not used): the
    // first kIconsPerTurn at once, the rest as many per turn of the run loop, so that a list
    // of thousands never holds up the window (a count, not a time budget: what is drawn when
    // does not depend on the machine). A layer asked for again while it waits keeps one
    // place; one taken out of the canvas meanwhile is skipped.
    static constexpr std::size_t kIconsPerTurn = 64;
    void updateIconForPathContainers(const GroupList& layers, double delay);
    // The layer's icon drawn again now; a request of it still waiting is dropped.
    void updateIconForPathContainer(const std::shared_ptr<PMPathGroup>& layer, double delay);
    std::size_t waitingIconCount() const { return waitingIcons_.waiting.size(); }
    // The layers whose waiting icons go first (the layer list gives the rows it shows).
    void setIconsWantedFirst(std::function<GroupList()> layers) { waitingIcons_.wantedFirst = std::move(layers); }
    // Queued icons are applied one per 0.1 s tick, the first at once.
    void addToQueueSetIcon(const std::shared_ptr<cg::Image>& icon, const std::shared_ptr<PMPathGroup>& layer);
    void iconQueueTimerFired();
    // The icons of these layers refreshed 1.0 s from now (a scene just installed, layers put back).
    void updateIconsLater(const GroupList& layers);
    std::size_t queuedIconCount() const { return iconQueue_.size(); }
    bool iconTimerRunning() const;

    // ---- Outline of every path (the path-drawing animation's layer) ----
    virtual void updateCurvedPoint() {}
    void addCurved() { updateCurvedPoint(); }

    // ---- A layer subtree drawn with the drawing context (PMPathViewLayerDrawing.cpp) ----
    // Groups draw their children (inside a transparency layer for a shadow or opacity); text
    // and other shapes draw only where they meet `dirty`; `scaleFactor` scales shadows,
    // borders and the miter limit.
    void drawPathGroupInContext(cg::GraphicsContext& context, cg::Rect dirty, const PMPathGroup& layer,
                                double scaleFactor) const;

    // ---- Grid ----
    bool showGrid() const { return showGrid_; }
    void setShowGrid(bool show) {
        if (show != showGrid_) {
            showGrid_ = show;
            setNeedsDisplay(true);
        }
    }

    // ---- Display modes and zoom (PMPathViewDisplayModes.cpp) ----
    // A switch's new value: the check box's state when a check box sent it (`buttonState`),
    // otherwise (a menu item, a key) the opposite of the current value. An unchanged value
    // does nothing.
    static bool switchValue(std::optional<bool> buttonState, bool current) { return buttonState ? *buttonState : !current; }
    bool switchFromSender(std::optional<bool> buttonState, bool current, void (PMPathView::*setter)(bool));
    void zoomStepTo(double next);
    void showHideVertex(std::optional<bool> buttonState = std::nullopt);
    void showHideTransform(std::optional<bool> buttonState = std::nullopt);
    // Also remembered in the user default "PMShowBoundKey".
    void showHideBounds(std::optional<bool> buttonState = std::nullopt);
    void showHideGrid() { setShowGrid(!showGrid_); }
    void showVertex(bool on) { setVertexMode(on); }
    bool showOrigin() const { return showOrigin_; }
    void setShowOrigin(bool show) { showOrigin_ = show; }
    // The zoom steps; each answers the new scale (the same value when nothing changes).
    // Comparisons are exact on the stored scale.
    static double scaleForZoomPopupIndex(std::int64_t index);
    static double zoomInScale(double scale);
    static double zoomOutScale(double scale);
    // The pop-up's item for a scale (-1 for a scale it does not list) and the title the pop-up
    // shows for it ("50" … "400", or the percentage rounded).
    static std::int64_t zoomPopupIndexForScale(double scale);
    static QString zoomTitleForScale(double scale);
    // The scale a percentage typed into the zoom field asks for ("150", "150 %"), held to the
    // zoom range; none for text that is not a number.
    static constexpr double kMinimumZoomScale = 0.1;
    static constexpr double kMaximumZoomScale = 10.0;
    static std::optional<double> scaleForTypedZoom(const QString& text);
    void zoom(std::int64_t popupIndex);
    virtual void zoomIn();
    virtual void zoomOut();
    // Sets the scale and applies it to the view (the document restoring a saved scale).
    virtual void _setScale(double scale);
    void updateViewScale();
    // Takes the absolute scale in the width: the view's size grows by the factor between it
    // and `currentScaleUnit`; canvas coordinates stay the model's.
    void scaleUnitSquareToSize(cg::Size size);
    double currentScaleUnit() const { return currentScaleUnit_; }
    // The view's drop shadow, kept the same on screen at every zoom.
    void updateShadow();
    cg::Size viewShadowOffset() const { return viewShadowOffset_; }
    double viewShadowBlurRadius() const { return viewShadowBlurRadius_; }
    // Strokes every path on the overlay, from start to end, over pathAnimationDuration.
    virtual void animatePathDrawing();
    // A toolbar item's enabled state for its action; none for an action the canvas leaves
    // to the toolbar.
    std::optional<bool> validateToolbarItem(const QString& action) const;
    bool isCodeTypeIOS() const;

    // The canvas's own live layer: the scene's live layers go under it.
    const std::shared_ptr<ca::Layer>& backingLayer() const { return backingLayer_; }
    ns::RunLoop& runLoop() const;

    // ---- Import of SVG files and pictures (PMPathViewImport.cpp) ----
    // Where imported files are centred (canvas points): the drop point, or (200, 200) for the
    // document's "Insert Images...".
    cg::Point lastMouseDragLocation() const { return importState_.lastMouseDragLocation; }
    void setLastMouseDragLocation(cg::Point p) { importState_.lastMouseDragLocation = p; }
    int gradientWarningCount() const { return importState_.gradientWarningCount; }
    int textWarningCount() const { return importState_.textWarningCount; }
    int shadowWarningCount() const { return importState_.shadowWarningCount; }
    // Whether files with these names may be dropped (a drag without file names may).
    virtual bool draggingEntered(const QStringList& fileNames) const;
    bool prepareForDragOperation() const { return true; }
    // Records the drop point and imports each file in order.
    bool performDragOperation(const QStringList& fileNames, cg::Point canvasPoint);
    void draggingExited() {}
    // An SVG file's layers, centred on lastMouseDragLocation, in one undoable insertion; a
    // file that gives none shows "Fail to import" with the reason.
    virtual void addImportedFileFromPath(const QString& path);
    // Each file in order (a drop of several files).
    virtual void addImportedFilesFromPaths(const QStringList& paths);
    // Shows "Fail to import" with the file's name in quotation marks, then the reason when
    // there is one.
    static void warnFailedImport(const QString& path, const QString& reason);
    // The file's layers through the SVG reader, or the fallback reader when that refuses the
    // file; nullopt (and *error) when both refuse it. When the fallback reader's layers are
    // answered (none, or only the basic shapes), *error holds why the reader refused the file;
    // when the reader's are answered and there are none, *error says why the drawing makes
    // none. *readWhole tells the two apart: set when the reader's layers are answered.
    std::optional<GroupList> pathContainersfromSVGPath(const QString& path, QString* error = nullptr,
                                                       bool* readWhole = nullptr);
    GroupList pathContainersFromSVGImage(const ca::Layer& root);
    // The scene layers of `layer`'s sublayers, groups holding theirs (without recursion).
    GroupList pathsFromSVGLayer(const ca::Layer& layer, const ca::Layer* root);
    std::shared_ptr<PMPathGroup> pathGroupFromShapeLayer(const ca::ShapeLayer& layer, const ca::Layer* root);
    std::shared_ptr<PMPathGroup> pathGroupFromTextLayer(const ca::TextLayer& layer, const ca::Layer* root);
    std::shared_ptr<PMPathGroup> pathGroupFromGradientLayer(const ca::GradientLayer& layer, const ca::Layer* root);
    // The conversion with the reader's report given (tests give every kind of report).
    std::shared_ptr<PMPathGroup> pathGroupFromGradientLayer(const ca::GradientLayer& layer, const ca::Layer* root,
                                                            const std::shared_ptr<ca::ShapeLayer>& mask,
                                                            bool parentFrameUndefined, bool pointsInPercent);
    GroupList pathContainersFromLayers(const std::vector<std::shared_ptr<ca::ShapeLayer>>& layers);
    // ":", "-" and blanks become "_" (children first), then the name is made an identifier.
    void validateNameForPathGroup(PMPathGroup& layer);
    static bool isImagePNG(const QByteArray& data);
    // Replaces the whole scene with the file's layers (the canvas grows to hold them).
    void importSVGPath(const QString& path);

protected:
    // True, noting the refit for later, while a hold puts it off.
    bool putOffSelectionBoundsUpdate() {
        if (selectionBoundsDeferrals_ == 0)
            return false;
        selectionBoundsPending_ = true;
        return true;
    }
    int selectionBoundsDeferrals_ = 0;
    bool selectionBoundsPending_ = false;
    // Set while the selection follow-up is told of a change whose frame was just fitted.
    bool selectionFrameFitted_ = false;
    // Second phase of construction: registrations that need shared_from_this.
    virtual void awake();
    std::shared_ptr<PMPathView> self() { return std::static_pointer_cast<PMPathView>(shared_from_this()); }
    void postTree(const QString& name, const ns::Value& object, ns::Dictionary userInfo = {});
    ns::Array indexPathArray(const IndexPaths& paths) const;
    static IndexPaths indexPathsFromValue(const ns::Value& value);
    bool isOwnNotification(const ns::Notification& n) const;
    void observeRootFrame(const std::shared_ptr<PMPathGroup>& root);
    void selectionFollowUp(const IndexPaths& paths);
    void focusHandBack();
    void showGuide(std::shared_ptr<ca::ShapeLayer>& guide, const QString& pendingRemoval, cg::Point from, cg::Point to,
                   const std::shared_ptr<PMPathGroup>& layer);
    static void hideGuide(const std::shared_ptr<ca::ShapeLayer>& guide);
    // Number handed out for a base; marks it taken.
    QString takeNumberedName(QString base);

    // Tree notification handlers.
    virtual void childDidAdded(const ns::Notification& n);
    virtual void childDidRemoved(const ns::Notification& n);
    virtual void childDidMoved(const ns::Notification& n);
    virtual void childrenDidAdded(const ns::Notification& n);
    virtual void childrenDidRemoved(const ns::Notification& n);
    virtual void pathGroupNameChanged(const ns::Notification& n);
    virtual void mainResponderChanged(const ns::Notification& n);
    // A root's frame changed (key-value observation).
    virtual void rootFrameChanged();
    // Hook of the scene canvas for new names (code refresh later).
    virtual void nameDidChange() {}
    // A layer now sits among a parent's children (the scene canvas moves its live layer).
    virtual void childDidMoveToParent(const std::shared_ptr<PMPathGroup>& /*layer*/,
                                      const std::shared_ptr<PMPathGroup>& /*oldParent*/) {}

    // Runs a tracker: the run loop in its event-tracking mode meanwhile.
    void popToolCursors();
    double overlayScale() const;
    void dragNewShape(std::int32_t type, cg::Point p0);
    void addLinePoint(cg::Point p0);
    // Delete while the line tool draws: the line loses its last point.
    void removeLastLinePoint();
    void trackPencil(cg::Point p0);
    cg::Point pointSnappedToAngles(cg::Point pointer, cg::Point last) const;
    // The pen tool's path and the gradient handles, drawn by their tools into the overlay.
    virtual void drawBezierAddHandler(cg::GraphicsContext& context, cg::Rect bounds) const;
    virtual void drawGradientHandles(cg::GraphicsContext& context, const PMPathGroup& layer) const;
    // Overlay steps of vertex mode and free-transform mode.
    void drawVertexKnobs(cg::GraphicsContext& context) const;
    void drawTransformFrame(QPainter& painter) const;
    GroupList editableSelectedPathContainers() const;
    // The pen tool's press and its finished path (its handler comes with the pen tool).
    virtual void handlePenPress(const ui::Event& event);
    virtual std::optional<cg::BezierPath> finishPenPath();
    // The scene canvas shows a dragged shape's rectangle in its overlay layer.
    virtual void showDragPreview(cg::Rect) {}
    virtual void resetPathLayersAnimation() {}
    // Vertex selection by a marquee in vertex mode: the points of the selected editable layers
    // in the rectangle (`extend`: Shift or Command, adding to earlier marquees' vertices).
    void selectVerticesInRect(cg::Rect rect, bool extend);
    // With exactly one vertex selected, its element becomes the selected bezier element (the
    // vertex inspector's), else none; controlPointPosX and Y are announced.
    void selectBezierElementOfOnlyVertex();
    // After a press in vertex mode: the one on-path point it chose becomes the vertex selection.
    void showPressedVertexInInspector(const GroupList& modifiable);
    // The two overlay paths of the scene canvas go (removePathLayerPath).
    virtual void clearOverlayPaths() {}
    // Vertex mode's hover marks in the scene canvas's overlay layers: the segment under the
    // pointer, and the knob at its middle.
    virtual void showHoveredSegment(const cg::BezierPath& /*segment*/) {}
    virtual void showHoveredSegmentMiddle(cg::Rect /*knob*/) {}
    void hoverInVertexMode(const ui::Event& event, cg::Point p);
    void nudge(cg::Point step, const ui::Event& event);
    // The cursor rectangles of the handles (rebuilt on every press, key and modifier change).
    virtual void resetCursorRects();
    // The overlay layers export mode draws its frame and highlight on (the scene canvas's
    // two overlay shape layers; none in the base canvas).
    virtual std::shared_ptr<ca::ShapeLayer> exportFrameLayer() { return nullptr; }
    virtual std::shared_ptr<ca::ShapeLayer> exportHighlightLayer() { return nullptr; }
    void showExportFrameOnLayer(cg::Rect frame);
    void addExportFrameCursorRects();
    // The eight handle squares' cursor rectangles, in handle order of `handles`.
    void addHandleCursorRects(const std::vector<cg::Point>& handles);
    // The code refresh after an edit (the scene canvas regenerates its code text).
    virtual void codeRefreshAfterEdit(bool /*force*/, bool /*savePointAttributes*/) {}
    // A duplicate was appended as a root: the scene canvas attaches its descendants' live layers.
    virtual void didAppendDuplicate(const std::shared_ptr<PMPathGroup>& /*copy*/) {}
    // Layers finished an edit (a move reports code 13).
    virtual void pathGroupsDidFinishUpdate(const GroupList& layers, std::int32_t type);

    void mirror(bool horizontal);
    // Gathers the layers under a container (the one given, or a new one of `make` with their
    // joint bounds) at the destination or the first sorted path, and registers `inverse` with
    // the container's place and the sorted paths; null when nothing was gathered.
    std::shared_ptr<PMPathGroup> gatherPathContainers(
        const IndexPaths& paths, const std::optional<ns::IndexPath>& destination, std::shared_ptr<PMPathGroup> container,
        const std::function<std::shared_ptr<PMPathGroup>(cg::Rect)>& make,
        const std::function<void(PMPathView&, const ns::IndexPath&, const IndexPaths&)>& inverse);
    // The container's children put where it was (reversed, so they keep their order) or child
    // i at target i; answers their new places and the container. Registers nothing.
    std::pair<IndexPaths, std::shared_ptr<PMPathGroup>> dissolvePathContainer(const ns::IndexPath& path,
                                                                               const std::optional<IndexPaths>& targets);
    // Layers from pasteboard data of a layer type, as scene layers forming one tree; nothing
    // (and why) when the data is missing, too large, too deeply nested or does not decode.
    // What was mended on the way (a layer in two places, a number that is not finite) is
    // added to `repaired`, one line per kind.
    std::optional<GroupList> pathContainersFromPasteboardData(const std::optional<QByteArray>& data, const QString& type,
                                                             QString* why, QStringList* repaired = nullptr) const;
    // The warning a paste of mended shapes gives, listing `repairs`.
    static QString pasteRepairedMessage(const QStringList& repairs);
    // The scene canvas's code of the copied layers, and of their paths with a lower-left origin.
    virtual QString codeTextForCopiedPathContainers(const GroupList& /*layers*/) { return {}; }
    virtual QString pathCodeWithLowerLeftOrigin(const GroupList& /*layers*/) { return {}; }
    // Pasted layers before they enter the tree (the scene rebuilds their animations); what it
    // answers is run once they are in the tree and selected.
    virtual std::function<void()> preparePastedPathContainers(const GroupList& /*layers*/) { return {}; }
    // The system's alert sound.
    virtual void beep();

    std::shared_ptr<ui::EventSource> eventSource_;
    std::shared_ptr<ns::Pasteboard> pasteboard_;
    std::function<void(const QString&)> pasteErrorHandler_;
    PMClipboardState clipboardState_;
    PMExportFrameState exportFrame_;
    std::function<void(const QString&, cg::Point)> cursorHandler_;
    std::function<void(cg::Rect)> dirtyRectHandler_;
    ContextMenuHandler contextMenuHandler_;
    std::shared_ptr<cg::BezierPath> tempBezierPath_;
    std::shared_ptr<cg::BezierPath> tempShadowPath_;
    std::shared_ptr<cg::BezierPath> tempRulerPath_;
    std::shared_ptr<PMPathGroup> lastAddedPathContainer_;
    std::vector<double> snapAngles_;
    std::int64_t addedShapeCounter_ = 0;
    int pushedCursors_ = 0;
    std::int32_t addedShape_ = 0;
    bool isAddedShape_ = false;
    bool isAddingLineOrCurve_ = false;
    std::function<void(bool)> dragObserver_;
    GroupList draggingPathContainers_;
    std::array<cg::Point, 8> selectionControlPoints_;
    std::shared_ptr<PMPathGroup> prevHighlightPathGroup_;
    std::shared_ptr<PMPathGroup> selectedVertexPathGroup_;
    std::shared_ptr<PMSelectBezierElementArray> selectBezierElementArray_;
    std::vector<VertexSelection> vertexesSelected_;
    std::vector<std::pair<cg::Rect, QCursor>> cursorRects_;
    std::int64_t selectedPathElementIndex_ = kNoIndex;
    cg::Point lastSelectedMiddlePoint_;
    cg::Point fixedPoint_;
    std::int32_t fixedPointAttribute_ = 0;
    cg::Point rightMouseLocation_;
    cg::Rect marqueeSelectionBounds_;
    std::int32_t cursorType_ = 0;
    bool vertexMode_ = false;
    bool transformMode_ = false;
    bool exportMode_ = false;
    bool showGrid_ = false;
    bool showOrigin_ = false;
    double currentScaleUnit_ = 1;
    cg::Size viewShadowOffset_{0, -3};
    double viewShadowBlurRadius_ = 4;

    GroupList pathContainers_;
    std::optional<IndexPaths> selectedIndexPaths_;
    std::optional<cg::Color> colorPanelColor_;
    std::weak_ptr<PMPathGroup> selectedPathContainer_;
    std::weak_ptr<PMBezierElement> selectedBezierElement_;
    std::map<QString, PMNumberRuns> sharedVarNames_;
    int numberingNames_ = 0; // above 0 while setupNumberedNameOfPathContainer runs
    mutable std::unordered_map<QString, std::weak_ptr<PMPathGroup>> layersByUniqueId_;
    std::shared_ptr<ns::UndoManager> undoManager_;
    std::shared_ptr<ca::Layer> backingLayer_;
    std::shared_ptr<ca::ShapeLayer> verticalSnapLine_;   // the horizontal guide (fixed y)
    std::shared_ptr<ca::ShapeLayer> horizontalSnapLine_; // the vertical guide (fixed x)
    std::weak_ptr<PMAnimationListInterface> animationList_;
    std::function<void()> displayHandler_;
    std::vector<std::shared_ptr<ns::Object::Observation>> rootFrameObservations_;
    std::shared_ptr<ns::Object::Observation> selectionObservation_;
    QString uniqueId_;
    cg::Rect frame_;
    cg::Rect selectionsBound_;
    cg::Rect previousSelectionBound_;
    cg::Color canvasColor_;
    double scale_ = 1;
    double width_ = 0;
    double height_ = 0;
    double gridBlockWidth_ = 20;
    int displayRequests_ = 0;
    PMMainFirstResponder mainFirstResponder_ = PMMainFirstResponderCanvas;
    std::int32_t vertexHandleMoveBehaviour_ = 0;
    std::int32_t vertexHandleaAngleBehaviour_ = 0;
    bool pathGroupNotificationEnabled_ = true;
    bool disableNameChangeNotf_ = false;
    bool disableResponderChanges_ = false;
    bool showPathContainerHandle_ = true;
    bool showSelectionIndexes_ = true;
    bool showSnapRulerLayer_ = true;
    bool showFirstPathPoint_ = false;
    bool showCanvasObjectsWhenAnimatePath_ = false;
    bool showBoundSelection_ = true;
    std::int64_t selectedGradientLocationIndex_ = kNoIndex;
    bool isNeedClearDrawRect_ = false;
    bool isSnapshottingPath_ = false;
    bool isModifyingGradientPoint_ = false;
    std::weak_ptr<PMPathGroup> currentPathContainerToModifyGradient_;
    struct QueuedIcon {
        std::shared_ptr<cg::Image> icon;
        std::weak_ptr<PMPathGroup> layer;
    };
    std::vector<QueuedIcon> iconQueue_;
    // The layers whose icons wait for a later turn, in the order asked for; `waiting` holds
    // each once (by owner, so a layer gone cannot be mistaken for a new one at its address).
    struct WaitingIcons {
        std::deque<std::weak_ptr<PMPathGroup>> order;
        std::set<std::weak_ptr<PMPathGroup>, std::owner_less<std::weak_ptr<PMPathGroup>>> waiting;
        bool turnAsked = false;
        std::function<GroupList()> wantedFirst;
    };
    WaitingIcons waitingIcons_;
    void drawWaitingIcons();
    void askForIconTurn();
    // Whether `layer` sits in the canvas's tree; `roots` are the roots, sorted by address.
    bool isInCanvas(const PMPathGroup& layer, const std::vector<const PMPathGroup*>& roots) const;
    std::shared_ptr<ns::Timer> iconAddTimer_;
    std::optional<double> iconSetDate_;
    double pathAnimationDuration_ = 3.0;
    struct ImportState {
        cg::Point lastMouseDragLocation;
        // Reset by each conversion of the SVG reader's tree; the import never raises them.
        int gradientWarningCount = 0;
        int textWarningCount = 0;
        int shadowWarningCount = 0;
    };
    ImportState importState_;
    std::shared_ptr<PMKnobsInterface> knobs_;
    std::shared_ptr<PMBezierAddHandler> bezierAddHandler_;
    std::shared_ptr<PMBezierAddHandlerDelegate> penDelegate_;
    cg::Point topLeftTransform_, topRightTransform_, bottomRightTransform_, bottomLeftTransform_;
    std::int64_t lastTransformControlIndex_ = 0;
    std::optional<cg::BezierPath> gradientLine_;
    bool modifyingGradientUsingMouse_ = false;
};
