// The window as the application composes it, with the real inspectors, keyframe inspector and
// timeline in its docks: the wheel over the panels scrolls them and changes no value unless a
// field has the keyboard focus.
#include "DocumentUiTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "inspector/InspectorPanels.h"
#include "inspector/PMStepTextField.h"
#include "inspector/PMVertexSelectorViewController.h"
#include "platform/ca/Layer.h"
#include "timeline/ZVAnimatorPanelViewController.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <functional>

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

// Ticking Shadow shows the shadow the inspector shows: its offset and blur, not a shadow
// straight below the layer that only a retyped X (or the document opened again) put right.
TEST_F(ZVDocumentWindowPanels, TickingShadowDrawsTheShadowTheInspectorShows) {
    auto layer = std::dynamic_pointer_cast<ZVPathGroup>(selectedRect());
    ASSERT_TRUE(layer && layer->layer());
    QCheckBox* shadow = nullptr;
    for (auto* box : window->findChildren<QCheckBox*>(QStringLiteral("currentShadowEnabled")))
        if (box->isVisible())
            shadow = box;
    ASSERT_TRUE(shadow);
    ASSERT_FALSE(shadow->isChecked());
    QTest::mouseClick(shadow, Qt::LeftButton, Qt::NoModifier, QPoint(6, shadow->height() / 2));
    loop_.endOfEvent();
    ASSERT_TRUE(layer->currentShadowEnabled());
    const std::shared_ptr<ca::Layer> live = layer->layer();
    EXPECT_EQ(live->shadowOffset(), (cg::Size{layer->currentShadowXOffset(), layer->currentShadowYOffset()}));
    EXPECT_NE(live->shadowOffset().width, 0) << "the shadow is offset sideways as its X says";
    EXPECT_EQ(live->shadowRadius(), layer->currentShadowBlurRadius());
    EXPECT_FLOAT_EQ(live->shadowOpacity(), float(layer->currentShadowOpacity()));
    EXPECT_GT(live->shadowOpacity(), 0.0f);
}

// A point dragged without being chosen first is the vertex inspector's point from the press on:
// while the drag goes on the inspector shows its rows (not "No point chosen" or the two points
// chosen before with a button to make a path of them).
TEST_F(ZVDocumentWindowPanels, TheVertexInspectorShowsThePointDraggedFromThePressOn) {
    window->canvas()->setScale(1);
    window->canvasWidget()->updateSizeFromCanvas();
    auto layer = PMPathGroup::pathRectWithFrame<ZVPathGroup>({40, 40, 80, 60}, window->canvas()->frame());
    window->canvas()->addPathContainerss({layer});
    window->canvas()->changeSelectionIndexPaths({ns::IndexPath{0}});
    window->canvas()->setVertexMode(true);
    settle();
    auto vertexPanel = window->panel(ZVPanelRole::VertexInspector);
    ASSERT_TRUE(vertexPanel);
    auto inspector = std::dynamic_pointer_cast<PMVertexSelectorViewController>(vertexPanel->controller());
    ASSERT_TRUE(inspector);
    const QStringList pointRows{"selectionName", "pathHeader", "positionCell", "pathOptions"};
    KMPathCanvasWidget* w = window->canvasWidget();
    auto at = [w](cg::Point p) { return QPoint(int(p.x), w->height() - int(p.y)); };
    // A drag of a corner, the inspector's rows read at its second step.
    auto dragCorner = [&](cg::Point corner, QStringList* seen) {
        const QPoint from = at(corner), to = at({corner.x + 10, corner.y + 6});
        QTimer::singleShot(0, w, [&, from, to] {
            for (int i = 1; i <= 3; ++i) {
                const QPoint p = from + (to - from) * i / 3;
                QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(w, &move);
                if (i == 2)
                    *seen = inspector->identifiers();
            }
            QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
        });
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from, 600);
        QApplication::processEvents();
        loop_.endOfEvent();
    };
    struct Case {
        const char* what;
        cg::Point corner;
        std::function<void()> before;
    } cases[] = {
        {"no point chosen", {40, 40}, [&] {
             window->canvas()->setVertexesSelected({});
             window->canvas()->setSelectedBezierElement(nullptr);
         }},
        {"two other points chosen", {120, 100}, [&] {
             window->canvas()->setVertexesSelected({{0, ns::IndexSet{1, 2}}});
             window->canvas()->setSelectedBezierElement(layer->pathContainers()[1]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        settle();
        ASSERT_NE(inspector->identifiers(), pointRows);
        QStringList during;
        dragCorner(c.corner, &during);
        EXPECT_EQ(during, pointRows);
        EXPECT_EQ(inspector->identifiers(), pointRows);
        ASSERT_TRUE(window->canvas()->selectedBezierElement());
        settle();
    }
}

} // namespace
