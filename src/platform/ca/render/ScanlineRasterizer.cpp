#include "platform/ca/render/ScanlineRasterizer.h"

#include "platform/ca/render/RenderList.h"
#include "platform/ca/render/SpanBlend.h"

#include <QGradient>
#include <QRgba64>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace ca::render {

namespace {

// Largest distance, in pixels, between a curve and the lines that replace it.
constexpr double kFlatness = 0.125;
// However large a visible curve, it becomes at most this many lines.
constexpr int kMaxCurveLines = 512;
constexpr int kTableSize = 1024;
constexpr size_t kMaxTables = 64;
constexpr int kPrefetchRows = 8;
constexpr size_t kKeptCellsPerRow = 512;

// Coverage of a pixel whose summed signed area is `area`, as the raster engine quantises it.
inline int alphaOf(float area, bool evenOdd)
{
    float v = std::fabs(area);
    if (evenOdd) {
        // Only the parity of a (possibly enormous) winding matters.
        if (v >= 2) {
            v = std::fmod(v, 2.0f);
        }
        const int a = int(v * 256.0f);
        return a > 256 ? 512 - a : (a == 256 ? 255 : a);
    }
    return v >= 1 ? 255 : int(v * 256.0f);
}

// a · b / 255, rounded: coverages multiplied.
inline std::uint32_t mul255(std::uint32_t a, std::uint32_t b)
{
    const std::uint32_t t = a * b;
    return (t + (t >> 8) + 0x80) >> 8;
}

// The largest gradient parameter (table positions per pixel, or at the origin) drawn; a
// gradient that changes this fast across a pixel is no gradient anyone sees.
constexpr double kMaxGradientParameter = 1e30;

bool finite(double v)
{
    return std::isfinite(v);
}

// a + (b − a) · t, t in [0, 1], without overflowing for coordinates near the double range.
double lerp(double a, double b, double t)
{
    if (std::fabs(a) < 1e300 && std::fabs(b) < 1e300) {
        return a + (b - a) * t;
    }
    return a * (1 - t) + b * t;
}

std::uint64_t mix(std::uint64_t h, std::uint64_t v)
{
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h * 0x100000001b3ULL;
}

std::uint64_t bitsOf(double v)
{
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

QRgba64 withAlpha256(QRgba64 c, int alpha256)
{
    return QRgba64::fromRgba64(c.red(), c.green(), c.blue(), quint16((uint(c.alpha()) * uint(alpha256)) >> 8));
}

// The colour table the raster engine interpolates a gradient into: entry i is the colour at
// i / 1023, stops premultiplied before interpolation unless the gradient asks otherwise, with
// the painter's opacity folded into alpha.
void buildTable(const QGradientStops& stops, bool premultipliedInterpolation, int alpha256, std::uint32_t* table)
{
    const int count = int(stops.size());
    struct Rgba {
        float v[4];
    };
    auto prepare = [&](int i) {
        QRgba64 c = withAlpha256(stops[i].second.rgba64(), alpha256);
        if (premultipliedInterpolation) {
            c = c.premultiplied();
        }
        return Rgba{{float(c.red()), float(c.green()), float(c.blue()), float(c.alpha())}};
    };
    auto pack = [&](Rgba c) {
        if (premultipliedInterpolation) {
            // Rounding must not leave a colour channel above alpha.
            c.v[0] = std::min(c.v[0], c.v[3]);
            c.v[1] = std::min(c.v[1], c.v[3]);
            c.v[2] = std::min(c.v[2], c.v[3]);
        }
        QRgba64 p = QRgba64::fromRgba64(quint16(c.v[0] + 0.5f), quint16(c.v[1] + 0.5f), quint16(c.v[2] + 0.5f),
                                        quint16(c.v[3] + 0.5f));
        if (!premultipliedInterpolation) {
            p = p.premultiplied();
        }
        return std::uint32_t(p.toArgb32());
    };
    constexpr double kStep = 1.0 / (kTableSize - 1);
    int i = 0;
    const std::uint32_t first = pack(prepare(0));
    for (; i < kTableSize && (count == 1 || i * kStep <= stops[0].first); ++i) {
        table[i] = first;
    }
    for (int k = 0; k + 1 < count && i < kTableSize; ++k) {
        const double from = stops[k].first, to = stops[k + 1].first;
        const Rgba left = prepare(k), right = prepare(k + 1);
        const double scale = to > from ? 1 / (to - from) : 0;
        // Within the segment each channel is affine in the entry index: base + slope · i.
        Rgba base, slope;
        for (int ch = 0; ch < 4; ++ch) {
            const double d = (right.v[ch] - left.v[ch]) * scale;
            slope.v[ch] = float(d * kStep);
            base.v[ch] = float(left.v[ch] - d * from);
        }
        for (; i < kTableSize && i * kStep < to; ++i) {
            Rgba c;
            for (int ch = 0; ch < 4; ++ch) {
                c.v[ch] = scale > 0 ? std::clamp(base.v[ch] + slope.v[ch] * float(i), 0.0f, 65535.0f) : right.v[ch];
            }
            table[i] = pack(c);
        }
    }
    const std::uint32_t last = pack(prepare(count - 1));
    for (; i < kTableSize; ++i) {
        table[i] = last;
    }
}

} // namespace

// What a span is painted with: a premultiplied colour or a gradient colour table indexed by
// a position that is affine (linear) or a distance (radial) in target pixels.
struct ScanlineRasterizer::Paint {
    enum class Kind { None, Solid, Linear, Radial, Coverage };
    Kind kind = Kind::None;
    bool plus = false; // added, not composited over
    // Coverage: spans write their coverage into these rows instead of painting.
    uchar* coverageBits = nullptr;
    qsizetype coverageStride = 0;
    // Clipped: every pixel's coverage is scaled by these rows' (same size as the target).
    const uchar* clipBits = nullptr;
    qsizetype clipStride = 0;
    std::uint32_t color = 0;
    const std::uint32_t* table = nullptr;
    // Linear: table position of pixel (x, y) is tx·x + ty·y + t0 (pixel centres folded in).
    double tx = 0, ty = 0, t0 = 0;
    // Radial: offset from the centre in table units is (ux·x + vx·y + ox, uy·x + vy·y + oy).
    double ux = 0, uy = 0, vx = 0, vy = 0, ox = 0, oy = 0;
};

namespace {

// Table positions are computed in single precision, which vectorises; positions are clamped to
// the table before any conversion, so far-away pixels stay exact (pad spread).
void fetchLinear(const ScanlineRasterizer::Paint& p, int x, int y, int n, std::uint32_t* out, int* index)
{
    const float base = float(p.tx * x + p.ty * y + p.t0 + 0.5), step = float(p.tx);
    for (int i = 0; i < n; ++i) {
        index[i] = int(std::clamp(base + step * float(i), 0.0f, float(kTableSize - 1)));
    }
    for (int i = 0; i < n; ++i) {
        out[i] = p.table[index[i]];
    }
}

void fetchRadial(const ScanlineRasterizer::Paint& p, int x, int y, int n, std::uint32_t* out, int* index)
{
    const float gx = float(p.ux * x + p.vx * y + p.ox), gy = float(p.uy * x + p.vy * y + p.oy);
    const float ux = float(p.ux), uy = float(p.uy);
    for (int i = 0; i < n; ++i) {
        const float dx = gx + ux * float(i), dy = gy + uy * float(i);
        index[i] = int(std::min(std::sqrt(dx * dx + dy * dy) + 0.5f, float(kTableSize - 1)));
    }
    for (int i = 0; i < n; ++i) {
        out[i] = p.table[index[i]];
    }
}

void insertionSort(ScanlineRasterizer::Cell* cells, size_t n)
{
    for (size_t i = 1; i < n; ++i) {
        const ScanlineRasterizer::Cell c = cells[i];
        size_t j = i;
        while (j > 0 && cells[j - 1].x > c.x) {
            cells[j] = cells[j - 1];
            --j;
        }
        cells[j] = c;
    }
}

} // namespace

ScanlineRasterizer::ScanlineRasterizer() = default;
ScanlineRasterizer::~ScanlineRasterizer() = default;

bool ScanlineRasterizer::handlesBrush(const QBrush& brush)
{
    switch (brush.style()) {
    case Qt::NoBrush:
    case Qt::SolidPattern:
        return true;
    case Qt::LinearGradientPattern:
    case Qt::RadialGradientPattern: {
        const QGradient* g = brush.gradient();
        if (!g || g->coordinateMode() != QGradient::LogicalMode || g->spread() != QGradient::PadSpread
            || brush.transform().type() > QTransform::TxShear || !brush.transform().isInvertible()) {
            return false;
        }
        if (g->type() == QGradient::RadialGradient) {
            const auto* r = static_cast<const QRadialGradient*>(g);
            return r->focalRadius() == 0 && r->focalPoint() == r->center() && r->centerRadius() > 0;
        }
        return g->type() == QGradient::LinearGradient;
    }
    default:
        return false;
    }
}

namespace {

// An axis-aligned rectangle drawn from its top-left corner along the top edge first, as
// addRect makes it: QPainter clips to such a path as to a rectangle.
bool isRectPath(const QPainterPath& path)
{
    const int n = path.elementCount();
    if (n != 4 && n != 5) {
        return false;
    }
    QPainterPath::Element e[5];
    for (int i = 0; i < n; ++i) {
        e[i] = path.elementAt(i);
        if (e[i].type != (i == 0 ? QPainterPath::MoveToElement : QPainterPath::LineToElement)) {
            return false;
        }
    }
    return e[0].x == e[3].x && e[1].x == e[2].x && e[0].y == e[1].y && e[2].y == e[3].y && e[0].x < e[2].x
           && e[0].y < e[2].y && (n == 4 || (e[4].x == e[0].x && e[4].y == e[0].y));
}

bool isAffineClip(const ClipChain* clip)
{
    for (; clip; clip = clip->parent.get()) {
        if (clip->transform.type() > QTransform::TxShear) {
            return false;
        }
    }
    return true;
}

bool isPixelClip(const ClipChain* clip)
{
    for (; clip; clip = clip->parent.get()) {
        if (clip->transform.type() > QTransform::TxScale || !isRectPath(clip->path)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool ScanlineRasterizer::handles(const RenderItem& item)
{
    return item.kind == RenderItem::Kind::Fill && item.path && item.antialias
           && (item.mode == QPainter::CompositionMode_SourceOver || item.mode == QPainter::CompositionMode_Plus)
           && item.transform.type() <= QTransform::TxShear
           && handlesBrush(item.brush) && isAffineClip(item.clip.get());
}

std::optional<QRect> ScanlineRasterizer::pixelClip(const ClipChain& clip, const QTransform& shift)
{
    if (!isPixelClip(&clip)) {
        return std::nullopt;
    }
    std::optional<QRect> pixels;
    for (const ClipChain* c = &clip; c; c = c->parent.get()) {
        const QPainterPath::Element a = c->path.elementAt(0), b = c->path.elementAt(2);
        const QRectF r = (c->transform * shift).mapRect(QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)));
        if (!finite(r.left()) || !finite(r.top()) || !finite(r.right()) || !finite(r.bottom())) {
            return QRect();
        }
        // Whole pixels, clamped well inside int range.
        auto round = [](double v) { return qRound(std::clamp(v, -1e9, 1e9)); };
        const QRect edges(QPoint(round(r.left()), round(r.top())), QPoint(round(r.right()) - 1, round(r.bottom()) - 1));
        pixels = pixels ? (*pixels & edges) : edges;
    }
    return pixels;
}

void ScanlineRasterizer::fillItem(const RenderItem& item, const QTransform& shift, const RasterTarget& target)
{
    const QTransform toTarget = item.transform * shift;
    if (!item.clip) {
        fill(*item.path, toTarget, item.brush, item.opacity, target, item.mode);
        return;
    }
    const std::optional<QRect> rect = pixelClip(*item.clip, shift);
    if (!rect && !(maskClip_ == item.clip && maskShift_ == shift && maskTarget_ == target.bits
                   && maskSize_ == QSize(target.width, target.height))) {
        // Items under one clip follow each other: its mask is made once for the band. Holding
        // the chain keeps its address from being reused by another while remembered.
        maskPixels_ = clipMask(*item.clip, shift, target);
        maskClip_ = item.clip;
        maskShift_ = shift;
        maskTarget_ = target.bits;
        maskSize_ = QSize(target.width, target.height);
    }
    const QRect pixels = (rect ? *rect : maskPixels_) & QRect(0, 0, target.width, target.height);
    if (pixels.isEmpty()) {
        return;
    }
    const RasterTarget clipped{target.bits + qsizetype(pixels.top()) * target.stride + qsizetype(pixels.left()) * 4,
                               target.stride, pixels.width(), pixels.height()};
    if (!rect) {
        clipBits_ = mask_.data();
        clipStride_ = pixels.width();
    }
    fill(*item.path, toTarget * QTransform::fromTranslate(-pixels.left(), -pixels.top()), item.brush, item.opacity,
         clipped, item.mode);
    clipBits_ = nullptr;
}

QRect ScanlineRasterizer::clipMask(const ClipChain& clip, const QTransform& shift, const RasterTarget& target)
{
    std::vector<const ClipChain*> chain;
    for (const ClipChain* c = &clip; c; c = c->parent.get()) {
        chain.insert(chain.begin(), c);
    }
    const QRect region = shift.mapRect(QRectF(clip.deviceBounds)).toAlignedRect() & QRect(0, 0, target.width, target.height);
    if (region.isEmpty()) {
        return {};
    }
    const size_t size = size_t(region.width()) * size_t(region.height());
    mask_.assign(size, 0);
    layer_.resize(size);
    // Rectangles (under scales) clip to whole pixels while every clip before them did too;
    // any other clip, and every one after it, is an antialiased coverage, multiplied in.
    QRect hard = region;
    bool antialiased = false;
    for (const ClipChain* c : chain) {
        if (!antialiased && c->transform.type() <= QTransform::TxScale && isRectPath(c->path)) {
            hard &= *pixelClip(ClipChain{nullptr, c->transform, c->path, {}}, shift);
            continue;
        }
        std::fill(layer_.begin(), layer_.end(), 0);
        const QTransform toRegion = c->transform * shift * QTransform::fromTranslate(-region.left(), -region.top());
        coverPath(c->path, toRegion, region.width(), region.height(), layer_.data());
        if (!antialiased) {
            const QRect keep = hard.translated(-region.topLeft()) & QRect(0, 0, region.width(), region.height());
            for (int y = keep.top(); y <= keep.bottom(); ++y) {
                const size_t at = size_t(y) * size_t(region.width());
                std::copy(layer_.begin() + qsizetype(at) + keep.left(), layer_.begin() + qsizetype(at) + keep.right() + 1,
                          mask_.begin() + qsizetype(at) + keep.left());
            }
            antialiased = true;
        } else {
            for (size_t i = 0; i < size; ++i) {
                mask_[i] = std::uint8_t(mul255(mask_[i], layer_[i]));
            }
        }
    }
    return antialiased ? region : hard;
}

void ScanlineRasterizer::coverPath(const QPainterPath& path, const QTransform& m, int width, int height, std::uint8_t* out)
{
    if (!walk(path, m, width, height)) {
        return;
    }
    Paint paint;
    paint.kind = Paint::Kind::Coverage;
    paint.coverageBits = out;
    paint.coverageStride = width;
    sweep(paint, path.fillRule() == Qt::OddEvenFill, RasterTarget{out, width, width, height});
}

bool ScanlineRasterizer::walk(const QPainterPath& path, const QTransform& m, int width, int height)
{
    width_ = width;
    height_ = height;
    if (rows_.size() < size_t(height_)) {
        rows_.resize(size_t(height_));
    }
    if (coverage_.size() < size_t(width_)) {
        coverage_.resize(size_t(width_));
        colors_.resize(size_t(width_));
        index_.resize(size_t(width_));
    }
    minRow_ = INT_MAX;
    maxRow_ = -1;
    finite_ = true;
    addPath(path, m);
    if (maxRow_ < minRow_) {
        return false;
    }
    if (!finite_) {
        clearRows();
        return false;
    }
    return true;
}

void ScanlineRasterizer::clearRows()
{
    for (int r = minRow_; r <= maxRow_; ++r) {
        rows_[size_t(r)].clear();
    }
}

void ScanlineRasterizer::fill(const QPainterPath& path, const QTransform& toTarget, const QBrush& brush, double opacity,
                              const RasterTarget& target, QPainter::CompositionMode mode)
{
    if (target.width <= 0 || target.height <= 0 || brush.style() == Qt::NoBrush || !(opacity > 0)
        || path.elementCount() == 0) {
        return;
    }
    if (!walk(path, toTarget, target.width, target.height)) {
        return;
    }
    Paint paint;
    paint.plus = mode == QPainter::CompositionMode_Plus;
    paint.clipBits = clipBits_;
    paint.clipStride = clipStride_;
    {
        const int alpha256 = std::clamp(int(std::lround(std::min(opacity, 1.0) * 256)), 0, 256);
        if (brush.style() == Qt::SolidPattern) {
            paint.kind = Paint::Kind::Solid;
            paint.color = std::uint32_t(withAlpha256(brush.color().rgba64(), alpha256).premultiplied().toArgb32());
            if (paint.color == 0) {
                paint.kind = Paint::Kind::None;
            }
        } else {
            const QGradient& g = *brush.gradient();
            const QGradientStops stops = g.stops();
            const bool premultiplied = g.interpolationMode() == QGradient::ColorInterpolation;
            std::uint64_t key = mix(std::uint64_t(alpha256), premultiplied ? 1 : 2);
            for (const auto& stop : stops) {
                key = mix(mix(key, bitsOf(stop.first)), stop.second.rgba64());
            }
            auto it = std::find_if(tables_.begin(), tables_.end(), [key](const Table& t) { return t.key == key; });
            if (it == tables_.end()) {
                if (tables_.size() >= kMaxTables) {
                    tables_.erase(tables_.begin());
                }
                tables_.emplace_back();
                it = tables_.end() - 1;
                it->key = key;
                buildTable(stops, premultiplied, alpha256, it->colors.data());
            }
            paint.table = it->colors.data();
            // Target pixel → gradient space.
            const QTransform inverse = (brush.transform() * toTarget).inverted();
            const double i11 = inverse.m11(), i12 = inverse.m12(), i21 = inverse.m21(), i22 = inverse.m22();
            const double cx = 0.5 * i11 + 0.5 * i21 + inverse.dx(), cy = 0.5 * i12 + 0.5 * i22 + inverse.dy();
            if (g.type() == QGradient::LinearGradient) {
                const auto& lg = static_cast<const QLinearGradient&>(g);
                const double ex = lg.finalStop().x() - lg.start().x(), ey = lg.finalStop().y() - lg.start().y();
                const double l = ex * ex + ey * ey;
                paint.kind = Paint::Kind::Linear;
                if (l > 0) {
                    const double k = (kTableSize - 1) / l;
                    paint.tx = (i11 * ex + i12 * ey) * k;
                    paint.ty = (i21 * ex + i22 * ey) * k;
                    paint.t0 = ((cx - lg.start().x()) * ex + (cy - lg.start().y()) * ey) * k;
                }
            } else {
                const auto& rg = static_cast<const QRadialGradient&>(g);
                const double k = (kTableSize - 1) / rg.centerRadius();
                paint.kind = Paint::Kind::Radial;
                paint.ux = i11 * k;
                paint.uy = i12 * k;
                paint.vx = i21 * k;
                paint.vy = i22 * k;
                paint.ox = (cx - rg.center().x()) * k;
                paint.oy = (cy - rg.center().y()) * k;
            }
            // Table positions are computed in single precision from these: a parameter that is
            // finite as a double can still overflow a float, and infinities of opposite sign
            // in one position make a NaN, which indexes outside the table. Bounded like this,
            // every position of a target up to 10^5 pixels across stays finite.
            auto usable = [](double v) { return finite(v) && std::fabs(v) <= kMaxGradientParameter; };
            if (!usable(paint.tx) || !usable(paint.ty) || !usable(paint.t0) || !usable(paint.ux) || !usable(paint.uy)
                || !usable(paint.vx) || !usable(paint.vy) || !usable(paint.ox) || !usable(paint.oy)) {
                paint.kind = Paint::Kind::None;
            }
        }
    }
    if (paint.kind == Paint::Kind::None) {
        clearRows();
        return;
    }
    sweep(paint, path.fillRule() == Qt::OddEvenFill, target);
}

void ScanlineRasterizer::addPath(const QPainterPath& path, const QTransform& m)
{
    const double m11 = m.m11(), m12 = m.m12(), m21 = m.m21(), m22 = m.m22(), dx = m.dx(), dy = m.dy();
    const int n = path.elementCount();
    double sx = 0, sy = 0, cx = 0, cy = 0;
    bool open = false;
    auto map = [&](int i, double& x, double& y) {
        const QPainterPath::Element& e = path.elementAt(i);
        x = m11 * e.x + m21 * e.y + dx;
        y = m12 * e.x + m22 * e.y + dy;
        if (!finite(x) || !finite(y)) {
            finite_ = false;
        }
    };
    for (int i = 0; i < n && finite_; ++i) {
        double x, y;
        map(i, x, y);
        if (!finite_) {
            return;
        }
        const QPainterPath::ElementType type = path.elementAt(i).type;
        if (type == QPainterPath::MoveToElement) {
            if (open) {
                addLine(cx, cy, sx, sy);
            }
            sx = cx = x;
            sy = cy = y;
            open = true;
        } else if (type == QPainterPath::CurveToElement && i + 2 < n) {
            double p[8] = {cx, cy, x, y, 0, 0, 0, 0};
            map(i + 1, p[4], p[5]);
            map(i + 2, p[6], p[7]);
            if (!finite_) {
                return;
            }
            addCurve(p);
            cx = p[6];
            cy = p[7];
            i += 2;
        } else {
            addLine(cx, cy, x, y);
            cx = x;
            cy = y;
        }
    }
    if (open) {
        addLine(cx, cy, sx, sy);
    }
}

void ScanlineRasterizer::addCurve(const double* p)
{
    const double minX = std::min({p[0], p[2], p[4], p[6]}), maxX = std::max({p[0], p[2], p[4], p[6]});
    const double minY = std::min({p[1], p[3], p[5], p[7]}), maxY = std::max({p[1], p[3], p[5], p[7]});
    // Outside the target, only where a curve starts and ends matters (left of it, its net
    // height in each row; above, below or right of it, nothing): a line does the same.
    if (maxY <= 0 || minY >= height_ || minX >= width_ || maxX <= 0) {
        addLine(p[0], p[1], p[6], p[7]);
        return;
    }
    const double ax = p[0] - 2 * p[2] + p[4], ay = p[1] - 2 * p[3] + p[5];
    const double bx = p[2] - 2 * p[4] + p[6], by = p[3] - 2 * p[5] + p[7];
    const double dd = std::sqrt(std::max(ax * ax + ay * ay, bx * bx + by * by));
    // A chord over a parameter step h strays at most h² · max|B''| / 8 = 0.75 · h² · dd.
    const double steps = std::ceil(std::sqrt(0.75 * dd / kFlatness));
    const int n = steps >= kMaxCurveLines ? kMaxCurveLines : std::max(1, int(steps));
    double px = p[0], py = p[1];
    for (int i = 1; i < n; ++i) {
        const double t = double(i) / n, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        const double x = a * p[0] + b * p[2] + c * p[4] + d * p[6];
        const double y = a * p[1] + b * p[3] + c * p[5] + d * p[7];
        addLine(px, py, x, y);
        px = x;
        py = y;
    }
    addLine(px, py, p[6], p[7]);
}

void ScanlineRasterizer::addLine(double x0, double y0, double x1, double y1)
{
    const double h = height_, w = width_;
    if (y0 == y1 || (y0 <= 0 && y1 <= 0) || (y0 >= h && y1 >= h) || (x0 >= w && x1 >= w)) {
        return;
    }
    // Rows outside the target are dropped.
    double ax = x0, ay = y0, bx = x1, by = y1;
    auto xAt = [&](double y) { return lerp(x0, x1, (0.5 * y - 0.5 * y0) / (0.5 * y1 - 0.5 * y0)); };
    auto intoRows = [&](double& x, double& y) {
        if (y < 0 || y > h) {
            y = y < 0 ? 0 : h;
            x = xAt(y);
        }
    };
    intoRows(ax, ay);
    intoRows(bx, by);
    addClippedLine(ax, ay, bx, by);
}

void ScanlineRasterizer::addClippedLine(double ax, double ay, double bx, double by)
{
    // Right of the target an edge changes no pixel; left of it, its height still counts for
    // every pixel to its right, so it runs down the left edge instead.
    const double w = width_;
    if (!finite(ax) || !finite(ay) || !finite(bx) || !finite(by)) {
        return;
    }
    double ts[4];
    int n = 0;
    ts[n++] = 0;
    if ((ax < 0) != (bx < 0)) {
        ts[n++] = (0 - 0.5 * ax) / (0.5 * bx - 0.5 * ax);
    }
    if ((ax < w) != (bx < w)) {
        ts[n++] = (0.5 * w - 0.5 * ax) / (0.5 * bx - 0.5 * ax);
    }
    if (n == 3 && ts[2] < ts[1]) {
        std::swap(ts[1], ts[2]);
    }
    ts[n++] = 1;
    double px = ax, py = ay;
    for (int i = 1; i < n; ++i) {
        const double t = std::clamp(ts[i], 0.0, 1.0);
        const double qx = i == n - 1 ? bx : lerp(ax, bx, t);
        const double qy = i == n - 1 ? by : lerp(ay, by, t);
        const double mid = 0.5 * px + 0.5 * qx;
        if (mid < w) {
            const double cx0 = mid <= 0 ? 0 : std::clamp(px, 0.0, w);
            const double cx1 = mid <= 0 ? 0 : std::clamp(qx, 0.0, w);
            addCells(float(cx0), float(py), float(cx1), float(qy));
        }
        px = qx;
        py = qy;
    }
}

void ScanlineRasterizer::addCells(float x0, float y0, float x1, float y1)
{
    if (!(y0 != y1)) {
        return;
    }
    float dir = 1;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1;
    }
    const float w = float(width_);
    const float dxdy = (x1 - x0) / (y1 - y0);
    int row = int(y0);
    float ya = y0, xa = x0;
    while (row < height_) {
        const float yb = std::min(y1, float(row + 1));
        const float xb = yb >= y1 ? x1 : std::clamp(x0 + (yb - y0) * dxdy, 0.0f, w);
        if (yb > ya) {
            addRowCells(row, xa, xb, dir * (yb - ya));
        }
        if (yb >= y1) {
            break;
        }
        ++row;
        ya = yb;
        xa = xb;
    }
}

void ScanlineRasterizer::addRowCells(int row, float xa, float xb, float d)
{
    std::vector<Cell>& cells = rows_[size_t(row)];
    minRow_ = std::min(minRow_, row);
    maxRow_ = std::max(maxRow_, row);
    // Consecutive pieces of one edge often fall in the same cell: merge them there.
    auto add = [&](int x, float cover, float area) {
        if (x >= width_) {
            return;
        }
        if (!cells.empty() && cells.back().x == x) {
            cells.back().cover += cover;
            cells.back().area += area;
        } else {
            cells.push_back({x, cover, area});
        }
    };
    const int ca = int(xa), cb = int(xb);
    if (ca == cb) {
        add(ca, d, d * ((xa + xb) * 0.5f - float(ca)));
        return;
    }
    // Split the height among the cells by the horizontal distance run in each; the cells
    // strictly between the ends are crossed whole.
    if (xa < xb) {
        const float perX = d / (xb - xa);
        const float first = (float(ca + 1) - xa) * perX;
        add(ca, first, first * ((xa - float(ca) + 1) * 0.5f));
        const int end = std::min(cb, width_);
        if (end > ca + 1) {
            cells.reserve(cells.size() + size_t(end - ca - 1));
            for (int c = ca + 1; c < end; ++c) {
                cells.push_back({c, perX, perX * 0.5f});
            }
        }
        const float rest = d - first - perX * float(std::max(0, cb - ca - 1));
        add(cb, rest, rest * ((xb - float(cb)) * 0.5f));
    } else {
        const float perX = d / (xa - xb);
        const float first = (xa - float(ca)) * perX;
        add(ca, first, first * ((xa - float(ca)) * 0.5f));
        const int start = std::min(ca - 1, width_ - 1);
        if (start > cb) {
            cells.reserve(cells.size() + size_t(start - cb));
            for (int c = start; c > cb; --c) {
                cells.push_back({c, perX, perX * 0.5f});
            }
        }
        const float rest = d - first - perX * float(std::max(0, ca - cb - 1));
        add(cb, rest, rest * ((xb - float(cb) + 1) * 0.5f));
    }
}

void ScanlineRasterizer::sweep(const Paint& paint, bool evenOdd, const RasterTarget& target)
{
    std::uint32_t* colors = colors_.data();
    int* index = index_.data();
    std::uint8_t* const coverage = coverage_.data();
    // The paint's colours for pixels [x, x + n) into `colors`.
    auto fetch = [&](int x, int y, int n) {
        if (paint.kind == Paint::Kind::Solid) {
            std::fill_n(colors, n, paint.color);
        } else if (paint.kind == Paint::Kind::Linear) {
            fetchLinear(paint, x, y, n, colors, index);
        } else {
            fetchRadial(paint, x, y, n, colors, index);
        }
    };
    // Pixels [x, x + n) where edges pass, each with its own coverage.
    auto edges = [&](std::uint32_t* line, int x, int y, int n) {
        std::uint32_t* d = line + x;
        if (paint.kind == Paint::Kind::Coverage) {
            std::memcpy(paint.coverageBits + qsizetype(y) * paint.coverageStride + x, coverage, size_t(n));
            return;
        }
        if (paint.clipBits) {
            const uchar* clip = paint.clipBits + qsizetype(y) * paint.clipStride + x;
            for (int i = 0; i < n; ++i) {
                coverage[i] = std::uint8_t(mul255(coverage[i], clip[i]));
            }
        }
        if (paint.plus) {
            fetch(x, y, n);
            for (int i = 0; i < n; ++i) {
                d[i] = plus(d[i], colors[i], coverage[i]);
            }
        } else if (paint.kind == Paint::Kind::Solid) {
            for (int i = 0; i < n; ++i) {
                if (coverage[i]) {
                    d[i] = over(d[i], coverage[i] == 255 ? paint.color : byteMul(paint.color, coverage[i]));
                }
            }
        } else {
            fetch(x, y, n);
            for (int i = 0; i < n; ++i) {
                d[i] = over(d[i], byteMul(colors[i], coverage[i]));
            }
        }
    };
    // Pixels [x, x + n) all covered by `alpha`.
    auto span = [&](std::uint32_t* line, int x, int y, int n, int alpha) {
        if (paint.kind == Paint::Kind::Coverage) {
            std::memset(paint.coverageBits + qsizetype(y) * paint.coverageStride + x, alpha, size_t(n));
        } else if (paint.clipBits) {
            std::fill_n(coverage, n, std::uint8_t(alpha));
            edges(line, x, y, n);
        } else if (paint.plus) {
            fetch(x, y, n);
            for (int i = 0; i < n; ++i) {
                line[x + i] = plus(line[x + i], colors[i], std::uint32_t(alpha));
            }
        } else if (paint.kind == Paint::Kind::Solid) {
            blendConstant(line + x, n, alpha == 255 ? paint.color : byteMul(paint.color, std::uint32_t(alpha)));
        } else if (paint.kind == Paint::Kind::Linear) {
            blendRamp(line + x, n, paint.table, kTableSize, float(paint.tx * x + paint.ty * y + paint.t0 + 0.5),
                      float(paint.tx), std::uint32_t(alpha));
        } else {
            fetch(x, y, n);
            blendPixels(line + x, colors, n, std::uint32_t(alpha));
        }
    };
    for (int row = minRow_; row <= maxRow_; ++row) {
        std::vector<Cell>& cells = rows_[size_t(row)];
        if (cells.empty()) {
            continue;
        }
        if (cells.size() < 24) {
            insertionSort(cells.data(), cells.size());
        } else {
            std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.x < b.x; });
        }
        auto* line = reinterpret_cast<std::uint32_t*>(target.bits + qsizetype(row) * target.stride);
        // The target's rows are not in cache when a fill reaches them: ask for the pixels a row
        // ahead spans (between its edges) while this one is painted.
        if (paint.kind != Paint::Kind::Coverage && row + kPrefetchRows <= maxRow_) {
            const std::vector<Cell>& ahead = rows_[size_t(row + kPrefetchRows)];
            if (!ahead.empty()) {
                int lo = std::min(ahead.front().x, ahead.back().x), hi = std::max(ahead.front().x, ahead.back().x);
                for (size_t i = 1; i + 1 < ahead.size() && i < 32; ++i) {
                    lo = std::min(lo, ahead[i].x);
                    hi = std::max(hi, ahead[i].x);
                }
                const uchar* aheadLine = target.bits + qsizetype(row + kPrefetchRows) * target.stride;
                for (int px = lo & ~15; px <= hi; px += 16) {
                    __builtin_prefetch(aheadLine + qsizetype(px) * 4, 1);
                }
            }
        }
        float winding = 0;
        int x = 0;          // pixels left of x are done
        int edgeStart = -1; // pixels [edgeStart, x) are edge pixels not yet painted
        const size_t n = cells.size();
        for (size_t i = 0; i < n;) {
            const int cx = cells[i].x;
            float cover = 0, area = 0;
            for (; i < n && cells[i].x == cx; ++i) {
                cover += cells[i].cover;
                area += cells[i].area;
            }
            if (cx > x) {
                if (edgeStart >= 0) {
                    edges(line, edgeStart, row, x - edgeStart);
                    edgeStart = -1;
                }
                if (const int a = alphaOf(winding, evenOdd)) {
                    span(line, x, row, cx - x, a);
                }
            }
            if (edgeStart < 0) {
                edgeStart = cx;
            }
            coverage[cx - edgeStart] = std::uint8_t(alphaOf(winding + cover - area, evenOdd));
            winding += cover;
            x = cx + 1;
        }
        if (edgeStart >= 0) {
            edges(line, edgeStart, row, x - edgeStart);
        }
        if (x < width_) {
            if (const int a = alphaOf(winding, evenOdd)) {
                span(line, x, row, width_ - x, a);
            }
        }
        // A row that once held very many cells gives its memory back.
        if (cells.capacity() > kKeptCellsPerRow) {
            std::vector<Cell>().swap(cells);
        } else {
            cells.clear();
        }
    }
}

} // namespace ca::render
