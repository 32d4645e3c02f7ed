#include "foundation/ColorHexString.h"

#include "platform/ns/NumberText.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {

// Rounded down after a tolerance of 1e-9: components such as 0.6 are a hair below their
// decimal value in binary (0.6 × 255 = 152.99999…), and plain flooring wrote them one step
// short ("#989898" for a 60 % grey). 0.5 still gives 7F.
long hexComponent(double component) {
    if (!(component > 0)) // NaN and negatives
        return 0;
    return std::min(255L, long(std::floor(std::min(component, 1.0) * 255.0 + 1e-9)));
}

// A pair is read from its first character as far as hexadecimal digits go; a pair that
// opens with no digit reads as 0.
std::int64_t scanPair(const QString& text, qsizetype at) {
    std::int64_t value = 0;
    for (qsizetype i = at; i < at + 2; ++i) {
        const int d = ns::hexDigitValue(text[i]);
        if (d < 0)
            break;
        value = value * 16 + d;
    }
    return value;
}

} // namespace

QString hexString(const cg::Color& color) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char text[7] = {'#'};
    const long components[3] = {hexComponent(color.red), hexComponent(color.green), hexComponent(color.blue)};
    for (int i = 0; i < 3; ++i) {
        text[1 + 2 * i] = kDigits[components[i] >> 4];
        text[2 + 2 * i] = kDigits[components[i] & 15];
    }
    return QString::fromLatin1(text, 7);
}

std::optional<cg::Color> colorWithHexString(const QString& text) { return colorWithHexString(text, 1.0); }

std::optional<cg::Color> colorWithHexString(const QString& text, double alpha) {
    if (text.size() != 7 || text[0] != u'#')
        return std::nullopt;
    return colorWith8BitRed(scanPair(text, 1), scanPair(text, 3), scanPair(text, 5), alpha);
}

cg::Color colorWith8BitRed(std::int64_t red, std::int64_t green, std::int64_t blue, double alpha) {
    auto component = [](std::int64_t n) { return double(float(n) / 255.0f); };
    return cg::Color{component(red), component(green), component(blue), alpha, cg::ColorSpace::CalibratedRGB};
}

cg::Color randomColor() {
    auto channel = [] { return double(float(QRandomGenerator::global()->generate() % 255) / 255.0f); };
    const double r = channel();
    const double g = channel();
    const double b = channel();
    return cg::Color{r, g, b, 1.0, cg::ColorSpace::SRGB};
}
