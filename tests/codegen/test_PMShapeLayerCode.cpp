// The shape-layer form: declarations, layer set-up and path set-up of an export.
#include "CodegenFakes.h"
#include "DrawingShapes.h"

#include <gtest/gtest.h>

namespace shape_layer_code_test {

using codegen_test::s;
using drawing_test::Shapes;

// The texts and layer names that one generator gives for the same shapes.
struct Export {
    QString declarations, layers, paths;
    QStringList names;
};

// Leaves the generator in the shape-layer form. The values in the braces are evaluated left to
// right, so the four calls run in field order.
Export exportOf(PMCodeGenerator& g, const PMCodeGenerator::PathGroups& shapes) {
    g.setCodeDrawType(PMCodeDrawTypeShapeLayer);
    return {g.propertyDeclarationForPathContainers(shapes, 0), g.setupShapeLayerTextForPathContainers(shapes, 0),
            g.setupGeneratedPathForShapeLayerTextForPathContainers(shapes, 0),
            g.shapeLayerVariableNamesForPathContainers(shapes)};
}

TEST(PMShapeLayerCode, DeclarationsAndReferencesFollowTheDeclareType) {
    Shapes f;
    // The space is dropped and the first letter lowered: "My Shape" gives the path variable
    // myShape and the layer variable myShapeLayer.
    auto shape = f.rect("My Shape", {{10, 30}, {30, 20}});
    const struct {
        std::int32_t declareType;
        const char* declaration;
        const char* reference;
    } cases[] = {
        {PMPropertyDeclareInstanceVariable, "CAShapeLayer *myShapeLayer;", "myShapeLayer = [CAShapeLayer layer];"},
        {PMPropertyDeclareClassExtension, "@property (nonatomic, strong) CAShapeLayer *myShapeLayer;",
         "self.myShapeLayer = [CAShapeLayer layer];"},
        {PMPropertyDeclareHeader, "@property (nonatomic, strong) CAShapeLayer *myShapeLayer;",
         "self.myShapeLayer = [CAShapeLayer layer];"},
    };
    for (const auto& c : cases) {
        // A new generator for each row, so that no declare type carries over from the row before.
        auto g = f.generator(ZVCodeTypeIOS);
        g->setPropertyDeclareType(c.declareType);
        const Export e = exportOf(*g, {shape});
        EXPECT_EQ(e.declarations, s(c.declaration));
        EXPECT_TRUE(e.layers.startsWith(s(c.reference))) << e.layers.toStdString();
        // An instance variable is written bare and a property through self. The comparison with 0
        // means that the instance-variable constant has to be 0. The path variable myShape is a
        // local, so it has no prefix in either form.
        const QString prefix = c.declareType == 0 ? QString() : s("self.");
        EXPECT_TRUE(e.layers.contains(s("[self.layer addSublayer:%1myShapeLayer];\n").arg(prefix)));
        EXPECT_TRUE(e.paths.contains(s("%1myShapeLayer.path = myShape.CGPath;").arg(prefix))) << e.paths.toStdString();
        // The names stay bare even for properties; a caller that needs self. has to add it.
        EXPECT_EQ(e.names, QStringList{s("myShapeLayer")});
    }
}

TEST(PMShapeLayerCode, PathsArePointByPointAndLayersAlwaysStyled) {
    Shapes f;
    auto shape = f.rect("Box", {{10, 30}, {30, 20}});
    shape->setBorderWidth(0);
    shape->setFillColor(cg::Color::colorWithCalibratedRed(0, 0, 1));
    // Cap style 1 has to come out as round and join style 2 as bevel in the layer text below.
    shape->setLineCapStyle(1);
    shape->setLineJoinStyle(2);
    auto g = f.generator(ZVCodeTypeIOS);
    const Export e = exportOf(*g, {shape});
    // The rectangle is traced corner by corner, x from 10 to 10 + 30 = 40. Its y values are turned
    // over on a height of 200: the lower edge 30 gives 170, the upper edge 30 + 20 = 50 gives 150.
    EXPECT_EQ(e.paths, s("\nUIBezierPath *box = [UIBezierPath bezierPath];\n"
                         "[box moveToPoint:CGPointMake(10, 170)];\n"
                         "[box addLineToPoint:CGPointMake(40, 170)];\n"
                         "[box addLineToPoint:CGPointMake(40, 150)];\n"
                         "[box addLineToPoint:CGPointMake(10, 150)];\n"
                         "[box closePath];\n"
                         "boxLayer.path = box.CGPath;\n\n"));
    // The layer's own constants, and a width and colours even without a border.
    EXPECT_EQ(e.layers, s("boxLayer = [CAShapeLayer layer];\n"
                          "boxLayer.lineCap = kCALineCapRound;\n"
                          "boxLayer.lineJoin = kCALineJoinBevel;\n"
                          "boxLayer.lineWidth = 0;\n"
                          "boxLayer.strokeColor = [UIColor blackColor].CGColor;\n"
                          "boxLayer.fillColor = [UIColor blueColor].CGColor;\n"
                          "[self.layer addSublayer:boxLayer];\n"));

    auto mac = f.generator(ZVCodeTypeMacOS);
    const Export m = exportOf(*mac, {shape});
    // A macOS view may have no layer until it asks for one, and adding a sublayer to a nil layer
    // does nothing, so setWantsLayer has to come first. The path is then read through quartzPath
    // instead of CGPath.
    EXPECT_TRUE(m.layers.startsWith(s("[self setWantsLayer:YES];\nboxLayer = [CAShapeLayer layer];")));
    EXPECT_TRUE(m.paths.contains(s("boxLayer.path = box.quartzPath;")));
}

TEST(PMShapeLayerCode, TextsAreTextLayersAndEqualNamesStayApart) {
    Shapes f;
    // The quotes have to be escaped in the output, or they would end the Objective-C string early.
    auto title = f.text("Title", "Say \"hi\"", {{10, 30}, {100, 20}});
    title->setFillColor(cg::Color::colorWithCalibratedRed(1, 0, 0));
    auto a = f.rect("Star", {{0, 0}, {10, 10}});
    // The same name as the shape before it. The number goes ahead of the suffix, so the second one
    // has the path star2 and the layer star2Layer.
    auto b = f.rect("Star", {{20, 0}, {10, 10}});
    auto group = f.group("Group", {a, b});
    auto g = f.generator(ZVCodeTypeIOS);
    g->setPropertyDeclareType(PMPropertyDeclareClassExtension);
    const Export e = exportOf(*g, {title, group});
    // The layers a drawing animation strokes: shape layers only.
    EXPECT_EQ(e.names, (QStringList{s("starLayer"), s("star2Layer")}));
    // The whole text is compared, which also shows that the group gets no layer of its own and
    // only its two children are declared. The title is declared here although it is absent from
    // the names above.
    EXPECT_EQ(e.declarations, s("@property (nonatomic, strong) CATextLayer *titleLayer;\n"
                                "@property (nonatomic, strong) CAShapeLayer *starLayer;\n"
                                "@property (nonatomic, strong) CAShapeLayer *star2Layer;\n"));
    // The frame's y is the upper edge turned over: 200 - (30 + 20) = 150. The alignment constant
    // is cut off on purpose of the comparison, so any kCAAlignment value passes.
    EXPECT_TRUE(e.layers.contains(s("self.titleLayer = [CATextLayer layer];\n"
                                    "self.titleLayer.frame = CGRectMake(10, 150, 100, 20);\n"
                                    "self.titleLayer.string = @\"Say \\\"hi\\\"\";\n"
                                    "self.titleLayer.font = (__bridge CFTypeRef)@\"Helvetica\";\n"
                                    "self.titleLayer.fontSize = 14;\n"
                                    "self.titleLayer.alignmentMode = kCAAlignment")))
        << e.layers.toStdString();
    // A text layer takes its colour as foregroundColor, where a shape layer has fillColor.
    EXPECT_TRUE(e.layers.contains(s("self.titleLayer.foregroundColor = [UIColor redColor].CGColor;")));
    // A text layer has a string and no path, so the path set-up must skip it.
    EXPECT_FALSE(e.paths.contains(s("title"))) << e.paths.toStdString();
    EXPECT_TRUE(e.paths.contains(s("self.star2Layer.path = star2.CGPath;")));
}

TEST(PMShapeLayerCode, RelativePointsDeclareTheBoundsTheyUse) {
    Shapes f;
    // Relative points are asked for in two places: the shared default, set before the star is
    // made, and the generator's own type below.
    PMGlobalHelper::sharedInstance().setDefaultAttributeDistanceType(2);
    auto shape = f.star("Star", {{0, 0}, {40, 40}});
    auto g = f.generator(ZVCodeTypeIOS);
    g->setAttributeDistanceType(2);
    const Export e = exportOf(*g, {shape});
    // Comparing from the start also checks the order: bounds has to be declared before p1, the
    // first point computed from it.
    EXPECT_TRUE(e.paths.startsWith(s("CGRect bounds = self.bounds;\n\nUIBezierPath *star = [UIBezierPath bezierPath];\n"
                                     "CGPoint p1 = ZTPointForRectAndAttributeWithFactor(bounds, ")))
        << e.paths.toStdString();
}

} // namespace shape_layer_code_test
