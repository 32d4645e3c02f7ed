#pragma once
// Peak signal-to-noise ratio of two pictures of one size over their red, green and blue
// (alpha set aside), in dB; 99 for identical pictures. Export checks compare pictures drawn by
// different means (a decoder, another renderer) with it.
#include <QImage>

#include <cmath>
#include <cstdlib>

namespace testimages {

inline double rgbPsnr(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size() || x.isNull())
        return 0;
    double sum = 0;
    for (int j = 0; j < x.height(); ++j) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(j));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(j));
        for (int i = 0; i < x.width(); ++i) {
            const int d[3] = {qRed(p[i]) - qRed(q[i]), qGreen(p[i]) - qGreen(q[i]), qBlue(p[i]) - qBlue(q[i])};
            sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        }
    }
    const double mse = sum / (3.0 * x.width() * x.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The dark pixels of `reference` (thin lines, small text) and how many of them keep their
// colour in `image` (each channel within 32): what a GIF's colour table must not lose.
struct DarkPixels {
    int dark = 0;
    int kept = 0;
};
inline DarkPixels darkPixelsKept(const QImage& reference, const QImage& image) {
    DarkPixels count;
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x) {
            const QRgb c = reference.pixel(x, y);
            if (qRed(c) + qGreen(c) + qBlue(c) > 60)
                continue;
            ++count.dark;
            const QRgb g = image.pixel(x, y);
            count.kept += std::abs(qRed(g) - qRed(c)) <= 32 && std::abs(qGreen(g) - qGreen(c)) <= 32 &&
                          std::abs(qBlue(g) - qBlue(c)) <= 32;
        }
    return count;
}

} // namespace testimages
