/*
 * Captures a canvas frame by frame into numbered PNG files and then returns them as pictures or
 * encodes them into a movie. Frames come from a repeating timer or, for a timed capture, from one
 * rendering pass; stopping drains or extends a serial queue that does the file and encoding work.
 * Capture state belongs to the main thread, and queue operations reach it through onMain. A
 * generation number, raised by cancel, lets operations of an earlier capture notice that they are
 * out of date.
 */
#include "document/ZVVideoCapture.h"

#include "foundation/PMGlobalHelper.h"
#include "platform/av/MovieWriter.h"
#include "platform/ns/RunLoop.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

// ================= Timing =================

double ZVMovieTiming::frameInterval(const std::vector<double>& dates, std::size_t n, double frameRate) {
    // Used when the dates give no usable interval: 1 / rate, or 0.1 s when the rate itself is not
    // usable.
    const double fallback = frameRate > 0 && std::isfinite(frameRate) ? 1.0 / frameRate : 0.1;
    double d = 0;
    if (n == 0)
        d = dates.size() > 1 ? dates[1] - dates[0] : fallback;
    else if (n < dates.size())
        d = dates[n] - dates[n - 1];
    // Two frames with one date (or dates out of order) would divide by zero.
    return d > 0 && std::isfinite(d) ? d : fallback;
}

ZVMovieTiming::FrameTime ZVMovieTiming::frameTime(const std::vector<double>& dates, std::size_t n, double frameRate) {
    FrameTime out;
    if (n >= dates.size())
        return out;
    const double d = frameInterval(dates, n, frameRate);
    const double scale = std::floor(1.0 / d);
    // The upper bound keeps the scale inside 32 bits, and the lower one keeps slow captures from
    // coarse rounding. At 0.1 s a frame the scale is 33 rather than 10, so a frame 0.2 s in gets
    // the value 7, from 6.6 rounded.
    out.timeScale = std::int32_t(std::clamp(scale, 33.0, 1.0e9));
    const double t = dates[n] - dates.front();
    out.value = std::isfinite(t) ? std::llround(t * out.timeScale) : 0;
    return out;
}

double ZVMovieTiming::endTime(const std::vector<double>& dates, double frameRate) {
    if (dates.empty())
        return 0;
    // Whole seconds only: dates spanning 2.9 s end at 2, and the encoding loop then leaves out
    // later frames that start at 2 s or after.
    const double whole = std::floor(dates.back() - dates.front());
    // A capture shorter than a second would otherwise end before its first frame shows.
    return std::max(std::isfinite(whole) ? whole : 0.0, frameInterval(dates, 0, frameRate));
}

// ================= Capture frame =================

cg::Rect ZVVideoCapture::pictureRectOf(cg::Rect frame) {
    if (!cg::rectIsFinite(frame))
        return {};
    const cg::Size pixels = cg::pictureSizeOfRect(frame, 1);
    return {frame.origin, pixels};
}

cg::Rect ZVVideoCapture::pictureFrameFor(cg::Rect captureFrame) {
    // Negative insets grow the rectangle by one point on each side.
    return cg::rectInset(pictureRectOf(captureFrame), -1, -1);
}

// ================= Serial queue =================

ZVSerialQueue::~ZVSerialQueue() {
    {
        // Set under the mutex so that the worker cannot miss it between testing its condition and
        // going to sleep. Operations already queued still run before the join returns.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void ZVSerialQueue::addOperation(std::function<void()> operation) {
    {
        std::lock_guard lock(mutex_);
        operations_.push_back(std::move(operation));
        // The thread starts with the first operation, so an unused queue costs none.
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
    }
    changed_.notify_all();
}

void ZVSerialQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !operations_.empty(); });
        if (operations_.empty())
            return;  // stopping, and everything queued has run
        std::function<void()> operation = std::move(operations_.front());
        operations_.pop_front();
        // The running operation has already left the list, so an empty list alone does not mean
        // idle; the waiting side tests both.
        busy_ = true;
        // The operation runs unlocked, so others can queue more work meanwhile, and it may do so
        // itself.
        lock.unlock();
        operation();
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

void ZVSerialQueue::waitUntilAllOperationsAreFinished() {
    // An operation that waited for its own queue would wait for itself forever.
    if (isOnQueue())
        return;
    QCoreApplication* app = QCoreApplication::instance();
    const bool onMain = app && QThread::currentThread() == app->thread();
    std::unique_lock lock(mutex_);
    auto idle = [this] { return operations_.empty() && !busy_; };
    if (!onMain) {
        changed_.wait(lock, idle);
        return;
    }
    // Operations on the queue may wait for the main thread: keep serving it meanwhile.
    while (!idle()) {
        // Event handlers may add operations, which needs the mutex. The short timed wait below
        // then returns to the events at least every few milliseconds.
        lock.unlock();
        QCoreApplication::processEvents();
        lock.lock();
        changed_.wait_for(lock, std::chrono::milliseconds(2), idle);
    }
}

// ================= Capture =================

ZVVideoCapture& ZVVideoCapture::sharedController() {
    static ZVVideoCapture shared;
    return shared;
}

ZVVideoCapture::ZVVideoCapture() {
    QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (movies.isEmpty())
        movies = QDir::homePath();
    path_ = QDir(movies).filePath(QStringLiteral("movie.mov"));
    setMainQueue({});
    folderOpener_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    now_ = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
    // Queued first, so the clean-up of old folders runs before the operations of any capture.
    operationQueue_.addOperation([this] { removeAllTemporaryFiles(); });
}

ZVVideoCapture::~ZVVideoCapture() {
    // Timers go first, so no new frame is queued while the queue drains.
    stopTimers();
    operationQueue_.waitUntilAllOperationsAreFinished();
}

void ZVVideoCapture::setMainQueue(std::function<void(std::function<void()>)> mainQueue) {
    // A replacement must run the block before it returns, as the blocking call here does: callers
    // pass blocks that refer to their own local variables. On the main thread the block runs
    // directly, because a blocking call to the same thread would deadlock.
    mainQueue_ = mainQueue ? std::move(mainQueue) : [](std::function<void()> block) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread())
            block();
        else
            QMetaObject::invokeMethod(app, block, Qt::BlockingQueuedConnection);
    };
}

void ZVVideoCapture::onMain(std::function<void()> block) { mainQueue_(std::move(block)); }

std::uint64_t ZVVideoCapture::currentIndex() const {
    // The queue's thread raises this number while frames are being written.
    std::lock_guard lock(indexMutex_);
    return currentIndex_;
}

QString ZVVideoCapture::frameFolder() const { return folder_ ? folder_->path() : QString(); }

QString ZVVideoCapture::frameFilePath(std::size_t index) const {
    return folder_ ? QDir(folder_->path()).filePath(QStringLiteral("%1.png").arg(index)) : QString();
}

void ZVVideoCapture::waitUntilIdle() { operationQueue_.waitUntilAllOperationsAreFinished(); }

void ZVVideoCapture::stopTimers() {
    if (startTimer_)
        startTimer_->invalidate();
    if (stopTimer_)
        stopTimer_->invalidate();
    startTimer_.reset();
    stopTimer_.reset();
}

void ZVVideoCapture::cancel() {
    // Also the reset before each new capture, so the start methods set their blocks after calling
    // it; set earlier, the progress and movie completion blocks would be wiped.
    stopTimers();
    {
        std::lock_guard lock(indexMutex_);
        currentIndex_ = 0;
        // Raised under the same lock that takeFrame's operation uses for its check, so an old
        // frame can never take a number from the new capture.
        ++generation_;
    }
    progressBlock_ = nullptr;
    completionBlock_ = nullptr;
    dates_.clear();
    mode_ = Mode::None;
    videoWriter_.reset();
    // The folder goes once the operations queued for it have run (they hold it too).
    folder_.reset();
}

void ZVVideoCapture::removeAllTemporaryFiles() {
    const QDir temp(QDir::tempPath());
    static const QRegularExpression frameName(QStringLiteral("^\\d+\\.png$"));
    // Ten minutes without a change count as left behind.
    const QDateTime old = QDateTime::currentDateTimeUtc().addSecs(-600);
    for (const QFileInfo& info : temp.entryInfoList({kFolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Only our own folders, left for a while (a running capture of another window or
        // process writes into its folder all the time), holding nothing but frame files.
        if (info.isSymLink() || info.ownerId() != ::getuid() || info.lastModified().toUTC() > old)
            continue;
        QDir folder(info.absoluteFilePath());
        const QFileInfoList entries = folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        // One foreign file, subfolder or link keeps the whole folder. An empty folder passes the
        // test and is removed.
        const bool onlyFrames = std::all_of(entries.begin(), entries.end(), [](const QFileInfo& e) {
            return e.isFile() && !e.isSymLink() && frameName.match(e.fileName()).hasMatch();
        });
        if (onlyFrames)
            folder.removeRecursively();
    }
}

void ZVVideoCapture::writeFrame(const QString& folder, std::size_t index, const QImage& image) {
    if (folder.isEmpty() || image.isNull())
        return;
    // Every frame is kept losslessly, a picture's as well as a movie's: a picture's frames go
    // on to the GIF, whose colour table and dithering work from the exact pixels (JPEG at any
    // quality blurs 1-point lines and small text into colours the design does not have and
    // leaves ringing on flat fills).
    QImageWriter writer(QDir(folder).filePath(QStringLiteral("%1.png").arg(index)), QByteArrayLiteral("png"));
    writer.write(image);
}

// The caller has cancelled the previous capture and set this one's blocks.
bool ZVVideoCapture::startFrameCapture(Mode mode, std::optional<double> duration) {
    // Set before the folder is made, so a movie whose folder failed still counts as a movie when
    // it is stopped.
    mode_ = mode;
    writerError_ = ns::Error{};
    // Carries the prefix that removeAllTemporaryFiles looks for, so a folder left by a crash is
    // found later.
    folder_ = std::make_shared<QTemporaryDir>(QDir(QDir::tempPath()).filePath(kFolderPrefix + QStringLiteral("XXXXXX")));
    ns::RunLoop& loop = PMGlobalHelper::sharedInstance().runLoop();
    if (!folder_->isValid()) {
        // Kept rather than reported here; the stop methods hand it to the completion block.
        writerError_ = ns::Error{kErrorDomain, 1,
                                 QStringLiteral("The capture could not make its temporary folder: %1").arg(folder_->errorString())};
        folder_.reset();
        return false;
    }
    if (mode == Mode::Movie) {
        const cg::Rect whole = pictureRectOf(captureFrame_);
        const int w = int(whole.size.width), h = int(whole.size.height);
        std::shared_ptr<QTemporaryDir> folder = folder_;
        const QString path = path_;
        const std::uint64_t generation = generation_;
        // Made on the queue ahead of the encoding operation, which can therefore count on this
        // step being over. Size, path and generation are copied, as the members may change before
        // it runs.
        operationQueue_.addOperation([this, w, h, path, generation, folder] {
            auto writer = std::make_shared<av::MovieWriter>(path, w, h);
            onMain([&] {
                // A cancel in the meantime makes this writer stale, and it must not replace the
                // one of a newer capture.
                if (generation != generation_)
                    return;
                videoWriter_ = writer;
                if (!writer->isValid())
                    writerError_ = ns::Error{kErrorDomain, 2, writer->error()};
            });
        });
    }
    // A rate that is not positive and finite becomes 10 frames a second.
    const double rate = frameRate_ > 0 && std::isfinite(frameRate_) ? frameRate_ : 10;
    if (!duration) {
        // Without a duration the timer repeats until a stop or cancel, taking one frame at each
        // tick.
        startTimer_ = loop.scheduleTimer(
            1.0 / rate, true,
            [this](ns::Timer&) {
                if (mode_ == Mode::Movie)
                    screenshot();
                else
                    screenshotJpgWithCompressionFactor();
            },
            ns::CommonRunLoopModes);
        return true;
    }
    // A timed capture draws its frames at their animation times now, all of them written
    // before the stop reads them back.
    const std::size_t count = std::size_t(std::max(0.0, std::floor(*duration * rate + 1e-9)));
    // Three seconds at 10 frames a second give 30 times, 0 to 2.9. The small addition in the count
    // saves a frame when the product lands just under a whole number, such as 29.9999999999.
    std::vector<double> times;
    for (std::size_t i = 0; i < count; ++i)
        times.push_back(double(i) / rate);
    // Moves the animation times onto the clock that live frames use. The movie timing works from
    // differences, so the start itself does not matter.
    const double start = now_();
    for (double t : times)
        dates_.push_back(start + t);
    if (std::shared_ptr<ZVCaptureCanvas> view = pathView()) {
        std::vector<char> written(count, 0);
        view->renderSceneFrames(pictureFrameFor(captureFrame_), 1.0, times, [&](int index, const QImage& image) {
            // An index outside the list would write beyond the marks, and a null picture must stay
            // unmarked.
            if (index < 0 || std::size_t(index) >= count || image.isNull())
                return;
            writeFrame(folder_->path(), std::size_t(index), image);
            written[std::size_t(index)] = 1;
        });
        // If frames 0, 1 and 3 were written and 2 was not, the count is 2, which matches the
        // readers: they stop at the first missing file.
        std::lock_guard lock(indexMutex_);
        // Frames are numbered in order; a frame that could not be drawn ends the numbering.
        currentIndex_ = std::size_t(std::find(written.begin(), written.end(), 0) - written.begin());
    }
    return true;
}

void ZVVideoCapture::screenshot() { takeFrame(); }

void ZVVideoCapture::screenshotJpgWithCompressionFactor() { takeFrame(); }

void ZVVideoCapture::takeFrame() {
    std::shared_ptr<ZVCaptureCanvas> view = pathView();
    const QImage image = view ? view->getCurrentFrameImageOfSelfWithFrame(pictureFrameFor(captureFrame_), 1.0, std::nullopt) : QImage();
    dates_.push_back(now_());
    if (image.isNull())
        return;
    // The operation shares ownership of the folder, so the directory outlives a cancel until this
    // write has finished.
    std::shared_ptr<QTemporaryDir> folder = folder_;
    const std::uint64_t generation = generation_;
    operationQueue_.addOperation([this, image, folder, generation] {
        std::size_t index = 0;
        {
            std::lock_guard lock(indexMutex_);
            if (generation != generation_)
                return;
            // Numbers are given on the queue, one operation after the other, so the files follow
            // the order in which frames were taken.
            index = currentIndex_++;
        }
        writeFrame(folder ? folder->path() : QString(), index, image);
    });
}

void ZVVideoCapture::startImagesCaptureOfDuration(std::int64_t seconds, ProgressBlock progress,
                                                  ImageCompletionBlock completion) {
    cancel();
    progressBlock_ = std::move(progress);
    imageCompletionBlock_ = std::move(completion);
    // A negative duration counts as zero and gives no frames. The result can be ignored, because
    // the stop below reports the stored error.
    startFrameCapture(Mode::Images, double(std::max<std::int64_t>(0, seconds)));
    // The frames are already on disk by now; the stop is left to a one-shot timer on the run loop
    // instead of being called from here.
    stopTimer_ = PMGlobalHelper::sharedInstance().runLoop().scheduleTimer(
        0, false, [this](ns::Timer&) { stopImageCapture(); }, ns::CommonRunLoopModes);
}

void ZVVideoCapture::startVideoCaptureOfDuration(std::int64_t seconds, ProgressBlock progress, CompletionBlock completion) {
    cancel();
    progressBlock_ = std::move(progress);
    completionBlock_ = std::move(completion);
    // As for pictures, a failed start is reported through the stop, which still reaches the
    // completion block.
    startFrameCapture(Mode::Movie, double(std::max<std::int64_t>(0, seconds)));
    stopTimer_ = PMGlobalHelper::sharedInstance().runLoop().scheduleTimer(
        0, false, [this](ns::Timer&) { stopVideoCapture(); }, ns::CommonRunLoopModes);
}

void ZVVideoCapture::startVideoCapture() {
    cancel();
    // Runs until stopVideoCaptureWithProgress, which brings the blocks this start does not take.
    startFrameCapture(Mode::Movie, std::nullopt);
}

void ZVVideoCapture::stopVideoCaptureWithProgress(ProgressBlock progress, CompletionBlock completion) {
    progressBlock_ = std::move(progress);
    completionBlock_ = std::move(completion);
    stopVideoCapture();
}

void ZVVideoCapture::stopImageCapture() {
    stopTimers();
    markFinishAndReturnImages();
}

void ZVVideoCapture::markFinishAndReturnImages() {
    // Every frame queued before the stop is written before any is read.
    operationQueue_.waitUntilAllOperationsAreFinished();
    std::vector<cg::Image> images;
    if (folder_) {
        // Reads 0.png, 1.png and so on until one cannot be loaded. Each file is deleted once its
        // picture is in the list.
        for (std::size_t n = 0;; ++n) {
            const QString file = frameFilePath(n);
            std::optional<cg::Image> image = cg::Image::imageWithContentsOfFile(file);
            if (!image)
                break;
            images.push_back(*image);
            QFile::remove(file);
        }
    }
    // Error and block are copied before cancel resets the capture. Cancelling first also means
    // that a completion block may start a new capture without having it torn down here.
    ns::Error error = writerError_;
    if (!error.isSet() && !folder_)
        error = ns::Error{kErrorDomain, 1, QStringLiteral("The capture could not make its temporary folder.")};
    ImageCompletionBlock completion = imageCompletionBlock_;
    cancel();
    if (completion)
        completion(images, error);
}

void ZVVideoCapture::stopVideoCapture() {
    stopTimers();
    // A movie that failed to get its folder does not end here: its mode is still set, and its
    // error travels through the write step.
    if (mode_ != Mode::Movie && !folder_) {
        // Nothing was captured: the caller still hears of it.
        if (CompletionBlock completion = completionBlock_)
            completion({{kFilePathKey, ns::Value(path_)}},
                       writerError_.isSet() ? writerError_ : ns::Error{kErrorDomain, 3, QStringLiteral("No capture is running.")});
        cancel();
        return;
    }
    markFinishAndWriteMovie();
}

QImage ZVVideoCapture::pixelBufferFromCGImage(const QImage& image) {
    if (image.isNull())
        return {};
    // This format has no alpha, so transparent parts of the frame come out black.
    QImage buffer(image.size(), QImage::Format_RGB32);
    if (buffer.isNull())
        return {};
    buffer.fill(Qt::black);
    QPainter painter(&buffer);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Pixel for pixel, whatever device pixel ratio the image carries.
    painter.drawImage(QRect(QPoint(0, 0), image.size()), image);
    return buffer;
}

void ZVVideoCapture::markFinishAndWriteMovie() {
    // Everything the encoding reads is taken now: a capture started meanwhile has its own.
    struct Job {
        std::shared_ptr<QTemporaryDir> folder;
        std::vector<double> dates;
        double rate;
        QString path;
        std::uint64_t generation;
    };
    // Sharing the folder keeps the frame files on disk until the encoding is over, even if cancel
    // lets go of the member first.
    auto job = std::make_shared<Job>(Job{folder_, dates_, frameRate_, path_, generation_});
    operationQueue_.addOperation([this, job] {
        std::shared_ptr<av::MovieWriter> writer;
        ns::Error error;
        std::uint64_t count = 0;
        ProgressBlock progress;
        // Fetched when the operation runs, not when it is queued: the writer may be made only by
        // an earlier operation on the same queue.
        onMain([&] {
            writer = videoWriter_;
            error = writerError_;
            count = currentIndex();
            progress = progressBlock_;
        });
        const double end = ZVMovieTiming::endTime(job->dates, job->rate);
        int appended = 0;
        // Without a folder the loop does not run at all, and the error stored at the start is
        // passed on below.
        for (std::size_t n = 0; job->folder; ++n) {
            const QString file = QDir(job->folder->path()).filePath(QStringLiteral("%1.png").arg(n));
            const QImage image(file);
            if (image.isNull())
                break;
            const QImage buffer = pixelBufferFromCGImage(image);
            if (!buffer.isNull() && writer && writer->isValid() && n < job->dates.size()) {
                const ZVMovieTiming::FrameTime time = ZVMovieTiming::frameTime(job->dates, n, job->rate);
                // The first frame always goes in, so a very short capture still has a picture.
                // Later ones must start before the end time.
                if (n == 0 || time.seconds() < end) {
                    // With 30 frames the fractions run from 0 towards 29 / 30, and an unknown
                    // count reports 0.
                    if (progress)
                        onMain([&] { progress(count ? double(n) / double(count) : 0.0); });
                    if (writer->appendFrame(buffer, time.value, time.timeScale))
                        ++appended;
                }
            }
            // Deleted whether or not it was appended, so the disk space shrinks as the encoding
            // moves on.
            QFile::remove(file);
        }
        // The path is included in failures too; size and date are added only for a finished file.
        ns::Dictionary info{{kFilePathKey, ns::Value(job->path)}};
        if (!writer) {
            // An error from the start of the capture, such as a missing folder, is more exact and
            // is kept.
            if (!error.isSet())
                error = ns::Error{kErrorDomain, 2, QStringLiteral("The movie writer could not be made.")};
        } else if (!writer->isValid()) {
            if (!error.isSet())
                error = ns::Error{kErrorDomain, 2, writer->error()};
            writer->abandon();
        } else if (appended == 0) {
            // Without a single appended frame there is nothing to finish, so the writer is given
            // up and the capture fails.
            writer->abandon();
            error = ns::Error{kErrorDomain, 4, QStringLiteral("The movie has no frames.")};
        } else if (!writer->finish(end)) {
            error = ns::Error{kErrorDomain, 2, writer->error()};
        } else {
            const QFileInfo written(job->path);
            if (written.exists()) {
                info[kFileSizeKey] = ns::Value(std::int64_t(written.size()));
                QDateTime created = written.birthTime();
                // Some file systems record no creation time; the last change stands in for it.
                if (!created.isValid())
                    created = written.lastModified();
                info[kFileCreateDateKey] =
                    ns::Value(ns::Date{double(created.toMSecsSinceEpoch()) / 1000.0 - 978307200.0});
            }
        }
        onMain([&] {
            if (job->generation != generation_)
                return;  // a newer capture replaced this one: its blocks are not ours
            CompletionBlock completion = completionBlock_;
            if (completion)
                completion(info, error);
            // The folder is shown only after a success, and after the completion block has run.
            if (!error.isSet() && folderOpener_)
                folderOpener_(QUrl::fromLocalFile(QFileInfo(job->path).absolutePath()));
            cancel();
        });
    });
}
