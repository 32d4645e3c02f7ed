// The generated files of a corpus of small scenes must compile: every Objective-C file passes
// clang against the platform stubs, every Swift file parses without an error or missing node.
// The corpus crosses scenes (animations with their code settings, named colours, hostile
// names) with both languages, both platforms, default options and options flipped.
#include "ObjCSyntaxCheck.h"
#include "SwiftSyntaxCheck.h"
#include "codegen/CodegenFakes.h"
#include "codegen/ZVAnimationCodeSetting.h"
#include "foundation/IdentifierSanitizer.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <functional>
#include <limits>

using namespace codegen_test;
using codecheck::Platform;

namespace {

struct Scene {
    const char* name;
    std::function<void(GeneratorFixture&)> build;
};

void settings(const std::shared_ptr<FakeAnimation>& a, ZVCodeGenerator& g,
              std::initializer_list<int> codes) {
    auto setting = g.codeSettingForAnimation(*a);
    for (int code : codes)
        setting->setPropertyValue(code, true);
}

const std::vector<Scene>& scenes() {
    static const std::vector<Scene> list = {
        {"empty", [](GeneratorFixture&) {}},
        {"animations with every code setting",
         [](GeneratorFixture& f) {
             auto& g = *f.generator;
             f.canvas->animations->add(QStringLiteral("fade"));
             settings(f.canvas->animations->add(QStringLiteral("spin"), 2.25), g, {1});
             settings(f.canvas->animations->add(QStringLiteral("grow"), 0.5), g, {3, 6});
             settings(f.canvas->animations->add(QStringLiteral("bounce"), 3), g, {1, 3, 6, 7});
             settings(f.canvas->animations->add(QStringLiteral("forever"), 10000.0), g, {1, 3, 6});
         }},
        {"named colours",
         [](GeneratorFixture& f) {
             auto& b = f.canvas->bindings->bindings;
             b.push_back({QStringLiteral("mainColor"), 1, cg::Color::redColor()});
             b.push_back({QStringLiteral("accent"), 1, cg::Color::colorWithCalibratedRed(0.2, 0.4, 0.6, 0.75)});
             b.push_back({QStringLiteral("shade"), 1, cg::Color::colorWithCalibratedWhite(0.25, 0.5)});
             b.push_back({QStringLiteral("paper"), 1, cg::Color::whiteColor()});
             b.push_back({QStringLiteral("ink"), 1, cg::Color::colorWithCalibratedWhite(0, 0.5)});
             b.push_back({QStringLiteral("sky"), 1, cg::Color::colorWithDeviceRed(1, 0.8, 0.1, 1)});
             b.push_back({QStringLiteral("glow"), 3, std::nullopt});
             f.canvas->animations->add(QStringLiteral("pulse"));
         }},
        {"hostile names",
         [](GeneratorFixture& f) {
             auto& g = *f.generator;
             g.setGeneratedClassName(QStringLiteral("../My \"View\"\\\n@end"));
             for (const char* title : {"fade\" + evil", "back\\slash", "new\nline];", "class", "self", "Étoile",
                                       "../../etc", "fade", "Fade", "", "3D", "for", "fade_in"})
                 settings(f.canvas->animations->add(QString::fromUtf8(title)), g, {1, 3});
             auto& b = f.canvas->bindings->bindings;
             for (const char* name : {"frame", "layers", "a\"b", "x\n}", "var", "图层", "../up", "layers"})
                 b.push_back({QString::fromUtf8(name), 1, cg::Color::blueColor()});
         }},
    };
    return list;
}

struct Options {
    const char* name;
    std::function<void(ZVCodeGenerator&)> apply;
};

const std::vector<Options>& optionSets() {
    static const std::vector<Options> list = {
        {"default options", [](ZVCodeGenerator&) {}},
        {"options flipped",
         [](ZVCodeGenerator& g) {
             g.setUseCompletionBlock(false);
             g.setUseReverseAnimationMethod(true);
             g.setUseProgressAnimationMethod(true);
             g.setSelectedProgressAnimIdx(0);
             g.setUseRelativeFrame(true);
             g.setAlignCode(true);
             g.setUseIBDesignable(true);
             g.setUseSwiftVersionAlternate(false);
             g.setUpdateLayerValueWhenAnimationCompleted(true);
             g.setUseResetLayerProperties(false);
             g.setUseHexForColorString(true);
         }},
        {"completion blocks with values kept",
         [](ZVCodeGenerator& g) {
             g.setUpdateLayerValueWhenAnimationCompleted(true);
             g.setUseProgressAnimationMethod(true);
             g.setSelectedProgressAnimIdx(1);
             g.setUseSwiftVersionAlternate(false);
         }},
    };
    return list;
}

// Stands in for the helper class header that the exported code imports; the helper class
// files themselves are generated elsewhere. Declares the colour category it carries.
QString helperClassHeader(Platform platform) {
    const QString color = platform == Platform::iOS ? QStringLiteral("UIColor") : QStringLiteral("NSColor");
    return (platform == Platform::iOS ? QStringLiteral("#import <UIKit/UIKit.h>\n") : QStringLiteral("#import <Cocoa/Cocoa.h>\n")) +
           QStringLiteral("@interface ZVMethod : NSObject\n@end\n@interface %1 (KelvaneHexColor)\n"
                          "+ (%1 *)colorWithHexString:(NSString *)hex;\n"
                          "+ (%1 *)colorWithHexString:(NSString *)hex alpha:(CGFloat)alpha;\n@end\n")
               .arg(color);
}

QString describe(const Scene& s, const Options& o, int language, Platform p) {
    return QStringLiteral("%1, %2, %3, %4")
        .arg(QString::fromLatin1(s.name), QString::fromLatin1(o.name),
             language == 0 ? QStringLiteral("Objective-C") : QStringLiteral("Swift"),
             p == Platform::iOS ? QStringLiteral("iOS") : QStringLiteral("macOS"));
}

struct Generated {
    QString className;
    QString implementation;
    QString header;
};

Generated generate(const Scene& scene, const Options& options, int language, Platform platform) {
    GeneratorFixture f;
    ZVCodeGenerator& g = *f.generator;
    g.setLanguageType(language);
    g.setCodeType(platform == Platform::iOS ? ZVCodeTypeIOS : ZVCodeTypeMacOS);
    options.apply(g);
    scene.build(f);
    Generated out;
    out.implementation = f.run(0).value_or(QString());
    out.header = g.headerFileString();
    out.className = g.generatedClassName();
    return out;
}

TEST(GeneratedCode, ObjectiveCCompilesForEveryScene) {
    for (const Scene& scene : scenes())
        for (const Options& options : optionSets())
            for (Platform platform : {Platform::iOS, Platform::macOS}) {
                const Generated g = generate(scene, options, ZVCodeLanguageObjC, platform);
                const QString what = describe(scene, options, 0, platform);
                ASSERT_TRUE(isValidIdentifier(g.className)) << what.toStdString();
                ASSERT_FALSE(g.implementation.isEmpty()) << what.toStdString();
                const QMap<QString, QString> files = {{g.className + QStringLiteral(".h"), g.header},
                                                      {g.className + QStringLiteral(".m"), g.implementation},
                                                      {QStringLiteral("ZVMethod.h"), helperClassHeader(platform)}};
                const QString errors = codecheck::objcSyntaxErrors(files, platform);
                EXPECT_TRUE(errors.isEmpty()) << what.toStdString() << "\n"
                                              << errors.toStdString() << "\n----\n"
                                              << g.implementation.toStdString();
            }
}

TEST(GeneratedCode, SwiftParsesForEveryScene) {
    ASSERT_TRUE(codecheck::swiftGrammarAvailable()) << codecheck::swiftSyntaxError({})->toStdString();
    for (const Scene& scene : scenes())
        for (const Options& options : optionSets())
            for (Platform platform : {Platform::iOS, Platform::macOS}) {
                const Generated g = generate(scene, options, ZVCodeLanguageSwift, platform);
                const QString what = describe(scene, options, 1, platform);
                ASSERT_TRUE(isValidIdentifier(g.className)) << what.toStdString();
                ASSERT_FALSE(g.implementation.isEmpty()) << what.toStdString();
                EXPECT_TRUE(g.header.isEmpty()) << what.toStdString();
                const auto error = codecheck::swiftSyntaxError(g.implementation);
                EXPECT_FALSE(error) << what.toStdString() << "\n"
                                    << error.value_or(QString()).toStdString() << "\n----\n"
                                    << g.implementation.toStdString();
            }
}

// The helper-function templates compile as the class methods of the helper class, for both
// platforms, languages and Swift versions.
TEST(GeneratedCode, HelperFunctionTemplatesCompile) {
    const QStringList common = {"ZVCodeReverseAnimation", "ZVCodeGroupAnimations",  "ZVCodeFileMaxDuration",
                                "ZVCodeFileEffectMaxDuration", "ZVCodeSetLayerValue", "ZVCodeSetFromPresentLayerValue",
                                "ZVCodeEffectLayerAnim", "ZVCodeEffectLayerAnim2", "ZVCodeFileGradientLayer",
                                "ZVCodeFixBeginTime"};
    const QStringList extensions = {"ZVCodeNSBezierPathExt", "ZVCodeNSImageExt"};
    for (int language : {0, 1})
        for (bool newerSwift : {true, false})
            for (Platform platform : {Platform::iOS, Platform::macOS}) {
                if (language == 0 && !newerSwift)
                    continue;
                GeneratorFixture f;
                ZVCodeGenerator& g = *f.generator;
                g.setLanguageType(language);
                g.setUseSwiftVersionAlternate(newerSwift);
                const std::int32_t codeType = platform == Platform::iOS ? ZVCodeTypeIOS : ZVCodeTypeMacOS;
                QStringList identifiers = common;
                identifiers << QStringLiteral("ZVCodeOffsetPath");
                if (platform == Platform::iOS)
                    identifiers << QStringLiteral("ZVCodeAlignBottom");
                QString methods;
                for (const QString& id : identifiers) {
                    const std::optional<QString> text = g.methodStringForTemplateName(id, codeType);
                    ASSERT_TRUE(text) << id.toStdString();
                    methods += (language == 0 ? QString(*text).replace(QStringLiteral("- ("), QStringLiteral("+ ("))
                                              : QString(*text).replace(QStringLiteral("func "), QStringLiteral("class func "))) +
                               u'\n';
                }
                QString categories;
                if (platform == Platform::macOS)
                    for (const QString& id : extensions) {
                        const std::optional<QString> text = g.methodStringForTemplateName(id, codeType);
                        ASSERT_TRUE(text) << id.toStdString();
                        // Objective-C categories are declared before they are implemented.
                        if (language == 0) {
                            for (const QString& line : text->split(u'\n')) {
                                if (line.startsWith(QLatin1String("@implementation")))
                                    categories += QString(line).replace(QStringLiteral("@implementation"),
                                                                        QStringLiteral("@interface")) + u'\n';
                                else if (line.startsWith(QLatin1String("- (")))
                                    categories += QString(line).replace(u'{', u';') + u'\n';
                                else if (line.startsWith(QLatin1String("@end")))
                                    categories += QStringLiteral("@end\n");
                            }
                        }
                        categories += *text + u'\n';
                    }
                const QString what = QStringLiteral("%1 %2 %3").arg(language ? QStringLiteral("Swift") : QStringLiteral("Objective-C"),
                                                                     newerSwift ? QStringLiteral("newer") : QStringLiteral("older"),
                                                                     platform == Platform::iOS ? QStringLiteral("iOS") : QStringLiteral("macOS"));
                if (language == 0) {
                    const QString file = (platform == Platform::iOS ? QStringLiteral("#import <UIKit/UIKit.h>\n")
                                                                    : QStringLiteral("#import <Cocoa/Cocoa.h>\n")) +
                                         QStringLiteral("@interface ZVMethod : NSObject\n@end\n@implementation ZVMethod\n") +
                                         methods + QStringLiteral("@end\n") + categories;
                    const QString errors = codecheck::objcSyntaxErrors({{QStringLiteral("ZVMethod.m"), file}}, platform);
                    EXPECT_TRUE(errors.isEmpty()) << what.toStdString() << "\n" << errors.toStdString();
                } else {
                    const QString file = (platform == Platform::iOS ? QStringLiteral("import UIKit\n") : QStringLiteral("import Cocoa\n")) +
                                         QStringLiteral("class ZVMethod {\n") + methods + QStringLiteral("}\n") + categories;
                    const auto error = codecheck::swiftSyntaxError(file);
                    EXPECT_FALSE(error) << what.toStdString() << "\n" << error.value_or(QString()).toStdString() << "\n" << file.toStdString();
                }
            }
}

// Names made of random characters — quotes, backslashes, line breaks, "%@", comment marks,
// emoji, right-to-left text, NUL, unpaired surrogates — still give compiling code.
TEST(GeneratedCode, RandomNamesStillCompile) {
    const char16_t alphabet[] = {u'a', u'Z', u'0', u'_', u' ', u'"', u'\\', u'\n', u'\r', u'\t', u'%', u'@',
                                 u'/', u'*', u'{', u'}', u'(', u')', u';', u'#', u'$', u'?', u'\'', u'`',
                                 0x00E9, 0x05D0, 0x2028, 0x0000, 0xD83D, 0xDE00, 0xD800, 0x200B};
    QRandomGenerator random(22);
    auto name = [&] {
        QString n;
        const int length = int(random.bounded(1, 12));
        for (int i = 0; i < length; ++i)
            n.append(QChar(alphabet[random.bounded(int(std::size(alphabet)))]));
        return n;
    };
    for (int language : {0, 1}) {
        GeneratorFixture f;
        ZVCodeGenerator& g = *f.generator;
        g.setLanguageType(language);
        g.setGeneratedClassName(name());
        for (int i = 0; i < 40; ++i) {
            settings(f.canvas->animations->add(name()), g, {1, 3, 6});
            f.canvas->bindings->bindings.push_back({name(), 1, cg::Color::redColor()});
        }
        const QString implementation = f.run(0).value_or(QString());
        ASSERT_FALSE(implementation.isEmpty());
        ASSERT_TRUE(isValidIdentifier(g.generatedClassName()));
        if (language == 0) {
            const QString errors = codecheck::objcSyntaxErrors(
                {{g.generatedClassName() + QStringLiteral(".h"), g.headerFileString()},
                 {g.generatedClassName() + QStringLiteral(".m"), implementation},
                 {QStringLiteral("ZVMethod.h"), helperClassHeader(Platform::iOS)}},
                Platform::iOS);
            EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        } else {
            const auto error = codecheck::swiftSyntaxError(implementation);
            EXPECT_FALSE(error) << error.value_or(QString()).toStdString();
        }
    }
}

// The checkers themselves catch what they are for.
TEST(GeneratedCode, CheckersRejectBrokenCode) {
    EXPECT_TRUE(codecheck::swiftSyntaxError(QStringLiteral("class A {\n func f( {\n}\n")));
    EXPECT_TRUE(codecheck::swiftSyntaxError(QStringLiteral("let s = \"a\nb\"\n")));
    EXPECT_FALSE(codecheck::swiftSyntaxError(QStringLiteral("let s = \"a\\\"b\"\n")));
    const QString objc = QStringLiteral("#import <UIKit/UIKit.h>\n@interface A : UIView\n@end\n@implementation A\n"
                                        "- (void)f{ NSString *s = @\"a\"b\"; (void)s; }\n@end\n");
    EXPECT_FALSE(codecheck::objcSyntaxErrors({{QStringLiteral("A.m"), objc}}, Platform::iOS).isEmpty());
    QString fine = objc;
    fine.replace(QStringLiteral("@\"a\"b\""), QStringLiteral("@\"a\\\"b\""));
    EXPECT_EQ(codecheck::objcSyntaxErrors({{QStringLiteral("A.m"), fine}}, Platform::iOS), QString());
    // A name the stubs do not declare is an error, as it would be against the real SDK.
    QString unknown = fine;
    unknown.replace(QStringLiteral("(void)s;"), QStringLiteral("(void)s; [UIView frobnicate];"));
    EXPECT_FALSE(codecheck::objcSyntaxErrors({{QStringLiteral("A.m"), unknown}}, Platform::iOS).isEmpty());
}

} // namespace
