// Frames of an export are evaluated on several threads at once; the lazily prepared
// evaluation data of an animation must come out the same whichever thread prepares it.
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/KeyframeAnimation.h"
#include "platform/ca/Layer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(AnimationThreads, FirstEvaluationFromManyThreadsAgrees) {
    constexpr int kThreads = 8;
    // Each round builds new animations, because the first evaluation of one happens just once;
    // repeating gives the threads more chances to meet in it.
    for (int round = 0; round < 20; ++round) {
        auto layer = std::make_shared<ca::Layer>();
        auto move = ca::KeyframeAnimation::animationWithKeyPath("position");
        ns::Array values;
        for (int i = 0; i <= 40; ++i)
            values.emplace_back(cg::Point{double(i * i), double(i)});
        move->setValues(values);
        move->setCalculationMode(ca::kCalculationPaced);
        move->setDuration(2);
        move->setBeginTime(1e-300);
        auto fade = ca::BasicAnimation::animationWithKeyPath("opacity");
        fade->setFromValue(0.0);
        fade->setToValue(1.0);
        fade->setDuration(2);
        fade->setBeginTime(1e-300);
        layer->addAnimation(move, "move");
        layer->addAnimation(fade, "fade");

        std::atomic<int> ready{0};
        // Sized beforehand, with one element for each thread, so the writes need no lock.
        std::vector<cg::Point> positions(kThreads);
        std::vector<double> opacities(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                ++ready;
                // Holds each thread until all eight have started, so that the evaluations begin
                // together.
                while (ready.load() < kThreads) {
                }
                auto p = layer->presentationTree(1.0);
                positions[t] = p->position();
                opacities[t] = p->opacity();
            });
        // Joining also makes the threads' results visible here.
        for (auto& th : threads)
            th.join();

        auto reference = layer->presentationTree(1.0);
        for (int t = 0; t < kThreads; ++t) {
            // Exact equality: the same data and time must give the same point on any thread.
            EXPECT_EQ(positions[t], reference->position()) << "thread " << t;
            EXPECT_DOUBLE_EQ(opacities[t], reference->opacity()) << "thread " << t;
        }
        // One of two seconds, so half faded in.
        EXPECT_NEAR(reference->opacity(), 0.5, 1e-6);
    }
}

} // namespace
