/*
 * The fakes stand in for the av media interfaces without decoding or waiting for anything. The
 * player makes an asset for each URL asked for and keeps it in a list, so a test can pick it out
 * and finish its loading. Replacing the current item takes the asset's spec as the source of the
 * duration, and the test then pushes status, frames and elapsed time through the handlers
 * installed by the code under test. Handlers run synchronously inside the call that triggers them,
 * after the new value is stored, so they read the current state back.
 */
#pragma once
// A media player whose assets, item status, frames and clock the test drives: loading
// completes when the test says, the time observer ticks when the test advances the clock.
#include "platform/av/MediaPlayer.h"

#include <map>
#include <memory>

namespace canvastest {

struct FakeAssetSpec {
    bool playable = true;
    bool protectedContent = false;
    bool video = true;
    bool keyFails = false; // "tracks" fails to load
    double duration = 10;
};

class FakeMediaAsset : public av::MediaAsset {
public:
    FakeMediaAsset(QUrl url, FakeAssetSpec spec) : url_(std::move(url)), spec_(spec) {}
    QUrl url() const override { return url_; }
    // The requested keys are ignored and one completion is held, so a second request before
    // loading finishes replaces the first.
    void loadValuesAsynchronouslyForKeys(const QStringList&, std::function<void()> completion) override {
        completion_ = std::move(completion);
    }
    // The loading ends (the completion runs, as it may, outside any main-thread work).
    void finishLoading() {
        // Set before the completion runs, because the completion may ask for key statuses and
        // would otherwise still be told Loading.
        loaded_ = true;
        if (auto c = std::move(completion_))
            c();
    }
    av::KeyValueStatus statusOfValueForKey(const QString& key, QString* error) const override {
        if (!loaded_)
            return av::KeyValueStatus::Loading;
        // A failing spec fails this key alone; other keys still report Loaded, and the error text
        // is written in this case only.
        if (spec_.keyFails && key == av::kAssetTracksKey) {
            if (error)
                *error = QStringLiteral("cannot read");
            return av::KeyValueStatus::Failed;
        }
        return av::KeyValueStatus::Loaded;
    }
    bool isPlayable() const override { return spec_.playable; }
    bool hasProtectedContent() const override { return spec_.protectedContent; }
    bool hasVideoTrack() const override { return spec_.video; }
    const FakeAssetSpec& spec() const { return spec_; }

private:
    QUrl url_;
    FakeAssetSpec spec_;
    std::function<void()> completion_;
    bool loaded_ = false;
};

class FakeMediaPlayer : public av::MediaPlayer {
public:
    std::map<QString, FakeAssetSpec> specs; // by file name
    std::vector<std::shared_ptr<FakeMediaAsset>> assets;
    std::vector<double> seeks;

    std::shared_ptr<av::MediaAsset> assetWithURL(const QUrl& url) override {
        auto it = specs.find(url.fileName());
        // The spec is copied into the asset, so it must be in the map before the URL is asked for.
        // A file name without one gets the defaults: playable, unprotected, 10 long, with video.
        assets.push_back(std::make_shared<FakeMediaAsset>(url, it == specs.end() ? FakeAssetSpec{} : it->second));
        return assets.back();
    }
    void replaceCurrentItemWithAsset(const std::shared_ptr<av::MediaAsset>& asset) override {
        // A null asset, or one of another class, leaves no current item. Status and position reset
        // without calling the status handler, while rate and observers carry over.
        item_ = std::dynamic_pointer_cast<FakeMediaAsset>(asset);
        status_ = av::PlayerItemStatus::Unknown;
        time_ = 0;
    }
    bool hasCurrentItem() const override { return item_ != nullptr; }
    av::PlayerItemStatus currentItemStatus() const override { return status_; }
    QString currentItemError() const override { return QStringLiteral("failed later"); }
    double currentItemDuration() const override { return item_ ? item_->spec().duration : 0; }
    float rate() const override { return rate_; }
    void setRate(float rate) override {
        // An unchanged rate is not announced, unlike an unchanged volume.
        if (rate == rate_)
            return;
        rate_ = rate;
        if (rateHandler_)
            rateHandler_(rate);
    }
    double currentTime() const override { return time_; }
    void seekToTime(double seconds) override {
        seeks.push_back(seconds);
        time_ = seconds;
    }
    float volume() const override { return volume_; }
    void setVolume(float v) override {
        volume_ = v;
        if (volumeHandler_)
            volumeHandler_(v);
    }
    void setRateHandler(std::function<void(float)> h) override { rateHandler_ = std::move(h); }
    void setItemStatusHandler(std::function<void(av::PlayerItemStatus)> h) override { statusHandler_ = std::move(h); }
    void setVolumeHandler(std::function<void(float)> h) override { volumeHandler_ = std::move(h); }
    int addPeriodicTimeObserver(double interval, std::function<void(double)> tick) override {
        // One interval serves all observers, the latest registration winning, and it outlives
        // their removal.
        interval_ = interval;
        observers_[++token_] = std::move(tick);
        return token_;
    }
    void removeTimeObserver(int token) override { observers_.erase(token); }
    void setVideoFrameHandler(std::function<void(const QImage&)> h) override { frameHandler_ = std::move(h); }

    // ---- What the test drives ----
    void setStatus(av::PlayerItemStatus status) {
        status_ = status;
        if (statusHandler_)
            statusHandler_(status);
    }
    // Playback time passes: the position moves by rate × seconds, one tick per interval.
    void advance(double seconds) {
        // The small addend keeps rounding from losing a tick: 0.3 / 0.1 comes out just under 3 and
        // would truncate to 2. A remainder is dropped, so 0.25 at interval 0.1 gives two ticks.
        const int ticks = interval_ > 0 ? int(seconds / interval_ + 1e-9) : 0;
        for (int i = 0; i < ticks; ++i) {
            time_ += double(rate_) * interval_;
            // Iterating over a copy lets a tick add or remove observers; the change takes effect
            // from the next tick.
            const auto observers = observers_;
            for (const auto& [token, tick] : observers)
                tick(time_);
        }
    }
    void deliverFrame(const QImage& frame) {
        if (frameHandler_)
            frameHandler_(frame);
    }
    std::size_t observerCount() const { return observers_.size(); }
    bool hasFrameHandler() const { return bool(frameHandler_); }
    double interval() const { return interval_; }

private:
    std::shared_ptr<FakeMediaAsset> item_;
    av::PlayerItemStatus status_ = av::PlayerItemStatus::Unknown;
    float rate_ = 0;
    float volume_ = 1;
    double time_ = 0;
    double interval_ = 0;
    int token_ = 0;
    std::map<int, std::function<void(double)>> observers_;
    std::function<void(float)> rateHandler_;
    std::function<void(av::PlayerItemStatus)> statusHandler_;
    std::function<void(float)> volumeHandler_;
    std::function<void(const QImage&)> frameHandler_;
};

} // namespace canvastest
