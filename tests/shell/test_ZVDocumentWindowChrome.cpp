// The window's chrome around the canvas: the origin arrow for either platform and zoom, the
// button bar sliding away and back, presses beside the canvas reaching it, the text-layer
// copy items titled for the platform, the text editor over a text layer, the sheet a bad
// paste shows, and "Paste" from the canvas's context menu.
#include "DocumentUiTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "canvas/KMPathViewCodeSettings.h"
#include "foundation/ui/PMToolbar.h"
#include "codegen/ZVCodeGenerator.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/Pasteboard.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/SplitViewNotifications.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

namespace {

class ZVDocumentWindowChrome : public DocumentWindowTest {};

TEST_F(ZVDocumentWindowChrome, TheOriginArrowFollowsThePlatformAndKeepsItsSizeOnScreen) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    std::shared_ptr<KMPathView> canvas = window->canvas();
    ASSERT_TRUE(window->originArrowImageView()) << "placed when the window is composed";
    struct Case {
        int codeType;
        double scale;
        QSize window;
    };
    const double h = canvas->height();
    // The window sizes of a large screen and of a 1280 x 800 one, whose canvas at zoom 4 has
    // only a few pixels of grey between it and the button bar.
    const Case cases[] = {{1, 2, {1400, 900}}, {0, 2, {1400, 900}}, {1, 2, {1400, 900}},
                          {0, 4, {1280, 800}}, {1, 4, {1280, 800}}, {0, 1, {1280, 800}}};
    canvas->setScale(2);
    window->refreshZoomPopup();
    window->resize(1400, 900);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code type " << c.codeType << ", zoom " << c.scale << ", window "
                                        << c.window.width() << " x " << c.window.height());
        window->resize(c.window);
        canvas->setScale(c.scale);
        window->refreshZoomPopup();
        KMPathViewCodeSettings::changeCodeType(*canvas, c.codeType);
        loop_.endOfEvent();
        settleInSteps(0.1);
        const double side = 25 / c.scale, inset = 3 / c.scale;
        const cg::Rect frame = c.codeType == 0 ? cg::Rect{-inset, h + inset - side, side, side}
                                               : cg::Rect{-inset, -inset, side, side};
        EXPECT_EQ(window->originArrowFrame(), frame);
        QWidget* arrow = window->originArrowImageView();
        ASSERT_TRUE(arrow);
        EXPECT_EQ(arrow->size(), QSize(25, 25));
        // On screen the arrow's corner is 3 pixels outside the canvas's corner at every zoom
        // (the bottom left for macOS, the top left for iOS), so the origin it draws 3 points in
        // from its corner is the canvas's, and it is not clipped.
        const int side2 = int(std::lround(h * c.scale));
        const QRect canvasRect(window->canvasWidget()->mapTo(window, QPoint(0, 0)), QSize(side2, side2));
        const QRect arrowRect(arrow->mapTo(window, QPoint(0, 0)), arrow->size());
        EXPECT_EQ(arrowRect.left(), canvasRect.left() - 3);
        if (c.codeType == 0)
            EXPECT_EQ(arrowRect.top(), canvasRect.top() - 3);
        else
            EXPECT_EQ(arrowRect.bottom(), canvasRect.bottom() + 3);
        EXPECT_TRUE(arrow->isVisible());
        EXPECT_TRUE(arrow->parentWidget()->rect().contains(arrow->geometry())) << "wholly shown, not clipped";
    }
    // The picture turns for iOS: its corner goes from the bottom left to the top left.
    const QImage mac = ZVDocumentWindow::originArrowImage(false), ios = ZVDocumentWindow::originArrowImage(true);
    EXPECT_NE(qAlpha(mac.pixel(6, mac.height() - 6)), 0);
    EXPECT_NE(qAlpha(ios.pixel(6, 6)), 0);
}

TEST_F(ZVDocumentWindowChrome, TheButtonBarSlidesAwayAndBackWhenToggledTwice) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    window->show();
    QApplication::processEvents();
    EXPECT_TRUE(window->isAlignToolbarShown());
    window->toggleAlignToolbar();
    EXPECT_FALSE(window->isAlignToolbarShown());
    QTest::qWait(450);
    EXPECT_FALSE(window->pathViewToolbar()->isVisible()) << "hidden once it slid away";
    window->toggleAlignToolbar();
    EXPECT_TRUE(window->pathViewToolbar()->isVisible());
    QTest::qWait(450);
    EXPECT_TRUE(window->isAlignToolbarShown());
    // Back at its height: one row of buttons, or two in a window too narrow for one.
    const int height = window->pathViewToolbar()->height();
    EXPECT_TRUE(height == ZVDocumentWindow::kToolbarHeight || height == 2 * ZVDocumentWindow::kToolbarHeight) << height;
    EXPECT_EQ(window->pathViewToolbar()->y(), 0);
    // Turned round while sliding away: it stays.
    window->toggleAlignToolbar();
    window->toggleAlignToolbar();
    QTest::qWait(450);
    EXPECT_TRUE(window->pathViewToolbar()->isVisible());
}

// The button bar lies over the top of the scroll view around the canvas, in a strip the
// canvas keeps clear of while the bar shows. Each time the main split lays the window out
// again the bar spans the scroll view; other split views' layouts leave it alone.
TEST_F(ZVDocumentWindowChrome, TheButtonBarSpansTheScrollViewAfterEachLayoutOfTheMainSplit) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    window->resize(1300, 850);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QApplication::processEvents();
    QWidget* bar = window->pathViewToolbar();
    QScrollArea* scroll = window->scrollView();
    EXPECT_EQ(bar->parentWidget(), scroll);
    // One row of buttons, or two when the scroll view is too narrow for one.
    EXPECT_TRUE(bar->height() == ZVDocumentWindow::kToolbarHeight || bar->height() == 2 * ZVDocumentWindow::kToolbarHeight);
    EXPECT_EQ(bar->geometry(), QRect(0, 0, scroll->width(), bar->height()));
    EXPECT_EQ(scroll->viewport()->geometry().top(), bar->height());
    // Wide enough, one row.
    window->resize(2000, 850);
    QApplication::processEvents();
    EXPECT_EQ(bar->height(), ZVDocumentWindow::kToolbarHeight);
    EXPECT_EQ(scroll->viewport()->geometry().top(), ZVDocumentWindow::kToolbarHeight);

    window->resize(1100, 850);
    QApplication::processEvents();
    EXPECT_EQ(bar->width(), scroll->width());

    bar->resize(50, bar->height());
    ui::SplitViewNotifications::defaultCenter().postDidResizeSubviews(window->layerSplitView());
    EXPECT_EQ(bar->width(), 50);
    ui::SplitViewNotifications::defaultCenter().postDidResizeSubviews(window->splitView());
    EXPECT_EQ(bar->width(), scroll->width());

    // Slid away and hidden, the bar leaves its strip to the canvas.
    window->toggleAlignToolbar();
    QTest::qWait(450);
    QApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(scroll->viewport()->geometry().top(), 0);
}

TEST_F(ZVDocumentWindowChrome, APressBesideTheCanvasReachesTheCanvas) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    window->resize(1400, 900);
    window->show();
    std::shared_ptr<KMPathView> canvas = window->canvas();
    canvas->setScale(1);
    window->canvasWidget()->updateSizeFromCanvas();
    QApplication::processEvents();
    auto layer = ZVPathGroup::makeRect();
    canvas->addPathContainerss({layer});
    canvas->selectPathContainers({layer});
    QWidget* clip = window->scrollView()->viewport();
    const QPoint beside(4, 4);
    ASSERT_FALSE(window->canvasWidget()->geometry().contains(beside)) << "the clip view is larger than the canvas";
    // The press is tracked to its release, which is already on its way.
    const QPointF global = clip->mapToGlobal(QPointF(beside));
    QCoreApplication::postEvent(clip, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(beside), global, Qt::LeftButton,
                                                      Qt::NoButton, Qt::NoModifier));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(beside), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(clip, &press);
    loop_.endOfEvent();
    EXPECT_TRUE(canvas->selectedPathContainers().empty()) << "a press on nothing clears the selection";
}

TEST_F(ZVDocumentWindowChrome, TheTextCopyItemsFollowTheSelectionAndThePlatform) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    std::shared_ptr<KMPathView> canvas = window->canvas();
    auto shape = ZVPathGroup::makeRect();
    auto text = ZVPathGroup::pathTextWithText(QStringLiteral("Hi"), {10, 10, 60, 20}, canvas->frame());
    canvas->addPathContainerss({shape, text});
    QMenu* edit = window->menuNamed(QStringLiteral("Edit"));
    QAction* first = ui::itemWithTag(edit, 200);
    QAction* second = ui::itemWithTag(edit, 201);
    struct Case {
        std::vector<std::shared_ptr<PMPathGroup>> selection;
        int codeType;
        bool enabled;
        const char* title1;
        const char* title2;
    };
    const std::vector<Case> table{
        {{text}, 0, true, "Copy UILabel Code", "Copy UITextView Code"},
        {{text}, 1, true, "Copy NSTextField Code", "Copy NSTextView Code"},
        {{shape}, 1, false, nullptr, nullptr},
        {{shape, text}, 0, false, nullptr, nullptr},
    };
    for (const Case& c : table) {
        KMPathViewCodeSettings::changeCodeType(*canvas, c.codeType);
        canvas->selectPathContainers(c.selection);
        loop_.endOfEvent();
        EXPECT_EQ(first->isEnabled(), c.enabled) << c.selection.size();
        EXPECT_EQ(second->isEnabled(), c.enabled);
        if (c.title1) {
            EXPECT_EQ(first->text(), QString::fromLatin1(c.title1));
            EXPECT_EQ(second->text(), QString::fromLatin1(c.title2));
        }
    }
}

TEST_F(ZVDocumentWindowChrome, TheTextEditorOverATextLayerKeepsWhatWasTyped) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    std::shared_ptr<KMPathView> canvas = window->canvas();
    auto text = ZVPathGroup::pathTextWithText(QStringLiteral("Hi"), {10, 10, 60, 20}, canvas->frame());
    canvas->addPathContainerss({text});
    canvas->beginModifyTextPathGroup(text);
    QTextEdit* editor = window->textOverlay();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->parentWidget(), window->canvasWidget());
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Hi"));
    editor->setPlainText(QStringLiteral("Hello"));
    canvas->endModifyingTextPathGroup();
    loop_.endOfEvent();
    EXPECT_EQ(text->text(), QStringLiteral("Hello"));
    EXPECT_TRUE(window->isDocumentEdited());
}

TEST_F(ZVDocumentWindowChrome, PastingWhatDoesNotDecodeSaysSoAndInsertsNothing) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    std::shared_ptr<KMPathView> canvas = window->canvas();
    auto board = std::make_shared<ns::Pasteboard>();
    canvas->setPasteboard(board);
    board->declareTypes({PMPathView::kLayersPasteboardType});
    board->setDataForType(QByteArray("garbage"), PMPathView::kLayersPasteboardType);
    const std::size_t asked = alerts_->asked().size();
    window->responderChain().sendAction(QStringLiteral("paste:"));
    loop_.endOfEvent();
    EXPECT_TRUE(canvas->roots().empty());
    ASSERT_EQ(alerts_->asked().size(), asked + 1);
    EXPECT_FALSE(alerts_->asked().back().informativeText.isEmpty());
    EXPECT_FALSE(window->isDocumentEdited());
}

// Right-clicks the canvas widget at `at` (widget pixels) and chooses `title` from the context
// menu that opens, as a user would: the menu runs its own loop until the item is clicked.
// Answers the titles the menu offered.
QStringList chooseFromContextMenu(QWidget* canvasWidget, QPoint at, const QString& title) {
    QStringList offered;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* chosen = nullptr;
        for (QAction* item : menu->actions()) {
            if (item->isSeparator())
                continue;
            offered << item->text();
            if (item->text() == title)
                chosen = item;
        }
        if (chosen && chosen->isEnabled())
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(chosen).center());
        else
            menu->close();
    });
    QTest::mouseClick(canvasWidget, Qt::RightButton, Qt::NoModifier, at);
    return offered;
}

cg::Point centreOf(const std::shared_ptr<PMPathGroup>& layer) {
    const cg::Rect b = layer->bezierPathBounds();
    return {cg::rectGetMidX(b), cg::rectGetMidY(b)};
}

// "Paste" in the context menu of empty canvas centres what it pastes on the point right-clicked,
// at any zoom, while the pasteboard's contents were copied in this canvas; each later paste
// goes to its own right click.
TEST_F(ZVDocumentWindowChrome, PasteFromTheContextMenuLandsOnThePointRightClicked) {
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
        window->resize(1400, 900);
        window->show();
        std::shared_ptr<KMPathView> canvas = window->canvas();
        canvas->setPasteboard(std::make_shared<ns::Pasteboard>());
        canvas->setScale(scale);
        window->canvasWidget()->updateSizeFromCanvas();
        QApplication::processEvents();
        auto layer = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({20, 30, 40, 20}), canvas->frame());
        canvas->addPathContainerss({layer});
        canvas->selectPathContainers({layer});
        window->responderChain().sendAction(QStringLiteral("copy:"));
        loop_.endOfEvent();

        KMPathCanvasWidget* widget = window->canvasWidget();
        const double h = widget->height();
        for (const QPoint at : {QPoint(300, 200), QPoint(150, 320)}) {
            const QStringList offered = chooseFromContextMenu(widget, at, QStringLiteral("Paste"));
            loop_.endOfEvent();
            EXPECT_EQ(offered, (QStringList{QStringLiteral("Paste"), QStringLiteral("Select All")})) << "empty canvas";
            const cg::Point clicked{at.x() / scale, (h - at.y()) / scale};
            const auto selected = canvas->selectedPathContainers();
            ASSERT_EQ(selected.size(), 1u);
            EXPECT_NE(selected[0], layer);
            EXPECT_NEAR(centreOf(selected[0]).x, clicked.x, 1e-6);
            EXPECT_NEAR(centreOf(selected[0]).y, clicked.y, 1e-6);
            EXPECT_EQ(canvas->undoManager()->undoActionName(), QStringLiteral("Paste"));
            EXPECT_FALSE(canvas->clipboardState().pasteAtMouseLocation) << "for this paste only";
        }
        EXPECT_EQ(canvas->roots().size(), 3u);
        EXPECT_EQ(layer->bezierPathBounds(), (cg::Rect{20, 30, 40, 20})) << "the original stays";
        // Paste from the Edit menu afterwards puts the copy back over the original.
        window->responderChain().sendAction(QStringLiteral("paste:"));
        loop_.endOfEvent();
        ASSERT_EQ(canvas->roots().size(), 4u);
        EXPECT_EQ(canvas->roots().back()->bezierPathBounds(), layer->bezierPathBounds());
    }
}

// Copied in one document and pasted from the context menu of another: the first paste lands
// where the layers were copied, the next one on its right click.
TEST_F(ZVDocumentWindowChrome, ContextMenuPasteOfAnotherDocumentsCopyStartsAtTheCopiedPlace) {
    auto board = std::make_shared<ns::Pasteboard>();
    ZVDocumentWindow* from = ZVDocumentController::sharedController().newDocument();
    std::shared_ptr<KMPathView> source = from->canvas();
    source->setPasteboard(board);
    auto layer = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({20, 30, 40, 20}), source->frame());
    source->addPathContainerss({layer});
    source->selectPathContainers({layer});
    from->responderChain().sendAction(QStringLiteral("copy:"));
    loop_.endOfEvent();

    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    window->resize(1400, 900);
    window->show();
    std::shared_ptr<KMPathView> canvas = window->canvas();
    canvas->setPasteboard(board);
    canvas->setScale(1);
    window->canvasWidget()->updateSizeFromCanvas();
    QApplication::processEvents();
    KMPathCanvasWidget* widget = window->canvasWidget();
    const QPoint at(300, 200);
    chooseFromContextMenu(widget, at, QStringLiteral("Paste"));
    loop_.endOfEvent();
    ASSERT_EQ(canvas->roots().size(), 1u);
    EXPECT_EQ(canvas->roots()[0]->bezierPathBounds(), (cg::Rect{20, 30, 40, 20}));
    chooseFromContextMenu(widget, at, QStringLiteral("Paste"));
    loop_.endOfEvent();
    ASSERT_EQ(canvas->roots().size(), 2u);
    const cg::Point second = centreOf(canvas->roots()[1]);
    EXPECT_NEAR(second.x, at.x(), 1e-6);
    EXPECT_NEAR(second.y, widget->height() - at.y(), 1e-6);
}

TEST_F(ZVDocumentWindowChrome, TheToolbarFollowsTheSelectionAndRunsItsCommands) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    std::shared_ptr<KMPathView> canvas = window->canvas();
    auto a = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({10, 10, 40, 40}), canvas->frame());
    auto b = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({30, 30, 40, 40}), canvas->frame());
    canvas->addPathContainerss({a, b});
    QAction* unite = nullptr;
    QAction* group = nullptr;
    for (QAction* item : window->mainToolbar()->actions()) {
        if (ui::actionName(item) == QStringLiteral("unionSelected:"))
            unite = item;
        if (ui::actionName(item) == QStringLiteral("group:"))
            group = item;
    }
    ASSERT_TRUE(unite && group);
    canvas->selectPathContainers({a});
    loop_.endOfEvent();
    EXPECT_FALSE(unite->isEnabled()) << "one shape cannot be united";
    EXPECT_FALSE(group->isEnabled()) << "nor grouped";
    canvas->selectPathContainers({a, b});
    loop_.endOfEvent();
    EXPECT_TRUE(group->isEnabled());
    ASSERT_TRUE(unite->isEnabled());
    unite->trigger();
    loop_.endOfEvent();
    ASSERT_EQ(canvas->roots().size(), 1u);
    EXPECT_EQ(canvas->roots()[0]->bezierPathBounds(), (cg::Rect{10, 10, 60, 60}));
    EXPECT_EQ(canvas->undoManager()->undoActionName(), QStringLiteral("Union"));
    EXPECT_TRUE(window->isDocumentEdited());
}

} // namespace
