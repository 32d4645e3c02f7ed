#pragma once
// av::MovieWriter: an H.264 movie in an MPEG-4 file (whatever the path's extension), written
// through FFmpeg: libavcodec's libx264 encoder, libswscale to 4:2:0 (BT.601, limited range,
// tagged so), libavformat's mp4 muxer.
//
// - Size: the requested width and height, each made even by adding one pixel when odd
//   (4:2:0 needs even sides). Frames of another size are padded to it, centred, by repeating
//   their edge pixels; a frame larger than the movie is cut to it, centred. Transparent
//   pixels count as over black.
// - Times: each frame comes with its presentation time as a value in a time scale (value /
//   timeScale seconds), which may change from frame to frame. Times must grow; a frame whose
//   time is not after the previous one's is written one tick (1/90,000 s) after it. finish
//   ends the movie at an end time: the last frame shows until then (at least one tick).
// - Encoder settings: preset "veryfast", constant rate factor 18, no B-frames (frames leave
//   the encoder in presentation order, so each one's duration is known when it is written).
//   Chosen with bench/export: at 1280 × 720 this encodes about as fast as the renderer
//   draws, at well over 35 dB against the drawn frames.
// - The file is written beside the path under a temporary name and renamed over the path by
//   finish: a failed or abandoned movie leaves what the path held before.
// Every failure is kept in error(); later calls then do nothing and answer false.
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

namespace av {

class MovieWriter {
public:
    static constexpr int kTicksPerSecond = 90000;
    static inline const char* kPreset = "veryfast";
    static constexpr int kConstantRateFactor = 18;

    // Opens the writer; check isValid() / error().
    MovieWriter(const QString& path, int width, int height);
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    bool isValid() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }
    // The movie's size in pixels (even sides).
    QSize size() const { return size_; }
    const QString& path() const { return path_; }

    bool appendFrame(const QImage& image, std::int64_t value, std::int32_t timeScale);
    // Flushes the encoder, ends the movie at `endSeconds` and puts the file in place.
    bool finish(double endSeconds);
    // Stops without a file (the temporary one is removed).
    void abandon();

    // Whether FFmpeg's libx264 encoder and mp4 muxer are present.
    static bool isAvailable();
    // The frame as the movie holds it: converted to the movie's size as described above.
    static QImage fittedFrame(const QImage& image, QSize size);

private:
    struct Codec;
    bool fail(const QString& what, int code = 0);
    bool drain(bool flushing);
    bool writePending(std::int64_t nextPts);

    std::unique_ptr<Codec> c_;
    QString path_;
    QString temporaryPath_;
    QSize size_;
    QString error_;
    std::int64_t lastPts_ = -1;
    bool finished_ = false;
};

} // namespace av
