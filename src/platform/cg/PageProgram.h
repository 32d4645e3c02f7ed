#pragma once
// How the application and its page-drawing program, kelvane-page, talk. PDF and AI pages are
// never drawn inside the application: a page description may hold a page tree that loops,
// content that inflates to gigabytes or millions of objects, and the drawing library is not
// ours to bound. The program reads one PDF document (a file, or its standard input), draws its
// first page and writes it on its standard output, as one PNG or as its pixels; the
// application runs it under limits of time, memory and output (LimitedProcess.h) and ends it
// when it passes them. Each process draws one page.
//
//   kelvane-page [--size] [--raw] [--scale=S] [--max-bytes=N] [--max-side=N] [FILE | -]
//   kelvane-page --request
//
// The page is drawn at S pixels a point, less when that would pass the pixel budget (N bytes
// at four a pixel, N pixels a side); it is cut to its trim box when it declares one. The PNG
// carries the picture's size in points as its text kPointsKey ("width height"). With --raw
// the pixels are written as they are instead (PagePixelsHeader below). With --size only that
// size is written, as text. The exit code says what went wrong (PageProgramExit); for
// TooLarge the page's own size is written, as text.
//
// With --request the program starts, readies its drawing library and waits: the first line
// of its input is its options (no file), the document follows. The application starts one so
// ahead of its next page; it ends, having drawn nothing, when its input closes first.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cmath>
#include <cstdint>
#include <optional>

namespace cg {

inline const QString kPageProgramName = QStringLiteral("kelvane-page");
inline constexpr char kPageProgramPointsKey[] = "Points";
inline constexpr char kPageProgramRequestOption[] = "--request";
// The longest first line a waiting program reads as its options.
inline constexpr int kPageProgramMaxRequestBytes = 4096;

// The pixels of a page written with --raw: this header, kBytes of text padded with spaces
// and ended by a newline,
//   kelvane-page-pixels WIDTH HEIGHT POINTS-WIDTH POINTS-HEIGHT
// then WIDTH × HEIGHT premultiplied ARGB pixels of four bytes in the machine's order, row
// after row (as QImage::Format_ARGB32_Premultiplied holds them). Both ends are one machine.
struct PagePixelsHeader {
    static constexpr int kBytes = 128;
    static constexpr int kMaxSide = 1 << 20;  // past any budget; keeps the byte count in range
    int width = 0;
    int height = 0;
    double pointsWidth = 0;
    double pointsHeight = 0;

    std::int64_t pixelBytes() const { return std::int64_t(width) * height * 4; }

    QByteArray text() const {
        QByteArray t = "kelvane-page-pixels " + QByteArray::number(width) + ' ' + QByteArray::number(height) + ' ' +
                       QByteArray::number(pointsWidth, 'g', 17) + ' ' + QByteArray::number(pointsHeight, 'g', 17);
        t = t.leftJustified(kBytes - 1, ' ', true);
        return t + '\n';
    }

    // The header `bytes` begin with when it is one, its sizes positive and finite; nothing
    // else is checked here (what the page may have is its reader's to say).
    static std::optional<PagePixelsHeader> read(QByteArrayView bytes) {
        if (bytes.size() < kBytes || bytes[kBytes - 1] != '\n')
            return std::nullopt;
        const QList<QByteArray> parts = bytes.first(kBytes - 1).toByteArray().simplified().split(' ');
        if (parts.size() != 5 || parts[0] != "kelvane-page-pixels")
            return std::nullopt;
        PagePixelsHeader h;
        bool ok[4] = {};
        h.width = parts[1].toInt(&ok[0]);
        h.height = parts[2].toInt(&ok[1]);
        h.pointsWidth = parts[3].toDouble(&ok[2]);
        h.pointsHeight = parts[4].toDouble(&ok[3]);
        if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || h.width <= 0 || h.height <= 0 || h.width > kMaxSide ||
            h.height > kMaxSide || !(h.pointsWidth > 0) || !(h.pointsHeight > 0) || !std::isfinite(h.pointsWidth) ||
            !std::isfinite(h.pointsHeight))
            return std::nullopt;
        return h;
    }
};

enum class PageProgramExit : int {
    Drawn = 0,
    Usage = 64,
    Damaged = 65,
    Password = 66,
    Encrypted = 67,
    NoPage = 68,
    TooLarge = 69,
    EmptyBox = 70,
    NotDrawn = 71,
    OutOfMemory = 72,
};

} // namespace cg
