#pragma once
// ZTCodeGenerator: the base of the language back-ends. Every piece of generated text that
// depends on the language goes through the back-end of the run's language: declarations,
// calls, casts, conditionals, closure types, dictionaries, literals, property declarations,
// pragma marks, and the filling of the view class's file templates.
//
// The base forms are the Objective-C forms; ZTCodeObjC and ZTCodeSwift override the hooks and
// give the five operations the base leaves open (call rendering, method text, declaration,
// property declaration, list literal). The registry of generated methods and properties and
// the file assembly (the order in which template placeholders are filled) live here too, so
// both languages share them.
//
// Safety: `stringFromText` is the one way a text becomes a literal of the language; it escapes
// (see CodeText.h). Names are expected to be sanitised identifiers already.
#include "codegen/CodeText.h"
#include "codegen/ZTCodeMethod.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class ZVCodeBindContainerInterface;
struct ZVCodeBinding;
namespace ns {
class Object;
}

// Option bits of one back-end operation. The same bit means the same in every operation
// that reads it; an operation ignores the bits it does not name.
enum ZTCodeOptions : std::uint32_t {
    ZTCodeOptionSelfPrefix = 1,                 // bound-property names get "self."
    ZTCodeOptionCGColor = 8,                    // a colour property wrapped as a Core Graphics colour
    ZTCodeOptionOptional = 32,                  // optional dictionary read; optional Swift closure type
    ZTCodeOptionNoSemicolon = 64,
    ZTCodeOptionValueType = 128,                // no " *"; properties "assign"
    ZTCodeOptionSwiftLet = 0x100,
    ZTCodeOptionImmutableDictionary = 0x200,
    ZTCodeOptionSwiftIfNoParentheses = 0x400,
    ZTCodeOptionForcedCast = 0x1000,
    ZTCodeOptionConditionalCast = 0x2000,       // wins over ZTCodeOptionForcedCast
    ZTCodeOptionOneLine = 0x4000,               // one-line if; dictionary key used as given
    ZTCodeOptionClosureParamNamesOnly = 0x8000,
    ZTCodeOptionInitializerCall = 0x10000,
    ZTCodeOptionOverride = 0x20000,             // a registered method overrides its superclass's
    ZTCodeOptionAddAnimationMethod = 0x40000,   // an add method: its title is built from a title (no Swift label read from it)
    ZTCodeOptionSeparateIfs = 0x80000,
    ZTCodeOptionNoTypeAnnotation = 0x100000,
};

// Numbered sections of the file templates that the assembly asks of its section block.
enum ZTCodeSection : int {
    ZTCodeSectionBeforeClass = 1,
    ZTCodeSectionBeforeInit = 2,
    ZTCodeSectionClassName = 3,
    ZTCodeSectionImport = 4,
    ZTCodeSectionImportClasses = 5,
    ZTCodeSectionSuperclass = 6,
    ZTCodeSectionInterfaceDeclarations = 7,
    ZTCodeSectionBody1 = 8,
    ZTCodeSectionBody2 = 9,
    ZTCodeSectionBody3 = 10,
};

// Platform classes whose name depends on the target platform.
enum class ZTCodeClass { Color, BezierPath };

class ZTCodeGenerator {
public:
    // The section block: given a section and (for every section but 7) the pragma-mark slot,
    // answers the section's text or nothing; it may set or clear the slot.
    using SectionBlock = std::function<codegen::CodeText(int section, std::optional<QString>* pragmaTitle)>;

    virtual ~ZTCodeGenerator();

    // ---- State ----
    bool useSwiftVersionAlternate() const { return useSwiftVersionAlternate_; }
    void setUseSwiftVersionAlternate(bool v) { useSwiftVersionAlternate_ = v; }
    // 0 iOS, 1 macOS.
    std::int32_t deviceType() const { return deviceType_; }
    void setDeviceType(std::int32_t v) { deviceType_ = v; }
    // "self" until set.
    QString defaultCallerVar() const { return defaultCallerVar_.isEmpty() ? QStringLiteral("self") : defaultCallerVar_; }
    void setDefaultCallerVar(const QString& v) { defaultCallerVar_ = v; }
    const QString& todayDate() const { return todayDate_; }
    void setTodayDate(const QString& v) { todayDate_ = v; }
    const QString& appVersion() const { return appVersion_; }
    void setAppVersion(const QString& v) { appVersion_ = v; }
    const QString& interfaceTemplate() const { return interfaceTemplate_; }
    void setInterfaceTemplate(const QString& v) { interfaceTemplate_ = v; }
    const QString& implementationTemplate() const { return implementationTemplate_; }
    void setImplementationTemplate(const QString& v) { implementationTemplate_ = v; }

    // ---- Language hooks ----
    virtual QString languageName() const = 0;
    virtual bool isSwift() const { return false; }
    virtual std::uint32_t defaultCodeOptions() const { return 0; }
    virtual codegen::CodeText declarationOrder() const { return std::nullopt; }
    virtual codegen::CodeText functionOrder() const { return std::nullopt; }
    virtual codegen::CodeText functionNoParamOrder() const { return std::nullopt; }
    // Formats with one "%@" for the name.
    virtual codegen::CodeText importClassFormat() const { return std::nullopt; }
    virtual codegen::CodeText importFrameworkFormat() const { return std::nullopt; }
    virtual void handleBareMinimumHeaderString(QString& headerTemplate) const {}
    virtual void handleBareMinimumImplementationString(QString& implementationTemplate) const {}
    virtual QString idTypeString() const { return QStringLiteral("id"); }
    virtual QStringList structClassTypes() const { return {}; }
    virtual codegen::CodeText pragmaMarkString() const { return std::nullopt; }
    virtual QString optionalString() const { return {}; }
    virtual bool needInitMethod() const { return true; }
    virtual bool expressionNeedSemicolon() const { return true; }
    virtual bool needUseSelfForCalling() const { return true; }
    virtual QString stringClass() const { return QStringLiteral("NSString *"); }
    // The declaration of the method in a header; empty where the language has no headers.
    virtual QString methodHeaderStringWithMethod(const ZTCodeMethod& method) const { return {}; }
    // A property declared with an initial value; absent where the language has no such form.
    virtual codegen::CodeText addPropertyDeclarationStringWithValue(const QString& className, const QString& name,
                                                                    const QString& value, std::uint32_t options) const {
        return std::nullopt;
    }

    // ---- Given by each back-end ----
    // A call of `title` on `caller` with `paramVars`; `components` are the title's
    // components (absent for a title without ":").
    virtual QString callMethodString(const QString& caller, const QStringList& prefixes, const QStringList& paramVars,
                                     const QString& title, const std::optional<QStringList>& components,
                                     std::uint32_t options) const = 0;
    virtual QString methodFunctionStringWithMethod(const ZTCodeMethod& method) const = 0;
    virtual QString declarationStringFromClassName(const QString& className, const QString& name,
                                                   const QString& expression, std::uint32_t options) const = 0;
    virtual QString propertyDeclarationStringFromClassName(const QString& className, const QString& name,
                                                           std::uint32_t options,
                                                           const codegen::CodeText& otherInfo = std::nullopt) const = 0;
    virtual QString stringFromStringsInArray(const QStringList& texts, bool enter) const = 0;

    // ---- Expressions and statements ----
    // The text as a string literal of the language, escaped.
    virtual QString stringFromText(const QString& text) const;
    virtual QString stringFromBool(bool flag) const;
    QString stringFromInteger(long long value) const { return codegen::integerText(value); }
    // At most `decimal` fraction digits, half to even, C locale.
    QString stringFromNumber(double number, int decimal) const { return codegen::decimalText(number, decimal); }
    virtual QString encloseInNumberObject(const QString& text) const;
    QString encloseInBracket(const QString& text) const { return QLatin1Char('(') + text + QLatin1Char(')'); }
    QString appendSemicolon(const QString& text) const;
    // "////" and the text; line breaks in the text become blanks.
    QString commentString(const QString& text) const;
    virtual QString classNamed(const QString& name, bool isObjectType) const { return name; }
    virtual QString equivalentClassString(const QString& className) const { return className; }
    codegen::CodeText stringFromClass(ZTCodeClass cls) const;
    QString addSelfPrefixIfNeeded(const QString& text) const;
    QString propertyNamed(const QString& text) const { return addSelfPrefixIfNeeded(text); }
    virtual QString enclosePropertyString(const QString& text, std::uint32_t options) const { return text; }
    virtual QString castVar(const QString& var, const QString& type, std::uint32_t options) const;
    QString ifElseOperatorHeader(const QString& header, const QString& ifBody,
                                 const codegen::CodeText& elseBody) const;
    virtual QString ifStatementHeader(const QString& header, const QString& body, const codegen::CodeText& elseBody,
                                      std::uint32_t options) const;
    virtual QString ifStatementHeader(const QString& header, const QString& body, std::uint32_t options) const {
        return ifStatementHeader(header, body, std::nullopt, options);
    }
    // "if (%@){\n%@\n}"; the Swift back-end drops the parentheses with ZTCodeOptionSwiftIfNoParentheses.
    virtual QString encloseIfStatementHeader(const QString& header, const QString& body, std::uint32_t options) const;
    // Swift appends "!"; Objective-C leaves the text.
    virtual QString appendOptionalSign(const QString& text) const { return text; }
    virtual QString ifStatementHeaders(const QStringList& headers, const QStringList& bodies,
                                       const codegen::CodeText& elseBody, std::uint32_t options) const;
    virtual QString isEqualToStringFirstStr(const QString& first, const QString& second, std::uint32_t options) const;
    // "%@ (^%@)(%@)" in the base form.
    virtual QString blockWithName(const codegen::CodeText& name, const codegen::CodeText& returnType,
                                  const QStringList& paramTypes, const QStringList& paramNames,
                                  std::uint32_t options) const;
    QString blockWithReturnType(const codegen::CodeText& returnType, const QStringList& paramTypes,
                                const QStringList& paramNames, std::uint32_t options) const {
        return blockWithName(std::nullopt, returnType, paramTypes, paramNames, options);
    }
    QString dictionaryNamed(const QString& dictionary, const QString& key, std::uint32_t options) const;
    QString setDictionaryNamed(const QString& dictionary, const QString& value, const QString& key,
                               std::uint32_t options) const;
    // The no-line marker as value comes back as the marker.
    codegen::CodeText setWithVarName(const QString& var, const codegen::CodeText& property,
                                     const codegen::CodeText& value) const;
    codegen::CodeText setWithProperty(const codegen::CodeText& property, const codegen::CodeText& value) const {
        return setWithVarName(defaultCallerVar(), property, value);
    }
    virtual codegen::CodeText declareDictionaryNamed(const QString& name, const QString& keyType,
                                                     const QString& valueType, std::uint32_t options) const {
        return std::nullopt;
    }
    codegen::CodeText importFrameworkStringFromArray(const QStringList& names) const;
    codegen::CodeText importClassesStringFromArray(const QStringList& names) const;

    // ---- Calls and object creation ----
    QString callMethodStringTitled(const QString& title, std::uint32_t options) const;
    // The registered method of that title renders the call when there is one.
    QString callMethodStringUsingCallerVar(const QString& caller, const QStringList& paramVars, const QString& title,
                                           std::uint32_t options) const;
    QString callMethodStringUsingCallerVar(const QString& caller, const QStringList& prefixes,
                                           const QStringList& paramVars, const QString& title,
                                           std::uint32_t options) const;
    QString callMethodStringUsingCallerVar(const QString& caller, const QStringList& prefixes,
                                           const QStringList& paramVars, const ZTCodeMethod& method,
                                           std::uint32_t options) const;
    QString callMethodStringForMethod(const ZTCodeMethod& method) const;
    // Class prefix + "Mutable" (when mutable) + name with a capital first letter; the init
    // method (else the name) called on it without a semicolon.
    QString commonCocoaMethodInitWithClassPrefix(const QString& prefix, const QString& name,
                                                 const codegen::CodeText& initMethod, bool isMutable) const;
    QString commonCocoaMethodInitWithClassName(const QString& className, const QString& initMethod,
                                               const QStringList& paramVars, std::uint32_t options) const;
    QString declareCommonCocoaMethodInitWithClassName(const QString& className, const QString& var,
                                                      const QString& initMethod) const;

    // ---- Bindings of named colours ----
    codegen::CodeText bindPropertiesDeclarationStringFromBindContainer(const ZVCodeBindContainerInterface* container,
                                                                       std::uint32_t options) const;
    codegen::CodeText bindPropertyDeclarationString(const ZVCodeBinding& binding, std::uint32_t options) const;
    codegen::CodeText bindPropertiesSetupValueStringFromBindContainer(const ZVCodeBindContainerInterface* container,
                                                                      std::uint32_t options) const;
    QString propertyNameFromBindProperty(const ZVCodeBinding& binding, std::uint32_t options) const;
    codegen::CodeText propertyStringFromBindPropertyOwner(const ZVCodeBindContainerInterface* container,
                                                          const ns::Object* owner, const QString& keypath,
                                                          std::uint32_t options) const;
    codegen::CodeText stringFromBindType(const ZVCodeBinding& binding) const;

    // ---- Registry of methods, properties and pragma marks ----
    const std::vector<ZTCodeMethod>& methods() const { return methods_; }
    // Empties the methods and properties; the pragma-mark titles stay.
    void resetData();
    const ZTCodeMethod* methodWithTitle(const QString& title) const;
    // Each adds a method unless one of that title is registered already (the first stays).
    void addMethodWithMethodTitle(const QString& title, const QString& body, std::int32_t category,
                                  std::int64_t position = 0);
    void addMethodWithMethodTitle(const QString& title, const QStringList& paramTypes, const QStringList& paramNames,
                                  const QStringList& defaultValues, const QString& body, std::int32_t category,
                                  std::int64_t position = 0, std::uint32_t options = 0);
    void addIBActionMethodWithMethodTitle(const QString& title, const QString& body, std::int32_t category);
    // "set" + Var + ":" overriding the superclass's property setter.
    void addMethodOverrideSetVarname(const QString& var, const QString& className, const QString& body,
                                     std::int32_t category);
    // A property with an observer and an initial value.
    void addMethodSetVarname(const QString& var, const QString& className, const QString& body,
                             const QString& initialValue, std::int32_t category);
    void addPragmaMark(const QString& title, std::int32_t category);
    const std::vector<std::pair<std::int32_t, QString>>& categoryPragmaMarks() const { return pragmaMarks_; }

    // Properties are kept in registration order; registering a name again replaces its text.
    void addPropertyWithName(const QString& name, const QString& propertyString);
    void addPropertyDeclarationStringFromClassName(const QString& className, const QString& name,
                                                   std::uint32_t options);
    void addPropertyDeclarationStringFromClassName(const QString& className, const QString& name,
                                                   const QString& value, std::uint32_t options);
    virtual void addPropertyDictionaryDeclarationStringNamed(const QString& name, const QString& keyType,
                                                             const QString& valueType, std::uint32_t options);
    QString propertyDeclarationStringFromClassName(const QString& className, const QString& name) const {
        return propertyDeclarationStringFromClassName(className, name, 0, std::nullopt);
    }
    QString allPropertiesDeclarationString() const;
    const std::vector<std::pair<QString, QString>>& properties() const { return properties_; }

    QString callerMethodsForCategory(std::int32_t category) const;
    QString methodHeaderStringForMethodPosition(std::int64_t position) const;
    QString methodFunctionStringForCategory(std::int32_t category) const;
    // The same, unjoined: each method's text and, in *head, the category's mark line.
    QStringList methodFunctionTextsForCategory(std::int32_t category, QString* head) const;
    codegen::CodeText methodFunctionStringWithTitle(const QString& title) const;

    // ---- File assembly ----
    QString setupInterfaceStringUsingBlock(const SectionBlock& block) const;
    QString setupImplementationStringUsingBlock(const SectionBlock& block) const;

protected:
    bool hasOption(std::uint32_t options, std::uint32_t bit) const { return (options & bit) != 0; }

private:
    void addMethod(ZTCodeMethod method);

    bool useSwiftVersionAlternate_ = false;
    std::int32_t deviceType_ = 0;
    QString defaultCallerVar_;
    QString todayDate_;
    QString appVersion_;
    QString interfaceTemplate_;
    QString implementationTemplate_;
    std::vector<ZTCodeMethod> methods_;
    QHash<QString, qsizetype> methodIndexByTitle_; // the registry's lookup: a class has hundreds of methods
    std::vector<std::pair<QString, QString>> properties_;
    std::vector<std::pair<std::int32_t, QString>> pragmaMarks_;
};
