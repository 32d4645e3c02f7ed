/*
 * Compares, hashes, stores and builds paths as values. Two notions of sameness stand side by side:
 * isEqual and hash go by the exact sequence of elements, while the counted set of stroke segments
 * ignores their order and direction. The property list functions mirror each other, one writing an
 * entry per element and the other appending what it can read to a path. The rounded rectangle
 * functions append one closed subpath to the path they are given.
 */
#include "foundation/BezierPathValue.h"

#include "foundation/KernelPath.h"

#include <bit>
#include <cmath>

using namespace kernel;

namespace BezierPathValue {

namespace {

// The leading decimal digit of |x| + |y|, masked to three bits.
std::uint64_t digit(cg::Point p)
{
    // Absolute values keep 0 and -0 alike, as comparing the points does. (30, -45) gives 75,
    // mantissa 7.5 and digit 7; a sum of 90 gives 9, which the mask turns into 1.
    const double sum = std::fabs(p.x) + std::fabs(p.y);
    if (sum == 0 || !std::isfinite(sum))
        return 0;
    const double mantissa = sum / std::pow(10.0, std::floor(std::log10(sum)));
    // For the very smallest sums pow underflows to 0 and the quotient is infinite, which must not
    // reach the integer cast.
    if (!(mantissa >= 0 && mantissa < 16))
        return 0;
    return static_cast<std::uint64_t>(mantissa) & 7;
}

QString pointKey(cg::Point p)
{
    return QString::asprintf("{%.5f,%.5f}", p.x, p.y);
}

const QString kElements = QStringLiteral("elements");
const QString kElement = QStringLiteral("element");
const QString kPoint = QStringLiteral("point");
const QString kControl1 = QStringLiteral("control1");
const QString kControl2 = QStringLiteral("control2");

// Leaves `point` untouched when the entry is absent or not a string.
bool readPoint(const ns::Dictionary& entry, const QString& key, cg::Point* point)
{
    const auto it = entry.find(key);
    if (it == entry.end() || it->second.kind() != ns::ValueKind::String)
        return false;
    *point = cg::pointFromString(it->second.toString());
    return true;
}

} // namespace

bool isEqual(const cg::BezierPath& a, const cg::BezierPath& b)
{
    return a.kinds() == b.kinds() && a.points() == b.points();
}

// Equal paths get equal hashes, but a point enters by one digit only, so unequal paths often
// collide and isEqual must decide. A move to (1, 0) and a line to (3, 0) give 1, then 32 ^ 3 ^ 8 =
// 43.
std::uint64_t hash(const cg::BezierPath& path)
{
    std::uint64_t h = 0;
    for (int i = 0; i < path.elementCount(); ++i) {
        const cg::Point* p = pointsAt(path, i);
        switch (kindAt(path, i)) {
        case Kind::MoveTo: h = std::rotl(h, 5) ^ digit(p[0]); break;
        case Kind::LineTo: h = std::rotl(h, 5) ^ digit(p[0]) ^ 8; break;
        case Kind::CurveTo: {
            const std::uint64_t r = std::rotl(h, 5);
            // The digit fills only the low three bits, so r >> 61 is also the top of digit ^ r,
            // and each step is a rotation left by 3 that loses no bits.
            const std::uint64_t h1 = ((digit(p[0]) ^ r) << 3) | (r >> 61);
            const std::uint64_t h2 = ((digit(p[1]) ^ h1) << 3) | (h1 >> 61);
            h = h2 ^ digit(p[2]) ^ 0x400;
            break;
        }
        case Kind::ClosePath: h = std::rotr(h, 62) ^ 3; break;
        }
    }
    return h;
}

ns::Dictionary propertyListRepresentation(const cg::BezierPath& path)
{
    ns::Array elements;
    for (int i = 0; i < path.elementCount(); ++i) {
        const cg::Point* p = pointsAt(path, i);
        ns::Dictionary entry;
        switch (kindAt(path, i)) {
        case Kind::MoveTo:
            entry[kElement] = QStringLiteral("MOVETO");
            entry[kPoint] = cg::stringFromPoint(p[0]);
            break;
        case Kind::LineTo:
            entry[kElement] = QStringLiteral("LINETO");
            entry[kPoint] = cg::stringFromPoint(p[0]);
            break;
        case Kind::CurveTo:
            entry[kElement] = QStringLiteral("CURVETO");
            // The points are held as control, control, end, so the end that goes under the common
            // key is the third.
            entry[kPoint] = cg::stringFromPoint(p[2]);
            entry[kControl1] = cg::stringFromPoint(p[0]);
            entry[kControl2] = cg::stringFromPoint(p[1]);
            break;
        // No point is written, since closePath finds the subpath's start by itself on loading.
        case Kind::ClosePath: entry[kElement] = QStringLiteral("CLOSE"); break;
        }
        elements.emplace_back(std::move(entry));
    }
    return {{kElements, ns::Value(std::move(elements))}};
}

// Appends to `path` without clearing it. Entries of an unknown kind or lacking a point are skipped
// and the rest still read; a curve needs all three of its points.
void loadPropertyListRepresentation(cg::BezierPath& path, const ns::Dictionary& representation)
{
    const auto found = representation.find(kElements);
    if (found == representation.end() || found->second.kind() != ns::ValueKind::Array)
        return;
    for (const ns::Value& value : found->second.toArray()) {
        if (value.kind() != ns::ValueKind::Dictionary)
            continue;
        const ns::Dictionary& entry = value.toDictionary();
        const auto kind = entry.find(kElement);
        if (kind == entry.end())
            continue;
        const QString name = kind->second.toString();
        cg::Point point;
        if (name == QLatin1String("MOVETO") && readPoint(entry, kPoint, &point)) {
            path.moveToPoint(point);
        } else if (name == QLatin1String("LINETO") && readPoint(entry, kPoint, &point)) {
            path.lineToPoint(point);
        } else if (name == QLatin1String("CURVETO")) {
            cg::Point c1;
            cg::Point c2;
            if (readPoint(entry, kPoint, &point) && readPoint(entry, kControl1, &c1)
                && readPoint(entry, kControl2, &c2))
                path.curveToPoint(point, c1, c2);
        } else if (name == QLatin1String("CLOSE")) {
            path.closePath();
        }
    }
}

// Counts segments under keys that are the same in both directions: a line from (0, 0) to (1, 0)
// and one back share {0.00000,0.00000}{1.00000,0.00000}, with a count of 2. Moves add nothing.
CountedSet countedSetOfEncodedStrokeSegments(const cg::BezierPath& path)
{
    CountedSet set;
    cg::Point current;
    const auto addStraight = [&set](cg::Point a, cg::Point b) {
        const QString ka = pointKey(a);
        const QString kb = pointKey(b);
        ++set[ka < kb ? ka + kb : kb + ka];
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const cg::Point* p = pointsAt(path, i);
        switch (kindAt(path, i)) {
        case Kind::MoveTo: current = p[0]; break;
        case Kind::LineTo:
        case Kind::ClosePath:  // a close runs back to its own subpath's start, which it holds
            // A close on a subpath that has already returned to its start draws no segment and
            // must not be counted.
            if (p[0] != current)
                addStraight(current, p[0]);
            current = p[0];
            break;
        case Kind::CurveTo: {
            const QString keys[4] = {pointKey(current), pointKey(p[0]), pointKey(p[1]), pointKey(p[2])};
            // The end with the smaller key comes first. In a loop both ends are alike, so the
            // control points decide; otherwise the loop and its reverse would get different keys.
            bool forward = keys[0] < keys[3];
            if (keys[0] == keys[3])
                forward = keys[1] <= keys[2];
            ++set[forward ? keys[0] + keys[1] + keys[2] + keys[3] : keys[3] + keys[2] + keys[1] + keys[0]];
            current = p[2];
            break;
        }
        }
    }
    return set;
}

// A square drawn with four lines matches one drawn with three lines and a close, wherever each
// starts. Splitting one side into two lines breaks the match.
bool strokesSimilarlyIgnoringEndcapsToPath(const cg::BezierPath& path, const cg::BezierPath& other)
{
    return countedSetOfEncodedStrokeSegments(path) == countedSetOfEncodedStrokeSegments(other);
}

namespace {

struct Corners {
    double x0, y0, x1, y1, midX;
    explicit Corners(cg::Rect r)
        : x0(r.origin.x), y0(r.origin.y), x1(r.origin.x + r.size.width), y1(r.origin.y + r.size.height),
          midX(r.origin.x + r.size.width / 2)
    {
    }
};

} // namespace

void appendBezierPathWithRoundedRectangle(cg::BezierPath& path, cg::Rect rect, double radius)
{
    const Corners c(rect);
    // Starting in the middle of an edge leaves room for the arcs on both sides. For a rect of (0,
    // 0, 100, 40) and radius 10, the first step runs straight from (50, 40) to (10, 40) and curves
    // to (0, 30). The radius is not limited here, so it has to stay within half the shorter side.
    path.moveToPoint({c.midX, c.y1});
    path.appendBezierPathWithArcFromPoint({c.x0, c.y1}, {c.x0, c.y0}, radius);
    path.appendBezierPathWithArcFromPoint({c.x0, c.y0}, {c.x1, c.y0}, radius);
    path.appendBezierPathWithArcFromPoint({c.x1, c.y0}, {c.x1, c.y1}, radius);
    path.appendBezierPathWithArcFromPoint({c.x1, c.y1}, {c.x0, c.y1}, radius);
    path.closePath();
}

void appendBezierPathWithLeftRoundedRectangle(cg::BezierPath& path, cg::Rect rect, double radius)
{
    const Corners c(rect);
    path.moveToPoint({c.midX, c.y1});
    path.appendBezierPathWithArcFromPoint({c.x0, c.y1}, {c.x0, c.y0}, radius);
    path.appendBezierPathWithArcFromPoint({c.x0, c.y0}, {c.x1, c.y0}, radius);
    // The x1 corners stay square, and the close runs back along the y1 edge to midX.
    path.lineToPoint({c.x1, c.y0});
    path.lineToPoint({c.x1, c.y1});
    path.closePath();
}

void appendBezierPathWithRightRoundedRectangle(cg::BezierPath& path, cg::Rect rect, double radius)
{
    const Corners c(rect);
    path.moveToPoint({c.midX, c.y1});
    path.lineToPoint({c.x0, c.y1});
    path.lineToPoint({c.x0, c.y0});
    // Only the x1 side is curved; the second arc ends on the y1 edge, and the close covers the
    // rest of the way to midX.
    path.appendBezierPathWithArcFromPoint({c.x1, c.y0}, {c.x1, c.y1}, radius);
    path.appendBezierPathWithArcFromPoint({c.x1, c.y1}, {c.x0, c.y1}, radius);
    path.closePath();
}

// The radii a, b, c and d belong to the corners (x, y), (x + w, y), (x, y + h) and (x + w, y + h).
// Two radii on one side must not exceed its length together: with h = 40, a = 30 and c = 20 the
// first line would run backwards from y + 30 to y + 20.
void addRoundedRectWithCornerRadii(cg::CGPath& path, double x, double y, double w, double h, double a, double b,
                                   double c, double d)
{
    path.moveToPoint({x, y + a});
    path.addLineToPoint({x, y + h - c});
    path.addArcToPoint({x, y + h}, {x + c, y + h}, c);
    path.addLineToPoint({x + w - d, y + h});
    path.addArcToPoint({x + w, y + h}, {x + w, y + h - d}, d);
    path.addLineToPoint({x + w, y + b});
    path.addArcToPoint({x + w, y}, {x + w - b, y}, b);
    path.addLineToPoint({x + a, y});
    path.addArcToPoint({x, y}, {x, y + a}, a);
    path.closeSubpath();
}

} // namespace BezierPathValue
