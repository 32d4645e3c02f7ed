// The body of each add-animation method: one animation per timeline, grouped per layer and
// added to the layer under the group's name; options of the animation's code setting
// (reversal, total duration as a parameter, reset of the layers first) applied around them.
#include "codeemit/ZVSceneCodeWriter.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "codeemit/ZVKeyframeCode.h"
#include "codeemit/ZVLayerCode.h"
#include "codeemit/ZVViewAnimationCode.h"
#include "codegen/ZTCodeGenerator.h"
#include "codegen/ZVAnimationCodeSetting.h"
#include "codegen/ZVCodeGenerator.h"
#include "foundation/StringHelpers.h"
#include "layers/ZVPathGroup.h"

#include <cmath>

using codegen::CodeText;
using codegen::fill;

namespace {

// The emitted body tests this name in the fill mode, in the reversal statements and in the reset
// guard but never declares it, so the method wrapped around the body has to bring it into scope
// under exactly this spelling.
const QString kReverseVar = QStringLiteral("reverseAnimation");

} // namespace

// Collects blocks of source text in groups and joins them with blank lines. Method-wide lines come
// first, then for each written layer its timeline animations followed by the lines that group and
// add them. Two blocks are settled only after the layer loop: the fill mode declaration is dropped
// if nothing took it, and the reset call goes to the very front.
CodeText ZVSceneCodeWriter::stringForAnimation(const ZVCodeAnimationInterface& constAnimation) {
    auto& animation = const_cast<ZVCodeAnimationInterface&>(constAnimation);
    ZTCodeGenerator& lang = g_.curLang();
    const auto setting = g_.codeSettingForAnimation(animation);
    // The three language flags are not interchangeable: swift decides syntax such as optional
    // chaining and casts, language1 picks the add:forKey: spelling and the unwrapped macOS layer,
    // and newerSwift picks the short fill mode constants and the labels of the helpers' first
    // arguments.
    const bool swift = g_.isSwiftLanguage();
    const bool language1 = g_.languageType() == ZVCodeLanguageSwift;
    const bool newerSwift = g_.useSwift4();
    const double total = setting->tempAnimationDuration();
    // Reversal needs a finite length to hand to the helpers, so an endless animation is written
    // without it even when the setting asks for it.
    const bool reverse = setting->reverseAnimation() && std::isfinite(total);
    const QString durationVar = g_.durationVarname();
    QStringList groups;

    // Every add method puts a progress-driven layer back to normal speed first.
    if (g_.useProgressAnimationMethod()) {
        const auto controller = g_.animationController();
        // Without a controller the count is 0, so the range test below fails for every index and
        // no speed line is written.
        const auto count = controller ? std::int64_t(controller->animations().size()) : 0;
        const auto index = g_.selectedProgressAnimIdx();
        if (index >= 0 && index < count) {
            // AppKit's view layer is optional and has to be unwrapped in Swift; UIKit's is not.
            const QString layerVar = g_.codeType() == ZVCodeTypeMacOS && language1 ? QStringLiteral("layer!")
                                                                                  : QStringLiteral("layer");
            groups.append(lang.setWithProperty(layerVar + QStringLiteral(".speed"), QStringLiteral("1")).value_or(QString()) +
                          u'\n' +
                          lang.setWithProperty(QStringLiteral("animationAdded"), lang.stringFromBool(false)).value_or(QString()));
        }
    }

    // Fill mode of every group: both ends kept while reversing, else the end state.
    const QString forward = newerSwift ? QStringLiteral(".forwards") : QStringLiteral("kCAFillModeForwards");
    const QString both = newerSwift ? QStringLiteral(".both") : QStringLiteral("kCAFillModeBoth");
    const QString fillValue = reverse ? lang.ifElseOperatorHeader(kReverseVar, both, forward) : forward;
    // The dot shorthand for the newer constants compiles only where the type is known, so the
    // declaration names CAMediaTimingFillMode for them and the string class for the older
    // constants.
    const QString fillClass = lang.equivalentClassString(newerSwift ? QStringLiteral("CAMediaTimingFillMode")
                                                                    : QStringLiteral("NSString"));
    // Declared where a group takes it: an animation of effect layers alone passes the both
    // value to its helper and leaves it unused.
    const qsizetype fillModeGroup = groups.size();
    bool fillModeUsed = false;
    // Written provisionally, since only the layer loop can tell whether a group takes it. Its
    // index stays valid until the removal because everything in between is appended behind it.
    groups.append(lang.declarationStringFromClassName(fillClass, QStringLiteral("fillMode"), fillValue, ZTCodeOptionSwiftLet));

    // Declares the duration as a local only when it is not already a method parameter, because the
    // reversal statements name durationVar in both cases.
    if (setting->reverseAnimation() && !setting->animationDuration() && std::isfinite(total))
        groups.append(lang.declarationStringFromClassName(QStringLiteral("CFTimeInterval"), durationVar,
                                                          codegen::decimalText(total, 3),
                                                          ZTCodeOptionSwiftLet | ZTCodeOptionValueType));
    if (std::isinf(total))
        groups.append(g_.commentString(QStringLiteral("An infinity animation")));

    // Builds a one-line condition that replaces the group variable with the reversal helper's
    // result, cast back to CAAnimationGroup. It assigns to the variable, so any group it is used
    // on must be declared as mutable in Swift.
    const auto reverseStatement = [&](const QString& groupVar) {
        const QString call = g_.methodCallingForTemplateName(
            QStringLiteral("ZVCodeReverseAnimation"),
            {(newerSwift ? QStringLiteral("anim: ") : QString()) + groupVar, durationVar}, QStringLiteral("self"),
            std::nullopt, false);
        const QString cast = lang.castVar(call, QStringLiteral("CAAnimationGroup"), ZTCodeOptionForcedCast);
        return lang.ifStatementHeader(kReverseVar, g_.setWithVarName(groupVar, std::nullopt, cast).value_or(QString()),
                                      ZTCodeOptionOneLine);
    };
    const QString dictionary = lang.propertyNamed(ZVCodeGenerator::allLayersName());
    const auto accessText = [&](const QString& name) {
        return lang.dictionaryNamed(dictionary, name, 0) + (swift ? QStringLiteral("?") : QString());
    };

    QStringList identifiers;
    // One state for the whole body, shared by the keyframe writers of all layers and by the group
    // attribute writers. Moving it into the loop would start it afresh for each layer.
    ZVKeyframeBodyState body;
    for (const ZVCodeLayerTimelines& entry : animation.layerTimelines()) {
        if (!entry.layer || !isWrittenInClass(*entry.layer))
            continue;
        ZVPathGroup& layer = *entry.layer;
        ZVLayerCode code(g_, layer);
        const QString name = code.onlyVarName();
        // Recorded before the view branch can skip the rest, so the reset call also covers view
        // layers, including those that yield no animation text.
        identifiers.append(lang.stringFromText(name));
        if (layer.layerType() == ZVLayerKindView) {
            if (g_.codeType() == ZVCodeTypeMacOS) {
                groups.append(QStringLiteral("//UIView Animation only available for iOS"));
                continue;
            }
            // A view animates through UIKit; the layers dictionary holds its backing layer,
            // whose delegate is the view.
            const CodeText animations =
                ZVViewAnimationCode(g_, layer, entry.groupAttribute).UIViewAnimationStringForTimelines(entry.timelines, name);
            if (!animations)
                continue;
            const QString read = lang.dictionaryNamed(dictionary, name, 0);
            const QString delegate = swift ? read + QStringLiteral("?.delegate")
                                           : lang.encloseInBracket(lang.castVar(read, QStringLiteral("CALayer"), 0)) +
                                                 QStringLiteral(".delegate");
            // Swift binds the view conditionally, roughly "if let logo = lookup?.delegate as?
            // UIView", and puts the animations inside, so they are skipped when the lookup fails.
            // Objective-C declares a plain local in front of them. Both use name, the same
            // identifier the animation text was generated with.
            if (swift)
                groups.append(lang.ifStatementHeader(
                    lang.declarationStringFromClassName(QString(), name,
                                                        lang.castVar(delegate, QStringLiteral("UIView"), ZTCodeOptionConditionalCast),
                                                        ZTCodeOptionSwiftLet),
                    *animations, ZTCodeOptionSwiftIfNoParentheses));
            else
                groups.append(lang.declarationStringFromClassName(QStringLiteral("UIView"), name,
                                                                  lang.castVar(delegate, QStringLiteral("UIView"), 0), 0) +
                              u'\n' + *animations);
            continue;
        }
        QString comment;
        if (g_.commentLevel() >= 2)
            comment = g_.commentString(capitalizedStringFirstWord(name) + QStringLiteral(" animation"));
        bool declared = false;
        bool first = true;
        QStringList members;
        CodeText gradientMember, maskMember;
        for (const auto& timelineEntry : entry.timelines) {
            if (!timelineEntry.enabled || !timelineEntry.timeline)
                continue;
            const auto attribute = timelineEntry.timeline->firstKeyframeAttribute();
            if (!attribute)
                continue;
            const int type = attribute->keyframeValueType();
            // Under relative frames, the first point, transform or rect timeline makes the method
            // declare a local for the layer. It is appended ahead of that timeline's text and at
            // most once per layer; later lines then use the local instead of another dictionary
            // lookup.
            if (!declared && g_.useRelativeFrame() &&
                (type == ZVKeyframeValueTypePoint || type == ZVKeyframeValueTypeTransform || type == ZVKeyframeValueTypeRect)) {
                QString read = lang.dictionaryNamed(dictionary, name, 0);
                // The dictionary holds layers, not views, so a view class would be the wrong type
                // for the local.
                QString cls = code.layerClassName() == QStringLiteral("UIView") || code.layerClassName() == QStringLiteral("NSView")
                                  ? QStringLiteral("CALayer")
                                  : code.layerClassName();
                // In Swift the forced cast already gives the type, so the class is cleared and the
                // declaration carries no annotation; Objective-C states the class and needs no
                // cast.
                if (swift) {
                    read = lang.castVar(read, cls, ZTCodeOptionForcedCast);
                    cls.clear();
                }
                groups.append(lang.declarationStringFromClassName(cls, name, read, ZTCodeOptionSwiftLet));
                declared = true;
            }
            ZVKeyframeCode keyframe(g_, *attribute, layer, setting.get(), &body);
            QString text = keyframe.animationsStringForKeyframeAttribute().join(u'\n');
            if (first && !comment.isEmpty())
                text = comment + u'\n' + text;
            first = false;
            groups.append(text);
            // The text has already been appended, but the variable must stay out of the groups, so
            // the loop moves on before reading its name.
            if (keyframe.isLeftOut())
                continue;
            const QString var = keyframe.varName();
            // Sorts the variable by the layer that will play it: with fill type 1 a path animation
            // goes to the gradient sublayer's mask, a gradient animation to the gradient sublayer,
            // and anything else to the layer itself. The path test has to come first, or the
            // mask's animation would join the layer's own group.
            if (layer.fillColorType() == 1 && attribute->keypath() == QStringLiteral("path"))
                maskMember = var;
            else if (type == ZVKeyframeValueTypeGradient)
                gradientMember = var;
            else
                members.append(var);
        }

        QStringList layerLines;
        const QString groupVar = code.groupAnimationVarNameForAnimation(animation);
        const QString caller = declared ? name : accessText(name);
        // Newer Swift's helpers label their first parameter; the older ones take it unlabelled.
        const QString animationsLabel = newerSwift ? QStringLiteral("animations: ") : QString();
        if (!members.isEmpty()) {
            const QString list = animationsLabel + g_.stringFromStringsInArray(members, false);
            QString expression;
            // The effect helper gets the both constant directly and the number of children, so
            // this branch leaves fillModeUsed alone.
            if (layer.layerType() == ZVLayerKindEffect)
                expression = g_.methodCallingForTemplateName(
                    QStringLiteral("ZVCodeGroupAnimationsEffect"),
                    {list, both, lang.stringFromBool(true), lang.stringFromInteger(static_cast<long long>(layer.children().size()))},
                    QStringLiteral("ZVMethod"), std::nullopt, false);
            else {
                expression = g_.methodCallingForTemplateName(QStringLiteral("ZVCodeGroupAnimations"),
                                                             {list, QStringLiteral("fillMode")}, QStringLiteral("ZVMethod"),
                                                             std::nullopt, false);
                fillModeUsed = true;
            }
            // Reversal drops the let option, because the reversal statement may assign to the
            // group variable again.
            layerLines.append(lang.declarationStringFromClassName(QStringLiteral("CAAnimationGroup"), groupVar, expression,
                                                                  reverse ? 0u : std::uint32_t(ZTCodeOptionSwiftLet)));
            // Repeat count and autoreverse are set before the reversal statement, so the group
            // passed to the reversal helper already carries them.
            if (entry.groupAttribute) {
                ZVKeyframeCode group(g_, *entry.groupAttribute, layer, setting.get(), &body);
                if (const CodeText repeat = group.repeatCountStringVarName(groupVar))
                    layerLines.append(*repeat);
                if (const CodeText autoreverse = group.autoReverseStringVarName(groupVar))
                    layerLines.append(*autoreverse);
            }
            if (reverse && layer.layerType() != ZVLayerKindEffect)
                layerLines.append(reverseStatement(groupVar));
            if (layer.layerType() == ZVLayerKindEffect) {
                // The layer's local where the method declared one, else the dictionary's.
                const QString layerRead =
                    declared ? name : lang.dictionaryNamed(dictionary, name, 0) + (swift ? QStringLiteral("!") : QString());
                QStringList params{(newerSwift ? QStringLiteral("anim: ") : QString()) + groupVar,
                                   lang.stringFromText(groupVar), layerRead};
                // Effect layers get no reversal statement of their own; the second helper takes
                // the flag and the duration instead, five arguments against three.
                if (reverse) {
                    params << kReverseVar << durationVar;
                    layerLines.append(g_.methodCallingForTemplateName(QStringLiteral("ZVCodeEffectLayerAnim2"), params,
                                                                      QStringLiteral("ZVMethod"), std::nullopt, true));
                } else {
                    layerLines.append(g_.methodCallingForTemplateName(QStringLiteral("ZVCodeEffectLayerAnim"), params,
                                                                      QStringLiteral("ZVMethod"), std::nullopt, true));
                }
            } else {
                // The variable's name doubles as the animation key. Core Animation replaces an
                // animation added under a key already in use, so running the method again does not
                // stack a second copy.
                layerLines.append(lang.callMethodStringUsingCallerVar(
                    caller, {groupVar, lang.stringFromText(groupVar)},
                    language1 ? QStringLiteral("add:forKey:") : QStringLiteral("addAnimation:forKey:"), 0));
            }
        }
        // The gradient sublayer's own group, and its mask's (a name of its own, so that an
        // animation of both declares two groups).
        const auto sublayerGroup = [&](const QString& member, const QString& suffix, bool toMask) {
            // The suffix is part of both the lookup key and the proposed name. For a gradient
            // variable "fill" and an animation "intro" the proposals are "fillIntroAnim" and
            // "fillIntroMaskAnim", which keeps the two groups apart.
            const QString var = g_.identifierForObject(
                animation.identity(), QStringLiteral("group/") + code.gradientVarName() + suffix,
                code.gradientVarName() + capitalizedStringFirstWord(g_.animationIdentifier(animation)) + suffix,
                QStringLiteral("groupAnim"));
            const QString list = animationsLabel + g_.stringFromStringsInArray({member}, false);
            const QString expression = g_.methodCallingForTemplateName(
                QStringLiteral("ZVCodeGroupAnimations"), {list, QStringLiteral("fillMode")}, QStringLiteral("ZVMethod"),
                std::nullopt, false);
            // These groups take the fillMode local even on an effect layer, whose main group does
            // not, so the declaration has to stay.
            fillModeUsed = true;
            QStringList lines;
            lines.append(lang.declarationStringFromClassName(QStringLiteral("CAAnimationGroup"), var, expression,
                                                             reverse ? 0u : std::uint32_t(ZTCodeOptionSwiftLet)));
            if (reverse)
                lines.append(reverseStatement(var));
            QString target = accessText(code.gradientVarName());
            // The mask is reached through the gradient layer: Swift unwraps the lookup and chains
            // through the optional mask, while Objective-C casts the lookup to CALayer and sends
            // it mask.
            if (toMask) {
                QString read = lang.dictionaryNamed(dictionary, code.gradientVarName(), 0);
                read = swift ? read + u'!' : lang.castVar(read, QStringLiteral("CALayer"), ZTCodeOptionForcedCast);
                target = swift ? lang.encloseInBracket(read) + QStringLiteral(".mask?")
                               : fill(QStringLiteral("[%@ mask]"), {lang.encloseInBracket(read)});
            }
            lines.append(lang.callMethodStringUsingCallerVar(
                target, {var, lang.stringFromText(var)},
                language1 ? QStringLiteral("add:forKey:") : QStringLiteral("addAnimation:forKey:"), 0));
            return lines.join(u'\n');
        };
        if (gradientMember)
            layerLines.append(sublayerGroup(*gradientMember, QStringLiteral("Anim"), false));
        if (maskMember)
            layerLines.append(sublayerGroup(*maskMember, QStringLiteral("MaskAnim"), true));
        groups.append(layerLines.join(u'\n'));
    }

    // Must run before the reset call is prepended, which would shift every index by one and make
    // this remove the wrong block.
    if (!fillModeUsed)
        groups.removeAt(fillModeGroup);

    if (setting->resetLayerProperties() && g_.useResetLayerProperties()) {
        QString call = lang.callMethodStringUsingCallerVar(QStringLiteral("self"), {g_.stringFromStringsInArray(identifiers, false)},
                                                           ZVCodeGenerator::resetLayerPropertiesMethodName(), 0);
        if (setting->reverseAnimation()) {
            // Only the reset is guarded by the negated flag, so playing in reverse leaves the
            // properties as they are. The frame set-up call, where there is one, stays outside the
            // guard and runs in both directions.
            const QString guarded = lang.ifStatementHeader(QStringLiteral("!") + kReverseVar, call,
                                                           g_.useRelativeFrame() ? 0u : std::uint32_t(ZTCodeOptionOneLine));
            // The frames are set again first, through the method that exists only while frame
            // set-up is separate (relative frames for every layer, the root's included).
            call = g_.needToSeparateFrameAndPathSetup()
                       ? lang.callMethodStringUsingCallerVar(QStringLiteral("self"), {},
                                                             ZVCodeGenerator::setupLayerFrameAndPathsName(), 0) +
                             u'\n' + guarded
                       : guarded;
        }
        // Placed at the front so that the layers are reset before any animation is built or added.
        groups.prepend(call);
    }
    return groups.join(QStringLiteral("\n\n"));
}
