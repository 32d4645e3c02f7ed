/*
 * Builds pieces of source text, such as expressions, conditionals, closure types, calls, imports
 * and colour properties, as strings in the Objective-C form that a back-end may override. Most
 * methods paste ready-made fragments into a format, and calls end in the back-end's
 * callMethodString after an optional lookup among the registered methods. An absent CodeText means
 * "write no line" and passes up through the callers, which skip it, while an empty string counts
 * as text. The methods are const and read shared state set beforehand: the device type, the
 * default caller, the Swift version flag and the registered methods. Set these first, since text
 * already returned does not change with them.
 */
#include "codegen/ZTCodeGenerator.h"

#include "codegen/ZVColorCodeText.h"
#include "codegen/ZVCodeModelInterfaces.h"
#include "foundation/StringHelpers.h"

using codegen::CodeText;
using codegen::fill;

ZTCodeGenerator::~ZTCodeGenerator() = default;

// ---- Expressions and statements ----

QString ZTCodeGenerator::stringFromText(const QString& text) const { return codegen::swiftStringLiteral(text); }

QString ZTCodeGenerator::stringFromBool(bool flag) const { return flag ? QStringLiteral("YES") : QStringLiteral("NO"); }

// Makes a boxed expression, so "count" becomes "@(count)". The parentheses let a compound
// expression such as "a + b" be boxed as a whole.
QString ZTCodeGenerator::encloseInNumberObject(const QString& text) const { return fill(QStringLiteral("@(%@)"), {text}); }

// Does not look for a semicolon already there, so pass each statement through once. Expressions
// that will be nested in other text must not come through here.
QString ZTCodeGenerator::appendSemicolon(const QString& text) const {
    return expressionNeedSemicolon() ? text + QLatin1Char(';') : text;
}

// The text has to stay on one line: a line break left in it would end the comment and put the rest
// into the generated code.
QString ZTCodeGenerator::commentString(const QString& text) const {
    return QStringLiteral("////") + codegen::commentText(text);
}

CodeText ZTCodeGenerator::stringFromClass(ZTCodeClass cls) const {
    const bool iOS = deviceType_ == 0;
    // A device type other than 0 or 1 has no class name. The absent result then makes the colour
    // binding methods below leave out their lines.
    if (!iOS && deviceType_ != 1)
        return std::nullopt;
    switch (cls) {
    case ZTCodeClass::Color: return iOS ? QStringLiteral("UIColor") : QStringLiteral("NSColor");
    case ZTCodeClass::BezierPath: return iOS ? QStringLiteral("UIBezierPath") : QStringLiteral("NSBezierPath");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new enumerator is left unhandled.
    return std::nullopt;
}

QString ZTCodeGenerator::addSelfPrefixIfNeeded(const QString& text) const {
    return needUseSelfForCalling() ? QStringLiteral("self.") + text : text;
}

// Object types get the pointer star and value types do not: "(UIView *)v" against "(CGFloat)v".
// The variable is pasted without parentheses, so in a compound expression the cast binds to the
// first operand.
QString ZTCodeGenerator::castVar(const QString& var, const QString& type, std::uint32_t options) const {
    const QString t = hasOption(options, ZTCodeOptionValueType) ? type : type + QStringLiteral(" *");
    return fill(QStringLiteral("(%@)%@"), {t, var});
}

QString ZTCodeGenerator::ifElseOperatorHeader(const QString& header, const QString& ifBody,
                                              const CodeText& elseBody) const {
    // The conditional operator needs a third operand, so an absent else becomes nil: "ok ? a :
    // nil".
    return fill(QStringLiteral("%@ ? %@ : %@"), {header, ifBody, elseBody.value_or(QStringLiteral("nil"))});
}

QString ZTCodeGenerator::ifStatementHeader(const QString& header, const QString& body, const CodeText& elseBody,
                                           std::uint32_t options) const {
    // The one-line form has no braces, so the body should be a single statement, complete with its
    // own semicolon.
    QString text = hasOption(options, ZTCodeOptionOneLine) ? fill(QStringLiteral("if (%@) %@"), {header, body})
                                                           : fill(QStringLiteral("if (%@){\n%@\n}"), {header, body});
    // Presence decides, not content: an empty elseBody still writes an else block. The block is
    // braced in the one-line form too and follows with no space, as in "if (a) b;else{", then the
    // body on its own line.
    if (elseBody)
        text += fill(QStringLiteral("else{\n%@\n}"), {*elseBody});
    return text;
}

QString ZTCodeGenerator::encloseIfStatementHeader(const QString& header, const QString& body,
                                                  std::uint32_t options) const {
    return fill(QStringLiteral("if (%@){\n%@\n}"), {header, body});
}

// The headers set the number of branches. A header without a body gets an empty block, and surplus
// bodies are ignored. Headers a and b give "if(a){...}" and, on a new line, "else if(b){...}".
// Pass at least one header with an elseBody, since the else needs an if before it.
QString ZTCodeGenerator::ifStatementHeaders(const QStringList& headers, const QStringList& bodies,
                                            const CodeText& elseBody, std::uint32_t options) const {
    QString text;
    // With separate ifs each condition is tested on its own, so a final else belongs to the last
    // if alone and runs whenever that one fails, even if an earlier branch ran.
    const QString keyword = hasOption(options, ZTCodeOptionSeparateIfs) ? QStringLiteral("if") : QStringLiteral("else if");
    for (qsizetype i = 0; i < headers.size(); ++i) {
        const QString body = i < bodies.size() ? bodies[i] : QString();
        if (i == 0)
            text += fill(QStringLiteral("if(%@){\n%@\n}"), {headers[i], body});
        else
            text += fill(QStringLiteral("\n%@(%@){\n%@\n}"), {keyword, headers[i], body});
    }
    if (elseBody)
        text += fill(QStringLiteral("else{\n%@\n}"), {*elseBody});
    return text;
}

QString ZTCodeGenerator::isEqualToStringFirstStr(const QString& first, const QString& second,
                                                 std::uint32_t options) const {
    // The comparison is meant to sit inside a condition, so the semicolon is suppressed whatever
    // the caller's options, which are not read here. The second string is passed as code; a plain
    // text must be made a literal beforehand.
    return callMethodString(first, {}, {second}, QStringLiteral("isEqualToString:"),
                            ZTCodeMethod::titleMethodComponents(QStringLiteral("isEqualToString:")),
                            ZTCodeOptionNoSemicolon);
}

QString ZTCodeGenerator::blockWithName(const CodeText& name, const CodeText& returnType, const QStringList& paramTypes,
                                       const QStringList& paramNames, std::uint32_t options) const {
    // The types set the number of parameters; a missing or empty name leaves the type alone. Name
    // "done", no return type, type "BOOL" and name "ok" give "void (^done)(BOOL ok)"; without the
    // block name it is "void (^)(BOOL ok)".
    QStringList params;
    for (qsizetype i = 0; i < paramTypes.size(); ++i)
        params.append(i < paramNames.size() && !paramNames[i].isEmpty() ? paramTypes[i] + u' ' + paramNames[i]
                                                                         : paramTypes[i]);
    return fill(QStringLiteral("%@ (^%@)(%@)"),
                {returnType.value_or(QStringLiteral("void")), name.value_or(QString()), params.join(QStringLiteral(", "))});
}

QString ZTCodeGenerator::dictionaryNamed(const QString& dictionary, const QString& key, std::uint32_t options) const {
    // By default the key is plain text and becomes an escaped literal. With the one-line option it
    // is already code, such as a variable or constant, and quoting it would look up a different
    // key.
    const QString keyText = hasOption(options, ZTCodeOptionOneLine) ? key : stringFromText(key);
    return fill(QStringLiteral("%@[%@]%@"),
                {dictionary, keyText, hasOption(options, ZTCodeOptionOptional) ? optionalString() : QString()});
}

QString ZTCodeGenerator::setDictionaryNamed(const QString& dictionary, const QString& value, const QString& key,
                                            std::uint32_t options) const {
    // Unlike the read in dictionaryNamed, the key is pasted as given whatever the options, so a
    // text key must arrive as a literal.
    const QString text = fill(QStringLiteral("%@[%@] = %@"), {dictionary, key, value});
    return hasOption(options, ZTCodeOptionNoSemicolon) ? text : appendSemicolon(text);
}

CodeText ZTCodeGenerator::setWithVarName(const QString& var, const CodeText& property, const CodeText& value) const {
    if (!value)
        return std::nullopt;
    // Without a property the variable itself is assigned: "tint = x;" rather than "self.tint =
    // x;". An empty but present property would still add the dot, so pass an absent one instead.
    const QString prop = property ? QStringLiteral(".") + *property : QString();
    return appendSemicolon(fill(QStringLiteral("%@%@ = %@"), {var, prop, *value}));
}

namespace {

// Each name in the import format, one a line; nothing where the language has no such format.
CodeText importLines(const CodeText& format, const QStringList& names) {
    if (!format)
        return std::nullopt;
    QStringList lines;
    for (const QString& n : names)
        lines.append(fill(*format, {n}));
    // An empty list of names gives a present, empty text, which differs from the absent result for
    // a language without the format.
    return lines.join(u'\n');
}

} // namespace

CodeText ZTCodeGenerator::importFrameworkStringFromArray(const QStringList& names) const {
    return importLines(importFrameworkFormat(), names);
}

CodeText ZTCodeGenerator::importClassesStringFromArray(const QStringList& names) const {
    return importLines(importClassFormat(), names);
}

// ---- Calls and object creation ----

QString ZTCodeGenerator::callMethodStringTitled(const QString& title, std::uint32_t options) const {
    return callMethodStringUsingCallerVar(defaultCallerVar(), {}, {}, title, options);
}

QString ZTCodeGenerator::callMethodStringUsingCallerVar(const QString& caller, const QStringList& paramVars,
                                                        const QString& title, std::uint32_t options) const {
    return callMethodStringUsingCallerVar(caller, {}, paramVars, title, options);
}

QString ZTCodeGenerator::callMethodStringUsingCallerVar(const QString& caller, const QStringList& prefixes,
                                                        const QStringList& paramVars, const QString& title,
                                                        std::uint32_t options) const {
    // A registered method comes first because it knows whether its title was built from a name,
    // which the bare title cannot tell. An unregistered title is split into components here, so
    // the method must be registered before its calls are rendered for the difference to show.
    if (const ZTCodeMethod* method = methodWithTitle(title))
        return callMethodStringUsingCallerVar(caller, prefixes, paramVars, *method, options);
    return callMethodString(caller, prefixes, paramVars, title, ZTCodeMethod::titleMethodComponents(title), options);
}

QString ZTCodeGenerator::callMethodStringUsingCallerVar(const QString& caller, const QStringList& prefixes,
                                                        const QStringList& paramVars, const ZTCodeMethod& method,
                                                        std::uint32_t options) const {
    // The extra bit is added to the caller's options, not put in their place, so choices such as
    // leaving out the semicolon survive.
    return callMethodString(caller, prefixes, paramVars, method.titleMethod(), method.titleMethodComponents(),
                            method.isTitleFromName() ? options | ZTCodeOptionAddAnimationMethod : options);
}

QString ZTCodeGenerator::callMethodStringForMethod(const ZTCodeMethod& method) const {
    // Passes no parameters, components or option bits, so even a title with ":" reaches the
    // back-end whole, and the bit for titles built from names is not set.
    return callMethodString(defaultCallerVar(), {}, {}, method.titleMethod(), std::nullopt, 0);
}

QString ZTCodeGenerator::commonCocoaMethodInitWithClassPrefix(const QString& prefix, const QString& name,
                                                              const CodeText& initMethod, bool isMutable) const {
    // Prefix "NS" and name "dictionary" give "NSMutableDictionary" when mutable and "NSDictionary"
    // otherwise.
    const QString cls = prefix + (isMutable ? QStringLiteral("Mutable") : QString()) + capitalizedStringFirstWord(name);
    // Where the language creates objects without an init method the title is empty, so
    // callMethodString in such a back-end must accept an empty title.
    const QString method = needInitMethod() ? initMethod.value_or(name) : QString();
    return callMethodString(cls, {}, {}, method, ZTCodeMethod::titleMethodComponents(method), ZTCodeOptionNoSemicolon);
}

QString ZTCodeGenerator::commonCocoaMethodInitWithClassName(const QString& className, const QString& initMethod,
                                                            const QStringList& paramVars, std::uint32_t options) const {
    // Goes through the registry lookup and passes the init method on without asking
    // needInitMethod; the initializer bit tells the back-end what kind of call it is. The
    // semicolon is left to the caller's options.
    return callMethodStringUsingCallerVar(className, paramVars, initMethod, options | ZTCodeOptionInitializerCall);
}

QString ZTCodeGenerator::declareCommonCocoaMethodInitWithClassName(const QString& className, const QString& var,
                                                                   const QString& initMethod) const {
    const QString method = needInitMethod() ? initMethod : QString();
    // The call becomes the initial value inside a declaration, so it must not carry a semicolon of
    // its own.
    const QString expression = callMethodString(className, {}, {}, method, ZTCodeMethod::titleMethodComponents(method),
                                                ZTCodeOptionNoSemicolon);
    return declarationStringFromClassName(className, var, expression, ZTCodeOptionSwiftLet | ZTCodeOptionNoTypeAnnotation);
}

// ---- Bindings ----

CodeText ZTCodeGenerator::bindPropertiesDeclarationStringFromBindContainer(
    const ZVCodeBindContainerInterface* container, std::uint32_t options) const {
    if (!container)
        return std::nullopt;
    QStringList lines;
    container->enumerateBindingsForType(0, [&](const ZVCodeBinding& binding, bool&) {
        if (const CodeText line = bindPropertyDeclarationString(binding, options))
            lines.append(*line);
    });
    // No usable binding gives an absent result instead of an empty text, so the caller can tell
    // that there is nothing to declare.
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(u'\n');
}

CodeText ZTCodeGenerator::bindPropertyDeclarationString(const ZVCodeBinding& binding, std::uint32_t options) const {
    // Gradient bindings have no declared class: the emitters write their colours inline.
    if (binding.bindType != 1)
        return std::nullopt;
    // The options are not used: the property is declared with option bits of 0.
    const CodeText cls = stringFromClass(ZTCodeClass::Color);
    if (!cls)
        return std::nullopt;
    return propertyDeclarationStringFromClassName(*cls, binding.name);
}

CodeText ZTCodeGenerator::bindPropertiesSetupValueStringFromBindContainer(
    const ZVCodeBindContainerInterface* container, std::uint32_t options) const {
    if (!container)
        return std::nullopt;
    QStringList lines;
    container->enumerateBindingsForType(0, [&](const ZVCodeBinding& binding, bool&) {
        // The name already carries any "self." prefix, so no separate property is passed. A
        // binding that is not a colour, or has no colour value, yields no value and so no line; a
        // colour binding without a value can thus be declared but not set up here.
        if (const CodeText line =
                setWithVarName(propertyNameFromBindProperty(binding, options), std::nullopt, stringFromBindType(binding)))
            lines.append(*line);
    });
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(u'\n');
}

QString ZTCodeGenerator::propertyNameFromBindProperty(const ZVCodeBinding& binding, std::uint32_t options) const {
    // The prefix follows the caller's option bit here, not needUseSelfForCalling as in
    // addSelfPrefixIfNeeded.
    return hasOption(options, ZTCodeOptionSelfPrefix) ? QStringLiteral("self.") + binding.name : binding.name;
}

CodeText ZTCodeGenerator::propertyStringFromBindPropertyOwner(const ZVCodeBindContainerInterface* container,
                                                              const ns::Object* owner, const QString& keypath,
                                                              std::uint32_t options) const {
    if (!container)
        return std::nullopt;
    const std::optional<ZVCodeBinding> binding = container->bindPropertyFromOwner(owner, keypath);
    // A binding without a name counts as none, since there would be no property to refer to.
    if (!binding || binding->name.isEmpty())
        return std::nullopt;
    // The same options serve both steps: the prefix is added first, then the back-end may wrap the
    // whole name.
    return enclosePropertyString(propertyNameFromBindProperty(*binding, options), options);
}

CodeText ZTCodeGenerator::stringFromBindType(const ZVCodeBinding& binding) const {
    // The colour is checked before it is dereferenced below; a colour binding may come without
    // one.
    if (binding.bindType != 1 || !binding.color)
        return std::nullopt;
    const CodeText cls = stringFromClass(ZTCodeClass::Color);
    if (!cls)
        return std::nullopt;
    return codegen::methodTextFromColor(*binding.color, *cls, false, isSwift(), useSwiftVersionAlternate_);
}
