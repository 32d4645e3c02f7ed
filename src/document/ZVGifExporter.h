#pragma once
// ZVGifExporter: a list of pictures (the frames of an image capture) made into an animated GIF
// at a frame rate. The first picture fixes the size of the whole GIF and its global colour
// table; a later picture of another size is shrunk to fit when too large (never enlarged) and
// centred. Each frame carries its own colour table cut from all its pixels (so that thin lines
// and small text keep their colours), shows for 1 / fps seconds, and the file has no repeat
// count.
//
// The file is written to a temporary file beside the output and renamed over it only when
// complete, so a failed or cancelled export leaves an older file at the path as it was.
// Encoder and file errors reach the completion block; either block may be absent. Frames are
// fitted and quantised on the thread pool ahead of the writer and written in order.
//
// The export runs on the calling thread and lasts at least one second (from the start to the
// completion, on the injectable clock). It stops early when cancelExport is called from
// another thread or the calling thread is asked to stop (QThread::requestInterruption):
// before the last frame the completion block is then not called.
#include "platform/cg/GifEncoder.h"
#include "platform/cg/Image.h"
#include "platform/ns/Error.h"
#include "platform/ns/Value.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThread;

class ZVGifExporter {
public:
    using ProgressBlock = std::function<void(double fraction)>;
    using CompletionBlock = std::function<void(const ns::Dictionary& info, const ns::Error& error)>;
    static inline const QString kErrorDomain = QStringLiteral("KelvaneGIFExportErrorDomain");

    static ZVGifExporter& sharedController();
    ZVGifExporter();
    ~ZVGifExporter();

    void exportToGifWithImages(const std::vector<cg::Image>& images, const QString& output, double fps,
                               ProgressBlock progressBlock, CompletionBlock completionBlock);
    void exportInBackground();
    void cancelExport();

    cg::GifImageFrame imageFrameFromImage(const cg::Image& image) const;
    cg::GifImageFrame imageFrameFromImage(const cg::Image& image, int width, int height) const;

    const std::vector<cg::Image>& imageFiles() const { return imageFiles_; }
    const QString& outputFile() const { return outputFile_; }
    double imageDelay() const { return imageDelay_; }
    // Kept for callers that set it; the colour tables take every pixel whatever it says.
    std::int64_t sampleCount() const { return sampleCount_; }
    void setSampleCount(std::int64_t v) { sampleCount_ = v; }

    // The clock of the one-second minimum (seconds) and how the exporter waits on it.
    void setClock(std::function<double()> now, std::function<void(double seconds)> sleep);

private:
    bool cancelled() const;

    std::vector<cg::Image> imageFiles_;
    QString outputFile_;
    double imageDelay_ = 0.1;
    ProgressBlock progressBlock_;
    CompletionBlock completionBlock_;
    std::int64_t sampleCount_ = 0;
    std::atomic<bool> cancelRequested_{false};
    QThread* backgroundThread_ = nullptr;
    std::function<double()> now_;
    std::function<void(double)> sleep_;
};
