/*
 * Does the arithmetic behind rectangles, ranges and their text forms in free functions that keep
 * no state of their own beyond one compiled pattern. Rectangle operations first pass their input
 * through rectStandardize, so the min and max arithmetic after it can rely on sizes that are not
 * negative. The null rectangle has an infinite origin that would spoil sums and differences, so
 * union, intersection, inset and offset test for it before calculating. Containment and
 * intersection tests are then built on rectUnion and rectIntersection. Text goes out through num
 * and comes back through scanNumbers, which hands each reader a list of fixed length.
 */
#include "platform/cg/Geometry.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <vector>

namespace cg {

bool pointIsFinite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool sizeIsFinite(Size s) { return std::isfinite(s.width) && std::isfinite(s.height); }
double pointDistance(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Turns a negative size round without moving the area covered: x 10 with width -4 becomes x 6 with
// width 4. The origin must move first, while the width still has its sign.
Rect rectStandardize(const Rect& r) {
    if (rectIsNull(r))
        return r;
    Rect s = r;
    if (s.size.width < 0) {
        s.origin.x += s.size.width;
        s.size.width = -s.size.width;
    }
    if (s.size.height < 0) {
        s.origin.y += s.size.height;
        s.size.height = -s.size.height;
    }
    return s;
}

double rectGetMinX(const Rect& r) { return rectStandardize(r).origin.x; }
double rectGetMinY(const Rect& r) { return rectStandardize(r).origin.y; }
double rectGetMaxX(const Rect& r) {
    const Rect s = rectStandardize(r);
    return s.origin.x + s.size.width;
}
double rectGetMaxY(const Rect& r) {
    const Rect s = rectStandardize(r);
    return s.origin.y + s.size.height;
}
double rectGetMidX(const Rect& r) {
    const Rect s = rectStandardize(r);
    return s.origin.x + s.size.width / 2;
}
double rectGetMidY(const Rect& r) {
    const Rect s = rectStandardize(r);
    return s.origin.y + s.size.height / 2;
}
double rectGetWidth(const Rect& r) { return std::fabs(r.size.width); }
double rectGetHeight(const Rect& r) { return std::fabs(r.size.height); }

// Only the origin decides; the size is not looked at. Both coordinates must be positive infinity,
// so a rectangle with just one infinite coordinate is not null.
bool rectIsNull(const Rect& r) {
    return std::isinf(r.origin.x) && r.origin.x > 0 && std::isinf(r.origin.y) && r.origin.y > 0;
}
bool rectIsInfinite(const Rect& r) { return r == kRectInfinite; }
bool rectIsEmpty(const Rect& r) {
    return rectIsNull(r) || r.size.width == 0 || r.size.height == 0;
}
bool rectIsZero(const Rect& r) { return r == kRectZero; }
bool rectIsFinite(const Rect& r) { return pointIsFinite(r.origin) && sizeIsFinite(r.size); }
bool rectEqualToRect(const Rect& a, const Rect& b) {
    return rectStandardize(a) == rectStandardize(b);
}

Rect rectUnion(const Rect& a, const Rect& b) {
    // Without this test the infinite origin would win the max below and give the union an infinite
    // width.
    if (rectIsNull(a))
        return rectStandardize(b);
    if (rectIsNull(b))
        return rectStandardize(a);
    const Rect sa = rectStandardize(a), sb = rectStandardize(b);
    const double x1 = std::min(sa.origin.x, sb.origin.x);
    const double y1 = std::min(sa.origin.y, sb.origin.y);
    const double x2 = std::max(sa.origin.x + sa.size.width, sb.origin.x + sb.size.width);
    const double y2 = std::max(sa.origin.y + sa.size.height, sb.origin.y + sb.size.height);
    return makeRect(x1, y1, x2 - x1, y2 - y1);
}

Rect rectIntersection(const Rect& a, const Rect& b) {
    if (rectIsNull(a) || rectIsNull(b))
        return kRectNull;
    const Rect sa = rectStandardize(a), sb = rectStandardize(b);
    const double x1 = std::max(sa.origin.x, sb.origin.x);
    const double y1 = std::max(sa.origin.y, sb.origin.y);
    const double x2 = std::min(sa.origin.x + sa.size.width, sb.origin.x + sb.size.width);
    const double y2 = std::min(sa.origin.y + sa.size.height, sb.origin.y + sb.size.height);
    // The comparison is strict, so spans 0 to 10 and 10 to 20 give x1 = x2 = 10 and a result of
    // zero width, not the null rectangle.
    if (x2 < x1 || y2 < y1)
        return kRectNull;
    return makeRect(x1, y1, x2 - x1, y2 - y1);
}

// Rectangles that merely touch count as intersecting, because their zero-size intersection is not
// null.
bool rectIntersectsRect(const Rect& a, const Rect& b) { return !rectIsNull(rectIntersection(a, b)); }

bool rectContainsPoint(const Rect& r, Point p) {
    if (rectIsNull(r))
        return false;
    const Rect s = rectStandardize(r);
    return p.x >= s.origin.x && p.x < s.origin.x + s.size.width && p.y >= s.origin.y &&
           p.y < s.origin.y + s.size.height;
}

// The outer rectangle contains the inner one when the union adds nothing to it. A null inner
// rectangle leaves the union equal to outer, so it counts as contained.
bool rectContainsRect(const Rect& outer, const Rect& inner) {
    if (rectIsNull(outer))
        return false;
    return rectEqualToRect(rectUnion(outer, inner), outer);
}

Rect rectInset(const Rect& r, double dx, double dy) {
    if (rectIsNull(r))
        return r;
    Rect s = rectStandardize(r);
    s.origin.x += dx;
    s.origin.y += dy;
    s.size.width -= 2 * dx;
    s.size.height -= 2 * dy;
    // A width of 10 inset by 5 gives a zero width and is kept; inset by 6 it would be -2 and the
    // result is null. Negative insets enlarge the rectangle.
    if (s.size.width < 0 || s.size.height < 0)
        return kRectNull;
    return s;
}

Rect rectOffset(const Rect& r, double dx, double dy) {
    if (rectIsNull(r))
        return r;
    Rect s = rectStandardize(r);
    s.origin.x += dx;
    s.origin.y += dy;
    return s;
}

Rect rectIntegral(const Rect& r) {
    if (rectIsNull(r) || !rectIsFinite(r))
        return r;
    const Rect s = rectStandardize(r);
    // The edges are rounded, not the size: x 0.5 with width 1 spans 0.5 to 1.5, which becomes 0 to
    // 2, a width of 2. Rounding the width alone would leave part of the rectangle outside.
    const double x1 = std::floor(s.origin.x), y1 = std::floor(s.origin.y);
    const double x2 = std::ceil(s.origin.x + s.size.width);
    const double y2 = std::ceil(s.origin.y + s.size.height);
    return makeRect(x1, y1, x2 - x1, y2 - y1);
}

Size pictureSizeOfRect(const Rect& r, double scale) {
    constexpr double kHair = 1e-6;
    auto whole = [&](double length) {
        // The hair comes off before rounding up: 100.0000001 gives 100, while 100.2 gives 101. The
        // size is used as it stands, without standardising, so a negative width ends as 0.
        const double v = std::ceil(length * scale - kHair);
        return std::isfinite(v) && v > 0 ? v : 0.0;
    };
    return {whole(r.size.width), whole(r.size.height)};
}

Rect rectFromPoints(Point a, Point b) {
    return makeRect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x),
                    std::fabs(b.y - a.y));
}

void rectDivide(const Rect& r, Rect* slice, Rect* remainder, double amount, RectEdge edge) {
    const Rect s = rectStandardize(r);
    Rect sl = s, rem = s;
    const bool horizontal = edge == RectEdge::MinX || edge == RectEdge::MaxX;
    const double extent = horizontal ? s.size.width : s.size.height;
    // After clamping, slice and remainder together cover the rectangle exactly: an amount beyond
    // the extent gives the whole to the slice and leaves a remainder of zero size.
    amount = std::clamp(amount, 0.0, extent);
    switch (edge) {
    case RectEdge::MinX:
        sl.size.width = amount;
        rem.origin.x += amount;
        rem.size.width -= amount;
        break;
    case RectEdge::MaxX:
        // The slice lies against the max edge: with width 10 and amount 3 it starts 7 from the
        // origin, and the remainder keeps the origin with width 7.
        sl.origin.x += s.size.width - amount;
        sl.size.width = amount;
        rem.size.width -= amount;
        break;
    case RectEdge::MinY:
        sl.size.height = amount;
        rem.origin.y += amount;
        rem.size.height -= amount;
        break;
    case RectEdge::MaxY:
        sl.origin.y += s.size.height - amount;
        sl.size.height = amount;
        rem.size.height -= amount;
        break;
    }
    // Either output may be null when the caller does not want it. Both results are complete before
    // the first write, so an output may also point at r itself.
    if (slice)
        *slice = sl;
    if (remainder)
        *remainder = rem;
}

// Unlike rectInset, this does not turn an oversized inset into the null rectangle; the negative
// size is returned as it is.
Rect edgeInsetsInsetRect(const Rect& r, const EdgeInsets& e) {
    Rect s = rectStandardize(r);
    s.origin.x += e.left;
    s.origin.y += e.bottom;
    s.size.width -= e.left + e.right;
    s.size.height -= e.top + e.bottom;
    return s;
}

std::uint64_t rangeMax(const Range& r) { return r.location + r.length; }
bool locationInRange(std::uint64_t location, const Range& r) {
    // Subtracting after the first test cannot wrap below zero, and it avoids the sum of location
    // and length, which could overflow.
    return location >= r.location && location - r.location < r.length;
}
// Spans any gap between the two: {2, 3} and {10, 5} give {2, 13}.
Range unionRange(const Range& a, const Range& b) {
    const std::uint64_t lo = std::min(a.location, b.location);
    return Range{lo, std::max(rangeMax(a), rangeMax(b)) - lo};
}
Range intersectionRange(const Range& a, const Range& b) {
    const std::uint64_t lo = std::max(a.location, b.location);
    const std::uint64_t hi = std::min(rangeMax(a), rangeMax(b));
    // The lengths are unsigned, so hi - lo would wrap to a huge value here. Ranges that only touch
    // pass the test: {0, 5} and {5, 5} give {5, 0}.
    if (hi < lo)
        return Range{};
    return Range{lo, hi - lo};
}

namespace {

QString num(double v) { return QString::number(v, 'g', 17); }

// Numbers in reading order; anything else separates them. "nan", "inf" and "infinity" are
// numbers too (read as 0 where they stand), so the numbers after them keep their places.
std::vector<double> scanNumbers(const QString& s, std::size_t wanted) {
    // The letter guards on both sides keep "inf" inside a word such as "info" from being taken for
    // a number. Compiled once, on first use.
    static const QRegularExpression number(
        QStringLiteral(R"([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?|[-+]?(?<![A-Za-z])(?:nan|inf(?:inity)?)(?![A-Za-z]))"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<double> values;
    auto it = number.globalMatch(s);
    while (it.hasNext() && values.size() < wanted) {
        bool ok = false;
        const double v = it.next().captured(0).toDouble(&ok);
        values.push_back(ok && std::isfinite(v) ? v : 0.0);
    }
    // Pads short input, so callers can index up to wanted - 1 without checking the length.
    values.resize(wanted, 0.0);
    return values;
}

} // namespace

QString stringFromPoint(Point p) { return QStringLiteral("{%1, %2}").arg(num(p.x), num(p.y)); }
QString stringFromSize(Size s) {
    return QStringLiteral("{%1, %2}").arg(num(s.width), num(s.height));
}
QString stringFromRect(const Rect& r) {
    return QStringLiteral("{%1, %2}").arg(stringFromPoint(r.origin), stringFromSize(r.size));
}
QString stringFromRange(const Range& r) {
    return QStringLiteral("{%1, %2}").arg(r.location).arg(r.length);
}
QString stringFromEdgeInsets(const EdgeInsets& e) {
    return QStringLiteral("{%1, %2, %3, %4}").arg(num(e.top), num(e.left), num(e.bottom), num(e.right));
}

Point pointFromString(const QString& s) {
    const auto v = scanNumbers(s, 2);
    return Point{v[0], v[1]};
}
Size sizeFromString(const QString& s) {
    const auto v = scanNumbers(s, 2);
    return Size{v[0], v[1]};
}
Rect rectFromString(const QString& s) {
    const auto v = scanNumbers(s, 4);
    return makeRect(v[0], v[1], v[2], v[3]);
}
Range rangeFromString(const QString& s) {
    const auto v = scanNumbers(s, 2);
    // Limits the value before the cast, since converting a negative or too large double to an
    // unsigned integer is undefined. Fractions are dropped: 2.9 reads as 2.
    const auto toCount = [](double d) {
        return d <= 0 ? std::uint64_t{0}
                      : static_cast<std::uint64_t>(std::min(d, static_cast<double>(kNotFound)));
    };
    return Range{toCount(v[0]), toCount(v[1])};
}
EdgeInsets edgeInsetsFromString(const QString& s) {
    const auto v = scanNumbers(s, 4);
    return EdgeInsets{v[0], v[1], v[2], v[3]};
}

} // namespace cg
