#pragma once
// Points, sizes, rectangles, insets and ranges with the drawing platform's semantics:
// y-up coordinates, standardised rectangles, a null rectangle distinct from the zero one.
#include <cstdint>
#include <limits>
#include <optional>

#include <QString>

namespace cg {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// NSRange: a location and a length; NotFound is the largest signed integer, as on the platform.
struct Range {
    std::uint64_t location = 0;
    std::uint64_t length = 0;
    friend bool operator==(const Range&, const Range&) = default;
};

inline constexpr std::uint64_t kNotFound =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

inline constexpr Point kPointZero{};
inline constexpr Size kSizeZero{};
inline constexpr Rect kRectZero{};
// The null rectangle: what an empty intersection answers. Its origin is at infinity, so it is
// never equal to a zero-size rectangle anywhere.
inline constexpr Rect kRectNull{{std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::infinity()},
                                {0, 0}};
inline constexpr Rect kRectInfinite{{-std::numeric_limits<double>::max() / 2,
                                     -std::numeric_limits<double>::max() / 2},
                                    {std::numeric_limits<double>::max(),
                                     std::numeric_limits<double>::max()}};

constexpr Rect makeRect(double x, double y, double width, double height) {
    return Rect{{x, y}, {width, height}};
}

// --- Points and sizes ---
bool pointIsFinite(Point p);  // neither NaN nor infinite
bool sizeIsFinite(Size s);
double pointDistance(Point a, Point b);

// --- Rectangles. Every accessor standardises first (a negative size extends to the left or
// below the origin), as the platform's accessors do. ---
Rect rectStandardize(const Rect& r);
double rectGetMinX(const Rect& r);
double rectGetMidX(const Rect& r);
double rectGetMaxX(const Rect& r);
double rectGetMinY(const Rect& r);
double rectGetMidY(const Rect& r);
double rectGetMaxY(const Rect& r);
double rectGetWidth(const Rect& r);   // absolute width
double rectGetHeight(const Rect& r);  // absolute height

bool rectIsNull(const Rect& r);
bool rectIsInfinite(const Rect& r);
// Null, or zero width or zero height.
bool rectIsEmpty(const Rect& r);
// Exactly the zero rectangle at the origin.
bool rectIsZero(const Rect& r);
// Origin and size are all finite numbers (the null rectangle is not finite).
bool rectIsFinite(const Rect& r);
bool rectEqualToRect(const Rect& a, const Rect& b);  // equal after standardising

// Union starts from the first rectangle: a null operand is ignored, but an empty (zero-size)
// one still counts with its origin, unlike QRectF::united.
Rect rectUnion(const Rect& a, const Rect& b);
// The null rectangle when the two do not overlap; touching edges give a zero-size result.
Rect rectIntersection(const Rect& a, const Rect& b);
bool rectIntersectsRect(const Rect& a, const Rect& b);
// Max edges are exclusive: (maxX, y) is outside.
bool rectContainsPoint(const Rect& r, Point p);
bool rectContainsRect(const Rect& outer, const Rect& inner);
// Inset by dx, dy on each side; the null rectangle when the result would have a negative size.
Rect rectInset(const Rect& r, double dx, double dy);
Rect rectOffset(const Rect& r, double dx, double dy);
// The smallest rectangle with integral origin and size that contains r.
Rect rectIntegral(const Rect& r);
// The pixels of a picture of a rectangle drawn at a scale, from the rectangle's own origin:
// its width and height times the scale, each part of a pixel counted as a whole one (a hair
// over a whole number, left by arithmetic, is not); 0 for a size that is not above 0 or not
// finite. Every picture of an export frame (PNG, JPEG, GIF, movie) takes its size from here.
Size pictureSizeOfRect(const Rect& r, double scale);
// The standardised rectangle spanned by two corner points.
Rect rectFromPoints(Point a, Point b);
// Splits r at `amount` from the given edge into a slice and the remainder.
enum class RectEdge { MinX, MinY, MaxX, MaxY };
void rectDivide(const Rect& r, Rect* slice, Rect* remainder, double amount, RectEdge edge);

// Insets in y-up coordinates: top shrinks from the max-y edge, bottom from the min-y edge.
Rect edgeInsetsInsetRect(const Rect& r, const EdgeInsets& insets);

// --- Ranges ---
std::uint64_t rangeMax(const Range& r);
bool locationInRange(std::uint64_t location, const Range& r);
Range unionRange(const Range& a, const Range& b);
Range intersectionRange(const Range& a, const Range& b);  // {0, 0} when disjoint

// --- The platform's text forms. Numbers are written with up to 17 significant digits so a
// value reads back exactly: "{1.5, 2}", "{{0, 0}, {320, 568}}", "{3, 4}" for a range. ---
QString stringFromPoint(Point p);
QString stringFromSize(Size s);
QString stringFromRect(const Rect& r);
QString stringFromRange(const Range& r);
QString stringFromEdgeInsets(const EdgeInsets& e);  // "{top, left, bottom, right}"
// Lenient readers like the platform's: numbers are read in order, braces and separators are
// skipped, missing numbers read as 0. Non-finite numbers read as 0 as well.
Point pointFromString(const QString& s);
Size sizeFromString(const QString& s);
Rect rectFromString(const QString& s);
Range rangeFromString(const QString& s);
EdgeInsets edgeInsetsFromString(const QString& s);

} // namespace cg
