// The methods that stop, clean up and restart the generated animations (remove by identifier,
// remove all, copy presentation values back, the start / reverse action), the progress
// property's setter, and the completion statements and animation-end delegate body.
#include "codeemit/ZVSceneCodeWriter.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "codeemit/ZVLayerCode.h"
#include "codegen/ZTCodeGenerator.h"
#include "codegen/ZVAnimationCodeSetting.h"
#include "codegen/ZVCodeGenerator.h"
#include "foundation/StringHelpers.h"
#include "layers/ZVPathGroup.h"

#include <algorithm>
#include <cmath>

using codegen::CodeText;
using codegen::fill;

namespace {

// Builds the source text, Swift or Objective-C, of the generated view's methods that start, scrub,
// finish and remove its animations. The removal and update writers loop over the layers this class
// owns and find each one in the generated layer dictionary by variable name, and its animation by
// the group animation name. The completion writer and the animation-end writer form a pair: the
// first stores an identifier, an end flag and a block with a helper animation, and the second
// reads them back under the same keys. The progress writers share the animationAdded flag and the
// view layer's speed, which is why the removal writers set the speed back to 1.
const QString kIdentifier = QStringLiteral("identifier");
// Serves both as the name of the generated local variable and as the key path of the helper
// animation. The key path matches no layer property, so the animation changes nothing on screen
// and just measures time.
const QString kCompletionAnim = QStringLiteral("completionAnim");
// Names the block in two generated places: the variable tested and stored when an animation
// starts, and the local that animationDidStopString binds and calls.
const QString kCompletionBlock = QStringLiteral("completionBlock");
const QString kAnimationAdded = QStringLiteral("animationAdded");

// Restores the generator's prefix mode however a text ends.
class PrefixRestore {
public:
    PrefixRestore(ZVCodeGenerator& g, std::int32_t mode) : g_(g), saved_(g.prefixVarnameType()) {
        g.setPrefixVarnameType(mode);
    }
    ~PrefixRestore() { g_.setPrefixVarnameType(saved_); }

private:
    ZVCodeGenerator& g_;
    std::int32_t saved_;
};

} // namespace

QString ZVSceneCodeWriter::viewLayerString() const {
    const QString layer = g_.curLang().propertyNamed(QStringLiteral("layer"));
    // A view's layer is optional in Swift on macOS, so the text needs a forced unwrap there; on
    // iOS, and in Objective-C, the plain property is enough. The result goes in front of a member
    // name, as in setting speed or timeOffset.
    return g_.codeType() == ZVCodeTypeMacOS && g_.languageType() == ZVCodeLanguageSwift ? layer + u'!' : layer;
}

// Returns copies of the entries that have a layer and belong to this class. Callers rely on the
// null check made here and dereference entry.layer without testing it again.
std::vector<ZVCodeLayerTimelines> ZVSceneCodeWriter::writtenLayerTimelines(const ZVCodeAnimationInterface& animation) const {
    std::vector<ZVCodeLayerTimelines> out;
    // Layers under a script-drawn layer live in their own class: this class never reads them.
    for (const ZVCodeLayerTimelines& entry : animation.layerTimelines())
        if (entry.layer && isWrittenInClass(*entry.layer))
            out.push_back(entry);
    return out;
}

// ---- Remove and update ----

QString ZVSceneCodeWriter::stringForRemoveAnimation(const ZVCodeAnimationInterface& animation) {
    ZTCodeGenerator& lang = g_.curLang();
    const QString dictionary = lang.propertyNamed(ZVCodeGenerator::allLayersName());
    QStringList calls;
    for (const ZVCodeLayerTimelines& entry : writtenLayerTimelines(animation)) {
        ZVLayerCode code(g_, *entry.layer);
        calls.append(lang.callMethodStringUsingCallerVar(
            lang.dictionaryNamed(dictionary, code.onlyVarName(), ZTCodeOptionOptional),
            {lang.stringFromText(code.groupAnimationVarNameForAnimation(animation))},
            QStringLiteral("removeAnimationForKey:"), 0));
    }
    return calls.join(u'\n');
}

// Writes an if / else-if chain that compares the identifier argument with each animation's title
// and removes that animation from its layers in the matching branch.
CodeText ZVSceneCodeWriter::stringForRemoveAnimationForKeyForAnimations(
    const std::vector<std::shared_ptr<ZVCodeAnimationInterface>>& animations) {
    ZTCodeGenerator& lang = g_.curLang();
    // The comparison is built once with placeholders in place of both operands, which turns the
    // result into a format. The loop then fills in the identifier and a quoted title for each
    // animation, so the language's comparison syntax is asked for a single time.
    const QString format = lang.isEqualToStringFirstStr(QStringLiteral("%@"), QStringLiteral("%@"), ZTCodeOptionNoSemicolon);
    const QString dictionary = lang.propertyNamed(ZVCodeGenerator::allLayersName());
    QStringList headers, bodies;
    for (const auto& animation : animations) {
        if (!animation)
            continue;
        QStringList calls;
        for (const ZVCodeLayerTimelines& entry : writtenLayerTimelines(*animation)) {
            ZVLayerCode code(g_, *entry.layer);
            QString read = lang.dictionaryNamed(dictionary, code.onlyVarName(), 0);
            // A Swift dictionary read gives an optional. Chaining with a question mark makes the
            // removal do nothing for a layer that isn't in the dictionary; Objective-C gets the
            // same effect from messaging nil.
            if (g_.languageType() == ZVCodeLanguageSwift)
                read += u'?';
            calls.append(lang.callMethodStringUsingCallerVar(
                read, {lang.stringFromText(code.groupAnimationVarNameForAnimation(*animation))},
                QStringLiteral("removeAnimationForKey:"), 0));
        }
        // Headers and bodies are paired by position, so both lists must grow together. A null
        // animation is skipped before either is touched, while an animation without written layers
        // still gets its branch, with an empty body.
        headers.append(fill(format, {kIdentifier, lang.stringFromText(animation->title())}));
        bodies.append(calls.join(u'\n'));
    }
    QString text = lang.ifStatementHeaders(headers, bodies, std::nullopt, 0);
    // Scrubbing by progress holds the view's layer at speed 0. Without this reset, animations
    // added later would stay frozen, because sublayers inherit their time from the view's layer.
    if (g_.useProgressAnimationMethod())
        text += u'\n' + g_.setWithVarName(viewLayerString(), QStringLiteral("speed"), QStringLiteral("1")).value_or(QString());
    return text;
}

// Empties each layer in the generated dictionary, whatever animation it is running, so no
// identifier is needed.
CodeText ZVSceneCodeWriter::stringForRemoveAllAnimations() {
    ZTCodeGenerator& lang = g_.curLang();
    // The same statement serves both languages because the Objective-C block parameter and the
    // Swift loop variable are both called layer. Renaming one of them means renaming it here and
    // in both loop texts.
    const QString statement =
        lang.callMethodStringUsingCallerVar(QStringLiteral("layer"), {}, QStringLiteral("removeAllAnimations"), 0);
    const QString dictionary = lang.propertyNamed(ZVCodeGenerator::allLayersName());
    QString text = g_.languageType() == ZVCodeLanguageObjC
                       ? fill(QStringLiteral("[%@ enumerateKeysAndObjectsUsingBlock:^(id key, CALayer *layer, BOOL *stop) "
                                             "{\n%@\n}];"),
                              {dictionary, statement})
                       : fill(QStringLiteral("for layer in %@.values{\n%@\n}"), {dictionary, statement});
    if (g_.useProgressAnimationMethod())
        text += u'\n' + g_.setWithVarName(viewLayerString(), QStringLiteral("speed"), QStringLiteral("1")).value_or(QString());
    return text;
}

// Writes the same kind of identifier chain as the removal writer, but each branch passes a layer
// and its running animation to a helper that copies the presentation values back. The generated
// code looks the animation up on the layer by key, so it has to run before that animation is
// removed: afterwards animationForKey: returns nil.
CodeText ZVSceneCodeWriter::stringForUpdateLayerValueForAnimations(
    const std::vector<std::shared_ptr<ZVCodeAnimationInterface>>& animations) {
    ZTCodeGenerator& lang = g_.curLang();
    const QString format = lang.isEqualToStringFirstStr(QStringLiteral("%@"), QStringLiteral("%@"), ZTCodeOptionNoSemicolon);
    const QString dictionary = lang.propertyNamed(ZVCodeGenerator::allLayersName());
    // The helper lives on the method class, or in this class when helpers are written here.
    const QString caller = g_.helperCallerForTemplateName(QStringLiteral("ZVCodeSetFromPresentLayerValue"), QStringLiteral("self"));
    QStringList headers, bodies;
    for (const auto& animation : animations) {
        if (!animation)
            continue;
        QStringList statements;
        for (const ZVCodeLayerTimelines& entry : writtenLayerTimelines(*animation)) {
            ZVLayerCode code(g_, *entry.layer);
            QString access = lang.dictionaryNamed(dictionary, code.onlyVarName(), 0);
            // Forced here, where removal uses optional chaining, because the layer is also passed
            // on as an argument of the helper and not just messaged.
            if (g_.isSwiftLanguage())
                access += u'!';
            const QString anim = lang.callMethodStringUsingCallerVar(
                access, {lang.stringFromText(code.groupAnimationVarNameForAnimation(*animation))},
                QStringLiteral("animationForKey:"), ZTCodeOptionNoSemicolon);
            // The argument order follows the selector: animation first, then layer. The animation
            // expression carries no semicolon because it is nested inside this call.
            statements.append(lang.callMethodStringUsingCallerVar(
                caller, {anim, access}, QStringLiteral("updateValueFromPresentationLayerForAnimation:theLayer:"), 0));
        }
        headers.append(fill(format, {kIdentifier, lang.stringFromText(animation->title())}));
        bodies.append(statements.join(u'\n'));
    }
    return lang.ifStatementHeaders(headers, bodies, std::nullopt, 0);
}

// ---- Start action ----

QString ZVSceneCodeWriter::addAnimationMethodToPathGroup(ZVPathGroup&, bool, QStringList* names, std::uint32_t) {
    if (names)
        names->clear();
    return {};
}

// Bit 32 of options chooses the reverse method, which has its own name and starts by declaring a
// total duration. A declaration request returns before the prefix mode is changed.
CodeText ZVSceneCodeWriter::startAllAnimationsMethodStringForPathGroups(const Roots& roots, bool declarationOnly,
                                                                        std::uint32_t options) {
    const QString name = (options & 32) ? QStringLiteral("startReverseAnimations") : startAllAnimationsName();
    if (declarationOnly)
        return g_.IBActionMethodDeclarationStringForName(name);
    PrefixRestore prefix(g_, g_.propertyDeclareType() != 0 ? 2 : 1);
    QStringList statements;
    if (options & 32) {
        // The longest animation of the scene: reversing plays everything back within it.
        double total = 0;
        if (const auto controller = g_.animationController())
            for (const auto& animation : controller->animations())
                if (animation) {
                    const double d = controller->totalDurationFromAnimationIncludingGroupAnimation(*animation);
                    if (std::isfinite(d))
                        total = std::max(total, d);
                }
        // The number goes through the value writer of the first root layer, or through the plain
        // decimal text when there is no usable root. Both keep two decimals.
        const QString value = roots.empty() || !roots.front() ? codegen::decimalText(total, 2)
                                                               : ZVLayerCode(g_, *roots.front()).valueText().stringFromNumber(total, 2);
        statements.append(g_.declareStringWithClassName(QStringLiteral("CGFloat"), g_.durationVarname(), value));
    }
    // Every animation of the scene is written into an add method; the layers start none here.
    QStringList names;
    for (const auto& root : roots)
        if (root) {
            const QString text = addAnimationMethodToPathGroup(*root, true, &names, options);
            if (!text.isEmpty())
                statements.append(text);
        }
    // Placed in front so that the layer is back at speed 1, and the added flag cleared, before the
    // rest of the body runs. A body without statements stays empty.
    if (g_.useProgressAnimationMethod() && !statements.isEmpty())
        statements.prepend(progressAnimationString(false, 1.0));
    QString text = statements.join(u'\n');
    if (g_.updateLayerValueWhenAnimationCompleted() && !names.isEmpty() && text.size() >= 2)
        text += u'\n' + g_.methodCallingForTemplateName(QStringLiteral("ZVCodeSetLayerValue"),
                                                        {g_.stringFromStringsInArray(names)}, QStringLiteral("self"),
                                                        std::nullopt);
    return text;
}

// ---- Progress ----

QString ZVSceneCodeWriter::progressAnimationAddedNameSelfPrefix(bool selfPrefix) const {
    return selfPrefix ? QStringLiteral("self.") + kAnimationAdded : kAnimationAdded;
}

QString ZVSceneCodeWriter::layerWithAnimsStringSelfPrefix(bool selfPrefix) const {
    return selfPrefix ? QStringLiteral("self.layerWithAnims") : QStringLiteral("layerWithAnims");
}

// Writes the flag and the speed together, because the setter decides from the flag whether the
// layer is already frozen. Speed 0 with the flag true enters scrubbing; speed 1 with the flag
// false returns to normal playback.
QString ZVSceneCodeWriter::progressAnimationString(bool added, double speed, bool zero) const {
    ZTCodeGenerator& lang = g_.curLang();
    const QString layer = viewLayerString();
    QStringList lines{g_.setWithVarName(QStringLiteral("self"), kAnimationAdded, lang.stringFromBool(added)).value_or(QString()),
                      g_.setWithVarName(layer, QStringLiteral("speed"), codegen::decimalText(speed, 1)).value_or(QString())};
    // With speed 0 the layer's local time equals its timeOffset, so writing 0 here shows the first
    // moment of the animations.
    if (zero)
        lines.append(g_.setWithVarName(layer, QStringLiteral("timeOffset"), QStringLiteral("0")).value_or(QString()));
    return lines.join(u'\n');
}

// Writes the setter's body for the selected animation, where name is the expression holding the
// progress. The generated code installs the animation when the flag is still false, and otherwise
// moves timeOffset.
CodeText ZVSceneCodeWriter::progressAnimationsStringNamed(const QString& name, const Roots& roots) {
    const auto controller = g_.animationController();
    const auto animations = controller ? controller->animations() : std::vector<std::shared_ptr<ZVCodeAnimationInterface>>{};
    const std::int64_t index = g_.selectedProgressAnimIdx();
    // The stored index can be negative or point past the current animations, and the slot itself
    // can be null. These cases give an empty text, not a missing one.
    if (index < 0 || index >= std::int64_t(animations.size()) || !animations[std::size_t(index)])
        return QString();
    ZVCodeAnimationInterface& animation = *animations[std::size_t(index)];
    ZTCodeGenerator& lang = g_.curLang();
    const bool swift = g_.isSwiftLanguage();

    // The end of the animation: the latest end of its timelines.
    double end = 0;
    for (const ZVCodeLayerTimelines& entry : animation.layerTimelines())
        for (const auto& t : entry.timelines)
            if (const auto a = t.timeline ? t.timeline->firstKeyframeAttribute() : nullptr)
                end = std::max(end, a->toTime());
    const QString endText = roots.empty() || !roots.front() ? codegen::decimalText(end, 2)
                                                            : ZVLayerCode(g_, *roots.front()).valueText().stringFromNumber(end, 2);
    const std::uint32_t options = ZTCodeOptionSwiftLet | ZTCodeOptionValueType;
    // Runs on sets that find the flag already true: the animations stay attached and just the time
    // moves. The product is CGFloat in Swift while timeOffset is a CFTimeInterval, hence the
    // conversion in the Swift text.
    QStringList elseBranch{
        lang.declarationStringFromClassName(QStringLiteral("CGFloat"), g_.durationVarname(), endText, options),
        lang.declarationStringFromClassName(swift ? QString() : QStringLiteral("CGFloat"), QStringLiteral("offset"),
                                            fill(QStringLiteral("%@ * %@"), {name, g_.durationVarname()}), options),
        g_.setWithVarName(viewLayerString(), QStringLiteral("timeOffset"),
                          swift ? QStringLiteral("CFTimeInterval(offset)") : QStringLiteral("offset"))
            .value_or(QString())};
    // This has to give exactly the name of the add method generated for the same animation, or the
    // written class calls a method that doesn't exist.
    const QString add = QStringLiteral("add") + capitalizedStringFirstWord(g_.animationIdentifier(animation)) +
                        QStringLiteral("Animation");
    // Order matters: old animations go first, the selected one is added, and then the layer is
    // frozen at time 0 with the flag set. Removing after adding would leave nothing to scrub.
    QStringList ifBranch{lang.callMethodStringTitled(QStringLiteral("removeAllAnimations"), 0),
                         lang.callMethodStringTitled(add, 0), progressAnimationString(true, 0.0, true)};
    return g_.ifStringParam(u'!' + progressAnimationAddedNameSelfPrefix(true), ifBranch.join(u'\n'), elseBranch.join(u'\n'));
}

// ---- Completion and animation end ----

CodeText ZVSceneCodeWriter::completionBlockStringForAnimation(const ZVCodeAnimationInterface& constAnimation) {
    auto& animation = const_cast<ZVCodeAnimationInterface&>(constAnimation);
    ZTCodeGenerator& lang = g_.curLang();
    const bool swift = g_.isSwiftLanguage();
    const auto setting = g_.codeSettingForAnimation(animation);
    const QString creation =
        swift ? fill(QStringLiteral("CABasicAnimation(keyPath:%@)"), {lang.stringFromText(kCompletionAnim)})
              : lang.callMethodStringUsingCallerVar(QStringLiteral("CABasicAnimation"), {lang.stringFromText(kCompletionAnim)},
                                                    QStringLiteral("animationWithKeyPath:"), ZTCodeOptionNoSemicolon);
    // A variable is preferred to a literal so that the helper follows a length chosen at run time.
    // The end-time variable wins over the duration variable, and if the setting offers neither,
    // the stored duration is written with three decimals.
    QString duration;
    if (setting->endTime())
        duration = ZVAnimationCodeSetting::varTitlesForProperty(6);
    else if (setting->animationDuration())
        duration = ZVAnimationCodeSetting::varTitlesForProperty(3);
    else
        duration = codegen::decimalText(setting->tempAnimationDuration(), 3);
    const QString layer = viewLayerString();
    const QString title = lang.stringFromText(animation.title());
    const QString animationForKey =
        lang.callMethodStringUsingCallerVar(layer, {title}, QStringLiteral("animationForKey:"), ZTCodeOptionNoSemicolon);
    const QString blocks = lang.propertyNamed(ZVCodeGenerator::completionBlocksName());
    // Core Animation copies an animation when it is added to a layer. Duration, delegate and both
    // stored values must therefore be set before the add statement, which comes last; changes made
    // later wouldn't reach the running copy.
    QStringList statements{
        lang.declarationStringFromClassName(QStringLiteral("CABasicAnimation"), kCompletionAnim, creation,
                                            ZTCodeOptionSwiftLet | ZTCodeOptionNoTypeAnnotation),
        lang.setWithVarName(kCompletionAnim, QStringLiteral("duration"), duration).value_or(QString()),
        lang.setWithVarName(kCompletionAnim, QStringLiteral("delegate"), QStringLiteral("self")).value_or(QString()),
        lang.callMethodStringUsingCallerVar(kCompletionAnim, {title, lang.stringFromText(QStringLiteral("animId"))},
                                            QStringLiteral("setValue:forKey:"), 0),
        lang.callMethodStringUsingCallerVar(
            kCompletionAnim,
            {lang.encloseInNumberObject(lang.stringFromBool(setting->endTime())),
             lang.stringFromText(ZVCodeGenerator::needEndAnimName())},
            QStringLiteral("setValue:forKey:"), 0),
        lang.callMethodStringUsingCallerVar(layer, {kCompletionAnim, title},
                                            g_.languageType() == ZVCodeLanguageSwift ? QStringLiteral("add:forKey:")
                                                                                     : QStringLiteral("addAnimation:forKey:"),
                                            0),
    };
    // The block is filed under the animation read back from the layer, not under the local one,
    // because the delegate receives the attached copy. Swift binds the result first and skips the
    // storing when the lookup gives nil.
    if (swift)
        statements.append(lang.ifStatementHeader(fill(QStringLiteral("let anim = %@"), {animationForKey}),
                                                 lang.setDictionaryNamed(blocks, kCompletionBlock, QStringLiteral("anim"), 0),
                                                 0));
    else
        statements.append(lang.callMethodStringUsingCallerVar(blocks, {kCompletionBlock, animationForKey},
                                                              QStringLiteral("setObject:forKey:"), 0));
    // The whole set-up is wrapped in a test for the block, so a caller that passes none gets no
    // helper animation and no delegate call from it.
    return lang.ifStatementHeader(swift ? fill(QStringLiteral("%@ != nil"), {kCompletionBlock}) : kCompletionBlock,
                                  statements.join(u'\n'), 0);
}

// Writes the body of the delegate method, in which anim and flag are the delegate's own arguments.
// An animation with no stored block skips the entire branch, including the value update and the
// removal.
CodeText ZVSceneCodeWriter::animationDidStopString() {
    ZTCodeGenerator& lang = g_.curLang();
    const bool swift = g_.isSwiftLanguage();
    const QString blocks = lang.propertyNamed(ZVCodeGenerator::completionBlocksName());
    const QString anim = QStringLiteral("anim");
    const QString lookup = swift ? lang.dictionaryNamed(blocks, anim, ZTCodeOptionOneLine)
                                 : lang.callMethodStringUsingCallerVar(blocks, {anim}, QStringLiteral("objectForKey:"),
                                                                       ZTCodeOptionNoSemicolon);
    // Dropped from the table before the block is called. The local still holds the block, so the
    // call at the end works, and the table no longer keeps the finished animation alive.
    const QString removal = lang.callMethodStringUsingCallerVar(
        blocks, {anim}, swift ? QStringLiteral("removeValueForKey:") : QStringLiteral("removeObjectForKey:"), 0);
    const auto valueForKey = [&](const QString& key) {
        return lang.callMethodStringUsingCallerVar(anim, {lang.stringFromText(key)}, QStringLiteral("valueForKey:"),
                                                   ZTCodeOptionNoSemicolon);
    };
    // Reads the flag stored by completionBlockStringForAnimation. It was boxed as a number object,
    // so Swift needs a cast to Bool and Objective-C asks for boolValue.
    const QString needEnd =
        swift ? lang.castVar(valueForKey(ZVCodeGenerator::needEndAnimName()), QStringLiteral("Bool"), ZTCodeOptionForcedCast)
              : lang.callMethodStringUsingCallerVar(valueForKey(ZVCodeGenerator::needEndAnimName()), {},
                                                    QStringLiteral("boolValue"), ZTCodeOptionNoSemicolon);
    // The brackets keep the flag tied to the update setting alone. An animation that was cut short
    // gives flag NO, yet its values are still updated if the stored end flag is YES; with that
    // flag NO, both the natural finish and the setting are required.
    const QString condition =
        fill(QStringLiteral("%@ || %@"),
             {lang.encloseInBracket(QStringLiteral("flag && ") +
                                    lang.propertyNamed(ZVCodeGenerator::updateLayerValueWhenCompleteName())),
              needEnd});
    QString animId = valueForKey(QStringLiteral("animId"));
    if (swift)
        animId = lang.castVar(animId, QStringLiteral("String"), ZTCodeOptionForcedCast);
    // Values are copied before the removal, because a layer falls back to its model values as soon
    // as its animation is gone.
    const QString endBody =
        lang.callMethodStringUsingCallerVar(QStringLiteral("self"), {animId}, QStringLiteral("updateLayerValuesForAnimationId:"), 0) +
        u'\n' +
        lang.callMethodStringUsingCallerVar(QStringLiteral("self"), {animId}, QStringLiteral("removeAnimationsForAnimationId:"), 0);
    const QString check = lang.ifStatementHeader(condition, endBody, std::nullopt, 0);
    const QString call = kCompletionBlock + lang.appendSemicolon(QStringLiteral("(flag)"));
    const QString header = swift ? fill(QStringLiteral("let %@ = %@"), {kCompletionBlock, lookup}) : kCompletionBlock;
    // The user's block comes last, so it sees the layers after the update and the removal.
    const QString branch = lang.ifStatementHeader(header, removal + u'\n' + check + u'\n' + call, std::nullopt, 0);
    if (swift)
        return branch;
    // Objective-C can't bind inside the condition, so the block is first assigned to a typed local
    // that the branch then tests. Swift returned above, having done the binding in its header.
    const QString assignment =
        g_.setWithVarName(lang.blockWithName(kCompletionBlock, std::nullopt, {QStringLiteral("BOOL")}, {}, 0), std::nullopt, lookup)
            .value_or(QString());
    return assignment + u'\n' + branch;
}
