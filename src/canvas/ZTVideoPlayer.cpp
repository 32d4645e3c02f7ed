/*
 * Plays a chosen file through a media player and shows its frames in a layer on the canvas.
 * setFileURL starts an asynchronous load, whose completion queues setUpPlaybackOfAsset on the main
 * queue; that replaces the previous layer and time observer and hands the asset to the media
 * player. From then on the media player's handlers drive the controls, the layer and the key-value
 * notifications. Instances come from make, since setup needs a shared owner for its weak
 * references, and close detaches the handlers and the layer.
 */
#include "canvas/ZTVideoPlayer.h"

#include "canvas/KMPathView.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVLiveLayerBuilding.h"
#include "platform/ca/Layer.h"
#include "platform/cg/Image.h"
#include "platform/ns/RunLoop.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QWidget>

#include <cmath>

// Changes to these properties are announced by hand, through the willChange and didChange pairs
// below. setVolume, for example, sends nothing itself; the media player's volume handler does.
NS_DEFINE_CLASS(ZTVideoPlayer, ns::Object) {
    using T = ZTVideoPlayer;
    cls.readOnly("duration", &T::duration).manual();
    cls.property("currentTime", &T::currentTime, &T::setCurrentTime).manual();
    cls.property("currentTimeFraction", &T::currentTimeFraction, &T::setCurrentTimeFraction).manual();
    cls.property("volume", &T::volume, &T::setVolume).manual();
}

namespace {

const QStringList kAssetKeys = {av::kAssetPlayableKey, av::kAssetProtectedContentKey, av::kAssetTracksKey};

// Both flags of the layer's autoresizing: it follows the canvas's width and height.
constexpr unsigned kWidthAndHeightSizable = (1u << 1) | (1u << 4);

void setShown(QWidget* widget, bool shown) {
    if (widget)
        widget->setVisible(shown);
}

} // namespace

std::shared_ptr<ZTVideoPlayer> ZTVideoPlayer::make(std::shared_ptr<av::MediaPlayer> player) {
    auto controller = std::make_shared<ZTVideoPlayer>();
    controller->player_ = std::move(player);
    controller->setup();
    return controller;
}

ZTVideoPlayer::ZTVideoPlayer() = default;

// The media player is shared and may outlive this object, so its handlers and time observer are
// taken out here.
ZTVideoPlayer::~ZTVideoPlayer() {
    if (player_) {
        player_->setRateHandler({});
        player_->setItemStatusHandler({});
        player_->setVolumeHandler({});
        player_->setVideoFrameHandler({});
        if (timeObserverToken_)
            player_->removeTimeObserver(timeObserverToken_);
    }
    if (playerLayer_)
        playerLayer_->removeFromSuperlayer();
}

// The handlers hold only weak references: this object owns the media player, so a strong capture
// would form a cycle and neither would be freed.
void ZTVideoPlayer::setup() {
    std::weak_ptr<ZTVideoPlayer> weak = weakSelf();
    player_->setRateHandler([weak](float rate) {
        if (auto self = weak.lock())
            self->rateChanged(rate);
    });
    player_->setItemStatusHandler([weak](av::PlayerItemStatus status) {
        if (auto self = weak.lock()) {
            // The status has already changed inside the media player, so the pair encloses
            // nothing; it tells observers to read duration again, which stays 0 until the item is
            // ready to play.
            self->willChangeValueForKey(QStringLiteral("duration"));
            self->didChangeValueForKey(QStringLiteral("duration"));
            self->itemStatusChanged(status);
        }
    });
    player_->setVolumeHandler([weak](float) {
        if (auto self = weak.lock()) {
            self->willChangeValueForKey(QStringLiteral("volume"));
            self->didChangeValueForKey(QStringLiteral("volume"));
        }
    });
    observing_ = true;
    rate_ = 1.0;
    if (!fileURL_.isEmpty())
        startLoading();
}

// ---- Loading and set-up ----

void ZTVideoPlayer::setFileURL(const QUrl& url) {
    if (url == fileURL_)
        return;
    fileURL_ = url;
    startLoading();
}

void ZTVideoPlayer::startLoading() {
    if (fileURL_.isEmpty() || !player_)
        return;
    // If file A loads as number 1 and file B replaces it as number 2, A's late completion still
    // carries 1, fails the comparison and is dropped.
    const std::uint64_t generation = ++loadGeneration_;
    setShown(unplayableLabel, false);
    setShown(noVideoLabel, false);
    if (loadingSpinner)
        loadingSpinner->setVisible(true);
    std::shared_ptr<av::MediaAsset> asset = player_->assetWithURL(fileURL_);
    // The completion holds the asset only weakly, so this member keeps it alive while it loads.
    loadingAsset_ = asset;
    std::weak_ptr<ZTVideoPlayer> weak = weakSelf();
    std::weak_ptr<av::MediaAsset> weakAsset = asset;
    // The completion may come on any thread: it only queues the set-up on the main queue.
    auto queueSetUp = [weak, weakAsset, generation] {
        PMGlobalHelper::sharedInstance().runLoop().dispatchAsync([weak, weakAsset, generation] {
            std::shared_ptr<ZTVideoPlayer> self = weak.lock();
            std::shared_ptr<av::MediaAsset> loaded = weakAsset.lock();
            if (self && loaded && generation == self->loadGeneration_)
                self->setUpPlaybackOfAsset(loaded, kAssetKeys);
        });
    };
    asset->loadValuesAsynchronouslyForKeys(kAssetKeys, [queueSetUp] {
        // On the application's thread, or with no application, the set-up is queued directly; from
        // another thread a queued call first moves to the application's thread.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread())
            queueSetUp();
        else
            QMetaObject::invokeMethod(app, queueSetUp, Qt::QueuedConnection);
    });
}

// The checks come before removePreviousFile, so a file that fails them leaves the previous layer
// and item in place. A failed key only stops the spinner, while an unplayable or protected file
// also shows its message.
void ZTVideoPlayer::setUpPlaybackOfAsset(const std::shared_ptr<av::MediaAsset>& asset, const QStringList& keys) {
    for (const QString& key : keys) {
        QString error;
        if (asset->statusOfValueForKey(key, &error) == av::KeyValueStatus::Failed) {
            stopLoadingAnimationAndHandleError(error);
            return;
        }
    }
    if (!asset->isPlayable() || asset->hasProtectedContent()) {
        stopLoadingAnimationAndHandleError(QString());
        setShown(unplayableLabel, true);
        return;
    }
    removePreviousFile();
    if (asset->hasVideoTrack()) {
        std::shared_ptr<KMPathView> canvas = playerView();
        std::shared_ptr<ca::Layer> backing = canvas ? canvas->backingLayer() : nullptr;
        auto layer = std::make_shared<ca::Layer>();
        {
            ZVActionsDisabled scope;
            if (backing)
                layer->setFrame(backing->bounds());
            layer->setAutoresizingMask(kWidthAndHeightSizable);
            layer->setContentsGravity(QStringLiteral("resizeAspect"));
            layer->setHidden(true);
            // A reference to trace over: under every layer of the scene, whatever comes later.
            layer->setZPosition(kVideoZPosition);
            if (backing)
                backing->insertSublayer(layer, 0);
        }
        playerLayer_ = layer;
        readyForDisplay_ = false;
        std::weak_ptr<ZTVideoPlayer> weak = weakSelf();
        // Set before the item is replaced, so that the new file's first frame, which unhides the
        // layer, finds its handler.
        player_->setVideoFrameHandler([weak](const QImage& frame) {
            if (auto self = weak.lock())
                self->frameArrived(frame);
        });
    } else {
        // No frame will come to stop the spinner, so it stops here.
        stopLoadingAnimationAndHandleError(QString());
        setShown(noVideoLabel, true);
        player_->setVideoFrameHandler({});
    }
    player_->replaceCurrentItemWithAsset(asset);
    willChangeValueForKey(QStringLiteral("duration"));
    didChangeValueForKey(QStringLiteral("duration"));
    std::weak_ptr<ZTVideoPlayer> weak = weakSelf();
    // removePreviousFile has already cleared the old token, so storing the new one loses no
    // observer. Each tick only announces the fraction; observers read the value themselves.
    timeObserverToken_ = player_->addPeriodicTimeObserver(kTimeObserverInterval, [weak](double) {
        if (auto self = weak.lock()) {
            self->willChangeValueForKey(QStringLiteral("currentTimeFraction"));
            self->didChangeValueForKey(QStringLiteral("currentTimeFraction"));
        }
    });
}

// The previous file's video layer and time observer go before the next file's come.
void ZTVideoPlayer::removePreviousFile() {
    if (timeObserverToken_) {
        player_->removeTimeObserver(timeObserverToken_);
        timeObserverToken_ = 0;
    }
    if (playerLayer_) {
        ZVActionsDisabled scope;
        playerLayer_->removeFromSuperlayer();
        playerLayer_.reset();
    }
    readyForDisplay_ = false;
}

void ZTVideoPlayer::stopLoadingAnimationAndHandleError(const QString&) {
    if (loadingSpinner)
        loadingSpinner->setVisible(false);
}

// ---- Observation reactions ----

void ZTVideoPlayer::rateChanged(float rate) {
    // Only normal speed shows Pause. At rate 2 or -2 the button reads Play, which matches
    // playPauseToggle: there a click calls play instead of pausing.
    if (playPauseButton)
        playPauseButton->setText(rate == 1.0f ? kPauseTitle : kPlayTitle);
}

void ZTVideoPlayer::itemStatusChanged(av::PlayerItemStatus status) {
    const bool failed = status == av::PlayerItemStatus::Failed;
    if (failed)
        stopLoadingAnimationAndHandleError(player_->currentItemError());
    const bool enabled = status == av::PlayerItemStatus::ReadyToPlay;
    for (QAbstractButton* button : {playPauseButton.data(), fastForwardButton.data(), rewindButton.data()})
        if (button)
            button->setEnabled(enabled);
}

// The layer's first frame makes it ready for display: the spinner stops and the layer shows.
void ZTVideoPlayer::frameArrived(const QImage& frame) {
    if (!playerLayer_ || frame.isNull())
        return;
    {
        ZVActionsDisabled scope;
        playerLayer_->setContents(std::make_shared<cg::Image>(frame));
        // This runs for the first frame after a set-up, since readyForDisplay_ is cleared with
        // each new file and on close. The contents are already in place, so the layer does not
        // appear empty.
        if (!readyForDisplay_) {
            readyForDisplay_ = true;
            stopLoadingAnimationAndHandleError(QString());
            playerLayer_->setHidden(false);
        }
    }
    if (std::shared_ptr<KMPathView> canvas = playerView())
        canvas->setNeedsDisplay(true);
}

// ---- Time and rate ----

double ZTVideoPlayer::duration() const {
    // Until the item is ready, and for an endless or invalid length, the answer is 0, which
    // currentTimeFraction treats as unknown.
    if (!player_ || !player_->hasCurrentItem() || player_->currentItemStatus() != av::PlayerItemStatus::ReadyToPlay)
        return 0;
    const double d = player_->currentItemDuration();
    return std::isfinite(d) && d > 0 ? d : 0;
}

double ZTVideoPlayer::currentTime() const { return player_ ? player_->currentTime() : 0; }

void ZTVideoPlayer::setCurrentTime(double seconds) {
    if (!player_ || !std::isfinite(seconds))
        return;
    willChangeValueForKey(QStringLiteral("currentTime"));
    // A request for 1.2345 s is 740.7 steps, rounds to 741 and seeks to 1.235 s.
    player_->seekToTime(std::round(seconds * kSeekTimescale) / kSeekTimescale);
    didChangeValueForKey(QStringLiteral("currentTime"));
}

double ZTVideoPlayer::currentTimeFraction() const {
    const double d = duration();
    return d > 0 ? currentTime() / d : 0;
}

void ZTVideoPlayer::setCurrentTimeFraction(double fraction) {
    if (fileURL_.isEmpty() || !std::isfinite(fraction))
        return;
    // With a 120 s file, 0.25 seeks to 30 s; while the duration is unknown the product is 0 and
    // the seek goes to the start.
    setCurrentTime(duration() * fraction);
}

float ZTVideoPlayer::volume() const { return player_ ? player_->volume() : 0; }

void ZTVideoPlayer::setVolume(float volume) {
    if (player_)
        player_->setVolume(volume);
}

void ZTVideoPlayer::setRate(double rate) {
    if (!std::isfinite(rate))
        return;
    // Remembered so that a later setPlaying(true) starts at this rate.
    rate_ = rate;
    player_->setRate(float(rate));
}

void ZTVideoPlayer::setPlaying(bool playing) {
    // The comparison is with the last value set here, since the transport actions drive the media
    // player directly and do not touch playing_.
    if (playing == playing_)
        return;
    playing_ = playing;
    if (playing) {
        if (currentTime() == duration())
            player_->seekToTime(0);
        player_->setRate(float(rate_));
    } else {
        player_->pause();
    }
}

void ZTVideoPlayer::playPauseToggle() {
    if (player_->rate() != 1.0f) {
        if (currentTime() == duration())
            player_->seekToTime(0);
        player_->play();
    } else {
        player_->pause();
    }
}

// Repeated presses step through 2, 4 and 6; a rate below 2, even a rewind at -4, jumps straight to
// 2.
void ZTVideoPlayer::fastForward() {
    const float rate = player_->rate();
    player_->setRate(rate < 2.0f ? 2.0f : rate + 2.0f);
}

void ZTVideoPlayer::rewind() {
    const float rate = player_->rate();
    player_->setRate(rate > -2.0f ? -2.0f : rate - 2.0f);
}

// A second call finds the token at 0, observing_ false and no layer, so it only pauses and clears
// the frame handler again.
void ZTVideoPlayer::close() {
    player_->pause();
    if (timeObserverToken_) {
        player_->removeTimeObserver(timeObserverToken_);
        timeObserverToken_ = 0;
    }
    if (observing_) {
        player_->setRateHandler({});
        player_->setItemStatusHandler({});
        player_->setVolumeHandler({});
        observing_ = false;
    }
    player_->setVideoFrameHandler({});
    // The video leaves the canvas with its window.
    if (playerLayer_) {
        {
            ZVActionsDisabled scope;
            playerLayer_->removeFromSuperlayer();
        }
        playerLayer_.reset();
        if (std::shared_ptr<KMPathView> canvas = playerView())
            canvas->setNeedsDisplay(true);
    }
    readyForDisplay_ = false;
}
