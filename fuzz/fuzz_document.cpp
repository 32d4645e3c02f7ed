// Fuzzes the native document reader. The first byte picks how the input is used:
//  - as the file's bytes themselves;
//  - as a document dictionary whose entries (present or not, each of a chosen type) carry the
//    fuzzer's bytes as their data, so the archives inside are reached without a valid file;
//  - as a valid document of a scene built from the bytes (nested layers of every kind, masks,
//    names, odd versions and scales, and animations whose timelines name missing layers, repeat
//    a key path, carry impossible times or are shared between animations), whose archives then
//    get bytes flipped, cut or repeated.
// What reads is installed in a scene canvas (live layers built), saved, and read again.
#include "FuzzBytes.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "canvas/KMPathView.h"
#include "document/ZVDocumentOptions.h"
#include "document/ZVDocument.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/PropertyList.h"
#include "platform/ns/RunLoop.h"

#include <QGuiApplication>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using fuzzbytes::Bytes;

const char* const kKeys[] = {"documentVersion", "paths", "frame", "ZVDocumentScaleKey", "ZVDocumentExportNameKey",
                             "ZVDocumentExportPathKey", "options", "codeOptions"};

ns::RunLoop& loop() {
    static ns::RunLoop virtualLoop(ns::RunLoop::Clock::Virtual);
    return virtualLoop;
}

double oddNumber(Bytes& in) {
    switch (in.byte() % 6) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return std::numeric_limits<double>::infinity();
    case 2: return -1e300;
    case 3: return 0;
    default: return double(std::int32_t(in.u64())) / 64.0;
    }
}

ns::Value entryValue(Bytes& in) {
    switch (in.byte() % 5) {
    case 0: return ns::Value(static_cast<long long>(std::int64_t(in.u64()) % 8));
    case 1: return ns::Value(oddNumber(in));
    case 2: return ns::Value(in.text(12));
    default: {
        const std::uint32_t n = in.below(4096);
        QByteArray data;
        for (std::uint32_t i = 0; i < n && !in.empty(); ++i)
            data.append(char(in.byte()));
        return ns::Value(data);
    }
    }
}

std::shared_ptr<ZVPathGroup> layerFrom(Bytes& in) {
    const double x = in.below(500), y = in.below(500), w = 1 + in.below(300), h = 1 + in.below(300);
    std::shared_ptr<ZVPathGroup> layer;
    switch (in.byte() % 4) {
    case 0: layer = ZVPathGroup::pathWithBasicLayerFrame({x, y, w, h}, {0, 0, 800, 600}); break;
    case 1: layer = ZVPathGroup::pathTextWithText(in.text(10), {x, y, w, h}, {0, 0, 800, 600}); break;
    default:
        layer = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect({x, y, w, h}), {0, 0, 800, 600});
        break;
    }
    if (in.byte() < 16)
        layer->storeLayerType(std::int32_t(in.below(12)));
    layer->setNameWithoutNotification(in.text(6));
    return layer;
}

const char* const kKeyPaths[] = {"position", "opacity", "transform", "transform.rotation.z", "bounds",
                                 "backgroundColor", "path", "center", "alpha", "frame", "no.such.key"};

// Animations over the scene's layers and over layers that are not in it (their owners vanish
// when the document is read), with repeated key paths, impossible times and, now and then, one
// timeline object in several animations.
ns::Array animationsFrom(Bytes& in, const std::vector<std::shared_ptr<ZVPathGroup>>& layers) {
    ns::Array animations;
    std::vector<std::shared_ptr<ZVKeyPathTimeline>> made;
    const std::uint32_t count = in.below(6);
    for (std::uint32_t a = 0; a < count && !in.empty(); ++a) {
        // A title that is no valid name makes no animation.
        auto animation = ZVAnimation::animationTitled(in.text(8));
        if (!animation)
            continue;
        const std::uint32_t timelines = in.below(64);
        for (std::uint32_t t = 0; t < timelines && !in.empty(); ++t) {
            if (!made.empty() && in.byte() < 24) {
                animation->addTimeline(made[in.below(std::uint32_t(made.size()))]);
                continue;
            }
            std::shared_ptr<ZVPathGroup> owner = !layers.empty() && in.byte() < 224
                                                     ? layers[in.below(std::uint32_t(layers.size()))]
                                                     : layerFrom(in);
            const QString keypath = QString::fromLatin1(kKeyPaths[in.below(std::size(kKeyPaths))]);
            auto timeline = ZVKeyPathTimeline::timelineWithKeypath(keypath, owner);
            const double from = in.byte() < 200 ? in.below(20) / 4.0 : oddNumber(in);
            const double to = in.byte() < 200 ? from + in.below(20) / 4.0 : oddNumber(in);
            timeline->setKeyframes({ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(
                from, to, ns::Value(oddNumber(in)), ns::Value(oddNumber(in)), timeline)});
            animation->addTimeline(timeline);
            made.push_back(timeline);
        }
        animations.push_back(ns::Value(animation));
    }
    return animations;
}

QByteArray validDocument(Bytes& in) {
    auto canvas = KMPathView::make({0, 0, 400 + double(in.below(400)), 300 + double(in.below(300))});
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    std::vector<std::shared_ptr<ZVPathGroup>> all;
    const std::uint32_t n = in.below(40);
    for (std::uint32_t i = 0; i < n && !in.empty(); ++i) {
        auto layer = layerFrom(in);
        if (!all.empty() && in.byte() < 128)
            all[in.below(std::uint32_t(all.size()))]->addChild(layer);
        else
            roots.push_back(layer);
        all.push_back(layer);
    }
    canvas->_setPathContainers(roots);
    ZVDocument document;
    document.setCanvas(canvas);
    document.documentOptions()->setAnimations(animationsFrom(in, all));
    std::optional<QByteArray> bytes = document.dataOfType(ZVDocument::kNativeType);
    if (!bytes)
        return {};
    ns::Dictionary file = ns::PropertyList::read(*bytes).toDictionary();
    if (in.byte() < 32)
        file[QStringLiteral("documentVersion")] = ns::Value(static_cast<long long>(in.below(6)));
    if (in.byte() < 32)
        file[QStringLiteral("ZVDocumentScaleKey")] = ns::Value(oddNumber(in));
    // Damage the archives: flipped bytes, cut ends, repeated runs.
    for (const char* key : {"paths", "options", "codeOptions", "frame"}) {
        auto it = file.find(QString::fromLatin1(key));
        if (it == file.end() || in.byte() < 96)
            continue;
        QByteArray data = it->second.toData();
        const std::uint32_t edits = in.below(8);
        for (std::uint32_t e = 0; e < edits && !data.isEmpty(); ++e) {
            const int at = int(in.below(std::uint32_t(data.size())));
            switch (in.byte() % 3) {
            case 0: data[at] = char(in.byte()); break;
            case 1: data.truncate(at); break;
            default: data.append(data.mid(at, int(in.below(64)))); break;
            }
        }
        it->second = ns::Value(data);
    }
    return ns::PropertyList::write(ns::Value(file));
}

QByteArray dictionaryDocument(Bytes& in) {
    ns::Dictionary file;
    for (const char* key : kKeys)
        if (in.byte() < 160)
            file[QString::fromLatin1(key)] = entryValue(in);
    return ns::PropertyList::write(ns::Value(file), in.byte() < 64 ? ns::PropertyListFormat::Xml : ns::PropertyListFormat::Binary);
}

void readAndResave(const QByteArray& bytes) {
    ZVDocument document;
    auto canvas = KMPathView::make();
    document.setCanvas(canvas);
    if (!document.readFromData(bytes, ZVDocument::kNativeType))
        return;
    document.installInCanvas();
    std::optional<QByteArray> again = document.dataOfType(ZVDocument::kNativeType);
    if (!again)
        return;
    ZVDocument reread;
    if (!reread.readFromData(*again, ZVDocument::kNativeType))
        __builtin_trap(); // what this program saved must read back
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    PMGlobalHelper::sharedInstance().setRunLoop(&loop());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    QByteArray bytes;
    switch (in.byte() % 3) {
    case 0: // the raw input after its selector byte; an empty input has none
        if (size > 1)
            bytes = QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);
        break;
    case 1: bytes = dictionaryDocument(in); break;
    default: bytes = validDocument(in); break;
    }
    readAndResave(bytes);
    loop().advance(2.0); // what the canvases scheduled runs (or is dropped with them)
    return 0;
}
