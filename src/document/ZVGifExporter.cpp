/*
 * Turns a list of pictures into an animated GIF by way of a temporary file. exportToGifWithImages
 * stores the job and calls exportInBackground, which makes the first frame itself and takes the
 * later ones from GifFramePipeline, whose pool tasks call back into imageFrameFromImage. The
 * encoder receives the frames in order on the calling thread, while the workers only fill slots
 * guarded by one mutex. The workers read the picture list and the frame delay without a lock, so
 * neither may change while an export runs.
 */
#include "document/ZVGifExporter.h"

#include "platform/cg/GifEncoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

ZVGifExporter& ZVGifExporter::sharedController() {
    static ZVGifExporter shared;
    return shared;
}

ZVGifExporter::ZVGifExporter() {
    setClock({}, {});
}

ZVGifExporter::~ZVGifExporter() = default;

void ZVGifExporter::setClock(std::function<double()> now, std::function<void(double)> sleep) {
    // An empty function brings back the default, which is how the constructor installs both. The
    // steady clock does not follow changes of the system time, so the waiting time stays right.
    now_ = now ? std::move(now) : [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
    sleep_ = sleep ? std::move(sleep) : [](double seconds) {
        if (seconds > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    };
}

void ZVGifExporter::exportToGifWithImages(const std::vector<cg::Image>& images, const QString& output, double fps,
                                          ProgressBlock progressBlock, CompletionBlock completionBlock) {
    imageFiles_ = images;
    outputFile_ = output;
    // 25 frames a second give 0.04 s; a zero, negative, infinite or NaN rate falls back to 0.1 s.
    imageDelay_ = fps > 0 && std::isfinite(fps) ? 1.0 / fps : 0.1;
    progressBlock_ = std::move(progressBlock);
    completionBlock_ = std::move(completionBlock);
    // Clears the flag of an earlier cancel, so a cancel asked for before this point does not stop
    // the new export.
    cancelRequested_ = false;
    exportInBackground();
}

void ZVGifExporter::cancelExport() {
    cancelRequested_ = true;
    backgroundThread_ = nullptr;
}

bool ZVGifExporter::cancelled() const {
    return cancelRequested_ || QThread::currentThread()->isInterruptionRequested();
}

cg::GifImageFrame ZVGifExporter::imageFrameFromImage(const cg::Image& image) const {
    cg::GifPixelSource source(image.cgImage());
    // The table is built before the source is moved into the frame below; after the move there
    // would be no pixels to build it from.
    cg::GifColorTable table = cg::GifColorTable::fromPixelSource(source, false);
    return cg::GifImageFrame(std::move(source), std::move(table), imageDelay_);
}

cg::GifImageFrame ZVGifExporter::imageFrameFromImage(const cg::Image& image, int width, int height) const {
    const int w0 = image.pixelsWide(), h0 = image.pixelsHigh();
    if (w0 == width && h0 == height)
        return imageFrameFromImage(image);
    double w = w0, h = h0;
    cg::Image fitted = image;
    if (width < w0 || height < h0) {
        // The larger ratio wins, so both sides fit and the proportions stay. A 400 x 200 picture
        // on a 200 x 200 screen has ratios 2 and 1, so r is 2 and the result is 200 x 100. The min
        // calls keep rounding from going past the screen.
        const double r = std::max(w / width, h / height);
        w = std::min(double(width), w / r);
        h = std::min(double(height), h / r);
        fitted = image.imageByResizingToSize({w, h});
    }
    cg::GifImageFrame frame = imageFrameFromImage(fitted);
    // The pixels the resize gave decide the centring, so the frame always fits the screen.
    const int pw = std::min(width, fitted.pixelsWide()), ph = std::min(height, fitted.pixelsHigh());
    // In the same example the offsets are 0 across and 100 - 50 = 50 down.
    frame.setXOffset(std::uint16_t(std::max(0L, std::lround(width / 2.0 - pw / 2.0))));
    frame.setYOffset(std::uint16_t(std::max(0L, std::lround(height / 2.0 - ph / 2.0))));
    return frame;
}

namespace {

// Frames fitted and quantised on the pool, at most `window` ahead of the writer.
class GifFramePipeline {
public:
    GifFramePipeline(const ZVGifExporter& exporter, const std::vector<cg::Image>& images, int width, int height)
        : exporter_(exporter), images_(images), width_(width), height_(height), slots_(images.size()) {
        // Bounds how many finished frames wait in memory: with 8 pool threads, 16 frames.
        window_ = std::max(2, 2 * QThreadPool::globalInstance()->maxThreadCount());
    }
    ~GifFramePipeline() {
        // Queued tasks use this object and the caller's pictures, so it must outlive them, also
        // when the export stops early on a cancel or an error.
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return running_ == 0; });
    }

    // Frame i (i ≥ 1), fitted and quantised; schedules the frames after it.
    cg::GifImageFrame& frame(std::size_t i) {
        // With a window of 16, asking for frame 1 schedules 1 to 16 and asking for frame 2 adds
        // 17. Only the writer touches next_, so it needs no lock, but frames must be asked for in
        // rising order.
        while (next_ < images_.size() && next_ < i + std::size_t(window_))
            schedule(next_++);
        std::unique_lock lock(mutex_);
        // The reference stays valid after the lock goes: the vector is never resized, and slot i
        // is written once and emptied only by release(i).
        done_.wait(lock, [&] { return slots_[i].has_value(); });
        return *slots_[i];
    }
    void release(std::size_t i) {
        std::lock_guard lock(mutex_);
        slots_[i].reset();
    }

private:
    void schedule(std::size_t i) {
        {
            std::lock_guard lock(mutex_);
            // Counted before the task starts, so the destructor cannot see zero while a task is
            // still queued.
            ++running_;
        }
        QThreadPool::globalInstance()->start([this, i] {
            cg::GifImageFrame f = exporter_.imageFrameFromImage(images_[i], width_, height_);
            f.quantise();
            std::lock_guard lock(mutex_);
            slots_[i].emplace(std::move(f));
            --running_;
            // Notified with the mutex still held; otherwise the destructor could finish and
            // destroy the condition variable before this call.
            done_.notify_all();
        });
    }

    const ZVGifExporter& exporter_;
    const std::vector<cg::Image>& images_;
    int width_, height_;
    std::vector<std::optional<cg::GifImageFrame>> slots_;
    // Picture 0 never goes through the pipeline, because its size and colour table are needed to
    // set up the encoder.
    std::size_t next_ = 1;
    int window_ = 2;
    int running_ = 0;
    std::mutex mutex_;
    std::condition_variable done_;
};

// The finished file takes the permissions a new file would have (or the replaced file's),
// not the temporary file's owner-only ones.
void gifSetFinalPermissions(const QString& temporary, const QString& output) {
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ReadOther | QFileDevice::ReadUser | QFileDevice::WriteUser;
    // Has to be read before the rename, which replaces the old file and its permissions.
    if (QFileInfo::exists(output))
        permissions = QFile::permissions(output);
    QFile::setPermissions(temporary, permissions);
}

} // namespace

void ZVGifExporter::exportInBackground() {
    if (imageFiles_.empty())
        return;
    backgroundThread_ = QThread::currentThread();
    const double earliestEnd = now_() + 1.0;
    auto fail = [this](const QString& description) {
        backgroundThread_ = nullptr;
        if (completionBlock_)
            completionBlock_({}, ns::Error{kErrorDomain, 1, description});
    };

    cg::GifImageFrame first = imageFrameFromImage(imageFiles_.front());
    const int width = first.pixelSource().width(), height = first.pixelSource().height();
    if (width <= 0 || height <= 0)
        return fail(QStringLiteral("The GIF could not be made: its first picture has no pixels."));

    const QFileInfo target(outputFile_);
    // Made in the output's own folder so that the rename stays within one file system. The object
    // deletes the file on each early return below.
    QTemporaryFile temporary(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
    if (!temporary.open())
        return fail(QStringLiteral("The GIF \"%1\" could not be written: %2").arg(outputFile_, temporary.errorString()));
    temporary.close();

    QString error;
    bool stopped = false;
    {
        GifFramePipeline pipeline(*this, imageFiles_, width, height);
        cg::GifEncoder encoder(temporary.fileName(), width, height, first.colorTable());
        if (!encoder.addImageFrame(first))
            error = encoder.error();
        const std::size_t n = imageFiles_.size();
        for (std::size_t i = 1; i < n && error.isEmpty(); ++i) {
            if (cancelled()) {
                stopped = true;
                break;
            }
            if (!encoder.addImageFrame(pipeline.frame(i))) {
                error = encoder.error();
                break;
            }
            pipeline.release(i);
            // Four pictures report 0.25, 0.5 and 0.75; the end is told by the completion block,
            // not by a fraction of 1.
            if (progressBlock_)
                progressBlock_(double(i) / double(n));
        }
        if (!stopped && error.isEmpty() && !encoder.close())
            error = encoder.error();
    }
    // The second test catches a cancel that came after the last check in the loop, or with a
    // single picture, where the loop never runs. An encoder error goes before such a late cancel.
    if (stopped || (error.isEmpty() && cancelled())) {
        // A stopped export leaves whatever the path held before.
        backgroundThread_ = nullptr;
        return;
    }
    if (!error.isEmpty())
        return fail(QStringLiteral("The GIF \"%1\" could not be written: %2").arg(outputFile_, error));
    gifSetFinalPermissions(temporary.fileName(), outputFile_);
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(outputFile_).constData()) != 0)
        return fail(QStringLiteral("The GIF \"%1\" could not be written: %2")
                        .arg(outputFile_, QString::fromLocal8Bit(std::strerror(errno))));
    // The temporary name no longer exists after the rename, so there is nothing left to delete.
    temporary.setAutoRemove(false);
    if (completionBlock_)
        completionBlock_({}, ns::Error{});
    // An export that took 0.3 s waits another 0.7 s. After a longer one the value is negative,
    // which the default sleep ignores and an injected one must accept.
    if (!cancelled())
        sleep_(earliestEnd - now_());
    backgroundThread_ = nullptr;
}
