#pragma once
// Source-over blending of premultiplied ARGB32 spans, rounded as QPainter's raster engine
// rounds (each product divided by 255, to nearest), so that the scanline rasteriser's pixels
// match QPainter's. Uses 256-bit vectors where the processor has them.
#include <cstdint>

namespace ca::render {

// x · a / 255 for each channel of a premultiplied pixel.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a)
{
    std::uint64_t t = ((std::uint64_t(x) | (std::uint64_t(x) << 24)) & 0x00ff00ff00ff00ffULL) * a;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return std::uint32_t(t) | std::uint32_t(t >> 24);
}

// One pixel: d = c + d · (255 − alpha(c)) / 255.
inline std::uint32_t over(std::uint32_t d, std::uint32_t c)
{
    return c + byteMul(d, 255 - (c >> 24));
}

// One pixel added: each channel saturates; with partial coverage the sum is interpolated with
// what was there.
inline std::uint32_t plus(std::uint32_t d, std::uint32_t s, std::uint32_t coverage)
{
    std::uint32_t sum = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t c = ((d >> shift) & 0xff) + ((s >> shift) & 0xff);
        sum |= (c > 255 ? 255 : c) << shift;
    }
    if (coverage == 255) {
        return sum;
    }
    return byteMul(sum, coverage) + byteMul(d, 255 - coverage);
}

// d[i] = over(d[i], c) for n pixels.
void blendConstant(std::uint32_t* d, int n, std::uint32_t c);
// d[i] = over(d[i], s[i] · coverage / 255) for n pixels.
void blendPixels(std::uint32_t* d, const std::uint32_t* s, int n, std::uint32_t coverage);

// A span of a table ramp (a linear gradient): pixel i takes table[int(clamp(t0 + dt · i, 0,
// size − 1))], then blends as blendPixels does.
void blendRamp(std::uint32_t* d, int n, const std::uint32_t* table, int size, float t0, float dt, std::uint32_t coverage);

} // namespace ca::render
