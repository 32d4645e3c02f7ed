#pragma once
// A seeded, animated test scene described once, so that the same picture can be built as a
// live-layer tree and as a Lottie document and drawn by both renderers.
// Coordinates here are y-down (the Lottie convention); the layer-tree builder converts.
#include <QColor>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// Cubic-bezier easing between two keyframes: control points (x1, y1), (x2, y2).
struct Easing {
    double x1 = 0.42, y1 = 0, x2 = 0.58, y2 = 1;
};

struct Track {
    std::vector<int> frames;                     // keyframe frame numbers, ascending
    std::vector<std::array<double, 2>> values;   // one or two components
    std::vector<Easing> easings;                 // between key i and i + 1
    std::array<double, 2> valueAt(double frame) const;
};

struct SceneShape {
    enum class Kind { Rect, Ellipse, Star };
    Kind kind = Kind::Rect;
    double width = 0, height = 0, corner = 0;
    QColor fill;
    bool gradient = false;
    QColor fill2;                     // gradient end colour
    bool stroke = false;
    QColor strokeColor;
    double strokeWidth = 2;
    Track position;                   // px, y-down
    Track rotation;                   // degrees, clockwise on screen
    Track scale;                      // percent
    Track opacity;                    // 0…100
    // The star outline around (0, 0), y-down.
    std::vector<std::array<double, 2>> starPoints() const;
};

struct Scene {
    int width = 1920;
    int height = 1080;
    double fps = 30;
    int frames = 60;
    std::vector<SceneShape> shapes; // back to front
};

// The same seed and count always give the same scene.
Scene generateScene(int shapeCount, std::uint64_t seed = 0x5eed);

std::string toLottieJson(const Scene& scene);

// Solves the easing curve for y at x (both 0…1).
double easedProgress(const Easing& e, double x);

} // namespace bench
