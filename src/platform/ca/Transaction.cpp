/*
 * Keeps a stack of open transaction levels and a queue of work for the outermost commit. begin
 * pushes a level, the setters write to the top one, and the getters for duration and timing search
 * from the top down for a level that has set a value. commit pops a level, arranges its completion
 * block, and runs the queue once the stack is empty.
 */
#include "platform/ca/Transaction.h"

#include "platform/ca/Animation.h"

#include <vector>

namespace ca {
namespace {
// Each setting needs an "unset" state so that lookups can pass on to the outer level: the flags
// provide it for disableActions and the timing function, where false and null are real choices,
// and a negative value does so for duration.
struct Level {
    bool disableActions = false;
    bool hasDisableActions = false;
    double duration = -1;
    TimingFunctionRef timingFunction;
    bool hasTimingFunction = false;
    std::function<void()> completion;
    std::vector<std::shared_ptr<Animation>> added;
};

struct State {
    std::vector<Level> levels;
    // Whether the innermost level that says so disables actions: asked on every layer change,
    // so kept as the levels change rather than looked up through them.
    bool actionsDisabled = false;
    std::vector<std::function<void()>> pending;
};

State& state() {
    // One stack serves the whole process, not one per thread, so callers must keep to a single
    // thread.
    static State s;
    return s;
}

bool innermostDisablesActions(const State& s) {
    // If the outer level disables actions and the inner says nothing, the answer is true; if the
    // inner sets false, it is false.
    for (auto it = s.levels.rbegin(); it != s.levels.rend(); ++it)
        if (it->hasDisableActions)
            return it->disableActions;
    return false;
}

void runPending(State& s) {
    // Work may open transactions of its own; take the list first.
    auto work = std::move(s.pending);
    s.pending.clear();
    for (auto& w : work)
        w();
}
} // namespace

void Transaction::begin() { state().levels.emplace_back(); }

void Transaction::commit() {
    State& s = state();
    if (s.levels.empty())
        return;
    // Taken out before the pop destroys the level.
    std::function<void()> completion = std::move(s.levels.back().completion);
    std::vector<std::shared_ptr<Animation>> added = std::move(s.levels.back().added);
    s.levels.pop_back();
    s.actionsDisabled = innermostDisablesActions(s);
    if (completion) {
        // Called when the last of the level's animations stops.
        auto remaining = std::make_shared<std::size_t>(0);
        auto block = std::make_shared<std::function<void()>>(std::move(completion));
        // Counted in full before any hook is attached, so the first animation to stop cannot bring
        // the count to zero early.
        for (const auto& a : added)
            if (!a->hasStopped())
                ++*remaining;
        if (*remaining == 0) {
            // Queued, not called: for an inner level the block waits until the outermost commit.
            s.pending.push_back([block] { (*block)(); });
        } else {
            for (const auto& a : added)
                if (!a->hasStopped())
                    a->addStopHook([remaining, block] {
                        if (--*remaining == 0)
                            (*block)();
                    });
        }
    }
    // The level is already popped, so queued work sees depth 0 and its own whenCommitted calls run
    // at once.
    if (s.levels.empty())
        runPending(s);
}

void Transaction::didAddAnimation(const std::shared_ptr<Animation>& animation) {
    // Every open level records it, so an outer completion block also waits for animations added in
    // inner levels.
    for (Level& level : state().levels)
        level.added.push_back(animation);
}

void Transaction::flush() {
    while (!state().levels.empty())
        commit();
}

int Transaction::depth() { return int(state().levels.size()); }

bool Transaction::disableActions() { return state().actionsDisabled; }

void Transaction::setDisableActions(bool disable) {
    State& s = state();
    if (s.levels.empty())
        return; // outside a transaction the setting would last for nothing
    s.levels.back().disableActions = disable;
    s.levels.back().hasDisableActions = true;
    s.actionsDisabled = disable;
}

double Transaction::animationDuration() {
    const State& s = state();
    // Zero counts as set, and a negative duration falls through to the outer level.
    for (auto it = s.levels.rbegin(); it != s.levels.rend(); ++it)
        if (it->duration >= 0)
            return it->duration;
    return 0.25;
}

void Transaction::setAnimationDuration(double seconds) {
    if (!state().levels.empty())
        state().levels.back().duration = seconds;
}

TimingFunctionRef Transaction::animationTimingFunction() {
    const State& s = state();
    for (auto it = s.levels.rbegin(); it != s.levels.rend(); ++it)
        if (it->hasTimingFunction)
            return it->timingFunction;
    return nullptr;
}

void Transaction::setAnimationTimingFunction(const TimingFunctionRef& function) {
    if (state().levels.empty())
        return;
    state().levels.back().timingFunction = function;
    state().levels.back().hasTimingFunction = true;
}

void Transaction::setCompletionBlock(std::function<void()> block) {
    State& s = state();
    // With no level to attach to, the block runs immediately. Inside a level, a second call
    // replaces the first block.
    if (s.levels.empty()) {
        if (block)
            block();
        return;
    }
    s.levels.back().completion = std::move(block);
}

void Transaction::whenCommitted(std::function<void()> work) {
    State& s = state();
    // Unlike a completion block, work is not tested for being empty, so it must be callable.
    if (s.levels.empty()) {
        work();
        return;
    }
    s.pending.push_back(std::move(work));
}

} // namespace ca
