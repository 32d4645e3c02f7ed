// The capture: movie timing as a table, timed image and movie captures drawn at their
// animation times by a stand-in canvas, the untimed capture's common-mode timer, what is left
// in the temporary folder, and the movie checked with ffprobe.
#include "document/ZVVideoCapture.h"
#include "foundation/PMGlobalHelper.h"
#include "platform/av/MovieWriter.h"
#include "platform/ns/RunLoop.h"
#include "support/ExternalTool.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <utime.h>

#include <atomic>
#include <ctime>
#include <cmath>
#include <mutex>

namespace {

// Frame times count from the first date, so a capture that starts at 10 still has its first frame
// at 0. Each is the elapsed time multiplied by the time scale and rounded to the nearest whole
// number, halves away from zero: 0.2 * 33 = 6.6 gives 7, and -0.5 * 33 = -16.5 gives -17. The end
// is the whole seconds between first and last date, or one frame interval when less than a second
// has passed.
TEST(MovieTimingTest, TimeScalesTimesAndEnds) {
    struct Case {
        const char* what;
        std::vector<double> dates;
        double rate;
        std::vector<std::pair<std::int64_t, std::int32_t>> times;  // value, time scale
        double end;
    };
    const std::vector<Case> cases = {
        {"0.1 s apart: the time scale is raised to 33", {0, 0.1, 0.2}, 10, {{0, 33}, {3, 33}, {7, 33}}, 0.1},
        {"a 2.7 s capture ends at 2 s", {10, 10.9, 11.8, 12.7}, 10, {{0, 33}, {30, 33}, {59, 33}, {89, 33}}, 2},
        {"short intervals keep their own scale", {0, 0.01, 0.02}, 100, {{0, 100}, {1, 100}, {2, 100}}, 0.01},
        {"two frames at one date take 1 / frameRate", {5, 5, 5.5}, 4, {{0, 33}, {0, 33}, {17, 33}}, 0.25},
        {"one frame lasts 1 / frameRate", {3}, 10, {{0, 33}}, 0.1},
        {"dates out of order take 1 / frameRate", {2, 1.5}, 20, {{0, 33}, {-17, 33}}, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t n = 0; n < c.times.size(); ++n) {
            const auto t = ZVMovieTiming::frameTime(c.dates, n, c.rate);
            // Value and scale are compared apart, because equal times can be written with
            // different scales and the table fixes the scale as well.
            EXPECT_EQ(t.value, c.times[n].first) << n;
            EXPECT_EQ(t.timeScale, c.times[n].second) << n;
        }
        EXPECT_DOUBLE_EQ(ZVMovieTiming::endTime(c.dates, c.rate), c.end);
    }
}

// A movie frame keeps the picture's pixel size and pixels; what is transparent shows black,
// a half-covered pixel its colour over black; an image that is not there gives no buffer.
TEST(PixelBufferTest, HoldsThePicturePixelForPixelOverBlack) {
    QImage picture(5, 3, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setPixel(0, 0, qRgba(255, 0, 0, 255));
    picture.setPixel(4, 2, qRgba(0, 0, 255, 255));
    picture.setPixel(2, 1, qRgba(0, 200, 0, 128));
    picture.setDevicePixelRatio(2);  // a 2x picture is still taken at its pixel size
    const QImage buffer = ZVVideoCapture::pixelBufferFromCGImage(picture);
    ASSERT_EQ(buffer.size(), QSize(5, 3));
    EXPECT_FALSE(buffer.hasAlphaChannel());
    EXPECT_EQ(buffer.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(buffer.pixel(4, 2), qRgb(0, 0, 255));
    EXPECT_EQ(buffer.pixel(1, 1), qRgb(0, 0, 0));
    // Green 200 at alpha 128 over black is 200 * 128 / 255, about 100.4. The tolerance of one
    // leaves room for the rounding of the blend.
    EXPECT_NEAR(qGreen(buffer.pixel(2, 1)), 100, 1);
    EXPECT_TRUE(ZVVideoCapture::pixelBufferFromCGImage(QImage()).isNull());
}

// A canvas whose picture at time t is one flat colour that tells t.
class StandInCanvas : public ZVCaptureCanvas {
public:
    // The hue moves 60 degrees a second, so frames 0.1 s apart differ by 6 degrees. The colours
    // repeat after 6 s, which means a capture checked by colour has to stay shorter than that; the
    // last frame of a 5 s capture, at 4.9 s, has hue 294.
    static QColor colourAt(double t) { return QColor::fromHsv(int(std::lround(t * 60)) % 360, 255, 255); }
    QImage getCurrentFrameImageOfSelfWithFrame(cg::Rect frame, double scale, const std::optional<cg::Color>&) override {
        ++liveShots;
        // The picture is one point smaller than the frame on each side. For a 42 by 32 result at
        // scale 1 the caller must ask for 44 by 34.
        QImage image(int(std::floor((frame.size.width - 2) * scale)), int(std::floor((frame.size.height - 2) * scale)),
                     QImage::Format_ARGB32_Premultiplied);
        // Live pictures show the time the test has put in liveTime, not the clock's, so a test
        // sets it before it lets the timer fire.
        image.fill(colourAt(liveTime));
        return image;
    }
    void renderSceneFrames(cg::Rect frame, double scale, const std::vector<double>& times,
                           const std::function<void(int, const QImage&)>& sink) override {
        // The lock is held through all the sink calls, so two renders on this canvas cannot mix
        // their recorded times. The sink must not start another render here, as the mutex is not
        // recursive.
        std::lock_guard lock(mutex);
        renderedTimes = times;
        for (std::size_t i = 0; i < times.size(); ++i) {
            QImage image(int(std::floor((frame.size.width - 2) * scale)), int(std::floor((frame.size.height - 2) * scale)),
                         QImage::Format_ARGB32_Premultiplied);
            image.fill(colourAt(times[i]));
            sink(int(i), image);
        }
    }
    std::mutex mutex;
    std::vector<double> renderedTimes;
    double liveTime = 0;
    int liveShots = 0;
};

QStringList captureFolders() {
    // The temporary folder is looked up on each call, so the listing follows TMPDIR as the fixture
    // sets it. Entries come sorted by name, which lets a test compare the lists from before and
    // after directly.
    return QDir::temp().entryList({ZVVideoCapture::kFolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot);
}

class VideoCaptureTest : public ::testing::Test {
protected:
    // The captures' folders go to the temporary folder, which the tests look through and
    // clean: each test process gets one of its own, so that suites run side by side (the
    // sanitizer and the optimised build) do not see each other's captures.
    static void SetUpTestSuite() {
        // An unset variable reads as a null array and one set to nothing as an empty array.
        // Tear-down relies on that difference to unset the variable or put its value back.
        savedTemp = qgetenv("TMPDIR");
        privateTemp = new QTemporaryDir;
        qputenv("TMPDIR", QFile::encodeName(privateTemp->path()));
    }
    static void TearDownTestSuite() {
        if (savedTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTemp);
        // Deleting the object removes the folder with whatever is left in it, and this happens
        // while the program still runs rather than during static destruction.
        delete privateTemp;
        privateTemp = nullptr;
    }
    static inline QByteArray savedTemp;
    static inline QTemporaryDir* privateTemp = nullptr;

    VideoCaptureTest() {
        // The shared helper keeps pointing at this fixture's loop, so the destructor has to take
        // it out again before the loop member goes away.
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
        capture.setPathView(canvas);
        capture.setCaptureFrame({0, 0, 42, 32});
        capture.setFrameRate(10);
        // Blocks meant for the main queue run at once, on the thread that hands them over, so the
        // tests need no application event loop.
        capture.setMainQueue([](std::function<void()> block) { block(); });
        capture.setFolderOpener([this](const QUrl& url) { opened.push_back(url); });
        capture.setClock([this] { return loop.currentTime(); });
        // A new capture clears old folders of frames in the background: let it finish, so
        // that it does not race a test's own folders.
        capture.waitUntilIdle();
        // Taken only once the background clearing is done. A folder removed later would make the
        // lists differ although the test itself left nothing behind.
        before = captureFolders();
    }
    ~VideoCaptureTest() override {
        // Background work may still call the folder opener, which appends to a member declared
        // after the capture and so destroyed before it. Waiting here ends that work while all the
        // members are alive.
        capture.waitUntilIdle();
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }

    // Virtual time moves only when a test advances the loop. The capture's clock reads the same
    // loop, so dates and timers agree and no test waits in real time.
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<StandInCanvas> canvas = std::make_shared<StandInCanvas>();
    ZVVideoCapture capture;
    std::vector<QUrl> opened;
    QStringList before;
    QTemporaryDir dir;
};

TEST_F(VideoCaptureTest, AFiveSecondImageCaptureGivesFiftyFramesInOrderAndLeavesNothing) {
    std::vector<cg::Image> images;
    int completions = 0;
    ns::Error error;
    capture.setImageCompressionFactor(0.7);
    capture.startImagesCaptureOfDuration(5, nullptr, [&](const std::vector<cg::Image>& got, const ns::Error& e) {
        images = got;
        error = e;
        ++completions;
    });
    EXPECT_EQ(completions, 0) << "the capture finishes on the run loop";
    // The frames are already drawn when the start call returns, 5 s * 10 = 50 of them at i / 10.
    // Only the completion is still to come, and it waits for the loop to advance.
    ASSERT_EQ(canvas->renderedTimes.size(), 50u);
    for (std::size_t i = 0; i < 50; ++i)
        EXPECT_DOUBLE_EQ(canvas->renderedTimes[i], i / 10.0);
    loop.advance(0.01);
    ASSERT_EQ(completions, 1);
    EXPECT_FALSE(error.isSet());
    ASSERT_EQ(images.size(), 50u);
    // Every seventh frame is checked, from 0 to 49, so the first and the last are among them. A
    // swapped or missing frame would show another hue.
    for (std::size_t i = 0; i < images.size(); i += 7) {
        const QColor want = StandInCanvas::colourAt(i / 10.0);
        const QColor got = images[i].cgImage().pixelColor(5, 5);
        // The frames are kept losslessly whatever the compression factor: the colours come
        // back exact.
        EXPECT_EQ(got.rgb(), want.rgb()) << i;
        // The capture frame's size: the canvas is asked for the frame grown by the point
        // its pictures take off each side.
        EXPECT_EQ(images[i].pixelsWide(), 42);
        EXPECT_EQ(images[i].pixelsHigh(), 32);
    }
    EXPECT_EQ(captureFolders(), before) << "no frame folder is left in the temporary folder";
}

TEST_F(VideoCaptureTest, ASecondCaptureCancelsTheFirst) {
    int first = 0, second = 0;
    capture.startImagesCaptureOfDuration(1, nullptr, [&](const std::vector<cg::Image>&, const ns::Error&) { ++first; });
    // The name has to be kept now, since the second start gives the capture a new folder and
    // removes this one.
    const QString firstFolder = capture.frameFolder();
    capture.startImagesCaptureOfDuration(2, nullptr, [&](const std::vector<cg::Image>& images, const ns::Error&) {
        ++second;
        EXPECT_EQ(images.size(), 20u) << "only the second capture's frames";
    });
    EXPECT_NE(capture.frameFolder(), firstFolder);
    EXPECT_FALSE(QDir(firstFolder).exists());
    // One advance is ample for either completion to be delivered, so the first count staying at 0
    // means the cancelled capture's completion was dropped rather than merely late.
    loop.advance(1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

// The two frame operations: a movie's frame and a picture's are both PNG files (a picture
// goes on to the GIF with its exact pixels), numbered in the order taken.
TEST_F(VideoCaptureTest, FrameOperationsWriteTheirOwnFileKinds) {
    capture.setSavedFilePath(dir.filePath(QStringLiteral("frames.mp4")));
    capture.setImageCompressionFactor(0.7);
    capture.startVideoCapture();
    const QString folder = capture.frameFolder();
    ASSERT_FALSE(folder.isEmpty());
    // The loop is not advanced between the start and these calls, so the timer adds no pictures of
    // its own while they take theirs.
    capture.screenshot();
    capture.screenshotJpgWithCompressionFactor();
    // The files are written in the background, and without the wait they might not be complete
    // when they are read.
    capture.waitUntilIdle();
    EXPECT_EQ(QImageReader(QDir(folder).filePath(QStringLiteral("0.png"))).format(), QByteArray("png"));
    EXPECT_EQ(QImageReader(QDir(folder).filePath(QStringLiteral("1.png"))).format(), QByteArray("png"));
    capture.cancel();
    capture.waitUntilIdle();
}

TEST_F(VideoCaptureTest, TheUntimedCaptureTakesPicturesOnATimerThatRunsWhileTracking) {
    if (!av::MovieWriter::isAvailable())
        GTEST_SKIP() << "FFmpeg without libx264 (Debian packages libavcodec-dev and libx264-dev)";
    capture.setSavedFilePath(dir.filePath(QStringLiteral("live.mp4")));
    capture.startVideoCapture();
    {
        // For the length of this scope the loop runs in the tracking mode. A timer added to the
        // default mode alone would not fire, and no pictures would be taken.
        ns::RunLoop::ModeScope tracking(loop, ns::EventTrackingRunLoopMode);
        for (int i = 0; i < 12; ++i) {
            canvas->liveTime = i / 10.0;
            loop.advance(0.1);
        }
    }
    // Twelve steps of 0.1 s do not add up exactly in floating point, so one tick may fall just
    // outside the span. Both counts are right.
    EXPECT_GE(canvas->liveShots, 11);
    EXPECT_LE(canvas->liveShots, 12);
    ns::Dictionary info;
    ns::Error error;
    std::vector<double> progress;
    capture.stopVideoCaptureWithProgress([&](double f) { progress.push_back(f); },
                                         [&](const ns::Dictionary& i, const ns::Error& e) {
                                             info = i;
                                             error = e;
                                         });
    capture.waitUntilIdle();
    EXPECT_FALSE(error.isSet()) << qPrintable(error.description);
    EXPECT_EQ(info[ZVVideoCapture::kFilePathKey].toString(), dir.filePath(QStringLiteral("live.mp4")));
    EXPECT_GT(info[ZVVideoCapture::kFileSizeKey].toInteger(), 0);
    ASSERT_EQ(opened.size(), 1u);
    // The folder that holds the movie is opened, not the movie itself, and just once.
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(dir.path()));
    // Frames 1.0 s and later fall after the end (the whole seconds between the dates).
    EXPECT_EQ(progress.size(), 10u);
    // Each fraction is the frame's index over all the pictures taken, including those past the
    // end. With 12 pictures the last call therefore reports 9 / 12 = 0.75, and 1 is not reached.
    for (std::size_t i = 0; i < progress.size(); ++i)
        EXPECT_NEAR(progress[i], double(i) / canvas->liveShots, 1e-9);
    EXPECT_EQ(captureFolders(), before);
    KELVANE_REQUIRE_TOOL(ffprobe, "ffprobe", "ffmpeg");
    // The frames are decoded and counted rather than read from the header. The output has the
    // stream's width, height and frame count on one line and the length in seconds on the next,
    // which is the layout the two checks below expect.
    const auto run = testtools::runTool(ffprobe, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                                  QStringLiteral("-show_entries"), QStringLiteral("stream=width,height,nb_read_frames"),
                                                  QStringLiteral("-show_entries"), QStringLiteral("format=duration"),
                                                  QStringLiteral("-of"), QStringLiteral("csv=p=0"), info[ZVVideoCapture::kFilePathKey].toString()});
    const QString out = QString::fromUtf8(run.out);
    EXPECT_TRUE(out.startsWith(QStringLiteral("42,32,10"))) << qPrintable(out);
    EXPECT_TRUE(out.contains(QStringLiteral("\n1.0"))) << qPrintable(out);
}

TEST_F(VideoCaptureTest, ATimedMovieCaptureOfOneSecond) {
    if (!av::MovieWriter::isAvailable())
        GTEST_SKIP() << "FFmpeg without libx264 (Debian packages libavcodec-dev and libx264-dev)";
    capture.setSavedFilePath(dir.filePath(QStringLiteral("timed.mov")));
    ns::Dictionary info;
    ns::Error error;
    int completions = 0;
    capture.startVideoCaptureOfDuration(1, nullptr, [&](const ns::Dictionary& i, const ns::Error& e) {
        info = i;
        error = e;
        ++completions;
    });
    loop.advance(0.01);
    // The loop step lets the capture finish, and the wait then lets the background writing end, so
    // the results are settled before they are read.
    capture.waitUntilIdle();
    ASSERT_EQ(completions, 1);
    EXPECT_FALSE(error.isSet()) << qPrintable(error.description);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("timed.mov"))));
    EXPECT_TRUE(info.count(ZVVideoCapture::kFileCreateDateKey));
}

TEST_F(VideoCaptureTest, AMovieThatCannotBeWrittenReportsItsError) {
    // Neither parent folder exists, so the writer cannot create its file. The failure must still
    // reach the completion once, with the path as the sole entry, open no folder and leave no
    // frames behind.
    capture.setSavedFilePath(dir.filePath(QStringLiteral("missing/folder/m.mp4")));
    ns::Error error;
    int completions = 0;
    capture.startVideoCaptureOfDuration(1, nullptr, [&](const ns::Dictionary& info, const ns::Error& e) {
        error = e;
        ++completions;
        EXPECT_EQ(info.size(), 1u) << "only the path";
    });
    loop.advance(0.01);
    capture.waitUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(error.isSet());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(captureFolders(), before);
}

TEST_F(VideoCaptureTest, CleanUpRemovesOnlyOldFolderOfFrames) {
    auto make = [](const QString& name, const QStringList& files, bool old) {
        const QString path = QDir::temp().filePath(name);
        QDir().mkpath(path);
        for (const QString& f : files) {
            QFile file(QDir(path).filePath(f));
            file.open(QIODevice::WriteOnly);
            file.write("x");
        }
        // The time is set back after the files are written, because adding a file to a folder
        // renews the folder's modification time. In the other order the folder would count as
        // fresh.
        if (old) {
            const std::time_t then = std::time(nullptr) - 3600;
            const utimbuf times{then, then};
            ::utime(QFile::encodeName(path).constData(), &times);
        }
        return path;
    };
    // Each folder differs from the removable one in a single respect. The first is an hour old and
    // holds only numbered pictures, so it goes. The second is as old but holds another file, and
    // the third holds only a picture but is new, so both stay.
    const QString leftover = make(ZVVideoCapture::kFolderPrefix + QStringLiteral("t1old"), {"0.png", "1.png"}, true);
    const QString foreign = make(ZVVideoCapture::kFolderPrefix + QStringLiteral("t2other"), {"0.png", "notes.txt"}, true);
    const QString fresh = make(ZVVideoCapture::kFolderPrefix + QStringLiteral("t3new"), {"0.png"}, false);
    capture.removeAllTemporaryFiles();
    EXPECT_FALSE(QDir(leftover).exists());
    EXPECT_TRUE(QDir(foreign).exists());
    EXPECT_TRUE(QDir(fresh).exists());
    // The suite's tests share one temporary folder, so what the clean-up rightly kept is removed
    // by hand.
    QDir(foreign).removeRecursively();
    QDir(fresh).removeRecursively();
}

} // namespace
