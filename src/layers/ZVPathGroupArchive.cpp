// ZVPathGroup: the scene layer's own keys in its keyed archive. Decoding runs while the layer
// is not safe to build, so the base decoders' setters make no live layer; the layer becomes
// safe at the end and fits its live layer to the decoded path.
#include "layers/ZVPathGroup.h"

#include "foundation/KeyedArchiveHelpers.h"
#include "layers/ZV3DTransform.h"
#include "layers/ZVDrawableLayer.h"
#include "layers/ZVWReplicator.h"
#include "pathmodel/PMPathGroupCopyArchive.h"
#include "platform/ca/EmitterCell.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ca/ReplicatorLayer.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/UUID.h"

#include <cmath>

namespace {
namespace archiveKey {
const QString opacity = QStringLiteral("ZVPathOpacityKey");
const QString kind = QStringLiteral("ZVPathLayerTypeKey");
const QString anchor = QStringLiteral("ZVPathAnchorPointKey");
const QString strokeStart = QStringLiteral("ZVPathStrokeStartKey");
const QString strokeEnd = QStringLiteral("ZVPathStrokeEndKey");
const QString identifier = QStringLiteral("ZVPathUniqueIdentifierKey");
const QString previousIdentifier = QStringLiteral("ZVPathPrevUniqueIdKey");
const QString copiedFrom = QStringLiteral("ZVCopiedPathViewUniqueIdKey");
const QString filterType = QStringLiteral("ZVPathFilterTypeKey");
const QString filterValue = QStringLiteral("ZVPathFilterValueKey");
const QString groupTimeline = QStringLiteral("ZVPathGroupTimelineKey");
const QString replicatorLayer = QStringLiteral("ZVPathReplicatorLayerKey");
const QString instanceTransform = QStringLiteral("ZVPathInstanceTransformKey");
const QString emitterLayer = QStringLiteral("ZVPathEmitterLayerKey");
const QString emitterCellNames = QStringLiteral("ZVPathEmitterCellNamesKey");
const QString drawable = QStringLiteral("drawable");
const QString legacyTimelines = QStringLiteral("ZVPathTimelinesKey");
const QString originalMaskPath = QStringLiteral("originalMaskPath");
const QString invertMask = QStringLiteral("invertMask");
} // namespace archiveKey

const QString kImageNameKey = QStringLiteral("imageName");

// What a decoded replicator hands to the live one, in this order.
const char* const kReplicatorKeys[] = {"instanceCount",     "instanceDelay",    "instanceRedOffset",
                                       "instanceGreenOffset", "instanceBlueOffset", "instanceAlphaOffset",
                                       "instanceColor",     "instanceTransform", "preservesDepth"};

// Media timing back to running from the start (emitters and their cells were archived with
// whatever their preview left on them).
template <class T>
void resetTiming(T& timed) {
    timed.setBeginTime(0);
    timed.setSpeed(1);
    timed.setTimeOffset(0);
}

// A single-precision number of the archive. One that is not finite keeps `fallback`, a new
// layer's value (the unarchiver notes it).
double finiteFloat(ns::KeyedUnarchiver& coder, const QString& key, double fallback) {
    const double v = coder.decodeFloat(key);
    return std::isfinite(v) ? v : fallback;
}

std::function<std::shared_ptr<ns::Object>(ZVPathGroup&)>& groupTimelineMaker() {
    static std::function<std::shared_ptr<ns::Object>(ZVPathGroup&)> maker;
    return maker;
}
} // namespace

void ZVPathGroup::setGroupTimelineMaker(std::function<std::shared_ptr<ns::Object>(ZVPathGroup&)> maker) {
    groupTimelineMaker() = std::move(maker);
}

void ZVPathGroup::encodeWithCoder(ns::KeyedArchiver& coder) const {
    auto& self = const_cast<ZVPathGroup&>(*this);
    self.startUseGradientInstanceVar();
    PMPathGroup::encodeWithCoder(coder);
    coder.encodeFloat(float(opacity_), archiveKey::opacity);
    if (!groupTimeline_ && groupTimelineMaker())
        self.groupTimeline_ = groupTimelineMaker()(self);
    if (groupTimeline_)
        coder.encodeArchivedDataOrEmpty(ns::Value(groupTimeline_), archiveKey::groupTimeline);
    coder.encodeInteger(layerType_, archiveKey::kind);
    coder.encodePoint(anchorPoint_, archiveKey::anchor);
    coder.encodeFloat(float(strokeStart()), archiveKey::strokeStart);
    coder.encodeFloat(float(strokeEnd()), archiveKey::strokeEnd);
    if (const PMPathGroupCopyArchiveScope* asCopy = PMPathGroupCopyArchiveScope::current()) {
        // What a copy of this layer writes: an identifier of its own, this one as the
        // previous (its timelines are found by it), and the canvas it was copied from.
        coder.encodeObject(ns::Value(QStringLiteral("p") + ns::UUID::makeString()), archiveKey::identifier);
        coder.encodeObject(ns::Value(self.uniqueIdentifier()), archiveKey::previousIdentifier);
        if (!asCopy->copiedFromCanvas().isEmpty())
            coder.encodeObject(ns::Value(asCopy->copiedFromCanvas()), archiveKey::copiedFrom);
    } else {
        coder.encodeObject(ns::Value(self.uniqueIdentifier()), archiveKey::identifier);
        if (!prevUniqueIdentifier_.isEmpty())
            coder.encodeObject(ns::Value(prevUniqueIdentifier_), archiveKey::previousIdentifier);
        if (!copiedPathViewUniqueId_.isEmpty())
            coder.encodeObject(ns::Value(copiedPathViewUniqueId_), archiveKey::copiedFrom);
    }
    coder.encodeInteger(filterType_, archiveKey::filterType);
    coder.encodeFloat(float(filterValue_), archiveKey::filterValue);
    switch (layerType_) {
    case ZVLayerKindReplicator:
        if (std::shared_ptr<ca::Layer> live = self.replicatorLayer())
            coder.encodeObject(ns::Value(std::static_pointer_cast<ns::Object>(live)), archiveKey::replicatorLayer);
        coder.encodeObject(ns::Value(std::static_pointer_cast<ns::Object>(self.instanceTransform())),
                           archiveKey::instanceTransform);
        break;
    case ZVLayerKindEmitter:
        if (std::shared_ptr<ca::EmitterLayer> live = self.emitterLayer()) {
            coder.encodeObject(ns::Value(std::static_pointer_cast<ns::Object>(live)), archiveKey::emitterLayer);
            // One entry per cell; a cell without an image name gets an empty entry, so writing
            // never fails and the entries stay in step with the cells.
            ns::Array names;
            for (const auto& cell : live->emitterCells()) {
                ns::Dictionary entry;
                const ns::Value name = cell->valueForKey(kImageNameKey);
                if (!name.isNil())
                    entry[kImageNameKey] = name;
                names.push_back(ns::Value(entry));
            }
            coder.encodeObject(ns::Value(names), archiveKey::emitterCellNames);
        }
        break;
    case ZVLayerKindDrawable:
        if (std::shared_ptr<ca::Layer> live = self.layer())
            coder.encodeObject(ns::Value(std::static_pointer_cast<ns::Object>(live)), archiveKey::drawable);
        break;
    case ZVLayerKindMask:
        if (originalMaskPath_)
            coder.encodeArchivedDataOrEmpty(ns::Value(std::make_shared<cg::BezierPath>(*originalMaskPath_)),
                                            archiveKey::originalMaskPath);
        coder.encodeBool(invertMask_, archiveKey::invertMask);
        break;
    default:
        break;
    }
    self.endUseGradientInstanceVar();
}

namespace {

// The layers being decoded on this thread, one inside another (a layer's children are decoded
// within it). A layer decoded within another does not fit its live layer: the enclosing one
// fits its own and its children's when it is whole, and would fit them again; so each live
// layer is fitted once instead of once per layer enclosing it. Those still waiting when the
// outermost layer is whole (held by a layer that fits none, or by none) are fitted then.
struct LayersDecoding {
    int depth = 0;
    std::vector<std::shared_ptr<ZVPathGroup>> waiting;
};
thread_local LayersDecoding layersDecoding;

struct LayerDecodingScope {
    LayerDecodingScope() { ++layersDecoding.depth; }
    ~LayerDecodingScope() {
        // A decoding that failed or was abandoned leaves its layers unfitted, as it drops them.
        if (--layersDecoding.depth == 0)
            layersDecoding.waiting.clear();
    }
    LayerDecodingScope(const LayerDecodingScope&) = delete;
    LayerDecodingScope& operator=(const LayerDecodingScope&) = delete;
    bool outermost() const { return layersDecoding.depth == 1; }
};

} // namespace

bool ZVPathGroup::initWithCoder(ns::KeyedUnarchiver& coder) {
    LayerDecodingScope decoding;
    // Fits the live layer now, or with the others once the outermost layer is whole.
    const auto fitLiveLayer = [&] {
        if (decoding.outermost()) {
            updateLayerPath();
            return;
        }
        if (std::shared_ptr<ZVPathGroup> self = selfLayer()) {
            liveLayerFitWaiting_ = true;
            layersDecoding.waiting.push_back(std::move(self));
        } else {
            updateLayerPath();
        }
    };
    safeToInitLayer_ = false;
    if (!PMPathGroup::initWithCoder(coder))
        return false;
    startUseGradientInstanceVar();
    const std::int64_t kind = coder.decodeInteger(archiveKey::kind);
    // View layers keep their kind: read back as basic layers they would lose their view
    // timelines ("center", "alpha", "frame") to a kind that cannot play them.
    layerType_ = (kind < ZVLayerKindBasic || kind > ZVLayerKindMask) ? ZVLayerKindBasic : ZVLayerKind(kind);
    opacity_ = finiteFloat(coder, archiveKey::opacity, 0.0);
    groupTimeline_.reset();
    if (coder.containsValueForKey(archiveKey::groupTimeline))
        groupTimeline_ = unarchivedObject(coder.decodeObject(archiveKey::groupTimeline).toData()).toObject();
    copiedPathViewUniqueId_ = coder.decodeString(archiveKey::copiedFrom);
    const std::int64_t filter = coder.decodeInteger(archiveKey::filterType);
    filterType_ = (filter >= ZVLayerFilterNone && filter <= ZVLayerFilterZoom) ? ZVLayerFilterType(filter) : ZVLayerFilterNone;
    filterValue_ = finiteFloat(coder, archiveKey::filterValue, 0.0);
    oldKeypathTimelines_.clear();
    if (coder.containsValueForKey(archiveKey::legacyTimelines)) {
        const ns::Value legacy = unarchivedObject(coder.decodeObject(archiveKey::legacyTimelines).toData());
        for (const ns::Value& t : legacy.toArray())
            if (std::shared_ptr<ns::Object> timeline = t.toObject())
                oldKeypathTimelines_.push_back(timeline);
    }
    uniqueIdentifier_ = coder.decodeString(archiveKey::identifier);
    prevUniqueIdentifier_ = coder.decodeString(archiveKey::previousIdentifier);
    PMPathGroup::setStrokeStart(finiteFloat(coder, archiveKey::strokeStart, 0.0));
    for (const auto& timeline : oldKeypathTimelines_) {
        const QString keypath = timeline->valueForKey(QStringLiteral("keypath")).toString();
        if (keypath == u"transform")
            hasTransformAnimKeypath_ = true;
        if (keypath == u"position" || keypath == u"emitterPosition")
            hasPositionAnimKeypath_ = true;
    }
    PMPathGroup::setStrokeEnd(
        coder.containsValueForKey(archiveKey::strokeEnd) ? finiteFloat(coder, archiveKey::strokeEnd, 1.0) : 1.0);
    {
        auto x = announceChange(QStringLiteral("xAnchorPoint"));
        auto y = announceChange(QStringLiteral("yAnchorPoint"));
        const cg::Point anchor = coder.decodePoint(archiveKey::anchor);
        anchorPoint_ = cg::pointIsFinite(anchor) ? anchor : cg::Point{0.5, 0.5};
    }
    safeToInitLayer_ = true;
    switch (layerType_) {
    case ZVLayerKindDrawable:
        if (auto drawable = coder.decodeObject(archiveKey::drawable).toObjectOf<ca::Layer>()) {
            drawable->setSublayers({});
            drawable->setNeedsDisplay();
            tempCoderLayer_ = drawable;
        }
        break;
    case ZVLayerKindEmitter: {
        auto stored = coder.decodeObject(archiveKey::emitterLayer).toObjectOf<ca::EmitterLayer>();
        if (!stored)
            break;
        // The stored layer carries the children's live layers of the save as sublayers; the
        // children add their own again, so keeping these would add one more copy of each
        // child with every save and reopening.
        stored->setSublayers({});
        resetTiming(*stored);
        tempCoderLayer_ = stored;
        const ns::Array names = coder.decodeObject(archiveKey::emitterCellNames).toArray();
        if (std::shared_ptr<ca::EmitterLayer> live = emitterLayer()) {
            const auto& cells = live->emitterCells();
            for (std::size_t i = 0; i < cells.size(); ++i) {
                resetTiming(*cells[i]);
                if (i == names.size())
                    break;
                const ns::Dictionary& entry = names[i].toDictionary();
                auto name = entry.find(kImageNameKey);
                if (name != entry.end())
                    cells[i]->setValueForKey(name->second, kImageNameKey);
            }
        }
        fitLiveLayer();
        break;
    }
    case ZVLayerKindReplicator: {
        auto stored = coder.decodeObject(archiveKey::replicatorLayer).toObjectOf<ca::ReplicatorLayer>();
        if (!stored)
            break;
        if (auto transform = coder.decodeObject(archiveKey::instanceTransform).toObjectOf<ZV3DTransform>())
            instanceTransform_ = transform;
        if (std::shared_ptr<ca::Layer> live = replicatorLayer()) {
            for (const char* key : kReplicatorKeys)
                live->setValueForKey(stored->valueForKey(QLatin1String(key)), QLatin1String(key));
        }
        if (replicator_)
            replicator_->_updatePropertyFromOwner();
        std::shared_ptr<ZV3DTransform> transform = instanceTransform();
        transform->setOwnerPathGroup(selfLayer());
        transform->setUpdateTransformIfAttributeChanged(true);
        fitLiveLayer();
        break;
    }
    case ZVLayerKindMask:
        invertMask_ = coder.decodeBool(archiveKey::invertMask);
        if (coder.containsValueForKey(archiveKey::originalMaskPath)) {
            const ns::Value path = unarchivedObject(coder.decodeObject(archiveKey::originalMaskPath).toData());
            if (path.toPath())
                originalMaskPath_ = *path.toPath();
        }
        break;
    default:
        fitLiveLayer();
        break;
    }
    needUpdateCodeGenerationStatus_ = true;
    endUseGradientInstanceVar();
    if (coder.hasFailed())
        return false;
    // Whole now, identifier included: a copy's bindings can be bound.
    resolveDecodedBindings();
    if (decoding.outermost()) {
        // Taken out before the fits, which must not add to the list while it is walked.
        const std::vector<std::shared_ptr<ZVPathGroup>> waiting = std::move(layersDecoding.waiting);
        layersDecoding.waiting.clear();
        for (const std::shared_ptr<ZVPathGroup>& layer : waiting)
            if (layer->liveLayerFitWaiting_)
                layer->updateLayerPath();
    }
    return true;
}
