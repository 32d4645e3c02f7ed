#pragma once
// The stand-in's preview-sized scene: 1,000 layers carrying 3,000 animations (a position, a
// turn and a fade each, a third of them in groups as timelines carry them). Shared by the
// stand-in's own benchmark and the benchmarks that compare against it in the same run.
#include "platform/ca/AnimationGroup.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/KeyframeAnimation.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/cg/BezierPath.h"

#include <cmath>
#include <memory>

namespace benchscene {

inline std::shared_ptr<ca::Layer> makeScene() {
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

} // namespace benchscene
