/*
 * Builds the random animated scene and turns it into the two forms the renderers need.
 * generateScene draws every shape from one seeded number stream, giving each its geometry, colours
 * and four keyframed tracks. A track is then read in one of two ways: valueAt interpolates it for
 * a given frame through easedProgress, while toLottieJson writes its keyframes and easings
 * unsampled, so that the player does the interpolation. Both ways start from the same numbers, so
 * a change to track layout or easing must be made in both.
 */
#include "Scene.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

namespace bench {
namespace {

// splitmix64: tiny, fast and the same on every platform, unlike std distributions.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        // The state only ever steps by a fixed odd constant, wrapping modulo 2^64, so any seed
        // works, zero included; the mixing below never feeds back into it.
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // The top 53 bits, as many as a double's mantissa holds, are scaled by 2^-53 to a fraction in
    // [0, 1). A draw is spent even when lo equals hi.
    double uniform(double lo, double hi) { return lo + (hi - lo) * double(next() >> 11) * 0x1.0p-53; }
    // Gives 0 to n - 1; n must be positive, as zero would divide by zero.
    int pick(int n) { return int(next() % std::uint64_t(n)); }

private:
    std::uint64_t state_;
};

const Easing kEasings[] = {{0.42, 0, 0.58, 1}, {0.25, 0.1, 0.25, 1}, {0.42, 0, 1, 1}, {0, 0, 0.58, 1}};

// Three keyframes at the start, middle and end (0, 30 and 60 for 60 frames) with an easing for
// each of the two gaps. With one component the second value copies the first and takes no draw
// from the stream.
Track makeTrack(Random& r, int frames, int components, double lo, double hi)
{
    Track t;
    t.frames = {0, frames / 2, frames};
    for (int i = 0; i < 3; ++i) {
        const double a = r.uniform(lo, hi);
        const double b = components > 1 ? r.uniform(lo, hi) : a;
        t.values.push_back({a, b});
    }
    for (int i = 0; i < 2; ++i) {
        t.easings.push_back(kEasings[r.pick(4)]);
    }
    return t;
}

double bezier(double a, double b, double t)
{
    // One coordinate of a cubic from 0 through a, b to 1.
    const double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

QColor randomColor(Random& r)
{
    return QColor::fromRgbF(float(r.uniform(0.1, 1)), float(r.uniform(0.1, 1)), float(r.uniform(0.1, 1)));
}

} // namespace

// The curve gives x and y as functions of t, so t is first found from x by bisection, which needs
// x to rise with t, as it does while x1 and x2 lie in 0…1. Forty halvings narrow t to 2^-40. For
// (0.42, 0), (0.58, 1) and x = 0.5, t comes out at 0.5 and so does the result.
double easedProgress(const Easing& e, double x)
{
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        if (bezier(e.x1, e.x2, t) < x) {
            lo = t;
        } else {
            hi = t;
        }
    }
    return bezier(e.y1, e.y2, t);
}

// Holds the first value before the first key and the last value from the last key on. Needs at
// least one key, and one easing per gap. With keys 0, 30 and 60, frame 15 is x = 0.5 in the first
// gap, while frame 30 already belongs to the second, at x = 0.
std::array<double, 2> Track::valueAt(double frame) const
{
    if (frame <= frames.front()) {
        return values.front();
    }
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        if (frame < frames[i + 1]) {
            const double x = (frame - frames[i]) / double(frames[i + 1] - frames[i]);
            // Both components share one eased progress, so a position moves along a straight line
            // between keys.
            const double p = easedProgress(easings[i], x);
            return {values[i][0] + (values[i + 1][0] - values[i][0]) * p,
                    values[i][1] + (values[i + 1][1] - values[i][1]) * p};
        }
    }
    return values.back();
}

std::vector<std::array<double, 2>> SceneShape::starPoints() const
{
    std::vector<std::array<double, 2>> points;
    for (int i = 0; i < 10; ++i) {
        const double radius = (i % 2 == 0) ? 0.5 : 0.22;
        // Starts straight up (-90° points up when y is down) and turns 36° a step, outer and inner
        // points alternating. A 100 × 100 star begins at (0, -50), then about (12.9, -17.8).
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        points.push_back({std::cos(angle) * radius * width, std::sin(angle) * radius * height});
    }
    return points;
}

// The order of draws is part of the result: adding, dropping or moving one changes everything
// drawn after it. The count only ends the loop, so with one seed the 10-shape scene is the start
// of the 100-shape one.
Scene generateScene(int shapeCount, std::uint64_t seed)
{
    Scene scene;
    Random r(seed);
    for (int i = 0; i < shapeCount; ++i) {
        SceneShape s;
        s.kind = SceneShape::Kind(r.pick(3));
        s.width = r.uniform(40, 260);
        s.height = r.uniform(40, 260);
        // The extra draws happen for rectangles only, since && stops before pick for the other
        // kinds.
        s.corner = s.kind == SceneShape::Kind::Rect && r.pick(2) ? r.uniform(0, 20) : 0;
        s.fill = randomColor(r);
        s.gradient = r.pick(2) == 0;
        // Drawn even when there is no gradient, so that choice does not shift the stream.
        s.fill2 = randomColor(r);
        s.stroke = i % 2 == 0;
        s.strokeColor = randomColor(r);
        // Only the key frames and easings of this track are kept. x and y need different ranges,
        // which makeTrack cannot give, so the loop replaces the zero values.
        s.position = makeTrack(r, scene.frames, 2, 0, 0);
        for (auto& v : s.position.values) {
            v = {r.uniform(-50, scene.width + 50), r.uniform(-50, scene.height + 50)};
        }
        s.rotation = makeTrack(r, scene.frames, 1, -180, 180);
        s.scale = makeTrack(r, scene.frames, 1, 50, 150);
        s.opacity = makeTrack(r, scene.frames, 1, 40, 100);
        scene.shapes.push_back(std::move(s));
    }
    return scene;
}

namespace {

void writeColor(std::ostream& o, const QColor& c)
{
    o << '[' << c.redF() << ',' << c.greenF() << ',' << c.blueF() << ",1]";
}

void writeStatic(std::ostream& o, std::initializer_list<double> v)
{
    // A single value is a plain number: rlottie reads nothing from a one-element array.
    if (v.size() == 1) {
        o << "{\"a\":0,\"k\":" << *v.begin() << '}';
        return;
    }
    o << "{\"a\":0,\"k\":[";
    bool first = true;
    for (double x : v) {
        o << (first ? "" : ",") << x;
        first = false;
    }
    o << "]}";
}

// components: 1 (value), 2 (x, y), or 3 when a scale needs its third 100.
void writeTrack(std::ostream& o, const Track& t, int components, bool scalar)
{
    o << "{\"a\":1,\"k\":[";
    for (size_t i = 0; i < t.frames.size(); ++i) {
        o << (i ? "," : "") << "{\"t\":" << t.frames[i] << ",\"s\":[" << t.values[i][0];
        if (components > 1) {
            // A scalar track repeats its one value for y: a scale of 120 becomes [120,120].
            o << ',' << t.values[i][scalar ? 0 : 1];
        }
        if (components > 2) {
            o << ",100";
        }
        o << ']';
        // There is one easing fewer than keys, so the last key carries only its time and value.
        // Both control points of a gap go on the key that opens it: "o" takes (x1, y1) and "i"
        // takes (x2, y2).
        if (i < t.easings.size()) {
            const Easing& e = t.easings[i];
            o << ",\"o\":{\"x\":[" << e.x1 << "],\"y\":[" << e.y1 << "]},\"i\":{\"x\":[" << e.x2
              << "],\"y\":[" << e.y2 << "]}";
        }
        o << '}';
    }
    o << "]}";
}

} // namespace

std::string toLottieJson(const Scene& scene)
{
    std::ostringstream o;
    // Nine significant digits carry a float through text unchanged; the stream's default of six
    // would round it.
    o.precision(9);
    o << "{\"v\":\"5.5.2\",\"fr\":" << scene.fps << ",\"ip\":0,\"op\":" << scene.frames
      << ",\"w\":" << scene.width << ",\"h\":" << scene.height << ",\"ddd\":0,\"assets\":[],\"layers\":[";
    // Lottie lists the front layer first.
    for (int n = int(scene.shapes.size()) - 1, index = 1; n >= 0; --n, ++index) {
        // The index n falls while "ind" rises from 1: of three shapes, shapes[2] is written first
        // as layer 1. It is signed so that an empty scene starts at -1 and writes no layers.
        const SceneShape& s = scene.shapes[size_t(n)];
        o << (index > 1 ? "," : "") << "{\"ddd\":0,\"ind\":" << index
          << ",\"ty\":4,\"nm\":\"s\",\"sr\":1,\"ao\":0,\"ip\":0,\"op\":" << scene.frames
          << ",\"st\":0,\"bm\":0,\"ks\":{\"o\":";
        // The layer's own transform is left at identity; the motion sits in the group's "tr" item
        // at the end.
        writeStatic(o, {100});
        o << ",\"r\":";
        writeStatic(o, {0});
        o << ",\"p\":";
        writeStatic(o, {0, 0, 0});
        o << ",\"a\":";
        writeStatic(o, {0, 0, 0});
        o << ",\"s\":";
        writeStatic(o, {100, 100, 100});
        o << "},\"shapes\":[{\"ty\":\"gr\",\"nm\":\"g\",\"it\":[";
        // Each outline is centred on (0, 0), so the group's rotation and scale turn about the
        // shape's middle.
        switch (s.kind) {
        case SceneShape::Kind::Rect:
            o << "{\"ty\":\"rc\",\"d\":1,\"s\":";
            writeStatic(o, {s.width, s.height});
            o << ",\"p\":";
            writeStatic(o, {0, 0});
            o << ",\"r\":";
            writeStatic(o, {s.corner});
            o << '}';
            break;
        case SceneShape::Kind::Ellipse:
            o << "{\"ty\":\"el\",\"d\":1,\"s\":";
            writeStatic(o, {s.width, s.height});
            o << ",\"p\":";
            writeStatic(o, {0, 0});
            o << '}';
            break;
        case SceneShape::Kind::Star: {
            o << "{\"ty\":\"sh\",\"d\":1,\"ks\":{\"a\":0,\"k\":{\"c\":true,\"v\":[";
            const auto points = s.starPoints();
            for (size_t i = 0; i < points.size(); ++i) {
                o << (i ? "," : "") << '[' << points[i][0] << ',' << points[i][1] << ']';
            }
            // Tangents are relative to their vertex, so zeros make straight edges. Both lists need
            // one entry per vertex.
            o << "],\"i\":[";
            for (size_t i = 0; i < points.size(); ++i) {
                o << (i ? "," : "") << "[0,0]";
            }
            o << "],\"o\":[";
            for (size_t i = 0; i < points.size(); ++i) {
                o << (i ? "," : "") << "[0,0]";
            }
            o << "]}}}";
            break;
        }
        }
        if (s.stroke) {
            // Earlier items draw on top, so the stroke comes before the fill.
            o << ",{\"ty\":\"st\",\"c\":{\"a\":0,\"k\":";
            writeColor(o, s.strokeColor);
            o << "},\"o\":";
            writeStatic(o, {100});
            o << ",\"w\":";
            writeStatic(o, {s.strokeWidth});
            o << ",\"lc\":2,\"lj\":2,\"ml\":4}";
        }
        if (s.gradient) {
            o << ",{\"ty\":\"gf\",\"t\":1,\"o\":";
            writeStatic(o, {100});
            o << ",\"r\":1,\"s\":";
            writeStatic(o, {-s.width / 2, -s.height / 2});
            o << ",\"e\":";
            writeStatic(o, {s.width / 2, s.height / 2});
            // The stops are one flat list of offset, red, green and blue: fill at 0, fill2 at 1,
            // running from the top left corner of the box to the bottom right.
            o << ",\"g\":{\"p\":2,\"k\":{\"a\":0,\"k\":[0," << s.fill.redF() << ',' << s.fill.greenF()
              << ',' << s.fill.blueF() << ",1," << s.fill2.redF() << ',' << s.fill2.greenF() << ','
              << s.fill2.blueF() << "]}}}";
        } else {
            o << ",{\"ty\":\"fl\",\"c\":{\"a\":0,\"k\":";
            writeColor(o, s.fill);
            o << "},\"o\":";
            writeStatic(o, {100});
            o << ",\"r\":1}";
        }
        // Tracks are already in Lottie's units (pixels, percent, degrees), so they are written
        // without conversion.
        o << ",{\"ty\":\"tr\",\"a\":";
        writeStatic(o, {0, 0});
        o << ",\"p\":";
        writeTrack(o, s.position, 2, false);
        o << ",\"s\":";
        writeTrack(o, s.scale, 2, true);
        o << ",\"r\":";
        writeTrack(o, s.rotation, 1, true);
        o << ",\"o\":";
        writeTrack(o, s.opacity, 1, true);
        o << "}]}]}";
    }
    o << "]}";
    return o.str();
}

} // namespace bench
