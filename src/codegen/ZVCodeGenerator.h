#pragma once
// ZVCodeGenerator: the layer-and-animation code generator of one canvas. It turns the
// canvas's layer tree and the document's animations into the source of one view class —
// an Objective-C header and implementation, or one Swift file — from the bundle's templates.
//
// A main run (generateAttributeTextFromPathContainers), in order:
//  1. guard: refused while another run is building (no re-entry; a scope guard puts the run
//     state back on every exit, so a failed run can never block later ones);
//  2. reset: run collections emptied, back-ends reset, per-animation code settings prepared;
//  3. implementation: methods and properties registered on the language back-end
//     (setupProperties, setupLayers, reset and frame methods, one add method per animation,
//     the stop / update / remove methods), then the back-end fills the template section by
//     section, then lines are indented by brace depth;
//  4. header (Objective-C only), built after the implementation because it lists the
//     methods the implementation registered at position 1;
//  5. results stored for export and the code windows, each file also coloured (its
//     attributed text; files above 10,000 lines stay plain).
//
// Every name from the document reaches the code through the one identifier sanitiser and is
// made unique within the class (identifierForObject); every text reaches it as an escaped
// literal of its language. Numbers are written in the C locale.
//
// The statements of each layer and keyframe attribute come from the object emitters; the
// generator calls them through the section writers declared under "Layer and animation
// sections" below.
#include "codegen/CodeColoringRules.h"
#include "codegen/PMCodeGenerator.h"
#include "codegen/ZTCodeGenerator.h"
#include "codegen/ZVCodeModelInterfaces.h"
#include "codegen/ZVCodeValueText.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

class ZVPathGroup;
class ZVCodeGeneratorOptions;
class ZVAnimationCodeSetting;
class ZTCodeObjC;
class ZTCodeSwift;

namespace ns {
class NotificationCenter;
struct Notification;
} // namespace ns

// The option mask every emitter reads as `attributeOptions`.
enum ZVCodeAttributeOptions : std::uint32_t {
    ZVCodeAttributeSetStatement = 1,         // the whole assignment, not the bare value
    ZVCodeAttributeSkipDefaults = 4,         // no line for replicator / emitter values at their defaults
    ZVCodeAttributePathFromMethod = 8,       // shapes take their path from their path method
    ZVCodeAttributeUIKitTextAttributes = 16, // text attribute keys of the platform text framework
    ZVCodeAttributeDeclareKeptVariable = 256,// Swift keeps values in new locals ("var x = …")
};

class ZVCodeGenerator : public PMCodeGenerator {
    NS_DECLARE_CLASS(ZVCodeGenerator)
public:
    using Roots = std::vector<std::shared_ptr<ZVPathGroup>>;
    // Reads a bundle template by name ("main.m"); nothing when it is missing.
    using TemplateReader = std::function<std::optional<QString>(const QString& name)>;

    // The fraction digits of this generator's numbers (the drawing code follows "PMDecimalPoint").
    static inline const QString kLayerCodeDecimalPointDefaultsKey = QStringLiteral("ZVDecimalPoint");
    static inline const QString kDeclareLayerWithAnimDefaultsKey = QStringLiteral("ZVDeclareLayerWithAnim");
    static inline const QString kShowDebugOptionsDefaultsKey = QStringLiteral("ZVShowDebugOptions");
    static inline const QString kCodeTypeChangedNotification = QStringLiteral("codeTypeChanged");
    static inline const QString kAnimationSettingValueChangedNotification =
        QStringLiteral("ZVAnimationSettingValueChangedNotf");
    static inline const QString kZVMethodClassName = QStringLiteral("ZVMethod");

    // Templates come from the application bundle unless a reader is given (tests); defaults
    // are the standard user defaults unless given; notifications go through the default
    // centre unless one is given.
    explicit ZVCodeGenerator(std::shared_ptr<ns::UserDefaults> defaults = nullptr, TemplateReader reader = {},
                             ns::NotificationCenter* center = nullptr);
    ~ZVCodeGenerator() override;

    // The bundle's template of that name (resources/CodeTemplates/<name>.txt), UTF-8.
    static std::optional<QString> bundleTemplate(const QString& name);

    // ---- Links ----
    std::shared_ptr<ZVCodeCanvasInterface> pathView() const { return pathView_.lock(); }
    void setPathView(const std::shared_ptr<ZVCodeCanvasInterface>& canvas) { pathView_ = canvas; }
    std::shared_ptr<ZVCodeAnimationListInterface> animationController() const { return animationController_.lock(); }
    void setAnimationController(const std::shared_ptr<ZVCodeAnimationListInterface>& c) { animationController_ = c; }
    std::shared_ptr<ZVCodeBindContainerInterface> bindContainer() const { return bindContainer_.lock(); }
    void setBindContainer(const std::shared_ptr<ZVCodeBindContainerInterface>& c) { bindContainer_ = c; }
    // The code tool's rules, which the implementation text passes through; none by default
    // (the code tool sets it when its window loads).
    void setCodeToolRuleApplier(std::function<QString(const QString&)> applier) { codeTool_ = std::move(applier); }

    // ---- Entry points ----
    // The implementation (fileType 0) or header (1) of the view class; nothing for other file
    // types, for no roots, and while a run is building. Every accepted run stores both files
    // and the script-drawn class texts. A run that runs out of memory stores and answers the
    // notice "The code could not be generated: not enough memory." instead.
    std::optional<QString> generateAttributeTextFromPathContainers(const Roots& roots, std::int32_t fileType);
    bool canUseAttributedString() const { return currentCodeLine_ < 10001; }
    std::int64_t currentCodeLineCount() const { return currentCodeLine_; }

    // ---- Results of the last main run ----
    const QString& implementationFileString() const { return implementationFileString_; }
    const QString& headerFileString() const { return headerFileString_; }
    const QStringList& drawableMStrings() const { return drawableMStrings_; }
    const QStringList& drawableHStrings() const { return drawableHStrings_; }
    const QStringList& drawableClassNames() const { return drawableClassNames_; }
    const QString& ZVMethodClassName() const { return kZVMethodClassName; }
    // The helper method class, assembled from the helper-function templates on first read and
    // kept until the language or the Swift version changes: the header (Objective-C) and the
    // implementation (or the one Swift file). Every helper generated code may call on the
    // class is in it, whatever a run needed.
    const QString& ZVMethodHeaderString() const;
    const QString& ZVMethodImplementationString() const;
    // The category files of the platform's colour class (Objective-C only; empty otherwise).
    QString categoryHeaderString() const;
    QString categoryImplementationString() const;
    QString categoryFileBaseName() const;
    QString preprocessorCheckIfIOS() const;
    // "Mac only": TARGET_OS_MAC also holds on iOS.
    QString preprocessorCheckIfOSX() const;
    static QString preprocessorElse() { return QStringLiteral("#else"); }
    static QString preprocessorEndIf() { return QStringLiteral("#endif"); }
    // One import line per script-drawn layer class of the last run.
    QString drawableImportHeaderStrings() const;
    // A script-drawn layer's class is Objective-C in every language: the user's drawing script
    // is Objective-C and goes into it as written. A Swift folder therefore holds the class as
    // ".h" and ".m", the Objective-C categories it uses (the colour category of the platform,
    // and on macOS the path and image categories that the Objective-C helper header declares),
    // under the category file names (its ".m" imports them where an Objective-C folder's imports
    // "ZVMethod.h"), and a bridging header that lets the Swift view class see the classes.
    // Empty for Objective-C and without script-drawn classes.
    QString drawableCategoryHeaderString() const;
    QString drawableCategoryImplementationString() const;
    // "<class>-Bridging-Header.h" text: what it is for, and one import per script-drawn class.
    QString drawableBridgingHeaderString() const;
    static QString bridgingHeaderSuffix() { return QStringLiteral("-Bridging-Header"); }
    // The class name of a script-drawn layer's own class: unique in the run.
    QString drawableClassNameForLayer(const ZVPathGroup* layer);
    // The two files of the last run as coloured text.
    const codegen::CodeAttributedText& implementationAttributedText() const { return implementationAttributedText_; }
    const codegen::CodeAttributedText& headerAttributedText() const { return headerAttributedText_; }

    // ---- Colouring ----
    // Colours generated code in place for the run's language (or the one given): the eight
    // patterns of generated code, the method words chosen by language and by whether the run
    // met an emitter layer, in the palette chosen when the generator was made; then the code
    // font over the whole text. Nothing happens when the last indentation counted more than
    // 10,000 lines. In the dark appearance the text first turns white.
    void setupAttributedString(codegen::CodeAttributedText& text) const override {
        setupAttributedString(text, languageType());
    }
    void setupAttributedString(codegen::CodeAttributedText& text, std::int32_t language) const;
    // Dark when the system's appearance was dark as the generator was made.
    bool usesDarkAppearance() const { return darkAppearance_; }
    void setUsesDarkAppearance(bool dark) { darkAppearance_ = dark; }
    const codegen::CodeColorPalette& colorPalette() const;

    // ---- Run control ----
    void resetVariables();
    void doneGeneratingText();
    void setupAnimationSettings();
    void setAsSelectionCopy(bool v) { setProperty(isSelectionCopy_, v, QStringLiteral("isSelectionCopy")); }
    // Saves the mask into the one saved copy, then adds and removes bits.
    void saveGlobalOptionsStateThenAddOption(std::uint32_t add, std::uint32_t remove);
    void restoreGlobalOptionsState() { globalAttributeOption_ = tempAttrOptions_; }
    std::uint32_t globalAttributeOption() const { return globalAttributeOption_; }
    std::uint32_t attributeOptions() const { return globalAttributeOption_; }
    void setGlobalAttributeOption(std::uint32_t v) {
        setProperty(globalAttributeOption_, v, QStringLiteral("globalAttributeOption"));
    }
    std::int32_t prefixVarnameType() const { return prefixVarnameType_; }
    // Swift always writes bare names.
    void setPrefixVarnameType(std::int32_t v);
    std::int32_t methodCreateList() const { return methodCreateList_; }
    void setMethodCreateList(std::int32_t v) { setProperty(methodCreateList_, v, QStringLiteral("methodCreateList")); }
    bool isSelectionCopy() const { return isSelectionCopy_; }
    bool hasAnyAnimation() const { return hasAnyAnimation_; }
    // Marks the run as animated; with values updated on completion the code needs the
    // helper that sets them.
    void setHasAnyAnimation(bool v);
    bool needCategory() const { return needCategory_; }
    void setNeedCategory(bool v) { setProperty(needCategory_, v, QStringLiteral("needCategory")); }
    bool hasEmitterLayer() const { return hasEmitterLayer_; }
    void setHasEmitterLayer(bool v) { hasEmitterLayer_ = v; }
    bool hasReplicatorLayer() const { return hasReplicatorLayer_; }
    void setHasReplicatorLayer(bool v) { hasReplicatorLayer_ = v; }
    bool haveLayerUserCoreImageFilter() const { return haveLayerUserCoreImageFilter_; }
    void setHaveLayerUserCoreImageFilter(bool v) {
        setProperty(haveLayerUserCoreImageFilter_, v, QStringLiteral("haveLayerUserCoreImageFilter"));
    }
    // Path variable base names of the run: a name used n times before gets the suffix n + 1.
    std::map<QString, std::int64_t>& pathNames() { return pathNames_; }
    // Helper-function templates the generated code calls, in first-use order.
    const QStringList& neededFunctionTemplateNames() const { return neededFunctionTemplateNames_; }
    // Path-returning method texts that become methods of the class, in first-use order.
    const QStringList& bezierPathsEnclosedMethodStrings() const { return bezierPathsEnclosedMethodStrings_; }
    // Script-drawn layers met in this run.
    std::vector<std::weak_ptr<ZVPathGroup>>& needLayerClassPointers() { return needLayerClassPointers_; }
    bool useSwift4() const { return isSwiftLanguage() && useSwiftVersionAlternate(); }
    QString durationVarname() const { return QStringLiteral("totalDuration"); }
    bool isSwiftLanguage() const override {
        return languageType() == ZVCodeLanguageSwift || languageType() == ZVCodeLanguageXamarin;
    }

    // ---- Names in generated code ----
    // The sanitised, class-unique identifier for a model object's name in a role ("layer",
    // "animation", "binding" …): the same object and role answer the same identifier for the
    // whole run; two objects whose names clean to the same text get numbered ones.
    QString identifierForObject(const void* object, const QString& role, const QString& name,
                                const QString& fallback);
    // The identifier already given to the object in that role this run; null before the first
    // identifierForObject (callers whose name costs work to build look here first).
    const QString* knownIdentifierForObject(const void* object, const QString& role) const;
    // The identifier of an animation: its title sanitised, unique among the run's animations
    // even where titles differ only in the case of their first letter (their add methods
    // would collide).
    QString animationIdentifier(const ZVCodeAnimationInterface& animation);
    // Names the class itself uses; model names never take them.
    static const QStringList& reservedClassNames();

    // ---- Language back-ends ----
    ZTCodeGenerator& curLang() const { return *curLang_; }
    ZTCodeObjC& objcBackEnd() const { return *objc_; }
    ZTCodeSwift& swiftBackEnd() const { return *swift_; }
    void updateLanguageClass();
    const QString& todayDate() const { return todayDate_; }
    void setTodayDate(const QString& v) { todayDate_ = v; }
    const QString& appVersion() const { return appVersion_; }
    void setAppVersion(const QString& v) { appVersion_ = v; }

    // ---- Options ----
    void setCodeType(std::int32_t v) override;
    void setLanguageType(std::int32_t v) override;
    void setPropertyDeclareType(std::int32_t v) override;
    void setUseHexForColorString(bool v) override;
    void setUseSwiftVersionAlternate(bool v) override;
    // The sanitised class name ("CustomView" when none is set); the text given is kept only
    // as a valid identifier that is also a safe file name.
    QString generatedClassName() const;
    void setGeneratedClassName(const QString& name);
    bool declareLayerWithAnimationsOnly() const;
    void setDeclareLayerWithAnimationsOnly(bool v);
    bool usePathFromMethodIfSuitable() const { return usePathFromMethodIfSuitable_; }
    void setUsePathFromMethodIfSuitable(bool v);
    bool updateLayerValueWhenAnimationCompleted() const { return updateLayerValueWhenAnimationCompleted_; }
    void setUpdateLayerValueWhenAnimationCompleted(bool v);
    bool alignCode() const { return alignCode_; }
    void setAlignCode(bool v);
    bool useBracketForGroup() const { return useBracketForGroup_ && !useProgressAnimationMethod_; }
    void setUseBracketForGroup(bool v);
    bool exportImageResources() const { return exportImageResources_; }
    void setExportImageResources(bool v) { setProperty(exportImageResources_, v, QStringLiteral("exportImageResources")); }
    bool useReverseAnimationMethod() const { return useReverseAnimationMethod_; }
    void setUseReverseAnimationMethod(bool v);
    bool useRelativeFrame() const { return useRelativeFrame_; }
    void setUseRelativeFrame(bool v);
    bool ifUseRelativeFrameAllExceptRoot() const { return ifUseRelativeFrameAllExceptRoot_; }
    void setIfUseRelativeFrameAllExceptRoot(bool v);
    bool useProgressAnimationMethod() const { return useProgressAnimationMethod_; }
    void setUseProgressAnimationMethod(bool v);
    bool roundGeneratedFrame() const { return roundGeneratedFrame_; }
    void setRoundGeneratedFrame(bool v);
    bool useIBDesignable() const { return useIBDesignable_; }
    void setUseIBDesignable(bool v);
    bool useResetLayerProperties() const { return useResetLayerProperties_; }
    void setUseResetLayerProperties(bool v);
    bool useCompletionBlock() const { return useCompletionBlock_; }
    void setUseCompletionBlock(bool v);
    std::int64_t selectedProgressAnimIdx() const { return selectedProgressAnimIdx_; }
    void setSelectedProgressAnimIdx(std::int64_t v);
    bool alwaysUseBottomLeftCoordinate() const { return alwaysUseBottomLeftCoordinate_; }
    void setAlwaysUseBottomLeftCoordinate(bool v);
    bool perspectiveEnabled() const { return perspectiveEnabled_; }
    // Only switching off is meaningful: on, it switches off and signals.
    void setPerspectiveEnabled(bool v);
    bool useClassForOtherMethods() const { return useClassForOtherMethods_; }
    void setUseClassForOtherMethods(bool v) {
        setProperty(useClassForOtherMethods_, v, QStringLiteral("useClassForOtherMethods"));
    }
    bool useShortRelativeFrame() const { return useShortRelativeFrame_; }
    void setUseShortRelativeFrame(bool v) {
        setProperty(useShortRelativeFrame_, v, QStringLiteral("useShortRelativeFrame"));
    }
    bool addMoreKeyframeIfNecessary() const { return addMoreKeyframeIfNecessary_; }
    void setAddMoreKeyframeIfNecessary(bool v) {
        setProperty(addMoreKeyframeIfNecessary_, v, QStringLiteral("addMoreKeyframeIfNecessary"));
    }
    bool useSafeTechnique() const { return useSafeTechnique_; }
    void setUseSafeTechnique(bool v) { setProperty(useSafeTechnique_, v, QStringLiteral("useSafeTechnique")); }
    std::int64_t commentLevel() const { return commentLevel_; }
    void setCommentLevel(std::int64_t v) { setProperty(commentLevel_, v, QStringLiteral("commentLevel")); }
    bool showDebugOptions() const { return showDebugOptions_; }
    void setShowDebugOptions(bool v) { setProperty(showDebugOptions_, v, QStringLiteral("showDebugOptions")); }
    bool setLayersInDictionary() const { return setLayersInDictionary_; }
    void setSetLayersInDictionary(bool v) { setLayersInDictionary_ = v; }

    // The change signal: "propertyUpdated" set on, announced to observers (the canvas
    // regenerates on it). Never set back off.
    bool propertyUpdated() const { return propertyUpdated_; }
    void setPropertyAsUpdated();

    // The saved record of a document applied to this generator, in the record's order.
    void restoreCodeGeneratorOptions(const ZVCodeGeneratorOptions& record);
    // A second, dictionary-based way to save and restore a few options.
    ns::Dictionary currentProperties() const;
    void restoreProperties(const ns::Dictionary& properties);
    // Keys of no option are ignored.
    void setValueForUndefinedKey(const ns::Value& value, const QString& key) override {}
    ns::Value valueForUndefinedKey(const QString& key) const override { return {}; }

    void userDefaultDidChange(const QString& key, const ns::Value& newValue) override;
    void animationSettingPropertyChanged(const ns::Notification& notification);

    // ---- Templates ----
    const QString& templateInterfaceText() const { return templateInterfaceText_; }
    const QString& templateImplementationText() const { return templateImplementationText_; }
    const QString& originalHeaderText() const { return originalHeaderText_; }
    const QString& originalImplementationText() const { return originalImplementationText_; }
    const QString& originalDrawableHeaderText() const { return originalDrawableHeaderText_; }
    const QString& originalDrawableImplementationText() const { return originalDrawableImplementationText_; }
    // A bundle template as text; nothing when it is missing.
    std::optional<QString> methodStringWithFilename(const QString& name) const;

    // ---- View class files and helper-function templates ----
    QString generateImplementationFileFromPathContainers2(const Roots& roots);
    QString generateHeaderFileFromPathContainers(const Roots& roots);
    // The file text with the text (after the separator, when given) inserted right after /
    // before the first occurrence of the marker; unchanged without the marker.
    static QString insertTextAfterText(const codegen::CodeText& text, const QString& marker,
                                       const codegen::CodeText& separator, const QString& file);
    static QString insertTextBeforeText(const codegen::CodeText& text, const QString& marker,
                                        const codegen::CodeText& separator, const QString& file);
    static QString replaceText(const QString& oldText, const QString& newText, const QString& file);
    // The text of a helper-function template ("ZVCodeGroupAnimations" …) for a platform; for
    // Swift the "Swift4" variant first under the newer Swift version, then "Swift".
    std::optional<QString> methodStringForTemplateName(const QString& identifier) const {
        return methodStringForTemplateName(identifier, codeType());
    }
    std::optional<QString> methodStringForTemplateName(const QString& identifier, std::int32_t codeType) const;
    // The bundle file of an identifier (by platform for "ZVCodeOffsetPath"); nothing for
    // identifiers without a file.
    static std::optional<QString> templateFileNameForTemplateName(const QString& identifier, std::int32_t codeType);
    // The method a helper template declares ("groupAnimations:fillMode:" …).
    std::optional<QString> methodDeclareOfTemplateName(const QString& identifier) const;
    std::optional<QString> commentForTemplateName(const QString& identifier) const;
    codegen::CodeText offsetBezierPathVarname(const QString& var, const QString& offset) const;

    // ---- Code-text builders ----
    QString methodDeclarationStringForName(const QString& name, const codegen::CodeText& returnClass = std::nullopt,
                                           const codegen::CodeText& parameterClass = std::nullopt,
                                           const codegen::CodeText& parameterVar = std::nullopt) const;
    QString IBActionMethodDeclarationStringForName(const QString& name) const;
    QString enclosedInBracketForText(const QString& body, const QString& methodName,
                                     const codegen::CodeText& returnClass = std::nullopt,
                                     const codegen::CodeText& parameterClass = std::nullopt,
                                     const codegen::CodeText& parameterVar = std::nullopt) const;
    QString enclosedInIBACtionBracketForText(const QString& body, const QString& methodName) const;
    // The call of a helper-function template, on the method class when
    // useClassForOtherMethods is on and the caller is "self".
    QString methodCallingForTemplateName(const QString& identifier, const QStringList& parameters,
                                         const QString& callerVar, const codegen::CodeText& returnVariableName,
                                         bool semicolon = true);
    QString methodOwnerName(const codegen::CodeText& owner, const QString& methodName, bool useSemicolon) const;
    QString methodOwnerName(const codegen::CodeText& owner, const QString& methodName, const QString& params,
                            bool useSemicolon) const;
    QString methodSelf(const QString& method) const;
    QString methodSelf(const QString& method, const codegen::CodeText& param, bool useSemicolon) const;
    QString classNameInitWithFrame(const QString& className, const QString& frame) const;
    QString imageNamed(const QString& name) const;
    QString declareStringWithClassName(const codegen::CodeText& className, const QString& varName,
                                       const codegen::CodeText& parameter, bool addRefSignIfObjC = false,
                                       bool useTypeForSwift = false) const;
    QString declareDictionaryStringWithClassName(const codegen::CodeText& className, const QString& varName,
                                                 const codegen::CodeText& parameter, bool useAnyType) const;
    QString declareSwiftWithType(const codegen::CodeText& type, const QString& varName,
                                 const codegen::CodeText& parameter) const;
    QString multiDeclareStringWithClassName(const codegen::CodeText& className, const QStringList& varNames,
                                            const QStringList& parameters, bool addRefSignIfObjC = false) const;
    QString propertyDeclarationForPathContainer(const QString& layerVarName, const QString& prefix,
                                                const QString& suffix) const;
    codegen::CodeText setWithVarName(const QString& var, const codegen::CodeText& property,
                                     const codegen::CodeText& value) const;
    QString stringIsEqualToString(const QString& string, const QString& var) const;
    QString setWantsLayerString() const;
    QString ifStringParam(const QString& condition, const QString& content, const codegen::CodeText& elseContent) const;
    QString fastLoopStringArray(const QString& array, const QString& object, const QString& content) const;
    QString commentString(const QString& text) const;
    QString typeCastingWithType(const QString& type, bool useRefSignIfObjC, const QString& varName,
                                bool putInClosure) const;
    // Magnitudes below 0.00001 give "0"; otherwise single precision, 2 digits, times pi/180.
    QString stringFromDegreeToRadian(double degrees) const;
    QString stringFromNumber(double number, int decimal) const { return codegen::decimalText(number, decimal); }
    // An escaped literal of the run's language.
    QString stringFromText(const QString& text) const;
    QString stringFromStringsInArray(const QStringList& items, bool enter = false) const;
    QString stringFromStringArray(const QString& array, const QString& object) const;
    QString mapVarname(const QString& var, const QString& closureParams, bool isMethod) const;
    codegen::CodeText propertyStringFromBindPropertyOwner(const ns::Object* owner, const QString& keypath) const;
    codegen::CodeText propertyStringFromBindPropertyOwner(const ns::Object* owner, const QString& keypath,
                                                          std::int64_t index, std::uint32_t options) const;
    codegen::CodeText viewClassTypeText() const;
    QString generatedClassType() const;
    static QString allLayersName() { return QStringLiteral("layers"); }
    static QString completionBlocksName() { return QStringLiteral("completionBlocks"); }
    static QString updateLayerValueWhenCompleteName() { return QStringLiteral("updateLayerValueForCompletedAnimation"); }
    static QString needEndAnimName() { return QStringLiteral("needEndAnim"); }
    static QString resetLayerPropertiesMethodName() { return QStringLiteral("resetLayerPropertiesForLayerIdentifiers:"); }
    static QString setupLayerFrameAndPathsName() { return QStringLiteral("setupLayerFrames"); }
    bool needToSeparateFrameAndPathSetup() const { return useRelativeFrame_ && !ifUseRelativeFrameAllExceptRoot_; }
    void addToFunctionsTemplateNamed(const QString& identifier);
    // A framework beyond the view class's own (UIKit or AppKit, and QuartzCore) whose names the
    // run wrote: the implementation imports it, so that the file compiles on its own.
    void noteFrameworkUsed(const QString& framework) {
        if (!usedFrameworks_.contains(framework))
            usedFrameworks_.append(framework);
    }
    // Who a call of a helper-function template goes to: `callerVar`, except that "self" means
    // the helper class while useClassForOtherMethods is on. A helper left on self is written
    // into the view class itself (helperMethodsWrittenInClass), so that the call finds it.
    QString helperCallerForTemplateName(const QString& identifier, const QString& callerVar);
    // The texts of the helpers the run calls on self (and of the helpers those call on self),
    // as methods of the view class.
    codegen::CodeText helperMethodsWrittenInClass() const;
    void addToBezierPathsEnclosedMethodStrings(const codegen::CodeText& method);
    // True the first time in a run that `owner`'s path method is asked for under the present
    // attribute mask and prefix mode (what its text depends on within a run): the caller
    // builds and records the method then, and skips the build when it was recorded before.
    bool isFirstPathMethodRequest(const void* owner);
    // The statements without no-line markers, aligned at their first "=" when alignCode is on
    // (columns of 40 or more are left alone).
    QStringList createStringArrayWithouNil(const std::vector<codegen::CodeText>& statements) const;
    QStringList createArrayWithouNil(const std::vector<codegen::CodeText>& statements) const;
    // Tabs at the start of lines by brace depth ("#" lines stay at column 0); every line ends
    // with "\n"; the line count becomes currentCodeLineCount.
    QString appendTabWhenBracketForMutableString(const QString& text, bool forceAppendEachLine);
    // Comment lines of the drawing code.
    static void ADDComment(QStringList& lines, const QString& text);
    static void ADDDComment(QStringList& lines, const QString& text, bool enterInitial = false);
    static void ADDCommentVarName(QStringList& lines, const QString& varName, const QString& comment,
                                  bool enterInitial = false);
    static void ADDCommentDeclarationVarName(QStringList& lines, const QString& varName, const QString& middleComment);

    // ---- Value text ----
    // The context value texts of a model object are written with: `objectSwift` is the
    // object's own Swift predicate (a scene layer: the generator's; a plain path container:
    // language 1 only).
    ZVCodeValueContext valueContext(bool sceneLayer = true) const;
    ZVCodeValueText valueText(bool sceneLayer = true) const { return ZVCodeValueText(valueContext(sceneLayer)); }

    // ---- Layer and animation sections ----
    // The set-up, frame, reset and animation code that the layer and keyframe emitters write
    // into the class, through the scene code writer; each answers nothing without one.
    void setSceneCodeWriter(std::shared_ptr<ZVSceneCodeWriterInterface> writer) { sceneWriter_ = std::move(writer); }
    const std::shared_ptr<ZVSceneCodeWriterInterface>& sceneCodeWriter() const { return sceneWriter_; }
    // Copy as code: the set-up and animation code of selected layers (their animations in
    // `current`, the canvas's current animation), and the code of keyframe attributes.
    QString generateTextFromPathContainers(const Roots& layers, const ZVCodeAnimationInterface* current = nullptr) {
        return sceneWriter_ ? sceneWriter_->generateTextFromPathContainers(layers, current) : QString();
    }
    QString generateTextFromKeyframeAttributes(const std::vector<ZVSceneCodeWriterInterface::KeyframeOfLayer>& attributes,
                                               const std::shared_ptr<ZVKeyFrameAttribute>& group = nullptr) {
        return sceneWriter_ ? sceneWriter_->generateTextFromKeyframeAttributes(attributes, group) : QString();
    }
    // Copy of a text layer as a label (1) or text view (2).
    QString generateTextForPathContainer(ZVPathGroup& layer, std::int32_t copyType) {
        return sceneWriter_ ? sceneWriter_->generateTextForPathContainer(layer, copyType) : QString();
    }
    QString generateTextFromPathGroupUIViewAnimationForKeyframeAttributes(
        ZVPathGroup& layer, const std::vector<std::shared_ptr<ZVKeyFrameAttribute>>& attributes) {
        return sceneWriter_ ? sceneWriter_->generateTextFromPathGroupUIViewAnimationForKeyframeAttributes(layer, attributes)
                            : QString();
    }
    codegen::CodeText setupLayersStringForPathGroups(const Roots& roots, std::uint32_t options);
    codegen::CodeText setupLayersFrameAndPathStringForPathGroups(const Roots& roots, std::uint32_t options);
    codegen::CodeText resetLayerPropertiesStringForPathGroups(const Roots& roots);
    codegen::CodeText startAllAnimationsMethodStringForPathGroups(const Roots& roots, bool declarationOnly,
                                                                  std::uint32_t options);
    codegen::CodeText progressAnimationsStringNamed(const QString& name, const Roots& roots);
    codegen::CodeText stringForAnimation(const ZVCodeAnimationInterface& animation);
    codegen::CodeText completionBlockStringForAnimation(const ZVCodeAnimationInterface& animation);
    codegen::CodeText animationDidStopString();
    codegen::CodeText stringForUpdateLayerValueForAnimations(
        const std::vector<std::shared_ptr<ZVCodeAnimationInterface>>& animations);
    codegen::CodeText stringForRemoveAnimationForKeyForAnimations(
        const std::vector<std::shared_ptr<ZVCodeAnimationInterface>>& animations);
    codegen::CodeText stringForRemoveAllAnimations();

    // While one lives, the run writes a script-drawn layer's own class: Objective-C whatever the
    // language (the class template and the user's script are Objective-C), the attribute mask
    // 1 + 4, every layer set up whole where it is created (no reset method, no relative frames,
    // no layers dictionary, paths inline). Everything is put back, without change signals.
    class DrawableClassRun {
    public:
        explicit DrawableClassRun(ZVCodeGenerator& g);
        ~DrawableClassRun();
        DrawableClassRun(const DrawableClassRun&) = delete;
        DrawableClassRun& operator=(const DrawableClassRun&) = delete;

    private:
        ZVCodeGenerator& g_;
        ObjectiveCScope language_;
        ZTCodeGenerator* lang_;
        std::uint32_t mask_;
        std::int32_t prefix_;
        bool reset_, relative_, layersInDictionary_, pathMethods_, declareWithAnimations_;
    };

    // The code setting of an animation (made and attached when missing).
    std::shared_ptr<ZVAnimationCodeSetting> codeSettingForAnimation(ZVCodeAnimationInterface& animation) const;

private:
    class RunScope;
    enum OptionSignal { SignalAlways, SignalOnChange };
    // Stores an option (announcing its key when it changes) and gives the change signal.
    template <class T>
    void setOption(T& field, const T& value, const QString& key, OptionSignal signal) {
        if (setProperty(field, value, key) || signal == SignalAlways)
            setPropertyAsUpdated();
    }
    void loadTemplates();
    std::optional<QString> readTemplate(const QString& name) const;
    void addAnimationMethods(ZVCodeAnimationInterface& animation);
    std::vector<std::shared_ptr<ZVCodeAnimationInterface>> currentAnimations() const;
    bool isObjectiveC() const { return !isSwiftLanguage(); }
    bool isLanguageSwift1() const { return languageType() == ZVCodeLanguageSwift; }
    // The bindings with sanitised, class-unique names.
    std::shared_ptr<ZVCodeBindContainerInterface> codeBindContainer();
    codegen::CodeText implementationSection(int section, std::optional<QString>* pragmaTitle) const;
    codegen::CodeText interfaceSection(int section) const;
    codegen::CodeText progressPropertyName() const;

    std::shared_ptr<ns::UserDefaults> defaults_;
    TemplateReader templateReader_;
    ns::NotificationCenter* center_;
    std::shared_ptr<ns::Object::Observation> decimalObservation_;
    std::shared_ptr<ns::Object::Observation> debugOptionsObservation_;
    std::shared_ptr<void> settingToken_;
    std::function<QString(const QString&)> codeTool_;
    std::shared_ptr<ZVSceneCodeWriterInterface> sceneWriter_;

    std::weak_ptr<ZVCodeCanvasInterface> pathView_;
    std::weak_ptr<ZVCodeAnimationListInterface> animationController_;
    std::weak_ptr<ZVCodeBindContainerInterface> bindContainer_;

    std::unique_ptr<ZTCodeObjC> objc_;
    std::unique_ptr<ZTCodeSwift> swift_;
    ZTCodeGenerator* curLang_ = nullptr;
    QString todayDate_;
    QString appVersion_;

    // Run state.
    std::optional<double> lastGenerateDate_;
    std::uint32_t globalAttributeOption_ = 0;
    std::uint32_t tempAttrOptions_ = 0;
    std::int32_t prefixVarnameType_ = 0;
    std::int32_t methodCreateList_ = 0;
    bool isSelectionCopy_ = false;
    bool hasAnyAnimation_ = false;
    bool needCategory_ = false;
    bool hasEmitterLayer_ = false;
    bool hasReplicatorLayer_ = false;
    bool haveLayerUserCoreImageFilter_ = false;
    std::int64_t currentCodeLine_ = 0;
    std::map<QString, std::int64_t> pathNames_;
    QStringList neededFunctionTemplateNames_;
    QStringList selfHelperTemplateNames_;
    QStringList usedFrameworks_;
    QStringList bezierPathsEnclosedMethodStrings_;
    QSet<QString> bezierPathsEnclosedMethodSet_; // membership of the list above
    std::set<std::tuple<const void*, std::uint32_t, std::int32_t>> pathMethodRequests_;
    std::vector<std::weak_ptr<ZVPathGroup>> needLayerClassPointers_;
    std::map<std::pair<const void*, QString>, QString> identifiers_;
    std::set<QString> takenIdentifiers_;
    // Keyed by each animation's identity; the run's list keeps those objects alive until
    // the next reset empties both.
    std::map<const void*, QString> animationIdentifiers_;
    std::vector<std::shared_ptr<ZVCodeAnimationInterface>> runAnimations_;
    std::set<QString> takenAnimationKeys_;
    std::shared_ptr<ZVCodeBindContainerInterface> runBindContainer_;

    // Results.
    QString implementationFileString_;
    QString headerFileString_;
    QStringList drawableMStrings_;
    QStringList drawableHStrings_;
    QStringList drawableClassNames_;
    mutable QString methodHeaderString_;
    mutable QString methodImplementationString_;
    codegen::CodeAttributedText implementationAttributedText_;
    codegen::CodeAttributedText headerAttributedText_;
    bool darkAppearance_ = false;

    // Templates.
    QString templateInterfaceText_;
    QString templateImplementationText_;
    QString originalHeaderText_;
    QString originalImplementationText_;
    QString originalDrawableHeaderText_;
    QString originalDrawableImplementationText_;

    // Options.
    QString generatedClassName_;
    bool useClassForOtherMethods_ = true;
    bool useShortRelativeFrame_ = true;
    bool roundGeneratedFrame_ = false;
    bool useResetLayerProperties_ = true;
    bool useCompletionBlock_ = true;
    bool usePathFromMethodIfSuitable_ = true;
    bool useProgressAnimationMethod_ = false;
    bool setLayersInDictionary_ = true;
    std::int64_t commentLevel_ = 2;
    bool declareLayerWithAnimationsOnly_ = false;
    bool useBracketForGroup_ = false;
    bool useSafeTechnique_ = false;
    bool updateLayerValueWhenAnimationCompleted_ = false;
    bool alignCode_ = false;
    bool useReverseAnimationMethod_ = false;
    bool useIBDesignable_ = false;
    bool addMoreKeyframeIfNecessary_ = false;
    bool useRelativeFrame_ = false;
    bool ifUseRelativeFrameAllExceptRoot_ = false;
    bool exportImageResources_ = false;
    bool alwaysUseBottomLeftCoordinate_ = false;
    bool perspectiveEnabled_ = false;
    bool showDebugOptions_ = false;
    bool propertyUpdated_ = false;
    std::int64_t selectedProgressAnimIdx_ = 0;
};
