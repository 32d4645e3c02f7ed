#include "canvas/KMPathViewActions.h"

#include "canvas/KMPathView.h"
#include "pathmodel/PMPathGroup.h"

#include <QAction>

namespace {

bool hasSelection(const KMPathView& canvas, QAction*) { return !canvas.selectedIndexPaths().empty(); }
bool hasLayers(const KMPathView& canvas, QAction*) { return !canvas.roots().empty(); }

std::map<QString, KMPathViewActions::Entry> makeTable() {
    using E = KMPathViewActions::Entry;
    std::map<QString, E> t;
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
    t[QStringLiteral("delete:")] = E{[](KMPathView& c, QAction*) { c.delete_(); }, hasSelection};
    t[QStringLiteral("copy:")] = E{[](KMPathView& c, QAction*) { c.copy_(); }, hasSelection};
    t[QStringLiteral("cut:")] = E{[](KMPathView& c, QAction*) { c.cut(); }, hasSelection};
    t[QStringLiteral("paste:")] = E{[](KMPathView& c, QAction*) { c.paste(); }, {}};
    t[QStringLiteral("duplicate:")] = E{[](KMPathView& c, QAction*) { c.duplicate(); }, hasSelection};
    t[QStringLiteral("copyStyle:")] = E{[](KMPathView& c, QAction*) { c.copyStyle(); }, hasSelection};
    t[QStringLiteral("pasteStyle:")] = E{[](KMPathView& c, QAction*) { c.pasteStyle(); }, hasSelection};
    t[QStringLiteral("group:")] = E{[](KMPathView& c, QAction*) { c.group(); }, hasSelection};
    t[QStringLiteral("ungroup:")] = E{[](KMPathView& c, QAction*) { c.ungroup(); }, hasSelection};
    t[QStringLiteral("selectAll:")] = E{[](KMPathView& c, QAction*) { c.selectAll(); }, hasLayers};
    t[QStringLiteral("selectAllSublayers:")] = E{[](KMPathView& c, QAction*) { c.selectAllSublayers(); }, hasSelection};
    t[QStringLiteral("showHideGrid:")] = E{[](KMPathView& c, QAction*) { c.setShowGrid(!c.showGrid()); },
                                           [](const KMPathView& c, QAction* item) {
                                               item->setCheckable(true);
                                               item->setChecked(c.showGrid());
                                               return true;
                                           }};
    return t;
}

} // namespace

const std::map<QString, KMPathViewActions::Entry>& KMPathViewActions::table() {
    static const std::map<QString, Entry> entries = makeTable();
    return entries;
}

bool KMPathViewActions::respondsToAction(const QString& action) const { return table().count(action) != 0; }

bool KMPathViewActions::validateMenuItem(QAction* item) {
    std::shared_ptr<KMPathView> canvas = canvas_.lock();
    auto it = table().find(ui::actionName(item));
    if (!canvas || it == table().end())
        return false;
    return !it->second.validate || it->second.validate(*canvas, item);
}

void KMPathViewActions::performAction(const QString& action, QAction* sender) {
    std::shared_ptr<KMPathView> canvas = canvas_.lock();
    auto it = table().find(action);
    if (canvas && it != table().end() && it->second.perform)
        it->second.perform(*canvas, sender);
}
