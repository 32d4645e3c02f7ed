#pragma once
// Model values as code text: points, sizes, rectangles, angles, colours, gradients, shadows,
// dashes and text attributes as Objective-C or Swift expressions for iOS (UIKit, y flipped
// against the canvas height) or macOS (AppKit); geometry relative to a frame or bounds
// variable; y flips and the code origin of a selection copy.
//
// The path model's code-text part (every layer's `stringFromPointMake`, `borderWidthString` …)
// forwards here with the context of its canvas's generator (ZVCodeGenerator::valueContext).
//
// Absolute quantities (border widths, radii, dash lengths, blur radii, sizes and rectangles)
// are written with the run's fraction digits, never in "%G" form: three significant digits
// turned 1234.5 into 1.23E+03 and moved shapes. Relative quantities (colour components, alpha,
// gradient locations) keep their printf forms.
#include "codegen/CodeText.h"
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"
#include "platform/cg/Gradient.h"

#include <cstdint>
#include <optional>

struct ZVCodeValueContext {
    std::int32_t codeType = 0;        // 0 iOS, 1 macOS; other values write no platform forms
    bool objectSwift = false;         // the object's isSwiftLanguage
    bool objectSwift3 = false;        // object Swift with the alternate (newer) Swift version
    bool generatorSwift3 = false;     // the generator writes language 1, whatever the version
    bool useHexForColorString = false;
    bool useSpriteKitOrigin = false;  // points keep the lower-left origin
    cg::Point codeOrigin;             // origin of a selection copy; (0, 0) for none
    double codeOriginHeight = 0;
    double canvasHeight = 0;          // H of every y flip
    int decimalPlace = 3;             // fraction digits of the run's formatter
};

class ZVCodeValueText {
public:
    explicit ZVCodeValueText(ZVCodeValueContext context) : c_(context) {}
    const ZVCodeValueContext& context() const { return c_; }

    // ---- Numbers ----
    QString stringFromNumber(double number, int decimal) const { return codegen::decimalText(number, decimal); }
    QString stringFoundationValFromNumber(double number, int decimal) const {
        return codegen::decimalText(number, decimal);
    }
    // Exactly 0 gives "0"; otherwise the degrees as single precision with 2 digits times pi/180.
    QString stringFromDegreeToRadian(double degrees) const;
    // A length (border width, radius, dash, gap, phase, blur radius) with the run's digits.
    QString lengthString(double length) const { return codegen::decimalText(length, c_.decimalPlace); }

    // ---- Points, sizes, rectangles ----
    QString stringFromPointMakeWithX(const QString& x, const QString& y) const;
    // x and y as single precision with the run's digits.
    QString stringFromPointMake(cg::Point p) const;
    QString stringFromPointWithDecimal(cg::Point p, int decimal) const;
    QString stringFromPointString(const QString& point, bool enclosedInNSValue) const;
    QString stringFromRectString(const QString& rect, bool enclosedInNSValue) const;
    QString stringFromSizeMake(cg::Size size) const;
    codegen::CodeText stringFromSizeValue(cg::Size size) const;
    codegen::CodeText stringFromSizeValueInvertIfIOS(cg::Size size) const;
    QString stringFromRectMakeWithX(const QString& x, const QString& y, const QString& width,
                                    const QString& height) const;
    // Each number keeps at least five significant digits (and at least the fraction digits of
    // the run), written without an exponent: a path's rectangle is never rounded coarser than
    // its shape, however few fraction digits the user chose, nor written as "1.2346E+05".
    QString stringFromRectMake(cg::Rect r) const;
    // Negative sizes are normalised first.
    QString stringFromRectWithDecimal(cg::Rect r, int decimal) const;

    // ---- Relative to a frame or bounds variable ----
    // In multiples of the frame variable's width and height (default variable "frame").
    QString stringFromPointMakeRelativeToFrame(cg::Point p, cg::Rect frame,
                                               const QString& frameVarname = QStringLiteral("frame")) const;
    QString stringFromRectMakeRelativeToFrame(cg::Rect r, cg::Rect frame,
                                              const QString& frameVarname = QStringLiteral("frame"),
                                              const codegen::CodeText& minX = std::nullopt,
                                              const codegen::CodeText& minY = std::nullopt,
                                              const codegen::CodeText& width = std::nullopt,
                                              const codegen::CodeText& height = std::nullopt) const;
    // Relative to a bounds variable (default "bound").
    QString stringFromPointMakeRelativeToBounds(cg::Point p, cg::Rect bounds,
                                                const QString& boundsVarname = QStringLiteral("bound"),
                                                const codegen::CodeText& minX = std::nullopt,
                                                const codegen::CodeText& minY = std::nullopt,
                                                const codegen::CodeText& width = std::nullopt,
                                                const codegen::CodeText& height = std::nullopt) const;

    // Accessors of a rectangle expression: ".minX" in Swift, CGRectGetMinX(…) in Objective-C
    // (NSMinX(…) on macOS unless `coreGraphicsNames`).
    enum class RectPart { MinX, MidX, MaxX, MinY, MidY, MaxY, Width, Height, HalfWidth, HalfHeight };
    QString rectGetString(RectPart part, const QString& rect, bool coreGraphicsNames = false) const;

    // ---- Colours ----
    // The colour class of the context's platform; nothing for other platforms.
    codegen::CodeText stringFromColor(const cg::Color& color) const { return stringFromColor(color, c_.codeType); }
    codegen::CodeText stringFromColor(const cg::Color& color, std::int32_t codeType) const;
    QString stringCGFromColor(const QString& colorText) const;
    QString stringCGFromColorWithoutId(const QString& colorText) const;

    // ---- Gradients ----
    // "colour, location" per stop ("%.2f"), joined by ", \n\t" (the last two by ", \n"), then ", nil".
    QString gradientColorsAndLocationsString(const cg::Gradient& gradient) const;
    QString gradientColorsAddCGColor(const cg::Gradient& gradient, bool addCGColor) const;
    QString gradientLocationsString(const cg::Gradient& gradient) const;
    codegen::CodeText gradientDrawingOptionsString() const;
    // A gradient end point, flipped (x, H − y) when asked, moved by the code origin.
    QString gradientPointString(cg::Point location, bool flipCoordinate) const;
    // The same flipped for iOS; *positionType gets the point's position bits on `pathBounds`.
    QString gradientPointStringPosType(cg::Point location, cg::Rect pathBounds, int* positionType) const;
    // x within 0.3 of min / mid / max x gives 2 / 4 / 8, or-ed with y: 16 / 32 / 64.
    static int positionTypeFromFrame(cg::Rect frame, cg::Point point);

    // ---- Shadows ----
    // The offset with its height negated for iOS.
    QString shadowOffsetString(cg::Size offset) const;

    // ---- Text ----
    codegen::CodeText textAlignmentString(int alignment) const;
    // "[UIFont fontWithName:@"…" size:12]"; the name is an escaped literal.
    QString fontString(const QString& fontName, double fontSize) const;
    // Objective-C only: the paragraph style and attribute dictionary declarations.
    codegen::CodeText textAttributesString(const QString& paragraphVarName, const QString& fontAttributeVarName,
                                           const QString& fontName, double fontSize, int alignment,
                                           const cg::Color& fillColor) const;

    // ---- Flips and origin ----
    double flipYPosition(double y) const { return c_.canvasHeight - y; }
    cg::Point flipCoordinate(cg::Point p) const { return {p.x, c_.canvasHeight - p.y}; }
    cg::Point flipCoordinateIfIsCodeTypeUI(cg::Point p) const;
    double flipYPositionIfIsCodeTypeUI(double y) const;
    cg::Rect flipRectIfIsCodeTypeUI(cg::Rect r) const;
    cg::Point offsetOriginIfNeededForPoint(cg::Point p) const;

private:
    QString colorClass(std::int32_t codeType) const;
    ZVCodeValueContext c_;
};
