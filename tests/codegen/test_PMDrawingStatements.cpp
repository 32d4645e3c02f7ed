// The statement builders of drawing code, per platform and language.
#include "CodegenFakes.h"
#include "codegen/PMCodeGenerator.h"
#include "platform/ns/UserDefaults.h"

#include <gtest/gtest.h>

#include <functional>

namespace drawing_statements_test {

using codegen_test::s;
// Shows a missing statement as a visible word, so a table row can tell "no such statement here"
// from an empty string. The rounded path on the other platform, for one, expects an empty string
// and not <nil>.
QString orNil(const codegen::CodeText& t) { return t ? *t : QStringLiteral("<nil>"); }

// Platform and language as the plain numbers that the generator's setters take. Keeping them
// together lets a row name its target in one word.
struct Target {
    std::int32_t codeType;
    std::int32_t language;
};
// The rows below show the meaning: code type 0 writes UIKit names, 1 writes AppKit names, and
// language 1 writes Swift. kOther has a code type that is neither of the two, to see what the
// builders return when they have no platform to write for.
constexpr Target kIOS{0, 0}, kMac{1, 0}, kIOSSwift{0, 1}, kMacSwift{1, 1}, kOther{2, 0};

// Each generator gets its own defaults object and is fully set up before it is returned, so the
// tests don't influence each other through shared settings.
std::shared_ptr<PMCodeGenerator> generator(Target t) {
    auto g = std::make_shared<PMCodeGenerator>(std::make_shared<ns::UserDefaults>());
    g->setCodeType(t.codeType);
    g->setLanguageType(t.language);
    // Builders such as CGContextSetAlpha take no context argument. The name set here is the one
    // that appears in their output.
    g->setContextVarName(QStringLiteral("context"));
    return g;
}

// One row: a target, a call and the exact text it must give. The arguments are mostly short dummy
// names such as p and q, so the expected text shows where each argument ends up.
struct Case {
    const char* what;
    Target target;
    // Returns a plain string for the comparison. Builders that may have no result are wrapped in
    // orNil inside the row, and the others are returned as they are.
    std::function<QString(PMCodeGenerator&)> build;
    const char* expected;
};

// The builders differ in what they need. Moving and closing are spelled alike on both platforms,
// and closing works even without a known one. Declaring a path or adding a line depends on the
// platform, and gives no text for the other one.
TEST(PMDrawingStatements, PathConstructionPerPlatformAndLanguage) {
    // Some rows guard easy mistakes. The curve takes the end point before the control points,
    // though a path is often thought of the other way round. The iOS rounded path uses the first
    // radius, 4, and drops the 5. Cap style 0 writes nothing, and an unknown winding rule such as
    // 5 gives no text instead of a wrong constant.
    const Case cases[] = {
        {"declare iOS", kIOS, [](auto& g) { return orNil(g.createPathTextForVariable("star")); },
         "UIBezierPath *star = [UIBezierPath bezierPath];"},
        {"declare macOS Swift", kMacSwift, [](auto& g) { return orNil(g.createPathTextForVariable("star")); },
         "let star = NSBezierPath()"},
        {"declare other platform", kOther, [](auto& g) { return orNil(g.createPathTextForVariable("star")); }, "<nil>"},
        {"move ObjC", kMac, [](auto& g) { return orNil(g.moveToPointTextVariableName("p", "q")); }, "[p moveToPoint:q];"},
        {"move Swift", kIOSSwift, [](auto& g) { return orNil(g.moveToPointTextVariableName("p", "q")); },
         "p.move(to: q)"},
        {"line iOS", kIOS, [](auto& g) { return orNil(g.lineToPointTextVariableName("p", "q")); },
         "[p addLineToPoint:q];"},
        {"line macOS", kMac, [](auto& g) { return orNil(g.lineToPointTextVariableName("p", "q")); }, "[p lineToPoint:q];"},
        {"line iOS Swift", kIOSSwift, [](auto& g) { return orNil(g.lineToPointTextVariableName("p", "q")); },
         "p.addLine(to: q)"},
        {"line macOS Swift", kMacSwift, [](auto& g) { return orNil(g.lineToPointTextVariableName("p", "q")); },
         "p.line(to: q)"},
        {"line other platform", kOther, [](auto& g) { return orNil(g.lineToPointTextVariableName("p", "q")); }, "<nil>"},
        {"curve iOS: end point first", kIOS,
         [](auto& g) { return orNil(g.curveToPointTextVariablename("p", "e", "c1", "c2")); },
         "[p addCurveToPoint:e controlPoint1:c1 controlPoint2:c2];"},
        {"curve macOS Swift", kMacSwift,
         [](auto& g) { return orNil(g.curveToPointTextVariablename("p", "e", "c1", "c2")); },
         "p.curve(to: e, controlPoint1:c1, controlPoint2:c2)"},
        {"close ObjC", kOther, [](auto& g) { return g.closePathTextVariableName("p"); }, "[p closePath];"},
        {"close Swift", kIOSSwift, [](auto& g) { return g.closePathTextVariableName("p"); }, "p.close()"},
        {"rect path iOS", kIOS, [](auto& g) { return g.NSBezierPathDeclare_VarNameBezierPathWithRect("r", "R"); },
         "UIBezierPath *r = [UIBezierPath bezierPathWithRect:R];"},
        {"rect path Swift", kIOSSwift, [](auto& g) { return g.NSBezierPathDeclare_VarNameBezierPathWithRect("r", "R"); },
         "let r = UIBezierPath(rect: R)"},
        {"oval path macOS", kMac, [](auto& g) { return g.NSBezierPathDeclare_VarNameBezierPathWithOvalInRect("o", "R"); },
         "NSBezierPath *o = [NSBezierPath bezierPathWithOvalInRect:R];"},
        {"rounded path iOS writes one radius", kIOS,
         [](auto& g) { return g.NSBezierPathDeclare_VarNameBezierPathWithRoundedRect("r", "R", "4", "5"); },
         "UIBezierPath *r = [UIBezierPath bezierPathWithRoundedRect:R cornerRadius:4];"},
        {"rounded path macOS", kMac,
         [](auto& g) { return g.NSBezierPathDeclare_VarNameBezierPathWithRoundedRect("r", "R", "4", "5"); },
         "NSBezierPath *r = [NSBezierPath bezierPathWithRoundedRect:R xRadius:4 yRadius:5];"},
        {"rounded path other platform", kOther,
         [](auto& g) { return g.NSBezierPathDeclare_VarNameBezierPathWithRoundedRect("r", "R", "4", "5"); }, ""},
        {"cap round iOS", kIOS, [](auto& g) { return orNil(g.bezierPathPropertyLineCapStyle_VarName("p", 1)); },
         "p.lineCapStyle = kCGLineCapRound;"},
        {"cap square macOS", kMac, [](auto& g) { return orNil(g.bezierPathPropertyLineCapStyle_VarName("p", 2)); },
         "p.lineCapStyle = NSSquareLineCapStyle;"},
        {"cap butt writes nothing", kIOS, [](auto& g) { return orNil(g.bezierPathPropertyLineCapStyle_VarName("p", 0)); },
         "<nil>"},
        {"join bevel macOS", kMac, [](auto& g) { return orNil(g.bezierPathPropertyLineJoinStyle_VarName("p", 2)); },
         "p.lineJoinStyle = NSBevelLineJoinStyle;"},
        {"append iOS", kIOS, [](auto& g) { return orNil(g.bezierPath_AppendBezierPathVarName("a", "b")); },
         "[a appendPath: b];"},
        {"append macOS", kMac, [](auto& g) { return orNil(g.bezierPath_AppendBezierPathVarName("a", "b")); },
         "[a appendBezierPath: b];"},
        {"winding iOS", kIOS, [](auto& g) { return orNil(g.bezierPath_setWindingRuleVarName("p", 1)); },
         "p.usesEvenOddFillRule = YES;"},
        {"winding macOS", kMac, [](auto& g) { return orNil(g.bezierPath_setWindingRuleVarName("p", 0)); },
         "[p setWindingRule:NSNonZeroWindingRule];"},
        {"winding macOS unknown rule", kMac, [](auto& g) { return orNil(g.bezierPath_setWindingRuleVarName("p", 5)); },
         "<nil>"},
    };
    for (const Case& c : cases) {
        // The generator is new for each row, so a name declared by one builder can't change what a
        // later row gets.
        auto g = generator(c.target);
        // The whole string is compared, down to semicolons and spaces, because these pieces are
        // joined into source code as they are.
        EXPECT_EQ(c.build(*g), s(c.expected)) << c.what;
    }
}

// The platforms draw by different means here. iOS works on a CGContext with C functions, while
// macOS uses NSGraphicsContext, NSGradient and NSShadow objects. A builder whose statement has no
// counterpart on the target gives no text, as with the macOS colour space and the iOS gradient
// with stops.
TEST(PMDrawingStatements, ContextStateGradientsAndShadows) {
    // Saving and restoring are not symmetrical on the other platform: the save gives nothing,
    // while the restore still writes its closing brace. On iOS the shadow's name "sh" disappears
    // from the result, because the shadow is set on the context and there is no object to name.
    // The long statements keep their line breaks and tabs, including the space before a break.
    const Case cases[] = {
        {"save iOS with bracket", kIOS,
         [](auto& g) { return orNil(g.GraphicsContext_SaveGraphicsState_OpenBracket(true)); },
         "CGContextSaveGState(context);\n{"},
        {"save macOS", kMac, [](auto& g) { return orNil(g.GraphicsContext_SaveGraphicsState_OpenBracket(false)); },
         "[NSGraphicsContext saveGraphicsState];"},
        {"save other platform", kOther,
         [](auto& g) { return orNil(g.GraphicsContext_SaveGraphicsState_OpenBracket(true)); }, "<nil>"},
        {"restore other platform keeps the brace", kOther,
         [](auto& g) { return g.GraphicsContext_RestoreGraphicsState_CloseBracket(true); }, "}\n"},
        {"restore in a named context", kIOS,
         [](auto& g) { return g.GraphicsContextRestoreGraphicsState_CloseBracket("imageContext", true); },
         "}\nCGContextRestoreGState(imageContext);"},
        {"context iOS", kIOS, [](auto& g) { return orNil(g.CGContextDeclareWithContextName("context")); },
         "CGContextRef context = UIGraphicsGetCurrentContext();"},
        {"context macOS", kMac, [](auto& g) { return orNil(g.CGContextDeclareWithContextName("context")); },
         "CGContextRef context = [[NSGraphicsContext currentContext] graphicsPort];"},
        {"colour space macOS", kMac, [](auto& g) { return orNil(g.CGColorSpaceDeclareWithColorSpaceNameName("cs")); },
         "<nil>"},
        {"alpha", kMac, [](auto& g) { return g.CGContextSetAlpha("0.5"); }, "CGContextSetAlpha(context, 0.5);"},
        {"gradient iOS", kIOS,
         [](auto& g) { return orNil(g.GradientDeclareWithVarNameInitWithColor("g", "cols", "locs", "cs")); },
         "CGGradientRef g = CGGradientCreateWithColors(cs, (__bridge CFArrayRef)cols, locs);"},
        {"gradient with stops iOS", kIOS,
         [](auto& g) { return orNil(g.GradientDeclareWithVarNameInitWithColorsAndLocations("g", "list")); }, "<nil>"},
        {"linear iOS", kIOS, [](auto& g) { return orNil(g.GradientVarNameDrawFromPoint("g", "a", "b", "0")); },
         "CGContextDrawLinearGradient(context, g, \n\ta, \n\tb, \n\t0);"},
        {"radial macOS", kMac,
         [](auto& g) { return orNil(g.GradientVarNameDrawFromCenter("g", "a", "1", "b", "2", "0")); },
         "[g drawFromCenter:a radius:1 \n\ttoCenter:b radius:2 \n\toptions:0];"},
        {"shadow iOS is set on the context", kIOS,
         [](auto& g) { return orNil(g.NSShadowSetShadowVarName("sh", "off", "3", "col")); },
         "CGContextSetShadowWithColor(context, off, 3, col.CGColor);"},
        {"shadow macOS", kMac, [](auto& g) { return orNil(g.NSShadowSetShadowVarName("sh", "off", "3", "col")); },
         "[sh setShadowColor: col]; \n[sh setShadowOffset: off]; \n[sh setShadowBlurRadius:3];"},
        {"shadow declarations", kIOS,
         [](auto& g) { return orNil(g.declareShadowColorVarName("c", "C", "o", "O", "b", "B")); },
         "UIColor* c = C; \nCGSize o = O; \nCGFloat b = B;"},
        {"translate Swift", kMacSwift, [](auto& g) { return g.NSAffineTransform_VarNameTranslateXBy("t", "1", "2"); },
         "t.translateXBy(1, yBy: 2)"},
        {"rotate by degrees keeps the run's digits", kMac,
         [](auto& g) { return g.NSAffineTransform_VarNameRotateByDegrees("t", 123.45); },
         "[t rotateByDegrees:123.45];"},
        {"translation Swift", kIOSSwift, [](auto& g) { return g.CGAffineTransformMakeTranslation("1", "2"); },
         "CGAffineTransform(translationX:1, y:2)"},
        {"scale ObjC", kIOS, [](auto& g) { return g.CGAffineTransformScale("t", "1", "-1"); },
         "CGAffineTransformScale(t, 1, -1);"},
        {"image context", kIOS, [](auto& g) { return g.UIGraphicsBeginImageContextWithOptions("r.size", false, 0); },
         "UIGraphicsBeginImageContextWithOptions(r.size, NO, 0);"},
        {"image at index", kMac, [](auto& g) { return g.CGImageSourceCreateImageAtIndex("src", 0); },
         "CGImageSourceCreateImageAtIndex(src, 0, NULL);"},
    };
    for (const Case& c : cases) {
        // The angle row relies on the new generator's default digits: 123.45 must come out whole
        // and not rounded.
        auto g = generator(c.target);
        EXPECT_EQ(c.build(*g), s(c.expected)) << c.what;
    }
}

// Names and keys can contain quote marks, which would end the string literal early in the
// generated code. The helpers put a backslash before them, so Gill "Sans" stays one literal.
TEST(PMDrawingStatements, TextHelpersEscapeWhatTheyQuote) {
    // A key that is a known constant, such as NSForegroundColorAttributeName, is written bare,
    // because quoted it would be a different string. Another key becomes a quoted literal: with @
    // in Objective-C, without it in Swift. The semicolon helper gives an empty string for Swift,
    // so callers can append it without asking for the language.
    const Case cases[] = {
        {"font iOS", kIOS, [](auto& g) { return orNil(g.fontWithName("Gill \"Sans\"", "12")); },
         "[UIFont fontWithName:@\"Gill \\\"Sans\\\"\" size:12]"},
        {"font other platform", kOther, [](auto& g) { return orNil(g.fontWithName("Helvetica", "12")); }, "<nil>"},
        {"constant key bare", kIOS,
         [](auto& g) { return g.setValueStringForKey("red", "NSForegroundColorAttributeName", "attrs"); },
         "[attrs setValue:red forKey:NSForegroundColorAttributeName];"},
        {"other key quoted", kIOS, [](auto& g) { return g.setValueStringForKey("v", "font\"x", "attrs"); },
         "[attrs setValue:v forKey:@\"font\\\"x\"];"},
        {"key path Swift", kIOSSwift, [](auto& g) { return g.setValueStringForKeypath("v", "position.x", "layer"); },
         "layer.setValue(v, forKeyPath:\"position.x\")"},
        {"semicolon", kIOSSwift, [](auto& g) { return g.semicolonIfNotSwift(); }, ""},
        {"colour class macOS", kMac, [](auto& g) { return orNil(g.currentClassStringForNSColor()); }, "NSColor"},
    };
    for (const Case& c : cases) {
        auto g = generator(c.target);
        // The doubled backslashes belong to this file's own string literals; the generated text
        // holds one backslash before each inner quote.
        EXPECT_EQ(c.build(*g), s(c.expected)) << c.what;
    }
}

// The generator remembers which point names it has declared, so this test keeps one generator over
// several calls where the tables above take a new one per row.
TEST(PMDrawingStatements, NamedPointsAreDeclaredOnceRectanglesEveryTime) {
    auto g = generator(kIOS);
    // The two flags ask for the type in front and the closing of the statement. With flags 0 and
    // no name, as further down, the bare expression is left, ready to be used as an argument.
    const std::int32_t declare = PMCodeGenerator::kDeclareType | PMCodeGenerator::kEndStatement;
    EXPECT_EQ(g->pointMakeTextVarName(QStringLiteral("p"), {1.5, 2}, declare), s("CGPoint p = CGPointMake(1.5, 2);"));
    // The call is the same as before but the type is gone. A second declaration of p in one scope
    // would not compile, so the repeated call becomes an assignment.
    EXPECT_EQ(g->pointMakeTextVarName(QStringLiteral("p"), {1.5, 2}, declare), s("p = CGPointMake(1.5, 2);"));
    EXPECT_EQ(g->pointMakeTextVarName(std::nullopt, {1.5, 2}, 0), s("CGPointMake(1.5, 2)"));
    EXPECT_EQ(g->rectMakeTextVarName(QStringLiteral("r"), {{0, 1}, {2, 3}}, declare),
              s("CGRect r = CGRectMake(0, 1, 2, 3);"));
    // Rectangles are not remembered: the same call gives the full declaration again. A caller that
    // reuses a rectangle's name in one scope has to leave out the type itself.
    EXPECT_EQ(g->rectMakeTextVarName(QStringLiteral("r"), {{0, 1}, {2, 3}}, declare),
              s("CGRect r = CGRectMake(0, 1, 2, 3);"));

    // A new generator has no remembered names, so p is declared afresh. It is a var and not a let
    // because the second call assigns to it again, and the end flag adds no semicolon in Swift.
    auto swift = generator(kIOSSwift);
    EXPECT_EQ(swift->pointMakeTextVarName(QStringLiteral("p"), {1.5, 2}, declare), s("var p = CGPoint(x: 1.5, y: 2)"));
    EXPECT_EQ(swift->pointMakeTextVarName(QStringLiteral("p"), {1.5, 2}, declare), s("p = CGPoint(x: 1.5, y: 2)"));
}

// A relative point is written as a rectangle, a named reference point on it and a factor. The
// table checks that the attribute numbers lead to the right names.
TEST(PMDrawingStatements, RelativePointsNameEveryReferencePoint) {
    auto g = generator(kIOS);
    const std::int32_t declare = PMCodeGenerator::kDeclareType | PMCodeGenerator::kEndStatement | 4;
    // The attribute number 33 turns into kRectUpperLeft. The factor is passed as finished text and
    // is placed in the call unchanged.
    EXPECT_EQ(orNil(g->functionPointDeclarationForMultiplyTypeWithFactorVarName(QStringLiteral("p1"), "bounds", 33,
                                                                                "CGPointMake(0.5, 0.25)", declare)),
              s("CGPoint p1 = ZTPointForRectAndAttributeWithFactor(bounds, kRectUpperLeft, CGPointMake(0.5, 0.25));"));
    // The table shows how a number is put together: 8, 16 or 32 for lower, middle or upper, plus
    // 1, 2 or 4 for left, middle or right. So 36 = 32 + 4 is the upper right and 18 = 16 + 2 the
    // centre. 0 names no point and 66 is not one of the nine sums, so both give no name.
    const struct {
        PMRectAttribute attribute;
        const char* name;
    } names[] = {{9, "kRectLowerLeft"},    {12, "kRectLowerRight"},   {33, "kRectUpperLeft"},
                 {36, "kRectUpperRight"},  {10, "kRectLowerMiddle"},  {34, "kRectUpperMiddle"},
                 {17, "kRectMiddleLeft"},  {20, "kRectMiddleRight"},  {18, "kRectCenter"},
                 {0, "<nil>"},             {66, "<nil>"}};
    for (const auto& n : names)
        EXPECT_EQ(orNil(PMCodeGenerator::stringForRectAttribute(n.attribute)), s(n.name)) << n.attribute;
    // Attribute 0 has no name, so the whole declaration is withheld. A half-filled call would not
    // compile.
    EXPECT_FALSE(g->functionPointDeclarationForMultiplyTypeWithFactorVarName(QStringLiteral("p2"), "bounds", 0, "f", 14));
}

// The position type decides for x and y separately whether the coordinate is read from the frame
// or written as the number given.
TEST(PMDrawingStatements, PositionTypesReadTheFrame) {
    auto g = generator(kIOS);
    // Both axes are covered here, x by 2 and y by 64, so neither 7 nor 8 from the point may appear
    // in the text.
    EXPECT_EQ(g->CGPointMakeWithPosType(2 + 64, "v.bounds", {7, 8}),
              s("CGPointMake(CGRectGetMinX(v.bounds), CGRectGetMaxY(v.bounds))"));
    // The 4 covers x alone. The 7 is replaced by the frame's middle, while y has no reference and
    // keeps its own 8.25.
    EXPECT_EQ(g->CGPointMakeWithPosType(4, "f", {7, 8.25}), s("CGPointMake(CGRectGetMidX(f), 8.25)"));
    // The number is written without a thousands separator. A comma inside 1234.5 would read as one
    // more argument of the call.
    EXPECT_EQ(g->CGRectMake({{1234.5, 0}, {10, 20}}), s("CGRectMake(1234.5, 0, 10, 20)"));
}

} // namespace drawing_statements_test
