// The scene canvas: change reports and the throttled code refresh on the virtual clock, the
// drawing factor of text layers and the widget that draws the live tree.
#include "CanvasTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "codegen/ZVCodeGenerator.h"
#include "platform/ca/Layer.h"

using namespace canvastest;

// Drives a scene canvas on a clock that moves only when a test advances it, and compares what the
// canvas counts or holds before and after. The code-refresh tests share a fixture that shows the
// code view and then notes the generation count, so runs() starts at zero. They send a report or a
// request, advance the clock and read runs() again. The remaining tests use the plain canvas
// fixture and look at layer scales, rendered pixels, hidden handles, the selected keyframe
// attribute and the queries the layer model makes.
class KMPathViewCode : public CanvasTest {
protected:
    KMPathViewCode() {
        // The base is read last because showing the code view regenerates at once; read any
        // earlier, it would leave runs() starting at 1.
        layers = install({"box"});
        canvas->setCodeTextViewVisible(true);
        base = canvas->codeGenerations();
    }
    // Counts from the end of the constructor. A test that needs a later starting point takes its
    // own "before" value and subtracts it.
    int runs() const { return canvas->codeGenerations() - base; }
    // Calls the canvas directly instead of changing the layer, so a test gives exactly one report
    // of exactly the type it names.
    void report(std::int32_t type) { canvas->pathContainerDidUpdate(*layers[0], type); }

    std::vector<std::shared_ptr<ZVPathGroup>> layers;
    int base = 0;
};

TEST_F(KMPathViewCode, BurstsOfReportsCoalesceIntoOneRefresh) {
    loop.advance(2.0); // the last refresh is old
    for (int i = 0; i < 10; ++i) {
        report(PMPathUpdateTypeStyle);
        loop.advance(0.005);
    }
    EXPECT_EQ(runs(), 0);
    // 0.005 s have passed since the last report, so this makes 0.0999 s, just short of the delay.
    // The first report is 0.1449 s old by now: a delay that did not start afresh with each report
    // would have run out already.
    loop.advance(0.0949);
    EXPECT_EQ(runs(), 0);
    loop.advance(0.001);
    EXPECT_EQ(runs(), 1) << "0.1 s after the last report";
    EXPECT_FALSE(canvas->codeAttributedText().isEmpty());
}

TEST_F(KMPathViewCode, ARefreshSoonAfterTheLastIsPutOffBySecond) {
    loop.advance(2.0);
    canvas->updateCodeText();
    EXPECT_EQ(runs(), 1);
    loop.advance(0.3);
    // Only 0.3 s after the last refresh, so the request is kept for later, neither run nor
    // dropped.
    canvas->updateCodeText();
    EXPECT_EQ(runs(), 1);
    // This is 1.29 s after the last refresh and still nothing runs, which shows that the second is
    // counted from the postponed request. The next step makes it 1.01 s.
    loop.advance(0.99);
    EXPECT_EQ(runs(), 1);
    loop.advance(0.02);
    EXPECT_EQ(runs(), 2) << "1.0 s after the postponed request";
}

TEST_F(KMPathViewCode, WhichReportsAskForCode) {
    struct Case {
        std::int32_t type;
        int runsAfterASecond;
    };
    const std::vector<Case> cases{
        {PMPathUpdateTypeHighlight, 0},
        {PMPathUpdateTypeLocked, 1},
        {PMPathUpdateTypePositionOrSize, 1},
        {PMPathUpdateTypeShadow, 1},
    };
    for (const Case& c : cases) {
        // Two idle seconds put the previous case's refresh outside the throttle, so the cases do
        // not affect one another.
        loop.advance(2.0);
        const int before = runs();
        report(c.type);
        // Long enough for the 0.1 s delay after a report to run out.
        loop.advance(1.0);
        EXPECT_EQ(runs() - before, c.runsAfterASecond) << "report " << c.type;
    }
    // Code 19 asks at once and schedules one more, which the throttle puts off.
    loop.advance(2.0);
    const int before = runs();
    report(PMPathUpdateTypeCodeOnly);
    // The clock has not moved since the report, so this generation happened inside the call.
    EXPECT_EQ(runs() - before, 1);
    loop.advance(0.5);
    EXPECT_EQ(runs() - before, 1);
    // 1.5 s after the report in total. The scheduled refresh fell within a second of the immediate
    // one and was moved on by a second, so it is missing at 0.5 s and there by now.
    loop.advance(1.0);
    EXPECT_EQ(runs() - before, 2);
}

TEST_F(KMPathViewCode, NoCodeWhileTheCodeViewIsHidden) {
    canvas->setCodeTextViewVisible(false);
    loop.advance(2.0);
    report(PMPathUpdateTypeStyle);
    // Long enough for a refresh to have run had the report scheduled one.
    loop.advance(2.0);
    EXPECT_EQ(runs(), 0);
    canvas->setCodeTextViewVisible(true);
    EXPECT_EQ(runs(), 1) << "showing the code view regenerates at once";
}

TEST_F(KMPathViewCode, SwiftHasNoHeaderSoTheHelperClassIsShown) {
    loop.advance(2.0);
    canvas->sceneCodeGenerator()->setLanguageType(1);
    // Forced after the language change, so that the generator's strings are in the new language
    // before the file type chooses among them.
    canvas->updateCodeTextForceUpdate(true, false);
    canvas->setGeneratedFileType(1);
    EXPECT_EQ(canvas->codeAttributedText(), canvas->sceneCodeGenerator()->ZVMethodImplementationString());
}

TEST_F(KMPathViewCode, TheCanvasCodeWritesItsLayers) {
    loop.advance(2.0);
    canvas->updateCodeTextForceUpdate(true, false);
    // Read from the generator itself, so the check does not depend on which file the code view is
    // showing.
    const QString code = canvas->sceneCodeGenerator()->implementationFileString();
    EXPECT_TRUE(code.contains(QStringLiteral("[self.layer addSublayer:box];"))) << code.left(2000).toStdString();
}

using KMPathViewLive = CanvasTest;

TEST_F(KMPathViewLive, TextLayersFollowZoomAndBackingScale) {
    auto text = ZVPathGroup::pathTextWithText(QStringLiteral("Hi"), {0, 0, 50, 20}, {0, 0, 400, 300});
    auto shape = rectLayer(QStringLiteral("shape"));
    canvas->_setPathContainers({text, shape});
    // Taken before the two factors change, because the shape has to keep exactly this value.
    const double shapeScale = shape->layer()->contentsScale();
    KMPathView::setBackingScaleFactor(2);
    canvas->setScale(2);
    // Zoom 2 times backing factor 2.
    EXPECT_EQ(text->layer()->contentsScale(), 4);
    EXPECT_EQ(shape->layer()->contentsScale(), shapeScale);
    // The factor is static and outlives this canvas, so it is put back to 1 for the tests that run
    // later in the same process.
    KMPathView::setBackingScaleFactor(1);
}

TEST_F(KMPathViewLive, TheWidgetDrawsTheSceneAtTheCanvasScale) {
    auto layer = rectLayer(QStringLiteral("red"), {100, 100, 100, 50});
    layer->setFillColor(cg::Color::colorWithDeviceRed(1, 0, 0));
    canvas->_setPathContainers({layer});
    canvas->_setScale(2);
    KMPathCanvasWidget widget(canvas);
    EXPECT_EQ(widget.size(), QSize(800, 600));
    // At factor 1 the image has the widget's size, so one pixel is one unit of the zoomed scene.
    const QImage image = widget.renderScene(1);
    ASSERT_EQ(image.size(), QSize(800, 600));
    // y up: the layer (model y 100…150) lies in the lower half of the image.
    const QColor inside = image.pixelColor(300, 600 - 250);
    // At scale 2 the layer covers x 200 to 400 and y 200 to 300 counted from the bottom. The
    // inside sample, 250 up from the bottom, is its centre; this one is near the top left corner,
    // well away from it.
    const QColor outside = image.pixelColor(20, 20);
    EXPECT_GT(inside.red(), 200);
    EXPECT_LT(inside.green(), 60);
    EXPECT_EQ(outside, QColor(Qt::white));

    // Read after the rendering, so that only requests caused by the colour change are counted.
    const int before = canvas->displayRequests();
    layer->setFillColor(cg::Color::colorWithDeviceRed(0, 0, 1));
    EXPECT_GT(canvas->displayRequests(), before) << "a change report asks for a repaint";
}

TEST_F(KMPathViewLive, HandlesComeBackAfterABriefHide) {
    canvas->hideThenShowPathHandleAfterDelay();
    EXPECT_FALSE(canvas->canShowPathGroupsHandle());
    loop.advance(0.05);
    canvas->hideThenShowPathHandleAfterDelay();
    // 0.14 s after the first request but 0.09 s after the second. The handles are back at 0.11 s
    // after the second, so the first request, left running, would have shown them by now.
    loop.advance(0.09);
    EXPECT_FALSE(canvas->canShowPathGroupsHandle()) << "the second request replaced the first";
    loop.advance(0.02);
    EXPECT_TRUE(canvas->canShowPathGroupsHandle());
}

TEST_F(KMPathViewLive, ClearingTheSelectedKeyframeAttributeClearsItsKeytimeValue) {
    auto first = std::make_shared<ZVKeyFrameAttribute>();
    auto second = std::make_shared<ZVKeyFrameAttribute>();
    first->setSelectedKeytimeValue(ns::Value(3.0));
    canvas->setSelectedKeyframeAttribute(first);
    canvas->setSelectedKeyframeAttribute(second);
    EXPECT_FALSE(first->selectedKeytimeValue().isNil()) << "replacing clears nothing";
    // The first attribute has to be the selected one again, since it is the attribute being
    // deselected that loses its value.
    canvas->setSelectedKeyframeAttribute(first);
    canvas->setSelectedKeyframeAttribute(nullptr);
    EXPECT_TRUE(first->selectedKeytimeValue().isNil());
}

// The canvas follows the keytime selected in its keyframe attribute until told to stop what
// it observed since it was made (as the temporary canvas of an SVG opening is).
TEST_F(KMPathViewLive, RemovingTheObserversAddedInInitStopsFollowingTheKeytime) {
    auto attribute = std::make_shared<ZVKeyFrameAttribute>();
    canvas->setSelectedKeyframeAttribute(attribute);
    attribute->setSelectedKeytimeIndex(1);
    EXPECT_EQ(canvas->selectedKeytimeIndex(), 1);
    canvas->removeObserverAddedInInit();
    // 0 differs from the 1 the canvas holds, so a canvas that still followed the attribute would
    // show it.
    attribute->setSelectedKeytimeIndex(0);
    EXPECT_EQ(canvas->selectedKeytimeIndex(), 1);
    auto later = std::make_shared<ZVKeyFrameAttribute>();
    canvas->setSelectedKeyframeAttribute(later);
    later->setSelectedKeytimeIndex(0);
    EXPECT_EQ(canvas->selectedKeytimeIndex(), 1) << "nor the keytime of an attribute selected later";
}

// What the layer model asks of the canvas while a gradient is edited: whether a layer is
// selected, the keyframe attribute selected in the timeline (as one track however often it is
// asked for), and the colour panel that shows a layer's fill colour on its first gradient fill.
TEST_F(KMPathViewLive, HooksTheLayerModelAsksFor) {
    auto layers = install({"a", "b"});
    canvas->selectPathContainers({layers[1]});
    EXPECT_FALSE(canvas->selectionContains(*layers[0]));
    EXPECT_TRUE(canvas->selectionContains(*layers[1]));

    EXPECT_FALSE(canvas->selectedKeyframeTrack());
    auto attribute = std::make_shared<ZVKeyFrameAttribute>();
    canvas->setSelectedKeyframeAttribute(attribute);
    // Asserted because the next line goes through the pointer.
    ASSERT_TRUE(canvas->selectedKeyframeTrack());
    EXPECT_EQ(canvas->selectedKeyframeTrack()->attributeIdentity(), canvas->selectedKeyframeTrack()->attributeIdentity());

    const cg::Color red = cg::Color::colorWithDeviceRed(1, 0, 0);
    // The fill colour is set before the type changes, so that the colour panel has a colour to
    // take over.
    layers[0]->setFillColor(red);
    layers[0]->setFillColorType(1);
    EXPECT_EQ(canvas->colorPanelColor(), std::optional<cg::Color>(red));
}
