/*
 * Gives a table cell its basic behaviour as a plain object rather than a widget. The frame, in
 * table coordinates, places the layer, turns event points into cell points and marks the area to
 * redraw. The link to the table is weak and checked before use. The press handlers here answer
 * false, which leaves the press to the table.
 */
#include "timeline/ZVTableCellView.h"

#include "platform/ca/Layer.h"
#include "platform/ca/Transaction.h"
#include "timeline/ZVSliderTableView.h"

#include <QPainter>

NS_DEFINE_CLASS(ZVTableCellView, ns::Object) {}

// With the anchor at the corner, the layer's position is its top left, so setFrame can pass the
// frame's origin straight on.
ZVTableCellView::ZVTableCellView() : layer_(ca::Layer::layer()) { layer_->setAnchorPoint({0, 0}); }

ZVTableCellView::~ZVTableCellView() {
    // The parent layer holds its own reference and would otherwise go on showing this one.
    if (layer_->superlayer())
        layer_->removeFromSuperlayer();
}

void ZVTableCellView::setFrame(const cg::Rect& frame) {
    if (cg::rectEqualToRect(frame, frame_))
        return;
    frame_ = frame;
    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    layer_->setBounds({0, 0, frame.size.width, frame.size.height});
    layer_->setPosition(frame.origin);
    ca::Transaction::commit();
}

bool ZVTableCellView::isInWindow() const { return table_ != nullptr; }

cg::Point ZVTableCellView::locationOfEvent(const ui::Event& event) const {
    if (!table_)
        return event.locationInWindow;
    return convertPointFromTable(table_->locationOfEvent(event));
}

ZVSliderTableView* ZVTableCellView::tableView() const { return table_.data(); }

void ZVTableCellView::setTableView(ZVSliderTableView* table) { table_ = table; }

void ZVTableCellView::drawRect(QPainter&, const cg::Rect&) {}

void ZVTableCellView::setNeedsDisplay() {
    // Counted even when no table shows the cell.
    ++displayRequests_;
    if (table_)
        table_->setNeedsDisplayInRect(frame_);
}

bool ZVTableCellView::mouseDown(const ui::Event&) { return false; }

bool ZVTableCellView::rightMouseDown(const ui::Event&) { return false; }

void ZVTableCellView::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}
