/*
 * Turns a layer's background, border, image, shape or gradient into RenderItems that are added to
 * a ContentTarget's output. Each draw function reads the layer's model values, derives a content
 * key from whatever shapes the geometry, and takes the path from the caches, which make it on a
 * miss; colours stay out of the path keys, so recolouring or moving a layer reuses its outline.
 * Paths leave through addFill and images through addImage, which apply opacity, mask, clip and
 * device bounds. Strokes are trimmed by arc length and drawn as filled outlines. Page pictures may
 * be redrawn sharper, at once or on a pool worker that shares one mutex-guarded record with the
 * painting threads.
 */
#include "platform/ca/render/RenderContent.h"

#include "platform/ca/GradientLayer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/GradientStops.h"
#include "platform/cg/Image.h"
#include "platform/cg/QtStyles.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QThreadPool>

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <cmath>

namespace ca::render {

QRectF boundsRect(const Layer& layer)
{
    const cg::Rect b = layer.bounds();
    return QRectF(b.origin.x, b.origin.y, b.size.width, b.size.height);
}

// The tint is multiplied in before the clamp, so a component above 1 can still be brought into
// range: red 1.5 under tint 0.5 gives 0.75, not 0.5.
QColor toQColor(const cg::Color& c, const Tint& tint)
{
    auto unit = [](double v) { return float(std::clamp(v, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(c.red * tint.r), unit(c.green * tint.g), unit(c.blue * tint.b),
                            unit(c.alpha * tint.a));
}

namespace {

// Takes the bounding box after the transform, so a rotated rectangle yields more pixels than it
// covers. Cuts to the target's own clip only; a mask clip is left to the caller.
QRect deviceBoundsOf(const QTransform& device, const QRectF& local, const ContentTarget& t)
{
    QRect r = devicePixels(device.mapRect(local), t.frame);
    if (t.clip) {
        r &= t.clip->deviceBounds;
    }
    return r;
}

KeyHasher& addPath(KeyHasher& h, const cg::BezierPath& path)
{
    // The count and each element's kind go in beside the coordinates, so paths with the same
    // numbers but a different structure get different keys.
    h.add(std::uint64_t(path.elementCount()));
    cg::Point pts[3];
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto kind = path.elementAtIndex(i, pts);
        h.add(std::uint64_t(kind));
        // `pts` is reused between elements, so slots the current kind does not fill may hold the
        // previous element's points. Hashing just the first n keeps equal paths on equal keys.
        const int n = kind == cg::BezierPathElement::CurveTo ? 3 : kind == cg::BezierPathElement::ClosePath ? 0 : 1;
        for (int k = 0; k < n; ++k) {
            h.add(pts[k].x).add(pts[k].y);
        }
    }
    return h;
}

// ---- Trimming by arc length ----

struct Cubic {
    QPointF p0, p1, p2, p3;
    QPointF at(double t) const
    {
        // Bernstein form: at t = 0 only p0 remains, at t = 1 only p3.
        const double u = 1 - t;
        return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
    }
    // The part between parameters a and b.
    Cubic between(double a, double b) const
    {
        // Cuts off the end first, after which `a` must be restated as a parameter of the shortened
        // curve: for 0.25 to 0.5, the left half is kept and `a` becomes 0.25 / 0.5 = 0.5 of it.
        // With b = 0 the curve collapses to p0, and the test avoids dividing by zero.
        Cubic c = *this;
        if (b < 1) {
            c = c.splitLeft(b);
            a = b > 0 ? a / b : 0;
        }
        if (a > 0) {
            c = c.splitRight(a);
        }
        return c;
    }
    // De Casteljau's construction: the points found by repeated interpolation at t are themselves
    // the control points of the part from 0 to t.
    Cubic splitLeft(double t) const
    {
        const QPointF a = p0 + (p1 - p0) * t, b = p1 + (p2 - p1) * t, c = p2 + (p3 - p2) * t;
        const QPointF d = a + (b - a) * t, e = b + (c - b) * t;
        return {p0, a, d, d + (e - d) * t};
    }
    // The same construction as splitLeft, keeping the points on the other side, which describe the
    // part from t to 1.
    Cubic splitRight(double t) const
    {
        const QPointF a = p0 + (p1 - p0) * t, b = p1 + (p2 - p1) * t, c = p2 + (p3 - p2) * t;
        const QPointF d = a + (b - a) * t, e = b + (c - b) * t;
        return {d + (e - d) * t, e, c, p3};
    }
};

// Equal parameter steps per curve. More steps measure strongly bent curves more closely, at a cost
// for each curve trimmed and in the size of each Segment.
constexpr int kArcSamples = 24;

// One drawn piece of a path with its measured length. Lines are held as cubics too, so trimming
// cuts both kinds with Cubic::between; for a line `cumulative` stays zero and must not be
// consulted.
struct Segment {
    Cubic curve;
    bool isLine = false;
    bool startsSubpath = false;
    double length = 0;
    std::array<double, kArcSamples + 1> cumulative{}; // arc length at t = i / kArcSamples
    // Inverts arc length: takes a distance along the segment, from 0 to `length`, and gives the
    // curve parameter there. A line needs only the ratio; a segment of no length gives 0.
    double paramAt(double s) const
    {
        if (isLine || length <= 0) {
            return length > 0 ? s / length : 0;
        }
        // Finds the first sample at or past s and interpolates from the one before. With s = 5
        // between cumulative[2] = 4 and cumulative[3] = 6, i is 3, f is 0.5 and the result 2.5 /
        // 24. The clamp to 1 keeps i - 1 valid when s is 0.
        const auto it = std::lower_bound(cumulative.begin(), cumulative.end(), s);
        const int i = std::clamp(int(it - cumulative.begin()), 1, kArcSamples);
        const double l0 = cumulative[size_t(i - 1)], l1 = cumulative[size_t(i)];
        // Two equal samples mean the curve stood still over that step; the test avoids dividing by
        // zero.
        const double f = l1 > l0 ? (s - l0) / (l1 - l0) : 0;
        return (i - 1 + f) / kArcSamples;
    }
};

std::vector<Segment> segmentsOf(const QPainterPath& path)
{
    // Walks the path with `current` as the pen position. A move produces no segment of its own;
    // `fresh` carries it to the next segment, which is then marked as starting a subpath.
    std::vector<Segment> out;
    QPointF current, subpathStart;
    bool fresh = true;
    auto addLine = [&](QPointF a, QPointF b) {
        Segment s;
        s.isLine = true;
        // Control points at the thirds make the cubic run at constant speed, so t equals the
        // fraction of the length, as paramAt assumes for lines. From 0 to 30 they are 0, 10, 20,
        // 30, and t = 0.5 gives 15.
        s.curve = {a, a + (b - a) / 3, a + (b - a) * 2 / 3, b};
        s.length = std::hypot(b.x() - a.x(), b.y() - a.y());
        s.startsSubpath = fresh;
        fresh = false;
        out.push_back(s);
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // The platform closes nothing implicitly for strokes; QPainterPath marks closed
            // subpaths by returning to the start point with a line.
            current = subpathStart = e;
            fresh = true;
            break;
        case QPainterPath::LineToElement:
            addLine(current, e);
            current = e;
            break;
        case QPainterPath::CurveToElement: {
            Segment s;
            // QPainterPath spreads a curve over three elements: this one is the first control
            // point, the next two are the second control point and the end.
            s.curve = {current, e, path.elementAt(i + 1), path.elementAt(i + 2)};
            QPointF prev = current;
            // Sums the chords between samples, so the length falls slightly short of a bent
            // curve's true one. Entry 0 stays 0.
            for (int k = 1; k <= kArcSamples; ++k) {
                const QPointF p = s.curve.at(double(k) / kArcSamples);
                s.cumulative[size_t(k)] = s.cumulative[size_t(k - 1)] + std::hypot(p.x() - prev.x(), p.y() - prev.y());
                prev = p;
            }
            s.length = s.cumulative.back();
            s.startsSubpath = fresh;
            fresh = false;
            out.push_back(s);
            current = s.curve.p3;
            // Steps over the two data elements just read; the loop's own increment then reaches
            // the next command.
            i += 2;
            break;
        }
        default:
            break;
        }
    }
    return out;
}

} // namespace

QPainterPath roundedRectPath(const QRectF& r, double radius)
{
    QPainterPath p;
    // The radius cannot exceed half the shorter side: 30 on a 100 by 20 rectangle becomes 10,
    // which rounds the short ends completely.
    radius = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    if (radius > 0) {
        p.addRoundedRect(r, radius, radius);
    } else {
        p.addRect(r);
    }
    return p;
}

// Depends on content alone, so separate path objects with equal elements share their cached
// outlines. Walks the whole path, which is why drawShape asks for it through the caches' pathKey.
std::uint64_t pathKey(const cg::BezierPath& path)
{
    KeyHasher h;
    return addPath(h, path).value();
}

// Keeps the part between two fractions of the total length, measured across the subpaths together
// and not for each one. For lines of 30 and 10 trimmed from 0.5 to 1, the range is 20 to 40: the
// last 10 of the first line and the whole second one remain.
QPainterPath trimPath(const QPainterPath& path, double start, double end)
{
    start = std::clamp(start, 0.0, 1.0);
    end = std::clamp(end, 0.0, 1.0);
    if (start <= 0 && end >= 1) {
        return path;
    }
    QPainterPath out;
    // An empty or reversed range gives an empty path; it does not wrap around the end.
    if (end <= start) {
        return out;
    }
    const std::vector<Segment> segments = segmentsOf(path);
    double total = 0;
    for (const Segment& s : segments) {
        total += s.length;
    }
    const double from = start * total, to = end * total;
    double at = 0;
    bool open = false; // whether `out` continues from the previous piece
    for (const Segment& s : segments) {
        const double s0 = at, s1 = at + s.length;
        at = s1;
        // Without this, the gap between two subpaths would be bridged by a drawn line.
        if (s.startsSubpath) {
            open = false;
        }
        // Segments outside the range or without length are left out, and the next piece kept
        // begins with its own move.
        if (s1 < from || s0 > to || s.length <= 0) {
            open = false;
            continue;
        }
        // Turns path distances into distances within this segment. The limits make a segment that
        // lies wholly inside the range run from 0 to its full length.
        const double a = s.paramAt(std::max(0.0, from - s0));
        const double b = s.paramAt(std::min(s.length, to - s0));
        const Cubic piece = s.curve.between(a, b);
        // Consecutive pieces of a subpath share their end point, so leaving out the move keeps
        // them connected and lets the stroker draw a join there, not two caps.
        if (!open) {
            out.moveTo(piece.p0);
        }
        if (s.isLine) {
            out.lineTo(piece.p3);
        } else {
            out.cubicTo(piece.p1, piece.p2, piece.p3);
        }
        open = true;
    }
    return out;
}

// How many times a dash pattern may repeat along one stroke.
constexpr double kMaxDashRepetitions = 100000;

// Trimming comes first, so caps sit on the trimmed ends and the dash pattern is counted from the
// trimmed start. The result is an outline to be filled, which lets strokes share addFill with
// everything else.
QPainterPath strokeOutline(const QPainterPath& path, const StrokeStyle& style)
{
    const QPainterPath trimmed = trimPath(path, style.start, style.end);
    QPainterPathStroker stroker;
    stroker.setWidth(style.width);
    stroker.setCapStyle(style.cap);
    stroker.setJoinStyle(style.join);
    stroker.setMiterLimit(style.miterLimit);
    if (!style.dashes.empty() && style.width > 0 && cg::isDashable(style.dashes, style.width)) {
        // Qt measures dashes in line widths; a pattern of zeros would never advance.
        QList<qreal> pattern;
        // `sum` stays in layer units, to be compared with the path's length, while the pattern is
        // divided by the width. Dashes 6 and 3 at width 3 become 2 and 1 with a sum of 9, so a
        // path of length 900 repeats them 100 times.
        double sum = 0;
        for (double d : style.dashes) {
            pattern.push_back(std::max(0.0, d) / style.width);
            sum += std::max(0.0, d);
        }
        if (pattern.size() % 2) {
            pattern.append(pattern); // an odd pattern repeats with dashes and gaps swapped
        }
        // A pattern that repeats more often along the path than any picture can show costs
        // time in proportion to its repetitions, unbounded: drawn solid instead, as a pattern
        // too fine to see looks.
        if (sum > 0 && trimmed.length() / sum <= kMaxDashRepetitions) {
            stroker.setDashPattern(pattern);
            stroker.setDashOffset(cg::toQtDashOffset(style.dashPhase, style.width));
        }
    }
    QPainterPath outline = stroker.createStroke(trimmed);
    // A stroke's outline can overlap itself at joins and crossings; the odd-even rule would leave
    // holes there.
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

// ---- Images ----

QImage premultipliedImage(const cg::Image& image, Renderer::Caches& caches)
{
    // Gives 32-bit premultiplied pixels, the layout tintedImage reads and writes. An image already
    // in that format is returned as it is, sharing its pixels; other formats than the two tested
    // here are converted through the cache.
    const QImage source = image.cgImage();
    if (source.isNull()) {
        return {};
    }
    if (source.format() == QImage::Format_ARGB32_Premultiplied) {
        return source;
    }
    // Opaque 32-bit pixels are stored as 0xffRRGGBB, already premultiplied: the same bytes are
    // read as such (a video frame a tick would otherwise cost a converted copy of itself).
    if (source.format() == QImage::Format_RGB32) {
        // The returned image only borrows the pixels. This heap copy holds a reference to them and
        // is deleted by the cleanup function when the last image using the buffer goes; constBits
        // avoids the deep copy that a writable pointer could cause.
        auto* keep = new QImage(source);
        return QImage(
            keep->constBits(), keep->width(), keep->height(), keep->bytesPerLine(), QImage::Format_ARGB32_Premultiplied,
            [](void* held) { delete static_cast<QImage*>(held); }, keep);
    }
    // Qt's cacheKey changes when an image's pixels are modified, so an edited source misses and is
    // converted anew.
    return caches.image(KeyHasher().add(std::uint64_t(source.cacheKey())).add(std::uint64_t(1)).value(),
                        [&] { return source.convertToFormat(QImage::Format_ARGB32_Premultiplied); });
}

// Multiplies the colour channels by a tint and leaves alpha alone; drawImageContents passes the
// tint's alpha on as opacity instead.
QImage tintedImage(const QImage& image, double r, double g, double b, Renderer::Caches& caches)
{
    // Each factor is rounded to one of 64 levels, so an animated tint runs through a limited set
    // of cached images and not a new one for each tiny change. 0.5 becomes 31.5, rounded to 32.
    const int qr = int(std::lround(std::clamp(r, 0.0, 1.0) * 63));
    const int qg = int(std::lround(std::clamp(g, 0.0, 1.0) * 63));
    const int qb = int(std::lround(std::clamp(b, 0.0, 1.0) * 63));
    // Also taken by factors that merely round to full, such as 0.995; no copy is made.
    if (qr == 63 && qg == 63 && qb == 63) {
        return image;
    }
    // Six bits for each channel, so the three levels never overlap: 32, 63 and 0 pack to 135104.
    const std::uint64_t key =
        KeyHasher().add(std::uint64_t(image.cacheKey())).add(std::uint64_t(qr << 12 | qg << 6 | qb)).value();
    return caches.image(key, [&] {
        // A deep copy, because the source may be shared with the cache or the model and its pixels
        // must not change.
        QImage out = image.copy();
        // Rescales the levels so that 63 becomes exactly 256 and the shift by 8 returns a full
        // channel unchanged. Level 32 gives 130, turning a red of 200 into 101. As no factor
        // exceeds 256, a premultiplied colour stays within its alpha.
        const int mr = qr * 256 / 63, mg = qg * 256 / 63, mb = qb * 256 / 63;
        for (int y = 0; y < out.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x) {
                const QRgb p = row[x];
                row[x] = qRgba(qRed(p) * mr >> 8, qGreen(p) * mg >> 8, qBlue(p) * mb >> 8, qAlpha(p));
            }
        }
        return out;
    });
}

// ---- ContentTarget ----

void ContentTarget::addFill(const CachedPath& path, const QBrush& brush, double alpha, bool isRect) const
{
    // An outline that came out empty, such as a stroke trimmed to nothing, adds no item.
    if (!path.path || path.path->isEmpty()) {
        return;
    }
    RenderItem item;
    item.kind = RenderItem::Kind::Fill;
    item.transform = device;
    // The item shares ownership, so the path outlives its cache entry if that is pruned before
    // painting.
    item.path = path.path;
    item.brush = brush;
    item.opacity = opacity * alpha;
    item.clip = clip;
    QRectF bounds = path.bounds;
    if (maskShape) {
        // Within rounding: a mask converted through a flip lands a few ulps outside the very
        // rectangle it was drawn to fit, and a clip for that would cost far more than the hair.
        const double slack = 1e-9 * std::max({1.0, path.bounds.width(), path.bounds.height()});
        // `isRect` must be true only for plain rectangles: the test looks at bounds, and a rounded
        // path would lose its corners to the mask's shape. For a 100 by 50 rectangle the slack is
        // 1e-7. The brush is in layer coordinates, so a gradient keeps its place though the path
        // changes.
        if (isRect && path.bounds.adjusted(-slack, -slack, slack, slack).contains(maskShape->bounds)) {
            // Filling the mask's shape is the same picture, without clipping every band.
            item.path = maskShape->path;
            bounds = maskShape->bounds;
        } else {
            item.clip = maskClip;
        }
    }
    item.deviceBounds = deviceBoundsOf(device, bounds, *this);
    // deviceBoundsOf has cut to the target's clip; this cuts to the mask's clip when that took its
    // place.
    if (item.clip) {
        item.deviceBounds &= item.clip->deviceBounds;
    }
    out->add(std::move(item));
}

void ContentTarget::addImage(const QImage& image, const QRectF& target, const QRectF& source,
                             const QTransform& placement, double alpha, QPainter::CompositionMode mode,
                             bool smooth) const
{
    if (image.isNull() || target.isEmpty()) {
        return;
    }
    RenderItem item;
    item.kind = RenderItem::Kind::Image;
    // Qt applies the left factor first: the image is placed in the layer, then the layer on the
    // device.
    item.transform = placement * device;
    item.image = image;
    item.target = target;
    item.source = source;
    item.opacity = opacity * alpha;
    item.mode = mode;
    item.smooth = smooth;
    // Images have no counterpart to addFill's shortcut, so with a mask they go through its clip.
    item.clip = maskShape ? maskClip : clip;
    item.deviceBounds = deviceBoundsOf(item.transform, target, *this);
    out->add(std::move(item));
}

QTransform ContentTarget::upright(const QRectF& rect) const
{
    // Image rows run downwards, so a flipped target needs no correction.
    if (flipped) {
        return {};
    }
    // Mirrors vertically about the rectangle's middle, which maps the rectangle onto itself: with
    // top 10 and bottom 30, y = 10 goes to 30 and 30 to 10.
    return QTransform(1, 0, 0, -1, 0, rect.top() + rect.bottom());
}

// ---- Layer content ----

void drawBackground(const Layer& layer, const ContentTarget& t)
{
    const cg::Color c = layer.backgroundColor();
    if (c.alpha <= 0) {
        return;
    }
    const QRectF r = boundsRect(layer);
    // The leading constant differs from the ones used for borders, gradients and pages, which
    // keeps keys built from the same bounds apart.
    const std::uint64_t key = KeyHasher().add(std::uint64_t(0xb6)).add(r.x()).add(r.y()).add(r.width()).add(r.height())
                                  .add(layer.cornerRadius()).value();
    // The last argument allows addFill's mask shortcut, valid only while the corners are square.
    t.addFill(t.caches->path(key, [&] { return roundedRectPath(r, layer.cornerRadius()); }), toQColor(c, t.tint), 1,
              layer.cornerRadius() <= 0);
}

void drawBorder(const Layer& layer, const ContentTarget& t)
{
    const double w = layer.borderWidth();
    const cg::Color c = layer.borderColor();
    if (w <= 0 || c.alpha <= 0) {
        return;
    }
    const QRectF r = boundsRect(layer);
    const double radius = layer.cornerRadius();
    const std::uint64_t key = KeyHasher().add(std::uint64_t(0xb0)).add(r.x()).add(r.y()).add(r.width()).add(r.height())
                                  .add(radius).add(w).value();
    t.addFill(t.caches->path(key,
                             [&] {
                                 QPainterPath ring = roundedRectPath(r, radius);
                                 // The border lies wholly inside the bounds. When twice its width
                                 // reaches the shorter side, as 5 does on a side of 10, no inner
                                 // rectangle is left and the whole shape is filled.
                                 const QRectF inner = r.adjusted(w, w, -w, -w);
                                 if (inner.isValid() && !inner.isEmpty()) {
                                     // Reducing the radius by the width keeps the band equally
                                     // thick round the corners: radius 8 with width 3 leaves 5
                                     // inside, and a width past the radius gives a square inner
                                     // corner.
                                     ring.addPath(roundedRectPath(inner, std::max(0.0, radius - w)));
                                 }
                                 // Makes the inner outline a hole. Both outlines run the same way
                                 // round, so the winding rule would fill it.
                                 ring.setFillRule(Qt::OddEvenFill);
                                 return ring;
                             }),
              toQColor(c, t.tint));
}

namespace {

// A picture drawn from a page may have fewer pixels than a device shows of it: one device
// pixel a point when it was inserted at 100 %, three when it was read as documents keep it. On
// a device that magnifies them (a canvas zoomed in, a 2x or 3x export) the page is drawn again
// at the scale the device shows, in whole pixels a point up to three and past them at three
// times a power of two, so zooming draws it only at a few scales, and held by the caches while
// it is shown. The pixel budget bounds the drawing (a large page at a deep zoom gets as many
// pixels as the budget allows). A null image when the device does not magnify the pixels, or
// the page cannot be drawn again.
// `imageToDevice` maps the image's placed rectangle to the device; `unitsPerPixel`, the
// layer units each of the image's pixels covers.
// Sharper pages drawn on workers for the windows, the last few kept for the frames that
// show them. Never destroyed: a worker may end after the application's statics.
struct PagesAside {
    // Limits the memory held by pages; the oldest drawn is dropped first, whether or not it is
    // still shown.
    static constexpr std::size_t kKept = 4;
    // Guards the other members, which painting threads, pool workers and the handler's setter all
    // reach.
    std::mutex mutex;
    // Failed drawings are recorded too, as null images, so they are not tried again while they are
    // remembered.
    std::deque<std::pair<std::uint64_t, QImage>> drawn;
    // Keys whose drawing is under way, so that frames asking meanwhile do not start it again.
    std::unordered_set<std::uint64_t> drawing;
    std::function<void()> onDrawn;
};

PagesAside& pagesAside()
{
    static PagesAside* aside = new PagesAside;
    return *aside;
}

// Without a handler, nothing (the page is drawn at once). With one, the page of `key` once
// drawn aside (null until then, or when it could not be drawn); the first ask starts its drawing.
std::optional<QImage> pageDrawnAside(const cg::Image& picture, double scale, std::uint64_t key)
{
    PagesAside& aside = pagesAside();
    // Held over both the lookup and the insertion below, so two threads asking for the same page
    // cannot both start it.
    std::lock_guard lock(aside.mutex);
    if (!aside.onDrawn) {
        return std::nullopt;
    }
    for (const auto& [drawnKey, page] : aside.drawn) {
        if (drawnKey == key) {
            return page;
        }
    }
    // Already being drawn. A null image means there is nothing to show yet, whereas nullopt tells
    // the caller to draw the page itself.
    if (!aside.drawing.insert(key).second) {
        return QImage();
    }
    // Captures by value, since the worker runs on after this call has returned.
    QThreadPool::globalInstance()->start([picture, scale, key] {
        // Drawn without the lock, so frames can go on looking up pages meanwhile.
        QImage page = picture.pageBitmapAtScale(scale);
        if (!page.isNull()) {
            page.convertTo(QImage::Format_ARGB32_Premultiplied);
        }
        PagesAside& aside = pagesAside();
        {
            std::lock_guard lock(aside.mutex);
            // Removing the key and storing the page under one lock leaves no moment when a frame
            // finds neither and starts a second drawing.
            aside.drawing.erase(key);
            aside.drawn.emplace_back(key, std::move(page));
            if (aside.drawn.size() > PagesAside::kKept) {
                aside.drawn.pop_front();
            }
        }
        if (QCoreApplication* app = QCoreApplication::instance()) {
            // Queued to the application object, so the handler runs in that object's thread from
            // its event loop, not on the worker.
            QMetaObject::invokeMethod(
                app,
                [] {
                    std::function<void()> drawn;
                    {
                        std::lock_guard lock(pagesAside().mutex);
                        // Copied under the lock and called after releasing it: the handler may ask
                        // for pages or set another handler, either of which would deadlock on this
                        // mutex. Reading it this late also means the handler now set is the one
                        // called.
                        drawn = pagesAside().onDrawn;
                    }
                    if (drawn) {
                        drawn();
                    }
                },
                Qt::QueuedConnection);
        }
    });
    return QImage();
}

QImage sharperPage(const cg::Image& picture, const QImage& drawn, const QTransform& imageToDevice, QSizeF unitsPerPixel,
                   Renderer::Caches& caches)
{
    // Device pixels covered by one image pixel along each axis, taking the larger. The hypot gives
    // the scale whatever the rotation. An image 100 pixels wide placed on 50 units covers 0.5
    // units a pixel; on a device at 4 pixels a unit that is 2.
    const double magnified = std::max(std::hypot(imageToDevice.m11(), imageToDevice.m12()) * unitsPerPixel.width(),
                                      std::hypot(imageToDevice.m21(), imageToDevice.m22()) * unitsPerPixel.height());
    const double pixelsPerPoint = drawn.width() / picture.size().width;
    // Written as negations so that NaN fails too. The margin of 5 % keeps rounding at natural size
    // from causing a redraw.
    if (!(magnified > 1.05) || !std::isfinite(magnified) || !(pixelsPerPoint > 0) || !std::isfinite(pixelsPerPoint)) {
        return {};
    }
    const double scale = cg::Image::pageScaleForDevice(pixelsPerPoint * magnified);
    // The scale is part of the key, so each step of zoom has its own page.
    const std::uint64_t key = KeyHasher().add(std::uint64_t(0x9a9e)).add(std::uint64_t(picture.cgImage().cacheKey())).add(scale).value();
    if (const std::optional<QImage> aside = pageDrawnAside(picture, scale, key)) {
        // A page still being drawn is null and has width 0, so this gives a null image and the
        // caller keeps the pixels it has until the handler announces the new ones.
        return aside->width() > drawn.width() ? *aside : QImage();
    }
    // Without a handler the page is drawn here, on the calling thread, which waits for it.
    QImage sharper = caches.image(key, [&] {
        QImage page = picture.pageBitmapAtScale(scale);
        if (!page.isNull()) {
            page.convertTo(QImage::Format_ARGB32_Premultiplied);
        }
        return page;
    });
    // Within the budget a large page may come back with no more pixels than it had.
    return sharper.width() > drawn.width() ? sharper : QImage();
}

} // namespace

void drawImageContents(const Layer& layer, const ContentTarget& t)
{
    const auto contents = layer.contents();
    if (!contents) {
        return;
    }
    // From here `image` is the picture to draw, and may be replaced by a sharper page and then by
    // a tinted copy. `contents` stays the original, which sharperPage needs to draw the page
    // again.
    QImage image = premultipliedImage(*contents, *t.caches);
    if (image.isNull()) {
        return;
    }
    const QRectF bounds = boundsRect(layer);
    const cg::Rect cr = layer.contentsRect();
    // Unit rectangles are y-up like the layer unless the root is flipped.
    const double unitY = t.flipped ? cr.origin.y : 1 - cr.origin.y - cr.size.height;
    // The part shown, in image pixels with y downwards. In a y-up layer a contentsRect of origin 0
    // and height 0.5 means the lower half: unitY is 0.5, and a 100-pixel image is read from row
    // 50.
    const QRectF source(cr.origin.x * image.width(), unitY * image.height(), cr.size.width * image.width(),
                        cr.size.height * image.height());
    // Pixels per layer unit, 1 when not positive: 200 pixels at scale 2 have a natural size of 100
    // units.
    const double scale = layer.contentsScale() > 0 ? layer.contentsScale() : 1;
    const QSizeF natural(source.width() / scale, source.height() / scale);
    if (natural.isEmpty() || bounds.isEmpty()) {
        return;
    }
    // Place in "visual" coordinates (y down from the bounds' top edge).
    const QString g = layer.contentsGravity();
    QRectF visual;
    const double bw = bounds.width(), bh = bounds.height();
    if (g == kGravityResize) {
        visual = QRectF(0, 0, bw, bh);
    } else if (g == kGravityResizeAspect || g == kGravityResizeAspectFill) {
        const double fx = bw / natural.width(), fy = bh / natural.height();
        // The smaller factor shows the whole image, the larger covers the bounds. A 50 by 50 image
        // in 100 by 50 bounds has factors 2 and 1: fitted it stays 50 wide with 25 free on each
        // side, filling it becomes 100 by 100 and overhangs by 25 above and below. The overhang is
        // not cut here.
        const double f = g == kGravityResizeAspect ? std::min(fx, fy) : std::max(fx, fy);
        const QSizeF s = natural * f;
        visual = QRectF((bw - s.width()) / 2, (bh - s.height()) / 2, s.width(), s.height());
    } else {
        // The remaining gravities keep the natural size. The image starts centred and moves along
        // an axis only if the name mentions a side, so an unknown name stays centred.
        double x = (bw - natural.width()) / 2, y = (bh - natural.height()) / 2;
        // Without its first letter the test matches both "left" and "topLeft".
        if (g.contains(QLatin1String("eft"))) {
            x = 0;
        } else if (g.contains(QLatin1String("ight"))) {
            x = bw - natural.width();
        }
        if (g.startsWith(QLatin1String("top"))) {
            y = 0;
        } else if (g.startsWith(QLatin1String("bottom"))) {
            y = bh - natural.height();
        }
        visual = QRectF(QPointF(x, y), natural);
    }
    // Converts from y down to the layer's own direction. In a y-up layer the visual top is the
    // largest y: with bounds from 0 to 100, a visual strip from 0 to 20 lands on 80 to 100.
    const QRectF target(bounds.left() + visual.left(),
                        t.flipped ? bounds.top() + visual.top() : bounds.bottom() - visual.bottom(), visual.width(),
                        visual.height());
    const QTransform upright = t.upright(target);
    const cg::Rect cc = layer.contentsCenter();
    // The centre counts only for the resize gravity, and one covering the whole unit square means
    // plain stretching.
    const bool nine = g == kGravityResize && !(cc.origin.x <= 0 && cc.origin.y <= 0 && cc.size.width >= 1 && cc.size.height >= 1);
    if (!nine) {
        QRectF drawnSource = source;
        if (contents->isPagePicture()) {
            const QImage sharper = sharperPage(*contents, image, upright * t.device,
                                              QSizeF(target.width() / source.width(), target.height() / source.height()),
                                              *t.caches);
            if (!sharper.isNull()) {
                // The source rectangle must follow the new pixel size: if the sharper page is 300
                // wide instead of 100, a left edge at 10 moves to 30.
                const double fx = double(sharper.width()) / image.width(), fy = double(sharper.height()) / image.height();
                drawnSource = QRectF(source.x() * fx, source.y() * fy, source.width() * fx, source.height() * fy);
                image = sharper;
            }
        }
        // Comes after the swap for a sharper page, so the tint lands on the pixels that are really
        // drawn.
        if (!t.tint.isIdentity()) {
            image = tintedImage(image, t.tint.r, t.tint.g, t.tint.b, *t.caches);
        }
        t.addImage(image, target, drawnSource, upright, t.tint.a);
        return;
    }
    if (!t.tint.isIdentity()) {
        image = tintedImage(image, t.tint.r, t.tint.g, t.tint.b, *t.caches);
    }
    // Nine parts: the corners keep their size, the edges stretch one way, the centre both.
    const double ccY = t.flipped ? cc.origin.y : 1 - cc.origin.y - cc.size.height;
    // The four vertical cuts through the image, in pixels; `sy` holds the horizontal ones, and
    // `tx` and `ty` their places in the layer.
    const double sx[4] = {source.left(), source.left() + cc.origin.x * source.width(),
                          source.left() + (cc.origin.x + cc.size.width) * source.width(), source.right()};
    const double sy[4] = {source.top(), source.top() + ccY * source.height(),
                          source.top() + (ccY + cc.size.height) * source.height(), source.bottom()};
    const double left = (sx[1] - sx[0]) / scale, right = (sx[3] - sx[2]) / scale;
    const double top = (sy[1] - sy[0]) / scale, bottom = (sy[3] - sy[2]) / scale;
    // When opposite corners do not fit side by side they shrink together: 30 and 30 in a width of
    // 40 give 2/3, so 20 each and no middle. The tiny floor avoids dividing by zero when the
    // centre leaves no edges.
    const double kx = std::min(1.0, target.width() / std::max(1e-9, left + right));
    const double ky = std::min(1.0, target.height() / std::max(1e-9, top + bottom));
    const double tx[4] = {target.left(), target.left() + left * kx, target.right() - right * kx, target.right()};
    const double ty[4] = {target.top(), target.top() + top * ky, target.bottom() - bottom * ky, target.bottom()};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const QRectF s(QPointF(sx[i], sy[j]), QPointF(sx[i + 1], sy[j + 1]));
            const QRectF d(QPointF(tx[i], ty[j]), QPointF(tx[i + 1], ty[j + 1]));
            if (s.width() > 0 && s.height() > 0 && d.width() > 0 && d.height() > 0) {
                // Every part uses the mirror about the whole target. Mirroring each about its own
                // rectangle would turn its pixels upright but leave the rows of parts in reverse
                // order.
                t.addImage(image, d, s, upright, t.tint.a);
            }
        }
    }
}

namespace {

Qt::PenCapStyle capOf(const QString& s)
{
    // Any other name gives the flat cap.
    return s == kLineCapRound ? Qt::RoundCap : s == kLineCapSquare ? Qt::SquareCap : Qt::FlatCap;
}

Qt::PenJoinStyle joinOf(const QString& s)
{
    // Any other name gives the miter join in its SVG form, which falls back to a bevel past the
    // miter limit where Qt's plain miter join would cut the tip.
    return s == kLineJoinRound ? Qt::RoundJoin : s == kLineJoinBevel ? Qt::BevelJoin : Qt::SvgMiterJoin;
}

} // namespace

void drawShape(const ShapeLayer& layer, const ContentTarget& t, ShapePaint paint)
{
    const PathRef path = layer.path();
    if (!path || path->isEmpty()) {
        return;
    }
    // Remembered for the path object, so an unchanged path is not hashed again on each frame.
    const std::uint64_t shapeKey = t.caches->pathKey(path, [&] { return pathKey(*path); });
    const bool evenOdd = layer.fillRule() == kFillRuleEvenOdd;
    const cg::Color fill = layer.fillColor();
    if (fill.alpha > 0 && paint != ShapePaint::Stroke) {
        // The cached path carries its fill rule, so the same outline under the other rule needs
        // its own entry. The fill is added before the stroke, which therefore lies on top.
        const std::uint64_t key = KeyHasher().add(shapeKey).add(std::uint64_t(evenOdd ? 2 : 1)).value();
        t.addFill(t.caches->path(key,
                                 [&] {
                                     QPainterPath p = path->toQPainterPath();
                                     p.setFillRule(evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
                                     return p;
                                 }),
                  toQColor(fill, t.tint));
    }
    const cg::Color stroke = layer.strokeColor();
    if (stroke.alpha > 0 && layer.lineWidth() > 0 && layer.strokeEnd() > layer.strokeStart() && paint != ShapePaint::Fill) {
        StrokeStyle style;
        style.width = layer.lineWidth();
        style.cap = capOf(layer.lineCap());
        style.join = joinOf(layer.lineJoin());
        style.miterLimit = layer.miterLimit();
        style.dashes = layer.lineDashPattern();
        style.dashPhase = layer.lineDashPhase();
        style.start = layer.strokeStart();
        style.end = layer.strokeEnd();
        // Every StrokeStyle value read by strokeOutline has to enter this key; one left out would
        // let a changed style reuse the old outline. The dashes come last because their number
        // varies.
        KeyHasher key;
        key.add(shapeKey).add(style.width).add(std::uint64_t(style.cap)).add(std::uint64_t(style.join))
            .add(style.miterLimit).add(style.dashPhase).add(style.start).add(style.end);
        for (double d : style.dashes) {
            key.add(d);
        }
        t.addFill(t.caches->path(key.value(), [&] { return strokeOutline(path->toQPainterPath(), style); }),
                  toQColor(stroke, t.tint));
    }
}

void drawGradient(const GradientLayer& layer, const ContentTarget& t)
{
    const auto& colors = layer.colors();
    if (colors.empty()) {
        return;
    }
    const QRectF bounds = boundsRect(layer);
    const auto& locations = layer.locations();
    QGradientStops stops;
    for (size_t i = 0; i < colors.size(); ++i) {
        // Locations count only when there is one for each colour; otherwise the stops are spread
        // evenly, three colours at 0, 0.5 and 1. A lone colour sits at 0, without a division by
        // zero.
        double at = locations.size() == colors.size() ? locations[i]
                    : colors.size() > 1                 ? double(i) / double(colors.size() - 1)
                                                        : 0;
        at = std::clamp(at, 0.0, 1.0);
        if (!stops.isEmpty() && at < stops.back().first) {
            // Locations 0, 0.6, 0.4 become 0, 0.6, 0.6, which makes a hard edge.
            at = stops.back().first; // locations must not go backwards
        }
        stops.append({at, toQColor(colors[i], t.tint)});
    }
    stops = cg::qtStopsKeepingEdges(std::move(stops));
    // Maps unit coordinates onto the bounds: x = 0.5 with bounds from 10 to 110 gives 60. Points
    // outside 0 to 1 are allowed and fall outside the bounds.
    auto unit = [&](cg::Point p) { return QPointF(bounds.left() + p.x * bounds.width(), bounds.top() + p.y * bounds.height()); };
    const QPointF start = unit(layer.startPoint());
    const QPointF end = unit(layer.endPoint());
    QBrush brush;
    if (layer.type() == kGradientRadial) {
        // The radii are the distances from start to end along each axis: from (50, 50) to (100,
        // 70) they are 50 and 20. The floor keeps the brush transform invertible when the points
        // share a coordinate.
        const double rx = std::max(1e-6, std::abs(end.x() - start.x()));
        const double ry = std::max(1e-6, std::abs(end.y() - start.y()));
        QRadialGradient g(QPointF(0, 0), 1);
        g.setStops(stops);
        brush = QBrush(g);
        // Scaling has to come first: the unit circle is stretched about the origin and then moved
        // to the start point. The other way round, the centre would be scaled as well.
        brush.setTransform(QTransform::fromScale(rx, ry) * QTransform::fromTranslate(start.x(), start.y()));
    } else {
        QLinearGradient g(start, end);
        g.setStops(stops);
        brush = QBrush(g);
    }
    const std::uint64_t key = KeyHasher().add(std::uint64_t(0x9a)).add(bounds.x()).add(bounds.y()).add(bounds.width())
                                  .add(bounds.height()).value();
    // The tint is already in the stops, so alpha is 1 here. The path is always a plain rectangle,
    // which permits addFill's mask shortcut.
    t.addFill(t.caches->path(key, [&] { return roundedRectPath(bounds, 0); }), brush, 1, true);
}

} // namespace ca::render

namespace ca {

void setSharperPagesAside(std::function<void()> drawn)
{
    // An empty function switches back to drawing pages at once. The lock is needed because frames
    // and queued notifications read the handler from other threads; a drawing already under way
    // still finishes and is stored.
    std::lock_guard lock(render::pagesAside().mutex);
    render::pagesAside().onDrawn = std::move(drawn);
}

} // namespace ca
