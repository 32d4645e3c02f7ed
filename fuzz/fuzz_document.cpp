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
#include "FuzzAlerts.h"
#include "FuzzBytes.h"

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
#include "platform/ns/RunLoop.h"

#include <QFile>
#include <QGuiApplication>

#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_set>
#include <vector>

namespace {

using fuzzbytes::Bytes;

const char* const kKeys[] = {"documentVersion", "paths", "frame", "ZVDocumentScaleKey", "ZVDocumentExportNameKey",
                             "ZVDocumentExportPathKey", "options", "codeOptions"};

ns::RunLoop& loop() {
    static ns::RunLoop virtualLoop(ns::RunLoop::Clock::Virtual);
    return virtualLoop;
}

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
    ns::Dictionary top = ns::PropertyList::read(paths->second.toData()).toDictionary();
    ns::Array objects = top[QStringLiteral("$objects")].toArray();
    const QString childrenKey = QStringLiteral("PMPathChildrenKey");
    std::vector<std::uint64_t> layers;
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i].kind() == ns::ValueKind::Dictionary && objects[i].toDictionary().count(childrenKey))
            layers.push_back(i);
    const std::optional<std::uint64_t> rootList =
        ns::PropertyList::uidValue(top[QStringLiteral("$top")].toDictionary().count(QStringLiteral("root"))
                                       ? top[QStringLiteral("$top")].toDictionary().at(QStringLiteral("root"))
                                       : ns::Value());
    auto pickLayer = [&] { return ns::PropertyList::uid(layers[in.below(std::uint32_t(layers.size()))]); };
    const std::uint32_t edits = layers.empty() ? 0 : 1 + in.below(12);
    for (std::uint32_t e = 0; e < edits && !in.empty(); ++e) {
        switch (in.byte() % 5) {
        case 0: // the roots name one layer many times, or several layers in a new order
            if (rootList && *rootList < objects.size() && objects[*rootList].kind() == ns::ValueKind::Dictionary) {
                ns::Dictionary d = objects[*rootList].toDictionary();
                ns::Array list;
                const std::uint32_t count = in.byte() >= 248 ? 1 + in.below(200000) : in.below(16);
                const ns::Value one = pickLayer();
                for (std::uint32_t i = 0; i < count; ++i)
                    list.push_back(in.byte() < 128 ? one : pickLayer());
                d[QStringLiteral("NS.objects")] = ns::Value(std::move(list));
                objects[*rootList] = ns::Value(std::move(d));
            }
            break;
        case 1:
        case 2: { // a layer's children: any layers, its ancestors and itself included
            const std::uint64_t at = layers[in.below(std::uint32_t(layers.size()))];
            ns::Dictionary d = objects[at].toDictionary();
            ns::Array list = d[childrenKey].toArray();
            const std::uint32_t added = 1 + in.below(4);
            for (std::uint32_t i = 0; i < added; ++i)
                list.insert(list.begin() + std::ptrdiff_t(in.below(std::uint32_t(list.size()) + 1)), pickLayer());
            d[childrenKey] = ns::Value(std::move(list));
            objects[at] = ns::Value(std::move(d));
            break;
        }
        default: { // a number of a layer made NaN or infinite
            const std::uint64_t at = layers[in.below(std::uint32_t(layers.size()))];
            ns::Dictionary d = objects[at].toDictionary();
            std::vector<QString> numeric;
            for (const auto& [key, value] : d)
                if (value.kind() == ns::ValueKind::Double || value.kind() == ns::ValueKind::Float ||
                    (value.kind() == ns::ValueKind::String && value.toString().startsWith(QLatin1Char('{'))))
                    numeric.push_back(key);
            if (numeric.empty())
                break;
            const QString& key = numeric[in.below(std::uint32_t(numeric.size()))];
            d[key] = oddField(in, d[key]);
            objects[at] = ns::Value(std::move(d));
            break;
        }
        }
    }
    top[QStringLiteral("$objects")] = ns::Value(std::move(objects));
    paths->second = ns::Value(ns::PropertyList::write(ns::Value(top)));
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

// Crashes, so that the fuzzer reports the input, when `holds` is false; says which check.
void require(bool holds, int line = __builtin_LINE()) {
    if (holds)
        return;
    std::fprintf(stderr, "fuzz_document: the check on line %d does not hold\n", line);
    __builtin_trap();
}

// The layers form a tree: each appears once, its parent is the layer listing it, and it is no
// deeper than a document may be; the numbers the canvas draws are finite.
void checkTree(const std::vector<std::shared_ptr<PMPathGroup>>& roots) {
    std::unordered_set<const PMPathGroup*> seen;
    std::vector<std::pair<std::shared_ptr<PMPathGroup>, int>> work;
    for (const auto& root : roots) {
        require(root && !root->parent());
        work.emplace_back(root, 1);
    }
    while (!work.empty()) {
        auto [layer, depth] = work.back();
        work.pop_back();
        require(seen.insert(layer.get()).second);
        require(depth <= PMPathGroup::kMaxTreeDepth);
        require(cg::rectIsFinite(layer->frame()) && cg::pointIsFinite(layer->position()) && std::isfinite(layer->rotation()));
        for (const cg::Point& p : layer->controlPoints())
            require(cg::pointIsFinite(p));
        if (auto scene = std::dynamic_pointer_cast<ZVPathGroup>(layer))
            require(std::isfinite(scene->opacity()) && cg::pointIsFinite(scene->anchorPoint()));
        for (const auto& child : layer->children()) {
            require(child->parent() == layer);
            work.emplace_back(child, depth + 1);
        }
    }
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

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    PMGlobalHelper::sharedInstance().setRunLoop(&loop());
    fuzzalerts::silence();
    return 0;
}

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
    loop().advance(2.0); // what the canvases scheduled runs (or is dropped with them)
    return 0;
}
