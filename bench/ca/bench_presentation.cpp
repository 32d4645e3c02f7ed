// Presentation evaluation of a preview-sized scene: 1,000 layers carrying 3,000 animations,
// evaluated whole at 600 times (ten seconds at 60 fps). A 60 fps preview may spend at most a
// quarter of a frame (4 ms) per evaluation.
#include "platform/ca/AnimationGroup.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/KeyframeAnimation.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/cg/BezierPath.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

std::shared_ptr<ca::Layer> makeScene() {
    auto root = ca::Layer::layer();
    root->setBounds({{0, 0}, {1920, 1080}});
    auto path = std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithOvalInRect({{0, 0}, {40, 40}}));
    auto ease = ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionEaseInEaseOut);
    for (int g = 0; g < 10; ++g) {
        auto group = ca::Layer::layer();
        group->setFrame({{g * 150.0, 0}, {150, 1080}});
        root->addSublayer(group);
        for (int i = 0; i < 100; ++i) {
            auto shape = ca::ShapeLayer::layer();
            shape->setFrame({{double(i % 3) * 50, double(i) * 10}, {40, 40}});
            shape->setPath(path);
            shape->setFillColor({0.2, 0.4, 0.8, 1});

            auto move = ca::BasicAnimation::animationWithKeyPath("position");
            move->setFromValue(shape->position());
            move->setToValue(cg::Point{shape->position().x + 100, shape->position().y + 50});
            move->setDuration(2 + i % 5);
            move->setBeginTime(0.1 * (i % 7) + 1e-9);
            move->setAutoreverses(true);
            move->setRepeatCount(ca::kHugeRepeat);
            move->setTimingFunction(ease);

            auto spin = ca::BasicAnimation::animationWithKeyPath("transform.rotation.z");
            spin->setByValue(2 * M_PI);
            spin->setDuration(3);
            spin->setBeginTime(1e-9);
            spin->setRepeatCount(ca::kHugeRepeat);

            auto fade = ca::KeyframeAnimation::animationWithKeyPath("opacity");
            fade->setValues({0.2, 1.0, 0.5, 1.0});
            fade->setKeyTimes({0, 0.3, 0.7, 1});
            fade->setDuration(4);
            fade->setBeginTime(1e-9);
            fade->setRepeatCount(ca::kHugeRepeat);

            if (i % 3 == 0) {
                // Some layers carry their animations in a group, as timelines do.
                auto both = ca::AnimationGroup::animation();
                both->setAnimations({spin, fade});
                both->setDuration(12);
                both->setBeginTime(1e-9);
                both->setRepeatCount(ca::kHugeRepeat);
                shape->addAnimation(move, "move");
                shape->addAnimation(both, "group");
            } else {
                shape->addAnimation(move, "move");
                shape->addAnimation(spin, "spin");
                shape->addAnimation(fade, "fade");
            }
            group->addSublayer(shape);
        }
    }
    return root;
}

int countLayers(const ca::Layer& l) {
    int n = 1;
    for (const auto& s : l.sublayers())
        n += countLayers(*s);
    return n;
}

void BM_PresentationTree(benchmark::State& state) {
    auto root = makeScene();
    int frame = 0;
    for (auto _ : state) {
        auto tree = root->presentationTree((frame++ % 600) / 60.0);
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["layers"] = countLayers(*root);
    state.counters["evaluations/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PresentationTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The full 600-frame preview pass, as one measurement.
void BM_SixHundredFrames(benchmark::State& state) {
    auto root = makeScene();
    for (auto _ : state)
        for (int frame = 0; frame < 600; ++frame) {
            auto tree = root->presentationTree(frame / 60.0);
            benchmark::DoNotOptimize(tree.get());
        }
    state.counters["evaluations/s"] =
        benchmark::Counter(double(state.iterations()) * 600, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SixHundredFrames)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
