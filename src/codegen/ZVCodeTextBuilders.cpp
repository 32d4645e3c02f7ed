// The code-text builders: the small operations that turn names and formatted value texts into
// one statement, expression or method text of the run's language, clean and align statement
// lists, and indent a finished file by brace depth.
#include "codegen/ZVCodeGenerator.h"

#include "foundation/StringHelpers.h"
#include "platform/ns/Value.h"

#include <QRegularExpression>

#include <cmath>

using codegen::CodeText;
using codegen::fill;

namespace {

// Only the Objective-C forms use this; the Swift branches leave the semicolon out even when the
// caller asks for one.
QString semicolonIf(bool on) { return on ? QStringLiteral(";") : QString(); }

// The Swift spelling of a type written for Objective-C: a trailing "*" (or "* ") goes.
QString swiftClassText(const QString& cls) {
    // One star at most is removed, and a space in front of it stays: "UIColor*" and "UIColor* "
    // both give "UIColor", while "UIColor *" gives "UIColor" with a trailing space. A text without
    // a star is returned as it is.
    if (cls.endsWith(u'*'))
        return cls.left(cls.size() - 1);
    if (cls.endsWith(QLatin1String("* ")))
        return cls.left(cls.size() - 2);
    return cls;
}

} // namespace

// ---- Methods ----

QString ZVCodeGenerator::methodDeclarationStringForName(const QString& name, const CodeText& returnClass,
                                                        const CodeText& parameterClass,
                                                        const CodeText& parameterVar) const {
    // The presence of parameterClass decides whether there is a parameter; a variable name without
    // a class is ignored. The name play with IBAction, id and sender gives "-
    // (IBAction)play:(id)sender;" after a line break. The language is not consulted: the result is
    // an Objective-C declaration in any run.
    const QString param = parameterClass
                              ? fill(QStringLiteral(":(%@)%@"), {*parameterClass, parameterVar.value_or(QString())})
                              : QString();
    return fill(QStringLiteral("\n- (%@)%@%@;"), {returnClass.value_or(QStringLiteral("void")), name, param});
}

QString ZVCodeGenerator::IBActionMethodDeclarationStringForName(const QString& name) const {
    return methodDeclarationStringForName(name, QStringLiteral("IBAction"), QStringLiteral("id"), QStringLiteral("sender"));
}

QString ZVCodeGenerator::enclosedInBracketForText(const QString& body, const QString& methodName,
                                                  const CodeText& returnClass, const CodeText& parameterClass,
                                                  const CodeText& parameterVar) const {
    // Objective-C takes the class texts as written and falls back to void when no return class is
    // given. The body stands on lines of its own between the braces, which lets
    // appendTabWhenBracketForMutableString() indent it by depth later.
    if (!isSwiftLanguage()) {
        const QString param = parameterClass
                                  ? fill(QStringLiteral(":(%@)%@"), {*parameterClass, parameterVar.value_or(QString())})
                                  : QString();
        return fill(QStringLiteral("\n- (%@)%@%@{\n%@\n}\n"),
                    {returnClass.value_or(QStringLiteral("void")), methodName, param, body});
    }
    QString param;
    if (parameterClass) {
        // Objective-C's id has no meaning as a Swift type, so it is translated here; other
        // parameter classes are used unchanged and must already be Swift names.
        const QString cls = *parameterClass == u"id" ? QStringLiteral("AnyObject") : *parameterClass;
        param = fill(QStringLiteral("%@: %@"), {parameterVar.value_or(QString()), cls});
    }
    QString attribute;
    QString arrow;
    // In Swift, IBAction and IBOutlet are attributes in front of the declaration, not return
    // types. IBAction thus gives "@IBAction func play(...)", whereas a return class "UIImage*"
    // loses its star and gives "func play(...) -> UIImage". With no return class neither part is
    // written.
    if (returnClass && (*returnClass == u"IBAction" || *returnClass == u"IBOutlet")) {
        attribute = QStringLiteral("@") + *returnClass + u' ';
    } else if (returnClass) {
        QString cls = *returnClass;
        if (cls.endsWith(u'*'))
            cls.chop(1);
        arrow = QStringLiteral(" -> ") + cls;
    }
    return fill(QStringLiteral("\n%@func %@(%@)%@{\n%@\n}\n"), {attribute, methodName, param, arrow, body});
}

// Swift gets "AnyObject!" explicitly, because plain "id" would be turned into a non-optional
// AnyObject by enclosedInBracketForText().
QString ZVCodeGenerator::enclosedInIBACtionBracketForText(const QString& body, const QString& methodName) const {
    return enclosedInBracketForText(body, methodName, QStringLiteral("IBAction"),
                                    isSwiftLanguage() ? QStringLiteral("AnyObject!") : QStringLiteral("id"),
                                    QStringLiteral("sender"));
}

// ---- Calls ----

QString ZVCodeGenerator::methodCallingForTemplateName(const QString& identifier, const QStringList& parameters,
                                                      const QString& callerVar, const CodeText& returnVariableName,
                                                      bool semicolon) {
    // Building the call also registers the helper template, so the method is not a pure text
    // builder: the template stays on the needed list even if the caller throws the returned text
    // away.
    const QString caller = helperCallerForTemplateName(identifier, callerVar);
    const QString declaration = methodDeclareOfTemplateName(identifier).value_or(QString());
    const bool swift = isSwiftLanguage();
    QString call;
    // With one parameter the colon or the parentheses are added here, so the declaration of such a
    // template is just the method name without a colon.
    if (parameters.size() == 1) {
        call = swift ? fill(QStringLiteral("%@.%@(%@)"), {caller, declaration, parameters[0]})
                     : fill(QStringLiteral("[%@ %@:%@]%@"), {caller, declaration, parameters[0], semicolonIf(semicolon)});
    } else if (parameters.isEmpty()) {
        call = swift ? fill(QStringLiteral("%@.%@()"), {caller, declaration})
                     : fill(QStringLiteral("[%@ %@]%@"), {caller, declaration, semicolonIf(semicolon)});
    } else {
        // The declaration's pieces, not the parameters, set the number of arguments: missing ones
        // become nil and surplus ones are dropped. For "move:to:" with a and b, Objective-C gives
        // "[self move:a to:b]" and Swift "self.move(a, to:b)", the first piece being the method
        // name. The empty part after the last colon is skipped, or it would become a third
        // argument.
        QStringList pieces = declaration.split(u':', Qt::SkipEmptyParts);
        if (swift) {
            call = caller + u'.';
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                const QString p = i < parameters.size() ? parameters[i] : QStringLiteral("nil");
                call += i == 0 ? pieces[i] + u'(' + p : QStringLiteral(", ") + pieces[i] + u':' + p;
            }
            call += u')';
        } else {
            call = QLatin1Char('[') + caller;
            for (qsizetype i = 0; i < pieces.size(); ++i)
                call += u' ' + pieces[i] + u':' + (i < parameters.size() ? parameters[i] : QStringLiteral("nil"));
            call += u']' + semicolonIf(semicolon);
        }
    }
    // Added around the finished call, so an Objective-C semicolon already stands at the end and
    // must not be added again.
    if (returnVariableName)
        call = fill(QStringLiteral("%@ = %@"), {*returnVariableName, call});
    if (swift) {
        // Swift needs no explicit self for its own methods, so "p = self.move(a, to:b)" becomes "p
        // = move(a, to:b)". Only the first match goes, and 5 is the length of "self.". With
        // another caller, the first match can be inside an argument.
        const qsizetype at = call.indexOf(QLatin1String("self."));
        if (at >= 0)
            call.remove(at, 5);
    }
    return call;
}

// A missing owner in Swift gives a bare "name()", which calls the method on the implicit self.
QString ZVCodeGenerator::methodOwnerName(const CodeText& owner, const QString& methodName, bool useSemicolon) const {
    if (isSwiftLanguage())
        return fill(QStringLiteral("%@%@()"), {owner ? *owner + u'.' : QString(), methodName});
    return fill(QStringLiteral("[%@ %@]%@"), {owner.value_or(QString()), methodName, semicolonIf(useSemicolon)});
}

// The parameters arrive as one finished text and are inserted as they are, so several arguments
// must already be joined in the syntax of the run's language.
QString ZVCodeGenerator::methodOwnerName(const CodeText& owner, const QString& methodName, const QString& params,
                                         bool useSemicolon) const {
    if (isSwiftLanguage())
        return fill(QStringLiteral("%@%@(%@)"), {owner ? *owner + u'.' : QString(), methodName, params});
    return fill(QStringLiteral("[%@ %@:%@]%@"), {owner.value_or(QString()), methodName, params, semicolonIf(useSemicolon)});
}

QString ZVCodeGenerator::methodSelf(const QString& method) const {
    return isSwiftLanguage() ? method + QStringLiteral("()") : fill(QStringLiteral("[self %@];"), {method});
}

// Without a parameter both languages fall back to the form with no argument, so callers can pass
// an optional text straight through. The shorter overload above differs in always ending the
// Objective-C call with a semicolon.
QString ZVCodeGenerator::methodSelf(const QString& method, const CodeText& param, bool useSemicolon) const {
    if (isSwiftLanguage())
        return param ? fill(QStringLiteral("%@(%@)"), {method, *param}) : method + QStringLiteral("()");
    return param ? fill(QStringLiteral("[self %@:%@]%@"), {method, *param, semicolonIf(useSemicolon)})
                 : fill(QStringLiteral("[self %@]%@"), {method, semicolonIf(useSemicolon)});
}

// The Objective-C form ends with a semicolon, so it fits only at the end of a statement, for
// instance as the value of an assignment; it cannot be nested in another call.
QString ZVCodeGenerator::classNameInitWithFrame(const QString& className, const QString& frame) const {
    return isSwiftLanguage() ? fill(QStringLiteral("%@(frame:%@)"), {className, frame})
                             : fill(QStringLiteral("[[%@ alloc] initWithFrame:%@];"), {className, frame});
}

// Only macOS selects NSImage; any other platform value gets UIImage. The result is an expression
// without a semicolon in both languages, and the name goes through the language's literal helper
// instead of being quoted by hand.
QString ZVCodeGenerator::imageNamed(const QString& name) const {
    const QString cls = codeType() == ZVCodeTypeMacOS ? QStringLiteral("NSImage") : QStringLiteral("UIImage");
    return isSwiftLanguage() ? fill(QStringLiteral("%@(named:%@)"), {cls, codegen::swiftStringLiteral(name)})
                             : fill(QStringLiteral("[%@ imageNamed:%@]"), {cls, codegen::objcStringLiteral(name)});
}

// ---- Declarations ----

QString ZVCodeGenerator::declareStringWithClassName(const CodeText& className, const QString& varName,
                                                    const CodeText& parameter, bool addRefSignIfObjC,
                                                    bool useTypeForSwift) const {
    // The class name has three states. Absent means an assignment to an existing variable; empty
    // means, in Swift, a var whose type is inferred; otherwise it is declared. For CGFloat, w and
    // 10, Objective-C gives "CGFloat w = 10;", Swift with useTypeForSwift "var w : CGFloat = 10"
    // and without it "var w = CGFloat(10)", where the value becomes an initializer argument.
    const QString value = parameter.value_or(QString());
    if (!isSwiftLanguage()) {
        if (!className)
            return fill(QStringLiteral("%@ = %@;"), {varName, value});
        return fill(QStringLiteral("%@ %@%@ = %@;"),
                    {*className, addRefSignIfObjC ? QStringLiteral("*") : QString(), varName, value});
    }
    if (!className)
        return fill(QStringLiteral("%@ = %@"), {varName, value});
    const QString cls = swiftClassText(*className);
    if (className->isEmpty())
        return fill(QStringLiteral("var %@ = %@"), {varName, value});
    if (useTypeForSwift)
        return fill(QStringLiteral("var %@%@ = %@"), {varName, QStringLiteral(" : ") + cls, value});
    return fill(QStringLiteral("var %@ = %@(%@)"), {varName, cls, value});
}

QString ZVCodeGenerator::declareDictionaryStringWithClassName(const CodeText& className, const QString& varName,
                                                              const CodeText& parameter, bool useAnyType) const {
    if (!isSwiftLanguage())
        return declareStringWithClassName(className, varName, parameter);
    // Swift ignores the class name here. The [String: Any] annotation matters for literals with
    // values of different types, which Swift refuses to infer by itself.
    return fill(QStringLiteral("var %@%@ = %@"),
                {varName, useAnyType ? QStringLiteral(": [String: Any]") : QString(), parameter.value_or(QString())});
}

QString ZVCodeGenerator::declareSwiftWithType(const CodeText& type, const QString& varName,
                                              const CodeText& parameter) const {
    // Objective-C runs get an empty text, not an untyped declaration. In Swift the variable is a
    // let, so later statements cannot assign to it; declareStringWithClassName() writes a var
    // instead.
    if (!isSwiftLanguage())
        return {};
    if (!type)
        return fill(QStringLiteral("let %@ = %@"), {varName, parameter.value_or(QString())});
    return fill(QStringLiteral("let %@ : %@ = %@"), {varName, *type, parameter.value_or(QString())});
}

QString ZVCodeGenerator::multiDeclareStringWithClassName(const CodeText& className, const QStringList& varNames,
                                                         const QStringList& parameters, bool addRefSignIfObjC) const {
    QStringList entries;
    const bool swift = isSwiftLanguage();
    const QString cls = className ? (swift ? swiftClassText(*className) : *className) : QString();
    // The first entry alone carries the type, and the rest follow as "name = value". CGFloat with
    // a, b and 1, 2 gives "CGFloat a = 1, b = 2;" in Objective-C and "let a = CGFloat(1), b = 2;"
    // in Swift, where the closing semicolon is allowed too. A name without a matching parameter
    // gets an empty value, since value(i) tolerates an index past the end.
    for (qsizetype i = 0; i < varNames.size(); ++i) {
        const QString value = parameters.value(i);
        if (i == 0 && className) {
            if (!swift)
                entries.append(fill(QStringLiteral("%@ %@%@ = %@"),
                                    {cls, addRefSignIfObjC ? QStringLiteral("*") : QString(), varNames[i], value}));
            else if (cls.isEmpty())
                entries.append(fill(QStringLiteral("let %@ = %@"), {varNames[i], value}));
            else
                entries.append(fill(QStringLiteral("let %@ = %@(%@)"), {varNames[i], cls, value}));
        } else {
            entries.append(fill(QStringLiteral("%@ = %@"), {varNames[i], value}));
        }
    }
    return entries.join(QStringLiteral(", ")) + u';';
}

QString ZVCodeGenerator::propertyDeclarationForPathContainer(const QString& layerVarName, const QString& prefix,
                                                             const QString& suffix) const {
    return prefix + layerVarName + suffix;
}

// ---- Statements and expressions ----

CodeText ZVCodeGenerator::setWithVarName(const QString& var, const CodeText& property, const CodeText& value) const {
    // No value means no statement, not an empty one: the list builders below drop absent texts, so
    // a set-up list can offer each property and keep only those that have a value. In Objective-C,
    // layer, opacity and 0.5 give "layer.opacity = 0.5;".
    if (!value)
        return std::nullopt;
    return fill(QStringLiteral("%@%@ = %@%@"), {var, property ? QStringLiteral(".") + *property : QString(), *value,
                                                semicolonIf(!isSwiftLanguage())});
}

QString ZVCodeGenerator::stringIsEqualToString(const QString& string, const QString& var) const {
    return isSwiftLanguage() ? fill(QStringLiteral("%@ == %@"), {var, codegen::swiftStringLiteral(string)})
                             : fill(QStringLiteral("[%@ isEqualToString:%@]"), {var, codegen::objcStringLiteral(string)});
}

QString ZVCodeGenerator::setWantsLayerString() const {
    return isSwiftLanguage() ? QStringLiteral("self.wantsLayer = true") : QStringLiteral("[self setWantsLayer:YES];");
}

QString ZVCodeGenerator::ifStringParam(const QString& condition, const QString& content,
                                       const CodeText& elseContent) const {
    // An empty else text is treated like a missing one, so no empty else block is written. The
    // else starts on a new line, which keeps the closing and opening braces on separate lines for
    // the indenter.
    const QString elsePart =
        elseContent && !elseContent->isEmpty() ? fill(QStringLiteral("\nelse{\n%@\n}"), {*elseContent}) : QString();
    return fill(QStringLiteral("if(%@){\n%@\n}%@"), {condition, content, elsePart});
}

// In Objective-C the object text stands where the loop variable is declared, so it must include
// the type, as in "CALayer *layer"; in Swift it is only the name.
QString ZVCodeGenerator::fastLoopStringArray(const QString& array, const QString& object, const QString& content) const {
    return isSwiftLanguage() ? fill(QStringLiteral("for %@ in %@{\n%@\n}"), {object, array, content})
                             : fill(QStringLiteral("for (%@ in %@){\n%@\n}"), {object, array, content});
}

QString ZVCodeGenerator::commentString(const QString& text) const {
    return QStringLiteral("//") + codegen::commentText(text);
}

QString ZVCodeGenerator::typeCastingWithType(const QString& type, bool useRefSignIfObjC, const QString& varName,
                                             bool putInClosure) const {
    const QString cast =
        isSwiftLanguage()
            ? fill(QStringLiteral("%@ as %@"), {varName, type})
            : fill(QStringLiteral("(%@)%@"), {useRefSignIfObjC ? type + QStringLiteral(" *") : type, varName});
    // The outer parentheses are needed when a member is used on the result: in both languages
    // member access binds tighter than the cast, so without them the cast would apply to the
    // member's value.
    return putInClosure ? QLatin1Char('(') + cast + u')' : cast;
}

QString ZVCodeGenerator::stringFromDegreeToRadian(double degrees) const {
    // Written as a negated comparison so that NaN, for which each ordered comparison is false,
    // also gives "0". An angle such as 0.000005 falls below the limit and gives "0" as well. Other
    // angles stay in degrees inside an expression, so the generated code does the conversion.
    if (!(std::fabs(degrees) >= 0.00001))
        return QStringLiteral("0");
    const QString d = codegen::floatDecimalText(degrees, 2);
    return fill(isSwiftLanguage() ? QStringLiteral("%@ * CGFloat.pi/180") : QStringLiteral("%@ * M_PI/180"), {d});
}

QString ZVCodeGenerator::stringFromText(const QString& text) const {
    return isSwiftLanguage() ? codegen::swiftStringLiteral(text) : codegen::objcStringLiteral(text);
}

// With enter set, the items are spread over lines, the break coming after each comma. The items
// must already be expressions of the language; an empty list gives "[]" or "@[]".
QString ZVCodeGenerator::stringFromStringsInArray(const QStringList& items, bool enter) const {
    const QString joined = items.join(enter ? QStringLiteral(", \n\t ") : QStringLiteral(", "));
    return (isSwiftLanguage() ? QStringLiteral("[") : QStringLiteral("@[")) + joined + u']';
}

QString ZVCodeGenerator::stringFromStringArray(const QString& array, const QString& object) const {
    // Swift has no message sends: the array grows by concatenation there.
    if (isSwiftLanguage())
        return fill(QStringLiteral("%@ + [%@]"), {array, object});
    return fill(QStringLiteral("[%@ arrayByAddingObject:%@]"), {array, object});
}

// A method name may come with or without its leading dot: both ".cgPath" and "cgPath" give
// "v.map{$0.cgPath}". Otherwise the text is the whole closure body. The syntax is Swift's and the
// language is not checked, so only Swift output can use it.
QString ZVCodeGenerator::mapVarname(const QString& var, const QString& closureParams, bool isMethod) const {
    if (!isMethod)
        return fill(QStringLiteral("%@.map{%@}"), {var, closureParams});
    QString closure = closureParams;
    if (closure.startsWith(u'.'))
        closure.remove(0, 1);
    return fill(QStringLiteral("%@.map{$0.%@}"), {var, closure});
}

CodeText ZVCodeGenerator::propertyStringFromBindPropertyOwner(const ns::Object* owner, const QString& keypath) const {
    auto* self = const_cast<ZVCodeGenerator*>(this);
    // Held in a local for the length of the call, because the back-end receives only the plain
    // pointer from get().
    const auto container = self->codeBindContainer();
    return curLang_->propertyStringFromBindPropertyOwner(container.get(), owner, keypath, ZTCodeOptionSelfPrefix);
}

CodeText ZVCodeGenerator::propertyStringFromBindPropertyOwner(const ns::Object* owner, const QString& keypath,
                                                              std::int64_t index, std::uint32_t options) const {
    // An index addresses one element of a list-valued property through a suffix: "colors" with
    // index 2 is looked up as "colors_2". ns::NotFound means the property itself, without a
    // suffix.
    const QString indexed = index == ns::NotFound ? keypath : keypath + u'_' + QString::number(index);
    auto* self = const_cast<ZVCodeGenerator*>(this);
    const auto container = self->codeBindContainer();
    // The self prefix is added to whatever options the caller passes, so both overloads name the
    // property in the same way.
    return curLang_->propertyStringFromBindPropertyOwner(container.get(), owner, indexed,
                                                         options | ZTCodeOptionSelfPrefix);
}

// Nothing is returned for a platform that is neither iOS nor macOS. generatedClassType() below
// differs on purpose of use: it must always yield a superclass name and falls back to UIView.
CodeText ZVCodeGenerator::viewClassTypeText() const {
    if (codeType() == ZVCodeTypeIOS)
        return QStringLiteral("UIView");
    if (codeType() == ZVCodeTypeMacOS)
        return QStringLiteral("NSView");
    return std::nullopt;
}

QString ZVCodeGenerator::generatedClassType() const {
    return codeType() == ZVCodeTypeMacOS ? QStringLiteral("NSView") : QStringLiteral("UIView");
}

// ---- Registries ----

QString ZVCodeGenerator::helperCallerForTemplateName(const QString& identifier, const QString& callerVar) {
    // Registered before any return, so the template is recorded as needed whoever the caller turns
    // out to be.
    addToFunctionsTemplateNamed(identifier);
    // Only the literal text "self" is redirected. Such a call goes to the shared helper class when
    // useClassForOtherMethods_ is set; otherwise the template is also noted in
    // selfHelperTemplateNames_, as one the class calls on itself.
    if (callerVar != u"self")
        return callerVar;
    if (useClassForOtherMethods_)
        return kZVMethodClassName;
    if (!selfHelperTemplateNames_.contains(identifier))
        selfHelperTemplateNames_.append(identifier);
    return callerVar;
}

void ZVCodeGenerator::addToFunctionsTemplateNamed(const QString& identifier) {
    // Checked before appending, so each template appears once, in the order of first request.
    if (!neededFunctionTemplateNames_.contains(identifier))
        neededFunctionTemplateNames_.append(identifier);
}

void ZVCodeGenerator::addToBezierPathsEnclosedMethodStrings(const CodeText& method) {
    // Every shape offers its method: a scan of the list per offer made a scene quadratic.
    if (method && !bezierPathsEnclosedMethodSet_.contains(*method)) {
        // The set answers the lookup and the list keeps the order of first offer. Both must change
        // together: a text in only one of them would be written twice or never.
        bezierPathsEnclosedMethodSet_.insert(*method);
        bezierPathsEnclosedMethodStrings_.append(*method);
    }
}

bool ZVCodeGenerator::isFirstPathMethodRequest(const void* owner) {
    // True only for the first request with this combination of owner, attribute option and prefix
    // type. The same owner asked again under another prefix type counts as new. Owners are
    // compared by address, not by content.
    return pathMethodRequests_.emplace(owner, globalAttributeOption_, prefixVarnameType_).second;
}

// ---- Statement lists ----

QStringList ZVCodeGenerator::createArrayWithouNil(const std::vector<CodeText>& statements) const {
    return codegen::presentTexts(statements);
}

QStringList ZVCodeGenerator::createStringArrayWithouNil(const std::vector<CodeText>& statements) const {
    QStringList texts = codegen::presentTexts(statements);
    // Without alignment the result equals that of createArrayWithouNil(): absent texts removed,
    // order kept.
    if (!alignCode_)
        return texts;
    std::vector<qsizetype> columns;
    qsizetype maximum = 0;
    for (const QString& t : texts) {
        // The first '=' of each text is its column, or -1 when it has none. Columns of 40 or more
        // do not raise the maximum, so one long left side does not push all the others far to the
        // right.
        const qsizetype column = t.indexOf(u'=');
        columns.push_back(column);
        if (column >= 0 && column < 40 && column > maximum)
            maximum = column;
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const qsizetype column = columns[std::size_t(i)];
        // Spaces go in just before the '='. For "a = 1" and "width = 2" the columns are 2 and 6,
        // so the first gets 4 spaces and both signs stand at 6. Texts without '=' and those past
        // the limit stay unchanged, as the maximum never exceeds 39.
        if (column >= 0 && column < maximum)
            texts[i].insert(column, QString(maximum - column, u' '));
    }
    return texts;
}

// ---- Indentation ----

QString ZVCodeGenerator::appendTabWhenBracketForMutableString(const QString& text, bool forceAppendEachLine) {
    // Lines end at LF, CR, CRLF, U+2028, U+2029 and U+0085; a final line break ends the last
    // line, it does not start an empty one. One pass over the text, no list of lines.
    qsizetype depth = forceAppendEachLine ? 1 : 0;
    // Counts each line written, preprocessor lines and empty ones included, and ends up in
    // currentCodeLine_.
    qsizetype lines = 0;
    QString out;
    out.reserve(text.size() + text.size() / 4);
    QString tabs;
    const auto indentLine = [&](QStringView line) {
        ++lines;
        // Preprocessor lines stay at the left margin, and their braces are ignored, so a macro
        // containing a brace does not shift the lines after it.
        if (line.startsWith(u'#')) {
            out += line;
            out += u'\n';
            return;
        }
        bool opens = false;
        bool closes = false;
        // Only the presence of each brace matters, not the number: a line with both, such as
        // "}else{" or "{}", leaves the depth as it was, and "}}" closes one level.
        for (const QChar c : line) {
            opens = opens || c == u'{';
            closes = closes || c == u'}';
        }
        // A closing line steps back before it is written, so it lines up with the line that opened
        // the block. The check keeps surplus closing braces from making the depth negative, which
        // first(depth) below could not take.
        if (closes && !opens && depth > 0)
            --depth;
        // The tab text only grows and is reused through a view, so no string is built for each
        // line.
        if (tabs.size() < depth)
            tabs.fill(u'\t', depth);
        out += QStringView(tabs).first(depth);
        out += line;
        out += u'\n';
        // Raised after writing, so the opening line keeps the outer depth. "if(a){", "b;" and "}"
        // are thus written at depths 0, 1 and 0.
        if (opens && !closes)
            ++depth;
    };
    const QChar* data = text.constData();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c != u'\n' && c != u'\r' && c != u'\u2028' && c != u'\u2029' && c != u'\u0085')
            continue;
        indentLine(QStringView(data + start, i - start));
        // CR followed by LF is one line break; without this skip the LF would end an extra empty
        // line and raise the count.
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Writes a last line that has no break of its own. When the text ends with a break, start
    // equals size and nothing is added. Any non-empty input therefore gives output ending in a
    // line feed, and empty input gives empty output with 0 lines.
    if (start < size)
        indentLine(QStringView(data + start, size - start));
    // Replaces the count of the previous call; it is not a running total over several files.
    currentCodeLine_ = lines;
    return out;
}

// ---- Comment lines ----

void ZVCodeGenerator::ADDComment(QStringList& lines, const QString& text) {
    lines.append(QStringLiteral("// ") + codegen::commentText(text));
}

void ZVCodeGenerator::ADDDComment(QStringList& lines, const QString& text, bool enterInitial) {
    // The optional line break is part of the same list entry, so one entry can cover two output
    // lines and the size of the list is not a line count.
    lines.append(fill(QStringLiteral("%@//// %@"), {enterInitial ? QStringLiteral("\n") : QString(), codegen::commentText(text)}));
}

void ZVCodeGenerator::ADDCommentVarName(QStringList& lines, const QString& varName, const QString& comment,
                                        bool enterInitial) {
    lines.append(fill(QStringLiteral("%@//%@ %@"), {enterInitial ? QStringLiteral("\n") : QString(),
                                                    codegen::commentText(capitalizedString(varName)),
                                                    codegen::commentText(comment)}));
}

void ZVCodeGenerator::ADDCommentDeclarationVarName(QStringList& lines, const QString& varName,
                                                   const QString& middleComment) {
    // The middle text sits between two fixed spaces, so an empty one leaves a double space before
    // "declaration".
    lines.append(fill(QStringLiteral("//%@ %@ declaration"),
                      {codegen::commentText(capitalizedString(varName)), codegen::commentText(middleComment)}));
}
