#pragma once
// KMPathView: the scene canvas. It extends PMPathView with the live layer tree of the scene
// (every layer's live layer arranged under the canvas's own backing layer, in root-list and
// child order, a mask layer carried as its parent's mask), the scene's code generator and the
// generated code text, and the links the document, timeline and animation list use.
//
// Change reports: every model setter reports here (pathContainerDidUpdate); the canvas
// redraws at once and asks for a code refresh 0.1 s later on the run loop, replacing a
// pending request. A refresh requested within textCodeUpdateInterval (1.0 s) of the last one
// is put off by 1.0 s. Refreshes run on the main thread: a request that finds the generator
// building is rescheduled, never dropped. No code is generated while the code view is hidden.
//
// The live tree follows every tree edit: a root's live layer sits directly above the live
// layer of the root before it (the first at the bottom), a child's above its previous
// sibling's, and a removed layer's live layer leaves its superlayer.
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyframeServices.h"
#include "canvas/PMPathView.h"
#include "document/ZVDocumentCanvasInterface.h"
#include "document/ZVVideoCapture.h"
#include "platform/ui/PictureReading.h"

#include <QImage>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

class ZVAnimatorPanelInterface;
class QWidget;
class ZVCodeGenerator;
class ZVKeyFrameAttribute;
class ZVPathGroup;
namespace ca {
class ShapeLayer;
}

class KMPathView : public PMPathView,
                   public ZVDocumentCanvasInterface,
                   public ZVKeyframeCanvas,
                   public ZVPlaybackCanvas,
                   public ZVCaptureCanvas {
    NS_DECLARE_CLASS(KMPathView)
public:
    static inline const QString kUpdateCodeSelector = QStringLiteral("updateCodeTextForceUpdate:savePointAttributes:");
    static constexpr double kCodeRefreshDelay = 0.1;
    static constexpr double kCodeRetryDelay = 1.0;

    // A canvas with the frame, awake (registrations, overlays, a first forced refresh).
    static std::shared_ptr<KMPathView> make(cg::Rect frame = {0, 0, 100, 100});
    KMPathView();
    ~KMPathView() override;

    // The screen's backing scale factor text layers are drawn at (1 unless set; exports never
    // depend on the monitor).
    static double backingScaleFactor();
    static void setBackingScaleFactor(double factor);
    // The pixels a point a page picture (PDF, AI, EPS) coming into the canvas is drawn with:
    // what the canvas shows of it now, the screen's scale at the canvas's zoom, up to the
    // pixels documents keep of it. The picture is drawn again when more are asked for, and
    // saved and exported as documents keep it.
    double pagePictureScale() const;

    // ---- The document's side ----
    const std::vector<std::shared_ptr<PMPathGroup>>& rootPathContainers() const override { return pathContainers_; }
    void _setPathContainers(const GroupList& roots) override;
    void removeAllPathContainers() override;
    cg::Rect frame() const override { return PMPathView::frame(); }
    void setFrame(cg::Rect f) override { PMPathView::setFrame(f); }
    double scale() const override { return PMPathView::scale(); }
    void _setScale(double scale) override;
    void setScale(double scale) override;
    cg::Color canvasColor() const override { return PMPathView::canvasColor(); }
    void setCanvasColor(const cg::Color& c) override { PMPathView::setCanvasColor(c); }
    double gridBlockWidth() const override { return PMPathView::gridBlockWidth(); }
    void setGridBlockWidth(double w) override { PMPathView::setGridBlockWidth(w); }
    ns::Array selectedIndexPathValues() const override { return PMPathView::selectedIndexPathValues(); }
    void changeSelectionIndexPathValues(const ns::Array& paths) override {
        changeSelectionIndexPaths(indexPathsFromValue(ns::Value(paths)));
    }
    std::shared_ptr<ns::UndoManager> undoManager() const override { return PMPathView::undoManager(); }
    std::optional<cg::Rect> documentExportFrame() const override { return PMPathView::documentExportFrame(); }
    void restoreDocumentExportFrame(cg::Rect frame) override { PMPathView::restoreDocumentExportFrame(frame); }
    std::shared_ptr<ZVCodeGenerator> sceneCodeGenerator() override;

    // ---- Code ----
    std::shared_ptr<PMCodeGeneratorInterface> codeGenerator() const override;
    // Replaces the generator (the document installs its own).
    void setCodeGenerator(const std::shared_ptr<ZVCodeGenerator>& generator);
    const QString& codeAttributedText() const { return codeText_; }
    bool codeTextViewVisible() const { return codeTextViewVisible_; }
    void setCodeTextViewVisible(bool visible);
    std::int32_t generatedFileType() const { return generatedFileType_; }
    void setGeneratedFileType(std::int32_t type);
    double textCodeUpdateInterval() const { return textCodeUpdateInterval_; }
    void setTextCodeUpdateInterval(double seconds) { textCodeUpdateInterval_ = seconds; }
    void updateCodeText() override { updateCodeTextForceUpdate(false, false); }
    void updateCodeTextForceUpdate(bool force, bool savePointAttributes);
    // How many times code was generated (tests and the benchmark read it).
    int codeGenerations() const { return codeGenerations_; }

    // ---- Change reports ----
    void pathContainerDidUpdate(PMPathContainer& container, std::int32_t type) override;
    // Told of every change report that changes the scene (not a highlight): the document
    // window counts those made with undo registration off as edits.
    void setChangeReportHandler(std::function<void(std::int32_t type)> handler) { changeReportHandler_ = std::move(handler); }

    // ---- Animation list and playback ----
    // The document's animation list (the document owns it; the canvas keeps a weak link).
    // The scene's code generator reads the list's animations from then on.
    void setAnimationListController(const std::shared_ptr<PMAnimationListInterface>& list) override;
    std::shared_ptr<ZVAnimationListController> documentAnimationList() const {
        return std::dynamic_pointer_cast<ZVAnimationListController>(animationListController());
    }
    // The document's named colours and gradients (the document owns them; a weak link). The
    // scene's code generator declares and sets the bound values from them.
    void setBindContainer(const std::shared_ptr<ns::Object>& container) { bindContainer_ = container; }
    std::shared_ptr<ns::Object> bindContainer() const { return bindContainer_.lock(); }
    // The backing layer: canvas coordinates are its coordinates; its speed is the preview's.
    std::shared_ptr<ca::Layer> layer() const override { return backingLayer_; }
    // The layer of the tree with that identifier (the last one visited when two share it).
    std::shared_ptr<ZVPathGroup> pathGroupWithUniqueId(const QString& identifier) const override;
    bool isLeftMouseDragInProgress() const override { return !draggingPathContainers().empty(); }
    bool useTorvikEasingFunction() const override { return useTorvikEasingFunction_; }
    void setUseTorvikEasingFunction(bool use) { useTorvikEasingFunction_ = use; }
    bool modifyingGradientUsingMouse() const override { return isModifyingGradientUsingMouse(); }
    // Seconds of animation per point of the timeline's time axis.
    double secondPerPoint() const override { return secondPerPoint_; }
    // Follows the timeline's zoom; announced to observers.
    void setSecondPerPoint(double seconds) {
        if (seconds > 0 && std::isfinite(seconds))
            setProperty(secondPerPoint_, seconds, QStringLiteral("secondPerPoint"));
    }
    // While a preview plays the view redraws every frame (the widget installs the handler).
    void setPlaybackClockActive(bool active) override;
    bool playbackClockActive() const { return playbackClockActive_; }
    void setPlaybackClockHandler(std::function<void(bool)> handler) { playbackClockHandler_ = std::move(handler); }

    // ---- Frame pictures (KMPathViewFramePictures.cpp) ----
    // The scene inside the rectangle shrunk by 1 point on each side, as currently shown, over
    // the background colour (the canvas colour when none or clear); never the overlays.
    QImage getCurrentFrameImageOfSelfWithFrame(cg::Rect frame, double scaleFactor,
                                               const std::optional<cg::Color>& backgroundColor) override;
    // The given layers only, in list order, each at its place relative to the rectangle.
    QImage getCurrentFrameImageWithFrame(cg::Rect frame, const std::vector<std::shared_ptr<PMPathGroup>>& layers,
                                         double scaleFactor, const std::optional<cg::Color>& backgroundColor);
    void renderSceneFrames(cg::Rect frame, double scaleFactor, const std::vector<double>& times,
                           const std::function<void(int index, const QImage& image)>& sink) override;

    // ---- The document's timeline panel (held weakly; set by the panel's setPathView) ----
    std::shared_ptr<ZVAnimatorPanelInterface> animatorController() const { return animatorController_.lock(); }
    void setAnimatorPanelViewCtrl(const std::shared_ptr<ZVAnimatorPanelInterface>& panel) { animatorController_ = panel; }

    // ---- Keyframe selection shared by the timeline and the keyframe inspector ----
    std::shared_ptr<ZVKeyFrameAttribute> selectedKeyframeAttribute() const override {
        return selectedKeyframeAttribute_.lock();
    }
    // Clearing it (nil) first clears the previous attribute's selected keytime value.
    void setSelectedKeyframeAttribute(const std::shared_ptr<ZVKeyFrameAttribute>& attribute);
    // Ends the canvas's following of the keytime selected in its keyframe attribute, which it
    // observes from when it is made (a canvas made only to convert a file follows nothing).
    void removeObserverAddedInInit();
    std::int64_t selectedKeytimeIndex() const { return selectedKeytimeIndex_; }
    // Passed on to the selected attribute.
    void setSelectedKeytimeIndex(std::int64_t index);
    void setSelectedKeytimeIndexWithoutTriggerCurrentTime(std::int64_t index);
    // The selected keyframe attribute as the layer model edits it (null for none).
    std::shared_ptr<ZVLayerKeyframeTrack> selectedKeyframeTrack() const override;

    // ---- Layer handles ----
    bool canShowPathGroupsHandle() const { return canShowPathGroupsHandle_; }
    void setCanShowPathGroupsHandle(bool show) override;
    // Handles off now and on again after 0.1 s (or `delay`), a pending re-show replaced.
    void hideThenShowPathHandleAfterDelay() override { hideThenShowPathHandleAfterDelayTime(0.1); }
    void hideThenShowPathHandleAfterDelayTime(double delay) override;

    // ---- Live layer tree ----
    // The live tree of the installed roots, built from scratch under the backing layer.
    void setupInitialLayer();
    // Hangs the live layers of `children`, and of all they hold, under their parents' (the
    // caller fits them once the whole tree hangs).
    void setupInitialSublayersOfPathGroups(const GroupList& children, const std::shared_ptr<PMPathGroup>& parent);
    void setupLayerForPathGroup(const std::shared_ptr<PMPathGroup>& layer);
    void setupLayersForPathContainers(const GroupList& layers);
    // Places the live layer of the layer at `path` by the placement rules.
    void insertSublayerAtIndexPath(const std::shared_ptr<ca::Layer>& live, const ns::IndexPath& path);
    void updateLayersDrawingFactor();
    void updatePathGroupDrawingFactor(const std::shared_ptr<PMPathGroup>& layer);
    // The overlay shape layers, made on first read.
    std::shared_ptr<ca::ShapeLayer> pathLayer();
    std::shared_ptr<ca::ShapeLayer> pathLayer2();
    // The outline of every root's path in `pathLayer` (the path-drawing animation strokes it).
    void updateCurvedPoint() override;

    // ---- Import of pictures and SVG files (KMPathViewImport.cpp) ----
    // The picture extensions the scene canvas takes, with "svg"; matched whole.
    static const QStringList& importableExtensions();
    bool draggingEntered(const QStringList& fileNames) const override;
    // A picture becomes one basic layer showing it; anything else goes to the SVG import.
    // Pictures are read off the window's thread (see readPictures); the layer comes in when
    // the picture is read.
    void addImportedFileFromPath(const QString& path) override;
    // The files in order, their pictures read together off the window's thread: one busy
    // state, and every layer added in one event (one undo step). A request made while
    // pictures are being read waits for them.
    void addImportedFilesFromPaths(const QStringList& paths) override;

    // ---- Pictures read off the window's thread ----
    // The widget the canvas is shown in: the busy state shows over its window.
    void setHostWidget(QWidget* widget);
    // The reading running now (null when none): its busy state, Cancel, a wait for it.
    const std::shared_ptr<ui::PictureReading>& pictureReading() const { return pictureReading_; }
    // Cancels the reading running now and those waiting: nothing they read is added.
    void cancelPictureReading();
    // Waits for the pictures asked for so far and adds them (a caller with nothing else to do:
    // a benchmark, a test).
    void waitForPictures();

    // ---- Tree edits that keep the live tree in step ----
    void setupInitialStateForPathContainer(const std::shared_ptr<PMPathGroup>& layer) override;
    void removePathContainersAtIndexes(const ns::IndexSet& indexes) override;
    void addPathContainerss(const GroupList& layers) override;
    void insertItemAtIndexPath(const std::shared_ptr<PMPathGroup>& layer, const ns::IndexPath& path) override;
    bool removeItemAtIndexPath(const ns::IndexPath& path) override;
    void removeItemAtIndexPaths(const IndexPaths& paths) override;
    void moveItemToItem(const std::shared_ptr<PMPathGroup>& layer, const std::shared_ptr<PMPathGroup>& parent,
                        std::size_t index) override;
    void moveItems(const GroupList& layers, const ns::IndexPath& destination) override;
    void moveItemOfPathViewToIndex(const std::shared_ptr<PMPathGroup>& layer, std::size_t index) override;

    // ---- Events ----
    void mouseDown(const ui::Event& event) override;
    void keyDown(const ui::Event& event) override;
    bool isAddingLayer() const { return addingLayer_; }
    std::int32_t currentLayerType() const { return currentLayerType_; }

    // ---- Add-layer tool (KMPathViewAddLayer.cpp) ----
    void addNewCALayer() { armAddLayer(0, true); }
    void addNewReplicatorLayer() { armAddLayer(3, false); }
    void addNewEmitterLayer() { armAddLayer(4, true); }
    void addNewEffectLayer() { armAddLayer(6, true); }
    void addNewUIView() { armAddLayer(7, true); }
    void addNewDrawableLayer() { armAddLayer(8, true); }
    // A transform layer on top of the roots at once (one undo step); the tool stays disarmed.
    void addNewTransformLayer();
    // The armed tool's press: inserts the layer and sizes it by the drag; NO for a kind the
    // tool cannot make (the tool stays armed).
    virtual bool handleAddLayer(std::int32_t kind, const ui::Event& event);
    void resetAddLayer();
    // The frame a drag from `start` to `p` draws (Shift: square; no width: 80 x 80 about `p`).
    static cg::Rect addLayerRect(cg::Point start, cg::Point p, bool square);
    // The name of the step the add-layer tool makes ("Add Emitter Layer").
    static QString addLayerActionName(std::int32_t kind);

    // ---- Alignment (KMPathViewAlign.cpp) ----
    // `modifiers`: the flags of the event that chose the command (the menu passes the keys
    // held): Command aligns on the selection's extreme, Control on the last selected layer,
    // Option centres on anchor points.
    void alignLeft(std::uint64_t modifiers = 0) { alignSelectedPathContainers(0, modifiers); }
    void alignRight(std::uint64_t modifiers = 0) { alignSelectedPathContainers(1, modifiers); }
    void alignDown(std::uint64_t modifiers = 0) { alignSelectedPathContainers(2, modifiers); }
    void alignUp(std::uint64_t modifiers = 0) { alignSelectedPathContainers(3, modifiers); }
    void alignMidX(std::uint64_t modifiers = 0) { alignSelectedPathContainers(4, modifiers); }
    void alignMidY(std::uint64_t modifiers = 0) { alignSelectedPathContainers(5, modifiers); }
    void alignMiddle(std::uint64_t modifiers = 0) { alignSelectedPathContainers(6, modifiers); }
    bool showDebugOptions() const { return showDebugOptions_; }
    // One turned layer selected: the frame's handles turn with it.
    void updateSelectionBoundsForSelectedPathContainers() override;
    // Space: start or stop the preview (the animation list's player).
    void setPlaybackToggle(std::function<void()> toggle) { playbackToggle_ = std::move(toggle); }

    // ---- Clipboard of the scene (KMPathViewClipboard.cpp) ----
    // With the canvas focused a picture on the pasteboard becomes a layer named image, image2 …
    void paste() override;
    void selectAll() override;
    // With the timeline focused: copy puts the timeline's selected timelines on the pasteboard
    // (their archive and their animation code), delete clears the selected keyframe of the one
    // selected layer that has selected timelines. Otherwise the layers' own commands.
    void copy_() override;
    void delete_() override;
    // The one selected text layer's code as a label or text field (1) or a text view (2).
    void copySubCode1() { copyTextLayerCode(1); }
    void copySubCode2() { copyTextLayerCode(2); }
    void copyTextLayerCode(std::int32_t copyType);
    // Timelines from the pasteboard's keyframe data into the current animation, onto their
    // layers or the timeline's focused layer; data that does not decode is reported.
    void pasteTimelines(const std::optional<QByteArray>& data);
    using PMPathView::activateGradientCreator;
    void activateGradientCreator(bool on, ZVPathGroup& layer) override;

    // ---- Arrangement of the scene (KMPathViewArrange.cpp) ----
    // The layer outlined on the overlay, gone after `hideDelay` seconds (0: until something
    // else clears the overlay); a new highlight replaces the pending removal.
    void highlightPathContainer(const std::shared_ptr<PMPathGroup>& layer) { highlightPathContainer(layer, 1.0); }
    void highlightPathContainer(const std::shared_ptr<PMPathGroup>& layer, double hideDelay);
    static inline const QString kRemovePathLayerPathSelector = QStringLiteral("removePathLayerPath");
    // Moves of layers inside animated transforms go through the presented scale, except while
    // an alignment runs (it measures presented frames itself).
    bool isUseScaleTransformWhenAddPositionEnabled() const override { return useScaleTransformWhenAddPosition_; }
    void enableUseScaleTransformWhenAddPosition() { useScaleTransformWhenAddPosition_ = true; }
    void disableUseScaleTransformWhenAddPosition() { useScaleTransformWhenAddPosition_ = false; }
    // The text-editing overlay over a text layer (shape type 6). The canvas widget shows the
    // editor: the handler is called with the layer and its bounds to show it, and with null to
    // take it away, answering the text typed. A press on the canvas ends the editing; changed
    // text becomes the layer's text in one undo step.
    using TextOverlayHandler =
        std::function<std::optional<QString>(const std::shared_ptr<PMPathGroup>& layer, cg::Rect bounds)>;
    void setTextOverlayHandler(TextOverlayHandler handler) { textOverlayHandler_ = std::move(handler); }
    void beginModifyTextPathGroup(const std::shared_ptr<PMPathGroup>& layer);
    void endModifyingTextPathGroup();
    std::shared_ptr<PMPathGroup> modifyingTextPathGroup() const { return modifyingTextPathGroup_; }
    // The one selected text layer a double click or Return would edit (none in another mode).
    std::shared_ptr<PMPathGroup> singleSelectedTextLayer() const;

    // ---- Layer sheets (KMPathViewSheets.cpp), over the given window ----
    void makeGrid(QWidget* senderWindow);
    void arrangeLayersOnPath(QWidget* senderWindow);
    void openGridOptions(QWidget* senderWindow);

    // ---- Structure commands of the scene (KMPathViewStructure.cpp) ----
    bool group() override;
    bool ungroup() override;
    // The font chosen in the font dialog goes to every selected text layer, in one undo step
    // named "Font"; answers whether a text layer took it (without one nothing changes).
    bool changeFont(const cg::Font& font);
    // The font of the first selected text layer (none without one).
    std::optional<cg::Font> fontOfSelectedText() const;
    // The first selected text layer becomes a shape of its glyph outlines (one undo step).
    void convertTextToPath();
    void convertTextToTextEffect() { convertToGroupEffectFromIndexPaths(selectedIndexPaths(), std::nullopt, false); }
    void separateGlyphTextToTextEffect() { convertToGroupEffectFromIndexPaths(selectedIndexPaths(), std::nullopt, true); }
    // One text layer: an effect layer of its glyphs; two or more layers: gathered under a new
    // effect layer. `useRealTextLayer` changes nothing. Both are one undo step.
    void convertToGroupEffectFromIndexPaths(const IndexPaths& paths, const std::optional<ns::IndexPath>& destination,
                                            bool useRealTextLayer);
    void unconvertGrouoEffectLayerAtIndexPath(const ns::IndexPath& path, const std::optional<IndexPaths>& targets);
    // The one selected child layer becomes its parent's mask, or a shape again; a parent keeps
    // one mask at most.
    void useAsMask();

    // ---- Scene handles, lock indicator and cursor rectangles (KMPathViewHandles.cpp) ----
    // The frames and handles follow what is shown (presentation geometry): one frame per
    // selected layer, turned with a turned layer; its eight handles when it is alone; with
    // several, the union frame and its handles, unturned. A single frame layer shows nothing.
    struct HandleFrame {
        cg::Rect rect;
        double rotation = 0; // degrees about rotationPoint; 0: drawn unturned
        cg::Point rotationPoint;
        bool handles = false;
    };
    std::vector<HandleFrame> boundHandleFrames() const;
    // What the frames, anchor markers, snap points and cursor rectangles read off each selected
    // layer, read once and shared by them until the selection, the key time or the live tree
    // changes, or a layer reports a change. A layer whose reading does not follow from its live
    // layer alone (nothing live yet, anything timed in its chain, bounds taken from its
    // children or its path) is read again each time.
    struct ShownLayer {
        HandleFrame frame; // without handles
        std::optional<cg::Point> anchor; // where its anchor marker goes, when it shows one
        bool lasting = false;
    };
    struct ShownSelection {
        GroupList layers;
        std::vector<ShownLayer> shown;
        std::optional<cg::Rect> all; // the union of the frames
        std::uint64_t changes = 0;   // shownChanges_ when read
        double keyTime = 0;
        bool read = false;
    };
    const ShownSelection& shownSelection() const;
    // Whoever shows the canvas hears here of every change of a model layer in its live tree
    // (the canvas hears of them itself first).
    void setLiveTreeChangeHandler(std::function<void()> handler) { liveTreeChangeHandler_ = std::move(handler); }
    // While one lives, the backing layer's sublayers may be lent to another root to be drawn
    // alone and put back where they were: the lending and the return change nothing shown.
    class SublayerLoan {
    public:
        explicit SublayerLoan(KMPathView& canvas) : canvas_(canvas) { ++canvas_.sublayerLoans_; }
        ~SublayerLoan() { --canvas_.sublayerLoans_; }
        SublayerLoan(const SublayerLoan&) = delete;
        SublayerLoan& operator=(const SublayerLoan&) = delete;

    private:
        KMPathView& canvas_;
    };
    void drawBoundHandle(QPainter& painter) const override;
    // The overlay gated while handles are hidden, then the selected layers' anchor markers.
    void pathDrawView(QPainter& painter, cg::Rect dirty) const override;
    // The selected layers that show an anchor marker (not emitters, views or plain layers),
    // and the marker's outline around a point at a zoom.
    GroupList anchorMarkerLayers() const;
    static cg::BezierPath anchorMarkerPath(cg::Point anchor, double scale);
    std::int64_t pointInSelectionBoundRect(cg::Point p) const override;
    // The eight handle points of the selection's union frame as drawn; empty with no selection.
    std::vector<cg::Point> selectionSnapPoints() const;
    void resetCursorRects() override;
    // The lock indicator: brackets over layers whose animated geometry refused an edit.
    void showLockMoveLayerForPathGroup(ZVPathGroup& layer) override;
    void hideLockMoveLayer() override;
    std::shared_ptr<ca::ShapeLayer> lockMoveLayer();
    const GroupList& tempPathGroups() const { return tempPathGroups_; }
    // Four corner marks with arms of `arm` along the rectangle's edges, as open subpaths.
    static cg::BezierPath lockBracketsForRect(cg::Rect rect, double arm);
    // The motion-path overlay: the first root's position keyframes joined.
    std::shared_ptr<ca::ShapeLayer> pathLayer3();
    void keypathAnimationChanged();
    // Set while a layer's rotation changes (markers show though handles are hidden).
    void setModifyingRotation(bool on) override;
    void _setNotModifyingRotation() override;
    bool isModifyingRotation() const { return modifyingRotation_; }

    // ---- Zoom and the path-drawing preview (KMPathViewDisplayModes.cpp) ----
    // The handles come back 0.1 s after a zoom step.
    void zoomIn() override;
    void zoomOut() override;
    void animatePathDrawing() override;
    // The end of an overlay animation: for "strokeEnd" the outline is cleared.
    void pathLayerAnimationDidStop(const QString& keyPath);

    // ---- Context menus and menu validation (KMPathViewContextMenu.cpp) ----
    // One layer's menu ends with "Use as Mask to Superlayer" (a layer with a parent) and the
    // timeline panel's "Add Timeline" submenu.
    PMMenu menuForPathGroup(const std::shared_ptr<PMPathGroup>& layer) override;
    // The one layer's own entries ("name", "selector"); none for another count.
    ns::Array menuItemsForPathGroups(const GroupList& layers) const;
    // The Edit, View and Layer menus' items by tag (the menu named by its object name).
    PMMenuValidation validateMenuItem(const QString& menuName, int tag) const;
    // The timeline panel knows a right click's menu came from the canvas while it shows.
    void rightMouseDown(const ui::Event& event) override;

protected:
    QString codeTextForCopiedPathContainers(const GroupList& layers) override;
    QString pathCodeWithLowerLeftOrigin(const GroupList& layers) override;
    std::function<void()> preparePastedPathContainers(const GroupList& layers) override;
    void clearOverlayPaths() override;
    std::shared_ptr<ca::ShapeLayer> exportFrameLayer() override { return pathLayer(); }
    std::shared_ptr<ca::ShapeLayer> exportHighlightLayer() override { return pathLayer2(); }
    void showHoveredSegment(const cg::BezierPath& segment) override;
    void showHoveredSegmentMiddle(cg::Rect knob) override;
    void codeRefreshAfterEdit(bool force, bool savePointAttributes) override {
        updateCodeTextForceUpdate(force, savePointAttributes);
    }
    void didAppendDuplicate(const std::shared_ptr<PMPathGroup>& copy) override;
    void showDragPreview(cg::Rect rect) override;
    void resetPathLayersAnimation() override;
    void awake() override;
    void childDidAdded(const ns::Notification& n) override;
    void childDidRemoved(const ns::Notification& n) override;
    void childDidMoved(const ns::Notification& n) override;
    void childrenDidAdded(const ns::Notification& n) override;
    void childrenDidRemoved(const ns::Notification& n) override;
    void nameDidChange() override;
    void rootFrameChanged() override;
    void childDidMoveToParent(const std::shared_ptr<PMPathGroup>& layer, const std::shared_ptr<PMPathGroup>& oldParent) override;

private:
    // Puts `replacement` where the layer at `path` is and registers the swap back (the layer
    // a text conversion changed, against the text layer as it was).
    void armAddLayer(std::int32_t kind, bool endAddShapeFirst);
    std::shared_ptr<ZVPathGroup> newLayerOfKind(std::int32_t kind) const;
    void alignSelectedPathContainers(int edge, std::uint64_t modifiers);
    void swapPathContainerAtIndexPath(const ns::IndexPath& path, const std::shared_ptr<PMPathGroup>& replacement);
    class CodeCanvas;
    class CodeAnimations;
    std::shared_ptr<ca::Layer> liveLayerOf(const std::shared_ptr<PMPathGroup>& layer) const;
    // A text layer's string may reach beyond its box: what it draws counts too.
    cg::Rect precisionBoundOfPathContainer(const std::shared_ptr<PMPathGroup>& layer) const override;
    void placeLiveLayerAtIndexPath(const ns::IndexPath& path);
    void detachLiveLayer(const std::shared_ptr<PMPathGroup>& layer);
    // Takes off the backing layer every scene layer that is no longer a root.
    void pruneDetachedRootLayers();
    // Puts the live layers of a parent's children (or of the roots) in model order again.
    void restackChildren(const std::shared_ptr<PMPathGroup>& parent);
    void scheduleCodeRefresh(double delay);
    void generateCode(bool savePointAttributes);
    // Reads `items` off the window's thread, then runs `finish` with them; after the reading
    // running now, when there is one.
    void readPictures(std::vector<ui::PictureReading::Item> items, const QString& busyName,
                      std::function<void(std::vector<ui::PictureReading::Item>&)> finish);
    void startNextPictureReading();
    // One picture file's basic layer, centred on `at`.
    void addPictureLayer(const QString& path, const cg::Image& image, cg::Point at);
    void observeGenerator();

    std::shared_ptr<ZVCodeGenerator> codeGenerator_;
    std::shared_ptr<CodeCanvas> codeCanvas_;
    std::shared_ptr<CodeAnimations> codeAnimations_;
    std::shared_ptr<ns::Object::Observation> generatorObservation_;
    std::shared_ptr<ns::Object::Observation> keytimeObservation_;
    bool followsSelectedKeytime_ = true;
    std::vector<std::shared_ptr<ns::Object::Observation>> defaultsObservations_;
    std::weak_ptr<ZVKeyFrameAttribute> selectedKeyframeAttribute_;
    std::weak_ptr<ZVAnimatorPanelInterface> animatorController_;
    std::int64_t selectedKeytimeIndex_ = 0;
    bool canShowPathGroupsHandle_ = true;
    // Moves on at every change of the live tree or reported change of a layer: what was read
    // off the selected layers before is read again.
    std::atomic<std::uint64_t> shownChanges_{0};
    mutable ShownSelection shownSelection_;
    // The anchor marker drawn once per quarter-pixel offset at the device scale it was last
    // painted at, then copied to each anchor.
    struct MarkerStamps {
        double scaleX = 0, scaleY = 0;
        QRgb colour = 0;
        int centre = 0;
        std::vector<QImage> images; // kMarkerPhases × kMarkerPhases, row by row
    };
    mutable MarkerStamps markerStamps_;
    // Draws the anchor markers at `anchors` (canvas coordinates) through `painter`.
    void drawAnchorMarkers(QPainter& painter, const std::vector<cg::Point>& anchors, const QPen& pen) const;
    int liveTreeHandler_ = 0;
    int sublayerLoans_ = 0;
    std::function<void()> liveTreeChangeHandler_;
    void liveTreeChanged();
    // The handles' re-show request last filed: when (run loop time), with which delay, and
    // whether it is still to run.
    double handleReshowFiledAt_ = 0;
    double handleReshowDelay_ = 0;
    bool handleReshowPending_ = false;
    std::shared_ptr<ca::ShapeLayer> pathLayer_;
    std::shared_ptr<ca::ShapeLayer> pathLayer2_;
    QString codeText_;
    std::optional<double> lastDateUpdateCodeText_;
    double textCodeUpdateInterval_ = 1.0;
    std::int32_t generatedFileType_ = 0;
    int codeGenerations_ = 0;
    bool codeTextViewVisible_ = false;
    std::function<void()> playbackToggle_;
    std::int32_t currentLayerType_ = 0;
    bool addingLayer_ = false;
    bool showDebugOptions_ = false;
    bool useTorvikEasingFunction_ = false;
    std::weak_ptr<ns::Object> bindContainer_;
    double secondPerPoint_ = 0.01;
    bool playbackClockActive_ = false;
    std::function<void(bool)> playbackClockHandler_;
    std::function<void(std::int32_t)> changeReportHandler_;
    bool useScaleTransformWhenAddPosition_ = true;
    std::shared_ptr<PMPathGroup> modifyingTextPathGroup_;
    TextOverlayHandler textOverlayHandler_;
    // The view repaints continuously while an overlay animates (the indicator, the preview).
    void updateOverlayClock();
    void observeKeypathChanges();
    GroupList tempPathGroups_;
    std::shared_ptr<ca::ShapeLayer> lockMoveLayer_;
    std::shared_ptr<ca::ShapeLayer> pathLayer3_;
    ns::NotificationCenter::Token keypathToken_;
    bool modifyingRotation_ = false;
    QPointer<QWidget> hostWidget_;
    std::shared_ptr<ui::PictureReading> pictureReading_;
    std::deque<std::function<void()>> waitingPictureReadings_;
};
