// The statement builders of drawing code. Each one formats names and value texts into one
// statement for the generator's platform and language; none reads the model.
//
// Coordinates, rectangle sides and angles are written with the run's fraction digits rather
// than three significant digits, so a shape at x = 1234.5 is not moved to 1.23E+03.
#include "codegen/PMCodeGenerator.h"

using codegen::CodeText;
using codegen::fill;

// ---- Path declaration and construction ----

QString PMCodeGenerator::createShapeLayerTextForVariable(const QString& v) const {
    // CAShapeLayer exists under the same name on both platforms, so this builder needs no code
    // type check and can return a plain QString, unlike the path builders that return a CodeText.
    if (isSwiftLanguage())
        return fill(QStringLiteral("let %@ = CAShapeLayer()"), {v});
    return fill(QStringLiteral("CAShapeLayer *%@ = [CAShapeLayer layer];"), {v});
}

// The class name comes from currentClassStringForNSBezierPath(), which doubles as the platform
// check: a code type with no path class gives nullopt instead of a half-filled statement.
CodeText PMCodeGenerator::createPathTextForVariable(const QString& v) const {
    const CodeText k = currentClassStringForNSBezierPath();
    if (!k)
        return std::nullopt;
    // The values are matched to the placeholders by position, so their order follows the syntax.
    // Swift names the variable first and the class once, while Objective-C needs class, variable
    // and class again. With v = "path" on iOS the two results are "let path = UIBezierPath()" and
    // "UIBezierPath *path = [UIBezierPath bezierPath];".
    if (isSwiftLanguage())
        return fill(QStringLiteral("let %@ = %@()"), {v, *k});
    return fill(QStringLiteral("%@ *%@ = [%@ bezierPath];"), {*k, v, *k});
}

// UIKit and AppKit share this selector, so the code type only decides whether there is any text at
// all, and the language alone picks the spelling. The point is inserted as it is given and must
// already be a complete expression without a semicolon.
CodeText PMCodeGenerator::moveToPointTextVariableName(const QString& v, const QString& point) const {
    if (codeType_ != ZVCodeTypeIOS && codeType_ != ZVCodeTypeMacOS)
        return std::nullopt;
    // The Swift 3 test comes before the general Swift test so that the newer spelling wins
    // whenever both hold. The other builders with three spellings keep the same order.
    if (useSwift3())
        return fill(QStringLiteral("%@.move(to: %@)"), {v, point});
    if (isSwiftLanguage())
        return fill(QStringLiteral("%@.moveToPoint(%@)"), {v, point});
    return fill(QStringLiteral("[%@ moveToPoint:%@];"), {v, point});
}

// Here the platforms differ as well as the languages, because UIBezierPath adds a line with an
// "add" prefix and NSBezierPath without it. For v = "path" and point = "p", Swift 3 gives
// "path.addLine(to: p)" on iOS and "path.line(to: p)" on macOS.
CodeText PMCodeGenerator::lineToPointTextVariableName(const QString& v, const QString& point) const {
    const bool iOS = codeType_ == ZVCodeTypeIOS;
    if (!iOS && codeType_ != ZVCodeTypeMacOS)
        return std::nullopt;
    if (useSwift3())
        return fill(iOS ? QStringLiteral("%@.addLine(to: %@)") : QStringLiteral("%@.line(to: %@)"), {v, point});
    if (isSwiftLanguage())
        return fill(iOS ? QStringLiteral("%@.addLineToPoint(%@)") : QStringLiteral("%@.lineToPoint(%@)"), {v, point});
    return fill(iOS ? QStringLiteral("[%@ addLineToPoint:%@];") : QStringLiteral("[%@ lineToPoint:%@];"), {v, point});
}

// Appends a cubic curve from the path's current point, so the generated code needs a move or
// another segment on the same path before this statement.
CodeText PMCodeGenerator::curveToPointTextVariablename(const QString& v, const QString& endPoint,
                                                       const QString& controlPoint1,
                                                       const QString& controlPoint2) const {
    const bool iOS = codeType_ == ZVCodeTypeIOS;
    if (!iOS && codeType_ != ZVCodeTypeMacOS)
        return std::nullopt;
    // Platform and language together choose one of six formats. They all take the path, the end
    // point and then the two control points, which is why a single fill call can serve them. A new
    // format has to keep that order, or the points would land in the wrong slots without any error
    // here.
    QString format;
    if (useSwift3())
        format = iOS ? QStringLiteral("%@.addCurve(to: %@, controlPoint1:%@, controlPoint2:%@)")
                     : QStringLiteral("%@.curve(to: %@, controlPoint1:%@, controlPoint2:%@)");
    else if (isSwiftLanguage())
        format = iOS ? QStringLiteral("%@.addCurveToPoint(%@, controlPoint1:%@, controlPoint2:%@)")
                     : QStringLiteral("%@.curveToPoint(%@, controlPoint1:%@, controlPoint2:%@)");
    else
        format = iOS ? QStringLiteral("[%@ addCurveToPoint:%@ controlPoint1:%@ controlPoint2:%@];")
                     : QStringLiteral("[%@ curveToPoint:%@ controlPoint1:%@ controlPoint2:%@];");
    return fill(format, {v, endPoint, controlPoint1, controlPoint2});
}

// Closing a path is spelled alike on both platforms, so no code type is checked and there is text
// for every run.
QString PMCodeGenerator::closePathTextVariableName(const QString& v) const {
    if (useSwift3())
        return fill(QStringLiteral("%@.close()"), {v});
    if (isSwiftLanguage())
        return fill(QStringLiteral("%@.closePath()"), {v});
    return fill(QStringLiteral("[%@ closePath];"), {v});
}

// Returns an empty string, not nullopt, when the code type has no path class, so callers must test
// for empty text. The same holds for the oval and rounded rectangle builders that follow.
QString PMCodeGenerator::NSBezierPathDeclare_VarNameBezierPathWithRect(const QString& v, const QString& rect) const {
    const CodeText k = currentClassStringForNSBezierPath();
    if (!k)
        return {};
    if (isSwiftLanguage())
        return fill(QStringLiteral("let %@ = %@(rect: %@)"), {v, *k, rect});
    return fill(QStringLiteral("%@ *%@ = [%@ bezierPathWithRect:%@];"), {*k, v, *k, rect});
}

// The oval is the one inscribed in rect, so a square rect produces a circle. As in the plain
// rectangle builder, rect is a finished expression such as a variable name or a CGRectMake text.
QString PMCodeGenerator::NSBezierPathDeclare_VarNameBezierPathWithOvalInRect(const QString& v,
                                                                            const QString& rect) const {
    const CodeText k = currentClassStringForNSBezierPath();
    if (!k)
        return {};
    if (isSwiftLanguage())
        return fill(QStringLiteral("let %@ = %@(ovalIn: %@)"), {v, *k, rect});
    return fill(QStringLiteral("%@ *%@ = [%@ bezierPathWithOvalInRect:%@];"), {*k, v, *k, rect});
}

// The platforms take different numbers of radii, so the class name cannot simply be swapped in as
// in the other declarations. UIBezierPath accepts one corner radius and gets xRadius, leaving
// yRadius without effect on iOS. With radii "4" and "8", iOS code rounds by 4 in both directions,
// while macOS code writes xRadius 4 and yRadius 8.
QString PMCodeGenerator::NSBezierPathDeclare_VarNameBezierPathWithRoundedRect(const QString& v, const QString& rect,
                                                                             const QString& xRadius,
                                                                             const QString& yRadius) const {
    if (codeType_ == ZVCodeTypeIOS)
        return isSwiftLanguage()
                   ? fill(QStringLiteral("let %@ = UIBezierPath(roundedRect: %@, cornerRadius: %@)"), {v, rect, xRadius})
                   : fill(QStringLiteral("UIBezierPath *%@ = [UIBezierPath bezierPathWithRoundedRect:%@ cornerRadius:%@];"),
                          {v, rect, xRadius});
    if (codeType_ == ZVCodeTypeMacOS)
        return isSwiftLanguage()
                   ? fill(QStringLiteral("let %@ = NSBezierPath(roundedRect: %@, xRadius: %@, yRadius: %@)"),
                          {v, rect, xRadius, yRadius})
                   : fill(QStringLiteral("NSBezierPath *%@ = [NSBezierPath bezierPathWithRoundedRect:%@ xRadius:%@ "
                                         "yRadius:%@];"),
                          {v, rect, xRadius, yRadius});
    return {};
}

// Differs from NSBezierPathDeclare_VarNameBezierPathWithRect in how it reports a code type with no
// path class: the result is nullopt here and an empty string there, so the two are not
// interchangeable for a caller that tests the result.
CodeText PMCodeGenerator::bezierPathDeclareVarName(const QString& v, const QString& rect) const {
    const CodeText k = currentClassStringForNSBezierPath();
    if (!k)
        return std::nullopt;
    return fill(QStringLiteral("%@* %@ = [%@ bezierPathWithRect: %@];"), {*k, v, *k, rect});
}

// In the call that is written, pattern must name a C array of CGFloat lengths, count is the number
// of its entries and phase is the offset at which the dashes start. Nothing here compares count
// with the array, so the caller has to keep them in step.
QString PMCodeGenerator::bezierPath_VarName(const QString& v, const QString& pattern, const QString& count,
                                            const QString& phase) const {
    return fill(QStringLiteral("[%@ setLineDash:%@ count:%@ phase:%@];"), {v, pattern, count, phase});
}

// Returns a statement for styles 1 and 2, round and square. Style 0 gives nullopt, which fits a
// new path because butt caps are its default, and any larger number gives nullopt too. The caller
// must therefore treat nullopt as "nothing to write" and not as text.
CodeText PMCodeGenerator::bezierPathPropertyLineCapStyle_VarName(const QString& v, std::uint64_t style) const {
    QString value;
    if (codeType_ == ZVCodeTypeIOS && (style == 1 || style == 2))
        value = style == 1 ? QStringLiteral("kCGLineCapRound") : QStringLiteral("kCGLineCapSquare");
    else if (codeType_ == ZVCodeTypeMacOS && (style == 1 || style == 2))
        value = style == 1 ? QStringLiteral("NSRoundLineCapStyle") : QStringLiteral("NSSquareLineCapStyle");
    else
        return std::nullopt;
    return fill(QStringLiteral("%@.lineCapStyle = %@;"), {v, value});
}

// Follows the same scheme as the cap style: 1 is round, 2 is bevel, and 0 writes nothing because a
// new path already has miter joins.
CodeText PMCodeGenerator::bezierPathPropertyLineJoinStyle_VarName(const QString& v, std::uint64_t style) const {
    QString value;
    if (codeType_ == ZVCodeTypeIOS && (style == 1 || style == 2))
        value = style == 1 ? QStringLiteral("kCGLineJoinRound") : QStringLiteral("kCGLineJoinBevel");
    else if (codeType_ == ZVCodeTypeMacOS && (style == 1 || style == 2))
        value = style == 1 ? QStringLiteral("NSRoundLineJoinStyle") : QStringLiteral("NSBevelLineJoinStyle");
    else
        return std::nullopt;
    return fill(QStringLiteral("%@.lineJoinStyle = %@;"), {v, value});
}

// The first name is the path that grows and the second is the path copied into it, so swapping
// them changes the wrong variable. The selectors differ by platform although the effect is the
// same.
CodeText PMCodeGenerator::bezierPath_AppendBezierPathVarName(const QString& a, const QString& b) const {
    if (codeType_ == ZVCodeTypeIOS)
        return fill(QStringLiteral("[%@ appendPath: %@];"), {a, b});
    if (codeType_ == ZVCodeTypeMacOS)
        return fill(QStringLiteral("[%@ appendBezierPath: %@];"), {a, b});
    return std::nullopt;
}

// UIKit holds the rule as a flag and AppKit as an enumeration, which is why other numbers are
// handled differently. On iOS 1 gives YES and anything else gives NO; on macOS 0 and 1 have
// constants and a larger number gives nullopt. So rule 2 yields "usesEvenOddFillRule = NO" on iOS
// but no statement on macOS.
CodeText PMCodeGenerator::bezierPath_setWindingRuleVarName(const QString& v, std::uint64_t rule) const {
    if (codeType_ == ZVCodeTypeIOS)
        return fill(QStringLiteral("%@.usesEvenOddFillRule = %@;"),
                    {v, rule == 1 ? QStringLiteral("YES") : QStringLiteral("NO")});
    if (codeType_ == ZVCodeTypeMacOS && rule <= 1)
        return fill(QStringLiteral("[%@ setWindingRule:%@];"),
                    {v, rule == 1 ? QStringLiteral("NSEvenOddWindingRule") : QStringLiteral("NSNonZeroWindingRule")});
    return std::nullopt;
}

// The clip intersects with the one already in force and cannot be widened again, so the generated
// code has to save the graphics state before this statement and restore it afterwards to draw
// outside the path.
QString PMCodeGenerator::bezierPathAddClip_VarName(const QString& v) const {
    return fill(QStringLiteral("[%@ addClip];"), {v});
}

QString PMCodeGenerator::bezierPathSetVarName(const QString& v) const { return fill(QStringLiteral("[%@ set];"), {v}); }

// The path is changed in place by applyTransform, so the statement is complete on its own and
// needs no variable to receive a result.
QString PMCodeGenerator::UIBezierPath_applyTransformVarName(const QString& v, const QString& transform) const {
    return fill(QStringLiteral("[%@ applyTransform:%@];"), {v, transform});
}

// ---- Points, sizes and rectangles ----

namespace {
// A named value: "name = body", declared with its type (ObjC) or "var" (Swift) when asked.
QString namedValue(const QString& name, const QString& body, const QString& type, bool declare, bool swift) {
    // A first use and a later one differ in the prefix alone. For the name "p" a declaration reads
    // "CGPoint p = ..." in Objective-C and "var p = ..." in Swift, and a later use reads "p = ..."
    // in both. Swift needs "var" here because "let" would reject that later assignment.
    const QString assignment = name + QStringLiteral(" = ") + body;
    if (!declare)
        return assignment;
    return swift ? QStringLiteral("var ") + assignment : type + u' ' + assignment;
}
} // namespace

// Not const, because a named point is entered in definedVariables_, which the other builders of
// named values share. Without a name the result is the bare expression, with a semicolon if
// kEndStatement asks for one, and nothing is recorded.
QString PMCodeGenerator::pointMakeTextVarName(const std::optional<QString>& name, cg::Point point,
                                              std::int32_t options) {
    // The semicolon depends on both the option and the language, so Swift text stays free of it
    // even when kEndStatement is set. It is filled in as the last value of the body, ahead of any
    // name prefix.
    const QString suffix = (options & kEndStatement) && !isSwiftLanguage() ? QStringLiteral(";") : QString();
    const QString body = fill(useSwift3() ? QStringLiteral("CGPoint(x: %@, y: %@)%@") : QStringLiteral("CGPointMake(%@, %@)%@"),
                              {numberText(point.x), numberText(point.y), suffix});
    if (!name)
        return body;
    // The insertion reports whether the name is new, and the type is written only then. Two calls
    // for "p" with kDeclareType give "CGPoint p = ..." and then "p = ...", since a second
    // declaration in one scope would not compile. The insertion also happens without kDeclareType,
    // so a name first used that way counts as defined from then on.
    const bool firstUse = definedVariables_.insert(*name).second;
    return namedValue(*name, body, QStringLiteral("CGPoint"), (options & kDeclareType) && firstUse, isSwiftLanguage());
}

// Builds its text like the point version, with the origin before the size. The coordinates go
// through numberText, so they follow the run's number format and not a fixed one.
QString PMCodeGenerator::rectMakeTextVarName(const std::optional<QString>& name, const cg::Rect& rect,
                                             std::int32_t options) {
    const QString suffix = (options & kEndStatement) && !isSwiftLanguage() ? QStringLiteral(";") : QString();
    const QString body =
        fill(useSwift3() ? QStringLiteral("CGRect(x: %@, y: %@, width: %@, height: %@)%@")
                         : QStringLiteral("CGRectMake(%@, %@, %@, %@)%@"),
             {numberText(rect.origin.x), numberText(rect.origin.y), numberText(rect.size.width),
              numberText(rect.size.height), suffix});
    if (!name)
        return body;
    // Recording the name affects later calls for it: pointMakeTextVarName and
    // functionPointDeclarationForMultiplyTypeWithFactorVarName will then write a plain assignment
    // without a type.
    definedVariables_.insert(*name);
    return namedValue(*name, body, QStringLiteral("CGRect"), options & kDeclareType, isSwiftLanguage());
}

// Writes a call that computes the point when the generated code runs, from a rectangle, a named
// position in it and a factor, instead of fixed coordinates. The generated program must therefore
// have ZTPointForRectAndAttributeWithFactor and the kRect constants available.
CodeText PMCodeGenerator::functionPointDeclarationForMultiplyTypeWithFactorVarName(
    const std::optional<QString>& name, const QString& rect, PMRectAttribute attribute, const QString& factorPoint,
    std::int32_t options) {
    // The attribute is resolved before the name is touched. If it has no constant, the early
    // return leaves definedVariables_ unchanged, so a later successful call for the same name can
    // still declare it.
    const CodeText corner = stringForRectAttribute(attribute);
    if (!corner)
        return std::nullopt;
    // The Objective-C form carries its semicolon in the format, whatever kEndStatement says; from
    // options this method reads kDeclareType alone. The Objective-C result is therefore a finished
    // statement and cannot be nested in another expression.
    const QString body = fill(isSwiftLanguage() ? QStringLiteral("ZTPointForRectAndAttributeWithFactor(%@, %@, %@)")
                                                : QStringLiteral("ZTPointForRectAndAttributeWithFactor(%@, %@, %@);"),
                              {rect, *corner, factorPoint});
    if (!name)
        return body;
    const bool firstUse = definedVariables_.insert(*name).second;
    return namedValue(*name, body, QStringLiteral("CGPoint"), (options & kDeclareType) && firstUse, isSwiftLanguage());
}

CodeText PMCodeGenerator::stringForRectAttribute(PMRectAttribute attribute) {
    switch (attribute) {
    case PMRectAttributeLowerLeft: return QStringLiteral("kRectLowerLeft");
    case PMRectAttributeLowerRight: return QStringLiteral("kRectLowerRight");
    case PMRectAttributeUpperLeft: return QStringLiteral("kRectUpperLeft");
    case PMRectAttributeUpperRight: return QStringLiteral("kRectUpperRight");
    // The edge midpoints and the centre have names too, so a point kept from one of them is
    // never written as "(null)".
    case PMRectAttributeLowerMiddle: return QStringLiteral("kRectLowerMiddle");
    case PMRectAttributeUpperMiddle: return QStringLiteral("kRectUpperMiddle");
    case PMRectAttributeMiddleLeft: return QStringLiteral("kRectMiddleLeft");
    case PMRectAttributeMiddleRight: return QStringLiteral("kRectMiddleRight");
    case PMRectAttributeCenter: return QStringLiteral("kRectCenter");
    // A value that is not a single listed position has no constant, and the nullopt makes the
    // point builder above return no statement.
    default: return std::nullopt;
    }
}

// Gives a left side to a text that lacks one, such as the image and context calls below. It writes
// no type but still records the name, so a later point text for that name will not declare it
// either. For "img" and "f();" the result is "img = f();".
QString PMCodeGenerator::combineVariableName(const std::optional<QString>& name, const QString& text) {
    if (!name)
        return text;
    definedVariables_.insert(*name);
    return fill(QStringLiteral("%@ = %@"), {*name, text});
}

// The two axes are chosen independently: bits 2, 4 and 8 tie x to the frame's left edge, middle or
// right edge, and bits 16, 32 and 64 do the same for y. An axis with no bit set keeps its fixed
// coordinate. If several bits of one axis are set, the lowest wins, so 6 acts like 2. Type 66 with
// frame "r" gives "CGPointMake(CGRectGetMinX(r), CGRectGetMaxY(r))".
QString PMCodeGenerator::CGPointMakeWithPosType(std::int32_t type, const QString& frame, cg::Point point) const {
    QString x = type & 2 ? QStringLiteral("CGRectGetMinX(%@)")
                : type & 4 ? QStringLiteral("CGRectGetMidX(%@)")
                : type & 8 ? QStringLiteral("CGRectGetMaxX(%@)")
                           : numberText(point.x);
    QString y = type & 16 ? QStringLiteral("CGRectGetMinY(%@)")
                : type & 32 ? QStringLiteral("CGRectGetMidY(%@)")
                : type & 64 ? QStringLiteral("CGRectGetMaxY(%@)")
                            : numberText(point.y);
    // The frame is put in before the outer fill because x and y are passed to it as values, and
    // their own placeholders have to be resolved by then. For a fixed coordinate there is no
    // placeholder and the replacement changes nothing.
    x.replace(QStringLiteral("%@"), frame);
    y.replace(QStringLiteral("%@"), frame);
    return fill(QStringLiteral("CGPointMake(%@, %@)"), {x, y});
}

// This builder and the CGRect ones after it return bare expressions without a semicolon, so their
// results can serve as arguments to one another or to the statement builders.
QString PMCodeGenerator::CGSizeMake(const QString& width, const QString& height) const {
    return fill(QStringLiteral("CGSizeMake(%@, %@)"), {width, height});
}

// Unlike rectMakeTextVarName, this takes no name, leaves definedVariables_ alone and uses the C
// function spelling for every language.
QString PMCodeGenerator::CGRectMake(const cg::Rect& rect) const {
    return fill(QStringLiteral("CGRectMake(%@, %@, %@, %@)"), {numberText(rect.origin.x), numberText(rect.origin.y),
                                                              numberText(rect.size.width), numberText(rect.size.height)});
}

// Positive amounts shrink the rectangle on both sides, so each dimension loses twice the amount:
// insetting (0, 0, 10, 10) by 2 and 2 gives (2, 2, 6, 6). Negative amounts grow it, for example to
// make room for a stroke or a shadow.
QString PMCodeGenerator::CGRectInset(const QString& rect, const QString& dx, const QString& dy) const {
    return fill(QStringLiteral("CGRectInset(%@, %@, %@)"), {rect, dx, dy});
}

QString PMCodeGenerator::CGRectOffset(const QString& rect, const QString& dx, const QString& dy) const {
    return fill(QStringLiteral("CGRectOffset(%@, %@, %@)"), {rect, dx, dy});
}

// The union is the smallest rectangle that contains both. As the arguments are plain text, calls
// can be nested to cover more than two, as in "CGRectUnion(CGRectUnion(a, b), c)".
QString PMCodeGenerator::CGRectUnion(const QString& a, const QString& b) const {
    return fill(QStringLiteral("CGRectUnion(%@, %@)"), {a, b});
}

// ---- Gradients ----

CodeText PMCodeGenerator::GradientDeclareWithVarNameStartingColor(const QString& v, const QString& startColor,
                                                                  const QString& endColor) const {
    // NSGradient belongs to AppKit, so every other code type gets nullopt. For iOS a gradient has
    // to be declared with GradientDeclareWithVarNameInitWithColor.
    if (codeType_ != ZVCodeTypeMacOS)
        return std::nullopt;
    return fill(QStringLiteral("NSGradient* %@ = [[NSGradient alloc] initWithStartingColor: %@ endingColor:%@];"),
                {v, startColor, endColor});
}

CodeText PMCodeGenerator::GradientDeclareWithVarNameInitWithColorsAndLocations(const QString& v,
                                                                               const QString& colorsAndLocations) const {
    if (codeType_ != ZVCodeTypeMacOS)
        return std::nullopt;
    // The initializer is variadic and the whole list arrives as one text. The caller must supply
    // the alternating colors and locations with their commas and the closing nil, because nothing
    // is added here and a list without nil would be read past its end.
    return fill(QStringLiteral("NSGradient* %@ = [[NSGradient alloc] initWithColorsAndLocations:%@];"),
                {v, colorsAndLocations});
}

// Creates the same gradient through two different interfaces, so the order of the values changes:
// Core Graphics takes the color space first, AppKit takes it last. The colors are an array object
// in both, and on iOS it is bridged to a CFArrayRef without a change of ownership. The locations
// go in unbridged because they are a C array of CGFloat.
CodeText PMCodeGenerator::GradientDeclareWithVarNameInitWithColor(const QString& v, const QString& colors,
                                                                  const QString& locations,
                                                                  const QString& colorSpace) const {
    if (codeType_ == ZVCodeTypeIOS)
        return fill(QStringLiteral("CGGradientRef %@ = CGGradientCreateWithColors(%@, (__bridge CFArrayRef)%@, %@);"),
                    {v, colorSpace, colors, locations});
    if (codeType_ == ZVCodeTypeMacOS)
        return fill(QStringLiteral("NSGradient* %@ = [[NSGradient alloc] initWithColors: %@ atLocations: %@ colorSpace:%@];"),
                    {v, colors, locations, colorSpace});
    return std::nullopt;
}

// On iOS the gradient is drawn into the context named by contextVarName_, so the generated code
// must have declared that variable earlier. On macOS the gradient object draws into the current
// graphics context and no context name appears.
CodeText PMCodeGenerator::GradientVarNameDrawFromPoint(const QString& gradient, const QString& from,
                                                       const QString& to, const QString& options) const {
    if (codeType_ == ZVCodeTypeIOS)
        return fill(QStringLiteral("CGContextDrawLinearGradient(%@, %@, \n\t%@, \n\t%@, \n\t%@);"),
                    {contextVarName_, gradient, from, to, options});
    if (codeType_ == ZVCodeTypeMacOS)
        return fill(QStringLiteral("[%@ drawFromPoint:%@ \n\ttoPoint:%@ \n\toptions:%@];"), {gradient, from, to, options});
    return std::nullopt;
}

// Each circle is passed as a center followed by its radius, the start circle before the end
// circle, on both platforms. As in the linear version, iOS draws through contextVarName_. The
// options text goes in unchanged, so it must hold constants of the platform's own type.
CodeText PMCodeGenerator::GradientVarNameDrawFromCenter(const QString& gradient, const QString& startCenter,
                                                        const QString& startRadius, const QString& endCenter,
                                                        const QString& endRadius, const QString& options) const {
    if (codeType_ == ZVCodeTypeIOS)
        return fill(QStringLiteral("CGContextDrawRadialGradient(%@, %@, \n\t%@, %@, \n\t%@, %@, \n\t%@);"),
                    {contextVarName_, gradient, startCenter, startRadius, endCenter, endRadius, options});
    if (codeType_ == ZVCodeTypeMacOS)
        return fill(QStringLiteral("[%@ drawFromCenter:%@ radius:%@ \n\ttoCenter:%@ radius:%@ \n\toptions:%@];"),
                    {gradient, startCenter, startRadius, endCenter, endRadius, options});
    return std::nullopt;
}

// ---- Graphics state and context ----

CodeText PMCodeGenerator::GraphicsContextSaveGraphicsState_OpenBracket(const QString& context, bool bracket) const {
    QString text;
    if (codeType_ == ZVCodeTypeMacOS)
        text = QStringLiteral("[NSGraphicsContext saveGraphicsState];");
    else if (codeType_ == ZVCodeTypeIOS)
        text = fill(QStringLiteral("CGContextSaveGState(%@);"), {context});
    else
        return std::nullopt;
    // The brace follows the save and the closing one precedes the restore, so the section reads
    // save, "{", drawing, "}", restore. Variables declared between the braces are local to it, and
    // their names can be reused in the next section.
    return bracket ? text + QStringLiteral("\n{") : text;
}

QString PMCodeGenerator::GraphicsContextRestoreGraphicsState_CloseBracket(const QString& context, bool bracket) const {
    QString text;
    if (codeType_ == ZVCodeTypeMacOS)
        text = QStringLiteral("[NSGraphicsContext restoreGraphicsState];");
    else if (codeType_ == ZVCodeTypeIOS)
        text = fill(QStringLiteral("CGContextRestoreGState(%@);"), {context});
    return bracket ? QStringLiteral("}\n") + text : text;
}

// Uses the run's own context variable, so this opening is matched by the restore builder below,
// which does the same. Pairing it with one that names a different context would leave the state
// stack unbalanced on iOS.
CodeText PMCodeGenerator::GraphicsContext_SaveGraphicsState_OpenBracket(bool bracket) const {
    return GraphicsContextSaveGraphicsState_OpenBracket(contextVarName_, bracket);
}

QString PMCodeGenerator::GraphicsContext_RestoreGraphicsState_CloseBracket(bool bracket) const {
    return GraphicsContextRestoreGraphicsState_CloseBracket(contextVarName_, bracket);
}

// Gives the context a variable that the CGContext statements can refer to. For those that write
// contextVarName_, the name passed here has to be that same text, and this line must come before
// them in the generated code.
CodeText PMCodeGenerator::CGContextDeclareWithContextName(const QString& name) const {
    if (codeType_ == ZVCodeTypeIOS)
        return fill(QStringLiteral("CGContextRef %@ = UIGraphicsGetCurrentContext();"), {name});
    if (codeType_ == ZVCodeTypeMacOS)
        return fill(QStringLiteral("CGContextRef %@ = [[NSGraphicsContext currentContext] graphicsPort];"), {name});
    return std::nullopt;
}

// CGColorSpaceRef is the type that the iOS gradient call expects as its first argument, whereas
// NSGradient takes an NSColorSpace object, so macOS has no use for this declaration and gets
// nullopt.
CodeText PMCodeGenerator::CGColorSpaceDeclareWithColorSpaceNameName(const QString& name) const {
    if (codeType_ != ZVCodeTypeIOS)
        return std::nullopt;
    return fill(QStringLiteral("CGColorSpaceRef %@ = CGColorSpaceCreateDeviceRGB();"), {name});
}

QString PMCodeGenerator::CGContextSetAlpha(const QString& alpha) const {
    return fill(QStringLiteral("CGContextSetAlpha(context, %@);"), {alpha});
}

QString PMCodeGenerator::CGContextSaveGState() const {
    return fill(QStringLiteral("CGContextSaveGState(%@);"), {contextVarName_});
}

// Each restore pops one saved state, so in the generated code it needs a matching
// CGContextSaveGState on the same context. It also undoes the clip, shadow and transform set since
// then.
QString PMCodeGenerator::CGContextRestoreGState() const {
    return fill(QStringLiteral("CGContextRestoreGState(%@);"), {contextVarName_});
}

// Everything drawn up to the matching CGContextEndTransparencyLayer is composited as one image.
// Alpha and shadow set before this line therefore apply to the group as a whole, not to each
// shape, and have to be written ahead of it.
QString PMCodeGenerator::CGContextBeginTransparencyLayer() const {
    return fill(QStringLiteral("CGContextBeginTransparencyLayer(%@, NULL);"), {contextVarName_});
}

QString PMCodeGenerator::CGContextEndTransparencyLayer() const {
    return fill(QStringLiteral("CGContextEndTransparencyLayer(%@);"), {contextVarName_});
}

// The color must be an expression for a UIColor or NSColor object, since ".CGColor" is appended to
// get the reference that Core Graphics takes. The shadow stays in the graphics state and affects
// later drawing until that state is restored.
QString PMCodeGenerator::CGContext(const QString& context, const QString& offset, const QString& blur,
                                   const QString& color) const {
    return fill(QStringLiteral("CGContextSetShadowWithColor(%@, %@, %@, %@.CGColor);"), {context, offset, blur, color});
}

QString PMCodeGenerator::CGContextSetShadowWithColorOffset(const QString& offset, const QString& blur,
                                                           const QString& color) const {
    return CGContext(contextVarName_, offset, blur, color);
}

// The rectangle comes before the image in the call. The mask narrows the current clip, so it
// belongs between a save and a restore of the graphics state.
QString PMCodeGenerator::CGContextClipToMask_Rect(const QString& rect, const QString& image) const {
    return fill(QStringLiteral("CGContextClipToMask(%@, %@, %@);"), {contextVarName_, rect, image});
}

// Transforms accumulate in the context, so the order in which the translate, scale and rotate
// statements are written decides the outcome. After a scale by 2, a translation by 10 moves the
// drawing by 20 units of the earlier space.
QString PMCodeGenerator::CGContextTranslateCTM_tx(const QString& tx, const QString& ty) const {
    return fill(QStringLiteral("CGContextTranslateCTM(%@, %@, %@);"), {contextVarName_, tx, ty});
}

QString PMCodeGenerator::CGContextScaleCTM_sx(const QString& sx, const QString& sy) const {
    return fill(QStringLiteral("CGContextScaleCTM(%@, %@, %@);"), {contextVarName_, sx, sy});
}

// Takes the angle as text, so it can be a variable or an expression in the generated code. Core
// Graphics reads it as radians, unlike the degrees of NSAffineTransform_VarNameRotateByDegrees.
QString PMCodeGenerator::CGContextRotateCTM_NSString(const QString& angle) const {
    return fill(QStringLiteral("CGContextRotateCTM(%@, %@);"), {contextVarName_, angle});
}

QString PMCodeGenerator::CGContextRotateCTM(double angle) const {
    return fill(QStringLiteral("CGContextRotateCTM(%@, %@);"), {contextVarName_, codegen::gText(angle, 3)});
}

QString PMCodeGenerator::CGContextSetLineWidth(const QString& width) const {
    return fill(QStringLiteral("CGContextSetLineWidth(%@, %@);"), {contextVarName_, width});
}

QString PMCodeGenerator::CGContextSetLineJoin(const QString&) const {
    return fill(QStringLiteral("CGContextSetLineJoin(%@, %@);"), {contextVarName_, QStringLiteral("kCGLineJoinRound")});
}

QString PMCodeGenerator::CGContextSetTextDrawingMode(const QString& mode) const {
    return fill(QStringLiteral("CGContextSetTextDrawingMode(%@, %@);"), {contextVarName_, mode});
}

// ---- Images ----

QString PMCodeGenerator::UIGraphicsBeginImageContextWithOptions(const QString& size, bool opaque, double scale) const {
    // A scale of 0 tells UIKit to use the scale of the device's main screen. The call pushes a new
    // current context, which UIGraphicsEndImageContext has to pop once the image has been taken
    // from it.
    return fill(QStringLiteral("UIGraphicsBeginImageContextWithOptions(%@, %@, %@);"),
                {size, opaque ? QStringLiteral("YES") : QStringLiteral("NO"), codegen::gText(scale, 3)});
}

QString PMCodeGenerator::UIGraphicsGetCurrentContext() const { return QStringLiteral("UIGraphicsGetCurrentContext();"); }

QString PMCodeGenerator::UIGraphicsEndImageContext() const { return QStringLiteral("UIGraphicsEndImageContext();"); }

// The text ends with a semicolon but has no left side, so it is meant to follow an assignment, for
// instance through combineVariableName. The image it creates is owned by the generated code under
// Core Graphics' create rule.
QString PMCodeGenerator::CGBitmapContextCreateImage(const QString& context) const {
    return fill(QStringLiteral("CGBitmapContextCreateImage(%@);"), {context});
}

// TIFFRepresentation is a method of NSImage, so image must name one and the text is usable on
// macOS. The bridge cast lends the data without passing ownership.
QString PMCodeGenerator::CGImageSourceCreateWithData(const QString& image) const {
    return fill(QStringLiteral("CGImageSourceCreateWithData((__bridge CFDataRef)[%@ TIFFRepresentation], NULL);"), {image});
}

QString PMCodeGenerator::CGImageSourceCreateImageAtIndex(const QString& source, std::int64_t index) const {
    return fill(QStringLiteral("CGImageSourceCreateImageAtIndex(%@, %@, NULL);"),
                {source, codegen::integerText(static_cast<long long>(index))});
}

QString PMCodeGenerator::NSImageDeclareWithVarName(const QString& v, const QString& size) const {
    return fill(QStringLiteral("NSImage* %@ = [[NSImage alloc] initWithSize:%@];"), {v, size});
}

// Between this line and the matching unlockFocus, drawing goes into the image instead of the
// previous target, so the two statements have to be written as a pair.
QString PMCodeGenerator::NSImage_LockFocusVarName(const QString& v) const {
    return fill(QStringLiteral("[%@ lockFocus];"), {v});
}

QString PMCodeGenerator::NSImage_UnlockFocusVarName(const QString& v) const {
    return fill(QStringLiteral("[%@ unlockFocus];"), {v});
}

// ---- Shadows and transforms ----

QString PMCodeGenerator::NSShadowDeclareWithVarName(const QString& v) const {
    return fill(QStringLiteral("NSShadow* %@ = [[NSShadow alloc] init];"), {v});
}

// A shadow is an object on macOS but part of the context's state on iOS, so iOS ignores v and
// writes a single context call. The macOS text holds three statements, and v is listed three times
// because the values are consumed by position. Those setters only fill the object; the shadow
// takes effect after NSShadow_setVarname.
CodeText PMCodeGenerator::NSShadowSetShadowVarName(const QString& v, const QString& offset, const QString& blur,
                                                   const QString& color) const {
    if (codeType_ == ZVCodeTypeIOS)
        return CGContextSetShadowWithColorOffset(offset, blur, color);
    if (codeType_ == ZVCodeTypeMacOS)
        return fill(QStringLiteral("[%@ setShadowColor: %@]; \n[%@ setShadowOffset: %@]; \n[%@ setShadowBlurRadius:%@];"),
                    {v, color, v, offset, v, blur});
    return std::nullopt;
}

QString PMCodeGenerator::NSShadow_setVarname(const QString& v) const { return fill(QStringLiteral("[%@ set];"), {v}); }

// Returns three declarations as one text, for color, offset and blur. Only the color's class
// depends on the platform, so it alone decides whether there is a result. The names can then be
// passed as the offset, blur and color of the shadow builders.
CodeText PMCodeGenerator::declareShadowColorVarName(const QString& colorName, const QString& color,
                                                    const QString& offsetName, const QString& offset,
                                                    const QString& blurName, const QString& blur) const {
    const CodeText k = currentClassStringForNSColor();
    if (!k)
        return std::nullopt;
    return fill(QStringLiteral("%@* %@ = %@; \nCGSize %@ = %@; \nCGFloat %@ = %@;"),
                {*k, colorName, color, offsetName, offset, blurName, blur});
}

QString PMCodeGenerator::NSAffineTransformDeclareWithVarName(const QString& v) const {
    return fill(QStringLiteral("NSAffineTransform* %@ = [NSAffineTransform transform];"), {v});
}

// As with the context transforms, the order of the calls on one transform object matters:
// translating and then scaling gives a different result from the reverse.
QString PMCodeGenerator::NSAffineTransform_VarNameTranslateXBy(const QString& v, const QString& x,
                                                              const QString& y) const {
    return fill(isSwiftLanguage() ? QStringLiteral("%@.translateXBy(%@, yBy: %@)")
                                  : QStringLiteral("[%@ translateXBy: %@ yBy: %@];"),
                {v, x, y});
}

QString PMCodeGenerator::NSAffineTransform_VarNameScaleXBy(const QString& v, const QString& x, const QString& y) const {
    return fill(isSwiftLanguage() ? QStringLiteral("%@.scaleXBy(%@, yBy: %@)") : QStringLiteral("[%@ scaleXBy: %@ yBy: %@];"),
                {v, x, y});
}

// AppKit takes degrees here, so a value meant for the context rotation must be converted first: a
// quarter turn is 90 here and about 1.571 there.
QString PMCodeGenerator::NSAffineTransform_VarNameRotateByDegrees(const QString& v, double degrees) const {
    return fill(QStringLiteral("[%@ rotateByDegrees:%@];"), {v, numberText(degrees)});
}

// AppKit returns a transformed copy and leaves the given path as it was, so the text needs a
// variable on its left to be of use. UIBezierPath_applyTransformVarName differs in this, as it
// alters the path itself.
QString PMCodeGenerator::NSAffineTransform_VarNameTransformBezierPath(const QString& v, const QString& path) const {
    return fill(QStringLiteral("[%@ transformBezierPath:%@];"), {v, path});
}

// Applies the transform to the current graphics context, so it affects all drawing that follows
// until the graphics state is restored.
QString PMCodeGenerator::NSAffineTransformConcat_VarName(const QString& v) const {
    return fill(QStringLiteral("[%@ concat];"), {v});
}

// In Objective-C the result already ends with a semicolon, so it can close an assignment but
// cannot be passed on as the transform argument of CGAffineTransformScale, where the semicolon
// would fall inside the call.
QString PMCodeGenerator::CGAffineTransformMakeTranslation(const QString& x, const QString& y) const {
    return fill(useSwift3() ? QStringLiteral("CGAffineTransform(translationX:%@, y:%@)%@")
                            : QStringLiteral("CGAffineTransformMakeTranslation(%@, %@)%@"),
                {x, y, semicolonIfNotSwift()});
}

// Scales an existing transform and yields a new value, so transform has to be a variable name or
// an expression without a semicolon. The named transform is not modified; the result must be
// assigned.
QString PMCodeGenerator::CGAffineTransformScale(const QString& transform, const QString& sx, const QString& sy) const {
    return fill(QStringLiteral("CGAffineTransformScale(%@, %@, %@)%@"), {transform, sx, sy, semicolonIfNotSwift()});
}

// ---- Text, values and helpers ----

CodeText PMCodeGenerator::fontWithName(const QString& fontName, const QString& size) const {
    // The name ends up between quotes in the generated source, so it is escaped first; a quote or
    // backslash in it would otherwise end or alter the literal. The size is inserted as code and
    // is not escaped.
    const QString name = codegen::escapedObjCString(fontName);
    if (codeType_ == ZVCodeTypeIOS)
        return fill(QStringLiteral("[UIFont fontWithName:@\"%@\" size:%@]"), {name, size});
    if (codeType_ == ZVCodeTypeMacOS)
        return fill(QStringLiteral("[NSFont fontWithName:@\"%@\" size:%@]"), {name, size});
    return std::nullopt;
}

// Here v is the string that is drawn, and attributes must be an expression for a dictionary of
// text attributes, such as one filled through setValueStringForKey.
QString PMCodeGenerator::draw_varName(const QString& v, const QString& rect, const QString& attributes) const {
    return fill(QStringLiteral("[%@ drawInRect:%@ withAttributes:%@];"), {v, rect, attributes});
}

QString PMCodeGenerator::mutableCopyString_VarName(const QString& v) const {
    return fill(QStringLiteral("[%@ mutableCopy];"), {v});
}

namespace {
// Shared by the key and key path builders, which differ only in keyWord. That word is joined into
// the format itself instead of being passed as a value, so it must not contain a placeholder.
QString setValueText(bool swift, const QString& value, const QString& key, const QString& v, const QString& keyWord) {
    // A key that starts with "NS" is taken for the name of a constant and written without quotes;
    // any other key becomes a string literal, escaped by the rules of the target language. In
    // Objective-C "NSFontAttributeName" gives "forKey:NSFontAttributeName" and "title" gives
    // "forKey:@\"title\"". A plain key that happens to begin with "NS" is treated as a constant
    // too.
    const bool constant = key.startsWith(QStringLiteral("NS"));
    if (swift)
        return constant ? fill(QStringLiteral("%@.setValue(%@, ") + keyWord + QStringLiteral(":%@)"), {v, value, key})
                        : fill(QStringLiteral("%@.setValue(%@, ") + keyWord + QStringLiteral(":\"%@\")"),
                               {v, value, codegen::escapedSwiftString(key)});
    return constant ? fill(QStringLiteral("[%@ setValue:%@ ") + keyWord + QStringLiteral(":%@];"), {v, value, key})
                    : fill(QStringLiteral("[%@ setValue:%@ ") + keyWord + QStringLiteral(":@\"%@\"];"),
                           {v, value, codegen::escapedObjCString(key)});
}
} // namespace

QString PMCodeGenerator::setValueStringForKey(const QString& value, const QString& key, const QString& v) const {
    return setValueText(isSwiftLanguage(), value, key, v, QStringLiteral("forKey"));
}

// The dots of a key path stay inside the text and are followed when the generated code runs. The
// "NS" test looks at the start of the whole path, not at each part.
QString PMCodeGenerator::setValueStringForKeypath(const QString& value, const QString& keyPath, const QString& v) const {
    return setValueText(isSwiftLanguage(), value, keyPath, v, QStringLiteral("forKeyPath"));
}

// Supplies the last value of formats that end in an extra placeholder, so that one format can
// serve both Objective-C and Swift where the call is otherwise spelled alike.
QString PMCodeGenerator::semicolonIfNotSwift() const { return isSwiftLanguage() ? QString() : QStringLiteral(";"); }

CodeText PMCodeGenerator::currentClassStringForNSColor() const {
    if (codeType_ == ZVCodeTypeIOS)
        return QStringLiteral("UIColor");
    if (codeType_ == ZVCodeTypeMacOS)
        return QStringLiteral("NSColor");
    return std::nullopt;
}

// The path declarations depend on this name for their platform check, so supporting another code
// type here makes them produce text for it at once. The move, line, curve and rounded rectangle
// builders test codeType_ themselves and would need their own change.
CodeText PMCodeGenerator::currentClassStringForNSBezierPath() const {
    if (codeType_ == ZVCodeTypeIOS)
        return QStringLiteral("UIBezierPath");
    if (codeType_ == ZVCodeTypeMacOS)
        return QStringLiteral("NSBezierPath");
    return std::nullopt;
}
