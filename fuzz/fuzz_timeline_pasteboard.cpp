// Fuzzes the reader of the timeline panel's pasteboard ("ZVTimeline", a keyed archive of
// {"pathGroup": layer, "timelines": [timeline…]}). The first byte picks how the input is used:
//  - as the pasteboard's bytes themselves;
//  - as a payload built from the bytes: a layer tree of chosen depth (up to past the nesting
//    limit) with timelines of chosen key paths, times and values, many timelines or the same
//    timeline shared many times, entries missing, swapped or of the wrong type, objects of
//    classes the reader does not accept, and then bytes flipped, cut or repeated.
// Whatever the reader answers must hold: either nothing, or a layer and only plain timelines
// whose attributes are in range to use.
#include "FuzzApp.h"
#include "FuzzBytes.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVTimelineMarker.h"
#include "animation/ZVTimelinePasteboard.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/KeyedArchiver.h"


#include <cmath>
#include <limits>

namespace {

using fuzzbytes::Bytes;

const char* const kKeypaths[] = {"opacity", "position", "bounds", "transform", "fillColor", "strokeEnd",
                                 "shadow", "gradient", "backgroundColor", "lineWidth", "cornerRadius", "path"};

ns::Value valueFrom(Bytes& in) {
    switch (in.byte() % 5) {
    case 0: return ns::Value(in.oddNumber());
    case 1: return ns::Value(cg::Point{in.oddNumber(), in.oddNumber()});
    case 2: return ns::Value(cg::Color::colorWithCalibratedRed(in.byte() / 255.0, in.byte() / 255.0, in.byte() / 255.0));
    case 3: return ns::Value(in.text(8));
    default: return ns::Value();
    }
}

std::shared_ptr<ZVPathGroup> layerTree(Bytes& in) {
    auto root = ZVPathGroup::pathWithBasicLayerFrame({0, 0, 50, 50}, {0, 0, 400, 300});
    root->setNameWithoutNotification(in.text(8));
    // A chain as deep as the bytes ask, past the nesting limit at times.
    const std::uint32_t depth = in.below(400);
    std::shared_ptr<ZVPathGroup> parent = root;
    for (std::uint32_t i = 0; i < depth && !in.empty(); ++i) {
        auto child = ZVPathGroup::pathWithBasicLayerFrame({0, 0, 10, 10}, {0, 0, 400, 300});
        parent->addChild(child);
        parent = child;
    }
    return root;
}

std::shared_ptr<ZVKeyPathTimeline> timelineFrom(Bytes& in, const std::shared_ptr<ZVPathGroup>& owner) {
    auto t = ZVKeyPathTimeline::timelineWithKeypath(QString::fromLatin1(kKeypaths[in.below(12)]), owner);
    auto a = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(in.oddNumber(), in.oddNumber(), valueFrom(in), valueFrom(in), t);
    t->setKeyframes({a});
    return t;
}

ns::Value wrongValue(Bytes& in, const ns::Value& layer, const ns::Value& timeline) {
    switch (in.byte() % 6) {
    case 0: return ns::Value(in.text(6));
    case 1: return ns::Value(in.oddNumber());
    case 2: return timeline;
    case 3: return ns::Value(ns::Array{layer});
    case 4: return ns::Value(std::static_pointer_cast<ns::Object>(std::make_shared<ZVTimelineMarker>()));
    default: return ns::Value(std::static_pointer_cast<ns::Object>(ZVAnimation::animationTitled(QStringLiteral("a"))));
    }
}

QByteArray builtPayload(Bytes& in) {
    auto layer = layerTree(in);
    const ns::Value layerValue(std::static_pointer_cast<ns::Object>(layer));
    ns::Array timelines;
    const std::uint32_t count = in.below(3) == 0 ? in.below(5000) : in.below(8);
    std::shared_ptr<ZVKeyPathTimeline> shared;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!shared || in.below(4) != 0)
            shared = timelineFrom(in, in.below(8) == 0 ? nullptr : layer);
        timelines.push_back(ns::Value(std::static_pointer_cast<ns::Object>(shared)));
        if (in.empty())
            break;
    }
    const ns::Value anyTimeline = timelines.empty() ? ns::Value() : timelines.front();
    ns::Dictionary root;
    const std::uint8_t shape = in.byte();
    root[QStringLiteral("pathGroup")] = (shape & 1) ? wrongValue(in, layerValue, anyTimeline) : layerValue;
    root[QStringLiteral("timelines")] = (shape & 2) ? wrongValue(in, layerValue, anyTimeline) : ns::Value(timelines);
    if (shape & 4)
        root.erase(QStringLiteral("pathGroup"));
    if (shape & 8)
        root.erase(QStringLiteral("timelines"));
    if (shape & 16)
        root[QStringLiteral("extra")] = wrongValue(in, layerValue, anyTimeline);
    if ((shape & 32) && !timelines.empty())
        timelines.push_back(wrongValue(in, layerValue, anyTimeline));
    QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(root));
    fuzzbytes::damage(in, data, 3);
    return data;
}

void check(const std::optional<ZVTimelinePasteboardContents>& read) {
    if (!read)
        return;
    fuzzapp::require(read->pathGroup && read->pathGroup->classInfo().name() == QLatin1String("ZVPathGroup"),
                     "a layer of the layer class");
    for (const auto& t : read->timelines) {
        fuzzapp::require(t && t->classInfo().name() == QLatin1String("ZVKeyPathTimeline"), "plain timelines only");
        // What a paste goes on to read.
        (void)t->keypath();
        for (const auto& a : t->keyframes())
            if (a) {
                (void)a->keytimeCount();
                (void)a->values();
            }
    }
}

} // namespace

FUZZAPP_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    QByteArray bytes;
    if (in.byte() % 2 == 0) {
        if (size > 1)
            bytes = QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);
    } else {
        bytes = builtPayload(in);
    }
    check(timelinePasteboardContents(bytes));
    fuzzapp::loop().advance(2.0);
    return 0;
}
