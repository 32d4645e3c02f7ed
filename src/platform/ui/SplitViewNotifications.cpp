#include "platform/ui/SplitViewNotifications.h"

namespace ui {

SplitViewNotifications& SplitViewNotifications::defaultCenter() {
    // Never destroyed: split views post while the application tears its windows down.
    static SplitViewNotifications* const center = new SplitViewNotifications;
    return *center;
}

} // namespace ui
