/*
 * Pins down the exact text a generator produces when it writes Objective-C or Swift: aligned line
 * lists, brace indentation, declarations and calls, comments, and unique variable names. Each test
 * takes its generator from a fixture of its own. Within a test, state carries over from call to
 * call: the language set last, the helper names requested so far and the numbers already given out
 * decide what later calls return. The order of the statements is therefore part of what is
 * checked.
 */
#include "codegen/CodegenFakes.h"

#include <gtest/gtest.h>

using namespace codegen_test;
using codegen::CodeText;

namespace {

TEST(ZVCodeTextBuilders, AlignmentAtTheFirstEqualsSign) {
    GeneratorFixture f;
    ZVCodeGenerator& g = *f.generator;
    // The missing entry vanishes from the result instead of leaving an empty line, and the line
    // with no equals sign passes through unchanged in both modes.
    const std::vector<CodeText> list = {s("a = 1"), std::nullopt, s("abc = 2"), s("no sign")};
    EXPECT_EQ(g.createStringArrayWithouNil(list), (QStringList{s("a = 1"), s("abc = 2"), s("no sign")}));
    g.setAlignCode(true);
    // The sign stands at column 2 in "a = 1" and at column 4 in "abc = 2", so the first line gets
    // two more spaces.
    EXPECT_EQ(g.createStringArrayWithouNil(list), (QStringList{s("a   = 1"), s("abc = 2"), s("no sign")}));
    // "==" counts as the first "="; a column of 40 or more neither moves nor sets the others.
    const QString far = QString(45, u'x') + s(" = far");
    // The brace line has its first sign at column 6, so the sign of the second line moves from 3
    // to 6. The long line has its sign at 46, past the limit, and comes back as it went in.
    EXPECT_EQ(g.createStringArrayWithouNil({s("if (x == y) {"), s("ab = 1"), far}),
              (QStringList{s("if (x == y) {"), s("ab    = 1"), far}));
    EXPECT_TRUE(g.createStringArrayWithouNil({std::nullopt, std::nullopt}).isEmpty());
    EXPECT_TRUE(g.createStringArrayWithouNil({}).isEmpty());
}

TEST(ZVCodeTextBuilders, IndentationByBraces) {
    GeneratorFixture f;
    ZVCodeGenerator& g = *f.generator;
    // Depth rises after a line that opens a brace and falls before one that closes it, so b gets a
    // tab and its closing brace none. The blank line is indented too, the surplus closing brace
    // does not push the depth below zero (e still gets its tab), a balanced pair on one line
    // changes nothing, and the last line gains a newline.
    EXPECT_EQ(g.appendTabWhenBracketForMutableString(s("a{\nb\n\n}\n}\n#import x\nif (c) { d }\n{\ne"), false),
              s("a{\n\tb\n\t\n}\n}\n#import x\nif (c) { d }\n{\n\te\n"));
    EXPECT_EQ(g.currentCodeLineCount(), 9);
    // With true, each line starts one tab in. A carriage return with its line feed counts as one
    // break, as does U+2028, and both come out as a plain newline.
    EXPECT_EQ(g.appendTabWhenBracketForMutableString(s("x\r\ny\u2028z"), true), s("\tx\n\ty\n\tz\n"));
    // Empty input must not gain the final newline that other text gets. QString compares null and
    // empty as equal, so either result passes.
    EXPECT_EQ(g.appendTabWhenBracketForMutableString(QString(), false), QString());
}

TEST(ZVCodeTextBuilders, LanguageForms) {
    GeneratorFixture f;
    ZVCodeGenerator& g = *f.generator;
    // A flag may matter in one language only: the last true of the CALayer declaration adds the
    // pointer star in Objective-C, while that of the CGFloat declaration adds the type annotation
    // in Swift.
    struct Row {
        // A callable rather than a finished string, so that the loop below can build the same row
        // once for each language.
        std::function<QString()> make;
        const char* objc;
        const char* swift;
    } rows[] = {
        {[&] { return g.stringFromDegreeToRadian(0.000009); }, "0", "0"},
        {[&] { return g.stringFromDegreeToRadian(90); }, "90 * M_PI/180", "90 * CGFloat.pi/180"},
        {[&] { return g.stringFromDegreeToRadian(12.345); }, "12.35 * M_PI/180", "12.35 * CGFloat.pi/180"},
        {[&] { return g.declareStringWithClassName(s("UIBezierPath*"), s("p"), s("")); }, "UIBezierPath* p = ;",
         "var p = UIBezierPath()"},
        {[&] { return g.declareStringWithClassName(s("UIBezierPath *"), s("p"), s("")); }, "UIBezierPath * p = ;",
         "var p = UIBezierPath ()"},
        {[&] { return g.declareStringWithClassName(s("CALayer"), s("l"), s("x"), true); }, "CALayer *l = x;",
         "var l = CALayer(x)"},
        {[&] { return g.declareStringWithClassName(s("CGFloat"), s("w"), s("1"), false, true); }, "CGFloat w = 1;",
         "var w : CGFloat = 1"},
        {[&] { return g.declareStringWithClassName(std::nullopt, s("w"), s("1")); }, "w = 1;", "w = 1"},
        {[&] { return g.multiDeclareStringWithClassName(s("CGFloat"), {s("a"), s("b")}, {s("1"), s("2")}); },
         "CGFloat a = 1, b = 2;", "let a = CGFloat(1), b = 2;"},
        {[&] { return g.declareSwiftWithType(s("CGFloat"), s("w"), s("1")); }, "", "let w : CGFloat = 1"},
        {[&] { return g.declareDictionaryStringWithClassName(s("NSDictionary*"), s("d"), s("x"), true); },
         "NSDictionary* d = x;", "var d: [String: Any] = x"},
        {[&] { return g.methodOwnerName(s("layer"), s("removeAllAnimations"), true); }, "[layer removeAllAnimations];",
         "layer.removeAllAnimations()"},
        {[&] { return g.methodOwnerName(std::nullopt, s("f"), s("1"), false); }, "[ f:1]", "f(1)"},
        {[&] { return g.methodSelf(s("setupLayers")); }, "[self setupLayers];", "setupLayers()"},
        {[&] { return g.methodSelf(s("setX"), s("1"), true); }, "[self setX:1];", "setX(1)"},
        {[&] { return g.classNameInitWithFrame(s("UIView"), s("r")); }, "[[UIView alloc] initWithFrame:r];", "UIView(frame:r)"},
        {[&] { return g.imageNamed(s("a\"b")); }, "[UIImage imageNamed:@\"a\\\"b\"]", "UIImage(named:\"a\\\"b\")"},
        {[&] { return g.stringIsEqualToString(s("x\\y"), s("key")); }, "[key isEqualToString:@\"x\\\\y\"]",
         "key == \"x\\\\y\""},
        {[&] { return g.stringFromText(s("t\n")); }, "@\"t\\n\"", "\"t\\n\""},
        {[&] { return g.stringFromStringsInArray({s("a"), s("b")}); }, "@[a, b]", "[a, b]"},
        {[&] { return g.stringFromStringArray(s("list"), s("x")); }, "[list arrayByAddingObject:x]", "list + [x]"},
        {[&] { return g.setWantsLayerString(); }, "[self setWantsLayer:YES];", "self.wantsLayer = true"},
        {[&] { return *g.setWithVarName(s("l"), s("opacity"), s("1")); }, "l.opacity = 1;", "l.opacity = 1"},
        {[&] { return g.fastLoopStringArray(s("list"), s("x"), s("f(x)")); }, "for (x in list){\nf(x)\n}",
         "for x in list{\nf(x)\n}"},
        {[&] { return g.typeCastingWithType(s("CALayer"), true, s("v"), true); }, "((CALayer *)v)", "(v as CALayer)"},
        {[&] { return g.ifStringParam(s("c"), s("a"), s("b")); }, "if(c){\na\n}\nelse{\nb\n}", "if(c){\na\n}\nelse{\nb\n}"},
        {[&] { return g.commentString(s("x\ny")); }, "//x y", "//x y"},
        {[&] { return g.mapVarname(s("v"), s(".f()"), true); }, "v.map{$0.f()}", "v.map{$0.f()}"},
        {[&] { return g.methodDeclarationStringForName(s("setupLayers")); }, "\n- (void)setupLayers;", "\n- (void)setupLayers;"},
        {[&] { return g.enclosedInBracketForText(s("b"), s("gradientLayer"), s("CALayer *"), s("id"), s("x")); },
         "\n- (CALayer *)gradientLayer:(id)x{\nb\n}\n", "\nfunc gradientLayer(x: AnyObject) -> CALayer {\nb\n}\n"},
        {[&] { return g.enclosedInIBACtionBracketForText(s("b"), s("go")); }, "\n- (IBAction)go:(id)sender{\nb\n}\n",
         "\n@IBAction func go(sender: AnyObject!){\nb\n}\n"},
        {[&] { return g.methodCallingForTemplateName(s("ZVCodeFileGradientLayer"), {s("layer")}, s("self"), std::nullopt); },
         "[ZVMethod gradientLayerOf:layer];", "ZVMethod.gradientLayerOfLayer(layer)"},
        {[&] {
             // The first argument already carries its label and is inserted as given. The result
             // name r goes in front as an assignment, and the final false leaves off the semicolon
             // that the gradient row above ends with in Objective-C.
             return g.methodCallingForTemplateName(s("ZVCodeReverseAnimation"), {s("anim: a"), s("d")}, s("self"), s("r"),
                                                   false);
         },
         "r = [ZVMethod reverseAnimation:anim: a totalDuration:d]", "r = ZVMethod.reverseAnimation(anim: a, totalDuration:d)"},
    };
    for (int language : {0, 1}) {
        // Must come before the rows are called, because the text follows the language in force at
        // that moment.
        g.setLanguageType(language);
        for (const Row& r : rows)
            EXPECT_EQ(r.make(), s(language == 0 ? r.objc : r.swift)) << (language == 0 ? r.objc : r.swift);
    }
    // On the view itself (no method class) Swift calls a helper as a bare function.
    g.setUseClassForOtherMethods(false);
    // The language is still Swift from the last pass of the loop, so the only change against the
    // table row is the missing ZVMethod prefix.
    EXPECT_EQ(g.methodCallingForTemplateName(s("ZVCodeFileGradientLayer"), {s("layer")}, s("self"), std::nullopt),
              s("gradientLayerOfLayer(layer)"));
    // Building a call also records the helper it needs. The gradient helper has been requested
    // three times by now, once per language and once just above, yet it is listed once.
    EXPECT_EQ(g.neededFunctionTemplateNames(), (QStringList{s("ZVCodeFileGradientLayer"), s("ZVCodeReverseAnimation")}));
}

TEST(ZVCodeTextBuilders, NamesAndRegistries) {
    GeneratorFixture f;
    ZVCodeGenerator& g = *f.generator;
    EXPECT_EQ(g.viewClassTypeText(), s("UIView"));
    g.setCodeType(ZVCodeTypeMacOS);
    EXPECT_EQ(g.viewClassTypeText(), s("NSView"));
    EXPECT_EQ(g.generatedClassType(), s("NSView"));
    g.addToBezierPathsEnclosedMethodStrings(s("m1"));
    g.addToBezierPathsEnclosedMethodStrings(std::nullopt);
    // A repeated text is dropped and the missing one before it is ignored, so three calls leave
    // one entry.
    g.addToBezierPathsEnclosedMethodStrings(s("m1"));
    EXPECT_EQ(g.bezierPathsEnclosedMethodStrings(), QStringList{s("m1")});
    QStringList lines;
    ZVCodeGenerator::ADDComment(lines, s("a"));
    ZVCodeGenerator::ADDDComment(lines, s("b"), true);
    // The name is capitalised word by word with the rest in lower case: ovalLayer becomes
    // Ovallayer, oval layer becomes Oval Layer. The line break turns into a space, since a second
    // line would fall outside the comment.
    ZVCodeGenerator::ADDCommentVarName(lines, s("ovalLayer"), s("c\nd"));
    ZVCodeGenerator::ADDCommentDeclarationVarName(lines, s("oval layer"), s("e"));
    EXPECT_EQ(lines, (QStringList{s("// a"), s("\n//// b"), s("//Ovallayer c d"), s("//Oval Layer e declaration")}));
}

TEST(PMCodeGenerator, NumberedNamesAreUniquePerRun) {
    GeneratorFixture f;
    ZVCodeGenerator& g = *f.generator;
    QStringList names;
    // Counting ignores case: the three rectangles give rectangle, Rectangle2 and rectangle3. The
    // literal rectangle3 is then taken, so it becomes rectangle32. Spaces are removed, an empty
    // name becomes shape, a keyword gains an underscore, and a name starting with a digit gets
    // shape in front.
    for (const char* n : {"Rectangle", "Rectangle", "rectangle", "rectangle3", "oval 3", "", "class", "7"})
        names << g.sharedNumberedVarName(s(n));
    // A shape literally named like an earlier numbered one does not take its name again.
    EXPECT_EQ(names, (QStringList{s("rectangle"), s("Rectangle2"), s("rectangle3"), s("rectangle32"), s("oval3"),
                                  s("shape"), s("class_"), s("shape7")}));
    // Digits at the end are cut off before counting, so star12 gives star, and asking again gives
    // star2 rather than star13.
    EXPECT_EQ(g.setupNumberedNameOfName(s("star12")), s("star"));
    EXPECT_EQ(g.setupNumberedNameOfName(s("star12")), s("star2"));
    g.resetNumberedNames();
    EXPECT_EQ(g.sharedNumberedVarName(s("Rectangle")), s("rectangle"));
}

TEST(PMCodeGenerator, TextBufferHelpers) {
    GeneratorFixture f;
    ZVCodeGenerator& g = *f.generator;
    g.appendStringToText(s("a"), 1);
    g.appendOpenBracket();
    // The line break must become a space, or y would land in the output as code.
    g.appendComment(s("x\ny"));
    g.appendCloseBracket();
    g.appendEnterToTextCount(0);
    EXPECT_EQ(g.generatedText(), s("a\n\n{\n//// x y\n}\n"));
    EXPECT_EQ(g.bracketCount(), 0);
}

} // namespace
