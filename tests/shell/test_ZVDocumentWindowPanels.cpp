// The window as the application composes it, with the real inspectors, keyframe inspector and
// timeline in its docks: the wheel over the panels scrolls them and changes no value unless a
// field has the keyboard focus.
#include "DocumentUiTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "inspector/InspectorPanels.h"
#include "inspector/PMStepTextField.h"
#include "timeline/ZVAnimatorPanelViewController.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

class ZVDocumentWindowPanels : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        registerInspectorPanels();
        registerTimelinePanel();
        window = ZVDocumentController::sharedController().newDocument();
        window->resize(1200, 700);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void TearDown() override {
        DocumentWindowTest::TearDown();
        unregisterPanels();
    }
    void settle() { settleInSteps(1.0); }
    std::shared_ptr<PMPathGroup> selectedRect() {
        auto layer = ZVPathGroup::makeRect();
        window->canvas()->addPathContainerss({layer});
        window->canvas()->changeSelectionIndexPaths({ns::IndexPath{0}});
        settle();
        return layer;
    }
    // The shown field of the property inspector bound to `key`.
    PMStepTextField* inspectorField(const QString& key) const {
        for (auto* field : window->findChildren<PMStepTextField*>(key))
            if (field->isVisible())
                return field;
        return nullptr;
    }
    // Notches of the wheel over a widget's centre, as the window system delivers them.
    static void wheel(QWidget* over, int notches) {
        const QPointF at(over->width() / 2.0, over->height() / 2.0);
        QWheelEvent event(at, over->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &event);
    }

    ZVDocumentWindow* window = nullptr;
};

TEST_F(ZVDocumentWindowPanels, TheWheelOverAnInspectorFieldScrollsThePanelAndMovesNoLayer) {
    auto layer = selectedRect();
    PMStepTextField* x = inspectorField(QStringLiteral("xPos"));
    ASSERT_NE(x, nullptr);
    QAbstractScrollArea* area = nullptr;
    for (QWidget* p = x->parentWidget(); p && !area; p = p->parentWidget())
        area = qobject_cast<QAbstractScrollArea*>(p);
    ASSERT_NE(area, nullptr);

    // With the keyboard focus the field takes the wheel: a notch up steps X by one.
    const double before = layer->xPos();
    x->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), x);
    wheel(x, 1);
    settle();
    EXPECT_DOUBLE_EQ(layer->xPos(), before + 1);

    // Without it, three notches over the field scroll the panel (made shorter than its rows)
    // and leave the layer where it was.
    area->setFixedHeight(120);
    settle();
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0);
    window->canvasWidget()->setFocus();
    const double placed = layer->xPos();
    wheel(x, -3);
    settle();
    EXPECT_DOUBLE_EQ(layer->xPos(), placed);
    EXPECT_GT(area->verticalScrollBar()->value(), 0) << "the panel scrolled";
}

// The position fields follow a move made on the canvas (a drag moves the layer by its
// displacement) without the layer being selected again.
TEST_F(ZVDocumentWindowPanels, ThePositionFieldsFollowALayerMovedOnTheCanvas) {
    auto layer = selectedRect();
    PMStepTextField* x = inspectorField(QStringLiteral("xPos"));
    PMStepTextField* y = inspectorField(QStringLiteral("yPosInvertIfIOS"));
    ASSERT_TRUE(x && y);
    auto shows = [](PMStepTextField* field, const QString& key, const std::shared_ptr<PMPathGroup>& l) {
        return field->text() == field->textForValue(l->valueForKey(key));
    };
    ASSERT_TRUE(shows(x, QStringLiteral("xPos"), layer));
    const QString yBefore = y->text();
    layer->addPositionDisplacement({12, 34});
    settle();
    EXPECT_TRUE(shows(x, QStringLiteral("xPos"), layer)) << x->text().toStdString();
    EXPECT_TRUE(shows(y, QStringLiteral("yPosInvertIfIOS"), layer)) << y->text().toStdString();
    EXPECT_NE(y->text(), yBefore);
}

// X and Y place the layer's anchor as the target platform measures: for iOS from the canvas's
// top-left corner, y down (the origin arrow's corner), for macOS from its bottom-left corner.
// Typing a Y puts the anchor there; the field follows the platform pop-up.
TEST_F(ZVDocumentWindowPanels, TheYFieldMeasuresFromTheOriginOfTheTargetPlatform) {
    auto* platform = window->findChild<QComboBox*>(QStringLiteral("codeTypeButton"));
    ASSERT_TRUE(platform);
    ASSERT_EQ(platform->currentText(), QStringLiteral("iOS"));
    // A rectangle as the shape tool makes one, 50 x 30 with its lower-left corner at (10, 20), y up.
    auto layer = PMPathGroup::pathRectWithFrame<ZVPathGroup>({10, 20, 50, 30}, window->canvas()->frame());
    window->canvas()->addPathContainerss({layer});
    window->canvas()->changeSelectionIndexPaths({ns::IndexPath{0}});
    settle();
    const double height = window->canvas()->height();
    ASSERT_GE(height, 100);
    const cg::Rect drawn = layer->bezierPath().bounds();
    PMStepTextField* x = inspectorField(QStringLiteral("xPos"));
    PMStepTextField* y = inspectorField(QStringLiteral("yPosInvertIfIOS"));
    ASSERT_TRUE(x && y);
    EXPECT_EQ(x->text(), QString::number(cg::rectGetMidX(drawn)));
    EXPECT_EQ(y->text(), QString::number(height - cg::rectGetMidY(drawn))) << "the anchor's distance from the top edge";

    y->setFocus();
    y->selectAll();
    QTest::keyClicks(y, QStringLiteral("40"));
    QTest::keyClick(y, Qt::Key_Return);
    settle();
    const cg::Rect placed = layer->bezierPath().bounds();
    EXPECT_DOUBLE_EQ(cg::rectGetMidY(placed), height - 40) << "the anchor lies 40 points below the top edge";
    EXPECT_DOUBLE_EQ(cg::rectGetMinX(placed), cg::rectGetMinX(drawn));
    EXPECT_EQ(y->text(), QStringLiteral("40"));

    platform->setCurrentIndex(1);
    emit platform->activated(1);
    settle();
    EXPECT_EQ(y->text(), QString::number(height - 40)) << "macOS measures from the bottom edge";
    EXPECT_EQ(x->text(), QString::number(cg::rectGetMidX(drawn)));
}

// The anchor's Y is measured as the layer's Y is: from the layer's top edge for iOS (the
// layer's own space is y-up, as the canvas's is).
TEST_F(ZVDocumentWindowPanels, TheAnchorYFieldMeasuresFromTheTopForIOS) {
    auto* platform = window->findChild<QComboBox*>(QStringLiteral("codeTypeButton"));
    ASSERT_TRUE(platform);
    ASSERT_EQ(platform->currentText(), QStringLiteral("iOS"));
    auto layer = std::dynamic_pointer_cast<ZVPathGroup>(selectedRect());
    ASSERT_TRUE(layer);
    PMStepTextField* anchorY = inspectorField(QStringLiteral("yAnchorPointInvertIfIOS"));
    ASSERT_TRUE(anchorY);
    EXPECT_EQ(anchorY->text(), QStringLiteral("0.5"));

    anchorY->setFocus();
    anchorY->selectAll();
    QTest::keyClicks(anchorY, QStringLiteral("0.25"));
    QTest::keyClick(anchorY, Qt::Key_Return);
    settle();
    EXPECT_DOUBLE_EQ(layer->anchorPoint().y, 0.75) << "a quarter of the way down from the top edge";
    EXPECT_EQ(anchorY->text(), QStringLiteral("0.25"));

    platform->setCurrentIndex(1);
    emit platform->activated(1);
    settle();
    EXPECT_EQ(anchorY->text(), QStringLiteral("0.75")) << "macOS measures from the bottom edge";
}

TEST_F(ZVDocumentWindowPanels, TheWheelGivesNoPanelPopUpTheFocus) {
    selectedRect();
    const auto popups = window->findChildren<QComboBox*>();
    int inPanels = 0;
    for (QComboBox* popup : popups) {
        bool inDock = false;
        for (QWidget* p = popup; p && !inDock; p = p->parentWidget())
            inDock = p->objectName() == QLatin1String("rightInspectorPanel") ||
                     p->objectName() == QLatin1String("rightBottomInspectorPanel");
        if (!inDock)
            continue;
        ++inPanels;
        EXPECT_NE(popup->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus) << popup->objectName().toStdString();
    }
    EXPECT_GT(inPanels, 0);
}

} // namespace
