// The preview of a 1,000-layer scene whose animation holds 3,000 keyframe attributes (a moving
// basic position, a turning transform keyframe and a keyframed fade per layer, as the stand-in's
// own scene carries them):
// - building: every attribute's preview animation, grouped per layer and attached to its live
//   layer, as play does; it must take less than 50 ms;
// - one evaluation step: the presentation of the whole scene at one of 60 successive times; it
//   must take less than the stand-in's own evaluation of its 3,000 animations, measured in the
//   same run (BM_StandInPresentationTree, the 4 ms budget).
#include "../ca/PresentationScene.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationDurations.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZV3DTransform.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/AnimationGroup.h"
#include "platform/ca/MediaTiming.h"
#include "platform/ns/RunLoop.h"

#include <benchmark/benchmark.h>

namespace {

struct Scene {
    std::shared_ptr<ca::Layer> root = ca::Layer::layer();
    std::vector<std::shared_ptr<ZVPathGroup>> layers;
    std::shared_ptr<ZVAnimation> animation = std::make_shared<ZVAnimation>();
};

std::shared_ptr<ZV3DTransform> turn(double degrees) {
    auto t = std::make_shared<ZV3DTransform>();
    t->setZRotation(degrees);
    return t;
}

Scene makeScene() {
    Scene s;
    s.root->setBounds({{0, 0}, {1920, 1080}});
    for (int g = 0; g < 10; ++g) {
        auto column = ca::Layer::layer();
        column->setFrame({{g * 150.0, 0}, {150, 1080}});
        s.root->addSublayer(column);
        for (int i = 0; i < 100; ++i) {
            auto layer = ZVPathGroup::makeOval();
            auto live = layer->layer();
            live->setFrame({{double(i % 3) * 50, double(i) * 10}, {40, 40}});
            column->addSublayer(live);
            const cg::Point p = live->position();

            auto move = ZVKeyPathTimeline::timelineWithKeypath("position", layer);
            move->addKeyframefromTime(0.1 * (i % 7), 0.1 * (i % 7) + 2 + i % 5, ns::Value(p), ns::Value(cg::Point{p.x + 100, p.y + 50}));
            auto m = move->firstKeyframeAttribute();
            m->setAnimationType(ZVKeyframeAnimationTypeBasic);
            m->setEnabledValues({true, true, false});
            m->setAutoReverse(true);
            m->setRepeatCountIsInfinity(true);
            m->setTimingFunction(ZVTimingFunctionEaseInEaseOut);

            auto spin = ZVKeyPathTimeline::timelineWithKeypath("transform", layer);
            spin->addKeyframefromTime(0, 3, ns::Value(turn(0)), ns::Value(turn(359)));
            auto r = spin->firstKeyframeAttribute();
            r->setValues({ns::Value(turn(0)), ns::Value(turn(359))});
            r->setRepeatCountIsInfinity(true);

            auto fade = ZVKeyPathTimeline::timelineWithKeypath("opacity", layer);
            fade->addKeyframefromTime(0, 4, 0.2, 1.0);
            auto f = fade->firstKeyframeAttribute();
            f->setKeytimes({0, 0.3, 0.7, 1});
            f->setValues({0.2, 1.0, 0.5, 1.0});
            f->setRepeatCountIsInfinity(true);

            for (const auto& t : {move, spin, fade})
                s.animation->insertTimeline(t, s.animation->timelines().size());
            s.layers.push_back(layer);
        }
    }
    return s;
}

// What play does for every owner layer: one group of its timelines' previews, attached now.
void attachPreviews(Scene& s) {
    s.animation->enumerateTimelinesUsingBlock(
        [](const ZVAnimation::TimelineList& timelines, const std::shared_ptr<ZVPathGroup>& owner) {
            std::vector<std::shared_ptr<ca::Animation>> members;
            for (const auto& t : timelines)
                if (auto a = t->animation())
                    members.push_back(a);
            auto group = ca::AnimationGroup::animation();
            group->setAnimations(members);
            group->setDuration(zvMaxDurationFromAnimations(members));
            group->setFillMode(ca::kFillModeForwards);
            group->setRemovedOnCompletion(false);
            group->setBeginTime(1e-9);
            auto live = owner->layer();
            live->removeAllAnimations();
            live->addAnimation(group, "baseAnimation");
        });
}

// The layer model's delayed messages need a loop; a virtual one never fires during the run.
struct Loop {
    Loop() { PMGlobalHelper::sharedInstance().setRunLoop(&loop); }
    ~Loop() { PMGlobalHelper::sharedInstance().setRunLoop(nullptr); }
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
};

void BM_BuildPreviewAnimations(benchmark::State& state) {
    Loop loop;
    Scene s = makeScene();
    for (auto _ : state)
        attachPreviews(s);
    state.counters["attributes"] = double(s.animation->timelines().size());
}
BENCHMARK(BM_BuildPreviewAnimations)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_EvaluatePreviewStep(benchmark::State& state) {
    Loop loop;
    Scene s = makeScene();
    attachPreviews(s);
    int step = 0;
    for (auto _ : state) {
        auto tree = s.root->presentationTree((step++ % 60) / 60.0);
        benchmark::DoNotOptimize(tree.get());
    }
}
BENCHMARK(BM_EvaluatePreviewStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The stand-in's own scene of 3,000 animations, evaluated the same way in the same run.
void BM_StandInPresentationTree(benchmark::State& state) {
    auto root = benchscene::makeScene();
    int step = 0;
    for (auto _ : state) {
        auto tree = root->presentationTree((step++ % 60) / 60.0);
        benchmark::DoNotOptimize(tree.get());
    }
}
BENCHMARK(BM_StandInPresentationTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
