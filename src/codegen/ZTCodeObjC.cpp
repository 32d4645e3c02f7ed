/*
 * Renders registered methods, calls, declarations and properties as Objective-C text. Header lines
 * and definitions share methodSignature, so the two cannot drift apart, while setter kinds get an
 * extra first statement ahead of their body. Nothing is stored here: each function builds its
 * result from its arguments and the method it is given.
 */
#include "codegen/ZTCodeObjC.h"

#include "foundation/StringHelpers.h"

using codegen::fill;

void ZTCodeObjC::handleBareMinimumHeaderString(QString& headerTemplate) const {
    if (deviceType() == 1)
        headerTemplate.replace(QStringLiteral("#import <UIKit/UIKit.h>"), QStringLiteral("#import <Cocoa/Cocoa.h>"));
}

// Pairs title components with arguments by index. Caller "self", components "move" and "animated"
// and the single argument "p" give "[self move:p animated:nil];": a missing argument becomes nil,
// and surplus ones are ignored. Without components the whole title is sent as it stands.
QString ZTCodeObjC::callMethodString(const QString& caller, const QStringList& prefixes, const QStringList& paramVars,
                                     const QString& title, const std::optional<QStringList>& components,
                                     std::uint32_t options) const {
    QString text;
    if (!components || components->isEmpty()) {
        text = fill(QStringLiteral("[%@ %@]"), {caller, title});
    } else {
        text = QLatin1Char('[') + caller + QLatin1Char(' ');
        for (qsizetype i = 0; i < components->size(); ++i) {
            if (i > 0)
                text += QLatin1Char(' ');
            text += (*components)[i] + QLatin1Char(':') + (i < paramVars.size() ? paramVars[i] : QStringLiteral("nil"));
        }
        text += QLatin1Char(']');
    }
    return hasOption(options, ZTCodeOptionNoSemicolon) ? text : appendSemicolon(text);
}

// A component without a type is written as its label and ":" alone, and a type without a name
// leaves only the parentheses. Labels come from titleMethodComponents with a lower-cased start,
// whereas a title without parameters keeps its letters.
QString ZTCodeObjC::methodSignature(const ZTCodeMethod& method) const {
    const std::optional<QStringList> components = method.titleMethodComponents();
    if (method.paramCount() == 0 || !components)
        return method.titleMethod();
    QString text;
    for (qsizetype i = 0; i < components->size(); ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        text += (*components)[i] + QLatin1Char(':');
        if (i < method.paramTypes().size())
            text += QLatin1Char('(') + method.paramTypes()[i] + QLatin1Char(')') +
                    (i < method.paramNames().size() ? method.paramNames()[i] : QString());
    }
    return text;
}

QString ZTCodeObjC::methodHeaderStringWithMethod(const ZTCodeMethod& method) const {
    return fill(QStringLiteral("%@ (%@)%@;"), {method.methodTypeString(), method.returnClass(), methodSignature(method)});
}

QString ZTCodeObjC::methodFunctionStringWithMethod(const ZTCodeMethod& method) const {
    QString body = method.bodyString();
    // The call to super goes first, so the inherited setter has run before the custom body does.
    if (method.methodType() == ZTCodeMethod::OverrideSetter)
        body = callMethodStringUsingCallerVar(QStringLiteral("super"), {}, {method.varName()}, method, 0) + u'\n' + body;
    // An observed property's setter keeps the value before it reacts, as Swift's didSet does
    // (a custom setter replaces the synthesised store).
    if (method.methodType() == ZTCodeMethod::ObservedProperty)
        body = fill(QStringLiteral("_%@ = %@;\n"), {method.varName(), method.varName()}) + body;
    return fill(QStringLiteral("%@ (%@)%@{\n%@\n}"),
                {method.methodTypeString(), method.returnClass(), methodSignature(method), body});
}

QString ZTCodeObjC::declarationStringFromClassName(const QString& className, const QString& name,
                                                   const QString& expression, std::uint32_t options) const {
    // Object types become pointers: "UIColor", "c" and "x" give "UIColor * c = x;", while the
    // value type option leaves the star out.
    const QString cls = hasOption(options, ZTCodeOptionValueType) ? className : className + QStringLiteral(" *");
    const QString text = fill(QStringLiteral("%@ %@ = %@"), {cls, name, expression});
    return hasOption(options, ZTCodeOptionNoSemicolon) ? text : text + QLatin1Char(';');
}

// The value type option decides first and gives an assign property without a star. Otherwise
// "NSMutableDictionary" and "layers" give "@property (nonatomic, strong) NSMutableDictionary *
// layers;".
QString ZTCodeObjC::propertyDeclarationStringFromClassName(const QString& className, const QString& name,
                                                           std::uint32_t options, const codegen::CodeText&) const {
    if (hasOption(options, ZTCodeOptionValueType))
        return QStringLiteral("@property (nonatomic, assign) ") + className + QStringLiteral("  ") + name + u';';
    const QString star = structClassTypes().contains(className) ? QString() : QStringLiteral("*");
    return QStringLiteral("@property (nonatomic, strong) ") + className + u' ' + star + u' ' + name + u';';
}

// The elements go in as they are, so each must already be an object expression. An empty list
// gives "@[]".
QString ZTCodeObjC::stringFromStringsInArray(const QStringList& texts, bool enter) const {
    return QStringLiteral("@[") + texts.join(enter ? QStringLiteral(", \n\t ") : QStringLiteral(", ")) + u']';
}

QString ZTCodeObjC::classNamed(const QString& name, bool isObjectType) const {
    return isObjectType ? name + QStringLiteral(" *") : name;
}

// A CGColor is a Core Foundation reference, so it needs the cast to id where an object is
// expected. Member access binds tighter than the cast, so the cast applies to the colour reference
// and not to the text before it.
QString ZTCodeObjC::enclosePropertyString(const QString& text, std::uint32_t options) const {
    return hasOption(options, ZTCodeOptionCGColor) ? QStringLiteral("(id)") + text + QStringLiteral(".CGColor") : text;
}
