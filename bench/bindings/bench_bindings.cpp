// Named colours: one bound colour set with 1,000 bound owners — 500 layer fills and 500 keytime
// values of colour timelines — pushes into every owner through its setter (with undo), updates
// the live layers, takes the owners' returning deliveries and posts one notification; and one
// owner's change reaching the other 999 through the value. Each must land within 10 ms.
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "bindings/ZVBindContainer.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/Layer.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include "../ModelBenchMain.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Times how one colour change spreads through a ZVBindProperty to everything bound to it.
// BoundScene wires layers and keyframe attributes to a single property, and scene() keeps that one
// instance for both benchmarks. runRounds applies a colour, ends the run-loop event inside the
// timed part, clears up with the timer paused, and lets finish check the result. The undo manager
// and the rounds must use the same modelLoop().
constexpr int kLayerOwners = 500;
constexpr int kKeyframeOwners = 500;

// The BoundScene constructor calls this, so the loop is complete before the static scene is and is
// destroyed after it.
ns::RunLoop& modelLoop() {
    static ns::RunLoop loop(ns::RunLoop::Clock::Virtual);
    return loop;
}

struct BoundScene {
    std::shared_ptr<ns::UndoManager> undo = std::make_shared<ns::UndoManager>(&modelLoop());
    std::shared_ptr<ca::Layer> root = ca::Layer::layer();
    std::shared_ptr<ZVBindContainer> container = std::make_shared<ZVBindContainer>();
    std::vector<std::shared_ptr<ZVPathGroup>> layers;
    std::vector<std::shared_ptr<ZVKeyPathTimeline>> timelines;
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> attributes;
    std::shared_ptr<ZVBindProperty> named;
    int notifications = 0;
    ns::NotificationCenter::Token token;

    BoundScene() {
        container->setUndoManager(undo);
        named = container->addColor(ns::Value(cg::Color::colorWithSRGBRed(1, 0, 0)), QStringLiteral("color"));
        root->setBounds({{0, 0}, {1000, 800}});
        for (int i = 0; i < kLayerOwners; ++i) {
            // Lays the squares out 50 to a row at a pitch of 20: i = 123 lands in column 23, row
            // 2, at (460, 40).
            auto g = PMPathGroup::pathRectWithFrame<ZVPathGroup>({{double(i % 50) * 20, double(i / 50) * 20}, {16, 16}}, {});
            g->setUndoManager(undo);
            g->setUniqueIdentifier(QStringLiteral("p%1").arg(i));
            root->addSublayer(g->layer());
            g->updateLayerPath();
            named->setBindedObjectWithOwner(g, QStringLiteral("fillColor"));
            layers.push_back(g);
        }
        for (int i = 0; i < kKeyframeOwners; ++i) {
            // Each timeline animates the layer of the same index, so kKeyframeOwners must not
            // exceed kLayerOwners.
            auto layer = layers[std::size_t(i)];
            auto timeline = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("fillColor"), layer);
            auto a = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 1, ns::Value(cg::Color::blackColor()),
                                                                        ns::Value(cg::Color::whiteColor()), timeline);
            timeline->setKeyframes({a});
            a->setKeytimes({0, 0.5, 1});
            a->setValues({ns::Value(cg::Color::blackColor()), ns::Value(cg::Color::grayColor()),
                          ns::Value(cg::Color::whiteColor())});
            a->updateKeytimeValues();
            // Index 1 is the middle of the three values, the grey one at key time 0.5, and the
            // entry finish reads back. The values have to be in place before this binding.
            named->setBindedObjectWithOwner(a, QStringLiteral("fillColor"), 1);
            timelines.push_back(timeline);
            attributes.push_back(a);
        }
        // With fewer owners bound the timings would look better than they are, so the process
        // stops here.
        if (named->bindedObjects().size() != std::size_t(kLayerOwners + kKeyframeOwners))
            qFatal("not every owner was bound");
        // Ends the set-up's event before dropping its undo actions, so the first timed round
        // starts with an empty undo stack.
        modelLoop().endOfEvent();
        undo->removeAllActions();
        // The observer captures this, so the scene must stay at one address while the observer is
        // registered; the static in scene() sees to that.
        token = ns::NotificationCenter::defaultCenter().addObserver(kZVBindValueChangedNotification, ns::Value(),
                                                                    [this](const ns::Notification&) { ++notifications; });
    }
};

BoundScene& scene() {
    static BoundScene s;
    return s;
}

// Samples the last owner of each kind. In the owner-change benchmark the first layer is the one
// set, so the last can only have the colour through the binding.
void finish(benchmark::State& state, BoundScene& s, const cg::Color& expected) {
    if (s.layers.back()->fillColor() != expected || s.attributes.back()->values()[1].toColor() != expected)
        state.SkipWithError("the value did not reach every owner");
}

// Rounds of one change alternating between two colours, each one undo step.
template <class Apply>
void runRounds(benchmark::State& state, const cg::Color& a, const cg::Color& b, Apply apply) {
    BoundScene& s = scene();
    int round = 0;
    cg::Color last = a;
    for (auto _ : state) {
        // Even rounds set b and odd rounds a, so within one call successive rounds bring a
        // different colour.
        last = round % 2 ? a : b;
        apply(s, last);
        // Ending the event is timed, so work put off until then counts towards the round.
        modelLoop().endOfEvent();
        ++round;
        state.PauseTiming();
        // Undo actions would otherwise pile up from round to round. The clock is virtual, so
        // moving it on needs no real wait.
        s.undo->removeAllActions();
        modelLoop().advance(1.5);
        state.ResumeTiming();
    }
    finish(state, s, last);
}

void BM_SetBoundColour(benchmark::State& state) {
    runRounds(state, cg::Color::colorWithSRGBRed(0, 0, 1), cg::Color::colorWithSRGBRed(0, 1, 0),
              [](BoundScene& s, const cg::Color& c) { s.named->setObject(ns::Value(c)); });
}

// Uses two colours that BM_SetBoundColour does not, so its first round is a real change whatever
// that benchmark left in the shared scene.
void BM_OwnerChangeReachesTheOthers(benchmark::State& state) {
    runRounds(state, cg::Color::colorWithSRGBRed(1, 1, 0), cg::Color::colorWithSRGBRed(0, 1, 1),
              [](BoundScene& s, const cg::Color& c) { s.layers.front()->setFillColor(c); });
}

// Turning aggregates-only off prints each of the 20 repetitions, so a single slow one stays
// visible beside the mean.
BENCHMARK(BM_SetBoundColour)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(false);
BENCHMARK(BM_OwnerChangeReachesTheOthers)->Unit(benchmark::kMillisecond)->Repetitions(20)->ReportAggregatesOnly(false);

} // namespace

int main(int argc, char** argv) {
    return runModelBenchmarks(argc, argv, modelLoop());
}
