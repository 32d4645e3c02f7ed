// The movie writer: what ffprobe reads in its files (codec, container, size, frames,
// duration), its frames decoded with libavcodec against the pictures given, and files that
// cannot be written.
#include "platform/av/MovieWriter.h"
#include "support/ExternalTool.h"
#include "support/ImagePsnr.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <map>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// Writes short H.264 movies from generated pictures and checks them in two independent ways:
// ffprobe reports the stream and container properties, and libavcodec decodes the frames for
// comparison with the input. The pictures differ by an ellipse that moves 3 pixels per index, so a
// lost or swapped frame changes the image. A writer takes frames with a time and a time scale, and
// finish is given the end time in seconds, which sets how long the last frame lasts. The file is
// complete only after finish; a writer destroyed before that must leave an existing file at the
// path untouched.
QImage moviePicture(int w, int h, int i) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(30, 60, 200));
    g.setColorAt(1, QColor(240, 200, 40));
    QPainter p(&image);
    p.fillRect(image.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(220, 40, 60));
    p.drawEllipse(QRectF(10 + 3 * i, h / 3.0, w / 4.0, h / 4.0));
    return image;
}

std::map<QString, QString> ffprobe(const QString& tool, const QString& path) {
    // The -count_frames option makes ffprobe decode the stream, which fills nb_read_frames with a
    // real count instead of a header value. With nw=1 the section wrappers are left out, so stream
    // and format entries arrive as plain key=value lines and share one map.
    const auto run = testtools::runTool(tool, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                                               QStringLiteral("-show_entries"),
                                               QStringLiteral("stream=codec_name,width,height,nb_read_frames,pix_fmt"),
                                               QStringLiteral("-show_entries"), QStringLiteral("format=format_name,duration"),
                                               QStringLiteral("-of"), QStringLiteral("default=nw=1"), path});
    std::map<QString, QString> out;
    for (const QByteArray& line : run.out.split('\n')) {
        const int eq = line.indexOf('=');
        // Skips lines without a key, such as the empty piece after the last newline. A property
        // ffprobe did not print is therefore absent, and at() in the tests throws for it.
        if (eq > 0)
            out[QString::fromUtf8(line.left(eq))] = QString::fromUtf8(line.mid(eq + 1)).trimmed();
    }
    return out;
}

// Every frame of the file, decoded with libavcodec and turned back into RGB.
std::vector<QImage> decodeFrames(const QString& path) {
    std::vector<QImage> out;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return out;
    avformat_find_stream_info(format, nullptr);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext* ctx = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(ctx, format->streams[stream]->codecpar);
    avcodec_open2(ctx, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    // Takes out every frame the decoder has ready. One packet may yield no frame or several, so
    // the loop runs until the decoder asks for more input or reports its end.
    auto receive = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            // Reuses the scaler while frame size and pixel format stay the same, and replaces it
            // if they change.
            sws = sws_getCachedContext(sws, frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                       frame->height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
            // Rounds the width up to a multiple of 16, for example 162 to 176, to give swscale
            // spare room at the end of each row. The copy below cuts the image back to the real
            // width.
            QImage image((frame->width + 15) & ~15, frame->height, QImage::Format_RGB32);
            uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
            const int stride[4] = {int(image.bytesPerLine()), 0, 0, 0};
            sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
            out.push_back(image.copy(0, 0, frame->width, frame->height));
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream)
            avcodec_send_packet(ctx, packet);
        // The packet is reused for the next read, so its data has to be released here, also when
        // it belongs to another stream.
        av_packet_unref(packet);
        receive();
    }
    // A null packet starts draining: the decoder hands out the frames it held back for reordering.
    // Without it the last pictures could be missing from the result.
    avcodec_send_packet(ctx, nullptr);
    receive();
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    avformat_close_input(&format);
    return out;
}

TEST(MovieWriterTest, FramesInTimeOrderMakeAnH264MovieOfEvenSize) {
    if (!av::MovieWriter::isAvailable())
        GTEST_SKIP() << "FFmpeg without libx264 (Debian packages libavcodec-dev and libx264-dev)";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.mov"));
    std::vector<QImage> pictures;
    {
        av::MovieWriter writer(path, 161, 121);
        ASSERT_TRUE(writer.isValid()) << qPrintable(writer.error());
        // The odd size 161 x 121 is rounded up to even numbers, because yuv420p stores one chroma
        // sample for each 2 x 2 block of pixels.
        EXPECT_EQ(writer.size(), QSize(162, 122));
        for (int i = 0; i < 30; ++i) {
            // The pictures are smaller than the movie, 159 x 119, so the writer also has to fit
            // them to its frame size.
            pictures.push_back(moviePicture(159, 119, i));
            // 0.1 s apart in a time scale of 33, as the capture expresses them.
            ASSERT_TRUE(writer.appendFrame(pictures.back(), std::llround(i * 0.1 * 33), 33)) << qPrintable(writer.error());
        }
        // The last frame starts at 96/33 s, about 2.91 s, and is extended to the end time of 3 s.
        ASSERT_TRUE(writer.finish(3.0)) << qPrintable(writer.error());
    }
    // No partial file may remain beside the movie once finish has succeeded.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
    KELVANE_REQUIRE_TOOL(tool, "ffprobe", "ffmpeg");
    const auto info = ffprobe(tool, path);
    EXPECT_EQ(info.at(QStringLiteral("codec_name")), QStringLiteral("h264"));
    // ffprobe lists the whole family of names for this container, so mp4 appears even for a .mov
    // path.
    EXPECT_TRUE(info.at(QStringLiteral("format_name")).contains(QStringLiteral("mp4")));
    EXPECT_EQ(info.at(QStringLiteral("width")), QStringLiteral("162"));
    EXPECT_EQ(info.at(QStringLiteral("height")), QStringLiteral("122"));
    EXPECT_EQ(info.at(QStringLiteral("pix_fmt")), QStringLiteral("yuv420p"));
    EXPECT_EQ(info.at(QStringLiteral("nb_read_frames")), QStringLiteral("30"));
    EXPECT_NEAR(info.at(QStringLiteral("duration")).toDouble(), 3.0, 0.02);

    const std::vector<QImage> decoded = decodeFrames(path);
    ASSERT_EQ(decoded.size(), pictures.size());
    // Compares with the fitted picture, since that has the size of the decoded frame. The limit of
    // 35 dB leaves room for the loss from compression and chroma subsampling.
    for (std::size_t i = 0; i < decoded.size(); ++i)
        EXPECT_GE(testimages::rgbPsnr(decoded[i], av::MovieWriter::fittedFrame(pictures[i], QSize(162, 122))), 35.0) << i;
}

TEST(MovieWriterTest, OneFrameLastsUntilTheEnd) {
    if (!av::MovieWriter::isAvailable())
        GTEST_SKIP() << "FFmpeg without libx264 (Debian packages libavcodec-dev and libx264-dev)";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("one.mp4"));
    av::MovieWriter writer(path, 64, 48);
    ASSERT_TRUE(writer.appendFrame(moviePicture(64, 48, 0), 0, 33));
    // Times that do not grow are moved just after the previous frame.
    ASSERT_TRUE(writer.appendFrame(moviePicture(64, 48, 1), 0, 33));
    // The writer is still in scope when ffprobe runs, so finish itself has to complete the file,
    // not the destructor.
    ASSERT_TRUE(writer.finish(0.1));
    KELVANE_REQUIRE_TOOL(tool, "ffprobe", "ffmpeg");
    const auto info = ffprobe(tool, path);
    // The second frame had the same time as the first and must be kept, not dropped or merged.
    EXPECT_EQ(info.at(QStringLiteral("nb_read_frames")), QStringLiteral("2"));
    EXPECT_NEAR(info.at(QStringLiteral("duration")).toDouble(), 0.1, 0.01);
}

TEST(MovieWriterTest, AMovieThatCannotBeWrittenKeepsThePreviousFile) {
    av::MovieWriter nowhere(QStringLiteral("/nonexistent-folder/m.mp4"), 64, 48);
    // The folder does not exist, so construction already fails. Later calls must then return false
    // instead of working on a movie that was never opened.
    EXPECT_FALSE(nowhere.isValid());
    EXPECT_FALSE(nowhere.appendFrame(moviePicture(64, 48, 0), 0, 33));
    EXPECT_FALSE(nowhere.finish(1));

    // A width of zero is refused even though the folder can be written to.
    av::MovieWriter empty(QStringLiteral("/tmp/never.mp4"), 0, 10);
    EXPECT_FALSE(empty.isValid());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.mp4"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous");
    }
    {
        av::MovieWriter abandoned(path, 64, 48);
        // Leaves the scope without finish, so the destructor has to discard the started movie.
        // Where no encoder is available the writer is invalid, and the checks below hold all the
        // same.
        if (abandoned.isValid())
            abandoned.appendFrame(moviePicture(64, 48, 0), 0, 33);
    }
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("previous"));
    // Hidden files are counted too, so a leftover temporary file would show up whatever its name;
    // only old.mp4 may remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

} // namespace
