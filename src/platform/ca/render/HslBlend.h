#pragma once
// Blend modes that mix the hue, saturation and luminosity of two colours instead of each
// channel on its own. No painter composition mode does them, so they are worked out per pixel
// (see the blend item in RenderList.h).
#include <QRgb>

#include <cstdint>

namespace ca::render {

enum class HslMode : std::uint8_t {
    None,
    Hue,        // the source's hue, the backdrop's saturation and luminosity
    Saturation, // the source's saturation, the backdrop's hue and luminosity
    Color,      // the source's hue and saturation, the backdrop's luminosity
    Luminosity, // the source's luminosity, the backdrop's hue and saturation
};

// Composites `count` premultiplied source pixels onto `backdrop` (premultiplied, in place):
// where both are present their colours mix by `mode`, where only one is it shows as itself,
// and the result is laid over the backdrop by the source's alpha.
void hslBlendRow(HslMode mode, const QRgb* source, QRgb* backdrop, int count);

} // namespace ca::render
