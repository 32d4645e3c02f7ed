// The first page of a PDF document as a picture, drawn by kelvane-page (PageProgram.h) in a
// process of its own under the page-drawing limits (one started ahead, WaitingPageProgram.h);
// here only the pixels it hands over are read.
#include "platform/cg/PagePictures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <cstring>

#include <csignal>

#include "platform/cg/Image.h"
#include "platform/cg/LimitedProcess.h"
#include "platform/cg/PageProgram.h"
#include "platform/cg/WaitingPageProgram.h"

namespace cg {

namespace {

// "width height" in points, as the program writes sizes.
std::optional<Size> sizeFromText(const QByteArray& text) {
    const QList<QByteArray> parts = text.trimmed().split(' ');
    if (parts.size() != 2)
        return std::nullopt;
    bool okW = false, okH = false;
    const double w = parts[0].toDouble(&okW), h = parts[1].toDouble(&okH);
    if (!okW || !okH || !std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0))
        return std::nullopt;
    return Size{w, h};
}

QString secondsText(int milliseconds) {
    return QStringLiteral("%1 second%2").arg(milliseconds / 1000.0).arg(milliseconds == 1000 ? QString() : QStringLiteral("s"));
}

} // namespace

QImage readChildPicture(const QByteArray& png, PixelBudget budget) {
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAllocationLimit(int(std::min<std::int64_t>(budget.maxBytes >> 20, 1 << 20)) + 1);
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

std::optional<PagePicture> readPageProgramPixels(const QByteArray& output, double scale, PixelBudget budget) {
    const std::optional<PagePixelsHeader> header = PagePixelsHeader::read(output);
    if (!header || !(scale > 0) || !std::isfinite(scale))
        return std::nullopt;
    // No more pixels than the budget allows and the page has at the scale asked for (it may
    // have fewer, drawn within the budget or cut to its trim box), and the bytes of as many.
    const auto most = [scale](double points) { return std::max(1.0, std::ceil(points * scale)) + 1; };
    if (header->width > budget.maxSide || header->height > budget.maxSide || header->pixelBytes() > budget.maxBytes ||
        header->width > most(header->pointsWidth) || header->height > most(header->pointsHeight) ||
        output.size() - PagePixelsHeader::kBytes != header->pixelBytes())
        return std::nullopt;
    QImage pixels(header->width, header->height, QImage::Format_ARGB32_Premultiplied);
    if (pixels.isNull())
        return std::nullopt;
    const qsizetype row = qsizetype(header->width) * 4;
    const char* from = output.constData() + PagePixelsHeader::kBytes;
    for (int y = 0; y < header->height; ++y)
        std::memcpy(pixels.scanLine(y), from + y * row, size_t(row));
    return PagePicture{std::move(pixels), Size{header->pointsWidth, header->pointsHeight}};
}

std::optional<std::int64_t> waitingPageProgramId() { return WaitingPageProgram::shared().processId(); }

void endWaitingPageProgram() { WaitingPageProgram::shared().end(); }

QString pageProgramPath() {
    if (QCoreApplication::instance()) {
        const QFileInfo beside(QDir(QCoreApplication::applicationDirPath()).filePath(kPageProgramName));
        if (beside.isFile() && beside.isExecutable())
            return beside.filePath();
    }
#ifdef KELVANE_PAGE_PROGRAM_IN_BUILD
    const QFileInfo built(QStringLiteral(KELVANE_PAGE_PROGRAM_IN_BUILD));
    if (built.isFile() && built.isExecutable())
        return built.filePath();
#endif
    return {};
}

std::optional<PagePicture> drawPdfPage(const QByteArray& data, double scale, PixelBudget budget, QString* error,
                                       std::stop_token stop) {
    const auto fail = [error](const QString& message) -> std::optional<PagePicture> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    if (stop.stop_requested())
        return fail(kPictureCancelledError);
    const QString program = pageProgramPath();
    if (program.isEmpty())
        return fail(QStringLiteral("PDF and AI pictures are drawn by the \"%1\" program, which is not installed beside "
                                   "the application.")
                        .arg(kPageProgramName));
    const PageDrawingLimits limits = pageDrawingLimits();
    const QByteArray request = QStringLiteral("--raw --scale=%1 --max-bytes=%2 --max-side=%3\n")
                                   .arg(scale, 0, 'g', 17)
                                   .arg(budget.maxBytes)
                                   .arg(budget.maxSide)
                                   .toLatin1();
    // The page's pixels and a header are the most the page may give (with room to spare, as
    // when it was a PNG).
    const std::int64_t maxOutput = budget.maxBytes + budget.maxBytes / 64 + (1 << 20);
    const ProcessLimits processLimits{limits.milliseconds, limits.memoryBytes, maxOutput};
    // The page goes to the process that waits for one (the first page to one started now),
    // and another starts to wait for the next page while this one is drawn. A process that
    // ended while it waited, or whose limits could not be set, has read nothing: one started
    // now, limited from its start, draws the page then.
    notePageDrawing(scale);
    WaitingPageProgram& waiting = WaitingPageProgram::shared();
    LimitedRun run;
    std::unique_ptr<LimitedProcess> process = waiting.take(program);
    if (!process)
        process = WaitingPageProgram::start(program, &run.startError);
    waiting.prepare(program);
    if (process)
        run = process->run({request, data}, processLimits, stop);
    if (run.end == LimitedRun::End::NotStarted && !stop.stop_requested()) {
        run = LimitedRun{};
        process = WaitingPageProgram::start(program, &run.startError, &processLimits);
        if (process)
            run = process->run({request, data}, processLimits, stop);
    }
    process.reset();
    const QString overTime =
        QStringLiteral("The PDF picture took longer than %1 to draw and was stopped.").arg(secondsText(limits.milliseconds));
    const QString overMemory = QStringLiteral("The PDF picture passed the memory allowed to draw it and was stopped.");
    switch (run.end) {
    case LimitedRun::End::NotStarted:
        return fail(QStringLiteral("The program that draws PDF pictures could not be started: %1").arg(run.startError));
    case LimitedRun::End::Cancelled: return fail(kPictureCancelledError);
    case LimitedRun::End::OverTime: return fail(overTime);
    case LimitedRun::End::OverOutput: return fail(QStringLiteral("The PDF picture drew more than its page and was stopped."));
    case LimitedRun::End::Crashed:
        // The processor-time limit ends it with these; the program itself turns a failed
        // allocation into its OutOfMemory exit.
        if (run.code == SIGXCPU || run.code == SIGKILL)
            return fail(overTime);
        return fail(QStringLiteral("The PDF page could not be drawn."));
    case LimitedRun::End::Exited: break;
    }
    switch (PageProgramExit(run.code)) {
    case PageProgramExit::Drawn: break;
    case PageProgramExit::Password: return fail(QStringLiteral("The PDF document is protected by a password."));
    case PageProgramExit::Encrypted:
        return fail(QStringLiteral("The PDF document is encrypted in a way that cannot be read here."));
    case PageProgramExit::NoPage: return fail(QStringLiteral("The PDF document has no page."));
    case PageProgramExit::EmptyBox:
        return fail(QStringLiteral("The PDF page's box is empty, so its size is unknown."));
    case PageProgramExit::TooLarge: {
        const Size page = sizeFromText(run.output).value_or(Size{});
        return fail(QStringLiteral("The page is too large (%1 × %2 points).")
                        .arg(std::round(page.width))
                        .arg(std::round(page.height)));
    }
    case PageProgramExit::OutOfMemory: return fail(overMemory);
    case PageProgramExit::NotDrawn: return fail(QStringLiteral("The PDF page could not be drawn."));
    case PageProgramExit::Damaged:
    case PageProgramExit::Usage:
    default: return fail(QStringLiteral("The PDF document is damaged and cannot be read."));
    }
    std::optional<PagePicture> page = readPageProgramPixels(run.output, scale, budget);
    if (!page)
        return fail(QStringLiteral("The PDF page could not be drawn."));
    return page;
}

} // namespace cg
