// Fuzzes the canvas's paste: whatever another program puts on the clipboard. The first byte
// picks the pasteboard type the bytes go out as (the layer types, the companion program's
// layer type, a picture, several at once) and how they are made:
//  - the fuzzer's bytes as they are;
//  - a valid archive of layers built from the bytes (nested children, every kind, odd names),
//    then with bytes flipped, cut or repeated;
//  - a valid archive whose references are rewired: the list naming one layer many times, a
//    layer nested in itself or in two parents, a long chain of children.
// The canvas pastes twice (the cascade and the paste at the right click), duplicates, undoes
// everything and redoes it. Must hold: what is pasted is a tree (each layer once, parents
// matching, within the nesting limit), and undoing everything leaves the canvas empty.
#include "FuzzAlerts.h"
#include "FuzzBytes.h"

#include "canvas/KMPathView.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/Pasteboard.h"
#include "platform/ns/PropertyList.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <unordered_set>
#include <vector>

namespace {

using fuzzbytes::Bytes;

ns::RunLoop& loop() {
    static ns::RunLoop virtualLoop(ns::RunLoop::Clock::Virtual);
    return virtualLoop;
}

const QString kTypes[] = {QStringLiteral("Kelvane pasteboard type"), QStringLiteral("Tremmel pasteboard type"),
                          ns::Pasteboard::NSTIFFPboardType, QStringLiteral("Kelvane Keyframe type")};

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

QByteArray validArchive(Bytes& in) {
    std::vector<std::shared_ptr<PMPathContainer>> roots;
    std::vector<std::shared_ptr<ZVPathGroup>> all;
    const std::uint32_t n = 1 + in.below(24);
    for (std::uint32_t i = 0; i < n && !in.empty(); ++i) {
        auto layer = layerFrom(in);
        if (!all.empty() && in.byte() < 128)
            all[in.below(std::uint32_t(all.size()))]->addChild(layer);
        else
            roots.push_back(layer);
        all.push_back(layer);
    }
    QByteArray data = PMPathContainer::pasteboardDataWithPathContainers(roots);
    // Damage: flip, cut or repeat some bytes.
    const std::uint32_t edits = in.below(4);
    for (std::uint32_t e = 0; e < edits && !data.isEmpty(); ++e) {
        const qsizetype at = qsizetype(in.below(std::uint32_t(data.size())));
        switch (in.byte() % 3) {
        case 0: data[at] = char(data[at] ^ char(1 + in.byte() % 255)); break;
        case 1: data.truncate(at); break;
        default: data.insert(at, data.mid(at, qsizetype(in.below(64)))); break;
        }
    }
    return data;
}

// A valid archive of layers whose references are rewired the way a hostile program would:
// the list names one layer many times, a layer lists itself or an ancestor among its children,
// a layer is the child of several, or every layer is the only child of the one before (a
// chain, now and then past the nesting limit).
QByteArray rewiredArchive(Bytes& in) {
    std::vector<std::shared_ptr<PMPathContainer>> roots;
    const std::uint32_t n = in.byte() >= 240 ? 1 + in.below(400) : 1 + in.below(12);
    for (std::uint32_t i = 0; i < n; ++i)
        roots.push_back(i < 12 && !in.empty() ? layerFrom(in)
                                              : ZVPathGroup::pathWithBasicLayerFrame({double(i), 0, 10, 10}, {0, 0, 800, 600}));
    ns::Dictionary top = ns::PropertyList::read(PMPathContainer::pasteboardDataWithPathContainers(roots)).toDictionary();
    ns::Array objects = top[QStringLiteral("$objects")].toArray();
    const QString childrenKey = QStringLiteral("PMPathChildrenKey");
    std::vector<std::uint64_t> layers;
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i].kind() == ns::ValueKind::Dictionary && objects[i].toDictionary().count(childrenKey))
            layers.push_back(i);
    const ns::Dictionary topEntry = top[QStringLiteral("$top")].toDictionary();
    const auto root = topEntry.find(QStringLiteral("root"));
    const std::optional<std::uint64_t> rootList = root == topEntry.end() ? std::nullopt : ns::PropertyList::uidValue(root->second);
    if (layers.empty() || !rootList || *rootList >= objects.size() || objects[*rootList].kind() != ns::ValueKind::Dictionary)
        return PMPathContainer::pasteboardDataWithPathContainers(roots);
    auto pick = [&] { return ns::PropertyList::uid(layers[in.below(std::uint32_t(layers.size()))]); };
    auto setList = [&](std::uint64_t at, const QString& key, ns::Array list) {
        ns::Dictionary d = objects[at].toDictionary();
        d[key] = ns::Value(std::move(list));
        objects[at] = ns::Value(std::move(d));
    };
    const std::uint32_t edits = 1 + in.below(6);
    for (std::uint32_t e = 0; e < edits && !in.empty(); ++e) {
        switch (in.byte() % 4) {
        case 0: { // the list names one layer many times, or several in a new order
            ns::Array list;
            const std::uint32_t count = in.byte() >= 248 ? 1 + in.below(100000) : in.below(16);
            const ns::Value one = pick();
            for (std::uint32_t i = 0; i < count; ++i)
                list.push_back(in.byte() < 128 ? one : pick());
            setList(*rootList, QStringLiteral("NS.objects"), std::move(list));
            break;
        }
        case 1:
        case 2: { // a layer's children: any layers, its ancestors and itself included
            const std::uint64_t at = layers[in.below(std::uint32_t(layers.size()))];
            ns::Array list = objects[at].toDictionary().at(childrenKey).toArray();
            const std::uint32_t added = 1 + in.below(4);
            for (std::uint32_t i = 0; i < added; ++i)
                list.insert(list.begin() + std::ptrdiff_t(in.below(std::uint32_t(list.size()) + 1)), pick());
            setList(at, childrenKey, std::move(list));
            break;
        }
        default: // a chain through every layer, listed from its top
            for (std::size_t i = 0; i + 1 < layers.size(); ++i)
                setList(layers[i], childrenKey, ns::Array{ns::PropertyList::uid(layers[i + 1])});
            setList(layers.back(), childrenKey, ns::Array{});
            setList(*rootList, QStringLiteral("NS.objects"), ns::Array{ns::PropertyList::uid(layers.front())});
            break;
        }
    }
    top[QStringLiteral("$objects")] = ns::Value(std::move(objects));
    return ns::PropertyList::write(ns::Value(top));
}

void require(bool holds, const char* what) {
    if (holds)
        return;
    std::fprintf(stderr, "fuzz_paste: broken: %s\n", what);
    std::abort();
}

// The canvas's layers form a tree: each once, parents matching, within the nesting limit.
void checkTree(const PMPathView::GroupList& roots) {
    std::unordered_set<const PMPathGroup*> seen;
    std::vector<std::pair<std::shared_ptr<PMPathGroup>, int>> work;
    for (const auto& root : roots) {
        require(root && !root->parent(), "roots have no parent");
        work.emplace_back(root, 1);
    }
    while (!work.empty()) {
        auto [layer, depth] = work.back();
        work.pop_back();
        require(seen.insert(layer.get()).second, "each layer once");
        require(depth <= PMPathGroup::kMaxTreeDepth, "within the nesting limit");
        for (const auto& child : layer->children()) {
            require(child->parent() == layer, "parents match");
            work.emplace_back(child, depth + 1);
        }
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
    const std::uint8_t mode = in.byte();
    const QString type = kTypes[mode % 4];
    QByteArray payload;
    switch ((mode >> 2) % 3) {
    case 0: payload = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)); break;
    case 1: payload = validArchive(in); break;
    default: payload = rewiredArchive(in); break;
    }
    auto board = std::make_shared<ns::Pasteboard>();
    board->declareTypes(mode & 0x80 ? QStringList{kTypes[0], kTypes[1], kTypes[2]} : QStringList{type});
    board->setDataForType(payload, type);

    auto canvas = KMPathView::make({0, 0, 400, 300});
    canvas->setPasteboard(board);
    canvas->setPasteErrorHandler([](const QString&) {});
    canvas->paste();
    loop().endOfEvent();
    canvas->rightMouseDown(ui::Event::mouse(ui::EventType::RightMouseDown, {120, 80}, 0, 1));
    canvas->pasteAtMouseLocation();
    loop().endOfEvent();
    checkTree(canvas->roots());
    canvas->selectAll();
    canvas->duplicate();
    loop().endOfEvent();
    checkTree(canvas->roots());
    const std::size_t pasted = canvas->roots().size();
    std::shared_ptr<ns::UndoManager> undo = canvas->undoManager();
    while (undo->canUndo())
        undo->undo();
    require(canvas->roots().empty(), "undo takes every paste away");
    while (undo->canRedo())
        undo->redo();
    checkTree(canvas->roots());
    require(canvas->roots().size() == pasted, "redo puts every paste back");
    undo->removeAllActions();
    canvas->removeAllPathContainers();
    return 0;
}
