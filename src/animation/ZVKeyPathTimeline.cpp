#include "animation/ZVKeyPathTimeline.h"

#include "animation/ZVKeyFrameAttribute.h"

NS_DEFINE_CLASS(ZVKeyPathTimeline, ns::Object) {
    using T = ZVKeyPathTimeline;
    cls.property("keypath", &T::keypath, &T::setKeypath);
    cls.readOnly("firstKeyframeAttribute", &T::firstKeyframeAttribute);
    cls.readOnly("timelineKeypathType", &T::timelineKeypathType);
}

ZVKeyPathTimeline::ZVKeyPathTimeline() = default;
ZVKeyPathTimeline::~ZVKeyPathTimeline() = default;

std::shared_ptr<ZVKeyPathTimeline> ZVKeyPathTimeline::timelineWithKeypath(const QString& keypath,
                                                                           const std::shared_ptr<ZVKeyframeLayer>& owner) {
    auto t = std::make_shared<ZVKeyPathTimeline>();
    t->setKeypath(keypath);
    t->owner_ = owner;
    t->keypathType_ = keypathTypeForKeypath(keypath);
    return t;
}

ZVTimelineKeypathType ZVKeyPathTimeline::keypathTypeForKeypath(const QString& keypath) {
    if (keypath == u"gradient")
        return ZVTimelineKeypathTypeGradient;
    if (keypath == u"shadow")
        return ZVTimelineKeypathTypeShadow;
    if (keypath == u"transform" || keypath == u"instanceTransform" || keypath == u"Parent Transform")
        return ZVTimelineKeypathTypeTransform;
    return ZVTimelineKeypathTypeOther;
}

void ZVKeyPathTimeline::setKeypath(const QString& keypath) {
    setProperty(keypath_, keypath, QStringLiteral("keypath"));
    for (const auto& a : keyframes_)
        a->_setKeypath(keypath);
}

void ZVKeyPathTimeline::setKeyframes(std::vector<std::shared_ptr<ZVKeyFrameAttribute>> keyframes) {
    auto announcement = announceChange(QStringLiteral("keyframes"));
    keyframes_ = std::move(keyframes);
}

std::shared_ptr<ZVKeyFrameAttribute> ZVKeyPathTimeline::firstKeyframeAttribute() const {
    return keyframes_.empty() ? nullptr : keyframes_.front();
}

std::shared_ptr<ZVKeyFrameAttribute> ZVKeyPathTimeline::keyframeAttributeBefore(const ZVKeyFrameAttribute& attribute) const {
    for (std::size_t i = 1; i < keyframes_.size(); ++i)
        if (keyframes_[i].get() == &attribute)
            return keyframes_[i - 1];
    return nullptr;
}
