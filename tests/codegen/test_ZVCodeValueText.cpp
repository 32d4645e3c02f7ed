/*
 * Checks how colours, points, sizes, rectangles, gradients and text attributes are turned into
 * source text for iOS or macOS, in Objective-C or Swift. Most tests build a formatter straight
 * from a small context of code type, language flags and canvas height, so no generator is
 * involved. The last test takes the context from a generator instead and shows that its settings
 * reach the formatter. Code type 0 yields the UIKit and CGRect forms and 1 the AppKit ones, and a
 * request with no matching form returns no value instead of an empty string.
 */
#include "codegen/CodegenFakes.h"
#include "codegen/ZVColorCodeText.h"
#include "codegen/ZVCodeValueText.h"

#include <gtest/gtest.h>

#include <QLocale>

using codegen::methodTextFromColor;

namespace {

using codegen_test::s;

// The swift3 flag counts only together with swift, while generatorSwift3 follows swift alone, so
// text(0, true, false) sets the two Swift 3 fields differently. The height is what y coordinates
// are flipped against: with the default 100, y 30 becomes 70.
ZVCodeValueText text(std::int32_t codeType, bool swift, bool swift3 = true, double height = 100) {
    ZVCodeValueContext c;
    c.codeType = codeType;
    c.objectSwift = swift;
    c.objectSwift3 = swift && swift3;
    c.generatorSwift3 = swift;
    c.canvasHeight = height;
    return ZVCodeValueText(c);
}

TEST(ZVColorCodeText, ColourForms) {
    using cg::Color;
    // A named colour is written by name only at full alpha: red at alpha 0.5 falls back to its
    // components. White and black behave the same way, and other greys use the white form.
    struct Case {
        // Names are matched on exact components. 0.6 as a float widens to a slightly different
        // double, so the second brown misses the name brownColor although its numbers still print
        // as 0.6, 0.4 and 0.2.
        Color color;
        // In hexadecimal a component is scaled by 255 and cut off, not rounded: 0.5 gives 127.5
        // and so 7F. Alpha has no place in the digits and is added separately when it is below 1.
        bool hex, swift, swift3;
        const char* text;
    } cases[] = {
        {Color::redColor(), false, false, false, "[UIColor redColor]"},
        {Color::redColor(), false, true, true, "UIColor.red"},
        {Color::redColor(), false, true, false, "UIColor.redColor()"},
        {Color::orangeColor(), false, false, false, "[UIColor orangeColor]"},
        {Color::colorWithCalibratedRed(1, 0, 0, 0.5), false, false, false,
         "[UIColor colorWithRed:1 green: 0 blue:0 alpha:0.5]"},
        // A component at 1 keeps three significant digits in Swift (alpha 0.75 was written 0.8).
        {Color::colorWithCalibratedRed(1, 0.25, 0.125, 0.75), false, true, true,
         "UIColor(red:1, green: 0.25, blue:0.125, alpha:0.75)"},
        {Color::colorWithCalibratedRed(0.6, 0.4, 0.2), false, false, false, "[UIColor brownColor]"},
        {Color::colorWithCalibratedRed(float(0.6), float(0.4), float(0.2)), false, false, false,
         "[UIColor colorWithRed:0.6 green: 0.4 blue:0.2 alpha:1]"},
        {Color::colorWithCalibratedRed(0.123456, 0.5, 0.5), false, false, false,
         "[UIColor colorWithRed:0.123 green: 0.5 blue:0.5 alpha:1]"},
        // Hexadecimal: a non-failable initialiser, so no "?" before withAlphaComponent.
        {Color::colorWithCalibratedRed(0.6, 0.6, 0.6), true, true, true, "UIColor(hexString:\"#999999\")"},
        {Color::colorWithCalibratedRed(0.5, 0.5, 0.5, 0.5), true, true, true,
         "UIColor(hexString:\"#7F7F7F\").withAlphaComponent(0.5)"},
        {Color::colorWithCalibratedRed(0.6, 0.6, 0.6), true, false, false, "[UIColor colorWithHexString:@\"#999999\"]"},
        {Color::colorWithCalibratedRed(0.6, 0.6, 0.6, 0.25), true, false, false,
         "[UIColor colorWithHexString:@\"#999999\" alpha:0.25]"},
        {Color::whiteColor(), false, false, false, "[UIColor whiteColor]"},
        {Color::whiteColor(), false, true, true, "UIColor.white"},
        {Color::colorWithCalibratedWhite(1, 0.5), false, true, true, "UIColor(red:1, green:1, blue:1, alpha:0.5)"},
        {Color::colorWithCalibratedWhite(0, 0.5), false, false, false, "[UIColor colorWithRed:0 green:0 blue:0 alpha:0.5]"},
        {Color::blackColor(), false, true, false, "UIColor.blackColor()"},
        {Color::grayColor(), false, false, false, "[UIColor colorWithWhite:0.5 alpha:1]"},
        {Color::colorWithDeviceWhite(0.25, 0.5), false, true, true, "UIColor(white: 0.25, alpha: 0.5)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(methodTextFromColor(c.color, s("UIColor"), c.hex, c.swift, c.swift3), s(c.text)) << c.text;
}

TEST(ZVCodeValueText, PointsSizesAndRectangles) {
    EXPECT_EQ(text(0, false).stringFromPointMake({1.23456, 2}), s("CGPointMake(1.235, 2)"));
    EXPECT_EQ(text(0, true).stringFromPointMake({1.5, -2}), s("CGPoint(x: 1.5, y: -2)"));
    EXPECT_EQ(text(1, false).stringFromPointString(s("p"), true), s("[NSValue valueWithPoint:p]"));
    // The argument label depends on the Swift version flag: cgPoint with it, CGPoint without it.
    EXPECT_EQ(text(0, true, true).stringFromPointString(s("p"), true), s("NSValue(cgPoint: p)"));
    EXPECT_EQ(text(0, true, false).stringFromPointString(s("p"), true), s("NSValue(CGPoint: p)"));
    EXPECT_EQ(text(0, false).stringFromRectString(s("r"), true), s("[NSValue valueWithCGRect:r]"));
    EXPECT_EQ(text(0, false).stringFromSizeMake({3, 4.5}), s("CGSizeMake(3, 4.5)"));
    EXPECT_EQ(text(0, true).stringFromSizeMake({3, 4.5}), s("CGSize(width: 3, height: 4.5)"));
    // Only the height changes sign, and only for iOS; the macOS case below keeps 4.
    EXPECT_EQ(text(0, false).stringFromSizeValueInvertIfIOS({3, 4}), s("[NSValue valueWithCGSize:CGSizeMake(3, -4)]"));
    EXPECT_EQ(text(1, true).stringFromSizeValueInvertIfIOS({3, 4}), s("NSValue(size: CGSize(width: 3, height: 4))"));
    EXPECT_EQ(text(2, false).stringFromSizeValue({3, 4}), std::nullopt);
    // Absolute quantities keep their digits: "%.5G" wrote 123456.7 as 1.2346E+05.
    EXPECT_EQ(text(0, false).stringFromRectMake({{123456.7, 0}, {10, 20}}), s("CGRectMake(123456.7, 0, 10, 20)"));
    EXPECT_EQ(text(0, false).lengthString(1234.5), s("1234.5"));
    // A rectangle keeps five significant digits whatever fraction digits the user chose: with
    // two, 10.125 stays 10.125 (not 10.12), 0.123456 becomes 0.12346, 40 stays 40.
    ZVCodeValueContext two;
    two.decimalPlace = 2;
    // The finer of the two precisions wins. For 1234.567 five significant digits would stop at
    // 1234.6, so here the two chosen decimals decide and give 1234.57.
    EXPECT_EQ(ZVCodeValueText(two).stringFromRectMake({{10.125, 0.123456}, {40, 1234.567}}),
              s("CGRectMake(10.125, 0.12346, 40, 1234.57)"));
    // A negative width is normalised first: the rectangle from x 10 with width -4 is written as
    // starting at 6 with width 4.
    EXPECT_EQ(text(0, false).stringFromRectWithDecimal({{10, 10}, {-4, 5.555}}, 2), s("CGRectMake(6, 10, 4, 5.56)"));
}

TEST(ZVCodeValueText, RelativeToFrameAndBounds) {
    const cg::Rect frame{{0, 0}, {200, 100}};
    // 50 of 200 gives the factor 0.25. The y factor is exactly 1 and is left out, and the space
    // that followed it stays, hence the double space.
    EXPECT_EQ(text(0, false).stringFromPointMakeRelativeToFrame({50, 100}, frame),
              s("CGPointMake(0.25 * CGRectGetWidth(frame),  CGRectGetHeight(frame))"));
    EXPECT_EQ(text(0, false).stringFromPointMakeRelativeToFrame({0, 50}, frame, s("f")),
              s("CGPointMake(0, 0.5 * CGRectGetHeight(f))"));
    // Offsets are measured from the origin of the frame: (50 - 10) / 200 gives 0.2, added to the
    // frame's minimum x. A y offset of zero from a frame at zero is written as plain 0.
    EXPECT_EQ(text(1, false).stringFromRectMakeRelativeToFrame({{50, 0}, {100, 50}}, {{10, 0}, {200, 100}}),
              s("CGRectMake(NSMinX(frame) + 0.2 * NSWidth(frame), 0, 0.5 * NSWidth(frame), 0.5 * NSHeight(frame))"));
    EXPECT_EQ(text(0, true).stringFromRectMakeRelativeToFrame({{0, 0}, {200, 100}}, frame),
              s("CGRect(x: 0, y: 0, width:  frame.width, height:  frame.height)"));
    // With names supplied for the frame's parts, the origin is kept even at offset zero, so y is
    // my and not 0. The empty size still becomes 0 instead of a product.
    EXPECT_EQ(text(0, false).stringFromRectMakeRelativeToFrame({{100, 0}, {0, 0}}, frame, s("frame"), s("mx"), s("my"),
                                                               s("w"), s("h")),
              s("CGRectMake(mx + 0.5 * w, my, 0, 0)"));
    EXPECT_EQ(text(0, false).stringFromPointMakeRelativeToBounds({50, 0}, frame),
              s("CGPointMake(CGRectGetMinX(bound) + 0.25 * CGRectGetWidth(bound), CGRectGetMinY(bound))"));
    // The bounds form uses the CGRect functions for macOS as well, unlike the frame form above
    // with its NSMinX and NSWidth.
    EXPECT_EQ(text(1, false).stringFromPointMakeRelativeToBounds({50, 0}, frame),
              s("CGPointMake(CGRectGetMinX(bound) + 0.25 * CGRectGetWidth(bound), CGRectGetMinY(bound))"));
    EXPECT_EQ(text(0, true).stringFromPointMakeRelativeToBounds({200, 0}, frame),
              s("CGPoint(x:bound.minX +  bound.width, y: bound.minY)"));
    // A zero-size frame has no factors: never "nan" or "inf" in the code.
    EXPECT_EQ(text(0, false).stringFromPointMakeRelativeToBounds({0, 0}, {{0, 0}, {0, 0}}),
              s("CGPointMake(CGRectGetMinX(bound), CGRectGetMinY(bound))"));
    // A point away from the origin keeps its term with factor 0, where the point at the origin
    // above drops the term altogether.
    EXPECT_EQ(text(0, false).stringFromPointMakeRelativeToBounds({5, 5}, {{0, 0}, {0, 0}}),
              s("CGPointMake(CGRectGetMinX(bound) + 0 * CGRectGetWidth(bound), CGRectGetMinY(bound) + 0 * "
                "CGRectGetHeight(bound))"));
    EXPECT_EQ(text(1, false).rectGetString(ZVCodeValueText::RectPart::HalfWidth, s("r")), s("NSWidth(r)/2"));
    EXPECT_EQ(text(0, true).rectGetString(ZVCodeValueText::RectPart::MidY, s("r")), s("r.midY"));
}

TEST(ZVCodeValueText, FlipsAndOrigins) {
    ZVCodeValueContext c;
    c.codeType = 0;
    c.canvasHeight = 100;
    EXPECT_EQ(ZVCodeValueText(c).flipCoordinateIfIsCodeTypeUI({1, 30}), (cg::Point{1, 70}));
    // A rectangle is flipped by its far edge so that its origin stays the lower corner value: 100
    // - 10 - 20 gives 70.
    EXPECT_EQ(ZVCodeValueText(c).flipRectIfIsCodeTypeUI({{0, 10}, {5, 20}}), (cg::Rect{{0, 70}, {5, 20}}));
    // The SpriteKit origin stops the flip for points but not for rectangles.
    c.useSpriteKitOrigin = true;
    EXPECT_EQ(ZVCodeValueText(c).flipCoordinateIfIsCodeTypeUI({1, 30}), (cg::Point{1, 30}));
    EXPECT_EQ(ZVCodeValueText(c).flipRectIfIsCodeTypeUI({{0, 10}, {5, 20}}), (cg::Rect{{0, 70}, {5, 20}}));
    c.useSpriteKitOrigin = false;
    c.codeOrigin = {10, 20};
    c.codeOriginHeight = 30;
    // x loses the origin's 10. For iOS the height of the origin area enters as well, so y falls by
    // 50 to 10; for macOS below it loses just the 20 and ends at 40.
    EXPECT_EQ(ZVCodeValueText(c).offsetOriginIfNeededForPoint({15, 60}), (cg::Point{5, 10}));
    c.codeType = 1;
    EXPECT_EQ(ZVCodeValueText(c).offsetOriginIfNeededForPoint({15, 60}), (cg::Point{5, 40}));
    // The shadow offset (0, 3) is written with height -3 for iOS and 3 for macOS.
    EXPECT_EQ(text(0, false).shadowOffsetString({0, 3}), s("CGSizeMake(0, -3)"));
    EXPECT_EQ(text(1, false).shadowOffsetString({0, 3}), s("CGSizeMake(0, 3)"));
}

TEST(ZVCodeValueText, PositionTypes) {
    const cg::Rect frame{{0, 0}, {10, 10}};
    // The result is a set of bits, one for each axis: 36 is 4 and 32 together.
    EXPECT_EQ(ZVCodeValueText::positionTypeFromFrame(frame, {5, 5}), 36);
    // A point need not lie exactly on the corner: 0.29 away still counts, while 0.3 is already
    // outside and gives 0.
    EXPECT_EQ(ZVCodeValueText::positionTypeFromFrame(frame, {0.29, 0.29}), 18);
    EXPECT_EQ(ZVCodeValueText::positionTypeFromFrame(frame, {0.3, 0.3}), 0);
    // Moving from the left edge to the right one swaps 2 for 8, while 16 stays because y is still
    // at its minimum.
    EXPECT_EQ(ZVCodeValueText::positionTypeFromFrame(frame, {10, 0}), 8 | 16);
}

TEST(ZVCodeValueText, GradientsAndText) {
    const cg::Gradient two(cg::Color::redColor(), cg::Color::blueColor());
    EXPECT_EQ(text(0, false).gradientColorsAndLocationsString(two), s("[UIColor redColor], 0.00, \n[UIColor blueColor], 1.00, nil"));
    const cg::Gradient three({cg::Color::redColor(), cg::Color::greenColor(), cg::Color::blueColor()}, {0, 0.5, 1});
    // Only the stops between the first and the last are indented by a tab. The closing nil ends
    // the variable argument list in Objective-C.
    EXPECT_EQ(text(1, false).gradientColorsAndLocationsString(three),
              s("[NSColor redColor], 0.00, \n\t[NSColor greenColor], 0.50, \n[NSColor blueColor], 1.00, nil"));
    EXPECT_EQ(text(0, false).gradientColorsAddCGColor(two, true), s("(id)[UIColor redColor].CGColor,\n\t(id)[UIColor blueColor].CGColor"));
    // Swift colours have no cast and a lower-case Core Graphics accessor.
    EXPECT_EQ(text(0, true).gradientColorsAddCGColor(two, true), s("UIColor.red.cgColor,\n\tUIColor.blue.cgColor"));
    EXPECT_EQ(text(0, false).gradientLocationsString(three), s("0.00,0.50,1.00"));
    EXPECT_EQ(text(1, false).gradientDrawingOptionsString(),
              s("NSGradientDrawsBeforeStartingLocation | NSGradientDrawsAfterEndingLocation"));
    EXPECT_EQ(text(0, false).gradientPointString({10, 30}, true), s("CGPointMake(10, 70)"));
    int bits = 0;
    // The position bits are taken from the flipped point: y 100 on a canvas of 100 becomes 0,
    // which matches the minimum edges and gives 2 and 16.
    EXPECT_EQ(text(0, false).gradientPointStringPosType({0, 100}, {{0, 0}, {10, 100}}, &bits), s("CGPointMake(0, 0)"));
    EXPECT_EQ(bits, 2 | 16);
    EXPECT_EQ(text(0, true).stringCGFromColor(s("c")), s("c.cgColor"));
    EXPECT_EQ(text(0, false).stringCGFromColor(s("c")), s("(id)c.CGColor"));
    EXPECT_EQ(text(0, false).textAlignmentString(1), s("NSTextAlignmentCenter"));
    EXPECT_EQ(text(1, false).textAlignmentString(2), s("NSRightTextAlignment"));
    EXPECT_EQ(text(0, false).textAlignmentString(3), std::nullopt);
    // The size is cut to a whole number, so 12.7 gives 12 and not 13, and quotes in the font name
    // are escaped to keep the literal intact.
    EXPECT_EQ(text(0, false).fontString(s("Avenir \"Next\""), 12.7), s("[UIFont fontWithName:@\"Avenir \\\"Next\\\"\" size:12]"));
    // The style has to be declared and aligned first, since the dictionary in the last statement
    // refers to it by name.
    EXPECT_EQ(text(0, false).textAttributesString(s("style"), s("attrs"), s("Helvetica"), 14, 1, cg::Color::blackColor()),
              s("NSMutableParagraphStyle* style = [[NSMutableParagraphStyle defaultParagraphStyle] mutableCopy];\n"
                "[style setAlignment:NSTextAlignmentCenter];\n"
                "NSDictionary* attrs = @{NSFontAttributeName: [UIFont fontWithName:@\"Helvetica\" size:14],\n\t "
                "NSForegroundColorAttributeName: [UIColor blackColor],\n\t NSParagraphStyleAttributeName: style};"));
    // There is no Swift form of this block, so the caller gets no value and has to handle that
    // case.
    EXPECT_EQ(text(0, true).textAttributesString(s("a"), s("b"), s("c"), 1, 0, cg::Color::blackColor()), std::nullopt);
    EXPECT_EQ(text(0, false).stringFromDegreeToRadian(0), s("0"));
    // An exact zero, as above, drops the radian factor. This angle is merely printed as 0 and
    // keeps it.
    EXPECT_EQ(text(0, false).stringFromDegreeToRadian(0.000009), s("0 * M_PI/180"));
    EXPECT_EQ(text(0, true).stringFromDegreeToRadian(45), s("45 * CGFloat.pi/180"));
}

TEST(ZVCodeValueText, GeneratorContextAndLocale) {
    codegen_test::GeneratorFixture f;
    f.generator->setLanguageType(ZVCodeLanguageSwift);
    f.generator->setUseHexForColorString(true);
    // Set before the context is taken, which then carries this height.
    f.canvas->height = 300;
    const ZVCodeValueContext c = f.generator->valueContext();
    EXPECT_TRUE(c.objectSwift && c.objectSwift3 && c.generatorSwift3 && c.useHexForColorString);
    EXPECT_EQ(c.canvasHeight, 300);
    // A default-constructed QLocale copies the current default, kept here because the default is
    // shared by the whole process.
    const QLocale saved;
    // German writes a comma as the decimal separator, which in generated code would split one
    // number into two arguments. The text must keep its point whatever the locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(f.generator->valueText().stringFromPointMake({0.5, 1234.25}), s("CGPoint(x: 0.5, y: 1234.25)"));
    // 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153, or 33, 66 and 99 in hexadecimal.
    EXPECT_EQ(f.generator->valueText().stringFromColor(cg::Color::colorWithCalibratedRed(0.2, 0.4, 0.6, 0.5)),
              s("UIColor(hexString:\"#336699\").withAlphaComponent(0.5)"));
    // Reached even if a check above fails, because EXPECT_EQ carries on; an ASSERT in between
    // could return early and leave later tests with the German default.
    QLocale::setDefault(saved);
}

} // namespace
