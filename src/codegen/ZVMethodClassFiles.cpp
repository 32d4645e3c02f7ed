// The helper method class ZVMethod (the helper-function templates as class methods, declared
// in its header) and the category files of the platform colour class, as exported beside the
// view class and shown in the generated-code window.
#include "codegen/ZVCodeGenerator.h"

#include <QRegularExpression>

namespace {

// Platform-independent helpers, then the per-platform path offset, the iOS-only alignment, and
// the macOS path and image extensions. Every helper the generated code may call on the class
// is here: the gradient-layer and begin-time helpers too, which generated code calls on
// ZVMethod as well.
const char* const kG1[] = {"ZVCodeReverseAnimation",      "ZVCodeGroupAnimations",  "ZVCodeFileMaxDuration",
                           "ZVCodeFileEffectMaxDuration", "ZVCodeSetLayerValue",    "ZVCodeSetFromPresentLayerValue",
                           "ZVCodeEffectLayerAnim",       "ZVCodeEffectLayerAnim2", "ZVCodeFileGradientLayer",
                           "ZVCodeFixBeginTime"};
const char* const kG2[] = {"ZVCodeOffsetPath"};
const char* const kG3[] = {"ZVCodeAlignBottom"};
const char* const kG4[] = {"ZVCodeNSBezierPathExt", "ZVCodeNSImageExt"};

// Calls `line` for every line of a helper text at its top level (outside any brace the text
// opens): the method signatures of a template, never lines inside a method body.
template <class F>
void forEachTopLevelLine(const QString& text, F&& line) {
    int depth = 0;
    for (const QString& l : text.split(u'\n')) {
        line(l, depth == 0);
        for (QChar c : l) {
            if (c == u'{')
                ++depth;
            else if (c == u'}' && depth > 0)
                --depth;
        }
    }
}

bool isInstanceSignature(const QString& line) {
    return line.startsWith(QLatin1String("- (")) || line.startsWith(QLatin1String("-("));
}

// Method lines of a template become class-method declarations: the leading "-" becomes "+",
// the body's brace a ";".
QString declarationFilter(const QString& text) {
    QString out;
    forEachTopLevelLine(text, [&](const QString& line, bool top) {
        if (!top)
            return;
        if (isInstanceSignature(line)) {
            QString d = line;
            d[0] = u'+';
            out += d.replace(u'{', u';') + u'\n';
        } else if (line.startsWith(QLatin1String("+ (")) || line.startsWith(QLatin1String("+("))) {
            out += QString(line).replace(u'{', u';') + u'\n';
        }
    });
    return out;
}

// A category's implementation becomes its interface.
QString categoryInterfaceFilter(const QString& text) {
    QString out;
    forEachTopLevelLine(text, [&](const QString& line, bool top) {
        if (!top)
            return;
        if (line.startsWith(QLatin1String("@implementation")))
            out += QString(line).replace(QStringLiteral("@implementation"), QStringLiteral("@interface")) + u'\n';
        else if (isInstanceSignature(line))
            out += QString(line).replace(u'{', u';') + u'\n';
        else if (line.startsWith(QLatin1String("@end")))
            out += line + QStringLiteral("\n\n");
    });
    return out;
}

// Instance methods of a helper text become class methods, signatures at the top level only: a
// nested function or a "-(" inside a body stays as written.
QString classMethodRewrite(const QString& text, bool swift) {
    static const QRegularExpression swiftFunc(QStringLiteral("^(\\s*)func\\b"));
    QStringList lines;
    forEachTopLevelLine(text, [&](const QString& line, bool top) {
        QString l = line;
        if (top) {
            if (swift)
                l.replace(swiftFunc, QStringLiteral("\\1class func"));
            else if (isInstanceSignature(l))
                l[0] = u'+';
        }
        lines.append(l);
    });
    return lines.join(u'\n');
}

void appendOnNewLine(QString& text, const QString& line) { text += u'\n' + line; }

} // namespace

QString ZVCodeGenerator::preprocessorCheckIfIOS() const {
    return isSwiftLanguage() ? QStringLiteral("#if os(iOS)") : QStringLiteral("#if (TARGET_IPHONE_SIMULATOR || TARGET_OS_IPHONE)");
}

QString ZVCodeGenerator::preprocessorCheckIfOSX() const {
    return isSwiftLanguage() ? QStringLiteral("#if os(OSX)") : QStringLiteral("#if !TARGET_OS_IPHONE");
}

const QString& ZVCodeGenerator::ZVMethodHeaderString() const {
    if (!methodHeaderString_.isEmpty() || isSwiftLanguage())
        return methodHeaderString_;
    const auto text = [&](const char* id, std::int32_t platform) {
        return methodStringForTemplateName(QString::fromLatin1(id), platform).value_or(QString());
    };
    QString h = readTemplate(QStringLiteral("ZVMethod.h")).value_or(QString());
    for (const char* id : kG1)
        h += declarationFilter(text(id, codeType()));
    appendOnNewLine(h, preprocessorCheckIfIOS());
    h += u'\n';
    for (const char* id : kG3)
        h += declarationFilter(text(id, ZVCodeTypeIOS));
    for (const char* id : kG2)
        h += declarationFilter(text(id, ZVCodeTypeIOS));
    appendOnNewLine(h, preprocessorElse());
    h += u'\n';
    for (const char* id : kG2)
        h += declarationFilter(text(id, ZVCodeTypeMacOS));
    appendOnNewLine(h, preprocessorEndIf());
    h += QStringLiteral("\n@end");
    h += u'\n';
    appendOnNewLine(h, preprocessorCheckIfIOS());
    appendOnNewLine(h, preprocessorElse());
    h += u'\n';
    for (const char* id : kG4)
        h += categoryInterfaceFilter(text(id, ZVCodeTypeMacOS));
    appendOnNewLine(h, preprocessorEndIf());
    h += u'\n';
    methodHeaderString_ = h;
    return methodHeaderString_;
}

const QString& ZVCodeGenerator::ZVMethodImplementationString() const {
    if (!methodImplementationString_.isEmpty())
        return methodImplementationString_;
    const bool swift = isSwiftLanguage();
    const auto text = [&](const char* id, std::int32_t platform) {
        return methodStringForTemplateName(QString::fromLatin1(id), platform).value_or(QString());
    };
    const auto rewrite = [&](const char* id, std::int32_t platform) {
        const QString t = text(id, platform);
        return t.isEmpty() ? QString() : classMethodRewrite(t, swift) + u'\n';
    };
    QString m = readTemplate(swift ? QStringLiteral("ZVMethod.swift") : QStringLiteral("ZVMethod.m")).value_or(QString());
    for (const char* id : kG1)
        m += rewrite(id, codeType());
    // Swift keeps conditional compilation out of the class body: the platform's methods go
    // into an extension of the class in each branch.
    const QString open = swift ? QStringLiteral("extension ") + kZVMethodClassName + QStringLiteral(" {\n") : QString();
    const QString close = swift ? QStringLiteral("}\n") : QString();
    if (swift)
        m += QStringLiteral("}\n");
    appendOnNewLine(m, preprocessorCheckIfIOS());
    m += u'\n' + open;
    for (const char* id : kG3)
        m += rewrite(id, ZVCodeTypeIOS);
    for (const char* id : kG2)
        m += rewrite(id, ZVCodeTypeIOS);
    m += close;
    appendOnNewLine(m, preprocessorElse());
    m += u'\n' + open;
    for (const char* id : kG2)
        m += rewrite(id, ZVCodeTypeMacOS);
    m += close;
    appendOnNewLine(m, preprocessorEndIf());
    m += u'\n';
    if (!swift)
        m += QStringLiteral("\n@end");
    m += QStringLiteral("\n\n");
    appendOnNewLine(m, preprocessorCheckIfIOS());
    appendOnNewLine(m, preprocessorElse());
    m += u'\n';
    for (const char* id : kG4) {
        const QString t = text(id, ZVCodeTypeMacOS);
        if (!t.isEmpty())
            m += t + u'\n';
    }
    m += u'\n' + preprocessorEndIf() + u'\n';
    // Indenting counts lines; the count is the view class's (it decides its colouring).
    auto* self = const_cast<ZVCodeGenerator*>(this);
    const std::int64_t lines = self->currentCodeLine_;
    methodImplementationString_ = self->appendTabWhenBracketForMutableString(m, false);
    self->currentCodeLine_ = lines;
    return methodImplementationString_;
}

QString ZVCodeGenerator::categoryFileBaseName() const {
    return codeType() == ZVCodeTypeMacOS ? QStringLiteral("KelvaneCategoryOSX") : QStringLiteral("KelvaneCategoryiOS");
}

QString ZVCodeGenerator::categoryHeaderString() const {
    if (languageType() != ZVCodeLanguageObjC)
        return {};
    return readTemplate(categoryFileBaseName() + QStringLiteral(".h")).value_or(QString());
}

QString ZVCodeGenerator::categoryImplementationString() const {
    if (languageType() != ZVCodeLanguageObjC)
        return {};
    return readTemplate(categoryFileBaseName() + QStringLiteral(".m")).value_or(QString());
}

QString ZVCodeGenerator::drawableCategoryHeaderString() const {
    if (!isSwiftLanguage() || drawableClassNames_.isEmpty())
        return {};
    auto* self = const_cast<ZVCodeGenerator*>(this);
    const ObjectiveCScope objectiveC(*self);
    QString h = readTemplate(categoryFileBaseName() + QStringLiteral(".h")).value_or(QString());
    if (codeType() == ZVCodeTypeMacOS)
        for (const char* id : kG4)
            h += u'\n' + categoryInterfaceFilter(methodStringForTemplateName(QString::fromLatin1(id), ZVCodeTypeMacOS).value_or(QString()));
    return h;
}

QString ZVCodeGenerator::drawableCategoryImplementationString() const {
    if (!isSwiftLanguage() || drawableClassNames_.isEmpty())
        return {};
    auto* self = const_cast<ZVCodeGenerator*>(this);
    const ObjectiveCScope objectiveC(*self);
    QString m = readTemplate(categoryFileBaseName() + QStringLiteral(".m")).value_or(QString());
    if (codeType() == ZVCodeTypeMacOS)
        for (const char* id : kG4)
            if (const auto text = methodStringForTemplateName(QString::fromLatin1(id), ZVCodeTypeMacOS))
                m += u'\n' + *text + u'\n';
    return m;
}

QString ZVCodeGenerator::drawableBridgingHeaderString() const {
    if (!isSwiftLanguage() || drawableClassNames_.isEmpty())
        return {};
    return QStringLiteral("//\n//  ") + generatedClassName() + bridgingHeaderSuffix() +
           QStringLiteral(".h\n//\n//  Code generated using Kelvane.\n//\n"
                          "//  The script-drawn layer classes are Objective-C: make this file the target's\n"
                          "//  Objective-C bridging header (Build Settings, Swift Compiler - General), or add\n"
                          "//  its imports to the bridging header the target has.\n//\n\n") +
           drawableImportHeaderStrings();
}

QString ZVCodeGenerator::drawableClassNameForLayer(const ZVPathGroup* layer) {
    return identifierForObject(layer, QStringLiteral("drawableClass"), QStringLiteral("ZVDrawableLayer"),
                               QStringLiteral("ZVDrawableLayer"));
}

QString ZVCodeGenerator::drawableImportHeaderStrings() const {
    QString out;
    for (const QString& name : drawableClassNames_)
        out += QStringLiteral("#import \"") + name + QStringLiteral(".h\"\n");
    return out;
}
