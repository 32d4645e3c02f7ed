/*
 * Makes colours from components or a QColor, moves them between colour spaces, and compares,
 * hashes and exports them. Components are stored as given; only toQColor clamps, so out-of-range
 * values survive conversion, comparison and hashing. Conversion by name goes through the name
 * table and then colorUsingColorSpace, which fromQColor also uses.
 */
#include "platform/cg/Color.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace cg {

namespace {

struct SpaceName {
    ColorSpace space;
    const char* name;
};

// Searched in both directions; the first entry also supplies the name for a space value not listed
// here.
constexpr SpaceName kSpaceNames[] = {
    {ColorSpace::CalibratedRGB, "NSCalibratedRGBColorSpace"},
    {ColorSpace::DeviceRGB, "NSDeviceRGBColorSpace"},
    {ColorSpace::SRGB, "NSCustomColorSpace"},
    {ColorSpace::CalibratedWhite, "NSCalibratedWhiteColorSpace"},
    {ColorSpace::DeviceWhite, "NSDeviceWhiteColorSpace"},
};

// NaN needs its own test because std::clamp would hand it back unchanged.
double clamp01(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

} // namespace

Color Color::colorWithCalibratedRed(double r, double g, double b, double a) {
    return {r, g, b, a, ColorSpace::CalibratedRGB};
}
Color Color::colorWithDeviceRed(double r, double g, double b, double a) {
    return {r, g, b, a, ColorSpace::DeviceRGB};
}
Color Color::colorWithSRGBRed(double r, double g, double b, double a) {
    return {r, g, b, a, ColorSpace::SRGB};
}
Color Color::colorWithCalibratedWhite(double w, double a) {
    return {w, w, w, a, ColorSpace::CalibratedWhite};
}
Color Color::colorWithDeviceWhite(double w, double a) { return {w, w, w, a, ColorSpace::DeviceWhite}; }

Color Color::fromQColor(const QColor& c, ColorSpace space) {
    // Converted first so that the channels read below are RGB even if the QColor was specified as
    // HSV or CMYK.
    const QColor rgb = c.toRgb();
    Color out{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF(), ColorSpace::SRGB};
    return out.colorUsingColorSpace(space);
}

QString Color::colorSpaceName() const {
    for (const SpaceName& s : kSpaceNames)
        if (s.space == space)
            return QString::fromLatin1(s.name);
    return QString::fromLatin1(kSpaceNames[0].name);
}

bool Color::colorSpaceFromName(const QString& name, ColorSpace* out) {
    for (const SpaceName& s : kSpaceNames)
        if (name == QLatin1String(s.name)) {
            // A null out just tests whether the name is known; matching is case-sensitive.
            if (out)
                *out = s.space;
            return true;
        }
    return false;
}

double Color::whiteComponent() const {
    if (isGray())
        return red;
    return 0.299 * red + 0.587 * green + 0.114 * blue;
}

Color Color::colorUsingColorSpace(ColorSpace target) const {
    Color out = *this;
    const bool targetGray = target == ColorSpace::CalibratedWhite || target == ColorSpace::DeviceWhite;
    // Only RGB to grey changes numbers: (1, 0.5, 0) becomes 0.299 + 0.2935 = 0.5925 in all three
    // channels. Grey to RGB needs no work, since the channels are already equal.
    if (targetGray && !isGray())
        out.red = out.green = out.blue = whiteComponent();
    out.space = target;
    return out;
}

bool Color::colorUsingColorSpaceName(const QString& name, Color* out) const {
    ColorSpace target;
    if (!colorSpaceFromName(name, &target))
        return false;
    if (out)
        *out = colorUsingColorSpace(target);
    return true;
}

Color Color::colorWithAlphaComponent(double a) const {
    Color out = *this;
    out.alpha = a;
    return out;
}

// The caller's array needs room for numberOfComponents() values: white and alpha, or red, green,
// blue and alpha.
void Color::getComponents(double* c) const {
    if (!c)
        return;
    if (isGray()) {
        c[0] = red;
        c[1] = alpha;
        return;
    }
    c[0] = red;
    c[1] = green;
    c[2] = blue;
    c[3] = alpha;
}

// Grey 0.5 and RGB (0.5, 0.5, 0.5) differ here, because their component counts differ.
bool Color::isEquivalentTo(const Color& other) const {
    return red == other.red && green == other.green && blue == other.blue && alpha == other.alpha &&
           isGray() == other.isGray();
}

QColor Color::toQColor() const {
    return QColor::fromRgbF(static_cast<float>(clamp01(red)), static_cast<float>(clamp01(green)),
                            static_cast<float>(clamp01(blue)), static_cast<float>(clamp01(alpha)));
}

std::size_t Color::hash() const {
    std::size_t h = static_cast<std::size_t>(space);
    for (double v : {red, green, blue, alpha}) {
        // Turns -0.0 into +0.0: the two compare equal, so they must hash alike.
        if (v == 0)
            v = 0;
        h ^= std::hash<double>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    }
    return h;
}

} // namespace cg
