/*
 * Turns points, rects, sizes, colours, gradients, shadows and text styles into snippets of
 * Objective-C or Swift source. The methods read their settings from the shared c_: codeType
 * selects iOS (0) or macOS (1), objectSwift the language, and the Swift 3 flags the initializer
 * style. Small builders for point and rect calls and for rect accessors sit underneath the methods
 * that express a shape relative to a frame. Gradient points first pass through the coordinate
 * helpers at the end, where the flip must come before the origin offset. Methods returning
 * CodeText give nullopt when the settings or arguments have no matching text.
 */
#include "codegen/ZVCodeValueText.h"

#include "codegen/ZVColorCodeText.h"

#include <algorithm>
#include <cmath>

using codegen::CodeText;
using codegen::fill;

namespace {

// A relative factor with 5 fraction digits.
QString factorText(double f) { return codegen::decimalText(f, 5); }

// "<factor> *" for a multiplier, empty when it is exactly 1.
QString multiplierText(double f) { return f == 1 ? QString() : factorText(f) + QStringLiteral(" *"); }

} // namespace

QString ZVCodeValueText::stringFromDegreeToRadian(double degrees) const {
    // Zero becomes a bare 0, so the generated code carries no pointless pi expression.
    if (degrees == 0)
        return QStringLiteral("0");
    const QString d = codegen::floatDecimalText(degrees, 2);
    return fill(c_.objectSwift ? QStringLiteral("%@ * CGFloat.pi/180") : QStringLiteral("%@ * M_PI/180"), {d});
}

QString ZVCodeValueText::stringFromPointMakeWithX(const QString& x, const QString& y) const {
    // Both templates take the values in the same order, so one argument list serves either style.
    // The arguments are finished text, which lets callers pass expressions as well as numbers.
    return fill(c_.generatorSwift3 ? QStringLiteral("CGPoint(x: %@, y: %@)") : QStringLiteral("CGPointMake(%@, %@)"),
                {x, y});
}

QString ZVCodeValueText::stringFromPointMake(cg::Point p) const {
    return stringFromPointWithDecimal(p, c_.decimalPlace);
}

QString ZVCodeValueText::stringFromPointWithDecimal(cg::Point p, int decimal) const {
    return stringFromPointMakeWithX(codegen::floatDecimalText(p.x, decimal), codegen::floatDecimalText(p.y, decimal));
}

// Wraps an already built point expression in an NSValue, as needed where the generated code stores
// it in an object collection. The selector or argument label differs by platform and Swift style;
// a codeType other than 1 takes the iOS form.
QString ZVCodeValueText::stringFromPointString(const QString& point, bool enclosedInNSValue) const {
    if (!enclosedInNSValue)
        return point;
    const bool mac = c_.codeType == 1;
    if (!c_.objectSwift)
        return fill(mac ? QStringLiteral("[NSValue valueWithPoint:%@]") : QStringLiteral("[NSValue valueWithCGPoint:%@]"),
                    {point});
    if (mac)
        return fill(QStringLiteral("NSValue(point: %@)"), {point});
    return fill(c_.objectSwift3 ? QStringLiteral("NSValue(cgPoint: %@)") : QStringLiteral("NSValue(CGPoint: %@)"), {point});
}

QString ZVCodeValueText::stringFromRectString(const QString& rect, bool enclosedInNSValue) const {
    if (!enclosedInNSValue)
        return rect;
    const bool mac = c_.codeType == 1;
    if (!c_.objectSwift)
        return fill(mac ? QStringLiteral("[NSValue valueWithRect:%@]") : QStringLiteral("[NSValue valueWithCGRect:%@]"),
                    {rect});
    if (mac)
        return fill(QStringLiteral("NSValue(rect: %@)"), {rect});
    return fill(c_.objectSwift3 ? QStringLiteral("NSValue(cgRect: %@)") : QStringLiteral("NSValue(CGRect: %@)"), {rect});
}

QString ZVCodeValueText::stringFromSizeMake(cg::Size size) const {
    const QString w = lengthString(size.width), h = lengthString(size.height);
    return fill(c_.objectSwift3 ? QStringLiteral("CGSize(width: %@, height: %@)") : QStringLiteral("CGSizeMake(%@, %@)"),
                {w, h});
}

CodeText ZVCodeValueText::stringFromSizeValue(cg::Size size) const {
    // Unlike the point and rect wrappers, this one refuses an unknown codeType instead of falling
    // back to the iOS form, so callers must handle nullopt.
    if (c_.codeType != 0 && c_.codeType != 1)
        return std::nullopt;
    const bool mac = c_.codeType == 1;
    const QString w = lengthString(size.width), h = lengthString(size.height);
    if (c_.objectSwift) {
        const QString make = c_.objectSwift3 ? fill(QStringLiteral("CGSize(width: %@, height: %@)"), {w, h})
                                             : fill(QStringLiteral("CGSizeMake(%@, %@)"), {w, h});
        if (mac)
            return fill(QStringLiteral("NSValue(size: %@)"), {make});
        return fill(c_.objectSwift3 ? QStringLiteral("NSValue(cgSize: %@)") : QStringLiteral("NSValue(CGSize: %@)"),
                    {make});
    }
    const QString make = fill(QStringLiteral("CGSizeMake(%@, %@)"), {w, h});
    return fill(mac ? QStringLiteral("[NSValue valueWithSize:%@]") : QStringLiteral("[NSValue valueWithCGSize:%@]"),
                {make});
}

// UIKit's y axis points down, so on iOS the vertical part changes sign: a size of 3 by 5 is
// written as 3 by -5. Other code types pass through unchanged.
CodeText ZVCodeValueText::stringFromSizeValueInvertIfIOS(cg::Size size) const {
    if (c_.codeType == 0)
        return stringFromSizeValue({size.width, -size.height});
    return stringFromSizeValue(size);
}

QString ZVCodeValueText::stringFromRectMakeWithX(const QString& x, const QString& y, const QString& width,
                                                 const QString& height) const {
    return fill(c_.objectSwift3 ? QStringLiteral("CGRect(x: %@, y: %@, width: %@, height: %@)")
                                : QStringLiteral("CGRectMake(%@, %@, %@, %@)"),
                {x, y, width, height});
}

// Writes the rect as given, without standardizing it, so a negative width or height stays negative
// in the text. Use stringFromRectWithDecimal where a positive size is required.
QString ZVCodeValueText::stringFromRectMake(cg::Rect r) const {
    const auto number = [this](double value) {
        int integerDigits = 0;
        // Counts the digits before the decimal point, stopping at 5, which also ends the loop for
        // an infinite value. Small numbers then get more decimals: 123.456 has 3 integer digits,
        // so it gets at least 2 decimals, while 0.5 has none and gets at least 5. The configured
        // decimalPlace is the lower limit.
        for (double m = std::fabs(value); m >= 1 && integerDigits < 5; m /= 10)
            ++integerDigits;
        return codegen::decimalText(value, std::max(c_.decimalPlace, 5 - integerDigits));
    };
    const QStringList v = {number(r.origin.x), number(r.origin.y), number(r.size.width), number(r.size.height)};
    return fill(c_.generatorSwift3 ? QStringLiteral("CGRect(x: %@, y: %@, width: %@, height: %@)")
                                   : QStringLiteral("CGRectMake(%@, %@, %@, %@)"),
                v);
}

QString ZVCodeValueText::stringFromRectWithDecimal(cg::Rect r, int decimal) const {
    // Standardizing moves the origin so that the size is not negative: x 10 with width -4 becomes
    // x 6 with width 4.
    const cg::Rect s = cg::rectStandardize(r);
    return stringFromRectMakeWithX(codegen::decimalText(s.origin.x, decimal), codegen::decimalText(s.origin.y, decimal),
                                   codegen::decimalText(s.size.width, decimal),
                                   codegen::decimalText(s.size.height, decimal));
}

// Expresses the point as fractions of the frame's width and height, measured from the frame's own
// corner; no min term is added to the text. With p.x 30 in a frame at x 10 and 40 wide, the factor
// is (30 - 10) / 40 = 0.5, giving half the width of v.
QString ZVCodeValueText::stringFromPointMakeRelativeToFrame(cg::Point p, cg::Rect f, const QString& v) const {
    const double fx = (p.x - f.origin.x) / f.size.width;
    const double fy = (p.y - f.origin.y) / f.size.height;
    auto part = [&](double factor, RectPart extent) {
        if (std::fabs(factor) < 0.000001)
            return QStringLiteral("0");
        return fill(QStringLiteral("%@ %@"), {multiplierText(factor), rectGetString(extent, v)});
    };
    return stringFromPointMakeWithX(part(fx, RectPart::Width), part(fy, RectPart::Height));
}

// Expresses r in terms of the frame variable named v. When mx or my and the matching w or h are
// supplied, they replace the accessors in the origin terms; the size terms use the accessors of v
// regardless.
QString ZVCodeValueText::stringFromRectMakeRelativeToFrame(cg::Rect r, cg::Rect f, const QString& v,
                                                           const CodeText& mx, const CodeText& my, const CodeText& w,
                                                           const CodeText& h) const {
    const double fx = (r.origin.x - f.origin.x) / f.size.width;
    double fy = (r.origin.y - f.origin.y) / f.size.height;
    // A frame of zero height whose y equals that of r gives 0 / 0. Treating that as 0 places r at
    // the frame's edge and keeps NaN out of the text.
    if (std::isnan(fy))
        fy = 0;
    const double fw = r.size.width / f.size.width;
    const double fh = r.size.height / f.size.height;

    auto origin = [&](double factor, const CodeText& min, const CodeText& extentText, double frameOrigin,
                      RectPart minPart, RectPart extentPart) {
        // A factor this close to zero means the edges coincide, so the min term alone is enough.
        // Without a supplied min text, a frame that starts at 0 yields a plain 0.
        if (std::fabs(factor) < 0.000001) {
            if (min)
                return *min;
            return frameOrigin != 0 ? rectGetString(minPart, v) : QStringLiteral("0");
        }
        // Needs both texts; with just one of them the code falls through to the accessors. With r
        // at x 30 and a frame at x 10 that is 40 wide, the factor is 0.5 and the result is the min
        // text plus half the extent text.
        if (min && extentText) {
            const QString m = std::fabs(factor - 1) < 0.000001 ? QString() : factorText(factor) + QStringLiteral(" * ");
            return fill(QStringLiteral("%@ + %@%@"), {*min, m, *extentText});
        }
        // The min term is left out when the frame starts at 0, which keeps the expression short
        // but ties the generated code to that starting position.
        if (frameOrigin != 0)
            return fill(QStringLiteral("%@ + %@ %@"),
                        {rectGetString(minPart, v), multiplierText(factor), rectGetString(extentPart, v)});
        return fill(QStringLiteral("%@ %@"), {multiplierText(factor), rectGetString(extentPart, v)});
    };
    auto extent = [&](double factor, RectPart part) {
        // Zero size, or 0 / 0 from an empty frame, is written as 0 rather than as a product.
        if (factor == 0 || std::isnan(factor))
            return QStringLiteral("0");
        return fill(QStringLiteral("%@ %@"), {multiplierText(factor), rectGetString(part, v)});
    };
    return stringFromRectMakeWithX(origin(fx, mx, w, f.origin.x, RectPart::MinX, RectPart::Width),
                                   origin(fy, my, h, f.origin.y, RectPart::MinY, RectPart::Height),
                                   extent(fw, RectPart::Width), extent(fh, RectPart::Height));
}

// Like the frame-relative version for points, but the min term is part of the result, so the point
// lands in the same coordinate space as the bounds variable v.
QString ZVCodeValueText::stringFromPointMakeRelativeToBounds(cg::Point p, cg::Rect b, const QString& v,
                                                             const CodeText& mx, const CodeText& my, const CodeText& w,
                                                             const CodeText& h) const {
    auto factor = [](double f) { return std::isnan(f) ? QStringLiteral("0") : factorText(f); };
    const double fx = (p.x - b.origin.x) / b.size.width;
    const double fy = (p.y - b.origin.y) / b.size.height;
    auto part = [&](double f, const CodeText& min, const CodeText& extentText, RectPart minPart, RectPart extentPart) {
        // NaN comes from bounds with no extent and a point on their origin; it counts as the min
        // edge, just like a factor near zero.
        if (std::fabs(f) < 0.000001 || std::isnan(f))
            return min ? *min : rectGetString(minPart, v, true);
        if (min && extentText) {
            const QString m = std::fabs(f - 1) < 0.000001 ? QString() : factor(f) + QStringLiteral(" * ");
            return fill(QStringLiteral("%@ + %@%@"), {*min, m, *extentText});
        }
        const QString m = f == 1 ? QString() : factor(f) + QStringLiteral(" *");
        return fill(QStringLiteral("%@ + %@ %@"), {rectGetString(minPart, v, true), m, rectGetString(extentPart, v, true)});
    };
    // The Core Graphics functions serve both platforms in Objective-C; Swift has only the
    // rectangle's own accessors (".minX"), so Swift is written with those.
    const QString x = part(fx, mx, w, RectPart::MinX, RectPart::Width);
    const QString y = part(fy, my, h, RectPart::MinY, RectPart::Height);
    return fill(c_.objectSwift3 ? QStringLiteral("CGPoint(x:%@, y: %@)") : QStringLiteral("CGPointMake(%@, %@)"), {x, y});
}

// Names one measure of a rect variable. For HalfWidth of a variable called frame, Swift gets
// frame.width/2, macOS NSWidth(frame)/2 and iOS CGRectGetWidth(frame)/2. Setting coreGraphicsNames
// forces the CGRectGet prefix on macOS too; it has no effect in Swift.
QString ZVCodeValueText::rectGetString(RectPart part, const QString& rect, bool coreGraphicsNames) const {
    if (c_.objectSwift) {
        // The enum value is used directly as the index, so this table and the Objective-C one
        // below must keep the order of RectPart and grow together with it.
        static const char* const swift[] = {".minX", ".midX", ".maxX", ".minY", ".midY",
                                            ".maxY", ".width", ".height", ".width/2", ".height/2"};
        return rect + QString::fromLatin1(swift[int(part)]);
    }
    // The last two entries repeat Width and Height because the halves call the same functions and
    // get their /2 appended afterwards.
    static const char* const objc[] = {"MinX", "MidX", "MaxX", "MinY", "MidY", "MaxY", "Width", "Height", "Width", "Height"};
    const QString prefix = c_.codeType == 1 && !coreGraphicsNames ? QStringLiteral("NS") : QStringLiteral("CGRectGet");
    QString text = prefix + QString::fromLatin1(objc[int(part)]) + u'(' + rect + u')';
    if (part == RectPart::HalfWidth || part == RectPart::HalfHeight)
        text += QStringLiteral("/2");
    return text;
}

QString ZVCodeValueText::colorClass(std::int32_t codeType) const {
    return codeType == 1 ? QStringLiteral("NSColor") : QStringLiteral("UIColor");
}

CodeText ZVCodeValueText::stringFromColor(const cg::Color& color, std::int32_t codeType) const {
    if (codeType != 0 && codeType != 1)
        return std::nullopt;
    return codegen::methodTextFromColor(color, colorClass(codeType), c_.useHexForColorString, c_.objectSwift,
                                        c_.generatorSwift3);
}

// Objective-C collections hold objects, so a CGColor placed in one needs the id cast. Use
// stringCGFromColorWithoutId where the generated code passes the colour straight to a Core
// Graphics call.
QString ZVCodeValueText::stringCGFromColor(const QString& colorText) const {
    return c_.objectSwift ? colorText + QStringLiteral(".cgColor") : QStringLiteral("(id)") + colorText + QStringLiteral(".CGColor");
}

QString ZVCodeValueText::stringCGFromColorWithoutId(const QString& colorText) const {
    return colorText + (c_.objectSwift ? QStringLiteral(".cgColor") : QStringLiteral(".CGColor"));
}

// Builds the alternating colour and location arguments of a variadic Objective-C call, which is
// why the list ends in nil. A colour that has no text leaves an empty string in its entry.
QString ZVCodeValueText::gradientColorsAndLocationsString(const cg::Gradient& gradient) const {
    QStringList entries;
    for (const cg::GradientStop& stop : gradient.stops())
        entries.append(fill(QStringLiteral("%@, %@"),
                            {stringFromColor(stop.color).value_or(QString()), codegen::fixedText(stop.location, 2)}));
    QString text;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Middle entries are indented with a tab and the last one is not: three entries A, B and C
        // give "A, \n\tB, \nC, nil".
        if (i > 0)
            text += i == entries.size() - 1 ? QStringLiteral(", \n") : QStringLiteral(", \n\t");
        text += entries[i];
    }
    return text + QStringLiteral(", nil");
}

QString ZVCodeValueText::gradientColorsAddCGColor(const cg::Gradient& gradient, bool addCGColor) const {
    QStringList entries;
    for (const cg::GradientStop& stop : gradient.stops()) {
        const QString color = stringFromColor(stop.color).value_or(QString());
        entries.append(addCGColor ? stringCGFromColor(color) : color);
    }
    return entries.join(QStringLiteral(",\n\t"));
}

QString ZVCodeValueText::gradientLocationsString(const cg::Gradient& gradient) const {
    QStringList entries;
    for (const cg::GradientStop& stop : gradient.stops())
        entries.append(codegen::fixedText(stop.location, 2));
    return entries.join(u',');
}

CodeText ZVCodeValueText::gradientDrawingOptionsString() const {
    if (c_.codeType == 0)
        return QStringLiteral("kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation");
    if (c_.codeType == 1)
        return QStringLiteral("NSGradientDrawsBeforeStartingLocation | NSGradientDrawsAfterEndingLocation");
    return std::nullopt;
}

QString ZVCodeValueText::gradientPointString(cg::Point location, bool flip) const {
    // Flip first: offsetOriginIfNeededForPoint computes its iOS shift in flipped coordinates, so
    // swapping the steps would give a different point.
    const cg::Point p = flip ? flipCoordinate(location) : location;
    return stringFromPointMake(offsetOriginIfNeededForPoint(p));
}

// Returns the point text and, if positionType is not null, also reports which edges or centre
// lines of pathBounds the point lies on.
QString ZVCodeValueText::gradientPointStringPosType(cg::Point location, cg::Rect pathBounds, int* positionType) const {
    const cg::Point flipped = c_.codeType == 0 ? flipCoordinate(location) : location;
    // The bounds are flipped under the same codeType test as the point, so both are compared in
    // one space. This has to use the point before the origin offset, since the bounds are not
    // offset.
    if (positionType)
        *positionType = positionTypeFromFrame(flipRectIfIsCodeTypeUI(pathBounds), flipped);
    return stringFromPointMake(offsetOriginIfNeededForPoint(flipped));
}

// Packs the match into one int: 2, 4 or 8 for min, mid or max x, and 16, 32 or 64 for the same in
// y. In a 100 by 50 frame at the origin, the point (100, 25) gives 8 | 32 = 40. An axis with no
// match within 0.3 adds nothing, and in a very small frame min wins over mid and max.
int ZVCodeValueText::positionTypeFromFrame(cg::Rect frame, cg::Point p) {
    auto near = [](double a, double b) { return std::fabs(a - b) < 0.3; };
    int bits = 0;
    if (near(p.x, cg::rectGetMinX(frame)))
        bits = 2;
    else if (near(p.x, cg::rectGetMidX(frame)))
        bits = 4;
    else if (near(p.x, cg::rectGetMaxX(frame)))
        bits = 8;
    if (near(p.y, cg::rectGetMinY(frame)))
        bits |= 16;
    else if (near(p.y, cg::rectGetMidY(frame)))
        bits |= 32;
    else if (near(p.y, cg::rectGetMaxY(frame)))
        bits |= 64;
    return bits;
}

QString ZVCodeValueText::shadowOffsetString(cg::Size offset) const {
    return stringFromSizeMake({offset.width, c_.codeType == 0 ? -offset.height : offset.height});
}

CodeText ZVCodeValueText::textAlignmentString(int alignment) const {
    static const char* const iOS[] = {"NSTextAlignmentLeft", "NSTextAlignmentCenter", "NSTextAlignmentRight"};
    static const char* const mac[] = {"NSLeftTextAlignment", "NSCenterTextAlignment", "NSRightTextAlignment"};
    // Checked before the tables are indexed: alignment must be 0 (left), 1 (centre) or 2 (right).
    if (alignment < 0 || alignment > 2 || (c_.codeType != 0 && c_.codeType != 1))
        return std::nullopt;
    return QString::fromLatin1(c_.codeType == 0 ? iOS[alignment] : mac[alignment]);
}

QString ZVCodeValueText::fontString(const QString& fontName, double fontSize) const {
    // Sizes are cut down to whole points, so 13.8 becomes 13. NaN, infinite, zero and negative
    // sizes become 0.
    const double size = std::isfinite(fontSize) && fontSize > 0 ? std::floor(fontSize) : 0;
    return fill(QStringLiteral("[%@ fontWithName:%@ size:%@]"),
                {c_.codeType == 1 ? QStringLiteral("NSFont") : QStringLiteral("UIFont"),
                 codegen::objcStringLiteral(fontName), codegen::decimalText(size, 0)});
}

CodeText ZVCodeValueText::textAttributesString(const QString& paragraphVarName, const QString& fontAttributeVarName,
                                               const QString& fontName, double fontSize, int alignment,
                                               const cg::Color& fillColor) const {
    // The templates below are Objective-C statements, so Swift gets no text at all.
    if (c_.objectSwift)
        return std::nullopt;
    // The paragraph style must be declared and aligned first, because the dictionary in the last
    // statement refers to it by name.
    const QStringList lines = {
        fill(QStringLiteral("NSMutableParagraphStyle* %@ = [[NSMutableParagraphStyle defaultParagraphStyle] mutableCopy];"),
             {paragraphVarName}),
        fill(QStringLiteral("[%@ setAlignment:%@];"), {paragraphVarName, textAlignmentString(alignment).value_or(QStringLiteral("0"))}),
        fill(QStringLiteral("NSDictionary* %@ = @{NSFontAttributeName: %@,\n\t NSForegroundColorAttributeName: %@,\n\t "
                            "NSParagraphStyleAttributeName: %@};"),
             {fontAttributeVarName, fontString(fontName, fontSize), stringFromColor(fillColor).value_or(QStringLiteral("nil")),
              paragraphVarName}),
    };
    return lines.join(u'\n');
}

// SpriteKit has its origin at the bottom left with y pointing up, so points meant for it keep
// their y even on iOS. flipYPositionIfIsCodeTypeUI applies the same condition and should stay in
// step.
cg::Point ZVCodeValueText::flipCoordinateIfIsCodeTypeUI(cg::Point p) const {
    return c_.codeType == 0 && !c_.useSpriteKitOrigin ? flipCoordinate(p) : p;
}

double ZVCodeValueText::flipYPositionIfIsCodeTypeUI(double y) const {
    return c_.codeType == 0 && !c_.useSpriteKitOrigin ? flipYPosition(y) : y;
}

cg::Rect ZVCodeValueText::flipRectIfIsCodeTypeUI(cg::Rect r) const {
    if (c_.codeType != 0)
        return r;
    // The new origin comes from the old max y, which is the top edge only once the height is not
    // negative. On a canvas 100 high, a rect at y 20 with height 30 moves to 100 - 50 = 50; x and
    // size stay as they are.
    const cg::Rect s = cg::rectStandardize(r);
    return {{s.origin.x, c_.canvasHeight - cg::rectGetMaxY(s)}, s.size};
}

// Makes a point relative to the code origin. On macOS that is a plain subtraction; for iOS the
// point must already be flipped. Other code types get the point back unchanged.
cg::Point ZVCodeValueText::offsetOriginIfNeededForPoint(cg::Point p) const {
    if (c_.codeType == 1)
        return {p.x - c_.codeOrigin.x, p.y - c_.codeOrigin.y};
    // A code origin of (0, 0) means no shift here, whatever codeOriginHeight holds. Otherwise the
    // origin box is flipped too: with canvas height 100, origin y 20 and height 30, its top lies
    // at 100 - 50 = 50, so a flipped y of 60 becomes 10.
    if (c_.codeType == 0 && (c_.codeOrigin.x != 0 || c_.codeOrigin.y != 0))
        return {p.x - c_.codeOrigin.x, p.y - (c_.canvasHeight - (c_.codeOrigin.y + c_.codeOriginHeight))};
    return p;
}
