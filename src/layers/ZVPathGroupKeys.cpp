// Layer properties set by key, and the layers that follow them: the siblings of the first
// child of an effect layer that copies its first child's style, and the layer's duplicates.
// The style dictionary of copy-style and paste-style, applied as one undo step.
#include "layers/ZVPathGroup.h"

#include "platform/ns/UndoManager.h"

const QStringList& ZVPathGroup::propertyKeys() {
    static const QStringList kKeys = {
        QStringLiteral("lockRatioEnabled"),
        QStringLiteral("xPos"),
        QStringLiteral("yPos"),
        QStringLiteral("width"),
        QStringLiteral("height"),
        QStringLiteral("frame"),
        QStringLiteral("miterLimit"),
        QStringLiteral("lineCapStyle"),
        QStringLiteral("lineJoinStyle"),
        QStringLiteral("borderWidth"),
        QStringLiteral("hidden"),
        QStringLiteral("fillColorType"),
        QStringLiteral("initialGradientRelativeLocation"),
        QStringLiteral("endGradientRelativeLocation"),
        QStringLiteral("initialRadialGradientRelativeRadius"),
        QStringLiteral("endRadialGradientRelativeRadius"),
        QStringLiteral("lineDash"),
        QStringLiteral("lineGap"),
        QStringLiteral("linePhase"),
        QStringLiteral("outerShadowEnabled"),
        QStringLiteral("fillColorOpacity"),
        QStringLiteral("borderColor"),
        QStringLiteral("fillColor"),
        QStringLiteral("gradient"),
        QStringLiteral("outerShadow"),
    };
    return kKeys;
}

void ZVPathGroup::setValueForKey(const ns::Value& value, const QString& key) {
    PMPathGroup::setValueForKey(value, key);
    if (needUpdateOtherChildrenForGroupEffect())
        if (std::shared_ptr<PMPathGroup> up = parent()) {
            // A sibling is never the first child, so this does not spread further.
            const GroupList siblings = up->children();
            for (const auto& sibling : siblings)
                if (sibling && sibling.get() != this)
                    sibling->setValueForKey(value, key);
        }
    if (!duplicates_.empty() && propertyKeys().contains(key)) {
        const std::vector<std::shared_ptr<ZVPathGroup>> followers = duplicates_;
        for (const auto& d : followers)
            if (d && d.get() != this)
                d->setValueForKey(value, key);
    }
}

ns::Dictionary ZVPathGroup::copyAttributesExtraKeys(const QStringList& extraKeys) const {
    if (layerType_ == ZVLayerKindEffect) {
        ns::Dictionary d;
        if (!children().empty() && children().front())
            d[QStringLiteral("childAttributes")] = children().front()->copyAttributes();
        d[QStringLiteral("layerType")] = std::int64_t(layerType_);
        return d;
    }
    ns::Dictionary d = PMPathGroup::copyAttributesExtraKeys(extraKeys);
    d[QStringLiteral("layerType")] = std::int64_t(layerType_);
    return d;
}

void ZVPathGroup::setAttributes(const ns::Dictionary& attributes) {
    std::shared_ptr<ns::UndoManager> undo = undoManager();
    if (undo)
        undo->beginUndoGrouping();
    const auto kind = attributes.find(QStringLiteral("layerType"));
    if (kind != attributes.end() && kind->second.toInteger() == ZVLayerKindEffect) {
        // An effect layer's style is its first child's, for every child here.
        const auto child = attributes.find(QStringLiteral("childAttributes"));
        const ns::Dictionary childStyle =
            child != attributes.end() ? child->second.toDictionary() : ns::Dictionary{};
        for (const auto& c : children())
            if (c)
                c->setAttributes(childStyle);
    } else {
        // The kind never changes by style: only kind conversion changes it.
        for (const auto& [key, value] : attributes)
            if (key != QStringLiteral("layerType"))
                setValueForKey(copiedStyleValue(value), key);
    }
    if (undo)
        undo->endUndoGrouping();
}

void ZVPathGroup::updateTimelineCanBeUsed() {
    if (layerType_ != ZVLayerKindShape)
        return;
    std::shared_ptr<ZVAnimationListInterface> list = animationList();
    if (!list)
        return;
    const PMFillColorType type = fillColorType();
    // 0 colour, 1 gradient; other fill types leave both as they are.
    if (type != 0 && type != 1)
        return;
    const bool gradient = type == 1;
    list->setTimelineCannotBeUsed(*this, QStringLiteral("fillColor"), gradient);
    list->setTimelineCannotBeUsed(*this, QStringLiteral("gradient"), !gradient);
}
