#pragma once
// Blur filters on premultiplied ARGB32 images, in place. Pixels beyond the image's edges
// count as transparent, so callers pad an image by blurMargin() before blurring to keep
// the spread.
#include <QImage>
#include <QPointF>

namespace ca::render {

// How far each filter spreads colour, in pixels.
int gaussianMargin(double radius);
int motionMargin(double radius);

// A Gaussian of standard deviation `radius` / 2 (three box passes), the width a layer's
// shadow radius and a blur filter's input radius describe.
void gaussianBlur(QImage& image, double radius);

// The average along a line of length 2 × radius through each pixel, at `angle` radians
// (counter-clockwise from +x in the image).
void motionBlur(QImage& image, double radius, double angle);

// The average along the ray towards `center`, over a zoom of `amount` pixels at the image's
// farthest corner.
void zoomBlur(QImage& image, QPointF center, double amount);

} // namespace ca::render
