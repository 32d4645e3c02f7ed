/*
 * Binds action names to pairs of closures, one running a canvas command and one deciding whether
 * its item is enabled, and answers the responder calls from that map. Validation passes through
 * the canvas's toolbar rules, then its menu and tag rules, then the entry's own closure;
 * triggering looks up the same entry and runs it under an undo-name scope. The canvas is held
 * weakly and locked on each call, so once it is gone items validate as disabled and triggers do
 * nothing. Some validators also change the item they judge, setting its title or check mark.
 */
#include "canvas/KMPathViewActions.h"

#include "canvas/KMPathView.h"
#include "layers/ZVPathGroup.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ns/UndoScopes.h"
#include "platform/ui/Event.h"

#include <QAbstractButton>
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QToolBar>
#include <QApplication>

#include <algorithm>

namespace {

bool hasSelection(const KMPathView& canvas, QAction*) { return canvas.selectedIndexPathCount() != 0; }
bool hasLayers(const KMPathView& canvas, QAction*) { return !canvas.roots().empty(); }
bool hasSeveral(const KMPathView& canvas, QAction*) { return canvas.selectedIndexPathCount() > 1; }
bool hasOne(const KMPathView& canvas, QAction*) { return canvas.selectedIndexPathCount() == 1; }

// Null means either an empty selection or a front layer that is not a ZVPathGroup, so callers test
// the pointer before using it.
std::shared_ptr<ZVPathGroup> firstSelected(const KMPathView& canvas) {
    const auto layers = canvas.selectedPathContainers();
    return layers.empty() ? nullptr : std::dynamic_pointer_cast<ZVPathGroup>(layers.front());
}

// Only the front of the selection decides: text then shape passes, shape then text fails.
// anyIsText accepts both orders.
bool firstIsText(const KMPathView& canvas, QAction*) {
    std::shared_ptr<ZVPathGroup> first = firstSelected(canvas);
    return first && first->layerType() == ZVLayerKindText;
}

bool anyIsText(const KMPathView& canvas, QAction*) {
    const auto layers = canvas.selectedPathContainers();
    return std::any_of(layers.begin(), layers.end(), [](const auto& layer) {
        auto group = std::dynamic_pointer_cast<ZVPathGroup>(layer);
        return group && group->layerType() == ZVLayerKindText;
    });
}

// Ungroup dissolves one selected group; for any other layer it would do nothing.
bool oneGroup(const KMPathView& canvas, QAction*) {
    // The size test must come first, because front() on an empty list is undefined.
    const auto layers = canvas.selectedPathContainers();
    return layers.size() == 1 && layers.front()->shapeType() == PMShapeTypeGroup;
}

// Hide and Lock toggle by the first selected layer, so their items name the way they will go.
KMPathViewActions::Validate toggleTitled(QString on, QString off, bool (PMPathContainer::*state)() const) {
    // The closure owns both titles because it outlives this call inside the static table. When the
    // first selected layer is hidden, the Hide item reads "Show"; with nothing selected it falls
    // back to the first title and is disabled.
    return [on = std::move(on), off = std::move(off), state](const KMPathView& canvas, QAction* item) {
        const auto layers = canvas.selectedPathContainers();
        const bool isOn = !layers.empty() && ((*layers.front()).*state)();
        item->setText(isOn ? off : on);
        return !layers.empty();
    };
}

// The modifier keys of the event that chose the command: the press being handled, or the keys
// held when a menu item or button fired.
std::uint64_t commandModifiers() {
    if (const ui::Event* event = ui::currentEvent())
        return event->modifierFlags;
    // Qt's flags are converted because alignSelectedPathContainers tests the bits against the ui
    // masks, such as ui::kCommandKeyMask.
    return ui::modifierFlagsFromQt(int(QGuiApplication::keyboardModifiers()));
}

// Entries are stored by assignment, so a second line with the same name would silently replace the
// first.
std::map<QString, KMPathViewActions::Entry> makeTable() {
    using E = KMPathViewActions::Entry;
    std::map<QString, E> t;
    // The type is captured by value since the closures live on after this function returns. Arming
    // and availability share that one value, so an item cannot be enabled for one tool and arm
    // another.
    auto tool = [&t](const char* action, std::int32_t type) {
        t[QString::fromLatin1(action)] = E{[type](KMPathView& c, QAction*) { c.armAddShape(type); },
                                           [type](const KMPathView& c, QAction*) { return c.addShapeToolAvailable(type); }};
    };
    tool("addNewCurve:", PMAddShapeCurve);
    tool("addNewPencil:", PMAddShapePencil);
    tool("addNewRect:", PMAddShapeRect);
    tool("addNewRoundedRect:", PMAddShapeRoundedRect);
    tool("addNewTriangle:", PMAddShapeTriangle);
    tool("addNewCircle:", PMAddShapeOval);
    tool("addNewPolygon:", PMAddShapePolygon);
    tool("addNewStar:", PMAddShapeStar);
    tool("addNewText:", PMAddShapeText);
    // While a line is drawn Delete takes back its last point, whatever is selected.
    t[QStringLiteral("delete:")] = E{[](KMPathView& c, QAction*) { c.delete_(); },
                                     [](const KMPathView& c, QAction* a) { return c.isAddingLineOrCurve() || hasSelection(c, a); }};
    t[QStringLiteral("copy:")] = E{[](KMPathView& c, QAction*) { c.copy_(); }, hasSelection};
    t[QStringLiteral("cut:")] = E{[](KMPathView& c, QAction*) { c.cut(); }, hasSelection};
    // With no validator, the selection plays no part here: the canvas's own toolbar or menu rules
    // alone can disable the item.
    t[QStringLiteral("paste:")] = E{[](KMPathView& c, QAction*) { c.paste(); }, {}};
    t[QStringLiteral("duplicate:")] = E{[](KMPathView& c, QAction*) { c.duplicate(); }, hasSelection};
    t[QStringLiteral("copyStyle:")] = E{[](KMPathView& c, QAction*) { c.copyStyle(); }, hasSelection};
    t[QStringLiteral("pasteStyle:")] = E{[](KMPathView& c, QAction*) { c.pasteStyle(); }, hasSelection};
    t[QStringLiteral("group:")] = E{[](KMPathView& c, QAction*) { c.group(); }, hasSeveral};
    t[QStringLiteral("ungroup:")] = E{[](KMPathView& c, QAction*) { c.ungroup(); }, oneGroup};
    t[QStringLiteral("selectAll:")] = E{[](KMPathView& c, QAction*) { c.selectAll(); }, hasLayers};
    t[QStringLiteral("selectAllSublayers:")] = E{[](KMPathView& c, QAction*) { c.selectAllSublayers(); }, hasSelection};
    // Wraps a command that has no use for the sender into the two-argument form the table stores.
    // An empty validator may be passed and is kept empty, which validateMenuItem reads as no
    // further condition.
    auto add = [&t](const char* action, std::function<void(KMPathView&)> perform, KMPathViewActions::Validate validate) {
        t[QString::fromLatin1(action)] = E{[perform = std::move(perform)](KMPathView& c, QAction*) { perform(c); },
                                           std::move(validate)};
    };
    // Structure.
    add("unionSelected:", [](KMPathView& c) { c.unionSelected(); }, hasSeveral);
    add("intersectionSelected:", [](KMPathView& c) { c.intersectionSelected(); }, hasSeveral);
    add("substractSelected:", [](KMPathView& c) { c.substractSelected(); }, hasSeveral);
    add("differenceSelected:", [](KMPathView& c) { c.differenceSelected(); }, hasSeveral);
    add("splitSelected:", [](KMPathView& c) { c.splitSelected(); }, hasSelection);
    add("appendSelected:", [](KMPathView& c) { c.appendSelected(); }, hasSeveral);
    add("convertTextToPath:", [](KMPathView& c) { c.convertTextToPath(); }, firstIsText);
    add("convertTextToTextEffect:", [](KMPathView& c) { c.convertTextToTextEffect(); }, hasSelection);
    add("separateGlyphTextToTextEffect:", [](KMPathView& c) { c.separateGlyphTextToTextEffect(); }, anyIsText);
    t[QStringLiteral("useAsMask:")] = E{[](KMPathView& c, QAction*) { c.useAsMask(); },
                                        [](const KMPathView& c, QAction* item) {
                                            // The check mark tells whether the first selected
                                            // layer is already a mask, while enabling asks for
                                            // something else: exactly one selected layer, and one
                                            // that has a parent. A root layer therefore leaves the
                                            // item disabled.
                                            std::shared_ptr<ZVPathGroup> first = firstSelected(c);
                                            item->setCheckable(true);
                                            item->setChecked(first && first->layerType() == ZVLayerKindMask);
                                            return c.selectedIndexPathCount() == 1 && first && first->parent();
                                        }};
    // Clipboard and selection.
    add("pasteAtMouseLocation:", [](KMPathView& c) { c.pasteAtMouseLocation(); }, {});
    add("copySubCode1:", [](KMPathView& c) { c.copySubCode1(); }, firstIsText);
    add("copySubCode2:", [](KMPathView& c) { c.copySubCode2(); }, firstIsText);
    add("copyPathLowerLeft:", [](KMPathView& c) { c.copyPathLowerLeft(); }, hasSelection);
    add("deselectAll:", [](KMPathView& c) { c.deselectAll(); }, hasSelection);
    // The vertex context menu's item: the segment the pointer last hovered in vertex mode.
    add("deleteSubpath:", [](KMPathView& c) { c.deleteSubpath(); }, [](const KMPathView& c, QAction*) {
        // kNoIndex stands for no segment, so both vertex mode and a real index are needed before
        // there is something to delete.
        return c.vertexMode() && c.selectedPathElementIndex() != PMPathView::kNoIndex;
    });
    add("createPathFromCurrentSelectedVertexes:", [](KMPathView& c) { c.createPathFromCurrentSelectedVertexes(); },
        [](const KMPathView& c, QAction*) { return c.vertexMode() && !c.vertexesSelected().empty(); });
    // Arrangement.
    add("front:", [](KMPathView& c) { c.front(); }, hasSelection);
    add("back:", [](KMPathView& c) { c.back(); }, hasSelection);
    // Unlike front: and back:, which accept any non-empty selection, the two outermost moves are
    // offered for exactly one layer.
    add("mostFront:", [](KMPathView& c) { c.mostFront(); }, hasOne);
    add("mostBack:", [](KMPathView& c) { c.mostBack(); }, hasOne);
    // Both titles are translated while the table is being built, so a translator has to be
    // installed before the first call to table() to affect them.
    add("hideObject:", [](KMPathView& c) { c.hideObject(); },
        toggleTitled(QObject::tr("Hide"), QObject::tr("Show"), &PMPathContainer::hidden));
    add("lockObject:", [](KMPathView& c) { c.lockObject(); },
        toggleTitled(QObject::tr("Lock"), QObject::tr("Unlock"), &PMPathContainer::locked));
    add("mirrorHorizontal:", [](KMPathView& c) { c.mirrorHorizontal(); }, hasSelection);
    add("mirrorVertical:", [](KMPathView& c) { c.mirrorVertical(); }, hasSelection);
    // The modifiers are read inside the lambda, when the command runs. Reading them outside would
    // freeze the keys held when the table was built.
    add("alignLeft:", [](KMPathView& c) { c.alignLeft(commandModifiers()); }, hasSeveral);
    add("alignRight:", [](KMPathView& c) { c.alignRight(commandModifiers()); }, hasSeveral);
    add("alignDown:", [](KMPathView& c) { c.alignDown(commandModifiers()); }, hasSeveral);
    add("alignUp:", [](KMPathView& c) { c.alignUp(commandModifiers()); }, hasSeveral);
    add("alignMidX:", [](KMPathView& c) { c.alignMidX(commandModifiers()); }, hasSeveral);
    add("alignMidY:", [](KMPathView& c) { c.alignMidY(commandModifiers()); }, hasSeveral);
    add("alignMiddle:", [](KMPathView& c) { c.alignMiddle(commandModifiers()); }, hasSeveral);
    // The add-layer tool.
    add("addNewCALayer:", [](KMPathView& c) { c.addNewCALayer(); }, {});
    add("addNewReplicatorLayer:", [](KMPathView& c) { c.addNewReplicatorLayer(); }, {});
    add("addNewEmitterLayer:", [](KMPathView& c) { c.addNewEmitterLayer(); }, {});
    add("addNewEffectLayer:", [](KMPathView& c) { c.addNewEffectLayer(); }, {});
    add("addNewUIView:", [](KMPathView& c) { c.addNewUIView(); }, {});
    add("addNewDrawableLayer:", [](KMPathView& c) { c.addNewDrawableLayer(); }, {});
    add("addNewTransformLayer:", [](KMPathView& c) { c.addNewTransformLayer(); }, {});
    // The mode switches follow a check box that sent them and toggle from a menu.
    auto modeSwitch = [&t](const char* action, void (PMPathView::*toggle)(std::optional<bool>),
                           bool (*current)(const KMPathView&)) {
        // buttonState yields a value only for a checkable action that a button shows. A checked
        // box passes true, so the mode is set to match it; a menu item passes nullopt, which
        // leaves the toggling to the canvas.
        t[QString::fromLatin1(action)] = E{[toggle](KMPathView& c, QAction* sender) { (c.*toggle)(KMPathViewActions::buttonState(sender)); },
                                           [current](const KMPathView& c, QAction* item) {
                                               item->setCheckable(true);
                                               // The mark is taken from the canvas at each
                                               // validation, so it is right even when the mode was
                                               // changed elsewhere. In Qt setChecked emits toggled
                                               // but not triggered, so refreshing the mark does not
                                               // count as choosing the item.
                                               item->setChecked(current(c));
                                               return true;
                                           }};
    };
    // These lambdas capture nothing, which lets them convert to the plain function pointer
    // modeSwitch takes. Adding a capture would stop them compiling there.
    auto vertex = [](const KMPathView& c) { return c.vertexMode(); };
    auto bounds = [](const KMPathView& c) { return c.showBoundSelection(); };
    // Two action names share one switch and one getter, so the items behind both show the same
    // state.
    modeSwitch("showHideVertex:", &PMPathView::showHideVertex, vertex);
    modeSwitch("vertexButtonClicked:", &PMPathView::showHideVertex, vertex);
    modeSwitch("showHideTransform:", &PMPathView::showHideTransform, [](const KMPathView& c) { return c.transformMode(); });
    modeSwitch("showHideBounds:", &PMPathView::showHideBounds, bounds);
    modeSwitch("boundModeButtonClicked:", &PMPathView::showHideBounds, bounds);
    t[QStringLiteral("animatePathDrawing:")] = E{[](KMPathView& c, QAction*) { c.animatePathDrawing(); }, hasLayers};
    // Flips the grid whatever sent the action; the sender's check state is not consulted, unlike
    // in the mode switches.
    t[QStringLiteral("showHideGrid:")] = E{[](KMPathView& c, QAction*) { c.setShowGrid(!c.showGrid()); },
                                           [](const KMPathView& c, QAction* item) {
                                               item->setCheckable(true);
                                               item->setChecked(c.showGrid());
                                               return true;
                                           }};
    // The window is looked up when the command runs, and Qt returns null if no window of the
    // application is active.
    t[QStringLiteral("makeGrid:")] =
        E{[](KMPathView& c, QAction*) { c.makeGrid(QApplication::activeWindow()); }, hasSelection};
    t[QStringLiteral("arrangeLayersOnPath:")] =
        E{[](KMPathView& c, QAction*) { c.arrangeLayersOnPath(QApplication::activeWindow()); }, hasSelection};
    t[QStringLiteral("openGridOptions:")] =
        E{[](KMPathView& c, QAction*) { c.openGridOptions(QApplication::activeWindow()); }, {}};
    return t;
}

} // namespace

// Built on the first call and shared by every instance. The entries must hold no canvas of their
// own, which is why each closure receives it as an argument.
const std::map<QString, KMPathViewActions::Entry>& KMPathViewActions::table() {
    static const std::map<QString, Entry> entries = makeTable();
    return entries;
}

// Answers by name alone, even when the canvas is gone; validateMenuItem is what then disables the
// item.
bool KMPathViewActions::respondsToAction(const QString& action) const { return table().count(action) != 0; }

std::optional<bool> KMPathViewActions::buttonState(const QAction* sender) {
    if (!sender || !sender->isCheckable())
        return std::nullopt;
    // One button among the action's owners is enough: an action shown by both a menu and a button
    // gives the button's state, whichever was used.
    for (QObject* owner : sender->associatedObjects())
        if (qobject_cast<QAbstractButton*>(owner))
            return sender->isChecked();
    return std::nullopt;
}

// The item must not be null here or in menuNameOf; only buttonState checks for that.
bool KMPathViewActions::isToolbarItem(const QAction* item) {
    for (QObject* owner : item->associatedObjects())
        if (qobject_cast<QToolBar*>(owner))
            return true;
    return false;
}

// The first menu in the association order wins when an item sits in several. The object name is
// preferred, the title serves when it is empty, and an item on no menu gives an empty string.
QString KMPathViewActions::menuNameOf(const QAction* item) {
    for (QObject* owner : item->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(owner))
            return menu->objectName().isEmpty() ? menu->title() : menu->objectName();
    return {};
}

bool KMPathViewActions::validateMenuItem(QAction* item) {
    std::shared_ptr<KMPathView> canvas = canvas_.lock();
    // An item whose action name is not in the table is disabled before any canvas rule is asked.
    auto it = table().find(ui::actionName(item));
    if (!canvas || it == table().end())
        return false;
    // A toolbar item follows the canvas's toolbar rules where it has one (the path operations
    // refuse groups and text there, the stacking and mirror items want a selection).
    if (isToolbarItem(item))
        if (const std::optional<bool> enabled = canvas->validateToolbarItem(ui::actionName(item)))
            return *enabled;
    // This may already change the item's title and check mark, so it has to run before the entry's
    // validator. Returning early when it set either one keeps a validator such as toggleTitled
    // from overwriting the result.
    const PMMenuValidation v = applyMenuValidation(*canvas, item);
    if (v.title || v.checked)
        return v.enabled; // a tagged item the canvas rules alone
    // Both sides must agree. The entry's validator runs only if the canvas rules left the item
    // enabled, so its title and check mark updates happen only then.
    return v.enabled && (!it->second.validate || it->second.validate(*canvas, item));
}

// Only what the rule supplies is written: without a title or a check value the item keeps the one
// it has.
PMMenuValidation KMPathViewActions::applyMenuValidation(const KMPathView& canvas, QAction* item) {
    PMMenuValidation v = canvas.validateMenuItem(menuNameOf(item), ui::actionTag(item));
    if (v.title)
        item->setText(*v.title);
    if (v.checked) {
        item->setCheckable(true);
        item->setChecked(*v.checked);
    }
    return v;
}

void KMPathViewActions::performAction(const QString& action, QAction* sender) {
    // The local strong reference keeps the canvas alive until the command has returned, even if
    // the command releases its last other owner.
    std::shared_ptr<KMPathView> canvas = canvas_.lock();
    auto it = table().find(action);
    if (!canvas || it == table().end() || !it->second.perform)
        return;
    // A step the item made without naming it takes the item's title (also for the items of the
    // canvas's own menu, which reach it without the window).
    ns::UndoActionNameScope name(canvas->undoManager(), ui::undoNameOfItem(sender));
    // The name scope is a named local so that it outlives this call; as a temporary it would end
    // before the command made any undo step.
    it->second.perform(*canvas, sender);
}
