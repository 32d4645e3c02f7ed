/*
 * Spreads one transform and one animation over the sublayers of a layer. Storing an instance
 * transform leads to retransformSublayers, which takes each step from multiplyTransform and
 * overwrites the sublayers' transforms; sublayers added later keep their own until it runs again.
 * addSublayersAnimation hands out copies of an animation whose begin times come from
 * staggeredBeginTime. setBezierPaths turns paths into shape sublayers, then has
 * readjustSublayersAnchorPoint give them a common turning point.
 */
#include "layers/ZVEffectLayer.h"

#include "platform/ca/AnimationGroup.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/cg/BezierPath.h"

#include <cmath>

NS_DEFINE_CLASS(ZVEffectLayer, ca::Layer) {
    using L = ZVEffectLayer;
    ca::animatable(cls, "instanceTransform", [](L& l) -> auto& { return l.instanceTransform_; }, &L::instanceTransform,
                   &L::setInstanceTransform);
    cls.property("instanceCount", &L::instanceCount, &L::setInstanceCount);
    ca::animatable(cls, "instanceDelay", [](L& l) -> auto& { return l.instanceDelay_; }, &L::instanceDelay,
                   &L::setInstanceDelay);
    ca::animatable(cls, "instanceColor", [](L& l) -> auto& { return l.instanceColor_; }, &L::instanceColor,
                   &L::setInstanceColor);
    ca::animatable(cls, "instanceRedOffset", [](L& l) -> auto& { return l.instanceRedOffset_; },
                   &L::instanceRedOffset, &L::setInstanceRedOffset);
    ca::animatable(cls, "instanceGreenOffset", [](L& l) -> auto& { return l.instanceGreenOffset_; },
                   &L::instanceGreenOffset, &L::setInstanceGreenOffset);
    ca::animatable(cls, "instanceBlueOffset", [](L& l) -> auto& { return l.instanceBlueOffset_; },
                   &L::instanceBlueOffset, &L::setInstanceBlueOffset);
    ca::animatable(cls, "instanceAlphaOffset", [](L& l) -> auto& { return l.instanceAlphaOffset_; },
                   &L::instanceAlphaOffset, &L::setInstanceAlphaOffset);
    cls.property("preservesDepth", &L::preservesDepth, &L::setPreservesDepth);
}

ca::AnimatableTable& ZVEffectLayer::animatableTable() {
    // Built on the first call, so it exists whenever registration asks for it, whatever the order
    // of static initialisation.
    static ca::AnimatableTable table;
    return table;
}

// layers_ is not taken over, so layers() of a copy starts empty.
ZVEffectLayer::ZVEffectLayer(const ZVEffectLayer& other, CopyTag tag)
    : Layer(other, tag),
      instanceTransform_(other.instanceTransform_),
      instanceCount_(other.instanceCount_),
      instanceDelay_(other.instanceDelay_),
      instanceColor_(other.instanceColor_),
      instanceRedOffset_(other.instanceRedOffset_),
      instanceGreenOffset_(other.instanceGreenOffset_),
      instanceBlueOffset_(other.instanceBlueOffset_),
      instanceAlphaOffset_(other.instanceAlphaOffset_),
      preservesDepth_(other.preservesDepth_) {}

void ZVEffectLayer::setInstanceTransform(const cg::Transform3D& m) {
    setLayerProperty(instanceTransform_, m, QStringLiteral("instanceTransform"));
    retransformSublayers();
}

void ZVEffectLayer::retransformSublayers() {
    // A presentation copy leaves the sublayers' transforms alone.
    if (isPresentation())
        return;
    const auto& subs = sublayers();
    // The transforms are computed afresh from instanceTransform_ and replace what a sublayer had,
    // so repeated calls do not add up. Index 0 gets n = 1, the instance transform itself.
    for (std::size_t i = 0; i < subs.size(); ++i)
        subs[i]->setTransform(multiplyTransform(instanceTransform_, double(i + 1)));
}

cg::Transform3D ZVEffectLayer::multiplyTransform(const cg::Transform3D& t, double n) {
    cg::Transform3D scaled = t;
    // For a step that turns by 30° and moves by (10, 0), n = 3 gives a move of (30, 0) and 60° of
    // extra turn, 90° in all.
    scaled.m41 *= n;
    scaled.m42 *= n;
    scaled.m43 *= n;
    // t already turns by θ: n − 1 more turns in front of it make step n turn by n·θ, in step
    // with its translation of n times t's. (Turning by n·θ in front of t would put every
    // sublayer one step ahead in rotation.)
    const double theta = std::atan2(t.m12, t.m11);
    return scaled.rotated((n - 1) * theta, 0, 0, 1);
}

double ZVEffectLayer::staggeredBeginTime(const ca::Animation& animation, std::size_t i, std::size_t n) {
    const float delay = animation.valueForKey(QStringLiteral("instanceDelay")).toFloat();
    const std::int64_t order = animation.valueForKey(QStringLiteral("instanceOrder")).toInteger();
    const float half = float(n) * 0.5f;
    const double index = double(i);
    const double begin = animation.beginTime();
    // With four sublayers and a delay of 0.1, the offsets by index are 0, 0.1, 0.2, 0.3 for order
    // 0 and the reverse for order 1. Here half is 2, so order 2 gives 0.2, 0.1, 0, 0.1 and order 3
    // gives 0, 0.1, 0.2, 0.1.
    switch (order) {
    case 0:
        return begin + index * delay;
    case 1:
        return begin + (double(n) - 1 - index) * delay;
    case 2:
        return begin + std::abs(half - index) * delay;
    case 3:
        return begin + (half - std::abs(half - index)) * delay;
    default:
        return begin;
    }
}

void ZVEffectLayer::addSublayersAnimation(const std::shared_ptr<ca::Animation>& animation, const QString& key) {
    addSublayersAnimation(animation, key, *this);
}

void ZVEffectLayer::addSublayersAnimation(const std::shared_ptr<ca::Animation>& animation, const QString& key,
                                          ca::Layer& layer) {
    if (!animation)
        return;
    // A copy of the list, so the loop keeps its count and its elements even if adding an animation
    // changes the sublayers.
    const std::vector<std::shared_ptr<ca::Layer>> subs = layer.sublayers();
    const std::size_t n = subs.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::shared_ptr<ca::Animation> copy = animation->copyAnimation();
        if (auto group = std::dynamic_pointer_cast<ca::AnimationGroup>(copy)) {
            // Each member is staggered by its own delay and order; the group keeps its begin.
            std::vector<std::shared_ptr<ca::Animation>> members;
            for (const auto& member : group->animations()) {
                // The begin time is written to a fresh copy, so the source member keeps its own
                // for the next sublayer.
                std::shared_ptr<ca::Animation> m = member->copyAnimation();
                m->setBeginTime(staggeredBeginTime(*member, i, n));
                members.push_back(std::move(m));
            }
            group->setAnimations(members);
        } else {
            copy->setBeginTime(staggeredBeginTime(*animation, i, n));
        }
        subs[i]->addAnimation(copy, key);
    }
}

std::shared_ptr<ca::ShapeLayer> ZVEffectLayer::shapeLayerFromPath(const std::shared_ptr<cg::BezierPath>& path) {
    if (!path)
        return nullptr;
    const cg::Rect bounds = path->bounds();
    if (bounds == cg::Rect{})
        return nullptr;
    // Bounds of (40, 20, 100, 50) move the path by (-40, -20), and the layer gets the frame (0, 0,
    // 100, 50).
    path->transformUsingAffineTransform(cg::AffineTransform::makeTranslation(-bounds.origin.x, -bounds.origin.y));
    auto shape = ca::ShapeLayer::layer();
    // The layer gets its own copy, so later edits of the caller's path do not reach it.
    shape->setPath(std::make_shared<cg::BezierPath>(*path));
    shape->setFrame(path->bounds());
    shape->setFillColor(cg::Color{0, 0, 0, 1});
    return shape;
}

void ZVEffectLayer::setBezierPaths(const std::vector<std::shared_ptr<cg::BezierPath>>& paths,
                                   const std::shared_ptr<ca::ShapeLayer>&) {
    setAnchorPoint({0.5, 0.5});
    for (const auto& path : paths) {
        if (auto shape = shapeLayerFromPath(path)) {
            addSublayer(shape);
            layers_.push_back(shape);
        }
    }
    readjustSublayersAnchorPoint();
}

void ZVEffectLayer::readjustSublayersAnchorPoint() {
    const cg::Point anchor = anchorPoint();
    const cg::Point p{anchor.x * bounds().size.width, anchor.y * bounds().size.height};
    for (const auto& sub : sublayers()) {
        // The shared point in the sublayer's own coordinates: for a 200 by 100 layer with anchor
        // (0.5, 0.5) it is (100, 50), and an untransformed sublayer framed (0, 0, 100, 50) gets
        // the anchor point (1, 1).
        const cg::Point q = sub->convertPoint(p, this);
        const cg::Size size = sub->bounds().size;
        // A sublayer without area has no anchor to give: dividing by its size would put NaN
        // or infinities into its geometry.
        if (std::isnan(q.x) || !std::isfinite(q.y) || size.width == 0 || size.height == 0)
            continue;
        // Changing the anchor point while the position stays moves the frame, so the frame is read
        // first and set again afterwards.
        const cg::Rect frame = sub->frame();
        sub->setAnchorPoint({q.x / size.width, q.y / size.height});
        if (frame != cg::Rect{})
            sub->setFrame(frame);
    }
}
