// The timeline's keyboard (the key map is ZVTimelineKeyMap), moving the row selection up and
// down, selecting every timeline, and the next and previous keytime of the animation.
#include "timeline/ZVAnimatorPanelViewController.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVLayerTimelines.h"
#include "animation/ZVMainTimeline.h"
#include "animation/ZVMultiKeyframeAttribute.h"
#include "canvas/KMPathView.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/UndoManager.h"
#include "platform/ns/UndoScopes.h"
#include "timeline/ZVAnimatorTableRow.h"
#include "timeline/ZVTimelineKeyMap.h"

#include <algorithm>

namespace {

// Null is refused explicitly, because a null entry in the list would otherwise match a null row.
std::optional<std::size_t> indexOfRow(const ZVAnimatorPanelViewController::RowList& rows,
                                      const std::shared_ptr<ZVAnimatorTableRow>& row) {
    auto it = std::find(rows.begin(), rows.end(), row);
    if (!row || it == rows.end())
        return std::nullopt;
    return std::size_t(it - rows.begin());
}

} // namespace

// ================= Keys =================

void ZVAnimatorPanelViewController::keyDown(const ui::Event& event) {
    // Holds the panel until the method returns, since the commands below change selection, rows
    // and animation and could release its last outside owner.
    const std::shared_ptr<ns::Object> keep = shared_from_this();
    auto canvas = pathView();
    auto list = animationController();
    std::shared_ptr<ZVKeyFrameAttribute> a = canvas ? canvas->selectedKeyframeAttribute() : nullptr;
    ZVTimelineKeyState state;
    state.playing = list && list->playingAnimation();
    // The order matters: the main row is recognised by its type first, then the multiple selection
    // by identity with the panel's proxy. With no canvas the attribute is null, which counts as
    // None.
    if (!a)
        state.selection = ZVTimelineKeySelection::None;
    else if (std::dynamic_pointer_cast<ZVMainKeyframeAttribute>(a))
        state.selection = ZVTimelineKeySelection::MainRow;
    else if (a == multiKeyframeAttrSelection_)
        state.selection = ZVTimelineKeySelection::Multiple;
    else
        state.selection = ZVTimelineKeySelection::Other;
    // Taken before the command runs, so stretching and moving work on the selection as it was when
    // the key went down.
    const TimelineList selected = allSelectedTimelines();
    // One step is a tenth of the ruler's major interval, so keys move less when zoomed in. With a
    // major interval of 0.5 s the step is 0.05 s, and a command with stepTenths 10 moves by 0.5 s.
    // Without a table the interval counts as 1 s.
    const double step = (tableView_ ? tableView_->majorIntervalSecond() : 1.0) * 0.1;
    const ZVTimelineKeyCommand command = timelineKeyCommand(event, state);
    // The step a key makes is named after what the key did (a command that names its own keeps
    // its name).
    ns::UndoActionNameScope name(undoManager(), QString());

    switch (command.action) {
    case ZVTimelineKeyAction::None:
        break;
    case ZVTimelineKeyAction::DeleteTimelines: {
        // Each removal rebuilds the rows, so the timelines are collected before the first.
        TimelineList timelines;
        for (const auto& row : selectedRows())
            if (auto t = row->timeline())
                timelines.push_back(t);
        auto animation = list ? list->currentAnimation() : nullptr;
        if (!animation)
            break;
        // Keeps only timelines that the current animation lists. This runs before the empty check
        // and the naming, so the undo name counts what is really removed.
        std::erase_if(timelines, [&](const auto& t) {
            const auto& all = animation->timelines();
            return std::find(all.begin(), all.end(), t) == all.end();
        });
        if (timelines.empty())
            break;
        // All removals share one group, so a single undo brings every deleted timeline back.
        ns::UndoGroupScope group(undoManager());
        ns::UndoActionNameScope named(undoManager(), timelines.size() > 1 ? QStringLiteral("Delete Timelines")
                                                                         : QStringLiteral("Delete Timeline"));
        for (const auto& t : timelines)
            list->removeTimeline(t, animation);
        break;
    }
    case ZVTimelineKeyAction::SelectAll:
        selectAll();
        break;
    case ZVTimelineKeyAction::TogglePlay:
        if (list)
            list->setPlayingAnimation(!list->playingAnimation());
        break;
    case ZVTimelineKeyAction::StretchTimelines: {
        ns::UndoGroupScope group(undoManager());
        ns::UndoActionNameScope duration(undoManager(), QStringLiteral("Duration"));
        for (const auto& t : selected)
            t->incrementDurationByTime(step * command.stepTenths);
        break;
    }
    case ZVTimelineKeyAction::MoveTimelines:
        moveSelectedTimelines(selected, step * command.stepTenths);
        break;
    case ZVTimelineKeyAction::SelectRowDown:
        timelineDown();
        break;
    case ZVTimelineKeyAction::SelectRowUp:
        timelineUp();
        break;
    case ZVTimelineKeyAction::SelectNextRow:
        selectNextRow();
        break;
    case ZVTimelineKeyAction::SelectAttributeKeytime:
        if (a) {
            if (command.backwards)
                a->selectPreviousKeytimeIndex();
            else
                a->selectNextKeytimeIndex();
        }
        break;
    case ZVTimelineKeyAction::JumpToAnimationKeytime: {
        if (!list)
            break;
        const double t = command.backwards ? prevKeytimeOfCurrentTimeAndAnimation() : nextKeytimeOfCurrentTimeAndAnimation();
        // The time is set only if it differs, as with an animation without keytimes, where the
        // jump returns the current time. The playhead text is refreshed either way.
        if (t != list->currentTime())
            list->setCurrentTime(t);
        list->updateAnimatorInfoWithPlayheadTimeText();
        break;
    }
    case ZVTimelineKeyAction::JumpToAttributeKeytime: {
        if (!list || !a)
            break;
        const double now = list->currentTime();
        // The attribute itself picks the neighbouring keytime from the current time and returns
        // that keytime's time, so its selected index and the playhead move together.
        const double t = command.backwards ? a->selectPrevKeytimeIndexOfCurrentTime(now)
                                           : a->selectNextKeytimeIndexOfCurrentTime(now);
        list->setCurrentTime(t);
        list->updateAnimatorInfoWithPlayheadTimeText();
        break;
    }
    }
    // Runs after the switch and apart from it: a command can carry a shortcut whatever its action
    // is. The outer undo name, empty until now, is filled in here.
    if (command.shortcut) {
        name.setName(QStringLiteral("Add Timeline"));
        handleAddOrSelectKeyframeWithKeypathWithShortcutKey(event.characters);
    }
    if (command.numberStep == ZVTimelineNumberStep::Number)
        handleKeySelectedWithNumber(command.number, event);
}

bool ZVAnimatorPanelViewController::passesKeyOn(const ui::Event& event) const {
    // Which keys go on does not depend on the selection or on playback.
    return timelineKeyCommand(event, {}).numberStep == ZVTimelineNumberStep::PassOn;
}

// Moves all timelines by the same offset or none of them, so their spacing is kept. Each is first
// asked whether it accepts d, and nothing is changed until all have answered.
void ZVAnimatorPanelViewController::moveSelectedTimelines(const TimelineList& timelines, double d) {
    if (timelines.empty() || d == 0)
        return;
    bool all = true;
    double largest = 0;
    for (const auto& t : timelines) {
        double minOffset = 0;
        if (!t->canOffsetFirstKeyframeAttributeBy(d, &minOffset)) {
            // The largest move left that every refusing timeline allows keeps them in step.
            largest = all ? minOffset : std::max(largest, minOffset);
            all = false;
        }
    }
    // Example for d = -0.5: if two timelines refuse and report -0.2 and -0.3, the larger value,
    // -0.2, is used for every timeline, including those that accepted -0.5. If one reports 0,
    // nobody moves and no undo step is opened.
    const double offset = all ? d : largest;
    if (offset == 0)
        return;
    ns::UndoGroupScope group(undoManager());
    ns::UndoActionNameScope name(undoManager(), timelines.size() > 1 ? QStringLiteral("Move Timelines")
                                                                     : QStringLiteral("Move Timeline"));
    for (const auto& t : timelines)
        t->offsetFirstKeyframeAttributeBy(offset);
}

// Moves to the row after the last selected one and, unlike timelineDown, also stops on layer
// headers and wraps round.
void ZVAnimatorPanelViewController::selectNextRow() {
    if (tableRowObjects_.empty())
        return;
    const RowList selected = selectedRows();
    // Zero is the fallback for no selection, for a selected row no longer in the table, and for
    // the last row. With five rows and row 4 selected, 4 + 1 is not below 5, so row 0 comes next.
    std::size_t next = 0;
    if (!selected.empty())
        if (auto i = indexOfRow(tableRowObjects_, selected.back()); i && *i + 1 < tableRowObjects_.size())
            next = *i + 1;
    const std::shared_ptr<ZVAnimatorTableRow> row = tableRowObjects_[next];
    removeAllSelection();
    addTableRowToSelection(row);
    auto timeline = row->timeline();
    // A row without a timeline clears the selected attribute, so that it does not stay on the row
    // just left.
    setSelectedKeyframeAttribute(timeline ? timeline->firstKeyframeAttribute() : nullptr, 0);
}

// Digits count from 1 and indexes from 0, so 3 becomes index 2, and 0 becomes -1, which the callee
// rejects. Command alone with a digit is ignored here. The test is for equality, so Command
// together with another modifier still passes.
void ZVAnimatorPanelViewController::handleKeySelectedWithNumber(int number, const ui::Event& event) {
    if (event.modifierFlags != ui::kCommandKeyMask)
        handleSelectSelectedKeyframeAtKeytimeIndex(number - 1, event);
}

void ZVAnimatorPanelViewController::handleSelectSelectedKeyframeAtKeytimeIndex(std::int64_t i, const ui::Event& event) {
    auto canvas = pathView();
    auto list = animationController();
    if (!canvas || !list || i < 0)
        return;
    // With Option the index picks a timeline of the canvas's selected layer in the current
    // animation, and the playhead stays. Without it, the index picks a keytime of the selected
    // attribute. An index past the end does nothing in either case.
    if (event.hasOption()) {
        auto layer = std::dynamic_pointer_cast<ZVPathGroup>(canvas->selectedPathContainer());
        if (!layer)
            return;
        const TimelineList timelines = list->timelinesForCurrentAnimationAndPathGroup(*layer);
        if (i < std::int64_t(timelines.size()))
            selectOnlyKeyframeAttribute(timelines[std::size_t(i)]->firstKeyframeAttribute());
        return;
    }
    std::shared_ptr<ZVKeyFrameAttribute> a = canvas->selectedKeyframeAttribute();
    if (!a || i >= a->keytimeCount())
        return;
    // The index must be set first, because the next line asks for the time of the selected keytime
    // and moves the playhead there.
    a->setSelectedKeytimeIndex(i);
    list->setCurrentTime(a->selectedKeytimeIndexTime());
}

// Turns a typed key into a key path of the focused layer, then selects its existing timeline or
// adds a new one.
void ZVAnimatorPanelViewController::handleAddOrSelectKeyframeWithKeypathWithShortcutKey(const QString& key) {
    std::shared_ptr<ZVPathGroup> layer = focusedPathGroup();
    if (!layer || key.isEmpty())
        return;
    const QStringList animatable = layer->layerAnimatableProperties();
    QString keypath;
    // Only key paths this layer can animate are considered, so a shortcut may be shared by key
    // paths of different layer kinds. If several fit, the first in the map's key order wins. The
    // comparison is case sensitive.
    for (const auto& [path, shortcut] : shortcutList())
        if (shortcut == key && animatable.contains(path)) {
            keypath = path;
            break;
        }
    if (keypath.isEmpty())
        return;
    // A key path that already has a timeline does not get a second one: its first attribute is
    // selected or deselected instead.
    if (auto timeline = ZVLayerTimelines::keypathTimelineForKeypath(*layer, keypath))
        selectOrDeselectOnlyKeyframeAttribute(timeline->firstKeyframeAttribute());
    else
        addKeyframeWithKeypath(keypath);
}

// ================= Row order =================

namespace {

// One step of the row selection up or down, passing over layer header rows. A walk that ends
// on a header (the first or last row) leaves the canvas's selected attribute as it was.
void stepRowSelection(ZVAnimatorPanelViewController& panel, bool up) {
    const auto& rows = panel.tableRowObjects();
    // A copy, because the loop below empties and refills the panel's selection while the starting
    // row is still needed.
    const ZVAnimatorPanelViewController::RowList selected = panel.selectedRows();
    // With nothing selected, both directions start at the first row, even if it is a header, and
    // the canvas's attribute is not touched.
    if (selected.empty()) {
        if (!rows.empty())
            panel.addTableRowToSelection(rows.front());
        return;
    }
    auto canvas = panel.pathView();
    // Remembered before the walk so that it can be put back if only headers are found.
    const std::shared_ptr<ZVKeyFrameAttribute> before = canvas ? canvas->selectedKeyframeAttribute() : nullptr;
    // A multiple selection is left from its edge in the direction of travel: from its first row
    // going up, from its last going down.
    const std::shared_ptr<ZVAnimatorTableRow> from = up ? selected.front() : selected.back();
    std::optional<std::size_t> i = indexOfRow(rows, from);
    bool moved = false;
    for (;;) {
        // Stops at either end of the table, or at once if the starting row is no longer in it.
        // There is no wrapping here.
        if (!i || (up && *i == 0) || (!up && *i + 1 >= rows.size())) {
            if (moved && canvas)
                canvas->setSelectedKeyframeAttribute(before);
            return;
        }
        const std::size_t j = up ? *i - 1 : *i + 1;
        const std::shared_ptr<ZVAnimatorTableRow> next = rows[j];
        panel.removeAllSelection();
        panel.addTableRowToSelection(next);
        moved = true;
        // Headers are selected in passing and then left again. With key path, header, key path at
        // 0, 1 and 2, going down from 0 selects 1, continues, and ends on 2.
        if (next->objectType() == ZVSliderCellTypeLayer) {
            i = j;
            continue;
        }
        auto timeline = next->timeline();
        auto attribute = timeline ? timeline->firstKeyframeAttribute() : nullptr;
        if (ZVSliderTableView* table = panel.timelineTable()) {
            // The rows share their horizontal geometry: any made cell measures the bar.
            std::shared_ptr<ZVAnimSliderCell> cell = next->cell() ? next->cell() : from->cell();
            // Brings the row into view even when there is no bar to measure. The scroll to the bar
            // comes after it.
            table->scrollRowToVisible(j);
            if (cell && attribute) {
                cg::Rect r = cell->rectForKeyframeAttribute(*attribute);
                if (!cg::rectIsNull(r) && cg::rectIsFinite(r)) {
                    const cg::Rect row = table->rectOfRow(j);
                    // The bar's rectangle is relative to its row, so the row's y is added, with a
                    // margin of 10 on each side. A bar at (50, 4) sized 30 by 12 in a row at y 200
                    // becomes (40, 194) sized 50 by 32.
                    r = {r.origin.x - 10, row.origin.y + r.origin.y - 10, r.size.width + 20, r.size.height + 20};
                    // Going up to the main row, only the 10 units just before its bar are
                    // requested, so a long bar is scrolled to its start and not to some other
                    // part.
                    if (up && next == panel.mainRow())
                        r.size.width = 10;
                    table->scrollRectToVisible(r);
                }
            }
        }
        // The canvas learns of the new attribute only on the final row, not for each header
        // passed. A row without a timeline sets null.
        if (canvas)
            canvas->setSelectedKeyframeAttribute(attribute);
        return;
    }
}

} // namespace

void ZVAnimatorPanelViewController::timelineUp() { stepRowSelection(*this, true); }

void ZVAnimatorPanelViewController::timelineDown() { stepRowSelection(*this, false); }

// ================= Select all =================

void ZVAnimatorPanelViewController::selectAll() {
    auto canvas = pathView();
    if (!canvas || !tableView_)
        return;
    // One proxy attribute stands for the whole set. Each key-path cell adds its timeline to it, so
    // the canvas still has a single selected attribute.
    const std::shared_ptr<ZVMultiKeyframeAttribute> proxy = multiKeyframeAttrSelection();
    canvas->setSelectedKeyframeAttribute(proxy);
    // Only the cells the table has made: rows scrolled out of sight are not selected.
    for (const auto& made : tableView_->cellsAtColumnIndex(0)) {
        auto cell = std::dynamic_pointer_cast<ZVAnimSliderCell>(made);
        if (!cell)
            continue;
        // Layer headers and cells of type All do not join the set, and keyframes selected in them
        // are cleared.
        if (cell->cellType() == ZVSliderCellTypeLayer || cell->cellType() == ZVSliderCellTypeAll) {
            cell->deselectAllKeyframe();
        } else {
            proxy->addTimeline(cell->timeline());
            cell->selectFirstAttrWithoutNotification(true);
        }
    }
    // Called once after the loop, when the proxy already holds every timeline it was given.
    setSelectedKeyframeAttribute(proxy, 0);
}

// The notification may come from another canvas, so only one sent by this panel's own canvas is
// acted on. Both sides are compared as ns::Object pointers.
void ZVAnimatorPanelViewController::selectAllTimelines(const ns::Notification& n) {
    auto canvas = pathView();
    if (canvas && n.object.toObject().get() == static_cast<ns::Object*>(canvas.get()))
        selectAll();
}

// ================= Next and previous keytime =================

double ZVAnimatorPanelViewController::nextKeytimeOfCurrentTime(double t, const std::vector<double>& values) {
    if (values.empty())
        return t;
    // Takes the first value more than 0.005 later, so a playhead already on a keytime moves on
    // despite rounding. This gives the nearest one only if the values ascend. With 0, 1 and 2.5
    // and the time at 1, the result is 2.5.
    for (double v : values)
        if (double(float(v)) - t > 0.005)
            return double(float(v));
    // Nothing lies later, so the jump wraps to the first keytime: from 2.5 in the example above
    // back to 0.
    return double(float(values.front()));
}

double ZVAnimatorPanelViewController::prevKeytimeOfCurrentTime(double t, const std::vector<double>& values) {
    if (values.empty())
        return t;
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        if (t - double(float(*it)) > 0.005)
            return double(float(*it));
    return double(float(values.back()));
}

// Without a list there is no current time, so the result is 0. With a list but no animation, the
// empty values make the result the current time, and the playhead stays.
double ZVAnimatorPanelViewController::nextKeytimeOfCurrentTimeAndAnimation() const {
    auto list = animationController();
    auto animation = list ? list->currentAnimation() : nullptr;
    if (!list)
        return 0;
    return nextKeytimeOfCurrentTime(list->currentTime(), animation ? animation->keytimeValuesArray() : std::vector<double>{});
}

double ZVAnimatorPanelViewController::prevKeytimeOfCurrentTimeAndAnimation() const {
    auto list = animationController();
    auto animation = list ? list->currentAnimation() : nullptr;
    if (!list)
        return 0;
    return prevKeytimeOfCurrentTime(list->currentTime(), animation ? animation->keytimeValuesArray() : std::vector<double>{});
}
