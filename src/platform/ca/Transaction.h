#pragma once
// Groups of layer changes. Nested begin / commit pairs; the outermost commit starts the
// animations added inside (their begin time 0 becomes "now") and schedules completion blocks.
// Outside any explicit transaction, each change commits on its own.
#include "platform/ca/MediaTimingFunction.h"

#include <functional>
#include <memory>

namespace ca {

class Animation;

class Transaction {
public:
    static void begin();
    static void commit();
    // Commits every open level (used when a run-loop turn ends).
    static void flush();
    static int depth();

    static bool disableActions();
    static void setDisableActions(bool disable);
    static double animationDuration();  // 0.25 unless set
    static void setAnimationDuration(double seconds);
    static TimingFunctionRef animationTimingFunction(); // null unless set
    static void setAnimationTimingFunction(const TimingFunctionRef& function);
    // Runs once every animation added inside this transaction level has stopped (finished
    // or removed); at its commit when none was added, and at once outside a transaction.
    static void setCompletionBlock(std::function<void()> block);
    // Layers report each animation they add, for completion blocks.
    static void didAddAnimation(const std::shared_ptr<Animation>& animation);

    // Deferred work of the outermost commit (used by layers for begin times).
    static void whenCommitted(std::function<void()> work);
};

} // namespace ca
