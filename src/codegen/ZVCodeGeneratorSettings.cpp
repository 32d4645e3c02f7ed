// The generator's options: setters with their side effects (templates, back-end, change
// signal), the saved record of a document, and the user defaults the generator follows.
#include "codegen/ZVCodeGenerator.h"

#include "codegen/ZTCodeObjC.h"
#include "codegen/ZTCodeSwift.h"
#include "codegen/ZVCodeGeneratorOptions.h"
#include "foundation/IdentifierSanitizer.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/UserDefaults.h"

namespace {
// One constant serves three places that must agree: the name the getter gives when none is stored,
// the second argument of the sanitizer, and the name exempt from the reserved-name check.
const QString kDefaultClassName = QStringLiteral("CustomView");
}

// The flag is only raised here, never lowered, and the change is announced even when it is already
// true. Observers of "propertyUpdated" thus hear of each change, not just the first one.
void ZVCodeGenerator::setPropertyAsUpdated() {
    willChangeValueForKey(QStringLiteral("propertyUpdated"));
    propertyUpdated_ = true;
    didChangeValueForKey(QStringLiteral("propertyUpdated"));
}

// curLang_ is a plain pointer to an object held by swift_ or objc_, so it must be chosen again
// after each language change. For another language it keeps its previous target.
void ZVCodeGenerator::updateLanguageClass() {
    if (languageType() == ZVCodeLanguageSwift)
        curLang_ = swift_.get();
    else if (languageType() == ZVCodeLanguageObjC)
        curLang_ = objc_.get();
}

// Reads languageType() and useSwiftVersionAlternate(), so both must hold their new values before
// the call. A template that cannot be read becomes an empty text instead of an error;
// setLanguageType() takes an empty interface or implementation template as a reason to load again.
void ZVCodeGenerator::loadTemplates() {
    const std::int32_t language = languageType();
    originalHeaderText_ = readTemplate(QStringLiteral("KelvaneMain.h")).value_or(QString());
    originalImplementationText_ =
        readTemplate(language == ZVCodeLanguageSwift ? QStringLiteral("KelvaneMainSwift") : QStringLiteral("KelvaneMain.m"))
            .value_or(QString());
    originalDrawableHeaderText_ = readTemplate(QStringLiteral("DrawableLayer.h")).value_or(QString());
    originalDrawableImplementationText_ = readTemplate(QStringLiteral("DrawableLayer.m")).value_or(QString());
    templateInterfaceText_ = readTemplate(QStringLiteral("main.h")).value_or(QString());
    // Kept optional until the end so that a template which was not found differs from one that is
    // merely empty: mainSwift is read only when mainSwift4 was not asked for or gave nothing.
    std::optional<QString> implementation;
    if (language == ZVCodeLanguageSwift) {
        if (useSwiftVersionAlternate())
            implementation = readTemplate(QStringLiteral("mainSwift4"));
        if (!implementation)
            implementation = readTemplate(QStringLiteral("mainSwift"));
    } else {
        implementation = readTemplate(QStringLiteral("main.m"));
    }
    templateImplementationText_ = implementation.value_or(QString());
    // Cleared together with the template change, so that no method text held from the previous
    // language or Swift version remains beside the new templates.
    methodHeaderString_.clear();
    methodImplementationString_.clear();
}

void ZVCodeGenerator::setCodeType(std::int32_t v) {
    const auto announced = announceChange(QStringLiteral("codeType")); // unchanged sets too
    if (v == codeType())
        return;
    // The base class stores the value before the notification goes out, so an observer that reads
    // codeType() in its handler gets the new platform.
    PMCodeGenerator::setCodeType(v);
    // weak_from_this().lock() gives a null pointer when no shared_ptr owns the generator, for
    // example during construction, where shared_from_this() would throw.
    center_->postNotificationName(kCodeTypeChangedNotification, ns::Value(weak_from_this().lock()));
    setPropertyAsUpdated();
}

void ZVCodeGenerator::setLanguageType(std::int32_t v) {
    const auto announced = announceChange(QStringLiteral("languageType")); // refused sets too
    // Only Objective-C and Swift have a back-end and templates of their own; a C# choice would
    // write Swift statements into the Objective-C template, which compiles in no language, so
    // it is not taken.
    if (v != ZVCodeLanguageObjC && v != ZVCodeLanguageSwift)
        return;
    // The same language is skipped only while both main templates hold text.
    // setUseSwiftVersionAlternate() relies on this: it empties them first, and the call with the
    // current language then goes through.
    if (v == languageType() && !templateInterfaceText_.isEmpty() && !templateImplementationText_.isEmpty())
        return;
    // The language is stored first because loadTemplates() and updateLanguageClass() both take it
    // from languageType(); run earlier, they would pick the old language's templates and back-end.
    PMCodeGenerator::setLanguageType(v);
    // Swift code uses prefix type 0 only. setPrefixVarnameType() holds to the same rule for later
    // sets, while this line covers a value chosen under Objective-C.
    if (v == ZVCodeLanguageSwift)
        prefixVarnameType_ = 0;
    loadTemplates();
    updateLanguageClass();
    setPropertyAsUpdated();
}

// The new value goes to the base class first, since the reload at the end reads it to choose
// between mainSwift4 and mainSwift. Both back-ends receive it whatever the current language is, so
// a later language switch finds them already in step.
void ZVCodeGenerator::setUseSwiftVersionAlternate(bool v) {
    PMCodeGenerator::setUseSwiftVersionAlternate(v);
    templateInterfaceText_.clear();
    templateImplementationText_.clear();
    methodHeaderString_.clear();
    methodImplementationString_.clear();
    objc_->setUseSwiftVersionAlternate(v);
    swift_->setUseSwiftVersionAlternate(v);
    // The templates were cleared, so this reloads them for the new Swift version.
    setLanguageType(languageType());
}

void ZVCodeGenerator::setPropertyDeclareType(std::int32_t v) {
    PMCodeGenerator::setPropertyDeclareType(v);
    setPropertyAsUpdated();
}

void ZVCodeGenerator::setUseHexForColorString(bool v) {
    PMCodeGenerator::setUseHexForColorString(v);
    setPropertyAsUpdated();
}

// An empty stored name stands for "no name chosen", so callers get the default and never an empty
// class name.
QString ZVCodeGenerator::generatedClassName() const {
    return generatedClassName_.isEmpty() ? kDefaultClassName : generatedClassName_;
}

void ZVCodeGenerator::setGeneratedClassName(const QString& name) {
    const auto announced = announceChange(QStringLiteral("generatedClassName")); // unchanged sets too
    // The class name becomes every "CustomView" of the templates and the exported file names:
    // only a valid identifier, which is also a safe file name, is kept. Names the class itself
    // uses (the superclass, the helper class) cannot be taken.
    QString clean = name.isEmpty() ? QString() : sanitizedIdentifier(name, kDefaultClassName);
    // A reserved name gets "View" appended: a reserved Foo is kept as FooView. The default name is
    // let through even if it is on the list, and an empty text skips the check because it means
    // the default.
    if (!clean.isEmpty() && clean != kDefaultClassName && reservedClassNames().contains(clean))
        clean += QStringLiteral("View");
    // The comparison uses the cleaned name, so two inputs that clean to the same identifier count
    // as no change. An empty name and an explicit "CustomView" do differ here, although the getter
    // answers the same for both.
    if (clean == generatedClassName_)
        return;
    setProperty(generatedClassName_, clean, QStringLiteral("generatedClassName"));
    setPropertyAsUpdated();
}

// While the frame and path set-up must be separate, the answer is false whatever was chosen. The
// field keeps the choice, so it takes effect again once that need is gone.
bool ZVCodeGenerator::declareLayerWithAnimationsOnly() const {
    return needToSeparateFrameAndPathSetup() ? false : declareLayerWithAnimationsOnly_;
}

// Also writes the user default on each call, including the call made by
// restoreCodeGeneratorOptions(), so restoring a document's record updates the default too.
void ZVCodeGenerator::setDeclareLayerWithAnimationsOnly(bool v) {
    setProperty(declareLayerWithAnimationsOnly_, v, QStringLiteral("declareLayerWithAnimationsOnly"));
    defaults_->setBool(v, kDeclareLayerWithAnimDefaultsKey);
    setPropertyAsUpdated();
}

void ZVCodeGenerator::setUsePathFromMethodIfSuitable(bool v) { setOption(usePathFromMethodIfSuitable_, v, QStringLiteral("usePathFromMethodIfSuitable"), SignalAlways); }

void ZVCodeGenerator::setUpdateLayerValueWhenAnimationCompleted(bool v) { setOption(updateLayerValueWhenAnimationCompleted_, v, QStringLiteral("updateLayerValueWhenAnimationCompleted"), SignalAlways); }

void ZVCodeGenerator::setAlignCode(bool v) { setOption(alignCode_, v, QStringLiteral("alignCode"), SignalOnChange); }

void ZVCodeGenerator::setUseBracketForGroup(bool v) { setOption(useBracketForGroup_, v, QStringLiteral("useBracketForGroup"), SignalOnChange); }

void ZVCodeGenerator::setUseReverseAnimationMethod(bool v) { setOption(useReverseAnimationMethod_, v, QStringLiteral("useReverseAnimationMethod"), SignalOnChange); }

void ZVCodeGenerator::setUseRelativeFrame(bool v) { setOption(useRelativeFrame_, v, QStringLiteral("useRelativeFrame"), SignalOnChange); }

void ZVCodeGenerator::setIfUseRelativeFrameAllExceptRoot(bool v) { setOption(ifUseRelativeFrameAllExceptRoot_, v, QStringLiteral("ifUseRelativeFrameAllExceptRoot"), SignalOnChange); }

void ZVCodeGenerator::setUseProgressAnimationMethod(bool v) { setOption(useProgressAnimationMethod_, v, QStringLiteral("useProgressAnimationMethod"), SignalOnChange); }

void ZVCodeGenerator::setRoundGeneratedFrame(bool v) { setOption(roundGeneratedFrame_, v, QStringLiteral("roundGeneratedFrame"), SignalAlways); }

void ZVCodeGenerator::setUseIBDesignable(bool v) { setOption(useIBDesignable_, v, QStringLiteral("useIBDesignable"), SignalAlways); }

void ZVCodeGenerator::setUseResetLayerProperties(bool v) { setOption(useResetLayerProperties_, v, QStringLiteral("useResetLayerProperties"), SignalAlways); }

void ZVCodeGenerator::setUseCompletionBlock(bool v) { setOption(useCompletionBlock_, v, QStringLiteral("useCompletionBlock"), SignalAlways); }

void ZVCodeGenerator::setSelectedProgressAnimIdx(std::int64_t v) { setOption(selectedProgressAnimIdx_, v, QStringLiteral("selectedProgressAnimIdx"), SignalAlways); }

void ZVCodeGenerator::setAlwaysUseBottomLeftCoordinate(bool v) { setOption(alwaysUseBottomLeftCoordinate_, v, QStringLiteral("alwaysUseBottomLeftCoordinate"), SignalAlways); }

void ZVCodeGenerator::setPerspectiveEnabled(bool v) {
    const auto announced = announceChange(QStringLiteral("perspectiveEnabled")); // ignored sets too
    if (!v)
        return;
    setProperty(perspectiveEnabled_, false, QStringLiteral("perspectiveEnabled"));
    setPropertyAsUpdated();
}

// Under Swift any requested type is stored as 0, in line with the reset in setLanguageType().
// Unlike most setters here, this one makes no call to setPropertyAsUpdated().
void ZVCodeGenerator::setPrefixVarnameType(std::int32_t v) {
    setProperty(prefixVarnameType_, isSwiftLanguage() ? 0 : v, QStringLiteral("prefixVarnameType"));
}

void ZVCodeGenerator::restoreCodeGeneratorOptions(const ZVCodeGeneratorOptions& r) {
    // The platform is announced to observers of "codeType" but neither posted nor signalled.
    if (r.codeType != codeType()) {
        willChangeValueForKey(QStringLiteral("codeType"));
        // The field is written directly so that the setCodeType() call below finds it equal and
        // returns before posting. With 0 stored and 1 in the record, the field becomes 1 here,
        // then 1 == 1 ends the setter after its announcement.
        codeType_ = r.codeType;
        didChangeValueForKey(QStringLiteral("codeType"));
    }
    setCodeType(r.codeType);
    // A language other than Objective-C or Swift in the record is refused by the setter, and the
    // generator keeps its current one.
    setLanguageType(r.language);
    setGeneratedClassName(r.generatedClassName);
    setDeclareLayerWithAnimationsOnly(r.declareLayerWithAnimationsOnly);
    setUsePathFromMethodIfSuitable(r.usePathFromMethodIfSuitable);
    setUpdateLayerValueWhenAnimationCompleted(r.updateLayerValueWhenAnimationCompleted);
    setPropertyDeclareType(r.propertyDeclareType);
    setAlignCode(r.alignCode);
    setUseBracketForGroup(r.useBracketForGroup);
    setUseHexForColorString(r.useHexForColorString);
    setExportImageResources(r.exportImageResources);
    setUseReverseAnimationMethod(r.useReverseAnimationMethod);
    setUseRelativeFrame(r.useRelativeFrame);
    setIfUseRelativeFrameAllExceptRoot(r.ifUseRelativeFrameAllExceptRoot);
    setUseProgressAnimationMethod(r.useProgressAnimationMethod);
    setRoundGeneratedFrame(r.roundGeneratedFrame);
    // This loads the templates once more, now with both the language and the Swift version of the
    // record in place; the load made by setLanguageType() above may still have used the former
    // version.
    setUseSwiftVersionAlternate(r.useSwiftVersionAlternate);
    setUseIBDesignable(r.useIBDesignable);
    setUseResetLayerProperties(r.useResetLayerProperties);
    setUseCompletionBlock(r.useCompletionBlock);
    setSelectedProgressAnimIdx(r.selectedProgressAnimIdx);
}

// The class name and declareLayerWithAnimationsOnly come from their getters, so the dictionary
// holds the effective values: "CustomView" for an empty name, and false while frame and path
// set-up is separate. The other entries are the raw fields. Each key must remain a valid key path,
// because restoreProperties() sets values through it.
ns::Dictionary ZVCodeGenerator::currentProperties() const {
    return {
        {QStringLiteral("generatedClassName"), generatedClassName()},
        {QStringLiteral("globalAttributeOption"), static_cast<unsigned>(globalAttributeOption_)},
        {QStringLiteral("prefixVarnameType"), static_cast<unsigned>(prefixVarnameType_)},
        {QStringLiteral("methodCreateList"), static_cast<unsigned>(methodCreateList_)},
        {QStringLiteral("declareLayerWithAnimationsOnly"), declareLayerWithAnimationsOnly()},
        {QStringLiteral("usePathFromMethodIfSuitable"), usePathFromMethodIfSuitable_},
        {QStringLiteral("updateLayerValueWhenAnimationCompleted"), updateLayerValueWhenAnimationCompleted_},
    };
}

// The pairs are applied in the dictionary's own order, so no entry may depend on another having
// been set before it.
void ZVCodeGenerator::restoreProperties(const ns::Dictionary& properties) {
    for (const auto& [key, value] : properties)
        setValueForKeyPath(value, key);
}

void ZVCodeGenerator::userDefaultDidChange(const QString& key, const ns::Value& newValue) {
    // This generator's digits follow "ZVDecimalPoint"; the drawing generator's own
    // "PMDecimalPoint" does not change them.
    if (key == kLayerCodeDecimalPointDefaultsKey)
        setDecimalPlace(newValue.kind() == ns::ValueKind::Nil ? 3 : newValue.toInteger());
    else if (key == kShowDebugOptionsDefaultsKey)
        showDebugOptions_ = newValue.toBool();
}

void ZVCodeGenerator::animationSettingPropertyChanged(const ns::Notification& notification) {
    // Settings of other documents' animations are not this canvas's business.
    const auto canvas = pathView();
    if (!canvas)
        return;
    // A notification without a "UUID" entry is ignored in the same way as one that carries another
    // canvas's identifier.
    const auto it = notification.userInfo.find(QStringLiteral("UUID"));
    if (it != notification.userInfo.end() && it->second.toString() == canvas->uniqueId())
        setPropertyAsUpdated();
}
