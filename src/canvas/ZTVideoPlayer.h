#pragma once
// ZTVideoPlayer: the reference video. The document makes one on the first "Load Video", gives
// it the canvas as its view and hands it each chosen file. A file's properties load
// asynchronously; its set-up (on the main thread, queued after the loading) checks that it
// plays, puts a video layer into the canvas's backing layer beneath the scene's layers —
// hidden until its first frame can show — and keeps the video window's controls in step with
// the media player: the three transport buttons, a slider bound to `currentTimeFraction`, a
// loading spinner and the unplayable and no-video messages. An outlet that is not connected is left alone.
//
// Seeking is exact to 1/600 s (a slider moves smoothly, not in whole seconds), and the time
// fraction is 0 while the duration is not known, so a bound slider never reads a NaN.
// Setting up a new file first takes down the previous file's layer and time observer.
#include "platform/av/MediaPlayer.h"
#include "platform/ns/Object.h"

#include <QPointer>
#include <QUrl>

#include <memory>

class KMPathView;
class QAbstractButton;
class QWidget;
namespace ca {
class Layer;
}

class ZTVideoPlayer : public ns::Object {
    NS_DECLARE_CLASS(ZTVideoPlayer)
public:
    // Seek times are rounded to this many steps a second.
    static constexpr double kSeekTimescale = 600;
    static constexpr double kTimeObserverInterval = 0.1;
    // The video layer's depth among the canvas's layers: below every scene layer.
    static constexpr double kVideoZPosition = -1.0e6;
    static inline const QString kPlayTitle = QStringLiteral("Play");
    static inline const QString kPauseTitle = QStringLiteral("Pause");

    // A player over the given media player (the application's: av::makeQtMediaPlayer()).
    static std::shared_ptr<ZTVideoPlayer> make(std::shared_ptr<av::MediaPlayer> player);
    ZTVideoPlayer();
    ~ZTVideoPlayer() override;

    const std::shared_ptr<av::MediaPlayer>& player() const { return player_; }
    const std::shared_ptr<ca::Layer>& playerLayer() const { return playerLayer_; }
    bool isReadyForDisplay() const { return readyForDisplay_; }

    // ---- Outlets ----
    void setPlayerView(const std::shared_ptr<KMPathView>& canvas) { playerView_ = canvas; }
    std::shared_ptr<KMPathView> playerView() const { return playerView_.lock(); }
    QPointer<QAbstractButton> playPauseButton, fastForwardButton, rewindButton;
    QPointer<QWidget> timeSlider, loadingSpinner, unplayableLabel, noVideoLabel;

    // ---- The file ----
    const QUrl& fileURL() const { return fileURL_; }
    // The same URL does nothing; another starts its loading.
    void setFileURL(const QUrl& url);
    void setUpPlaybackOfAsset(const std::shared_ptr<av::MediaAsset>& asset, const QStringList& keys);
    // Stops and hides the spinner; the error is neither shown nor kept.
    void stopLoadingAnimationAndHandleError(const QString& error);

    // ---- Playback ----
    bool playing() const { return playing_; }
    void setPlaying(bool playing);
    double rate() const { return rate_; }
    void setRate(double rate);
    double duration() const;
    double currentTime() const;
    void setCurrentTime(double seconds);
    double currentTimeFraction() const;
    void setCurrentTimeFraction(double fraction);
    float volume() const;
    void setVolume(float volume);

    // ---- The video window's actions ----
    void playPauseToggle();
    void fastForward();
    void rewind();

    // Pauses, ends every observation and takes the video layer off the canvas.
    void close();

private:
    void setup();
    void startLoading();
    void rateChanged(float rate);
    void itemStatusChanged(av::PlayerItemStatus status);
    void frameArrived(const QImage& frame);
    void removePreviousFile();
    std::weak_ptr<ZTVideoPlayer> weakSelf() { return std::static_pointer_cast<ZTVideoPlayer>(shared_from_this()); }

    std::shared_ptr<av::MediaPlayer> player_;
    std::shared_ptr<ca::Layer> playerLayer_;
    std::weak_ptr<KMPathView> playerView_;
    QUrl fileURL_;
    // Each load is numbered: a late completion of a file replaced meanwhile is dropped.
    std::uint64_t loadGeneration_ = 0;
    std::shared_ptr<av::MediaAsset> loadingAsset_;
    int timeObserverToken_ = 0;
    double rate_ = 1.0;
    bool playing_ = false;
    bool readyForDisplay_ = false;
    bool observing_ = false;
};
