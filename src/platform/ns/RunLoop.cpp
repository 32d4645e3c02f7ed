#include "platform/ns/RunLoop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace ns {

namespace {

constexpr double kMinimumTimerInterval = 0.0001;

std::int64_t monotonicNanoseconds() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.nsecsElapsed();
}

} // namespace

void Timer::invalidate() {
    if (RunLoop* loop = loop_) {
        loop_ = nullptr;
        loop->remove(item_);
    }
}

RunLoop::RunLoop(Clock clock) : clock_(clock), startNanoseconds_(monotonicNanoseconds()) {}

RunLoop::~RunLoop() {
    delete qtTimer_.data();
    for (Item& item : items_)
        if (item.timer)
            item.timer->loop_ = nullptr;
}

RunLoop& RunLoop::main() {
    static RunLoop loop(Clock::Qt);
    if (!loop.attached_ && QCoreApplication::instance())
        loop.attachToEventDispatcher();
    return loop;
}

void RunLoop::attachToEventDispatcher() {
    if (attached_ || clock_ != Clock::Qt)
        return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QCoreApplication::instance()
                                                                                  ? QCoreApplication::instance()->thread()
                                                                                  : QThread::currentThread());
    if (!dispatcher)
        return;
    attached_ = true;
    // aboutToBlock: the loop has handled what was queued and is about to wait, which is where
    // one event's work ends.
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [this] { endOfEvent(); });
    arm();
}

double RunLoop::currentTime() const {
    if (clock_ == Clock::Virtual)
        return virtualNow_;
    return double(monotonicNanoseconds() - startNanoseconds_) / 1e9;
}

std::uint64_t RunLoop::add(Item item) {
    item.id = nextId_++;
    item.sequence = nextSequence_++;
    const std::uint64_t id = item.id;
    items_.push_back(std::move(item));
    arm();
    return id;
}

void RunLoop::remove(std::uint64_t id) {
    auto it = std::find_if(items_.begin(), items_.end(), [id](const Item& i) { return i.id == id; });
    if (it == items_.end())
        return;
    if (it->timer)
        it->timer->loop_ = nullptr;
    items_.erase(it);
    arm();
}

void RunLoop::perform(const void* target, const QString& selector, const Value& argument, double delay,
                      std::function<void()> action, RunLoopModes modes) {
    Item item;
    item.fireTime = currentTime() + std::max(0.0, delay);
    item.modes = modes;
    item.target = target;
    item.selector = selector;
    item.argument = argument;
    item.isRequest = true;
    item.action = std::move(action);
    add(std::move(item));
}

void RunLoop::cancelPreviousPerformRequests(const void* target, const QString& selector, const Value& argument) {
    const auto doomed = [&](const Item& i) {
        return i.isRequest && i.target == target && i.selector == selector && i.argument.isEqual(argument);
    };
    items_.erase(std::remove_if(items_.begin(), items_.end(), doomed), items_.end());
    arm();
}

void RunLoop::cancelPreviousPerformRequests(const void* target) {
    const auto doomed = [&](const Item& i) { return i.isRequest && i.target == target; };
    items_.erase(std::remove_if(items_.begin(), items_.end(), doomed), items_.end());
    arm();
}

bool RunLoop::hasPendingRequest(const void* target, const QString& selector) const {
    return std::any_of(items_.begin(), items_.end(), [&](const Item& i) {
        return i.isRequest && i.target == target && i.selector == selector;
    });
}

void RunLoop::dispatchAfter(double delay, std::function<void()> block) {
    Item item;
    item.fireTime = currentTime() + std::max(0.0, delay);
    item.modes = CommonRunLoopModes;
    item.action = std::move(block);
    add(std::move(item));
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(double interval, bool repeats, std::function<void(Timer&)> block,
                                              RunLoopModes modes) {
    auto timer = std::make_shared<Timer>();
    timer->interval_ = std::max(kMinimumTimerInterval, interval);
    timer->repeats_ = repeats;
    timer->loop_ = this;
    Item item;
    item.fireTime = currentTime() + timer->interval_;
    item.modes = modes;
    item.timer = timer;
    item.timerBlock = std::move(block);
    timer->item_ = nextId_; // add() hands out this id
    add(std::move(item));
    return timer;
}

RunLoop::ModeScope::ModeScope(RunLoop& loop, RunLoopModes mode) : loop_(loop) {
    loop_.modes_.push_back(mode);
    loop_.arm();
}

RunLoop::ModeScope::~ModeScope() {
    loop_.modes_.pop_back();
    loop_.arm();
}

void RunLoop::performAtEndOfEvent(std::function<void()> callback) {
    endOfEvent_.push_back(std::move(callback));
}

void RunLoop::endOfEvent() {
    // Only a turn of the loop in the default mode ends an event: the turns of a mouse-tracking
    // loop belong to the drag, which stays one undo step.
    if (!(currentMode() & DefaultRunLoopMode))
        return;
    // Bounded: callbacks that keep adding callbacks cannot hold the loop forever.
    for (int round = 0; round < 16 && !endOfEvent_.empty(); ++round) {
        std::vector<std::function<void()>> callbacks;
        callbacks.swap(endOfEvent_);
        for (auto& c : callbacks)
            c();
    }
}

const RunLoop::Item* RunLoop::nextEligible() const {
    const RunLoopModes mode = currentMode();
    const Item* best = nullptr;
    for (const Item& i : items_) {
        if (!(i.modes & mode))
            continue;
        if (!best || i.fireTime < best->fireTime || (i.fireTime == best->fireTime && i.sequence < best->sequence))
            best = &i;
    }
    return best;
}

void RunLoop::fire(std::uint64_t id) {
    auto it = std::find_if(items_.begin(), items_.end(), [id](const Item& i) { return i.id == id; });
    if (it == items_.end())
        return;
    if (it->timer) {
        std::shared_ptr<Timer> timer = it->timer;
        std::function<void(Timer&)> block = it->timerBlock;
        if (timer->repeats_) {
            // The next firing keeps the timer's rhythm; firings missed while the loop was
            // busy are skipped, not queued.
            const double now = currentTime();
            double next = it->fireTime + timer->interval_;
            if (next <= now)
                next += timer->interval_ * std::floor((now - next) / timer->interval_ + 1);
            it->fireTime = next;
            it->sequence = nextSequence_++;
        } else {
            timer->loop_ = nullptr;
            items_.erase(it);
        }
        if (block)
            block(*timer);
    } else {
        std::function<void()> action = std::move(it->action);
        items_.erase(it);
        if (action)
            action();
    }
}

void RunLoop::advance(double seconds) {
    const double end = virtualNow_ + std::max(0.0, seconds);
    while (const Item* next = nextEligible()) {
        if (next->fireTime > end)
            break;
        virtualNow_ = std::max(virtualNow_, next->fireTime);
        fire(next->id);
    }
    virtualNow_ = end;
}

void RunLoop::fireDue() {
    const double now = currentTime();
    // Only what was due on entry: a repeating timer rescheduled into the past cannot spin.
    std::vector<std::uint64_t> due;
    const RunLoopModes mode = currentMode();
    std::vector<const Item*> ordered;
    for (const Item& i : items_)
        if ((i.modes & mode) && i.fireTime <= now)
            ordered.push_back(&i);
    std::sort(ordered.begin(), ordered.end(), [](const Item* a, const Item* b) {
        return a->fireTime < b->fireTime || (a->fireTime == b->fireTime && a->sequence < b->sequence);
    });
    for (const Item* i : ordered)
        due.push_back(i->id);
    for (std::uint64_t id : due)
        fire(id);
    arm();
}

void RunLoop::arm() {
    if (clock_ != Clock::Qt || !QCoreApplication::instance())
        return;
    if (!qtTimer_) {
        qtTimer_ = new QTimer(QCoreApplication::instance());
        qtTimer_->setSingleShot(true);
        qtTimer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(qtTimer_.data(), &QTimer::timeout, qtTimer_.data(), [this] { fireDue(); });
    }
    const Item* next = nextEligible();
    if (!next) {
        qtTimer_->stop();
        return;
    }
    const double wait = std::max(0.0, next->fireTime - currentTime());
    qtTimer_->start(int(std::ceil(wait * 1000)));
}

} // namespace ns
