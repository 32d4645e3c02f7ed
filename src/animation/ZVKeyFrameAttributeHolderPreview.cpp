// The previews of shadow and gradient attributes. A layer's shadow is five live-layer
// properties and a gradient layer's gradient four, so the preview animates only the properties
// that change, one animation each, grouped where there are several. The holders' properties are
// already in the form the live layers take.
//
// Repetition and reversal apply at one level only: on the single animation, or on the group
// when there are several (each member then plays once inside it), so a repeated attribute
// repeats as often as asked, not that number squared.
#include "animation/ZVKeyFrameAttribute.h"

#include "animation/ZVAnimationDurations.h"
#include "animation/ZVKeyPathTimeline.h"
#include "layers/ZVGradientHolder.h"
#include "layers/ZVPathGroup.h"
#include "layers/ZVShadowHolder.h"
#include "platform/ca/AnimationGroup.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/KeyframeAnimation.h"
#include "platform/ca/MediaTiming.h"

#include <algorithm>

namespace {

ns::Value propertyOf(const ns::Value& holder, const QString& key) {
    if (auto object = holder.toObject())
        return object->valueForKey(key);
    return {};
}

// A radial fill's live gradient layer is given the corner of its ellipse's box for the end
// point and the stops moved out past the start radius (ZVPathGroup::gradientLayerGeometry),
// where a gradient keyframe keeps the model's end point and stops: `key` of `holder` in the
// live layer's terms, so that an animation between radial states passes through the shapes
// the canvas draws for them.
ns::Value liveGradientValue(const std::shared_ptr<ZVPathGroup>& layer, const ns::Value& holder, const QString& key) {
    ns::Value raw = propertyOf(holder, key);
    if (!layer || layer->gradientType() != 1 || (key != u"endPoint" && key != u"locations"))
        return raw;
    const std::shared_ptr<ZVGradientHolder> h = holder.toObjectOf<ZVGradientHolder>();
    if (!h)
        return raw;
    const ZVPathGroup::GradientLayerGeometry g = layer->gradientLayerGeometry(
        h->startPoint(), h->endPoint(), h->locations(), cg::rectStandardize(layer->bezierPathBounds()).size);
    if (key == u"endPoint")
        return ns::Value(g.endPoint);
    ns::Array locations;
    for (double at : g.locations)
        locations.emplace_back(at);
    return ns::Value(std::move(locations));
}

bool isRadialFill(const std::shared_ptr<ZVPathGroup>& layer) { return layer && layer->gradientType() == 1; }

void commonSettings(ca::Animation& a) {
    a.setRemovedOnCompletion(false);
    a.setFillMode(ca::kFillModeForwards);
}

} // namespace

std::shared_ptr<ca::Animation> ZVKeyFrameAttribute::holderKeyframeMember(const QString& key, std::int64_t start, std::int64_t end,
                                                                         bool stagger) const {
    // The span in which this property changes, measured from the attribute's start.
    const double t0 = double(float(timeAtKeyframeIndex(start)));
    const double t1 = double(float(timeAtKeyframeIndex(end)));
    const double d = t1 - t0;
    if (!(d > 0))
        return nullptr;
    auto m = ca::KeyframeAnimation::animationWithKeyPath(key);
    commonSettings(*m);
    m->setTimingFunction(timingFunctionForForFunctionName(timingFunction_));
    m->setDuration(d);
    std::vector<double> keyTimes;
    ns::Array span;
    const ns::Array all = values();
    const std::shared_ptr<ZVPathGroup> layer = isGradientAttribute() ? pathGroup() : nullptr;
    for (std::int64_t i = start; i <= end && std::size_t(i) < all.size(); ++i) {
        keyTimes.push_back((double(float(timeAtKeyframeIndex(i))) - t0) / d);
        span.push_back(liveGradientValue(layer, all[std::size_t(i)], key));
    }
    m->setKeyTimes(keyTimes);
    m->setValues(span);
    m->setBeginTime(t0 - fromTime());
    if (stagger)
        setStaggerKeys(*m);
    return m;
}

std::shared_ptr<ca::Animation> ZVKeyFrameAttribute::holderKeyframeGroup(const QStringList& keys, bool stagger) const {
    std::vector<std::shared_ptr<ca::Animation>> members;
    const bool radial = isGradientAttribute() && isRadialFill(pathGroup());
    for (const QString& key : keys) {
        std::int64_t start = ns::NotFound, end = ns::NotFound;
        checkSameValueForKey(key, &start, &end);
        // A radial fill's live end point moves with its start point too.
        if (radial && key == u"endPoint") {
            std::int64_t s = ns::NotFound, e = ns::NotFound;
            checkSameValueForKey(QStringLiteral("startPoint"), &s, &e);
            if (s != ns::NotFound && e != ns::NotFound) {
                start = start == ns::NotFound ? s : std::min(start, s);
                end = end == ns::NotFound ? e : std::max(end, e);
            }
        }
        if (start != ns::NotFound && end != ns::NotFound)
            if (auto m = holderKeyframeMember(key, start, end, stagger))
                members.push_back(m);
    }
    if (members.empty())
        return nullptr;
    // The attribute's span as one group that repeats and reverses; its members play once.
    auto g = ca::AnimationGroup::animation();
    commonSettings(*g);
    g->setAnimations(members);
    g->setBeginTime(fromTime());
    g->setDuration(duration());
    g->setAutoreverses(autoReverse_);
    g->setRepeatCount(double(float(repeatCount())));
    if (stagger)
        setStaggerKeys(*g);
    return g;
}

std::shared_ptr<ca::Animation> ZVKeyFrameAttribute::shadowAnimation() {
    if (timelineKeypathType() != ZVTimelineKeypathTypeShadow)
        return nullptr;
    const bool staggered = isStaggered();
    const bool basic = animationType_ == ZVKeyframeAnimationTypeBasic;
    if (basic || animationType_ == ZVKeyframeAnimationTypeSingle) {
        const ns::Value from = isSlotEnabled(0) ? fromValue() : ns::Value();
        const ns::Value to = isSlotEnabled(1) ? toValue() : ns::Value();
        const ns::Value by = isSlotEnabled(2) ? byValue_ : ns::Value();
        std::shared_ptr<ZVShadowHolder> fromShadow = from.toObjectOf<ZVShadowHolder>();
        if (!fromShadow)
            if (auto layer = pathGroup())
                fromShadow = layer->zvShadow();
        const QStringList keys =
            shadowKeypathsThatNeedAnimationFromShadow(fromShadow, to.toObjectOf<ZVShadowHolder>()).value_or(QStringList{});
        std::vector<std::shared_ptr<ca::Animation>> members;
        for (const QString& key : keys) {
            auto m = ca::BasicAnimation::animationWithKeyPath(key);
            commonSettings(*m);
            m->setTimingFunction(timingFunctionForForFunctionName(timingFunction_));
            if (staggered)
                setStaggerKeys(*m);
            m->setDuration(duration());
            if (basic) {
                m->setFromValue(propertyOf(from, key));
                m->setByValue(propertyOf(by, key));
            }
            m->setToValue(propertyOf(to, key));
            members.push_back(m);
        }
        std::shared_ptr<ca::Animation> result;
        if (members.size() == 1) {
            result = members.front();
            if (basic)
                result->setBeginTime(fromTime());
        } else {
            auto g = ca::AnimationGroup::animation();
            commonSettings(*g);
            g->setDuration(duration());
            if (basic)
                g->setBeginTime(fromTime());
            g->setAnimations(members);
            setStaggerKeys(*g);
            result = g;
        }
        if (basic) {
            result->setAutoreverses(autoReverse_);
            result->setRepeatCount(double(float(repeatCount())));
        }
        return result;
    }
    if (animationType_ != ZVKeyframeAnimationTypeKeyframe)
        return nullptr;
    return holderKeyframeGroup(shadowKeypaths(), staggered);
}

std::shared_ptr<ca::Animation> ZVKeyFrameAttribute::gradientAnimation() {
    const bool basic = animationType_ == ZVKeyframeAnimationTypeBasic;
    if (basic || animationType_ == ZVKeyframeAnimationTypeSingle) {
        const ns::Value from = isSlotEnabled(0) ? fromValue() : ns::Value();
        const ns::Value to = isSlotEnabled(1) ? toValue() : ns::Value();
        const ns::Value by = isSlotEnabled(2) ? byValue_ : ns::Value();
        QStringList keys = gradientKeypathsThatNeedAnimation();
        const std::shared_ptr<ZVPathGroup> layer = pathGroup();
        // A radial fill's live end point moves with its start point too.
        if (isRadialFill(layer) && keys.contains(QStringLiteral("startPoint")) && !keys.contains(QStringLiteral("endPoint")))
            keys.push_back(QStringLiteral("endPoint"));
        if (keys.isEmpty())
            return nullptr;
        auto member = [&](const QString& key) {
            auto m = ca::BasicAnimation::animationWithKeyPath(key);
            commonSettings(*m);
            m->setTimingFunction(timingFunctionForForFunctionName(timingFunction_));
            m->setDuration(duration());
            if (basic)
                m->setFromValue(liveGradientValue(layer, from, key));
            m->setToValue(liveGradientValue(layer, to, key));
            return m;
        };
        if (keys.size() == 1) {
            auto m = member(keys.front());
            if (basic)
                m->setBeginTime(fromTime());
            m->setAutoreverses(autoReverse_);
            m->setRepeatCount(double(float(repeatCount())));
            return m;
        }
        std::vector<std::shared_ptr<ca::Animation>> members;
        for (const QString& key : keys) {
            auto m = member(key);
            if (basic)
                m->setByValue(propertyOf(by, key));
            members.push_back(m);
        }
        auto g = ca::AnimationGroup::animation();
        commonSettings(*g);
        g->setAnimations(members);
        if (basic)
            g->setBeginTime(fromTime());
        g->setDuration(duration());
        g->setAutoreverses(autoReverse_);
        g->setRepeatCount(double(float(repeatCount())));
        return g;
    }
    // Gradient animations never carry stagger keys.
    return holderKeyframeGroup(gradientKeypaths(), false);
}
