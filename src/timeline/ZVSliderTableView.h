#pragma once
// ZVSliderTableView: one of the timeline panel's two tables, the names table ("keypath") and
// the timeline table ("timeline"), which show one row list side by side and scroll together
// vertically.
//
// A table is a virtualised row view: it asks its data source for the row count and heights,
// makes cells (through the data source, reusing those that scrolled away) only for the rows on
// screen, draws them, and hands presses to the cell under them. `cellsAtColumnIndex(0)`
// answers the cells made, in row order, and never makes one.
//
// The timeline table also owns the time axis (x = t / secondPerPoint + 8), the zoom (seconds
// per centimetre, with the ruler's major interval from a fixed list, bounded so that the ruler
// always has a step), the current time with its playhead — a red line over the rows and a
// handle in the ruler, layers of the scroll view that the playback moves by their own
// animations "anim" and "tanim" — the rubber-band selection of rows, the snap times of the
// scrub and the timeline markers of the document. Operations about the playhead, the rubber
// band or the cells do nothing in the names table.
//
// The observable face of the table — "currentTime", "secondPerPoint", "playingAnimation",
// "animationSpeed" — is `state()`, an ns::Object that the panel binds to the animation list
// controller and the canvas; setting it through key-value coding runs the table's setters.
//
// Presses: a press reads the rest of its drag from the table's event source (a nested event
// loop on the viewport in the application, a script in tests); the table is a PMDragLoopView
// so the canvas's snapping loops run on it. Event locations are the viewport's points, y up;
// locationOfEvent converts to table coordinates (y down, scrolled).
#include "canvas/PMSnapDragLoops.h"
#include "canvas/ZVAnimatorPanelInterface.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/Object.h"
#include "platform/ui/Event.h"
#include "timeline/ZVScrollView.h"

#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace ca {
class Layer;
class ShapeLayer;
} // namespace ca
namespace ns {
class UndoManager;
}
class ZVAnimationListController;
class ZVSliderTableHeaderView;
class ZVSliderTableView;
class ZVTableCellView;
class ZVTimelineMarker;
class ZVTimelineMarkerArray;

// The panel's side of a table (both calls optional).
class ZVSliderTableViewDelegate {
public:
    virtual ~ZVSliderTableViewDelegate() = default;
    virtual void handleRightMouseDownOfTableView(ZVSliderTableView& table, const ui::Event& event) {
        (void)table;
        (void)event;
    }
    // The end of a press that reached the timeline table, with the cell under the release.
    virtual bool tableViewHandleMouseUpAtCell(ZVSliderTableView& table, ZVTableCellView* cell) {
        (void)table;
        (void)cell;
        return false;
    }
};

// Receives the key presses of the tables while the timeline has the keyboard focus.
class ZVSliderTableViewController {
public:
    virtual ~ZVSliderTableViewController() = default;
    virtual void keyDown(const ui::Event& event) = 0;
    // Whether a key, once handled, goes on to the views around the table (the window's).
    virtual bool passesKeyOn(const ui::Event&) const { return false; }
};

// The rows of a table.
class ZVSliderTableDataSource {
public:
    virtual ~ZVSliderTableDataSource() = default;
    virtual std::size_t numberOfRowsInTableView(ZVSliderTableView& table) = 0;
    virtual double heightOfRow(ZVSliderTableView& table, std::size_t row) = 0;
    // The cell of a row: `table.makeViewWithIdentifier` gives one to reuse when there is one.
    virtual std::shared_ptr<ZVTableCellView> viewForTableColumn(ZVSliderTableView& table, const QString& column,
                                                                std::size_t row) = 0;
};

// The observable values of a table.
class ZVSliderTableViewState : public ns::Object {
    NS_DECLARE_CLASS(ZVSliderTableViewState)
public:
    ZVSliderTableViewState() = default;
    ZVSliderTableView* table() const { return table_.data(); }

    double currentTime() const { return currentTime_; }
    void setCurrentTime(double t);
    double secondPerPoint() const { return secondPerPoint_; }
    void setSecondPerPoint(double v);
    bool playingAnimation() const { return playingAnimation_; }
    void setPlayingAnimation(bool v);
    double animationSpeed() const { return animationSpeed_; }
    void setAnimationSpeed(double v);
    // The zoom as a fraction (announced with every change of the zoom).
    double timeScale() const;
    void setTimeScale(double s);

private:
    friend class ZVSliderTableView;
    QPointer<ZVSliderTableView> table_;
    double currentTime_ = 0;
    double secondPerPoint_ = 0.3 / 37.8;
    bool playingAnimation_ = false;
    double animationSpeed_ = 1;
};

class ZVSliderTableView : public ZVScrollView, public PMDragLoopView, public ZVSliderTableViewInterface {
    Q_OBJECT
public:
    static inline const QString kKeypathIdentifier = QStringLiteral("keypath");
    static inline const QString kTimelineIdentifier = QStringLiteral("timeline");
    static constexpr double kDefaultTimelineColumnWidth = 70000;
    // How inserted and removed rows move in (the values of the platform's options).
    enum RowAnimation : int { RowAnimationNone = 0, RowAnimationSlideUp = 16, RowAnimationSlideDown = 32 };

    // A table as the panel's interface file makes it (zoom reference 0.6, 0.3 s/cm), awake: its
    // ruler made, the playhead placed. "keypath" gets the column "first", any other identifier
    // the column "timeline".
    explicit ZVSliderTableView(const QString& identifier, QWidget* parent = nullptr);
    ~ZVSliderTableView() override;

    const QString& identifier() const { return identifier_; }
    bool isKeypathTable() const { return identifier_ == kKeypathIdentifier; }
    const std::shared_ptr<ZVSliderTableViewState>& state() const { return state_; }
    ZVSliderTableHeaderView* headerView() const { return header_; }

    // ---- Column ----
    const QString& columnIdentifier() const { return columnIdentifier_; }
    const QString& columnTitle() const { return columnTitle_; }
    void setColumnTitle(const QString& title);
    double columnWidth() const;
    void setColumnWidth(double width);
    // The width of the column "first" (the names table's), 0 in the timeline table.
    double firstColumnWidth() const;

    // ---- Links ----
    ZVSliderTableView* keypathView() const { return keypathView_.data(); }
    void setKeypathView(ZVSliderTableView* table);
    ZVSliderTableView* timelineView() const { return timelineView_.data(); }
    void setTimelineView(ZVSliderTableView* table);
    std::shared_ptr<ZVSliderTableViewDelegate> sliderDelegate() const { return sliderDelegate_.lock(); }
    void setSliderDelegate(const std::shared_ptr<ZVSliderTableViewDelegate>& d) { sliderDelegate_ = d; }
    void setViewController(const std::shared_ptr<ZVSliderTableViewController>& c) { viewController_ = c; }
    void setDataSource(const std::shared_ptr<ZVSliderTableDataSource>& d) { dataSource_ = d; }
    // The undo manager marker edits register with (the document's).
    void setUndoManager(const std::shared_ptr<ns::UndoManager>& u) { undoManager_ = u; }
    std::shared_ptr<ns::UndoManager> undoManager() const { return undoManager_.lock(); }
    // The animation list controller; without one, the main canvas's (PMGlobalHelper).
    void setAnimationController(const std::shared_ptr<ZVAnimationListController>& c) { animationController_ = c; }
    std::shared_ptr<ZVAnimationListController> animationController() const;

    // ---- Rows and cells ----
    void reloadData();
    // Rows the data source gained (removed) at these indexes, ascending: the other rows keep
    // their cells and move. `animation` is one of RowAnimation; the rows below slide over
    // 0.1 s unless it is RowAnimationNone.
    void insertRowsAtIndexes(const std::vector<std::size_t>& indexes, int animation);
    void removeRowsAtIndexes(const std::vector<std::size_t>& indexes, int animation);
    // Inserts and removals between these two are one change (nesting counts): the rows are
    // measured and laid out once, at the outermost end.
    void beginUpdates() { ++updatesDepth_; }
    void endUpdates();
    // The animation option of the last insert or removal (tests).
    int lastRowAnimation() const { return lastRowAnimation_; }
    void scrollRowToVisible(std::size_t row);
    std::size_t numberOfRows() const { return rowTops_.empty() ? 0 : rowTops_.size() - 1; }
    cg::Rect rectOfRow(std::size_t row) const;
    std::optional<std::size_t> rowAtPoint(cg::Point p) const;
    // A cell that scrolled away, to be shown again; null when none has this identifier.
    std::shared_ptr<ZVTableCellView> makeViewWithIdentifier(const QString& identifier);
    // The cells made, in row order (only column 0 exists).
    std::vector<std::shared_ptr<ZVTableCellView>> cellsAtColumnIndex(int column) const;
    // The cell of a row when it is made.
    std::shared_ptr<ZVTableCellView> viewAtRow(std::size_t row) const;
    // Cell objects made since the table was created.
    std::size_t cellsMadeCount() const { return cellsMade_; }
    // The names table's row selection.
    const std::set<std::size_t>& selectedRowIndexes() const { return selectedRows_; }
    void selectRowIndexes(const std::set<std::size_t>& rows, bool extend);

    // ---- Scrolling (table coordinates, y down) ----
    cg::Rect visibleRect() const;
    void scrollRectToVisible(const cg::Rect& r);
    void scrollToPoint(cg::Point origin);
    // During a drag: scrolls so that the event's location comes into view.
    void autoscroll(const ui::Event& event);
    void setNeedsDisplayInRect(const cg::Rect& r);

    // ---- Time axis and zoom ----
    double xLocationForTime(double t) const;
    double timeForLocation(cg::Point p) const;
    double tableViewMaxTime() const;
    double majorIntervalDistance() const;
    double minorIntervalDistance() const { return majorIntervalDistance() * 0.1; }
    double majorIntervalSecond() const override { return majorIntervalSecond_; }
    double secondPerPoint() const { return state_->secondPerPoint_; }
    void setSecondPerPoint(double v);
    double secondTimePerCentimeter() const override { return secondTimePerCentimeter_; }
    void setSecondTimePerCentimeter(double v);
    double sliderReferenceScaleValue() const override { return sliderReferenceScaleValue_; }
    QWidget* widget() const override { return const_cast<ZVSliderTableView*>(this); }
    void setSliderReferenceScaleValue(double v);
    double timeScale() const;
    void setTimeScale(double s);
    double timeScaleForMouse() const { return timeScale(); }
    void setTimeScaleForMouse(double s);
    void disableMouseDownMode() { inMouseDownMode_ = false; }
    bool inMouseDownMode() const { return inMouseDownMode_; }
    void updateDisplay();

    // ---- Playhead ----
    double currentTime() const { return state_->currentTime_; }
    void setCurrentTime(double t);
    double setTimeIndicatorAtPoint(cg::Point p);
    bool playingAnimation() const { return state_->playingAnimation_; }
    void setPlayingAnimation(bool playing);
    double animationSpeed() const { return state_->animationSpeed_; }
    void setAnimationSpeed(double speed);
    void setReplayAnimation(bool replay);
    void setAtPos();
    // The playhead line (null in the names table), made on first use.
    std::shared_ptr<ca::Layer> timeIndicatorLayer();
    // The rubber band, made on first use.
    std::shared_ptr<ca::ShapeLayer> highlightLayer();
    // The table's own layer (table coordinates): cells' layers and the rubber band.
    const std::shared_ptr<ca::Layer>& contentLayer() const { return contentLayer_; }
    // The layer the ruler's own layers live in (table x, ruler y).
    const std::shared_ptr<ca::Layer>& rulerLayer() const { return rulerLayer_; }
    void startEventFromMouse();
    void endEventFromMouse();
    bool eventFromMouse() const { return eventFromMouse_; }

    // ---- Snap times of the scrub ----
    const std::vector<double>& snapKeytimeValues() const { return snapKeytimeValues_; }
    void setSnapKeytimeValues(const std::vector<double>& times);
    // The x positions of the snap times at the zoom shown now.
    std::vector<double> snapXLocations() const;

    // ---- Markers (points in the ruler: table x, y from the ruler's top) ----
    std::shared_ptr<ZVTimelineMarkerArray> markerArray() const { return markerArray_.lock(); }
    void setMarkerArray(const std::shared_ptr<ZVTimelineMarkerArray>& markers) override;
    std::shared_ptr<ZVTimelineMarker> markerAtPoint(cg::Point rulerPoint) const;
    bool haveMarkerAtPoint(cg::Point rulerPoint) const { return markerAtPoint(rulerPoint) != nullptr; }
    bool addMarkerAtPoint(cg::Point rulerPoint);
    void deleteMarkerAtPoint(cg::Point rulerPoint);
    // A press in the ruler on a marker drags it to the release; answers whether one was hit.
    bool handleIfHaveMarkerWithEvent(const ui::Event& press);

    // ---- Focus ----
    void makeAsFirstResponder();
    void setAsFirstResponder();
    // Ctrl+Tab and Ctrl+Shift+Tab: the keyboard focus goes back to the canvas and on to the
    // next (previous) control, since Tab itself steps keytimes here.
    void leaveKeyboardFocus(bool forward);

    // ---- Events (locations in the viewport's points, y up) ----
    void mouseDown(const ui::Event& event);
    void rightMouseDown(const ui::Event& event);
    void keyDown(const ui::Event& event);
    // An event at a point of the table, as the viewport would deliver it now.
    ui::Event eventAtPoint(ui::EventType type, cg::Point tablePoint, std::uint64_t modifiers = 0,
                           int clickCount = 1) const;
    // Where a press reads the rest of its drag (the viewport's nested loop unless replaced).
    void setEventSource(std::shared_ptr<ui::EventSource> source) { eventSource_ = std::move(source); }
    const std::shared_ptr<ui::EventSource>& eventSource() const { return eventSource_; }

    // PMDragLoopView
    ui::Event nextDragOrUp() override;
    cg::Point locationOfEvent(const ui::Event& event) const override;
    double boundsHeight() const override;

    // The last rubber band (tests).
    cg::Rect lastRubberBand() const { return lastBand_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void updateLayerViews() override;

private:
    friend class ZVSliderTableViewState;
    void storeCurrentTime(double t);
    void layoutCells();
    // The pointer is at `p` of the viewport (outside it when null): tracking cells hear of it.
    void trackMouse(std::optional<QPoint> p);
    void updateScrollRanges();
    void updateLayerScroll();
    void paintRows(QPainter& painter, const QRect& dirty);
    void rubberBandFromPress(const ui::Event& press);
    void namesTablePress(const ui::Event& press);
    void addIndicatorLine();
    void partnerScrolled(int value);
    // Row tops from the data source's heights; answers the row count.
    std::size_t recomputeRowTops();
    void rowsChanged(const std::vector<std::size_t>& indexes, bool inserted, int animation);
    // The rows measured again after inserts or removals, their cells placed.
    void rowsSettled();
    void registerMarkerUndo(const std::vector<std::shared_ptr<ZVTimelineMarker>>& before);

    QString identifier_;
    QString columnIdentifier_;
    QString columnTitle_;
    double columnWidth_ = 0;
    std::shared_ptr<ZVSliderTableViewState> state_;
    ZVSliderTableHeaderView* header_ = nullptr;

    QPointer<ZVSliderTableView> keypathView_;
    QPointer<ZVSliderTableView> timelineView_;
    std::weak_ptr<ZVSliderTableViewDelegate> sliderDelegate_;
    std::weak_ptr<ZVSliderTableViewController> viewController_;
    std::weak_ptr<ZVSliderTableDataSource> dataSource_;
    std::weak_ptr<ns::UndoManager> undoManager_;
    std::weak_ptr<ZVAnimationListController> animationController_;
    std::weak_ptr<ZVTimelineMarkerArray> markerArray_;
    std::shared_ptr<ui::EventSource> eventSource_;
    std::vector<ns::NotificationCenter::Token> markerTokens_;

    // Row tops, one more than rows: rowTops_[i] is the top of row i, the last the total height.
    std::vector<double> rowTops_;
    std::map<std::size_t, std::shared_ptr<ZVTableCellView>> loaded_;
    // The tracking cell the pointer is over.
    std::weak_ptr<ZVTableCellView> hovered_;
    std::multimap<QString, std::shared_ptr<ZVTableCellView>> reusable_;
    std::size_t cellsMade_ = 0;
    int updatesDepth_ = 0;
    bool rowsUnsettled_ = false;
    int lastRowAnimation_ = RowAnimationNone;
    std::set<std::size_t> selectedRows_;

    double secondTimePerCentimeter_ = 0.3;
    double sliderReferenceScaleValue_ = 0.6;
    double timeScaleValue_ = 0;
    double majorIntervalSecond_ = 1;
    bool inMouseDownMode_ = false;
    double oriVisibleTime_ = 0;
    bool eventFromMouse_ = false;
    std::vector<double> snapKeytimeValues_;
    bool snapKeytimesSet_ = false;

    std::shared_ptr<ca::Layer> contentClip_;
    std::shared_ptr<ca::Layer> contentLayer_;
    std::shared_ptr<ca::Layer> playheadLayer_;
    std::shared_ptr<ca::Layer> rulerLayer_;
    std::shared_ptr<ca::Layer> timeIndicatorLayer_;
    std::shared_ptr<ca::ShapeLayer> highlightLayer_;
    cg::Rect lastBand_ = cg::kRectNull;
    bool syncingScroll_ = false;
};
