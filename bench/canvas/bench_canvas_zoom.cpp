// Zoom and the reference video on a large scene: the drag benchmark's 1,000 layers on a canvas
// shown in a 1,280 × 800 view.
//
// (a) At every step of the zoom table (0.1 up to 10 and back), the view's visible part is
//     painted: the widget draws only what the view shows, so a step costs the view's pixels
//     whatever the zoom. Target: median under 50 ms. Reported: the median and slowest step,
//     and the largest picture the widget made (peak_picture_mb), which stays the view's size.
// (b) A player delivers 1,280 × 720 frames 30 times a second into the scene's canvas (the
//     video layer under the overlay); each frame is drawn as the view shows it. Target: median
//     under 16.7 ms, slowest at most 33 ms.
#include "BenchTimedDrag.h"
#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "canvas/ZTVideoPlayer.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/RunLoop.h"

#include <benchmark/benchmark.h>

#include <QPainter>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace {

const QSize kViewSize(1280, 800);

using ZoomClock = std::chrono::steady_clock;

// The part of the view a 1,280 × 800 scroll view shows, centred on the canvas.
QRect centredView(const KMPathCanvasWidget& widget) {
    const QRect full = widget.fullDeviceRect(1.0);
    const QSize shown = kViewSize.boundedTo(full.size());
    return QRect(QPoint((full.width() - shown.width()) / 2, (full.height() - shown.height()) / 2), shown);
}

void BM_RepaintAtEveryZoomStep(benchmark::State& state) {
    ns::RunLoop loop(ns::RunLoop::Clock::Virtual);
    PMGlobalHelper::sharedInstance().setRunLoop(&loop);
    {
        auto canvas = makeThousandLayerScene();
        KMPathCanvasWidget widget(canvas);
        std::vector<double> steps;
        for (auto _ : state) {
            canvas->_setScale(0.1);
            auto paint = [&] {
                const auto start = ZoomClock::now();
                benchmark::DoNotOptimize(widget.composeFrame(1.0, centredView(widget)));
                steps.push_back(std::chrono::duration<double, std::milli>(ZoomClock::now() - start).count());
            };
            paint();
            for (double previous = 0; canvas->scale() != previous;) {
                previous = canvas->scale();
                canvas->zoomIn();
                if (canvas->scale() != previous)
                    paint();
            }
            for (double previous = 0; canvas->scale() != previous;) {
                previous = canvas->scale();
                canvas->zoomOut();
                if (canvas->scale() != previous)
                    paint();
            }
            loop.advance(0.2);
        }
        std::sort(steps.begin(), steps.end());
        state.counters["median_step_ms"] = steps.empty() ? 0 : steps[steps.size() / 2];
        state.counters["slowest_step_ms"] = steps.empty() ? 0 : steps.back();
        state.counters["steps"] = double(steps.size()) / double(state.iterations());
        state.counters["peak_picture_mb"] = double(widget.peakPictureBytes()) / (1024.0 * 1024.0);
    }
    PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
}

// Delivers the frames it is given to the player's video output; nothing else plays.
class FramePump : public av::MediaPlayer {
public:
    class Asset : public av::MediaAsset {
    public:
        explicit Asset(QUrl url) : url_(std::move(url)) {}
        QUrl url() const override { return url_; }
        void loadValuesAsynchronouslyForKeys(const QStringList&, std::function<void()> completion) override { completion(); }
        av::KeyValueStatus statusOfValueForKey(const QString&, QString*) const override { return av::KeyValueStatus::Loaded; }
        bool isPlayable() const override { return true; }
        bool hasProtectedContent() const override { return false; }
        bool hasVideoTrack() const override { return true; }

    private:
        QUrl url_;
    };
    std::shared_ptr<av::MediaAsset> assetWithURL(const QUrl& url) override { return std::make_shared<Asset>(url); }
    void replaceCurrentItemWithAsset(const std::shared_ptr<av::MediaAsset>&) override {}
    bool hasCurrentItem() const override { return true; }
    av::PlayerItemStatus currentItemStatus() const override { return av::PlayerItemStatus::ReadyToPlay; }
    QString currentItemError() const override { return {}; }
    double currentItemDuration() const override { return 60; }
    float rate() const override { return 1; }
    void setRate(float) override {}
    double currentTime() const override { return 0; }
    void seekToTime(double) override {}
    float volume() const override { return 1; }
    void setVolume(float) override {}
    void setRateHandler(std::function<void(float)>) override {}
    void setItemStatusHandler(std::function<void(av::PlayerItemStatus)>) override {}
    void setVolumeHandler(std::function<void(float)>) override {}
    int addPeriodicTimeObserver(double, std::function<void(double)>) override { return 1; }
    void removeTimeObserver(int) override {}
    void setVideoFrameHandler(std::function<void(const QImage&)> handler) override { frames_ = std::move(handler); }
    void deliver(const QImage& frame) {
        if (frames_)
            frames_(frame);
    }

private:
    std::function<void(const QImage&)> frames_;
};

void BM_VideoFramesIntoTheCanvas(benchmark::State& state) {
    ns::RunLoop loop(ns::RunLoop::Clock::Virtual);
    PMGlobalHelper::sharedInstance().setRunLoop(&loop);
    {
        auto canvas = makeThousandLayerScene();
        canvas->_setScale(12.8); // the 100 × 100 model fills the 1,280 × 800 view's width
        KMPathCanvasWidget widget(canvas);
        // The canvas is on screen before a video is loaded into it: its layers have been
        // drawn at this zoom once.
        benchmark::DoNotOptimize(widget.composeFrame(1.0, centredView(widget)));
        auto pump = std::make_shared<FramePump>();
        auto player = ZTVideoPlayer::make(pump);
        player->setPlayerView(canvas);
        player->setFileURL(QUrl::fromLocalFile(QStringLiteral("/reference.mp4")));
        loop.advance(0);
        // 30 different frames, as a clip would give them.
        std::vector<QImage> frames;
        for (int i = 0; i < 30; ++i) {
            QImage frame(1280, 720, QImage::Format_RGB32);
            frame.fill(QColor::fromHsv((i * 12) % 360, 120, 200));
            QPainter p(&frame);
            p.fillRect(40 * i, 100, 200, 200, Qt::black);
            frames.push_back(frame);
        }
        std::vector<double> times;
        int n = 0;
        for (auto _ : state) {
            const auto start = ZoomClock::now();
            pump->deliver(frames[std::size_t(n++ % 30)]);
            benchmark::DoNotOptimize(widget.composeFrame(1.0, centredView(widget)));
            times.push_back(std::chrono::duration<double, std::milli>(ZoomClock::now() - start).count());
        }
        std::sort(times.begin(), times.end());
        state.counters["median_frame_ms"] = times.empty() ? 0 : times[times.size() / 2];
        state.counters["slowest_frame_ms"] = times.empty() ? 0 : times.back();
        player->close();
    }
    PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
}

} // namespace

BENCHMARK(BM_RepaintAtEveryZoomStep)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_VideoFramesIntoTheCanvas)->Unit(benchmark::kMillisecond)->Iterations(90);
