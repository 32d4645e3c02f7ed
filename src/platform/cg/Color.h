#pragma once
// A colour: RGBA components in 0…1 with the colour space they were made in.
namespace cg {

enum class ColorSpace { CalibratedRGB, DeviceRGB, SRGB, CalibratedWhite, DeviceWhite };

struct Color {
    double red = 0, green = 0, blue = 0, alpha = 0;
    ColorSpace space = ColorSpace::CalibratedRGB;
    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace cg
