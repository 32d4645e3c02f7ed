// The own class of a script-drawn layer: property declarations and the drawing prologue from
// its script properties, its set-up, path methods and script in the class template, and the
// main run that stores one class per script-drawn layer.
#include "SceneCodeTestSupport.h"

#include "codeemit/ZVDrawableClassCode.h"
#include "layers/ZVDrawableLayer.h"

#include <gtest/gtest.h>

namespace {

using scenecode::s;

class ZVDrawableClassCodeTest : public scenecode::SceneCodeTest {
protected:
    std::shared_ptr<ZVPathGroup> gauge(const QString& name = s("gauge")) {
        return place(ZVPathGroup::pathWithDrawableLayerFrame({{20, 20}, {40, 40}}), name);
    }
    static std::shared_ptr<ZVDrawableLayer> liveOf(const std::shared_ptr<ZVPathGroup>& layer) {
        return std::dynamic_pointer_cast<ZVDrawableLayer>(layer->layer());
    }
};

TEST_F(ZVDrawableClassCodeTest, TypeTables) {
    struct Case {
        const char* type;
        const char* iOS;
        const char* macOS;
        const char* attribute;
        bool object;
    };
    const Case cases[] = {{"number", "CGFloat", "CGFloat", "assign", false},  {"bool", "BOOL", "BOOL", "assign", false},
                          {"color", "UIColor *", "NSColor *", "strong", true}, {"text", "NSString *", "NSString *", "copy", true},
                          {"path", "UIBezierPath *", "NSBezierPath *", "strong", true}};
    for (const Case& c : cases) {
        EXPECT_EQ(ZVDrawableClassCode::cocoaTypeFromType(s(c.type), ZVCodeTypeIOS), s(c.iOS)) << c.type;
        EXPECT_EQ(ZVDrawableClassCode::cocoaTypeFromType(s(c.type), ZVCodeTypeMacOS), s(c.macOS)) << c.type;
        bool object = !c.object;
        EXPECT_EQ(ZVDrawableClassCode::propertyAttributeFromType(s(c.type), &object), s(c.attribute)) << c.type;
        EXPECT_EQ(object, c.object) << c.type;
    }
    EXPECT_FALSE(ZVDrawableClassCode::cocoaTypeFromType(s("vector"), ZVCodeTypeIOS));
    EXPECT_FALSE(ZVDrawableClassCode::propertyAttributeFromType(s("vector")));
}

TEST_F(ZVDrawableClassCodeTest, DeclarationsAndPrologue) {
    auto layer = gauge();
    auto live = liveOf(layer);
    ASSERT_TRUE(live);
    live->addPropertyNamed(s("fill"), s("color"));
    live->addPropertyNamed(s("radius"), s("number"));
    live->addPropertyNamed(s("outline"), s("path"));
    target(0, 0);
    const ZVDrawableClassCode code(*generator, *live);
    EXPECT_EQ(code.propertiesDeclarationStringOfCodeType(ZVCodeTypeIOS),
              s("@property (nonatomic, strong) UIColor * fill;\n@property (nonatomic, assign) CGFloat radius;\n"
                "@property (nonatomic, strong) UIBezierPath * outline;"));
    EXPECT_EQ(code.presentationLayerPropertyStringsClassName(s("StarLayer"), ZVCodeTypeMacOS),
              s("StarLayer *presentationLayer = self.presentationLayer ? self.presentationLayer : self;\n"
                "NSColor * fill = presentationLayer.fill;\nCGFloat radius = presentationLayer.radius;\n"
                "NSBezierPath * outline = presentationLayer.outline;\n\n"));
}

// One run: the class holds the layer's script properties, creates the layers under it itself
// (attached to the class, no layers dictionary), carries their path methods and the script as
// written, even where the script holds a placeholder's text.
TEST_F(ZVDrawableClassCodeTest, ClassFilesOfAMainRun) {
    auto layer = gauge();
    auto live = liveOf(layer);
    live->addPropertyNamed(s("fill"), s("color"));
    live->addPropertyNamed(s("radius"), s("number"));
    live->setDrawScript(s("CGContextFillRect(ctx, self.bounds); //Setup Layers <className>"));
    shape(s("needle"), {{25, 25}, {10, 10}}, layer);
    target(0, 1); // a Swift run still writes the class in Objective-C, header included
    generator->generateAttributeTextFromPathContainers(roots, 0);
    ASSERT_EQ(generator->drawableClassNames(), QStringList{s("ZVDrawableLayer")});
    ASSERT_EQ(generator->drawableHStrings().size(), 1);
    const QString m = generator->drawableMStrings().front();
    for (const char* line : {"@implementation ZVDrawableLayer", "@dynamic fill, radius;", "\t[self setupLayers];",
                             "if ([key isEqualToString:@\"fill\"] || [key isEqualToString:@\"radius\"]) {",
                             "\tZVDrawableLayer *presentationLayer = self.presentationLayer ? self.presentationLayer : self;\n"
                             "\tUIColor * fill = presentationLayer.fill;\n\tCGFloat radius = presentationLayer.radius;\n\t\n"
                             "\t// Drawing script of the layer, inserted as written\n"
                             "\tCGContextFillRect(ctx, self.bounds); //Setup Layers <className>",
                             "[self addSublayer:needle];", "- (UIBezierPath*)needlePath{"})
        EXPECT_TRUE(m.contains(s(line))) << line << "\n" << m.toStdString();
    EXPECT_FALSE(m.contains(s("self.layers"))) << m.toStdString();
    EXPECT_TRUE(generator->drawableHStrings().front().contains(s("@property (nonatomic, strong) UIColor * fill;")));
    // The view class creates the layer as its own class.
    EXPECT_TRUE(generator->implementationFileString().contains(s("ZVDrawableLayer()"))) << generator->implementationFileString().toStdString();
}

// Two script-drawn layers get two classes of their own names (one file each, none lost); the
// view imports both; a class without script properties declares nothing dynamic.
TEST_F(ZVDrawableClassCodeTest, EveryLayerGetsItsOwnClass) {
    gauge(s("a"));
    gauge(s("b"));
    target(1, 0);
    generator->generateAttributeTextFromPathContainers(roots, 0);
    EXPECT_EQ(generator->drawableClassNames(), (QStringList{s("ZVDrawableLayer"), s("ZVDrawableLayer2")}));
    const QString view = generator->implementationFileString();
    EXPECT_TRUE(view.contains(s("#import \"ZVDrawableLayer.h\"")) && view.contains(s("#import \"ZVDrawableLayer2.h\"")));
    EXPECT_TRUE(view.contains(s("ZVDrawableLayer2 * b = [ZVDrawableLayer2 layer];"))) << view.toStdString();
    const QString m = generator->drawableMStrings().front();
    EXPECT_FALSE(m.contains(s("@dynamic")));
    EXPECT_TRUE(m.contains(s("if (NO) {")));
    EXPECT_EQ(generator->drawableImportHeaderStrings(), s("#import \"ZVDrawableLayer.h\"\n#import \"ZVDrawableLayer2.h\"\n"));
    const QString h = generator->drawableHStrings().back();
    EXPECT_TRUE(h.contains(s("#import <Cocoa/Cocoa.h>")) && h.contains(s("@interface ZVDrawableLayer2 : CALayer")));
}

} // namespace
