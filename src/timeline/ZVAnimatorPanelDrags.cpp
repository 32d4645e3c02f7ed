// Drags on the timeline's bars and handles: a row's bar moves its timelines (with every other
// selected row), the "All" row's bar moves the whole animation, a keytime handle moves that
// keytime, and the "All" row's start and end handles move or stretch the animation.
//
// Each drag runs one of the canvas's snapping loops on the cell under the press (or on the
// timeline table) and registers what one undo must restore: the bar and keytime drags through
// their setters inside one undo group, the "All" row's moves as one inverse at the end.
// Snap targets are worked out once, at the press.
#include "timeline/ZVAnimatorPanelViewController.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVGroupKeyframeAttribute.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVMainTimeline.h"
#include "animation/ZVMultiKeyframeAttribute.h"
#include "canvas/KMPathView.h"
#include "platform/ns/UndoScopes.h"
#include "platform/ns/UndoManager.h"
#include "timeline/ZVAnimatorTableRow.h"
#include "timeline/ZVGroupAnimSliderCell.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {

// A drag loop on a row cell: it reads the table's events, in the cell's coordinates.
class PanelCellDragView : public PMDragLoopView {
public:
    PanelCellDragView(ZVSliderTableView& table, const ZVAnimSliderCell& cell) : table_(table), cell_(cell) {}
    ui::Event nextDragOrUp() override { return table_.nextDragOrUp(); }
    cg::Point locationOfEvent(const ui::Event& event) const override { return cell_.locationOfEvent(event); }
    double boundsHeight() const override { return cell_.frame().size.height; }

private:
    ZVSliderTableView& table_;
    const ZVAnimSliderCell& cell_;
};

// The one undo step of a move of the whole animation by d: it moves the animation back (its
// timelines registering nothing of their own) and registers the move again for redo.
void registerAnimationOffsetUndo(const std::shared_ptr<ns::UndoManager>& undo, const std::shared_ptr<ZVAnimation>& animation,
                                 double d) {
    std::weak_ptr<ns::UndoManager> weakUndo = undo;
    undo->registerUndo(animation, [weakUndo, d](ZVAnimation& a) {
        std::shared_ptr<ns::UndoManager> um = weakUndo.lock();
        if (!um)
            return;
        um->disableUndoRegistration();
        a.offsetAnimationForUndo(d);
        um->enableUndoRegistration();
        registerAnimationOffsetUndo(um, std::static_pointer_cast<ZVAnimation>(a.shared_from_this()), -d);
    });
}

// The same for the start (or end) of the animation set back to `t`.
void registerAnimationTimeUndo(const std::shared_ptr<ns::UndoManager>& undo, const std::shared_ptr<ZVAnimation>& animation,
                               bool end, double t) {
    std::weak_ptr<ns::UndoManager> weakUndo = undo;
    undo->registerUndo(animation, [weakUndo, end, t](ZVAnimation& a) {
        std::shared_ptr<ns::UndoManager> um = weakUndo.lock();
        if (!um)
            return;
        const double now = end ? a.toTime() : a.fromTime();
        um->disableUndoRegistration();
        if (end)
            a.setToTimeForUndo(t);
        else
            a.setFromTimeForUndo(t);
        um->enableUndoRegistration();
        registerAnimationTimeUndo(um, std::static_pointer_cast<ZVAnimation>(a.shared_from_this()), end, now);
    });
}

std::shared_ptr<ZVKeyFrameAttribute> firstAttributeOfRow(const ZVAnimatorTableRow& row) {
    auto timeline = row.timeline();
    return timeline ? timeline->firstKeyframeAttribute() : nullptr;
}

} // namespace

// ================= Bars =================

void ZVAnimatorPanelViewController::animSliderCellHandleOffsetForTimeline(ZVAnimSliderCell&,
                                                                          const std::shared_ptr<ZVKeyPathTimeline>&,
                                                                          const ui::Event& event) {
    RowList rows;
    for (const auto& row : selectedRows()) {
        rows.push_back(row);
        if (row->objectType() == ZVSliderCellTypeAll)
            break;
    }
    if (!rows.empty())
        handleOffsetForSelectedRows(rows, event);
}

double ZVAnimatorPanelViewController::validOffsetForRows(const RowList& rows, double d) {
    if (d >= 0)
        return d;
    double m = std::numeric_limits<double>::infinity();
    for (const auto& row : rows)
        if (auto a = row ? firstAttributeOfRow(*row) : nullptr)
            m = std::min(m, a->fromTime());
    if (m + d > 0)
        return d;
    const double v = m < 0 ? 0.0 : -m;
    return std::fabs(float(v)) < 0.01f ? 0.0 : v;
}

double ZVAnimatorPanelViewController::offsetForDragStep(double& pending, double d, double v) {
    if (pending < 0) {
        // Stopped at 0: the rows follow again once the pointer is back where they stopped,
        // by the part of this step beyond that point.
        pending += d;
        if (pending < 0)
            return 0;
        const double excess = pending;
        pending = 0;
        return excess;
    }
    // What the rows could not follow of this step, they owe the pointer.
    pending += d - v;
    return v;
}

void ZVAnimatorPanelViewController::handleOffsetForSelectedRows(const RowList& rows, const ui::Event& event) {
    if (rows.empty() || !tableView_)
        return;
    // With the "All" row among them, the rows move with the whole animation: moving them
    // as well would move them twice.
    if (std::any_of(rows.begin(), rows.end(), [](const auto& r) { return r && r->objectType() == ZVSliderCellTypeAll; })) {
        handleOffsetMainRowWithEvent(event);
        return;
    }
    std::vector<std::shared_ptr<ZVAnimSliderCell>> cells;
    for (const auto& row : rows)
        if (auto cell = row->cell(); cell && std::find(cells.begin(), cells.end(), cell) == cells.end())
            cells.push_back(cell);
    if (cells.empty())
        return;
    auto list = animationController();
    auto animation = list ? list->currentAnimation() : nullptr;

    // Snap targets, once per drag.
    std::vector<double> targets;
    if (rows.size() == 1) {
        const auto& r = rows.front();
        if (r->objectType() == ZVSliderCellTypeLayer) {
            for (const auto& other : tableRowObjects_)
                if (other->objectType() == ZVSliderCellTypeLayer && other->timeline() != r->timeline())
                    if (auto a = firstAttributeOfRow(*other)) {
                        targets.push_back(a->fromTime());
                        targets.push_back(a->toTime());
                    }
        } else if (animation) {
            const std::set<double> times = animation->keytimesExceptFromTimeline(r->timeline());
            targets.assign(times.begin(), times.end());
        }
    }

    const std::shared_ptr<ZVAnimSliderCell> c = cells.front();
    cg::Rect dragged = cg::kRectNull;
    std::vector<std::shared_ptr<ZVGroupKeyframeAttribute>> groups;
    for (const auto& cell : cells) {
        auto timeline = cell->timeline();
        auto a = timeline ? timeline->firstKeyframeAttribute() : nullptr;
        if (!a)
            continue;
        const cg::Rect r = cell->rectForSliderFromTime(a->fromTime(), a->toTime());
        if (!cg::rectIsNull(r))
            dragged = cg::rectIsNull(dragged) ? r : cg::rectUnion(dragged, r);
        if (auto group = std::dynamic_pointer_cast<ZVGroupKeyframeAttribute>(a)) {
            group->willEnterMouseHandleState();
            groups.push_back(group);
        }
    }
    if (cg::rectIsNull(dragged))
        dragged = {0, 0, 0, c->frame().size.height};
    std::vector<cg::Point> points;
    for (double x : c->xLocationsForTimes(targets))
        points.push_back({x, 0});

    const std::shared_ptr<ZVMultiKeyframeAttribute> proxy = multiKeyframeAttrSelection();
    const std::shared_ptr<ZVKeyFrameAttribute> single = rows.size() == 1 ? firstAttributeOfRow(*rows.front()) : nullptr;
    PanelCellDragView view(*tableView_, *c);
    ns::UndoGroupScope group(undoManager());
    // Inside the group, so the step is named when it is filed.
    ns::UndoActionNameScope name(undoManager(), cells.size() > 1 ? QStringLiteral("Move Timelines") : QStringLiteral("Move Timeline"));
    double pending = 0;
    QPointer<ZVSliderTableView> table = tableView_;
    checkSnapWithEventRectAttribute(
        view, event, PMRectAttribute(21), dragged, kRowSnapDistance, points,
        [&](bool, bool, bool finished, const ui::Event& e, cg::Point, cg::Point step, double, double) {
            if (finished)
                return;
            if (table)
                table->autoscroll(e);
            const double d = c->timeOffsetForPointDisplacement(step);
            const double v = validOffsetForRows(rows, d);
            const double offset = offsetForDragStep(pending, d, v);
            if (offset == 0)
                return;
            proxy->offsetTime(offset);
            if (single)
                single->updateKeys({QStringLiteral("startTime")}, 0.1);
        });
    for (const auto& g : groups)
        g->didEndMouseHandleState();
}

void ZVAnimatorPanelViewController::handleOffsetMainRowWithEvent(const ui::Event& event) {
    auto main = mainRow();
    auto cell = main ? main->cell() : nullptr;
    auto k = main ? firstAttributeOfRow(*main) : nullptr;
    auto list = animationController();
    auto animation = list ? list->currentAnimation() : nullptr;
    if (!cell || !k || !animation || !tableView_)
        return;
    ns::UndoActionNameScope name(undoManager(), QStringLiteral("Move Animation"));
    const cg::Rect dragged = cell->rectForSliderFromTime(k->fromTime(), k->toTime());
    double total = 0;
    list->startNoNeedUpdateDuration();
    std::optional<ns::UndoRegistrationOff> quiet(undoManager());
    checkSnapWithEventSourceBound(
        *tableView_, event, cg::rectIsNull(dragged) ? cg::Rect{0, 0, 0, 0} : dragged, kRowSnapDistance, {},
        [&](bool, bool, bool finished, const ui::Event& e, cg::Point, cg::Point step, double, double) {
            if (finished)
                return;
            tableView_->autoscroll(e);
            const double d = cell->timeOffsetForPointDisplacement(step);
            if (d != 0 && animation->offsetAnimation(d))
                total += d;
            k->updateKeys({QStringLiteral("startTime")}, 0.1);
        });
    // A start within 0.02 s of 0 goes to 0. The animation answers its start in single
    // precision, which can lie just above the earliest timeline's: the move uses the latter,
    // so that the earliest lands on 0 instead of being refused just short of it.
    if (animation->fromTime() < 0.02) {
        double exact = std::numeric_limits<double>::infinity();
        for (const auto& t : animation->timelines())
            if (auto a = t->firstKeyframeAttribute())
                exact = std::min(exact, a->fromTime());
        if (std::isfinite(exact) && exact > 0 && animation->offsetAnimation(-exact)) {
            total -= exact;
            k->updateKeys({QStringLiteral("startTime")}, 0.1);
        }
    }
    list->endNoNeedUpdateDuration();
    quiet.reset();
    if (total != 0)
        if (auto undo = undoManager())
            registerAnimationOffsetUndo(undo, animation, -total);
}

// ================= Keytime handles =================

void ZVAnimatorPanelViewController::animSliderCellHandleSetTimeForKeytimeIndex(
    ZVAnimSliderCell& cell, std::int64_t index, const std::shared_ptr<ZVKeyPathTimeline>& timeline, const ui::Event& event) {
    const std::shared_ptr<ns::Object> keepCell = cell.shared_from_this();
    auto row = tableRowForTimeline(timeline);
    auto canvas = pathView();
    if (!timeline || !row || !canvas || !tableView_)
        return;
    // The dragged keytime's row becomes the selection (unless it already is all of it).
    const RowList selected = selectedRows();
    if (!(selected.size() == 1 && selected.front() == row))
        removeAllSelection();
    addTableRowToSelection(row);
    const std::shared_ptr<ZVKeyFrameAttribute> k = timeline->firstKeyframeAttribute();
    canvas->setSelectedKeyframeAttribute(k);
    if (!k)
        return;
    if (row->objectType() == ZVSliderCellTypeAll) {
        handleSetMainRowTimeAtIndex(index, event);
        return;
    }
    const bool layerCell = dynamic_cast<ZVGroupAnimSliderCell*>(&cell) != nullptr;
    std::vector<double> targets;
    if (layerCell) {
        for (const auto& other : tableRowObjects_)
            if (other->objectType() == ZVSliderCellTypeLayer && other->timeline() != timeline)
                if (auto a = firstAttributeOfRow(*other)) {
                    targets.push_back(a->fromTime());
                    targets.push_back(a->toTime());
                }
    } else if (auto list = animationController()) {
        if (auto animation = list->currentAnimation()) {
            const std::set<double> times = animation->keytimesExceptFromTimeline(timeline);
            targets.assign(times.begin(), times.end());
        }
    }
    const std::vector<double> xs = cell.xLocationsForTimes(targets);
    auto main = mainRow();
    if (auto group = std::dynamic_pointer_cast<ZVGroupKeyframeAttribute>(k))
        if (auto mainAttribute = main ? firstAttributeOfRow(*main) : nullptr)
            group->saveTempFractionFromMainKeyframeAttribute(*mainAttribute);
    const bool alternate = event.hasOption();
    const QStringList keys = index == 0 ? QStringList{QStringLiteral("startTime"), QStringLiteral("duration")}
                                        : QStringList{QStringLiteral("duration")};
    auto setTime = [&](double t) {
        timeline->setTimeForKeytimeIndex(t, index, k, alternate);
        if (auto m = mainRow())
            if (auto mainCell = m->cell())
                mainCell->updateHighlightAttribute();
    };
    ns::UndoGroupScope group(undoManager());
    ns::UndoActionNameScope name(undoManager(), QStringLiteral("Move Keyframe"));
    if (event.hasCommand()) {
        // Command: the keytime follows the pointer without snapping.
        for (;;) {
            const ui::Event e = tableView_->nextDragOrUp();
            tableView_->autoscroll(e);
            setTime(cell.timeForLocation(cell.locationOfEvent(e)));
            cell.setNeedsDisplay();
            if (e.isMouseUp())
                break;
        }
        return;
    }
    PanelCellDragView view(*tableView_, cell);
    bool first = true;
    checkSnapWithEventSnapValues(view, event, kKeytimeSnapDistance, xs, {}, {},
                                 [&](bool, bool, bool, cg::Point point, cg::Point, bool finished, const ui::Event& e) {
                                     tableView_->autoscroll(e);
                                     if (finished)
                                         return;
                                     if (first) {
                                         first = false;
                                         return;
                                     }
                                     setTime(cell.timeForLocation(point));
                                     cell.setNeedsDisplay();
                                     if (layerCell)
                                         k->updateKeys(keys, 0.1);
                                 });
}

void ZVAnimatorPanelViewController::handleSetMainRowTimeAtIndex(std::int64_t index, const ui::Event& event) {
    auto main = mainRow();
    auto cell = main ? main->cell() : nullptr;
    auto k = main ? firstAttributeOfRow(*main) : nullptr;
    auto list = animationController();
    auto animation = list ? list->currentAnimation() : nullptr;
    if (!cell || !k || !animation || !tableView_)
        return;
    ns::UndoActionNameScope name(undoManager(), QStringLiteral("Stretch Animation"));
    const double from = animation->fromTime();
    const double to = animation->toTime();
    for (const auto& timeline : animation->timelines())
        if (auto a = timeline->firstKeyframeAttribute())
            a->saveTempFraction();
    const QStringList keys = index == 0 ? QStringList{QStringLiteral("startTime"), QStringLiteral("duration")}
                                        : QStringList{QStringLiteral("duration")};
    PanelCellDragView view(*tableView_, *cell);
    std::optional<ns::UndoRegistrationOff> quiet(undoManager());
    checkSnapWithEventSnapValues(view, event, kKeytimeSnapDistance, {}, {}, {},
                                 [&](bool, bool, bool, cg::Point point, cg::Point, bool finished, const ui::Event& e) {
                                     tableView_->autoscroll(e);
                                     if (finished)
                                         return;
                                     const double t = cell->timeForLocation(point);
                                     if (index == 0)
                                         animation->setFromTime(t);
                                     else
                                         animation->setToTime(t);
                                     cell->setNeedsDisplay();
                                     cell->updateHighlightAttribute();
                                     k->updateKeys(keys, 0.1);
                                 });
    quiet.reset();
    // A drag that ends where it started leaves nothing to undo.
    auto undo = undoManager();
    if (!undo)
        return;
    if (index == 1 && animation->toTime() != to)
        registerAnimationTimeUndo(undo, animation, true, to);
    else if (index == 0 && animation->fromTime() != from)
        registerAnimationTimeUndo(undo, animation, false, from);
}
