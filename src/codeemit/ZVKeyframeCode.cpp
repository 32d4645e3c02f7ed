// The statements of a keyframe attribute's animation in their fixed order; names, creation,
// group statements, values, time and timing.
#include "codeemit/ZVKeyframeCode.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "codegen/ZTCodeGenerator.h"
#include "codegen/ZVAnimationCodeSetting.h"
#include "codegen/ZVCodeGenerator.h"
#include "foundation/StringHelpers.h"
#include "layers/ZV3DTransform.h"
#include "layers/ZVGradientHolder.h"
#include "layers/ZVPathGroup.h"
#include "layers/ZVShadowHolder.h"
#include "platform/ca/Layer.h"
#include "platform/ca/MediaTimingFunction.h"

#include <algorithm>
#include <cmath>
#include <limits>

using codegen::CodeText;
using codegen::fill;

namespace {

// These two codes are answered by settingFlag itself from dedicated members of the setting; other
// codes are looked up with propertyValue.
constexpr int kSettingReverse = 1;
constexpr int kSettingTotalDuration = 3;

// Indexed by the timing function code from 0 to 4, so the order must stay in step with the
// ZVTimingFunction constants from Default to EaseInEaseOut. Entry 1, linear, is also the fallback
// for other codes.
const char* const kTimingNames[] = {"kCAMediaTimingFunctionDefault", "kCAMediaTimingFunctionLinear",
                                    "kCAMediaTimingFunctionEaseIn", "kCAMediaTimingFunctionEaseOut",
                                    "kCAMediaTimingFunctionEaseInEaseOut"};

// The Swift 5 member form of a constant: prefix removed, first letter lowered, "." before.
QString shortConstant(const QString& constant, const QString& prefix) {
    // With the prefix "kCAMediaTimingFunction", "kCAMediaTimingFunctionEaseIn" leaves "EaseIn" and
    // ends as ".easeIn". Only the prefix's length is used, so the constant must really begin with
    // it.
    const QString rest = constant.mid(prefix.size());
    return QStringLiteral(".") + rest.left(1).toLower() + rest.mid(1);
}

} // namespace

// The setting and the body state may be null: without a setting every flag reads false, and
// without a body state nothing is remembered between animations. The generator, attribute and
// owner are references that must outlive this object.
ZVKeyframeCode::ZVKeyframeCode(ZVCodeGenerator& generator, ZVKeyFrameAttribute& attribute, ZVPathGroup& owner,
                               ZVAnimationCodeSetting* setting, ZVKeyframeBodyState* body)
    : g_(generator), a_(attribute), owner_(owner), code_(generator, owner), setting_(setting), body_(body) {}

bool ZVKeyframeCode::isSwift() const { return g_.isSwiftLanguage(); }
bool ZVKeyframeCode::isIOS() const { return g_.codeType() == ZVCodeTypeIOS; }
bool ZVKeyframeCode::statementForm() const { return (g_.attributeOptions() & ZVCodeAttributeSetStatement) != 0; }

bool ZVKeyframeCode::settingFlag(int code) const {
    if (!setting_)
        return false;
    if (code == kSettingReverse)
        return setting_->reverseAnimation();
    // The flag alone is not enough: the total becomes a divisor in
    // animationsStringForKeyframeAttribute, so zero, negative and non-finite totals switch back to
    // absolute seconds.
    if (code == kSettingTotalDuration)
        return setting_->animationDuration() && std::isfinite(setting_->tempAnimationDuration()) &&
               setting_->tempAnimationDuration() > 0;
    return setting_->propertyValue(code);
}

// Answers 0 without a setting, so test settingFlag(kSettingTotalDuration) before dividing by it.
double ZVKeyframeCode::totalDuration() const { return setting_ ? setting_->tempAnimationDuration() : 0; }

QString ZVKeyframeCode::relativeExpression(double fraction) const {
    // An animation that fills the whole run needs no factor, only the variable. One of 2 s in a
    // run of 8 s has the fraction 0.25 and is written as that factor times the duration variable.
    if (fraction == 1.0)
        return g_.durationVarname();
    return codegen::decimalText(fraction, 3) + QStringLiteral(" * ") + g_.durationVarname();
}

// Common end of the simple property writers: nothing stays nothing, a bare value is returned when
// statements are off, and otherwise the value is assigned to the variable statementVariable picks.
CodeText ZVKeyframeCode::assignment(const QString& property, const CodeText& value) const {
    if (!value)
        return std::nullopt;
    if (!statementForm())
        return value;
    return g_.setWithVarName(statementVariable(), property, value);
}

// ---- Order ----

bool ZVKeyframeCode::isLeftOut() const {
    // A gradient or shadow keyframe that changes none of its properties has no animation to
    // write: its list is empty, and a group naming it would name an undeclared variable.
    if (isListAnimation())
        return keys().isEmpty();
    // A key path whose values have no code form (a filter list, an unknown property) would
    // give an animation without values ("values = []", which Swift cannot type).
    if (a_.keyframeValueType() == ZVKeyframeValueTypeOther)
        return true;
    // From here on only path animations are examined; other kinds of value always have something
    // to write.
    if (a_.keyframeValueType() != ZVKeyframeValueTypePath)
        return false;
    // The layers whose paths the animation plays: its values, and the layer's own path where a
    // basic animation leaves an end open.
    QStringList identifiers;
    // A basic animation has two ends to check, and an end whose slot is off stands for the layer's
    // own path, spelled "self" as in currentOwnerValue. A keyframe animation is checked through
    // its list of values, and an empty list leaves nothing out.
    if (a_.animationType() == ZVKeyframeAnimationTypeBasic) {
        identifiers << (a_.isSlotEnabled(0) ? a_.fromValue().toString() : QStringLiteral("self"))
                    << (a_.isSlotEnabled(1) ? a_.toValue().toString() : QStringLiteral("self"));
    } else {
        for (const ns::Value& v : a_.values())
            identifiers << v.toString();
    }
    // One identifier that finds no layer, or finds one that is neither a shape nor a mask, is
    // enough to drop the animation, since a morph needs a path at each step.
    for (const QString& id : identifiers) {
        const auto layer = canvasLayer(id);
        if (!layer || (layer->layerType() != ZVLayerKindShape && layer->layerType() != ZVLayerKindMask))
            return true;
    }
    return false;
}

// Builds the statements of one attribute as a list, absent ones removed. When the animation is
// left out, the list holds a single comment line giving the reason. The order of the three tests
// matters: the last message assumes a path animation because the other two causes have already
// returned.
QStringList ZVKeyframeCode::animationsStringForKeyframeAttribute() {
    if (isLeftOut() && isListAnimation())
        return {g_.commentString(capitalizedStringFirstWord(code_.onlyVarName()) + u' ' + a_.keypath() +
                                 QStringLiteral(" animation left out: no property changes"))};
    if (isLeftOut() && a_.keyframeValueType() == ZVKeyframeValueTypeOther)
        return {g_.commentString(capitalizedStringFirstWord(code_.onlyVarName()) + u' ' + a_.keypath() +
                                 QStringLiteral(" animation left out: its values have no code form"))};
    if (isLeftOut())
        return {g_.commentString(capitalizedStringFirstWord(code_.onlyVarName()) +
                                 QStringLiteral(" path animation left out: a layer it morphs through has no path"))};
    // Gradient and shadow attributes need one animation object per changed property, so they leave
    // the common single-variable sequence here.
    if (isListAnimation())
        return animationsStringForGroupsKeypathOfKeyframeAttribute();
    std::vector<CodeText> list;
    // With a total duration in effect, both times become fractions of it: a duration of 2 s and a
    // begin time of 4 s in a run of 8 s give 0.25 and 0.5 times the variable. The 0.05 limit is
    // tested in seconds before the division, so it does not shift with the length of the run.
    const auto durationAndBegin = [&] {
        if (settingFlag(kSettingTotalDuration)) {
            const double t = totalDuration();
            list.push_back(durationStringUsingExpression(relativeExpression(a_.duration() / t)));
            list.push_back(a_.beginTime() < 0.05 ? std::nullopt
                                                 : beginTimeStringUsingExpression(relativeExpression(a_.beginTime() / t)));
        } else {
            list.push_back(durationString());
            list.push_back(beginTimeString());
        }
    };
    // The relative form applies to effect layers only and boxes the expression, because the delay
    // is set by key path, which takes an object. Elsewhere instanceDelayString decides, and it
    // answers nothing for other layer kinds.
    const auto instanceDelay = [&] {
        if (owner_.layerType() == ZVLayerKindEffect && settingFlag(kSettingTotalDuration)) {
            const QString expression = relativeExpression(a_.instanceDelay() / totalDuration());
            list.push_back(a_.instanceDelay() > 0
                               ? instanceDelayStringUsingExpression(g_.curLang().encloseInNumberObject(expression))
                               : std::nullopt);
        } else {
            list.push_back(instanceDelayString());
        }
    };
    // What follows the values in both animation types, in order.
    const auto timeAndTiming = [&] {
        durationAndBegin();
        list.push_back(timingFunctionStrings());
        list.push_back(timingFunctionListString());
        list.push_back(repeatCountString());
        list.push_back(autoReverseString());
        instanceDelay();
        list.push_back(instanceOrderString());
    };
    const int type = a_.animationType();
    if (type == ZVKeyframeAnimationTypeKeyframe) {
        // Point values follow a drawn path only for these two key paths and with position type 1;
        // other points are written as a plain list of values.
        const bool followsPath = a_.keyframeValueType() == ZVKeyframeValueTypePoint && a_.positionType() == 1 &&
                                 (a_.keypath() == QStringLiteral("position") ||
                                  a_.keypath() == QStringLiteral("emitterPosition"));
        CodeText values;
        CodeText previous;
        if (followsPath) {
            if (!settingFlag(kSettingReverse)) {
                values = positionPathStringUseReversePath(false, &previous);
            } else {
                // With the reverse setting the generated code chooses between both paths at run
                // time through reverseAnimation. If either path has no text, no values are
                // written, rather than half a condition.
                const CodeText forward = positionPathStringUseReversePath(false, &previous);
                const CodeText reversed = positionPathStringUseReversePath(true, &previous);
                if (forward && reversed)
                    values = g_.curLang().ifStatementHeader(QStringLiteral("reverseAnimation"), *reversed, *forward, 0);
            }
            // The extra statement goes ahead of the animation's creation, and only when relative
            // frames and paths taken from methods are both on.
            if (previous && g_.useRelativeFrame() && g_.usePathFromMethodIfSuitable())
                list.push_back(previous);
        } else {
            values = valuesString();
        }
        // Creation comes before everything that assigns to the variable it declares. Key times are
        // passed over for an animation that follows a path.
        list.push_back(animationWithKeypathString());
        list.push_back(values);
        list.push_back(rotationModeString());
        list.push_back(calculationModeString());
        list.push_back(followsPath ? std::nullopt : keytimesString());
        timeAndTiming();
    } else if (type == ZVKeyframeAnimationTypeBasic) {
        list.push_back(animationWithKeypathString());
        list.push_back(fromValueString());
        list.push_back(toValueString());
        list.push_back(byValueString());
        timeAndTiming();
    } else {
        // Animation types other than keyframe and basic give an empty list, without an explaining
        // comment.
        return {};
    }
    return g_.createStringArrayWithouNil(list);
}

// Must be called on the group's own attribute, since the repeat count and autoreverse are read
// from it. The group lasts until its latest member ends: members ending at 1.5 s and 3 s give a
// duration of 3, and no members give 0.
QString ZVKeyframeCode::animationStringForGroupKeyframeAttribute(
    const std::vector<std::shared_ptr<ZVKeyFrameAttribute>>& members) {
    const QString group = varName();
    QStringList names;
    double end = 0;
    for (const auto& member : members) {
        if (!member)
            continue;
        // The temporary object only looks up the member's name. A gradient or shadow member
        // answers with several names joined by ", ", which drop into the array text as separate
        // elements.
        names.append(ZVKeyframeCode(g_, *member, owner_, setting_, body_).varName());
        end = std::max(end, member->toTime());
    }
    std::vector<CodeText> list{groupAnimationInitString(group),
                               groupAnimationSetAnimations(g_.stringFromStringsInArray(names), group),
                               repeatCountStringVarName(group), autoReverseStringVarName(group),
                               g_.setWithVarName(group, QStringLiteral("duration"), codegen::decimalText(end, 2))};
    return g_.createStringArrayWithouNil(list).join(u'\n');
}

// ---- Names ----

bool ZVKeyframeCode::isListAnimation() const {
    // Value types that stand for several layer properties at once; each changed property becomes
    // an animation with its own variable.
    const int type = a_.keyframeValueType();
    return type == ZVKeyframeValueTypeGradient || type == ZVKeyframeValueTypeShadow;
}

QStringList ZVKeyframeCode::keys() const {
    if (a_.keyframeValueType() == ZVKeyframeValueTypeGradient) {
        // The order of the keys is the order of the variables, and the first one is what
        // statementVariable picks. For a radial fill, a list holding just "startPoint" becomes
        // "startPoint", "endPoint"; an end point already present is not added twice.
        QStringList keys = a_.gradientKeypathsThatNeedAnimation();
        // A radial fill's end point as its gradient layer takes it moves with the start point.
        if (code_.layer().gradientType() == 1 && keys.contains(QStringLiteral("startPoint")) &&
            !keys.contains(QStringLiteral("endPoint")))
            keys.push_back(QStringLiteral("endPoint"));
        return keys;
    }
    if (a_.keyframeValueType() == ZVKeyframeValueTypeShadow)
        return a_.shadowKeypathsThatNeedAnimation();
    return {};
}

QString ZVKeyframeCode::varName() const {
    // For a list animation the answer is several names in one string, fit for an array but not for
    // the left side of an assignment; statementVariable is the one to use there.
    if (isListAnimation()) {
        const QStringList names = listVarName();
        if (names.isEmpty())
            return g_.identifierForObject(&a_, QStringLiteral("anim"), a_.name(), QStringLiteral("anim"));
        return names.join(QStringLiteral(", "));
    }
    static const QString role = QStringLiteral("anim");
    // Once a name is registered for this attribute it is used as it stands, so statements written
    // at different times agree on the variable.
    if (const QString* known = g_.knownIdentifierForObject(&a_, role))
        return *known;
    return g_.identifierForObject(&a_, role, code_.onlyVarName() + capitalizedStringFirstWord(a_.name()), role);
}

QStringList ZVKeyframeCode::listVarName() const {
    QStringList names;
    for (const QString& key : keys())
        names.append(animationNameForKey(key));
    return names;
}

QString ZVKeyframeCode::animationNameForKey(const QString& key) const {
    // The key is part of the role, so one attribute can own several table entries. For a layer
    // variable "oval" and the key "startPoint" the suggested name is "ovalStartPointAnim".
    return g_.identifierForObject(&a_, QStringLiteral("anim/") + key,
                                  code_.onlyVarName() + capitalizedStringFirstWord(key) + QStringLiteral("Anim"),
                                  QStringLiteral("anim"));
}

QString ZVKeyframeCode::statementVariable() const {
    // An assignment needs a single variable: the first property's for a list animation, the
    // attribute's own otherwise or when the list is empty.
    const QStringList k = keys();
    if (isListAnimation() && !k.isEmpty())
        return animationNameForKey(k.front());
    return varName();
}

// ---- Creation and groups ----

QString ZVKeyframeCode::codeKeypath() const {
    // For transforms the key path is worked out from the values rather than taken from the
    // attribute. A parent animation of an effect layer uses its own key path only if one is set.
    if (a_.keyframeValueType() == ZVKeyframeValueTypeTransform)
        return a_.transfromKeypathFromValues();
    if (a_.isParentAnimForEffectLayer() && !a_.parentAnimKeypath().isEmpty())
        return a_.parentAnimKeypath();
    return a_.keypath();
}

CodeText ZVKeyframeCode::animationWithKeypathString() const {
    // List animations are created property by property elsewhere, so there is no single creation
    // statement to give.
    if (isListAnimation())
        return std::nullopt;
    return animationWithKeypathStringUsingKeypath(codeKeypath(), varName());
}

QString ZVKeyframeCode::animationWithKeypathStringUsingKeypath(const QString& keyPath, const QString& var) const {
    // Everything that is not basic is created as a keyframe animation.
    const QString cls = a_.animationType() == ZVKeyframeAnimationTypeBasic ? QStringLiteral("CABasicAnimation")
                                                                           : QStringLiteral("CAKeyframeAnimation");
    const QString expression =
        isSwift() ? g_.methodOwnerName(std::nullopt, cls, QStringLiteral("keyPath:") + g_.stringFromText(keyPath), false)
                  : fill(QStringLiteral("[%@ animationWithKeyPath:%@]"), {cls, g_.stringFromText(keyPath)});
    // Without statements the caller gets just the expression, for example [CABasicAnimation
    // animationWithKeyPath:@"opacity"]. The declared Swift form uses "let", as later lines change
    // the object's properties and not the variable.
    if (!statementForm())
        return expression;
    return g_.curLang().declarationStringFromClassName(cls, var, expression,
                                                       ZTCodeOptionSwiftLet | ZTCodeOptionNoTypeAnnotation);
}

QString ZVKeyframeCode::groupAnimationInitString(const QString& groupVar) const {
    if (isSwift())
        return fill(QStringLiteral("let %@ = CAAnimationGroup()"), {groupVar});
    return g_.declareStringWithClassName(QStringLiteral("CAAnimationGroup"), groupVar,
                                         QStringLiteral("[CAAnimationGroup animation]"), true);
}

QString ZVKeyframeCode::groupAnimationSetAnimations(const QString& arrayText, const QString& groupVar) const {
    return g_.setWithVarName(groupVar, QStringLiteral("animations"), arrayText).value_or(QString());
}

// Writes one property onto all members of a group in a single statement. A property other than
// these five, or one whose writer finds nothing to say, such as a linear timing function, gives
// nothing.
CodeText ZVKeyframeCode::groupAnimationSetMember(const QString& property, const QString& groupVar) {
    const std::uint32_t saved = g_.globalAttributeOption();
    // The options are cleared so that the writers below answer bare values; a whole assignment
    // could not be boxed and placed inside another statement. Don't return before the saved value
    // is put back, or the rest of the run would be generated with the options at 0.
    g_.setGlobalAttributeOption(0);
    CodeText value;
    if (property == QStringLiteral("duration"))
        value = durationString();
    else if (property == QStringLiteral("beginTime"))
        value = beginTimeString();
    else if (property == QStringLiteral("timingFunction"))
        value = timingFunctionStrings();
    else if (property == QStringLiteral("repeatCount"))
        value = repeatCountString();
    else if (property == QStringLiteral("autoreverses"))
        value = autoReverseString();
    g_.setGlobalAttributeOption(saved);
    if (!value)
        return std::nullopt;
    // A timing function is already an object, while the others are numbers or booleans and need
    // boxing for key-value coding. The receiver is the group's animations array, and an array
    // passes a value set by key on to each of its elements.
    const QString boxed = property == QStringLiteral("timingFunction") ? *value : code_.encloseInNumberObjectOfString(*value);
    return code_.setValueForKeyPathString(boxed, property, groupVar + QStringLiteral(".animations"), true);
}

// ---- Values ----

CodeText ZVKeyframeCode::fromValueString() {
    ns::Value value;
    // Slot 0 is the start value. If it is off, the layer's present state is written instead, so a
    // basic animation still gets an explicit start; toValueString and byValueString have no such
    // substitute and write nothing.
    if (a_.isSlotEnabled(0)) {
        if (isListAnimation())
            return std::nullopt;
        value = a_.fromValue();
    } else {
        value = currentOwnerValue();
    }
    return stringForValueType(a_.keyframeValueType(), value, varName() + QStringLiteral(".fromValue"), false,
                              ZVTransformCodeBox, 0);
}

CodeText ZVKeyframeCode::toValueString() {
    // Slot 1 is the end value. With the slot off, no toValue is given and Core Animation works out
    // the end from what is set.
    if (!a_.isSlotEnabled(1) || isListAnimation())
        return std::nullopt;
    return stringForValueType(a_.keyframeValueType(), a_.toValue(), varName() + QStringLiteral(".toValue"), false,
                              ZVTransformCodeBox, 1);
}

CodeText ZVKeyframeCode::byValueString() {
    // Slot 2 is the relative change, written independently of the other two slots.
    if (!a_.isSlotEnabled(2) || isListAnimation())
        return std::nullopt;
    return stringForValueType(a_.keyframeValueType(), a_.byValue(), varName() + QStringLiteral(".byValue"), false,
                              ZVTransformCodeBox, 0);
}

ns::Value ZVKeyframeCode::currentOwnerValue() const {
    const int type = a_.keyframeValueType();
    const QString& key = a_.keypath();
    // Answers the value the layer has now, in the type the attribute animates. Transforms and
    // paths are handled before the live layer is fetched, so they work without one.
    if (type == ZVKeyframeValueTypeTransform) {
        // The layer's own transform: its rotation (the live layer turns about z); the
        // instance transform of a replicator or effect layer as stored.
        if (key.startsWith(QStringLiteral("instance")))
            if (const auto stored = owner_.storedInstanceTransform())
                return ns::Value(stored);
        // Only the rotation about z is filled in; the other parts of the transform keep what a new
        // ZV3DTransform starts with.
        auto transform = std::make_shared<ZV3DTransform>();
        transform->setZRotation(owner_.rotation());
        return ns::Value(transform);
    }
    // Not a path but the marker for the layer's own path, the same word isLeftOut uses for an open
    // end.
    if (type == ZVKeyframeValueTypePath)
        return ns::Value(QStringLiteral("self"));
    auto live = owner_.layer();
    // Without a live layer the answer is an empty value, which stringForValueType then receives.
    if (!live)
        return {};
    if (type == ZVKeyframeValueTypePoint) {
        const auto canvas = g_.pathView();
        const auto root = canvas ? canvas->rootLayer() : nullptr;
        if (key == QStringLiteral("position") || key == QStringLiteral("center") ||
            key == QStringLiteral("Parent Position")) {
            // A layer's position is given in its superlayer's coordinates, so it is converted to
            // the canvas root. With no superlayer or no root it stays unconverted.
            cg::Point p = live->position();
            if (const auto superlayer = live->superlayer(); superlayer && root)
                p = superlayer->convertPointToLayer(p, root.get());
            return ns::Value(p);
        }
        // Other point properties fall back on the stored start value, even though its slot is off.
        return a_.fromValue();
    }
    // An effect layer's visible content sits in its sublayers, so the property is read from the
    // first one when there is one.
    if (owner_.layerType() == ZVLayerKindEffect && !live->sublayers().empty())
        live = live->sublayers().front();
    return live->valueForKeyPath(key);
}

CodeText ZVKeyframeCode::valuesString() {
    const int type = a_.keyframeValueType();
    QStringList texts;
    const ns::Array values = a_.values();
    // A value without a text is skipped, so the list can be shorter than the attribute's values;
    // the index passed on is still the value's original position.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (const CodeText text = stringForValueType(type, values[i], std::nullopt, true,
                                                     ZVTransformCodeBox | ZVTransformCodeBoxWithoutSemicolon,
                                                     std::int64_t(i)))
            texts.append(*text);
    QString text = g_.stringFromStringsInArray(texts, type == ZVKeyframeValueTypeTransform || type == ZVKeyframeValueTypeColor);
    // Swift rotations of many keyframes read better with one radian constant, declared once
    // per method body.
    const QString keyPath = a_.transfromKeypathFromValues();
    QString prefix;
    // Applies to Swift rotations about z with at least 4 written values and not to UIView
    // animations. Each "CGFloat.pi/180" in the finished text becomes "radian", so the constant has
    // to be declared before this statement.
    if (type == ZVKeyframeValueTypeTransform && isSwift() && !a_.isUIViewAnimation() && texts.size() >= 4 &&
        (keyPath == QStringLiteral("transform.rotation") || keyPath == QStringLiteral("transform.rotation.z"))) {
        text.replace(QStringLiteral("CGFloat.pi/180"), QStringLiteral("radian"));
        // The shared body state prevents a second declaration of the same constant in one method.
        // Without it each call declares its own, so animations that land in one body must be given
        // the same state.
        if (!body_ || !body_->radianDeclared) {
            prefix = g_.declareSwiftWithType(std::nullopt, QStringLiteral("radian"), QStringLiteral("CGFloat.pi/180")) + u'\n';
            if (body_)
                body_->radianDeclared = true;
        }
    }
    if (!statementForm())
        return prefix + text;
    return prefix + g_.setWithVarName(varName(), QStringLiteral("values"), text).value_or(QString());
}

CodeText ZVKeyframeCode::keytimesString() const {
    QStringList texts;
    const std::vector<double> keytimes = a_.keytimes();
    for (std::size_t i = 0; i < keytimes.size(); ++i) {
        // Narrowing to float drops digits beyond single precision before the text is made. A first
        // key time such as 0.000003 is set to exactly 0, since Core Animation expects the list to
        // start there; later ones are left alone.
        double k = static_cast<float>(keytimes[i]);
        if (i == 0 && std::fabs(k) < 0.00001)
            k = 0;
        // Objective-C arrays hold objects, so each time becomes a number literal such as @0.5;
        // Swift takes the plain number.
        texts.append((isSwift() ? QString() : QStringLiteral("@")) + codegen::floatDecimalText(k, int(g_.decimalPlace())));
    }
    const QString text = g_.stringFromStringsInArray(texts);
    return statementForm() ? g_.setWithVarName(varName(), QStringLiteral("keyTimes"), text) : CodeText(text);
}

QString ZVKeyframeCode::timingFunctionExpression(int code, const std::optional<std::array<double, 4>>& points) const {
    // Control points win over the code, which is then ignored. They must be in the order x1, y1,
    // x2, y2.
    if (points) {
        const QStringList n{codegen::gText((*points)[0], 3), codegen::gText((*points)[1], 3), codegen::gText((*points)[2], 3),
                            codegen::gText((*points)[3], 3)};
        return isSwift() ? g_.methodOwnerName(std::nullopt, QStringLiteral("CAMediaTimingFunction"),
                                              fill(QStringLiteral("controlPoints: %@, %@, %@, %@"), n), false)
                         : fill(QStringLiteral("[CAMediaTimingFunction functionWithControlPoints:%@ :%@ :%@ :%@]"), n);
    }
    // A code outside 0 to 4 is written as linear instead of reading past the table. Newer Swift
    // shortens the constant, so code 2 gives "name:.easeIn".
    QString name = QString::fromLatin1(code >= 0 && code <= 4 ? kTimingNames[code] : kTimingNames[1]);
    if (g_.useSwift4())
        name = shortConstant(name, QStringLiteral("kCAMediaTimingFunction"));
    return isSwift() ? g_.methodOwnerName(std::nullopt, QStringLiteral("CAMediaTimingFunction"), QStringLiteral("name:") + name,
                                          false)
                     : fill(QStringLiteral("[CAMediaTimingFunction functionWithName:%@]"), {name});
}

bool ZVKeyframeCode::timesEachSegment() const {
    // True only where the easing is kept per segment: a keyframe animation with the keyframe
    // timing type and a single variable. It decides between the two timing writers, so
    // timingFunction and timingFunctions are not both written.
    return a_.timingFunction() == ZVTimingFunctionKeyframe && a_.animationType() == ZVKeyframeAnimationTypeKeyframe &&
           !isListAnimation();
}

CodeText ZVKeyframeCode::timingFunctionStrings() const {
    const int code = a_.timingFunction();
    // Segments timed one by one leave the animation's own timing linear (timingFunctionListString).
    if (code == ZVTimingFunctionLinear || timesEachSegment())
        return std::nullopt;
    std::optional<std::array<double, 4>> points;
    if (code == ZVTimingFunctionCustom) {
        const cg::Point p1 = a_.firstTimingFunctionPoint();
        const cg::Point p2 = a_.secondTimingFunctionPoint();
        points = std::array<double, 4>{p1.x, p1.y, p2.x, p2.y};
    }
    return assignment(QStringLiteral("timingFunction"), timingFunctionExpression(code, points));
}

// Each segment of a keyframe animation eases with its own function, as the preview plays it:
// the named functions by name, any other curve by its control points.
CodeText ZVKeyframeCode::timingFunctionListString() const {
    if (!timesEachSegment())
        return std::nullopt;
    QStringList texts;
    for (const ca::TimingFunctionRef& f : a_.keyframeRealTimingFunctions()) {
        if (!f)
            continue;
        // Looks for a named function equal to this one and stops at the first match; -1 means none
        // was found and the curve goes out by its four control points, where the code 0 passed
        // along has no effect.
        int named = -1;
        for (int code = ZVTimingFunctionDefault; code <= ZVTimingFunctionEaseInEaseOut && named < 0; ++code)
            if (const auto candidate = zvkeyframe::namedTimingFunction(code); candidate && candidate->isEqual(*f))
                named = code;
        texts.append(named >= 0 ? timingFunctionExpression(named, std::nullopt)
                                : timingFunctionExpression(0, std::array<double, 4>{f->controlPoint(0), f->controlPoint(1),
                                                                                    f->controlPoint(2), f->controlPoint(3)}));
    }
    // With no usable function the statement is dropped rather than written with an empty array.
    if (texts.isEmpty())
        return std::nullopt;
    const QString list = g_.stringFromStringsInArray(texts);
    return statementForm() ? g_.setWithVarName(varName(), QStringLiteral("timingFunctions"), list) : CodeText(list);
}

// Durations and begin times are absolute seconds: written with the run's fraction digits, so
// 10.25 s stays 10.25 (three significant digits would make it 10.2).
CodeText ZVKeyframeCode::durationString() const {
    return assignment(QStringLiteral("duration"), codegen::decimalText(a_.duration(), int(g_.decimalPlace())));
}

CodeText ZVKeyframeCode::durationStringUsingExpression(const QString& expression) const {
    return assignment(QStringLiteral("duration"), expression);
}

CodeText ZVKeyframeCode::beginTimeString() const {
    // A start within the first 0.05 s counts as starting at once and is not written.
    if (a_.fromTime() < 0.05)
        return std::nullopt;
    return assignment(QStringLiteral("beginTime"), codegen::decimalText(a_.fromTime(), int(g_.decimalPlace())));
}

CodeText ZVKeyframeCode::beginTimeStringUsingExpression(const QString& expression) const {
    return assignment(QStringLiteral("beginTime"), expression);
}

CodeText ZVKeyframeCode::repeatCountStringVarName(const QString& var) const {
    QString value;
    // Infinity can come from the flag or from the count itself. Counts of 0 and 1 both mean a
    // single play, the platform's behaviour without a statement, so they are left out; 2.5 is
    // written as a number.
    if (a_.repeatCountIsInfinity() || std::isinf(a_.repeatCount()))
        value = isSwift() ? QStringLiteral("Float.infinity") : QStringLiteral("INFINITY");
    else if (a_.repeatCount() == 0 || a_.repeatCount() == 1)
        return std::nullopt;
    else
        value = codegen::decimalText(a_.repeatCount(), int(g_.decimalPlace()));
    return statementForm() ? g_.setWithVarName(var, QStringLiteral("repeatCount"), value) : CodeText(value);
}

CodeText ZVKeyframeCode::repeatCountString() const {
    // An attribute that stands for a group repeats as a whole, so the statement goes to the
    // group's variable and not to a member's.
    return repeatCountStringVarName(a_.isGroupAttribute() ? groupVarName() : statementVariable());
}

CodeText ZVKeyframeCode::autoReverseStringVarName(const QString& var) const {
    // Not reversing is the default, so the only value ever written is true.
    if (!a_.autoReverse())
        return std::nullopt;
    const QString value = stringForBool(true, false);
    return statementForm() ? g_.setWithVarName(var, QStringLiteral("autoreverses"), value) : CodeText(value);
}

CodeText ZVKeyframeCode::autoReverseString() const {
    return autoReverseStringVarName(a_.isGroupAttribute() ? groupVarName() : statementVariable());
}

CodeText ZVKeyframeCode::instanceDelayString() const {
    // Written as a negated "greater than" so that a NaN delay is refused along with zero and
    // negative ones.
    if (owner_.layerType() != ZVLayerKindEffect || !(a_.instanceDelay() > 0))
        return std::nullopt;
    return instanceDelayStringUsingExpression(code_.stringFromNumber(a_.instanceDelay()));
}

CodeText ZVKeyframeCode::instanceDelayStringUsingExpression(const QString& expression) const {
    if (!statementForm())
        return expression;
    // The platform's animation classes declare no instanceDelay property. They accept unknown keys
    // through key-value coding, so the value is attached by key instead of by a property
    // assignment.
    return code_.setValueForKeyPathString(expression, QStringLiteral("instanceDelay"), varName(), false);
}

CodeText ZVKeyframeCode::instanceOrderString() const {
    // The condition is the delay, not the order: without a delay between instances, the order in
    // which they start makes no difference.
    if (owner_.layerType() != ZVLayerKindEffect || !(a_.instanceDelay() > 0))
        return std::nullopt;
    const QString value = code_.stringFromNumber(double(a_.instanceOrderType()));
    if (!statementForm())
        return value;
    return code_.setValueForKeyPathString(value, QStringLiteral("instanceOrder"), varName(), false);
}

QString ZVKeyframeCode::fillModeStringForFillMode(int code) const {
    static const char* const names[] = {"kCAFillModeForwards", "kCAFillModeBoth", "kCAFillModeBackwards",
                                        "kCAFillModeRemoved"};
    // Answers an empty string for an unknown code, so the caller must test for that before
    // building a statement. With newer Swift, code 0 becomes CAMediaTimingFillMode.forwards.
    if (code < 0 || code > 3)
        return {};
    const QString name = QString::fromLatin1(names[code]);
    if (!g_.useSwift4())
        return name;
    return QStringLiteral("CAMediaTimingFillMode") + shortConstant(name, QStringLiteral("kCAFillMode"));
}

QString ZVKeyframeCode::stringForBool(bool flag, bool useAtSymbol) const {
    // useAtSymbol matters only in Objective-C, where @YES is an object and YES a plain value;
    // Swift ignores it.
    if (isSwift())
        return flag ? QStringLiteral("true") : QStringLiteral("false");
    return (useAtSymbol ? QStringLiteral("@") : QString()) + (flag ? QStringLiteral("YES") : QStringLiteral("NO"));
}
