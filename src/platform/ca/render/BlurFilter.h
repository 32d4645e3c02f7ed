#pragma once
// Blur filters on premultiplied ARGB32 images, in place. Pixels beyond the image's edges
// count as transparent, so callers pad an image by blurMargin() before blurring to keep
// the spread.
// Spreads are clamped to 500 pixels, and blurs spreading wider than 64 pixels are computed on
// a scaled-down copy, so that the cost of a blur does not grow with its spread.
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>

#include <cstdint>
#include <functional>
#include <vector>

namespace ca::render {

// How far each filter spreads colour, in pixels.
int gaussianMargin(double radius);
int motionMargin(double radius);

// A Gaussian of standard deviation `radius` / 2 (three box passes), the width a layer's
// shadow radius and a blur filter's input radius describe. Pixels outside `only` may be left
// unfiltered when it is given.
void gaussianBlur(QImage& image, double radius, const QRect& only = {});

// The average along a line of length 2 × radius through each pixel, at `angle` radians
// (counter-clockwise from +x in the image). Only the pixels within `only` are computed when
// it is given (the others keep their values).
void motionBlur(QImage& image, double radius, double angle, const QRect& only = {});

// The average along the ray towards `center`, over a zoom of `amount` pixels at the image's
// farthest corner; `only` as for motionBlur.
void zoomBlur(QImage& image, QPointF center, double amount, const QRect& only = {});

// One blur with its inputs already in device pixels, so that it can be applied to any image
// of the device.
struct BlurStep {
    enum class Type : std::uint8_t { Gaussian, Motion, Zoom };
    Type type = Type::Gaussian;
    double radius = 0; // Gaussian and motion radius, or the zoom amount
    double angle = 0;  // motion: radians, counter-clockwise on the device (y-down)
    QPointF center;    // zoom: a device point
};

// How far the step spreads colour, in pixels.
int blurMargin(const BlurStep& step);

// Whether applying the step changes any image at all (inputs that are too small, or not
// finite, leave images as they are).
bool hasEffect(const BlurStep& step);

// What applying the step to `pixels` pixels costs, in samples.
qint64 blurCost(const BlurStep& step, qint64 pixels);

// Applies the step to `image`, whose top-left pixel is device pixel `origin`. Pixels outside
// `only` (image coordinates) may be left unfiltered when it is given.
void applyBlur(QImage& image, const BlurStep& step, QPoint origin, const QRect& only = {});

// Where each of `steps` must be right, in the coordinates of `bound`, for the last to be right
// within `target`: the target widened by the reach of the steps after it, within the bound.
std::vector<QRect> blurRegions(const std::vector<BlurStep>& steps, const QRect& target, const QRect& bound);

// Applies `steps` in order to `image`, whose top-left pixel is device pixel `origin`, step i
// right within only[i]. Each step, or each group run together, is applied only when `take`
// grants its cost in samples. Steps before the last one that runs on a scaled-down copy run on
// that copy with it: what a wide blur keeps of them needs no full resolution, and a narrow
// blur before a wide one would otherwise filter all the wide one reads at full resolution.
void applyBlurs(QImage& image, const std::vector<BlurStep>& steps, QPoint origin, const std::vector<QRect>& only,
                const std::function<bool(qint64)>& take);

// What applyBlurs costs in samples for an image of `size` when every step is granted.
qint64 blursCost(const std::vector<BlurStep>& steps, QSize size, const std::vector<QRect>& only);

} // namespace ca::render
