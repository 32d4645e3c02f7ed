// Clipboard and deletion: what goes on the pasteboard, where pastes land, the undo names, and
// what a bad pasteboard does (nothing, with a message).
#include "CanvasTestSupport.h"
#include "support/EditableArchive.h"

#include "foundation/WarningAlert.h"

#include "platform/cg/Image.h"
#include "platform/ns/Pasteboard.h"

#include <QBuffer>
#include <QImage>

#include <unordered_set>

using namespace canvastest;

namespace {

QByteArray pngData(const QImage& picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

} // namespace

class PMPathViewClipboard : public CanvasTest {
protected:
    PMPathViewClipboard() {
        canvas->setPasteboard(board);
        canvas->setPasteErrorHandler([this](const QString& why) { errors.push_back(why); });
    }
    std::shared_ptr<ns::Pasteboard> board = std::make_shared<ns::Pasteboard>();
    std::vector<QString> errors;
};

TEST_F(PMPathViewClipboard, CopyDeclaresOnlyTypesWithDataAndNeverChangesTheScene) {
    install({"a", "b"});
    canvas->setSelectedIndexPaths({ns::IndexPath{1}});
    canvas->undoManager()->removeAllActions();
    canvas->copy_();
    endEvent();
    EXPECT_EQ(rootNames(), (std::vector<QString>{"a", "b"}));
    EXPECT_FALSE(canvas->undoManager()->canUndo());
    ASSERT_TRUE(board->availableTypeFromArray({PMPathView::kLayersPasteboardType}));
    for (const QString& type : board->types())
        EXPECT_TRUE(board->dataForType(type)) << type.toStdString();

    // Vertex mode without a selected point copies nothing and adds no layer.
    canvas->setVertexMode(true);
    canvas->copy_();
    endEvent();
    EXPECT_EQ(canvas->roots().size(), 2u);
}

// What copy puts on the pasteboard is, byte for byte, the archive of copies of the selected
// layers: each layer of each tree with an identifier of its own, the original's as previous
// identifier and this canvas named as where it was copied.
TEST_F(PMPathViewClipboard, CopyWritesTheArchiveOfCopiesOfTheSelectedTrees) {
    install({"a", "b", "c"});
    canvas->insertItemAtIndexPath(rectLayer(QStringLiteral("child"), {12, 12, 10, 10}), ns::IndexPath{0, 0});
    canvas->setSelectedIndexPaths({ns::IndexPath{0}, ns::IndexPath{2}});
    canvas->copy_();
    const std::optional<QByteArray> data = board->dataForType(PMPathView::kLayersPasteboardType);
    ASSERT_TRUE(data);
    const auto pasted = PMPathContainer::pathsWithPasteboardData(*data);
    ASSERT_TRUE(pasted);
    ASSERT_EQ(pasted->size(), 2u);

    std::vector<std::shared_ptr<PMPathContainer>> copies;
    const PMPathView::GroupList originals{canvas->roots()[0], canvas->roots()[2]};
    for (std::size_t i = 0; i < originals.size(); ++i) {
        auto copy = std::dynamic_pointer_cast<ZVPathGroup>(originals[i]->copy());
        ASSERT_TRUE(copy);
        copies.push_back(copy);
        std::vector<std::tuple<const PMPathGroup*, ZVPathGroup*, ZVPathGroup*>> walk{
            {originals[i].get(), dynamic_cast<ZVPathGroup*>((*pasted)[i].get()), copy.get()}};
        while (!walk.empty()) {
            auto [original, onBoard, made] = walk.back();
            walk.pop_back();
            ASSERT_TRUE(onBoard && made);
            const auto* source = dynamic_cast<const ZVPathGroup*>(original);
            ASSERT_TRUE(source);
            EXPECT_EQ(onBoard->prevUniqueIdentifier(), const_cast<ZVPathGroup*>(source)->uniqueIdentifier());
            EXPECT_NE(onBoard->uniqueIdentifier(), onBoard->prevUniqueIdentifier());
            EXPECT_EQ(onBoard->copiedPathViewUniqueId(), canvas->uniqueId());
            // The copy takes the identifier the pasteboard gave this layer; all else is its own.
            made->setUniqueIdentifier(onBoard->uniqueIdentifier());
            ASSERT_EQ(onBoard->children().size(), original->children().size());
            ASSERT_EQ(made->children().size(), original->children().size());
            for (std::size_t k = 0; k < original->children().size(); ++k)
                walk.emplace_back(original->children()[k].get(), dynamic_cast<ZVPathGroup*>(onBoard->children()[k].get()),
                                  dynamic_cast<ZVPathGroup*>(made->children()[k].get()));
        }
    }
    EXPECT_EQ(PMPathContainer::pasteboardDataWithPathContainers(copies), *data);
}

TEST_F(PMPathViewClipboard, PastesCascadeOverTheOriginalAndFollowTheRightClick) {
    install({"a"});
    canvas->setSelectedIndexPaths({ns::IndexPath{0}});
    canvas->copy_();
    const cg::Rect original = canvas->roots()[0]->bezierPathBounds();
    canvas->paste();
    endEvent();
    ASSERT_EQ(canvas->roots().size(), 2u);
    EXPECT_EQ(canvas->roots()[1]->bezierPathBounds(), original);
    EXPECT_EQ(canvas->selectedPathContainers(), (PMPathView::GroupList{canvas->roots()[1]}));
    EXPECT_EQ(canvas->undoManager()->undoActionName(), QStringLiteral("Paste"));
    EXPECT_NE(canvas->roots()[1]->storedName(), QStringLiteral("a"));
    canvas->paste();
    endEvent();
    EXPECT_EQ(canvas->roots()[2]->bezierPathBounds(), original);

    // At the right-click point: the pasted layers are centred there.
    canvas->rightMouseDown(ui::Event::mouse(ui::EventType::RightMouseDown, {200, 150}, 0, 1));
    const cg::Point click = canvas->rightMouseLocation();
    canvas->pasteAtMouseLocation();
    endEvent();
    const cg::Rect placed = canvas->roots().back()->bezierPathBounds();
    EXPECT_NEAR(cg::rectGetMidX(placed), click.x, 1e-6);
    EXPECT_NEAR(cg::rectGetMidY(placed), click.y, 1e-6);
    EXPECT_FALSE(canvas->clipboardState().pasteAtMouseLocation);

    // Undo of a paste removes the pasted layers.
    canvas->undoManager()->undo();
    EXPECT_EQ(canvas->roots().size(), 3u);
}

TEST_F(PMPathViewClipboard, ContentsCopiedElsewhereLandWhereTheyWereCopiedFirst) {
    install({"a"});
    canvas->setSelectedIndexPaths({ns::IndexPath{0}});
    canvas->copy_();
    const QByteArray data = *board->dataForType(PMPathView::kLayersPasteboardType);
    board->declareTypes({PMPathView::kLayersPasteboardType});  // another canvas copied
    board->setDataForType(data, PMPathView::kLayersPasteboardType);
    canvas->rightMouseDown(ui::Event::mouse(ui::EventType::RightMouseDown, {300, 200}, 0, 1));
    canvas->pasteAtMouseLocation();
    endEvent();
    EXPECT_EQ(canvas->roots().back()->bezierPathBounds(), canvas->roots().front()->bezierPathBounds());
    canvas->pasteAtMouseLocation();
    endEvent();
    EXPECT_NEAR(cg::rectGetMidX(canvas->roots().back()->bezierPathBounds()), canvas->rightMouseLocation().x, 1e-6);
}

TEST_F(PMPathViewClipboard, DeleteAndCutNameTheirSteps) {
    struct Case {
        std::vector<ns::IndexPath> selected;
        bool cut;
        QString name;
        std::size_t left;
    };
    const std::vector<Case> table{
        {{ns::IndexPath{0}}, false, "Delete 'oval'", 2},
        {{ns::IndexPath{0}, ns::IndexPath{2}}, false, "Delete Layers", 1},
        {{ns::IndexPath{1}}, true, "Cut", 2},
    };
    for (const Case& c : table) {
        install({"oval", "b", "c"});
        canvas->undoManager()->removeAllActions();
        canvas->setSelectedIndexPaths(c.selected);
        c.cut ? canvas->cut() : canvas->delete_();
        endEvent();
        EXPECT_EQ(canvas->roots().size(), c.left);
        EXPECT_EQ(canvas->undoManager()->undoActionName(), c.name);
        canvas->undoManager()->undo();
        EXPECT_EQ(rootNames(), (std::vector<QString>{"oval", "b", "c"})) << c.name.toStdString();
    }
    // Cut with nothing selected leaves no step.
    canvas->undoManager()->removeAllActions();
    canvas->clearSelectionIndexPaths();
    canvas->cut();
    endEvent();
    EXPECT_FALSE(canvas->undoManager()->canUndo());
}

// With the gradient editor on the one selected layer and a stop selected, Delete removes that
// stop and keeps the layer; the stop before it becomes the selected one. The first stop stays.
TEST_F(PMPathViewClipboard, DeleteRemovesTheSelectedStopOfTheEditedGradient) {
    auto box = install({"box", "other"})[0];
    box->setFillColorType(1);
    box->setGradient(std::make_shared<cg::Gradient>(cg::Color::colorWithDeviceRed(1, 0, 0, 1),
                                                    cg::Color::colorWithDeviceRed(0, 0, 1, 1)));
    box->insertGradientLocationAtIndex(1, 0.5, cg::Color::colorWithDeviceRed(0, 1, 0, 1));
    ASSERT_EQ(box->gradientRelativeLocations().size(), 3u);
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    canvas->activateGradientCreator(true, std::static_pointer_cast<PMPathGroup>(box));
    canvas->setSelectedGradientLocationIndex(2);
    canvas->undoManager()->removeAllActions();

    canvas->delete_();
    endEvent();
    EXPECT_EQ(canvas->roots().size(), 2u) << "the layer stays";
    ASSERT_EQ(box->gradientColors().size(), 2u);
    EXPECT_NEAR(box->gradientColors()[1].green, 1, 1e-6) << "the blue stop went, the green one stays";
    EXPECT_EQ(canvas->selectedGradientLocationIndex(), 1);
    canvas->delete_();
    endEvent();
    EXPECT_EQ(box->gradientRelativeLocations().size(), 1u);
    EXPECT_EQ(canvas->selectedGradientLocationIndex(), 0);
    canvas->delete_();
    endEvent();
    EXPECT_EQ(box->gradientRelativeLocations().size(), 1u) << "the first stop is never removed";
    EXPECT_EQ(canvas->roots().size(), 2u);

    // With another layer selected as well, Delete deletes the layers.
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}});
    canvas->setSelectedGradientLocationIndex(0);
    canvas->delete_();
    endEvent();
    EXPECT_TRUE(canvas->roots().empty());
}

TEST_F(PMPathViewClipboard, BadPasteboardDataInsertsNothingAndSaysWhy) {
    struct Case {
        QStringList declared;
        QByteArray data;
    };
    const std::vector<Case> table{
        {{PMPathView::kLayersPasteboardType}, QByteArray()},                      // declared, no data
        {{PMPathView::kLayersPasteboardType}, QByteArrayLiteral("not an archive")},
        {{PMPathView::kTremmelPasteboardType}, QByteArrayLiteral("bplist00garbage")},
    };
    for (const Case& c : table) {
        install({"a"});
        errors.clear();
        board->declareTypes(c.declared);
        if (!c.data.isEmpty())
            board->setDataForType(c.data, c.declared.front());
        canvas->paste();
        endEvent();
        EXPECT_EQ(canvas->roots().size(), 1u);
        EXPECT_EQ(errors.size(), 1u);
    }
    // A type the canvas does not know changes nothing and says nothing.
    errors.clear();
    board->declareTypes({ns::Pasteboard::NSRTFPboardType});
    canvas->paste();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(canvas->roots().size(), 1u);
}

TEST_F(PMPathViewClipboard, APictureIsPastedAsNumberedImageLayers) {
    install({"a"});
    QImage picture(8, 6, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    const QByteArray png = pngData(picture);
    board->declareTypes({ns::Pasteboard::NSTIFFPboardType});
    board->setDataForType(png, ns::Pasteboard::NSTIFFPboardType);
    canvas->paste();
    canvas->paste();
    endEvent();
    ASSERT_EQ(canvas->roots().size(), 3u);
    EXPECT_EQ(canvas->roots()[1]->storedName(), QStringLiteral("image"));
    EXPECT_EQ(canvas->roots()[2]->storedName(), QStringLiteral("image2"));
    EXPECT_EQ(canvas->roots()[1]->bezierPathBounds(), (cg::Rect{{100, 50}, cg::Image::imageWithData(png)->size()}));
    // With the timeline focused a picture is not pasted.
    canvas->setMainFirstResponder(PMMainFirstResponderTimeline);
    canvas->paste();
    EXPECT_EQ(canvas->roots().size(), 3u);
}

// A pasted picture shows what lies behind it through its clear parts, also after an archive
// round trip; only its opaque parts cover the canvas.
TEST_F(PMPathViewClipboard, APastedPictureShowsTheCanvasThroughItsClearParts) {
    canvas->setCanvasColor(cg::Color::whiteColor());
    board->declareTypes({ns::Pasteboard::NSTIFFPboardType});
    board->setDataForType(pngData(halfClearPicture()), ns::Pasteboard::NSTIFFPboardType);
    canvas->paste();
    canvas->waitForPictures();
    ASSERT_EQ(canvas->roots().size(), 1u);
    expectCanvasThroughClearHalf({100, 50});
}

TEST_F(PMPathViewClipboard, DuplicateIsOneStepAndStylesPasteOntoAllButGroups) {
    install({"a", "b"});
    canvas->undoManager()->removeAllActions();
    canvas->setSelectedIndexPaths({ns::IndexPath{0}});
    canvas->duplicate();
    endEvent();
    EXPECT_EQ(canvas->roots().size(), 3u);
    canvas->undoManager()->undo();
    EXPECT_EQ(canvas->roots().size(), 2u);

    canvas->roots()[0]->setBorderWidth(7);
    canvas->setSelectedIndexPaths({ns::IndexPath{0}});
    canvas->copyStyle();
    canvas->setSelectedIndexPaths({ns::IndexPath{1}});
    canvas->pasteStyle();
    EXPECT_EQ(canvas->roots()[1]->borderWidth(), 7);
}

TEST_F(PMPathViewClipboard, SelectionCommands) {
    install({"a", "b", "c"});
    auto kid = rectLayer("kid");
    canvas->insertItemAtIndexPath(kid, ns::IndexPath{1, 0});
    canvas->clearSelectionIndexPaths();
    canvas->selectAll();
    EXPECT_EQ(canvas->selectedPathContainers().size(), 3u);
    canvas->setSelectedIndexPaths({ns::IndexPath{1}});
    canvas->selectAllSublayers();
    EXPECT_EQ(canvas->selectedPathContainers(), (PMPathView::GroupList{kid}));
    canvas->deselectAll();
    EXPECT_TRUE(canvas->selectedIndexPaths().empty());
}

// Selecting or deselecting every layer is one change of the selection for whatever follows it
// (the outline, the inspector, the timeline), however many layers it takes.
TEST_F(PMPathViewClipboard, SelectAllAndDeselectAllAreOneChangeOfTheSelection) {
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    for (int i = 0; i < 200; ++i)
        roots.push_back(rectLayer(QStringLiteral("layer%1").arg(i), {double(i % 20) * 10, double(i / 20) * 10, 8, 8}));
    canvas->_setPathContainers(roots);
    endEvent();
    int layersAnnounced = 0, pathsAnnounced = 0;
    auto watchLayers = canvas->observe(QStringLiteral("selectedPathContainers"), ns::ObservingOptionNew,
                                       [&](const QString&, ns::Object*, const ns::Change&) { ++layersAnnounced; });
    auto watchPaths = canvas->observe(QStringLiteral("selectedIndexPaths"), ns::ObservingOptionNew,
                                      [&](const QString&, ns::Object*, const ns::Change&) { ++pathsAnnounced; });
    canvas->selectAll();
    endEvent();
    EXPECT_EQ(canvas->selectedPathContainers().size(), 200u);
    EXPECT_EQ(layersAnnounced, 1);
    EXPECT_EQ(pathsAnnounced, 1);

    layersAnnounced = pathsAnnounced = 0;
    canvas->deselectAll();
    endEvent();
    EXPECT_TRUE(canvas->selectedPathContainers().empty());
    EXPECT_EQ(layersAnnounced, 1);
    EXPECT_EQ(pathsAnnounced, 1);
}

namespace {

class PasteWarnings : public AlertPresenter {
public:
    void showWarning(const QString&, const QString& informativeText) override { texts.push_back(informativeText); }
    std::vector<QString> texts;
};

// Every layer under the roots, depth first, with a dot per level; fails when one appears twice
// or a parent link does not match.
std::vector<QString> treeOutline(const PMPathGroup::GroupList& roots) {
    std::vector<QString> out;
    std::unordered_set<const PMPathGroup*> seen;
    std::vector<std::pair<std::shared_ptr<PMPathGroup>, int>> work;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        work.emplace_back(*it, 0);
    while (!work.empty()) {
        auto [g, depth] = work.back();
        work.pop_back();
        EXPECT_TRUE(seen.insert(g.get()).second) << g->storedName().toStdString() << " appears twice";
        for (const auto& child : g->children())
            EXPECT_EQ(child->parent(), g);
        out.push_back(QString(depth, QLatin1Char('.')) + g->storedName());
        for (auto it = g->children().rbegin(); it != g->children().rend(); ++it)
            work.emplace_back(*it, depth + 1);
    }
    return out;
}

} // namespace

// Pasted layers get the tree an opened document gets: a layer named in two places, or inside
// itself, is pasted once in its first place, the paste goes on, and a warning says what was
// mended. Undo takes the whole paste away.
TEST_F(PMPathViewClipboard, ALayerInTwoPlacesOnThePasteboardIsPastedOnceAndSaysSo) {
    auto warnings = std::make_shared<PasteWarnings>();
    std::shared_ptr<AlertPresenter> previous = setAlertPresenter(warnings);
    // Roots a and b; b holds c, c holds d.
    auto a = rectLayer(QStringLiteral("a")), b = rectLayer(QStringLiteral("b")), c = rectLayer(QStringLiteral("c"));
    c->addChild(rectLayer(QStringLiteral("d")));
    b->addChild(c);
    const QByteArray copied = PMPathContainer::pasteboardDataWithPathContainers({a, b});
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
        {"its own grandchild", [](EditableArchive& e) { e.setChildren("d", {"b"}); }, {"a", "b", ".c", "..d"}, cycle},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.fault);
        // A fresh canvas, so that no name is taken and the pasted layers keep theirs.
        canvas = KMPathView::make({0, 0, 400, 300});
        canvas->setPasteboard(board);
        canvas->setPasteErrorHandler([this](const QString& why) { errors.push_back(why); });
        warnings->texts.clear();
        errors.clear();
        EditableArchive archive(copied);
        k.edit(archive);
        board->declareTypes({PMPathView::kLayersPasteboardType});
        board->setDataForType(archive.bytes(), PMPathView::kLayersPasteboardType);
        canvas->paste();
        endEvent();
        EXPECT_TRUE(errors.empty());
        EXPECT_EQ(treeOutline(canvas->roots()), k.outline);
        ASSERT_EQ(warnings->texts.size(), 1u);
        EXPECT_TRUE(warnings->texts.front().contains(k.repair)) << warnings->texts.front().toStdString();
        canvas->undoManager()->undo();
        EXPECT_TRUE(canvas->roots().empty());
    }
    // A whole paste says nothing.
    canvas->_setPathContainers({});
    warnings->texts.clear();
    board->declareTypes({PMPathView::kLayersPasteboardType});
    board->setDataForType(copied, PMPathView::kLayersPasteboardType);
    canvas->paste();
    endEvent();
    EXPECT_EQ(canvas->roots().size(), 2u);
    EXPECT_TRUE(warnings->texts.empty());
    setAlertPresenter(previous);
}

// Layers shared level after level (each of two layers listing both layers of the next level)
// name 2^40 paths but are 81 layers: the paste costs the layers and keeps each once.
TEST_F(PMPathViewClipboard, LayersSharedLevelAfterLevelArePastedOnceEach) {
    auto warnings = std::make_shared<PasteWarnings>();
    std::shared_ptr<AlertPresenter> previous = setAlertPresenter(warnings);
    const int levels = 40;
    std::vector<std::shared_ptr<PMPathContainer>> all{rectLayer(QStringLiteral("x0"))};
    for (int i = 1; i <= levels; ++i) {
        all.push_back(rectLayer(QStringLiteral("x%1").arg(i)));
        all.push_back(rectLayer(QStringLiteral("y%1").arg(i)));
    }
    EditableArchive archive(PMPathContainer::pasteboardDataWithPathContainers(all));
    archive.setRoots({"x0"});
    archive.setChildren(QStringLiteral("x0"), {QStringLiteral("x1"), QStringLiteral("y1")});
    for (int i = 1; i < levels; ++i) {
        const std::vector<QString> next{QStringLiteral("x%1").arg(i + 1), QStringLiteral("y%1").arg(i + 1)};
        archive.setChildren(QStringLiteral("x%1").arg(i), next);
        archive.setChildren(QStringLiteral("y%1").arg(i), next);
    }
    board->declareTypes({PMPathView::kLayersPasteboardType});
    board->setDataForType(archive.bytes(), PMPathView::kLayersPasteboardType);
    canvas->paste();
    endEvent();
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(treeOutline(canvas->roots()).size(), std::size_t(2 * levels + 1));
    EXPECT_EQ(warnings->texts.size(), 1u);
    setAlertPresenter(previous);
}

// Copy in vertex mode puts the picked point out as code: the end point a marquee picked, or
// the handle the element has picked since; the scene and the undo stack stay as they were.
class PMPathViewVertexCopy : public ScriptedCanvasTest {
protected:
    PMPathViewVertexCopy() { canvas->setPasteboard(board); }
    std::shared_ptr<ns::Pasteboard> board = std::make_shared<ns::Pasteboard>();
};

TEST_F(PMPathViewVertexCopy, CopiesThePickedPointAsCode) {
    cg::BezierPath path;
    path.moveToPoint({10, 10});
    path.curveToPoint({150, 10}, {20, 80}, {140, 70});
    auto layer = ZVPathGroup::pathWithBezierPath(path, {0, 0, 400, 300});
    layer->setNameWithoutNotification(QStringLiteral("arc"));
    canvas->_setPathContainers({layer});
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    canvas->setVertexMode(true);
    press({140, 0}, {{160, 20}});  // a marquee round the curve's end point alone
    std::shared_ptr<PMBezierElement> element = canvas->selectedBezierElement();
    ASSERT_TRUE(element);
    ASSERT_EQ(element->element(), PMBezierElementCurve);
    canvas->undoManager()->removeAllActions();
    const QByteArray before = sceneArchive(*canvas);
    const auto copied = [&] {
        canvas->copy_();
        endEvent();
        EXPECT_EQ(board->types(), QStringList{ns::Pasteboard::NSStringPboardType});
        return board->stringForType(ns::Pasteboard::NSStringPboardType).value_or(QString());
    };
    const auto code = [&](double x, double y) {
        return QString::asprintf("CGPointMake(%.3f, %.3f)", x, layer->flipYPositionIfIsCodeTypeUI(y));
    };
    struct Case {
        const char* what;
        std::int64_t picked;  // -1: as the marquee left it
        cg::Point expected;
    } cases[] = {
        {"the end point the marquee picked", -1, {150, 10}},
        {"the first handle", 0, {20, 80}},
        {"the second handle", 1, {140, 70}},
        {"an index the element does not have", 3, {150, 10}},
    };
    for (const Case& c : cases) {
        if (c.picked >= 0)
            element->setSelectedControlPointIndex(c.picked);
        EXPECT_EQ(copied(), code(c.expected.x, c.expected.y)) << c.what;
    }
    EXPECT_EQ(sceneArchive(*canvas), before);
    EXPECT_FALSE(canvas->undoManager()->canUndo());
    EXPECT_TRUE(canvas->vertexMode());
}
