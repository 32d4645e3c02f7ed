// How a keyframe attribute presents its values and keytimes: the slot readers with their
// fallbacks, the readers by animation type, the values converted into the live layers' space
// (cached while the mouse is dragged), and points in the generated code's space.
#include "animation/ZVKeyFrameAttribute.h"

#include "animation/ZVKeyPathTimeline.h"
#include "layers/ZVPathGroup.h"
#include "layers/ZV3DTransform.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/cg/BezierPath.h"
#include "platform/ns/RunLoop.h"

#include <cmath>

namespace {

// Names the delayed reset in the run loop; performResetSavedValues must cancel and schedule under
// the same name, or the old request would survive.
const QString kResetSavedValuesSelector = QStringLiteral("resetSavedValues");
// Delay handed to the run loop before the cached readings are dropped; each cached hit during a
// drag starts it again.
constexpr double kSavedValuesLife = 0.5;

// Indexes into cachedReadings_ and cachedReadingFlags_. resetSavedValues clears indexes 0 to 3
// with a literal 4, so a new slot has to be added there as well.
enum CachedSlot { kFromSlot = 0, kToSlot = 1, kBySlot = 2, kValuesSlot = 3 };

} // namespace

// ---- Slots ----

ns::Value ZVKeyFrameAttribute::fromValue() const {
    if (!fromValue_.isNil())
        return fromValue_;
    // An unset start continues from where the preceding attribute of the timeline ends. That
    // attribute's toValue() may fall back in its turn, so the search can walk back through several
    // attributes.
    if (auto timeline = ownerTimeline())
        if (auto previous = timeline->keyframeAttributeBefore(*this))
            return previous->toValue();
    // Reads the member and not toValue(): that method calls fromValue() when its slot is nil, so
    // with both slots empty the two would call each other without end.
    return toValue_;
}

// Fills an empty end slot on first reading, so a const call can change toValue_. No change is
// announced for it.
ns::Value ZVKeyFrameAttribute::toValue() const {
    // An attribute read from an archive reports its missing end as nil; the fallback below would
    // otherwise turn a stored absence into a value.
    if (!toValue_.isNil() || readFromArchive_)
        return toValue_;
    ns::Value fallback = fromValue();
    if (fallback.isNil())
        if (auto timeline = ownerTimeline())
            if (auto previous = timeline->keyframeAttributeBefore(*this))
                fallback = previous->toValue();
    if (fallback.isNil())
        return {};
    // The copy keeps the two ends apart: editing a transform or path object at the end must not
    // alter the start it was taken from. Once stored, later readings return this same value.
    const_cast<ZVKeyFrameAttribute*>(this)->toValue_ = copyKeytimeValue(fallback);
    return toValue_;
}

// The slot is written before valueInKeyframeAttributeDidChanged runs, so whatever that call reads
// already sees the new value. The to and by setters keep the same order.
void ZVKeyFrameAttribute::setFromValue(const ns::Value& v) {
    setProperty(fromValue_, v, QStringLiteral("fromValue"));
    valueInKeyframeAttributeDidChanged();
}

void ZVKeyFrameAttribute::setToValue(const ns::Value& v) {
    setProperty(toValue_, v, QStringLiteral("toValue"));
    valueInKeyframeAttributeDidChanged();
}

void ZVKeyFrameAttribute::setByValue(const ns::Value& v) {
    setProperty(byValue_, v, QStringLiteral("byValue"));
    valueInKeyframeAttributeDidChanged();
}

// Gives a keytime its own instance of a mutable value: objects through their copy(), paths through
// a new BezierPath. Sharing one instance would make an edit at one keytime show at another.
ns::Value ZVKeyFrameAttribute::copyKeytimeValue(const ns::Value& v) {
    if (auto object = v.toObject())
        return ns::Value(object->copy());
    if (auto path = v.toPath())
        return ns::Value(std::make_shared<cg::BezierPath>(*path));
    // Every other value (numbers, geometry, colours, arrays of them) is immutable already.
    return v;
}

// ---- Values ----

ns::Array ZVKeyFrameAttribute::values() const {
    // An empty list is built from the two slots and kept. If either end is still nil the list
    // stays empty, and the next call tries again.
    if (values_.empty()) {
        const ns::Value from = fromValue();
        const ns::Value to = toValue();
        if (!from.isNil() && !to.isNil())
            values_ = {copyKeytimeValue(from), to};
    }
    switch (animationType_) {
    case ZVKeyframeAnimationTypeBasic:
        // With the basic type the list merely tells whether there are two ends; the values
        // themselves come from the slots. A stored list of four therefore reads as two values
        // here, and is not shortened.
        if (values_.size() >= 2)
            return {fromValue(), toValue()};
        return values_;
    case ZVKeyframeAnimationTypeSingle: return {toValue()};
    default: return values_;
    }
}

// Replaces the list inside a hand-written will/did pair and leaves the from and to slots alone, so
// under the basic type a new list does not change what values() takes from those slots.
void ZVKeyFrameAttribute::setValues(const ns::Array& values) {
    willChangeValueForKey(QStringLiteral("values"));
    values_ = values;
    didChangeValueForKey(QStringLiteral("values"));
    valueInKeyframeAttributeDidChanged();
}

// Stores without announcing anything. Under the basic type a list a, b, c puts a in the from slot
// and c in the to slot, and b is dropped; an empty list changes nothing. The single type ignores
// the call.
void ZVKeyFrameAttribute::_setValues(const ns::Array& values) {
    switch (animationType_) {
    case ZVKeyframeAnimationTypeBasic:
        if (!values.empty()) {
            fromValue_ = values.front();
            toValue_ = values.back();
        }
        break;
    case ZVKeyframeAnimationTypeKeyframe: values_ = values; break;
    default: break;
    }
}

ns::Array ZVKeyFrameAttribute::enabledValues() const {
    // Restores the defaults from off, to on, by off whenever the stored array is not exactly three
    // long, so readers can index slots 0 to 2.
    if (enabledValues_.size() != 3)
        enabledValues_ = {ns::Value(false), ns::Value(true), ns::Value(false)};
    return enabledValues_;
}

void ZVKeyFrameAttribute::setEnabledValues(const ns::Array& v) {
    // Exactly three flags (from, to, by); anything else keeps the defaults.
    ns::Array flags = v;
    if (flags.size() != 3)
        flags = {ns::Value(false), ns::Value(true), ns::Value(false)};
    // Each flag is stored as a plain boolean, whatever kind of value was passed in.
    for (ns::Value& f : flags)
        f = ns::Value(f.toBool());
    setProperty(enabledValues_, flags, QStringLiteral("enabledValues"));
    valueInKeyframeAttributeDidChanged();
}

// A slot number past the end of the flags counts as disabled and is never used as an index.
bool ZVKeyFrameAttribute::isSlotEnabled(std::size_t slot) const {
    const ns::Array flags = enabledValues();
    return slot < flags.size() && flags[slot].toBool();
}

void ZVKeyFrameAttribute::setLineDash(double v) {
    // Taken before the checks, so a refused number is announced too and an observer can read the
    // kept value back.
    auto announcement = announceChange(QStringLiteral("lineDash"));
    if (keyframeValueType() != ZVKeyframeValueTypeLineDash || !std::isfinite(v))
        return;
    lineDash_ = v;
    // Dash and gap form one keytime value, [dash, gap]. Changing either half writes the pair again
    // with the other half as it stands; setLineGap does the same.
    setSelectedKeytimeValue(ns::Value(ns::Array{ns::Value(lineDash_), ns::Value(lineGap_)}));
}

void ZVKeyFrameAttribute::setLineGap(double v) {
    auto announcement = announceChange(QStringLiteral("lineGap"));
    if (keyframeValueType() != ZVKeyframeValueTypeLineDash || !std::isfinite(v))
        return;
    lineGap_ = v;
    setSelectedKeytimeValue(ns::Value(ns::Array{ns::Value(lineDash_), ns::Value(lineGap_)}));
}

// ---- Keytimes ----

std::vector<double> ZVKeyFrameAttribute::keytimes() const {
    // A stored array of one element (or none) can describe no segment: [0, 1] instead.
    if (keytimes_.size() < 2)
        keytimes_ = {0.0, 1.0};
    // The basic type shows the outer keytimes alone: a stored [0, 0.3, 1] reads as [0, 1] while
    // 0.3 stays stored. A single value sits at the end, 1.
    switch (animationType_) {
    case ZVKeyframeAnimationTypeBasic: return {keytimes_.front(), keytimes_.back()};
    case ZVKeyframeAnimationTypeSingle: return {1.0};
    default: return keytimes_;
    }
}

void ZVKeyFrameAttribute::setKeytimes(const std::vector<double>& keytimes) {
    // Keytimes run strictly upwards from exactly 0 to exactly 1 whoever sets them; an array
    // that does not keeps its count (one per value) and is spread evenly.
    std::vector<double> k = keytimes;
    // For example [0, 0.7, 0.4, 1] goes down once, so its four entries become 0, 1/3, 2/3 and 1.
    // An empty array is stored as it is, and keytimes() later turns it into [0, 1].
    if (!k.empty() && !zvkeyframe::isSoundKeytimes(k))
        k = zvkeyframe::evenlySpacedKeytimes(k.size());
    setProperty(keytimes_, k, QStringLiteral("keytimes"));
}

std::int64_t ZVKeyFrameAttribute::keytimeCount() const {
    switch (animationType_) {
    case ZVKeyframeAnimationTypeBasic: return 2;
    // Matches the length keytimes() would return without filling the stored array: nothing or one
    // element counts as 2.
    case ZVKeyframeAnimationTypeKeyframe: return keytimes_.empty() ? 2 : std::int64_t(keytimes_.size() < 2 ? 2 : keytimes_.size());
    case ZVKeyframeAnimationTypeSingle: return 1;
    default: return 0;
    }
}

ns::Array ZVKeyFrameAttribute::indexNumbers() const {
    if (animationType_ == ZVKeyframeAnimationTypeBasic)
        return {ns::Value(QStringLiteral("From Value")), ns::Value(QStringLiteral("To Value"))};
    // Numbers run from 1 and are kept after the first reading, so a later change in the number of
    // keytimes shows up after reloadIndexNumbers replaces them.
    if (!indexNumbers_) {
        ns::Array numbers;
        for (std::int64_t i = 1; i <= std::int64_t(keytimes().size()); ++i)
            numbers.emplace_back(i);
        indexNumbers_ = numbers;
    }
    return *indexNumbers_;
}

void ZVKeyFrameAttribute::reloadIndexNumbers() {
    ns::Array numbers;
    // Counts the stored values and not the keytimes, so an empty list gives no numbers.
    for (std::int64_t i = 1; i <= std::int64_t(values_.size()); ++i)
        numbers.emplace_back(i);
    willChangeValueForKey(QStringLiteral("indexNumbers"));
    indexNumbers_ = numbers;
    didChangeValueForKey(QStringLiteral("indexNumbers"));
}

// ---- Values in layer space ----

void ZVKeyFrameAttribute::performResetSavedValues() {
    ns::RunLoop& loop = zvRunLoop();
    // Cancelling first leaves one pending reset at most. Readings that come less than 0.5 apart
    // keep pushing it back, and the cache lasts until they pause.
    loop.cancelPreviousPerformRequests(this, kResetSavedValuesSelector, ns::Value());
    loop.perform(self(), kResetSavedValuesSelector, ns::Value(), kSavedValuesLife,
                 [](ZVKeyFrameAttribute& a, const ns::Value&) { a.resetSavedValues(); });
}

void ZVKeyFrameAttribute::resetSavedValues() {
    // The flags go with the values: a reading still inside the drag converts afresh rather
    // than serving an emptied cache.
    for (int i = 0; i < 4; ++i) {
        cachedReadings_[i] = ns::Value();
        cachedReadingFlags_[i] = false;
    }
}

// An empty optional tells the caller to convert; an optional holding a nil value is a real cached
// result. The two must be kept apart, since a conversion may well give nil.
std::optional<ns::Value> ZVKeyFrameAttribute::cachedReading(int slot) const {
    if (isLeftMouseDragInProgress()) {
        if (cachedReadingFlags_[slot]) {
            const_cast<ZVKeyFrameAttribute*>(this)->performResetSavedValues();
            return cachedReadings_[slot];
        }
        return std::nullopt;
    }
    // Outside a drag the slot is emptied on each reading, so a new drag cannot begin with a value
    // left over from the last one.
    cachedReadingFlags_[slot] = false;
    cachedReadings_[slot] = ns::Value();
    return std::nullopt;
}

void ZVKeyFrameAttribute::storeCachedReading(int slot, const ns::Value& v) const {
    // Keeps conversions during a drag alone; at other times each reading works from the current
    // layer geometry.
    if (!isLeftMouseDragInProgress())
        return;
    cachedReadings_[slot] = v;
    cachedReadingFlags_[slot] = true;
}

namespace {

// How a point key path reaches the live layers: into the live layer's superlayer, into the
// live layer itself, or unchanged.
enum class PointTarget { None, Superlayer, Layer };

// "center" counts as a position when the caller asks for it: the to reading and the value list do,
// the from and by readings pass it through unconverted.
PointTarget pointTargetFor(const QString& keypath, const QString& parentKeypath, bool includeCenter) {
    if (keypath == u"position" || parentKeypath == u"position" || (includeCenter && keypath == u"center"))
        return PointTarget::Superlayer;
    if (keypath == u"emitterPosition" || keypath == u"Mask Position")
        return PointTarget::Layer;
    return PointTarget::None;
}

} // namespace

// forTo switches two things: whether a "center" point is converted, and whether the frame of a
// view animation loses its origin. Other value types ignore it.
ns::Value ZVKeyFrameAttribute::convertedToLayerSpace(const ns::Value& v, bool forTo) const {
    switch (keyframeValueType()) {
    case ZVKeyframeValueTypePoint: {
        const PointTarget target = pointTargetFor(keypath_, parentAnimKeypath(), forTo);
        if (target == PointTarget::None || v.kind() != ns::ValueKind::Point)
            return v;
        auto layer = pathGroup();
        auto kc = keyframeCanvas();
        auto live = layer ? layer->layer() : nullptr;
        auto root = kc ? kc->layer() : nullptr;
        // A live layer without a superlayer has no space to convert a position into; the point is
        // then returned as stored.
        std::shared_ptr<ca::Layer> into = target == PointTarget::Layer ? live : (live ? live->superlayer() : nullptr);
        if (!into || !root)
            return v;
        // The stored point is in canvas coordinates. With a superlayer whose origin lies at (100,
        // 50) on the same axes, (120, 80) becomes (20, 30).
        return ns::Value(into->convertPoint(v.toPoint(), root.get()));
    }
    case ZVKeyframeValueTypeTransform: {
        auto transform = v.toObjectOf<ZV3DTransform>();
        if (!transform)
            return v;
        // Without a narrower sub key path the whole matrix is animated; otherwise just the
        // component that path names is taken from the transform object.
        if (transformSubKeypath_.isEmpty() || transformSubKeypath_ == u"transform")
            return ns::Value(transform->transform());
        return transform->valueForKeyPath(transformSubKeypath_);
    }
    case ZVKeyframeValueTypePath: {
        auto kc = keyframeCanvas();
        // A path keytime stores the identifier of another layer, and the path is looked up on each
        // conversion. A layer that is gone, is not of type 1 or has no path gives nil.
        auto layer = kc ? kc->pathGroupWithUniqueId(v.toString()) : nullptr;
        if (!layer || layer->layerType() != 1)
            return {};
        auto shape = std::dynamic_pointer_cast<ca::ShapeLayer>(layer->layer());
        return shape && shape->path() ? ns::Value(shape->path()) : ns::Value();
    }
    case ZVKeyframeValueTypeRect:
        // A frame of (10, 20, 100, 50) becomes (0, 0, 100, 50), which fits "bounds", the key path
        // viewLayerKeypath gives for it.
        if (forTo && keypath_ == u"frame" && isUIViewAnimation())
            return ns::Value(cg::Rect{0, 0, v.toRect().size.width, v.toRect().size.height});
        return v;
    default: return v;
    }
}

ns::Value ZVKeyFrameAttribute::fromValueReal() const {
    auto layer = pathGroup();
    if (layer && layer->layerType() == 7)
        return {};
    if (!isSlotEnabled(0)) {
        // A disabled from slot starts where the layer is now; only replicators and emitters
        // need that said, every other layer starts there anyway.
        if (layer && (layer->layerType() == 3 || layer->layerType() == 4))
            if (auto live = layer->layer())
                return live->valueForKeyPath(keypath_);
        return {};
    }
    // The cache is asked after the layer type and the enabled flag, so switching the slot off
    // takes effect even while a cached value exists.
    if (auto cached = cachedReading(kFromSlot))
        return *cached;
    const ns::Value v = convertedToLayerSpace(fromValue(), false);
    storeCachedReading(kFromSlot, v);
    return v;
}

// Does not look at the to slot's enabled flag; a caller that respects it has to ask
// isSlotEnabled(1).
ns::Value ZVKeyFrameAttribute::toValueReal() const {
    if (auto cached = cachedReading(kToSlot))
        return *cached;
    const ns::Value v = convertedToLayerSpace(toValue(), true);
    storeCachedReading(kToSlot, v);
    return v;
}

ns::Value ZVKeyFrameAttribute::byValueReal() const {
    if (auto cached = cachedReading(kBySlot))
        return *cached;
    // The by slot has no fallback to a neighbour: what is stored is converted as it is.
    const ns::Value v = convertedToLayerSpace(byValue_, false);
    storeCachedReading(kBySlot, v);
    return v;
}

ns::Array ZVKeyFrameAttribute::convertedValuesToLayerSpace(const ns::Array& values) const {
    ns::Array out;
    const std::int32_t type = keyframeValueType();
    const bool converts = type == ZVKeyframeValueTypeTransform || type == ZVKeyframeValueTypePath ||
                          (type == ZVKeyframeValueTypePoint &&
                           pointTargetFor(keypath_, parentAnimKeypath(), true) != PointTarget::None);
    // Rectangles pass through here untouched; valuesReal strips a frame's origin itself after it
    // has set the first value.
    if (!converts)
        return values;
    for (const ns::Value& v : values) {
        // For a point key path the five converting key paths include "center".
        ns::Value c = convertedToLayerSpace(v, type == ZVKeyframeValueTypePoint);
        if (type == ZVKeyframeValueTypePath && c.isNil())
            continue; // a missing or non-shape layer is left out
        out.push_back(c);
    }
    return out;
}

ns::Array ZVKeyFrameAttribute::valuesReal() const {
    ns::Array result;
    // The cache holds the plain conversion. The start taken from the live layer below is read
    // afresh on each call, even during a drag.
    if (auto cached = cachedReading(kValuesSlot)) {
        result = cached->toArray();
    } else {
        result = convertedValuesToLayerSpace(values());
        storeCachedReading(kValuesSlot, ns::Value(result));
    }
    if (!isUIViewAnimation() || result.empty())
        return result;
    // A view animation starts from where the view is now.
    QString key = keypath_;
    // The live object is a layer, which knows these view properties under other names.
    if (key == u"alpha")
        key = QStringLiteral("opacity");
    else if (key == u"center")
        key = QStringLiteral("position");
    if (auto layer = pathGroup())
        if (auto live = layer->layer())
            result.front() = live->valueForKeyPath(key);
    // Runs after the first value was replaced, so the live frame loses its origin along with the
    // stored ones.
    if (key == u"frame")
        for (ns::Value& v : result)
            v = ns::Value(cg::Rect{0, 0, v.toRect().size.width, v.toRect().size.height});
    return result;
}

QString ZVKeyFrameAttribute::viewLayerKeypath() const {
    if (keypath_ == u"center")
        return QStringLiteral("position");
    if (keypath_ == u"alpha")
        return QStringLiteral("opacity");
    if (keypath_ == u"frame")
        return QStringLiteral("bounds");
    return keypath_;
}

// Picks the narrowest key path that still describes the whole change, so a move in one component
// need not animate the full transform.
QString ZVKeyFrameAttribute::transfromKeypathFromValues() const {
    const QString k = keypath_ == u"Parent Transform" && isParentAnimForEffectLayer() ? QStringLiteral("transform") : keypath_;
    if (keyframeValueType() != ZVKeyframeValueTypeTransform)
        return k;
    if (animationType_ == ZVKeyframeAnimationTypeKeyframe) {
        std::vector<std::shared_ptr<ZV3DTransform>> transforms;
        for (const ns::Value& v : values())
            if (auto t = v.toObjectOf<ZV3DTransform>())
                transforms.push_back(t);
        return ZV3DTransform::suggestedTransformKeypathFromTransforms(transforms, k == u"instanceTransform");
    }
    // A disabled slot gives no transform even if a value is stored in it.
    std::shared_ptr<ZV3DTransform> from = isSlotEnabled(0) ? fromValue().toObjectOf<ZV3DTransform>() : nullptr;
    std::shared_ptr<ZV3DTransform> to = isSlotEnabled(1) ? toValue().toObjectOf<ZV3DTransform>() : nullptr;
    QString fromKey, toKey;
    auto layer = pathGroup();
    if (k == u"transform") {
        // Without a from transform the animation starts at the layer's present one, so that is
        // what the end is compared with.
        if (!from && layer)
            from = layer->zvTransform();
        fromKey = from ? from->keypathTransform() : QString();
        toKey = to ? to->keypathTransform() : QString();
    } else if (k == u"instanceTransform") {
        if (!from && layer)
            from = layer->zvInstanceTransform();
        fromKey = from ? from->keypathInstanceTransform() : QString();
        toKey = to ? to->keypathInstanceTransform() : QString();
    } else {
        return k;
    }
    if (from && to) {
        // A start without any transform leaves the choice to the end, and the reverse holds below.
        // When both ends transform and name different key paths, neither would cover the change,
        // so the full key path is used.
        if (fromKey == toKey || !from->hasAnyTransform())
            return toKey;
        if (!to->hasAnyTransform())
            return fromKey;
        return k;
    }
    if (to)
        return toKey;
    return k;
}

// ---- Code space ----

cg::Point ZVKeyFrameAttribute::flipPoint(cg::Point p) const {
    // Flips for iOS code alone; for other code types, or without a canvas, the point comes back
    // unchanged.
    auto c = canvas();
    if (!c || codeType() != ZVCodeTypeIOS)
        return p;
    // Measured from the canvas top, then moved so that a position given at the anchor point
    // stays on the same visual point. A mask has no superlayer: its values are kept in the
    // coordinates of the layer it masks and measured from that layer's top, as code writes them.
    auto layer = pathGroup();
    auto live = layer ? layer->layer() : nullptr;
    const auto masked = live && !live->superlayer() ? live->maskedLayer() : nullptr;
    p.y = (masked ? masked->bounds().size.height : c->pathViewHeight()) - p.y;
    // With a canvas 400 high and y at 100, the flip gives 300. A layer 50 high then adds 50 * (2 *
    // anchor - 1): nothing for an anchor y of 0.5, -50 for 0 and +50 for 1.
    if (live)
        p.y += live->frame().size.height * (2 * layer->anchorPoint().y - 1);
    return p;
}

cg::Point ZVKeyFrameAttribute::flipPoint(cg::Point p, const std::shared_ptr<ca::Layer>& layer) const {
    auto c = canvas();
    if (!c || !layer || codeType() != ZVCodeTypeIOS)
        return p;
    auto kc = keyframeCanvas();
    // The canvas's own layer is measured by the height of the path view, any other layer by its
    // frame. No anchor correction is made: y 30 in a layer 200 high gives 170.
    const bool root = kc && kc->layer() == layer;
    const double height = root ? c->pathViewHeight() : layer->frame().size.height;
    p.y = height - p.y;
    return p;
}
