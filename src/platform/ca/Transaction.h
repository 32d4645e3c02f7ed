#pragma once
// Groups of layer changes. Nested begin / commit pairs; the outermost commit starts the
// animations added inside (their begin time 0 becomes "now") and schedules completion blocks.
// Outside any explicit transaction, each change commits on its own.
#include "platform/ca/MediaTimingFunction.h"

#include <functional>
#include <memory>

namespace ca {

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
    // Runs when the outermost commit happens, after its animations are added (at once when
    // no transaction is open).
    static void setCompletionBlock(std::function<void()> block);

    // Deferred work of the outermost commit (used by layers for begin times).
    static void whenCommitted(std::function<void()> work);
};

} // namespace ca
