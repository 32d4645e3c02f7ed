/*
 * Blends a row of premultiplied pixels by exchanging hue, saturation and luminosity between source
 * and backdrop. Each pixel pair is divided by its alpha, mixed as floats in [0, 1], then weighted
 * by coverage and written back premultiplied over the backdrop. The mixing rests on two steps,
 * setting a colour's spread and then shifting its luminosity, with the shift last because changing
 * the spread also changes luminosity.
 */
#include "platform/ca/render/HslBlend.h"

#include <algorithm>
#include <cmath>

namespace ca::render {
namespace {

struct Rgb {
    float r, g, b;
};

// Perceived brightness: green weighs most, blue least.
float lum(const Rgb& c)
{
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

float maxOf(const Rgb& c)
{
    return std::max({c.r, c.g, c.b});
}

float minOf(const Rgb& c)
{
    return std::min({c.r, c.g, c.b});
}

// Brings a colour whose channels left [0, 1] back inside while keeping its luminosity and hue.
Rgb clipColor(Rgb c)
{
    // The weights in lum() sum to 1, so scaling the channels' distances from l leaves luminosity
    // at l. Inputs here spread by at most 1, so only one end can be out of range.
    const float l = lum(c);
    const float lo = minOf(c);
    const float hi = maxOf(c);
    if (lo < 0 && l - lo > 1e-6f) {
        // Maps the lowest channel to 0: (0.8, -0.2, -0.2) has l = 0.1, so k = 1/3 and the result
        // is about (0.333, 0, 0).
        const float k = l / (l - lo);
        c = {l + (c.r - l) * k, l + (c.g - l) * k, l + (c.b - l) * k};
    }
    if (hi > 1 && hi - l > 1e-6f) {
        const float k = (1 - l) / (hi - l);
        c = {l + (c.r - l) * k, l + (c.g - l) * k, l + (c.b - l) * k};
    }
    return c;
}

Rgb setLum(const Rgb& c, float l)
{
    const float d = l - lum(c);
    return clipColor({c.r + d, c.g + d, c.b + d});
}

float sat(const Rgb& c)
{
    return maxOf(c) - minOf(c);
}

// The colour's hue with saturation (its channels' spread) `s`.
Rgb setSat(Rgb c, float s)
{
    float* ch[3] = {&c.r, &c.g, &c.b};
    std::sort(std::begin(ch), std::end(ch), [](const float* a, const float* b) { return *a < *b; });
    float& lo = *ch[0];
    float& mid = *ch[1];
    float& hi = *ch[2];
    if (hi > lo) {
        // Must run before hi and lo are overwritten. With s = 0.8, (0.2, 0.6, 0.4) becomes (0,
        // 0.8, 0.4).
        mid = (mid - lo) * s / (hi - lo);
        hi = s;
    } else {
        // A grey has no hue to stretch, so it turns black and setLum() then lifts it to a grey.
        mid = 0;
        hi = 0;
    }
    lo = 0;
    return c;
}

Rgb mix(HslMode mode, const Rgb& src, const Rgb& dst)
{
    switch (mode) {
    case HslMode::Hue:
        return setLum(setSat(src, sat(dst)), lum(dst));
    case HslMode::Saturation:
        return setLum(setSat(dst, sat(src)), lum(dst));
    case HslMode::Color:
        return setLum(src, lum(dst));
    case HslMode::Luminosity:
        return setLum(dst, lum(src));
    case HslMode::None:
        break;
    }
    return src;
}

Rgb unpremultiplied(QRgb p)
{
    const float a = float(qAlpha(p));
    // Alpha must not be 0, which hslBlendRow() ensures; the cap covers channels larger than their
    // alpha.
    return {std::min(1.0f, qRed(p) / a), std::min(1.0f, qGreen(p) / a), std::min(1.0f, qBlue(p) / a)};
}

int toByte(float v, int limit)
{
    return std::clamp(int(std::lround(v * 255)), 0, limit);
}

} // namespace

void hslBlendRow(HslMode mode, const QRgb* source, QRgb* backdrop, int count)
{
    if (mode == HslMode::None) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        const QRgb s = source[i];
        const int sa = qAlpha(s);
        if (sa == 0) {
            continue;
        }
        const QRgb d = backdrop[i];
        const int da = qAlpha(d);
        if (da == 0) {
            backdrop[i] = s;
            continue;
        }
        const Rgb m = mix(mode, unpremultiplied(s), unpremultiplied(d));
        if (sa == 255 && da == 255) {
            backdrop[i] = qRgb(toByte(m.r, 255), toByte(m.g, 255), toByte(m.b, 255));
            continue;
        }
        // The mixed colour where both cover, each colour alone where only it does.
        const float as = sa / 255.0f;
        const float ad = da / 255.0f;
        const float both = as * ad;
        // The channels are already multiplied by their own alpha, so each needs only the other's
        // absence as its weight.
        const float onlySource = 1 - ad;
        const float onlyBackdrop = 1 - as;
        auto channel = [&](float mixed, int sc, int dc) {
            return onlySource * (sc / 255.0f) + both * mixed + onlyBackdrop * (dc / 255.0f);
        };
        // Coverage is a union: two alphas of 128 give 192. It also caps the channels, keeping the
        // pixel validly premultiplied after rounding.
        const int alpha = toByte(as + ad - both, 255);
        backdrop[i] = qRgba(toByte(channel(m.r, qRed(s), qRed(d)), alpha),
                            toByte(channel(m.g, qGreen(s), qGreen(d)), alpha),
                            toByte(channel(m.b, qBlue(s), qBlue(d)), alpha), alpha);
    }
}

} // namespace ca::render
