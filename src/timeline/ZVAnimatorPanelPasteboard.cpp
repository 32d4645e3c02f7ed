// Right clicks on the timeline (the key-path menu of the row's layer, with an item that adds or
// removes a keyframe on a key-path row) and the copy and paste of a layer's timelines through
// the process's pasteboard "ZVTimeline".
//
// The board's data is ZVTimelinePasteboard's; whatever the reader refuses makes paste do
// nothing. Pasted timelines land only on the layer they were copied from (by its
// unique identifier), skip key paths the layer already animates, and take new identifiers
// for their attributes, so that no two attributes of the document share one.
#include "timeline/ZVAnimatorPanelViewController.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVTimelinePasteboard.h"
#include "canvas/KMPathView.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/Pasteboard.h"
#include "timeline/ZVAnimatorTableRow.h"

#include <QAction>
#include <QMenu>

namespace {

// Both actions hold the panel weakly, so an open menu does not keep it alive and a click after it
// is gone does nothing. The menu is the connections' context object, so they end with it.
void addTimelineClipboardItems(QMenu* menu, const std::weak_ptr<ZVAnimatorPanelViewController>& weak) {
    menu->addSeparator();
    QObject::connect(menu->addAction(QStringLiteral("Copy Timelines")), &QAction::triggered, menu, [weak] {
        if (auto panel = weak.lock())
            panel->handleCopyLayerTimelines();
    });
    QObject::connect(menu->addAction(QStringLiteral("Paste Timelines")), &QAction::triggered, menu, [weak] {
        if (auto panel = weak.lock())
            panel->handlePasteLayerTimelines();
    });
}

} // namespace

// ================= Context menus =================

bool ZVAnimatorPanelViewController::animSliderCellHandleRightMouse(ZVAnimSliderCell& cell, const ui::Event& event,
                                                                   const std::shared_ptr<ZVKeyFrameAttribute>& attribute,
                                                                   std::int64_t keytimeIndex) {
    // The "All" cell is the one case that returns false. Each later exit returns true, even when
    // no layer or menu was found and nothing is shown.
    if (cell.cellType() == ZVSliderCellTypeAll)
        return false;
    auto timeline = cell.timeline();
    auto layer = cell.pathGroup();
    // The cell's own layer comes first; the timeline's owner is asked only when the cell has none.
    if (!layer && timeline)
        layer = timeline->ownerPathGroup();
    if (!layer)
        return true;
    // Focus moves before the menu opens because handleCopyLayerTimelines takes its layer from the
    // focus, not from the clicked cell.
    setFocusedPathGroup(layer);
    const bool keypathCell = cell.cellType() != ZVSliderCellTypeLayer;
    QMenu* menu = menuAndSubmenuKeypathsForPathGroup(layer, true,
                                                     keypathCell && timeline ? timeline->displayKeypath() : QString());
    if (!menu)
        return true;
    if (keypathCell) {
        // Removing needs both an attribute and a real key index. An attribute with ns::NotFound,
        // for instance, gives "Add Keyframe".
        const bool remove = attribute && keytimeIndex != ns::NotFound;
        QAction* item = menu->addAction(remove ? QStringLiteral("Remove Keyframe") : QStringLiteral("Add Keyframe"));
        // The cell may go away while the menu is open, so it is held weakly. `remove` is copied
        // when the menu is built, so the click does what the item's label said.
        std::weak_ptr<ns::Object> target = cell.shared_from_this();
        QObject::connect(item, &QAction::triggered, menu, [target, remove] {
            auto c = std::static_pointer_cast<ZVAnimSliderCell>(target.lock());
            if (!c)
                return;
            if (remove)
                c->removeKey();
            else
                c->addKeyHere();
        });
    }
    addTimelineClipboardItems(menu, self());
    QPoint at;
    // The event's y counts up from the bottom and the viewport's down from the top: in a viewport
    // 300 high, y = 280 becomes 20. Without a table the point stays (0, 0).
    if (tableView_)
        at = QPoint(int(event.locationInWindow.x), int(tableView_->viewport()->height() - event.locationInWindow.y));
    showMenu(menu, tableView_ ? tableView_->viewport() : nullptr, at);
    return true;
}

void ZVAnimatorPanelViewController::handleRightMouseDownOfTableView(ZVSliderTableView&, const ui::Event& event) {
    if (tableRowObjects_.empty())
        return;
    // No cell is given here, so the last row decides the layer. When that row is "All", there is
    // no layer to show a menu for.
    const std::shared_ptr<ZVAnimatorTableRow> last = tableRowObjects_.back();
    if (last->objectType() == ZVSliderCellTypeAll)
        return;
    std::shared_ptr<ZVPathGroup> layer = last->pathGroup();
    if (!layer)
        if (auto t = last->timeline())
            layer = t->ownerPathGroup();
    if (!layer)
        return;
    setFocusedPathGroup(layer);
    QMenu* menu = menuAndSubmenuKeypathsForPathGroup(layer, true);
    if (!menu)
        return;
    addTimelineClipboardItems(menu, self());
    QPoint at;
    if (tableView_)
        at = QPoint(int(event.locationInWindow.x), int(tableView_->viewport()->height() - event.locationInWindow.y));
    showMenu(menu, tableView_ ? tableView_->viewport() : nullptr, at);
}

// ================= Copy and paste =================

void ZVAnimatorPanelViewController::handleCopyLayerTimelines() {
    // The selection is dropped before the checks, so it goes even when nothing is copied.
    removeAllSelection();
    std::shared_ptr<ZVPathGroup> layer = focusedPathGroup();
    auto list = animationController();
    // Without a layer or an animation there is nothing to copy; the board keeps what it has.
    if (!layer || !list || !list->currentAnimation())
        return;
    const TimelineList timelines = list->timelinesForCurrentAnimationAndPathGroup(*layer);
    const QByteArray data = timelinePasteboardData(layer, timelines);
    // Checked before declareTypes, so that a copy without data does not replace what the board
    // already holds.
    if (data.isEmpty())
        return;
    auto board = ns::Pasteboard::pasteboardWithName(kZVTimelinePasteboardName);
    board->declareTypes({kZVTimelinePasteboardType});
    board->setDataForType(data, kZVTimelinePasteboardType);
}

void ZVAnimatorPanelViewController::handlePasteLayerTimelines() {
    auto board = ns::Pasteboard::pasteboardWithName(kZVTimelinePasteboardName);
    const std::optional<QString> type =
        board->availableTypeFromArray({kZVTimelinePasteboardType, ns::Pasteboard::NSTIFFPboardType});
    // A board that offers only TIFF, or neither type, ends here: an empty optional never equals
    // the timeline type.
    if (type != kZVTimelinePasteboardType)
        return;
    const std::optional<QByteArray> data = board->dataForType(kZVTimelinePasteboardType);
    if (!data)
        return;
    std::optional<ZVTimelinePasteboardContents> pasted = timelinePasteboardContents(*data);
    if (!pasted)
        return;
    auto mainCanvas = std::dynamic_pointer_cast<KMPathView>(PMGlobalHelper::sharedInstance().mainPathView());
    auto canvas = pathView();
    auto list = animationController();
    auto animation = list ? list->currentAnimation() : nullptr;
    if (!mainCanvas || !canvas || !animation)
        return;
    // The target is looked up by the copied layer's identifier. The focused layer plays no part in
    // a paste.
    std::shared_ptr<ZVPathGroup> target = mainCanvas->pathGroupWithUniqueId(pasted->pathGroup->uniqueIdentifier());
    if (!target)
        return;
    TimelineList kept;
    for (const auto& t : pasted->timelines) {
        // The owner has to be resolved before the test below, which compares it with the target. A
        // timeline whose owner is not the target is skipped.
        t->setupOwnerUsingUniqueIdFromPathView(canvas);
        if (t->ownerPathGroup() != target || animation->hasKeypath(t->keypath(), target))
            continue;
        // hasKeypath cannot see repeats within the pasted data, because nothing joins the
        // animation until the loop ends. Of two pasted timelines with one key path, the first is
        // kept.
        if (std::any_of(kept.begin(), kept.end(), [&](const auto& k) { return k->keypath() == t->keypath(); }))
            continue;
        // Identifiers are renewed before addTimelines, while the kept timelines are still outside
        // the animation.
        for (const auto& a : t->keyframes())
            if (a)
                a->_recursiveResetUniqueIdentifier();
        kept.push_back(t);
    }
    list->addTimelines(kept, animation);
}
