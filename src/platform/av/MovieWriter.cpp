/*
 * Encodes a series of images as H.264 video in an MPEG-4 file through FFmpeg. The constructor
 * prepares the encoder, the container and a temporary file beside the target; appendFrame then
 * converts, encodes and drains one picture at a time, and finish flushes the encoder, closes the
 * file and renames it over the target. One encoded packet is held back throughout, because its
 * duration is known only when the next one arrives. Until the rename the target is untouched, and
 * a writer that fails to finish or is destroyed early removes its temporary file.
 */
#include "platform/av/MovieWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace av {

// Owns the FFmpeg objects. Each pointer starts null and the free functions accept null, so the
// destructor can clean up after a constructor that stopped at any step.
struct MovieWriter::Codec {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVPacket* pending = nullptr;  // written once the next packet's time is known
    SwsContext* scaler = nullptr;
    bool headerWritten = false;
    bool ioOpen = false;

    ~Codec() {
        sws_freeContext(scaler);
        av_packet_free(&pending);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            // avformat_free_context does not close the file, so it is closed first. finish clears
            // the flag once it has closed the file itself.
            if (ioOpen)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

namespace {

QString avErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

// Asks for the encoder and the container by the same names as the constructor.
bool MovieWriter::isAvailable() {
    return avcodec_find_encoder_by_name("libx264") && av_guess_format("mp4", nullptr, nullptr);
}

// Keeps the first message only, so a follow-up failure does not hide the cause. It answers false
// so that callers can return its result directly; a code of 0 adds no FFmpeg text.
bool MovieWriter::fail(const QString& what, int code) {
    if (error_.isEmpty())
        error_ = code ? QStringLiteral("%1: %2").arg(what, avErrorText(code)) : what;
    return false;
}

MovieWriter::MovieWriter(const QString& path, int width, int height) : c_(std::make_unique<Codec>()), path_(path) {
    // The encoder's own statistics would fill the log at every movie; errors reach error().
    av_log_set_level(AV_LOG_ERROR);
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        fail(QStringLiteral("A movie cannot be %1 × %2 pixels").arg(width).arg(height));
        return;
    }
    // 4:2:0 colour stores one chroma sample for each 2 × 2 pixels, so odd sides are rounded up:
    // 101 × 50 becomes 102 × 50.
    size_ = QSize(width + (width & 1), height + (height & 1));

    {
        // The temporary file lies in the target's directory so that the final rename stays within
        // one file system. The block closes it at its end, and without auto-removal it remains on
        // disk to hold its name until avio_open opens it again.
        const QFileInfo target(path);
        QTemporaryFile reserve(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
        reserve.setAutoRemove(false);
        if (!reserve.open()) {
            fail(QStringLiteral("The movie \"%1\" could not be written: %2").arg(path, reserve.errorString()));
            return;
        }
        temporaryPath_ = reserve.fileName();
    }

    const AVCodec* encoder = avcodec_find_encoder_by_name("libx264");
    if (!encoder) {
        fail(QStringLiteral("This build of FFmpeg has no H.264 encoder (libx264)"));
        return;
    }
    int rc = avformat_alloc_output_context2(&c_->format, nullptr, "mp4", nullptr);
    if (rc < 0 || !c_->format) {
        fail(QStringLiteral("The MPEG-4 writer could not be made"), rc);
        return;
    }
    c_->stream = avformat_new_stream(c_->format, nullptr);
    c_->codec = avcodec_alloc_context3(encoder);
    if (!c_->stream || !c_->codec) {
        fail(QStringLiteral("Out of memory making the movie writer"));
        return;
    }
    AVCodecContext* ctx = c_->codec;
    ctx->width = size_.width();
    ctx->height = size_.height();
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->time_base = AVRational{1, kTicksPerSecond};
    // writePending takes the duration of a packet from the one after it, which holds only while
    // packets leave the encoder in presentation order.
    ctx->max_b_frames = 0;
    ctx->color_range = AVCOL_RANGE_MPEG;
    ctx->colorspace = AVCOL_SPC_SMPTE170M;
    ctx->color_primaries = AVCOL_PRI_SMPTE170M;
    ctx->color_trc = AVCOL_TRC_SMPTE170M;
    // MPEG-4 keeps the codec's headers once in the container instead of in the stream; the flag
    // has to be set before the encoder is opened.
    if (c_->format->oformat->flags & AVFMT_GLOBALHEADER)
        ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", kPreset, 0);
    av_dict_set(&options, "crf", QByteArray::number(kConstantRateFactor).constData(), 0);
    rc = avcodec_open2(ctx, encoder, &options);
    // avcodec_open2 leaves the options it did not use in the dictionary, so it is freed whether or
    // not the opening worked.
    av_dict_free(&options);
    if (rc < 0) {
        fail(QStringLiteral("The H.264 encoder could not be opened"), rc);
        return;
    }
    // Copied only after opening, because the encoder's header data does not exist before that.
    rc = avcodec_parameters_from_context(c_->stream->codecpar, ctx);
    c_->stream->time_base = ctx->time_base;
    if (rc < 0) {
        fail(QStringLiteral("The movie's stream could not be set up"), rc);
        return;
    }
    rc = avio_open(&c_->format->pb, QFile::encodeName(temporaryPath_).constData(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        fail(QStringLiteral("The movie \"%1\" could not be written").arg(path), rc);
        return;
    }
    c_->ioOpen = true;
    rc = avformat_write_header(c_->format, nullptr);
    if (rc < 0) {
        fail(QStringLiteral("The movie \"%1\" could not be written").arg(path), rc);
        return;
    }
    c_->headerWritten = true;
    c_->frame = av_frame_alloc();
    c_->packet = av_packet_alloc();
    c_->pending = av_packet_alloc();
    if (!c_->frame || !c_->packet || !c_->pending) {
        fail(QStringLiteral("Out of memory making the movie writer"));
        return;
    }
    // av_frame_get_buffer works out the planes from format, width and height, so these come first.
    c_->frame->format = ctx->pix_fmt;
    c_->frame->width = ctx->width;
    c_->frame->height = ctx->height;
    rc = av_frame_get_buffer(c_->frame, 0);
    if (rc < 0) {
        fail(QStringLiteral("Out of memory making the movie writer"), rc);
        return;
    }
    // Format_RGB32 pixels lie in memory as B, G, R, A on a little-endian machine, hence BGRA as
    // the source format.
    c_->scaler = sws_getContext(ctx->width, ctx->height, AV_PIX_FMT_BGRA, ctx->width, ctx->height, AV_PIX_FMT_YUV420P,
                                SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!c_->scaler)
        fail(QStringLiteral("The movie's colour conversion could not be set up"));
}

MovieWriter::~MovieWriter() {
    if (!finished_)
        abandon();
}

// The codec goes first, which closes the file before it is removed. Setting finished_ makes
// further calls to appendFrame, finish and abandon do nothing.
void MovieWriter::abandon() {
    if (finished_)
        return;
    finished_ = true;
    c_.reset();
    if (!temporaryPath_.isEmpty())
        QFile::remove(temporaryPath_);
}

QImage MovieWriter::fittedFrame(const QImage& image, QSize size) {
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::black);
    if (image.isNull() || size.isEmpty())
        return out;
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Centred: a smaller picture gets a border of its own edge pixels, a larger one is cut.
    const int dx = (size.width() - source.width()) / 2;
    // For a width of 101 in 102, dx is 0 and the last column repeats pixel 100. For 110 in 100, dx
    // is -5, so columns 5 to 104 are shown.
    const int dy = (size.height() - source.height()) / 2;
    const int w = source.width(), h = source.height();
    for (int y = 0; y < size.height(); ++y) {
        const int sy = std::clamp(y - dy, 0, h - 1);
        const QRgb* src = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
        QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const QRgb p = src[std::clamp(x - dx, 0, w - 1)];
            // Premultiplied colour over black is the colour itself.
            dst[x] = qRgb(qRed(p), qGreen(p), qBlue(p));
        }
    }
    return out;
}

// With nothing held back, as before the first packet, there is nothing to write. Otherwise a
// packet at 40 followed by 60 lasts 20 ticks, and never less than 1.
bool MovieWriter::writePending(std::int64_t nextPts) {
    if (c_->pending->size == 0 && !c_->pending->data)
        return true;
    c_->pending->duration = std::max<std::int64_t>(1, nextPts - c_->pending->pts);
    c_->pending->stream_index = c_->stream->index;
    // Writing the header may have changed the stream's time base, so times are converted here. The
    // duration is set before this call because it is converted along with them.
    av_packet_rescale_ts(c_->pending, c_->codec->time_base, c_->stream->time_base);
    const int rc = av_interleaved_write_frame(c_->format, c_->pending);
    // Leaves the packet blank, which marks it as empty for the next call and ready to receive
    // another.
    av_packet_unref(c_->pending);
    if (rc < 0)
        return fail(QStringLiteral("The movie \"%1\" could not be written").arg(path_), rc);
    return true;
}

bool MovieWriter::drain(bool flushing) {
    for (;;) {
        const int rc = avcodec_receive_packet(c_->codec, c_->packet);
        // EAGAIN means the encoder wants more input before it gives another packet; the end of the
        // stream is a normal result only while flushing.
        if (rc == AVERROR(EAGAIN) || (flushing && rc == AVERROR_EOF))
            return true;
        if (rc < 0)
            return fail(QStringLiteral("The H.264 encoder failed"), rc);
        // Without B-frames packets come in presentation order: the one held back lasts until
        // this one starts.
        if (!writePending(c_->packet->pts))
            return false;
        // The newest packet always stays behind in pending; finish writes the last one.
        av_packet_move_ref(c_->pending, c_->packet);
    }
}

bool MovieWriter::appendFrame(const QImage& image, std::int64_t value, std::int32_t timeScale) {
    if (!isValid() || finished_)
        return false;
    if (timeScale <= 0)
        return fail(QStringLiteral("A movie frame's time scale must be positive"));
    // The time value / timeScale in seconds becomes encoder ticks: 3 at a scale of 30 is 0.1 s, a
    // tenth of kTicksPerSecond.
    std::int64_t pts = av_rescale_q(value, AVRational{1, timeScale}, c_->codec->time_base);
    // Times must rise strictly. A frame that falls on or before the last one, say 40 after 40,
    // moves to 41 instead of being dropped.
    if (pts <= lastPts_)
        pts = lastPts_ + 1;
    lastPts_ = pts;

    const QImage fitted = fittedFrame(image, size_);
    // swscale's vector code reads rows in blocks: rows of a width padded to 16 pixels keep
    // it from misreading the right edge.
    QImage input(QSize((size_.width() + 15) & ~15, size_.height()), QImage::Format_RGB32);
    // Copied row by row because the padded image has longer rows: a width of 102 is padded to 112.
    for (int y = 0; y < size_.height(); ++y)
        std::memcpy(input.scanLine(y), fitted.constScanLine(y), std::size_t(size_.width()) * 4);
    // The encoder may still hold a reference to the previous picture's buffer; this gives the
    // frame one of its own before it is overwritten.
    int rc = av_frame_make_writable(c_->frame);
    if (rc < 0)
        return fail(QStringLiteral("The movie frame could not be prepared"), rc);
    const uint8_t* src[4] = {input.constBits(), nullptr, nullptr, nullptr};
    const int stride[4] = {int(input.bytesPerLine()), 0, 0, 0};
    sws_scale(c_->scaler, src, stride, 0, size_.height(), c_->frame->data, c_->frame->linesize);
    c_->frame->pts = pts;
    rc = avcodec_send_frame(c_->codec, c_->frame);
    if (rc < 0)
        return fail(QStringLiteral("The H.264 encoder refused a frame"), rc);
    return drain(false);
}

bool MovieWriter::finish(double endSeconds) {
    if (finished_)
        return false;
    bool ok = isValid();
    if (ok) {
        // A null frame tells the encoder that no more input follows, so that drain can collect
        // what it still holds.
        const int rc = avcodec_send_frame(c_->codec, nullptr);
        ok = rc >= 0 ? drain(true) : fail(QStringLiteral("The H.264 encoder failed"), rc);
    }
    if (ok) {
        const double end = std::isfinite(endSeconds) ? endSeconds : 0;
        const std::int64_t endPts = std::llround(end * kTicksPerSecond);
        // The last frame lasts until the given end: with the last frame at 40 and the end at 100
        // it gets 60 ticks. An end at or before it, or one that is not finite, still leaves it at
        // least one tick.
        ok = writePending(std::max(endPts, lastPts_ + 1));
    }
    if (ok) {
        // The trailer holds the index of the movie, without which players cannot read the file, so
        // it is written while the file is still open.
        const int rc = av_write_trailer(c_->format);
        if (rc < 0)
            ok = fail(QStringLiteral("The movie \"%1\" could not be written").arg(path_), rc);
    }
    if (ok && c_->ioOpen) {
        // Closing writes out buffered data and can fail, for example on a full disk; done here
        // rather than in the destructor, that error still stops the rename.
        const int rc = avio_closep(&c_->format->pb);
        c_->ioOpen = false;
        if (rc < 0)
            ok = fail(QStringLiteral("The movie \"%1\" could not be written").arg(path_), rc);
    }
    if (!ok) {
        abandon();
        return false;
    }
    finished_ = true;
    c_.reset();
    // QTemporaryFile creates its file for the owner alone. The movie takes over the permissions of
    // the file it replaces, or else becomes readable by all and writable by the owner.
    QFile::setPermissions(temporaryPath_, QFileInfo::exists(path_)
                                              ? QFile::permissions(path_)
                                              : (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                                 QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // std::rename replaces an existing target on POSIX systems, which QFile::rename refuses to do.
    if (std::rename(QFile::encodeName(temporaryPath_).constData(), QFile::encodeName(path_).constData()) != 0) {
        error_ = QStringLiteral("The movie \"%1\" could not be written: %2").arg(path_, QString::fromLocal8Bit(std::strerror(errno)));
        // finished_ is already set, so the destructor will not call abandon; the temporary file
        // has to be removed here.
        QFile::remove(temporaryPath_);
        return false;
    }
    return true;
}

} // namespace av
