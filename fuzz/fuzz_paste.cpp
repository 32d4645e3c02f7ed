// Fuzzes the canvas's paste: whatever another program puts on the clipboard. The first byte
// picks the pasteboard type the bytes go out as (the layer types, the companion program's
// layer type, a picture, several at once) and how they are made:
//  - the fuzzer's bytes as they are;
//  - a valid archive of layers built from the bytes (nested children, every kind, odd names),
//    then with bytes flipped, cut or repeated;
//  - a hand-made archive whose list names one layer many times, or a layer nested in itself,
//    or a long chain of children.
// The canvas pastes twice (the cascade and the paste at the right click), duplicates, undoes
// everything and redoes it.
#include "FuzzBytes.h"
#include "support/HandMadeArchive.h"

#include "canvas/KMPathView.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/Pasteboard.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <QGuiApplication>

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

// A list naming one layer many times, a layer among its own children, or a long chain.
QByteArray handMadeArchive(Bytes& in) {
    handmade::Archive a;
    const QString children = QStringLiteral("PMPathChildrenKey");
    const std::uint64_t layer =
        a.object(QStringLiteral("ZVPathGroup"), {{QStringLiteral("PMPathNameKey"), a.text(QStringLiteral("x"))}});
    std::vector<std::uint64_t> roots;
    switch (in.byte() % 3) {
    case 0: roots.assign(1 + in.below(2000), layer); break;
    case 1: {
        // The object's children list (the next entry) holds the object itself.
        const std::uint64_t selfish = a.object(QStringLiteral("ZVPathGroup"), {{children, a.uid(a.size() + 1)}});
        a.collection(QStringLiteral("NSArray"), {selfish});
        roots.push_back(selfish);
        break;
    }
    default: {
        std::uint64_t below = layer;
        const std::uint32_t depth = 1 + in.below(4000);
        for (std::uint32_t i = 0; i < depth; ++i) {
            const std::uint64_t list = a.collection(QStringLiteral("NSArray"), {below});
            below = a.object(QStringLiteral("ZVPathGroup"), {{children, a.uid(list)}});
        }
        roots.push_back(below);
        break;
    }
    }
    return a.bytes(a.collection(QStringLiteral("NSArray"), roots));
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
    const std::uint8_t mode = in.byte();
    const QString type = kTypes[mode % 4];
    QByteArray payload;
    switch ((mode >> 2) % 3) {
    case 0: payload = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)); break;
    case 1: payload = validArchive(in); break;
    default: payload = handMadeArchive(in); break;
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
    canvas->selectAll();
    canvas->duplicate();
    loop().endOfEvent();
    std::shared_ptr<ns::UndoManager> undo = canvas->undoManager();
    while (undo->canUndo())
        undo->undo();
    while (undo->canRedo())
        undo->redo();
    undo->removeAllActions();
    canvas->removeAllPathContainers();
    return 0;
}
