#pragma once
// PMCodeGenerator: the drawing-code generator's state that the layer-and-animation generator
// (ZVCodeGenerator) inherits and reuses: target platform, language and their predicates, the
// number formatters of generated code, the run's numbered variable names, and the text buffer
// with its small append helpers. The drawing runs themselves (statements that build, fill and
// stroke paths inside a view's drawing method, or one shape layer per path) build on this.
//
// Numbers are written in the C locale whatever the user's locale (see CodeText.h).
#include "codegen/CodeAttributedText.h"
#include "codegen/CodeText.h"
#include "codegen/ZVCodeValueText.h"
#include "foundation/PMGlobalHelper.h"
#include "foundation/PMRectAttribute.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/Object.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace ns {
class UserDefaults;
}
class PMPathContainer;
class PMPathGroup;

// Language of generated code.
enum ZVCodeLanguage : std::int32_t { ZVCodeLanguageObjC = 0, ZVCodeLanguageSwift = 1, ZVCodeLanguageXamarin = 2 };
enum PMCodeDrawType : std::int32_t { PMCodeDrawTypeDrawMethod = 0, PMCodeDrawTypeShapeLayer = 1 };
// How shape layers are declared: instance variables, class-extension properties, header properties.
enum PMPropertyDeclareType : std::int32_t {
    PMPropertyDeclareInstanceVariable = 0,
    PMPropertyDeclareClassExtension = 1,
    PMPropertyDeclareHeader = 2,
};
// How path points are written: absolute, or from the bounds' reference point and a factor.
enum PMAttributeDistanceType : std::int32_t { PMAttributeDistanceAbsolute = 0, PMAttributeDistanceRelative = 2 };

// The models reach it through PMCodeGeneratorInterface (platform and origin of the code).
class PMCodeGenerator : public ns::Object, public PMCodeGeneratorInterface {
    NS_DECLARE_CLASS(PMCodeGenerator)
public:
    static inline const QString kDecimalPointDefaultsKey = QStringLiteral("PMDecimalPoint");

    // Follows `defaults` (the standard user defaults when null).
    explicit PMCodeGenerator(std::shared_ptr<ns::UserDefaults> defaults = nullptr);
    ~PMCodeGenerator() override;

    const std::shared_ptr<ns::UserDefaults>& userDefaults() const { return defaults_; }

    // ---- Target and language ----
    std::int32_t codeType() const override { return codeType_; }
    virtual void setCodeType(std::int32_t v) { setProperty(codeType_, v, QStringLiteral("codeType")); }
    std::int32_t languageType() const { return languageType_; }
    virtual void setLanguageType(std::int32_t v) { setProperty(languageType_, v, QStringLiteral("languageType")); }
    std::int32_t codeDrawType() const { return codeDrawType_; }
    void setCodeDrawType(std::int32_t v) { setProperty(codeDrawType_, v, QStringLiteral("codeDrawType")); }
    std::int32_t propertyDeclareType() const { return propertyDeclareType_; }
    virtual void setPropertyDeclareType(std::int32_t v) {
        setProperty(propertyDeclareType_, v, QStringLiteral("propertyDeclareType"));
    }
    std::int32_t attributeDistanceType() const { return attributeDistanceType_; }
    void setAttributeDistanceType(std::int32_t v) {
        setProperty(attributeDistanceType_, v, QStringLiteral("attributeDistanceType"));
    }
    bool useHexForColorString() const { return useHexForColorString_; }
    virtual void setUseHexForColorString(bool v) {
        setProperty(useHexForColorString_, v, QStringLiteral("useHexForColorString"));
    }
    bool useSwiftVersionAlternate() const { return useSwiftVersionAlternate_; }
    virtual void setUseSwiftVersionAlternate(bool v) {
        setProperty(useSwiftVersionAlternate_, v, QStringLiteral("useSwiftVersionAlternate"));
    }
    bool useSpriteKitOrigin() const override { return useSpriteKitOrigin_; }
    void setUseSpriteKitOrigin(bool v) { setProperty(useSpriteKitOrigin_, v, QStringLiteral("useSpriteKitOrigin")); }
    bool useSinglePathOnly() const { return useSinglePathOnly_; }
    void setUseSinglePathOnly(bool v) { setProperty(useSinglePathOnly_, v, QStringLiteral("useSinglePathOnly")); }
    cg::Point codeOrigin() const { return codeOrigin_; }
    void setCodeOrigin(cg::Point v) { setProperty(codeOrigin_, v, QStringLiteral("codeOrigin")); }
    double codeOriginHeight() const { return codeOriginHeight_; }
    void setCodeOriginHeight(double v) { setProperty(codeOriginHeight_, v, QStringLiteral("codeOriginHeight")); }

    // Language 1 (the layer generator widens it to Xamarin C#).
    virtual bool isSwiftLanguage() const { return languageType_ == ZVCodeLanguageSwift; }
    bool useSwift3() const { return languageType_ == ZVCodeLanguageSwift; }
    bool isXamarinLanguage() const { return languageType_ == ZVCodeLanguageXamarin; }

    // ---- Numbers ----
    std::int64_t decimalPlace() const { return decimalPlace_; }
    // Also the fraction digits of the run's number text.
    void setDecimalPlace(std::int64_t v);
    // Coordinates: at most decimalPlace fraction digits.
    QString numberText(double value) const { return codegen::decimalText(value, int(decimalPlace_)); }
    QString floatNumberText(double value) const { return codegen::floatDecimalText(value, int(decimalPlace_)); }

    // ---- Run state ----
    bool textFinishedGenerated() const { return textFinishedGenerated_; }
    bool isGeneratingText() const { return !textFinishedGenerated_; }
    std::int64_t inCount() const { return inCount_; }
    std::int64_t outCount() const { return outCount_; }
    std::int64_t bracketCount() const { return bracketCount_; }
    void setBracketCount(std::int64_t v) { bracketCount_ = v; }
    const QString& contextVarName() const { return contextVarName_; }
    void setContextVarName(const QString& v) { contextVarName_ = v; }
    const QString& colorSpaceVarName() const { return colorSpaceVarName_; }
    void setColorSpaceVarName(const QString& v) { colorSpaceVarName_ = v; }
    std::set<QString>& definedVariables() { return definedVariables_; }

    // ---- Numbered names ----
    // A variable name unique in this run: the first use of a name answers it with its first
    // letter lower-cased, later uses answer the name as given followed by 2, 3 … (counted per
    // lower-cased key: "rectangle", "Rectangle", "rectangle" give rectangle, Rectangle2,
    // rectangle3). Names are sanitised identifiers first, and a number is skipped when a
    // shape's own name already took it, so every answer is new.
    QString sharedNumberedVarName(const QString& name);
    // The same after removing a trailing run of ASCII digits.
    QString setupNumberedNameOfName(const QString& name);
    void resetNumberedNames();

    // ---- Text buffer ----
    QString& generatedText() { return generatedText_; }
    const QString& generatedText() const { return generatedText_; }
    // The string and "\n", then `enterCount` further "\n".
    void appendStringToText(const QString& string, std::int64_t enterCount = 0);
    void appendEnterToTextCount(std::int64_t count);
    // "//// " and the text (line breaks flattened).
    void appendComment(const QString& string);
    void appendOpenBracket();
    void appendCloseBracket();

    // ---- Drawing statements ----
    // One builder per statement of drawing code: it takes variable names and value texts and
    // answers the statement for the current platform (codeType 0 iOS, 1 macOS) and language.
    // Builders never read the model. An absent answer (std::nullopt) means the target has no
    // form of the statement; callers leave such a statement out. Forms marked "Swift 3" are
    // used for language 1, plain "Swift" forms only for a generator that also counts
    // language 2 as Swift. Contexts are addressed through contextVarName().
    // Implemented in PMDrawingStatements.cpp.

    // Path declaration and construction.
    QString createShapeLayerTextForVariable(const QString& v) const;
    codegen::CodeText createPathTextForVariable(const QString& v) const;
    codegen::CodeText moveToPointTextVariableName(const QString& v, const QString& point) const;
    codegen::CodeText lineToPointTextVariableName(const QString& v, const QString& point) const;
    codegen::CodeText curveToPointTextVariablename(const QString& v, const QString& endPoint,
                                                   const QString& controlPoint1, const QString& controlPoint2) const;
    QString closePathTextVariableName(const QString& v) const;
    // Declarations of a rectangle, oval and rounded-rectangle path (empty for other platforms).
    // In Swift they are written with the path class's initialisers.
    QString NSBezierPathDeclare_VarNameBezierPathWithRect(const QString& v, const QString& rect) const;
    QString NSBezierPathDeclare_VarNameBezierPathWithOvalInRect(const QString& v, const QString& rect) const;
    QString NSBezierPathDeclare_VarNameBezierPathWithRoundedRect(const QString& v, const QString& rect,
                                                                const QString& xRadius, const QString& yRadius) const;
    codegen::CodeText bezierPathDeclareVarName(const QString& v, const QString& rect) const;
    QString bezierPath_VarName(const QString& v, const QString& pattern, const QString& count,
                               const QString& phase) const; // setLineDash
    // Styles 1 round, 2 square (cap) or bevel (join); nothing for other styles.
    codegen::CodeText bezierPathPropertyLineCapStyle_VarName(const QString& v, std::uint64_t style) const;
    codegen::CodeText bezierPathPropertyLineJoinStyle_VarName(const QString& v, std::uint64_t style) const;
    codegen::CodeText bezierPath_AppendBezierPathVarName(const QString& a, const QString& b) const;
    // Rule 1 even-odd, 0 non-zero.
    codegen::CodeText bezierPath_setWindingRuleVarName(const QString& v, std::uint64_t rule) const;
    QString bezierPathAddClip_VarName(const QString& v) const;
    QString bezierPathSetVarName(const QString& v) const;
    QString UIBezierPath_applyTransformVarName(const QString& v, const QString& transform) const;

    // Points, sizes and rectangles. Option bits: 2 declare the type with a named variable,
    // 8 end with ";". A named point is declared only the first time its name is used in the
    // run (definedVariables); a named rectangle is declared on every call.
    enum : std::int32_t { kDeclareType = 2, kEndStatement = 8 };
    QString pointMakeTextVarName(const std::optional<QString>& name, cg::Point point, std::int32_t options);
    QString rectMakeTextVarName(const std::optional<QString>& name, const cg::Rect& rect, std::int32_t options);
    // The relative-point helper call; absent when the attribute names no reference point.
    codegen::CodeText functionPointDeclarationForMultiplyTypeWithFactorVarName(const std::optional<QString>& name,
                                                                               const QString& rect,
                                                                               PMRectAttribute attribute,
                                                                               const QString& factorPoint,
                                                                               std::int32_t options);
    // The reference point's constant: the four corners, the edge midpoints and the centre.
    static codegen::CodeText stringForRectAttribute(PMRectAttribute attribute);
    QString combineVariableName(const std::optional<QString>& name, const QString& text);
    // Bits 2/4/8 min/mid/max x of the frame, 16/32/64 min/mid/max y; else the point's value.
    QString CGPointMakeWithPosType(std::int32_t type, const QString& frame, cg::Point point) const;
    QString CGSizeMake(const QString& width, const QString& height) const;
    QString CGRectMake(const cg::Rect& rect) const;
    QString CGRectInset(const QString& rect, const QString& dx, const QString& dy) const;
    QString CGRectOffset(const QString& rect, const QString& dx, const QString& dy) const;
    QString CGRectUnion(const QString& a, const QString& b) const;

    // Gradients.
    codegen::CodeText GradientDeclareWithVarNameStartingColor(const QString& v, const QString& startColor,
                                                              const QString& endColor) const;
    codegen::CodeText GradientDeclareWithVarNameInitWithColorsAndLocations(const QString& v,
                                                                           const QString& colorsAndLocations) const;
    codegen::CodeText GradientDeclareWithVarNameInitWithColor(const QString& v, const QString& colors,
                                                              const QString& locations,
                                                              const QString& colorSpace) const;
    codegen::CodeText GradientVarNameDrawFromPoint(const QString& gradient, const QString& from, const QString& to,
                                                   const QString& options) const;
    codegen::CodeText GradientVarNameDrawFromCenter(const QString& gradient, const QString& startCenter,
                                                    const QString& startRadius, const QString& endCenter,
                                                    const QString& endRadius, const QString& options) const;

    // Graphics state and context. With `bracket` the save ends in "\n{" and the restore starts
    // with "}\n", so the run's brace indentation sees a block.
    codegen::CodeText GraphicsContextSaveGraphicsState_OpenBracket(const QString& context, bool bracket) const;
    QString GraphicsContextRestoreGraphicsState_CloseBracket(const QString& context, bool bracket) const;
    codegen::CodeText GraphicsContext_SaveGraphicsState_OpenBracket(bool bracket) const;
    QString GraphicsContext_RestoreGraphicsState_CloseBracket(bool bracket) const;
    codegen::CodeText CGContextDeclareWithContextName(const QString& name) const;
    codegen::CodeText CGColorSpaceDeclareWithColorSpaceNameName(const QString& name) const;
    QString CGContextSetAlpha(const QString& alpha) const;
    QString CGContextSaveGState() const;
    QString CGContextRestoreGState() const;
    QString CGContextBeginTransparencyLayer() const;
    QString CGContextEndTransparencyLayer() const;
    QString CGContext(const QString& context, const QString& offset, const QString& blur,
                      const QString& color) const; // setShadowWithColor in a named context
    QString CGContextSetShadowWithColorOffset(const QString& offset, const QString& blur,
                                              const QString& color) const;
    QString CGContextClipToMask_Rect(const QString& rect, const QString& image) const;
    QString CGContextTranslateCTM_tx(const QString& tx, const QString& ty) const;
    QString CGContextScaleCTM_sx(const QString& sx, const QString& sy) const;
    QString CGContextRotateCTM_NSString(const QString& angle) const;
    QString CGContextRotateCTM(double angle) const;
    QString CGContextSetLineWidth(const QString& width) const;
    QString CGContextSetLineJoin(const QString& join) const;
    QString CGContextSetTextDrawingMode(const QString& mode) const;

    // Images.
    QString UIGraphicsBeginImageContextWithOptions(const QString& size, bool opaque, double scale) const;
    QString UIGraphicsGetCurrentContext() const;
    QString UIGraphicsEndImageContext() const;
    QString CGBitmapContextCreateImage(const QString& context) const;
    QString CGImageSourceCreateWithData(const QString& image) const;
    QString CGImageSourceCreateImageAtIndex(const QString& source, std::int64_t index) const;
    QString NSImageDeclareWithVarName(const QString& v, const QString& size) const;
    QString NSImage_LockFocusVarName(const QString& v) const;
    QString NSImage_UnlockFocusVarName(const QString& v) const;

    // Shadows and transforms. On iOS a shadow is set on the context (the variable is unused).
    QString NSShadowDeclareWithVarName(const QString& v) const;
    codegen::CodeText NSShadowSetShadowVarName(const QString& v, const QString& offset, const QString& blur,
                                               const QString& color) const;
    QString NSShadow_setVarname(const QString& v) const;
    codegen::CodeText declareShadowColorVarName(const QString& colorName, const QString& color,
                                                const QString& offsetName, const QString& offset,
                                                const QString& blurName, const QString& blur) const;
    QString NSAffineTransformDeclareWithVarName(const QString& v) const;
    QString NSAffineTransform_VarNameTranslateXBy(const QString& v, const QString& x, const QString& y) const;
    QString NSAffineTransform_VarNameScaleXBy(const QString& v, const QString& x, const QString& y) const;
    QString NSAffineTransform_VarNameRotateByDegrees(const QString& v, double degrees) const;
    QString NSAffineTransform_VarNameTransformBezierPath(const QString& v, const QString& path) const;
    QString NSAffineTransformConcat_VarName(const QString& v) const;
    QString CGAffineTransformMakeTranslation(const QString& x, const QString& y) const;
    QString CGAffineTransformScale(const QString& transform, const QString& sx, const QString& sy) const;

    // Text, values and helpers. Font names and quoted keys are written as escaped literals.
    codegen::CodeText fontWithName(const QString& fontName, const QString& size) const;
    QString draw_varName(const QString& v, const QString& rect, const QString& attributes) const;
    QString mutableCopyString_VarName(const QString& v) const;
    // A key beginning with "NS" is a constant and written bare; other keys are quoted.
    QString setValueStringForKey(const QString& value, const QString& key, const QString& v) const;
    QString setValueStringForKeypath(const QString& value, const QString& keyPath, const QString& v) const;
    QString semicolonIfNotSwift() const;
    codegen::CodeText currentClassStringForNSColor() const;
    codegen::CodeText currentClassStringForNSBezierPath() const;

    // ---- Drawing code of shapes ----
    using PathGroups = std::vector<std::shared_ptr<PMPathGroup>>;

    // The draw-method run: the statements that draw the shapes, in order, inside a view's
    // drawing method, indented by their brace lines and coloured when asked. Absent while
    // another run is in progress. Names are numbered per run; the graphics context and colour
    // space are declared first when any statement needs them. (PMDrawingCode.cpp)
    std::optional<codegen::CodeAttributedText> generateAttributeTextFromPathContainers(const PathGroups& shapes,
                                                                                       bool useSyntaxHighlighter = true);
    // The same, plain.
    virtual QString generateTextFromPathContainers(const PathGroups& shapes);
    // Path construction statements only, for the pasteboard; with `lowerLeft` the points keep
    // the canvas's lower-left origin. Names are not numbered.
    QString generatePathOnlyWithLowerLeftOrigin(bool lowerLeft, const PathGroups& shapes);

    // One shape's drawing code appended to the text buffer (groups recursively, text shapes
    // through drawingTextForTextShapeOfPathContainer).
    void drawingTextForPathContainer(const std::shared_ptr<PMPathGroup>& shape);
    // Relative point definitions (distance type 2) of every control point, computed from the
    // rectangle variable `boundsName`; `definedPointNames` receives one point text per control
    // point (a variable, or the absolute point for a point kept from no reference point).
    QStringList functionDefinePointsTextForPathContainer(const PMPathGroup& shape, const QString& boundsName,
                                                         QStringList* definedPointNames);
    // One move, line, curve or close statement per element, consuming the point texts in order.
    QStringList functionLineToMethodsTextForPathContainer(const PMPathGroup& shape, const QString& varName,
                                                          const QStringList& pointNames) const;
    // A canvas point as an absolute point expression: flipped for iOS (unless the lower-left
    // origin is kept) and moved by the export frame's origin.
    QString functionPointMakeForPathContainer(const PMPathContainer& shape, cg::Point point);
    // The style statements of the current form; absent for other forms.
    std::optional<QStringList> pathAttributesTextForPathContainer(const PMPathGroup& shape, const QString& var);
    QStringList _pathAttributesTextForPathContainerForDrawRect(const PMPathGroup& shape, const QString& var);

    // The shape-layer form: the layers' declarations, the body of the layer set-up method and
    // the body of the path set-up method. Every shape gets one layer and one path variable,
    // unique in the export and the same in all three texts. (PMShapeLayerCode.cpp)
    virtual QString propertyDeclarationForPathContainers(const PathGroups& shapes, int tabCount);
    virtual QString setupShapeLayerTextForPathContainers(const PathGroups& shapes, int tabCount);
    virtual QString setupGeneratedPathForShapeLayerTextForPathContainers(const PathGroups& shapes, int tabCount);
    // The variable of every shape layer (texts excluded: they become text layers), groups
    // walked into, in order.
    virtual QStringList shapeLayerVariableNamesForPathContainers(const PathGroups& shapes);
    QStringList _pathAttributesTextForPathContainerForShapeLayer(const PMPathGroup& shape, const QString& layer);
    std::optional<QStringList> _pathAttributesTextForPathContainerForTextLayer(const PMPathGroup& shape,
                                                                              const QString& layer);

    // A text shape of the draw-method form: drawn into its rectangle with its attributes,
    // optionally stroked, shadowed and rotated; a gradient fill is drawn through the text as a
    // mask. (PMTextDrawingCode.cpp)
    void drawingTextForTextShapeOfPathContainer(const PMPathGroup& shape);
    std::optional<QStringList> _pathAttributesTextForPathContainerOfTextShapeForDrawRect(const PMPathGroup& shape,
                                                                                        const QString& v);

    // Value texts of a shape for this generator's platform, language, digits and origin.
    ZVCodeValueText drawingValueText(const PMPathContainer& shape) const;
    // A canvas rectangle in the code's coordinates: flipped for iOS, moved by the export origin.
    cg::Rect codeRectForRect(const PMPathContainer& shape, const cg::Rect& rect) const;
    // One tab per open "{" line before every line, for lines between a "{" line and its "}" line.
    static QString indentedByBraces(const QString& text);

    // ---- Colouring ----
    // Colours drawing code in place with the drawing-code patterns in the light colours, and
    // sets the code font over the whole text. The layer-and-animation generator colours with
    // its own patterns.
    virtual void setupAttributedString(codegen::CodeAttributedText& text) const;
    // Word-list colouring: words of systemCodeColorStrings (a word with ":" counts up to it) in
    // "#853DAA", then every line beginning with "//" in "#118402".
    void setupCodeAttributesForAttributedString(codegen::CodeAttributedText& text) const;
    static const QStringList& systemCodeColorStrings();
    static const QStringList& userCodeColorStrings();

    // A change of a user default this generator follows.
    virtual void userDefaultDidChange(const QString& key, const ns::Value& newValue);

protected:
    bool textFinishedGenerated_ = true;
    std::int64_t inCount_ = 0;
    std::int64_t outCount_ = 0;
    std::int64_t bracketCount_ = 0;
    std::int32_t codeType_ = ZVCodeTypeIOS;
    std::int32_t languageType_ = ZVCodeLanguageObjC;
    std::int32_t propertyDeclareType_ = 0;
    bool useHexForColorString_ = false;
    bool useSwiftVersionAlternate_ = false;

protected:
    // The draw-method and shape-layer forms exist in Objective-C only (their fills, shadows,
    // gradients and layers have no other spelling here); while one lives they are written in
    // Objective-C whatever the language, so a Swift generator never mixes the two.
    class ObjectiveCScope {
    public:
        explicit ObjectiveCScope(PMCodeGenerator& g) : g_(g), language_(g.languageType_) { g.languageType_ = 0; }
        ~ObjectiveCScope() { g_.languageType_ = language_; }
        ObjectiveCScope(const ObjectiveCScope&) = delete;
        ObjectiveCScope& operator=(const ObjectiveCScope&) = delete;

    private:
        PMCodeGenerator& g_;
        std::int32_t language_;
    };

private:
    void setDecimalPlaceFromDefaults();
    void drawingTextForGroup(const PMPathGroup& group);
    // The one-statement declaration of an unturned rectangle, rounded rectangle or oval.
    QString simpleShapeDeclaration(const PMPathGroup& shape, const QString& var) const;
    // The linear or radial drawing of a shape's gradient between two point texts. A radial one
    // is the live layer's ellipse about `start`: the context is moved there and stretched onto
    // the ellipse, where the unit circle is drawn.
    codegen::CodeText gradientDrawing(const PMPathGroup& shape, const QString& gradient, const QString& start,
                                      const QString& end);
    // The variables of the shape-layer form, per shape.
    std::map<const PMPathGroup*, QString> shapeLayerPathNames(const PathGroups& shapes) const;
    QString shapeLayerReference(const QString& pathName) const;

    std::shared_ptr<ns::UserDefaults> defaults_;
    QString singlePathVarName_;
    std::shared_ptr<ns::Object::Observation> decimalPointObservation_;
    QString generatedText_;
    std::set<QString> definedVariables_;
    std::map<QString, std::int64_t> usedVariableNames_; // counted set by lower-cased-first key
    std::set<QString> handedOutNames_;
    bool useSpriteKitOrigin_ = false;
    bool useSinglePathOnly_ = false;
    std::int32_t codeDrawType_ = PMCodeDrawTypeDrawMethod;
    std::int32_t attributeDistanceType_ = PMAttributeDistanceAbsolute;
    std::int64_t decimalPlace_ = 3;
    double codeOriginHeight_ = 0;
    QString contextVarName_;
    QString colorSpaceVarName_;
    cg::Point codeOrigin_;
};
