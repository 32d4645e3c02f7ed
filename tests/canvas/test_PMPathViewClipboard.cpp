// Clipboard and deletion: what goes on the pasteboard, where pastes land, the undo names, and
// what a bad pasteboard does (nothing, with a message).
#include "CanvasTestSupport.h"

#include "platform/cg/Image.h"
#include "platform/ns/Pasteboard.h"

#include <QBuffer>
#include <QImage>

using namespace canvastest;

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
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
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
