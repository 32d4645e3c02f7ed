/*
 * Stores each item's validator on the action itself as a dynamic property, so the toolbar keeps no
 * list of targets.
 */
#include "foundation/ui/PMToolbar.h"

#include <QAction>

namespace {
const char* const kTargetProperty = "pmToolbarTarget";
}

void PMToolbar::setItemTarget(QAction* item, PMToolbarItemValidating* target) {
    // The void* must be made from exactly this pointer type, since itemTarget casts it straight
    // back.
    if (item)
        item->setProperty(kTargetProperty, QVariant::fromValue(static_cast<void*>(target)));
}

PMToolbarItemValidating* PMToolbar::itemTarget(const QAction* item) {
    // An unset property converts to null, meaning no target.
    return item ? static_cast<PMToolbarItemValidating*>(item->property(kTargetProperty).value<void*>()) : nullptr;
}

void PMToolbar::validateVisibleItems() {
    for (QAction* item : actions()) {
        if (!item->isVisible())
            continue;
        if (PMToolbarItemValidating* target = itemTarget(item))
            target->validateToolbarItem(item);
    }
}
