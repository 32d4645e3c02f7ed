/*
 * Pins down how a run loop orders, cancels and releases delayed work, first on a virtual clock and
 * then on Qt's event loop. The virtual-clock tests each own a local loop and move its time only
 * through advance, so the exact firing times and order can be compared. The last three tests share
 * the process-wide RunLoop::main() and wait in real time under a five-second cap. They need a
 * running QCoreApplication, and their actions capture locals by reference, so those requests have
 * to be done before the test returns.
 */
#include "platform/ns/RunLoop.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

using ns::RunLoop;

TEST(RunLoopTest, VirtualClockFiresDelayedCallsAndTimersInTimeOrder) {
    RunLoop loop(RunLoop::Clock::Virtual);
    std::vector<QString> log;
    // Reads the loop's time while the action runs, so each entry holds the firing time and not the
    // scheduling time. Whole seconds print without decimals, which is why 1.0 appears as "late@1".
    auto stamp = [&](const QString& what) { log.push_back(QStringLiteral("%1@%2").arg(what).arg(loop.currentTime())); };
    int target = 0;
    loop.perform(&target, "late", {}, 1.0, [&] { stamp("late"); });
    loop.perform(&target, "early", {}, 0.25, [&] { stamp("early"); });
    loop.dispatchAfter(0.5, [&] { stamp("block"); });
    auto timer = loop.scheduleTimer(0.4, true, [&](ns::Timer& t) {
        stamp("tick");
        // Checked after the stamp, so the tick that stops the timer is still logged. Ticks fall at
        // 0.4, 0.8 and 1.2, and 1.2 is the first past 1.1. The limit lies well between two ticks,
        // so rounding in the summed times cannot change the result.
        if (loop.currentTime() > 1.1)
            t.invalidate();
    });
    // A call scheduled by a call fires in the same advance when it falls due.
    loop.perform(&target, "chain", {}, 0.1, [&] {
        stamp("chain");
        // The delay counts from the time of the running call, not from the end of the advance: 0.1
        // + 0.05 = 0.15, which puts it ahead of "early" at 0.25.
        loop.perform(&target, "chained", {}, 0.05, [&] { stamp("chained"); });
    });
    loop.advance(2.0);
    EXPECT_EQ(log, (std::vector<QString>{"chain@0.1", "chained@0.15", "early@0.25", "tick@0.4", "block@0.5",
                                         "tick@0.8", "late@1", "tick@1.2"}));
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(loop.pendingCount(), 0u);
    // The clock ends at the full span asked for, though the last thing fired at 1.2.
    EXPECT_DOUBLE_EQ(loop.currentTime(), 2.0);
}

TEST(RunLoopTest, CancelPreviousMatchesTargetSelectorAndArgument) {
    RunLoop loop(RunLoop::Clock::Virtual);
    int a = 0, b = 0;
    std::vector<QString> fired;
    auto schedule = [&](const void* target, const QString& selector, const ns::Value& argument, const QString& name) {
        // The name is captured by value because the parameter is gone by the time the action runs,
        // while the list outlives the loop's work.
        loop.perform(target, selector, argument, 1.0, [&fired, name] { fired.push_back(name); });
    };
    schedule(&a, "update", 1, "a-update-1");
    schedule(&a, "update", 2, "a-update-2");
    schedule(&a, "update", {}, "a-update-nil");
    schedule(&a, "close", 1, "a-close-1");
    schedule(&b, "update", 1, "b-update-1");
    loop.cancelPreviousPerformRequests(&a, "update", 1.0); // equal argument, other kind
    // An empty argument is not a wildcard: it matches the request made without an argument and
    // leaves "a-update-2" pending, which the next check relies on.
    loop.cancelPreviousPerformRequests(&a, "update", {});
    EXPECT_TRUE(loop.hasPendingRequest(&a, "update"));
    loop.advance(1.0);
    EXPECT_EQ(fired, (std::vector<QString>{"a-update-2", "a-close-1", "b-update-1"}));

    fired.clear();
    schedule(&a, "update", 1, "x");
    schedule(&a, "close", 1, "y");
    // Without a selector the target alone decides, so both "update" and "close" go.
    loop.cancelPreviousPerformRequests(&a);
    loop.advance(5);
    EXPECT_TRUE(fired.empty());
}

struct Target {
    std::vector<int> got;
};

TEST(RunLoopTest, RequestsHoldSharedTargetsWeakly) {
    RunLoop loop(RunLoop::Clock::Virtual);
    auto target = std::make_shared<Target>();
    const auto record = [](Target& t, const ns::Value& v) { t.got.push_back(v.toInt32()); };
    loop.perform(target, "record", 1, 0.5, record);
    loop.perform(target, "record", 2, 0.5, record);
    // The raw pointer identifies the same target as the shared pointer given to perform. Only the
    // request with argument 2 matches, so record runs once, with 1.
    loop.cancelPreviousPerformRequests(target.get(), "record", 2);
    loop.advance(1);
    EXPECT_EQ(target->got, (std::vector<int>{1}));
    loop.perform(target, "record", 3, 0.5, record);
    target.reset(); // gone before its request falls due
    loop.advance(1);
    // The request of a dead target is dropped when it falls due, without calling record, and does
    // not stay behind in the count.
    EXPECT_EQ(loop.pendingCount(), 0u);
}

// Cancels its own requests when it goes, as the model objects do.
struct SelfCancelling {
    RunLoop& loop;
    // Calls back into the loop from a destructor, so the loop must outlive the object and must
    // accept a cancel at whatever moment the last reference goes.
    ~SelfCancelling() { loop.cancelPreviousPerformRequests(this); }
};

TEST(RunLoopTest, DoneRequestsLetGoOfTheirActionsAndARescheduledRequestGoesLast) {
    RunLoop loop(RunLoop::Clock::Virtual);
    int a = 0, b = 0, c = 0;
    std::vector<QString> fired;
    auto log = [&fired](const QString& name) { return [&fired, name] { fired.push_back(name); }; };

    // What a cancelled or fired action holds is released then, not when the loop is reused.
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    loop.perform(&a, "hold", {}, 1.0, [held] {});
    // From here the scheduled action is the sole owner, so the weak pointer expires exactly when
    // the loop lets the action go.
    held.reset();
    loop.cancelPreviousPerformRequests(&a, "hold", {});
    EXPECT_TRUE(watch.expired());
    held = std::make_shared<int>(2);
    watch = held;
    loop.perform(&a, "hold", {}, 0.1, [held] {});
    held.reset();
    loop.advance(0.2);
    EXPECT_TRUE(watch.expired());

    // Releasing an action may run a destructor that cancels requests of the same loop.
    auto owner = std::make_shared<SelfCancelling>(SelfCancelling{loop});
    loop.perform(owner.get(), "own", {}, 0.5, log("own"));
    loop.perform(&b, "keep", {}, 0.5, [owner] {});
    owner.reset();
    // Drops the "keep" action and with it the last reference to owner, whose destructor then
    // cancels "own" while this cancel is still under way. Both requests are gone afterwards, and
    // "own" never reaches the fired list.
    loop.cancelPreviousPerformRequests(&b);
    EXPECT_EQ(loop.pendingCount(), 0u);

    // Cancelled and scheduled again: behind what was due at the same instant before it.
    loop.perform(&a, "first", {}, 0.5, log("first"));
    loop.perform(&b, "refresh", {}, 0.5, log("refresh"));
    loop.perform(&c, "last", {}, 0.5, log("last"));
    // All three are due at 0.7, since the clock stands at 0.2. Filing "refresh" again gives it a
    // new place behind "last" and does not reuse its old one in the middle.
    loop.cancelPreviousPerformRequests(&b, "refresh", {});
    loop.perform(&b, "refresh", {}, 0.5, log("refresh"));
    loop.advance(1.0);
    EXPECT_EQ(fired, (std::vector<QString>{"first", "last", "refresh"}));
}

TEST(RunLoopTest, DefaultModeWorkWaitsWhileTrackingCommonModeWorkFires) {
    RunLoop loop(RunLoop::Clock::Virtual);
    std::vector<QString> fired;
    int t = 0;
    loop.perform(&t, "default", {}, 0.1, [&] { fired.push_back("default"); });
    loop.perform(&t, "common", {}, 0.3, [&] { fired.push_back("common"); }, ns::CommonRunLoopModes);
    // Given no mode, yet it fires during tracking at 0.2, unlike a perform without a mode, which
    // waits.
    loop.dispatchAfter(0.2, [&] { fired.push_back("block"); });
    auto timer = loop.scheduleTimer(0.15, false, [&](ns::Timer&) { fired.push_back("tracking timer"); },
                                    ns::EventTrackingRunLoopMode);
    {
        RunLoop::ModeScope tracking(loop, ns::EventTrackingRunLoopMode);
        EXPECT_EQ(loop.currentMode(), ns::EventTrackingRunLoopMode);
        loop.advance(1.0);
        EXPECT_EQ(fired, (std::vector<QString>{"tracking timer", "block", "common"}));
    }
    // No time needs to pass: the default request has been due since 0.1, and leaving the tracking
    // mode is enough to let it run.
    loop.advance(0);
    EXPECT_EQ(fired.back(), "default");
}

TEST(RunLoopTest, EndOfEventCallbacksRunOnceEach) {
    RunLoop loop(RunLoop::Clock::Virtual);
    int runs = 0;
    loop.performAtEndOfEvent([&] {
        ++runs;
        // Added while the callbacks are running, it still runs in the same endOfEvent, so one call
        // brings the count to 2 and the next finds nothing left.
        loop.performAtEndOfEvent([&] { ++runs; });
    });
    loop.endOfEvent();
    EXPECT_EQ(runs, 2);
    loop.endOfEvent();
    EXPECT_EQ(runs, 2);
}

TEST(RunLoopTest, MainLoopFiresOnQtsEventLoop) {
    RunLoop& loop = RunLoop::main();
    bool fired = false;
    int target = 0;
    loop.perform(&target, "ping", {}, 0.01, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    // The cap turns a loop that never fires into a failed expectation instead of a hang.
    while (!fired && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(fired);
}

// A drag of thousands of layers in the tracking mode files and refiles a default-mode request
// for each; the main loop's timer still fires the tracking work on time, a request cancelled
// after the timer was armed for it fires nothing, and once the tracking ends each layer's last
// request fires once.
TEST(RunLoopTest, MainLoopKeepsItsTimingUnderThousandsOfRequestsTheModeDoesNotRun) {
    RunLoop& loop = RunLoop::main();
    // The address of each element serves as a request target, so the vector must keep its size
    // while requests are pending.
    std::vector<int> layers(3000);
    int layerRuns = 0, staleRuns = 0;
    bool tracked = false, cancelledRan = false, laterRan = false;
    int a = 0, b = 0, c = 0;
    auto waitFor = [](const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    };
    {
        RunLoop::ModeScope tracking(loop, ns::EventTrackingRunLoopMode);
        loop.perform(&a, "soon", {}, 0.02, [&] { cancelledRan = true; }, ns::CommonRunLoopModes);
        loop.perform(&b, "later", {}, 0.06, [&] { laterRan = true; }, ns::CommonRunLoopModes);
        loop.cancelPreviousPerformRequests(&a, "soon", {});
        // Files 9000 requests but leaves 3000 pending, since each round first cancels the previous
        // one. Rounds 0 and 1 count into staleRuns, which must stay 0, and round 2 counts into
        // layerRuns.
        for (int round = 0; round < 3; ++round)
            for (int& layer : layers) {
                loop.cancelPreviousPerformRequests(&layer, "update", {});
                loop.perform(&layer, "update", {}, 0.01, round < 2 ? std::function<void()>([&] { ++staleRuns; })
                                                                   : std::function<void()>([&] { ++layerRuns; }));
            }
        loop.perform(&c, "track", {}, 0.03, [&] { tracked = true; }, ns::EventTrackingRunLoopMode);
        waitFor([&] { return tracked && laterRan; });
        EXPECT_TRUE(tracked);
        EXPECT_TRUE(laterRan);
        EXPECT_FALSE(cancelledRan);
        // The layer requests were due after 0.01 and "later" after 0.06, so a zero here comes from
        // the mode and not from too short a wait.
        EXPECT_EQ(layerRuns, 0) << "default-mode work waits while tracking";
    }
    waitFor([&] { return layerRuns == int(layers.size()); });
    EXPECT_EQ(layerRuns, int(layers.size()));
    EXPECT_EQ(staleRuns, 0);
    EXPECT_FALSE(cancelledRan);
}

// A burst of due work on the application's loop is fired a slice at a time: the window's
// events get through before the whole burst has run, and everything fires, in order. A direct
// fireDue() still fires all that is due at once.
TEST(RunLoopTest, MainLoopLetsEventsThroughALongBurstOfDueWork) {
    RunLoop& loop = RunLoop::main();
    std::vector<QString> log;
    int targets[4] = {};
    // Each request takes longer than a slice, whatever the machine's speed.
    auto busy = [] {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 40) {
        }
    };
    for (int i = 0; i < 4; ++i)
        loop.perform(&targets[i], "refresh", {}, 0, [&, i] {
            busy();
            log.push_back(QStringLiteral("request %1").arg(i));
            // Posted from inside the first request, so the event joins Qt's queue while three more
            // requests are already due.
            if (i == 0)
                QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { log.push_back(QStringLiteral("event")); },
                                          Qt::QueuedConnection);
        });
    QElapsedTimer clock;
    clock.start();
    while (log.size() < 5 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_EQ(log.size(), 5u);
    const auto event = std::find(log.begin(), log.end(), QStringLiteral("event"));
    const auto last = std::find(log.begin(), log.end(), QStringLiteral("request 3"));
    // Compared with the last request only, so the test does not fix how many requests fit into a
    // slice.
    EXPECT_LT(event - log.begin(), last - log.begin()) << "the event waited for the whole burst";
    std::vector<QString> requests;
    for (const QString& entry : log)
        if (entry != QStringLiteral("event"))
            requests.push_back(entry);
    EXPECT_EQ(requests, (std::vector<QString>{QStringLiteral("request 0"), QStringLiteral("request 1"),
                                              QStringLiteral("request 2"), QStringLiteral("request 3")}));

    int fired = 0;
    for (int& target : targets)
        loop.perform(&target, "refresh", {}, 0, [&] {
            busy();
            ++fired;
        });
    QElapsedTimer wait;
    wait.start();
    // Lets the requests fall due without giving Qt a turn, so fireDue is what fires them.
    while (wait.elapsed() < 2) {
    }
    loop.fireDue();
    EXPECT_EQ(fired, 4);
}

} // namespace
