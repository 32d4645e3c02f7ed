#pragma once
// A colour: RGBA components in 0…1 with the colour space they were made in.
// Grey colours keep their white level in red, green and blue alike. RGB spaces convert to one
// another by keeping the components; the tag is what the platform reports and archives.
// A clear colour is any colour with alpha 0: never test for it by identity.
#include <QColor>
#include <QString>
#include <cstddef>

namespace cg {

enum class ColorSpace { CalibratedRGB, DeviceRGB, SRGB, CalibratedWhite, DeviceWhite };

struct Color {
    double red = 0, green = 0, blue = 0, alpha = 0;
    ColorSpace space = ColorSpace::CalibratedRGB;
    friend bool operator==(const Color&, const Color&) = default;

    static Color colorWithCalibratedRed(double r, double g, double b, double a = 1);
    static Color colorWithDeviceRed(double r, double g, double b, double a = 1);
    static Color colorWithSRGBRed(double r, double g, double b, double a = 1);
    static Color colorWithCalibratedWhite(double white, double a = 1);
    static Color colorWithDeviceWhite(double white, double a = 1);
    // A Core Graphics colour is the same components; both directions keep the space.
    static Color colorWithCGColor(const Color& cgColor) { return cgColor; }
    Color CGColor() const { return *this; }
    static Color fromQColor(const QColor& c, ColorSpace space = ColorSpace::SRGB);

    // The platform's named colours (calibrated white or calibrated RGB as there).
    static Color clearColor() { return colorWithCalibratedWhite(0, 0); }
    static Color blackColor() { return colorWithCalibratedWhite(0); }
    static Color whiteColor() { return colorWithCalibratedWhite(1); }
    static Color grayColor() { return colorWithCalibratedWhite(0.5); }
    static Color lightGrayColor() { return colorWithCalibratedWhite(2.0 / 3); }
    static Color darkGrayColor() { return colorWithCalibratedWhite(1.0 / 3); }
    static Color redColor() { return colorWithCalibratedRed(1, 0, 0); }
    static Color greenColor() { return colorWithCalibratedRed(0, 1, 0); }
    static Color blueColor() { return colorWithCalibratedRed(0, 0, 1); }
    static Color yellowColor() { return colorWithCalibratedRed(1, 1, 0); }
    static Color cyanColor() { return colorWithCalibratedRed(0, 1, 1); }
    static Color magentaColor() { return colorWithCalibratedRed(1, 0, 1); }
    static Color orangeColor() { return colorWithCalibratedRed(1, 0.5, 0); }
    static Color purpleColor() { return colorWithCalibratedRed(0.5, 0, 0.5); }
    static Color brownColor() { return colorWithCalibratedRed(0.6, 0.4, 0.2); }

    bool isClear() const { return alpha == 0; }
    bool isGray() const { return space == ColorSpace::CalibratedWhite || space == ColorSpace::DeviceWhite; }
    // "NSCalibratedRGBColorSpace", "NSDeviceRGBColorSpace", "NSCustomColorSpace" (sRGB),
    // "NSCalibratedWhiteColorSpace", "NSDeviceWhiteColorSpace".
    QString colorSpaceName() const;
    static bool colorSpaceFromName(const QString& name, ColorSpace* space);
    // Grey to RGB copies the white level; RGB to grey takes the luma (0.299, 0.587, 0.114).
    Color colorUsingColorSpace(ColorSpace target) const;
    // Answers false (and leaves *out alone) for an unknown space name.
    bool colorUsingColorSpaceName(const QString& name, Color* out) const;

    double redComponent() const { return red; }
    double greenComponent() const { return green; }
    double blueComponent() const { return blue; }
    double whiteComponent() const;  // the luma for RGB colours
    double alphaComponent() const { return alpha; }
    Color colorWithAlphaComponent(double a) const;
    // 2 for grey (white, alpha), 4 for RGB.
    int numberOfComponents() const { return isGray() ? 2 : 4; }
    void getComponents(double* components) const;
    // Same colour regardless of the RGB space tag (what CGColorEqualToColor answers for
    // colours made from the same components).
    bool isEquivalentTo(const Color& other) const;

    QColor toQColor() const;  // components clamped to 0…1
    std::size_t hash() const;
};

} // namespace cg

template <>
struct std::hash<cg::Color> {
    std::size_t operator()(const cg::Color& c) const { return c.hash(); }
};
