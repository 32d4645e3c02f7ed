/*
 * Compares the strings written for a path container's border, shadow, gradient and declarations
 * with what the canvas's generator is set to. The fixture hands the generator to a canvas and the
 * canvas to the container, so a switch of platform or language shows in the next string without
 * touching the container. The last test leaves the canvas out and reads the defaults.
 */
#include "codegen/CodegenFakes.h"
#include "codegen/PMPathContainerCodeText.h"
#include "pathmodel/PMPathContainer.h"

#include <gtest/gtest.h>

using namespace codegen_test;
namespace text = PMPathContainerCodeText;

namespace {

// The canvas as the path model sees it, owning the layer-and-animation generator.
struct ContainerCanvas : PMPathViewInterface {
    std::shared_ptr<ZVCodeGenerator> generator;
    // The gradient test relies on this height: a canvas y becomes 200 - y for iOS.
    double height = 200;
    PMMainFirstResponder mainFirstResponder() const override { return PMMainFirstResponderCanvas; }
    QString uniqueId() const override { return s("canvas"); }
    std::shared_ptr<PMAnimationListInterface> animationListController() const override { return nullptr; }
    double scale() const override { return 1; }
    double pathViewHeight() const override { return height; }
    std::shared_ptr<PMCodeGeneratorInterface> codeGenerator() const override { return generator; }
};

struct ContainerFixture {
    ContainerFixture() {
        canvas->generator = f.generator;
        container->commonInit();
        container->setPathView(canvas);
    }
    // Members are built in this order, so the generator exists before the constructor body hands
    // it to the canvas.
    GeneratorFixture f;
    std::shared_ptr<ContainerCanvas> canvas = std::make_shared<ContainerCanvas>();
    std::shared_ptr<PMPathContainer> container = std::make_shared<PMPathContainer>();
};

TEST(PMPathContainerCodeText, StyleValuesFollowTheCanvasGenerator) {
    ContainerFixture x;
    PMPathContainer& c = *x.container;
    c.setBorderWidth(1234.5);
    c.setLineDash(3);
    c.setLineGap(1.25);
    EXPECT_EQ(text::borderWidthString(c), s("1234.5"));
    EXPECT_EQ(text::lineDashString(c), s("3"));
    EXPECT_EQ(text::lineGapString(c), s("1.25"));
    // The outer shadow is made with offset (4, -4): its height flips for iOS.
    EXPECT_EQ(text::outerShadowOffsetString(c), s("CGSizeMake(4, 4)"));
    EXPECT_EQ(text::outerShadowBlurRadiusString(c), s("5"));
    x.f.generator->setCodeType(ZVCodeTypeMacOS);
    // The model's height of -4 is kept on macOS, where y points up; iOS negates it to 4.
    EXPECT_EQ(text::outerShadowOffsetString(c), s("CGSizeMake(4, -4)"));
    x.f.generator->setLanguageType(ZVCodeLanguageSwift);
    EXPECT_EQ(text::outerShadowOffsetString(c), s("CGSize(width: 4, height: -4)"));
    EXPECT_TRUE(text::outerShadowColorString(c)->startsWith(s("NSColor(")));
    EXPECT_EQ(c.codeType(), ZVCodeTypeMacOS); // the model reads the same generator
}

TEST(PMPathContainerCodeText, GradientPointsAreFlippedForIOS) {
    ContainerFixture x;
    PMPathContainer& c = *x.container;
    c.setFrame({{0, 0}, {100, 50}});
    // The start is read back from the model, so the check holds wherever the default gradient
    // begins.
    const cg::Point start = c.initialGradientLocation();
    EXPECT_EQ(text::gradientFromPointStringFlipCoordinate(c, true),
              x.f.generator->valueText().stringFromPointMake({start.x, 200 - start.y}));
    EXPECT_EQ(text::gradientFromPointStringFlipCoordinate(c, false), x.f.generator->valueText().stringFromPointMake(start));
    EXPECT_FALSE(text::gradientColorsAndLocationsString(c).isEmpty());
    // The nil closes the argument list of a variadic Objective-C call, which otherwise has no end.
    EXPECT_TRUE(text::gradientColorsAndLocationsString(c).endsWith(s(", nil")));
}

TEST(PMPathContainerCodeText, DrawingDeclarationsNeeded) {
    ContainerFixture x;
    PMPathContainer& c = *x.container;
    EXPECT_FALSE(text::needUseContextDeclaration(c));
    c.setFillColorType(1);
    EXPECT_TRUE(text::needUseContextDeclaration(c));
    EXPECT_TRUE(text::needUseColorSpaceDeclaration(c));
    x.f.generator->setCodeType(ZVCodeTypeMacOS);
    // A gradient needs a context on iOS only; on macOS it is the shadow below that asks for one,
    // and without a colour space.
    EXPECT_FALSE(text::needUseContextDeclaration(c));
    c.setOuterShadowEnabled(true);
    EXPECT_TRUE(text::needUseContextDeclaration(c));
    EXPECT_FALSE(text::needUseColorSpaceDeclaration(c));
}

TEST(PMPathContainerCodeText, WithoutACanvasIOSObjectiveC) {
    auto c = std::make_shared<PMPathContainer>();
    c->commonInit();
    // With no canvas there is no generator to ask, so the code type stays 0 and the language
    // Objective-C.
    EXPECT_EQ(text::context(*c).codeType, 0);
    EXPECT_FALSE(text::context(*c).objectSwift);
    EXPECT_EQ(text::borderWidthString(*c), text::valueText(*c).lengthString(c->borderWidth()));
}

} // namespace
