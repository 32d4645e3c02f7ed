// Drawing code of text shapes in the draw-method form.
#include "CodegenFakes.h"
#include "DrawingShapes.h"

#include <gtest/gtest.h>

namespace text_drawing_code_test {

using codegen_test::s;
using drawing_test::Shapes;

// Each row styles the same text shape, writes its drawing code and looks for pieces that must or
// must not be there. Only the style and the platform differ, so titleRect is the same throughout:
// its y is 200 - (30 + 20) = 150.
TEST(PMTextDrawingCode, TextStatements) {
    struct Case {
        const char* what;
        std::int32_t codeType;
        // Changes the shape before its code is written; an empty body leaves the defaults.
        std::function<void(PMPathGroup&)> style;
        // A piece that spans several lines also fixes their order. In the stroke row the stroke
        // pass must end before the fill pass begins, and it works on a mutable copy of the
        // attributes, so the border colour does not reach the fill.
        std::vector<const char*> present;
        // Pieces of steps the style did not ask for, such as a context for plain text or a
        // rotation for a full turn of 360 degrees, and leftovers such as (null) or a doubled
        // semicolon.
        std::vector<const char*> absent;
    };
    // On iOS y points down, so a rotation of 30 is written as -30, in radians; macOS keeps 30
    // degrees. The iOS code moves the origin to the rotation point, turns, and moves back, so the
    // text turns about that point. The iOS mask is turned over in place: a shift of 2 * 150 + 20 =
    // 320 and a scale of -1 send y to 320 - y, so the rectangle from 150 to 170 lands on itself
    // with its image upside down, as clipping to a mask in these coordinates needs.
    const Case cases[] = {
        {"plain", ZVCodeTypeIOS, [](PMPathGroup&) {},
         {"\n//// Title drawing", "NSString* title = @\"Hello \\\"you\\\"\\n\"; \n",
          "CGRect titleRect = CGRectMake(10, 150, 100, 20);", "NSMutableParagraphStyle* titleStyle = ",
          "NSDictionary* titleFontAttribute = ", "[title drawInRect:titleRect withAttributes:titleFontAttribute];"},
         {"context", "Rotation", "CGRectInset"}},
        {"a full turn writes no rotation", ZVCodeTypeIOS, [](PMPathGroup& t) { t.setRotation(360); }, {},
         {"rotation", "Rotation"}},
        {"insets are whole points", ZVCodeTypeIOS,
         [](PMPathGroup& t) {
             // The inset is rounded and not cut off: 3.6 becomes 4 in the CGRectInset call, while
             // the vertical 0 stays 0. The rectangle is also moved by 2 points first, which the
             // plain row does not do.
             t.setTextHorizontalInset(3.6);
             t.setTextVerticalInset(0);
         },
         {"[title drawInRect:CGRectInset(CGRectOffset(titleRect, 0, 2), 4, 0) withAttributes:titleFontAttribute];"}, {}},
        {"stroke before fill", ZVCodeTypeMacOS, [](PMPathGroup& t) { t.setBorderWidth(2); },
         {"CGContextRef context = [[NSGraphicsContext currentContext] graphicsPort];",
          "CGContextSetLineWidth(context, 2);\nCGContextSetLineJoin(context, kCGLineJoinRound);\n"
          "CGContextSetTextDrawingMode(context, kCGTextStroke);\n"
          "NSMutableDictionary *strokeAttr =  titleFontAttribute.mutableCopy ;\n"
          "[strokeAttr setValue:[NSColor blackColor] forKey:NSForegroundColorAttributeName];\n"
          "[title drawInRect:titleRect withAttributes:strokeAttr];\n\n\n"
          "CGContextSetTextDrawingMode(context, kCGTextFill);\n"
          "[title drawInRect:titleRect withAttributes:titleFontAttribute];"},
         {}},
        {"iOS rotation", ZVCodeTypeIOS, [](PMPathGroup& t) { t.setRotation(30); },
         {"//Title context rotation", "CGContextSaveGState(context);", "CGPoint titleRotationPoint = CGPointMake(",
          "CGContextTranslateCTM(context, titleRotationPoint.x, titleRotationPoint.y);",
          "CGContextRotateCTM(context, -30 * M_PI/180.0);",
          "CGContextTranslateCTM(context, -titleRotationPoint.x, -titleRotationPoint.y);", "//Title restore rotation",
          "CGContextRestoreGState(context);"},
         {}},
        {"macOS rotation", ZVCodeTypeMacOS, [](PMPathGroup& t) { t.setRotation(30); },
         {"NSAffineTransform* titleRotation = [NSAffineTransform transform];",
          "[titleRotation translateXBy: titleRotationPoint.x yBy: titleRotationPoint.y];",
          "[titleRotation rotateByDegrees:30];", "[titleRotation concat];",
          "[NSGraphicsContext restoreGraphicsState];"},
         {}},
        {"outer shadow", ZVCodeTypeMacOS, [](PMPathGroup& t) { Shapes::setOuterShadow(t); },
         {"NSShadow* titleShadow = [[NSShadow alloc] init];", "[NSGraphicsContext saveGraphicsState];\n{",
          "[titleShadow set];\n\t[title drawInRect:"},
         {}},
        {"iOS gradient through a mask", ZVCodeTypeIOS, [](PMPathGroup& t) { t.setFillColorType(1); },
         {"CGColorSpaceRef colorSpace = CGColorSpaceCreateDeviceRGB();",
          "// Title drawn into titleImage to be used as mask",
          "UIGraphicsBeginImageContextWithOptions(titleRect.size, NO, 0);",
          "CGContextRef titleImageContext = UIGraphicsGetCurrentContext();\n",
          "CGContextSaveGState(titleImageContext);",
          "CGRect titleImageContextRect = CGRectMake(0, 0, 100, 20);",
          "[title drawInRect:titleImageContextRect withAttributes:titleFontAttribute];",
          "CGImageRef titleImageCG = CGBitmapContextCreateImage(titleImageContext);", "UIGraphicsEndImageContext();",
          "CGContextTranslateCTM(context, 0, 2*CGRectGetMinY(titleRect) + CGRectGetHeight(titleRect));",
          "CGContextScaleCTM(context, 1.0, -1.0);", "CGContextClipToMask(context, titleRect, titleImageCG);",
          "CGGradientRef titlegradient = CGGradientCreateWithColors(colorSpace, ", "CGContextDrawLinearGradient(context, titlegradient"},
         {";;", "(null)", "BeginTransparencyLayer"}},
        {"shadow on the gradient", ZVCodeTypeIOS,
         [](PMPathGroup& t) {
             // Fill type 1 is the gradient. The text is first drawn into an image, and the
             // gradient is then painted through that image as a mask.
             t.setFillColorType(1);
             Shapes::setOuterShadow(t);
             // Type 1 puts the shadow on the painted gradient. The transparency layer makes the
             // result cast one shadow as a whole. The absent piece is the same shadow set ahead of
             // the mask image, where it would lie outside the gradient's saved state.
             t.setShadowFillType(1);
         },
         // The context's shadow is set inside the gradient's block, so it ends with it.
         {"// Title gradient drawing\nCGContextSaveGState(context);\n{\n\tCGContextSetShadowWithColor(context, "
          "CGSizeMake(2, 3), 4, ",
          "CGContextBeginTransparencyLayer(context, NULL);", "CGContextEndTransparencyLayer(context);"},
         {"CGSizeMake(2, 3), 4, [UIColor colorWithRed:0 green:0 blue:0 alpha:0.333].CGColor);\n\n// Title drawn into"}},
        {"shadow in the mask", ZVCodeTypeIOS,
         [](PMPathGroup& t) {
             t.setFillColorType(1);
             Shapes::setOuterShadow(t);
             // Type 0 sets the shadow on the image's own context, so it becomes part of the mask
             // and the gradient shows through it as well. No transparency layer is then needed.
             t.setShadowFillType(0);
         },
         {"CGContextSetShadowWithColor(titleImageContext, "}, {"BeginTransparencyLayer"}},
        {"macOS gradient", ZVCodeTypeMacOS, [](PMPathGroup& t) { t.setFillColorType(1); },
         {"NSImage* titleImage = [[NSImage alloc] initWithSize:titleRect.size];", "[titleImage lockFocus];",
          "[titleImage unlockFocus];",
          "CGImageRef titleImageCG = CGImageSourceCreateImageAtIndex(CGImageSourceCreateWithData((__bridge "
          "CFDataRef)[titleImage TIFFRepresentation], NULL), 0, NULL);",
          "NSGradient* titlegradient = [[NSGradient alloc] initWithColorsAndLocations:", "[titlegradient drawFromPoint:"},
         {"(null)"}},
    };
    for (const Case& c : cases) {
        Shapes f;
        // The quotes and the closing line break must both appear as escapes in the generated
        // literal; a real line break there would split the string over two lines.
        auto text = f.text("Title", "Hello \"you\"\n", {{10, 30}, {100, 20}});
        c.style(*text);
        auto g = f.generator(c.codeType);
        const QString code = g->generateTextFromPathContainers({text});
        drawing_test::expectPieces(code, c.present, c.absent, c.what);
    }
}

} // namespace text_drawing_code_test
