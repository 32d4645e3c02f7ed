#pragma once
// The PSD files the picture targets generate: a small image of one colour, in a mode, depth and
// compression the fuzzer picks, with or without alpha, in either version of the format.
#include "FuzzBytes.h"
#include "support/PictureFixtures.h"

#include <QColor>
#include <QImage>

namespace fuzzpsd {

struct Choice {
    QImage image;
    picturefixtures::PsdOptions options;
};

inline Choice choose(fuzzbytes::Bytes& in, int maxSide) {
    namespace fx = picturefixtures;
    const int width = int(in.below(std::uint32_t(maxSide))) + 1;
    const int height = int(in.below(std::uint32_t(maxSide))) + 1;
    Choice c{QImage(width, height, QImage::Format_ARGB32), {}};
    c.image.fill(QColor::fromRgba(std::uint32_t(in.u64())));
    const fx::PsdMode modes[] = {fx::PsdMode::Grey, fx::PsdMode::RGB, fx::PsdMode::CMYK};
    c.options.mode = modes[in.below(3)];
    c.options.depth = in.below(2) ? 16 : 8;
    c.options.alpha = in.below(2);
    c.options.packBits = in.below(2);
    c.options.version = in.below(2) ? 2 : 1;
    return c;
}

} // namespace fuzzpsd
