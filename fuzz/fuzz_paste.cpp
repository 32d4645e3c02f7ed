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
#include "FuzzLayers.h"

#include "canvas/KMPathView.h"
#include "platform/ns/Pasteboard.h"
#include "platform/ns/UndoManager.h"

namespace {

using fuzzbytes::Bytes;
using fuzzlayers::checkTree;

const QString kTypes[] = {QStringLiteral("Kelvane pasteboard type"), QStringLiteral("Tremmel pasteboard type"),
                          ns::Pasteboard::NSTIFFPboardType, QStringLiteral("Kelvane Keyframe type")};

QByteArray validArchive(Bytes& in) {
    std::vector<std::shared_ptr<PMPathContainer>> roots;
    std::vector<std::shared_ptr<ZVPathGroup>> all;
    const std::uint32_t n = 1 + in.below(24);
    for (std::uint32_t i = 0; i < n && !in.empty(); ++i) {
        auto layer = fuzzlayers::layerFrom(in);
        if (!all.empty() && in.byte() < 128)
            all[in.below(std::uint32_t(all.size()))]->addChild(layer);
        else
            roots.push_back(layer);
        all.push_back(layer);
    }
    QByteArray data = PMPathContainer::pasteboardDataWithPathContainers(roots);
    fuzzbytes::damage(in, data, 3);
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
        roots.push_back(i < 12 && !in.empty() ? fuzzlayers::layerFrom(in)
                                              : ZVPathGroup::pathWithBasicLayerFrame({double(i), 0, 10, 10}, {0, 0, 800, 600}));
    const QByteArray plain = PMPathContainer::pasteboardDataWithPathContainers(roots);
    fuzzlayers::LayerArchive archive(plain);
    if (!archive.usable())
        return plain;
    const std::uint32_t edits = 1 + in.below(6);
    for (std::uint32_t e = 0; e < edits && !in.empty(); ++e) {
        switch (in.byte() % 4) {
        case 0: archive.repeatRoots(in, 100000); break;
        case 1:
        case 2: archive.addChildren(in); break;
        default: archive.chain(); break;
        }
    }
    return archive.bytes();
}

} // namespace

FUZZAPP_INITIALIZE()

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
    // A picture on the clipboard is read off the thread: each paste is in once its event ends.
    canvas->paste();
    canvas->waitForPictures();
    fuzzapp::loop().endOfEvent();
    canvas->rightMouseDown(ui::Event::mouse(ui::EventType::RightMouseDown, {120, 80}, 0, 1));
    canvas->pasteAtMouseLocation();
    canvas->waitForPictures();
    fuzzapp::loop().endOfEvent();
    checkTree(canvas->roots());
    canvas->selectAll();
    canvas->duplicate();
    fuzzapp::loop().endOfEvent();
    checkTree(canvas->roots());
    const std::size_t pasted = canvas->roots().size();
    std::shared_ptr<ns::UndoManager> undo = canvas->undoManager();
    while (undo->canUndo())
        undo->undo();
    fuzzapp::require(canvas->roots().empty(), "undo takes every paste away");
    while (undo->canRedo())
        undo->redo();
    checkTree(canvas->roots());
    fuzzapp::require(canvas->roots().size() == pasted, "redo puts every paste back");
    undo->removeAllActions();
    canvas->removeAllPathContainers();
    return 0;
}
