// The key paths a scene layer offers for timelines, and the small links between a layer and
// the timeline: what a setter's key type names, the keyframe mode, the total-duration request.
//
// The lists depend on the kind, the fill type (a gradient fill animates "gradient" instead of
// "fillColor") and the background blur (its entries are pseudo key paths with a blank, like the
// effect layer's "Parent Transform" and "Parent Position"). An effect layer animates its first
// child's key paths, since that child stands for every repeated copy; its own position moves
// through "Parent Position", so "position" is not offered again. Every call answers a new list.
#include "layers/ZVPathGroup.h"

#include "layers/ZVDrawableLayer.h"
#include "platform/ns/RunLoop.h"

namespace {

// The starting list for each kind. Shape, text and drawable layers add to it; several other kinds
// replace it whole.
QStringList commonKeys() {
    return {QStringLiteral("hidden"),     QStringLiteral("opacity"), QStringLiteral("position"),
            QStringLiteral("zPosition"),  QStringLiteral("shadow"),  QStringLiteral("transform"),
            QStringLiteral("anchorPoint")};
}

// Shorter than shapeLayerAnimatableProperties: "miterLimit" is not offered on a scene layer.
QStringList shapeKeys() {
    return {QStringLiteral("path"),      QStringLiteral("fillColor"),   QStringLiteral("lineDashPhase"),
            QStringLiteral("lineWidth"), QStringLiteral("strokeColor"), QStringLiteral("strokeStart"),
            QStringLiteral("strokeEnd")};
}

// A text layer's fill is named "foregroundColor", matching what keypathStringFromKeyType answers
// for key type 8.
QStringList textKeys() {
    return {QStringLiteral("fontSize"), QStringLiteral("foregroundColor")};
}

// Stands in place of the common list, so a replicator offers neither "shadow" nor "zPosition".
QStringList replicatorHead() {
    return {QStringLiteral("anchorPoint"), QStringLiteral("opacity"), QStringLiteral("position"),
            QStringLiteral("hidden"), QStringLiteral("transform")};
}

// Also replaces the common list; "emitterPosition" is the one emitter key a scene layer offers.
QStringList emitterKeys() {
    return {QStringLiteral("opacity"), QStringLiteral("hidden"), QStringLiteral("transform"),
            QStringLiteral("position"), QStringLiteral("emitterPosition")};
}

// Replaces the common list too: the stroke ends can be animated on a mask, but "path" and "hidden"
// are not in the list.
QStringList maskKeys() {
    return {QStringLiteral("opacity"),     QStringLiteral("position"),    QStringLiteral("transform"),
            QStringLiteral("anchorPoint"), QStringLiteral("strokeStart"), QStringLiteral("strokeEnd")};
}

// Every property of a plain live layer that can carry an animation (transform and plain layers).
QStringList fullLayerKeys() {
    // The shadow is listed by its separate properties here, where the common list has the single
    // entry "shadow".
    return {QStringLiteral("backgroundColor"), QStringLiteral("backgroundFilters"),
            QStringLiteral("borderColor"),     QStringLiteral("borderWidth"),
            QStringLiteral("bounds"),          QStringLiteral("compositingFilter"),
            QStringLiteral("contents"),        QStringLiteral("contentsRect"),
            QStringLiteral("cornerRadius"),    QStringLiteral("filters"),
            QStringLiteral("hidden"),          QStringLiteral("mask"),
            QStringLiteral("masksToBounds"),   QStringLiteral("opacity"),
            QStringLiteral("position"),        QStringLiteral("shadowColor"),
            QStringLiteral("shadowOffset"),    QStringLiteral("shadowOpacity"),
            QStringLiteral("shadowPath"),      QStringLiteral("shadowRadius"),
            QStringLiteral("zPosition")};
}

QStringList effectHead() {
    return {QStringLiteral("Parent Transform"), QStringLiteral("Parent Position"), QStringLiteral("-")};
}

// Takes the base container type, so that a plain path group child of an effect layer can be asked
// as well.
bool hasGradientFill(const PMPathContainer& layer) {
    return layer.fillColorType() == 1;
}

} // namespace

// Only the replicator's own keys; layerAnimatableProperties puts the general ones from
// replicatorHead in front.
QStringList ZVPathGroup::replicatorLayerAnimatableProperties() {
    return {QStringLiteral("instanceDelay"),      QStringLiteral("instanceCount"),
            QStringLiteral("instanceTransform"),  QStringLiteral("instanceColor"),
            QStringLiteral("instanceRedOffset"),  QStringLiteral("instanceGreenOffset"),
            QStringLiteral("instanceBlueOffset"), QStringLiteral("instanceAlphaOffset")};
}

// Uses the view names "center" and "alpha" where the layer lists have "position" and "opacity".
QStringList ZVPathGroup::UIViewAnimatableProperties() {
    return {QStringLiteral("frame"),     QStringLiteral("bounds"), QStringLiteral("center"),
            QStringLiteral("transform"), QStringLiteral("alpha"),  QStringLiteral("backgroundColor")};
}

// Contains each of the common keys, so for a basic layer it can replace the common list without
// losing one.
QStringList ZVPathGroup::CALayerAnimatableProperties() {
    return {QStringLiteral("bounds"),       QStringLiteral("position"),        QStringLiteral("zPosition"),
            QStringLiteral("cornerRadius"), QStringLiteral("transform"),       QStringLiteral("opacity"),
            QStringLiteral("anchorPoint"),  QStringLiteral("backgroundColor"), QStringLiteral("borderColor"),
            QStringLiteral("borderWidth"),  QStringLiteral("hidden"),          QStringLiteral("shadow")};
}

QStringList ZVPathGroup::shapeLayerAnimatableProperties() {
    return {QStringLiteral("path"),        QStringLiteral("fillColor"),  QStringLiteral("lineDashPhase"),
            QStringLiteral("lineWidth"),   QStringLiteral("miterLimit"), QStringLiteral("strokeColor"),
            QStringLiteral("strokeStart"), QStringLiteral("strokeEnd")};
}

// Wider than the list a scene layer of the emitter kind offers, which comes from emitterKeys.
QStringList ZVPathGroup::emitterLayerAnimatableProperties() {
    return {
        QStringLiteral("birthRate"),        QStringLiteral("lifetime"),    QStringLiteral("emitterPosition"),
        QStringLiteral("emitterZPosition"), QStringLiteral("emitterSize"), QStringLiteral("emitterDepth"),
        QStringLiteral("velocity"),         QStringLiteral("scale"),       QStringLiteral("spin")};
}

// In Core Animation these belong to an emitter cell, not to the emitter layer, so they are kept
// apart from the layer's list.
QStringList ZVPathGroup::emitterCellAnimatableProperties() {
    return {QStringLiteral("birthRate"),
            QStringLiteral("lifetime"),
            QStringLiteral("lifetimeRange"),
            QStringLiteral("emissionLatitude"),
            QStringLiteral("emissionLongitude"),
            QStringLiteral("emissionRange"),
            QStringLiteral("velocity"),
            QStringLiteral("velocityRange"),
            QStringLiteral("scale"),
            QStringLiteral("scaleRange"),
            QStringLiteral("scaleSpeed"),
            QStringLiteral("xAcceleration"),
            QStringLiteral("yAcceleration"),
            QStringLiteral("zAcceleration"),
            QStringLiteral("spin"),
            QStringLiteral("spinRange"),
            QStringLiteral("redSpeed"),
            QStringLiteral("greenSpeed"),
            QStringLiteral("blueSpeed"),
            QStringLiteral("alphaSpeed")};
}

// A type without a case gives an empty list, so the caller can append the result without testing
// the type.
QStringList ZVPathGroup::blurKeypathsForFilterType(std::int32_t type) {
    switch (type) {
    case ZVLayerFilterGaussian:
        return {QStringLiteral("Gaussian Radius")};
    case ZVLayerFilterMotion:
        return {QStringLiteral("Motion Radius"), QStringLiteral("Motion Angle")};
    case ZVLayerFilterZoom:
        return {QStringLiteral("Zoom Amount"), QStringLiteral("Zoom Center")};
    default:
        return {};
    }
}

// layerAnimatableProperties calls this only when there is no usable first child; the gradient test
// then cannot hold and the full shape list comes back.
QStringList ZVPathGroup::effectLayerAnimatableProperties() const {
    QStringList keys = shapeKeys();
    const GroupList& list = children();
    if (!list.empty() && list.front() && hasGradientFill(*list.front()))
        keys.removeAll(QStringLiteral("fillColor"));
    return keys;
}

// Works on its own copy of the list. "path", "fillColor" becomes "path", "gradient"; a list that
// has no "fillColor" still gains "gradient" at its end.
QStringList ZVPathGroup::refixLayerAnimatableProperties(QStringList keyPaths) const {
    if (!hasGradientFill(*this)) return keyPaths;
    keyPaths.removeAll(QStringLiteral("fillColor"));
    keyPaths << QStringLiteral("gradient");
    return keyPaths;
}

// Builds the list in a fixed order: choose the kind, take its keys, swap in the gradient, adjust
// for an effect layer, append the blur entries. The later steps remove keys by name, so they rely
// on the earlier ones being complete.
QStringList ZVPathGroup::layerAnimatableProperties() const {
    QStringList keys = commonKeys();
    // The kind whose keys are used; for an effect layer it becomes that of its first child, while
    // layerType_ still tells that this is an effect layer.
    std::int32_t kind = layerType_;
    std::shared_ptr<ZVPathGroup> first;
    if (layerType_ == ZVLayerKindEffect) {
        const GroupList& list = children();
        if (!list.empty() && list.front()) {
            first = std::dynamic_pointer_cast<ZVPathGroup>(list.front());
            // A plain path group child counts as a shape.
            kind = first ? first->layerType() : ZVLayerKindShape;
            // A view child is listed with layer names. The view list has "center", which the
            // removal of "position" further down would miss.
            if (kind == ZVLayerKindView) kind = ZVLayerKindBasic;
        } else {
            // The kind stays the effect kind, so the switch adds nothing and the result starts
            // from the common and shape keys.
            keys += effectLayerAnimatableProperties();
        }
    }
    switch (kind) {
    case ZVLayerKindBasic:
        keys = CALayerAnimatableProperties();
        break;
    case ZVLayerKindShape:
        // A solid shape has 7 common and 7 shape keys, 14 in all. With a gradient fill "path" goes
        // here and "fillColor" is later exchanged for "gradient", which leaves 13 before any blur
        // entries.
        keys += shapeKeys();
        if (hasGradientFill(*this)) keys.removeAll(QStringLiteral("path"));
        break;
    case ZVLayerKindText:
        keys += textKeys();
        break;
    case ZVLayerKindReplicator:
        keys = replicatorHead() + replicatorLayerAnimatableProperties();
        break;
    case ZVLayerKindEmitter:
        keys = emitterKeys();
        break;
    // Reached with no first child, or with one that is itself an effect layer; the keys gathered
    // so far stand.
    case ZVLayerKindEffect:
        break;
    case ZVLayerKindView:
        keys = UIViewAnimatableProperties();
        break;
    case ZVLayerKindDrawable:
        // Only a live layer that already exists is asked, since listing keys should not build one.
        // Until then a drawable offers just the common keys.
        if (auto drawable =
                std::dynamic_pointer_cast<ZVDrawableLayer>(first ? first->existingLayer() : layer_))
            keys += drawable->properties();
        break;
    case ZVLayerKindMask:
        keys = maskKeys();
        break;
    default:
        keys = fullLayerKeys();
        break;
    }
    // Comes after the switch because several cases assign a whole new list, which would discard an
    // earlier exchange. It looks at this layer's own fill, not the child's.
    keys = refixLayerAnimatableProperties(keys);
    if (layerType_ == ZVLayerKindEffect) {
        keys = effectHead() + keys;
        // Whole strings are compared, so "Parent Position", added just before, survives.
        keys.removeAll(QStringLiteral("position"));
        const GroupList& list = children();
        if (!list.empty() && list.front()) {
            const auto* child = dynamic_cast<const ZVPathGroup*>(list.front().get());
            // The shape case above tested this layer's fill; here the first child's fill is
            // tested, and a plain path group counts as a shape again.
            if ((!child || child->layerType() == ZVLayerKindShape) && hasGradientFill(*list.front()))
                keys.removeAll(QStringLiteral("path"));
        }
    }
    // Tests the effective kind, so an effect layer over a text child gets blur entries too, but
    // according to its own filter type. With motion blur the list ends in "Motion Radius", "Motion
    // Angle".
    if (kind == ZVLayerKindBasic || kind == ZVLayerKindShape || kind == ZVLayerKindText ||
        kind == ZVLayerKindView)
        keys += blurKeypathsForFilterType(filterType_);
    return keys;
}

// Translates the number a setter reports into the key path a timeline would use; the same number
// can name different properties by kind. Key type 3 is "lineWidth" on a shape and "borderWidth" on
// other kinds.
QString ZVPathGroup::keypathStringFromKeyType(int keyType, std::int32_t kind) {
    const bool shape = kind == ZVLayerKindShape;
    switch (keyType) {
    case 0:
        return QStringLiteral("position");
    case 3:
        return shape ? QStringLiteral("lineWidth") : QStringLiteral("borderWidth");
    case 4:
        return shape ? QStringLiteral("strokeColor") : QStringLiteral("borderColor");
    case 5:
        return QStringLiteral("cornerRadius");
    case 6:
        return QStringLiteral("opacity");
    case 7:
        return QStringLiteral("path");
    // The fill has three names: "fillColor" for shapes, "foregroundColor" for text and
    // "backgroundColor" for the rest.
    case 8:
        if (shape) return QStringLiteral("fillColor");
        return kind == ZVLayerKindText ? QStringLiteral("foregroundColor")
                                       : QStringLiteral("backgroundColor");
    case 9:
        return QStringLiteral("gradient");
    // Numbers without a key path give an empty string, among them 10, which the text setters
    // report.
    default:
        return {};
    }
}

// Mirrors r vertically within a frame as high as f; f's origin plays no part. With f 100 high, a
// rectangle at y = 10 and 20 high moves to y = 70, and a second flip brings it back to 10.
cg::Rect ZVPathGroup::flipRect(cg::Rect r, cg::Rect f) {
    return {r.origin.x, f.size.height - cg::rectGetMaxY(r), r.size.width, r.size.height};
}

// A layer that is not on a canvas is never in keyframe mode.
bool ZVPathGroup::isKeyFrameMode() const {
    std::shared_ptr<ZVPathViewInterface> canvas = zvServices(pathView());
    return canvas && canvas->keyframeMode();
}

void ZVPathGroup::updateTotalDuration() {
    static const QString selector = QStringLiteral("updateTotalDuration");
    ns::RunLoop& loop = zvRunLoop();
    // Cancelling the pending request first merges a burst of calls into one update, 0.1 s after
    // the last. Target, selector and argument must be the same as in the request below, or the old
    // one would not be found.
    loop.cancelPreviousPerformRequests(this, selector, ns::Value());
    // The block captures nothing, so it does not use this layer when it runs; it looks up the
    // animation list at that moment and does nothing if there is none.
    loop.perform(this, selector, ns::Value(), 0.1, [] {
        // The shared list: the one of the main canvas, whichever canvas asked.
        if (auto list = std::dynamic_pointer_cast<ZVAnimationListInterface>(
                PMGlobalHelper::sharedInstance().animationController()))
            list->setNeedsUpdateTotalDuration();
    });
}

void ZVPathGroup::changeValueForKeyframeAttribute(ZVLayerKeyframeTrack& attribute, std::int64_t index,
                                                  const ns::Value& value) {
    // The value goes into the track alone, no field of the layer changes. Note the order: the
    // track takes the value first and then the index.
    attribute.setValueForKeytimeAtIndex(value, index);
}
