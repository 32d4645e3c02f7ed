// Damaged and hostile native documents: files made by changing the structure of a document
// this program saved (a layer in two places, cycles, numbers that are not finite, lying or
// missing versions, trees at and past the nesting limit). Each opens as a tree with its
// repairs listed, or is refused with the document error; what opens saves and reopens alike.
#include "support/EditableArchive.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "bindings/ZVBindContainer.h"
#include "bindings/ZVBindProperty.h"
#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentOptions.h"
#include "foundation/WarningAlert.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/Layer.h"
#include "platform/ns/DecodeBudget.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/PropertyList.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <unordered_set>

namespace {

std::shared_ptr<ZVPathGroup> box(const QString& name, double x) {
    auto layer = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({x, 10, 30, 20}), {0, 0, 400, 300});
    layer->setNameWithoutNotification(name);
    return layer;
}

// Every layer of the trees, depth first; fails the test when one appears twice.
std::vector<QString> layerOutline(const PMPathGroup::GroupList& roots) {
    std::vector<QString> out;
    std::unordered_set<const PMPathGroup*> seen;
    std::vector<std::pair<const PMPathGroup*, int>> work;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        work.emplace_back(it->get(), 0);
    while (!work.empty()) {
        auto [g, depth] = work.back();
        work.pop_back();
        EXPECT_TRUE(seen.insert(g).second) << g->storedName().toStdString() << " appears twice";
        EXPECT_TRUE(depth == 0 ? !g->parent() : g->parent() != nullptr) << g->storedName().toStdString();
        out.push_back(QString(depth, QLatin1Char('.')) + g->storedName());
        for (auto it = g->children().rbegin(); it != g->children().rend(); ++it)
            work.emplace_back(it->get(), depth + 1);
    }
    return out;
}

bool mentions(const ZVDocument& document, const QString& what) {
    for (const auto& r : document.repairs())
        if (r.what == what)
            return true;
    return false;
}

// Records the warnings the editor shows.
class RecordingAlerts : public AlertPresenter {
public:
    void showWarning(const QString&, const QString& informativeText) override { texts.push_back(informativeText); }
    std::vector<QString> texts;
};

} // namespace

class ZVDocumentRepairsTest : public ::testing::Test {
protected:
    ZVDocumentRepairsTest() {
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
        canvas = KMPathView::make({0, 0, 400, 300});
        document.setCanvas(canvas);
    }
    ~ZVDocumentRepairsTest() override {
        canvas.reset();
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }
    // Roots a and b; b holds c, c holds d.
    QByteArray savedScene() {
        auto a = box(QStringLiteral("a"), 10);
        auto b = box(QStringLiteral("b"), 60);
        auto c = box(QStringLiteral("c"), 70);
        c->addChild(box(QStringLiteral("d"), 80));
        b->addChild(c);
        canvas->_setPathContainers({a, b});
        return *document.dataOfType(ZVDocument::kNativeType);
    }
    static ns::Dictionary fileOf(const QByteArray& bytes) { return ns::PropertyList::read(bytes).toDictionary(); }
    static QByteArray withEntry(ns::Dictionary file, const char* key, ns::Value value) {
        file[QString::fromLatin1(key)] = std::move(value);
        return ns::PropertyList::write(ns::Value(std::move(file)));
    }
    static QByteArray withPaths(const QByteArray& saved, EditableArchive& paths) {
        return withEntry(fileOf(saved), "paths", ns::Value(paths.bytes()));
    }

    // Gives the document one animation, "fade", of these timelines.
    void animateWithFade(const std::vector<std::shared_ptr<ZVKeyPathTimeline>>& timelines) {
        auto animation = ZVAnimation::animationTitled(QStringLiteral("fade"));
        for (const auto& t : timelines)
            animation->addTimeline(t);
        document.documentOptions()->setAnimations({ns::Value(animation)});
    }
    // Puts a document about to be read on a canvas of its own, as a window opens it.
    static std::shared_ptr<KMPathView> onCanvas(ZVDocument& opened) {
        auto view = KMPathView::make({0, 0, 400, 300});
        opened.setCanvas(view);
        return view;
    }

    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<KMPathView> canvas;
    ZVDocument document;
};

// A layer in two places or inside itself opens once, in its first place, with nothing lost;
// the repaired document saves, and what it saves opens again without repairs and saves the
// same bytes. Undo and redo of a deletion keep the tree as opened.
TEST_F(ZVDocumentRepairsTest, ALayerInTwoPlacesOrInsideItselfOpensOnceAndSaysSo) {
    const QByteArray saved = savedScene();
    struct Case {
        const char* fault;
        std::function<void(EditableArchive&)> edit;
        std::vector<QString> outline;
        QString repair;
    };
    const QString repeated = PMPathGroup::repeatedLayerRepair(), cycle = PMPathGroup::layerCycleRepair();
    const std::vector<Case> cases{
        {"a root listed twice", [](EditableArchive& e) { e.setRoots({"a", "b", "a"}); }, {"a", "b", ".c", "..d"}, repeated},
        {"a root that is also a child", [](EditableArchive& e) { e.setChildren("d", {"a"}); }, {"a", "b", ".c", "..d"}, repeated},
        {"a child of two parents", [](EditableArchive& e) { e.setChildren("a", {"c"}); }, {"a", ".c", "..d", "b"}, repeated},
        {"a child listed twice", [](EditableArchive& e) { e.setChildren("b", {"c", "c"}); }, {"a", "b", ".c", "..d"}, repeated},
        {"its own child", [](EditableArchive& e) { e.setChildren("c", {"d", "c"}); }, {"a", "b", ".c", "..d"}, cycle},
        {"its own grandchild (through another)", [](EditableArchive& e) { e.setChildren("d", {"b"}); }, {"a", "b", ".c", "..d"}, cycle},
        {"a cycle entered from below", [](EditableArchive& e) {
             e.setChildren("d", {"c"});
             e.setRoots({"a", "d", "b"});
         }, {"a", "d", ".c", "b"}, repeated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        EditableArchive paths(fileOf(saved).at(QStringLiteral("paths")).toData());
        c.edit(paths);
        const QByteArray damaged = withPaths(saved, paths);

        ZVDocument opened;
        auto view = KMPathView::make();
        opened.setCanvas(view);
        ns::Error error;
        ASSERT_TRUE(opened.readFromData(damaged, ZVDocument::kNativeType, &error)) << error.failureReason.toStdString();
        EXPECT_TRUE(mentions(opened, c.repair));
        EXPECT_FALSE(opened.repairDescriptions().isEmpty());
        opened.installInCanvas();
        EXPECT_EQ(layerOutline(view->roots()), c.outline);

        view->removeItemAtIndexPaths({ns::IndexPath{0}});
        loop.endOfEvent();
        view->undoManager()->undo();
        view->undoManager()->redo();
        view->undoManager()->undo();
        EXPECT_EQ(layerOutline(view->roots()), c.outline) << "after delete, undo, redo, undo";

        const QByteArray resaved = *opened.dataOfType(ZVDocument::kNativeType);
        ZVDocument again;
        auto view2 = KMPathView::make();
        again.setCanvas(view2);
        ASSERT_TRUE(again.readFromData(resaved, ZVDocument::kNativeType));
        EXPECT_TRUE(again.repairs().empty()) << "the repaired document is whole";
        again.installInCanvas();
        EXPECT_EQ(layerOutline(view2->roots()), c.outline);
        EXPECT_EQ(*again.dataOfType(ZVDocument::kNativeType), resaved);
    }
}

// One layer named a great many times in the root list costs the size of the list, once.
TEST_F(ZVDocumentRepairsTest, OneLayerListedManyTimesIsOneLayer) {
    const QByteArray saved = savedScene();
    EditableArchive paths(fileOf(saved).at(QStringLiteral("paths")).toData());
    const std::uint64_t a = paths.layer(QStringLiteral("a"));
    constexpr std::uint64_t kTimes = 100000;
    paths.setRootUids(std::vector<std::uint64_t>(kTimes, a));
    ZVDocument opened;
    ASSERT_TRUE(opened.readFromData(withPaths(saved, paths), ZVDocument::kNativeType));
    ASSERT_TRUE(opened.pathContainers());
    EXPECT_EQ(opened.pathContainers()->size(), 1u);
    ASSERT_EQ(opened.repairs().size(), 1u);
    EXPECT_EQ(opened.repairs()[0].count, kTimes - 1);
}

// Layers shared level after level (each of two layers listing both layers of the next level)
// name 2^40 paths but are 81 layers: opening costs the layers, not the paths, and the tree
// keeps each once. Groups too, whose outline joins their children's.
TEST_F(ZVDocumentRepairsTest, LayersSharedLevelAfterLevelOpenAtTheCostOfTheLayers) {
    constexpr int kLevels = 40;
    // Letters only: the canvas keeps a name that ends in a number for its numbering.
    auto name = [](char side, int level) {
        return QString(QLatin1Char(side)) + QChar(u'a' + level / 26) + QChar(u'a' + level % 26);
    };
    std::vector<std::shared_ptr<PMPathGroup>> all{box(name('x', 0), 0)};
    for (int i = 1; i <= kLevels; ++i) {
        all.push_back(box(name('x', i), i));
        all.push_back(box(name('y', i), i));
    }
    canvas->_setPathContainers(all);
    const QByteArray saved = *document.dataOfType(ZVDocument::kNativeType);
    for (const std::int32_t shape : {std::int32_t(PMShapeTypePath), std::int32_t(PMShapeTypeGroup)}) {
        SCOPED_TRACE(shape);
        EditableArchive paths(fileOf(saved).at(QStringLiteral("paths")).toData());
        paths.setRoots({name('x', 0)});
        paths.setChildren(name('x', 0), {name('x', 1), name('y', 1)});
        paths.set(paths.layer(name('x', 0)), QStringLiteral("PMPathShapeTypeKey"), ns::Value(shape));
        for (int i = 1; i < kLevels; ++i) {
            const std::vector<QString> next{name('x', i + 1), name('y', i + 1)};
            for (const char side : {'x', 'y'}) {
                paths.setChildren(name(side, i), next);
                paths.set(paths.layer(name(side, i)), QStringLiteral("PMPathShapeTypeKey"), ns::Value(shape));
            }
        }
        ZVDocument opened;
        auto view = KMPathView::make();
        opened.setCanvas(view);
        ns::Error error;
        ASSERT_TRUE(opened.readFromData(withPaths(saved, paths), ZVDocument::kNativeType, &error))
            << error.failureReason.toStdString();
        EXPECT_TRUE(mentions(opened, PMPathGroup::repeatedLayerRepair()));
        opened.installInCanvas();
        EXPECT_EQ(layerOutline(view->roots()).size(), std::size_t(2 * kLevels + 1));
        ASSERT_EQ(view->roots().size(), 1u);
        EXPECT_EQ(view->roots().front()->shapeType(), shape);
    }
}

// An emitter layer with children: its live layer holds each child's live layer once however
// often the document is saved and opened again, and from the second save on the bytes stay the
// same.
TEST_F(ZVDocumentRepairsTest, AnEmitterLayersChildrenAreNotCopiedWithEverySave) {
    auto emitter = ZVPathGroup::pathWithEmitterLayerFrame({20, 20, 120, 40}, {0, 0, 400, 300});
    emitter->setNameWithoutNotification(QStringLiteral("sparks"));
    emitter->addChild(box(QStringLiteral("a"), 30));
    emitter->addChild(box(QStringLiteral("b"), 80));
    canvas->_setPathContainers({emitter});
    const std::size_t sublayers = emitter->layer()->sublayers().size();
    QByteArray saved = *document.dataOfType(ZVDocument::kNativeType);
    std::vector<QByteArray> saves;
    for (int round = 0; round < 3; ++round) {
        ZVDocument opened;
        auto view = onCanvas(opened);
        ASSERT_TRUE(opened.readFromData(saved, ZVDocument::kNativeType));
        opened.installInCanvas();
        ASSERT_EQ(view->roots().size(), 1u);
        auto live = std::dynamic_pointer_cast<ZVPathGroup>(view->roots().front())->existingLayer();
        ASSERT_TRUE(live);
        EXPECT_EQ(live->sublayers().size(), sublayers) << "round " << round;
        saved = *opened.dataOfType(ZVDocument::kNativeType);
        saves.push_back(saved);
    }
    EXPECT_EQ(saves[1], saves[0]);
    EXPECT_EQ(saves[2], saves[1]);
}

// The nesting limit is one for the editor, the writer and the reader: a tree at the limit
// saves and opens; one level more is refused by each of them.
TEST_F(ZVDocumentRepairsTest, TheNestingLimitHoldsForEditingSavingAndOpening) {
    auto root = box(QStringLiteral("level"), 0);
    std::shared_ptr<ZVPathGroup> deepest = root;
    for (int i = 1; i < PMPathGroup::kMaxTreeDepth; ++i) {
        auto child = box(QStringLiteral("level"), i);
        deepest->addChild(child);
        deepest = child;
    }
    canvas->_setPathContainers({root});
    ns::Error error;
    std::optional<QByteArray> atLimit = document.dataOfType(ZVDocument::kNativeType, &error);
    ASSERT_TRUE(atLimit) << error.failureReason.toStdString();
    {
        ZVDocument opened;
        ASSERT_TRUE(opened.readFromData(*atLimit, ZVDocument::kNativeType, &error)) << error.failureReason.toStdString();
        EXPECT_EQ(PMPathGroup::treeDepth(*opened.pathContainers()), PMPathGroup::kMaxTreeDepth);
    }

    // The editor refuses to nest one level more, with a message, and changes nothing.
    auto alerts = std::make_shared<RecordingAlerts>();
    auto previous = setAlertPresenter(alerts);
    std::optional<ns::IndexPath> deepestPath = deepest->indexPath();
    ASSERT_TRUE(deepestPath);
    canvas->insertItemAtIndexPath(box(QStringLiteral("tooDeep"), 0), deepestPath->indexPathByAddingIndex(0));
    EXPECT_TRUE(deepest->children().empty());
    auto second = box(QStringLiteral("other"), 0);
    second->addChild(box(QStringLiteral("otherChild"), 0));
    canvas->addPathContainerss({second});
    canvas->moveItemToIndexPath(second, deepestPath->indexPathByAddingIndex(0));
    EXPECT_TRUE(deepest->children().empty()) << "a move that would nest too deep is refused";
    // Grouping the deepest layer with a sibling would put both one level deeper.
    const ns::IndexPath siblingPath = deepestPath->indexPathByRemovingLastIndex().indexPathByAddingIndex(
        deepestPath->indexAtPosition(deepestPath->length() - 1) + 1);
    auto sibling = box(QStringLiteral("sibling"), 0);
    canvas->insertItemAtIndexPath(sibling, siblingPath);
    ASSERT_EQ(sibling->indexPath(), std::optional<ns::IndexPath>(siblingPath)) << "a sibling stays at the limit";
    canvas->groupPathGroupFromIndexPaths({*deepestPath, siblingPath}, std::nullopt);
    EXPECT_EQ(deepest->indexPath(), deepestPath) << "a group that would nest too deep is refused";
    EXPECT_EQ(sibling->indexPath(), std::optional<ns::IndexPath>(siblingPath));
    canvas->removeItemAtIndexPaths({siblingPath});
    setAlertPresenter(previous);
    ASSERT_EQ(alerts->texts.size(), 3u);
    EXPECT_EQ(alerts->texts[0], PMPathView::nestingTooDeepMessage());

    // A tree one level deeper (made past the editor) is not saved, and a file holding one is
    // refused when opened.
    deepest->addChild(box(QStringLiteral("tooDeep"), 0));
    EXPECT_FALSE(document.dataOfType(ZVDocument::kNativeType, &error));
    EXPECT_EQ(error.code, ZVDocument::kErrorCannotSave);
    const QByteArray deeper = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(ns::Array{ns::Value(root)}));
    ASSERT_FALSE(deeper.isEmpty());
    ZVDocument refused;
    EXPECT_FALSE(refused.readFromData(withEntry(fileOf(*atLimit), "paths", ns::Value(deeper)), ZVDocument::kNativeType, &error));
    EXPECT_EQ(error.code, ZVDocument::kErrorUnreadable);
    EXPECT_TRUE(error.failureReason.contains(QString::number(PMPathGroup::kMaxTreeDepth))) << error.failureReason.toStdString();
    EXPECT_FALSE(refused.pathContainers());
}

// Numbers that are not finite take their field's default and are listed; nothing that is
// not finite is taken, drawn or written back.
TEST_F(ZVDocumentRepairsTest, NumbersThatAreNotFiniteAreRepairedAndListed) {
    const QByteArray saved = savedScene();
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* fault;
        std::function<QByteArray(EditableArchive&, const ns::Dictionary&)> damage;
    };
    const std::vector<Case> cases{
        {"a frame of NaN", [&](EditableArchive& e, const ns::Dictionary& file) {
             e.set(e.layer(QStringLiteral("a")), QStringLiteral("frame"), ns::PropertyList::uid(e.addString(QStringLiteral("{{nan, nan}, {inf, 20}}"))));
             return withEntry(file, "paths", ns::Value(e.bytes()));
         }},
        {"NaN opacity and rotation", [&](EditableArchive& e, const ns::Dictionary& file) {
             e.set(e.layer(QStringLiteral("c")), QStringLiteral("ZVPathOpacityKey"), ns::Value(nan));
             e.set(e.layer(QStringLiteral("c")), QStringLiteral("PMPathRotationKey"), ns::Value(-inf));
             e.set(e.layer(QStringLiteral("c")), QStringLiteral("ZVPathAnchorPointKey"), ns::PropertyList::uid(e.addString(QStringLiteral("{nan, 1}"))));
             return withEntry(file, "paths", ns::Value(e.bytes()));
         }},
        {"a stroke start that is not finite, and a stroke end beyond single precision",
         [&](EditableArchive& e, const ns::Dictionary& file) {
             e.set(e.layer(QStringLiteral("c")), QStringLiteral("ZVPathStrokeStartKey"), ns::Value(nan));
             e.set(e.layer(QStringLiteral("c")), QStringLiteral("ZVPathStrokeEndKey"), ns::Value(-1e300));
             return withEntry(file, "paths", ns::Value(e.bytes()));
         }},
        {"a canvas frame and scale that are not finite", [&](EditableArchive& e, const ns::Dictionary& file) {
             ns::Dictionary damaged = file;
             damaged[QStringLiteral("ZVDocumentScaleKey")] = ns::Value(inf);
             return withEntry(damaged, "frame",
                              ns::Value(ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(cg::Rect{0, 0, nan, 300}))));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        EditableArchive paths(fileOf(saved).at(QStringLiteral("paths")).toData());
        const QByteArray damaged = c.damage(paths, fileOf(saved));
        ZVDocument opened;
        auto view = KMPathView::make();
        opened.setCanvas(view);
        ns::Error error;
        ASSERT_TRUE(opened.readFromData(damaged, ZVDocument::kNativeType, &error)) << error.failureReason.toStdString();
        EXPECT_TRUE(mentions(opened, ns::DecodeRepairs::nonFiniteNumber()));
        EXPECT_TRUE(cg::rectIsFinite(opened.lastFrame()));
        EXPECT_TRUE(std::isfinite(opened.lastScale()));
        opened.installInCanvas();
        EXPECT_TRUE(cg::rectIsFinite(view->frame()));
        for (const auto& layer : view->roots()[1]->descendants()) {
            auto scene = std::dynamic_pointer_cast<ZVPathGroup>(layer);
            EXPECT_TRUE(std::isfinite(scene->opacity()));
            EXPECT_TRUE(std::isfinite(scene->rotation()));
            EXPECT_TRUE(cg::pointIsFinite(scene->anchorPoint()));
            EXPECT_TRUE(std::isfinite(scene->strokeStart()));
            EXPECT_TRUE(std::isfinite(scene->strokeEnd()));
        }
        EXPECT_EQ(std::dynamic_pointer_cast<ZVPathGroup>(view->roots()[1]->children()[0])->opacity(),
                  std::make_shared<ZVPathGroup>()->opacity())
            << "a new layer's opacity";
        EXPECT_TRUE(cg::rectIsFinite(view->roots()[0]->frame()));

        ZVDocument again;
        ASSERT_TRUE(again.readFromData(*opened.dataOfType(ZVDocument::kNativeType), ZVDocument::kNativeType));
        EXPECT_TRUE(again.repairs().empty()) << "nothing that is not finite was written";
    }
}

// A layer's picture that is no PNG or TIFF, or that cannot be decoded, is left out of its
// layer and listed; nothing else is lost, and no page of a document is drawn by a reader.
TEST_F(ZVDocumentRepairsTest, APictureThatCannotBeReadIsLeftOutOfItsLayerAndListed) {
    auto pictured = box(QStringLiteral("a"), 10);
    QImage pixels(8, 4, QImage::Format_ARGB32);
    pixels.fill(Qt::green);
    pictured->setContentsImage(std::make_shared<cg::Image>(pixels));
    canvas->_setPathContainers({pictured, box(QStringLiteral("b"), 60)});
    const QByteArray saved = *document.dataOfType(ZVDocument::kNativeType);
    const QByteArray tiff = pictured->contentsImage()->TIFFRepresentation();
    const QString repair = QStringLiteral("Pictures that could not be read were left out of their layers.");
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"bytes of no picture", QByteArray("no picture at all")},
        {"a PDF page", QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n")},
        {"a TIFF cut short", tiff.left(tiff.size() / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditableArchive paths(fileOf(saved).at(QStringLiteral("paths")).toData());
        paths.set(paths.layer(QStringLiteral("a")), QStringLiteral("PMContentsImageKey"),
                  ns::PropertyList::uid(paths.addData(c.data)));
        ZVDocument opened;
        auto view = onCanvas(opened);
        ns::Error error;
        ASSERT_TRUE(opened.readFromData(withPaths(saved, paths), ZVDocument::kNativeType, &error))
            << error.failureReason.toStdString();
        EXPECT_TRUE(mentions(opened, repair));
        opened.installInCanvas();
        ASSERT_EQ(view->roots().size(), 2u);
        EXPECT_FALSE(view->roots()[0]->contentsImage());
        EXPECT_EQ(view->roots()[1]->storedName(), QStringLiteral("b"));
    }
    // The picture as saved opens whole, without repairs.
    ZVDocument whole;
    auto view = onCanvas(whole);
    ASSERT_TRUE(whole.readFromData(saved, ZVDocument::kNativeType));
    EXPECT_TRUE(whole.repairs().empty());
    whole.installInCanvas();
    ASSERT_TRUE(view->roots()[0]->contentsImage());
    EXPECT_EQ(view->roots()[0]->contentsImage()->pixelsWide(), 8);
}

// Only a stored whole number chooses the migration; a missing or malformed version reads as
// the version the rest of the file shows, and says so.
TEST_F(ZVDocumentRepairsTest, AVersionThatIsNoVersionReadsAsTheFileShows) {
    const QByteArray saved = savedScene();
    const QString id = std::dynamic_pointer_cast<ZVPathGroup>(canvas->roots()[0])->uniqueIdentifier();
    struct Case {
        const char* what;
        std::optional<ns::Value> version;
    };
    const std::vector<Case> cases{
        {"missing", std::nullopt},
        {"negative", ns::Value(static_cast<long long>(-1))},
        {"text", ns::Value(QStringLiteral("3"))},
        {"a real", ns::Value(2.5)},
        {"a flag", ns::Value(true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ns::Dictionary file = fileOf(saved);
        if (c.version)
            file[QStringLiteral("documentVersion")] = *c.version;
        else
            file.erase(QStringLiteral("documentVersion"));
        ZVDocument opened;
        ASSERT_TRUE(opened.readFromData(ns::PropertyList::write(ns::Value(file)), ZVDocument::kNativeType));
        EXPECT_EQ(opened.documentVersion(), ZVDocument::kDocumentVersion);
        EXPECT_EQ(std::dynamic_pointer_cast<ZVPathGroup>(opened.pathContainers()->front())->uniqueIdentifier(), id)
            << "identifiers are kept";
        EXPECT_EQ(opened.repairs().size(), 1u);
    }
}

// The texts of the document error: the description the strings table gives for the code, in
// the application's name, and beside it why the file could not be read; the error domain is
// the document's, and a code the table does not list has the general text.
// A property list that cannot be read says why after the application's sentence, in each of
// its forms; bytes that are no property list at all (plain text, a picture) and a property
// list that is not a document's dictionary keep the sentence alone.
TEST_F(ZVDocumentRepairsTest, AnUnreadablePropertyListSaysWhyAfterTheSentence) {
    const QString sentence = QStringLiteral("The file is not a Kelvane document.");
    const struct Case {
        const char* what;
        QByteArray bytes;
        QString reason;
    } cases[] = {
        {"a text array left open", "(\n a,\n b", sentence + QStringLiteral(" The property list's text is malformed at line 3: an array that is not closed with \")\".")},
        {"a text dictionary without its value", "{ version = ; }", sentence + QStringLiteral(" The property list's text is malformed at line 1: a character that starts no value.")},
        {"a damaged binary list", QByteArray("bplist00") + QByteArray(40, '\xff'), QString()},
        {"an XML list left open", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>", QString()},
        {"plain text", "not a document", sentence},
        {"a picture", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(32, '\0'), sentence},
        {"a text array", "( a, b )", sentence},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ns::Error error;
        ZVDocument reader;
        EXPECT_FALSE(reader.readFromData(c.bytes, ZVDocument::kNativeType, &error));
        EXPECT_EQ(error.code, ZVDocument::kErrorUnreadable);
        if (c.reason.isEmpty()) {
            // The binary and XML readers' own words follow the sentence.
            EXPECT_TRUE(error.failureReason.startsWith(sentence + QLatin1Char(' '))) << error.failureReason.toStdString();
            EXPECT_GT(error.failureReason.size(), sentence.size() + 10) << error.failureReason.toStdString();
        } else {
            EXPECT_EQ(error.failureReason, c.reason);
        }
    }
}

TEST_F(ZVDocumentRepairsTest, ErrorsCarryTheirDescriptionAndAReason) {
    ns::Error error;
    ZVDocument reader;
    EXPECT_FALSE(reader.readFromData(QByteArray("not a document"), ZVDocument::kNativeType, &error));
    EXPECT_EQ(error.domain, QStringLiteral("ZozaroErrorDomain"));
    EXPECT_EQ(error.code, ZVDocument::kErrorUnreadable);
    EXPECT_EQ(error.description, QStringLiteral("Kelvane could not open the document."));
    EXPECT_EQ(error.failureReason, QStringLiteral("The file is not a Kelvane document."));
    EXPECT_EQ(ZVDocument::documentError(ZVDocument::kErrorCannotSave).description,
              QStringLiteral("Kelvane could not save the document."));
    EXPECT_EQ(ZVDocument::documentError(9).description,
              QStringLiteral("Zozaro could not complete the operation because an unknown error occurred."));
    EXPECT_EQ(ZVDocument::documentError(9).failureReason, QStringLiteral("An unknown error occurred."));

    ns::Dictionary file = fileOf(savedScene());
    file[QStringLiteral("documentVersion")] = ns::Value(static_cast<long long>(7));
    EXPECT_FALSE(reader.readFromData(ns::PropertyList::write(ns::Value(file)), ZVDocument::kNativeType, &error));
    EXPECT_EQ(error.code, ZVDocument::kErrorNewerVersion);
    EXPECT_NE(error.failureReason, QStringLiteral("An unknown error occurred."));
    EXPECT_TRUE(error.failureReason.contains(QStringLiteral("7"))) << error.failureReason.toStdString();
}

// One keyframe object listed many times in a timeline is one keyframe, charged once.
TEST_F(ZVDocumentRepairsTest, OneKeyframeListedManyTimesIsOneKeyframe) {
    auto layer = box(QStringLiteral("a"), 0);
    auto timeline = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("opacity"), layer);
    auto keyframe = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 1, ns::Value(0.0), ns::Value(1.0), timeline);
    constexpr std::size_t kTimes = 100000;
    // The archive names the one attribute kTimes times, as a damaged file would.
    timeline->setKeyframes(std::vector<std::shared_ptr<ZVKeyFrameAttribute>>(kTimes, keyframe));
    ns::Error error;
    const QByteArray archive = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(timeline), &error);
    ASSERT_FALSE(archive.isEmpty()) << error.description.toStdString();

    ns::DecodeRepairs repairs;
    auto back = std::dynamic_pointer_cast<ZVKeyPathTimeline>(ns::KeyedUnarchiver::unarchiveObjectWithData(archive, &error));
    ASSERT_TRUE(back) << error.description.toStdString();
    EXPECT_EQ(back->keyframes().size(), 1u);
    ASSERT_EQ(repairs.entries().size(), 1u);
    EXPECT_EQ(repairs.entries()[0].count, kTimes - 1);
}

namespace {

std::shared_ptr<ZVKeyPathTimeline> timelineOf(const std::shared_ptr<ZVPathGroup>& layer, const QString& keypath,
                                              double from, double to) {
    auto timeline = ZVKeyPathTimeline::timelineWithKeypath(keypath, layer);
    timeline->setKeyframes(
        {ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 1, ns::Value(from), ns::Value(to), timeline)});
    return timeline;
}

} // namespace

// Two layers that share one identifier (a file joined by hand, or written by an older
// version) open with identifiers of their own, listed: each is found by its own identifier
// (a mask found by identifier is drawn with its own layer), and where the animation holds a
// timeline of one key path for each of them, each layer keeps its own.
TEST_F(ZVDocumentRepairsTest, LayersSharingAnIdentifierKeepTheirOwnTimelinesAndSaySo) {
    auto a = box(QStringLiteral("a"), 10);
    auto b = box(QStringLiteral("b"), 60);
    auto c = box(QStringLiteral("c"), 110);
    b->setUniqueIdentifier(a->uniqueIdentifier());
    canvas->_setPathContainers({a, b, c});
    animateWithFade({timelineOf(a, QStringLiteral("opacity"), 1.0, 0.25),
                     timelineOf(b, QStringLiteral("opacity"), 1.0, 0.75),
                     timelineOf(c, QStringLiteral("opacity"), 0.0, 1.0)});
    const QByteArray saved = *document.dataOfType(ZVDocument::kNativeType);

    ZVDocument opened;
    auto view = onCanvas(opened);
    ASSERT_TRUE(opened.readFromData(saved, ZVDocument::kNativeType));
    EXPECT_TRUE(mentions(opened, QStringLiteral("Layers that shared one identifier were given identifiers of their own.")))
        << opened.repairDescriptions().join(QLatin1Char('\n')).toStdString();
    opened.installInCanvas();
    ASSERT_EQ(view->roots().size(), 3u);
    std::set<QString> identifiers;
    for (const auto& root : view->roots()) {
        auto layer = std::dynamic_pointer_cast<ZVPathGroup>(root);
        EXPECT_TRUE(identifiers.insert(layer->uniqueIdentifier()).second) << layer->storedName().toStdString();
        EXPECT_EQ(view->pathGroupWithUniqueId(layer->uniqueIdentifier()), layer) << layer->storedName().toStdString();
    }
    ASSERT_EQ(opened.animationListController()->animations().size(), 1u);
    const auto& timelines = opened.animationListController()->animations().front()->timelines();
    ASSERT_EQ(timelines.size(), 3u) << "no timeline is dropped";
    std::map<QString, double> endOpacity;
    for (const auto& t : timelines) {
        ASSERT_TRUE(t->ownerPathGroup());
        endOpacity[t->ownerPathGroup()->storedName()] = t->firstKeyframeAttribute()->values().back().toDouble();
    }
    EXPECT_EQ(endOpacity, (std::map<QString, double>{{QStringLiteral("a"), 0.25}, {QStringLiteral("b"), 0.75},
                                                       {QStringLiteral("c"), 1.0}}));

    // What is saved now opens without repairs.
    ZVDocument again;
    ASSERT_TRUE(again.readFromData(*opened.dataOfType(ZVDocument::kNativeType), ZVDocument::kNativeType));
    EXPECT_TRUE(again.repairs().empty()) << again.repairDescriptions().join(QLatin1Char('\n')).toStdString();
}

// A timeline whose layer is not in the file is left out, and listed.
TEST_F(ZVDocumentRepairsTest, ATimelineWhoseLayerIsMissingIsListed) {
    auto a = box(QStringLiteral("a"), 10);
    auto gone = box(QStringLiteral("gone"), 60);
    canvas->_setPathContainers({a});
    animateWithFade({timelineOf(a, QStringLiteral("opacity"), 1.0, 0.0),
                     timelineOf(gone, QStringLiteral("opacity"), 1.0, 0.0)});
    const QByteArray saved = *document.dataOfType(ZVDocument::kNativeType);

    ZVDocument opened;
    auto view = onCanvas(opened);
    ASSERT_TRUE(opened.readFromData(saved, ZVDocument::kNativeType));
    ASSERT_EQ(opened.repairs().size(), 1u) << opened.repairDescriptions().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(opened.repairs()[0].what, QStringLiteral("Timelines of layers that are not in the document were left out."));
    opened.installInCanvas();
    const auto& timelines = opened.animationListController()->animations().front()->timelines();
    ASSERT_EQ(timelines.size(), 1u);
    EXPECT_EQ(timelines.front()->ownerPathGroup()->storedName(), QStringLiteral("a"));
}

// Texts that become names in generated code, longer than 1,024 characters, are shortened as
// the file is read, and listed; the shortened document saves and opens again whole.
TEST_F(ZVDocumentRepairsTest, NamesLongerThanANameCanBeAreShortenedAndListed) {
    const QString longName = QStringLiteral("n") + QString(4000, QLatin1Char('x'));
    auto a = box(longName, 10);
    auto b = box(QStringLiteral("b"), 60);
    canvas->_setPathContainers({a, b});
    ASSERT_EQ(a->storedName(), longName);
    animateWithFade({timelineOf(b, QStringLiteral("opacity"), 1.0, 0.0)});
    ns::Dictionary file = fileOf(*document.dataOfType(ZVDocument::kNativeType));
    file[QStringLiteral("ZVDocumentExportNameKey")] = ns::Value(QStringLiteral("K") + QString(3000, QLatin1Char('k')));
    // The animation's title as a damaged file holds it: the archive's string edited.
    EditableArchive options(file.at(QStringLiteral("options")).toData());
    options.replaceString(QStringLiteral("fade"), QStringLiteral("f") + QString(2000, QLatin1Char('a')));
    file[QStringLiteral("options")] = ns::Value(options.bytes());

    ZVDocument opened;
    auto view = onCanvas(opened);
    ASSERT_TRUE(opened.readFromData(ns::PropertyList::write(ns::Value(file)), ZVDocument::kNativeType));
    for (const char* repair : {"Layer names longer than 1024 characters were shortened.",
                               "Animation titles longer than 1024 characters were shortened.",
                               "A generated class name longer than 1024 characters was shortened."})
        EXPECT_TRUE(mentions(opened, QString::fromLatin1(repair)))
            << repair << "\n" << opened.repairDescriptions().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(opened.pathContainers()->front()->storedName(), longName.left(1024));
    EXPECT_EQ(opened.exportClassName().size(), 1024);
    opened.installInCanvas();
    EXPECT_EQ(opened.animationListController()->animations().front()->title().size(), 1024);

    ZVDocument again;
    ASSERT_TRUE(again.readFromData(*opened.dataOfType(ZVDocument::kNativeType), ZVDocument::kNativeType));
    EXPECT_TRUE(again.repairs().empty()) << again.repairDescriptions().join(QLatin1Char('\n')).toStdString();
}

// The other texts the code generator makes names of (a keyframe's name, a layer's image name,
// a named colour's name) are shortened as the file is read when longer than 1,024
// characters, each kind listed; what opens saves and opens again without repairs.
TEST_F(ZVDocumentRepairsTest, CodeTextsLongerThanANameCanBeAreShortenedAndListed) {
    const auto longText = [](QChar first, int length) { return QString(first) + QString(length - 1, QLatin1Char('x')); };
    auto a = box(QStringLiteral("a"), 10);
    a->setContentsImageName(longText(QLatin1Char('i'), 3000));
    ASSERT_EQ(a->contentsImageName().size(), 3000);
    canvas->_setPathContainers({a});
    auto timeline = timelineOf(a, QStringLiteral("opacity"), 1.0, 0.0);
    timeline->firstKeyframeAttribute()->setName(longText(QLatin1Char('k'), 2000));
    ASSERT_EQ(timeline->firstKeyframeAttribute()->name().size(), 2000);
    animateWithFade({timeline});
    auto bindings = std::make_shared<ZVBindContainer>();
    auto named = bindings->addColor(ns::Value(cg::Color::colorWithSRGBRed(1, 0, 0)), longText(QLatin1Char('c'), 1500));
    ASSERT_TRUE(named);
    ASSERT_EQ(named->name().size(), 1500);
    document.documentOptions()->setBindContainer(bindings);
    const QByteArray saved = *document.dataOfType(ZVDocument::kNativeType);

    ZVDocument opened;
    auto view = onCanvas(opened);
    ASSERT_TRUE(opened.readFromData(saved, ZVDocument::kNativeType));
    for (const char* repair : {"Keyframe names longer than 1024 characters were shortened.",
                               "Image names longer than 1024 characters were shortened.",
                               "Names of named colours and gradients longer than 1024 characters were shortened."})
        EXPECT_TRUE(mentions(opened, QString::fromLatin1(repair)))
            << repair << "\n" << opened.repairDescriptions().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(opened.repairs().size(), 3u) << opened.repairDescriptions().join(QLatin1Char('\n')).toStdString();
    auto layer = std::dynamic_pointer_cast<ZVPathGroup>(opened.pathContainers()->front());
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->contentsImageName(), longText(QLatin1Char('i'), 1024));
    auto openedBindings = std::dynamic_pointer_cast<ZVBindContainer>(opened.documentOptions()->bindContainer());
    ASSERT_TRUE(openedBindings);
    ASSERT_EQ(openedBindings->colorBindings().size(), 1u);
    EXPECT_EQ(openedBindings->colorBindings().front()->name(), longText(QLatin1Char('c'), 1024));
    opened.installInCanvas();
    const auto& timelines = opened.animationListController()->animations().front()->timelines();
    ASSERT_EQ(timelines.size(), 1u);
    EXPECT_EQ(timelines.front()->firstKeyframeAttribute()->name(), longText(QLatin1Char('k'), 1024));

    ZVDocument again;
    ASSERT_TRUE(again.readFromData(*opened.dataOfType(ZVDocument::kNativeType), ZVDocument::kNativeType));
    EXPECT_TRUE(again.repairs().empty()) << again.repairDescriptions().join(QLatin1Char('\n')).toStdString();
}

namespace {

// A timeline's archived keyframe list with its one keyframe stored `count` times as distinct
// objects (each with its own start time, the nested archives of its values shared), as a
// damaged or hostile file could hold them: about 250 bytes of file per keyframe.
QByteArray floodedKeyframes(const QByteArray& keyframes, std::size_t count) {
    ns::Dictionary top = ns::PropertyList::read(keyframes).toDictionary();
    ns::Array objects = top.at(QStringLiteral("$objects")).toArray();
    const auto uidOf = [](const ns::Value& v) { return std::size_t(ns::PropertyList::uidValue(v).value_or(0)); };
    const std::size_t root = uidOf(top.at(QStringLiteral("$top")).toDictionary().at(QStringLiteral("root")));
    ns::Dictionary list = objects.at(root).toDictionary();
    const std::size_t keyframe = uidOf(list.at(QStringLiteral("NS.objects")).toArray().at(0));
    ns::Array refs{ns::PropertyList::uid(keyframe)};
    for (std::size_t i = 1; i < count; ++i) {
        refs.push_back(ns::PropertyList::uid(objects.size()));
        ns::Dictionary copy = objects.at(keyframe).toDictionary();
        copy[QStringLiteral("ZVKeyframeFromTimeKey")] = ns::Value(double(i) / double(count));
        objects.push_back(ns::Value(std::move(copy)));
    }
    list[QStringLiteral("NS.objects")] = ns::Value(std::move(refs));
    objects[root] = ns::Value(std::move(list));
    top[QStringLiteral("$objects")] = ns::Value(std::move(objects));
    return ns::PropertyList::write(ns::Value(std::move(top)));
}

} // namespace

// A document whose timeline holds 100,000 distinct keyframes that share their values, on a
// computer with too little memory for them (a document may take 64 MB there): it is refused by
// the decode budget before any keyframe is made (none schedules its first update), with the
// document error saying why.
TEST_F(ZVDocumentRepairsTest, AHundredThousandKeyframesAreRefusedBeforeAnyIsBuilt) {
    auto a = box(QStringLiteral("a"), 10);
    canvas->_setPathContainers({a});
    animateWithFade({timelineOf(a, QStringLiteral("opacity"), 1.0, 0.0)});
    ns::Dictionary file = fileOf(*document.dataOfType(ZVDocument::kNativeType));
    ns::Dictionary options = fileOf(file.at(QStringLiteral("options")).toData());
    ns::Array objects = options.at(QStringLiteral("$objects")).toArray();
    std::vector<std::size_t> lists;
    for (const ns::Value& o : objects)
        if (o.kind() == ns::ValueKind::Dictionary && o.toDictionary().count(ZVKeyPathTimeline::kKeyframesArrayKey))
            lists.push_back(std::size_t(*ns::PropertyList::uidValue(o.toDictionary().at(ZVKeyPathTimeline::kKeyframesArrayKey))));
    ASSERT_EQ(lists.size(), 1u);
    objects[lists[0]] = ns::Value(floodedKeyframes(objects[lists[0]].toData(), 100000));
    options[QStringLiteral("$objects")] = ns::Value(std::move(objects));
    const QByteArray wholeOptions = file.at(QStringLiteral("options")).toData();
    file[QStringLiteral("options")] = ns::Value(ns::PropertyList::write(ns::Value(std::move(options))));
    const QByteArray flooded = ns::PropertyList::write(ns::Value(file));

    // Each keyframe built schedules its first update: reading the flood schedules no more than
    // reading the document with its one keyframe.
    std::size_t pending = loop.pendingCount();
    {
        ZVDocument whole;
        ASSERT_TRUE(whole.readFromData(withEntry(file, "options", ns::Value(wholeOptions)), ZVDocument::kNativeType));
    }
    const std::size_t scheduledByWhole = loop.pendingCount() - pending;
    pending = loop.pendingCount();
    struct SmallComputer {
        SmallComputer() { ns::DecodeBudget::setCapForTesting(std::uint64_t(64) << 20); }
        ~SmallComputer() { ns::DecodeBudget::setCapForTesting(0); }
    } small;
    ns::Error error;
    ZVDocument refused;
    EXPECT_FALSE(refused.readFromData(flooded, ZVDocument::kNativeType, &error));
    EXPECT_EQ(error.code, ZVDocument::kErrorUnreadable);
    EXPECT_TRUE(error.failureReason.contains(QStringLiteral("would take more memory than a document may take on this computer")))
        << error.failureReason.toStdString();
    EXPECT_LE(loop.pendingCount() - pending, scheduledByWhole) << "keyframes were built before the document was refused";
}
