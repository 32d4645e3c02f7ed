// The table's presses, keys, focus, rubber band and markers.
#include "animation/ZVAnimation.h"
#include "platform/cg/BezierPath.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVTimelineMarker.h"
#include "foundation/ColorHexString.h"
#include "foundation/PMGlobalHelper.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/Transaction.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"
#include "timeline/ZVAnimSliderCell.h"
#include "timeline/ZVSliderTableHeaderView.h"
#include "timeline/ZVSliderTableView.h"
#include "timeline/ZVTimelineGeometry.h"

#include <QKeyEvent>

#include <cmath>

// ================= Focus =================

void ZVSliderTableView::makeAsFirstResponder() {
    // Qt focus brings the key events to this widget, but keyDown acts on them only while the main
    // first responder is the timeline. A press therefore has to claim both.
    setFocus(Qt::MouseFocusReason);
    setAsFirstResponder();
}

void ZVSliderTableView::setAsFirstResponder() {
    // Without a main path view there is no UUID to name in the notification, so nothing is posted.
    // The sender is the state_ object, not the widget itself.
    const QString uuid = PMGlobalHelper::sharedInstance().mainPathViewUUID();
    if (uuid.isEmpty())
        return;
    ns::NotificationCenter::defaultCenter().postNotificationName(
        kMainResponderChangedNotification, ns::Value(std::static_pointer_cast<ns::Object>(state_)),
        {{QStringLiteral("UUID"), ns::Value(uuid)}});
}

// ================= Keys =================

void ZVSliderTableView::keyDown(const ui::Event& event) {
    // Keys reach the controller only while the timeline is the main first responder. The
    // controller is held weakly, so a key that comes after it has gone is dropped.
    const PMMainFirstResponder owner = PMGlobalHelper::sharedInstance().mainFirstResponder();
    if (owner == PMMainFirstResponderTimeline) {
        if (auto controller = viewController_.lock())
            controller->keyDown(event);
    }
}

bool ZVSliderTableView::focusNextPrevChild(bool next) {
    // While the timeline has the keyboard focus, Tab steps through keytimes (Ctrl+Tab leaves).
    if (PMGlobalHelper::sharedInstance().mainFirstResponder() == PMMainFirstResponderTimeline)
        return false;
    // Refusing the move above makes Qt deliver Tab to keyPressEvent as an ordinary key; here Qt's
    // usual focus chain applies.
    return ZVScrollView::focusNextPrevChild(next);
}

// Announces the canvas as main responder, then moves the Qt focus. The base class is called by
// name because this class's own override refuses the move while the timeline is the main first
// responder.
void ZVSliderTableView::leaveKeyboardFocus(bool forward) {
    if (auto canvas = std::dynamic_pointer_cast<ns::Object>(PMGlobalHelper::sharedInstance().mainPathView()))
        ns::NotificationCenter::defaultCenter().postNotificationName(
            kMainResponderChangedNotification, ns::Value(canvas),
            {{QStringLiteral("UUID"), ns::Value(PMGlobalHelper::sharedInstance().mainPathViewUUID())}});
    ZVScrollView::focusNextPrevChild(forward);
}

void ZVSliderTableView::keyPressEvent(QKeyEvent* event) {
    const PMMainFirstResponder owner = PMGlobalHelper::sharedInstance().mainFirstResponder();
    // With the canvas as owner the table takes no part: the base class decides what happens to the
    // key, and neither the controller nor the accept below is reached.
    if (owner == PMMainFirstResponderCanvas) {
        ZVScrollView::keyPressEvent(event);
        return;
    }
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        (event->modifiers() & Qt::ControlModifier)) {
        // Shift+Tab usually arrives from Qt as Backtab, but Tab with the Shift modifier can occur
        // too, so either form counts as backward.
        leaveKeyboardFocus(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    }
    const ui::Event key = ui::eventFromQtKey(*event, ui::EventType::KeyDown);
    keyDown(key);
    // Command with a key of the digit row belongs to the window as well.
    auto controller = viewController_.lock();
    // An ignored event goes on to the parent widget, so the key is handled here and then offered
    // further up. Accepting it ends its journey here.
    if (owner == PMMainFirstResponderTimeline && controller && controller->passesKeyOn(key))
        event->ignore();
    else
        event->accept();
}

// ================= Presses =================

void ZVSliderTableView::rightMouseDown(const ui::Event& event) {
    const ui::CurrentEventScope current(event);
    setFocus(Qt::MouseFocusReason);
    setAsFirstResponder();
    const cg::Point p = locationOfEvent(event);
    // The cell under the pointer has the first say. Only when there is no cell, or it answers
    // false, does the delegate get the press.
    if (auto row = rowAtPoint(p))
        if (auto cell = viewAtRow(*row); cell && cell->rightMouseDown(event))
            return;
    if (auto delegate = sliderDelegate())
        delegate->handleRightMouseDownOfTableView(*this, event);
}

void ZVSliderTableView::mouseDown(const ui::Event& event) {
    const ui::CurrentEventScope current(event);
    // The names table selects whole rows and has no rubber band, so its presses take a separate
    // path and never reach the code below.
    if (isKeypathTable()) {
        namesTablePress(event);
        return;
    }
    const cg::Point p = locationOfEvent(event);
    if (auto row = rowAtPoint(p)) {
        if (auto cell = viewAtRow(*row)) {
            // A cell's press handler may run long enough for the table to be destroyed or its rows
            // rebuilt. The guard tells whether this table still exists before a member is touched
            // again, and the extra reference keeps the cell alive until its handler returns.
            QPointer<ZVSliderTableView> guard(this);
            const std::shared_ptr<ZVTableCellView> keep = cell;
            if (cell->mouseDown(event) || !guard)
                return;
        }
    }
    // Reached when the press hit no cell or the cell declined it.
    rubberBandFromPress(event);
}

void ZVSliderTableView::namesTablePress(const ui::Event& press) {
    makeAsFirstResponder();
    const cg::Point p = locationOfEvent(press);
    // The hit area is the frame moved down by 1 and made 2 taller: a cell at y 20 with height 18
    // answers from 21 to 41. Neighbouring areas can overlap, so the loop stops at the first match.
    // The cell's answer is not used, and the row selection below follows either way.
    for (const auto& cell : cellsAtColumnIndex(0)) {
        cg::Rect r = cell->frame();
        r.origin.y += 1;
        r.size.height += 2;
        if (cg::rectContainsPoint(r, p)) {
            cell->mouseDown(press);
            break;
        }
    }
    // The standard row selection.
    if (auto row = rowAtPoint(p)) {
        if (press.hasCommand()) {
            // Command toggles one row and keeps the rest: with rows 1 and 3 selected, a press on 3
            // leaves 1, and a press on 5 gives 1, 3 and 5. erase returns 0 when the row was not
            // selected, which is the cue to insert it.
            std::set<std::size_t> rows = selectedRows_;
            if (!rows.erase(*row))
                rows.insert(*row);
            selectRowIndexes(rows, false);
        } else {
            selectRowIndexes({*row}, false);
        }
    } else if (!press.hasCommand()) {
        // A press below the rows clears the selection; with Command held it leaves the selection
        // alone.
        selectRowIndexes({}, false);
    }
}

// Tracks the drag in a nested event loop until the button is released, reselecting cells each time
// the band changes. The delegate hears of it once, after the release.
void ZVSliderTableView::rubberBandFromPress(const ui::Event& press) {
    makeAsFirstResponder();
    // Taken once for the whole drag. The shared pointers keep these cells alive even if scrolling
    // makes the table let go of them.
    const std::vector<std::shared_ptr<ZVTableCellView>> cells = cellsAtColumnIndex(0);
    const cg::Point p0 = locationOfEvent(press);
    // Stays 0 when there is no current animation, and then every time to the right of the origin
    // counts as past the end.
    double T = 0;
    if (auto controller = animationController())
        if (auto animation = controller->currentAnimation())
            T = animation->toTime();
    std::shared_ptr<ca::ShapeLayer> band = highlightLayer();
    ui::Event last = press;
    // A null band matches nothing, so the first event of the drag is always worked through.
    lastBand_ = cg::kRectNull;
    // An event that is already a release has no drag to wait for; waiting for one would block. It
    // goes straight to the delegate call at the end.
    if (!press.isMouseUp()) {
        ns::RunLoop::ModeScope tracking(PMGlobalHelper::sharedInstance().runLoop(), ns::EventTrackingRunLoopMode);
        for (;;) {
            const ui::Event e = nextDragOrUp();
            last = e;
            cg::Point p = locationOfEvent(e);
            p.x = std::max(p.x, 0.0);
            const double t = timeForLocation(p);
            // Past the end of the animation the table scrolls at most to 50 points beyond it: with
            // the end at x 400, a pointer at 900 brings only 450 into view. Holding Command lifts
            // the limit and follows the pointer.
            const double targetX = (t > T && !e.hasCommand()) ? xLocationForTime(T) + 50 : p.x;
            scrollRectToVisible({targetX, p.y, 0.1, 0.1});
            // The scroll may have moved the table under a still pointer, so the same event now
            // lies at another table point and is converted again.
            p = locationOfEvent(e);
            p.x = std::max(p.x, 0.0);
            // Dragging up or left gives negative sizes, which standardizing turns round: from
            // (100, 50) to (40, 20) becomes origin (40, 20) with size 60 by 30.
            const cg::Rect R = cg::rectStandardize({p0, {p.x - p0.x, p.y - p0.y}});
            // The same band gives the same selection, so the work is skipped, but a release still
            // has to end the loop.
            if (!cg::rectIsNull(lastBand_) && cg::rectEqualToRect(R, lastBand_)) {
                if (e.isMouseUp())
                    break;
                continue;
            }
            lastBand_ = R;
            for (const auto& cell : cells) {
                auto* slider = dynamic_cast<ZVAnimSliderCell*>(cell.get());
                if (!slider)
                    continue;
                const bool hit = slider->firstAttributeIntersectRect(cell->convertRectFromTable(R));
                // Cells of the Layer and All types are never selected by the band, only deselected
                // when it misses them. When it touches one, its selection stays as it was. Other
                // cells follow the hit both ways, so shrinking the band deselects again.
                if (!hit || (slider->cellType() != ZVSliderCellTypeLayer && slider->cellType() != ZVSliderCellTypeAll))
                    slider->selectFirstAttrWithoutNotification(hit);
            }
            // Implicit layer animations are switched off so that the band keeps up with the
            // pointer instead of easing towards it.
            ca::Transaction::begin();
            ca::Transaction::setDisableActions(true);
            auto path = std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithRect(R));
            band->setPath(path);
            band->setStrokeColor(colorWithHexString(QStringLiteral("#B6B0B0")).value_or(cg::Color{}));
            band->setLineWidth(1);
            ca::Transaction::commit();
            updateLayerViews();
            // The release is checked only here, so that its position still counts towards the band
            // and the selection.
            if (e.isMouseUp())
                break;
        }
    }
    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    // Clearing the path hides the band; the layer itself stays for the next drag.
    band->setPath(nullptr);
    ca::Transaction::commit();
    updateLayerViews();

    // Converted afresh from the last event, because the table may have scrolled since.
    const cg::Point q = locationOfEvent(last);
    ZVTableCellView* releaseCell = nullptr;
    for (const auto& cell : cells) {
        // The negative inset adds 1 point above and below, so a release on the seam between two
        // rows still finds a cell: at height 20 it covers -1 to 21. Where two cells claim the
        // point, the earlier one wins.
        const cg::Rect b = cg::rectInset(cell->bounds(), 0, -1);
        if (cg::rectContainsPoint(b, cell->convertPointFromTable(q))) {
            releaseCell = cell.get();
            break;
        }
    }
    // A release outside every cell counts for the last one in the list. With no cells at all, the
    // delegate receives null.
    if (!releaseCell && !cells.empty())
        releaseCell = cells.back().get();
    if (auto delegate = sliderDelegate())
        delegate->tableViewHandleMouseUpAtCell(*this, releaseCell);
}

// ================= Markers =================

void ZVSliderTableView::setMarkerArray(const std::shared_ptr<ZVTimelineMarkerArray>& markers) {
    markerArray_ = markers;
    // Undoing and redoing marker edits redraw the ruler.
    markerTokens_.clear();
    if (markers && !isKeypathTable()) {
        // The observers may fire after the header has been destroyed, so they hold it weakly and
        // check it first.
        QPointer<ZVSliderTableHeaderView> header(header_);
        auto redraw = [header](const ns::Notification&) {
            if (header)
                header->update();
        };
        auto& center = ns::NotificationCenter::defaultCenter();
        markerTokens_.push_back(center.addObserver(ns::UndoManager::kDidUndoChangeNotification, ns::Value(), redraw));
        markerTokens_.push_back(center.addObserver(ns::UndoManager::kDidRedoChangeNotification, ns::Value(), redraw));
    }
    // Done for a null array too, so that markers shown before disappear from the ruler.
    header_->update();
}

std::shared_ptr<ZVTimelineMarker> ZVSliderTableView::markerAtPoint(cg::Point p) const {
    auto markers = markerArray();
    if (!markers || isKeypathTable())
        return nullptr;
    // List order decides between overlapping markers: the first one hit is returned. A marker
    // without a finite time has no place on the axis and is passed over.
    for (const auto& marker : markers->timelineMarkers())
        if (marker && std::isfinite(marker->markerTime()) &&
            zvtimeline::markerHit(xLocationForTime(marker->markerTime()), p))
            return marker;
    return nullptr;
}

// Adding and deleting restore the list as it was; the inverse registers the redo the same way.
void ZVSliderTableView::registerMarkerUndo(const std::vector<std::shared_ptr<ZVTimelineMarker>>& before) {
    // Call this after the change, with the list as it was before it. The lists hold shared
    // pointers, not copies of the markers, so a restored marker returns with whatever time it has
    // by then.
    std::shared_ptr<ns::UndoManager> undo = undoManager();
    std::shared_ptr<ZVTimelineMarkerArray> markers = markerArray();
    if (!undo || !markers)
        return;
    std::weak_ptr<ns::UndoManager> weakUndo = undo;
    // A lambda cannot name itself, so a static function of a local struct carries the recursion
    // that lets undo and redo alternate without end.
    struct Restorer {
        static void run(const std::weak_ptr<ns::UndoManager>& weakUndo, ZVTimelineMarkerArray& array,
                        const ZVTimelineMarkerArray::Markers& list) {
            if (auto um = weakUndo.lock()) {
                // The present list is captured before it is replaced. After adding B to a list of
                // A, undo registers A and B and then sets A alone; redo registers A and then sets
                // A and B.
                um->registerUndo(std::static_pointer_cast<ZVTimelineMarkerArray>(array.shared_from_this()),
                                 [weakUndo, now = array.timelineMarkers()](ZVTimelineMarkerArray& a) {
                                     Restorer::run(weakUndo, a, now);
                                 });
            }
            array.setTimelineMarkers(list);
        }
    };
    // The undo manager keeps these closures, so they refer back to it weakly; a strong reference
    // would make it keep itself alive.
    undo->registerUndo(markers, [weakUndo, before](ZVTimelineMarkerArray& a) { Restorer::run(weakUndo, a, before); });
    undo->setActionName(QStringLiteral("Marker"));
}

bool ZVSliderTableView::addMarkerAtPoint(cg::Point p) {
    std::shared_ptr<ZVTimelineMarkerArray> markers = markerArray();
    if (!markers || isKeypathTable())
        return false;
    const double t = timeForLocation(p);
    if (!std::isfinite(t))
        return false;
    // Copied before the change, since this is what undo puts back.
    const ZVTimelineMarkerArray::Markers before = markers->timelineMarkers();
    // No marker before the time origin: a click left of it adds one at 0.
    markers->addTimelineMarkerWithTime(std::max(0.0, t), QStringLiteral("test"), 3);
    registerMarkerUndo(before);
    header_->update();
    return true;
}

void ZVSliderTableView::deleteMarkerAtPoint(cg::Point p) {
    std::shared_ptr<ZVTimelineMarkerArray> markers = markerArray();
    // This reference keeps the marker alive while the array drops it.
    std::shared_ptr<ZVTimelineMarker> marker = markerAtPoint(p);
    if (!markers || !marker)
        return;
    const ZVTimelineMarkerArray::Markers before = markers->timelineMarkers();
    markers->deleteMarker(marker);
    registerMarkerUndo(before);
    header_->update();
}

// Answers true whenever the press lands on a marker, even if it is never moved, so the caller
// knows the press is taken. Otherwise it drags the marker until the button is released.
bool ZVSliderTableView::handleIfHaveMarkerWithEvent(const ui::Event& press) {
    // Hit-tested in the ruler's own coordinates, wherever the rows are scrolled.
    const cg::Point p = header_->locationOfEvent(press);
    std::shared_ptr<ZVTimelineMarker> marker = markerAtPoint(p);
    if (!marker)
        return false;
    const double startTime = marker->markerTime();
    if (!press.isMouseUp()) {
        ns::RunLoop::ModeScope tracking(PMGlobalHelper::sharedInstance().runLoop(), ns::EventTrackingRunLoopMode);
        for (;;) {
            const ui::Event e = header_->nextDragOrUp();
            // A position that gives no finite time leaves the marker at its last one, and anything
            // left of the origin holds it at 0.
            const double t = timeForLocation(header_->locationOfEvent(e));
            if (std::isfinite(t))
                marker->setMarkerTime(std::max(0.0, t));
            header_->update();
            if (e.isMouseUp())
                break;
        }
    }
    const double endTime = marker->markerTime();
    // The whole drag is one undo step, and a marker put back where it started registers none.
    // Dragged from 2 s to 3.5 s, undo registers 3.5 for the redo and then sets 2.
    if (endTime != startTime)
        if (std::shared_ptr<ns::UndoManager> undo = undoManager()) {
            struct Mover {
                static void run(const std::weak_ptr<ns::UndoManager>& weakUndo, ZVTimelineMarker& m, double to) {
                    if (auto um = weakUndo.lock())
                        um->registerUndo(std::static_pointer_cast<ZVTimelineMarker>(m.shared_from_this()),
                                         [weakUndo, back = m.markerTime()](ZVTimelineMarker& x) {
                                             Mover::run(weakUndo, x, back);
                                         });
                    m.setMarkerTime(to);
                }
            };
            std::weak_ptr<ns::UndoManager> weakUndo = undo;
            undo->registerUndo(marker, [weakUndo, startTime](ZVTimelineMarker& m) { Mover::run(weakUndo, m, startTime); });
            undo->setActionName(QStringLiteral("Move Marker"));
        }
    return true;
}
