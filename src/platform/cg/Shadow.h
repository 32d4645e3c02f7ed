#pragma once
// A drop shadow: offset in the base (unscaled, y-up) space, blur radius and colour.
#include <cstddef>

#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"

namespace cg {

class GraphicsContext;

class Shadow {
public:
    // The platform's default: no offset, no blur, black at one third opacity.
    Shadow() = default;
    Shadow(Size offset, double blurRadius, const Color& color)
        : offset_(offset), blurRadius_(blurRadius), color_(color) {}

    Size shadowOffset() const { return offset_; }
    void setShadowOffset(Size offset) { offset_ = offset; }
    double shadowBlurRadius() const { return blurRadius_; }
    void setShadowBlurRadius(double radius) { blurRadius_ = radius < 0 ? 0 : radius; }
    Color shadowColor() const { return color_; }
    void setShadowColor(const Color& color) { color_ = color; }
    static Color defaultShadowColor() { return Color::colorWithCalibratedWhite(0, 1.0 / 3); }

    // Makes this the shadow of the current graphics context (nothing when there is none).
    void set() const;
    void set(GraphicsContext& context) const;

    Shadow copy() const { return *this; }
    bool isEqual(const Shadow& other) const { return *this == other; }
    friend bool operator==(const Shadow&, const Shadow&) = default;
    std::size_t hash() const;

private:
    Size offset_{};
    double blurRadius_ = 0;
    Color color_ = defaultShadowColor();
};

} // namespace cg

template <>
struct std::hash<cg::Shadow> {
    std::size_t operator()(const cg::Shadow& s) const { return s.hash(); }
};
