// The two files of the generated view class: the implementation (the whole class in Swift)
// and the Objective-C header, built by registering methods and properties on the run's
// back-end in a fixed order and letting it fill the template; the template text utilities;
// the table of helper-function templates.
#include "codegen/ZVCodeGenerator.h"

#include "codegen/ZTCodeObjC.h"
#include "codegen/ZTCodeSwift.h"
#include "codegen/ZVAnimationCodeSetting.h"
#include "foundation/StringHelpers.h"

#include <cmath>

using codegen::CodeText;
using codegen::fill;
using codegen::joinTexts;

namespace {

// One row per helper function that generated code may call: which template holds its source, how
// its name is spelled in each language and what comment goes with it. A null pointer means the row
// has no such text, and the lookups below turn it into nullopt.
struct FunctionTemplate {
    const char* identifier;
    const char* file;          // nullptr: no file of its own
    const char* declaration;   // Objective-C (or every language)
    const char* declarationAlt;// the other spelling, or nullptr
    bool altBySwiftFamily;     // the alternative applies to languages 1 and 2, else to language 1 only
    const char* comment;
};

// Identifiers are the keys and must stay unique, since the lookup stops at the first match. The
// part of a declaration before its first colon also serves helperMethodsWrittenInClass as a search
// word, so a changed spelling must still match the calls written in the templates.
const FunctionTemplate kFunctionTemplates[] = {
    {"ZVCodeFileMaxDuration", "FuncMaxDuration", "maxDurationFromAnimations", "maxDurationOfAnimations", false,
     "Get max duration from given animations."},
    {"ZVCodeGroupAnimations", "FuncGroupAnimations", "groupAnimations:fillMode:", "group:fillMode:", false,
     "Group the animations"},
    // Declared in the group helper's own file: the effect variant is written beside it.
    {"ZVCodeGroupAnimationsEffect", nullptr, "groupAnimations:fillMode:forEffectLayer:sublayersCount:",
     "group:fillMode:forEffectLayer:sublayersCount:", false, nullptr},
    {"ZVCodeFileEffectMaxDuration", "FuncEffectMaxDuration", "maxDurationOfEffectAnimation:sublayersCount:", nullptr,
     false, "Get max duration from given animation with effect properties given sublayers count"},
    {"ZVCodeFileGradientLayer", "FuncGradientLayer", "gradientLayerOf", "gradientLayerOfLayer", false,
     "Find first sublayer with CAGradientLayer class and return it"},
    {"ZVCodeSetLayerValue", "FuncSetLayerValue", "updateValueFromAnimationsForLayers", nullptr, false,
     "Update final animation value for given layers"},
    {"ZVCodeFixBeginTime", "FuncFixBeginTimeAnim", "fixBeginTimeAnimation:beginTime:endTime:", nullptr, false, nullptr},
    {"ZVCodeSetFromPresentLayerValue", "FuncSetPresentLayerValue",
     "updateValueFromPresentationLayerForAnimation:theLayer:", nullptr, false, nullptr},
    {"ZVCodeEffectLayerAnim", "FuncEffectLayerAnim", "addSublayersAnimation:forKey:forLayer",
     "addSublayersAnimation:key:layer", true, "Add animations for sublayers of given layer with effect properties"},
    {"ZVCodeEffectLayerAnim2", "FuncEffectLayerAnim2",
     "addSublayersAnimationNeedReverse:forKey:forLayer:reverseAnimation:totalDuration",
     "addSublayersAnimationNeedReverse:key:layer:reverseAnimation:totalDuration", true, nullptr},
    {"ZVCodeReverseAnimation", "FuncReverseAnimation", "reverseAnimation:totalDuration:", nullptr, false,
     "Reverse animations for multiple layers given total duration of all combined animations."},
    {"ZVCodeOffsetPath", "FuncOffsetPath", "offsetPath:by", "offsetPath:offset", true, "Offset path given the point"},
    {"ZVCodeAlignBottom", "FuncAlignBottomPath", "alignToBottomPath:layer:", nullptr, false,
     "Align path to the bottom of the layer"},
    {"ZVCodeNSBezierPathExt", "NSBezierPathExtension", nullptr, nullptr, false, nullptr},
    {"ZVCodeNSImageExt", "NSImageExtension", nullptr, nullptr, false, nullptr},
};

// Returns a pointer into the static table, valid for the whole run, or nullptr for an unknown
// identifier; each caller tests for that.
const FunctionTemplate* functionTemplate(const QString& identifier) {
    for (const FunctionTemplate& t : kFunctionTemplates)
        if (identifier == QLatin1String(t.identifier))
            return &t;
    return nullptr;
}

} // namespace

// ---- Template text utilities ----

QString ZVCodeGenerator::insertTextAfterText(const CodeText& text, const QString& marker, const CodeText& separator,
                                             const QString& file) {
    // Only the first occurrence of the marker counts. A missing text or marker returns the file
    // unchanged, but a text that is present and empty still writes the separator.
    const qsizetype at = file.indexOf(marker);
    if (!text || at < 0)
        return file;
    QString out = file;
    out.insert(at + marker.size(), separator.value_or(QString()) + *text);
    return out;
}

// Differs from insertTextAfterText when the text is missing: the separator is still inserted, and
// only a missing marker leaves the file alone.
QString ZVCodeGenerator::insertTextBeforeText(const CodeText& text, const QString& marker, const CodeText& separator,
                                              const QString& file) {
    const qsizetype at = file.indexOf(marker);
    if (at < 0)
        return file;
    QString out = file;
    // Inserts one character ahead of the marker, so that the character before it, typically a line
    // break, stays attached to the marker. With "a\n@end" and the marker "@end" at 2, the text
    // goes in at 1 and gives "aX\n@end". A marker at the very start has nothing before it, hence
    // the 0.
    out.insert(at > 0 ? at - 1 : 0, separator.value_or(QString()) + text.value_or(QString()));
    return out;
}

QString ZVCodeGenerator::replaceText(const QString& oldText, const QString& newText, const QString& file) {
    // QString::replace with an empty search text would insert the new text around every character.
    if (oldText.isEmpty())
        return file;
    QString out = file;
    return out.replace(oldText, newText);
}

// ---- Helper-function templates ----

std::optional<QString> ZVCodeGenerator::templateFileNameForTemplateName(const QString& identifier,
                                                                        std::int32_t codeType) {
    const FunctionTemplate* t = functionTemplate(identifier);
    // A row without a file is a helper whose source sits in another helper's template, so there is
    // nothing to load for it.
    if (!t || !t->file)
        return std::nullopt;
    QString file = QString::fromLatin1(t->file);
    // The path offset is the one helper with a template per platform; any code type other than iOS
    // takes the OSX one.
    if (identifier == u"ZVCodeOffsetPath")
        file += codeType == ZVCodeTypeIOS ? QStringLiteral("iOS") : QStringLiteral("OSX");
    return file;
}

// Resolves the identifier to a file name, adds the language suffix and reads that template.
// Nothing comes back for an unknown identifier, a row without a file or a template that cannot be
// read, so callers have to handle nullopt.
std::optional<QString> ZVCodeGenerator::methodStringForTemplateName(const QString& identifier,
                                                                    std::int32_t platform) const {
    const std::optional<QString> file = templateFileNameForTemplateName(identifier, platform);
    if (!file)
        return std::nullopt;
    if (!isSwiftLanguage())
        return readTemplate(*file);
    const QString swift = *file + QStringLiteral("Swift");
    // The alternate Swift version prefers its own template and falls back to the common one. For
    // the iOS path offset it tries "FuncOffsetPathiOSSwift4" and then "FuncOffsetPathiOSSwift", so
    // a "4" file is needed only where the source differs.
    if (useSwiftVersionAlternate())
        if (std::optional<QString> text = readTemplate(swift + u'4'))
            return text;
    return readTemplate(swift);
}

std::optional<QString> ZVCodeGenerator::methodDeclareOfTemplateName(const QString& identifier) const {
    const FunctionTemplate* t = functionTemplate(identifier);
    if (!t || !t->declaration)
        return std::nullopt;
    // The flag widens the test from Swift language 1 to every Swift language. A row without an
    // alternative keeps its one spelling everywhere.
    const bool alternative = t->declarationAlt && (t->altBySwiftFamily ? isSwiftLanguage() : isLanguageSwift1());
    return QString::fromLatin1(alternative ? t->declarationAlt : t->declaration);
}

std::optional<QString> ZVCodeGenerator::commentForTemplateName(const QString& identifier) const {
    const FunctionTemplate* t = functionTemplate(identifier);
    if (!t || !t->comment)
        return std::nullopt;
    return QStringLiteral("!") + QString::fromLatin1(t->comment);
}

CodeText ZVCodeGenerator::offsetBezierPathVarname(const QString& var, const QString& offset) const {
    if (languageType() != ZVCodeLanguageObjC)
        return std::nullopt;
    return fill(QStringLiteral("[%@ offsetBy:%@];"), {var, offset});
}

// ---- Sections ----

CodeText ZVCodeGenerator::progressPropertyName() const {
    // A negative index is refused as well as NotFound, because the index is cast to an unsigned
    // type further down.
    if (!useProgressAnimationMethod_ || selectedProgressAnimIdx_ == ns::NotFound || selectedProgressAnimIdx_ < 0)
        return std::nullopt;
    const auto animations = currentAnimations();
    // The stored index may lie past the end of the current animation list, and an entry of the
    // list may be null; either way there is no progress property.
    if (selectedProgressAnimIdx_ >= std::int64_t(animations.size()) || !animations[std::size_t(selectedProgressAnimIdx_)])
        return std::nullopt;
    // animationIdentifier is not const, so this const method has to cast to reach it. The name is
    // built from that identifier, which keeps the property in the header the same as the one whose
    // setter goes into the implementation.
    auto* self = const_cast<ZVCodeGenerator*>(this);
    const QString id = self->animationIdentifier(*animations[std::size_t(selectedProgressAnimIdx_)]);
    return lowercaseStringFirstWord(id) + QStringLiteral("AnimProgress");
}

CodeText ZVCodeGenerator::helperMethodsWrittenInClass() const {
    if (selfHelperTemplateNames_.isEmpty())
        return std::nullopt;
    // A helper may call another on self (the effect helper reverses through the reverse
    // helper): those come too, each once.
    QStringList names = selfHelperTemplateNames_;
    QStringList texts;
    // A work list that grows while it is walked: helpers found in one text are appended and
    // scanned in their turn, so calls of calls are followed too. The size must be read afresh on
    // each round, and an index is used because appending would invalidate iterators.
    for (qsizetype i = 0; i < names.size(); ++i) {
        const std::optional<QString> text = methodStringForTemplateName(names[i], codeType());
        if (!text)
            continue;
        texts.append(*text);
        for (const FunctionTemplate& t : kFunctionTemplates) {
            const QString id = QString::fromLatin1(t.identifier);
            const QString declaration = methodDeclareOfTemplateName(id).value_or(QString());
            // Takes the first part of the selector: "reverseAnimation:totalDuration:" gives
            // "reverseAnimation". Without a colon indexOf returns -1 and left(-1) keeps the whole
            // text, as for "maxDurationFromAnimations".
            const QString keyword = declaration.left(declaration.indexOf(u':'));
            // Skipping names already listed keeps each helper single and ends the walk even when
            // helpers call each other or themselves. Rows without a declaration have no word to
            // search for, and rows without a file have no text to add.
            if (keyword.isEmpty() || names.contains(id) || !t.file)
                continue;
            // Looks for both call styles, "[self reverseAnimation" for Objective-C and
            // "self.reverseAnimation(" for Swift, so one test serves every language.
            if (text->contains(QStringLiteral("[self ") + keyword) || text->contains(QStringLiteral("self.") + keyword + u'('))
                names.append(id);
        }
    }
    if (texts.isEmpty())
        return std::nullopt;
    return texts.join(u'\n');
}

CodeText ZVCodeGenerator::implementationSection(int section, std::optional<QString>* pragmaTitle) const {
    auto* self = const_cast<ZVCodeGenerator*>(this);
    switch (section) {
    case ZTCodeSectionBeforeClass:
        if (isSwiftLanguage() && useIBDesignable_)
            return QStringLiteral("@IBDesignable");
        return std::nullopt;
    case ZTCodeSectionBeforeInit:
        // This section contributes only a heading, not a text.
        if (pragmaTitle)
            *pragmaTitle = QStringLiteral("Life Cycle");
        return std::nullopt;
    case ZTCodeSectionClassName: return generatedClassName();
    case ZTCodeSectionImport: {
        if (usedFrameworks_.isEmpty())
            return std::nullopt;
        QStringList names;
        // Objective-C imports name the umbrella header, so "UIKit" becomes "UIKit/UIKit"; Swift
        // imports the bare module name.
        for (const QString& framework : usedFrameworks_)
            names.append(isSwiftLanguage() ? framework : framework + u'/' + framework);
        return curLang_->importFrameworkStringFromArray(names);
    }
    case ZTCodeSectionImportClasses: {
        // The helper class, and the classes of the script-drawn layers the set-up created.
        QStringList classes{kZVMethodClassName};
        // The layers are held weakly, so one that has gone since the set-up is passed over. Two
        // layers may yield the same class name, which is imported once.
        for (const auto& weak : needLayerClassPointers_)
            if (const auto layer = weak.lock()) {
                const QString name = self->drawableClassNameForLayer(layer.get());
                if (!classes.contains(name))
                    classes.append(name);
            }
        return curLang_->importClassesStringFromArray(classes);
    }
    case ZTCodeSectionSuperclass:
        if (codeType() == ZVCodeTypeMacOS)
            return QStringLiteral("NSView");
        return std::nullopt;
    case ZTCodeSectionInterfaceDeclarations:
        // In this language the bound properties are declared inside the class here. For
        // Objective-C they go into the header through interfaceSection.
        if (isLanguageSwift1())
            return curLang_->bindPropertiesDeclarationStringFromBindContainer(self->codeBindContainer().get(), 0);
        return std::nullopt;
    case ZTCodeSectionBody2: {
        CodeText text;
        if (!bezierPathsEnclosedMethodStrings_.isEmpty()) {
            if (pragmaTitle)
                *pragmaTitle = QStringLiteral("Bezier Path");
            text = bezierPathsEnclosedMethodStrings_.join(QString());
        }
        if (const CodeText helpers = helperMethodsWrittenInClass()) {
            // The section has one heading only: "Bezier Path" wins when both kinds of method are
            // present, and "Helper Methods" is used when the helpers stand alone.
            if (pragmaTitle && !text)
                *pragmaTitle = QStringLiteral("Helper Methods");
            text = joinTexts(text, *helpers, 1);
        }
        return text;
    }
    default: return std::nullopt;
    }
}

// The header's counterpart of implementationSection. It covers fewer sections and sets no
// headings.
CodeText ZVCodeGenerator::interfaceSection(int section) const {
    auto* self = const_cast<ZVCodeGenerator*>(this);
    switch (section) {
    // Gives an empty text, not nullopt, when the class is not designable, so the back-end sees a
    // section that is present but blank.
    case ZTCodeSectionBeforeClass: return useIBDesignable_ ? QStringLiteral("IB_DESIGNABLE") : QString();
    case ZTCodeSectionClassName: return generatedClassName();
    case ZTCodeSectionSuperclass:
        if (codeType() == ZVCodeTypeMacOS)
            return QStringLiteral("NSView");
        return std::nullopt;
    case ZTCodeSectionInterfaceDeclarations: {
        const CodeText bindings =
            curLang_->bindPropertiesDeclarationStringFromBindContainer(self->codeBindContainer().get(), 0);
        // The progress property is declared after the bound ones and without a default value. It
        // appears only when progressPropertyName finds a usable animation.
        if (const CodeText progress = progressPropertyName())
            return joinTexts(bindings, curLang_->propertyDeclarationStringFromClassName(
                                           QStringLiteral("CGFloat"), *progress, ZTCodeOptionValueType, std::nullopt),
                             1);
        return bindings;
    }
    default: return std::nullopt;
    }
}

// ---- Implementation file ----

void ZVCodeGenerator::addAnimationMethods(ZVCodeAnimationInterface& animation) {
    // Registers the methods that add one animation: the full method with a parameter for each
    // enabled option and, where default parameter values are unavailable, shorter forms that call
    // it. The animation code is made first; the completion block code and the time scaling are
    // then put in front of it, so the finished body reads begin time, end time, completion block,
    // animation.
    ZTCodeGenerator& lang = *curLang_;
    const auto setting = codeSettingForAnimation(animation);
    const bool swift1 = isLanguageSwift1();
    const QString id = animationIdentifier(animation);
    CodeText body = stringForAnimation(animation);

    // The title is the head ("addFadeAnimation") and one "Label:" per parameter. Swift with
    // the newer version drops the first label, whose name the parameter itself carries. The
    // head is kept apart rather than re-found at an "_" in the title: identifiers may hold "_".
    const QString head = QStringLiteral("add") + capitalizedStringFirstWord(id) + QStringLiteral("Animation");
    // With the newer Swift, the labels "Reverse:TotalDuration:" after "addFadeAnimation" give
    // "addFadeAnimation:TotalDuration:". Splitting leaves an empty last piece after the final
    // colon, which must go or it would count as a parameter. Without labels the title is just the
    // head.
    auto finalTitle = [&](const QString& labels) {
        if (!useSwift4())
            return head + labels;
        QStringList params = labels.split(u':');
        if (!params.isEmpty() && params.last().isEmpty())
            params.removeLast();
        QString t = head;
        if (!params.isEmpty())
            t += u':';
        for (qsizetype i = 1; i < params.size(); ++i)
            t += params[i] + u':';
        return t;
    };
    QString labels;
    // These lists run in parallel with the labels: each option must append to every one of them in
    // the same order, or the types, names and values of the generated method no longer line up.
    QStringList types, names, defaults, callArguments;
    // Counts the parameters other than the completion block, which tells later whether a shorter
    // form would differ from the full method.
    int count = 0;
    const double duration = setting->tempAnimationDuration();
    const QString durationText = lang.stringFromNumber(duration, 3);

    // An infinite or undefined duration cannot be written as a default value or a call argument,
    // so no parameter is added in that case.
    if (std::isfinite(duration)) {
        if (setting->reverseAnimation()) {
            labels += QStringLiteral("Reverse:");
            types << QStringLiteral("BOOL");
            names << ZVAnimationCodeSetting::varTitlesForProperty(1);
            defaults << lang.stringFromBool(false);
            callArguments << lang.stringFromBool(false);
            ++count;
        }
        // The default is the animation's own duration, so a call that leaves it out plays at the
        // designed speed.
        if (setting->animationDuration()) {
            labels += QStringLiteral("TotalDuration:");
            types << QStringLiteral("CFTimeInterval");
            names << ZVAnimationCodeSetting::varTitlesForProperty(3);
            defaults << durationText;
            callArguments << durationText;
            ++count;
        }
        // Begin and end times are fractions of the total duration, 0 and 1 by default, and
        // therefore select the whole animation. The body turns them into seconds before using
        // them.
        if (setting->beginTime()) {
            labels += QStringLiteral("BeginTime:");
            types << QStringLiteral("CFTimeInterval");
            names << ZVAnimationCodeSetting::varTitlesForProperty(5);
            defaults << lang.stringFromInteger(0);
            callArguments << lang.stringFromInteger(0);
            ++count;
        }
        if (setting->endTime()) {
            labels += QStringLiteral("EndTime:");
            types << QStringLiteral("CFTimeInterval");
            names << ZVAnimationCodeSetting::varTitlesForProperty(6);
            defaults << lang.stringFromNumber(1, 3);
            callArguments << lang.stringFromNumber(1, 3);
            ++count;
        }
        if (useCompletionBlock_) {
            // The call titles of the short forms: the labels so far, first letters lower-cased.
            QStringList pieces = (head + labels + QStringLiteral("CompletionBlock:")).split(u':');
            // The text ends in a colon, so the split leaves an empty last piece that is no label.
            pieces.removeLast();
            for (QString& p : pieces)
                p = lowercaseStringFirstWord(p);
            // Must be built before "CompletionBlock:" joins the labels below, because the line
            // above already appends it and it would otherwise appear twice.
            const QString callTitle = pieces.join(u':');
            labels += QStringLiteral("CompletionBlock:");
            // A Swift closure type's parameter takes "_" for a label; Objective-C block
            // parameters have no labels, and "_ finished" would not compile there.
            const QString finishedName = isSwiftLanguage() && useSwiftVersionAlternate() ? QStringLiteral("_ finished")
                                                                                         : QStringLiteral("finished");
            const QString blockType = lang.blockWithReturnType(
                std::nullopt, {lang.equivalentClassString(QStringLiteral("BOOL"))}, {finishedName}, ZTCodeOptionOptional);
            types << blockType;
            names << QStringLiteral("completionBlock");
            defaults << QStringLiteral("nil");
            // Goes in front of the animation code but behind the time scaling, which is prepended
            // later.
            body = joinTexts(completionBlockStringForAnimation(animation), body, 2);
            // Without default parameter values, shorter forms call the full method.
            const QString blockTitle = head + QStringLiteral("CompletionBlock:");
            // Only newer Swift has default parameter values; Objective-C never has.
            if (!useSwift4())
                lang.addMethodWithMethodTitle(
                    head, {}, {}, {},
                    lang.callMethodStringUsingCallerVar(QStringLiteral("self"), {QStringLiteral("nil")}, blockTitle,
                                                        ZTCodeOptionAddAnimationMethod),
                    5, 1, ZTCodeOptionAddAnimationMethod);
            // With no other parameter the full method already has the title that ends in
            // "CompletionBlock:". A form registered here would duplicate it and call itself.
            // Otherwise the forms chain: the bare method passes nil to this one, which adds the
            // default values and calls the full method.
            if (count > 0) {
                callArguments << QStringLiteral("completionBlock");
                if (!useSwift4())
                    lang.addMethodWithMethodTitle(
                        blockTitle, {blockType}, {QStringLiteral("completionBlock")}, {},
                        lang.callMethodStringUsingCallerVar(QStringLiteral("self"), callArguments, callTitle,
                                                            ZTCodeOptionAddAnimationMethod),
                        5, 1, ZTCodeOptionAddAnimationMethod);
            }
        }
    }

    // Without a completion block, the short form calls the full method with the defaults.
    if (!useCompletionBlock_ && count > 0 && !useSwift4()) {
        // For an animation named Fade with the reverse and duration options, "addFadeAnimation"
        // calls "addFadeAnimationReverse:totalDuration:" with the false literal and the
        // animation's duration. Newer Swift needs no such form because its parameters carry the
        // defaults.
        QStringList pieces = (head + labels).split(u':');
        pieces.removeLast();
        for (QString& p : pieces)
            p = lowercaseStringFirstWord(p);
        lang.addMethodWithMethodTitle(head, {}, {}, {},
                                      lang.callMethodStringUsingCallerVar(QStringLiteral("self"), callArguments,
                                                                          pieces.join(u':') + u':',
                                                                          ZTCodeOptionAddAnimationMethod),
                                      5, 1, ZTCodeOptionAddAnimationMethod);
    }

    // The fractions are scaled by the caller's total duration when that is a parameter, and
    // otherwise by the fixed duration of the animation.
    const QString durationParameter =
        setting->animationDuration() ? ZVAnimationCodeSetting::varTitlesForProperty(3) : durationText;
    if (setting->endTime()) {
        const QString e = ZVAnimationCodeSetting::varTitlesForProperty(6);
        // Swift parameters are constants, so a "let" of the same name shadows the parameter with
        // the scaled value; Objective-C assigns to the parameter itself. With a duration of 2.5,
        // an end time of 0.8 becomes 2.
        const QString line = (swift1 ? QStringLiteral("let ") : QString()) +
                             lang.appendSemicolon(fill(QStringLiteral("%@ = %@ * %@"), {e, e, durationParameter}));
        body = joinTexts(line, body, 2);
    }
    // Prepended after the end-time line and therefore written above it. Neither line reads the
    // other's variable, so their order does not affect the values.
    if (setting->beginTime()) {
        const QString b = ZVAnimationCodeSetting::varTitlesForProperty(5);
        const QString line = (swift1 ? QStringLiteral("let ") : QString()) +
                             lang.appendSemicolon(fill(QStringLiteral("%@ = %@ * %@"), {b, b, durationParameter}));
        body = joinTexts(line, body, 1);
    }

    lang.addMethodWithMethodTitle(finalTitle(labels), types, names, defaults, body.value_or(QString()), 5, 1,
                                  ZTCodeOptionAddAnimationMethod);
    lang.addPragmaMark(QStringLiteral("Animation Setup"), 5);
}

// Registers everything on the back-end and only then fills the template, since
// implementationSection answers from what the generator has gathered by that time. The method
// changes generator state on the way: the attribute options and the name prefix hold for the
// duration of the run and are cleared at its end. Moving a registration can change the order of
// the methods in the generated class.
QString ZVCodeGenerator::generateImplementationFileFromPathContainers2(const Roots& roots) {
    ZTCodeGenerator& lang = *curLang_;
    const bool swift1 = isLanguageSwift1();
    // Applies to all attribute text made below; it must be set before the first layer text is
    // requested and reset afterwards, or later text from the same generator would inherit it.
    globalAttributeOption_ = ZVCodeAttributeSetStatement | ZVCodeAttributeSkipDefaults;
    prefixVarnameType_ = 0;
    setAsSelectionCopy(false);

    // Properties and their set-up.
    const CodeText bind =
        lang.bindPropertiesSetupValueStringFromBindContainer(codeBindContainer().get(), ZTCodeOptionSelfPrefix);
    CodeText setupProperties = bind;
    // Objective-C collections are nil until they are created, so setupProperties has to allocate
    // them. The map table holds its values strongly, which keeps the completion blocks alive,
    // while its opaque keys are not retained.
    if (!swift1) {
        CodeText lines;
        if (useCompletionBlock_)
            lines = joinTexts(lines,
                              lang.setWithProperty(completionBlocksName(),
                                                   lang.commonCocoaMethodInitWithClassName(
                                                       QStringLiteral("NSMapTable"),
                                                       QStringLiteral("mapTableWithKeyOptions:valueOptions"),
                                                       {QStringLiteral("NSPointerFunctionsOpaqueMemory"),
                                                        QStringLiteral("NSPointerFunctionsStrongMemory")},
                                                       ZTCodeOptionNoSemicolon)),
                              1);
        lines = joinTexts(lines,
                          lang.setWithProperty(allLayersName(), lang.commonCocoaMethodInitWithClassPrefix(
                                                                    QStringLiteral("NS"), QStringLiteral("dictionary"),
                                                                    std::nullopt, true)),
                          1);
        if (updateLayerValueWhenAnimationCompleted_ && useCompletionBlock_)
            lines = joinTexts(lines,
                              lang.setWithVarName(QStringLiteral("self"), updateLayerValueWhenCompleteName(),
                                                  lang.stringFromBool(true)),
                              1);
        // The collections are created before the bound properties receive their values.
        setupProperties = joinTexts(lines, bind, 1);
    }
    lang.addMethodWithMethodTitle(QStringLiteral("setupProperties"), setupProperties.value_or(QString()), 1);

    // The progress property of the chosen animation.
    if (const CodeText progress = progressPropertyName())
        lang.addMethodSetVarname(*progress, QStringLiteral("CGFloat"),
                                 progressAnimationsStringNamed(*progress, roots).value_or(QString()),
                                 QStringLiteral("0"), 3);

    // Layers.
    CodeText setupLayers = setupLayersStringForPathGroups(
        roots, useResetLayerProperties_ ? std::uint32_t(ZVCodeAttributePathFromMethod) : 0u);
    // The generated setupLayers finishes its layers by calling the reset method with nil in place
    // of a list of layer ids, so both share one body for the resettable values.
    if (useResetLayerProperties_)
        setupLayers = joinTexts(setupLayers,
                                lang.callMethodStringUsingCallerVar(QStringLiteral("self"), {QStringLiteral("nil")},
                                                                    resetLayerPropertiesMethodName(), 0),
                                2);
    // Comes after the reset call, so frames and paths are laid out once the layers and their
    // properties exist.
    if (needToSeparateFrameAndPathSetup())
        setupLayers = joinTexts(setupLayers, methodSelf(setupLayerFrameAndPathsName()), 1);
    lang.addMethodWithMethodTitle(QStringLiteral("setupLayers"), setupLayers.value_or(QString()), 1);

    // Written under the same flag as the call in setupLayers; the two must stay together, or the
    // generated class would call a method it lacks.
    if (useResetLayerProperties_)
        lang.addMethodWithMethodTitle(resetLayerPropertiesMethodName(),
                                      {swift1 ? QStringLiteral("[String]!") : QStringLiteral("NSArray *")},
                                      {QStringLiteral("layerIds")}, {},
                                      resetLayerPropertiesStringForPathGroups(roots).value_or(QString()), 4);
    if (needToSeparateFrameAndPathSetup()) {
        lang.addMethodWithMethodTitle(setupLayerFrameAndPathsName(), {}, {}, {},
                                      setupLayersFrameAndPathStringForPathGroups(roots, 0).value_or(QString()), 4);
        const QString call = lang.callMethodStringTitled(setupLayerFrameAndPathsName(), 0);
        // A view can be resized through either setter, so both are overridden and lay out the
        // frames and paths again.
        lang.addMethodOverrideSetVarname(QStringLiteral("frame"), QStringLiteral("CGRect"), call, 3);
        lang.addMethodOverrideSetVarname(QStringLiteral("bounds"), QStringLiteral("CGRect"), call, 3);
    }
    if (useReverseAnimationMethod_)
        lang.addIBActionMethodWithMethodTitle(
            QStringLiteral("reverseAnimation:"),
            startAllAnimationsMethodStringForPathGroups(roots, false, 32).value_or(QString()), 4);

    // Animations.
    const auto animations = currentAnimations();
    // Null entries can occur in the list and are skipped.
    for (const auto& animation : animations)
        if (animation)
            addAnimationMethods(*animation);

    // The delegate method is what runs the stored blocks' clean-up, so it is generated only when
    // completion blocks are in use, like the table that holds them.
    if (useCompletionBlock_) {
        lang.addMethodWithMethodTitle(
            QStringLiteral("animationDidStop:finished:"),
            {lang.classNamed(QStringLiteral("CAAnimation"), true), QStringLiteral("BOOL")},
            swift1 ? QStringList{QStringLiteral("_ anim"), QStringLiteral("finished flag")}
                   : QStringList{QStringLiteral("anim"), QStringLiteral("flag")},
            {}, animationDidStopString().value_or(QString()), 6, 0, swift1 ? 0u : std::uint32_t(ZTCodeOptionOverride));
        lang.addPragmaMark(QStringLiteral("Animation Cleanup"), 6);
    }
    const QString identifierType = lang.classNamed(lang.equivalentClassString(QStringLiteral("NSString")), true);
    // These update and remove methods are registered whether or not completion blocks are used, so
    // the generated class offers them in either configuration.
    lang.addMethodWithMethodTitle(QStringLiteral("updateLayerValuesForAnimationId:"), {identifierType},
                                  {QStringLiteral("identifier")}, {},
                                  stringForUpdateLayerValueForAnimations(animations).value_or(QString()), 6, 0);
    lang.addMethodWithMethodTitle(QStringLiteral("removeAnimationsForAnimationId:"), {identifierType},
                                  {QStringLiteral("identifier")}, {},
                                  stringForRemoveAnimationForKeyForAnimations(animations).value_or(QString()), 6, 1);
    lang.addMethodWithMethodTitle(QStringLiteral("removeAllAnimations"), stringForRemoveAllAnimations().value_or(QString()),
                                  6, 1);

    // Properties.
    lang.addPropertyDictionaryDeclarationStringNamed(allLayersName(), QStringLiteral("String"),
                                                     QStringLiteral("CALayer"), 0);
    // The declarations must agree with setupProperties: the flag and the block store exist under
    // the same option that creates them there.
    if (useCompletionBlock_) {
        lang.addPropertyDeclarationStringFromClassName(QStringLiteral("BOOL"), updateLayerValueWhenCompleteName(),
                                                       lang.stringFromBool(updateLayerValueWhenAnimationCompleted_),
                                                       ZTCodeOptionValueType);
        // Swift declares a typed dictionary from animation to closure, whereas Objective-C
        // declares the NSMapTable allocated in setupProperties.
        if (swift1)
            lang.addPropertyDictionaryDeclarationStringNamed(completionBlocksName(), QStringLiteral("CAAnimation"),
                                                             QStringLiteral("(Bool) -> Void"), 0);
        else
            lang.addPropertyDeclarationStringFromClassName(QStringLiteral("NSMapTable"), completionBlocksName(), 0);
    }
    if (useProgressAnimationMethod_)
        lang.addPropertyDeclarationStringFromClassName(QStringLiteral("BOOL"), QStringLiteral("animationAdded"),
                                                       lang.stringFromBool(false), ZTCodeOptionValueType);

    // Fill, indent, pass through the code tool.
    lang.setImplementationTemplate(templateImplementationText_);
    // Filling the template calls implementationSection for the sections the back-end asks about,
    // so nothing registered after this point reaches the text.
    QString text = lang.setupImplementationStringUsingBlock(
        [this](int section, std::optional<QString>* title) { return implementationSection(section, title); });
    // Indenting runs on the complete text because it follows the brackets; the optional code tool
    // then receives the indented result and has the last word.
    text = appendTabWhenBracketForMutableString(text, false);
    if (codeTool_)
        text = codeTool_(text);
    textFinishedGenerated_ = true;
    globalAttributeOption_ = 0;
    prefixVarnameType_ = 0;
    return text;
}

// Registers nothing itself and ignores its argument: the content comes from the current back-end
// and the generator's state, so both must already be set up for the run. Swift has no separate
// header and gets an empty text.
QString ZVCodeGenerator::generateHeaderFileFromPathContainers(const Roots&) {
    if (isSwiftLanguage())
        return {};
    curLang_->setInterfaceTemplate(templateInterfaceText_);
    // The heading argument is dropped, as interfaceSection supplies none.
    QString text = curLang_->setupInterfaceStringUsingBlock(
        [this](int section, std::optional<QString>*) { return interfaceSection(section); });
    textFinishedGenerated_ = true;
    return text;
}
