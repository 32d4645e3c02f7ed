// The first page of a PDF document as a picture, drawn by kelvane-page (PageProgram.h) in a
// process of its own under the page-drawing limits; here only its PNG is read.
#include "platform/cg/PagePictures.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QProcessEnvironment>
#include <cmath>

#include <csignal>

#include "platform/cg/Image.h"
#include "platform/cg/LimitedProcess.h"
#include "platform/cg/PageProgram.h"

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
    const QStringList arguments{QStringLiteral("--scale=%1").arg(scale, 0, 'g', 17),
                                QStringLiteral("--max-bytes=%1").arg(budget.maxBytes),
                                QStringLiteral("--max-side=%1").arg(budget.maxSide), QStringLiteral("-")};
    // Nothing of ours reaches it; the drawing library reads no setting from the environment.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    // A PNG of the budget's pixels, uncompressed, is the most the page may give.
    const std::int64_t maxOutput = budget.maxBytes + budget.maxBytes / 64 + (1 << 20);
    const LimitedRun run = runLimited(program, arguments, environment, QDir::rootPath(), data,
                                      ProcessLimits{limits.milliseconds, limits.memoryBytes, maxOutput}, stop);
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
    QImage image = readChildPicture(run.output, budget);
    if (image.isNull())
        return fail(QStringLiteral("The PDF page could not be drawn."));
    const std::optional<Size> points = sizeFromText(image.text(QLatin1String(kPageProgramPointsKey)).toLatin1());
    if (!points || image.width() > budget.maxSide || image.height() > budget.maxSide)
        return fail(QStringLiteral("The PDF page could not be drawn."));
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    // The pixels without the PNG's text, which would otherwise go into every PNG written of them.
    QImage pixels = QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format()).copy();
    return PagePicture{std::move(pixels), *points};
}

} // namespace cg
