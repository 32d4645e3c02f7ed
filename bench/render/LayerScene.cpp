/*
 * Builds a layer tree from a scene once, with every track as a keyframe animation, and then draws
 * any frame by giving the renderer the media time frame / fps. The scene's y axis points down and
 * the layers' up, so paths, positions, rotations and gradient points are all flipped on the way
 * in. Each render call adds its stage times to running sums, which phases turns into averages. The
 * scene is held by reference and must outlive the object.
 */
#include "LayerScene.h"

#include "DirectScene.h"
#include "platform/ca/GradientLayer.h"
#include "platform/ca/KeyframeAnimation.h"
#include "platform/ca/MediaClock.h"
#include "platform/ca/MediaTimingFunction.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/Transaction.h"
#include "platform/ca/render/Renderer.h"
#include "platform/cg/BezierPath.h"

#include <algorithm>
#include <cstdio>
#include <numbers>

namespace bench {
namespace {

cg::Color colorOf(const QColor& c)
{
    return cg::Color{c.redF(), c.greenF(), c.blueF(), c.alphaF()};
}

// The shape's outline in its layer's bounds space: y-up, origin at the bottom-left corner.
ca::PathRef layerPath(const SceneShape& s)
{
    const QPainterPath down = outlineOf(s);
    // Maps x to x + width / 2 and y to height / 2 - y. For a 100 by 40 shape the top-left corner
    // (-50, -20) becomes (0, 40) and the bottom-right (50, 20) becomes (100, 0).
    const QTransform toLayer(1, 0, 0, -1, s.width / 2, s.height / 2);
    return std::make_shared<cg::BezierPath>(cg::BezierPath::fromQPainterPath(toLayer.map(down)));
}

// A keyframed property over the scene's frames, eased like the Lottie keyframes.
std::shared_ptr<ca::KeyframeAnimation> keyframes(const Scene& scene, const QString& keyPath, const Track& track,
                                                 const std::function<ns::Value(const std::array<double, 2>&)>& value)
{
    auto a = ca::KeyframeAnimation::animationWithKeyPath(keyPath);
    ns::Array values;
    std::vector<double> times;
    std::vector<ca::TimingFunctionRef> easings;
    for (size_t i = 0; i < track.frames.size(); ++i) {
        values.push_back(value(track.values[i]));
        // Key times are fractions of the duration: frame 30 of 120 becomes 0.25.
        times.push_back(double(track.frames[i]) / scene.frames);
    }
    for (const Easing& e : track.easings) {
        easings.push_back(ca::MediaTimingFunction::functionWithControlPoints(float(e.x1), float(e.y1), float(e.x2), float(e.y2)));
    }
    a->setValues(values);
    a->setKeyTimes(times);
    a->setTimingFunctions(easings);
    a->setDuration(scene.frames / scene.fps);
    // The end values hold outside the animation's span and the animation stays attached after it
    // ends, so frames can be drawn in any order, the last instant included.
    a->setFillMode(ca::kFillModeBoth);
    a->setRemovedOnCompletion(false);
    return a;
}

// Flipping the y axis also reverses the sense of rotation, hence the minus sign: 90 degrees
// becomes -π/2. In a scene 600 high, y = 100 becomes 500. Only the first scale component is used,
// so scaling is uniform.
void animateTransform(const Scene& scene, const SceneShape& s, ca::Layer& layer)
{
    const double height = scene.height;
    layer.addAnimation(keyframes(scene, QStringLiteral("position"), s.position,
                                 [&](const auto& v) { return ns::Value(cg::Point{v[0], height - v[1]}); }),
                       QStringLiteral("position"));
    layer.addAnimation(keyframes(scene, QStringLiteral("transform.rotation.z"), s.rotation,
                                 [](const auto& v) { return ns::Value(-v[0] * std::numbers::pi / 180); }),
                       QStringLiteral("rotation"));
    layer.addAnimation(keyframes(scene, QStringLiteral("transform.scale"), s.scale,
                                 [](const auto& v) { return ns::Value(v[0] / 100); }),
                       QStringLiteral("scale"));
}

// Kept apart from animateTransform because a gradient shape takes its transform on the holder but
// its opacity on the layers inside.
void animateOpacity(const Scene& scene, const SceneShape& s, ca::Layer& layer)
{
    layer.addAnimation(keyframes(scene, QStringLiteral("opacity"), s.opacity,
                                 [](const auto& v) { return ns::Value(v[0] / 100); }),
                       QStringLiteral("opacity"));
}

std::shared_ptr<ca::ShapeLayer> shapeLayer(const SceneShape& s, bool fill, bool stroke)
{
    auto layer = ca::ShapeLayer::layer();
    layer->setBounds({{0, 0}, {s.width, s.height}});
    // Centres the layer in a parent of the same size, as a mask or a holder's sublayer needs. For
    // a plain shape the position animation overrides this value.
    layer->setPosition({s.width / 2, s.height / 2});
    layer->setPath(layerPath(s));
    layer->setFillColor(fill ? colorOf(s.fill) : cg::Color{});
    if (stroke) {
        layer->setStrokeColor(colorOf(s.strokeColor));
        layer->setLineWidth(s.strokeWidth);
        // Round caps and joins match the stroker in DirectScene, so both scenes draw the same
        // stroke shape.
        layer->setLineCap(ca::kLineCapRound);
        layer->setLineJoin(ca::kLineJoinRound);
    }
    return layer;
}

} // namespace

struct LayerScene::Impl {
    explicit Impl(const Scene& s) : scene(s), root(ca::Layer::layer())
    {
        ca::RenderOptions options;
        // Reads as 0 when the variable is unset or not a number.
        options.bands = qEnvironmentVariableIntValue("KELVANE_BANDS");
        renderer.setOptions(options);
    }
    const Scene& scene;
    std::shared_ptr<ca::Layer> root;
    ca::Renderer renderer;
    // Sums over all render calls; frames counts those calls and is the divisor in phases.
    double evaluateMs = 0, buildMs = 0, rasterMs = 0;
    int frames = 0;
};

LayerScene::LayerScene(const Scene& scene) : impl_(std::make_unique<Impl>(scene))
{
    // Animations added now begin at media time 0.
    ca::MediaClock::setSource([] { return 0.0; });
    auto& root = *impl_->root;
    root.setBounds({{0, 0}, {double(scene.width), double(scene.height)}});
    root.setPosition({scene.width / 2.0, scene.height / 2.0});
    for (const SceneShape& s : scene.shapes) {
        // One shape layer carries both fill and stroke here, so a single set of animations moves
        // and fades them.
        if (!s.gradient) {
            auto layer = shapeLayer(s, true, s.stroke);
            animateTransform(scene, s, *layer);
            animateOpacity(scene, s, *layer);
            root.addSublayer(layer);
            continue;
        }
        // A gradient fill is a gradient layer masked by the outline; the stroke rides above.
        auto holder = ca::Layer::layer();
        // The holder carries the transform, so the gradient and the stroke above it move as one.
        holder->setBounds({{0, 0}, {s.width, s.height}});
        animateTransform(scene, s, *holder);
        auto gradient = ca::GradientLayer::layer();
        gradient->setBounds({{0, 0}, {s.width, s.height}});
        gradient->setPosition({s.width / 2, s.height / 2});
        gradient->setColors({colorOf(s.fill), colorOf(s.fill2)});
        // In y-up unit coordinates this is the top-left corner, and the end point the
        // bottom-right: the same diagonal as the gradient in DirectScene.
        gradient->setStartPoint({0, 1});
        gradient->setEndPoint({1, 0});
        // Filled but not stroked, so the gradient shows only inside the outline.
        gradient->setMask(shapeLayer(s, true, false));
        // Set on the gradient and the stroke separately, as DirectScene gives each item its own
        // opacity. On the holder it would fade them as one group, and the fill would no longer
        // show through the inner half of a translucent stroke.
        animateOpacity(scene, s, *gradient);
        holder->addSublayer(gradient);
        if (s.stroke) {
            auto outline = shapeLayer(s, false, true);
            animateOpacity(scene, s, *outline);
            holder->addSublayer(outline);
        }
        root.addSublayer(holder);
    }
    // Commits the finished tree and its animations before the first render.
    ca::Transaction::flush();
}

LayerScene::~LayerScene() = default;

void LayerScene::render(int frame, QImage& image)
{
    impl_->renderer.render(*impl_->root, frame / impl_->scene.fps, 1, image);
    // Describes the latest render only, so it is read after each one and added up.
    const auto stats = impl_->renderer.lastStats();
    impl_->evaluateMs += stats.evaluateMs;
    impl_->buildMs += stats.buildMs;
    impl_->rasterMs += stats.rasterMs;
    ++impl_->frames;
}

std::string LayerScene::phases() const
{
    // Keeps the division valid before the first render, when the averages come out as 0. The item
    // and offscreen counts are those of the last frame, not averages.
    const double n = std::max(1, impl_->frames);
    const auto stats = impl_->renderer.lastStats();
    char text[200];
    std::snprintf(text, sizeof text, "evaluate %.2f ms, build %.2f ms, raster %.2f ms per frame; %d items, %d offscreen",
                  impl_->evaluateMs / n, impl_->buildMs / n, impl_->rasterMs / n, stats.items, stats.offscreens);
    return text;
}

// Hands all the frame times to the renderer in one call and discards the images. It adds nothing
// to the sums that phases reports.
void LayerScene::exportFrames(int count)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        times.push_back(i / impl_->scene.fps);
    }
    impl_->renderer.renderFrames(*impl_->root, times, 1, QSize(impl_->scene.width, impl_->scene.height),
                                 [](int, const QImage&) {});
}

} // namespace bench
