// The generated files of a corpus of small scenes must compile: every Objective-C file passes
// clang against the platform stubs, every Swift file parses without an error or missing node.
// The corpus crosses scenes (animations with their code settings, named colours, hostile
// names) with both languages, both platforms, default options and options flipped.
#include "ObjCSyntaxCheck.h"
#include "SwiftSyntaxCheck.h"
#include "codeemit/SceneCodeTestSupport.h"
#include "codegen/CodegenFakes.h"
#include "codegen/ZVAnimationCodeSetting.h"
#include "codegen/ZVCodeValueText.h"
#include "foundation/IdentifierSanitizer.h"
#include "layers/ZV3DTransform.h"
#include "layers/ZVDrawableLayer.h"
#include "layers/ZVGradientHolder.h"
#include "layers/ZVShadowHolder.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ca/ReplicatorLayer.h"
#include "platform/cg/Gradient.h"
#include "platform/cg/Shadow.h"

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

// The helper method class and the category files beside the view class, as the generator
// assembles them for export: ZVMethod.h / .m and the platform's category pair in
// Objective-C, ZVMethod.swift in Swift.
QMap<QString, QString> helperClassFiles(int language, bool newerSwift, Platform platform) {
    GeneratorFixture f;
    ZVCodeGenerator& g = *f.generator;
    g.setLanguageType(language);
    g.setUseSwiftVersionAlternate(newerSwift);
    g.setCodeType(platform == Platform::iOS ? ZVCodeTypeIOS : ZVCodeTypeMacOS);
    QMap<QString, QString> files;
    if (language != ZVCodeLanguageObjC) {
        files.insert(QStringLiteral("ZVMethod.swift"), g.ZVMethodImplementationString());
        return files;
    }
    files.insert(QStringLiteral("ZVMethod.h"), g.ZVMethodHeaderString());
    files.insert(QStringLiteral("ZVMethod.m"), g.ZVMethodImplementationString());
    files.insert(g.categoryFileBaseName() + QStringLiteral(".h"), g.categoryHeaderString());
    files.insert(g.categoryFileBaseName() + QStringLiteral(".m"), g.categoryImplementationString());
    return files;
}

// The helper class's headers only: a view class is compiled against them.
QMap<QString, QString> helperClassHeaders(Platform platform) {
    QMap<QString, QString> headers;
    const QMap<QString, QString> files = helperClassFiles(ZVCodeLanguageObjC, true, platform);
    for (auto it = files.begin(); it != files.end(); ++it)
        if (it.key().endsWith(QLatin1String(".h")))
            headers.insert(it.key(), it.value());
    return headers;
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
    // The own classes of script-drawn layers ("Name.h", "Name.m"): Objective-C in every run.
    QMap<QString, QString> drawableFiles;
};

QMap<QString, QString> drawableFilesOf(const ZVCodeGenerator& g) {
    QMap<QString, QString> files;
    for (qsizetype i = 0; i < g.drawableClassNames().size(); ++i) {
        const QString& name = g.drawableClassNames()[i];
        files.insert(name + QStringLiteral(".m"), g.drawableMStrings().value(i));
        files.insert(name + QStringLiteral(".h"), g.drawableHStrings().value(i));
    }
    // A Swift folder has no Objective-C helper class: the classes import the categories they
    // use, written beside them.
    if (const QString h = g.drawableCategoryHeaderString(); !h.isEmpty()) {
        files.insert(g.categoryFileBaseName() + QStringLiteral(".h"), h);
        files.insert(g.categoryFileBaseName() + QStringLiteral(".m"), g.drawableCategoryImplementationString());
    }
    return files;
}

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
                QMap<QString, QString> files = helperClassHeaders(platform);
                files.insert(g.className + QStringLiteral(".h"), g.header);
                files.insert(g.className + QStringLiteral(".m"), g.implementation);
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

// The helper method class — its class templates, every helper-function template as a class
// method, the macOS extensions — and the category files compile for both platforms,
// languages and Swift versions.
TEST(GeneratedCode, HelperClassCompiles) {
    for (int language : {0, 1})
        for (bool newerSwift : {true, false})
            for (Platform platform : {Platform::iOS, Platform::macOS}) {
                if (language == 0 && !newerSwift)
                    continue;
                const QString what = QStringLiteral("%1 %2 %3").arg(language ? QStringLiteral("Swift") : QStringLiteral("Objective-C"),
                                                                     newerSwift ? QStringLiteral("newer") : QStringLiteral("older"),
                                                                     platform == Platform::iOS ? QStringLiteral("iOS") : QStringLiteral("macOS"));
                const QMap<QString, QString> files = helperClassFiles(language, newerSwift, platform);
                if (language == 0) {
                    const QString errors = codecheck::objcSyntaxErrors(files, platform);
                    EXPECT_TRUE(errors.isEmpty()) << what.toStdString() << "\n" << errors.toStdString();
                } else {
                    const QString file = files.value(QStringLiteral("ZVMethod.swift"));
                    const auto error = codecheck::swiftSyntaxError(file);
                    EXPECT_FALSE(error) << what.toStdString() << "\n" << error.value_or(QString()).toStdString() << "\n" << file.toStdString();
                }
            }
}

// The script-drawn layer class templates compile once their placeholders hold a class name,
// script properties with their declarations and keys, the drawing prologue and a script.
TEST(GeneratedCode, ScriptDrawnLayerTemplatesCompile) {
    for (Platform platform : {Platform::iOS, Platform::macOS}) {
        const bool iOS = platform == Platform::iOS;
        QString header = ZVCodeGenerator::bundleTemplate(QStringLiteral("DrawableLayer.h")).value_or(QString());
        QString implementation = ZVCodeGenerator::bundleTemplate(QStringLiteral("DrawableLayer.m")).value_or(QString());
        ASSERT_FALSE(header.isEmpty());
        ASSERT_FALSE(implementation.isEmpty());
        for (const char* placeholder : {"<className>", "// Initialization code", "<dynamic>", "<dynamicKey>", "//display",
                                         "//Setup Layers", "//Bezier Path"})
            EXPECT_TRUE(implementation.contains(QLatin1String(placeholder))) << placeholder;
        for (const char* placeholder : {"<className>", "#import <UIKit/UIKit.h>", "//property"})
            EXPECT_TRUE(header.contains(QLatin1String(placeholder))) << placeholder;
        const QString color = iOS ? QStringLiteral("UIColor") : QStringLiteral("NSColor");
        header.replace(QStringLiteral("<className>"), QStringLiteral("StarLayer"));
        if (!iOS) {
            header.replace(QStringLiteral("UIView"), QStringLiteral("NSView"));
            header.replace(QStringLiteral("#import <UIKit/UIKit.h>"), QStringLiteral("#import <Cocoa/Cocoa.h>"));
        }
        header.replace(QStringLiteral("//property"), QStringLiteral("@property (nonatomic, strong) %1 * fill;\n"
                                                                    "@property (nonatomic, assign) CGFloat radius;").arg(color));
        implementation.replace(QStringLiteral("<className>"), QStringLiteral("StarLayer"));
        implementation.replace(QStringLiteral("// Initialization code"), QStringLiteral("[self setupLayers];"));
        implementation.replace(QStringLiteral("<dynamicKey>"),
                               QStringLiteral("[key isEqualToString:@\"fill\"] || [key isEqualToString:@\"radius\"]"));
        implementation.replace(QStringLiteral("<dynamic>"), QStringLiteral("fill, radius"));
        implementation.replace(QStringLiteral("//display"),
                               QStringLiteral("StarLayer *presentationLayer = self.presentationLayer ? self.presentationLayer : self;\n"
                                              "%1 * fill = presentationLayer.fill;\n"
                                              "CGFloat radius = presentationLayer.radius;\n\n"
                                              "self.backgroundColor = fill.CGColor;\nself.cornerRadius = radius;").arg(color));
        implementation.replace(QStringLiteral("//Setup Layers"), QString());
        implementation.replace(QStringLiteral("//Bezier Path"), QString());
        QMap<QString, QString> files = helperClassHeaders(platform);
        files.insert(QStringLiteral("StarLayer.h"), header);
        files.insert(QStringLiteral("StarLayer.m"), implementation);
        const QString errors = codecheck::objcSyntaxErrors(files, platform);
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString() << "\n" << implementation.toStdString();
    }
}

// Model values written as code — numbers, angles, points, sizes and rectangles (absolute and
// relative to a frame or bounds variable, boxed), colours of every form, gradients, shadow
// offsets, text alignment, fonts and text attributes — compile where the generated code puts
// them, for both languages, both platforms, both Swift versions and with hexadecimal colours.
TEST(GeneratedCode, ValueTextsCompileInContext) {
    const std::vector<cg::Color> colors = {
        cg::Color::redColor(), cg::Color::whiteColor(), cg::Color::blackColor(), cg::Color::grayColor(),
        cg::Color::colorWithCalibratedRed(0.2, 0.4, 0.6, 0.75), cg::Color::colorWithCalibratedRed(1, 0.6, 0.5),
        cg::Color::colorWithDeviceRed(0.1, 0.9, 0.3, 1), cg::Color::colorWithCalibratedWhite(0.25, 0.5),
        cg::Color::clearColor()};
    const cg::Gradient gradient({cg::Color::redColor(), cg::Color::colorWithCalibratedRed(0.2, 0.4, 0.6, 0.5),
                                 cg::Color::colorWithCalibratedWhite(0.6)},
                                {0, 0.35, 1});
    const cg::Rect frame{{10, 20}, {300, 150}};
    for (int language : {0, 1})
        for (bool newerSwift : {true, false})
            for (bool hex : {false, true})
                for (Platform platform : {Platform::iOS, Platform::macOS}) {
                    if (language == 0 && !newerSwift)
                        continue;
                    const bool iOS = platform == Platform::iOS;
                    const bool swift = language == 1;
                    ZVCodeValueContext context;
                    context.codeType = iOS ? 0 : 1;
                    context.objectSwift = swift;
                    context.objectSwift3 = swift && newerSwift;
                    context.generatorSwift3 = swift;
                    context.useHexForColorString = hex;
                    context.canvasHeight = 480;
                    context.decimalPlace = 3;
                    const ZVCodeValueText t(context);
                    const QString colorClass = iOS ? QStringLiteral("UIColor") : QStringLiteral("NSColor");
                    // (type, expression) pairs; Objective-C types, Swift infers.
                    std::vector<std::pair<QString, QString>> values = {
                        {"CGFloat", t.lengthString(1234.5678)},
                        {"CGFloat", t.stringFromDegreeToRadian(-45)},
                        {"CGPoint", t.stringFromPointMake({12.25, 7})},
                        {"CGPoint", t.stringFromPointMakeRelativeToFrame({100, 60}, frame)},
                        {"CGPoint", t.stringFromPointMakeRelativeToBounds({100, 60}, frame)},
                        {"CGSize", t.stringFromSizeMake({40, 0.5})},
                        {"CGSize", t.shadowOffsetString({4, -4})},
                        {"CGRect", t.stringFromRectMake({{-5, 6}, {70.125, 8}})},
                        {"CGRect", t.stringFromRectMakeRelativeToFrame({{20, 30}, {100, 50}}, frame)},
                        {"NSValue *", t.stringFromPointString(t.stringFromPointMake({1, 2}), true)},
                        {"NSValue *", t.stringFromRectString(t.stringFromRectMake({{1, 2}, {3, 4}}), true)},
                        {"NSValue *", t.stringFromSizeValue({5, 6}).value_or(QString())},
                        {"NSValue *", t.stringFromSizeValueInvertIfIOS({5, 6}).value_or(QString())},
                    };
                    using Part = ZVCodeValueText::RectPart;
                    for (Part part : {Part::MinX, Part::MidX, Part::MaxX, Part::MinY, Part::MidY, Part::MaxY, Part::Width,
                                      Part::Height, Part::HalfWidth, Part::HalfHeight})
                        values.push_back({"CGFloat", t.rectGetString(part, QStringLiteral("frame"))});
                    for (const cg::Color& color : colors) {
                        const QString text = t.stringFromColor(color).value_or(QString());
                        values.push_back({colorClass + QStringLiteral(" *"), text});
                        values.push_back({"id", t.stringCGFromColor(text)});
                        values.push_back({"CGColorRef", t.stringCGFromColorWithoutId(text)});
                    }
                    if (!swift) {
                        values.push_back({"NSTextAlignment", t.textAlignmentString(1).value_or(QString())});
                        values.push_back({"NSArray *", QStringLiteral("@[") + t.gradientColorsAddCGColor(gradient, true) + u']'});
                        values.push_back({iOS ? QStringLiteral("UIFont *") : QStringLiteral("NSFont *"),
                                          t.fontString(QStringLiteral("Avenir \"Next\"\\"), 13.5)});
                        if (!iOS)
                            values.push_back({"NSGradient *", QStringLiteral("[[NSGradient alloc] initWithColorsAndLocations:") +
                                                                  t.gradientColorsAndLocationsString(gradient) + u']'});
                    } else {
                        values.push_back({QString(), u'[' + t.gradientColorsAddCGColor(gradient, true) + u']'});
                        values.push_back({QString(), u'[' + t.gradientColorsAddCGColor(gradient, false) + u']'});
                    }
                    const QString what = QStringLiteral("%1 %2 %3 %4")
                                             .arg(swift ? QStringLiteral("Swift") : QStringLiteral("Objective-C"),
                                                  newerSwift ? QStringLiteral("newer") : QStringLiteral("older"),
                                                  hex ? QStringLiteral("hex") : QStringLiteral("components"),
                                                  iOS ? QStringLiteral("iOS") : QStringLiteral("macOS"));
                    QString body;
                    for (std::size_t i = 0; i < values.size(); ++i) {
                        const QString name = QStringLiteral("v%1").arg(i);
                        ASSERT_FALSE(values[i].second.isEmpty()) << what.toStdString() << " value " << i;
                        if (swift)
                            body += QStringLiteral("let %1 = %2\n_ = %1\n").arg(name, values[i].second);
                        else
                            body += QStringLiteral("%1 %2 = %3;\n(void)%2;\n").arg(values[i].first, name, values[i].second);
                    }
                    if (swift) {
                        const QString file = (iOS ? QStringLiteral("import UIKit\n") : QStringLiteral("import Cocoa\n")) +
                                             QStringLiteral("func values(frame: CGRect, bound: CGRect) {\n") + body +
                                             QStringLiteral("}\n");
                        const auto error = codecheck::swiftSyntaxError(file);
                        EXPECT_FALSE(error) << what.toStdString() << "\n" << error.value_or(QString()).toStdString() << "\n"
                                            << file.toStdString();
                    } else {
                        body += t.textAttributesString(QStringLiteral("paragraph"), QStringLiteral("attributes"),
                                                       QStringLiteral("Menlo"), 11, 2, cg::Color::blueColor())
                                    .value_or(QString()) +
                                QStringLiteral("\n(void)attributes;\n");
                        QMap<QString, QString> files = helperClassHeaders(platform);
                        files.insert(QStringLiteral("Values.m"),
                                     QStringLiteral("#import \"ZVMethod.h\"\n\nvoid values(CGRect frame, CGRect bound);\n"
                                                    "void values(CGRect frame, CGRect bound) {\n") +
                                         body + QStringLiteral("}\n"));
                        const QString errors = codecheck::objcSyntaxErrors(files, platform);
                        EXPECT_TRUE(errors.isEmpty()) << what.toStdString() << "\n" << errors.toStdString() << "\n"
                                                      << files.value(QStringLiteral("Values.m")).toStdString();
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
            QMap<QString, QString> files = helperClassHeaders(Platform::iOS);
            files.insert(g.generatedClassName() + QStringLiteral(".h"), g.headerFileString());
            files.insert(g.generatedClassName() + QStringLiteral(".m"), implementation);
            const QString errors = codecheck::objcSyntaxErrors(files, Platform::iOS);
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

// ---- Scenes of layers and keyframe animations ----
// Every layer kind (with the style each kind writes, a gradient fill, a mask, nested groups,
// views in layers and layers in views, a script-drawn layer with a child) and an animation of
// every keyframe value type (basic and keyframe, transforms of each key path, motion along a
// path, gradient and shadow lists), generated for both languages and platforms under every
// option set, must compile.
namespace {

struct LayerScene : scenecode::SceneCodeTest {
    void TestBody() override {}

    void buildEveryKind() {
        auto basic = place(ZVPathGroup::pathWithBasicLayerFrame({{10, 10}, {80, 60}}, {}), QStringLiteral("card"));
        basic->setFillColor(cg::Color::colorWithCalibratedRed(0.2, 0.4, 0.6, 1));
        basic->setBorderWidth(2);
        basic->setBorderColor(cg::Color::redColor());
        basic->setCornerRadius(4.26);
        basic->setOuterShadowEnabled(true);
        basic->setOuterShadow(std::make_shared<cg::Shadow>(cg::Size{2, 5}, 4, cg::Color::redColor()));
        basic->layer()->setShadowOpacity(0.5);
        basic->setClipToBounds(true);

        auto box = shape(QStringLiteral("box"), {{20, 20}, {40, 30}}, basic);
        box->setRotation(30);
        box->storeAnchorPoint({0.25, 0.75});
        box->setLineCapStyle(1);
        box->setLineJoinStyle(2);
        box->setLineDash(4);
        box->setLineGap(2);
        box->setLinePhase(1);
        box->setStrokeEnd(0.6);
        box->setFillRule(1);
        box->setFillColorOpacity(0.5);

        auto ring = oval(QStringLiteral("ring"), {{100, 10}, {60, 40}});
        ring->setFillColor(cg::Color::greenColor());
        auto arc = oval(QStringLiteral("arc"), {{170, 10}, {60, 40}});
        arc->setStartCircleAngle(30);
        arc->setEndCircleAngle(200);
        arc->setClosedCircle(true);
        place(PMPathGroup::pathRoundRectWithFrame<ZVPathGroup>({{240, 10}, {40, 40}}, 6, {}), QStringLiteral("pill"));

        auto gradient = shape(QStringLiteral("sunset"), {{10, 100}, {60, 60}});
        gradient->setFillColorType(1);
        auto masked = shape(QStringLiteral("holder"), {{100, 100}, {60, 60}});
        auto mask = shape(QStringLiteral("cutout"), {{110, 110}, {20, 20}}, masked);
        mask->storeLayerType(ZVLayerKindMask);

        auto title = place(ZVPathGroup::pathTextWithText(QStringLiteral("Hello \"world\"\\\n??="), {{180, 100}, {80, 20}}, {}),
                           QStringLiteral("title"));
        title->setWrapped(true);
        title->setTextTruncationMode(3);
        title->setFontFamilyName(QStringLiteral("San Francisco"), QStringLiteral("Semibold Italic"));
        // Rich text with every attribute away from its default.
        auto rich = place(ZVPathGroup::pathTextWithText(QStringLiteral("Rich \"text\""), {{180, 130}, {80, 20}}, {}),
                          QStringLiteral("rich text"));
        rich->setUseNormalText(false);
        rich->setFontName(QStringLiteral("Gill \"Sans\""));
        rich->setTextStrokeWidth(-2);
        rich->setTextStrokeColor(cg::Color::redColor());
        rich->setTextUnderlineStyle(1);
        rich->setTextUnderlinePattern(3);
        rich->setTextUnderlineColor(cg::Color::blueColor());
        rich->setTextKerning(0.5);
        rich->setTextLigature(0);
        rich->setTextDirection(4);
        auto replicator = place(ZVPathGroup::pathWithReplicatorLayerFrame({{10, 170}, {60, 20}}, {}), QStringLiteral("row"));
        shape(QStringLiteral("dot"), {{10, 170}, {10, 10}}, replicator);
        if (auto live = std::dynamic_pointer_cast<ca::ReplicatorLayer>(replicator->replicatorLayer())) {
            live->setInstanceCount(5);
            live->setPreservesDepth(true);
            live->setInstanceDelay(0.25);
            live->setInstanceColor(cg::Color::colorWithCalibratedRed(1, 0.5, 0, 1));
            live->setInstanceRedOffset(-0.1f);
            live->setInstanceAlphaOffset(-0.2f);
        }
        replicator->instanceTransform()->setXTranslation(12);
        replicator->instanceTransform()->setZRotation(15);
        // An emitter whose cells share names, lack one, carry hostile ones and emit cells.
        auto sparks = place(ZVPathGroup::pathWithEmitterLayerFrame({{80, 170}, {20, 20}}, {}), QStringLiteral("sparks"));
        if (auto live = sparks->emitterLayer()) {
            live->setEmitterShape(ca::kEmitterShapeCircle);
            live->setEmitterMode(ca::kEmitterModeOutline);
            live->setRenderMode(ca::kRenderModeAdditive);
            live->setEmitterSize({10, 4});
            live->setEmitterDepth(2.5);
            auto spark = ca::EmitterCell::emitterCell();
            spark->setName(QStringLiteral("spark"));
            spark->setBirthRate(20);
            spark->setYAcceleration(9.8);
            spark->setEnabled(false);
            spark->setColor(cg::Color::colorWithCalibratedRed(1, 0, 0, 0.5));
            spark->setMinificationFilter(ca::kFilterNearest);
            spark->setValueForKey(ns::Value(QStringLiteral("star\"];")), QStringLiteral("imageName"));
            auto twin = ca::EmitterCell::emitterCell();
            twin->setName(QStringLiteral("spark"));
            auto trail = ca::EmitterCell::emitterCell();
            trail->setName(QStringLiteral("trail \"x\"\n"));
            auto dust = ca::EmitterCell::emitterCell();
            trail->setEmitterCells({dust});
            twin->setEmitterCells({trail});
            live->setEmitterCells({spark, twin, ca::EmitterCell::emitterCell()});
        }
        auto transform = place(ZVPathGroup::pathWithTransformLayer(), QStringLiteral("cube"));
        shape(QStringLiteral("face"), {{120, 170}, {10, 10}}, transform);
        auto effect = place(ZVPathGroup::pathWithEffectLayerFrame({{140, 170}, {40, 20}}, {}), QStringLiteral("echo"));
        effect->setHideEffectLayerBeforeAnim(true);
        shape(QStringLiteral("beat"), {{140, 170}, {10, 10}}, effect);
        shape(QStringLiteral("beat2"), {{160, 170}, {10, 10}}, effect);
        auto view = place(ZVPathGroup::pathWithUIViewLayerFrame({{200, 150}, {60, 40}}, {}), QStringLiteral("panel"));
        view->setFillColorOpacity(0.8);
        view->setRotation(10);
        place(ZVPathGroup::pathWithUIViewLayerFrame({{205, 155}, {20, 20}}, {}), QStringLiteral("badge"), view);
        shape(QStringLiteral("tick"), {{230, 160}, {10, 10}}, view);
        auto drawable = place(ZVPathGroup::pathWithDrawableLayerFrame({{270, 150}, {20, 20}}), QStringLiteral("gauge"));
        shape(QStringLiteral("needle"), {{275, 155}, {5, 5}}, drawable);
        if (auto live = std::dynamic_pointer_cast<ZVDrawableLayer>(drawable->layer())) {
            live->addPropertyNamed(QStringLiteral("fill"), QStringLiteral("color"));
            live->addPropertyNamed(QStringLiteral("radius"), QStringLiteral("number"));
            live->addPropertyNamed(QStringLiteral("outline"), QStringLiteral("path"));
            live->addPropertyNamed(QStringLiteral("label"), QStringLiteral("text"));
            live->addPropertyNamed(QStringLiteral("lit"), QStringLiteral("bool"));
            live->setDrawScript(QStringLiteral("self.backgroundColor = fill.CGColor;\nself.cornerRadius = radius;\n"
                                               "(void)outline; (void)label; (void)lit; (void)ctx; // //Setup Layers <dynamic>"));
        }
        // A second script-drawn layer without script properties: a class of its own name.
        place(ZVPathGroup::pathWithDrawableLayerFrame({{290, 150}, {10, 10}}), QStringLiteral("dial"));
        auto plain = place(ZVPathGroup::init(), QStringLiteral("spacer"));
        plain->storeLayerType(ZVLayerKindPlain);
        auto hidden = shape(QStringLiteral("ghost"), {{5, 5}, {5, 5}});
        hidden->setHidden(true);
    }

    void buildEveryValueType() {
        auto mover = shape(QStringLiteral("mover"), {{10, 10}, {30, 30}});
        auto track = oval(QStringLiteral("track"), {{60, 60}, {100, 80}});
        auto fade = shape(QStringLiteral("fader"), {{200, 10}, {30, 30}});
        auto grad = shape(QStringLiteral("glow"), {{10, 120}, {50, 50}});
        grad->setFillColorType(1);
        auto framed = place(ZVPathGroup::pathWithBasicLayerFrame({{100, 150}, {40, 40}}, {}), QStringLiteral("frame box"));
        auto echo = place(ZVPathGroup::pathWithEffectLayerFrame({{200, 150}, {40, 20}}, {}), QStringLiteral("wave"));
        shape(QStringLiteral("w1"), {{200, 150}, {10, 10}}, echo);

        auto a = animation(QStringLiteral("play"), 3);
        setting(*a)->setPropertyValue(1, true);
        setting(*a)->setPropertyValue(3, true);
        setting(*a)->setPropertyValue(7, true);
        auto b = animation(QStringLiteral("basic"), 2);

        // Points: a keyframe position, a basic one from the layer's own position, a path.
        attribute(*a, mover, QStringLiteral("position"), 0, 2,
                  {cg::Point{25, 25}, cg::Point{120, 40}, cg::Point{200, 150}});
        auto follow = attribute(*a, fade, QStringLiteral("position"), 0.5, 3, {ns::Value(track->uniqueIdentifier())});
        follow->setPositionType(1);
        follow->setPositionPathUniqueId(track->uniqueIdentifier());
        follow->setPathRotationMode(1);
        follow->setPathCalculationMode(2);
        attribute(*a, mover, QStringLiteral("anchorPoint"), 0, 1, {cg::Point{0.5, 0.5}, cg::Point{0, 1}});
        // Colours, numbers, fractions, booleans, integers.
        attribute(*a, mover, QStringLiteral("fillColor"), 0, 2,
                  {cg::Color::redColor(), cg::Color::colorWithCalibratedRed(0.2, 0.4, 0.6, 0.5), cg::Color::blueColor()});
        auto opacity = attribute(*b, fade, QStringLiteral("opacity"), 0.2, 1.2, {0.0, 1.0}, ZVKeyframeAnimationTypeBasic);
        opacity->setTimingFunction(ZVTimingFunctionCustom);
        opacity->setFirstTimingFunctionPoint({0.25, 0.1});
        opacity->setSecondTimingFunctionPoint({0.25, 1});
        opacity->setRepeatCountIsInfinity(true);
        opacity->setAutoReverse(true);
        auto stroke = attribute(*a, mover, QStringLiteral("strokeEnd"), 0, 1, {0.0, 0.5, 1.0});
        stroke->setTimingFunction(ZVTimingFunctionEaseInEaseOut);
        stroke->setRepeatCount(2.5);
        auto segments = attribute(*a, fade, QStringLiteral("opacity"), 0, 2, {0.0, 1.0, 0.5});
        segments->setTimingFunction(ZVTimingFunctionKeyframe);
        segments->setKeyframeTimingFunctions({ZVTimingFunctionEaseIn, ZVTimingFunctionDefault});
        attribute(*a, fade, QStringLiteral("hidden"), 1, 2, {false, true});
        attribute(*a, echo, QStringLiteral("instanceCount"), 0, 1, {1, 4})->setInstanceDelay(0.2);
        // Paths: the layer's own path and another layer's.
        attribute(*a, mover, QStringLiteral("path"), 0, 2, {ns::Value(QStringLiteral("self")), ns::Value(track->uniqueIdentifier())})
            ->setKeyframeValueType(ZVKeyframeValueTypePath);
        // Transforms of each form.
        const auto transform = [](double sx, double tx, double ty, double rz, double rx) {
            auto t = std::make_shared<ZV3DTransform>();
            t->setXScale(sx);
            t->setYScale(sx);
            t->setXTranslation(tx);
            t->setYTranslation(ty);
            t->setZRotation(rz);
            t->setXRotation(rx);
            return ns::Value(t);
        };
        attribute(*a, mover, QStringLiteral("transform"), 0, 2, {transform(1, 0, 0, 0, 0), transform(2, 10, 20, 90, 45)});
        attribute(*a, fade, QStringLiteral("transform"), 0, 2,
                  {transform(1, 0, 0, 0, 0), transform(1, 0, 0, 90, 0), transform(1, 0, 0, 180, 0),
                   transform(1, 0, 0, 270, 0), transform(1, 0, 0, 360, 0)});
        attribute(*b, mover, QStringLiteral("transform"), 0, 1, {transform(1, 0, 0, 0, 0), transform(1, 30, -5, 0, 0)},
                  ZVKeyframeAnimationTypeBasic);
        // Rectangles, dash patterns.
        attribute(*a, framed, QStringLiteral("bounds"), 0, 1, {cg::Rect{{0, 0}, {40, 40}}, cg::Rect{{0, 0}, {80, 20}}});
        attribute(*a, mover, QStringLiteral("lineDashPattern"), 0, 1,
                  {ns::Value(ns::Array{2.0, 2.0}), ns::Value(ns::Array{8.0, 1.0})})
            ->setKeyframeValueType(ZVKeyframeValueTypeLineDash);
        // Gradient and shadow lists; the mask path of a gradient-filled shape.
        const auto stops = [](const cg::Color& c, cg::Point end) {
            return ns::Value(ZVGradientHolder::initWithGradient(cg::Gradient({c, cg::Color::blueColor()}, {0, 1}), {0.5, 0}, end));
        };
        attribute(*a, grad, QStringLiteral("gradient"), 0, 2,
                  {stops(cg::Color::redColor(), {0.5, 1}), stops(cg::Color::greenColor(), {1, 1}),
                   stops(cg::Color::yellowColor(), {0.5, 0.5})})
            ->setKeyframeValueType(ZVKeyframeValueTypeGradient);
        attribute(*a, grad, QStringLiteral("path"), 0, 1, {ns::Value(QStringLiteral("self")), ns::Value(track->uniqueIdentifier())})
            ->setKeyframeValueType(ZVKeyframeValueTypePath);
        const auto shadow = [](double opacity, double radius, cg::Size offset) {
            auto s = std::make_shared<ZVShadowHolder>();
            s->setShadowColorNS(cg::Color::blackColor());
            s->setShadowOpacity(opacity);
            s->setShadowRadius(radius);
            s->setShadowOffset(offset);
            return ns::Value(s);
        };
        attribute(*b, fade, QStringLiteral("shadow"), 0, 2, {shadow(0, 3, {0, -3}), shadow(0.8, 6, {4, -4})},
                  ZVKeyframeAnimationTypeBasic)
            ->setKeyframeValueType(ZVKeyframeValueTypeShadow);
        // A view animated through UIKit: keyframes in one animation, a plain and a delayed
        // animation with options in another.
        auto card = place(ZVPathGroup::pathWithUIViewLayerFrame({{150, 100}, {40, 30}}, {}), QStringLiteral("card view"));
        attribute(*a, card, QStringLiteral("alpha"), 0, 2, {1.0, 0.2, 1.0});
        attribute(*a, card, QStringLiteral("center"), 0.5, 1.5, {cg::Point{170, 115}, cg::Point{200, 60}},
                  ZVKeyframeAnimationTypeBasic);
        attribute(*a, card, QStringLiteral("transform"), 1, 2, {transform(1, 0, 0, 0, 0), transform(1.5, 5, 5, 45, 0)},
                  ZVKeyframeAnimationTypeBasic);
        auto plainView = place(ZVPathGroup::pathWithUIViewLayerFrame({{10, 60}, {20, 20}}, {}), QStringLiteral("chip"));
        attribute(*b, plainView, QStringLiteral("backgroundColor"), 0, 1, {cg::Color::redColor(), cg::Color::blueColor()},
                  ZVKeyframeAnimationTypeBasic)
            ->setTimingFunction(ZVTimingFunctionEaseInEaseOut);
        auto later = attribute(*b, plainView, QStringLiteral("frame"), 0.5, 1.5,
                               {cg::Rect{{10, 60}, {20, 20}}, cg::Rect{{20, 70}, {40, 10}}}, ZVKeyframeAnimationTypeBasic);
        later->setTimingFunction(ZVTimingFunctionEaseOut);
        later->setRepeatCountIsInfinity(true);
        later->setAutoReverse(true);
        auto delayed = place(ZVPathGroup::pathWithUIViewLayerFrame({{40, 60}, {20, 20}}, {}), QStringLiteral("pad"));
        attribute(*b, delayed, QStringLiteral("alpha"), 0.7, 1.2, {1.0, 0.0}, ZVKeyframeAnimationTypeBasic)
            ->setTimingFunction(ZVTimingFunctionEaseIn);
    }

    Generated run(int language, Platform platform, const Options& options, bool everyKind) {
        generator->setLanguageType(language);
        generator->setCodeType(platform == Platform::iOS ? ZVCodeTypeIOS : ZVCodeTypeMacOS);
        options.apply(*generator);
        if (everyKind)
            buildEveryKind();
        else
            buildEveryValueType();
        Generated out;
        out.implementation = generator->generateAttributeTextFromPathContainers(roots, 0).value_or(QString());
        out.header = generator->headerFileString();
        out.className = generator->generatedClassName();
        out.drawableFiles = drawableFilesOf(*generator);
        return out;
    }
};

TEST(GeneratedCode, LayerScenesCompile) {
    ASSERT_TRUE(codecheck::swiftGrammarAvailable());
    for (bool everyKind : {true, false})
        for (const Options& options : optionSets())
            for (Platform platform : {Platform::iOS, Platform::macOS})
                for (int language : {0, 1}) {
                    LayerScene scene;
                    const Generated g = scene.run(language, platform, options, everyKind);
                    const QString what = QStringLiteral("%1, %2, %3, %4")
                                             .arg(everyKind ? QStringLiteral("every layer kind") : QStringLiteral("every value type"),
                                                  QString::fromLatin1(options.name),
                                                  language == 0 ? QStringLiteral("Objective-C") : QStringLiteral("Swift"),
                                                  platform == Platform::iOS ? QStringLiteral("iOS") : QStringLiteral("macOS"));
                    ASSERT_FALSE(g.implementation.isEmpty()) << what.toStdString();
                    // The script-drawn layer's class comes with every run of the scene of
                    // every kind, in Objective-C whatever the language.
                    EXPECT_EQ(g.drawableFiles.size(), everyKind ? (language == 0 ? 4 : 6) : 0) << what.toStdString();
                    QMap<QString, QString> files = language == 0 ? helperClassHeaders(platform) : QMap<QString, QString>();
                    files.insert(g.drawableFiles);
                    if (language == 0) {
                        files.insert(g.className + QStringLiteral(".h"), g.header);
                        files.insert(g.className + QStringLiteral(".m"), g.implementation);
                    }
                    const QString errors = codecheck::objcSyntaxErrors(files, platform);
                    EXPECT_TRUE(errors.isEmpty()) << what.toStdString() << "\n"
                                                  << errors.toStdString() << "\n----\n"
                                                  << g.implementation.toStdString() << "\n----\n"
                                                  << g.drawableFiles.values().join(QStringLiteral("\n----\n")).toStdString();
                    if (language != 0) {
                        const auto error = codecheck::swiftSyntaxError(g.implementation);
                        EXPECT_FALSE(error) << what.toStdString() << "\n"
                                            << error.value_or(QString()).toStdString() << "\n----\n"
                                            << g.implementation.toStdString();
                    }
                }
}

} // namespace

// ---- Code copied from the canvas ----
// A text layer copied as a label or text view (plain and attributed, every attribute away from
// its default), and the selected layers and their animations copied as code — view animations
// included — compile where the user pastes them: inside a method of their own class.
namespace {

QString pastedObjC(const QString& body) {
    return QStringLiteral("#import \"ZVMethod.h\"\n\n@interface Pasted : NSObject\n@end\n\n@implementation Pasted\n"
                          "- (void)pasted {\n") +
           body + QStringLiteral("\n}\n@end\n");
}

QString pastedSwift(const QString& body, bool iOS) {
    return (iOS ? QStringLiteral("import UIKit\n") : QStringLiteral("import Cocoa\n")) +
           QStringLiteral("class Pasted {\nfunc pasted() {\n") + body + QStringLiteral("\n}\n}\n");
}

TEST(GeneratedCode, CopiedTextControlsAndViewAnimationsCompile) {
    ASSERT_TRUE(codecheck::swiftGrammarAvailable());
    for (Platform platform : {Platform::iOS, Platform::macOS})
        for (int language : {0, 1})
            for (bool newerSwift : {true, false}) {
                if (language == 0 && !newerSwift)
                    continue;
                LayerScene scene;
                scene.generator->setLanguageType(language);
                scene.generator->setUseSwiftVersionAlternate(newerSwift);
                const bool iOS = platform == Platform::iOS;
                scene.generator->setCodeType(iOS ? ZVCodeTypeIOS : ZVCodeTypeMacOS);
                auto plain = scene.place(ZVPathGroup::pathTextWithText(QStringLiteral("Say \"hi\"\\\n"), {{0, 0}, {90, 30}}, {}),
                                         QStringLiteral("note"));
                plain->setTextTruncationMode(1);
                auto rich = scene.place(ZVPathGroup::pathTextWithText(QStringLiteral("Rich"), {{0, 40}, {90, 30}}, {}),
                                        QStringLiteral("fancy"));
                rich->setUseNormalText(false);
                rich->setFontFamilyName(QStringLiteral("San Francisco"), QStringLiteral("Bold"));
                rich->setTextKerning(1.25);
                rich->setTextUnderlineStyle(2);
                rich->setTextStrokeWidth(3);
                rich->setTextStrokeColor(cg::Color::greenColor());
                rich->setTextDirection(1);
                rich->setOuterShadowEnabled(true);
                rich->setOuterShadow(std::make_shared<cg::Shadow>(cg::Size{2, 5}, 4, cg::Color::redColor()));
                auto view = scene.place(ZVPathGroup::pathWithUIViewLayerFrame({{100, 0}, {40, 40}}, {}), QStringLiteral("tile"));
                auto play = scene.animation(QStringLiteral("play"), 2);
                scene.attribute(*play, view, QStringLiteral("alpha"), 0, 2, {1.0, 0.3, 1.0});
                scene.attribute(*play, view, QStringLiteral("center"), 0.5, 1, {cg::Point{120, 20}, cg::Point{150, 40}},
                                ZVKeyframeAnimationTypeBasic);
                // Each pasted piece in a block of its own (its variables would clash otherwise).
                const QString open = language == 0 ? QStringLiteral("{\n") : QStringLiteral("do {\n");
                QStringList pieces;
                for (const auto& layer : {plain, rich})
                    for (int type : {1, 2})
                        pieces << open + scene.generator->generateTextForPathContainer(*layer, type) + QStringLiteral("\n}");
                ASSERT_FALSE(pieces.front().size() < 10);
                if (iOS) {
                    // The copy declares the view it animates; the pasting code gives it its view.
                    const QString animation = scene.writer->viewAnimationStringForPathGroup(*view, true, play.get()).value_or(QString());
                    ASSERT_FALSE(animation.isEmpty());
                    pieces << (language == 0 ? QStringLiteral("{\nUIView *tile = [[UIView alloc] init];\n")
                                             : QStringLiteral("do {\nlet tile = UIView()\n")) +
                                  animation + QStringLiteral("\n}");
                }
                const QString body = pieces.join(u'\n');
                const QString what = QStringLiteral("%1 %2 %3")
                                         .arg(language ? QStringLiteral("Swift") : QStringLiteral("Objective-C"),
                                              newerSwift ? QStringLiteral("newer") : QStringLiteral("older"),
                                              iOS ? QStringLiteral("iOS") : QStringLiteral("macOS"));
                if (language == 0) {
                    QMap<QString, QString> files = helperClassHeaders(platform);
                    files.insert(QStringLiteral("Pasted.m"), pastedObjC(body));
                    const QString errors = codecheck::objcSyntaxErrors(files, platform);
                    EXPECT_TRUE(errors.isEmpty()) << what.toStdString() << "\n" << errors.toStdString() << "\n" << body.toStdString();
                } else {
                    const auto error = codecheck::swiftSyntaxError(pastedSwift(body, iOS));
                    EXPECT_FALSE(error) << what.toStdString() << "\n" << error.value_or(QString()).toStdString() << "\n"
                                        << body.toStdString();
                }
            }
}

} // namespace
