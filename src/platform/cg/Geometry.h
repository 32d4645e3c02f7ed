#pragma once
// Points, sizes, rectangles, insets and ranges with the drawing platform's semantics:
// y-up coordinates, standardised rectangles, a null rectangle distinct from the zero one.
#include <cstdint>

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

} // namespace cg
