#include "timeline/ZVPathShapeLayer.h"

#include "platform/ca/BasicAnimation.h"
#include "platform/ca/Transaction.h"

NS_DEFINE_CLASS(ZVPathShapeLayer, ca::ShapeLayer) {}

ca::AnimatableTable& ZVPathShapeLayer::animatableTable() {
    static ca::AnimatableTable table;
    return table;
}

std::shared_ptr<ca::Animation> ZVPathShapeLayer::actionForKey(const QString& key) const {
    if (key != u"path")
        return ca::ShapeLayer::actionForKey(key);
    auto morph = ca::BasicAnimation::animationWithKeyPath(QStringLiteral("path"));
    morph->setDuration(ca::Transaction::animationDuration());
    if (ca::TimingFunctionRef timing = ca::Transaction::animationTimingFunction())
        morph->setTimingFunction(timing);
    // The layer is asked before the new path is stored: the morph starts from what shows now.
    if (path())
        morph->setFromValue(presentationLayerAlone()->valueForKey(QStringLiteral("path")));
    return morph;
}
