/*
 * Builds Swift source text piece by piece: declarations, casts, if statements, closures, calls and
 * whole methods. Most functions are pure string work that choose a form from the option bits and
 * return it; one instead edits the template it is given, and one adds a property to the generator.
 * Calls and method texts share labelPosition, which decides where an Objective-C style title
 * splits into a Swift name and its first argument label, so a generated call and the method it
 * names are cut alike. Arguments, types and bodies go into the text as given, without being
 * parsed.
 */
#include "codegen/ZTCodeSwift.h"

#include "foundation/StringHelpers.h"

using codegen::CodeText;
using codegen::fill;

namespace {

// The first of "For" and "Of" (in that order of preference) in the text; -1 when neither.
qsizetype labelPosition(const QString& text) {
    // "For" wins even when "Of" stands earlier: "indexOfKeyForObject" gives 10, not 5. The search
    // is case-sensitive, so the "forKey" in "setValue:forKey:" is not found.
    const qsizetype forAt = text.indexOf(QLatin1String("For"));
    return forAt >= 0 ? forAt : text.indexOf(QLatin1String("Of"));
}

} // namespace

void ZTCodeSwift::handleBareMinimumImplementationString(QString& implementationTemplate) const {
    // Device type 1 alone gets the failable form. A template that already reads "init?(coder" is
    // left as it is, since the searched text has no question mark.
    if (deviceType() == 1)
        implementationTemplate.replace(QStringLiteral("init(coder aDecoder: NSCoder)"),
                                       QStringLiteral("init?(coder aDecoder: NSCoder)"));
}

QString ZTCodeSwift::enclosePropertyString(const QString& text, std::uint32_t options) const {
    // The suffix is put straight after the text, so an expression with operators has to arrive in
    // parentheses for ".cgColor" to apply to the whole of it.
    return hasOption(options, ZTCodeOptionCGColor) ? text + QStringLiteral(".cgColor") : text;
}

QString ZTCodeSwift::equivalentClassString(const QString& className) const {
    if (className == u"NSMutableDictionary")
        return QStringLiteral("Dictionary");
    if (className == u"BOOL")
        return QStringLiteral("Bool");
    if (className == u"NSString")
        return QStringLiteral("String");
    // Names are compared whole and an unlisted one passes through: "NSMutableDictionary" is
    // mapped, "NSDictionary" is not.
    return className;
}

QString ZTCodeSwift::stringFromStringsInArray(const QStringList& texts, bool enter) const {
    return QLatin1Char('[') + texts.join(enter ? QStringLiteral(", \n\t ") : QStringLiteral(", ")) + u']';
}

QString ZTCodeSwift::propertyDeclarationStringFromClassName(const QString& className, const QString& name,
                                                            std::uint32_t, const CodeText&) const {
    // The "!" makes the property an implicitly unwrapped optional, which Swift starts as nil, so
    // the class needs no initial value for it.
    return QStringLiteral("var ") + name + QStringLiteral(" : ") + className + u'!';
}

QString ZTCodeSwift::declarationStringFromClassName(const QString& className, const QString& name,
                                                    const QString& expression, std::uint32_t options) const {
    const QString keyword = hasOption(options, ZTCodeOptionSwiftLet) ? QStringLiteral("let") : QStringLiteral("var");
    // Without a class name, or with the option set, the annotation is left out and Swift infers
    // the type from the expression.
    if (!className.isEmpty() && !hasOption(options, ZTCodeOptionNoTypeAnnotation))
        return fill(QStringLiteral("%@ %@ : %@ = %@"), {keyword, name, className, expression});
    return fill(QStringLiteral("%@ %@ = %@"), {keyword, name, expression});
}

CodeText ZTCodeSwift::addPropertyDeclarationStringWithValue(const QString& className, const QString& name,
                                                            const QString& value, std::uint32_t options) const {
    const QString cls = equivalentClassString(className);
    // The test is for null, not for empty, so a caller without an initial value has to pass
    // QString() and not an empty literal.
    if (value.isNull())
        return propertyDeclarationStringFromClassName(cls, name, options);
    return declarationStringFromClassName(cls, name, value, options);
}

CodeText ZTCodeSwift::declareDictionaryNamed(const QString& name, const QString& keyType, const QString& valueType,
                                             std::uint32_t options) const {
    const QString keyword = hasOption(options, ZTCodeOptionSwiftLet) ? QStringLiteral("let") : QStringLiteral("var");
    // Gives an empty dictionary typed by its initializer, as in "var layers = [String:
    // CALayer]()". The key and value types skip equivalentClassString, so they have to be Swift
    // names already.
    return fill(QStringLiteral("%@ %@ = [%@: %@]()"), {keyword, name, keyType, valueType});
}

void ZTCodeSwift::addPropertyDictionaryDeclarationStringNamed(const QString& name, const QString& keyType,
                                                              const QString& valueType, std::uint32_t options) {
    // The dereference relies on declareDictionaryNamed returning a text, which this class's
    // version does for all input.
    addPropertyWithName(name, *declareDictionaryNamed(name, keyType, valueType, options));
}

QString ZTCodeSwift::isEqualToStringFirstStr(const QString& first, const QString& second, std::uint32_t) const {
    return fill(QStringLiteral("%@ == %@"), {first, second});
}

QString ZTCodeSwift::castVar(const QString& var, const QString& type, std::uint32_t options) const {
    QString op = QStringLiteral("as");
    // The conditional cast wins when both bits are set. With neither, plain "as" is left, which
    // Swift accepts only for casts it can prove when compiling.
    if (hasOption(options, ZTCodeOptionConditionalCast))
        op = QStringLiteral("as?");
    else if (hasOption(options, ZTCodeOptionForcedCast))
        op = QStringLiteral("as!");
    return var + u' ' + op + u' ' + type;
}

QString ZTCodeSwift::ifStatementHeader(const QString& header, const QString& body, std::uint32_t options) const {
    if (hasOption(options, ZTCodeOptionOneLine))
        return fill(QStringLiteral("if (%@){ %@}"), {header, body});
    // No parentheses in this form: Swift rejects an optional binding such as "let a = b" inside
    // them.
    return fill(QStringLiteral("if %@{\n%@\n}"), {header, body});
}

QString ZTCodeSwift::ifStatementHeader(const QString& header, const QString& body, const CodeText& elseBody,
                                       std::uint32_t options) const {
    QString text = hasOption(options, ZTCodeOptionOneLine) ? fill(QStringLiteral("if (%@) {%@}"), {header, body})
                                                           : fill(QStringLiteral("if %@{\n%@\n}"), {header, body});
    // Presence decides, not content: an empty else text still writes an empty else block. The
    // one-line option shapes the if part only.
    if (elseBody)
        text += fill(QStringLiteral("else{\n%@\n}"), {*elseBody});
    return text;
}

QString ZTCodeSwift::ifStatementHeaders(const QStringList& headers, const QStringList& bodies, const CodeText& elseBody,
                                        std::uint32_t options) const {
    // Separate ifs are each tested even after an earlier one held, and a final else then belongs
    // to the last of them alone.
    const QString keyword = hasOption(options, ZTCodeOptionSeparateIfs) ? QStringLiteral("if") : QStringLiteral("else if");
    QString text;
    for (qsizetype i = 0; i < headers.size(); ++i) {
        // The headers set the number of branches: a missing body gives an empty branch, and
        // surplus bodies are ignored.
        const QString body = i < bodies.size() ? bodies[i] : QString();
        if (i == 0)
            text += fill(QStringLiteral("if %@{\n%@\n}"), {headers[i], body});
        else
            text += fill(QStringLiteral("\n%@ %@{\n%@\n}"), {keyword, headers[i], body});
    }
    if (elseBody)
        text += fill(QStringLiteral("else{\n%@\n}"), {*elseBody});
    return text;
}

QString ZTCodeSwift::encloseIfStatementHeader(const QString& header, const QString& body, std::uint32_t options) const {
    // Parentheses are the default here, unlike the multi-line form of ifStatementHeader, so a
    // header holding an optional binding needs the option.
    if (hasOption(options, ZTCodeOptionSwiftIfNoParentheses))
        return fill(QStringLiteral("if %@{\n%@\n}"), {header, body});
    return fill(QStringLiteral("if (%@){\n%@\n}"), {header, body});
}

QString ZTCodeSwift::blockWithName(const CodeText& name, const CodeText& returnType, const QStringList& paramTypes,
                                   const QStringList& paramNames, std::uint32_t options) const {
    QStringList params;
    if (hasOption(options, ZTCodeOptionClosureParamNamesOnly)) {
        params = paramNames;
    } else {
        // A type without a name, or with an empty one, stands alone: types "Bool" and "Int" with
        // the single name "finished" give "finished: Bool, Int".
        for (qsizetype i = 0; i < paramTypes.size(); ++i)
            params.append(i < paramNames.size() && !paramNames[i].isEmpty() ? paramNames[i] + QStringLiteral(": ") +
                                                                                   paramTypes[i]
                                                                             : paramTypes[i]);
    }
    const QString text = fill(QStringLiteral("%@(%@) -> %@"), {name.value_or(QString()), params.join(QStringLiteral(", ")),
                                                               returnType.value_or(QStringLiteral("Void"))});
    // The optional form needs the outer parentheses: "(Bool) -> Void?" would be a closure
    // returning an optional, "((Bool) -> Void)?" is an optional closure.
    return hasOption(options, ZTCodeOptionOptional) ? QLatin1Char('(') + text + QStringLiteral(")?") : text;
}

QString ZTCodeSwift::callMethodString(const QString& caller, const QStringList& prefixes, const QStringList& paramVars,
                                      const QString& title, const std::optional<QStringList>& componentsIn,
                                      std::uint32_t options) const {
    const bool initializer = hasOption(options, ZTCodeOptionInitializerCall);
    QString methodTitle = title;
    std::optional<QStringList> components = componentsIn;
    // An empty component list is treated like none, so the code below may read the first component
    // without checking.
    if (components && components->isEmpty())
        components.reset();

    // An initializer drops everything up to its "With": "initWithFrame:" labels "frame".
    if (initializer) {
        QString& first = components ? (*components)[0] : methodTitle;
        // A "With" behind the first colon belongs to a later component and must not cut the first
        // one.
        const qsizetype colon = first.indexOf(u':');
        const qsizetype with = first.indexOf(QLatin1String("With"));
        if (with >= 0 && (colon < 0 || with < colon))
            first = lowercaseStringFirstWord(first.mid(with + 4));
    }

    if (!components) {
        // Calls on self are written unqualified. For other callers an empty title means the caller
        // itself is called, as in "CALayer()".
        if (caller == u"self")
            return methodTitle + QStringLiteral("()");
        if (methodTitle.isEmpty())
            return caller + QStringLiteral("()");
        return caller + u'.' + methodTitle + QStringLiteral("()");
    }

    // The label of the first argument and where the first component is cut for it.
    QString label;
    qsizetype cut = -1;
    // The label rule reads the platform's and the helper class's own names; in a title made
    // from a document's name "For" and "Of" are the user's letters ("forever", "offset").
    const qsizetype at = hasOption(options, ZTCodeOptionAddAnimationMethod) ? -1 : labelPosition(methodTitle);
    // For "animationForKey:" the position is 9, inside the 15 letters of the first component: the
    // name is cut to "animation" and the label becomes "forKey:". A match at 0 would leave no
    // name, and one past the first component belongs to a later argument, so neither is cut.
    if (at > 0 && at < (*components)[0].size()) {
        QString rest = lowercaseStringFirstWord(methodTitle.mid(at));
        label = rest.left(rest.indexOf(u':') < 0 ? rest.size() : rest.indexOf(u':')) + u':';
        cut = at;
    } else if (at < 0 && !prefixes.isEmpty()) {
        // Without a label in the title the caller's first prefix serves as one, and the whole
        // first component stays as the method name.
        label = prefixes[0] + u':';
        cut = (*components)[0].size();
    }

    QString text;
    // An initializer opens its parenthesis here and the other calls open theirs at the first
    // component, so the loop must treat the two differently.
    if (caller != u"self")
        text = initializer ? caller + u'(' : caller + u'.';
    for (qsizetype i = 0; i < components->size(); ++i) {
        const QString& component = (*components)[i];
        // Components decide the number of arguments; one without a variable is passed as nil.
        const QString a = i < paramVars.size() ? paramVars[i] : QStringLiteral("nil");
        if (i > 0)
            text += fill(QStringLiteral(", %@:%@"), {component, a});
        else if (initializer)
            text += fill(QStringLiteral("%@:%@"), {component, a});
        else if (cut >= 0)
            text += fill(QStringLiteral("%@(%@ %@"), {component.left(cut), label, a});
        else
            text += fill(QStringLiteral("%@(%@"), {component, a});
    }
    return text + u')';
}

QString ZTCodeSwift::methodFunctionStringWithMethod(const ZTCodeMethod& method) const {
    QString name = method.firstTitleMethod();
    QString label;
    // The same cut as in callMethodString: "animationForKey" becomes the name "animation" with the
    // label "forKey". A title made from a document's name is kept whole, as its call is.
    if (const qsizetype at = method.isTitleFromName() ? -1 : labelPosition(name); at > 0) {
        label = lowercaseStringFirstWord(name.mid(at));
        name = name.left(at);
    }

    QString params;
    const std::optional<QStringList> components = method.titleMethodComponents();
    // Parameters are written only if the method both counts some and has title components; their
    // number then follows the components.
    const qsizetype count = method.paramCount() > 0 && components ? components->size() : 0;
    for (qsizetype i = 0; i < count; ++i) {
        const QString type = i < method.paramTypes().size() ? method.paramTypes()[i] : QString();
        QString paramName = i < method.paramNames().size() ? method.paramNames()[i] : QString();
        // An overridden property has no parameter name. Clearing it leaves ": CGRect" in params,
        // which then follows the variable name directly in "override var frame: CGRect".
        if (method.methodType() == ZTCodeMethod::OverrideSetter)
            paramName.clear();
        QString p = i == 0 ? paramName + QStringLiteral(": ") + type
                           : QStringLiteral(", ") + lowercaseStringFirstWord(paramName) + QStringLiteral(": ") + type;
        if (i < method.defaultValues().size() && !method.defaultValues()[i].isEmpty())
            p += QStringLiteral(" = ") + method.defaultValues()[i];
        // The label precedes the parameter name, giving "forKey key: String": callers write the
        // first word, the body uses the second.
        if (i == 0 && !label.isEmpty())
            p = label + u' ' + p;
        params += p;
    }

    const QString observer = QStringLiteral("didSet{\n") + method.bodyString() + QStringLiteral("\n}");
    QString text;
    // The method type matters only in the else branch, for void methods and actions; an action is
    // written without its return class.
    if (method.returnClass() != u"void" && !method.isIBActionMethod()) {
        text = fill(QStringLiteral("func %@(%@) -> %@{\n%@\n}"), {name, params, method.returnClass(), method.bodyString()});
    } else {
        switch (method.methodType()) {
        case ZTCodeMethod::OverrideSetter:
            text = fill(QStringLiteral("override var %@%@{\n%@\n}"), {method.varName(), params, observer});
            break;
        case ZTCodeMethod::ObservedProperty: {
            // value(0) gives an empty string for an empty list, where indexing would be out of
            // range.
            QString type = method.paramTypes().value(0);
            if (!method.initialValue().isEmpty())
                type += QStringLiteral(" = ") + method.initialValue();
            text = fill(QStringLiteral("var %@: %@{\n%@\n}"), {method.varName(), type, observer});
            break;
        }
        case ZTCodeMethod::OverrideMethod:
            text = QStringLiteral("override ") +
                   fill(QStringLiteral("func %@(%@){\n%@\n}"), {name, params, method.bodyString()});
            break;
        default: text = fill(QStringLiteral("func %@(%@){\n%@\n}"), {name, params, method.bodyString()}); break;
        }
    }
    if (method.isIBActionMethod())
        text.prepend(QStringLiteral("@IBAction "));
    return text;
}
