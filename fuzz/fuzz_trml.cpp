// Fuzzes the opening of the sibling product's "trml" files. The first byte picks the input:
//  - the file's bytes themselves;
//  - a property list whose "paths" archive holds plain path groups built from the bytes:
//    nested to any depth, children shared by several parents, a group inside itself,
//    non-finite and huge numbers, odd names; its "frame" and scale entries of any type;
//  - such a file with its archive's bytes flipped or cut.
// What opens is converted, installed in a scene canvas, saved in the native format and read
// back. Must hold: the layers form a tree of finite bounds, and the saved file reads back
// without repairs.
#include "FuzzLayers.h"

#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentOptions.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/PropertyList.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdio>

#include <unistd.h>

namespace {

using fuzzapp::require;
using fuzzbytes::Bytes;

double oddNumber(Bytes& in) {
    switch (in.below(8)) {
    case 0: return std::nan("");
    case 1: return INFINITY;
    case 2: return 1e300;
    default: return double(int(in.below(2000)) - 500) / 3.0;
    }
}

ns::Array groupsFrom(Bytes& in) {
    std::vector<std::shared_ptr<PMPathGroup>> made;
    ns::Array roots;
    const int n = int(in.below(in.byte() < 8 ? 3000 : 40));
    for (int i = 0; i < n && !in.empty(); ++i) {
        const cg::Rect r{oddNumber(in), oddNumber(in), std::fabs(oddNumber(in)), std::fabs(oddNumber(in))};
        std::shared_ptr<PMPathGroup> g = in.below(3) == 0 ? PMPathGroup::pathRectWithFrame(r, {0, 0, 400, 300})
                                                          : PMPathGroup::pathCircleWithFrame(r, {0, 0, 400, 300});
        g->setNameWithoutNotification(in.text(12));
        if (!made.empty() && in.below(3) != 0) {
            // Under an earlier group (a chain when it is the last one made), or also under a
            // second parent.
            const std::size_t parent = in.below(3) == 0 ? made.size() - 1 : in.below(std::uint32_t(made.size()));
            made[parent]->addChild(g);
            if (in.below(8) == 0)
                made[in.below(std::uint32_t(made.size()))]->addChild(g);
        } else {
            roots.push_back(ns::Value(std::static_pointer_cast<ns::Object>(g)));
        }
        if (in.below(64) == 0)
            g->addChild(g);  // inside itself
        made.push_back(g);
    }
    return roots;
}

QByteArray generated(Bytes& in, bool damage) {
    ns::Dictionary d;
    QByteArray paths = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(groupsFrom(in)));
    if (damage)
        fuzzbytes::damage(in, paths, 8);
    if (in.below(8) != 0)
        d[QStringLiteral("paths")] = ns::Value(paths);
    switch (in.below(3)) {
    case 0:
        d[QStringLiteral("frame")] = ns::Value(ns::KeyedArchiver::archivedDataWithRootObject(
            ns::Value(cg::Rect{oddNumber(in), oddNumber(in), oddNumber(in), oddNumber(in)})));
        break;
    case 1: d[QStringLiteral("frame")] = ns::Value(QStringLiteral("{{0, 0}, {10, 10}}")); break;
    default: break;
    }
    if (in.below(2))
        d[QStringLiteral("ZVDocumentScaleKey")] = ns::Value(oddNumber(in));
    return ns::PropertyList::write(ns::Value(std::move(d)));
}

const QString& filePath() {
    static const QString path = QDir::temp().filePath(QStringLiteral("kelvane-fuzz-%1.trml").arg(getpid()));
    return path;
}

void checkTree(const std::vector<std::shared_ptr<PMPathGroup>>& roots) {
    fuzzlayers::checkTree(roots, [](const PMPathGroup& layer) {
        const cg::Rect b = layer.bezierPathBounds();
        require(cg::rectIsNull(b) || cg::rectIsFinite(b), "finite bounds");
    });
}

} // namespace

FUZZAPP_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    QByteArray bytes;
    switch (in.byte() % 3) {
    case 0:
        if (size > 1)
            bytes = QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);
        break;
    case 1: bytes = generated(in, false); break;
    default: bytes = generated(in, true); break;
    }
    {
        QFile f(filePath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }
    ZVDocument document;
    auto canvas = KMPathView::make();
    document.setCanvas(canvas);
    require(document.readFromURL(filePath(), ZVDocument::kSiblingType), "a trml file always opens");
    require(document.fileURL().isEmpty(), "untitled");
    document.installInCanvas();
    checkTree(canvas->roots());
    if (std::optional<QByteArray> saved = document.dataOfType(ZVDocument::kNativeType)) {
        ZVDocument reread;
        auto second = KMPathView::make();
        reread.setCanvas(second);
        require(reread.readFromData(*saved, ZVDocument::kNativeType), "the saved file reads back");
        for (const auto& repair : reread.repairs())
            std::fprintf(stderr, "repaired: %s\n", qPrintable(repair.what));
        require(reread.repairs().empty(), "nothing to repair in what was saved");
    }
    fuzzapp::loop().advance(2.0);
    return 0;
}
