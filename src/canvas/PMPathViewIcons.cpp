// The icons the layer list shows. A refresh draws a layer's icon again at once: icons are
// drawn into images of their own, so they need no drawing pass to be under way. The queue
// hands out icons made elsewhere one per tick, so a long list of them never holds up a turn
// of the run loop.
#include "canvas/PMPathView.h"

#include "pathmodel/PMPathGroup.h"
#include "platform/cg/Image.h"
#include "platform/ns/RunLoop.h"

#include <algorithm>

namespace {
constexpr double kIconTick = 0.1;
}

void PMPathView::updateIconForPathContainers(const GroupList& layers, double delay) {
    for (const auto& layer : layers)
        updateIconForPathContainer(layer, delay);
}

void PMPathView::updateIconForPathContainer(const std::shared_ptr<PMPathGroup>& layer, double /*delay*/) {
    if (layer)
        layer->setIcon(layer->generateIconImage());
}

bool PMPathView::iconTimerRunning() const { return iconAddTimer_ && iconAddTimer_->isValid(); }

void PMPathView::addToQueueSetIcon(const std::shared_ptr<cg::Image>& icon, const std::shared_ptr<PMPathGroup>& layer) {
    if (!iconSetDate_)
        iconSetDate_ = runLoop().currentTime();
    // An ordered set: the same icon for the same layer is queued once.
    const bool queued = std::any_of(iconQueue_.begin(), iconQueue_.end(), [&](const QueuedIcon& q) {
        return q.icon == icon && q.layer.lock() == layer;
    });
    if (!queued)
        iconQueue_.push_back({icon, layer});
    if (iconTimerRunning())
        return;
    std::weak_ptr<PMPathView> weak = self();
    iconAddTimer_ = runLoop().scheduleTimer(kIconTick, true, [weak](ns::Timer&) {
        if (auto canvas = weak.lock())
            canvas->iconQueueTimerFired();
    });
    iconQueueTimerFired();
}

void PMPathView::iconQueueTimerFired() {
    if (iconQueue_.empty()) {
        if (iconAddTimer_)
            iconAddTimer_->invalidate();
        return;
    }
    const QueuedIcon first = iconQueue_.front();
    iconQueue_.erase(iconQueue_.begin());
    if (std::shared_ptr<PMPathGroup> layer = first.layer.lock())
        layer->setIcon(first.icon);
}
