// The lines a scene layer writes of itself: names, statement builders, flips, frame, view,
// style and path emitters, for each platform and language.
#include "SceneCodeTestSupport.h"

#include "codeemit/ZVLayerCode.h"
#include "layers/ZVLayerAccessors.h"
#include "platform/ca/GradientLayer.h"
#include "platform/cg/Shadow.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using scenecode::s;

class ZVLayerCodeTest : public scenecode::SceneCodeTest {
protected:
    // Target: 0 iOS Objective-C, 1 iOS Swift, 2 macOS Objective-C, 3 macOS Swift.
    void targetNumber(int t) { target(t / 2, t % 2); }
    ZVLayerCode code(const std::shared_ptr<ZVPathGroup>& layer) { return ZVLayerCode(*generator, *layer); }
};

// Golden lines quoted for each target; an empty expectation means "no line".
struct LineCase {
    const char* what;
    std::function<void(ZVLayerCodeTest&, std::shared_ptr<ZVPathGroup>&)> setUp;
    std::function<codegen::CodeText(const ZVLayerCode&)> produce;
    const char* expected[4]; // iOS ObjC, iOS Swift, macOS ObjC, macOS Swift
};

TEST_F(ZVLayerCodeTest, StyleAndFrameLinesPerTarget) {
    const std::vector<LineCase> cases = {
        {"rotation of 45 degrees, negated for iOS",
         [](auto&, auto& l) { l->setRotation(45); },
         [](const ZVLayerCode& c) { return c.rotationTransformString(); },
         {"[oval setValue:@(-45 * M_PI/180) forKeyPath:@\"transform.rotation\"];",
          "oval.setValue(-45 * CGFloat.pi/180, forKeyPath:\"transform.rotation\")",
          "[oval setValue:@(45 * M_PI/180) forKeyPath:@\"transform.rotation\"];",
          "oval.setValue(45 * CGFloat.pi/180, forKeyPath:\"transform.rotation\")"}},
        {"anchor (0.5, 0.25) is written with 1 - y for iOS",
         [](auto&, auto& l) { l->storeAnchorPoint({0.5, 0.25}); },
         [](const ZVLayerCode& c) { return c.anchorPointString(); },
         {"oval.anchorPoint = CGPointMake(0.5, 0.75);", "oval.anchorPoint = CGPoint(x: 0.5, y: 0.75)",
          "oval.anchorPoint = CGPointMake(0.5, 0.25);", "oval.anchorPoint = CGPoint(x: 0.5, y: 0.25)"}},
        {"anchor at the centre writes nothing", [](auto&, auto& l) { l->storeAnchorPoint({0.5, 0.5}); },
         [](const ZVLayerCode& c) { return c.anchorPointString(); }, {"", "", "", ""}},
        {"round line cap: the short member form in newer Swift",
         [](auto&, auto& l) { l->setLineCapStyle(1); }, [](const ZVLayerCode& c) { return c.lineCapStyleString(); },
         {"oval.lineCap = kCALineCapRound;", "oval.lineCap = .round", "oval.lineCap = kCALineCapRound;",
          "oval.lineCap = .round"}},
        {"miter limit 4 with a miter join", [](auto&, auto& l) { l->setMiterLimit(4); },
         [](const ZVLayerCode& c) { return c.miterLimitString(); },
         {"oval.miterLimit = 4;", "oval.miterLimit = 4", "oval.miterLimit = 4;", "oval.miterLimit = 4"}},
        {"miter limit with a round join writes nothing",
         [](auto&, auto& l) {
             l->setMiterLimit(4);
             l->setLineJoinStyle(1);
         },
         [](const ZVLayerCode& c) { return c.miterLimitString(); }, {"", "", "", ""}},
        {"opacity 0.456 keeps two digits", [](auto&, auto& l) { l->setFillColorOpacity(0.456); },
         [](const ZVLayerCode& c) { return c.opacityString(); },
         {"oval.opacity = 0.46;", "oval.opacity = 0.46", "oval.opacity = 0.46;", "oval.opacity = 0.46"}},
        {"hidden: isHidden in newer Swift", [](auto&, auto& l) { l->setHidden(true); },
         [](const ZVLayerCode& c) { return c.hiddenString(); },
         {"oval.hidden = YES;", "oval.isHidden = true", "oval.hidden = YES;", "oval.isHidden = true"}},
        {"stroke end 0.6", [](auto&, auto& l) { l->setStrokeEnd(0.6); },
         [](const ZVLayerCode& c) { return c.strokeEndString(); },
         {"oval.strokeEnd = 0.6;", "oval.strokeEnd = 0.6", "oval.strokeEnd = 0.6;", "oval.strokeEnd = 0.6"}},
        {"stroke start below 0.000001 writes nothing", [](auto&, auto& l) { l->setStrokeStart(0.0000005); },
         [](const ZVLayerCode& c) { return c.strokeStartString(); }, {"", "", "", ""}},
        {"even-odd fill rule", [](auto&, auto& l) { l->setFillRule(1); },
         [](const ZVLayerCode& c) { return c.fillRuleString(); },
         {"oval.fillRule = kCAFillRuleEvenOdd;", "oval.fillRule = .evenOdd", "oval.fillRule = kCAFillRuleEvenOdd;",
          "oval.fillRule = .evenOdd"}},
        {"dash and gap", [](auto&, auto& l) {
             l->setLineDash(4);
             l->setLineGap(2);
         },
         [](const ZVLayerCode& c) { return c.lineDashArrayString(); },
         {"oval.lineDashPattern = @[@4, @2];", "oval.lineDashPattern = [4, 2]", "oval.lineDashPattern = @[@4, @2];",
          "oval.lineDashPattern = [4, 2]"}},
        {"the frame of a layer at (60, 40), 100 x 50, flipped in a canvas 200 high",
         [](auto& t, auto& l) { l = t.shape(s("plain"), {{10, 15}, {100, 50}}); },
         [](const ZVLayerCode& c) { return c.frameString(); },
         {"plain.frame = CGRectMake(10, 135, 100, 50);",
          "plain.frame = CGRect(x: 10, y: 135, width: 100, height: 50)",
          "plain.frame = CGRectMake(10, 15, 100, 50);", "plain.frame = CGRect(x: 10, y: 15, width: 100, height: 50)"}},
    };
    for (const LineCase& c : cases) {
        for (int t = 0; t < 4; ++t) {
            SCOPED_TRACE(std::string(c.what) + " / target " + std::to_string(t));
            auto layer = shape(s("oval"), {{0, 0}, {100, 50}});
            c.setUp(*this, layer);
            targetNumber(t);
            statements();
            const codegen::CodeText line = c.produce(code(layer));
            if (*c.expected[t] == '\0')
                EXPECT_FALSE(line) << line.value_or(QString()).toStdString();
            else
                EXPECT_EQ(line.value_or(s("<no line>")), s(c.expected[t]));
            generator->resetVariables();
        }
    }
}

// A view addresses its backing layer for layer properties, and its own view properties.
TEST_F(ZVLayerCodeTest, ViewLayerLines) {
    auto view = place(ZVPathGroup::pathWithUIViewLayerFrame({{0, 0}, {40, 40}}, {}), s("aView"));
    view->setFillColorOpacity(0.5);
    view->setRotation(30);
    struct Case {
        int target;
        std::function<codegen::CodeText(const ZVLayerCode&)> produce;
        const char* expected;
    } cases[] = {
        {3, [](const ZVLayerCode& c) { return c.opacityString(); }, "aView.layer?.opacity = 0.5"},
        {0, [](const ZVLayerCode& c) { return c.opacityString(); }, "aView.layer.opacity = 0.5;"},
        {0, [](const ZVLayerCode& c) { return c.UIViewRotationTransformString(); },
         "aView.transform = CGAffineTransformMakeRotation(-30 * M_PI/180);"},
        {1, [](const ZVLayerCode& c) { return c.UIViewRotationTransformString(); },
         "aView.transform = CGAffineTransform(rotationAngle: -30 * CGFloat.pi/180)"},
    };
    for (const auto& c : cases) {
        targetNumber(c.target);
        statements();
        EXPECT_EQ(c.produce(code(view)).value_or(QString()), s(c.expected));
    }
    view->setClipToBounds(true);
    EXPECT_EQ(code(view).maskToBoundsString().value_or(QString()), s("aView.clipsToBounds = true"));
}

// Names: trimmed variable, camel-case path, group names, and bare values without bit 1.
TEST_F(ZVLayerCodeTest, NamesAndBuilders) {
    auto layer = shape(s("mylayer"), {{0, 0}, {10, 10}});
    auto animation = this->animation(s("bounce"));
    target(0, 0);
    const ZVLayerCode c = code(layer);
    EXPECT_EQ(c.onlyVarName(), s("mylayer"));
    EXPECT_EQ(c.bezierPathVarname(), c.varMethodName() + s("Path"));
    EXPECT_EQ(c.groupAnimationVarNameForAnimation(*animation), s("mylayerBounceAnim"));
    EXPECT_EQ(c.groupAnimationVarNameForAnimation(*animation, 1), s("mylayer_BounceAnim"));
    EXPECT_EQ(c.stringFromNumbersInArray({0, 0.5, 1}), s("@[@0, @0.5, @1]"));
    EXPECT_EQ(c.addToSuperlayerString(), s("[self.layer addSublayer:mylayer];"));
    target(1, 1);
    EXPECT_EQ(c.stringFromNumbersInArray({0, 0.5, 1}), s("[0, 0.5, 1]"));
    EXPECT_EQ(c.addToSuperlayerString(), s("self.layer?.addSublayer(mylayer)"));
    // Without bit 1 an if-needed statement is the value alone: the suffix belongs to statements.
    statements(false);
    EXPECT_EQ(c.setIfNeededPropertyNamed(s("strokeColor"), s("x"), s("cgColor"), c.varName()), s("x"));
    statements(true);
    EXPECT_EQ(c.setIfNeededPropertyNamed(s("strokeColor"), s("x"), s("cgColor"), c.varName()),
              s("mylayer.strokeColor = x.cgColor"));
    EXPECT_FALSE(c.setPropertyString(s("opacity"), std::nullopt));
}

// Prefix modes: declared-with-animation names keep bare names unless the layer needs its own
// variable; Swift always writes bare names.
TEST_F(ZVLayerCodeTest, VariableNamePrefixModes) {
    auto plain = shape(s("oval"), {{0, 0}, {10, 10}});
    auto gradient = shape(s("grad"), {{20, 0}, {10, 10}});
    gradient->setFillColorType(1);
    target(0, 0);
    generator->setDeclareLayerWithAnimationsOnly(true);
    generator->setPrefixVarnameType(1);
    EXPECT_EQ(code(plain).varName(), s("oval"));
    EXPECT_EQ(code(gradient).varName(), s("_grad"));
    generator->setPrefixVarnameType(2);
    EXPECT_EQ(code(plain).varName(), s("self.oval"));
    target(0, 1);
    generator->setPrefixVarnameType(2);
    EXPECT_EQ(code(plain).varName(), s("oval"));
}

// A rectangle inside a parent 200 high flips to y 140 on iOS and stays on macOS or with the
// bottom-left option.
TEST_F(ZVLayerCodeTest, RectangleFlips) {
    auto parent = place(ZVPathGroup::pathWithBasicLayerFrame({{0, 0}, {300, 200}}, {}), s("group"));
    auto child = shape(s("child"), {{0, 0}, {5, 5}}, parent);
    target(0, 0);
    const auto flipped = code(child).flipRectIfIsCodeTypeUI({{10, 20}, {30, 40}}, parent->layer());
    EXPECT_EQ(flipped.origin.y, 140);
    target(1, 0);
    EXPECT_EQ(code(child).flipRectIfIsCodeTypeUI({{10, 20}, {30, 40}}, parent->layer()).origin.y, 20);
    target(0, 0);
    generator->setAlwaysUseBottomLeftCoordinate(true);
    EXPECT_EQ(code(child).flipRectIfIsCodeTypeUI({{10, 20}, {30, 40}}, parent->layer()).origin.y, 20);
}

// The shadow block: only what differs from the default; nothing when off or transparent; a
// mask never writes its shadow colour.
TEST_F(ZVLayerCodeTest, ShadowBlock) {
    auto layer = shape(s("oval"), {{0, 0}, {10, 10}});
    layer->setOuterShadowEnabled(true);
    layer->setOuterShadow(std::make_shared<cg::Shadow>(cg::Size{0, -3}, 3, cg::Color::blackColor()));
    layer->layer()->setShadowOpacity(0.5);
    target(0, 0);
    statements();
    EXPECT_EQ(code(layer).shadowString().value_or(QString()), s("oval.shadowOpacity = 0.5;"));
    layer->setOuterShadow(std::make_shared<cg::Shadow>(cg::Size{2, 5}, 4, cg::Color::redColor()));
    const QString lines = code(layer).shadowString().value_or(QString());
    EXPECT_TRUE(lines.contains(s("oval.shadowOffset = CGSizeMake(2, -5);"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(s("oval.shadowRadius = 4;")));
    EXPECT_TRUE(lines.contains(s("oval.shadowColor = ")));
    layer->layer()->setShadowOpacity(0);
    EXPECT_FALSE(code(layer).shadowString());
}

// The fill: "nil" for a gradient fill or a transparent colour, the colour otherwise (black
// included: a black fill is written like any other).
TEST_F(ZVLayerCodeTest, FillColor) {
    auto layer = shape(s("oval"), {{0, 0}, {10, 10}});
    target(0, 0);
    statements();
    layer->setFillColor(cg::Color::colorWithCalibratedRed(1, 0, 0, 0));
    EXPECT_EQ(code(layer).fillColorString().value_or(QString()), s("oval.fillColor = nil;"));
    layer->setFillColor(cg::Color::blackColor());
    EXPECT_EQ(code(layer).fillColorString().value_or(QString()), s("oval.fillColor = [UIColor blackColor].CGColor;"));
    layer->setFillColorType(1);
    EXPECT_EQ(code(layer).fillColorString().value_or(QString()), s("oval.fillColor = nil;"));
}

// A radial fill asks the device's gradient layer for the radial type and the points and stops
// the live gradient layer draws (macOS's y down as the live layer's, iOS's y up): on a
// 100 × 50 box with the end at the corner, the ellipse of half-axes 50 and 25 whose first
// fifth is flat. A linear fill writes no type.
TEST_F(ZVLayerCodeTest, RadialGradientLinesAreTheLiveLayers) {
    auto layer = shape(s("oval"), {{0, 0}, {100, 50}});
    layer->setFillColorType(1);
    layer->setGradientType(1);
    layer->setInitialGradientRelativeLocation({0.5, 0.5});
    layer->setEndGradientRelativeLocation({1, 0});
    layer->setEndRadialGradientRelativeRadius(1);
    layer->setInitialRadialGradientRelativeRadius(0.2);
    auto live = std::dynamic_pointer_cast<ca::GradientLayer>(gradientLayer(*layer->layer()));
    ASSERT_TRUE(live);
    EXPECT_EQ(live->type(), ca::kGradientRadial);
    EXPECT_EQ(live->endPoint(), (cg::Point{1, 1}));
    EXPECT_EQ(live->locations(), (std::vector<double>{0.2, 1}));
    const char* expected[4][4] = {
        // type, start, end, locations
        {"ovalGradient.type = kCAGradientLayerRadial;", "ovalGradient.startPoint = CGPointMake(0.5, 0.5);",
         "ovalGradient.endPoint = CGPointMake(1, 1);", "ovalGradient.locations = @[@0.2, @1];"},
        {"ovalGradient.type = .radial", "ovalGradient.startPoint = CGPoint(x: 0.5, y: 0.5)",
         "ovalGradient.endPoint = CGPoint(x: 1, y: 1)", "ovalGradient.locations = [0.2, 1]"},
        {"ovalGradient.type = kCAGradientLayerRadial;", "ovalGradient.startPoint = CGPointMake(0.5, 0.5);",
         "ovalGradient.endPoint = CGPointMake(1, 1);", "ovalGradient.locations = @[@0.2, @1];"},
        {"ovalGradient.type = .radial", "ovalGradient.startPoint = CGPoint(x: 0.5, y: 0.5)",
         "ovalGradient.endPoint = CGPoint(x: 1, y: 1)", "ovalGradient.locations = [0.2, 1]"},
    };
    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        targetNumber(t);
        statements();
        const ZVLayerCode c = code(layer);
        EXPECT_EQ(c.gradientTypeString().value_or(QString()), QString::fromLatin1(expected[t][0]));
        EXPECT_EQ(c.gradientStartPointString().value_or(QString()), QString::fromLatin1(expected[t][1]));
        EXPECT_EQ(c.gradientEndPointString().value_or(QString()), QString::fromLatin1(expected[t][2]));
        EXPECT_EQ(c.gradientLocationsString().value_or(QString()), QString::fromLatin1(expected[t][3]));
    }
    layer->setGradientType(0);
    targetNumber(0);
    EXPECT_FALSE(code(layer).gradientTypeString());
}

// Stops at 0 and 1 are the gradient layer's own spread and are left unsaid, also when a radial
// fill's flat centre is a millionth (an imported radial gradient's), too small to be written.
TEST_F(ZVLayerCodeTest, DefaultStopsWriteNoLocations) {
    auto layer = shape(s("oval"), {{0, 0}, {100, 50}});
    layer->setFillColorType(1);
    struct Case {
        const char* what;
        std::int32_t type;
        double startRadius;
        bool written;
    } cases[] = {
        {"linear", 0, 0.2, false},
        {"radial, a millionth flat", 1, 1e-6, false},
        {"radial, a fifth flat", 1, 0.2, true},
    };
    for (const Case& c : cases) {
        layer->setGradientType(c.type);
        layer->setEndRadialGradientRelativeRadius(1);
        layer->setInitialRadialGradientRelativeRadius(c.startRadius);
        for (int t = 0; t < 4; ++t) {
            SCOPED_TRACE(testing::Message() << c.what << ", target " << t);
            targetNumber(t);
            statements();
            EXPECT_EQ(code(layer).gradientLocationsString().has_value(), c.written);
        }
    }
}

// Paths: a full oval inline is one declaration and the assignment; from the path method, the
// call alone; a rectangle inline is written element by element.
TEST_F(ZVLayerCodeTest, PathStatements) {
    auto ovalLayer = oval(s("oval"), {{0, 0}, {100, 50}});
    target(0, 0);
    statements();
    EXPECT_EQ(code(ovalLayer).bezierPathString().value_or(QString()),
              s("UIBezierPath * ovalPath = [UIBezierPath bezierPathWithOvalInRect:CGRectMake(0, 0, 100, 50)];\n"
                "oval.path = ovalPath.CGPath;"));
    target(1, 0);
    EXPECT_EQ(code(ovalLayer).bezierPathString().value_or(QString()),
              s("NSBezierPath * ovalPath = [NSBezierPath bezierPathWithOvalInRect:CGRectMake(0, 0, 100, 50)];\n"
                "oval.path = ovalPath.quartzPath;"));
    target(0, 0);
    generator->setGlobalAttributeOption(ZVCodeAttributeSetStatement | ZVCodeAttributePathFromMethod);
    EXPECT_EQ(code(ovalLayer).bezierPathString().value_or(QString()), s("oval.path = [self ovalPath].CGPath;"));

    auto rect = shape(s("box"), {{0, 0}, {20, 10}});
    statements();
    const QString lines = code(rect).bezierPathString().value_or(QString());
    EXPECT_TRUE(lines.startsWith(s("UIBezierPath *boxPath = [UIBezierPath bezierPath];\n[boxPath moveToPoint:")))
        << lines.toStdString();
    EXPECT_TRUE(lines.contains(s("[boxPath addLineToPoint:")));
    EXPECT_TRUE(lines.contains(s("[boxPath closePath];")));
    EXPECT_TRUE(lines.endsWith(s("box.path = boxPath.CGPath;")));

    // The path method of a rectangle is the shortcut; a stroke end below 1 needs the elements.
    const QString method = code(rect).bezierPathStringEnclosedInMethodBracket().value_or(QString());
    EXPECT_TRUE(method.contains(s("[UIBezierPath bezierPathWithRect:CGRectMake(0, 0, 20, 10)]"))) << method.toStdString();
    rect->setStrokeEnd(0.99);
    EXPECT_FALSE(code(rect).canUseOptimizedPathCode());
    EXPECT_FALSE(code(place(ZVPathGroup::pathWithBasicLayerFrame({{0, 0}, {1, 1}}, {}), s("basic"))).bezierPathString());
}

// An oval arc from 0 to 90 degrees for iOS: the arc of radius width/2 around the origin, then
// moved to the frame's middle and scaled by height over width.
TEST_F(ZVLayerCodeTest, ArcShortcut) {
    auto arc = oval(s("arc"), {{0, 0}, {100, 50}});
    arc->setStartCircleAngle(0);
    arc->setEndCircleAngle(90);
    target(0, 0);
    statements();
    const QString text = code(arc).optimizedBezierPathStringVarName(s("arcPath"), s("bound")).value_or(QString());
    EXPECT_TRUE(text.contains(s("[UIBezierPath bezierPathWithArcCenter:CGPointMake(0, 0) radius:CGRectGetWidth(bound)/2 "
                                "startAngle:0 endAngle:-90 * M_PI/180 clockwise:YES]")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(s("CGAffineTransformMakeTranslation(CGRectGetMidX(bound), CGRectGetMidY(bound))")));
    EXPECT_TRUE(text.endsWith(s("[arcPath applyTransform:pathTransform];")));
}

} // namespace
