#pragma once
// Small pictures in the page and layered-image formats, made at test time: a PDF written by
// Qt's PDF writer, EPS programs written as text, and PSD files written here byte by byte in
// each colour mode, depth and compression the reader takes.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace picturefixtures {

// A one-page PDF of `points` (width × height) with vector art: a red square in the top-left
// quarter and a blue circle in the bottom-right one, on a transparent page.
inline QByteArray pdf(QSizeF points = {200, 100}, int extraPages = 0) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(points, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    const double w = points.width(), h = points.height();
    painter.fillRect(QRectF(0, 0, w / 2, h / 2), QColor(255, 0, 0));
    painter.setBrush(QColor(0, 0, 255));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(w / 2, h / 2, w / 2, h / 2));
    for (int i = 0; i < extraPages; ++i) {
        writer.newPage();
        painter.fillRect(QRectF(0, 0, w, h), QColor(0, 255, 0));
    }
    painter.end();
    return bytes;
}

// An EPS program of `w` × `h` points whose bounding box starts at (x, y): a red rectangle on
// the left half of the box, then `body` (more PostScript, run before the page is shown).
inline QByteArray eps(double w = 100, double h = 50, const QByteArray& body = {}, double x = 10, double y = 20) {
    const QString header = QStringLiteral("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: %1 %2 %3 %4\n%%EndComments\n")
                               .arg(x)
                               .arg(y)
                               .arg(x + w)
                               .arg(y + h);
    return header.toLatin1() + QStringLiteral("1 0 0 setrgbcolor %1 %2 %3 %4 rectfill\n").arg(x).arg(y).arg(w / 2).arg(h).toLatin1() +
           body + "\nshowpage\n%%EOF\n";
}

enum class PsdMode { Grey = 1, RGB = 3, CMYK = 4 };

struct PsdOptions {
    PsdMode mode = PsdMode::RGB;
    int depth = 8;
    bool alpha = false;
    bool packBits = false;
    int version = 1;
    double dpi = 72;
    bool compositeWritten = true;
    bool savedSelection = false;  // an extra channel that is a named selection, not transparency
};

namespace detail {

inline void put16(QByteArray& out, std::uint32_t v) {
    out.append(char(v >> 8));
    out.append(char(v));
}
inline void put32(QByteArray& out, std::uint32_t v) {
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

inline QByteArray packBits(const QByteArray& row) {
    QByteArray out;
    int i = 0;
    const int n = int(row.size());
    while (i < n) {
        int run = 1;
        while (i + run < n && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 3) {
            out.append(char(1 - run));
            out.append(row[i]);
            i += run;
            continue;
        }
        int start = i, length = 0;
        while (i < n && length < 128) {
            if (i + 2 < n && row[i] == row[i + 1] && row[i] == row[i + 2])
                break;
            ++i;
            ++length;
        }
        out.append(char(length - 1));
        out.append(row.mid(start, length));
    }
    return out;
}

} // namespace detail

// The picture as a PSD file's composite: colours blended with white where it is transparent,
// CMYK stored as 255 minus the ink.
inline QByteArray psd(const QImage& source, PsdOptions o = {}) {
    using namespace detail;
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    const int colour = int(o.mode);
    const int channels = colour + (o.alpha || o.savedSelection ? 1 : 0);
    std::vector<QByteArray> planes;
    planes.resize(std::size_t(channels));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb p = image.pixel(x, y);
            const int a = qAlpha(p);
            int rgb[3] = {qRed(p), qGreen(p), qBlue(p)};
            if (o.alpha)
                for (int& c : rgb)
                    c = (c * a + 255 * (255 - a) + 127) / 255;
            std::vector<int> values;
            if (o.mode == PsdMode::Grey) {
                values = {(rgb[0] + rgb[1] + rgb[2]) / 3};
            } else if (o.mode == PsdMode::RGB) {
                values = {rgb[0], rgb[1], rgb[2]};
            } else {
                const int m = std::max({rgb[0], rgb[1], rgb[2]});
                values = {m ? rgb[0] * 255 / m : 255, m ? rgb[1] * 255 / m : 255, m ? rgb[2] * 255 / m : 255, m};
            }
            if (channels > colour)
                values.push_back(o.alpha ? a : 255);
            for (int c = 0; c < channels; ++c) {
                if (o.depth == 16)
                    put16(planes[std::size_t(c)], std::uint32_t(values[std::size_t(c)] * 257));
                else
                    planes[std::size_t(c)].append(char(values[std::size_t(c)]));
            }
        }
    QByteArray out("8BPS");
    put16(out, std::uint32_t(o.version));
    out.append(QByteArray(6, '\0'));
    put16(out, std::uint32_t(channels));
    put32(out, std::uint32_t(h));
    put32(out, std::uint32_t(w));
    put16(out, std::uint32_t(o.depth));
    put16(out, std::uint32_t(o.mode));
    put32(out, 0);  // colour mode data
    QByteArray resources;
    const auto resource = [&resources](std::uint32_t id, const QByteArray& data) {
        resources.append("8BIM");
        put16(resources, id);
        put16(resources, 0);  // empty name, padded
        put32(resources, std::uint32_t(data.size()));
        resources.append(data);
        if (data.size() % 2)
            resources.append('\0');
    };
    QByteArray resolution;
    put32(resolution, std::uint32_t(o.dpi * 65536));
    put16(resolution, 1);
    put16(resolution, 1);
    put32(resolution, std::uint32_t(o.dpi * 65536));
    put16(resolution, 1);
    put16(resolution, 1);
    resource(0x03ED, resolution);
    QByteArray version;
    put32(version, 1);
    version.append(char(o.compositeWritten ? 1 : 0));
    resource(0x0421, version);
    if (o.savedSelection)
        resource(0x03EE, QByteArray("\x07" "Alpha 1", 8));
    put32(out, std::uint32_t(resources.size()));
    out.append(resources);
    // The layer section: a layer count of -1 when the composite has transparency.
    QByteArray layers;
    if (o.alpha) {
        QByteArray info;
        put16(info, 0xFFFF);
        if (o.version == 2)
            put32(layers, 0);
        put32(layers, std::uint32_t(info.size()));
        layers.append(info);
    }
    if (o.version == 2)
        put32(out, 0);
    put32(out, std::uint32_t(layers.size()));
    out.append(layers);
    put16(out, o.packBits ? 1 : 0);
    const int rowBytes = w * o.depth / 8;
    if (!o.packBits) {
        for (const QByteArray& plane : planes)
            out.append(plane);
        return out;
    }
    QByteArray counts, rows;
    for (const QByteArray& plane : planes)
        for (int y = 0; y < h; ++y) {
            const QByteArray packed = packBits(plane.mid(qsizetype(y) * rowBytes, rowBytes));
            if (o.version == 2)
                put32(counts, std::uint32_t(packed.size()));
            else
                put16(counts, std::uint32_t(packed.size()));
            rows.append(packed);
        }
    return out + counts + rows;
}

// Four pixels a row, three rows: red, green, blue, white; half-transparent grey; black.
inline QImage psdSample() {
    QImage image(4, 3, QImage::Format_ARGB32);
    const QRgb colours[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
    for (int x = 0; x < 4; ++x) {
        image.setPixel(x, 0, colours[x]);
        image.setPixel(x, 1, qRgba(128, 128, 128, 128));
        image.setPixel(x, 2, qRgb(0, 0, 0));
    }
    return image;
}

} // namespace picturefixtures
