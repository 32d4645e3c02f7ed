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
    for (auto& [id, item] : items_)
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
    order_.emplace(OrderKey{item.fireTime, item.sequence}, id);
    if (item.isRequest)
        requests_.emplace(item.target, id);
    items_.emplace(id, std::move(item));
    arm();
    return id;
}

void RunLoop::erase(std::unordered_map<std::uint64_t, Item>::iterator it) {
    const Item& item = it->second;
    order_.erase(OrderKey{item.fireTime, item.sequence});
    if (item.isRequest) {
        auto [first, last] = requests_.equal_range(item.target);
        for (auto r = first; r != last; ++r)
            if (r->second == item.id) {
                requests_.erase(r);
                break;
            }
    }
    items_.erase(it);
}

void RunLoop::remove(std::uint64_t id) {
    auto it = items_.find(id);
    if (it == items_.end())
        return;
    if (it->second.timer)
        it->second.timer->loop_ = nullptr;
    erase(it);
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
    std::vector<std::uint64_t> doomed;
    auto [first, last] = requests_.equal_range(target);
    for (auto r = first; r != last; ++r) {
        const Item& i = items_.at(r->second);
        if (i.selector == selector && i.argument.isEqual(argument))
            doomed.push_back(r->second);
    }
    for (std::uint64_t id : doomed)
        erase(items_.find(id));
    if (!doomed.empty())
        arm();
}

void RunLoop::cancelPreviousPerformRequests(const void* target) {
    std::vector<std::uint64_t> doomed;
    auto [first, last] = requests_.equal_range(target);
    for (auto r = first; r != last; ++r)
        doomed.push_back(r->second);
    for (std::uint64_t id : doomed)
        erase(items_.find(id));
    if (!doomed.empty())
        arm();
}

bool RunLoop::hasPendingRequest(const void* target, const QString& selector) const {
    auto [first, last] = requests_.equal_range(target);
    for (auto r = first; r != last; ++r)
        if (items_.at(r->second).selector == selector)
            return true;
    return false;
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
    for (const auto& [key, id] : order_) {
        const Item& i = items_.at(id);
        if (i.modes & mode)
            return &i;
    }
    return nullptr;
}

void RunLoop::fire(std::uint64_t id) {
    auto it = items_.find(id);
    if (it == items_.end())
        return;
    Item& item = it->second;
    if (item.timer) {
        std::shared_ptr<Timer> timer = item.timer;
        std::function<void(Timer&)> block = item.timerBlock;
        if (timer->repeats_) {
            // The next firing keeps the timer's rhythm; firings missed while the loop was
            // busy are skipped, not queued.
            const double now = currentTime();
            double next = item.fireTime + timer->interval_;
            if (next <= now)
                next += timer->interval_ * std::floor((now - next) / timer->interval_ + 1);
            order_.erase(OrderKey{item.fireTime, item.sequence});
            item.fireTime = next;
            item.sequence = nextSequence_++;
            order_.emplace(OrderKey{item.fireTime, item.sequence}, id);
        } else {
            timer->loop_ = nullptr;
            erase(it);
        }
        if (block)
            block(*timer);
    } else {
        std::function<void()> action = std::move(item.action);
        erase(it);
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
    for (const auto& [key, id] : order_) {
        if (key.first > now)
            break;
        if (items_.at(id).modes & mode)
            due.push_back(id);
    }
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
    // Already armed for this instant: restarting the Qt timer for every request added behind
    // it would cost more than the request.
    if (qtTimer_->isActive() && next->fireTime == armedFireTime_)
        return;
    armedFireTime_ = next->fireTime;
    const double wait = std::max(0.0, next->fireTime - currentTime());
    qtTimer_->start(int(std::ceil(wait * 1000)));
}

} // namespace ns
