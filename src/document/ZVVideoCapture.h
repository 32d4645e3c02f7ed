#pragma once
// ZVVideoCapture: pictures of the canvas at a frame rate, read back as a list of images (an
// image capture, which the GIF export takes) or encoded into an H.264 movie (a movie capture).
//
// A timed capture (a duration in seconds) does not run in real time: it draws the scene at the
// animation times t = i / frameRate, i = 0 … duration × frameRate − 1, from the current
// animation's start, several frames at once (the canvas's renderSceneFrames), and finishes on
// the next turn of the run loop. The untimed movie capture (startVideoCapture) takes a picture
// of the canvas as it is on each tick of a repeating timer that also fires while menus track
// or the mouse drags (the run loop's common modes), until stopVideoCapture.
//
// Frame files are written into a private temporary folder made for each capture (numbered
// "0.png", "1.png" …; PNG data for both kinds, so that a picture reaches the GIF with the exact
// pixels the canvas drew), all of them before any is read back; the
// folder goes when the capture ends, so nothing stays in the system's temporary folder. Files
// are written and the movie encoded on a serial queue, one operation at a time in the order
// queued; the movie's progress and completion are called on the main thread (the injectable
// main queue), which the encoding waits for.
//
// Movie timing (ZVMovieTiming): a frame's time is its date minus the first frame's; the time
// scale is the whole part of 1 / d, at least 33, where d is the interval to the previous
// frame (the first frame: to the second; d ≤ 0 or a single frame: 1 / frameRate). The movie
// ends at the whole seconds between the last and the first date, but never before the first
// frame has shown for its interval; frames from the end on are left out. When the movie is
// written its folder is opened through the injectable folder opener (QDesktopServices by
// default; no shell).
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"
#include "platform/cg/Image.h"
#include "platform/ns/Error.h"
#include "platform/ns/Value.h"

#include <QImage>
#include <QString>
#include <QUrl>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class PMPathGroup;
class QTemporaryDir;
namespace ns {
class Timer;
}
namespace av {
class MovieWriter;
}

// What the capture asks of the canvas.
class ZVCaptureCanvas {
public:
    virtual ~ZVCaptureCanvas() = default;
    // The canvas's scene inside the rectangle as currently shown (a null image for none).
    virtual QImage getCurrentFrameImageOfSelfWithFrame(cg::Rect frame, double scaleFactor,
                                                       const std::optional<cg::Color>& backgroundColor) = 0;
    // The same pictures at animation times (seconds from the current animation's start),
    // several at once: `sink` is called from any thread, once per index, in any order.
    virtual void renderSceneFrames(cg::Rect frame, double scaleFactor, const std::vector<double>& times,
                                   const std::function<void(int index, const QImage& image)>& sink) = 0;
};

// The movie's timing, from the dates of its frames (seconds).
struct ZVMovieTiming {
    struct FrameTime {
        std::int64_t value = 0;
        std::int32_t timeScale = 33;
        double seconds() const { return double(value) / timeScale; }
    };
    static double frameInterval(const std::vector<double>& dates, std::size_t n, double frameRate);
    static FrameTime frameTime(const std::vector<double>& dates, std::size_t n, double frameRate);
    static double endTime(const std::vector<double>& dates, double frameRate);
};

// Operations run one at a time, in the order queued, on a thread of the queue's own.
class ZVSerialQueue {
public:
    ZVSerialQueue() = default;
    ~ZVSerialQueue();
    void addOperation(std::function<void()> operation);
    void waitUntilAllOperationsAreFinished();
    bool isOnQueue() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void run();
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> operations_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

class ZVVideoCapture {
public:
    using ProgressBlock = std::function<void(double fraction)>;
    using CompletionBlock = std::function<void(const ns::Dictionary& info, const ns::Error& error)>;
    using ImageCompletionBlock = std::function<void(const std::vector<cg::Image>& images, const ns::Error& error)>;
    static inline const QString kErrorDomain = QStringLiteral("KelvaneCaptureErrorDomain");
    static inline const QString kFilePathKey = QStringLiteral("VXFilePath");
    static inline const QString kFileSizeKey = QStringLiteral("VXFileSize");
    static inline const QString kFileCreateDateKey = QStringLiteral("VXFileCreateDate");
    // The template of the private frame folders, in the system's temporary folder.
    static inline const QString kFolderPrefix = QStringLiteral("kelvane-capture-");

    static ZVVideoCapture& sharedController();
    ZVVideoCapture();
    ~ZVVideoCapture();
    ZVVideoCapture(const ZVVideoCapture&) = delete;
    ZVVideoCapture& operator=(const ZVVideoCapture&) = delete;

    // ---- Captures ----
    void startImagesCaptureOfDuration(std::int64_t seconds, ProgressBlock progress, ImageCompletionBlock completion);
    void startVideoCaptureOfDuration(std::int64_t seconds, ProgressBlock progress, CompletionBlock completion);
    void startVideoCapture();
    void stopVideoCaptureWithProgress(ProgressBlock progress, CompletionBlock completion);
    void stopVideoCapture();
    void stopImageCapture();
    void cancel();
    // Removes frame folders that earlier runs left behind (after a crash): folders named with
    // kFolderPrefix in the temporary folder that hold nothing but numbered frame files.
    void removeAllTemporaryFiles();
    // Waits until every queued operation has run (tests; the read-back waits itself).
    void waitUntilIdle();
    // A frame as the movie writer takes it: the image's pixels at their own size, drawn
    // unrotated into an opaque 32-bit buffer (alpha ignored, so what is transparent shows
    // black). Null when the image is.
    static QImage pixelBufferFromCGImage(const QImage& image);
    // One frame of the running capture, the canvas as it shows now, written as a PNG file for a
    // movie and for pictures alike (the untimed capture's timer sends the one its kind takes).
    void screenshot();
    void screenshotJpgWithCompressionFactor();

    // ---- Settings ----
    const QString& savedFilePath() const { return savedFilePath_; }
    void setSavedFilePath(const QString& path) {
        savedFilePath_ = path;
        path_ = path;
    }
    const QString& path() const { return path_; }
    double frameRate() const { return frameRate_; }
    void setFrameRate(double rate) { frameRate_ = rate; }
    double beginTime() const { return beginTime_; }
    void setBeginTime(double t) { beginTime_ = t; }
    const std::vector<std::shared_ptr<PMPathGroup>>& pathGroups() const { return pathGroups_; }
    void setPathGroups(const std::vector<std::shared_ptr<PMPathGroup>>& layers) { pathGroups_ = layers; }
    std::shared_ptr<ZVCaptureCanvas> pathView() const { return pathView_.lock(); }
    void setPathView(const std::shared_ptr<ZVCaptureCanvas>& view) { pathView_ = view; }
    // What the export panel asks of a picture capture's quality (0 … 1); the frames are kept
    // losslessly whatever it says.
    double imageCompressionFactor() const { return imageCompressionFactor_; }
    void setImageCompressionFactor(double f) { imageCompressionFactor_ = f; }
    cg::Rect captureFrame() const { return captureFrame_; }
    void setCaptureFrame(cg::Rect r) { captureFrame_ = r; }
    // The rectangle a capture frame's pictures show: its own origin, its size rounded up to
    // whole points as a PNG of the same frame is (cg::pictureSizeOfRect), so that the GIF and
    // the PNG of one export frame have the same pixels. The canvas is asked to draw it grown
    // by the 1 point its frame pictures take off each side (pictureFrameFor).
    static cg::Rect pictureRectOf(cg::Rect frame);
    static cg::Rect pictureFrameFor(cg::Rect captureFrame);
    std::uint64_t currentIndex() const;
    const std::vector<double>& dates() const { return dates_; }
    // The folder of the running capture's frames (empty when none).
    QString frameFolder() const;

    // ---- Seams ----
    // Runs a block on the main thread and waits for it (progress and completion of a movie).
    void setMainQueue(std::function<void(std::function<void()>)> mainQueue);
    // Opens a folder in the file browser.
    void setFolderOpener(std::function<void(const QUrl&)> opener) { folderOpener_ = std::move(opener); }
    // The dates of frames of the untimed capture (seconds).
    void setClock(std::function<double()> now) { now_ = std::move(now); }

private:
    enum class Mode { None, Images, Movie };
    bool startFrameCapture(Mode mode, std::optional<double> duration);
    void takeFrame();
    static void writeFrame(const QString& folder, std::size_t index, const QImage& image);
    void markFinishAndReturnImages();
    void markFinishAndWriteMovie();
    void stopTimers();
    void onMain(std::function<void()> block);
    QString frameFilePath(std::size_t index) const;

    QString path_;
    ProgressBlock progressBlock_;
    CompletionBlock completionBlock_;
    ImageCompletionBlock imageCompletionBlock_;
    ZVSerialQueue operationQueue_;
    std::shared_ptr<ns::Timer> stopTimer_;
    std::shared_ptr<ns::Timer> startTimer_;
    std::vector<double> dates_;
    std::shared_ptr<av::MovieWriter> videoWriter_;
    ns::Error writerError_;
    mutable std::mutex indexMutex_;
    std::uint64_t currentIndex_ = 0;
    std::shared_ptr<QTemporaryDir> folder_;
    Mode mode_ = Mode::None;
    std::uint64_t generation_ = 0;

    QString savedFilePath_;
    double frameRate_ = 10;
    double beginTime_ = 0;
    std::vector<std::shared_ptr<PMPathGroup>> pathGroups_;
    std::weak_ptr<ZVCaptureCanvas> pathView_;
    double imageCompressionFactor_ = 0;
    cg::Rect captureFrame_;

    std::function<void(std::function<void()>)> mainQueue_;
    std::function<void(const QUrl&)> folderOpener_;
    std::function<double()> now_;
};
