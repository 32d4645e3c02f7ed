// The panel's selected rows, the multi-selection attribute that mirrors their timelines, and
// the keyframe attribute the canvas shows as selected.
//
// The list holds rows weakly; a row that died in a rebuild is dropped rather than counted, and
// a row is listed once, so "two or more selected" always means two live rows.
#include "timeline/ZVAnimatorPanelViewController.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVMainTimeline.h"
#include "animation/ZVMultiKeyframeAttribute.h"
#include "canvas/KMPathView.h"
#include "layers/ZVPathGroup.h"
#include "timeline/ZVAnimatorTableRow.h"
#include "timeline/ZVGroupAnimSliderCell.h"

#include <algorithm>

// Keeps the selected rows, the shared multi-attribute and the canvas's selected attribute in step.
// A press on a cell arrives in didSelectKeyframeAttribute or animSliderCellTimelineDidSelected;
// both change the row list first and then count it, because the count decides which attribute goes
// to setSelectedKeyframeAttribute. From two rows up that is the shared multi-attribute, below two
// a single attribute or none. setSelectedKeyframeAttribute moves the delegate, tells the canvas
// and then moves the layer focus. Rows are found by comparing timeline pointers, cells by
// comparing their timeline's first attribute.
ZVAnimatorPanelViewController::RowList ZVAnimatorPanelViewController::selectedRows() const {
    RowList rows;
    for (const auto& weak : selectedTimelinesPtrs_)
        if (auto row = weak.lock())
            rows.push_back(row);
    return rows;
}

// Built on the first call and reused after that, so a pointer comparison is enough to tell whether
// the canvas currently shows the multi-selection. Its undo manager is the canvas's at the moment
// of that first call.
std::shared_ptr<ZVMultiKeyframeAttribute> ZVAnimatorPanelViewController::multiKeyframeAttrSelection() {
    if (!multiKeyframeAttrSelection_) {
        multiKeyframeAttrSelection_ = std::make_shared<ZVMultiKeyframeAttribute>();
        multiKeyframeAttrSelection_->_setUndoManager(undoManager());
    }
    return multiKeyframeAttrSelection_;
}

// A null row is ignored, so callers can pass the result of tableRowForTimeline straight in. A row
// already listed returns before its cell and the multi-attribute are touched, which keeps its
// timeline from being added twice.
void ZVAnimatorPanelViewController::addTableRowToSelection(const std::shared_ptr<ZVAnimatorTableRow>& row) {
    if (!row)
        return;
    std::erase_if(selectedTimelinesPtrs_, [](const auto& w) { return w.expired(); });
    if (std::any_of(selectedTimelinesPtrs_.begin(), selectedTimelinesPtrs_.end(),
                    [&](const auto& w) { return w.lock() == row; }))
        return;
    selectedTimelinesPtrs_.push_back(row);
    std::shared_ptr<ZVKeyPathTimeline> timeline = row->timeline();
    if (auto cell = row->cell())
        cell->setSelectedKeyframeAttribute(timeline ? timeline->firstKeyframeAttribute() : nullptr);
    // The "All" row stands for the whole animation: it never joins the multi-selection, whose
    // moves would otherwise move the animation and its selected timelines twice.
    if (!std::dynamic_pointer_cast<ZVMainTimeline>(timeline))
        multiKeyframeAttrSelection()->addTimeline(timeline);
}

// Returns true when the row was listed and has been taken out, false when there was nothing to
// remove.
bool ZVAnimatorPanelViewController::removeTableRowFromSelection(const std::shared_ptr<ZVAnimatorTableRow>& row) {
    std::erase_if(selectedTimelinesPtrs_, [](const auto& w) { return w.expired(); });
    // The test on row makes a null argument match nothing, so past the early return below row is
    // known to be non-null and can be dereferenced.
    auto it = std::find_if(selectedTimelinesPtrs_.begin(), selectedTimelinesPtrs_.end(),
                           [&](const auto& w) { return row && w.lock() == row; });
    if (it == selectedTimelinesPtrs_.end())
        return false;
    selectedTimelinesPtrs_.erase(it);
    if (auto cell = row->cell())
        cell->setSelectedKeyframeAttribute(nullptr);
    multiKeyframeAttrSelection()->removeTimeline(row->timeline());
    return true;
}

void ZVAnimatorPanelViewController::removeAllSelection() {
    // The cells are reached through the rows, so they have to be unmarked before the list is
    // cleared.
    for (const auto& row : selectedRows())
        if (auto cell = row->cell())
            cell->setSelectedKeyframeAttribute(nullptr);
    selectedTimelinesPtrs_.clear();
    multiKeyframeAttrSelection()->removeAllTimelines();
    if (auto canvas = pathView())
        canvas->setSelectedKeyframeAttribute(nullptr);
}

// The timelines come in the order the rows were selected. Rows without a timeline are left out, so
// the result can be shorter than selectedRows().
std::vector<std::shared_ptr<ZVKeyPathTimeline>> ZVAnimatorPanelViewController::theSelectedTimelines() const {
    std::vector<std::shared_ptr<ZVKeyPathTimeline>> timelines;
    for (const auto& row : selectedRows())
        if (auto t = row->timeline())
            timelines.push_back(t);
    return timelines;
}

// Answers from the attribute the canvas shows, not from the row list: the multi-attribute gives
// all its timelines, any other attribute gives the one that owns it, and no attribute gives an
// empty list.
ZVAnimatorPanelViewController::TimelineList ZVAnimatorPanelViewController::allSelectedTimelines() const {
    auto canvas = pathView();
    std::shared_ptr<ZVKeyFrameAttribute> a = canvas ? canvas->selectedKeyframeAttribute() : nullptr;
    if (!a)
        return {};
    // The attribute is non-null here, so a multi-attribute that has not been created yet cannot
    // match by both pointers being null.
    if (a == multiKeyframeAttrSelection_)
        return multiKeyframeAttrSelection_->selectedTimelines();
    if (auto owner = a->ownerTimeline())
        return {owner};
    return {};
}

std::shared_ptr<ZVAnimatorTableRow> ZVAnimatorPanelViewController::tableRowInSelectionForTimeline(
    const std::shared_ptr<ZVKeyPathTimeline>& timeline) const {
    // Rows may have no timeline, and without this test a null argument would match the first of
    // them.
    if (!timeline)
        return nullptr;
    for (const auto& row : selectedRows())
        if (row->timeline() == timeline)
            return row;
    return nullptr;
}

// Searches every row of the table from the top, selected or not, and gives null when the timeline
// has no row.
std::shared_ptr<ZVAnimatorTableRow> ZVAnimatorPanelViewController::tableRowForTimeline(
    const std::shared_ptr<ZVKeyPathTimeline>& timeline) const {
    if (!timeline)
        return nullptr;
    for (const auto& row : tableRowObjects_)
        if (row->timeline() == timeline)
            return row;
    return nullptr;
}

// ================= The canvas's selected attribute =================

void ZVAnimatorPanelViewController::setSelectedKeyframeAttribute(const std::shared_ptr<ZVKeyFrameAttribute>& attribute,
                                                                 std::int64_t keytimeIndex) {
    auto canvas = pathView();
    if (!canvas)
        return;
    std::shared_ptr<ZVKeyFrameAttribute> current = canvas->selectedKeyframeAttribute();
    // Selecting the same attribute again changes nothing, except for the multi-attribute: it stays
    // the same object while timelines join and leave it. The empty will/did pair makes the
    // observers of keytimeValues read it again, which is how the table's snap times follow the new
    // set.
    if (attribute && attribute == current) {
        if (attribute == multiKeyframeAttrSelection_) {
            attribute->willChangeValueForKey(QStringLiteral("keytimeValues"));
            attribute->didChangeValueForKey(QStringLiteral("keytimeValues"));
        }
        return;
    }
    // The outgoing attribute lets go of the panel before the incoming one takes it as delegate.
    if (current)
        current->setDelegate(nullptr);
    if (attribute) {
        attribute->setDelegate(std::static_pointer_cast<ZVKeyFrameAttributeDelegate>(self()));
        if (auto owner = attribute->ownerTimeline())
            if (auto layer = owner->ownerPathGroup())
                layer->setPrevSelectedKeyframeAttr(attribute);
    }
    canvas->setSelectedKeyframeAttribute(attribute);
    // Set after the attribute, because the index counts keyframes within the attribute just
    // selected.
    canvas->setSelectedKeytimeIndexWithoutTriggerCurrentTime(keytimeIndex);
    // The main attribute stands for the whole animation and a null one for no selection; neither
    // moves the layer focus.
    if (attribute && !std::dynamic_pointer_cast<ZVMainKeyframeAttribute>(attribute))
        if (auto layer = attribute->pathGroup())
            setFocusedPathGroup(layer);
}

std::shared_ptr<ZVAnimSliderCell> ZVAnimatorPanelViewController::cellForKeyframeAttribute(
    const std::shared_ptr<ZVKeyFrameAttribute>& attribute) const {
    if (!tableView_ || !attribute)
        return nullptr;
    for (const auto& cell : tableView_->cellsAtColumnIndex(0))
        if (auto slider = std::dynamic_pointer_cast<ZVAnimSliderCell>(cell))
            if (auto t = slider->timeline(); t && t->firstKeyframeAttribute() == attribute)
                return slider;
    return nullptr;
}

void ZVAnimatorPanelViewController::deselectCellsExcept(const std::shared_ptr<ZVKeyFrameAttribute>& attribute) {
    if (!tableView_)
        return;
    // A slider cell without a timeline is deselected as well, since it cannot belong to the
    // attribute being kept.
    for (const auto& cell : tableView_->cellsAtColumnIndex(0))
        if (auto slider = std::dynamic_pointer_cast<ZVAnimSliderCell>(cell))
            if (auto t = slider->timeline(); !t || t->firstKeyframeAttribute() != attribute)
                slider->deselectAllKeyframe();
}

void ZVAnimatorPanelViewController::selectOnlyKeyframeAttribute(const std::shared_ptr<ZVKeyFrameAttribute>& attribute) {
    if (!attribute)
        return;
    deselectCellsExcept(attribute);
    // The attribute's own selected keyframe index is passed on, so the selection returns to the
    // keyframe it last had.
    setSelectedKeyframeAttribute(attribute, attribute->selectedKeytimeIndex());
}

// Works as a toggle. With A on the canvas, a call with A deselects its cell and leaves the canvas
// with nothing; a call with B puts B there with its own keyframe index.
void ZVAnimatorPanelViewController::selectOrDeselectOnlyKeyframeAttribute(
    const std::shared_ptr<ZVKeyFrameAttribute>& attribute) {
    if (!attribute)
        return;
    deselectCellsExcept(attribute);
    auto canvas = pathView();
    if (canvas && canvas->selectedKeyframeAttribute() == attribute) {
        if (auto cell = cellForKeyframeAttribute(attribute))
            cell->deselectAllKeyframe();
        setSelectedKeyframeAttribute(nullptr, 0);
        return;
    }
    setSelectedKeyframeAttribute(attribute, attribute->selectedKeytimeIndex());
}

// ================= Calls from the cells and the table =================

void ZVAnimatorPanelViewController::animSliderCellDidSelectKeyframeAttribute(
    ZVAnimSliderCell& cell, const std::shared_ptr<ZVKeyFrameAttribute>& attribute, std::int64_t keyTimeIndex) {
    didSelectKeyframeAttribute(&cell, attribute, keyTimeIndex);
}

void ZVAnimatorPanelViewController::didSelectKeyframeAttribute(ZVAnimSliderCell*,
                                                               const std::shared_ptr<ZVKeyFrameAttribute>& attribute,
                                                               std::int64_t keyTimeIndex) {
    // Holds the panel for the whole call, because the selection changes below run observers and
    // delegates that could drop the last other reference to it.
    const std::shared_ptr<ns::Object> keep = shared_from_this();
    std::shared_ptr<ZVKeyPathTimeline> owner = attribute ? attribute->ownerTimeline() : nullptr;
    if (ui::currentEventModifierFlags() & ui::kCommandKeyMask) {
        // With Command held, a press toggles the row. With A and B selected, pressing A leaves B,
        // and the canvas gets B's attribute, not the pressed one. With A, B and C selected,
        // pressing A leaves two rows, so control runs on to the end and the multi-attribute is
        // selected again.
        if (auto selected = tableRowInSelectionForTimeline(owner)) {
            removeTableRowFromSelection(selected);
            // Fewer than two left: the remaining row's attribute, or none.
            const RowList left = selectedRows();
            if (left.size() == 1) {
                auto t = left.front()->timeline();
                setSelectedKeyframeAttribute(t ? t->firstKeyframeAttribute() : nullptr, keyTimeIndex);
                return;
            }
            if (left.empty()) {
                setSelectedKeyframeAttribute(nullptr, keyTimeIndex);
                return;
            }
        } else {
            addTableRowToSelection(tableRowForTimeline(owner));
        }
    } else {
        if (attribute) {
            // A plain press inside the selection keeps it: with A and B selected, pressing A still
            // ends in the multi-attribute. Pressing C clears both and leaves C alone.
            if (!tableRowInSelectionForTimeline(owner)) {
                removeAllSelection();
                addTableRowToSelection(tableRowForTimeline(owner));
            }
        } else {
            removeAllSelection();
        }
        std::shared_ptr<ZVPathGroup> layer = attribute ? attribute->pathGroup() : nullptr;
        // Remembers the group cell of the pressed layer, which the time observers redraw later.
        // The first matching row is enough; if no row matches, the earlier cell stays.
        for (const auto& row : tableRowObjects_)
            if (row->objectType() == 1 && layer && row->pathGroup() == layer) {
                if (auto group = std::dynamic_pointer_cast<ZVGroupAnimSliderCell>(row->cell()))
                    groupAnimSlider_ = group;
                break;
            }
    }
    // Zero rows also take the first branch, so an attribute whose timeline has no row can still be
    // selected. The multi-attribute gets index 0, because the pressed index belongs to a single
    // timeline.
    if (selectedRowCount() < 2)
        setSelectedKeyframeAttribute(attribute, keyTimeIndex);
    else
        setSelectedKeyframeAttribute(std::static_pointer_cast<ZVKeyFrameAttribute>(multiKeyframeAttrSelection()), 0);
}

void ZVAnimatorPanelViewController::animSliderCellTimelineDidSelected(ZVAnimSliderCell&,
                                                                      const std::shared_ptr<ZVKeyPathTimeline>& timeline,
                                                                      std::int64_t keyTimeIndex, bool selected) {
    std::shared_ptr<ZVAnimatorTableRow> row;
    // Searches from the bottom, so if two rows shared the timeline the lower one would be taken.
    for (auto it = tableRowObjects_.rbegin(); it != tableRowObjects_.rend(); ++it)
        if ((*it)->timeline() == timeline) {
            row = *it;
            break;
        }
    if (selected)
        addTableRowToSelection(row);
    else
        removeTableRowFromSelection(row);
    // Counted after the row was added or removed, so the choice below reflects the new selection.
    // ns::NotFound stands for no keyframe.
    const std::size_t n = selectedRowCount();
    if (n == 0)
        setSelectedKeyframeAttribute(nullptr, ns::NotFound);
    else if (n == 1)
        setSelectedKeyframeAttribute(selected && timeline ? timeline->firstKeyframeAttribute() : nullptr, keyTimeIndex);
    else
        setSelectedKeyframeAttribute(std::static_pointer_cast<ZVKeyFrameAttribute>(multiKeyframeAttrSelection()), ns::NotFound);
}

// Focuses the layer that the selected rows have in common, and falls back to the layer of the cell
// under the mouse when no row is selected. Returns whether a layer was focused.
bool ZVAnimatorPanelViewController::tableViewHandleMouseUpAtCell(ZVSliderTableView&, ZVTableCellView* cell) {
    std::shared_ptr<ZVPathGroup> candidate;
    const RowList rows = selectedRows();
    if (!rows.empty()) {
        for (const auto& row : rows) {
            if (row->objectType() == 2)
                continue;
            auto layer = row->pathGroup();
            if (!layer)
                continue;
            if (!candidate) {
                candidate = layer;
            } else if (candidate != layer) {
                // Rows of L1, L1 and L2 have no common layer. The loop must stop here: with
                // candidate null again, a further row would be taken for the first one and its
                // layer focused.
                candidate = nullptr;
                break;
            }
        }
    } else if (auto slider = dynamic_cast<ZVAnimSliderCell*>(cell)) {
        candidate = slider->pathGroup();
    }
    // A null candidate is passed on too, so a selection spread over several layers clears the
    // focus.
    setFocusedPathGroup(candidate);
    return candidate != nullptr;
}
