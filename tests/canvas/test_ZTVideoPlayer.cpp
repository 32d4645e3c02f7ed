// The reference video player against a fake media player: loading and set-up, the
// observation reactions, rates and titles, ticks, seeking (exact, never NaN), replacing a file,
// close; and one clip played through the real backend.
#include "CanvasTestSupport.h"
#include "FakeMediaPlayer.h"

#include "canvas/KMPathCanvasWidget.h"
#include "canvas/ZTVideoPlayer.h"
#include "canvas/ZTVideoWindow.h"
#include "platform/av/QtMediaPlayer.h"
#include "platform/ca/Layer.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

using namespace canvastest;

// Qt Multimedia's FFmpeg backend keeps an option dictionary of each file it opened until the
// process ends; nothing of this executable allocates with libavutil itself.
extern "C" const char* __lsan_default_suppressions() { return "leak:libavutil.so\n"; }

namespace {

class ZTVideoPlayerTest : public CanvasTest {
protected:
    ZTVideoPlayerTest() : fake(std::make_shared<FakeMediaPlayer>()) {
        player = ZTVideoPlayer::make(fake);
        player->setPlayerView(canvas);
        window = std::make_unique<ZTVideoWindow>(player);
    }
    ~ZTVideoPlayerTest() override {
        window.reset();
        player.reset();
    }
    // Chooses a file and lets its loading and set-up finish.
    void load(const QString& name, FakeAssetSpec spec = {}) {
        fake->specs[name] = spec;
        player->setFileURL(QUrl::fromLocalFile(QStringLiteral("/videos/") + name));
        fake->assets.back()->finishLoading();
        loop.advance(0); // the queued set-up
    }
    std::size_t videoLayersInCanvas() const {
        std::size_t n = 0;
        for (const auto& l : canvas->backingLayer()->sublayers())
            if (l->contentsGravity() == QStringLiteral("resizeAspect"))
                ++n;
        return n;
    }

    std::shared_ptr<FakeMediaPlayer> fake;
    std::shared_ptr<ZTVideoPlayer> player;
    std::unique_ptr<ZTVideoWindow> window;
};

TEST_F(ZTVideoPlayerTest, TheSameURLDoesNothingAnotherStartsALoad) {
    player->setFileURL(QUrl::fromLocalFile(QStringLiteral("/videos/a.mp4")));
    player->setFileURL(QUrl::fromLocalFile(QStringLiteral("/videos/a.mp4")));
    EXPECT_EQ(fake->assets.size(), 1u);
    EXPECT_TRUE(window->loadingSpinner()->isVisibleTo(window.get()));
    player->setFileURL(QUrl::fromLocalFile(QStringLiteral("/videos/b.mp4")));
    EXPECT_EQ(fake->assets.size(), 2u);
}

// The set-up waits for the main queue, and the layer shows only once its first frame is ready.
TEST_F(ZTVideoPlayerTest, SetUpAddsAHiddenLayerShownAtItsFirstFrame) {
    fake->specs[QStringLiteral("a.mp4")] = {};
    player->setFileURL(QUrl::fromLocalFile(QStringLiteral("/videos/a.mp4")));
    fake->assets.back()->finishLoading();
    EXPECT_FALSE(player->playerLayer()) << "the set-up is queued, not run inside the completion";
    loop.advance(0);
    ASSERT_TRUE(player->playerLayer());
    EXPECT_EQ(player->playerLayer()->superlayer(), canvas->backingLayer());
    EXPECT_TRUE(player->playerLayer()->isHidden());
    EXPECT_EQ(player->playerLayer()->frame(), canvas->backingLayer()->bounds());
    EXPECT_EQ(fake->interval(), 0.1);
    fake->deliverFrame(QImage(64, 36, QImage::Format_ARGB32_Premultiplied));
    EXPECT_FALSE(player->playerLayer()->isHidden());
    EXPECT_TRUE(player->isReadyForDisplay());
    EXPECT_FALSE(window->loadingSpinner()->isVisibleTo(window.get()));
}

TEST_F(ZTVideoPlayerTest, FailuresGetTheirMessageOrAStoppedSpinner) {
    struct Case {
        const char* name;
        FakeAssetSpec spec;
        bool unplayable, noVideo, layer;
    };
    const Case cases[] = {
        {"broken.mp4", FakeAssetSpec{true, false, true, true}, false, false, false},
        {"unplayable.avi", FakeAssetSpec{false, false, true, false}, true, false, false},
        {"protected.mp4", FakeAssetSpec{true, true, true, false}, true, false, false},
        {"sound.mkv", FakeAssetSpec{true, false, false, false}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(QString::fromLatin1(c.name), c.spec);
        EXPECT_FALSE(window->loadingSpinner()->isVisibleTo(window.get()));
        EXPECT_EQ(window->unplayableLabel()->isVisibleTo(window.get()), c.unplayable);
        EXPECT_EQ(window->noVideoLabel()->isVisibleTo(window.get()), c.noVideo);
        EXPECT_EQ(videoLayersInCanvas(), 0u);
    }
    // The audio-only file still became the current item and plays.
    EXPECT_TRUE(fake->hasCurrentItem());
    // An item that fails later stops the spinner and disables the buttons.
    load(QStringLiteral("late.mp4"));
    fake->setStatus(av::PlayerItemStatus::ReadyToPlay);
    EXPECT_TRUE(window->playPauseButton()->isEnabled());
    window->loadingSpinner()->show();
    fake->setStatus(av::PlayerItemStatus::Failed);
    EXPECT_FALSE(window->loadingSpinner()->isVisibleTo(window.get()));
    for (QAbstractButton* b : {window->playPauseButton(), window->fastForwardButton(), window->rewindButton()})
        EXPECT_FALSE(b->isEnabled());
}

TEST_F(ZTVideoPlayerTest, RatesAndTitles) {
    load(QStringLiteral("a.mp4"));
    fake->setStatus(av::PlayerItemStatus::ReadyToPlay);
    player->playPauseToggle();
    EXPECT_EQ(fake->rate(), 1.0f);
    EXPECT_EQ(window->playPauseButton()->text(), QStringLiteral("Pause"));
    const float forward[] = {2, 4, 6};
    for (float r : forward) {
        player->fastForward();
        EXPECT_EQ(fake->rate(), r);
        EXPECT_EQ(window->playPauseButton()->text(), QStringLiteral("Play"));
    }
    player->rewind();
    EXPECT_EQ(fake->rate(), -2.0f);
    player->rewind();
    EXPECT_EQ(fake->rate(), -4.0f);
    player->playPauseToggle();
    EXPECT_EQ(fake->rate(), 1.0f);
    EXPECT_EQ(window->playPauseButton()->text(), QStringLiteral("Pause"));
    player->playPauseToggle();
    EXPECT_EQ(fake->rate(), 0.0f);
    EXPECT_EQ(window->playPauseButton()->text(), QStringLiteral("Play"));
}

TEST_F(ZTVideoPlayerTest, PlayingAtTheEndRestartsFromZero) {
    load(QStringLiteral("a.mp4"));
    fake->setStatus(av::PlayerItemStatus::ReadyToPlay);
    fake->seekToTime(10);
    player->playPauseToggle();
    EXPECT_EQ(fake->seeks.back(), 0);
    EXPECT_EQ(fake->rate(), 1.0f);
    fake->pause();
    fake->seekToTime(10);
    player->setRate(1.5);
    fake->pause();
    player->setPlaying(true);
    EXPECT_EQ(fake->currentTime(), 0);
    EXPECT_EQ(fake->rate(), 1.5f);
    player->setPlaying(false);
    EXPECT_EQ(fake->rate(), 0.0f);
}

// Seeks are exact to 1/600 s (2.6 s stays 2.6 s); the fraction is 0 until the duration is
// known, and a fraction before any file does nothing.
TEST_F(ZTVideoPlayerTest, SeekingAndTheFraction) {
    player->setCurrentTimeFraction(0.5);
    EXPECT_TRUE(fake->seeks.empty());
    load(QStringLiteral("a.mp4"));
    EXPECT_EQ(player->duration(), 0);
    EXPECT_EQ(player->currentTimeFraction(), 0);
    EXPECT_FALSE(std::isnan(player->currentTimeFraction()));
    fake->setStatus(av::PlayerItemStatus::ReadyToPlay);
    EXPECT_EQ(player->duration(), 10);
    player->setCurrentTime(2.6);
    EXPECT_DOUBLE_EQ(fake->seeks.back(), 2.6);
    player->setCurrentTime(1.0 / 1200 + 3); // rounds to the 1/600 s grid
    EXPECT_DOUBLE_EQ(fake->seeks.back(), std::round((3 + 1.0 / 1200) * 600) / 600);
    player->setCurrentTimeFraction(0.25);
    EXPECT_DOUBLE_EQ(fake->seeks.back(), 2.5);
    EXPECT_DOUBLE_EQ(player->currentTimeFraction(), 0.25);
}

// Ticks every 0.1 s tell the fraction's observers; the window's slider follows.
TEST_F(ZTVideoPlayerTest, TicksMoveTheBoundSlider) {
    load(QStringLiteral("a.mp4"));
    fake->setStatus(av::PlayerItemStatus::ReadyToPlay);
    int notices = 0;
    auto observation = player->observe(QStringLiteral("currentTimeFraction"), ns::ObservingOptionNew,
                                       [&](const QString&, ns::Object*, const ns::Change&) { ++notices; });
    fake->play();
    fake->advance(1.0);
    EXPECT_EQ(notices, 10);
    EXPECT_EQ(window->timeSlider()->value(), 100); // 1 s of 10
    // Moving the slider seeks.
    window->timeSlider()->setValue(500);
    EXPECT_DOUBLE_EQ(fake->seeks.back(), 5.0);
}

TEST_F(ZTVideoPlayerTest, ANewFileTakesDownThePreviousLayerAndObserver) {
    load(QStringLiteral("a.mp4"));
    load(QStringLiteral("b.mp4"));
    EXPECT_EQ(videoLayersInCanvas(), 1u);
    EXPECT_EQ(fake->observerCount(), 1u);
    // A late completion of a file replaced meanwhile is dropped.
    player->setFileURL(QUrl::fromLocalFile(QStringLiteral("/videos/c.mp4")));
    auto c = fake->assets.back();
    player->setFileURL(QUrl::fromLocalFile(QStringLiteral("/videos/d.mp4")));
    c->finishLoading();
    loop.advance(0);
    EXPECT_EQ(fake->observerCount(), 1u);
    player->close();
    EXPECT_EQ(fake->observerCount(), 0u);
    EXPECT_FALSE(fake->hasFrameHandler());
    player->playPauseToggle(); // the rate handler is gone: the title stays
    EXPECT_EQ(window->playPauseButton()->text(), QStringLiteral("Play"));
}

// The video is a reference to trace over: the scene's layers are drawn over it, layers added
// after it too, and closing its window takes it off the canvas and stops it.
TEST_F(ZTVideoPlayerTest, TheVideoLiesBeneathTheSceneAndLeavesWithItsWindow) {
    auto layers = install({"a"});
    layers[0]->setFillColor(cg::Color::redColor());
    load(QStringLiteral("a.mp4"));
    QImage frame(64, 36, QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::blue);
    fake->deliverFrame(frame);
    canvas->addPathContainerss({rectLayer(QStringLiteral("b"), {100, 100, 30, 30})});
    endEvent();
    std::static_pointer_cast<ZVPathGroup>(canvas->roots().back())->setFillColor(cg::Color::greenColor());
    EXPECT_EQ(sceneColorAt({15, 25}), QColor(Qt::red)) << "a layer over the video";
    EXPECT_EQ(sceneColorAt({115, 115}), QColor(Qt::green)) << "a layer added later, over the video too";
    EXPECT_EQ(sceneColorAt({200, 150}), QColor(Qt::blue)) << "the video where no layer lies";

    player->playPauseToggle();
    window->show();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(videoLayersInCanvas(), 0u);
    EXPECT_FALSE(player->playerLayer());
    EXPECT_EQ(fake->rate(), 0.0f) << "stopped";
    EXPECT_FALSE(fake->hasFrameHandler());
    EXPECT_EQ(sceneColorAt({200, 150}), QColor(Qt::white)) << "the canvas again";
}

// One clip, written with FFmpeg, played through Qt Multimedia into a scene's canvas.
TEST(ZTVideoPlayerRealBackend, AClipPlaysIntoTheCanvas) {
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    QProcess make;
    make.start(ffmpeg, {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                        QStringLiteral("-i"), QStringLiteral("testsrc=size=160x90:rate=10:duration=2"),
                        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-y"), clip});
    ASSERT_TRUE(make.waitForFinished(60000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();

    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    PMGlobalHelper::sharedInstance().setRunLoop(&loop);
    // The helper's loop is put back however the test ends.
    std::shared_ptr<void> restore(nullptr, [](void*) { PMGlobalHelper::sharedInstance().setRunLoop(nullptr); });
    auto canvas = KMPathView::make({0, 0, 320, 180});
    auto player = ZTVideoPlayer::make(av::makeQtMediaPlayer());
    player->setPlayerView(canvas);
    ZTVideoWindow window(player);
    player->setFileURL(QUrl::fromLocalFile(clip));
    QElapsedTimer timer;
    timer.start();
    while (!player->isReadyForDisplay() && timer.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        loop.advance(0);
    }
    ASSERT_TRUE(player->isReadyForDisplay());
    EXPECT_FALSE(player->playerLayer()->isHidden());
    EXPECT_GT(player->duration(), 1.5);
    EXPECT_TRUE(window.playPauseButton()->isEnabled());
    player->playPauseToggle();
    EXPECT_EQ(window.playPauseButton()->text(), QStringLiteral("Pause"));
    timer.restart();
    while (player->currentTime() < 0.5 && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GE(player->currentTime(), 0.5);
    // The canvas shows the video under its scene.
    KMPathCanvasWidget widget(canvas);
    const QImage shown = widget.composeFrame(1);
    EXPECT_NE(shown.pixelColor(160, 45), QColor(Qt::white));
    player->close();
}

} // namespace
