#pragma once
// Small scenes for the renderer's tests: each a 64 × 64 root (y-up) with one feature.
#include "platform/ca/Layer.h"

#include <QImage>

#include <functional>
#include <memory>
#include <vector>

namespace render_test {

struct Scene {
    const char* name;
    std::function<std::shared_ptr<ca::Layer>()> build;
    double time = 0;
};

const std::vector<Scene>& scenes();

std::shared_ptr<ca::Layer> makeRoot();
// A plain layer covering (x, y, w, h) of its superlayer, filled with `color`.
std::shared_ptr<ca::Layer> boxLayer(double x, double y, double w, double h, cg::Color color = {});
cg::Color rgb(double r, double g, double b, double a = 1);
// DejaVu Sans, loaded by file so text measures alike on every machine.
QString testFontFamily();
// A 16 × 16 test image: four coloured quadrants, red at the top left.
QImage quadrantImage();

// The pixel at layer point (x, y) of a 64 × 64 root drawn at `scale` (y-up).
QRgb probe(const QImage& image, double x, double y, double scale = 1);

} // namespace render_test
