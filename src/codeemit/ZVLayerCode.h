#pragma once
// ZVLayerCode: the code-text vocabulary of one scene layer in one generation run — the names
// under which the layer, its path, gradient sublayer, mask layer and animation groups appear
// in the generated class, the statement builders every emitter forms its lines with, the iOS
// coordinate flips, and the layer's own property emitters: frame, hidden, opacity, clipping,
// the plain-layer and view blocks, anchor, rotation, shadow, gradient sublayer, line and fill
// style, and its path (inline, element by element, or as a path method with the rectangle,
// rounded-rectangle, oval and arc shortcuts).
//
// An emitter answers one statement (while bit 1 of the generator's attribute options is set),
// the bare value text (while it is clear), or nothing — the "no line" answer — when the
// property stands where a new Core Animation layer already has it.
//
// Every name comes from the generator's identifier table (sanitised, unique within the class,
// the same for the whole run); every text the document holds is written as an escaped
// literal. The layer model is only read; the one thing written back is the relative position
// of the first path point, which the motion-path statements read.
#include "codegen/CodeText.h"
#include "codegen/ZVCodeValueText.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Geometry.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ZVCodeGenerator;
class ZVPathGroup;
class ZVCodeAnimationInterface;
namespace ca {
class Layer;
}

class ZVLayerCode {
public:
    ZVLayerCode(ZVCodeGenerator& generator, ZVPathGroup& layer);

    ZVCodeGenerator& generator() const { return g_; }
    ZVPathGroup& layer() const { return l_; }
    int kind() const;
    bool isSwift() const;
    bool isIOS() const;
    // Newer Swift: Swift with the alternate (newer) Swift version.
    bool useSwift4() const;
    bool statementForm() const;
    ZVCodeValueText valueText() const;

    // ---- Names ----
    QString onlyVarName() const;
    QString instanceVarPrefixVarname() const { return QStringLiteral("_") + onlyVarName(); }
    QString selfPrefixVarName() const;
    QString varName() const;
    QString varMethodName() const;
    QString bezierPathVarname() const;
    QString bezierPathVarnameWithBounds() const;
    QString gradientVarName() const;
    QString maskLayerVarName() const;
    // The key the layer's animations are added under (a literal in the code).
    QString animationName() const;
    QString gradientAnimationName() const;
    QString groupAnimationVarNameForAnimation(const ZVCodeAnimationInterface& animation, int options = 0) const;
    QString layerClassName() const;
    bool needBracketForDeclarationMethod() const { return kind() == 6; }
    codegen::CodeText declarationMethodComment() const;
    bool needAddToVarDeclaration() const;
    // Every layer takes part in generated code (the model never takes one out).
    bool pathGroupCodeNeedGeneration() const { return true; }
    std::shared_ptr<ZVPathGroup> parentLayer() const;
    // The layer read back from the class's layers dictionary ("!" appended with the forced
    // cast bit), and a method called on it.
    QString layerVarStringFromDict(std::uint32_t options) const;
    QString callMethodUsingLayerVarStringFromDict(const QString& title, std::uint32_t options) const;

    // ---- Statement builders ----
    codegen::CodeText setPropertyString(const QString& property, const codegen::CodeText& value) const;
    codegen::CodeText setPropertyWithLayerPrefixIfNeededString(const QString& property,
                                                               const codegen::CodeText& value) const;
    QString setPropertyNamed(const QString& property, const QString& value, const codegen::CodeText& suffix,
                             const QString& var) const;
    QString setIfNeededPropertyNamed(const QString& property, const QString& value, const codegen::CodeText& suffix,
                                     const QString& var) const;
    QString addSublayerString(const QString& child) const;
    QString addToSuperlayerString() const;
    QString addToSuperviewString() const;
    codegen::CodeText setAsMaskToSuper() const;
    QString setValueForKeyPathString(const QString& value, const QString& keyPath) const {
        return setValueForKeyPathString(value, keyPath, varName(), false);
    }
    QString setValueForKeyPathString(const QString& value, const QString& keyPath, const QString& var,
                                     bool isArray) const;

    // ---- Literals ----
    QString stringFromNumber(double number) const;
    QString stringFromNumbersInArray(const std::vector<double>& numbers) const;
    QString stringFromIntegerToObject(long long value) const;
    QString encloseInNumberObjectOfString(const QString& expression) const;
    QString stringFromStringsInArray(const QStringList& items, bool useEnter = false) const;
    QString boolString(bool flag) const;
    QString stringWithIdIfNotSwift(const QString& text) const;

    // ---- Coordinate flips ----
    cg::Point flipCoordinateIfIsCodeTypeUI(cg::Point p, cg::Rect frame) const;
    cg::Rect flipRectIfIsCodeTypeUI(cg::Rect r, const std::shared_ptr<ca::Layer>& superlayer) const;

    // ---- Layer, view and frame ----
    // `maskedLayerDeclared`: the method being written declares a mask's masked layer under its
    // variable (the set-up method); elsewhere a mask reads that layer from the layers dictionary.
    codegen::CodeText frameString(bool maskedLayerDeclared = false) const;
    bool needUseRelativeFrame() const;
    codegen::CodeText hiddenString() const;
    QString hiddenStringWithBOOL(bool flag) const;
    codegen::CodeText maskToBoundsString() const;
    codegen::CodeText opacityString() const;
    codegen::CodeText backgroundCGColorString() const;
    codegen::CodeText backgroundColorString() const;
    codegen::CodeText borderColorString() const;
    codegen::CodeText borderWidthString() const;
    codegen::CodeText cornerRadiusCALayerString() const;
    codegen::CodeText contentsString() const;
    codegen::CodeText contentsCenterString() const;
    codegen::CodeText contentsGravityString() const;
    codegen::CodeText UIViewRotationTransformString() const;
    codegen::CodeText CALayerString() const;
    codegen::CodeText UIViewLayerString() const;
    QString UIViewInitWithFrameDeclare() const;
    QString UIViewInitWithFrame(const QString& frame) const;
    QString UIViewStartAnimationMethodName() const;
    // The generated root view's background from the canvas; nothing for white or clear.
    static codegen::CodeText rootViewBackgroundColorString(ZVCodeGenerator& generator);
    // The frame of the live layer in its superlayer, from the stored anchor.
    cg::Rect liveFrame() const;
    // The layer whose coordinates the frame is given in: the superlayer, or for a mask the
    // layer it masks (a mask has no superlayer), and the code text of that layer's bounds.
    std::shared_ptr<ca::Layer> frameSpace() const;
    QString frameSpaceBoundsText(bool maskedLayerDeclared = false) const;

    // ---- Style ----
    codegen::CodeText anchorPointString() const;
    codegen::CodeText rotationTransformString() const;
    QString identityTransformString() const;
    codegen::CodeText shadowString() const;
    codegen::CodeText shadowColorString() const;
    codegen::CodeText shadowOpacityString() const;
    codegen::CodeText shadowOffsetString() const;
    codegen::CodeText shadowRadiusString() const;
    QString gradientColorStrings() const;
    codegen::CodeText gradientLocationsString() const;
    codegen::CodeText gradientTypeString() const;
    codegen::CodeText gradientStartPointString() const;
    codegen::CodeText gradientEndPointString() const;
    QString gradientLayerMaskString() const;
    QString gradientLayerFrameString() const;
    QString gradientMaskLayerPathString() const;
    codegen::CodeText gradientMaskLayerFillRuleString() const { return fillRuleStringVarName(maskLayerVarName()); }
    codegen::CodeText lineCapStyleString() const;
    codegen::CodeText lineJoinStyleString() const;
    codegen::CodeText miterLimitString() const;
    codegen::CodeText fillRuleString() const { return fillRuleStringVarName(varName()); }
    codegen::CodeText fillRuleStringVarName(const QString& var) const;
    codegen::CodeText fillColorString() const;
    codegen::CodeText strokeColorString() const;
    codegen::CodeText strokeStartString() const;
    codegen::CodeText strokeEndString() const;
    codegen::CodeText lineDashArrayString() const;
    codegen::CodeText linePhaseString() const;
    codegen::CodeText lineWidthString() const;

    // ---- Text layer ----
    // The text as an escaped literal of the run's language.
    codegen::CodeText textLayerString() const;
    // Declarations of the text and attributed-text variables (the attributes dictionary named
    // `attributesName`) and, as a statement, the assignment to the layer's string.
    codegen::CodeText attributedTextLayerStringWithAttributesNamed(const QString& attributesName) const;
    QString textVarName() const;
    QString attributedTextVarName() const;
    QString textAttributesVarName() const;
    codegen::CodeText fontString() const;
    codegen::CodeText fontSizeString() const;
    codegen::CodeText textWrappedString() const;
    codegen::CodeText textTruncateString() const;
    codegen::CodeText textAlignmentString() const;
    codegen::CodeText foregroundColorString() const;
    codegen::CodeText contentsScaleString() const;
    // The platform font of the layer as an expression: the system font of the layer's weight
    // for the system family, else the named font, falling back to the system font where the
    // name is not installed (never nil).
    QString platformFontExpression() const;
    QString text_fontWithName(const QString& name, const QString& size) const;
    QString text_fontWithNameWithSize() const;
    codegen::CodeText textAlignmentFoundationString() const;
    codegen::CodeText lineBreakFoundationString() const;
    codegen::CodeText numberOfLinesString() const;
    QString attributedString_InitWithString(const QString& text, const QString& attributes) const;
    // The attributes dictionary literal of rich text and its entries.
    QString textAttributesString() const;
    codegen::CodeText textFontAttributeString() const;
    codegen::CodeText textForegroundColorAttributeString() const;
    codegen::CodeText textStrokeWidthAttributeString() const;
    codegen::CodeText textStrokeColorAttributeString() const;
    codegen::CodeText textUndelineStyleAttributeString() const;
    codegen::CodeText textUnderlineColorAttributeString() const;
    codegen::CodeText textKerningAttributeString() const;
    codegen::CodeText textLigatureAttributeString() const;
    codegen::CodeText textWritingDirectionAttributeString() const;

    // ---- Replicator and emitter layers ----
    codegen::CodeText instanceCountString() const;
    codegen::CodeText preservesDepthString() const;
    codegen::CodeText instanceDelayString() const;
    codegen::CodeText instanceColorString() const;
    codegen::CodeText instanceRedOffsetString() const;
    codegen::CodeText instanceGreenOffsetString() const;
    codegen::CodeText instanceBlueOffsetString() const;
    codegen::CodeText instanceAlphaOffsetString() const;
    codegen::CodeText instanceTransformString() const;
    codegen::CodeText emitterPositionString() const;
    codegen::CodeText emitterSizeString() const;
    codegen::CodeText emitterDepthString() const;
    codegen::CodeText emitterShapeString() const;
    codegen::CodeText emitterModeString() const;
    codegen::CodeText renderModeString() const;

    // ---- Path ----
    codegen::CodeText bezierPathString() const;
    codegen::CodeText bezierPathStringEnclosedInMethodBracket() const;
    QString enclosedPathInMethodBracketNamed(const QString& name, bool convertToSelfBound) const;
    QString bezierPathStringFromBezierPath(const cg::BezierPath& path, const QString& var,
                                           bool convertToSelfBound = true) const;
    bool canUseOptimizedPathCode() const;
    codegen::CodeText optimizedBezierPathStringVarName(const QString& var) const;
    codegen::CodeText optimizedBezierPathStringVarName(const QString& var, const QString& frame) const;
    QString bezierPathRectString(const QString& rect, const QString& var) const;
    QString bezierPathRoundedRectString(const QString& rect, const QString& rx, const QString& ry,
                                        const QString& var) const;
    QString bezierPathWithOvalInRectString(const QString& rect, const QString& var) const;
    QString bezierPathWithArcCenterString(const QString& center, const QString& radius, const QString& start,
                                          const QString& end, bool clockwise, const QString& var) const;
    QString bezierPathTransformUsingAffineTransform(const QString& transform, const QString& var) const;
    // The suffix that turns a platform bezier path into the layer's path type.
    QString pathSuffix() const;
    // The first point of the layer's path (reversed first when asked) where the layer's path
    // method puts it: in the layer's own coordinates, flipped for iOS as the method's points
    // are. Nothing when the layer has no path.
    std::optional<cg::Point> firstPathPointInCode(bool reversed) const;
    // The live layer's path (shape and mask kinds), or nothing.
    std::shared_ptr<cg::BezierPath> livePath() const;

private:
    codegen::CodeText joinedWithContents(std::vector<codegen::CodeText> lines, std::uint32_t savedOption) const;
    std::shared_ptr<ca::Layer> live() const;
    // The size of the gradient sublayer the code makes (the layer's bounds).
    cg::Size gradientLayerSize() const;
    // The layer-prefixed statement of a property while bit 1 is set, else its value.
    codegen::CodeText layerPropertyOrValue(const QString& property, const QString& value) const {
        return statementForm() ? setPropertyWithLayerPrefixIfNeededString(property, value) : codegen::CodeText(value);
    }
    QString layerPrefixedProperty(const QString& property) const;
    QString colorText(const cg::Color& color) const;
    QString cgColorSuffix() const { return isSwift() ? QStringLiteral("cgColor") : QStringLiteral("CGColor"); }
    // The short member form of newer Swift: prefix removed, first letter lowered, "." before.
    QString constantName(const QString& constant, const QString& prefix) const;
    QString arcFormText(const QString& var, const QString& frame) const;
    // The platform text class's font of the system family: its call text.
    QString systemFontCall(const QString& size) const;
    bool coreTextAttributeForm() const;
    // The value or, with bit 4 and the property at its default, nothing; the statement with bit 1.
    codegen::CodeText skippableProperty(const QString& property, const QString& value, bool atDefault) const;

    ZVCodeGenerator& g_;
    ZVPathGroup& l_;
};
