// The panel's rows: the rebuild from the current animation and the layer tree, temporary
// header rows of focused layers without timelines, and both tables' rows, heights and cells.
#include "timeline/ZVAnimatorPanelViewController.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVLayerTimelines.h"
#include "animation/ZVMainTimeline.h"
#include "animation/ZVMultiKeyframeAttribute.h"
#include "canvas/KMPathView.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/UserDefaults.h"
#include "timeline/ZVAnimatorTableRow.h"
#include "timeline/ZVGroupAnimSliderCell.h"
#include "timeline/ZVTimingFunctionCellView.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>

namespace {

// Gives header rows their timeline; a null layer gives null.
std::shared_ptr<ZVKeyPathTimeline> groupTimelineOf(const std::shared_ptr<ZVPathGroup>& layer) {
    return layer ? ZVLayerTimelines::groupTimeline(*layer) : nullptr;
}

using PlacedTableRow = std::pair<std::size_t, std::shared_ptr<ZVAnimatorTableRow>>;

// `rows` with each of `placed` at its place in the result, in one pass: thousands of rows are
// not each inserted into the list by moving every row after them. `placed` is sorted by place.
// Both are moved from.
ZVAnimatorPanelViewController::RowList mergedRows(ZVAnimatorPanelViewController::RowList&& rows,
                                                  std::vector<PlacedTableRow>&& placed) {
    // Places are indexes in the result, not in `rows`. With rows A, B, C and placed (1, X), (3,
    // Y), the result is A, X, B, Y, C.
    ZVAnimatorPanelViewController::RowList merged;
    merged.reserve(rows.size() + placed.size());
    auto next = rows.begin();
    for (auto& [position, row] : placed) {
        // When `rows` runs out before the place is reached, the placed row simply goes at the end.
        while (merged.size() < position && next != rows.end())
            merged.push_back(std::move(*next++));
        merged.push_back(std::move(row));
    }
    merged.insert(merged.end(), std::make_move_iterator(next), std::make_move_iterator(rows.end()));
    return merged;
}

// The sort is not stable, which does not matter here: the places from placeTemporaryLayers are
// distinct indexes of one final order.
void sortByPlace(std::vector<PlacedTableRow>& rows) {
    std::sort(rows.begin(), rows.end(), [](const PlacedTableRow& a, const PlacedTableRow& b) { return a.first < b.first; });
}

} // namespace

void ZVAnimatorPanelViewController::updateDataUsingCurrentSetting() {
    // Without a canvas the present rows stay. With a canvas but no animation the rebuild still
    // runs and leaves the "All" row, plus any temporary rows.
    if (!pathView())
        return;
    auto list = animationController();
    updateDataUsingAnimation(list ? list->currentAnimation() : nullptr);
}

// Rebuilds all rows in a fixed order: remember the selection, detach the old rows, build the new
// ones, merge in temporary headers, select the matching new rows, reload the tables, and last give
// the canvas its attribute back.
void ZVAnimatorPanelViewController::updateDataUsingAnimation(const std::shared_ptr<ZVAnimation>& animation) {
    auto canvas = pathView();
    // The attribute the canvas had selected stays selected when its timeline keeps a row.
    std::shared_ptr<ZVKeyFrameAttribute> previous = canvas ? canvas->selectedKeyframeAttribute() : nullptr;
    const std::int64_t previousIndex = canvas ? canvas->selectedKeytimeIndex() : 0;
    // The selected rows go over to the new rows of the same timelines ("All" to the new "All").
    std::vector<std::shared_ptr<ZVKeyPathTimeline>> carried;
    bool carriedMain = false;
    // The selection refers to rows weakly and the old rows are dropped below, so their timelines
    // are collected here as strong references, which can be matched to new rows afterwards.
    for (const auto& row : selectedRows()) {
        if (row->objectType() == 2)
            carriedMain = true;
        else if (auto t = row->timeline())
            carried.push_back(t);
    }
    const bool previousWasMain = std::dynamic_pointer_cast<ZVMainKeyframeAttribute>(previous) != nullptr;
    if (canvas)
        canvas->setSelectedKeyframeAttribute(nullptr);
    cleanTableRowObjects();
    const bool autoHideLocked = ns::UserDefaults::standardUserDefaults()->boolForKey(kAutoHideLockedKey);

    RowList rows;
    // The main row is added first, even for a null animation; mainRow() finds it only at the
    // front.
    rows.push_back(ZVAnimatorTableRow::keypathRowMainTimelineWithAnimation(animation));
    if (animation) {
        animation->enumerateTimelinesUsingBlock([&](const ZVAnimation::TimelineList& timelines,
                                                    const std::shared_ptr<ZVPathGroup>& owner) {
            if (!owner)
                return;
            // Missing links to the owner and from the first attribute to its timeline are filled
            // in before the early returns below, so timelines of locked or collapsed layers get
            // them too. Links already set are left alone.
            for (const auto& t : timelines) {
                if (!t)
                    continue;
                if (!t->ownerPathGroup())
                    t->_setOwnerPathGroup(owner);
                if (auto first = t->firstKeyframeAttribute(); first && !first->ownerTimeline())
                    first->_setOwnerTimeline(t);
            }
            // With auto-hide on, a locked layer gets no row at all. Otherwise it gets its header
            // but, like a collapsed layer, no key-path rows.
            if (autoHideLocked && owner->locked())
                return;
            auto header = ZVAnimatorTableRow::keypathRowWithPathGroup(owner, groupTimelineOf(owner), 1);
            rows.push_back(header);
            if (animation->isCollapsedForOwner(owner) || owner->locked())
                return;
            for (const auto& t : timelines) {
                // A timeline whose largest key time is 0 gets no row. The negated comparison also
                // drops NaN, which `<= 0.0` would let through.
                if (!t || !(t->maxKeyTime() > 0.0))
                    continue;
                auto row = ZVAnimatorTableRow::keypathRowWithPathGroup(t->ownerPathGroup(), t, 0);
                row->setGroupRow(header);
                rows.push_back(row);
            }
        });
    }
    tableRowObjects_ = std::move(rows);
    // Temporary headers come back only while the timeline is the main first responder. The rows
    // made here are new objects that are not put in tempPathGroupRows_, which is why
    // resetTempPathGroupRows matches by layer and not by row.
    if (PMGlobalHelper::sharedInstance().mainFirstResponder() == PMMainFirstResponderTimeline && !tempPathGroupRows_.empty()) {
        LayerList temporary;
        for (const auto& row : tempPathGroupRows_)
            if (auto layer = row->pathGroup())
                temporary.push_back(layer);
        // Layers that have gained rows of their own in the rebuild are not placed again, so they
        // do not get a second header.
        const std::vector<PlacedRow> placed = placeTemporaryLayers(temporary, false);
        std::vector<PlacedTableRow> rows;
        rows.reserve(placed.size());
        for (const PlacedRow& p : placed)
            rows.emplace_back(p.position, ZVAnimatorTableRow::keypathRowWithPathGroup(p.layer, groupTimelineOf(p.layer), 1));
        sortByPlace(rows);
        tableRowObjects_ = mergedRows(std::move(tableRowObjects_), std::move(rows));
    }
    // These weak references point at rows of the old list, so the selection is built again from
    // nothing, together with the multiple selection's timelines.
    selectedTimelinesPtrs_.clear();
    if (multiKeyframeAttrSelection_)
        multiKeyframeAttrSelection_->removeAllTimelines();
    // Takes a null row, which tableRowForTimeline may give for a timeline that lost its row, and
    // skips a row that is already selected, so that neither list gets it twice.
    auto keep = [this](const std::shared_ptr<ZVAnimatorTableRow>& row) {
        if (!row || std::any_of(selectedTimelinesPtrs_.begin(), selectedTimelinesPtrs_.end(),
                                [&](const auto& w) { return w.lock() == row; }))
            return;
        selectedTimelinesPtrs_.push_back(row);
        if (multiKeyframeAttrSelection_)
            multiKeyframeAttrSelection_->addTimeline(row->timeline());
    };
    if (carriedMain)
        keep(mainRow());
    for (const auto& t : carried)
        keep(tableRowForTimeline(t));
    // The reload comes after the selection is rebuilt, because viewForTableColumn reads
    // selectedTimelinesPtrs_ to decide whether a cell shows as selected.
    reloadTableView();
    // The canvas's selection was cleared above, so an attribute found there now was selected
    // during the rebuild, and it wins over the remembered one.
    if (!canvas || !previous || canvas->selectedKeyframeAttribute())
        return;
    if (previous == multiKeyframeAttrSelection_) {
        // The multiple-selection attribute returns only when at least two rows are still selected.
        // If three were selected and two lost their rows, nothing is restored.
        if (selectedRowCount() >= 2)
            setSelectedKeyframeAttribute(previous, previousIndex);
    } else if (previousWasMain) {
        // The main row was made anew, so the attribute is taken from its timeline instead of
        // reusing the remembered one; the key index carries over.
        if (auto main = mainRow(); main && main->timeline())
            setSelectedKeyframeAttribute(main->timeline()->firstKeyframeAttribute(), previousIndex);
    } else if (auto owner = previous->ownerTimeline(); owner && tableRowForTimeline(owner)) {
        setSelectedKeyframeAttribute(previous, previousIndex);
    }
}

void ZVAnimatorPanelViewController::cleanTableRowObjects() {
    for (const auto& row : tableRowObjects_) {
        // A cell can outlive its row, since the tables hand cells out again by identifier. Both
        // directions are cut so that an old cell does not keep showing a timeline of the previous
        // list.
        if (auto cell = row->cell())
            cell->setTimeline(nullptr);
        row->setCell(nullptr);
        // Timing rows go with every rebuild; their timelines no longer show one.
        if (row->objectType() == 3)
            if (auto t = row->timeline())
                t->setTimingFunctionShown(false);
    }
    tableRowObjects_.clear();
}

void ZVAnimatorPanelViewController::reloadTableView() {
    // Both tables draw from tableRowObjects_, so they are reloaded together.
    if (tableView_)
        tableView_->reloadData();
    if (keypathTableView_)
        keypathTableView_->reloadData();
}

std::shared_ptr<ZVAnimatorTableRow> ZVAnimatorPanelViewController::mainRow() const {
    if (!tableRowObjects_.empty() && tableRowObjects_.front()->objectType() == 2)
        return tableRowObjects_.front();
    return nullptr;
}

std::shared_ptr<ZVGroupAnimSliderCell> ZVAnimatorPanelViewController::groupAnimSlider() const {
    return groupAnimSlider_.lock();
}

ZVAnimatorPanelViewController::LayerList ZVAnimatorPanelViewController::rowLayers() const {
    // One entry for each row, null where a row has no layer, so an index into this list is also a
    // row index.
    LayerList layers;
    layers.reserve(tableRowObjects_.size());
    for (const auto& row : tableRowObjects_)
        layers.push_back(row->pathGroup());
    return layers;
}

void ZVAnimatorPanelViewController::addTempPathGroupRowForPathGroup(const std::shared_ptr<ZVPathGroup>& layer,
                                                                    std::size_t index) {
    if (!layer)
        return;
    // An index past the end is clamped: 9 in a list of 5 rows becomes 5, which appends.
    index = std::min(index, tableRowObjects_.size());
    auto row = ZVAnimatorTableRow::keypathRowWithPathGroup(layer, groupTimelineOf(layer), 1);
    row->setTempPathGroupIndex(std::int64_t(index));
    tempPathGroupRows_.push_back(row);
    // The row joins the list before the tables are told, because they take their row count and
    // cells from tableRowObjects_.
    tableRowObjects_.insert(tableRowObjects_.begin() + std::ptrdiff_t(index), row);
    const int animation = disableTableViewAnimation_ ? ZVSliderTableView::RowAnimationNone
                                                     : ZVSliderTableView::RowAnimationSlideDown;
    if (tableView_)
        tableView_->insertRowsAtIndexes({index}, animation);
    if (keypathTableView_)
        keypathTableView_->insertRowsAtIndexes({index}, animation);
}

void ZVAnimatorPanelViewController::addTemporaryRows(const LayerList& layers) {
    // Each placed row carries two numbers: `index`, where it would go if the rows were inserted
    // one after another, and `position`, its place in the finished list. The row stores the first;
    // the merge and the tables use the second.
    const std::vector<PlacedRow> placed = placeTemporaryLayers(layers, true);
    if (placed.empty())
        return;
    std::vector<PlacedTableRow> rows;
    rows.reserve(placed.size());
    tempPathGroupRows_.reserve(tempPathGroupRows_.size() + placed.size());
    for (const PlacedRow& p : placed) {
        auto row = ZVAnimatorTableRow::keypathRowWithPathGroup(p.layer, groupTimelineOf(p.layer), 1);
        row->setTempPathGroupIndex(std::int64_t(p.index));
        // The pointer is copied here before the line below moves it. tempPathGroupRows_ therefore
        // keeps the order in which the layers were placed, while `rows` is sorted afterwards.
        tempPathGroupRows_.push_back(row);
        rows.emplace_back(p.position, std::move(row));
    }
    sortByPlace(rows);
    // Both tables take all the rows as one insertion, at their places in the new list.
    std::vector<std::size_t> positions;
    // The positions are read out before mergedRows, which moves from `rows`.
    positions.reserve(rows.size());
    for (const auto& [position, row] : rows)
        positions.push_back(position);
    tableRowObjects_ = mergedRows(std::move(tableRowObjects_), std::move(rows));
    const int animation = disableTableViewAnimation_ ? ZVSliderTableView::RowAnimationNone
                                                     : ZVSliderTableView::RowAnimationSlideDown;
    if (tableView_)
        tableView_->insertRowsAtIndexes(positions, animation);
    if (keypathTableView_)
        keypathTableView_->insertRowsAtIndexes(positions, animation);
}

void ZVAnimatorPanelViewController::resetTempPathGroupRows() {
    if (tempPathGroupRows_.empty())
        return;
    // Sorted for lookup, in one block.
    std::vector<const ZVPathGroup*> temporary;
    temporary.reserve(tempPathGroupRows_.size());
    // Rows are matched through their layer, so each row of a temporary layer goes, including
    // headers that a rebuild has recreated as new objects.
    for (const auto& t : tempPathGroupRows_)
        if (auto layer = t->pathGroup())
            temporary.push_back(layer.get());
    std::sort(temporary.begin(), temporary.end(), std::less<>());
    // The rows that stay close up in one pass: thousands of rows are not erased one by one.
    std::vector<std::size_t> indexes;
    indexes.reserve(temporary.size());
    std::size_t kept = 0;
    // With rows A, T, B and T temporary, A stays at 0, index 1 is noted, B moves from 2 to 1, and
    // the list is cut to 2 rows.
    for (std::size_t i = 0; i < tableRowObjects_.size(); ++i) {
        auto layer = tableRowObjects_[i]->pathGroup();
        if (layer && std::binary_search(temporary.begin(), temporary.end(), layer.get(), std::less<>())) {
            indexes.push_back(i);
            continue;
        }
        if (kept != i)
            tableRowObjects_[kept] = std::move(tableRowObjects_[i]);
        ++kept;
    }
    tableRowObjects_.resize(kept);
    const int animation = disableTableViewAnimation_ ? ZVSliderTableView::RowAnimationNone
                                                     : ZVSliderTableView::RowAnimationSlideUp;
    // The indexes are ascending and refer to the list before the removal. The tables get them in
    // one call, after the list itself has been shortened.
    if (!indexes.empty()) {
        if (tableView_)
            tableView_->removeRowsAtIndexes(indexes, animation);
        if (keypathTableView_)
            keypathTableView_->removeRowsAtIndexes(indexes, animation);
    }
    tempPathGroupRows_.clear();
}

// Works out where header rows for `temporary` belong without changing tableRowObjects_. It walks
// the canvas's layers and links each temporary layer without rows behind the layer visited before
// it. Layers that already have rows, or that the walk does not reach, are left out. The result is
// in the order of the walk, not sorted by place.
std::vector<ZVAnimatorPanelViewController::PlacedRow>
ZVAnimatorPanelViewController::placeTemporaryLayers(const LayerList& temporary, bool useHierarchy) {
    auto canvas = pathView();
    if (!canvas || temporary.empty())
        return {};
    // The rows' layers as a list linked through one vector, so that thousands of temporary
    // layers are each placed and found in constant time, with no allocation per layer.
    constexpr std::uint32_t kEnd = std::numeric_limits<std::uint32_t>::max();
    // `next` is the slot that follows in the row order, with kEnd closing the list; `placed` marks
    // slots added for temporary layers. Slots never move within the vector, so slot numbers stay
    // valid as others are linked in.
    struct Slot {
        const ZVPathGroup* layer;
        std::uint32_t next;
        bool placed;
    };
    std::vector<Slot> order;
    order.reserve(tableRowObjects_.size() + temporary.size());
    // Each layer's first slot, sorted by layer for lookup, in one block; a temporary layer
    // without rows maps to kEnd until it is placed.
    std::vector<std::pair<const ZVPathGroup*, std::uint32_t>> firstSlotOf;
    firstSlotOf.reserve(tableRowObjects_.size() + temporary.size());
    for (const auto& row : tableRowObjects_) {
        const std::shared_ptr<ZVPathGroup> layer = row->pathGroup();
        const auto slot = std::uint32_t(order.size());
        // While the existing rows are read, vector order and list order are the same; they part
        // once temporary layers are linked in below.
        if (!order.empty())
            order.back().next = slot;
        order.push_back(Slot{layer.get(), kEnd, false});
        if (layer)
            firstSlotOf.emplace_back(layer.get(), slot);
    }
    for (const auto& layer : temporary)
        firstSlotOf.emplace_back(layer.get(), kEnd);
    // A layer's first row comes first among its entries, and a temporary layer's entry (kEnd)
    // after them all.
    std::sort(firstSlotOf.begin(), firstSlotOf.end(), [](const auto& a, const auto& b) {
        return std::less<>()(a.first, b.first) || (a.first == b.first && a.second < b.second);
    });
    // Keeps the first entry of each layer. A temporary layer with rows at slots 4 and 5 has
    // entries 4, 5 and kEnd; 4 remains, so it counts as having rows and is not placed.
    firstSlotOf.erase(std::unique(firstSlotOf.begin(), firstSlotOf.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      firstSlotOf.end());
    std::vector<std::pair<std::shared_ptr<ZVPathGroup>, std::uint32_t>> placed;
    // The first slot of the last visited layer that has a row, or kEnd until there is one.
    std::uint32_t k = kEnd;
    canvas->enumerateRecursivePathGroupReverse(false, nullptr, nullptr, useHierarchy,
                                               [&](const std::shared_ptr<PMPathGroup>& visited, std::int64_t, bool&) {
        auto* X = dynamic_cast<ZVPathGroup*>(visited.get());
        if (!X)
            return;
        auto found = std::lower_bound(firstSlotOf.begin(), firstSlotOf.end(), X,
                                      [](const auto& entry, const ZVPathGroup* layer) {
                                          return std::less<>()(entry.first, layer);
                                      });
        // A layer with no row that is not temporary either is passed over and leaves `k` as it
        // was.
        if (found == firstSlotOf.end() || found->first != X)
            return;
        if (found->second == kEnd) {
            // After the rows of the nearest preceding layer that has rows, else after the
            // first row.
            const auto slot = std::uint32_t(order.size());
            if (order.empty()) {
                order.push_back(Slot{X, kEnd, true});
            } else {
                std::uint32_t after = 0;
                if (k != kEnd) {
                    const ZVPathGroup* Y = order[k].layer;
                    after = k;
                    // Steps over the following rows of the same layer, so that a new header does
                    // not split a layer's header from its key-path rows. In All, A, A, B, a
                    // temporary layer visited after A starts at slot 1, steps to 2, and lands
                    // before B.
                    while (order[after].next != kEnd && order[order[after].next].layer == Y)
                        after = order[after].next;
                }
                // The new slot takes over its predecessor's `next` before the predecessor is
                // pointed at it. The other way round, the slot would link to itself and the walk
                // over the list would not end.
                order.push_back(Slot{X, order[after].next, true});
                order[after].next = slot;
            }
            // The pointer shares ownership with `visited` while pointing at the already cast
            // layer.
            placed.emplace_back(std::shared_ptr<ZVPathGroup>(visited, X), slot);
            // From now on the layer counts as having a row: a second visit does not place it
            // again, and a temporary layer visited next goes after it, which keeps the order of
            // the walk.
            found->second = slot;
        }
        k = found->second;
    });
    if (placed.empty())
        return {};
    // Each placed row's index when it is inserted: the rows before it that are there by then
    // (the existing ones and those placed earlier), counted in a Fenwick tree over the final order.
    std::vector<std::size_t> finalIndexOf(order.size());
    // The tree counts from 1, so `add` and `before` take indexes from 0 and shift them. `i & (~i +
    // 1)` is the lowest set bit: for i = 6 it is 2, so before(6) sums present[6] and present[4].
    std::vector<int> present(order.size() + 1, 0);
    auto add = [&](std::size_t i) {
        for (++i; i < present.size(); i += i & (~i + 1))
            ++present[i];
    };
    auto before = [&](std::size_t i) {
        std::size_t n = 0;
        for (; i > 0; i -= i & (~i + 1))
            n += std::size_t(present[i]);
        return n;
    };
    std::size_t i = 0;
    // Follows the links to number the slots in final order. Existing rows are counted at once;
    // placed ones wait until their turn below.
    for (std::uint32_t slot = 0; slot != kEnd; slot = order[slot].next, ++i) {
        finalIndexOf[slot] = i;
        if (!order[slot].placed)
            add(i);
    }
    std::vector<PlacedRow> out;
    out.reserve(placed.size());
    // Say the rows are All, A, B and the walk visits B, T1, A, T2. The final order is All, A, T2,
    // B, T1. T1 has position 4 but index 3, as T2 is not there yet; T2 then gets 2 for both.
    for (auto& [layer, slot] : placed) {
        const std::size_t final = finalIndexOf[slot];
        out.push_back(PlacedRow{std::move(layer), before(final), final});
        add(final);
    }
    return out;
}

// ================= Both tables' rows =================

std::size_t ZVAnimatorPanelViewController::numberOfRowsInTableView(ZVSliderTableView&) { return tableRowObjects_.size(); }

// Headers and "All" are 20 high and timing rows 120. Key-path rows get 22, as does an index past
// the end.
double ZVAnimatorPanelViewController::heightOfRow(ZVSliderTableView&, std::size_t row) {
    if (row >= tableRowObjects_.size())
        return 22.0;
    switch (tableRowObjects_[row]->objectType()) {
    case 1:
    case 2: return 20.0;
    case 3: return 120.0;
    default: return 22.0;
    }
}

// Column "first" gets the title cells and any other column the slider cells. Cells are reused
// where the table offers one of the right class, so state left from an earlier row has to be set
// again here.
std::shared_ptr<ZVTableCellView> ZVAnimatorPanelViewController::viewForTableColumn(ZVSliderTableView& table,
                                                                                  const QString& column,
                                                                                  std::size_t index) {
    if (index >= tableRowObjects_.size())
        return nullptr;
    const std::shared_ptr<ZVAnimatorTableRow>& row = tableRowObjects_[index];
    auto list = animationController();
    std::shared_ptr<ZVAnimation> animation = list ? list->currentAnimation() : nullptr;
    std::shared_ptr<ZVPathGroup> layer = row->pathGroup();
    std::shared_ptr<ZVKeyPathTimeline> timeline = row->timeline();

    if (column == QLatin1String("first")) {
        auto make = [&](const QString& identifier) {
            auto cell = std::dynamic_pointer_cast<ZVAnimMainSliderCell>(table.makeViewWithIdentifier(identifier));
            return cell ? cell : ZVAnimMainSliderCell::make(identifier);
        };
        std::shared_ptr<ZVAnimMainSliderCell> cell;
        // A row with a layer is dressed by its type. Without a layer only the "All" row gets a
        // cell here; other rows give null.
        if (layer) {
            if (row->objectType() == 1) {
                cell = make(ZVAnimMainSliderCell::kGroupIdentifier);
                cell->setCellType(ZVSliderCellTypeLayer);
                cell->setCollapsed(animation && animation->isCollapsedForOwner(layer));
            } else if (row->objectType() == 3) {
                cell = make(ZVAnimMainSliderCell::kGroupIdentifier);
                cell->setCellType(ZVSliderCellTypeTiming);
            } else {
                cell = make(ZVAnimMainSliderCell::kIdentifier);
                cell->setCellType(ZVSliderCellTypeKeypath);
            }
            cell->setHighlighted(false);
            cell->setOwnerTimeline(timeline);
            if (row->objectType() == 3)
                cell->setTitle(QStringLiteral("Timing Function"));
            else if (row->objectType() == 1)
                cell->setTitle(layer->name());
            else
                cell->setTitle(timeline ? timeline->displayKeypath() : QString());
            row->setMainCell(cell);
        } else if (row->objectType() == 2) {
            cell = make(ZVAnimMainSliderCell::kGroupIdentifier);
            cell->setHighlighted(false);
            cell->setOwnerTimeline(nullptr);
            cell->setTitle(animation ? animation->title() : QString());
            cell->setCellType(ZVSliderCellTypeAll);
            row->setMainCell(cell);
        } else {
            return nullptr;
        }
        cell->setDelegate(std::static_pointer_cast<ZVAnimMainSliderCellDelegate>(self()));
        return cell;
    }

    std::shared_ptr<ZVAnimSliderCell> cell;
    auto reuse = [&](const QString& identifier) { return std::dynamic_pointer_cast<ZVAnimSliderCell>(table.makeViewWithIdentifier(identifier)); };
    switch (row->objectType()) {
    case 1:
    case 2: {
        // Headers and "All" share one cell class and identifier, so a reused cell may come from
        // either kind and its slider type is set each time. A header's title and cell type follow
        // further down.
        auto group = std::dynamic_pointer_cast<ZVGroupAnimSliderCell>(reuse(ZVGroupAnimSliderCell::kIdentifier));
        if (!group)
            group = ZVGroupAnimSliderCell::make();
        if (row->objectType() == 1) {
            group->setGroupAnimSliderType(ZVGroupAnimSliderTypeLayer);
        } else {
            group->setGroupAnimSliderType(ZVGroupAnimSliderTypeAll);
            group->setTitle(QStringLiteral("All"));
            group->setCellType(ZVSliderCellTypeAll);
        }
        cell = group;
        break;
    }
    case 3:
        cell = reuse(ZVTimingFunctionCellView::kIdentifier);
        if (!cell)
            cell = ZVTimingFunctionCellView::make();
        cell->setCellType(ZVSliderCellTypeTiming);
        break;
    default:
        cell = reuse(ZVAnimSliderCell::kIdentifier);
        if (!cell)
            cell = ZVAnimSliderCell::make();
        cell->setCellType(ZVSliderCellTypeKeypath);
        anySliderCell_ = cell;
        break;
    }
    cell->setDelegate(std::static_pointer_cast<ZVAnimSliderCellDelegate>(self()));
    cell->setPathGroup(layer);
    // A timeline that is about to be destroyed is not handed to the cell, which then shows none.
    cell->setTimeline(timeline && !timeline->willBeDestroyed() ? timeline : nullptr);
    // A reused cell shows whether its new row is selected.
    const bool selected = timeline && std::any_of(selectedTimelinesPtrs_.begin(), selectedTimelinesPtrs_.end(),
                                                  [&](const auto& w) { return w.lock() == row; });
    cell->setSelectedKeyframeAttribute(selected ? timeline->firstKeyframeAttribute() : nullptr);
    if (row->objectType() == 0 || row->objectType() == 1) {
        cell->setTitle(timeline ? timeline->keypath() : QString());
        cell->setTimelineInspectorPopover(timelineInspectorPopover_.data());
        // Comes after the selection set above, so in this mode the layer's own previously selected
        // attribute has the last word.
        if (timelineVisibleType_ == ZVTimelineVisibleSelection && layer)
            cell->selectAttribute(std::dynamic_pointer_cast<ZVKeyFrameAttribute>(layer->prevSelectedKeyframeAttr()));
        if (row->objectType() == 1) {
            // Replaces the key path set as the title above, which is meant for key-path rows.
            cell->setTitle(layer ? layer->name() : QString());
            cell->setCellType(ZVSliderCellTypeLayer);
            // The cast holds because type 1 took the group branch above. With several headers, the
            // one built last is the one groupAnimSlider() returns, for as long as that cell lives.
            groupAnimSlider_ = std::static_pointer_cast<ZVGroupAnimSliderCell>(cell);
        }
    }
    // cleanTableRowObjects uses this link to detach the cell when the rows are dropped.
    row->setCell(cell);
    return cell;
}

// ================= Visibility =================

void ZVAnimatorPanelViewController::setTimelineVisibleType(std::int64_t type) {
    // The range check also makes the narrowing to 32 bits below lossless. Setting the type already
    // in use skips the rebuild.
    if (type < ZVTimelineVisibleAll || type > ZVTimelineVisibleSelection || type == timelineVisibleType_)
        return;
    // Stored before the rebuild, because viewForTableColumn reads it while cells are made.
    timelineVisibleType_ = std::int32_t(type);
    updateDataUsingCurrentSetting();
    if (type == ZVTimelineVisibleSelection)
        if (auto canvas = pathView()) {
            // The set is emptied and filled from the canvas's selection at the moment of the
            // switch, keeping only layers that are ZVPathGroup. Switching to another type leaves
            // it as it was.
            selectedPathContainers_ = {};
            for (const auto& layer : canvas->selectedPathContainers())
                if (auto z = std::dynamic_pointer_cast<ZVPathGroup>(layer))
                    selectedPathContainers_.addObject(z);
        }
}

ZVAnimatorPanelViewController::LayerList ZVAnimatorPanelViewController::selectedPathContainers() const {
    // Gives the panel's own stored set, which can differ from what the canvas has selected by now.
    return selectedPathContainers_.allObjects();
}

std::vector<std::shared_ptr<PMPathGroup>> ZVAnimatorPanelViewController::sourceListItems() const {
    auto canvas = pathView();
    // Without a canvas the list is empty.
    return canvas ? canvas->pathContainers() : std::vector<std::shared_ptr<PMPathGroup>>{};
}
