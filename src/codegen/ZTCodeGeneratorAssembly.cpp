// The back-ends' registry of generated methods and properties, and the assembly of the view
// class's header and implementation from their templates.
#include "codegen/ZTCodeGenerator.h"

#include "foundation/StringHelpers.h"

using codegen::CodeText;

namespace {

// Only the first occurrence changes, unlike QString::replace, which the callers below use where
// every copy must go. A text without the placeholder passes through unchanged, and the caller gets
// no sign of it.
void replaceFirst(QString& text, const QString& placeholder, const QString& replacement) {
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), replacement);
}

} // namespace

// ---- Registry ----

void ZTCodeGenerator::resetData() {
    // methodIndexByTitle_ holds positions into methods_, so the two must be emptied together; a
    // leftover entry would make methodWithTitle index past the end.
    methods_.clear();
    methodIndexByTitle_.clear();
    properties_.clear();
}

// Returns a pointer into methods_, or null for an unknown title. Use it at once: it must not be
// kept across resetData or a later addMethod.
const ZTCodeMethod* ZTCodeGenerator::methodWithTitle(const QString& title) const {
    const auto found = methodIndexByTitle_.constFind(title);
    return found == methodIndexByTitle_.cend() ? nullptr : &methods_[std::size_t(*found)];
}

// The first registration of a title wins. A later method with the same title is dropped without
// any sign to the caller, even if its body, category or position differs; addPropertyWithName does
// the opposite and lets the last text win.
void ZTCodeGenerator::addMethod(ZTCodeMethod method) {
    if (methodWithTitle(method.titleMethod()))
        return;
    // The size before the push is the position the new method will get. The title also has to be
    // read here, before std::move hands the method's contents to the registry.
    methodIndexByTitle_.insert(method.titleMethod(), qsizetype(methods_.size()));
    methods_.push_back(std::move(method));
}

void ZTCodeGenerator::addMethodWithMethodTitle(const QString& title, const QString& body, std::int32_t category,
                                               std::int64_t position) {
    ZTCodeMethod method(title, body, category);
    method.setMethodPosition(position);
    addMethod(std::move(method));
}

void ZTCodeGenerator::addMethodWithMethodTitle(const QString& title, const QStringList& paramTypes,
                                               const QStringList& paramNames, const QStringList& defaultValues,
                                               const QString& body, std::int32_t category, std::int64_t position,
                                               std::uint32_t options) {
    // Only the types are translated for the back-end; names and default values are stored as
    // given. The three lists are matched by index later, so the order must not change here.
    QStringList types;
    for (const QString& t : paramTypes)
        types.append(equivalentClassString(t));
    ZTCodeMethod method(title, types, paramNames, defaultValues, body, category);
    method.setMethodPosition(position);
    if (hasOption(options, ZTCodeOptionOverride))
        method.setMethodType(ZTCodeMethod::OverrideMethod);
    method.setTitleFromName(hasOption(options, ZTCodeOptionAddAnimationMethod));
    addMethod(std::move(method));
}

void ZTCodeGenerator::addIBActionMethodWithMethodTitle(const QString& title, const QString& body,
                                                       std::int32_t category) {
    // The title needs a ":" for "sender" to show: without one the parameter count is 0 and the
    // Objective-C signature is the bare title.
    ZTCodeMethod method(title, {idTypeString()}, {QStringLiteral("sender")}, {}, body, category);
    method.setReturnClass(QStringLiteral("IBAction"));
    // Position 1 is the one setupInterfaceStringUsingBlock asks for, so the action gets declared
    // in the header. A method left at the default 0 is not.
    method.setMethodPosition(1);
    addMethod(std::move(method));
}

// The ":" added to the title gives the method exactly one parameter, named like the variable
// itself. That lets a back-end pass varName on as the argument when it calls the inherited setter.
void ZTCodeGenerator::addMethodOverrideSetVarname(const QString& var, const QString& className, const QString& body,
                                                  std::int32_t category) {
    ZTCodeMethod method(QStringLiteral("set") + capitalizedStringFirstWord(var) + u':', {className}, {var}, {}, body,
                        category);
    method.setMethodType(ZTCodeMethod::OverrideSetter);
    method.setVarName(var);
    addMethod(std::move(method));
}

// Builds the same title and parameter as the overriding setter; the kind is what sets them apart.
// For this kind the Objective-C back-end stores the value itself instead of calling super, and the
// initial value travels along for back-ends that declare the variable with one.
void ZTCodeGenerator::addMethodSetVarname(const QString& var, const QString& className, const QString& body,
                                          const QString& initialValue, std::int32_t category) {
    ZTCodeMethod method(QStringLiteral("set") + capitalizedStringFirstWord(var) + u':', {className}, {var}, {}, body,
                        category);
    method.setMethodType(ZTCodeMethod::ObservedProperty);
    method.setVarName(var);
    method.setInitialValue(initialValue);
    addMethod(std::move(method));
}

// Keeps one title per category, the latest. The titles are looked up when a category is rendered,
// so a mark may be set before or after the category's methods are added.
void ZTCodeGenerator::addPragmaMark(const QString& title, std::int32_t category) {
    for (auto& [c, t] : pragmaMarks_)
        if (c == category) {
            t = title;
            return;
        }
    pragmaMarks_.emplace_back(category, title);
}

// A repeated name replaces the text but keeps its first place: registering a, b and then a again
// yields the new a, followed by b.
void ZTCodeGenerator::addPropertyWithName(const QString& name, const QString& propertyString) {
    for (auto& [n, text] : properties_)
        if (n == name) {
            text = propertyString;
            return;
        }
    properties_.emplace_back(name, propertyString);
}

void ZTCodeGenerator::addPropertyDeclarationStringFromClassName(const QString& className, const QString& name,
                                                                std::uint32_t options) {
    addPropertyWithName(name, propertyDeclarationStringFromClassName(equivalentClassString(className), name, options));
}

void ZTCodeGenerator::addPropertyDeclarationStringFromClassName(const QString& className, const QString& name,
                                                                const QString& value, std::uint32_t options) {
    // The test is for presence, not content: a present but empty text is still registered. Only an
    // absent one leads to the declaration without the value.
    if (const CodeText text = addPropertyDeclarationStringWithValue(className, name, value, options))
        addPropertyWithName(name, *text);
    else
        addPropertyDeclarationStringFromClassName(className, name, options);
}

void ZTCodeGenerator::addPropertyDictionaryDeclarationStringNamed(const QString& name, const QString& keyType,
                                                                  const QString& valueType, std::uint32_t options) {
    const QString cls = hasOption(options, ZTCodeOptionImmutableDictionary) ? QStringLiteral("NSDictionary")
                                                                              : QStringLiteral("NSMutableDictionary");
    addPropertyDeclarationStringFromClassName(cls, name, options);
}

QString ZTCodeGenerator::allPropertiesDeclarationString() const {
    QString text;
    for (const auto& [name, declaration] : properties_)
        text += declaration + u'\n';
    return text;
}

// The calls come out in registration order, one per line, so the order of the addMethod calls
// decides the order in which the generated initialisers run them.
QString ZTCodeGenerator::callerMethodsForCategory(std::int32_t category) const {
    QStringList calls;
    for (const ZTCodeMethod& m : methods_)
        if (m.category() == category)
            calls.append(callMethodStringForMethod(m));
    return calls.join(u'\n');
}

QString ZTCodeGenerator::methodHeaderStringForMethodPosition(std::int64_t position) const {
    QStringList headers;
    for (const ZTCodeMethod& m : methods_)
        if (m.methodPosition() == position)
            headers.append(methodHeaderStringWithMethod(m));
    return headers.join(u'\n');
}

QStringList ZTCodeGenerator::methodFunctionTextsForCategory(std::int32_t category, QString* head) const {
    QStringList texts;
    for (const ZTCodeMethod& m : methods_)
        if (m.category() == category)
            texts.append(methodFunctionStringWithMethod(m));
    head->clear();
    const CodeText mark = pragmaMarkString();
    for (const auto& [c, title] : pragmaMarks_)
        if (c == category && mark) {
            *head = *mark + title + QStringLiteral("\n\n");
            break;
        }
    return texts;
}

QString ZTCodeGenerator::methodFunctionStringForCategory(std::int32_t category) const {
    QString head;
    const QStringList texts = methodFunctionTextsForCategory(category, &head);
    return head + texts.join(QStringLiteral("\n\n"));
}

CodeText ZTCodeGenerator::methodFunctionStringWithTitle(const QString& title) const {
    if (const ZTCodeMethod* m = methodWithTitle(title))
        return methodFunctionStringWithMethod(*m);
    return std::nullopt;
}

// ---- File assembly ----

QString ZTCodeGenerator::setupInterfaceStringUsingBlock(const SectionBlock& block) const {
    QString text = interfaceTemplate_;
    handleBareMinimumHeaderString(text);

    std::optional<QString> unusedTitle;
    const CodeText beforeClass = block(ZTCodeSectionBeforeClass, &unusedTitle);
    const CodeText className = block(ZTCodeSectionClassName, &unusedTitle);
    const CodeText import = block(ZTCodeSectionImport, &unusedTitle);
    const CodeText importClasses = block(ZTCodeSectionImportClasses, &unusedTitle);
    const CodeText superclass = block(ZTCodeSectionSuperclass, &unusedTitle);
    // Taken after the sections above have run, so methods they register are declared too. Methods
    // registered by the interface declarations call below come too late for this list.
    const QString headers = methodHeaderStringForMethodPosition(1);
    const CodeText interfaceDeclarations = block(ZTCodeSectionInterfaceDeclarations, nullptr);

    const QString imports = codegen::joinTexts(import, importClasses, 1).value_or(QString());
    const CodeText declarations = codegen::joinTexts(interfaceDeclarations, headers, 2);

    replaceFirst(text, QStringLiteral("<DATE>"), todayDate_);
    replaceFirst(text, QStringLiteral("<VERSION>"), appVersion_);
    replaceFirst(text, QStringLiteral("//beforeClass"), beforeClass.value_or(QString()));
    // Replaces every "UIView", including those in the beforeClass text just inserted. It has to
    // come before the class name goes in: with superclass "NSView", a class called "MyUIView"
    // would otherwise turn into "MyNSView".
    if (superclass)
        text.replace(QStringLiteral("UIView"), *superclass);
    // When there is nothing to declare, the marker stays in the header as an ordinary comment
    // line; the implementation below removes its marker instead.
    if (declarations)
        replaceFirst(text, QStringLiteral("//interfaceDeclare"), *declarations);
    if (className)
        text.replace(QStringLiteral("CustomView"), *className);
    // Inserted after the global replacements, so an import that mentions "UIView" or "CustomView"
    // keeps its spelling.
    replaceFirst(text, QStringLiteral("//import"), imports);
    return text;
}

QString ZTCodeGenerator::setupImplementationStringUsingBlock(const SectionBlock& block) const {
    QString text = implementationTemplate_;
    handleBareMinimumImplementationString(text);

    // One pragma slot serves every section; the sections that pass through the pragma step
    // take a title left there (by themselves or by an earlier section) and empty the slot.
    std::optional<QString> slot;
    const CodeText mark = pragmaMarkString();
    auto ask = [&](int section, bool pragmaStep) -> CodeText {
        CodeText t = block(section, &slot);
        if (pragmaStep && slot) {
            if (mark)
                t = *mark + *slot + u'\n' + t.value_or(QString());
            slot.reset();
        }
        return t;
    };
    // The order of these calls matters because of the shared slot. A title left by the class name
    // section lands on beforeInit; one left by any section from beforeClass to superclass waits
    // for body1, and a later title overwrites it.
    const CodeText className = ask(ZTCodeSectionClassName, false);
    const CodeText beforeInit = ask(ZTCodeSectionBeforeInit, true);
    const CodeText beforeClass = ask(ZTCodeSectionBeforeClass, false);
    const CodeText import = ask(ZTCodeSectionImport, false);
    const CodeText importClasses = ask(ZTCodeSectionImportClasses, false);
    const CodeText superclass = ask(ZTCodeSectionSuperclass, false);
    const CodeText body1 = ask(ZTCodeSectionBody1, true);
    const CodeText body2 = ask(ZTCodeSectionBody2, true);
    const CodeText body3 = ask(ZTCodeSectionBody3, true);
    // Category 1 is used twice: its methods are called from both initialisers and also defined in
    // the body. Asking after the sections includes the methods they registered.
    const QString lifeCycleCalls = callerMethodsForCategory(1);
    // The categories' methods stay apart until they are written into the file.
    struct Category {
        QString head;
        QStringList texts;
    };
    Category categories[5];
    // This is the order of rendering, not of the file, where category 3 comes first. The
    // references below depend on these positions, so a change here must be repeated there and in
    // categoryParts. A method in any category not listed is registered but never written to the
    // body.
    const std::int32_t categoryOrder[5] = {1, 4, 5, 6, 3};
    for (int i = 0; i < 5; ++i)
        categories[i].texts = methodFunctionTextsForCategory(categoryOrder[i], &categories[i].head);
    const Category& category1 = categories[0];
    const Category& category4 = categories[1];
    const Category& category5 = categories[2];
    const Category& category6 = categories[3];
    const Category& category3 = categories[4];
    const CodeText interfaceDeclarations = block(ZTCodeSectionInterfaceDeclarations, nullptr);
    // Read last, so that properties registered while the sections were produced are included.
    const QString properties = allPropertiesDeclarationString();

    const QString declarations = codegen::joinTexts(properties, interfaceDeclarations, 1).value_or(QString());
    // The body's parts joined by an empty line, in one buffer: the body is most of the file.
    // The categories are always there (possibly empty), the first without an empty line
    // before it; missing sections add nothing.
    const Category* const categoryParts[] = {&category3, &category1, &category4, &category5, &category6};
    const CodeText* const sectionParts[] = {&body1, &body2, &body3};
    // An upper bound used only to reserve space: each head, method and present section counts two
    // characters for a separator, though not each one gets it. An empty head with methods of 10
    // and 20 characters counts 36, while at most 34 are written.
    qsizetype length = 0;
    for (const Category* part : categoryParts) {
        length += part->head.size() + 2;
        for (const QString& t : part->texts)
            length += t.size() + 2;
    }
    for (const CodeText* part : sectionParts)
        length += part->has_value() ? (*part)->size() + 2 : 0;

    replaceFirst(text, QStringLiteral("<DATE>"), todayDate_);
    replaceFirst(text, QStringLiteral("<VERSION>"), appVersion_);
    if (deviceType_ == 1)
        replaceFirst(text, QStringLiteral("import UIKit"), QStringLiteral("import Cocoa"));
    // Runs before the declarations and the beforeClass text go in, so a "UIView" in either stays
    // as it is; in the header, beforeClass is inserted earlier and does change.
    if (superclass)
        text.replace(QStringLiteral("UIView"), *superclass);
    replaceFirst(text, QStringLiteral("//interfaceDeclare"), declarations);
    replaceFirst(text, QStringLiteral("//beforeClass"), beforeClass.value_or(QString()));
    if (className)
        text.replace(QStringLiteral("CustomView"), *className);
    replaceFirst(text, QStringLiteral("//import"), codegen::joinTexts(import, importClasses, 1).value_or(QString()));
    replaceFirst(text, QStringLiteral("//beforeInit"), beforeInit.value_or(QString()));
    replaceFirst(text, QStringLiteral("//initWithFrame"), lifeCycleCalls);
    replaceFirst(text, QStringLiteral("//initWithCoder"), lifeCycleCalls);
    // The body goes in place of "//body", written once into the finished file's buffer.
    const QString placeholder = QStringLiteral("//body");
    const qsizetype at = text.indexOf(placeholder);
    // A template without the marker has no place for a body, so the categories and body sections
    // are left out of the result.
    if (at < 0)
        return text;
    QString file;
    file.reserve(text.size() - placeholder.size() + length);
    file += QStringView(text).first(at);
    for (const Category* part : categoryParts) {
        // The separator depends on the position alone, not on content. If only category 3 has
        // text, the four empty categories after it still add eight line breaks.
        if (part != categoryParts[0])
            file += QStringLiteral("\n\n");
        file += part->head;
        for (qsizetype i = 0; i < part->texts.size(); ++i) {
            if (i > 0)
                file += QStringLiteral("\n\n");
            file += part->texts[i];
        }
    }
    for (const CodeText* part : sectionParts)
        if (part->has_value()) {
            file += QStringLiteral("\n\n");
            file += **part;
        }
    file += QStringView(text).mid(at + placeholder.size());
    return file;
}
