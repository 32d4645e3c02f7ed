/*
 * Decodes a list of pictures on a pool thread and hands them to a callback on the application's
 * thread, showing a small panel with a Cancel button if that takes long. The worker owns only the
 * shared block and refers to the reading weakly, so a reading can be dropped while the worker is
 * still decoding. Delivery comes from a queued call or from waitAndFinish, whichever is first;
 * cancelling drops the callback instead. The list of running readings has no lock, so start and
 * cancelAll belong on one thread.
 */
#include "platform/ui/PictureReading.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>

#include <condition_variable>
#include <mutex>

namespace ui {

// What the worker and the window's thread share: the items, written by the worker until it
// marks them read, and the stop the readers are asked through.
struct PictureReading::Shared {
    // Guards the done flag. The worker fills the items without holding it, so they may be read
    // elsewhere only after done has been seen true under this lock.
    std::mutex mutex;
    std::condition_variable read;
    bool done = false;
    std::vector<Item> items;
    std::stop_source stop;
};

namespace {

// Empty unless setDecoder was given one; start then falls back to platformDecoder.
PictureReading::Decoder& decoderSlot() {
    static PictureReading::Decoder decoder;
    return decoder;
}

double& busyDelaySlot() {
    static double seconds = 0.5;
    return seconds;
}

// Weak pointers, so the list keeps no reading alive; start removes the expired ones.
std::vector<std::weak_ptr<PictureReading>>& running() {
    static std::vector<std::weak_ptr<PictureReading>> list;
    return list;
}

// A page's drawing child is ended as soon as the reading is cancelled.
std::optional<cg::Image> platformDecoder(const PictureReading::Item& item, double pageScale, QString* why,
                                         std::stop_token stop) {
    return item.path.isEmpty() ? cg::Image::imageWithData(item.data, why, pageScale, stop)
                               : cg::Image::imageWithContentsOfFile(item.path, why, pageScale, stop);
}

// "Reading “a.png”…", or "Reading “a.png” and 2 more pictures…"; `fallback` names pictures
// that come from no file.
QString busyTextFor(const std::vector<PictureReading::Item>& items, const QString& fallback) {
    QStringList names;
    for (const auto& item : items)
        if (!item.skip)
            names << (item.path.isEmpty() ? fallback : QFileInfo(item.path).fileName());
    const QString first = names.isEmpty() ? fallback : names.front();
    if (names.size() <= 1)
        return QStringLiteral("Reading “%1”…").arg(first);
    return QStringLiteral("Reading “%1” and %2 more pictures…").arg(first).arg(names.size() - 1);
}

} // namespace

std::shared_ptr<PictureReading> PictureReading::start(QWidget* window, const QString& busyName, std::vector<Item> items,
                                                      double pageScale, Finish finish) {
    std::shared_ptr<PictureReading> reading(new PictureReading);
    reading->shared_ = std::make_shared<Shared>();
    reading->finish_ = std::move(finish);
    reading->window_ = window;
    // The text must be made before the next line moves the items away.
    reading->busyText_ = busyTextFor(items, busyName);
    reading->shared_->items = std::move(items);

    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // No event loop to come back to: the pictures are read here.
        reading->shared_->done = true;
        for (Item& item : reading->shared_->items)
            if (!item.skip)
                item.image = (decoderSlot() ? decoderSlot() : platformDecoder)(item, pageScale, &item.why, {});
        reading->finishIfRead();
        return reading;
    }
    // The static initialiser makes the connection once, at the first start that finds an
    // application, however many readings follow.
    static const bool quitting = [app] {
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { cancelAll(); });
        return true;
    }();
    (void)quitting;
    auto& list = running();
    std::erase_if(list, [](const std::weak_ptr<PictureReading>& r) { return r.expired(); });
    list.push_back(reading);

    // Copied before the worker starts, so a later setDecoder does not affect this reading.
    const Decoder decoder = decoderSlot() ? decoderSlot() : Decoder(platformDecoder);
    QThreadPool::globalInstance()->start([shared = reading->shared_, weak = std::weak_ptr<PictureReading>(reading),
                                          decoder, pageScale] {
        const std::stop_token stop = shared->stop.get_token();
        for (Item& item : shared->items) {
            // Stops between pictures; the decoder gets the same token and can stop within one.
            // Items not reached keep no image, and done is still set below so that a waiting
            // thread wakes.
            if (stop.stop_requested())
                break;
            if (item.skip)
                continue;
            // Running out of memory fails this one picture with a reason, and the loop goes on to
            // the next.
            try {
                item.image = decoder(item, pageScale, &item.why, stop);
            } catch (const std::bad_alloc&) {
                item.image.reset();
                item.why = QStringLiteral("There is not enough memory to read the picture.");
            }
        }
        {
            std::lock_guard lock(shared->mutex);
            shared->done = true;
        }
        shared->read.notify_all();
        // Queued to the application object so that finishIfRead runs on its thread. The reading
        // may be gone by then, which the weak pointer shows.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [weak] {
                    if (std::shared_ptr<PictureReading> r = weak.lock())
                        r->finishIfRead();
                },
                Qt::QueuedConnection);
    });

    // The busy state only for a reading that takes a while; a timer of the reading's own, so
    // that it goes with a reading finished or cancelled first.
    QTimer::singleShot(int(busyDelay() * 1000), app, [weak = std::weak_ptr<PictureReading>(reading)] {
        if (std::shared_ptr<PictureReading> r = weak.lock(); r && r->isRunning())
            r->showBusy();
    });
    return reading;
}

// Dropping the last reference to a running reading cancels it, which also runs its cancel handler.
PictureReading::~PictureReading() {
    if (isRunning())
        cancel();
    hideBusy();
}

// Does not wait for the worker, which may still be in a decoder afterwards. The finish callback is
// dropped first, so it cannot run later.
void PictureReading::cancel() {
    if (!isRunning())
        return;
    cancelled_ = true;
    shared_->stop.request_stop();
    finish_ = nullptr;
    hideBusy();
    if (std::function<void()> handler = std::move(onCancel_)) {
        onCancel_ = nullptr;
        // Keeps the reading alive if the handler lets go of it. When called from the destructor
        // the lock gives null, where shared_from_this would throw.
        const std::shared_ptr<PictureReading> keep = weak_from_this().lock();
        handler();
    }
}

// Blocks the calling thread until the worker is done, then delivers at once without the event
// loop. The queued call that arrives later finds nothing left to do.
void PictureReading::waitAndFinish() {
    if (!isRunning())
        return;
    {
        std::unique_lock lock(shared_->mutex);
        shared_->read.wait(lock, [this] { return shared_->done; });
    }
    finishIfRead();
}

void PictureReading::finishIfRead() {
    if (!isRunning())
        return;
    {
        // The lock is released before the callback runs, so the callback never holds the mutex.
        std::lock_guard lock(shared_->mutex);
        if (!shared_->done)
            return;
    }
    finished_ = true;
    hideBusy();
    // The owner may start another reading, or let go of this one, from `finish`.
    const std::shared_ptr<PictureReading> keep = shared_from_this();
    // Moved out before the call, so that what the callback captured is released when this method
    // ends.
    Finish finish = std::move(finish_);
    finish_ = nullptr;
    if (finish)
        finish(shared_->items);
}

void PictureReading::showBusy() {
    if (busy_ || !window_)
        return;
    QWidget* host = window_->window();
    auto* panel = new QFrame(host);
    panel->setObjectName(QStringLiteral("pictureReadingBusy"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(panel);
    auto* label = new QLabel(busyText_, panel);
    auto* cancelButton = new QPushButton(QObject::tr("Cancel"), panel);
    cancelButton->setObjectName(QStringLiteral("pictureReadingCancel"));
    layout->addWidget(label);
    layout->addWidget(cancelButton);
    QObject::connect(cancelButton, &QPushButton::clicked, panel, [weak = weak_from_this()] {
        if (std::shared_ptr<PictureReading> r = weak.lock())
            r->cancel();
    });
    panel->adjustSize();
    // Centres the panel in the top-level window: a width of 800 and a panel of 200 give x = 300.
    panel->move((host->width() - panel->width()) / 2, (host->height() - panel->height()) / 2);
    panel->raise();
    panel->show();
    busy_ = panel;
}

void PictureReading::hideBusy() {
    if (busy_) {
        busy_->hide();
        // The hiding may come from the panel's own Cancel button, still inside its click; deleting
        // the panel at once would destroy the button under it.
        busy_->deleteLater();
        busy_ = nullptr;
    }
}

void PictureReading::setDecoder(Decoder decoder) { decoderSlot() = std::move(decoder); }

void PictureReading::setBusyDelay(double seconds) { busyDelaySlot() = seconds; }

double PictureReading::busyDelay() { return busyDelaySlot(); }

void PictureReading::cancelAll() {
    // Works on a copy because a cancel handler may start another reading, which changes the list
    // during the loop.
    const auto list = running();
    for (const auto& weak : list)
        if (std::shared_ptr<PictureReading> r = weak.lock())
            r->cancel();
}

} // namespace ui
