#pragma once
// The media player the reference video plays through: a player with one current item, an
// asset whose properties load asynchronously, rates (0 pauses, negative plays backwards),
// seeking, a periodic time observer and the frames of a video output. The application uses
// the Qt Multimedia player (QtMediaPlayer.h); tests drive a fake of their own.
//
// Threads: an asset's completion may run on any thread; every other call and every handler
// runs on the main thread.
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace av {

enum class KeyValueStatus { Unknown = 0, Loading = 1, Loaded = 2, Failed = 3, Cancelled = 4 };
enum class PlayerItemStatus { Unknown = 0, ReadyToPlay = 1, Failed = 2 };

// The keys of an asset that loading reports on.
inline const QString kAssetPlayableKey = QStringLiteral("playable");
inline const QString kAssetProtectedContentKey = QStringLiteral("hasProtectedContent");
inline const QString kAssetTracksKey = QStringLiteral("tracks");

class MediaAsset {
public:
    virtual ~MediaAsset() = default;
    virtual QUrl url() const = 0;
    // Starts loading the keys' values; `completion` runs once when each has loaded or failed.
    virtual void loadValuesAsynchronouslyForKeys(const QStringList& keys, std::function<void()> completion) = 0;
    // The key's loading state; for a failed key, why (when `error` is given).
    virtual KeyValueStatus statusOfValueForKey(const QString& key, QString* error = nullptr) const = 0;
    virtual bool isPlayable() const = 0;
    virtual bool hasProtectedContent() const = 0;
    virtual bool hasVideoTrack() const = 0;
};

class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;
    virtual std::shared_ptr<MediaAsset> assetWithURL(const QUrl& url) = 0;
    // A new item for the asset becomes the current one (its status starts unknown).
    virtual void replaceCurrentItemWithAsset(const std::shared_ptr<MediaAsset>& asset) = 0;
    virtual bool hasCurrentItem() const = 0;
    virtual PlayerItemStatus currentItemStatus() const = 0;
    virtual QString currentItemError() const = 0;
    // Seconds; 0 until the item knows it.
    virtual double currentItemDuration() const = 0;

    virtual float rate() const = 0;
    // 0 pauses; any other rate plays at that speed (backwards when negative).
    virtual void setRate(float rate) = 0;
    void play() { setRate(1); }
    void pause() { setRate(0); }
    virtual double currentTime() const = 0;
    // Goes to the time or a frame near it.
    virtual void seekToTime(double seconds) = 0;
    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;

    // Change notices (main thread): the rate, the current item's status, the volume.
    virtual void setRateHandler(std::function<void(float)> handler) = 0;
    virtual void setItemStatusHandler(std::function<void(PlayerItemStatus)> handler) = 0;
    virtual void setVolumeHandler(std::function<void(float)> handler) = 0;
    // Calls `tick` every `interval` seconds of playback time while playing (and at each seek);
    // answers a token for removeTimeObserver.
    virtual int addPeriodicTimeObserver(double interval, std::function<void(double)> tick) = 0;
    virtual void removeTimeObserver(int token) = 0;
    // Every frame of the current item's video, as it is to be shown.
    virtual void setVideoFrameHandler(std::function<void(const QImage&)> handler) = 0;
};

} // namespace av
