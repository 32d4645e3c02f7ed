#pragma once
// ns::RunLoop: deferred work on the main thread.
//
// - Delayed calls keyed by (target, selector key, argument), cancellable with
//   cancelPreviousPerformRequests; they run in the default mode unless given other modes.
// - Modes: while a mouse-tracking loop runs (ModeScope with EventTracking), only work
//   scheduled for that mode or the common modes fires; default-mode work waits.
// - Main-queue blocks after a delay (run in the common modes) and timers, one-shot or
//   repeating.
// - End-of-event callbacks: the event loop calls endOfEvent() each time it turns (before it
//   waits for more events); undo groups by event close there.
//
// The main loop is driven by Qt's event loop. A loop made with Clock::Virtual never fires by
// itself: tests move its clock with advance(seconds), which fires everything due in time
// order, each at its own instant.
#include "platform/ns/Value.h"

#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ns {

enum RunLoopMode : unsigned {
    DefaultRunLoopMode = 1u << 0,
    EventTrackingRunLoopMode = 1u << 1,
    ModalPanelRunLoopMode = 1u << 2,
    CommonRunLoopModes = DefaultRunLoopMode | EventTrackingRunLoopMode | ModalPanelRunLoopMode,
};
using RunLoopModes = unsigned;

class RunLoop;

class Timer {
public:
    double interval() const { return interval_; }
    bool repeats() const { return repeats_; }
    bool isValid() const { return loop_ != nullptr; }
    // Stops the timer; a repeating timer may invalidate itself from its block.
    void invalidate();

private:
    friend class RunLoop;
    RunLoop* loop_ = nullptr;
    std::uint64_t item_ = 0;
    double interval_ = 0;
    bool repeats_ = false;
};

class RunLoop {
public:
    enum class Clock { Qt, Virtual };

    explicit RunLoop(Clock clock);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The application's loop, on Qt's event loop.
    static RunLoop& main();
    // Hooks endOfEvent() to the Qt event dispatcher; main() does it once a Qt application
    // exists, the application may call it earlier.
    void attachToEventDispatcher();

    // Seconds since this loop was made (virtual: the sum of advance() calls).
    double currentTime() const;
    // The mode the loop runs in now: Default, or the innermost ModeScope's.
    RunLoopModes currentMode() const { return modes_.empty() ? DefaultRunLoopMode : modes_.back(); }

    // performSelector:withObject:afterDelay:(inModes:). The selector key and argument only
    // identify the request for cancelling; `action` is what runs.
    void perform(const void* target, const QString& selector, const Value& argument, double delay,
                 std::function<void()> action, RunLoopModes modes = DefaultRunLoopMode);
    // The same for a shared-owned target, held weakly: a request whose target is gone by
    // then does nothing. `method` is called as method(target, argument).
    template <class T, class F>
    void perform(const std::shared_ptr<T>& target, const QString& selector, const Value& argument, double delay,
                 F method, RunLoopModes modes = DefaultRunLoopMode) {
        std::weak_ptr<T> weak = target;
        perform(static_cast<const void*>(target.get()), selector, argument, delay,
                [weak, argument, method = std::move(method)]() mutable {
                    if (std::shared_ptr<T> t = weak.lock())
                        method(*t, argument);
                },
                modes);
    }
    // Cancels the pending requests with this target and selector whose argument isEqual
    // `argument` (nil matches only nil).
    void cancelPreviousPerformRequests(const void* target, const QString& selector, const Value& argument);
    // Cancels every pending request of `target`.
    void cancelPreviousPerformRequests(const void* target);
    bool hasPendingRequest(const void* target, const QString& selector) const;

    // A block on the main queue after `delay` seconds; it cannot be cancelled and runs in
    // the common modes.
    void dispatchAfter(double delay, std::function<void()> block);
    void dispatchAsync(std::function<void()> block) { dispatchAfter(0, std::move(block)); }

    // A scheduled timer; the loop keeps it until it is invalidated (one-shot timers after they
    // fire). Intervals below 0.1 ms are raised to it.
    std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats, std::function<void(Timer&)> block,
                                         RunLoopModes modes = DefaultRunLoopMode);

    // Runs the loop in another mode for the scope's life (a mouse-tracking loop).
    class ModeScope {
    public:
        ModeScope(RunLoop& loop, RunLoopModes mode);
        ~ModeScope();
        ModeScope(const ModeScope&) = delete;
        ModeScope& operator=(const ModeScope&) = delete;

    private:
        RunLoop& loop_;
    };

    // Runs once, at the end of the current event; callbacks added by callbacks run too.
    // Turns of the loop in other modes than the default (mouse tracking) end no event.
    void performAtEndOfEvent(std::function<void()> callback);
    void endOfEvent();

    // Virtual clock only: moves time on by `seconds`, firing in order what falls due.
    void advance(double seconds);
    // Fires what is due now in the current mode (the Qt timer's work; tests may call it).
    void fireDue();
    std::size_t pendingCount() const { return items_.size(); }

private:
    struct Item {
        std::uint64_t id = 0;
        double fireTime = 0;
        std::uint64_t sequence = 0;
        RunLoopModes modes = DefaultRunLoopMode;
        const void* target = nullptr;
        QString selector;
        Value argument;
        bool isRequest = false;
        std::function<void()> action;
        std::shared_ptr<Timer> timer; // held while scheduled
        std::function<void(Timer&)> timerBlock;
    };

    using OrderKey = std::pair<double, std::uint64_t>; // fire time, then sequence
    using Items = std::unordered_map<std::uint64_t, Item>;
    using Order = std::map<OrderKey, Item*>;
    using Requests = std::unordered_multimap<const void*, Item*>;
    std::uint64_t add(Item item);
    // Files `item` in the firing order, in a spare node when there is one.
    void order(Item* item);
    void unorder(const Item& item);
    void remove(std::uint64_t id);
    // Removes an item from every index (the item itself is gone afterwards).
    void erase(Items::iterator it);
    // The earliest item that may fire in the current mode, or null.
    const Item* nextEligible() const;
    void fire(std::uint64_t id);
    void arm();

    friend class Timer;
    Clock clock_;
    double virtualNow_ = 0;
    std::int64_t startNanoseconds_ = 0;
    // Pending work by id, in firing order, and requests by target: scheduling, cancelling and
    // finding the next item cost a logarithm of the pending count, so thousands of objects
    // can each keep a delayed message pending (coalesced refreshes of a large selection).
    // The indexes point at the items (nodes of items_ stay put). Nodes of all three are kept
    // for reuse once their item is done, up to kSpareNodes each: a burst that cancels and
    // schedules again a request for each of thousands of objects allocates nothing.
    Items items_;
    Order order_;
    Requests requests_;
    static constexpr std::size_t kSpareNodes = 8192;
    std::vector<Items::node_type> spareItems_;
    std::vector<Order::node_type> spareOrder_;
    std::vector<Requests::node_type> spareRequests_;
    std::vector<RunLoopModes> modes_;
    std::vector<std::function<void()>> endOfEvent_;
    std::uint64_t nextId_ = 1;
    std::uint64_t nextSequence_ = 1;
    // A child of the Qt application, so it goes with the application's event dispatcher.
    QPointer<QTimer> qtTimer_;
    double armedFireTime_ = -1; // the instant qtTimer_ was last started for
    bool attached_ = false;
};

} // namespace ns
