#pragma once
// ZVKeyframeCode: one keyframe attribute (the animation of one key path of one layer) as Core
// Animation code — the creation of its basic or keyframe animation, its values through the one
// value-to-code converter for every value type, keytimes, timing function, duration, begin
// time, repetition, autoreverse, the instance delay and order of effect layers, motion along
// another layer's path, and, for gradient and shadow attributes, one animation per changing
// sub-property written statement by statement.
//
// `animationsStringForKeyframeAttribute` gives the statements in their fixed order; durations
// and begin times become fractions of the method's total-duration parameter when the
// animation's code setting asks for it. Every statement answers the no-line marker where its
// property keeps Core Animation's default.
//
// One `ZVKeyframeBodyState` is shared by the attributes of one method body, so that what a body
// declares once (the radian constant of Swift rotations) is declared once.
#include "codegen/CodeText.h"
#include "codeemit/ZVLayerCode.h"
#include "platform/ns/Value.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <memory>
#include <vector>

class ZVCodeGenerator;
class ZVPathGroup;
class ZVKeyFrameAttribute;
class ZVAnimationCodeSetting;
class ZV3DTransform;

struct ZVKeyframeBodyState {
    bool radianDeclared = false;
};

// Options of a transform's code: bit 1 boxes a whole transform as a value object, bit 4 gives
// a declaration, bit 8 leaves the Objective-C box without its own ";".
enum ZVTransformCodeOptions : std::uint32_t {
    ZVTransformCodeBox = 1,
    ZVTransformCodeDeclaration = 4,
    ZVTransformCodeBoxWithoutSemicolon = 8,
};

class ZVKeyframeCode {
public:
    // `setting` is the code setting of the animation being written (null: every option off).
    ZVKeyframeCode(ZVCodeGenerator& generator, ZVKeyFrameAttribute& attribute, ZVPathGroup& owner,
                   ZVAnimationCodeSetting* setting = nullptr, ZVKeyframeBodyState* body = nullptr);

    // ---- Order ----
    // The statements of the animation. A path animation whose paths cannot all be written
    // (a path of a layer that is not a shape, or of a layer no longer in the scene) is left
    // out: one comment line that says so, and isLeftOut() answers true (it joins no group); so
    // is a gradient or shadow animation none of whose properties change, and one of a key path
    // whose values have no code form.
    QStringList animationsStringForKeyframeAttribute();
    bool isLeftOut() const;
    QStringList animationsStringForGroupsKeypathOfKeyframeAttribute();
    // This attribute as the group of `members` (copy as code): the group declaration, its
    // animations, repeat, autoreverse and a duration that covers every member.
    QString animationStringForGroupKeyframeAttribute(const std::vector<std::shared_ptr<ZVKeyFrameAttribute>>& members);

    // ---- Names ----
    bool isListAnimation() const;
    QString varName() const;
    QString groupVarName() const { return varName() + QStringLiteral("Group"); }
    QStringList listVarName() const;
    QString animationNameForKey(const QString& key) const;
    // The changing sub-properties of a gradient or shadow attribute, in their fixed order.
    QStringList keys() const;
    QString statementVariable() const;

    // ---- Creation and groups ----
    codegen::CodeText animationWithKeypathString() const;
    QString animationWithKeypathStringUsingKeypath(const QString& keyPath, const QString& var) const;
    QString codeKeypath() const;
    QString groupAnimationInitString(const QString& groupVar) const;
    QString groupAnimationSetAnimations(const QString& arrayText, const QString& groupVar) const;
    codegen::CodeText groupAnimationSetMember(const QString& property, const QString& groupVar);

    // ---- Values, time and timing ----
    codegen::CodeText fromValueString();
    codegen::CodeText toValueString();
    codegen::CodeText byValueString();
    codegen::CodeText valuesString();
    codegen::CodeText keytimesString() const;
    codegen::CodeText timingFunctionStrings() const;
    // The per-segment timing functions of a keyframe animation whose segments are timed one
    // by one ("timingFunctions"); no line otherwise.
    codegen::CodeText timingFunctionListString() const;
    codegen::CodeText durationString() const;
    codegen::CodeText durationStringUsingExpression(const QString& expression) const;
    codegen::CodeText beginTimeString() const;
    codegen::CodeText beginTimeStringUsingExpression(const QString& expression) const;
    codegen::CodeText repeatCountStringVarName(const QString& var) const;
    codegen::CodeText repeatCountString() const;
    codegen::CodeText autoReverseStringVarName(const QString& var) const;
    codegen::CodeText autoReverseString() const;
    codegen::CodeText instanceDelayString() const;
    codegen::CodeText instanceDelayStringUsingExpression(const QString& expression) const;
    codegen::CodeText instanceOrderString() const;
    QString fillModeStringForFillMode(int code) const;

    // ---- Motion along a path ----
    codegen::CodeText calculationModeString() const;
    codegen::CodeText rotationModeString() const;
    // The path the layer follows; `previousText` receives statements that must come before
    // the animation (the rectangle the path is drawn in).
    codegen::CodeText positionPathStringUseReversePath(bool reverse, codegen::CodeText* previousText);

    // ---- The value converter ----
    codegen::CodeText stringForValueType(int type, const ns::Value& value, const codegen::CodeText& senderVarname,
                                         bool skip, std::uint32_t transformOptions, std::int64_t keytimeIndex);
    QString stringForBool(bool flag, bool useAtSymbol) const;
    // A transform as code for the attribute's key path (the narrowest one its values need).
    QString transformString(ZV3DTransform& transform, const QString& keyPath, std::uint32_t options,
                            int classType, const codegen::CodeText& relativeFrameText,
                            const cg::Rect& relativeFrame) const;
    // The same for any layer (a replicator's instance transform has no attribute); an empty key
    // path gives the whole transform.
    static QString transformText(ZVCodeGenerator& generator, const ZVLayerCode& code, ZV3DTransform& transform,
                                 const QString& keyPath, std::uint32_t options, int classType,
                                 const codegen::CodeText& relativeFrameText, const cg::Rect& relativeFrame);

    // ---- View animations (UIKit block animations of a view layer) ----
    // The assignment that gives the view property its value at the end (index < 0) or at keytime
    // `keytimeIndex` (a basic attribute: 0 its from, 1 its to value), with bare view values.
    codegen::CodeText setViewAnimationAttributeStringWithVarname(const QString& var, std::int64_t keytimeIndex = -1);
    // The options of a view animation of form `form` (4: keyframes) from this attribute's timing,
    // repetition and autoreverse.
    QString UIViewAnimationOptionsStringAnimationType(int form) const;
    QString durationTextWithDuration(double seconds) const;
    // Nothing when this attribute starts before 0.05 s.
    codegen::CodeText beginTimeTextWithValue(double seconds) const;

    // ---- The list forms of gradient and shadow attributes ----
    QStringList listOfAnimationWithKeypathString() const;
    codegen::CodeText listOfValue(const ns::Value& holder, int slot) const;
    codegen::CodeText listOfProperty(const QString& property, const codegen::CodeText& overrideValue);

private:
    QString reversedPathText(const QString& path) const;
    QString pathStartingAtOwner(const ZVLayerCode& path, const QString& pathText) const;
    QString pathWhereItLies(const ZVLayerCode& path, const QString& pathText) const;
    // A timing function by its constant (code 0–4) or, given control points, built from them.
    QString timingFunctionExpression(int code, const std::optional<std::array<double, 4>>& points) const;
    bool timesEachSegment() const;
    bool isSwift() const;
    bool isIOS() const;
    bool statementForm() const;
    bool settingFlag(int code) const;
    double totalDuration() const;
    QString relativeExpression(double fraction) const;
    // The bounds of the owner's superlayer as an expression (relative frames).
    QString superlayerBoundsText() const;
    codegen::CodeText assignment(const QString& property, const codegen::CodeText& value) const;
    ns::Value currentOwnerValue() const;
    QString pointValueText(const ns::Value& value);
    QString pathValueText(const QString& uniqueId, bool alignBottom);
    QString listElementText(const QString& key, const ns::Value& element) const;
    std::shared_ptr<ZVPathGroup> canvasLayer(const QString& uniqueId) const;

    ZVCodeGenerator& g_;
    ZVKeyFrameAttribute& a_;
    ZVPathGroup& owner_;
    ZVLayerCode code_;
    ZVAnimationCodeSetting* setting_;
    ZVKeyframeBodyState* body_;
    QString pathRectVar_;
};
