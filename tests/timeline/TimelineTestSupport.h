/*
 * Runs two linked slider tables, names and timelines, over one shared row source and drives them
 * with made-up events. A row begins in addRow, which appends a timeline to the source and reloads
 * both tables; the tables then ask the source for cells, and each slider cell gets the shared
 * recording delegate. A press queues its drags and release first and only then calls mouseDown, so
 * the rest of the gesture is waiting when the handler looks for it. What the views report back is
 * left in the recorders' vectors for a test to compare.
 */
#pragma once
// Slider tables on their own: the animation tests' layer on a fake canvas, a data source of
// row cells over a list of timelines (or plain name cells), recording delegates of the table
// and the cells, a virtual run loop and media clock, and a scripted event source per view.
#include "animation/AnimationTestSupport.h"
#include "platform/ca/MediaClock.h"
#include "platform/ui/Event.h"
#include "timeline/ZVAnimSliderCell.h"
#include "timeline/ZVSliderTableHeaderView.h"
#include "timeline/ZVSliderTableView.h"

#include <memory>
#include <vector>

namespace timelinetest {

// A plain cell of the names table.
struct NameCell : ZVTableCellView {
    // Adds up over the cell's whole life; reuse for another row does not set it back to 0.
    int presses = 0;
    bool mouseDown(const ui::Event&) override {
        ++presses;
        return true;
    }
};

// Rows over timelines (timeline table) or names (names table); a row without a timeline shows
// an empty row cell.
struct RowSource : ZVSliderTableDataSource {
    std::size_t rows = 0;
    double height = 22;
    // May be shorter than `rows`: with 2 rows and 1 timeline, row 1 gets a null timeline.
    std::vector<std::shared_ptr<ZVKeyPathTimeline>> timelines;
    // May also be shorter than `rows`; a row past its end is a key path row, so most tests can
    // leave it empty.
    std::vector<ZVSliderCellType> types;
    // Weak, so the source does not keep the recorder alive. Once the recorder is gone, cells are
    // given a null delegate.
    std::weak_ptr<ZVAnimSliderCellDelegate> cellDelegate;
    std::size_t numberOfRowsInTableView(ZVSliderTableView&) override { return rows; }
    double heightOfRow(ZVSliderTableView&, std::size_t) override { return height; }
    std::shared_ptr<ZVTableCellView> viewForTableColumn(ZVSliderTableView& table, const QString&, std::size_t row) override {
        // One source serves both tables, so the table that asks decides the kind of cell. The row
        // number plays no part in a name cell.
        if (table.isKeypathTable()) {
            auto cell = table.makeViewWithIdentifier(QStringLiteral("name"));
            if (!cell) {
                cell = std::make_shared<NameCell>();
                cell->setIdentifier(QStringLiteral("name"));
            }
            return cell;
        }
        // The static cast relies on the identifier: only slider cells may be filed under
        // kIdentifier in this table.
        std::shared_ptr<ZVAnimSliderCell> cell =
            std::static_pointer_cast<ZVAnimSliderCell>(table.makeViewWithIdentifier(ZVAnimSliderCell::kIdentifier));
        if (!cell)
            cell = ZVAnimSliderCell::make();
        // A reused cell may still carry another row's state, so delegate, type and timeline are
        // set on every request, null included.
        cell->setDelegate(cellDelegate.lock());
        cell->setCellType(row < types.size() ? types[row] : ZVSliderCellTypeKeypath);
        cell->setTimeline(row < timelines.size() ? timelines[row] : nullptr);
        return cell;
    }
};

// Both tables share one of these, so presses and releases from either land in the same record.
struct RecordingTableDelegate : ZVSliderTableViewDelegate {
    int rightPresses = 0;
    // Plain pointers, good for checking which cell was released; they do not keep a cell alive
    // across a reload.
    std::vector<ZVTableCellView*> releases;
    void handleRightMouseDownOfTableView(ZVSliderTableView&, const ui::Event&) override { ++rightPresses; }
    bool tableViewHandleMouseUpAtCell(ZVSliderTableView&, ZVTableCellView* cell) override {
        releases.push_back(cell);
        return true;
    }
};

// Logs one word per callback in `calls`. The other vectors grow only for callbacks that carry such
// a value, so positions do not match across them: "select" then "offset" leaves two calls but one
// index.
struct RecordingCellDelegate : ZVAnimSliderCellDelegate {
    std::vector<QString> calls;
    std::vector<std::int64_t> indexes;
    std::vector<bool> selections;
    void animSliderCellDidSelectKeyframeAttribute(ZVAnimSliderCell&, const std::shared_ptr<ZVKeyFrameAttribute>& a,
                                                  std::int64_t index) override {
        // A null attribute gets its own word, so a test can tell a cleared selection from a real
        // one by the log alone.
        calls.push_back(a ? QStringLiteral("select") : QStringLiteral("select nil"));
        indexes.push_back(index);
    }
    void animSliderCellTimelineDidSelected(ZVAnimSliderCell&, const std::shared_ptr<ZVKeyPathTimeline>&, std::int64_t,
                                           bool selected) override {
        calls.push_back(QStringLiteral("timeline"));
        selections.push_back(selected);
    }
    void animSliderCellHandleOffsetForTimeline(ZVAnimSliderCell&, const std::shared_ptr<ZVKeyPathTimeline>&,
                                               const ui::Event&) override {
        calls.push_back(QStringLiteral("offset"));
    }
    void animSliderCellHandleSetTimeForKeytimeIndex(ZVAnimSliderCell&, std::int64_t index,
                                                    const std::shared_ptr<ZVKeyPathTimeline>&, const ui::Event&) override {
        calls.push_back(QStringLiteral("keytime"));
        indexes.push_back(index);
    }
    bool animSliderCellHandleRightMouse(ZVAnimSliderCell&, const ui::Event&, const std::shared_ptr<ZVKeyFrameAttribute>& a,
                                        std::int64_t index) override {
        // The index is recorded even when the attribute is null, so after a right press
        // `indexes.back()` is the one handed to the menu.
        calls.push_back(a ? QStringLiteral("menu") : QStringLiteral("menu nil"));
        indexes.push_back(index);
        return true;
    }
};

// Keeps key codes in the order pressed; modifiers and characters are dropped.
struct RecordingKeys : ZVSliderTableViewController {
    std::vector<std::uint16_t> keys;
    void keyDown(const ui::Event& e) override { keys.push_back(e.keyCode); }
};

// Two tables side by side over one row list, at 1000 × 400 unless resized.
class TimelineTest : public animationtest::AnimationTest {
protected:
    TimelineTest() {
        // Both tables must exist before they are linked, since each is given a pointer to itself
        // and to the other.
        names = std::make_unique<ZVSliderTableView>(ZVSliderTableView::kKeypathIdentifier);
        table = std::make_unique<ZVSliderTableView>(ZVSliderTableView::kTimelineIdentifier);
        names->setKeypathView(names.get());
        names->setTimelineView(table.get());
        table->setKeypathView(names.get());
        table->setTimelineView(table.get());
        // Set before the tables receive the source, so that even the first cells made have their
        // recorder.
        source->cellDelegate = cellDelegate;
        names->setDataSource(source);
        table->setDataSource(source);
        table->setSliderDelegate(tableDelegate);
        names->setSliderDelegate(tableDelegate);
        // Each view has its own queue, so a drag scripted for the ruler cannot be used up by the
        // table.
        table->setEventSource(tableEvents);
        names->setEventSource(namesEvents);
        table->headerView()->setEventSource(rulerEvents);
        // The same undo manager that tests call through `canvas->undo`, so edits made in the table
        // can be undone there.
        table->setUndoManager(canvas->undo);
        names->resize(200, 400);
        table->resize(1000, 400);
        names->show();
        table->show();
    }
    ~TimelineTest() override {
        // The tables go while the source, recorders and event queues they were given are still
        // alive.
        table.reset();
        names.reset();
    }

    void setRows(std::size_t rows) {
        // The count changes before the reloads, which ask for it, and both tables reload so that
        // their rows stay level.
        source->rows = rows;
        names->reloadData();
        table->reloadData();
    }
    // A row of `keypath` on the test layer with keytimes at `times` and `values`.
    std::shared_ptr<ZVKeyPathTimeline> addRow(const QString& keypath, const std::vector<double>& times, const ns::Array& values) {
        // The helper returns an attribute; its owner timeline is what the source lists as a row.
        auto a = keyframes(keypath, times, values);
        source->timelines.push_back(a->ownerTimeline());
        // The count follows the list and replaces any number given to setRows earlier. Both tables
        // reload, so fetch cells again after adding a row.
        setRows(source->timelines.size());
        return a->ownerTimeline();
    }
    std::shared_ptr<ZVAnimSliderCell> cellAt(std::size_t row) const {
        // Null when the row has no view or its view is not a slider cell; tests assert it before
        // use where that matters.
        return std::dynamic_pointer_cast<ZVAnimSliderCell>(table->viewAtRow(row));
    }
    // A press at a table point whose drag follows `path` and ends at its last point.
    void press(cg::Point at, std::vector<cg::Point> path = {}, std::uint64_t modifiers = 0, int clicks = 1) {
        for (cg::Point p : path)
            tableEvents->push(table->eventAtPoint(ui::EventType::LeftMouseDragged, p, modifiers));
        // Without a path the release is at the press point, which makes a plain click. With {a, b}
        // the drags are a and b, and the release is at b.
        tableEvents->push(table->eventAtPoint(ui::EventType::LeftMouseUp, path.empty() ? at : path.back(), modifiers));
        // Only the press carries the click count. It comes last because mouseDown runs the gesture
        // before it returns.
        table->mouseDown(table->eventAtPoint(ui::EventType::LeftMouseDown, at, modifiers, clicks));
        // Events the handler did not take are dropped, or the next press would begin with this
        // one's leftovers.
        tableEvents->clear();
        endEvent();
    }
    // The same in the ruler (points: table x, y from the ruler's top).
    void pressRuler(cg::Point at, std::vector<cg::Point> path = {}, std::uint64_t modifiers = 0) {
        ZVSliderTableHeaderView* ruler = table->headerView();
        for (cg::Point p : path)
            rulerEvents->push(ruler->eventAtPoint(ui::EventType::LeftMouseDragged, p, modifiers));
        rulerEvents->push(ruler->eventAtPoint(ui::EventType::LeftMouseUp, path.empty() ? at : path.back(), modifiers));
        ruler->mouseDown(ruler->eventAtPoint(ui::EventType::LeftMouseDown, at, modifiers));
        rulerEvents->clear();
        endEvent();
    }

    // Declared ahead of the tables, so it is in place before they are built and outlives them.
    ca::VirtualMediaClock clock{100};
    std::shared_ptr<RowSource> source = std::make_shared<RowSource>();
    std::shared_ptr<RecordingTableDelegate> tableDelegate = std::make_shared<RecordingTableDelegate>();
    std::shared_ptr<RecordingCellDelegate> cellDelegate = std::make_shared<RecordingCellDelegate>();
    std::shared_ptr<ui::ScriptedEventSource> tableEvents = std::make_shared<ui::ScriptedEventSource>();
    std::shared_ptr<ui::ScriptedEventSource> namesEvents = std::make_shared<ui::ScriptedEventSource>();
    std::shared_ptr<ui::ScriptedEventSource> rulerEvents = std::make_shared<ui::ScriptedEventSource>();
    std::unique_ptr<ZVSliderTableView> names;
    std::unique_ptr<ZVSliderTableView> table;
};

} // namespace timelinetest
