// The layer and animation sections of the view class: set-up of the tree, the frame method,
// the reset method, the add-animation bodies, copy as code, and a main run that carries them.
#include "SceneCodeTestSupport.h"

#include "layers/ZVGradientHolder.h"
#include "platform/cg/Gradient.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using scenecode::s;

class ZVSceneCodeWriterTest : public scenecode::SceneCodeTest {
protected:
    QString setup(std::uint32_t options = 0) {
        statements();
        return writer->setupLayersStringForPathGroups(roots, options).value_or(QString());
    }
};

// A group's children stand inside braces after the group's dictionary entry (Objective-C with
// group brackets); Swift writes no braces.
TEST_F(ZVSceneCodeWriterTest, GroupBrackets) {
    auto group = place(ZVPathGroup::pathWithBasicLayerFrame({{0, 0}, {100, 100}}, {}), s("group"));
    shape(s("a"), {{10, 10}, {10, 10}}, group);
    shape(s("b"), {{30, 10}, {10, 10}}, group);
    target(0, 0);
    generator->setUseBracketForGroup(true);
    generator->setUseResetLayerProperties(false);
    const QString objc = setup();
    EXPECT_TRUE(objc.contains(s("self.layers[@\"group\"] = group;\n{\nCAShapeLayer * a = [CAShapeLayer layer];")))
        << objc.toStdString();
    EXPECT_TRUE(objc.contains(s("[group addSublayer:b];\nself.layers[@\"b\"] = b;\n}\n"))) << objc.toStdString();
    target(0, 1);
    const QString swift = setup();
    EXPECT_FALSE(swift.contains(u'{'));
    EXPECT_TRUE(swift.contains(s("group.addSublayer(a)")));
}

// Attach statements: a view inside a layer joins its sublayers, a view inside a view its
// subviews; a mask becomes its parent's mask; the dictionary keeps a view's layer.
TEST_F(ZVSceneCodeWriterTest, AttachStatements) {
    auto base = place(ZVPathGroup::pathWithBasicLayerFrame({{0, 0}, {100, 100}}, {}), s("backdrop"));
    auto view = place(ZVPathGroup::pathWithUIViewLayerFrame({{10, 10}, {40, 40}}, {}), s("panel"), base);
    place(ZVPathGroup::pathWithUIViewLayerFrame({{15, 15}, {10, 10}}, {}), s("badge"), view);
    auto mask = shape(s("cut"), {{5, 5}, {10, 10}}, base);
    mask->storeLayerType(ZVLayerKindMask);
    target(0, 0);
    const QString text = setup();
    EXPECT_TRUE(text.contains(s("[backdrop addSublayer:panel.layer];"))) << text.toStdString();
    EXPECT_TRUE(text.contains(s("[panel addSubview:badge];")));
    EXPECT_TRUE(text.contains(s("backdrop.mask = cut;")));
    EXPECT_TRUE(text.contains(s("self.layers[@\"panel\"] = panel.layer;")));
    EXPECT_TRUE(text.contains(s("UIView* panel = [[UIView alloc] initWithFrame:")));
}

// The reset form with relative frames writes creation, attach and dictionary only; a
// gradient-filled shape stores its gradient layer too.
TEST_F(ZVSceneCodeWriterTest, ResetFormAndGradientEntries) {
    auto gradient = shape(s("sun"), {{0, 0}, {40, 40}});
    gradient->setFillColorType(1);
    target(0, 0);
    generator->setUseRelativeFrame(true);
    EXPECT_EQ(setup(ZVLayerSetupResetForm),
              s("CAShapeLayer * sun = [CAShapeLayer layer];\n"
                "CAGradientLayer * sunGradient = [CAGradientLayer layer];\n"
                "[sun addSublayer:sunGradient];\n"
                "[self.layer addSublayer:sun];\n"
                "self.layers[@\"sun\"] = sun;\n"
                "self.layers[@\"sunGradient\"] = sunGradient;"));
}

// The frame method: a transaction without actions around the frames and paths, each layer
// read back from the dictionary.
TEST_F(ZVSceneCodeWriterTest, FrameMethod) {
    shape(s("box"), {{0, 0}, {40, 20}});
    target(0, 0);
    generator->setUseRelativeFrame(true);
    statements();
    const QString text = writer->setupLayersFrameAndPathStringForPathGroups(roots, 0).value_or(QString());
    EXPECT_TRUE(text.startsWith(s("[CATransaction begin];\n[CATransaction setDisableActions:YES];\n\n"
                                  "CAShapeLayer * box = self.layers[@\"box\"];\nbox.frame = ")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(s("[CATransaction commit];")));
    target(0, 1);
    statements();
    const QString swift = writer->setupLayersFrameAndPathStringForPathGroups(roots, 0).value_or(QString());
    EXPECT_TRUE(swift.contains(s("if let box = layers[\"box\"] as? CAShapeLayer{"))) << swift.toStdString();
}

// An add-animation body: the reset call first, the fill mode, each layer's animations, its
// group added under its name; a reversible animation reverses each group.
TEST_F(ZVSceneCodeWriterTest, AnimationBody) {
    auto oval = this->oval(s("oval"), {{0, 0}, {40, 40}});
    auto a = animation(s("bounce"), 2);
    attribute(*a, oval, s("opacity"), 0, 2, {0.0, 1.0}, ZVKeyframeAnimationTypeBasic);
    auto settings = setting(*a);
    settings->setResetLayerProperties(true);
    settings->setReverseAnimation(true);
    target(0, 0);
    statements();
    const QString body = writer->stringForAnimation(*a).value_or(QString());
    const QStringList expectedInOrder = {
        s("if (!reverseAnimation) [self resetLayerPropertiesForLayerIdentifiers:@[@\"oval\"]];"),
        s("NSString * fillMode = reverseAnimation ? kCAFillModeBoth : kCAFillModeForwards;"),
        s("CFTimeInterval totalDuration = 2;"),
        s("//Oval animation\nCABasicAnimation * ovalOpacityAnim = [CABasicAnimation animationWithKeyPath:@\"opacity\"];"),
        s("CAAnimationGroup * ovalBounceAnim = [ZVMethod groupAnimations:@[ovalOpacityAnim] fillMode:fillMode];"),
        s("if (reverseAnimation) ovalBounceAnim = (CAAnimationGroup *)[ZVMethod reverseAnimation:ovalBounceAnim "
          "totalDuration:totalDuration];"),
        s("[self.layers[@\"oval\"] addAnimation:ovalBounceAnim forKey:@\"ovalBounceAnim\"];"),
    };
    qsizetype at = 0;
    for (const QString& line : expectedInOrder) {
        const qsizetype found = body.indexOf(line, at);
        EXPECT_GE(found, at) << line.toStdString() << "\n----\n" << body.toStdString();
        if (found >= 0)
            at = found + line.size();
    }
    // An endless animation gets the comment and never the reverse statements.
    auto endless = animation(s("forever"), std::numeric_limits<double>::infinity());
    attribute(*endless, oval, s("opacity"), 0, 2, {0.0, 1.0});
    setting(*endless)->setReverseAnimation(true);
    const QString endlessBody = writer->stringForAnimation(*endless).value_or(QString());
    EXPECT_TRUE(endlessBody.contains(s("//An infinity animation")));
    EXPECT_FALSE(endlessBody.contains(s("reverseAnimation:")));
    EXPECT_TRUE(endlessBody.contains(s("NSString * fillMode = kCAFillModeForwards;")));
}

// A gradient-filled shape animating its colours and its path: the gradient's group and the
// mask's group take different names.
TEST_F(ZVSceneCodeWriterTest, GradientAndMaskGroupsHaveTheirOwnNames) {
    auto sun = shape(s("sun"), {{0, 0}, {40, 40}});
    sun->setFillColorType(1);
    auto a = animation(s("glow"), 2);
    const auto holder = [](const cg::Color& c) {
        return ns::Value(ZVGradientHolder::initWithGradient(cg::Gradient({c, cg::Color::blueColor()}, {0, 1}), {0.5, 0},
                                                            {0.5, 1}));
    };
    attribute(*a, sun, s("gradient"), 0, 2, {holder(cg::Color::redColor()), holder(cg::Color::greenColor())})
        ->setKeyframeValueType(ZVKeyframeValueTypeGradient);
    attribute(*a, sun, s("path"), 0, 2, {ns::Value(s("self")), ns::Value(s("self"))})
        ->setKeyframeValueType(ZVKeyframeValueTypePath);
    target(0, 0);
    statements();
    const QString body = writer->stringForAnimation(*a).value_or(QString());
    EXPECT_TRUE(body.contains(s("[self.layers[@\"sunGradient\"] addAnimation:sunGradientGlowAnim forKey:@\"sunGradientGlowAnim\"];")))
        << body.toStdString();
    EXPECT_TRUE(body.contains(s("[[((CALayer *)self.layers[@\"sunGradient\"]) mask] addAnimation:sunGradientGlowMaskAnim "
                                "forKey:@\"sunGradientGlowMaskAnim\"];")));
}

// Copy as code: a root's attach statement is a comment, its child's is not; the animations of
// the current animation follow.
TEST_F(ZVSceneCodeWriterTest, CopyAsCode) {
    auto group = place(ZVPathGroup::pathWithBasicLayerFrame({{0, 0}, {100, 100}}, {}), s("group"));
    auto child = shape(s("child"), {{10, 10}, {10, 10}}, group);
    auto a = animation(s("fade"), 1);
    attribute(*a, child, s("opacity"), 0, 1, {0.0, 1.0});
    target(0, 0);
    const QString text = generator->generateTextFromPathContainers(roots, a.get());
    EXPECT_TRUE(text.contains(s("//[self.layer addSublayer:group];"))) << text.toStdString();
    EXPECT_TRUE(text.contains(s("\n[group addSublayer:child];")));
    EXPECT_TRUE(text.contains(s("CAKeyframeAnimation * childOpacityAnim = ")));
    EXPECT_FALSE(generator->isSelectionCopy());
}

// A main run carries the set-up and the add method's body into the class.
TEST_F(ZVSceneCodeWriterTest, MainRunWritesTheSections) {
    auto oval = this->oval(s("oval"), {{0, 0}, {40, 40}});
    oval->setFillColor(cg::Color::redColor());
    auto a = animation(s("pulse"), 1);
    attribute(*a, oval, s("opacity"), 0, 1, {1.0, 0.5, 1.0});
    target(0, 0);
    const QString file = generator->generateAttributeTextFromPathContainers(roots, 0).value_or(QString());
    EXPECT_TRUE(file.contains(s("CAShapeLayer * oval = [CAShapeLayer layer];"))) << file.toStdString();
    EXPECT_TRUE(file.contains(s("oval.fillColor = [UIColor redColor].CGColor;")));
    EXPECT_TRUE(file.contains(s("ovalOpacityAnim.values = @[@1, @0.5, @1];")));
    EXPECT_TRUE(file.contains(s("- (UIBezierPath*)ovalPath{")));
}

} // namespace
