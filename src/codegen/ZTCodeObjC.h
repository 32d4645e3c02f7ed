#pragma once
// ZTCodeObjC: the Objective-C back-end. The base forms of ZTCodeGenerator are already the
// Objective-C forms of most statements; this adds message sends, method headers and
// definitions, declarations, properties, @"…" literals, imports and the macOS header fix.
#include "codegen/ZTCodeGenerator.h"

class ZTCodeObjC : public ZTCodeGenerator {
public:
    QString languageName() const override { return QStringLiteral("objc"); }
    codegen::CodeText declarationOrder() const override { return QStringLiteral("cn=v"); }
    codegen::CodeText functionNoParamOrder() const override { return QStringLiteral("[c m]"); }
    codegen::CodeText importClassFormat() const override { return QStringLiteral("#import \"%@.h\""); }
    codegen::CodeText importFrameworkFormat() const override { return QStringLiteral("#import <%@.h>"); }
    void handleBareMinimumHeaderString(QString& headerTemplate) const override;
    // propertyDeclarationStringFromClassName looks names up here to leave out the pointer star;
    // the match is on the exact name.
    QStringList structClassTypes() const override { return {QStringLiteral("BOOL"), QStringLiteral("CGPoint")}; }
    // The trailing space matters, since the title is appended directly.
    codegen::CodeText pragmaMarkString() const override { return QStringLiteral("#pragma mark - "); }

    QString callMethodString(const QString& caller, const QStringList& prefixes, const QStringList& paramVars,
                             const QString& title, const std::optional<QStringList>& components,
                             std::uint32_t options) const override;
    QString methodHeaderStringWithMethod(const ZTCodeMethod& method) const override;
    QString methodFunctionStringWithMethod(const ZTCodeMethod& method) const override;
    QString declarationStringFromClassName(const QString& className, const QString& name, const QString& expression,
                                           std::uint32_t options) const override;
    // A default argument is chosen by the static type of the call, so this one should stay equal
    // to the base declaration's.
    QString propertyDeclarationStringFromClassName(const QString& className, const QString& name,
                                                   std::uint32_t options,
                                                   const codegen::CodeText& otherInfo = std::nullopt) const override;
    QString stringFromStringsInArray(const QStringList& texts, bool enter) const override;
    QString stringFromText(const QString& text) const override { return codegen::objcStringLiteral(text); }
    QString classNamed(const QString& name, bool isObjectType) const override;
    QString enclosePropertyString(const QString& text, std::uint32_t options) const override;

private:
    // "animationDidStop:(CAAnimation *)anim finished:(BOOL)flag", or the bare title.
    QString methodSignature(const ZTCodeMethod& method) const;
};
