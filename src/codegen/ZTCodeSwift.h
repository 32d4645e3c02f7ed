/*
 * Declares a back-end that adds no data members of its own. Fixed Swift spellings are answered
 * inline, and forms that depend on options or titles are built in the source file. Nearly all
 * methods are const and hand their text back to the caller, so they can be called in any order;
 * the one that registers a dictionary property changes the generator instead.
 */
#pragma once
// ZTCodeSwift: the Swift back-end. Its particular work is turning the Objective-C style
// method titles every emitter uses ("animationForKey:", "setValue:forKey:") into Swift calls
// and method texts, so that an emitter describes a call once for both languages: a "For" or
// "Of" in the first title component becomes the first argument label
// ("layer.animation(forKey: k)"), later components label their arguments.
#include "codegen/ZTCodeGenerator.h"

// ZVCodeGenerator owns one of these beside the Objective-C back-end and calls whichever is current
// through the base class, so a method whose signature drifts from the base would no longer be
// reached; override makes the compiler catch that.
class ZTCodeSwift : public ZTCodeGenerator {
public:
    QString languageName() const override { return QStringLiteral("swift"); }
    bool isSwift() const override { return true; }
    QString stringClass() const override { return QStringLiteral("String"); }
    // The placeholder takes the framework's name, as in "import UIKit".
    codegen::CodeText importFrameworkFormat() const override { return QStringLiteral("import %@"); }
    QString idTypeString() const override { return QStringLiteral("AnyObject!"); }
    codegen::CodeText pragmaMarkString() const override { return QStringLiteral("//MARK: - "); }
    QString optionalString() const override { return QStringLiteral("?"); }
    // Swift finds a member without self, and callMethodString drops the caller "self" to match.
    bool needUseSelfForCalling() const override { return false; }
    bool needInitMethod() const override { return false; }
    bool expressionNeedSemicolon() const override { return false; }
    void handleBareMinimumImplementationString(QString& implementationTemplate) const override;

    QString stringFromBool(bool flag) const override { return flag ? QStringLiteral("true") : QStringLiteral("false"); }
    // Swift takes a number as it is where Objective-C needs a boxed object such as @(1), so the
    // text comes back unchanged.
    QString encloseInNumberObject(const QString& text) const override { return text; }
    QString enclosePropertyString(const QString& text, std::uint32_t options) const override;
    // Adds "!", not the "?" of optionalString: the result is implicitly unwrapped and can be used
    // without a check.
    QString appendOptionalSign(const QString& text) const override { return text + QLatin1Char('!'); }
    // "NSMutableDictionary" → "Dictionary", "BOOL" → "Bool", "NSString" → "String".
    QString equivalentClassString(const QString& className) const override;
    QString stringFromStringsInArray(const QStringList& texts, bool enter) const override;
    // The default for otherInfo lets addPropertyDeclarationStringWithValue call this with three
    // arguments. Defaults follow the static type, so a call through the base uses the base's own.
    QString propertyDeclarationStringFromClassName(const QString& className, const QString& name,
                                                   std::uint32_t options,
                                                   const codegen::CodeText& otherInfo = std::nullopt) const override;
    QString declarationStringFromClassName(const QString& className, const QString& name, const QString& expression,
                                           std::uint32_t options) const override;
    // A null value gives a declaration without an initial value; any other value is written after
    // an equals sign.
    codegen::CodeText addPropertyDeclarationStringWithValue(const QString& className, const QString& name,
                                                            const QString& value, std::uint32_t options) const override;
    codegen::CodeText declareDictionaryNamed(const QString& name, const QString& keyType, const QString& valueType,
                                             std::uint32_t options) const override;
    // Not const, because the finished declaration is stored through addPropertyWithName under the
    // property's name.
    void addPropertyDictionaryDeclarationStringNamed(const QString& name, const QString& keyType,
                                                     const QString& valueType, std::uint32_t options) override;
    QString isEqualToStringFirstStr(const QString& first, const QString& second, std::uint32_t options) const override;
    QString castVar(const QString& var, const QString& type, std::uint32_t options) const override;
    QString ifStatementHeader(const QString& header, const QString& body, std::uint32_t options) const override;
    // Pass nullopt for no else part; an empty string still produces an else block.
    QString ifStatementHeader(const QString& header, const QString& body, const codegen::CodeText& elseBody,
                              std::uint32_t options) const override;
    // Headers and bodies are matched by index, and the result has as many branches as there are
    // headers.
    QString ifStatementHeaders(const QStringList& headers, const QStringList& bodies, const codegen::CodeText& elseBody,
                               std::uint32_t options) const override;
    QString encloseIfStatementHeader(const QString& header, const QString& body, std::uint32_t options) const override;
    // The return type falls back to "Void" and a missing name to nothing, which leaves the bare
    // closure type.
    QString blockWithName(const codegen::CodeText& name, const codegen::CodeText& returnType,
                          const QStringList& paramTypes, const QStringList& paramNames,
                          std::uint32_t options) const override;

    // Components are expected without their colons, since the colons are added here. The title is
    // still needed beside them, because the first label is searched for in it.
    QString callMethodString(const QString& caller, const QStringList& prefixes, const QStringList& paramVars,
                             const QString& title, const std::optional<QStringList>& components,
                             std::uint32_t options) const override;
    QString methodFunctionStringWithMethod(const ZTCodeMethod& method) const override;
};
