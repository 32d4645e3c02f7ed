#include "platform/ca/render/BlurFilter.h"

#include "platform/ca/render/RenderList.h"

#include <QThreadPool>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace ca::render {
namespace {

// Spreads beyond this many pixels add nothing visible and would only cost time and memory.
constexpr double kMaxBlur = 500;
// Below these a blur changes no pixel worth changing.
constexpr double kMinGaussian = 0.25;
constexpr double kMinSpread = 0.5;
// Blurs spreading wider than twice this many pixels run on a copy scaled down until they
// spread this far: a wide blur leaves no detail that the smaller copy could lose, and its cost
// stops growing with the spread. Without it a document's blur of hundreds of pixels costs
// seconds a frame, most of them spent on the margin the spread adds around a small frame.
constexpr double kFullResolutionSpread = 32;

double usable(double radius)
{
    return std::isfinite(radius) ? std::clamp(radius, -kMaxBlur, kMaxBlur) : 0;
}

// Box sizes whose three passes approximate a Gaussian of deviation sigma.
std::array<int, 3> boxesForGauss(double sigma)
{
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    const double m = std::round((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4 * lower - 4));
    std::array<int, 3> sizes{};
    for (int i = 0; i < 3; ++i) {
        sizes[size_t(i)] = i < m ? lower : upper;
    }
    return sizes;
}

// One box pass of half-width r along lines of `count` pixels, `stride` pixels apart.
void boxLine(const QRgb* in, QRgb* out, int count, int stride, int r)
{
    if (r <= 0) {
        for (int i = 0; i < count; ++i) {
            out[i * stride] = in[i * stride];
        }
        return;
    }
    const int window = 2 * r + 1;
    int sum[4] = {0, 0, 0, 0};
    auto add = [&](int i, int sign) {
        if (i < 0 || i >= count) {
            return;
        }
        const QRgb p = in[i * stride];
        sum[0] += sign * int(qAlpha(p));
        sum[1] += sign * int(qRed(p));
        sum[2] += sign * int(qGreen(p));
        sum[3] += sign * int(qBlue(p));
    };
    for (int i = -r; i < r; ++i) {
        add(i, 1);
    }
    for (int i = 0; i < count; ++i) {
        add(i + r, 1);
        out[i * stride] = qRgba((sum[1] + window / 2) / window, (sum[2] + window / 2) / window,
                                (sum[3] + window / 2) / window, (sum[0] + window / 2) / window);
        add(i - r, -1);
    }
}

// Runs fn(from, to) over [0, count) in parts on the pool's threads when the image is large
// enough (`pixels`) to pay for it. Rows and columns are independent in every pass here.
template <typename Fn>
void inParts(int count, qint64 pixels, Fn&& fn)
{
    constexpr qint64 kParallelPixels = 256 * 256;
    const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    const int parts = pixels < kParallelPixels ? 1 : std::min(count, threads * 2);
    if (parts <= 1) {
        fn(0, count);
        return;
    }
    parallelFor(parts, [&](int p) { fn(int(qint64(count) * p / parts), int(qint64(count) * (p + 1) / parts)); });
}

void boxBlur(QImage& image, int r)
{
    const int w = image.width();
    const int h = image.height();
    const qint64 pixels = qint64(w) * h;
    const int stride = int(image.bytesPerLine() / 4);
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    inParts(h, pixels, [&](int from, int to) {
        std::vector<QRgb> line(static_cast<size_t>(w));
        for (int y = from; y < to; ++y) {
            QRgb* row = bits + qsizetype(y) * stride;
            boxLine(row, line.data(), w, 1, r);
            std::copy(line.begin(), line.end(), row);
        }
    });
    inParts(w, pixels, [&](int from, int to) {
        std::vector<QRgb> column(static_cast<size_t>(h));
        std::vector<QRgb> line(static_cast<size_t>(h));
        for (int x = from; x < to; ++x) {
            for (int y = 0; y < h; ++y) {
                column[size_t(y)] = bits[qsizetype(y) * stride + x];
            }
            boxLine(column.data(), line.data(), h, 1, r);
            for (int y = 0; y < h; ++y) {
                bits[qsizetype(y) * stride + x] = line[size_t(y)];
            }
        }
    });
}

// Pixels of an image read many times over, transparent beyond its edges.
struct Pixels {
    explicit Pixels(const QImage& image)
        : bits(image.constBits()), bytesPerLine(image.bytesPerLine()), width(image.width()), height(image.height())
    {
    }
    QRgb at(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            return 0;
        }
        return reinterpret_cast<const QRgb*>(bits + qsizetype(y) * bytesPerLine)[x];
    }
    const uchar* bits;
    qsizetype bytesPerLine;
    int width;
    int height;
};

// Averages, for each pixel within `only` (all of the image when it is null), the pixels
// nearest to the points scaled from `center` towards it by each of `scales`. A row's samples
// of one scale lie on one row of the image, found once per row.
void averageTowards(QImage& image, QPointF center, const std::vector<double>& scales, const QRect& only)
{
    const QRect rect = only.isNull() ? image.rect() : only & image.rect();
    if (rect.isEmpty() || scales.empty()) {
        return;
    }
    const QImage source = image.copy();
    const int w = source.width();
    const int h = source.height();
    const int n = int(scales.size());
    uchar* bits = image.bits(); // detached once, before the rows are shared out
    const qsizetype bytesPerLine = image.bytesPerLine();
    inParts(rect.height(), qint64(rect.width()) * rect.height() * n / 8, [&](int from, int to) {
        std::vector<const QRgb*> rows(size_t(n), nullptr);
        for (int y = rect.top() + from; y < rect.top() + to; ++y) {
            for (int i = 0; i < n; ++i) {
                const long sy = std::lround(center.y() + (y - center.y()) * scales[size_t(i)]);
                rows[size_t(i)] = sy >= 0 && sy < h ? reinterpret_cast<const QRgb*>(source.constScanLine(int(sy))) : nullptr;
            }
            auto* row = reinterpret_cast<QRgb*>(bits + qsizetype(y) * bytesPerLine);
            for (int x = rect.left(); x <= rect.right(); ++x) {
                int sum[4] = {0, 0, 0, 0};
                for (int i = 0; i < n; ++i) {
                    const QRgb* line = rows[size_t(i)];
                    if (!line) {
                        continue;
                    }
                    const long sx = std::lround(center.x() + (x - center.x()) * scales[size_t(i)]);
                    if (sx < 0 || sx >= w) {
                        continue;
                    }
                    const QRgb p = line[sx];
                    sum[0] += qAlpha(p);
                    sum[1] += qRed(p);
                    sum[2] += qGreen(p);
                    sum[3] += qBlue(p);
                }
                row[x] = qRgba(sum[1] / n, sum[2] / n, sum[3] / n, sum[0] / n);
            }
        }
    });
}

// The factor a blur of `spread` pixels is scaled down by (1: none).
int reductionFor(double spread)
{
    return spread > 2 * kFullResolutionSpread ? int(spread / kFullResolutionSpread) : 1;
}

// Blurs `image` through a copy scaled down by `factor`: `blur(copy, sx, sy)` filters the copy,
// whose pixels are sx × sy of the image's, and the result is scaled back up into `only` (all
// of the image when it is null) by bilinear interpolation.
template <typename Blur>
void blurReduced(QImage& image, int factor, const QRect& only, Blur&& blur)
{
    const QRect rect = only.isNull() ? image.rect() : only & image.rect();
    if (rect.isEmpty()) {
        return;
    }
    const QSize small((image.width() + factor - 1) / factor, (image.height() + factor - 1) / factor);
    // Qt's smooth scaling averages every source pixel into the smaller copy.
    QImage copy = image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (copy.isNull()) {
        return;
    }
    const double sx = double(copy.width()) / image.width();
    const double sy = double(copy.height()) / image.height();
    blur(copy, sx, sy);
    if (rect == image.rect()) {
        // All of it: Qt's smooth scaling interpolates bilinearly too (written back in place).
        const QImage back = copy.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (back.size() == image.size()) {
            for (int y = 0; y < image.height(); ++y) {
                std::memcpy(image.scanLine(y), back.constScanLine(y), sizeof(QRgb) * size_t(image.width()));
            }
            return;
        }
    }
    const int w = copy.width();
    const int h = copy.height();
    uchar* bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    inParts(rect.height(), qint64(rect.width()) * rect.height(), [&](int from, int to) {
        for (int y = rect.top() + from; y < rect.top() + to; ++y) {
            const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, double(h - 1));
            const int y0 = int(fy);
            const int y1 = std::min(y0 + 1, h - 1);
            const int wy = int((fy - y0) * 256);
            const auto* row0 = reinterpret_cast<const QRgb*>(copy.constScanLine(y0));
            const auto* row1 = reinterpret_cast<const QRgb*>(copy.constScanLine(y1));
            auto* out = reinterpret_cast<QRgb*>(bits + qsizetype(y) * bytesPerLine);
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, double(w - 1));
                const int x0 = int(fx);
                const int x1 = std::min(x0 + 1, w - 1);
                const int wx = int((fx - x0) * 256);
                auto mix = [&](int shift) {
                    const int top = int((row0[x0] >> shift) & 0xff) * (256 - wx) + int((row0[x1] >> shift) & 0xff) * wx;
                    const int bottom = int((row1[x0] >> shift) & 0xff) * (256 - wx) + int((row1[x1] >> shift) & 0xff) * wx;
                    return QRgb(((top * (256 - wy) + bottom * wy) >> 16) & 0xff) << shift;
                };
                out[x] = mix(24) | mix(16) | mix(8) | mix(0);
            }
        }
    });
}

// Averages the pixels at `offsets` from each pixel of the image within `only` (all when it is
// null). Where every offset lands inside the image, each sample is a fixed distance in memory
// and needs no bounds check; only the edges read through `Pixels`.
void averageOffsets(QImage& image, const std::vector<QPoint>& offsets, const QRect& only)
{
    const QRect rect = only.isNull() ? image.rect() : only & image.rect();
    if (rect.isEmpty() || offsets.empty()) {
        return;
    }
    const QImage source = image.copy();
    const Pixels in(source);
    const auto* sourceBits = reinterpret_cast<const QRgb*>(source.constBits());
    const qsizetype sourceStride = source.bytesPerLine() / qsizetype(sizeof(QRgb));
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    std::vector<qsizetype> steps;
    steps.reserve(offsets.size());
    for (const QPoint& o : offsets) {
        minX = std::min(minX, o.x());
        maxX = std::max(maxX, o.x());
        minY = std::min(minY, o.y());
        maxY = std::max(maxY, o.y());
        steps.push_back(qsizetype(o.y()) * sourceStride + o.x());
    }
    const int n = int(offsets.size());
    uchar* bits = image.bits(); // detached once, before the rows are shared out
    const qsizetype bytesPerLine = image.bytesPerLine();
    inParts(rect.height(), qint64(rect.width()) * rect.height() * n / 8, [&](int from, int to) {
        for (int y = rect.top() + from; y < rect.top() + to; ++y) {
            auto* row = reinterpret_cast<QRgb*>(bits + qsizetype(y) * bytesPerLine);
            // The pixels of this row whose samples all lie inside the image.
            const bool rowInside = y + minY >= 0 && y + maxY < in.height;
            const int insideFrom = rowInside ? std::max(rect.left(), -minX) : rect.right() + 1;
            const int insideTo = rowInside ? std::min(rect.right(), in.width - 1 - maxX) : rect.right();
            for (int x = rect.left(); x <= rect.right(); ++x) {
                int sum[4] = {0, 0, 0, 0};
                auto add = [&sum](QRgb p) {
                    sum[0] += qAlpha(p);
                    sum[1] += qRed(p);
                    sum[2] += qGreen(p);
                    sum[3] += qBlue(p);
                };
                if (x >= insideFrom && x <= insideTo) {
                    const QRgb* at = sourceBits + qsizetype(y) * sourceStride + x;
                    for (const qsizetype step : steps) {
                        add(at[step]);
                    }
                } else {
                    for (const QPoint& o : offsets) {
                        add(in.at(x + o.x(), y + o.y()));
                    }
                }
                row[x] = qRgba(sum[1] / n, sum[2] / n, sum[3] / n, sum[0] / n);
            }
        }
    });
}

void motionBlurFull(QImage& image, double radius, double angle, const QRect& only)
{
    const int n = std::clamp(int(std::ceil(radius)) * 2 + 1, 3, 129);
    const double dx = std::cos(angle);
    const double dy = -std::sin(angle);
    // The samples lie along the same line from every pixel: the nearest pixel to each is the
    // same offset everywhere.
    std::vector<QPoint> offsets;
    offsets.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double t = -radius + 2 * radius * i / (n - 1);
        offsets.emplace_back(int(std::floor(dx * t + 0.5)), int(std::floor(dy * t + 0.5)));
    }
    averageOffsets(image, offsets, only);
}

void zoomBlurFull(QImage& image, QPointF center, double amount, const QRect& only)
{
    double far = 1;
    for (const QPointF c : {QPointF(0, 0), QPointF(image.width(), 0), QPointF(0, image.height()),
                            QPointF(image.width(), image.height())}) {
        far = std::max(far, std::hypot(c.x() - center.x(), c.y() - center.y()));
    }
    const int n = std::clamp(int(std::ceil(std::abs(amount))) + 1, 3, 65);
    // Samples from the pixel inwards, the farthest pixels reaching `amount` pixels.
    std::vector<double> scales;
    scales.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        scales.push_back(1 - (amount / far) * i / (n - 1));
    }
    averageTowards(image, center, scales, only);
}

void gaussianBlurFull(QImage& image, double radius, const QRect& only)
{
    const std::array<int, 3> boxes = boxesForGauss(radius / 2);
    const QRect rect = only.isNull() ? image.rect() : only & image.rect();
    if (rect.isEmpty()) {
        return;
    }
    int reach = 0;
    for (int size : boxes) {
        reach += (size - 1) / 2;
    }
    // The passes change no pixel of `only` through what lies farther from it than they
    // reach: a group padded for a wide blur after this one need not be filtered whole.
    auto passes = [&boxes](QImage& target) {
        for (int size : boxes) {
            boxBlur(target, (size - 1) / 2);
        }
    };
    const QRect read = rect.adjusted(-reach, -reach, reach, reach) & image.rect();
    if (read == image.rect()) {
        passes(image);
        return;
    }
    QImage part = image.copy(read);
    passes(part);
    const QPoint from = rect.topLeft() - read.topLeft();
    for (int y = 0; y < rect.height(); ++y) {
        std::memcpy(reinterpret_cast<QRgb*>(image.scanLine(rect.top() + y)) + rect.left(),
                    reinterpret_cast<const QRgb*>(part.constScanLine(from.y() + y)) + from.x(),
                    sizeof(QRgb) * size_t(rect.width()));
    }
}

double spreadOf(const BlurStep& step)
{
    return std::abs(usable(step.radius));
}

// `step` as it applies to a copy of an image scaled by sx × sy, whose top-left pixel is
// device pixel `origin`, the copy's top-left pixel being the device's origin.
BlurStep scaledStep(const BlurStep& step, QPoint origin, double sx, double sy)
{
    BlurStep scaled = step;
    switch (step.type) {
    case BlurStep::Type::Gaussian:
        scaled.radius = step.radius * (sx + sy) / 2;
        break;
    case BlurStep::Type::Motion: {
        // The direction keeps its angle on the device when the two ratios differ.
        const double x = std::cos(step.angle) * sx;
        const double y = std::sin(step.angle) * sy;
        scaled.radius = step.radius * std::hypot(x, y);
        scaled.angle = std::atan2(y, x);
        break;
    }
    case BlurStep::Type::Zoom:
        scaled.radius = step.radius * (sx + sy) / 2;
        scaled.center = QPointF((step.center.x() - origin.x()) * sx, (step.center.y() - origin.y()) * sy);
        break;
    }
    return scaled;
}

// How many of `steps`, from the first, run together on one scaled-down copy: all up to the
// last one that runs on a copy of its own, when others run before it (none otherwise). A
// narrow blur before a wide one would otherwise filter the wide one's whole reach at full
// resolution, detail the wide one then leaves nothing of.
std::size_t stepsOnCopy(const std::vector<BlurStep>& steps)
{
    for (std::size_t i = steps.size(); i > 1; --i) {
        if (reductionFor(spreadOf(steps[i - 1])) > 1) {
            return i;
        }
    }
    return 0;
}

// The copy the first `count` steps run on: its scale factor and ratios to the image.
struct CopyScale {
    int factor;
    double sx;
    double sy;
    qint64 pixels;
};

CopyScale copyScale(const std::vector<BlurStep>& steps, std::size_t count, QSize image)
{
    CopyScale c;
    c.factor = reductionFor(spreadOf(steps[count - 1]));
    const int w = (image.width() + c.factor - 1) / c.factor;
    const int h = (image.height() + c.factor - 1) / c.factor;
    c.sx = image.width() > 0 ? double(w) / image.width() : 1;
    c.sy = image.height() > 0 ? double(h) / image.height() : 1;
    c.pixels = qint64(w) * h;
    return c;
}

// What the first `count` steps cost together on their copy: scaling the image down, the
// steps over the whole copy, and scaling back into `only`.
qint64 copyCost(const std::vector<BlurStep>& steps, std::size_t count, QSize image, const QRect& only)
{
    const CopyScale c = copyScale(steps, count, image);
    qint64 cost = qint64(image.width()) * image.height() + qint64(only.width()) * only.height();
    for (std::size_t i = 0; i < count; ++i) {
        cost += blurCost(scaledStep(steps[i], QPoint(), c.sx, c.sy), c.pixels);
    }
    return cost;
}

// What one step costs alone over `only`: a Gaussian also filters the pixels its passes read
// around it.
qint64 stepCost(const BlurStep& step, const QRect& only, const QRect& image)
{
    const int reads = step.type == BlurStep::Type::Gaussian ? blurMargin(step) : 0;
    const QRect work = only.adjusted(-reads, -reads, reads, reads) & image;
    return blurCost(step, qint64(work.width()) * work.height());
}

// What applyBlurs does, in order: the steps before `last` together on one scaled-down copy
// (`onCopy`), or the one step before `last` alone; with its cost in samples. A step whose
// region is empty does nothing and is left out.
struct BlurUnit {
    std::size_t last;
    bool onCopy;
    qint64 cost;
};

std::vector<BlurUnit> blurUnits(const std::vector<BlurStep>& steps, QSize image, const std::vector<QRect>& only)
{
    std::vector<BlurUnit> units;
    const std::size_t together = stepsOnCopy(steps);
    if (together > 0 && !only[together - 1].isEmpty()) {
        units.push_back({together, true, copyCost(steps, together, image, only[together - 1])});
    }
    for (std::size_t i = together; i < steps.size(); ++i) {
        if (!only[i].isEmpty()) {
            units.push_back({i + 1, false, stepCost(steps[i], only[i], QRect(QPoint(), image))});
        }
    }
    return units;
}

} // namespace

int gaussianMargin(double radius)
{
    radius = usable(radius);
    return radius > 0 ? int(std::ceil(radius * 1.5)) + 1 : 0;
}

int motionMargin(double radius)
{
    radius = std::abs(usable(radius));
    return radius > 0 ? int(std::ceil(radius)) + 1 : 0;
}

void gaussianBlur(QImage& image, double radius, const QRect& only)
{
    radius = usable(radius);
    if (radius <= kMinGaussian || image.isNull()) {
        return;
    }
    Q_ASSERT(image.format() == QImage::Format_ARGB32_Premultiplied);
    if (const int factor = reductionFor(radius); factor > 1) {
        blurReduced(image, factor, only, [&](QImage& copy, double sx, double sy) {
            const BlurStep scaled = scaledStep({BlurStep::Type::Gaussian, radius, 0, {}}, QPoint(), sx, sy);
            gaussianBlurFull(copy, scaled.radius, {});
        });
        return;
    }
    gaussianBlurFull(image, radius, only);
}

void motionBlur(QImage& image, double radius, double angle, const QRect& only)
{
    radius = std::abs(usable(radius));
    if (!std::isfinite(angle)) {
        return;
    }
    if (radius < kMinSpread || image.isNull()) {
        return;
    }
    Q_ASSERT(image.format() == QImage::Format_ARGB32_Premultiplied);
    if (const int factor = reductionFor(radius); factor > 1) {
        blurReduced(image, factor, only, [&](QImage& copy, double sx, double sy) {
            const BlurStep scaled = scaledStep({BlurStep::Type::Motion, radius, angle, {}}, QPoint(), sx, sy);
            motionBlurFull(copy, scaled.radius, scaled.angle, {});
        });
        return;
    }
    motionBlurFull(image, radius, angle, only);
}

void zoomBlur(QImage& image, QPointF center, double amount, const QRect& only)
{
    amount = usable(amount);
    if (!std::isfinite(center.x()) || !std::isfinite(center.y())) {
        return;
    }
    if (std::abs(amount) < kMinSpread || image.isNull()) {
        return;
    }
    Q_ASSERT(image.format() == QImage::Format_ARGB32_Premultiplied);
    if (const int factor = reductionFor(std::abs(amount)); factor > 1) {
        blurReduced(image, factor, only, [&](QImage& copy, double sx, double sy) {
            const BlurStep scaled = scaledStep({BlurStep::Type::Zoom, amount, 0, center}, QPoint(), sx, sy);
            zoomBlurFull(copy, scaled.center, scaled.radius, {});
        });
        return;
    }
    zoomBlurFull(image, center, amount, only);
}

int blurMargin(const BlurStep& step)
{
    switch (step.type) {
    case BlurStep::Type::Gaussian:
        return gaussianMargin(step.radius);
    case BlurStep::Type::Motion:
    case BlurStep::Type::Zoom:
        return motionMargin(step.radius);
    }
    return 0;
}

bool hasEffect(const BlurStep& step)
{
    const double radius = std::abs(usable(step.radius));
    switch (step.type) {
    case BlurStep::Type::Gaussian:
        return usable(step.radius) > kMinGaussian;
    case BlurStep::Type::Motion:
        return radius >= kMinSpread && std::isfinite(step.angle);
    case BlurStep::Type::Zoom:
        return radius >= kMinSpread && std::isfinite(step.center.x()) && std::isfinite(step.center.y());
    }
    return false;
}

qint64 blurCost(const BlurStep& step, qint64 pixels)
{
    const double spread = std::abs(usable(step.radius));
    switch (step.type) {
    case BlurStep::Type::Gaussian:
        return pixels * 8; // six box passes, whatever the radius
    case BlurStep::Type::Motion:
        return pixels * std::clamp(qint64(std::ceil(spread)) * 2 + 1, qint64(3), qint64(129));
    case BlurStep::Type::Zoom:
        return pixels * std::clamp(qint64(std::ceil(spread)) + 1, qint64(3), qint64(65));
    }
    return pixels;
}

void applyBlur(QImage& image, const BlurStep& step, QPoint origin, const QRect& only)
{
    switch (step.type) {
    case BlurStep::Type::Gaussian:
        gaussianBlur(image, step.radius, only);
        break;
    case BlurStep::Type::Motion:
        motionBlur(image, step.radius, step.angle, only);
        break;
    case BlurStep::Type::Zoom:
        zoomBlur(image, step.center - QPointF(origin), step.radius, only);
        break;
    }
}

std::vector<QRect> blurRegions(const std::vector<BlurStep>& steps, const QRect& target, const QRect& bound)
{
    int later = 0;
    for (const BlurStep& step : steps) {
        later += blurMargin(step);
    }
    std::vector<QRect> regions;
    regions.reserve(steps.size());
    for (const BlurStep& step : steps) {
        later -= blurMargin(step);
        regions.push_back((target.adjusted(-later, -later, later, later) & bound).translated(-bound.topLeft()));
    }
    return regions;
}

void applyBlurs(QImage& image, const std::vector<BlurStep>& steps, QPoint origin, const std::vector<QRect>& only,
                const std::function<bool(qint64)>& take)
{
    for (const BlurUnit& unit : blurUnits(steps, image.size(), only)) {
        if (!take(unit.cost)) {
            continue;
        }
        if (!unit.onCopy) {
            applyBlur(image, steps[unit.last - 1], origin, only[unit.last - 1]);
            continue;
        }
        const CopyScale scale = copyScale(steps, unit.last, image.size());
        blurReduced(image, scale.factor, only[unit.last - 1], [&](QImage& copy, double sx, double sy) {
            for (std::size_t i = 0; i < unit.last; ++i) {
                applyBlur(copy, scaledStep(steps[i], origin, sx, sy), QPoint());
            }
        });
    }
}

qint64 blursCost(const std::vector<BlurStep>& steps, QSize image, const std::vector<QRect>& only)
{
    qint64 cost = 0;
    for (const BlurUnit& unit : blurUnits(steps, image, only)) {
        cost += unit.cost;
    }
    return cost;
}

} // namespace ca::render
