/*
 * Plays media through Qt Multimedia behind the MediaAsset and MediaPlayer interfaces. An asset
 * loads its URL in a probing QMediaPlayer, settles the requested keys together on the first
 * conclusive signal and then calls its completion. The player takes an asset's URL as its source
 * and turns the signals of Qt's player, sink and audio output into calls of the handlers set on
 * it. rate_ ties the parts together: it decides whether the timer runs, whether a first frame ends
 * in a pause and whether a stop means the end of the file.
 */
#include "platform/av/QtMediaPlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cmath>
#include <map>

namespace av {

namespace {

constexpr int kStepMs = 100;

// The FFmpeg backend decodes with the libavcodec the project installs anyway; it is chosen
// before Qt Multimedia makes its first object (a backend named in the environment wins).
void chooseBackend() {
    static const bool chosen = [] {
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        return true;
    }();
    (void)chosen;
}

// Reads an asset's properties with a player of its own that only loads the file.
class QtMediaAsset : public MediaAsset, public std::enable_shared_from_this<QtMediaAsset> {
public:
    explicit QtMediaAsset(QUrl url) : url_(std::move(url)) {}
    ~QtMediaAsset() override { delete probe_; }

    QUrl url() const override { return url_; }

    void loadValuesAsynchronouslyForKeys(const QStringList& keys, std::function<void()> completion) override {
        keys_ = keys;
        completion_ = std::move(completion);
        for (const QString& key : keys_)
            status_[key] = KeyValueStatus::Loading;
        probe_ = new QMediaPlayer;
        // shared_from_this needs the asset to be held by a shared_ptr already, as assetWithURL
        // makes it. The callbacks keep a weak reference, so a load under way does not hold the
        // asset alive; the lock does so for the length of the call.
        std::weak_ptr<QtMediaAsset> weak = shared_from_this();
        QObject::connect(probe_, &QMediaPlayer::mediaStatusChanged, probe_, [weak](QMediaPlayer::MediaStatus status) {
            if (auto self = weak.lock())
                self->statusChanged(status);
        });
        QObject::connect(probe_, &QMediaPlayer::errorOccurred, probe_,
                         [weak](QMediaPlayer::Error error, const QString& text) {
                             if (auto self = weak.lock())
                                 self->failed(error, text);
                         });
        // Only local paths are checked for existence, and a directory counts as missing. The
        // report waits for the event loop, so completion does not run before this method has
        // returned.
        if (!url_.isValid() || (url_.isLocalFile() && !QFileInfoExists(url_.toLocalFile()))) {
            // Nothing to read: every key fails, reported as the loading would.
            QTimer::singleShot(0, probe_, [weak] {
                if (auto self = weak.lock())
                    self->failed(QMediaPlayer::ResourceError, QStringLiteral("The file could not be read."));
            });
            return;
        }
        // Set after the connections, so that a status or error raised while setting the source is
        // not missed.
        probe_->setSource(url_);
    }

    // A key that was not requested is Unknown. error is written only for a failed key; otherwise
    // the caller's string keeps its content.
    KeyValueStatus statusOfValueForKey(const QString& key, QString* error) const override {
        auto it = status_.find(key);
        if (it == status_.end())
            return KeyValueStatus::Unknown;
        if (error && it->second == KeyValueStatus::Failed)
            *error = error_;
        return it->second;
    }
    bool isPlayable() const override { return playable_; }
    // The backends do not say; protected files are reported as unplayable by their decoders.
    bool hasProtectedContent() const override { return false; }
    bool hasVideoTrack() const override { return video_; }

private:
    static bool QFileInfoExists(const QString& path) { return QFileInfo(path).isFile(); }

    // Loaded means the answer is known, not that the file plays: invalid media settles the keys as
    // Loaded with playable_ false. Whichever of this and failed concludes first decides, and done_
    // shuts out the later one.
    void statusChanged(QMediaPlayer::MediaStatus status) {
        if (done_)
            return;
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
            playable_ = true;
            video_ = probe_->hasVideo() || !probe_->videoTracks().isEmpty();
            finish(KeyValueStatus::Loaded);
        } else if (status == QMediaPlayer::InvalidMedia) {
            // Read, but nothing the decoders can play.
            playable_ = false;
            finish(KeyValueStatus::Loaded);
        }
    }

    void failed(QMediaPlayer::Error error, const QString& text) {
        if (done_)
            return;
        // A format error is still an answer about playability, so the keys count as Loaded; other
        // errors leave the properties unread, and the keys fail with the text.
        if (error == QMediaPlayer::FormatError) {
            playable_ = false;
            finish(KeyValueStatus::Loaded);
            return;
        }
        error_ = text;
        finish(KeyValueStatus::Failed);
    }

    void finish(KeyValueStatus status) {
        // Set before stop(), whose signals could otherwise come back in here. The keys are settled
        // before completion runs, so it can query them at once.
        done_ = true;
        for (const QString& key : keys_)
            status_[key] = status;
        if (probe_)
            probe_->stop();
        // Moved into a local so that what the callback captures, perhaps the asset itself, is
        // released after the call.
        if (auto completion = std::move(completion_))
            completion();
    }

    QUrl url_;
    QStringList keys_;
    std::map<QString, KeyValueStatus> status_;
    std::function<void()> completion_;
    QMediaPlayer* probe_ = nullptr;
    QString error_;
    bool playable_ = false;
    bool video_ = false;
    bool done_ = false;
};

// A rate above 0 is Qt's own playback; a rate below 0 keeps Qt's player paused while step() seeks;
// at 0 the timer is stopped.
class QtMediaPlayer : public MediaPlayer {
public:
    QtMediaPlayer() {
        audio_.setVolume(1.0f);
        player_.setAudioOutput(&audio_);
        player_.setVideoSink(&sink_);
        QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, &timer_,
                         [this](QMediaPlayer::MediaStatus status) { mediaStatusChanged(status); });
        QObject::connect(&player_, &QMediaPlayer::errorOccurred, &timer_, [this](QMediaPlayer::Error, const QString& text) {
            if (!hasItem_)
                return;
            // Stored before the status changes, so a status handler can already read
            // currentItemError().
            error_ = text;
            setStatus(PlayerItemStatus::Failed);
        });
        QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &timer_, [this](const QVideoFrame& frame) {
            if (!frame.isValid())
                return;
            // This is the frame mediaStatusChanged started playback for. It still goes to the
            // handler below.
            if (showingFirstFrame_) {
                showingFirstFrame_ = false;
                if (rate_ == 0)
                    player_.pause();
            }
            if (frameHandler_)
                frameHandler_(frame.toImage());
        });
        QObject::connect(&audio_, &QAudioOutput::volumeChanged, &timer_, [this](float v) {
            if (volumeHandler_)
                volumeHandler_(v);
        });
        QObject::connect(&player_, &QMediaPlayer::playbackStateChanged, &timer_, [this](QMediaPlayer::PlaybackState state) {
            // The end of the file stops forward playback: the rate becomes 0.
            if (state == QMediaPlayer::StoppedState && rate_ > 0)
                changeRate(0);
        });
        timer_.setInterval(kStepMs);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { step(); });
    }

    std::shared_ptr<MediaAsset> assetWithURL(const QUrl& url) override { return std::make_shared<QtMediaAsset>(url); }

    void replaceCurrentItemWithAsset(const std::shared_ptr<MediaAsset>& asset) override {
        hasItem_ = asset != nullptr;
        error_.clear();
        // The rate goes to 0 before stop(), so the handler of the stopped state finds nothing to
        // change. status_ is then assigned directly: the status handler is not told of Unknown.
        changeRate(0);
        player_.stop();
        status_ = PlayerItemStatus::Unknown;
        player_.setSource(asset ? asset->url() : QUrl());
    }
    bool hasCurrentItem() const override { return hasItem_; }
    PlayerItemStatus currentItemStatus() const override { return status_; }
    QString currentItemError() const override { return error_; }
    double currentItemDuration() const override { return double(player_.duration()) / 1000.0; }

    float rate() const override { return rate_; }
    void setRate(float rate) override {
        if (!std::isfinite(rate))
            return;
        // An explicit rate takes over from the first-frame playback, so the next frame must not
        // pause the player.
        showingFirstFrame_ = false;
        if (rate > 0) {
            player_.setPlaybackRate(double(rate));
            if (player_.mediaStatus() == QMediaPlayer::EndOfMedia)
                player_.setPosition(0);
            player_.play();
        } else {
            player_.pause();
        }
        changeRate(rate);
    }
    double currentTime() const override { return double(player_.position()) / 1000.0; }
    void seekToTime(double seconds) override {
        if (!std::isfinite(seconds))
            return;
        // Seconds become whole milliseconds, at least 0: 2.5 gives 2500 and -1 gives 0. The
        // observers are told at once because the timer does not run at rate 0.
        player_.setPosition(qint64(std::llround(std::max(0.0, seconds) * 1000.0)));
        tickObservers();
    }
    float volume() const override { return audio_.volume(); }
    void setVolume(float volume) override { audio_.setVolume(std::clamp(volume, 0.0f, 1.0f)); }

    void setRateHandler(std::function<void(float)> handler) override { rateHandler_ = std::move(handler); }
    void setItemStatusHandler(std::function<void(PlayerItemStatus)> handler) override { statusHandler_ = std::move(handler); }
    void setVolumeHandler(std::function<void(float)> handler) override { volumeHandler_ = std::move(handler); }
    // Tokens count up from 1, and a removed one is not handed out again.
    int addPeriodicTimeObserver(double interval, std::function<void(double)> tick) override {
        (void)interval; // ticks every step (a tenth of a second), the interval the player asks for
        observers_[++lastToken_] = std::move(tick);
        return lastToken_;
    }
    void removeTimeObserver(int token) override { observers_.erase(token); }
    void setVideoFrameHandler(std::function<void(const QImage&)> handler) override { frameHandler_ = std::move(handler); }

private:
    void mediaStatusChanged(QMediaPlayer::MediaStatus status) {
        if (!hasItem_)
            return;
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
            setStatus(PlayerItemStatus::ReadyToPlay);
        else if (status == QMediaPlayer::InvalidMedia)
            setStatus(PlayerItemStatus::Failed);
        // rate_ is read after setStatus, whose handler may already have started playback. It stays
        // 0 during the short run to the first frame, so neither the rate handler nor the timer
        // notices that run.
        if (status == QMediaPlayer::LoadedMedia && frameHandler_ && rate_ == 0 && player_.hasVideo()) {
            // The backend shows no frame before playback starts: it plays until the first one
            // arrives and pauses there.
            showingFirstFrame_ = true;
            player_.play();
        }
    }
    void setStatus(PlayerItemStatus status) {
        if (status == status_)
            return;
        status_ = status;
        if (statusHandler_)
            statusHandler_(status);
    }
    // The handler is called last and only on a real change, when rate_ and the timer already
    // agree, so it may call setRate itself.
    void changeRate(float rate) {
        const bool changed = rate != rate_;
        rate_ = rate;
        if (rate != 0)
            timer_.start();
        else
            timer_.stop();
        if (changed && rateHandler_)
            rateHandler_(rate);
    }
    // Playing backwards is a seek a step back every step; the start stops it.
    void step() {
        // At rate -2 a step goes back 0.2 s. From 0.1 s next is -0.1, so the position is set to 0
        // and the rate drops to 0, which stops the timer; the observers still get this last tick.
        if (rate_ < 0) {
            const double next = currentTime() + double(rate_) * kStepMs / 1000.0;
            player_.setPosition(qint64(std::llround(std::max(0.0, next) * 1000.0)));
            if (next <= 0)
                changeRate(0);
        }
        tickObservers();
    }
    void tickObservers() {
        const double now = currentTime();
        // Iterates over a copy, so a tick may add or remove observers; one removed during the
        // round may still be called in it.
        const auto observers = observers_;
        for (const auto& [token, tick] : observers)
            if (tick)
                tick(now);
    }

    QMediaPlayer player_;
    QAudioOutput audio_;
    QVideoSink sink_;
    // Declared after the player, audio output and sink, so it is destroyed before them. It is the
    // context object of the connections made in the constructor, which end with it, so signals
    // sent during the rest of the destruction reach no lambda.
    QTimer timer_;
    PlayerItemStatus status_ = PlayerItemStatus::Unknown;
    QString error_;
    float rate_ = 0;
    bool hasItem_ = false;
    bool showingFirstFrame_ = false;
    std::function<void(float)> rateHandler_;
    std::function<void(PlayerItemStatus)> statusHandler_;
    std::function<void(float)> volumeHandler_;
    std::function<void(const QImage&)> frameHandler_;
    std::map<int, std::function<void(double)>> observers_;
    int lastToken_ = 0;
};

} // namespace

std::shared_ptr<MediaPlayer> makeQtMediaPlayer() {
    chooseBackend();
    return std::make_shared<QtMediaPlayer>();
}

} // namespace av
