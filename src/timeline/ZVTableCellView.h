#pragma once
// ZVTableCellView: one cell of a slider table row. Cells are light objects, not widgets: the
// table makes them only for the rows on screen (through its data source), reuses them as rows
// scroll away, draws each one in its frame and hands it the presses that land in it. Each cell
// has a layer inside the table's content layer, at its frame, for transient marks drawn above
// the painting.
#include "platform/cg/Geometry.h"
#include "platform/ns/Object.h"
#include "platform/ui/Event.h"

#include <QPointer>

#include <memory>

class QPainter;
class ZVSliderTableView;
namespace ca {
class Layer;
}

class ZVTableCellView : public ns::Object {
    NS_DECLARE_CLASS(ZVTableCellView)
public:
    ZVTableCellView();
    ~ZVTableCellView() override;

    const QString& identifier() const { return identifier_; }
    void setIdentifier(const QString& identifier) { identifier_ = identifier; }
    // The cell's rectangle in its table (y down).
    cg::Rect frame() const { return frame_; }
    void setFrame(const cg::Rect& frame);
    cg::Rect bounds() const { return {0, 0, frame_.size.width, frame_.size.height}; }
    const std::shared_ptr<ca::Layer>& layer() const { return layer_; }
    // The table that shows the cell (null once it is gone).
    ZVSliderTableView* tableView() const;
    void setTableView(ZVSliderTableView* table);
    // The row the cell shows now.
    std::size_t row() const { return row_; }
    void setRow(std::size_t row) { row_ = row; }
    // Whether the cell is shown by a table.
    bool isInWindow() const;

    // A point of the table in the cell's coordinates.
    cg::Point convertPointFromTable(cg::Point p) const { return {p.x - frame_.origin.x, p.y - frame_.origin.y}; }
    cg::Rect convertRectFromTable(const cg::Rect& r) const {
        return {convertPointFromTable(r.origin), r.size};
    }
    // The location of an event of the table in the cell's coordinates.
    cg::Point locationOfEvent(const ui::Event& event) const;

    // Drawing in the cell's coordinates; `dirty` is the part to draw.
    virtual void drawRect(QPainter& painter, const cg::Rect& dirty);
    void setNeedsDisplay();
    // Redraws asked for since the cell was made (tests read it).
    int displayRequests() const { return displayRequests_; }
    // A press in the cell; answers whether the cell took it (otherwise the table handles it).
    virtual bool mouseDown(const ui::Event& event);
    virtual bool rightMouseDown(const ui::Event& event);
    // The header cell of a row shows the row's highlight.
    virtual void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    // The help text shown while the mouse rests over the cell (none when empty).
    virtual QString toolTip() const { return {}; }
    // Mouse tracking over the cell, for the kinds of cell that track (tracksMouse): the table
    // sends entered and exited as the pointer crosses the cell's edges — and once when the cell
    // comes on screen, by where the pointer is then — and moved while it is inside.
    virtual bool tracksMouse() const { return false; }
    virtual void mouseEntered() { mouseInside_ = true; }
    virtual void mouseExited() { mouseInside_ = false; }
    virtual void mouseMoved() {}
    bool isMouseInside() const { return mouseInside_; }
    // Before the cell shows another row.
    virtual void prepareForReuse() {}
    // After a zoom: drawn again, with whatever marks follow the time axis.
    virtual void updateDisplay() { setNeedsDisplay(); }

private:
    QString identifier_;
    cg::Rect frame_;
    std::shared_ptr<ca::Layer> layer_;
    QPointer<ZVSliderTableView> table_;
    std::size_t row_ = 0;
    bool highlighted_ = false;
    bool mouseInside_ = false;
    int displayRequests_ = 0;
};
