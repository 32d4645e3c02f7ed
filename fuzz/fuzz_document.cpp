// Fuzzes the native document reader. The first byte picks how the input is used:
//  - as the file's bytes themselves;
//  - as a document dictionary whose entries (present or not, each of a chosen type) carry the
//    fuzzer's bytes as their data, so the archives inside are reached without a valid file;
//  - as a valid document of a scene built from the bytes (nested layers of every kind, masks,
//    names, odd versions and scales, animations whose timelines name missing layers, repeat a
//    key path, carry impossible times or are shared between animations, and named colours
//    bound to layers present and missing), whose archives then get bytes flipped, cut or
//    repeated;
//  - as such a document whose layer archive is rebuilt the way a hostile file would be: roots
//    repeated (up to many thousand times), one layer made the child of several, cycles through
//    ancestors, numbers replaced by NaN and infinities, the version missing or malformed, and
//    trees around the nesting limit written past the document writer.
// What reads is installed in a scene canvas (live layers built) and must hold: the layers form
// a tree (each once, parents matching, no deeper than the limit), the numbers that reach the
// canvas are finite, and saving it gives a file that reads back without repairs, whose next
// save opens and saves again as the same bytes. A broken invariant is a crash, so silent
// damage becomes a finding.
#include "FuzzLayers.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "bindings/ZVBindContainer.h"
#include "canvas/KMPathView.h"
#include "document/ZVDocumentOptions.h"
#include "document/ZVDocument.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/PropertyList.h"

#include <QFile>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using fuzzapp::require;
using fuzzbytes::Bytes;
using fuzzlayers::layerFrom;

const char* const kKeys[] = {"documentVersion", "paths", "frame", "ZVDocumentScaleKey", "ZVDocumentExportNameKey",
                             "ZVDocumentExportPathKey", "options", "codeOptions"};

ns::Value entryValue(Bytes& in) {
    switch (in.byte() % 5) {
    case 0: return ns::Value(static_cast<long long>(std::int64_t(in.u64()) % 8));
    case 1: return ns::Value(in.oddNumber());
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
            const double from = in.byte() < 200 ? in.below(20) / 4.0 : in.oddNumber();
            const double to = in.byte() < 200 ? from + in.below(20) / 4.0 : in.oddNumber();
            timeline->setKeyframes({ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(
                from, to, ns::Value(in.oddNumber()), ns::Value(in.oddNumber()), timeline)});
            animation->addTimeline(timeline);
            made.push_back(timeline);
        }
        animations.push_back(ns::Value(animation));
    }
    return animations;
}

// Named colours bound to the scene's layers' fills and borders, and to identifiers no layer
// has (a record whose owner is not found is dropped when the document is read).
std::shared_ptr<ZVBindContainer> bindingsFrom(Bytes& in, const std::vector<std::shared_ptr<ZVPathGroup>>& layers) {
    auto container = std::make_shared<ZVBindContainer>();
    ZVBindContainer::List colours;
    const std::uint32_t count = 1 + in.below(4);
    for (std::uint32_t c = 0; c < count && !in.empty(); ++c) {
        const cg::Color colour = cg::Color::colorWithSRGBRed(in.byte() / 255.0, in.byte() / 255.0, in.byte() / 255.0);
        auto property = ZVBindProperty::bindPropertyWithBindType(1, ns::Value(colour), in.text(8));
        if (!property)
            continue;
        std::vector<std::shared_ptr<ZVBindedObject>> records;
        const std::uint32_t owners = layers.empty() ? 0 : in.below(5);
        for (std::uint32_t o = 0; o < owners; ++o) {
            const auto& owner = layers[in.below(std::uint32_t(layers.size()))];
            const QString id = in.byte() < 224 ? owner->uniqueIdentifier() : in.text(6);
            const QString keypath = in.byte() < 160 ? QStringLiteral("fillColor") : QStringLiteral("borderColor");
            if (auto record = ZVBindedObject::bindedObjectWithUniqueId(id, keypath, owner))
                records.push_back(record);
        }
        property->setBindedObjects(std::move(records));
        colours.push_back(property);
    }
    container->setColorBindings(std::move(colours));
    return container;
}

// A scene built from the bytes on a canvas of its own: its roots and every layer made.
struct Scene {
    std::shared_ptr<KMPathView> canvas;
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    std::vector<std::shared_ptr<ZVPathGroup>> all;
};

Scene sceneFrom(Bytes& in) {
    Scene scene;
    scene.canvas = KMPathView::make({0, 0, 400 + double(in.below(400)), 300 + double(in.below(300))});
    const std::uint32_t n = in.below(40);
    for (std::uint32_t i = 0; i < n && !in.empty(); ++i) {
        auto layer = layerFrom(in);
        if (!scene.all.empty() && in.byte() < 128)
            scene.all[in.below(std::uint32_t(scene.all.size()))]->addChild(layer);
        else
            scene.roots.push_back(layer);
        scene.all.push_back(layer);
    }
    // Now and then a chain around the nesting limit (a deeper one is written below, past the
    // document writer, which refuses it). Costly choices take high byte values, so that an
    // input that has run out (zeros) does not make them.
    if (in.byte() >= 244) {
        auto chain = layerFrom(in);
        std::shared_ptr<ZVPathGroup> tip = chain;
        const int depth = PMPathGroup::kMaxTreeDepth - 4 + int(in.below(12));
        for (int i = 1; i < depth; ++i) {
            auto child = ZVPathGroup::pathWithBasicLayerFrame({double(i), 0, 10, 10}, {0, 0, 800, 600});
            tip->addChild(child);
            tip = child;
        }
        scene.roots.push_back(chain);
    }
    scene.canvas->_setPathContainers(scene.roots);
    return scene;
}

// The file of a scene, written by the document when it can be and otherwise (a tree past the
// nesting limit) with its layer archive made directly.
ns::Dictionary fileOf(Bytes& in, Scene& scene) {
    ZVDocument document;
    document.setCanvas(scene.canvas);
    document.documentOptions()->setAnimations(animationsFrom(in, scene.all));
    if (in.byte() >= 160)
        document.documentOptions()->setBindContainer(bindingsFrom(in, scene.all));
    if (std::optional<QByteArray> bytes = document.dataOfType(ZVDocument::kNativeType))
        return ns::PropertyList::read(*bytes).toDictionary();
    ns::Array roots;
    for (const auto& root : scene.canvas->roots())
        roots.emplace_back(root);
    return {{QStringLiteral("documentVersion"), ns::Value(3)},
            {QStringLiteral("paths"), ns::Value(ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(roots)))}};
}

QByteArray validDocument(Bytes& in) {
    Scene scene = sceneFrom(in);
    ns::Dictionary file = fileOf(in, scene);
    if (file.empty())
        return {};
    if (in.byte() < 32)
        file[QStringLiteral("documentVersion")] = ns::Value(static_cast<long long>(in.below(6)));
    if (in.byte() < 32)
        file[QStringLiteral("ZVDocumentScaleKey")] = ns::Value(in.oddNumber());
    // Damage the archives: flipped bytes, cut ends, repeated runs.
    for (const char* key : {"paths", "options", "codeOptions", "frame"}) {
        auto it = file.find(QString::fromLatin1(key));
        if (it == file.end() || in.byte() < 96)
            continue;
        QByteArray data = it->second.toData();
        fuzzbytes::damage(in, data, 7);
        it->second = ns::Value(data);
    }
    return ns::PropertyList::write(ns::Value(file));
}

// A value that is no finite number, in the form a field stores it.
ns::Value oddField(Bytes& in, const ns::Value& stored) {
    static const char* const kTexts[] = {"{nan, nan}", "{inf, -inf}", "{{nan, 0}, {10, inf}}", "{{0, 0}, {nan, nan}}",
                                         "{1e999, 2}", "{-nan, 3}"};
    if (stored.kind() == ns::ValueKind::String)
        return ns::Value(QString::fromLatin1(kTexts[in.below(std::size(kTexts))]));
    return ns::Value(in.oddNumber());
}

// The layer archive rebuilt as a hostile file would be: the references between layers
// rewired (repeated roots, shared children, cycles) and numbers made NaN or infinite.
QByteArray hostileDocument(Bytes& in) {
    Scene scene = sceneFrom(in);
    ns::Dictionary file = fileOf(in, scene);
    auto paths = file.find(QStringLiteral("paths"));
    if (paths == file.end())
        return {};
    fuzzlayers::LayerArchive archive(paths->second.toData());
    const std::uint32_t edits = archive.usable() ? 1 + in.below(12) : 0;
    for (std::uint32_t e = 0; e < edits && !in.empty(); ++e) {
        switch (in.byte() % 5) {
        case 0: archive.repeatRoots(in, 200000); break;
        case 1:
        case 2: archive.addChildren(in); break;
        default: // a number of a layer made NaN or infinite
            archive.editLayer(in, [&](ns::Dictionary& d) {
                std::vector<QString> numeric;
                for (const auto& [key, value] : d)
                    if (value.kind() == ns::ValueKind::Double || value.kind() == ns::ValueKind::Float ||
                        (value.kind() == ns::ValueKind::String && value.toString().startsWith(QLatin1Char('{'))))
                        numeric.push_back(key);
                if (!numeric.empty()) {
                    const QString& key = numeric[in.below(std::uint32_t(numeric.size()))];
                    d[key] = oddField(in, d[key]);
                }
            });
            break;
        }
    }
    if (edits > 0)
        paths->second = ns::Value(archive.bytes());
    switch (in.byte() % 6) {
    case 0: file.erase(QStringLiteral("documentVersion")); break;
    case 1: file[QStringLiteral("documentVersion")] = ns::Value(static_cast<long long>(-1 - in.below(4))); break;
    case 2: file[QStringLiteral("documentVersion")] = ns::Value(QStringLiteral("3")); break;
    case 3: file[QStringLiteral("documentVersion")] = ns::Value(in.oddNumber()); break;
    default: break;
    }
    if (in.byte() < 64)
        file[QStringLiteral("frame")] = ns::Value(ns::KeyedArchiver::archivedDataWithRootObject(
            ns::Value(cg::Rect{in.oddNumber(), 0, in.oddNumber(), 300})));
    return ns::PropertyList::write(ns::Value(file));
}

QByteArray dictionaryDocument(Bytes& in) {
    ns::Dictionary file;
    for (const char* key : kKeys)
        if (in.byte() < 160)
            file[QString::fromLatin1(key)] = entryValue(in);
    return ns::PropertyList::write(ns::Value(file), in.byte() < 64 ? ns::PropertyListFormat::Xml : ns::PropertyListFormat::Binary);
}

// The layers form a tree, and the numbers the canvas draws are finite.
void checkTree(const std::vector<std::shared_ptr<PMPathGroup>>& roots) {
    fuzzlayers::checkTree(roots, [](const PMPathGroup& layer) {
        require(cg::rectIsFinite(layer.frame()) && cg::pointIsFinite(layer.position()) && std::isfinite(layer.rotation()),
                "finite frame, position and rotation");
        for (const cg::Point& p : layer.controlPoints())
            require(cg::pointIsFinite(p), "finite points");
        if (auto scene = dynamic_cast<const ZVPathGroup*>(&layer))
            require(std::isfinite(scene->opacity()) && cg::pointIsFinite(scene->anchorPoint()), "finite opacity and anchor");
    });
}

// The names of a tree's layers in reading order, each with its depth.
std::vector<std::pair<QString, int>> outline(const std::vector<std::shared_ptr<PMPathGroup>>& roots) {
    std::vector<std::pair<QString, int>> out;
    std::vector<std::pair<const PMPathGroup*, int>> work;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        work.emplace_back(it->get(), 1);
    while (!work.empty()) {
        auto [layer, depth] = work.back();
        work.pop_back();
        out.emplace_back(layer->storedName(), depth);
        for (auto it = layer->children().rbegin(); it != layer->children().rend(); ++it)
            work.emplace_back(it->get(), depth + 1);
    }
    return out;
}

void readAndResave(const QByteArray& bytes) {
    ZVDocument document;
    auto canvas = KMPathView::make();
    document.setCanvas(canvas);
    if (!document.readFromData(bytes, ZVDocument::kNativeType))
        return;
    if (document.pathContainers())
        checkTree(*document.pathContainers());
    require(cg::rectIsFinite(document.lastFrame()) && std::isfinite(document.lastScale()));
    document.installInCanvas();
    checkTree(canvas->roots());
    require(cg::rectIsFinite(canvas->frame()) && std::isfinite(canvas->scale()));
    std::optional<QByteArray> again = document.dataOfType(ZVDocument::kNativeType);
    if (!again)
        return;
    // What this program saved reads back whole (nothing left to repair), and saves the same.
    ZVDocument reread;
    auto second = KMPathView::make();
    reread.setCanvas(second);
    require(reread.readFromData(*again, ZVDocument::kNativeType));
    require(reread.repairs().empty());
    reread.installInCanvas();
    checkTree(second->roots());
    // The same tree, layer for layer.
    require(outline(second->roots()) == outline(canvas->roots()));
    // The first save may still differ from what was opened (it carries the repairs); from the
    // second on, opening and saving changes nothing: the second and third saves are the same
    // bytes.
    const std::optional<QByteArray> secondSave = reread.dataOfType(ZVDocument::kNativeType);
    require(secondSave.has_value());
    ZVDocument third;
    auto thirdCanvas = KMPathView::make();
    third.setCanvas(thirdCanvas);
    require(third.readFromData(*secondSave, ZVDocument::kNativeType));
    require(third.repairs().empty());
    third.installInCanvas();
    const std::optional<QByteArray> thirdSave = third.dataOfType(ZVDocument::kNativeType);
    require(thirdSave.has_value());
    if (*thirdSave != *secondSave) {
        // Both saves beside the fuzzer's own files, to compare when the input is replayed.
        if (const QByteArray folder = qgetenv("KELVANE_FUZZ_DUMP"); !folder.isEmpty()) {
            for (const auto& [name, bytes] : {std::pair{"second.zv", *secondSave}, std::pair{"third.zv", *thirdSave}}) {
                QFile f(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name));
                if (f.open(QIODevice::WriteOnly))
                    f.write(bytes);
            }
        }
        require(false);
    }
}

} // namespace

FUZZAPP_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    QByteArray bytes;
    switch (in.byte() % 4) {
    case 0: // the raw input after its selector byte; an empty input has none
        if (size > 1)
            bytes = QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);
        break;
    case 1: bytes = dictionaryDocument(in); break;
    case 2: bytes = validDocument(in); break;
    default: bytes = hostileDocument(in); break;
    }
    readAndResave(bytes);
    fuzzapp::loop().advance(2.0); // what the canvases scheduled runs (or is dropped with them)
    return 0;
}
