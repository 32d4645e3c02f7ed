// An Encapsulated PostScript program as a picture. PostScript is a programming language: a
// file may loop for ever, take any memory, or ask for files, devices and pipes. It is run
// only by Ghostscript in a child process, with -dSAFER (no file, device or pipe beyond its
// own input and output), no inherited environment and the page-drawing limits of time and
// memory (LimitedProcess.h); a process that passes either is killed and nothing is drawn.
#include "platform/cg/PagePictures.h"

#include "platform/cg/Image.h"
#include "platform/cg/LimitedProcess.h"

#include <QFile>
#include <QMutex>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

namespace cg {

namespace {

QMutex limitsMutex;
PageDrawingLimits currentLimits;
std::function<void(double)> drawingObserver;

// The PostScript section of a DOS EPS binary (a header, then PostScript and previews); the
// data itself otherwise.
QByteArray postScriptSection(const QByteArray& data) {
    if (!data.startsWith("\xC5\xD0\xD3\xC6"))
        return data;
    if (data.size() < 30)
        return {};
    const auto* p = reinterpret_cast<const uchar*>(data.constData());
    const auto little = [p](int at) {
        return quint32(p[at]) | (quint32(p[at + 1]) << 8) | (quint32(p[at + 2]) << 16) | (quint32(p[at + 3]) << 24);
    };
    const quint32 offset = little(4), length = little(8);
    if (offset > quint32(data.size()) || length > quint32(data.size()) - offset)
        return {};
    return data.mid(qsizetype(offset), qsizetype(length));
}

std::optional<Rect> postScriptBoxComment(const QByteArray& ps, const char* name) {
    // In the header, or at the end when the header says "(atend)".
    const QRegularExpression comment(QStringLiteral("^%%%1:[ \\t]*([^\\r\\n]*)").arg(QLatin1String(name)),
                                     QRegularExpression::MultilineOption);
    const QString text = QString::fromLatin1(ps);
    QRegularExpressionMatch m = comment.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    QString value = m.captured(1).trimmed();
    if (value.startsWith(QStringLiteral("(atend)"))) {
        QRegularExpressionMatch last;
        for (auto it = comment.globalMatch(text); it.hasNext();)
            last = it.next();
        value = last.captured(1).trimmed();
    }
    const QStringList parts = value.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (parts.size() < 4)
        return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toDouble(&ok);
        if (!ok || !std::isfinite(v[i]) || std::abs(v[i]) > 1e7)
            return std::nullopt;
    }
    if (v[2] <= v[0] || v[3] <= v[1])
        return std::nullopt;
    return Rect{{v[0], v[1]}, {v[2] - v[0], v[3] - v[1]}};
}

// Whether the program's structure comments promise more than the file holds: a value left to
// a trailer ("(atend)") or pages without the trailer that ends them, a prolog, setup or
// embedded document opened and never closed, binary data counted past the end. Ghostscript
// draws what it got of such a file without a word, so it is found here. Comments inside
// embedded documents are theirs; binary data is skipped by its count.
bool endsBeforeItsPromises(const QByteArray& ps) {
    int embedded = 0;
    bool atEnd = false, paged = false, trailer = false, end = false, prolog = false, setup = false;
    const auto valueOf = [&ps](qsizetype from, qsizetype lineEnd) { return ps.mid(from, lineEnd - from).trimmed(); };
    qsizetype at = 0;
    while (at < ps.size()) {
        at = ps.indexOf("%%", at);
        if (at < 0)
            break;
        if (at > 0 && ps[at - 1] != '\n' && ps[at - 1] != '\r') {
            at += 2;
            continue;
        }
        qsizetype lineEnd = at;
        while (lineEnd < ps.size() && ps[lineEnd] != '\n' && ps[lineEnd] != '\r')
            ++lineEnd;
        const QByteArray line = ps.mid(at, lineEnd - at);
        const qsizetype colon = line.indexOf(':');
        const QByteArray key = colon < 0 ? line.trimmed() : line.left(colon);
        const QByteArray value = colon < 0 ? QByteArray() : valueOf(at + colon + 1, lineEnd);
        at = lineEnd;
        if (key == "%%BeginDocument") {
            ++embedded;
        } else if (key == "%%EndDocument") {
            embedded = std::max(0, embedded - 1);
        } else if (key == "%%BeginBinary" || key == "%%BeginData") {
            // "%%BeginBinary: n", "%%BeginData: n [type [Bytes | Lines]]": n bytes follow the line.
            const QList<QByteArray> parts = value.simplified().split(' ');
            bool ok = false;
            const qint64 count = parts.value(0).toLongLong(&ok);
            if (!ok || count < 0 || (key == "%%BeginData" && parts.size() >= 3 && parts[2] == "Lines"))
                continue;
            qsizetype data = at;
            if (data < ps.size() && ps[data] == '\r')
                ++data;
            if (data < ps.size() && ps[data] == '\n')
                ++data;
            if (count > ps.size() - data)
                return true;
            at = data + qsizetype(count);
        } else if (embedded == 0) {
            if (key == "%%Trailer")
                trailer = true;
            else if (key == "%%EOF")
                end = true;
            else if (key == "%%Page")
                paged = true;
            else if (key == "%%BeginProlog")
                prolog = true;
            else if (key == "%%EndProlog")
                prolog = false;
            else if (key == "%%BeginSetup")
                setup = true;
            else if (key == "%%EndSetup")
                setup = false;
            else if (!trailer && value.startsWith("(atend)"))
                atEnd = true;
        }
    }
    return embedded > 0 || prolog || setup || (atEnd && !trailer) || (paged && !trailer && !end);
}

QString postScriptNumber(double v) { return QString::number(v, 'f', 4); }

// Ghostscript's own antialiasing (4 bits of coverage) is slow on pages of large fills: an A4
// page of curves across it takes a second at one pixel a point. Below the scale documents
// keep, the page is drawn without it at about that scale and averaged down, `factor` ×
// `factor` pixels to one, which gives the same look for a fraction of the time; at the
// kept scale it is drawn as it always was, so saved pictures keep their pixels.
int supersamplingFactor(double scale) {
    if (scale >= 3)
        return 1;
    return std::clamp(int(std::ceil(3 / scale - 1e-9)), 1, 3);
}

} // namespace

PageDrawingLimits pageDrawingLimits() {
    QMutexLocker lock(&limitsMutex);
    return currentLimits;
}

void setPageDrawingLimits(const PageDrawingLimits& limits) {
    QMutexLocker lock(&limitsMutex);
    currentLimits = limits;
}

void setPageDrawingObserver(std::function<void(double scale)> observer) {
    QMutexLocker lock(&limitsMutex);
    drawingObserver = std::move(observer);
}

void notePageDrawing(double scale) {
    std::function<void(double)> observer;
    {
        QMutexLocker lock(&limitsMutex);
        observer = drawingObserver;
    }
    if (observer)
        observer(scale);
}

QImage averagedDown(const QImage& image, int factor, int w, int h) {
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const int area = factor * factor;
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < factor; ++dy) {
                const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y * factor + dy)) + x * factor;
                for (int dx = 0; dx < factor; ++dx) {
                    sum[0] += qAlpha(in[dx]);
                    sum[1] += qRed(in[dx]);
                    sum[2] += qGreen(in[dx]);
                    sum[3] += qBlue(in[dx]);
                }
            }
            const auto avg = [area](int v) { return (v + area / 2) / area; };
            row[x] = qRgba(avg(sum[1]), avg(sum[2]), avg(sum[3]), avg(sum[0]));
        }
    }
    return out;
}

std::optional<Rect> postScriptBoundingBox(const QByteArray& data) {
    const QByteArray ps = postScriptSection(data);
    // The comments are at the start and the end; the middle may be megabytes of drawing.
    const QByteArray ends = ps.size() <= 2 * 65536 ? ps : ps.left(65536) + "\n" + ps.right(65536);
    if (auto box = postScriptBoxComment(ends, "HiResBoundingBox"))
        return box;
    return postScriptBoxComment(ends, "BoundingBox");
}

std::optional<PagePicture> drawPostScript(const QByteArray& data, double scale, PixelBudget budget, QString* error,
                                          std::stop_token stop) {
    const auto fail = [error](const QString& message) -> std::optional<PagePicture> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    if (stop.stop_requested())
        return fail(kPictureCancelledError);
    const QByteArray ps = postScriptSection(data);
    if (ps.isEmpty())
        return fail(QStringLiteral("The EPS file is damaged: its PostScript section is missing."));
    if (endsBeforeItsPromises(ps))
        return fail(QStringLiteral("The EPS file is damaged: it ends inside its drawing."));
    const std::optional<Rect> box = postScriptBoundingBox(data);
    if (!box)
        return fail(QStringLiteral("The EPS file gives no bounding box, so its size is unknown."));
    const std::optional<double> fitted = scaleWithinBudget(box->size, scale, budget);
    if (!fitted)
        return fail(QStringLiteral("The picture is too large (%1 × %2 points).")
                        .arg(std::round(box->size.width))
                        .arg(std::round(box->size.height)));
    const QString gs = QStandardPaths::findExecutable(QStringLiteral("gs"));
    if (gs.isEmpty())
        return fail(QStringLiteral("EPS pictures are drawn by Ghostscript (the \"gs\" program), which is not installed."));

    QTemporaryDir folder;
    if (!folder.isValid())
        return fail(QStringLiteral("No temporary folder could be made to draw the EPS picture in."));
    const QString input = folder.filePath(QStringLiteral("picture.eps"));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly) || file.write(ps) != ps.size())
            return fail(QStringLiteral("The EPS picture could not be written to a temporary file."));
    }
    const int w = int(std::ceil(box->size.width * *fitted)), h = int(std::ceil(box->size.height * *fitted));
    int factor = supersamplingFactor(*fitted);
    while (factor > 1 && !scaleWithinBudget(Size{double(w * factor), double(h * factor)}, 1, budget))
        --factor;
    const double dpi = 72.0 * *fitted * factor;
    const QString alphaBits = factor > 1 ? QStringLiteral("1") : QStringLiteral("4");
    const PageDrawingLimits limits = pageDrawingLimits();

    // Nothing of ours (GS_OPTIONS could turn the safety off, GS_LIB point elsewhere).
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    // -dSAFER lets the program use the temporary folder: that is this private one, removed
    // when the picture is drawn.
    environment.insert(QStringLiteral("TMPDIR"), folder.path());
    environment.insert(QStringLiteral("TEMP"), folder.path());
    const QStringList arguments{
        QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"), QStringLiteral("-dNOPAUSE"),
        QStringLiteral("-dNOPROMPT"), QStringLiteral("-dNOINTERPOLATE"), QStringLiteral("-sDEVICE=pngalpha"),
        QStringLiteral("-r%1").arg(postScriptNumber(dpi)), QStringLiteral("-g%1x%2").arg(w * factor).arg(h * factor),
        QStringLiteral("-dFIXEDMEDIA"), QStringLiteral("-dTextAlphaBits=%1").arg(alphaBits),
        QStringLiteral("-dGraphicsAlphaBits=%1").arg(alphaBits), QStringLiteral("-dLastPage=1"),
        QStringLiteral("-sBandListStorage=memory"), QStringLiteral("-sstdout=%stderr"),
        QStringLiteral("-sOutputFile=-"),
        // The bounding box's corner at the page's origin.
        QStringLiteral("-c"), QStringLiteral("%1 %2 translate").arg(postScriptNumber(-box->origin.x), postScriptNumber(-box->origin.y)),
        QStringLiteral("-f"), input};
    // The output is one PNG of the page; more than its pixels uncompressed is not a picture.
    const qint64 maxOutput = qint64(w) * h * factor * factor * 4 + (1 << 20);
    notePageDrawing(*fitted);
    const LimitedRun run = runLimited(gs, arguments, environment, folder.path(), {},
                                      ProcessLimits{limits.milliseconds, limits.memoryBytes, maxOutput}, stop);
    switch (run.end) {
    case LimitedRun::End::NotStarted:
        return fail(QStringLiteral("Ghostscript could not be started: %1").arg(run.startError));
    case LimitedRun::End::Cancelled: return fail(kPictureCancelledError);
    case LimitedRun::End::OverTime:
        return fail(QStringLiteral("The EPS picture took longer than %1 second%2 to draw and was stopped.")
                        .arg(limits.milliseconds / 1000.0)
                        .arg(limits.milliseconds == 1000 ? QString() : QStringLiteral("s")));
    case LimitedRun::End::OverOutput:
        return fail(QStringLiteral("The EPS picture drew more than one page and was stopped."));
    case LimitedRun::End::Crashed:
        return fail(QStringLiteral("The EPS picture passed the time or memory allowed to draw it and was stopped."));
    case LimitedRun::End::Exited: break;
    }
    QByteArray out = run.output;
    const QByteArray& messages = run.messages;
    if (run.code != 0 || out.isEmpty()) {
        const QString said = QString::fromLocal8Bit(messages);
        if (said.contains(QStringLiteral("invalidfileaccess")) || said.contains(QStringLiteral("invalidaccess")) ||
            said.contains(QStringLiteral("undefinedfilename")))
            return fail(QStringLiteral("The EPS picture asks for other files, devices or the network, which a picture "
                                       "may not do."));
        if (said.contains(QStringLiteral("VMerror")))
            return fail(QStringLiteral("The EPS picture passed the memory allowed to draw it."));
        // A procedure, string or token left open at the end of the file (or a stray closing
        // bracket): the text is not whole.
        if (said.contains(QStringLiteral("Error: /syntaxerror")))
            return fail(QStringLiteral("The EPS file is damaged: its PostScript is cut short or malformed."));
        static const QRegularExpression errorName(QStringLiteral("Error: (/\\w+)"));
        const QRegularExpressionMatch m = errorName.match(said);
        if (m.hasMatch())
            return fail(QStringLiteral("The EPS picture's PostScript fails (%1).").arg(m.captured(1)));
        return fail(QStringLiteral("The EPS picture draws nothing."));
    }
    QImage image = readChildPicture(out, budget);
    if (image.isNull())
        return fail(QStringLiteral("Ghostscript's picture of the EPS file could not be read."));
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    if (factor > 1) {
        if (image.width() != w * factor || image.height() != h * factor)
            return fail(QStringLiteral("Ghostscript's picture of the EPS file could not be read."));
        image = averagedDown(image, factor, w, h);
    }
    return PagePicture{std::move(image), box->size};
}

} // namespace cg
