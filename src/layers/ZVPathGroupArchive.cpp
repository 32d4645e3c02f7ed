// ZVPathGroup: the scene layer's own keys in its keyed archive. Decoding runs while the layer
// is not safe to build, so the base decoders' setters make no live layer; the layer becomes
// safe at the end and fits its live layer to the decoded path.
#include "layers/ZVPathGroup.h"

#include "foundation/KeyedArchiveHelpers.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"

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
const QString originalMaskPath = QStringLiteral("originalMaskPath");
const QString invertMask = QStringLiteral("invertMask");
} // namespace archiveKey
} // namespace

void ZVPathGroup::encodeWithCoder(ns::KeyedArchiver& coder) const {
    auto& self = const_cast<ZVPathGroup&>(*this);
    self.startUseGradientInstanceVar();
    PMPathGroup::encodeWithCoder(coder);
    coder.encodeFloat(float(opacity_), archiveKey::opacity);
    coder.encodeInteger(layerType_, archiveKey::kind);
    coder.encodePoint(anchorPoint_, archiveKey::anchor);
    coder.encodeFloat(float(strokeStart()), archiveKey::strokeStart);
    coder.encodeFloat(float(strokeEnd()), archiveKey::strokeEnd);
    coder.encodeObject(ns::Value(self.uniqueIdentifier()), archiveKey::identifier);
    if (!prevUniqueIdentifier_.isEmpty())
        coder.encodeObject(ns::Value(prevUniqueIdentifier_), archiveKey::previousIdentifier);
    if (!copiedPathViewUniqueId_.isEmpty())
        coder.encodeObject(ns::Value(copiedPathViewUniqueId_), archiveKey::copiedFrom);
    coder.encodeInteger(filterType_, archiveKey::filterType);
    coder.encodeFloat(float(filterValue_), archiveKey::filterValue);
    if (layerType_ == ZVLayerKindMask) {
        if (originalMaskPath_)
            coder.encodeObject(ns::Value(archivedData(ns::Value(std::make_shared<cg::BezierPath>(*originalMaskPath_)))),
                               archiveKey::originalMaskPath);
        coder.encodeBool(invertMask_, archiveKey::invertMask);
    }
    self.endUseGradientInstanceVar();
}

bool ZVPathGroup::initWithCoder(ns::KeyedUnarchiver& coder) {
    safeToInitLayer_ = false;
    if (!PMPathGroup::initWithCoder(coder))
        return false;
    startUseGradientInstanceVar();
    const std::int64_t kind = coder.decodeInteger(archiveKey::kind);
    layerType_ = (kind < ZVLayerKindBasic || kind > ZVLayerKindMask || kind == ZVLayerKindView) ? ZVLayerKindBasic
                                                                                              : ZVLayerKind(kind);
    opacity_ = coder.decodeFloat(archiveKey::opacity);
    copiedPathViewUniqueId_ = coder.decodeString(archiveKey::copiedFrom);
    const std::int64_t filter = coder.decodeInteger(archiveKey::filterType);
    filterType_ = (filter >= ZVLayerFilterNone && filter <= ZVLayerFilterZoom) ? ZVLayerFilterType(filter) : ZVLayerFilterNone;
    filterValue_ = coder.decodeFloat(archiveKey::filterValue);
    uniqueIdentifier_ = coder.decodeString(archiveKey::identifier);
    prevUniqueIdentifier_ = coder.decodeString(archiveKey::previousIdentifier);
    PMPathGroup::setStrokeStart(coder.decodeFloat(archiveKey::strokeStart));
    PMPathGroup::setStrokeEnd(coder.containsValueForKey(archiveKey::strokeEnd) ? double(coder.decodeFloat(archiveKey::strokeEnd)) : 1.0);
    anchorPoint_ = coder.decodePoint(archiveKey::anchor);
    safeToInitLayer_ = true;
    if (layerType_ == ZVLayerKindMask) {
        invertMask_ = coder.decodeBool(archiveKey::invertMask);
        if (coder.containsValueForKey(archiveKey::originalMaskPath)) {
            const ns::Value path = unarchivedObject(coder.decodeObject(archiveKey::originalMaskPath).toData());
            if (path.toPath())
                originalMaskPath_ = *path.toPath();
        }
    } else {
        updateLayerPath();
    }
    needUpdateCodeGenerationStatus_ = true;
    endUseGradientInstanceVar();
    return !coder.hasFailed();
}
