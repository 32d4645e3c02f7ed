#include "animation/ZVGroupKeyframeAttribute.h"

#include "animation/ZVKeyPathTimeline.h"
#include "foundation/StringHelpers.h"
#include "layers/ZVPathGroup.h"

NS_DEFINE_CLASS(ZVGroupKeyframeAttribute, ZVKeyFrameAttribute) {}

namespace {
// The layer's name without blanks, tabs and line breaks anywhere in it.
QString compactName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (QChar c : name)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            out.append(c);
    return out;
}
} // namespace

ZVGroupKeyframeAttribute::ZVGroupKeyframeAttribute() = default;
ZVGroupKeyframeAttribute::~ZVGroupKeyframeAttribute() = default;

std::shared_ptr<ZVGroupKeyframeAttribute> ZVGroupKeyframeAttribute::groupKeyFrameAttributeWithOwner(
    const std::shared_ptr<ZVKeyPathTimeline>& timeline) {
    auto a = std::make_shared<ZVGroupKeyframeAttribute>();
    std::shared_ptr<ZVPathGroup> layer = timeline ? timeline->ownerPathGroup() : nullptr;
    a->_setKeypath(compactName(layer ? layer->name() : QString()));
    a->setOwnerTimeline(timeline);
    a->setSelectedKeytimeIndex(0);
    a->setTimingFunction(4);
    return a;
}

QString ZVGroupKeyframeAttribute::groupDisplayKeypath() const {
    std::shared_ptr<ZVPathGroup> layer = pathGroup();
    return layer ? splitUpperCaseString(layer->name()) : QString();
}

bool ZVGroupKeyframeAttribute::initWithCoder(ns::KeyedUnarchiver& coder) { return ZVKeyFrameAttribute::initWithCoder(coder); }
