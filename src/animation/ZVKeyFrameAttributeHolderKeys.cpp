// Shadow and gradient values: a live layer keeps a shadow as five properties and a gradient as
// four, so an attribute animating a holder animates only the properties that really change.
// These operations find them; the preview builds one animation per key found, and the code
// writers name and list the generated animations by the same keys.
#include "animation/ZVKeyFrameAttribute.h"

#include "animation/ZVKeyPathTimeline.h"
#include "foundation/ZVGeometry.h"
#include "layers/ZVPathGroup.h"
#include "layers/ZVGradientHolder.h"
#include "layers/ZVShadowHolder.h"

namespace {

// Two gradient points closer than this are the same point.
constexpr double kGradientPointTolerance = 0.001;

// The value of one property of a holder, read by key; nil for an element that is no holder.
ns::Value holderValueForKey(const ns::Value& element, const QString& key) {
    if (auto object = element.toObject())
        return object->valueForKey(key);
    return {};
}

} // namespace

const QStringList& ZVKeyFrameAttribute::shadowKeypaths() {
    static const QStringList keys = {QStringLiteral("shadowColor"), QStringLiteral("shadowOpacity"),
                                     QStringLiteral("shadowOffset"), QStringLiteral("shadowRadius"),
                                     QStringLiteral("shadowPath")};
    return keys;
}

const QStringList& ZVKeyFrameAttribute::gradientKeypaths() {
    static const QStringList keys = {QStringLiteral("colors"), QStringLiteral("locations"),
                                     QStringLiteral("startPoint"), QStringLiteral("endPoint")};
    return keys;
}

void ZVKeyFrameAttribute::checkSameValueForKey(const QString& key, std::int64_t* startIndex,
                                               std::int64_t* endIndex) const {
    std::vector<ns::Value> v;
    for (const ns::Value& element : values())
        v.push_back(holderValueForKey(element, key));
    std::int64_t start = ns::NotFound, end = ns::NotFound;
    for (std::size_t i = 1; i < v.size(); ++i)
        if (!(v[i] == v[i - 1])) {
            start = std::int64_t(i - 1);
            break;
        }
    for (std::size_t i = v.size(); i-- > 1;)
        if (!(v[i] == v[i - 1])) {
            end = std::int64_t(i);
            break;
        }
    if (startIndex)
        *startIndex = start;
    if (endIndex)
        *endIndex = end;
}

QStringList ZVKeyFrameAttribute::keysChangingOverValues(const QStringList& keys) const {
    QStringList result;
    for (const QString& key : keys) {
        std::int64_t start = ns::NotFound, end = ns::NotFound;
        checkSameValueForKey(key, &start, &end);
        if (start != ns::NotFound && end != ns::NotFound)
            result.push_back(key);
    }
    return result;
}

QStringList ZVKeyFrameAttribute::shadowKeypathsThatNeedAnimation() const {
    if (animationType_ != ZVKeyframeAnimationTypeBasic)
        return keysChangingOverValues(shadowKeypaths());
    std::shared_ptr<ZVShadowHolder> from;
    if (isSlotEnabled(0))
        from = fromValue().toObjectOf<ZVShadowHolder>();
    else if (auto owner = pathGroup())
        from = owner->zvShadow();
    return shadowKeypathsThatNeedAnimationFromShadow(from, toValue().toObjectOf<ZVShadowHolder>()).value_or(QStringList());
}

QStringList ZVKeyFrameAttribute::gradientKeypathsThatNeedAnimation() const {
    if (animationType_ != ZVKeyframeAnimationTypeBasic)
        return keysChangingOverValues(gradientKeypaths());
    std::shared_ptr<ZVGradientHolder> from;
    if (isSlotEnabled(0))
        from = fromValue().toObjectOf<ZVGradientHolder>();
    else if (auto owner = pathGroup())
        from = owner->zvGradient();
    return gradientKeypathsThatNeedAnimationFromGradient(from, toValue().toObjectOf<ZVGradientHolder>())
        .value_or(QStringList());
}

std::optional<QStringList> ZVKeyFrameAttribute::shadowKeypathsThatNeedAnimationFromShadow(
    const std::shared_ptr<ZVShadowHolder>& from, const std::shared_ptr<ZVShadowHolder>& to) const {
    if (animationType_ != ZVKeyframeAnimationTypeBasic)
        return std::nullopt;
    QStringList result;
    if (!from)
        return result;
    for (const QString& key : shadowKeypaths()) {
        // A missing to shadow differs wherever the from shadow holds something.
        const bool equal = to ? from->isValueEqualTo(*to, key) : from->valueForKey(key).isNil();
        if (!equal)
            result.push_back(key);
    }
    return result;
}

std::optional<QStringList> ZVKeyFrameAttribute::gradientKeypathsThatNeedAnimationFromGradient(
    const std::shared_ptr<ZVGradientHolder>& from, const std::shared_ptr<ZVGradientHolder>& to) const {
    if (animationType_ != ZVKeyframeAnimationTypeBasic)
        return std::nullopt;
    // A missing holder has no stops and both points at the origin; a missing to gradient has
    // no stops to animate to.
    QStringList result;
    if (to && (!from || from->colors() != to->colors()))
        result.push_back(QStringLiteral("colors"));
    if (to && (!from || from->locations() != to->locations()))
        result.push_back(QStringLiteral("locations"));
    const auto point = [](const std::shared_ptr<ZVGradientHolder>& h, bool start) {
        return h ? (start ? h->startPoint() : h->endPoint()) : cg::Point{};
    };
    if (ZVPointDistance(point(from, true), point(to, true)) > kGradientPointTolerance)
        result.push_back(QStringLiteral("startPoint"));
    if (ZVPointDistance(point(from, false), point(to, false)) > kGradientPointTolerance)
        result.push_back(QStringLiteral("endPoint"));
    return result;
}

std::int64_t ZVKeyFrameAttribute::animationCount() const {
    // One live animation per property that changes; the shadow count follows the keys the
    // preview really animates (the attribute's own from and to shadow fields are not set by
    // any edit, so counting between them would say no animation at all).
    switch (timelineKeypathType()) {
    case ZVTimelineKeypathTypeShadow: return std::int64_t(shadowKeypathsThatNeedAnimation().size());
    case ZVTimelineKeypathTypeGradient: return std::int64_t(gradientKeypathsThatNeedAnimation().size());
    default: return 1;
    }
}
