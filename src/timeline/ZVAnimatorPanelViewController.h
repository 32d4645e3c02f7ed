#pragma once
// ZVAnimatorPanelViewController: the timeline panel at the bottom of a document window.
//
// Its view holds the names table and the timeline table side by side (one row list, one
// vertical scroll), the add-key-path pop-up, a zoom slider bound to the timeline table's time
// scale and the mode line ("Static Mode" while the playhead is at 0, "Presentation Mode"
// otherwise). The document gives it its canvas and animation list; the first time both are
// there it binds the tables to them — the list's current time and the canvas's seconds per
// point follow the timeline table, the table's playing flag and speed follow the list — and
// builds its rows.
//
// The panel keeps no copy of the animation: every change of the animation, the layer tree or
// the canvas's selection ends in a rebuild of the rows from the current animation
// (ZVAnimatorPanelRows.cpp). Rows hold layers, timelines and cells weakly and die at every
// rebuild; the selected rows are a weak list (ZVAnimatorPanelSelection.cpp) whose timelines the
// multi-selection attribute mirrors, and which is handed to the canvas as its selected
// keyframe attribute when two or more rows are selected. Adding timelines is in
// ZVAnimatorPanelAdd.cpp, the header rows' clicks and the key-path menus in
// ZVAnimatorPanelMenus.cpp, the focused layers with their highlight in ZVAnimatorPanelFocus.cpp.
//
// Everything runs on the main thread; delayed work goes through the run loop of
// PMGlobalHelper, holding the panel weakly.
#include "canvas/ZVAnimatorPanelInterface.h"
#include "animation/ZVKeyframeServices.h"
#include "foundation/WeakPointerArray.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/Object.h"
#include "timeline/ZVAnimMainSliderCell.h"
#include "timeline/ZVAnimSliderCell.h"
#include "timeline/ZVSliderTableView.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <vector>

class KMPathView;
class QLabel;
class QMenu;
class QSlider;
class QToolButton;
class QWidget;
class ZVAnimation;
class ZVAnimationListController;
class ZVAnimatorTableRow;
class ZVGroupAnimSliderCell;
class ZVKeyFrameAttribute;
class ZVKeyPathTimeline;
class ZVMultiKeyframeAttribute;
class ZVPathGroup;
namespace ca {
class ShapeLayer;
}

// Which rows the menu of the document shows (every type makes the same rows; type 2 follows
// the canvas's selection more closely).
enum ZVTimelineVisibleType : std::int32_t {
    ZVTimelineVisibleAll = 0,
    ZVTimelineVisibleExceptEmpty = 1,
    ZVTimelineVisibleSelection = 2,
};

class ZVAnimatorPanelViewController : public ns::Object,
                                      public ZVAnimatorPanelInterface,
                                      public ZVSliderTableDataSource,
                                      public ZVSliderTableViewDelegate,
                                      public ZVSliderTableViewController,
                                      public ZVAnimSliderCellDelegate,
                                      public ZVAnimMainSliderCellDelegate,
                                      public ZVKeyFrameAttributeDelegate {
    NS_DECLARE_CLASS(ZVAnimatorPanelViewController)
public:
    using RowList = std::vector<std::shared_ptr<ZVAnimatorTableRow>>;
    using LayerList = std::vector<std::shared_ptr<ZVPathGroup>>;
    using TimelineList = std::vector<std::shared_ptr<ZVKeyPathTimeline>>;

    static inline const QString kAutoHideLockedKey = QStringLiteral("ZVAutoHideLocked");
    static inline const QString kShortcutResource = QStringLiteral("TimelineShortcut");
    static inline const QString kKeypathTitle = QStringLiteral("Keypath");
    static inline const QString kStaticMode = QStringLiteral("Static Mode");
    static inline const QString kPresentationMode = QStringLiteral("Presentation Mode");
    static inline const QString kKeyframeAddNotification = QStringLiteral("ZVKeyframeAddNotification");
    static constexpr double kFocusHighlightDelay = 0.3;
    static constexpr double kContextMenuFlagLifetime = 10.0;

    // A panel as the document's interface file makes it: its view composed, observing its
    // notifications, waiting for its canvas and animation list.
    static std::shared_ptr<ZVAnimatorPanelViewController> make();
    ZVAnimatorPanelViewController();
    ~ZVAnimatorPanelViewController() override;

    // ================= Wiring (ZVAnimatorPanelInterface) =================
    QWidget* view() const override;
    void setPathView(const std::shared_ptr<KMPathView>& canvas) override;
    std::shared_ptr<KMPathView> pathView() const override { return pathView_.lock(); }
    void setAnimationController(const std::shared_ptr<ZVAnimationListController>& list) override;
    std::shared_ptr<ZVAnimationListController> animationController() const { return animationController_.lock(); }
    ZVSliderTableViewInterface* tableView() const override { return tableView_.data(); }
    ZVSliderTableView* timelineTable() const { return tableView_.data(); }
    ZVSliderTableView* keypathTableView() const { return keypathTableView_.data(); }
    std::shared_ptr<ns::UndoManager> undoManager() const;
    // The one-time set-up: runs on the first call that finds a canvas.
    void awakeFromNib();
    bool isSetUp() const { return !firstTIme_; }

    // ---- Settings kept in the document ----
    double sliderReferenceScaleValue() const { return sliderReferenceScaleValue_; }
    void setSliderReferenceScaleValue(double value) override;
    double secondTimePerCentimeter() const { return secondTimePerCentimeter_; }
    void setSecondTimePerCentimeter(double value) override;
    std::int64_t timelineVisibleType() const override { return timelineVisibleType_; }
    void setTimelineVisibleType(std::int64_t type) override;
    void setTimelineVisibleAll() override { setTimelineVisibleType(ZVTimelineVisibleAll); }
    void setTimelineVisibleExceptEmpty() override { setTimelineVisibleType(ZVTimelineVisibleExceptEmpty); }
    void setTimelineVisibleSelection() override { setTimelineVisibleType(ZVTimelineVisibleSelection); }
    const QString& modeInfoString() const { return modeInfoString_; }
    void setModeInfoString(const QString& text);
    // The canvas's root layers, as the canvas holds them now (the list is the canvas's own).
    std::vector<std::shared_ptr<PMPathGroup>> sourceListItems() const;
    // The canvas's selection as it was when the "selection" visibility type was chosen.
    LayerList selectedPathContainers() const;
    std::shared_ptr<ZVPathGroup> selectedPathContainer() const { return selectedPathContainer_.lock(); }
    void setSelectedPathContainer(const std::shared_ptr<ZVPathGroup>& layer) { selectedPathContainer_ = layer; }
    // Views the window may hand the panel — the layer outline and a selected-keytime switch.
    // The panel keeps them (weakly) for whoever composes it and reads nothing from them.
    QWidget* outlineView() const { return outlineView_.data(); }
    void setOutlineView(QWidget* view) { outlineView_ = view; }
    QWidget* selectedKeytimeSegmentedCtrl() const { return selectedKeytimeSegmentedCtrl_.data(); }
    void setSelectedKeytimeSegmentedCtrl(QWidget* control) { selectedKeytimeSegmentedCtrl_ = control; }

    // ================= Rows (ZVAnimatorPanelRows.cpp) =================
    const RowList& tableRowObjects() const { return tableRowObjects_; }
    RowList& tempPathGroupRows() { return tempPathGroupRows_; }
    // Rebuilds the rows from the current animation (nothing without a canvas).
    void updateDataUsingCurrentSetting();
    void updateDataUsingAnimation(const std::shared_ptr<ZVAnimation>& animation);
    void cleanTableRowObjects();
    void reloadTableView();
    std::shared_ptr<ZVAnimatorTableRow> mainRow() const;
    void addTempPathGroupRowForPathGroup(const std::shared_ptr<ZVPathGroup>& layer, std::size_t index);
    void resetTempPathGroupRows();
    bool disableTableViewAnimation() const { return disableTableViewAnimation_; }
    void setDisableTableViewAnimation(bool v) { disableTableViewAnimation_ = v; }
    // The layers of the rows, in row order (null for the "All" row).
    LayerList rowLayers() const;
    // The placement of temporary layer rows: walks the canvas's tree and inserts a header row
    // for each layer of `temporary` that has none, after the rows of the nearest preceding
    // layer that has rows (or after the "All" row).
    // Each placed layer, in tree order, with `index` its row's index had the rows been inserted
    // one by one in that order, and `position` its row's place once all are in.
    struct PlacedRow {
        std::shared_ptr<ZVPathGroup> layer;
        std::size_t index;
        std::size_t position;
    };
    std::vector<PlacedRow> placeTemporaryLayers(const LayerList& temporary, bool useHierarchy);
    std::shared_ptr<ZVAnimSliderCell> anySliderCell() const { return anySliderCell_.lock(); }
    std::shared_ptr<ZVGroupAnimSliderCell> groupAnimSlider() const;

    // ZVSliderTableDataSource (both tables)
    std::size_t numberOfRowsInTableView(ZVSliderTableView& table) override;
    double heightOfRow(ZVSliderTableView& table, std::size_t row) override;
    std::shared_ptr<ZVTableCellView> viewForTableColumn(ZVSliderTableView& table, const QString& column,
                                                        std::size_t row) override;

    // ================= Focus (ZVAnimatorPanelFocus.cpp) =================
    std::shared_ptr<PMPathGroup> thefocusedPathGroup() const override;
    std::shared_ptr<ZVPathGroup> focusedPathGroup() const;
    void setFocusedPathGroup(const std::shared_ptr<ZVPathGroup>& layer);
    LayerList focusedPathGroups() const;
    void setFocusedPathGroups(const LayerList& layers, bool forceUpdate = false);
    // Temporary rows for those of `layers` that have no row, in tree order, in one batch.
    void addTemporaryRows(const LayerList& layers);
    // Outlines the header rows of `layers`, looked up when `delay` has passed.
    void scheduleFocusHighlight(const LayerList& layers, double delay);
    std::shared_ptr<ca::ShapeLayer> focusedHighlightLayer();
    // The rectangles the highlight shows now (names-table coordinates).
    std::vector<cg::Rect> focusedHighlightRects() const { return highlightRects_; }
    void selectPathGroupForCanvasWithoutFocus(const std::shared_ptr<ZVPathGroup>& layer);
    bool eventFromContextMenuInPathView() const { return eventFromContextMenuInPathView_; }
    void setEventFromContextMenuInPathView(bool fromCanvas) override;
    void disableUseEventFromContextMenuPathView() { eventFromContextMenuInPathView_ = false; }
    bool disableEditTempPathGroups() const { return disableEditTempPathGroups_; }
    void setDisableEditTempPathGroups(bool v) { disableEditTempPathGroups_ = v; }
    bool updateBecauseAnimationChanged() const { return updateBecauseAnimationChanged_; }
    void setUpdateBecauseAnimationChanged(bool v) { updateBecauseAnimationChanged_ = v; }

    // ================= Selection (ZVAnimatorPanelSelection.cpp) =================
    // The selected rows that are still alive, in the order they were added.
    RowList selectedRows() const;
    std::size_t selectedRowCount() const { return selectedRows().size(); }
    void addTableRowToSelection(const std::shared_ptr<ZVAnimatorTableRow>& row);
    bool removeTableRowFromSelection(const std::shared_ptr<ZVAnimatorTableRow>& row);
    void removeAllSelection();
    std::vector<std::shared_ptr<ZVKeyPathTimeline>> theSelectedTimelines() const override;
    TimelineList allSelectedTimelines() const;
    std::shared_ptr<ZVAnimatorTableRow> tableRowInSelectionForTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline) const;
    bool selectionContainTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline) const {
        return tableRowInSelectionForTimeline(timeline) != nullptr;
    }
    std::shared_ptr<ZVAnimatorTableRow> tableRowForTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline) const;
    std::shared_ptr<ZVMultiKeyframeAttribute> multiKeyframeAttrSelection();
    void setSelectedKeyframeAttribute(const std::shared_ptr<ZVKeyFrameAttribute>& attribute, std::int64_t keytimeIndex);
    std::shared_ptr<ZVAnimSliderCell> cellForKeyframeAttribute(const std::shared_ptr<ZVKeyFrameAttribute>& attribute) const;
    void selectOnlyKeyframeAttribute(const std::shared_ptr<ZVKeyFrameAttribute>& attribute);
    void selectOrDeselectOnlyKeyframeAttribute(const std::shared_ptr<ZVKeyFrameAttribute>& attribute);

    // ZVAnimSliderCellDelegate
    void animSliderCellDidSelectKeyframeAttribute(ZVAnimSliderCell& cell, const std::shared_ptr<ZVKeyFrameAttribute>& attribute,
                                                  std::int64_t keyTimeIndex) override;
    void animSliderCellTimelineDidSelected(ZVAnimSliderCell& cell, const std::shared_ptr<ZVKeyPathTimeline>& timeline,
                                           std::int64_t keyTimeIndex, bool selected) override;
    // A click on a row cell (or, without a cell, a selection made as if by one).
    void didSelectKeyframeAttribute(ZVAnimSliderCell* cell, const std::shared_ptr<ZVKeyFrameAttribute>& attribute,
                                    std::int64_t keyTimeIndex);
    // ZVSliderTableViewDelegate
    bool tableViewHandleMouseUpAtCell(ZVSliderTableView& table, ZVTableCellView* cell) override;

    // ================= Adding (ZVAnimatorPanelAdd.cpp) =================
    void addKeyframeWithKeypath(const QString& keypath);
    void addKeyframeToPathGroup(const std::shared_ptr<ZVPathGroup>& layer, const QString& keypath);
    // The value a new timeline of `keypath` starts at, and the key path it is stored under.
    static std::pair<ns::Value, QString> startValueForKeypath(ZVPathGroup& layer, const QString& keypath,
                                                             const std::shared_ptr<ca::Layer>& canvasLayer);
    // The end of a new timeline's first keyframe that starts at `start`.
    static double endTimeForNewTimeline(const ZVPathGroup& layer, const QString& keypath, double start);
    void addKeypathPopupClicked(const QString& title);
    void popupClicked();
    void handleAddKeytimeAtPlayhead() override;
    // Playback belongs to the animation list: these two panel actions change nothing.
    void startAnimation() {}
    void pauseAnimation() {}
    QToolButton* addKeypathPopupButton() const;
    QSlider* zoomSlider() const;
    // The zoom slider shows the table's zoom (clamped to its range) without writing it back.
    void showTableZoom();
    // The panel's popover for a timeline's details, handed to every key-path and layer cell.
    ui::Popover* timelineInspectorPopover() const;

    // ================= Menus and header rows (ZVAnimatorPanelMenus.cpp) =================
    QMenu* subMenuKeypathsForPathGroup(const std::shared_ptr<PMPathGroup>& layer) override;
    QMenu* menuAndSubmenuKeypathsForPathGroup(const std::shared_ptr<ZVPathGroup>& layer, bool withTitle,
                                              const QString& titleExtension = {});
    // "fillColor" → "Fill Color".
    static QString titleForKeypath(const QString& keypath);
    // Key path → key (single printable characters), from the resource; empty without one.
    const std::map<QString, QString>& shortcutList();
    void setShortcutList(std::map<QString, QString> list) {
        shortcutList_ = std::move(list);
        shortcutListLoaded_ = true;
    }
    static std::map<QString, QString> shortcutListFromValue(const ns::Value& plist);
    void handleAddKeyframeSender(const ns::Value& keypath);
    void deleteTimeline(const ns::Value& timeline);
    void unlockLayerAndChildren(const ns::Value& layer);
    void animMainSliderCellHandleMouseUp(ZVAnimMainSliderCell& cell, const ui::Event& event,
                                         ZVMainCellAreaType area) override;
    void animMainSliderCellHandleRightMouse(ZVAnimMainSliderCell& cell, const ui::Event& event) override;
    void animMainSliderCellHandleShowTiming(ZVAnimMainSliderCell& cell) override;
    // Menus are shown through this (tests replace it; the application pops them up).
    using MenuPresenter = std::function<void(QMenu* menu, QWidget* view, QPoint at)>;
    void setMenuPresenter(MenuPresenter presenter) { menuPresenter_ = std::move(presenter); }

    // ================= Drags (ZVAnimatorPanelDrags.cpp) =================
    void animSliderCellHandleOffsetForTimeline(ZVAnimSliderCell& cell, const std::shared_ptr<ZVKeyPathTimeline>& timeline,
                                               const ui::Event& event) override;
    void handleOffsetForSelectedRows(const RowList& rows, const ui::Event& event);
    void handleOffsetMainRowWithEvent(const ui::Event& event);
    // The part of an offset that keeps every row's start at or after 0.
    static double validOffsetForRows(const RowList& rows, double offset);
    // One step of a bar drag: the offset the rows move by, given the step's offset `d`, its
    // valid part `v` and the pending offset `pending` (what the rows still owe the pointer
    // after being stopped at 0), which it updates.
    static double offsetForDragStep(double& pending, double d, double v);
    void animSliderCellHandleSetTimeForKeytimeIndex(ZVAnimSliderCell& cell, std::int64_t keytimeIndex,
                                                    const std::shared_ptr<ZVKeyPathTimeline>& timeline,
                                                    const ui::Event& event) override;
    void handleSetMainRowTimeAtIndex(std::int64_t index, const ui::Event& event);
    static constexpr double kRowSnapDistance = 10.0;
    static constexpr double kKeytimeSnapDistance = 7.0;

    // ================= Context menus, copy and paste (ZVAnimatorPanelPasteboard.cpp) =================
    bool animSliderCellHandleRightMouse(ZVAnimSliderCell& cell, const ui::Event& event,
                                        const std::shared_ptr<ZVKeyFrameAttribute>& attribute,
                                        std::int64_t keytimeIndex) override;
    void handleRightMouseDownOfTableView(ZVSliderTableView& table, const ui::Event& event) override;
    void handleCopyLayerTimelines();
    void handlePasteLayerTimelines();

    // ================= Keys, order and navigation (ZVAnimatorPanelKeys.cpp) =================
    void keyDown(const ui::Event& event) override;
    bool passesKeyOn(const ui::Event& event) const override;
    void timelineUp();
    void timelineDown();
    void selectAll() override;
    void selectAllTimelines(const ns::Notification& n);
    double nextKeytimeOfCurrentTimeAndAnimation() const override;
    double prevKeytimeOfCurrentTimeAndAnimation() const override;
    static double nextKeytimeOfCurrentTime(double t, const std::vector<double>& values);
    static double prevKeytimeOfCurrentTime(double t, const std::vector<double>& values);
    void handleKeySelectedWithNumber(int number, const ui::Event& event);
    void handleSelectSelectedKeyframeAtKeytimeIndex(std::int64_t index, const ui::Event& event);
    void handleAddOrSelectKeyframeWithKeypathWithShortcutKey(const QString& key);
    // The left and right arrows: every timeline moves by `d`, or all by the largest move left
    // that each of them allows.
    void moveSelectedTimelines(const TimelineList& timelines, double d);
    void selectNextRow();

    // ================= Observation =================
    void observeValueForKeyPath(const QString& keyPath, ns::Object* object, const ns::Change& change, void* context) override;
    void keypathTimeReloadKeypathNames(const ns::Notification& n);
    void pathGroupNameChanged(const ns::Notification& n);
    void timelineRemoved(const ns::Notification& n);
    void animationContainerSelected(const ns::Notification& n);
    void lockedValueChanged(const ns::Notification& n);
    void childDidRemoved(const ns::Notification& n);
    void childDidMoved(const ns::Notification& n);
    void childrenDidRemoved(const ns::Notification& n);
    void timelineAdded(const ns::Notification& n);
    void keyframeValueChanged(const ns::Notification& n);
    void bindValueChanged(const ns::Notification& n);
    void dropTemporaryRowsOfRemovedLayers();
    // ZVKeyFrameAttributeDelegate
    void keyframeAttributeGradientAttributeDidChanged(ZVKeyFrameAttribute& attribute, const QString& key,
                                                      std::int64_t index) override;
    void keyframeAttributeShadowAttributeDidChanged(ZVKeyFrameAttribute& attribute, const QString& key) override {
        (void)attribute, (void)key;
    }
    // The tree's and the list's other changes of this document: the rows again.
    void childDidAdded(const ns::Notification& n) {
        if (isOwnSender(n))
            rebuildAfterTreeEdit();
    }
    void childrenDidAdded(const ns::Notification& n) {
        if (isOwnSender(n))
            rebuildAfterTreeEdit();
    }
    void childrenDidMoved(const ns::Notification& n) {
        if (isOwnSender(n))
            rebuildAfterTreeEdit();
    }
    void timelinesAdded(const ns::Notification& n) { rebuildForOwnNotification(n); }
    // Observed, and deliberately left alone: no one posts "a keyframe was added" (the rows follow
    // the timelines' own notifications); the rows of layers about to go are dropped once they
    // have gone (childrenDidRemoved); and which pane holds the keys changes no row — the scroll
    // views and the canvas follow that notification themselves.
    void keyframeAdded(const ns::Notification&) {}
    void childrenWillRemove(const ns::Notification&) {}
    void mainResponderChanged(const ns::Notification&) {}
    void rebuildForOwnNotification(const ns::Notification& n);
    // A rebuild after layers were added, moved or removed. The selection that goes with such
    // an edit may have been made before it (a paste, a drop in the outline): the focused
    // layers without timelines get their rows back where the rebuild left them out, and the
    // focus highlight moves to the rows as they now are.
    void rebuildAfterTreeEdit();
    // Whether a notification's "sender" (or "pathView") is this panel's canvas or list.
    bool isOwnSender(const ns::Notification& n, const QString& key = QStringLiteral("sender")) const;

private:
    std::shared_ptr<ZVAnimatorPanelViewController> self() const {
        return std::static_pointer_cast<ZVAnimatorPanelViewController>(
            std::const_pointer_cast<ns::Object>(shared_from_this()));
    }
    friend class ZVAnimatorPanelView;
    void composeView();
    void startObserving();
    void setupObserver();
    void bindController();
    void selectionOfCanvasChanged(const ns::Change& change);
    void playheadMoved();
    void showMenu(QMenu* menu, QWidget* view, QPoint at);
    void showTimingRow(const std::shared_ptr<ZVKeyPathTimeline>& timeline);
    void deselectCellsExcept(const std::shared_ptr<ZVKeyFrameAttribute>& attribute);
    void setHighlightRects(const std::vector<cg::Rect>& rects);
    cg::Rect headerRectOfRow(std::size_t row) const;

    // State, as the document's interface file declares it.
    double lastCurrentTime_ = 0;
    std::weak_ptr<ZVGroupAnimSliderCell> groupAnimSlider_;
    std::weak_ptr<ZVAnimSliderCell> anySliderCell_;
    bool firstTIme_ = false;
    bool disableEditTempPathGroups_ = false;
    bool disableTableViewAnimation_ = false;
    bool updateBecauseAnimationChanged_ = false;
    bool eventFromContextMenuInPathView_ = false;
    std::int32_t timelineVisibleType_ = 0;
    std::weak_ptr<ZVPathGroup> focusedPathGroup_;
    std::optional<LayerList> focusedPathGroups_;
    LayerList prevFocusedPathGroups_;
    QString modeInfoString_;
    std::weak_ptr<KMPathView> pathView_;
    std::weak_ptr<ZVAnimationListController> animationController_;
    QPointer<QWidget> view_;
    QPointer<ZVSliderTableView> tableView_;
    QPointer<ZVSliderTableView> keypathTableView_;
    QPointer<QToolButton> addKeypathPopupButton_;
    QPointer<QSlider> zoomSlider_;
    bool showingTableZoom_ = false; // the slider is being set to the table's zoom, not moved by the user
    QPointer<QLabel> modeLabel_;
    QPointer<QWidget> outlineView_;
    QPointer<QWidget> selectedKeytimeSegmentedCtrl_;
    std::weak_ptr<ZVPathGroup> selectedPathContainer_;
    WeakPointerArray<ZVPathGroup> selectedPathContainers_;
    QPointer<ui::Popover> timelineInspectorPopover_;
    double sliderReferenceScaleValue_ = 0.6;
    double secondTimePerCentimeter_ = 0.3;
    RowList tableRowObjects_;
    RowList tempPathGroupRows_;
    std::shared_ptr<ZVMultiKeyframeAttribute> multiKeyframeAttrSelection_;
    std::map<QString, QString> shortcutList_;
    bool shortcutListLoaded_ = false;
    std::vector<std::weak_ptr<ZVAnimatorTableRow>> selectedTimelinesPtrs_;
    std::shared_ptr<ca::ShapeLayer> focusedHighlightLayer_;
    std::vector<cg::Rect> highlightRects_;
    std::uint64_t highlightGeneration_ = 0;
    MenuPresenter menuPresenter_;

    std::vector<ns::NotificationCenter::Token> tokens_;
    std::vector<std::shared_ptr<ns::Object::Observation>> observations_;
    std::shared_ptr<ns::Object::Observation> canvasSelectionObservation_;
};

// Gives the document windows their timeline panel (call once at start-up).
void registerTimelinePanel();
