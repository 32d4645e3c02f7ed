#include "platform/ns/RunLoop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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
    Item* stored = nullptr;
    if (!spareItems_.empty()) {
        Items::node_type node = std::move(spareItems_.back());
        spareItems_.pop_back();
        node.key() = id;
        node.mapped() = std::move(item);
        stored = &items_.insert(std::move(node)).position->second;
    } else {
        stored = &items_.emplace(id, std::move(item)).first->second;
    }
    order(stored);
    if (stored->isRequest) {
        if (!spareRequests_.empty()) {
            Requests::node_type node = std::move(spareRequests_.back());
            spareRequests_.pop_back();
            node.key() = stored->target;
            node.mapped() = stored;
            requests_.insert(std::move(node));
        } else {
            requests_.emplace(stored->target, stored);
        }
    }
    // The Qt timer stays as it is for an item the current mode does not run, or one behind the
    // instant it is armed for: finding the earliest item the mode runs passes over every
    // earlier one it does not, and a drag of thousands of layers in the tracking mode files
    // thousands of default-mode requests, each of which would pass over all the others.
    if (clock_ == Clock::Qt && qtTimer_ &&
        (!(stored->modes & currentMode()) || (qtTimer_->isActive() && stored->fireTime >= armedFireTime_)))
        return id;
    arm();
    return id;
}

void RunLoop::order(Item* item) {
    // Hinted at the end: a request made now for the longest delay pending, or the only
    // delay, goes last and is filed without a search.
    const OrderKey key{item->fireTime, item->sequence};
    if (spareOrder_.empty()) {
        order_.emplace_hint(order_.end(), key, item);
        return;
    }
    Order::node_type node = std::move(spareOrder_.back());
    spareOrder_.pop_back();
    node.key() = key;
    node.mapped() = item;
    order_.insert(order_.end(), std::move(node));
}

void RunLoop::unorder(const Item& item) {
    Order::node_type node = order_.extract(OrderKey{item.fireTime, item.sequence});
    if (node && spareOrder_.size() < kSpareNodes)
        spareOrder_.push_back(std::move(node));
}

void RunLoop::erase(Items::iterator it) {
    unorder(it->second);
    if (it->second.isRequest) {
        auto [first, last] = requests_.equal_range(it->second.target);
        for (auto r = first; r != last; ++r)
            if (r->second == &it->second) {
                Requests::node_type node = requests_.extract(r);
                if (spareRequests_.size() < kSpareNodes)
                    spareRequests_.push_back(std::move(node));
                break;
            }
    }
    // Out of every index first: letting go of what the item holds may run destructors that
    // call back into the loop.
    Items::node_type node = items_.extract(it);
    Item& item = node.mapped();
    item.action = nullptr;
    item.timerBlock = nullptr;
    item.timer.reset();
    item.argument = Value();
    item.selector = QString();
    if (spareItems_.size() < kSpareNodes)
        spareItems_.push_back(std::move(node));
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
    // Usually one match or none: look again after each removal rather than collect the
    // matches (removing one may run code that changes the requests). The timer is left
    // armed: at worst it fires for an item no longer there, finds nothing due and arms itself
    // for the next (cancelling and scheduling again a request for each of thousands of layers
    // would otherwise search the queue twice per layer).
    for (;;) {
        auto [first, last] = requests_.equal_range(target);
        auto r = std::find_if(first, last, [&](const auto& entry) {
            return entry.second->selector == selector && entry.second->argument.isEqual(argument);
        });
        if (r == last)
            break;
        erase(items_.find(r->second->id));
    }
}

void RunLoop::cancelPreviousPerformRequests(const void* target) {
    bool cancelled = false;
    for (auto r = requests_.find(target); r != requests_.end(); r = requests_.find(target)) {
        erase(items_.find(r->second->id));
        cancelled = true;
    }
    if (cancelled)
        arm();
}

bool RunLoop::hasPendingRequest(const void* target, const QString& selector) const {
    auto [first, last] = requests_.equal_range(target);
    for (auto r = first; r != last; ++r)
        if (r->second->selector == selector)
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
    for (const auto& [key, item] : order_)
        if (item->modes & mode)
            return item;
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
            unorder(item);
            item.fireTime = next;
            item.sequence = nextSequence_++;
            order(&item);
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

namespace {

// The Qt timer fires what is due a slice of time at a time (see arm()), so that a burst of due
// work (the refreshes of thousands of layers after a drag) lets the windows draw and take
// input between slices; what is left stays due and fires first at the next turn. A direct
// call of fireDue() fires everything due.
constexpr double kTimerFiringSlice = 0.025;
double firingSlice = std::numeric_limits<double>::infinity();

} // namespace

void RunLoop::fireDue() {
    const double slice = std::exchange(firingSlice, std::numeric_limits<double>::infinity());
    const double now = currentTime();
    // Only what was due on entry: a repeating timer rescheduled into the past cannot spin.
    std::vector<std::uint64_t> due;
    const RunLoopModes mode = currentMode();
    for (const auto& [key, item] : order_) {
        if (key.first > now)
            break;
        if (item->modes & mode)
            due.push_back(item->id);
    }
    for (std::size_t i = 0; i < due.size(); ++i) {
        // What is left stays due and goes first at the next firing.
        if (i > 0 && currentTime() - now >= slice)
            break;
        fire(due[i]);
    }
    arm();
}

void RunLoop::arm() {
    if (clock_ != Clock::Qt || !QCoreApplication::instance())
        return;
    if (!qtTimer_) {
        qtTimer_ = new QTimer(QCoreApplication::instance());
        qtTimer_->setSingleShot(true);
        qtTimer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(qtTimer_.data(), &QTimer::timeout, qtTimer_.data(), [this] {
            firingSlice = kTimerFiringSlice;
            fireDue();
        });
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
