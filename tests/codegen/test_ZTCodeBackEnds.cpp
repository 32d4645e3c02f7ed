/*
 * Pins the Objective-C and Swift texts of the two code back-ends, from single statements and
 * conditionals to whole methods and an assembled implementation. A method title is taken apart at
 * its colons, which decide its name parts and its parameter count. The back-ends gather methods,
 * properties and section marks, and give them back by title, by category or as one joined text.
 * For an assembled implementation the template and the registered members have to be in place
 * first; a callback then supplies the remaining sections.
 */
#include "codegen/ZTCodeMethod.h"
#include "codegen/ZTCodeObjC.h"
#include "codegen/ZTCodeSwift.h"

#include "codegen/CodegenFakes.h"

#include <gtest/gtest.h>

namespace {

using codegen_test::s;

TEST(ZTCodeMethod, TitlesComponentsAndCounts) {
    ZTCodeMethod m(s("AnimationDidStop:Finished:"), s("body"), 6);
    EXPECT_EQ(m.paramCount(), 2);
    // The member form lowers the first letter of each part, while the static form below returns
    // the parts as they are written.
    EXPECT_EQ(m.titleMethodComponents(), (QStringList{s("animationDidStop"), s("finished")}));
    EXPECT_EQ(ZTCodeMethod::titleMethodComponents(s("AnimationDidStop:Finished:")),
              (QStringList{s("AnimationDidStop"), s("Finished")}));
    EXPECT_EQ(ZTCodeMethod::titleMethodComponents(s("setValue:forKey")), (QStringList{s("setValue"), s("forKey")}));
    // A title without a colon has no parts, and this is reported as nullopt rather than as a list
    // with one entry.
    EXPECT_EQ(ZTCodeMethod::titleMethodComponents(s("setupLayers")), std::nullopt);
    // The count follows the colons and not the parts: "setValue:forKey" has two parts but one
    // colon, which gives 1.
    EXPECT_EQ(ZTCodeMethod(s("setValue:forKey"), {}, 0).paramCount(), 1);
    EXPECT_EQ(ZTCodeMethod(s("reverseAnimation:"), {}, 0).paramCount(), 1);
    EXPECT_EQ(ZTCodeMethod(s("setupLayers"), {}, 0).paramCount(), 0);
    EXPECT_EQ(m.returnClass(), s("void"));
    EXPECT_FALSE(m.isIBActionMethod());
    // An action is recognised by its return class alone; the title and body stay the same as in
    // the check above.
    m.setReturnClass(s("IBAction"));
    EXPECT_TRUE(m.isIBActionMethod());
}

// The forms the back-ends write, side by side.
TEST(ZTCodeBackEnds, StatementForms) {
    ZTCodeObjC objc;
    ZTCodeSwift swift;
    // Rows are matched with the expected table by position, so both tables have to change
    // together. The two sides of a row may come from different calls and need not be translations
    // of each other. The number at the end of many calls is a set of flags: in these rows 128
    // removes the Objective-C star, 0x100 turns a Swift var into let, 0x100000 leaves out its
    // type, 0x1000 gives as! and 0x3000 gives as?. With 0x4000 a dictionary key is a variable and
    // not a string literal.
    struct Case {
        QString objc, swift;
    } cases[] = {
        {objc.callMethodStringUsingCallerVar(s("layer"), {s("a"), s("b")}, s("addAnimation:forKey:"), 0),
         swift.callMethodStringUsingCallerVar(s("layer"), {s("a"), s("b")}, s("addAnimation:forKey:"), 0)},
        {objc.callMethodStringUsingCallerVar(s("layer"), {s("k")}, s("animationForKey:"), 0),
         swift.callMethodStringUsingCallerVar(s("layer"), {s("k")}, s("animationForKey:"), 0)},
        {objc.callMethodStringUsingCallerVar(s("layer"), {}, s("removeAllAnimations"), 0),
         swift.callMethodStringUsingCallerVar(s("self"), {}, s("setupLayers"), 0)},
        {objc.callMethodStringUsingCallerVar(s("anim"), {s("v")}, s("setValue:forKey"), 0),
         swift.callMethodStringUsingCallerVar(s("anim"), {s("v"), s("k")}, s("setValue:forKey"), 0)},
        {objc.callMethodStringUsingCallerVar(s("list"), {s("x")}, s("indexOfObject:"), 0),
         swift.callMethodStringUsingCallerVar(s("list"), {s("x")}, s("indexOfObject:"), 0)},
        {objc.commonCocoaMethodInitWithClassPrefix(s("NS"), s("array"), std::nullopt, true),
         swift.commonCocoaMethodInitWithClassPrefix(s("NS"), s("array"), std::nullopt, true)},
        {objc.declareCommonCocoaMethodInitWithClassName(s("CAShapeLayer"), s("shape"), s("layer")),
         swift.declareCommonCocoaMethodInitWithClassName(s("CAShapeLayer"), s("shape"), s("layer"))},
        {objc.commonCocoaMethodInitWithClassName(s("UIView"), s("initWithFrame:"), {s("r")}, 64),
         swift.commonCocoaMethodInitWithClassName(s("UIView"), s("initWithFrame:"), {s("r")}, 0)},
        {objc.declarationStringFromClassName(s("CALayer"), s("layer"), s("x"), 0),
         swift.declarationStringFromClassName(s("CALayer"), s("layer"), s("CALayer()"), 0)},
        {objc.declarationStringFromClassName(s("CGFloat"), s("x"), s("1"), 64 | 128),
         swift.declarationStringFromClassName(s("CALayer"), s("layer"), s("CALayer()"), 0x100)},
        {objc.propertyDeclarationStringFromClassName(s("CAShapeLayer"), s("shape"), 0),
         swift.propertyDeclarationStringFromClassName(s("CGFloat"), s("progress"), 128)},
        {objc.propertyDeclarationStringFromClassName(s("CGFloat"), s("progress"), 128),
         swift.declarationStringFromClassName(s(""), s("layer"), s("CALayer()"), 0)},
        {objc.propertyDeclarationStringFromClassName(s("BOOL"), s("done"), 0),
         swift.declarationStringFromClassName(s("CALayer"), s("layer"), s("CALayer()"), 0x100000)},
        {objc.castVar(s("layer"), s("CAShapeLayer"), 0), swift.castVar(s("layer"), s("CAShapeLayer"), 0x1000)},
        {objc.castVar(s("layer"), s("CAShapeLayer"), 128), swift.castVar(s("layer"), s("CAShapeLayer"), 0x3000)},
        {objc.commentString(s("An infinity animation")), swift.commentString(s("An infinity\nanimation"))},
        {objc.dictionaryNamed(s("layers"), s("shape"), 0), swift.dictionaryNamed(s("layers"), s("shape"), 32)},
        {objc.dictionaryNamed(s("layers"), s("shape"), 0x4000), swift.dictionaryNamed(s("layers"), s("shape"), 0x4000)},
        {*objc.setWithVarName(s("layer"), s("opacity"), s("0.5")), *swift.setWithVarName(s("layer"), s("opacity"), s("0.5"))},
        {*objc.setWithVarName(s("layer"), std::nullopt, s("0.5")), swift.isEqualToStringFirstStr(s("a"), s("b"), 0)},
        {objc.stringFromStringsInArray({}, false), swift.stringFromStringsInArray({s("a"), s("b")}, true)},
        {objc.stringFromBool(true), swift.stringFromBool(false)},
        {objc.encloseInNumberObject(s("1")), swift.encloseInNumberObject(s("1"))},
        {objc.enclosePropertyString(s("c"), 8), swift.enclosePropertyString(s("c"), 8)},
        {objc.blockWithReturnType(std::nullopt, {s("BOOL")}, {s("finished")}, 32),
         swift.blockWithReturnType(std::nullopt, {s("Bool")}, {s("_ finished")}, 32)},
        {objc.blockWithName(s("done"), s("int"), {s("id"), s("BOOL")}, {s("a")}, 0),
         swift.blockWithName(std::nullopt, std::nullopt, {s("Bool")}, {s("flag")}, 0x8000)},
        {*objc.importClassesStringFromArray({s("ZVMethod")}), *swift.importFrameworkStringFromArray({s("UIKit")})},
        {objc.stringFromNumber(1.23456, 3), swift.stringFromNumber(-0.25, 3)},
    };
    // A Swift call with one argument is split inside the title: "animationForKey:" becomes
    // animation(forKey: k) and "indexOfObject:" becomes index(ofObject: x). A caller named self is
    // dropped. In Objective-C an argument that is not supplied is written as nil, as in
    // forKey:nil. A line break in a comment becomes a space, since the rest would otherwise fall
    // outside the comment. Numbers are rounded to the given places without trailing zeros: 1.23456
    // gives 1.235, and -0.25 stays as it is with 3 places.
    const char* const expected[][2] = {
        {"[layer addAnimation:a forKey:b];", "layer.addAnimation(a, forKey:b)"},
        {"[layer animationForKey:k];", "layer.animation(forKey: k)"},
        {"[layer removeAllAnimations];", "setupLayers()"},
        {"[anim setValue:v forKey:nil];", "anim.setValue(v, forKey:k)"},
        {"[list indexOfObject:x];", "list.index(ofObject: x)"},
        {"[NSMutableArray array]", "NSMutableArray()"},
        {"CAShapeLayer * shape = [CAShapeLayer layer];", "let shape = CAShapeLayer()"},
        {"[UIView initWithFrame:r]", "UIView(frame:r)"},
        {"CALayer * layer = x;", "var layer : CALayer = CALayer()"},
        {"CGFloat x = 1", "let layer : CALayer = CALayer()"},
        {"@property (nonatomic, strong) CAShapeLayer * shape;", "var progress : CGFloat!"},
        {"@property (nonatomic, assign) CGFloat  progress;", "var layer = CALayer()"},
        {"@property (nonatomic, strong) BOOL  done;", "var layer = CALayer()"},
        {"(CAShapeLayer *)layer", "layer as! CAShapeLayer"},
        {"(CAShapeLayer)layer", "layer as? CAShapeLayer"},
        {"////An infinity animation", "////An infinity animation"},
        {"layers[@\"shape\"]", "layers[\"shape\"]?"},
        {"layers[shape]", "layers[shape]"},
        {"layer.opacity = 0.5;", "layer.opacity = 0.5"},
        {"layer = 0.5;", "a == b"},
        {"@[]", "[a, \n\t b]"},
        {"YES", "false"},
        {"@(1)", "1"},
        {"(id)c.CGColor", "c.cgColor"},
        {"void (^)(BOOL finished)", "((_ finished: Bool) -> Void)?"},
        {"int (^done)(id a, BOOL)", "(flag) -> Void"},
        {"#import \"ZVMethod.h\"", "import UIKit"},
        {"1.235", "-0.25"},
    };
    // Has to stop the test on a mismatch, because the loop below would otherwise read past the end
    // of the shorter expected table.
    ASSERT_EQ(std::size(cases), std::size(expected));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Rows have no label, so the index in the message is the way to find a failing one.
        EXPECT_EQ(cases[i].objc, QString::fromUtf8(expected[i][0])) << "row " << i;
        EXPECT_EQ(cases[i].swift, QString::fromUtf8(expected[i][1])) << "row " << i;
    }
}

TEST(ZTCodeBackEnds, Conditionals) {
    ZTCodeObjC objc;
    ZTCodeSwift swift;
    EXPECT_EQ(objc.ifStatementHeader(s("c"), s("a"), 0), s("if (c){\na\n}"));
    EXPECT_EQ(objc.ifStatementHeader(s("c"), s("a"), s("b"), 0), s("if (c){\na\n}else{\nb\n}"));
    // With 0x4000 the body goes on the same line. Objective-C can then do without braces; Swift
    // requires them, so they remain in its short form below.
    EXPECT_EQ(objc.ifStatementHeader(s("c"), s("a"), 0x4000), s("if (c) a"));
    EXPECT_EQ(objc.ifStatementHeaders({s("h1"), s("h2")}, {s("b1"), s("b2")}, s("e"), 0),
              s("if(h1){\nb1\n}\nelse if(h2){\nb2\n}else{\ne\n}"));
    // With 0x80000 the tests are written as separate if statements instead of an else-if chain, so
    // more than one body can run when several conditions hold.
    EXPECT_EQ(objc.ifStatementHeaders({s("h1"), s("h2")}, {s("b1"), s("b2")}, std::nullopt, 0x80000),
              s("if(h1){\nb1\n}\nif(h2){\nb2\n}"));
    EXPECT_EQ(swift.ifStatementHeader(s("c"), s("a"), s("b"), 0), s("if c{\na\n}else{\nb\n}"));
    EXPECT_EQ(swift.ifStatementHeader(s("c"), s("a"), 0x4000), s("if (c){ a}"));
    // The short form covers the first body only; the else part still takes its own lines.
    EXPECT_EQ(swift.ifStatementHeader(s("c"), s("a"), s("b"), 0x4000), s("if (c) {a}else{\nb\n}"));
    EXPECT_EQ(swift.ifStatementHeaders({s("h1"), s("h2")}, {s("b1"), s("b2")}, std::nullopt, 0),
              s("if h1{\nb1\n}\nelse if h2{\nb2\n}"));
    // A Swift binding must not stand in parentheses, so the condition is written bare.
    EXPECT_EQ(swift.encloseIfStatementHeader(s("let x = y"), s("a"), 0x400), s("if let x = y{\na\n}"));
    // A missing second value is written as nil, because the operator needs both branches.
    EXPECT_EQ(objc.ifElseOperatorHeader(s("r"), s("a"), std::nullopt), s("r ? a : nil"));
}

TEST(ZTCodeBackEnds, MethodTexts) {
    ZTCodeObjC objc;
    ZTCodeSwift swift;
    // Both back-ends receive the same registrations through their common base; only the parameter
    // names, the type spellings and one flag differ by language.
    for (ZTCodeGenerator* lang : {static_cast<ZTCodeGenerator*>(&objc), static_cast<ZTCodeGenerator*>(&swift)}) {
        const bool isSwift = lang == &swift;
        lang->addMethodWithMethodTitle(s("setupLayers"), s("first"), 1);
        // A title that is already registered is kept as it is, so the body "second" must not
        // appear in any text below.
        lang->addMethodWithMethodTitle(s("setupLayers"), s("second"), 1);
        // Swift parameter names carry the outer label in front, as in "_ anim" and "finished
        // flag". In Objective-C the labels come from the title, so the plain names are enough. The
        // class helper adds the star for Objective-C and leaves it out for Swift.
        lang->addMethodWithMethodTitle(
            s("animationDidStop:finished:"), {lang->classNamed(s("CAAnimation"), true), s("BOOL")},
            isSwift ? QStringList{s("_ anim"), s("finished flag")} : QStringList{s("anim"), s("flag")}, {}, s("b"), 6, 0,
            isSwift ? 0 : 0x20000);
        // Takes a variable name, but the method is filed under the setter's title: frame is looked
        // up as "setFrame:" in both languages.
        lang->addMethodOverrideSetVarname(s("frame"), s("CGRect"), s("b"), 3);
        // The initial value "0" appears in the Swift property only; the Objective-C setter has no
        // place for it.
        lang->addMethodSetVarname(s("fadeAnimProgress"), s("CGFloat"), s("b"), s("0"), 3);
        lang->addIBActionMethodWithMethodTitle(s("reverseAnimation:"), s("b"), 4);
        // The class is translated before use, so NSString is written as String in the Swift
        // signature.
        lang->addMethodWithMethodTitle(s("updateLayerValuesForAnimationId:"),
                                       {lang->classNamed(lang->equivalentClassString(s("NSString")), true)},
                                       {s("identifier")}, {}, s("b"), 6);
    }
    // Seven registrations give six methods, since setupLayers was added twice.
    EXPECT_EQ(objc.methods().size(), 6u);
    EXPECT_EQ(objc.methodFunctionStringWithTitle(s("setupLayers")), s("- (void)setupLayers{\nfirst\n}"));
    // The header is the same signature closed by a semicolon in place of the body.
    EXPECT_EQ(objc.methodHeaderStringWithMethod(*objc.methodWithTitle(s("setupLayers"))), s("- (void)setupLayers;"));
    EXPECT_EQ(objc.methodFunctionStringWithTitle(s("animationDidStop:finished:")),
              s("- (void)animationDidStop:(CAAnimation *)anim finished:(BOOL)flag{\nb\n}"));
    // The call to super comes ahead of the body, so that the body already sees the new frame.
    EXPECT_EQ(objc.methodFunctionStringWithTitle(s("setFrame:")),
              s("- (void)setFrame:(CGRect)frame{\n[super setFrame:frame];\nb\n}"));
    // The value is stored in the instance variable directly; assigning through the property would
    // call this setter again without end.
    EXPECT_EQ(objc.methodFunctionStringWithTitle(s("setFadeAnimProgress:")),
              s("- (void)setFadeAnimProgress:(CGFloat)fadeAnimProgress{\n_fadeAnimProgress = fadeAnimProgress;\nb\n}"));
    EXPECT_EQ(objc.methodFunctionStringWithTitle(s("reverseAnimation:")), s("- (IBAction)reverseAnimation:(id)sender{\nb\n}"));
    EXPECT_EQ(swift.methodFunctionStringWithTitle(s("setupLayers")), s("func setupLayers(){\nfirst\n}"));
    EXPECT_EQ(swift.methodFunctionStringWithTitle(s("animationDidStop:finished:")),
              s("func animationDidStop(_ anim: CAAnimation, finished flag: Bool){\nb\n}"));
    // The observer runs after the value has been stored, so Swift needs neither a call to super
    // nor an assignment.
    EXPECT_EQ(swift.methodFunctionStringWithTitle(s("setFrame:")), s("override var frame: CGRect{\ndidSet{\nb\n}\n}"));
    EXPECT_EQ(swift.methodFunctionStringWithTitle(s("setFadeAnimProgress:")),
              s("var fadeAnimProgress: CGFloat = 0{\ndidSet{\nb\n}\n}"));
    EXPECT_EQ(swift.methodFunctionStringWithTitle(s("reverseAnimation:")),
              s("@IBAction func reverseAnimation(sender: AnyObject!){\nb\n}"));
    EXPECT_EQ(swift.methodFunctionStringWithTitle(s("updateLayerValuesForAnimationId:")),
              s("func updateLayerValues(forAnimationId identifier: String){\nb\n}"));
    // The call is split at the same place as the declaration above. The two have to agree on the
    // label forAnimationId, or the generated Swift would not compile.
    EXPECT_EQ(swift.callMethodStringUsingCallerVar(s("self"), {s("x")}, s("updateLayerValuesForAnimationId:"), 0),
              s("updateLayerValues(forAnimationId: x)"));
    // An unknown title gives nullopt and not an empty text.
    EXPECT_EQ(objc.methodFunctionStringWithTitle(s("unknown")), std::nullopt);
}

TEST(ZTCodeBackEnds, Registry) {
    ZTCodeObjC objc;
    objc.addPropertyDeclarationStringFromClassName(s("CALayer"), s("b"), 0);
    objc.addPropertyDeclarationStringFromClassName(s("CALayer"), s("a"), 0);
    objc.addPropertyDeclarationStringFromClassName(s("CAShapeLayer"), s("b"), 0); // replaces, keeps its place
    // Order follows the first registration and not the name: b stays ahead of a, now with its new
    // class.
    EXPECT_EQ(objc.allPropertiesDeclarationString(),
              s("@property (nonatomic, strong) CAShapeLayer * b;\n@property (nonatomic, strong) CALayer * a;\n"));
    objc.addPragmaMark(s("Animation Cleanup"), 6);
    // The mark is written even though category 6 holds no methods. Category 4 below has neither
    // and gives an empty string.
    EXPECT_EQ(objc.methodFunctionStringForCategory(6), s("#pragma mark - Animation Cleanup\n\n"));
    EXPECT_EQ(objc.methodFunctionStringForCategory(4), s(""));
    objc.resetData();
    EXPECT_TRUE(objc.properties().empty());
    // A reset drops the properties but keeps the section marks, so they need not be registered
    // again.
    EXPECT_EQ(objc.categoryPragmaMarks().size(), 1u);

    ZTCodeSwift swift;
    swift.addPropertyDictionaryDeclarationStringNamed(s("layers"), s("String"), s("CALayer"), 0);
    // BOOL is translated to Bool, and the given value is written as the initial one, where a Swift
    // property without a value is declared with an exclamation mark instead.
    swift.addPropertyDeclarationStringFromClassName(s("BOOL"), s("done"), s("false"), 128);
    EXPECT_EQ(swift.allPropertiesDeclarationString(), s("var layers = [String: CALayer]()\nvar done : Bool = false\n"));
}

TEST(ZTCodeBackEnds, AssemblyFillsPlaceholdersInOrder) {
    ZTCodeObjC objc;
    // The date and version are fixed here because the result is compared as a whole; they fill the
    // two markers on the template's first line.
    objc.setTodayDate(s("today"));
    objc.setAppVersion(s("9"));
    // The comment lines are the places to be filled. CustomView stands for the class name wherever
    // it occurs, and UIView after the colon for the superclass.
    objc.setImplementationTemplate(s("<DATE> <VERSION>\n//import\n@interface CustomView ()\n//interfaceDeclare\n@end\n"
                                     "//beforeClass\n@implementation CustomView : UIView\n//beforeInit\ninit{\n"
                                     "//initWithFrame\n}\n//body\n@end\n"));
    // This method shows up twice in the result: its text at the body marker, and the call [self
    // setupLayers]; inside init.
    objc.addMethodWithMethodTitle(s("setupLayers"), s("x"), 1);
    // The class of this property is the template's own name, so the result MyView * me shows that
    // the renaming also reaches text that was filled in.
    objc.addPropertyDeclarationStringFromClassName(s("CustomView"), s("me"), 0);
    // The callback is asked by section number and can return text, set a title, or both. An empty
    // text with no title adds nothing of its own.
    const QString text = objc.setupImplementationStringUsingBlock([](int section, std::optional<QString>* title) {
        switch (section) {
        case 2: *title = s("Life Cycle"); return codegen::CodeText();
        // Section 3 answers with the class name and section 6 with the superclass, while section 5
        // fills the import marker.
        case 3: return codegen::CodeText(s("MyView"));
        case 5: return codegen::CodeText(s("#import \"ZVMethod.h\""));
        case 6: return codegen::CodeText(s("NSView"));
        default: return codegen::CodeText();
        }
    });
    // Blank lines count in this comparison, including those around sections that stayed empty.
    EXPECT_EQ(text, s("today 9\n#import \"ZVMethod.h\"\n@interface MyView ()\n"
                      "@property (nonatomic, strong) MyView * me;\n\n@end\n\n@implementation MyView : NSView\n"
                      "#pragma mark - Life Cycle\n\ninit{\n[self setupLayers];\n}\n"
                      "\n\n- (void)setupLayers{\nx\n}\n\n\n\n\n\n\n@end\n"));
    // A template without a placeholder keeps the rest of its filling.
    objc.setImplementationTemplate(s("@implementation CustomView\n//body\n@end"));
    // The callback supplies no class name here, so CustomView stays. Only the head of the text is
    // compared.
    EXPECT_TRUE(objc.setupImplementationStringUsingBlock([](int, std::optional<QString>*) { return codegen::CodeText(); })
                    .startsWith(s("@implementation CustomView\n")));
}

} // namespace
