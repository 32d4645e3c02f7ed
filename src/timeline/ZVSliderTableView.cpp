// The table's rows, cells, scrolling and painting.
#include "timeline/ZVSliderTableView.h"

#include "animation/ZVAnimationListController.h"
#include "foundation/PMGlobalHelper.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/Transaction.h"
#include "platform/ui/WidgetEventSource.h"
#include "timeline/ZVSliderTableHeaderView.h"
#include "timeline/ZVTableCellView.h"
#include "timeline/ZVTimelineGeometry.h"

#include <QCursor>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QHelpEvent>

#include <algorithm>
#include <cmath>

// The registered name differs from the C++ type. ZVScrollView::mainResponderChanged compares the
// sender's class with this very name before showing the focus border, so the two strings must stay
// equal.
NS_DEFINE_CLASS_NAMED(ZVSliderTableViewState, ns::Object, "ZVSliderTableView") {
    using S = ZVSliderTableViewState;
    cls.property("currentTime", &S::currentTime, &S::setCurrentTime).manual();
    cls.property("secondPerPoint", &S::secondPerPoint, &S::setSecondPerPoint).manual();
    cls.property("playingAnimation", &S::playingAnimation, &S::setPlayingAnimation).manual();
    cls.property("animationSpeed", &S::animationSpeed, &S::setAnimationSpeed).manual();
    cls.property("timeScale", &S::timeScale, &S::setTimeScale).manual();
}

// The table clears `table_` when it is destroyed, so a state object held for longer reads 0 here,
// and the setters below do nothing.
double ZVSliderTableViewState::timeScale() const { return table_ ? table_->timeScale() : 0; }

void ZVSliderTableViewState::setTimeScale(double s) {
    if (table_)
        table_->setTimeScale(s);
}

void ZVSliderTableViewState::setCurrentTime(double t) {
    if (table_)
        table_->setCurrentTime(t);
}

void ZVSliderTableViewState::setSecondPerPoint(double v) {
    if (table_)
        table_->setSecondPerPoint(v);
}

void ZVSliderTableViewState::setPlayingAnimation(bool v) {
    if (table_)
        table_->setPlayingAnimation(v);
}

void ZVSliderTableViewState::setAnimationSpeed(double v) {
    if (table_)
        table_->setAnimationSpeed(v);
}

ZVSliderTableView::ZVSliderTableView(const QString& identifier, QWidget* parent)
    : ZVScrollView(parent), identifier_(identifier), state_(std::make_shared<ZVSliderTableViewState>()) {
    state_->table_ = this;
    columnIdentifier_ = isKeypathTable() ? QStringLiteral("first") : kTimelineIdentifier;
    // The names table stores 0 because columnWidth() takes its width from the viewport instead.
    columnWidth_ = isKeypathTable() ? 0 : kDefaultTimelineColumnWidth;
    setFocusPolicy(Qt::ClickFocus);
    // Focus asked of the viewport goes to the table.
    viewport()->setFocusProxy(this);
    // Cells track the pointer while no button is down too.
    viewport()->setMouseTracking(true);
    // Allowed because paintRows begins by filling the whole dirty rectangle.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The margin frees the top band for the ruler, which is a child of the table and not of the
    // viewport; resizeEvent puts it there.
    setViewportMargins(0, int(kHeaderHeight), 0, 0);
    setHorizontalScrollBarPolicy(isKeypathTable() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(isKeypathTable() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    eventSource_ = std::make_shared<ui::WidgetEventSource>(viewport());

    // The layers over the painting: the rows' layers scroll with the rows and are clipped to
    // them; the playhead line scrolls sideways only; the ruler's layers scroll sideways above.
    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    contentClip_ = ca::Layer::layer();
    contentClip_->setAnchorPoint({0, 0});
    contentClip_->setMasksToBounds(true);
    contentLayer_ = ca::Layer::layer();
    contentLayer_->setAnchorPoint({0, 0});
    contentClip_->addSublayer(contentLayer_);
    playheadLayer_ = ca::Layer::layer();
    playheadLayer_->setAnchorPoint({0, 0});
    playheadLayer_->setZPosition(1000);
    rulerLayer_ = ca::Layer::layer();
    rulerLayer_->setAnchorPoint({0, 0});
    rulerLayer_->setZPosition(1100);
    layer()->addSublayer(contentClip_);
    layer()->addSublayer(playheadLayer_);
    layer()->addSublayer(rulerLayer_);
    ca::Transaction::commit();

    header_ = new ZVSliderTableHeaderView(this, this);
    header_->headerCell().setTitle(isKeypathTable() ? QString() : QString());
    // Only the vertical bar is tied to the partner table; sideways each scrolls on its own.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &ZVSliderTableView::partnerScrolled);

    // Awake: the zoom as the interface file gives it, the playhead placed.
    setSecondTimePerCentimeter(0.3);
    setCurrentTime(currentTime());
    updateScrollRanges();
    updateLayerScroll();
}

ZVSliderTableView::~ZVSliderTableView() {
    // The state and the cells are shared objects that others may still hold, so their pointers
    // back to the table are cleared.
    state_->table_ = nullptr;
    for (auto& [row, cell] : loaded_)
        cell->setTableView(nullptr);
    for (auto& [id, cell] : reusable_)
        cell->setTableView(nullptr);
}

// A controller set on this table wins as long as it is alive; the table does not keep it so.
// Otherwise the application's controller is used, and the result is null if that is absent or of
// another type.
std::shared_ptr<ZVAnimationListController> ZVSliderTableView::animationController() const {
    if (auto controller = animationController_.lock())
        return controller;
    return std::dynamic_pointer_cast<ZVAnimationListController>(PMGlobalHelper::sharedInstance().animationController());
}

// ================= Column =================

void ZVSliderTableView::setColumnTitle(const QString& title) {
    columnTitle_ = title;
    header_->headerCell().setTitle(title);
    header_->update();
}

double ZVSliderTableView::columnWidth() const {
    if (isKeypathTable())
        return std::max(0.0, double(viewport()->width()));
    return columnWidth_;
}

void ZVSliderTableView::setColumnWidth(double width) {
    // An unusable width leaves the old one in place.
    if (!std::isfinite(width) || width < 0)
        return;
    columnWidth_ = width;
    // The ranges come first: a narrower column can pull the scroll position back, and layoutCells
    // works from that position.
    updateScrollRanges();
    layoutCells();
    viewport()->update();
    header_->update();
}

double ZVSliderTableView::firstColumnWidth() const { return isKeypathTable() ? columnWidth() : 0; }

// ================= Links =================

void ZVSliderTableView::setKeypathView(ZVSliderTableView* table) { keypathView_ = table; }

void ZVSliderTableView::setTimelineView(ZVSliderTableView* table) { timelineView_ = table; }

// Keeps the names table and the timeline table at the same vertical offset. It does nothing
// without a partner or when the partner already stands at `value`.
void ZVSliderTableView::partnerScrolled(int value) {
    if (syncingScroll_)
        return;
    ZVSliderTableView* partner = isKeypathTable() ? timelineView() : keypathView();
    if (!partner || partner == this || partner->verticalScrollBar()->value() == value)
        return;
    // The flag goes on the partner, whose bar emits valueChanged in turn and would otherwise call
    // back here.
    partner->syncingScroll_ = true;
    // setValue limits itself to the range, and the partner's range can be shorter. With 500 points
    // of rows, viewports of 400 and 385 give maxima of 100 and 115; scrolling the second to 115
    // raises the first's maximum so that the rows stay level.
    partner->verticalScrollBar()->setMaximum(std::max(partner->verticalScrollBar()->maximum(), value));
    partner->verticalScrollBar()->setValue(value);
    partner->syncingScroll_ = false;
}

// ================= Rows and cells =================

std::size_t ZVSliderTableView::recomputeRowTops() {
    rowTops_.clear();
    std::shared_ptr<ZVSliderTableDataSource> source = dataSource_.lock();
    const std::size_t rows = source ? source->numberOfRowsInTableView(*this) : 0;
    rowTops_.reserve(rows + 1);
    double y = 0;
    rowTops_.push_back(0);
    for (std::size_t i = 0; i < rows; ++i) {
        double h = source->heightOfRow(*this, i);
        // A height of at least 1 keeps the tops strictly rising, which the binary search in
        // rowAtPoint needs.
        if (!std::isfinite(h) || h < 1)
            h = 1;
        y += h;
        rowTops_.push_back(y);
    }
    return rows;
}

// Sends the loaded cells to the reuse pool and lets layoutCells ask the data source for the
// visible rows again. The row tops are computed first, because the scroll ranges and the layout
// depend on them.
void ZVSliderTableView::reloadData() {
    const std::size_t rows = recomputeRowTops();
    // Every cell shows its row again, from the data source.
    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    for (auto& [row, cell] : loaded_) {
        cell->layer()->removeFromSuperlayer();
        cell->prepareForReuse();
        reusable_.emplace(cell->identifier(), cell);
    }
    loaded_.clear();
    ca::Transaction::commit();
    // Selected indexes from the new row count upwards no longer name a row.
    selectedRows_.erase(selectedRows_.lower_bound(rows), selectedRows_.end());
    updateScrollRanges();
    layoutCells();
    viewport()->update();
}

void ZVSliderTableView::insertRowsAtIndexes(const std::vector<std::size_t>& indexes, int animation) {
    rowsChanged(indexes, true, animation);
}

void ZVSliderTableView::removeRowsAtIndexes(const std::vector<std::size_t>& indexes, int animation) {
    rowsChanged(indexes, false, animation);
}

// Moves the loaded cells to their new row numbers at once, and leaves the rest to rowsSettled.
// Inside a group of updates that second step waits for the outermost endUpdates.
void ZVSliderTableView::rowsChanged(const std::vector<std::size_t>& indexes, bool inserted, int animation) {
    lastRowAnimation_ = animation;
    std::vector<std::size_t> sorted = indexes;
    // The searches below need sorted indexes, and a duplicate would shift rows twice.
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // The cells of the rows that stay move with their rows; those of removed rows go to reuse.
    std::map<std::size_t, std::shared_ptr<ZVTableCellView>> moved;
    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    for (auto& [row, cell] : loaded_) {
        if (inserted) {
            // The indexes are places in the new list: each one at or above the row pushes it down.
            std::size_t newRow = row;
            // Relies on rising order, since a push can bring the row up to the next index.
            // Inserting at 1 and 3 takes old row 2 first to 3 and then, as 3 <= 3, to 4.
            for (std::size_t index : sorted)
                if (index <= newRow)
                    ++newRow;
            moved.emplace(newRow, cell);
        } else {
            if (std::binary_search(sorted.begin(), sorted.end(), row)) {
                cell->layer()->removeFromSuperlayer();
                cell->prepareForReuse();
                reusable_.emplace(cell->identifier(), cell);
                continue;
            }
            // Counts the removed rows before this one: with 1 and 3 removed, row 5 becomes 3.
            const std::size_t below = std::size_t(std::lower_bound(sorted.begin(), sorted.end(), row) - sorted.begin());
            moved.emplace(row - below, cell);
        }
    }
    // The new numbers were gathered in a separate map because shifting keys in place would run
    // into rows not yet moved.
    loaded_ = std::move(moved);
    ca::Transaction::commit();
    // The data source is not asked for its rows here, as its count may not fit until the whole
    // group is done.
    if (updatesDepth_ > 0) {
        rowsUnsettled_ = true;
        return;
    }
    rowsSettled();
}

void ZVSliderTableView::endUpdates() {
    // An end without a matching begin leaves the depth at 0.
    updatesDepth_ = updatesDepth_ > 0 ? updatesDepth_ - 1 : 0;
    if (updatesDepth_ == 0 && rowsUnsettled_)
        rowsSettled();
}

// Brings everything that depends on row numbers in line with the data source after an insertion or
// removal: tops, cells, selection, scroll ranges and layout, in that order.
void ZVSliderTableView::rowsSettled() {
    rowsUnsettled_ = false;
    const std::size_t rows = recomputeRowTops();
    for (auto it = loaded_.begin(); it != loaded_.end();) {
        // A cell shifted past the source's last row has nothing to show and goes back to the pool.
        if (it->first >= rows) {
            it->second->layer()->removeFromSuperlayer();
            it->second->prepareForReuse();
            reusable_.emplace(it->second->identifier(), it->second);
            it = loaded_.erase(it);
        } else {
            it->second->setRow(it->first);
            ++it;
        }
    }
    selectedRows_.erase(selectedRows_.lower_bound(rows), selectedRows_.end());
    updateScrollRanges();
    layoutCells();
    viewport()->update();
}

void ZVSliderTableView::scrollRowToVisible(std::size_t row) {
    if (row >= numberOfRows())
        return;
    const cg::Rect r = rectOfRow(row);
    const cg::Rect v = visibleRect();
    // The rectangle starts at the current x and is 1 wide, so only the vertical scroll changes.
    scrollRectToVisible({v.origin.x, r.origin.y, 1, r.size.height});
}

cg::Rect ZVSliderTableView::rectOfRow(std::size_t row) const {
    // The last entry of the tops is the end of the content and not a row, hence the + 1. Rows out
    // of range give a zero rect.
    if (row + 1 >= rowTops_.size())
        return cg::kRectZero;
    return {0, rowTops_[row], columnWidth(), rowTops_[row + 1] - rowTops_[row]};
}

std::optional<std::size_t> ZVSliderTableView::rowAtPoint(cg::Point p) const {
    // Written as a negated comparison so that a y that is not a number is refused as well.
    if (rowTops_.size() < 2 || !(p.y >= 0) || p.y >= rowTops_.back())
        return std::nullopt;
    // Finds the first top beyond y; the row is the entry before it. With tops 0, 22, 52 a y of 22
    // finds 52 and gives row 1, so a shared edge belongs to the lower row.
    auto it = std::upper_bound(rowTops_.begin(), rowTops_.end(), p.y);
    return std::size_t(it - rowTops_.begin()) - 1;
}

// Takes the cell out of the pool, so it cannot be handed out for two rows. Null means that no cell
// of that identifier is waiting.
std::shared_ptr<ZVTableCellView> ZVSliderTableView::makeViewWithIdentifier(const QString& identifier) {
    auto it = reusable_.find(identifier);
    if (it == reusable_.end())
        return nullptr;
    std::shared_ptr<ZVTableCellView> cell = it->second;
    reusable_.erase(it);
    return cell;
}

std::vector<std::shared_ptr<ZVTableCellView>> ZVSliderTableView::cellsAtColumnIndex(int column) const {
    std::vector<std::shared_ptr<ZVTableCellView>> cells;
    // The table has a single column, numbered 0; other numbers give an empty list. The cells come
    // in row order, as the map is sorted.
    if (column != 0)
        return cells;
    cells.reserve(loaded_.size());
    for (const auto& [row, cell] : loaded_)
        cells.push_back(cell);
    return cells;
}

std::shared_ptr<ZVTableCellView> ZVSliderTableView::viewAtRow(std::size_t row) const {
    auto it = loaded_.find(row);
    return it == loaded_.end() ? nullptr : it->second;
}

// Makes the loaded cells match the visible rows. Cells that scrolled out are released before new
// rows are requested, so the data source can use them again in the same pass.
void ZVSliderTableView::layoutCells() {
    const cg::Rect visible = visibleRect();
    std::size_t first = 0, last = 0; // [first, last)
    if (numberOfRows() > 0 && visible.size.height > 0) {
        // When the scroll position lies past the last row this gives an empty range.
        first = rowAtPoint({0, std::max(0.0, visible.origin.y)}).value_or(numberOfRows());
        // rowAtPoint refuses a y equal to the end of the content, so the bottom edge is held just
        // inside it. A row whose top lies exactly on the bottom edge is included.
        auto lastRow = rowAtPoint({0, std::min(rowTops_.back() - 0.001, visible.origin.y + visible.size.height)});
        last = lastRow ? *lastRow + 1 : numberOfRows();
        if (first > last)
            first = last;
    }
    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    for (auto it = loaded_.begin(); it != loaded_.end();) {
        if (it->first >= first && it->first < last) {
            it->second->setFrame(rectOfRow(it->first));
            ++it;
            continue;
        }
        it->second->layer()->removeFromSuperlayer();
        // The cell is told that the pointer left before it is reused, so it does not carry the
        // hover over to another row.
        if (it->second->isMouseInside())
            it->second->mouseExited();
        it->second->prepareForReuse();
        reusable_.emplace(it->second->identifier(), it->second);
        it = loaded_.erase(it);
    }
    std::shared_ptr<ZVSliderTableDataSource> source = dataSource_.lock();
    for (std::size_t row = first; source && row < last; ++row) {
        if (loaded_.count(row))
            continue;
        const std::size_t before = reusable_.size();
        std::shared_ptr<ZVTableCellView> cell = source->viewForTableColumn(*this, columnIdentifier_, row);
        // A row without a cell stays empty, and the source is asked for it again at the next
        // layout.
        if (!cell)
            continue;
        // Counts newly made cells. Taking one from the pool would have shrunk the pool, and a
        // pooled cell still has its table set.
        if (reusable_.size() == before && !cell->tableView())
            ++cellsMade_;
        cell->setTableView(this);
        cell->setRow(row);
        cell->setFrame(rectOfRow(row));
        contentLayer_->addSublayer(cell->layer());
        loaded_.emplace(row, cell);
        // A tracking cell learns at once whether the pointer is over it.
        if (cell->tracksMouse()) {
            // Reads the cursor directly, because rows scrolling under a still pointer bring no
            // mouse event.
            const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
            const cg::Point p{at.x() + visible.origin.x, at.y() + visible.origin.y};
            const bool inside = viewport()->rect().contains(at) && cg::rectContainsPoint(cell->frame(), p);
            if (inside) {
                cell->mouseEntered();
                hovered_ = cell;
            } else {
                cell->mouseExited();
            }
        }
    }
    ca::Transaction::commit();
}

// Finds the tracking cell under the pointer and passes on enter, exit and move. No position means
// that the pointer left the viewport.
void ZVSliderTableView::trackMouse(std::optional<QPoint> at) {
    std::shared_ptr<ZVTableCellView> over;
    if (at) {
        const cg::Rect v = visibleRect();
        if (auto row = rowAtPoint({at->x() + v.origin.x, at->y() + v.origin.y}))
            if (auto cell = viewAtRow(*row); cell && cell->tracksMouse())
                over = cell;
    }
    // Held weakly, so a cell that is gone simply counts as none.
    std::shared_ptr<ZVTableCellView> before = hovered_.lock();
    // The old cell hears of the exit before the new one hears of the entry.
    if (before != over) {
        if (before && before->isMouseInside())
            before->mouseExited();
        if (over)
            over->mouseEntered();
        hovered_ = over;
    }
    if (over)
        over->mouseMoved();
}

// Without `extend` the old selection is dropped first, so an empty set clears it. Indexes beyond
// the last row are ignored.
void ZVSliderTableView::selectRowIndexes(const std::set<std::size_t>& rows, bool extend) {
    if (!extend)
        selectedRows_.clear();
    for (std::size_t r : rows)
        if (r < numberOfRows())
            selectedRows_.insert(r);
    viewport()->update();
}

// ================= Scrolling =================

cg::Rect ZVSliderTableView::visibleRect() const {
    // The scroll bar values are taken directly as table points, so the origin is always whole.
    return {double(horizontalScrollBar()->value()), double(verticalScrollBar()->value()), double(viewport()->width()),
            double(viewport()->height())};
}

// Scrolls by the least amount that brings the rectangle in, each axis on its own. With x 0 to 300
// visible, a rectangle at 350 that is 10 wide scrolls to 60. One already in view changes nothing.
void ZVSliderTableView::scrollRectToVisible(const cg::Rect& r) {
    if (!cg::rectIsFinite(r))
        return;
    const cg::Rect v = visibleRect();
    double x = v.origin.x, y = v.origin.y;
    if (r.origin.x < v.origin.x)
        x = r.origin.x;
    else if (r.origin.x + r.size.width > v.origin.x + v.size.width)
        x = r.origin.x + r.size.width - v.size.width;
    if (r.origin.y < v.origin.y)
        y = r.origin.y;
    else if (r.origin.y + r.size.height > v.origin.y + v.size.height)
        y = r.origin.y + r.size.height - v.size.height;
    scrollToPoint({x, y});
}

void ZVSliderTableView::scrollToPoint(cg::Point origin) {
    // Turning a huge double into an int is undefined, so it is limited first; the scroll bar then
    // limits the value to its range. An axis that is not finite is left alone.
    if (std::isfinite(origin.x))
        horizontalScrollBar()->setValue(int(std::lround(std::clamp(origin.x, -1e9, 1e9))));
    if (std::isfinite(origin.y))
        verticalScrollBar()->setValue(int(std::lround(std::clamp(origin.y, -1e9, 1e9))));
}

void ZVSliderTableView::autoscroll(const ui::Event& event) {
    const cg::Point p = locationOfEvent(event);
    // A 2-point square around the pointer: once the pointer is outside the viewport, the table
    // scrolls far enough to show it.
    scrollRectToVisible({p.x - 1, p.y - 1, 2, 2});
}

void ZVSliderTableView::setNeedsDisplayInRect(const cg::Rect& r) {
    const cg::Rect v = visibleRect();
    const QRectF area(r.origin.x - v.origin.x, r.origin.y - v.origin.y, r.size.width, r.size.height);
    // toAlignedRect rounds outwards, so pixels that are only partly covered are repainted too.
    viewport()->update(area.toAlignedRect().intersected(viewport()->rect()));
}

void ZVSliderTableView::updateScrollRanges() {
    const double contentHeight = rowTops_.empty() ? 0 : rowTops_.back();
    const int vh = viewport()->height();
    const int vw = viewport()->width();
    verticalScrollBar()->setPageStep(std::max(1, vh));
    verticalScrollBar()->setSingleStep(22);
    // Only the part that does not fit can be scrolled: 500 points of rows in a viewport of 400
    // give a maximum of 100, and shorter content gives 0.
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(contentHeight)) - vh));
    horizontalScrollBar()->setPageStep(std::max(1, vw));
    horizontalScrollBar()->setSingleStep(20);
    // Leaves 8 points after the column's end; the names table does not scroll sideways.
    horizontalScrollBar()->setRange(0, isKeypathTable() ? 0 : std::max(0, int(std::ceil(columnWidth_ + 8)) - vw));
}

// Moves the layers against the scroll so that they stay with the rows. Scrolled by (100, 40), the
// table point (120, 50) lies at (20, 10) in the clip and at (20, 32) in the scroll view, below the
// 22-point ruler.
void ZVSliderTableView::updateLayerScroll() {
    const cg::Rect v = visibleRect();
    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    contentClip_->setBounds({0, 0, v.size.width, v.size.height});
    contentClip_->setPosition({0, kHeaderHeight});
    contentLayer_->setBounds({0, 0, columnWidth(), rowTops_.empty() ? 0 : rowTops_.back()});
    contentLayer_->setPosition({-v.origin.x, -v.origin.y});
    playheadLayer_->setPosition({-v.origin.x, kHeaderHeight});
    rulerLayer_->setPosition({-v.origin.x, 0});
    ca::Transaction::commit();
}

void ZVSliderTableView::resizeEvent(QResizeEvent* event) {
    ZVScrollView::resizeEvent(event);
    // Takes x and width from the viewport, so the ruler lines up with the rows and ends where they
    // do.
    header_->setGeometry(viewport()->x(), 0, viewport()->width(), int(kHeaderHeight));
    layerImage(kHeaderHeight, viewport()->size());
    layerImage(0, header_->size());
    // New ranges can change the scroll values, which the layer positions and the cell layout read
    // next.
    updateScrollRanges();
    updateLayerScroll();
    layoutCells();
}

void ZVSliderTableView::scrollContentsBy(int dx, int dy) {
    updateLayerScroll();
    // Which rows show depends on the vertical offset alone, and cell frames are in table
    // coordinates, so a sideways scroll needs no new layout.
    if (dy != 0)
        layoutCells();
    viewport()->update();
    // The ruler does not follow vertical scrolling, so it is repainted only for sideways moves.
    if (dx != 0)
        header_->update();
}

void ZVSliderTableView::updateLayerViews() {
    viewport()->update();
    // The ruler paints the top part of the same layer tree, so it has to be redrawn with the
    // viewport.
    header_->update();
}

// ================= Painting =================

void ZVSliderTableView::paintRows(QPainter& painter, const QRect& dirty) {
    const cg::Rect v = visibleRect();
    painter.fillRect(dirty, QColor(0x26, 0x26, 0x26));
    const cg::Rect dirtyInTable{dirty.x() + v.origin.x, dirty.y() + v.origin.y, double(dirty.width()),
                                double(dirty.height())};
    for (const auto& [row, cell] : loaded_) {
        const cg::Rect frame = cell->frame();
        const cg::Rect area = cg::rectIntersection(frame, dirtyInTable);
        // Cells outside the dirty rectangle are skipped.
        if (cg::rectIsNull(area) || cg::rectIsEmpty(area))
            continue;
        painter.save();
        // Lets the cell draw from its own (0, 0).
        painter.translate(frame.origin.x - v.origin.x, frame.origin.y - v.origin.y);
        const cg::Rect local = cell->convertRectFromTable(area);
        // Keeps the cell from painting over its neighbours or outside the dirty part.
        painter.setClipRect(QRectF(local.origin.x, local.origin.y, local.size.width, local.size.height));
        if (isKeypathTable() && selectedRows_.count(row))
            painter.fillRect(QRectF(0, 0, frame.size.width, frame.size.height), QColor(0x2F, 0x4F, 0x7F));
        cell->drawRect(painter, local);
        painter.restore();
    }
}

bool ZVSliderTableView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::Paint: {
        QPainter painter(viewport());
        const QRect dirty = static_cast<QPaintEvent*>(event)->rect();
        paintRows(painter, dirty);
        // Comes after the rows, so the layers lie above them.
        drawLayers(painter, kHeaderHeight, viewport()->size());
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // On macOS the Control key arrives as the Meta modifier.
        const bool control = mouse->modifiers() & Qt::MetaModifier;
        const bool right = mouse->button() == Qt::RightButton;
        if (!right && mouse->button() != Qt::LeftButton)
            return true;
        ui::Event e = ui::eventFromQtMouse(*mouse, right ? ui::EventType::RightMouseDown : ui::EventType::LeftMouseDown,
                                           viewport()->height());
        // Qt sends the second press of a double click as an event of its own type, so the count is
        // set here.
        if (event->type() == QEvent::MouseButtonDblClick)
            e.clickCount = 2;
        eventSource_->setLastLocation(e.locationInWindow);
        if (right)
            rightMouseDown(e);
        else if (control && isKeypathTable())
            rightMouseDown(e);
        else
            mouseDown(e);
        return true;
    }
    case QEvent::MouseMove:
        trackMouse(static_cast<QMouseEvent*>(event)->position().toPoint());
        return ZVScrollView::viewportEvent(event);
    case QEvent::Leave:
        trackMouse(std::nullopt);
        return ZVScrollView::viewportEvent(event);
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const cg::Rect v = visibleRect();
        const cg::Point p{help->pos().x() + v.origin.x, help->pos().y() + v.origin.y};
        QString text;
        if (auto row = rowAtPoint(p))
            if (auto cell = viewAtRow(*row))
                text = cell->toolTip();
        // With no row, cell or text under the pointer, a tip still on screen is taken down.
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, viewport());
        }
        return true;
    }
    default:
        return ZVScrollView::viewportEvent(event);
    }
}

// ================= Drag loop view =================

ui::Event ZVSliderTableView::eventAtPoint(ui::EventType type, cg::Point p, std::uint64_t modifiers,
                                          int clickCount) const {
    // The inverse of locationOfEvent. In a viewport 400 high scrolled down by 40, table y 50
    // becomes 400 - 10 = 390, and locationOfEvent gives 400 - 390 + 40 = 50 again.
    const cg::Rect v = visibleRect();
    return ui::Event::mouse(type, {p.x - v.origin.x, double(viewport()->height()) - (p.y - v.origin.y)}, modifiers,
                            clickCount);
}

ui::Event ZVSliderTableView::nextDragOrUp() { return eventSource_->nextDragOrUp(); }

cg::Point ZVSliderTableView::locationOfEvent(const ui::Event& event) const {
    // Uses the present scroll position, so after an autoscroll the same event stands for a point
    // further along the table.
    const cg::Rect v = visibleRect();
    return {event.locationInWindow.x + v.origin.x, double(viewport()->height()) - event.locationInWindow.y + v.origin.y};
}

// The height of the rows together, not of the viewport, and 0 while no row tops have been
// computed.
double ZVSliderTableView::boundsHeight() const { return rowTops_.empty() ? 0 : rowTops_.back(); }
