// The key-path menus ("Add Timeline", "Add Keypaths..."), the shortcut table they show, the
// clicks of the names table's header rows, the row menus, and the timing rows.
//
// A key-path item shows its shortcut key after its title without any modifier: the timeline's
// own key handling acts on those keys while the timeline has the keyboard focus, so the items
// carry no window shortcut of their own.
#include "timeline/ZVAnimatorPanelViewController.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyPathTimeline.h"
#include "canvas/KMPathView.h"
#include "foundation/StringHelpers.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/UndoScopes.h"
#include "timeline/ZVAnimatorTableRow.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <algorithm>

namespace {

// Name of the dynamic property in which a menu item keeps its bare shortcut key, apart from the
// visible text.
const char* const kKeyEquivalentProperty = "keyEquivalent";

// A key a shortcut may use: one printable character, neither blank nor digit (digits pick
// keytimes), and not a key the timeline uses for moving (Tab, arrows).
bool isUsableShortcutKey(const QString& key) {
    if (key.size() != 1)
        return false;
    const QChar c = key.front();
    return c.isPrint() && !c.isSpace() && !c.isDigit();
}

QFont menuTitleFont() {
    QFont f(QStringLiteral("Helvetica"));
    f.setPointSizeF(12);
    f.setBold(true);
    return f;
}

} // namespace

// ================= Shortcuts =================

std::map<QString, QString> ZVAnimatorPanelViewController::shortcutListFromValue(const ns::Value& plist) {
    std::map<QString, QString> list;
    // Anything but a dictionary gives an empty list, not an error, so callers simply find no
    // shortcuts.
    if (!(plist.kind() == ns::ValueKind::Dictionary))
        return list;
    // Entries are checked one by one, and a bad one is dropped without losing the rest. "R" is
    // kept, while "7", a blank or a longer text such as "Up" is left out.
    for (const auto& [keypath, key] : plist.toDictionary())
        if ((key.kind() == ns::ValueKind::String) && isUsableShortcutKey(key.toString()))
            list.emplace(keypath, key.toString());
    return list;
}

const std::map<QString, QString>& ZVAnimatorPanelViewController::shortcutList() {
    if (!shortcutListLoaded_) {
        const ns::Value plist = ns::Bundle::mainBundle().propertyListForResource(kShortcutResource);
        // A missing resource is looked for again at the next use.
        if ((plist.kind() == ns::ValueKind::Dictionary)) {
            // The flag is set only after a successful read, so the resource is parsed once and
            // later calls return the stored map.
            shortcutList_ = shortcutListFromValue(plist);
            shortcutListLoaded_ = true;
        }
    }
    return shortcutList_;
}

// Puts a space before each capital except a leading one, then capitalises through the helper:
// "strokeColor" is first split into "stroke Color". Capitals in a row are split too, so
// "shadowRGB" becomes "shadow R G B".
QString ZVAnimatorPanelViewController::titleForKeypath(const QString& keypath) {
    QString spaced;
    spaced.reserve(keypath.size() + 8);
    for (qsizetype i = 0; i < keypath.size(); ++i) {
        if (i > 0 && keypath[i].isUpper())
            spaced += QLatin1Char(' ');
        spaced += keypath[i];
    }
    return capitalizedStringFirstWord(spaced);
}

// ================= Menus =================

QMenu* ZVAnimatorPanelViewController::subMenuKeypathsForPathGroup(const std::shared_ptr<PMPathGroup>& base) {
    auto layer = std::dynamic_pointer_cast<ZVPathGroup>(base);
    if (!layer)
        return nullptr;
    QStringList keypaths = layer->layerAnimatableProperties();
    // Key paths that already have a timeline in the current animation are not offered again. "-"
    // is exempt because it marks a separator, and removeAll would strip every separator from the
    // menu.
    if (auto list = animationController())
        for (const auto& timeline : list->timelinesForCurrentAnimationAndPathGroup(*layer))
            if (timeline && timeline->keypath() != QLatin1String("-"))
                keypaths.removeAll(timeline->keypath());
    // Created without a parent. The caller must give it one, as menuAndSubmenuKeypathsForPathGroup
    // does, or pass it to showMenu.
    auto* menu = new QMenu(QStringLiteral("Add Timeline"));
    const std::map<QString, QString>& shortcuts = shortcutList();
    std::weak_ptr<ZVAnimatorPanelViewController> weak = self();
    for (const QString& keypath : keypaths) {
        if (keypath == QLatin1String("-")) {
            menu->addSeparator();
            continue;
        }
        QString text = titleForKeypath(keypath);
        auto shortcut = shortcuts.find(keypath);
        // The tab makes Qt draw the key in the shortcut column without registering a real shortcut
        // for the action.
        if (shortcut != shortcuts.end())
            text += QLatin1Char('\t') + shortcut->second;
        QAction* item = menu->addAction(text);
        item->setData(keypath);
        if (shortcut != shortcuts.end())
            item->setProperty(kKeyEquivalentProperty, shortcut->second);
        // The menu is the connection's context, so the connection ends with it. The panel is held
        // weakly, so an item chosen after the panel is gone does nothing.
        QObject::connect(item, &QAction::triggered, menu, [weak, keypath] {
            if (auto panel = weak.lock()) {
                ns::UndoActionNameScope name(panel->undoManager(), QStringLiteral("Add Timeline"));
                panel->handleAddKeyframeSender(ns::Value(keypath));
            }
        });
    }
    return menu;
}

// Wraps the key-path menu as a submenu, with an optional disabled title above it. The title is the
// layer's name, followed by a colon and titleExtension if that is not empty.
QMenu* ZVAnimatorPanelViewController::menuAndSubmenuKeypathsForPathGroup(const std::shared_ptr<ZVPathGroup>& layer,
                                                                         bool withTitle, const QString& titleExtension) {
    if (!layer)
        return nullptr;
    auto* menu = new QMenu(QStringLiteral("Add Keypaths..."));
    if (withTitle) {
        QString title = capitalizedStringFirstWord(layer->name());
        if (!titleExtension.isEmpty())
            title += QStringLiteral(": %1").arg(titleExtension);
        QAction* item = menu->addAction(title);
        item->setFont(menuTitleFont());
        item->setEnabled(false);
    }
    QMenu* sub = subMenuKeypathsForPathGroup(layer);
    // addMenu does not take ownership, so the submenu is given a parent to be deleted with the
    // outer menu. The window flags are passed along because setParent would otherwise reset them
    // and the submenu would stop being a popup.
    sub->setParent(menu, sub->windowFlags());
    QAction* add = menu->addMenu(sub);
    add->setText(QStringLiteral("Add Timeline"));
    return menu;
}

void ZVAnimatorPanelViewController::showMenu(QMenu* menu, QWidget* view, QPoint at) {
    if (!menu)
        return;
    // An installed presenter replaces the popup completely. The delete-on-close attribute is not
    // set on this path.
    if (menuPresenter_) {
        menuPresenter_(menu, view, at);
        return;
    }
    // popup returns at once while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The point is in the view's coordinates and is mapped to the screen. Without a view it is
    // taken as a screen position already.
    menu->popup(view ? view->mapToGlobal(at) : at);
}

// ================= Menu actions =================

void ZVAnimatorPanelViewController::handleAddKeyframeSender(const ns::Value& keypath) {
    // The key path arrives wrapped in a value, and anything but a string is ignored before the
    // selection is touched.
    if (!(keypath.kind() == ns::ValueKind::String))
        return;
    removeAllSelection();
    addKeyframeWithKeypath(keypath.toString());
}

// Removes from the animation that is current when the action runs, not when the menu was opened. A
// value that holds no timeline, or a missing list or animation, makes it do nothing.
void ZVAnimatorPanelViewController::deleteTimeline(const ns::Value& value) {
    auto timeline = value.toObjectOf<ZVKeyPathTimeline>();
    auto list = animationController();
    if (!timeline || !list)
        return;
    if (auto animation = list->currentAnimation())
        list->removeTimeline(timeline, animation);
}

void ZVAnimatorPanelViewController::unlockLayerAndChildren(const ns::Value& value) {
    if (auto layer = value.toObjectOf<PMPathGroup>())
        layer->setLockedFromInspector(false);
}

// ================= Header rows =================

void ZVAnimatorPanelViewController::animMainSliderCellHandleRightMouse(ZVAnimMainSliderCell& cell, const ui::Event& event) {
    ZVSliderTableView* names = keypathTableView_.data();
    // The event's y is measured from the bottom and Qt's from the top, so it is subtracted from
    // the viewport's height: with a height of 300, y 40 becomes 260. Without the names table the
    // point stays at (0, 0).
    QPoint at;
    if (names)
        at = QPoint(int(event.locationInWindow.x), int(names->viewport()->height() - event.locationInWindow.y));
    if (cell.cellType() == ZVSliderCellTypeKeypath) {
        auto* menu = new QMenu(QStringLiteral("Keyframe Menu"));
        QAction* item = menu->addAction(QStringLiteral("Delete Timeline"));
        // The action captures the timeline and not the cell, since the cell is only a reference
        // for this call and the item may be chosen after it returns.
        const ns::Value timeline(std::static_pointer_cast<ns::Object>(cell.ownerTimeline()));
        std::weak_ptr<ZVAnimatorPanelViewController> weak = self();
        QObject::connect(item, &QAction::triggered, menu, [weak, timeline] {
            if (auto panel = weak.lock()) {
                ns::UndoActionNameScope name(panel->undoManager(), QStringLiteral("Delete Timeline"));
                panel->deleteTimeline(timeline);
            }
        });
        showMenu(menu, names ? names->viewport() : nullptr, at);
        return;
    }
    if (cell.cellType() != ZVSliderCellTypeLayer)
        return;
    auto timeline = cell.ownerTimeline();
    auto layer = timeline ? timeline->ownerPathGroup() : nullptr;
    if (!layer)
        return;
    // The layer is focused before its menu opens, because choosing an item adds a key path without
    // naming a layer.
    setFocusedPathGroup(layer);
    showMenu(menuAndSubmenuKeypathsForPathGroup(layer, false), names ? names->viewport() : nullptr, at);
}

void ZVAnimatorPanelViewController::animMainSliderCellHandleMouseUp(ZVAnimMainSliderCell& cell, const ui::Event& event,
                                                                    ZVMainCellAreaType area) {
    if (cell.cellType() != ZVSliderCellTypeLayer)
        return;
    const std::shared_ptr<ns::Object> keep = shared_from_this();
    // While this is set, setFocusedPathGroups neither removes nor adds temporary rows, so a
    // selection change caused by this click leaves the rows in place. It is cleared at the end,
    // and the only early return comes before it is set.
    disableEditTempPathGroups_ = true;
    auto timeline = cell.ownerTimeline();
    setFocusedPathGroup(timeline ? timeline->ownerPathGroup() : nullptr);
    // Read back through focusedPathGroup, so in the selection view the canvas's selected layer
    // takes precedence over the clicked cell's layer.
    std::shared_ptr<ZVPathGroup> layer = focusedPathGroup();
    ZVSliderTableView* names = keypathTableView_.data();
    bool selectOnCanvas = true;
    if (layer && area == ZVMainCellAreaAddKeypath) {
        // This area opens the key-path menu directly, not as a submenu, so the disabled title with
        // the layer's name is inserted in front of its items here.
        QMenu* menu = subMenuKeypathsForPathGroup(layer);
        QAction* title = new QAction(capitalizedStringFirstWord(layer->name()), menu);
        title->setFont(menuTitleFont());
        title->setEnabled(false);
        // A null position appends, which covers a menu that has no items because every key path
        // already has a timeline.
        menu->insertAction(menu->actions().isEmpty() ? nullptr : menu->actions().front(), title);
        if (timelineVisibleType_ == ZVTimelineVisibleSelection && tableView_) {
            showMenu(menu, tableView_->viewport(), QPoint(0, 20));
        } else if (names) {
            // Places the menu 8 units below the cell, converted from table to viewport
            // coordinates. A cell at y 120 with height 24, in a table scrolled to 100, gives 120 +
            // 24 + 8 - 100 = 52.
            const cg::Rect frame = cell.frame();
            const cg::Rect visible = names->visibleRect();
            showMenu(menu, names->viewport(),
                     QPoint(int(frame.origin.x - visible.origin.x),
                            int(frame.origin.y + frame.size.height + 8 - visible.origin.y)));
        }
    } else if (layer && area == ZVMainCellAreaAddKeypathLocked) {
        auto* menu = new QMenu(QStringLiteral("Add Keypaths..."));
        QAction* item = menu->addAction(QStringLiteral("Unlock Layer and Children"));
        const ns::Value target(std::static_pointer_cast<ns::Object>(layer));
        std::weak_ptr<ZVAnimatorPanelViewController> weak = self();
        QObject::connect(item, &QAction::triggered, menu, [weak, target] {
            if (auto panel = weak.lock()) {
                ns::UndoActionNameScope name(panel->undoManager(), QStringLiteral("Unlock"));
                panel->unlockLayerAndChildren(target);
            }
        });
        QPoint at;
        if (names)
            at = QPoint(int(event.locationInWindow.x), int(names->viewport()->height() - event.locationInWindow.y));
        showMenu(menu, names ? names->viewport() : nullptr, at);
    } else if (layer && area == ZVMainCellAreaCollapse) {
        // The strip folds the layer's key-path rows away, or shows them again.
        if (auto list = animationController())
            if (auto animation = list->currentAnimation()) {
                // The folded state is kept in the animation per layer, so the same layer can be
                // open in one animation and folded in another. The rows are then rebuilt from it.
                animation->setCollapsed(!animation->isCollapsedForOwner(layer), layer);
                updateDataUsingCurrentSetting();
            }
        // Folding only changes how the timeline looks, so the canvas selection is left alone.
        selectOnCanvas = false;
    }
    // Also runs when no special area was hit, so a plain click on a header selects its layer on
    // the canvas.
    if (selectOnCanvas)
        selectPathGroupForCanvasWithoutFocus(focusedPathGroup());
    disableEditTempPathGroups_ = false;
}

// ================= Timing rows =================

void ZVAnimatorPanelViewController::animMainSliderCellHandleShowTiming(ZVAnimMainSliderCell& cell) {
    showTimingRow(cell.ownerTimeline());
}

// Toggles the curve row directly below the timeline's own row. The row list, both tables and the
// timeline's shown flag are changed together and must stay in step, since the tables use the same
// row indexes.
void ZVAnimatorPanelViewController::showTimingRow(const std::shared_ptr<ZVKeyPathTimeline>& timeline) {
    if (!timeline)
        return;
    std::shared_ptr<ZVAnimatorTableRow> owner = tableRowForTimeline(timeline);
    auto position = std::find(tableRowObjects_.begin(), tableRowObjects_.end(), owner);
    // A timeline without a row of its own has nowhere to show its curve.
    if (!owner || position == tableRowObjects_.end() || owner->objectType() == 3)
        return;
    // The curve's place is one below its owner: an owner at 4 gives index 5, which may equal the
    // row count when the owner is last.
    const std::size_t I = std::size_t(position - tableRowObjects_.begin()) + 1;
    // The bound is checked before the row is read. Type and timeline must both match, so another
    // row at that place is not mistaken for this curve.
    const bool shown = I < tableRowObjects_.size() && tableRowObjects_[I]->objectType() == 3 &&
                       tableRowObjects_[I]->timeline() == timeline;
    const int none = ZVSliderTableView::RowAnimationNone;
    if (shown) {
        // The list changes before the tables are told, so rows they ask for during the update
        // already match the new indexes.
        tableRowObjects_.erase(tableRowObjects_.begin() + std::ptrdiff_t(I));
        const int slide = disableTableViewAnimation_ ? none : ZVSliderTableView::RowAnimationSlideUp;
        if (tableView_)
            tableView_->removeRowsAtIndexes({I}, slide);
        if (keypathTableView_)
            keypathTableView_->removeRowsAtIndexes({I}, slide);
        timeline->setTimingFunctionShown(false);
    } else {
        timeline->setTimingFunctionShown(true);
        // Inserting at the end is valid, so an owner in the last row needs no special case. As
        // with removal, the list is updated before the two tables.
        tableRowObjects_.insert(tableRowObjects_.begin() + std::ptrdiff_t(I),
                                ZVAnimatorTableRow::keypathRowWithPathGroup(timeline->ownerPathGroup(), timeline, 3));
        const int slide = disableTableViewAnimation_ ? none : ZVSliderTableView::RowAnimationSlideDown;
        if (tableView_)
            tableView_->insertRowsAtIndexes({I}, slide);
        if (keypathTableView_)
            keypathTableView_->insertRowsAtIndexes({I}, slide);
    }
}
