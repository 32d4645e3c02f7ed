#pragma once
// The ruler over a slider table, 22 points high, and the drawing of its column header.
//
// Over the timeline table it shows the time axis (minor ticks every tenth of the major
// interval, labelled major ticks — only those inside the visible range are made), the
// document's timeline markers, and the playhead handle (a layer); a press scrubs the current
// time, snapping to the snap times within 10 points unless Command is held; a press on a marker
// drags it; a right click offers "Add Marker" or "Delete Marker" in the "Header Menu". Marker
// edits are undoable. Over the names table it only draws the column's title.
//
// Coordinates: x as in the table (the ruler scrolls sideways with it), y down from the ruler's
// top. Events carry the widget's points, y up, like the table's.
#include "canvas/PMSnapDragLoops.h"
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/NumberFormatter.h"

#include <QFont>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QMenu;
class ZVSliderTableView;
namespace ca {
class Layer;
}
namespace ui {
class EventSource;
}

// The column header's drawing.
class ZVSliderTableHeaderCell {
public:
    explicit ZVSliderTableHeaderCell(const QString& title = {}) : title_(title) {}
    const QString& title() const { return title_; }
    void setTitle(const QString& t) { title_ = t; }

    const ns::NumberFormatter& numberFormatter();
    void setNumberFormatter(const ns::NumberFormatter& f) { numberFormatter_ = f; }
    // "HelveticaNeue-Medium" at 11 points, else the system font at 10.
    const QFont& headerFont();
    void setHeaderFont(const QFont& f) { headerFont_ = f; }
    cg::Color headerFillColor();
    void setHeaderFillColor(const cg::Color& c) { headerFillColor_ = c; }
    cg::Color headerTextColor();
    void setHeaderTextColor(const cg::Color& c) { headerTextColor_ = c; }
    cg::Color intervalColor();
    void setIntervalColor(const cg::Color& c) { intervalColor_ = c; }

    // Draws the header in `frame` (ruler coordinates) for the ruler's table.
    void drawWithFrame(QPainter& painter, const cg::Rect& frame, ZVSliderTableView& table);

private:
    QString title_;
    std::optional<ns::NumberFormatter> numberFormatter_;
    std::optional<QFont> headerFont_;
    std::optional<QFont> titleFont_;
    std::optional<cg::Color> headerFillColor_, headerTextColor_, intervalColor_;
};

class ZVSliderTableHeaderView : public QWidget, public PMDragLoopView {
    Q_OBJECT
public:
    ZVSliderTableHeaderView(ZVSliderTableView* owner, QWidget* parent);
    ~ZVSliderTableHeaderView() override;

    ZVSliderTableView* ownerTableView() const { return owner_.data(); }
    void setOwnerTableView(ZVSliderTableView* owner) { owner_ = owner; }
    ZVSliderTableHeaderCell& headerCell() { return cell_; }

    // The playhead handle: null over the names table; made on first use.
    std::shared_ptr<ca::Layer> indicatorHandleLayer();
    // Moves the handle to the x of `p` (its y is kept).
    void setIndicatorHandleAtPoint(cg::Point p);

    void mouseDown(const ui::Event& event);
    void rightMouseDown(const ui::Event& event);
    // The actions of the header menu, at the clicked position.
    void addMarker();
    void deleteMarker();
    void setNeedsDisplay() { update(); }
    cg::Point clickedPosition() const { return clickedPosition_; }
    // The last header menu shown (tests trigger its item).
    QMenu* lastMenu() const { return menu_.data(); }

    // A point of the ruler (table x, y down) as an event of this widget now.
    ui::Event eventAtPoint(ui::EventType type, cg::Point rulerPoint, std::uint64_t modifiers = 0) const;
    void setEventSource(std::shared_ptr<ui::EventSource> source) { eventSource_ = std::move(source); }

    // PMDragLoopView: locations in ruler coordinates.
    ui::Event nextDragOrUp() override;
    cg::Point locationOfEvent(const ui::Event& event) const override;
    double boundsHeight() const override { return 22; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void scrub(const ui::Event& press);
    double scrollX() const;

    QPointer<ZVSliderTableView> owner_;
    ZVSliderTableHeaderCell cell_;
    std::shared_ptr<ca::Layer> handle_;
    cg::Point clickedPosition_;
    QPointer<QMenu> menu_;
    std::shared_ptr<ui::EventSource> eventSource_;
};
