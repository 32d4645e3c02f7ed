// The helper method class ZVMethod and the category files, assembled from the helper-function
// templates: class-method declarations in the header, class methods in the implementation,
// the platform parts behind preprocessor checks, the macOS extensions in their own block.
#include "CodegenFakes.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using codegen_test::GeneratorFixture;
using codegen_test::s;

// Templates of our own for the parts the assembly reads; the bundle's for everything else.
ZVCodeGenerator::TemplateReader readerWith(std::map<QString, QString> texts) {
    return [texts](const QString& name) -> std::optional<QString> {
        const auto it = texts.find(name);
        if (it != texts.end())
            return it->second;
        return ZVCodeGenerator::bundleTemplate(name);
    };
}

TEST(ZVMethodClassFiles, ObjectiveCHeaderDeclaresClassMethodsAndTheCategories) {
    GeneratorFixture f(readerWith({{s("FuncMaxDuration"), s("- (CGFloat)maxDurationFromAnimations:(NSArray *)list {\n"
                                                             "CGFloat a = -1;\nif (a) {\n- (void)notASignature{\n}\n}\nreturn a;\n}\n")}}));
    const QString h = f.generator->ZVMethodHeaderString();
    // The signature's leading "-" only becomes "+": a "-" elsewhere on the line stays.
    EXPECT_TRUE(h.contains(s("\n+ (CGFloat)maxDurationFromAnimations:(NSArray *)list ;\n"))) << h.toStdString();
    EXPECT_FALSE(h.contains(s("notASignature")));
    // The class part ends with "@end"; a separate block declares the macOS categories.
    const qsizetype end = h.indexOf(s("\n@end\n"));
    ASSERT_GT(end, 0);
    const QString after = h.mid(end);
    EXPECT_TRUE(after.startsWith(s("\n@end\n\n#if (TARGET_IPHONE_SIMULATOR || TARGET_OS_IPHONE)\n#else\n@interface NSBezierPath")))
        << after.toStdString();
    EXPECT_TRUE(after.contains(s("@end\n\n@interface NSImage (KelvaneImage)\n- (CGImageRef)CGImage;\n@end\n\n\n#endif")));
    // Inside the class part: the iOS-only and per-platform helpers behind the check.
    EXPECT_TRUE(h.contains(s("#if (TARGET_IPHONE_SIMULATOR || TARGET_OS_IPHONE)\n+ (UIBezierPath *)alignToBottomPath:")));
    const QString m = f.generator->ZVMethodImplementationString();
    EXPECT_TRUE(m.contains(s("+ (CGFloat)maxDurationFromAnimations:(NSArray *)list {")));
    EXPECT_TRUE(m.contains(s("\t\t- (void)notASignature{"))) << m.toStdString();
    EXPECT_EQ(f.generator->categoryFileBaseName(), s("KelvaneCategoryiOS"));
    EXPECT_TRUE(f.generator->categoryHeaderString().contains(s("colorWithHexString:")));
}

// Swift: only functions at class-body depth become class functions; a nested function and a
// name that merely ends in "func" stay as written.
TEST(ZVMethodClassFiles, SwiftRewritesOnlyClassBodyFunctions) {
    GeneratorFixture f(readerWith({{s("FuncMaxDurationSwift"), s("func maxDuration(_ list: [CAAnimation]) -> CFTimeInterval{\n"
                                                                  "func inner() -> Int { return 1 }\nlet myfunc = 2\n"
                                                                  "return CFTimeInterval(inner() + myfunc)\n}\n")}}));
    f.generator->setLanguageType(ZVCodeLanguageSwift);
    f.generator->setUseSwiftVersionAlternate(false);
    const QString m = f.generator->ZVMethodImplementationString();
    EXPECT_TRUE(m.contains(s("\tclass func maxDuration(_ list: [CAAnimation]) -> CFTimeInterval{\n\t\tfunc inner()")))
        << m.toStdString();
    EXPECT_FALSE(m.contains(s("class func inner")));
    // The platform parts stand in extensions of the class, outside its body.
    EXPECT_TRUE(m.contains(s("}\n\n#if os(iOS)\nextension ZVMethod {\n")));
    EXPECT_TRUE(f.generator->ZVMethodHeaderString().isEmpty());
    EXPECT_TRUE(f.generator->categoryHeaderString().isEmpty());
}

TEST(ZVMethodClassFiles, PreprocessorChecksAndComments) {
    GeneratorFixture f;
    EXPECT_EQ(f.generator->preprocessorCheckIfIOS(), s("#if (TARGET_IPHONE_SIMULATOR || TARGET_OS_IPHONE)"));
    // TARGET_OS_MAC holds on iOS too.
    EXPECT_EQ(f.generator->preprocessorCheckIfOSX(), s("#if !TARGET_OS_IPHONE"));
    EXPECT_EQ(f.generator->commentForTemplateName(s("ZVCodeAlignBottom")), s("!Align path to the bottom of the layer"));
    f.generator->setLanguageType(ZVCodeLanguageSwift);
    EXPECT_EQ(f.generator->preprocessorCheckIfIOS(), s("#if os(iOS)"));
    EXPECT_EQ(f.generator->preprocessorCheckIfOSX(), s("#if os(OSX)"));
}

// The assembled texts are kept until the language changes.
TEST(ZVMethodClassFiles, KeptUntilTheLanguageChanges) {
    GeneratorFixture f;
    const QString objc = f.generator->ZVMethodImplementationString();
    EXPECT_TRUE(objc.contains(s("@implementation ZVMethod")));
    f.generator->setLanguageType(ZVCodeLanguageSwift);
    EXPECT_TRUE(f.generator->ZVMethodImplementationString().contains(s("class ZVMethod")));
}

} // namespace
