#pragma once
// A colour gradient: stops (colour, location in 0…1) in one colour space, interpolated
// component by component, drawn linearly, radially or inside a path at an angle.
#include <QGradientStops>
#include <cstddef>
#include <vector>

#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"

namespace cg {

class BezierPath;
class GraphicsContext;

// Options of the gradient drawing calls: keep painting the end colours beyond the ends.
enum GradientDrawingOptions : unsigned {
    kGradientDrawsBeforeStartingLocation = 1u << 0,
    kGradientDrawsAfterEndingLocation = 1u << 1,
};

struct GradientStop {
    Color color;
    double location = 0;
    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

class Gradient {
public:
    Gradient() = default;
    // Colours are converted into `space`. Without locations the stops are spread evenly from
    // 0 to 1 (one colour sits at 0). Missing locations are spread the same way.
    Gradient(const std::vector<Color>& colors, const std::vector<double>& locations = {},
             ColorSpace space = ColorSpace::CalibratedRGB);
    Gradient(const Color& start, const Color& end, ColorSpace space = ColorSpace::CalibratedRGB)
        : Gradient(std::vector<Color>{start, end}, {0.0, 1.0}, space) {}

    int numberOfColorStops() const { return static_cast<int>(stops_.size()); }
    // Stops keep the order they were given in. Out-of-range indexes leave the outputs alone.
    void getColor(Color* color, double* location, int index) const;
    const std::vector<GradientStop>& stops() const { return stops_; }
    ColorSpace colorSpace() const { return space_; }

    // Before the first stop the first colour, after the last the last; between two stops the
    // components (alpha included, not premultiplied) blend linearly. Clear with no stops.
    Color interpolatedColorAtLocation(double location) const;
    QGradientStops qtStops() const;

    // Drawing into the given context (or the current one): fills the clip area.
    void drawFromPoint(GraphicsContext& context, Point start, Point end, unsigned options) const;
    void drawFromCenter(GraphicsContext& context, Point startCenter, double startRadius,
                        Point endCenter, double endRadius, unsigned options) const;
    // Fills `rect` / the path with a linear gradient across its bounds at `angle` degrees
    // (0 runs left to right, 90 bottom to top).
    void drawInRect(GraphicsContext& context, const Rect& rect, double angle) const;
    void drawInBezierPath(GraphicsContext& context, const BezierPath& path, double angle) const;
    void drawInBezierPath(const BezierPath& path, double angle) const;

    Gradient copy() const { return *this; }
    bool isEqual(const Gradient& other) const { return *this == other; }
    friend bool operator==(const Gradient&, const Gradient&) = default;
    std::size_t hash() const;

private:
    std::vector<GradientStop> stops_;
    ColorSpace space_ = ColorSpace::CalibratedRGB;
};

} // namespace cg

template <>
struct std::hash<cg::Gradient> {
    std::size_t operator()(const cg::Gradient& g) const { return g.hash(); }
};
