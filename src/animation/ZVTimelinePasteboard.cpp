/*
 * Turns a layer and its timelines into keyed-archive data for the pasteboard and back. The writer
 * drops null timelines, while the reader is strict: it checks size, root, entries and classes in
 * turn and gives up at the first mismatch. Both sides must agree on the two dictionary keys.
 */
#include "animation/ZVTimelinePasteboard.h"

#include "animation/ZVKeyPathTimeline.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/Pasteboard.h"

// Built on the first call and then shared. A class that a layer or timeline newly starts to
// archive has to be added here, or the reader will not make it.
const ns::KeyedUnarchiver::AllowedClasses& timelinePasteboardClasses() {
    static const ns::KeyedUnarchiver::AllowedClasses classes = {
        QStringLiteral("ZVPathGroup"),       QStringLiteral("PMBezierElement"),
        QStringLiteral("PMPointAttribute"),  QStringLiteral("ZV3DTransform"),
        QStringLiteral("ZVGradientHolder"),  QStringLiteral("ZVShadowHolder"),
        QStringLiteral("ZVWReplicator"),     QStringLiteral("ZVWEmitter"),
        QStringLiteral("ZVEmitterCell"),     QStringLiteral("ZVKeyPathTimeline"),
        QStringLiteral("ZVKeyFrameAttribute"), QStringLiteral("ZVGroupKeyframeAttribute"),
        QStringLiteral("ZVEasingFunction"),  QStringLiteral("CAMediaTimingFunction"),
        // The live layers the replicator and emitter models carry.
        QStringLiteral("CAReplicatorLayer"), QStringLiteral("CAEmitterLayer"),
        QStringLiteral("CAEmitterCell"),
    };
    return classes;
}

QByteArray timelinePasteboardData(const std::shared_ptr<ZVPathGroup>& layer,
                                  const std::vector<std::shared_ptr<ZVKeyPathTimeline>>& timelines) {
    // Without a layer the result is empty data, which the reader answers with nothing.
    if (!layer)
        return {};
    ns::Array items;
    for (const auto& t : timelines)
        if (t)
            items.push_back(ns::Value(std::static_pointer_cast<ns::Object>(t)));
    const ns::Dictionary root{{QStringLiteral("pathGroup"), ns::Value(std::static_pointer_cast<ns::Object>(layer))},
                              {QStringLiteral("timelines"), ns::Value(std::move(items))}};
    return ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(root));
}

std::optional<ZVTimelinePasteboardContents> timelinePasteboardContents(const QByteArray& data) {
    // The size is tested before decoding, so oversized data costs no unarchiving work.
    if (data.isEmpty() || data.size() > ns::Pasteboard::kMaxPasteboardDataSize)
        return std::nullopt;
    const ns::Value root = ns::KeyedUnarchiver::unarchivedValueWithData(data, timelinePasteboardClasses());
    if (root.kind() != ns::ValueKind::Dictionary)
        return std::nullopt;
    const ns::Dictionary& entries = root.toDictionary();
    auto layerEntry = entries.find(QStringLiteral("pathGroup"));
    auto timelinesEntry = entries.find(QStringLiteral("timelines"));
    if (layerEntry == entries.end() || timelinesEntry == entries.end() ||
        timelinesEntry->second.kind() != ns::ValueKind::Array)
        return std::nullopt;
    ZVTimelinePasteboardContents contents;
    contents.pathGroup = layerEntry->second.toObjectOf<ZVPathGroup>();
    // The name must match exactly, so an instance of a subclass is refused too.
    if (!contents.pathGroup || contents.pathGroup->classInfo().name() != QLatin1String("ZVPathGroup"))
        return std::nullopt;
    // One wrong item discards the whole result: of three items with a bad second, not even the
    // first is returned. An empty array is accepted and gives a layer without timelines.
    for (const ns::Value& item : timelinesEntry->second.toArray()) {
        auto timeline = item.toObjectOf<ZVKeyPathTimeline>();
        if (!timeline || timeline->classInfo().name() != QLatin1String("ZVKeyPathTimeline"))
            return std::nullopt;
        contents.timelines.push_back(std::move(timeline));
    }
    return contents;
}
