// The icons the layer list shows. A refresh draws a layer's icon again: icons are drawn
// into images of their own, so they need no drawing pass to be under way. A refresh of many
// layers (a scene installed, thousands moved) draws a fixed number of icons per turn of the
// run loop, so the window goes on answering between them. The queue hands out icons made
// elsewhere one per tick, so a long list of them never holds up a turn of the run loop.
#include "canvas/PMPathView.h"

#include "pathmodel/PMPathGroup.h"
#include "platform/cg/Image.h"
#include "platform/ns/RunLoop.h"

#include <algorithm>

namespace {
constexpr double kIconTick = 0.1;
const QString kDrawWaitingIconsSelector = QStringLiteral("drawWaitingIcons");
}

void PMPathView::updateIconForPathContainers(const GroupList& layers, double /*delay*/) {
    for (const auto& layer : layers)
        if (layer && waitingIcons_.waiting.insert(layer).second)
            waitingIcons_.order.push_back(layer);
    // The first batch now, as a refresh of a few layers always was.
    drawWaitingIcons();
}

void PMPathView::askForIconTurn() {
    if (waitingIcons_.turnAsked)
        return;
    waitingIcons_.turnAsked = true;
    std::weak_ptr<PMPathView> weak = self();
    runLoop().perform(this, kDrawWaitingIconsSelector, ns::Value(), 0, [weak] {
        if (auto canvas = weak.lock()) {
            canvas->waitingIcons_.turnAsked = false;
            canvas->drawWaitingIcons();
        }
    });
}

void PMPathView::updateIconForPathContainer(const std::shared_ptr<PMPathGroup>& layer, double /*delay*/) {
    if (!layer)
        return;
    if (!waitingIcons_.waiting.empty())
        waitingIcons_.waiting.erase(layer);
    layer->setIcon(layer->generateIconImage());
}

bool PMPathView::isInCanvas(const PMPathGroup& layer, const std::vector<const PMPathGroup*>& roots) const {
    const PMPathGroup* at = &layer;
    std::shared_ptr<PMPathGroup> up;
    // Bounded: a tree read from a file is no deeper than the archive's nesting limit.
    for (int depth = 0; depth < 4096; ++depth) {
        std::shared_ptr<PMPathGroup> next = at->parent();
        if (!next)
            return std::binary_search(roots.begin(), roots.end(), at, std::less<>());
        up = std::move(next);
        at = up.get();
    }
    return false;
}

void PMPathView::drawWaitingIcons() {
    // Sorted for lookup, in one block: a turn draws a few dozen icons of thousands of roots.
    std::vector<const PMPathGroup*> roots;
    roots.reserve(pathContainers_.size());
    for (const auto& root : pathContainers_)
        roots.push_back(root.get());
    std::sort(roots.begin(), roots.end(), std::less<>());
    std::size_t drawn = 0;
    auto draw = [&](const std::shared_ptr<PMPathGroup>& layer) {
        if (!layer || !isInCanvas(*layer, roots))
            return;
        layer->setIcon(layer->generateIconImage());
        ++drawn;
    };
    if (waitingIcons_.wantedFirst && !waitingIcons_.waiting.empty())
        for (const auto& layer : waitingIcons_.wantedFirst()) {
            if (drawn == kIconsPerTurn)
                break;
            // Its place further on is passed over, as it no longer waits.
            if (layer && waitingIcons_.waiting.erase(layer) > 0)
                draw(layer);
        }
    while (drawn < kIconsPerTurn && !waitingIcons_.order.empty()) {
        const std::weak_ptr<PMPathGroup> next = std::move(waitingIcons_.order.front());
        waitingIcons_.order.pop_front();
        // Drawn since it was asked for (its place is gone), or gone itself.
        if (waitingIcons_.waiting.erase(next) == 0)
            continue;
        draw(next.lock());
    }
    if (!waitingIcons_.order.empty())
        askForIconTurn();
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
