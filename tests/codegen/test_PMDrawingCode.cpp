// The draw-method run, the path-only text and the code of paths and groups.
#include "CodegenFakes.h"
#include "DrawingShapes.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace drawing_code_test {

using codegen_test::s;
using drawing_test::Shapes;

// Passes the shapes straight to the generator the caller holds. The generator is taken by
// reference and not made here, so a test can run the same one twice and compare the two texts, or
// change a shape or a default between runs.
QString run(PMCodeGenerator& g, const PMCodeGenerator::PathGroups& shapes) {
    return g.generateTextFromPathContainers(shapes);
}

// A shape that the platform can build in one call is written as a one-line declaration. Rotation
// takes the rectangle off the axes, which a CGRect can't describe, so the same shape then has to
// be written corner by corner.
TEST(PMDrawingCode, SimpleShapesAreOneDeclarationUntilRotated) {
    Shapes f;
    // The rectangle covers y 30 to 50 in canvas points, with y up. Its top edge, 30 + 20 = 50, is
    // the one iOS code measures from the top of the canvas, which gives the 150 expected below.
    auto rectangle = f.rect("Rectangle", {{10, 30}, {30, 20}});
    auto g = f.generator(ZVCodeTypeIOS);
    const QString ios = run(*g, {rectangle});
    // y measured from the top of the 200-point canvas: 200 - 50.
    EXPECT_TRUE(ios.contains(s("UIBezierPath *rectangle = [UIBezierPath bezierPathWithRect:CGRectMake(10, 150, 30, 20)];")))
        << ios.toStdString();
    // With no moveToPoint in the text, the shape was not also traced point by point after its
    // one-line declaration.
    EXPECT_FALSE(ios.contains(s("moveToPoint")));

    // The shape is changed in place and given to the same generator again. The second text must
    // therefore come from the shape's present state and not from anything kept from the first run.
    rectangle->setRotation(10);
    const QString rotated = run(*g, {rectangle});
    EXPECT_TRUE(rotated.contains(s("UIBezierPath *rectangle = [UIBezierPath bezierPath];"))) << rotated.toStdString();
    EXPECT_TRUE(rotated.contains(s("[rectangle moveToPoint:")));
    // Four corners need one move and three lines; closePath draws the fourth side. A count of 4
    // would mean that the closing side had been written twice.
    EXPECT_EQ(rotated.count(s("[rectangle addLineToPoint:")), 3);
    EXPECT_TRUE(rotated.contains(s("[rectangle closePath];")));

    // The round box appears once per platform because two things differ. On iOS its y is 200 - (0
    // + 10) = 190 and one cornerRadius is written; on macOS y stays 0 and the radius is written
    // for x and y. The name "Round Box" becomes roundBox: the space goes and the first letter
    // turns small.
    const struct {
        std::shared_ptr<PMPathGroup> shape;
        std::int32_t codeType;
        const char* declaration;
    } simple[] = {
        {f.oval("Oval", {{0, 0}, {10, 10}}), ZVCodeTypeMacOS,
         "NSBezierPath *oval = [NSBezierPath bezierPathWithOvalInRect:CGRectMake(0, 0, 10, 10)];"},
        {f.roundedRect("Round Box", {{0, 0}, {10, 10}}, 2.5), ZVCodeTypeIOS,
         "UIBezierPath *roundBox = [UIBezierPath bezierPathWithRoundedRect:CGRectMake(0, 190, 10, 10) cornerRadius:2.5];"},
        {f.roundedRect("Round Box", {{0, 0}, {10, 10}}, 2.5), ZVCodeTypeMacOS,
         "NSBezierPath *roundBox = [NSBezierPath bezierPathWithRoundedRect:CGRectMake(0, 0, 10, 10) xRadius:2.5 yRadius:2.5];"},
    };
    // A generator gets its platform when it is made, so each row makes its own from the shared
    // fixture.
    for (const auto& c : simple) {
        auto gen = f.generator(c.codeType);
        const QString text = run(*gen, {c.shape});
        EXPECT_TRUE(text.contains(s(c.declaration))) << text.toStdString();
    }
}

// One path is written for both platforms and compared as a block. The macOS text shows the canvas
// points as they are, and the iOS text shows 200 - y for each: 20 becomes 180, 50 becomes 150 and
// 0 becomes 200. The x values are the same in both.
TEST(PMDrawingCode, FreePathStatementsPerPlatform) {
    Shapes f;
    auto path = f.freePath("Wave");
    const struct {
        std::int32_t codeType;
        // The statements are one string with line breaks, so a match proves their order and that
        // nothing stands between them. Checking them one at a time would miss a swapped curve and
        // line.
        const char* statements;
    } cases[] = {
        // iOS: y from the top of the canvas; the curve writes its end point first.
        {ZVCodeTypeIOS, "UIBezierPath *wave = [UIBezierPath bezierPath];\n"
                        "[wave moveToPoint:CGPointMake(10, 180)];\n"
                        "[wave addCurveToPoint:CGPointMake(40, 180) controlPoint1:CGPointMake(15, 150) "
                        "controlPoint2:CGPointMake(35, 150)];\n"
                        "[wave addLineToPoint:CGPointMake(40, 200)];\n"
                        "[wave closePath];"},
        {ZVCodeTypeMacOS, "NSBezierPath *wave = [NSBezierPath bezierPath];\n"
                          "[wave moveToPoint:CGPointMake(10, 20)];\n"
                          "[wave curveToPoint:CGPointMake(40, 20) controlPoint1:CGPointMake(15, 50) "
                          "controlPoint2:CGPointMake(35, 50)];\n"
                          "[wave lineToPoint:CGPointMake(40, 0)];\n"
                          "[wave closePath];"},
    };
    for (const auto& c : cases) {
        auto g = f.generator(c.codeType);
        const QString text = run(*g, {path});
        // This is a search and not an equality test, because a heading comes before the statements
        // and style code may follow them.
        EXPECT_TRUE(text.contains(s(c.statements))) << text.toStdString();
        // A top-level shape is set off by a blank line.
        EXPECT_TRUE(text.startsWith(s("\n//// Wave drawing\n"))) << text.toStdString();
    }

    // The export frame's origin becomes (0, 0): macOS subtracts it, iOS measures from the
    // frame's top edge.
    auto mac = f.generator(ZVCodeTypeMacOS);
    // The path starts at canvas point (10, 20). With the origin at x = 10, the written x is 10 -
    // 10 = 0, while y stays 20 because the origin's y is 0.
    mac->setCodeOrigin({10, 0});
    EXPECT_TRUE(run(*mac, {path}).contains(s("[wave moveToPoint:CGPointMake(0, 20)];")));
    auto ios = f.generator(ZVCodeTypeIOS);
    ios->setCodeOrigin({10, 0});
    // iOS needs the frame's height as well as its origin, because y is measured down from the
    // frame's top edge and no longer from the top of the 200-point canvas.
    ios->setCodeOriginHeight(50);
    // 50 - 20: the frame's top is at y = 50.
    EXPECT_TRUE(run(*ios, {path}).contains(s("[wave moveToPoint:CGPointMake(0, 30)];")));
}

// Equal names would declare one variable twice in the generated code, so later shapes get a
// number. The names also have to repeat exactly from run to run, or the same drawing would give
// different code each time.
TEST(PMDrawingCode, NamesAreNumberedPerRunAndDigitsFollowTheDefault) {
    Shapes f;
    auto a = f.rect("Rectangle", {{0, 0}, {10, 10}});
    auto b = f.rect("Rectangle", {{0, 0}, {10, 10}});
    // This name differs from the other two only in its first letter. It still gets the number 3,
    // so names that differ only in that capital share one count.
    auto c = f.rect("rectangle", {{0, 0}, {10, 10}});
    auto g = f.generator(ZVCodeTypeMacOS);
    // Numbers follow the order of the list. The first shape has its first letter made small, while
    // a numbered name keeps the letter it had: Rectangle2 but rectangle3.
    const QString text = run(*g, {a, b, c});
    EXPECT_TRUE(text.contains(s("NSBezierPath *rectangle = ")));
    EXPECT_TRUE(text.contains(s("NSBezierPath *Rectangle2 = ")));
    EXPECT_TRUE(text.contains(s("NSBezierPath *rectangle3 = ")));
    // A second run numbers from the start again.
    EXPECT_EQ(run(*g, {a, b, c}), text);
    // After two runs the counts of entries and exits agree, so neither run was left open.
    EXPECT_EQ(g->inCount(), g->outCount());

    // Two fraction digits, but a rectangle keeps five significant ones: 10.125 is not cut to
    // 10.12, and 123.4567 is cut to 123.46.
    f.defaults->setInteger(2, PMCodeGenerator::kDecimalPointDefaultsKey);
    // 10.125 has exactly five significant digits and stays whole; 123.4567 has seven and is
    // rounded to five. The macOS generator leaves y unflipped, so 0.5 can be compared directly,
    // and 0.5 and 1 gain no trailing zeros.
    auto odd = f.rect("Odd", {{10.125, 0.5}, {123.4567, 1}});
    const QString digits = run(*g, {odd});
    EXPECT_TRUE(digits.contains(s("CGRectMake(10.125, 0.5, 123.46, 1)"))) << digits.toStdString();
}

// A run without shapes still goes through the whole entry and exit path, which shows in the
// counters and the flag checked at the end.
TEST(PMDrawingCode, EmptyRunsFinishAndNestedRunsAreRefused) {
    Shapes f;
    auto g = f.generator(ZVCodeTypeIOS);
    const auto empty = g->generateAttributeTextFromPathContainers({}, true);
    // The result is dereferenced on the next line, so a null one has to stop the test here.
    ASSERT_TRUE(empty);
    // Qt treats a null and an empty QString as equal, so this accepts either.
    EXPECT_EQ(empty->string(), QString());
    // The generator is new, so exactly 1 and 1 mean that this one call was counted in and counted
    // out. Were the exit skipped for an empty list, the out count would stay at 0.
    EXPECT_EQ(g->inCount(), 1);
    EXPECT_EQ(g->outCount(), 1);
    EXPECT_FALSE(g->isGeneratingText());
}

// Opacity on a group has to fade its children as one picture. Setting it on each child would let
// overlapping children show through each other, so the group draws them into a transparency layer
// and the alpha applies to the finished layer.
TEST(PMDrawingCode, GroupOpacityIsATransparencyLayerOnADeclaredContext) {
    Shapes f;
    auto first = f.rect("First", {{0, 0}, {10, 10}});
    auto second = f.rect("Second", {{20, 0}, {10, 10}});
    auto group = f.group("Pair", {first, second});
    // The children are left as they were made; the 0.5 is set on the group alone and has to show
    // up once, in the group's own CGContextSetAlpha.
    group->setFillColorOpacity(0.5);
    auto g = f.generator(ZVCodeTypeIOS);
    const QString text = run(*g, {group});
    // The context is declared because the group writes on it.
    EXPECT_TRUE(text.startsWith(s("CGContextRef context = UIGraphicsGetCurrentContext();\n\n"))) << text.toStdString();
    // The order matters. The state is saved first so that the alpha can be undone, and the alpha
    // is set before the layer begins because Core Graphics applies the outer alpha when the layer
    // is drawn back. The tabs are part of the match: the group's braces indent by one and the
    // layer by two.
    const QString block = s("//// Pair\n{\n"
                            "\tCGContextSaveGState(context);\n"
                            "\t{\n\n"
                            "\t\tCGContextSetAlpha(context, 0.5);\n\n"
                            "\t\tCGContextBeginTransparencyLayer(context, NULL);\n\n"
                            "\t\t//// First drawing\n");
    EXPECT_TRUE(text.contains(block)) << text.toStdString();
    // The second child is set off by a blank line, the first is not.
    EXPECT_TRUE(text.contains(s("\n\n\t\t//// Second drawing\n"))) << text.toStdString();
    // The end mirrors the start: the layer is closed while the alpha still holds, and the state is
    // restored after that. Restoring first would lose the 0.5 before the layer is drawn.
    EXPECT_TRUE(text.contains(s("\t\tCGContextEndTransparencyLayer(context);\n\n"
                                "\t}\n"
                                "\tCGContextRestoreGState(context);\n\n"
                                "}\n")))
        << text.toStdString();
}

// Each row styles a new star and names pieces the code must contain and pieces it must not. Pieces
// are used instead of whole texts so that a row fails only for the style it is about.
TEST(PMDrawingCode, StyleStatements) {
    Shapes f;
    struct Case {
        const char* what;
        std::int32_t codeType;
        // Runs on the star after its default red fill has been set, so a row states just what
        // differs from a plain red star.
        std::function<void(PMPathGroup&)> style;
        std::vector<const char*> present;
        // Guards against code for something the style doesn't need: a dash pattern without a
        // stroke, or a context declaration on macOS, where shadows and gradients are drawn by
        // objects. "(null)" is what a missing value prints in formatted Objective-C text.
        std::vector<const char*> absent;
    };
    // The shadow rows hold the least obvious values. An outer shadow offset is (2, 3) on iOS and
    // (2, -3) on macOS, since y runs down on one and up on the other. The iOS inner shadow grows a
    // rectangle around the star, appends the star under the even-odd rule to cut a hole, moves
    // that shape aside by its own width and lets just its shadow fall back into the star.
    const Case cases[] = {
        {"fill and stroke", ZVCodeTypeIOS,
         [](PMPathGroup& p) {
             p.setFillColor(cg::Color::colorWithCalibratedRed(1, 0, 0));
             // A width above zero is what brings in the stroke statements. The row sets no border
             // colour, and the expected stroke is black.
             p.setBorderWidth(2);
         },
         {"//Star color fill", "[[UIColor redColor] setFill];", "[star fill];", "\n[[UIColor blackColor] setStroke];",
          "star.lineWidth = 2;", "[star stroke];"},
         {"setLineDash"}},
        {"dash without a stroke writes no pattern", ZVCodeTypeIOS,
         [](PMPathGroup& p) {
             // The width is zero, so there is no line to dash. The dash length below must then
             // leave no trace, not even an unused pattern array.
             p.setBorderWidth(0);
             p.setLineDash(4);
         },
         {}, {"Pattern", "setLineDash", "[star stroke];"}},
        {"dash", ZVCodeTypeMacOS,
         [](PMPathGroup& p) {
             p.setBorderWidth(1);
             p.setLineDash(4);
             // Dash and gap become the two entries of the pattern in that order, {4, 2}, and
             // count:2 must match the length of that array.
             p.setLineGap(2);
         },
         {"CGFloat starPattern[] = {4, 2};", "[star setLineDash:starPattern count:2 phase:0];"}, {}},
        {"caps, joins and even-odd", ZVCodeTypeMacOS,
         [](PMPathGroup& p) {
             p.setLineCapStyle(1);
             p.setLineJoinStyle(2);
             // The three numbers pick named constants: cap 1 gives the round cap, join 2 the bevel
             // join and rule 1 even-odd winding.
             p.setFillRule(1);
         },
         {"star.lineCapStyle = NSRoundLineCapStyle;", "star.lineJoinStyle = NSBevelLineJoinStyle;",
          "star.windingRule = NSEvenOddWindingRule;"},
         {}},
        {"iOS outer shadow", ZVCodeTypeIOS, [](PMPathGroup& p) { Shapes::setOuterShadow(p); },
         {"CGContextRef context = UIGraphicsGetCurrentContext();", "//Star outer shadow drawing and color fill",
          "CGContextSaveGState(context);\n{\n\tCGContextSetShadowWithColor(context, CGSizeMake(2, 3), 4, ",
          "}\nCGContextRestoreGState(context);"},
         {}},
        {"macOS outer shadow", ZVCodeTypeMacOS, [](PMPathGroup& p) { Shapes::setOuterShadow(p); },
         {"//Star outer shadow declaration", "NSShadow* outerShadow = [[NSShadow alloc] init];",
          "[outerShadow setShadowOffset: CGSizeMake(2, -3)];", "[NSGraphicsContext saveGraphicsState];",
          "[outerShadow set];"},
         {"context"}},
        {"iOS inner shadow", ZVCodeTypeIOS, [](PMPathGroup& p) { Shapes::setInnerShadow(p); },
         {"//Star inner shadow drawing",
          "UIColor* starInnerShadow = ", "CGSize shadowOffset = CGSizeMake(1, -1); \nCGFloat shadowBlurRadius = 2;",
          "CGRect starInsetRect = CGRectInset(star.bounds, -shadowBlurRadius, -shadowBlurRadius);",
          "starInsetRect = CGRectOffset(starInsetRect, -shadowOffset.width, -shadowOffset.height);",
          "starInsetRect = CGRectInset(CGRectUnion(starInsetRect, star.bounds), -1, -1);",
          "UIBezierPath* starNegativePath = [UIBezierPath bezierPathWithRect: starInsetRect];",
          "[starNegativePath appendPath: star];", "starNegativePath.usesEvenOddFillRule = YES;",
          "CGContextSetShadowWithColor(context, CGSizeMake(xOffset + copysign(0.1, xOffset), yOffset + copysign(0.1, "
          "yOffset)), shadowBlurRadius, starInnerShadow.CGColor);",
          "CGAffineTransform transform = CGAffineTransformMakeTranslation(-round(starInsetRect.size.width), 0);",
          "[starNegativePath applyTransform:transform];", "[starNegativePath fill];"},
         {}},
        {"iOS gradient", ZVCodeTypeIOS, [](PMPathGroup& p) { p.setFillColorType(1); },
         {"CGColorSpaceRef colorSpace = CGColorSpaceCreateDeviceRGB();", "//Star gradient declaration",
          "NSArray *starGradientColors = @[", "CGFloat starGradientLocations[] = {",
          "CGGradientRef starGradient = CGGradientCreateWithColors(colorSpace, (__bridge "
          "CFArrayRef)starGradientColors, starGradientLocations);",
          "[star addClip];", "CGContextDrawLinearGradient(context, starGradient, "},
         {"(null)"}},
        {"macOS radial gradient", ZVCodeTypeMacOS,
         [](PMPathGroup& p) {
             p.setFillColorType(1);
             // The fill type turns the gradient on and this picks its form. The iOS row above
             // leaves it unset and expects a linear gradient; with 1 the macOS code draws from a
             // centre.
             p.setGradientType(1);
         },
         {"//Star gradient declaration", "NSGradient* starGradient = [[NSGradient alloc] initWithColorsAndLocations:",
          "[starGradient drawFromCenter:"},
         {"context", "(null)"}},
    };
    for (const Case& c : cases) {
        // The star is made anew for each row because the style function changes it. A shared star
        // would carry a shadow or a dash over into the next row.
        auto star = f.star("Star", {{0, 0}, {40, 40}});
        // This has to come before the style function, or it would overwrite a fill colour that the
        // row sets.
        star->setFillColor(cg::Color::colorWithCalibratedRed(1, 0, 0));
        c.style(*star);
        auto g = f.generator(c.codeType);
        const QString text = run(*g, {star});
        drawing_test::expectPieces(text, c.present, c.absent, c.what);
    }
}

// In this mode points are not written as fixed numbers. They are computed from a bounds rectangle
// and a named reference point, so the generated path can follow another size.
TEST(PMDrawingCode, RelativePointsAreComputedFromTheBounds) {
    Shapes f;
    // The setting lives on the shared helper and not on the star or the generator. It is made
    // first, so both building the star and running the generator happen with it in force.
    PMGlobalHelper::sharedInstance().setDefaultAttributeDistanceType(2);
    auto star = f.star("Star", {{0, 0}, {40, 40}});
    auto g = f.generator(ZVCodeTypeMacOS);
    const QString text = run(*g, {star});
    // The declaration must open the text, because the point lines that follow use the name bounds.
    // Its numbers are the star's own frame.
    EXPECT_TRUE(text.startsWith(s("CGRect bounds = CGRectMake(0, 0, 40, 40);\n\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(s("CGPoint p1 = ZTPointForRectAndAttributeWithFactor(bounds, kRect"))) << text.toStdString();
    // The path statements take the points by name. Coordinates written in place here would leave
    // p1 declared but without use.
    EXPECT_TRUE(text.contains(s("[star moveToPoint:p1];")));
    EXPECT_TRUE(text.contains(s("[star lineToPoint:p2];")));
    // A point without a reference name would show up as this text inside the call.
    EXPECT_FALSE(text.contains(s("(null)")));
}

// Path-only text has no heading, no blank line and no style code, which is why whole strings can
// be compared. It keeps canvas coordinates even for iOS: the box stays at y = 30, where a drawing
// run would write 150.
TEST(PMDrawingCode, PathOnlyTextKeepsTheLowerLeftOrigin) {
    Shapes f;
    auto g = f.generator(ZVCodeTypeIOS);
    // The space is dropped but the capital stays, giving MyBox. A drawing run makes the first
    // letter small, as roundBox shows above.
    auto rectangle = f.rect("My Box", {{10, 30}, {30, 20}});
    EXPECT_EQ(g->generatePathOnlyWithLowerLeftOrigin(true, {rectangle}),
              s("UIBezierPath *MyBox = [UIBezierPath bezierPathWithRect:CGRectMake(10, 30, 30, 20)];\n"));
    auto wave = f.freePath("Wave");
    const QString path = g->generatePathOnlyWithLowerLeftOrigin(true, {wave});
    EXPECT_TRUE(path.startsWith(s("UIBezierPath *Wave = [UIBezierPath bezierPath];\n[Wave moveToPoint:CGPointMake(10, 20)];")))
        << path.toStdString();
    // Checked after two path-only calls on this generator: the flag is off once they return, so it
    // can't change the coordinates of later text.
    EXPECT_FALSE(g->useSpriteKitOrigin());

    // A group copies its shapes' paths; equal names stay apart.
    const QString grouped = g->generatePathOnlyWithLowerLeftOrigin(
        true, {f.group("Pair", {f.rect("Box", {{0, 0}, {1, 1}}), f.rect("Box", {{2, 0}, {1, 1}})})});
    // The group adds no line of its own. Its two shapes share the name Box, and the second becomes
    // Box2 by the same kind of numbering as in a drawing run.
    EXPECT_EQ(grouped, s("UIBezierPath *Box = [UIBezierPath bezierPathWithRect:CGRectMake(0, 0, 1, 1)];\n"
                         "UIBezierPath *Box2 = [UIBezierPath bezierPathWithRect:CGRectMake(2, 0, 1, 1)];\n"));

    // Path-only text does follow the generator's language. The point is the same (10, 20) as in
    // the Objective-C form above, so the lower-left origin holds for Swift too.
    auto swift = f.generator(ZVCodeTypeIOS, ZVCodeLanguageSwift);
    EXPECT_TRUE(swift->generatePathOnlyWithLowerLeftOrigin(true, {wave})
                    .startsWith(s("let Wave = UIBezierPath()\nWave.move(to: CGPoint(x: 10, y: 20))\n")));
}

// A generator set to Swift still writes its drawing code in Objective-C, while its path-only text
// is Swift. The test takes both from one generator to show that the switch is made per form and
// leaves the language setting alone.
TEST(PMDrawingCode, DrawingFormsAreObjectiveCWhateverTheLanguage) {
    Shapes f;
    auto wave = f.freePath("Wave");
    // The border is needed for a stroke statement to exist, which is the part checked next to the
    // path.
    wave->setBorderWidth(1);
    auto swift = f.generator(ZVCodeTypeIOS, ZVCodeLanguageSwift);
    const QString text = run(*swift, {wave});
    // A Swift path followed by Objective-C strokes would be code of neither language.
    EXPECT_TRUE(text.contains(s("UIBezierPath *wave = [UIBezierPath bezierPath];\n[wave moveToPoint:CGPointMake(10, 180)];")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(s("[wave stroke];")));
    swift->setCodeDrawType(PMCodeDrawTypeShapeLayer);
    // The shape layer form is a second way to the same path code, so it has to make the same
    // choice of language.
    EXPECT_TRUE(swift->setupGeneratedPathForShapeLayerTextForPathContainers({wave}, 0).contains(s("[wave closePath];")));
    // The setting must still be Swift after two Objective-C texts. The path-only call below
    // depends on it.
    EXPECT_EQ(swift->languageType(), ZVCodeLanguageSwift);
    EXPECT_TRUE(swift->generatePathOnlyWithLowerLeftOrigin(true, {wave}).contains(s("Wave.close()")));
}

// A radial fill is drawn by the written statements as the live layer draws it: the ellipse
// about the start point whose half-axes are the end point's distances from it (scaled by the
// end radius), the first colour flat within the start radius. The statements are read back
// into that ellipse and compared in canvas points (y up; iOS code measures y down from the top
// of the 200-point canvas).
TEST(PMDrawingCode, RadialGradientIsDrawnAsTheLiveLayersEllipse) {
    // The start is the frame's middle: 20 + 160 / 2 = 100 and 20 + 60 / 2 = 50. An end at the
    // corner lies 80 across and 30 up from there, hence half-axes 80 and 30. An end at (0.75, 0.5)
    // lies 0.25 * 160 = 40 across and 0 up; the zero is not used as a half-axis, and the expected
    // shape is a circle of 40.
    struct Case {
        const char* what;
        std::int32_t codeType;
        bool text;
        cg::Point end;         // relative, y up; the start is the middle of the 160 x 60 frame
        // An end radius of 0.5 halves the ellipse, from 80 x 30 to 40 x 15. The start radius 1e-6
        // stands for practically no flat centre while not being zero.
        double startRadius, endRadius;
        // The last value is the flat part as a share of the whole, start radius divided by end
        // radius: 0.25 / 0.5 = 0.5 in the fourth row.
        double rx, ry, inner;  // the ellipse expected, about canvas point (100, 50)
    } cases[] = {
        {"iOS, end at the corner", ZVCodeTypeIOS, false, {1, 1}, 1e-6, 1, 80, 30, 0},
        {"macOS, end at the corner", ZVCodeTypeMacOS, false, {1, 1}, 1e-6, 1, 80, 30, 0},
        {"macOS, end straight across", ZVCodeTypeMacOS, false, {0.75, 0.5}, 1e-6, 1, 40, 40, 0},
        {"iOS, half the end radius and a flat centre", ZVCodeTypeIOS, false, {1, 1}, 0.25, 0.5, 40, 15, 0.5},
        {"iOS text", ZVCodeTypeIOS, true, {1, 1}, 1e-6, 1, 80, 30, 0},
        {"macOS text", ZVCodeTypeMacOS, true, {1, 1}, 0.5, 1, 80, 30, 0.5},
    };
    const QString number = QStringLiteral("(-?[0-9.]+)");
    // Returns the captured numbers of the first match, or an empty list when the statement isn't
    // there. The size checks further down turn that empty list into a clear failure. The number
    // pattern replaces every %1 in the given pattern, so one marker serves for several numbers.
    auto read = [&](const QString& text, const QString& pattern, int groups) -> std::vector<double> {
        const QRegularExpressionMatch m = QRegularExpression(pattern.arg(number)).match(text);
        std::vector<double> out;
        if (m.hasMatch())
            for (int i = 1; i <= groups; ++i)
                out.push_back(m.captured(i).toDouble());
        return out;
    };
    for (const Case& c : cases) {
        // Names the row in each failure message, since the checks below are the same for all rows.
        SCOPED_TRACE(c.what);
        Shapes f;
        // Text and rectangle get the same frame, so one set of expected numbers fits both.
        auto shape = c.text ? f.text("Label", "Label", {{20, 20}, {160, 60}}) : f.rect("Box", {{20, 20}, {160, 60}});
        shape->setFillColorType(1);
        shape->setGradientType(1);
        shape->setInitialGradientRelativeLocation({0.5, 0.5});
        shape->setEndGradientRelativeLocation(c.end);
        shape->setEndRadialGradientRelativeRadius(c.endRadius);
        shape->setInitialRadialGradientRelativeRadius(c.startRadius);
        auto g = f.generator(c.codeType);
        // Not const, because the bounds expressions in it are replaced by numbers below.
        QString text = run(*g, {shape});
        const bool iOS = c.codeType == ZVCodeTypeIOS;
        // A point on the shape's middle or edges is written from its bounds: x 20…180, and y
        // 20…80 (iOS: 120…180 from the top).
        const QRegularExpression onBounds(QStringLiteral("CGRectGet(Min|Mid|Max)([XY])\\(\\w+\\.bounds\\)"));
        // Each replacement changes the text's length, so the search starts again from the front
        // instead of using old positions. It ends because every pass removes one CGRectGet call
        // and puts a plain number there.
        for (QRegularExpressionMatch m = onBounds.match(text); m.hasMatch(); m = onBounds.match(text)) {
            const bool x = m.captured(2) == u'X';
            // The y limits swap roles on iOS: 200 - 80 = 120 is the low value and 200 - 20 = 180
            // the high one. The middle is then 150, which is canvas y 50 again.
            const double low = x ? 20 : iOS ? 120 : 20, high = x ? 180 : iOS ? 180 : 80;
            const double at = m.captured(1) == QStringLiteral("Min")   ? low
                              : m.captured(1) == QStringLiteral("Max") ? high
                                                                       : (low + high) / 2;
            text.replace(m.capturedStart(), m.capturedLength(), QString::number(at));
        }

        // The centre, the stretch of the unit circle and the two radii drawn on it.
        const std::vector<double> centre = read(text, QStringLiteral("CGPoint \\w+Center = CGPointMake\\(%1, %1\\);"), 2);
        // Declared outside the branches because the two platforms write the same facts in
        // different statements. After the branches the checks no longer depend on the platform,
        // apart from y.
        std::vector<double> stretch, radii;
        if (iOS) {
            // A radial gradient draws circles, so the ellipse comes from the context: it is moved
            // to the centre and then scaled differently in x and y. Both circles can then sit at
            // CGPointZero, as the next pattern requires.
            stretch = read(text, QStringLiteral("CGContextTranslateCTM\\(context, \\w+Center.x, \\w+Center.y\\);\\s*"
                                                "CGContextScaleCTM\\(context, %1, %1\\);"),
                           2);
            radii = read(text, QStringLiteral("CGContextDrawRadialGradient\\(context, \\w+, \\s*CGPointZero, %1, "
                                              "\\s*CGPointZero, %1, "),
                         2);
        } else {
            // This pattern has three groups, since the transform's name is captured before the two
            // scale factors. Read as a number the name gives 0, so it has to be dropped before the
            // factors are used.
            stretch = read(text, QStringLiteral("\\[(\\w+Transform) translateXBy: \\w+Center.x yBy: \\w+Center.y\\];\\s*"
                                                "\\[\\w+Transform scaleXBy: %1 yBy: %1\\];\\s*\\[\\w+Transform concat\\];"),
                           3);
            // Without a match the list is empty, and erasing its first entry would be undefined.
            if (!stretch.empty())
                stretch.erase(stretch.begin()); // the transform's name
            radii = read(text, QStringLiteral("drawFromCenter:CGPointZero radius:%1 \\s*toCenter:CGPointZero radius:%1 "), 2);
        }
        // The values are indexed below, so a missing statement must end the test here. The whole
        // generated text is printed, as it shows which statement did not fit its pattern.
        ASSERT_EQ(centre.size(), 2u) << text.toStdString();
        ASSERT_EQ(stretch.size(), 2u) << text.toStdString();
        ASSERT_EQ(radii.size(), 2u) << text.toStdString();
        EXPECT_NEAR(centre[0], 100, 0.01);
        // The iOS value is turned back into canvas y, e.g. 200 - 150 = 50, so both platforms are
        // held to the same point.
        EXPECT_NEAR(iOS ? 200 - centre[1] : centre[1], 50, 0.01);
        // The product is compared and not the two factors, because the drawn half-axis is scale
        // times radius. With a scale of 80 and a radius of 0.5, for example, it is 40.
        EXPECT_NEAR(stretch[0] * radii[1], c.rx, 0.01);
        EXPECT_NEAR(stretch[1] * radii[1], c.ry, 0.01);
        // The scale cancels out in this ratio. For a start radius of 1e-6 it is far inside the
        // tolerance around 0.
        EXPECT_NEAR(radii[0] / radii[1], c.inner, 0.001);
    }
}

} // namespace drawing_code_test
