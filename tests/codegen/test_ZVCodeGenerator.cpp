/*
 * Runs the generator on a fake canvas and checks the source text it produces for Objective-C and
 * Swift. A case sets options and adds animations or bindings, then calls f.run with a file type: 0
 * answers with the implementation, 1 with the header. A run stores both, so the header can be read
 * from headerFileString afterwards. Animation choices stay on the fixture between runs, so a later
 * run in a case builds on the earlier ones. Further cases cover the run guard, name cleaning and
 * the template helpers, which work without a run.
 */
#include "codegen/CodegenFakes.h"
#include "codegen/ZTCodeGenerator.h"
#include "codegen/ZVAnimationCodeSetting.h"
#include "foundation/IdentifierSanitizer.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace codegen_test;

namespace {

// Switches the given option codes on in the setting that the generator keeps for this animation.
// Codes are only ever added: a second call with {5, 6} leaves 1 and 3 from an earlier call on.
std::shared_ptr<ZVAnimationCodeSetting> enable(GeneratorFixture& f, const std::shared_ptr<FakeAnimation>& a,
                                               std::initializer_list<int> codes) {
    auto setting = f.generator->codeSettingForAnimation(*a);
    for (int code : codes)
        setting->setPropertyValue(code, true);
    return setting;
}

TEST(ZVCodeGenerator, EntryPointAnswersByFileType) {
    GeneratorFixture f;
    EXPECT_EQ(f.generator->generateAttributeTextFromPathContainers({}, 0), std::nullopt);
    EXPECT_TRUE(f.generator->implementationFileString().isEmpty()); // an empty array stores nothing

    const auto implementation = f.run(0);
    ASSERT_TRUE(implementation);
    EXPECT_TRUE(implementation->contains(s("@implementation CustomView")));
    const auto header = f.run(1);
    ASSERT_TRUE(header);
    EXPECT_TRUE(header->contains(s("@interface CustomView : UIView")));

    // Another file type runs the whole generation, stores both files and answers nothing.
    f.generator->setGeneratedClassName(s("Other"));
    EXPECT_EQ(f.run(2), std::nullopt);
    EXPECT_TRUE(f.generator->implementationFileString().contains(s("@implementation Other")));
    EXPECT_TRUE(f.generator->headerFileString().contains(s("@interface Other : UIView")));
    // The call with an empty array is not counted, so the three calls to f.run give 3, and equal
    // counts mean that no run is still open.
    EXPECT_EQ(f.generator->inCount(), 3);
    EXPECT_EQ(f.generator->outCount(), 3);
}

TEST(ZVCodeGenerator, DecimalPlacesComeFromTheUserDefault) {
    GeneratorFixture f;
    EXPECT_EQ(f.defaults->objectForKey(s("ZVDecimalPoint")).kind(), ns::ValueKind::Nil);
    f.run();
    EXPECT_EQ(f.defaults->integerForKey(s("ZVDecimalPoint")), 3);
    EXPECT_EQ(f.generator->decimalPlace(), 3);
    f.defaults->setInteger(5, s("ZVDecimalPoint")); // observed at once
    EXPECT_EQ(f.generator->decimalPlace(), 5);
    f.defaults->setInteger(2, s("PMDecimalPoint")); // the drawing generator's key is not this one's
    EXPECT_EQ(f.generator->decimalPlace(), 5);
}

TEST(ZVCodeGenerator, RunsAreGuardedAgainstReentryAndRecoverFromFailures) {
    GeneratorFixture f;
    // Starts with a text, so that nullopt afterwards proves the inner run was both attempted and
    // refused; had the callback not been called, the text would remain.
    std::optional<QString> nested = s("not run");
    f.generator->setCodeToolRuleApplier([&](const QString& text) {
        nested = f.run(0); // a run started from inside a run
        return text;
    });
    EXPECT_TRUE(f.run(0));
    EXPECT_EQ(nested, std::nullopt);

    // A run that fails part-way leaves the generator ready for the next one.
    f.generator->setCodeToolRuleApplier([](const QString&) -> QString { throw std::runtime_error("tool failed"); });
    // The exception reaches the caller, and the guard is still released: the text counts as
    // finished, entries and exits match, and the global option is back at 0. A guard left closed
    // would make the next run look nested and answer nullopt.
    EXPECT_THROW(f.run(0), std::runtime_error);
    EXPECT_TRUE(f.generator->textFinishedGenerated());
    EXPECT_EQ(f.generator->inCount(), f.generator->outCount());
    EXPECT_EQ(f.generator->globalAttributeOption(), 0u);
    f.generator->setCodeToolRuleApplier({});
    EXPECT_TRUE(f.run(0));
    // Runs in quick succession are all accepted: throttling is the canvas's job.
    EXPECT_TRUE(f.run(0));
}

TEST(ZVCodeGenerator, CodeToolRewritesTheImplementation) {
    GeneratorFixture f;
    f.generator->setCodeToolRuleApplier([](const QString& text) { return QString(text).replace(s("setupLayers"), s("build")); });
    const QString m = *f.run(0);
    EXPECT_TRUE(m.contains(s("- (void)build{")));
    EXPECT_FALSE(m.contains(s("setupLayers")));
}

TEST(ZVCodeGenerator, LineCountDecidesColouredText) {
    GeneratorFixture f;
    // The limit is inclusive: 10000 lines may still be coloured. The second text exceeds the limit
    // on its own, so the result does not depend on whether the count adds up over calls.
    f.generator->appendTabWhenBracketForMutableString(QString(10000, u'\n'), false);
    EXPECT_EQ(f.generator->currentCodeLineCount(), 10000);
    EXPECT_TRUE(f.generator->canUseAttributedString());
    f.generator->appendTabWhenBracketForMutableString(QString(10001, u'\n'), false);
    EXPECT_FALSE(f.generator->canUseAttributedString());
}

TEST(ZVCodeGenerator, WithoutAnimationsTheClassKeepsItsMethods) {
    GeneratorFixture f;
    const QString m = *f.run(0);
    for (const char* line : {"- (void)setupProperties{", "- (void)setupLayers{", "[self resetLayerPropertiesForLayerIdentifiers:nil];",
                             "- (void)resetLayerPropertiesForLayerIdentifiers:(NSArray *)layerIds{",
                             "- (void)animationDidStop:(CAAnimation *)anim finished:(BOOL)flag{",
                             "- (void)updateLayerValuesForAnimationId:(NSString *)identifier{",
                             "- (void)removeAnimationsForAnimationId:(NSString *)identifier{", "- (void)removeAllAnimations{",
                             "@property (nonatomic, strong) NSMutableDictionary * layers;",
                             "@property (nonatomic, assign) BOOL  updateLayerValueForCompletedAnimation;",
                             "@property (nonatomic, strong) NSMapTable * completionBlocks;",
                             "\tself.layers = [NSMutableDictionary dictionary];",
                             "\tself.completionBlocks = [NSMapTable mapTableWithKeyOptions:NSPointerFunctionsOpaqueMemory "
                             "valueOptions:NSPointerFunctionsStrongMemory];",
                             "#pragma mark - Life Cycle", "#pragma mark - Animation Cleanup", "#import \"ZVMethod.h\""})
        EXPECT_TRUE(m.contains(s(line))) << line;
    // updateLayerValuesForAnimationId has a body in the implementation but no declaration here, so
    // it stays internal to the class, unlike the two remove methods.
    const QString h = f.generator->headerFileString();
    EXPECT_TRUE(h.contains(s("- (void)removeAnimationsForAnimationId:(NSString *)identifier;")));
    EXPECT_TRUE(h.contains(s("- (void)removeAllAnimations;")));
    EXPECT_FALSE(h.contains(s("updateLayerValuesForAnimationId"))); // position 0: not in the header
}

TEST(ZVCodeGenerator, AddMethodsInObjectiveC) {
    GeneratorFixture f;
    // The fake's default duration is 1.5; it comes back below as the totalDuration argument.
    f.canvas->animations->add(s("fade"));
    QString m = *f.run(0);
    // The block parameter has no Swift label in Objective-C.
    EXPECT_TRUE(m.contains(s("- (void)addFadeAnimationCompletionBlock:(void (^)(BOOL finished))completionBlock{")));
    EXPECT_FALSE(m.contains(s("_ finished")));
    EXPECT_TRUE(f.generator->headerFileString().contains(
        s("- (void)addFadeAnimationCompletionBlock:(void (^)(BOOL finished))completionBlock;")));
    // Objective-C has no default parameter values, whatever the Swift version option says: the
    // short form is always there (the progress setter calls it).
    EXPECT_TRUE(m.contains(s("- (void)addFadeAnimation{\n\t[self addFadeAnimationCompletionBlock:nil];\n}")));
    f.generator->setUseSwiftVersionAlternate(false);
    m = *f.run(0);
    EXPECT_TRUE(m.contains(s("- (void)addFadeAnimation{\n\t[self addFadeAnimationCompletionBlock:nil];\n}")));

    // Optional parameters, and the short forms that call the full method.
    enable(f, f.canvas->animations->list[0], {1, 3, 6});
    m = *f.run(0);
    // endTime is a fraction of the total duration and is scaled on entry: with the short form's
    // arguments 1 and 1.5, the end lies at 1 * 1.5 = 1.5.
    EXPECT_TRUE(m.contains(s("- (void)addFadeAnimationReverse:(BOOL)reverseAnimation totalDuration:(CFTimeInterval)"
                             "totalDuration endTime:(CFTimeInterval)endTime completionBlock:(void (^)(BOOL finished))"
                             "completionBlock{\n\tendTime = endTime * totalDuration;\n}")));
    // Without default values the short form has to spell out the arguments: NO, the animation's
    // own duration, and 1 for the full length, while the caller's block is passed through.
    EXPECT_TRUE(m.contains(s("- (void)addFadeAnimationCompletionBlock:(void (^)(BOOL finished))completionBlock{\n"
                             "\t[self addFadeAnimationReverse:NO totalDuration:1.5 endTime:1 "
                             "completionBlock:completionBlock];\n}")));
}

TEST(ZVCodeGenerator, AddMethodsInSwift) {
    GeneratorFixture f;
    f.generator->setLanguageType(ZVCodeLanguageSwift);
    auto fade = f.canvas->animations->add(s("fade"));
    enable(f, fade, {1, 3});
    QString m = *f.run(0);
    // In a Swift title the first label is left out and only its colon remains, so reverseAnimation
    // does not show, while TotalDuration and CompletionBlock do.
    EXPECT_TRUE(f.generator->curLang().methodWithTitle(s("addFadeAnimation:TotalDuration:CompletionBlock:")));
    EXPECT_TRUE(m.contains(s("func addFadeAnimation(reverseAnimation: Bool = false, totalDuration: CFTimeInterval = 1.5, "
                             "completionBlock: ((_ finished: Bool) -> Void)? = nil){")));
    // Begin before end, both scaled by the total duration.
    enable(f, fade, {5, 6});
    f.canvas->animations->list[0] = fade;
    // The choices now add up to 1, 3, 5 and 6. Code 6 puts endTime between totalDuration and
    // completionBlock; code 5 adds no parameter.
    m = *f.run(0);
    // Swift parameters are constants, so the scaled value goes into a new local that shadows the
    // parameter, where Objective-C assigns to it.
    EXPECT_TRUE(m.contains(s("func addFadeAnimation(reverseAnimation: Bool = false, totalDuration: CFTimeInterval = 1.5, "
                             "endTime: CFTimeInterval = 1, completionBlock: ((_ finished: Bool) -> Void)? = nil){\n"
                             "\t\tlet endTime = endTime * totalDuration\n\t}")));
}

TEST(ZVCodeGenerator, EndlessAnimationsTakeNoOptionalParameters) {
    GeneratorFixture f;
    // At 10000 the animation counts as endless, and the setting then answers no for codes 1, 3 and
    // 6 although they were switched on, so no Reverse form is built.
    enable(f, f.canvas->animations->add(s("forever"), 10000.0), {1, 3, 6, 7});
    const QString m = *f.run(0);
    EXPECT_TRUE(m.contains(s("- (void)addForeverAnimation{")));
    EXPECT_FALSE(m.contains(s("addForeverAnimationReverse")));
    EXPECT_TRUE(std::isinf(f.generator->codeSettingForAnimation(*f.canvas->animations->list[0])->tempAnimationDuration()));
}

TEST(ZVCodeGenerator, AnimationNamesAreSanitisedAndUnique) {
    GeneratorFixture f;
    // Characters that cannot stand in an identifier are dropped, as in Newline, the accent is
    // reduced to a plain letter, the keyword gets an underscore, and a title already taken gets a
    // number: the second Fade becomes Fade2.
    for (const char* title : {"fade", "Fade", "new\nline\"];", "class", "Étoile", "", "fade_in"})
        f.canvas->animations->add(s(title));
    f.run(0);
    QStringList titles;
    // Category 5 together with the suffix picks the add methods that take a block and skips their
    // short forms, leaving one title per animation in canvas order.
    for (const ZTCodeMethod& m : f.generator->curLang().methods())
        if (m.category() == 5 && m.titleMethod().endsWith(s("CompletionBlock:")))
            titles << m.titleMethod();
    // Titles differing only in the case of the first letter no longer lose a method.
    EXPECT_EQ(titles, (QStringList{s("addFadeAnimationCompletionBlock:"), s("addFade2AnimationCompletionBlock:"),
                                   s("addNewlineAnimationCompletionBlock:"), s("addClass_AnimationCompletionBlock:"),
                                   s("addEtoileAnimationCompletionBlock:"), s("addAnimationAnimationCompletionBlock:"),
                                   s("addFade_inAnimationCompletionBlock:")}));
}

TEST(ZVCodeGenerator, ReverseMethodNeverComesFromAMainRun) {
    GeneratorFixture f;
    // Setting the flag ahead of a run is not enough to get the method: it is cleared before it can
    // take effect.
    f.generator->setUseReverseAnimationMethod(true);
    EXPECT_FALSE(f.run(0)->contains(s("reverseAnimation:(id)sender")));
    EXPECT_FALSE(f.generator->useReverseAnimationMethod()); // the run's reset turned it off
}

TEST(ZVCodeGenerator, ProgressPropertyFollowsTheSelectedAnimation) {
    GeneratorFixture f;
    f.canvas->animations->add(s("Fade"));
    f.generator->setUseProgressAnimationMethod(true);
    // The index points into the canvas's animation list. Fade gives the property fadeAnimProgress,
    // with a lower-case first letter, and the setter setFadeAnimProgress.
    f.generator->setSelectedProgressAnimIdx(0);
    QString m = *f.run(0);
    EXPECT_TRUE(m.contains(s("- (void)setFadeAnimProgress:(CGFloat)fadeAnimProgress{")));
    EXPECT_TRUE(f.generator->headerFileString().contains(s("@property (nonatomic, assign) CGFloat  fadeAnimProgress;")));
    EXPECT_TRUE(m.contains(s("@property (nonatomic, assign) BOOL  animationAdded;")));

    // With one animation in the list, NotFound stands for no selection and 1 is one past the end;
    // both leave out the progress property. animationAdded does not depend on the selection and
    // stays.
    for (std::int64_t index : {ns::NotFound, std::int64_t(1)}) {
        f.generator->setSelectedProgressAnimIdx(index);
        m = *f.run(0);
        EXPECT_FALSE(m.contains(s("AnimProgress")));
        EXPECT_FALSE(f.generator->headerFileString().contains(s("AnimProgress")));
        EXPECT_TRUE(m.contains(s("@property (nonatomic, assign) BOOL  animationAdded;")));
    }
}

TEST(ZVCodeGenerator, SeparateFrameSetUpOverridesFrameAndBounds) {
    GeneratorFixture f;
    f.generator->setUseRelativeFrame(true);
    QString m = *f.run(0);
    // super comes first so that the layer frames are worked out from the new size. setBounds needs
    // the same override because it can change the size without going through setFrame.
    EXPECT_TRUE(m.contains(s("- (void)setFrame:(CGRect)frame{\n\t[super setFrame:frame];\n\t[self setupLayerFrames];\n}")));
    EXPECT_TRUE(m.contains(s("- (void)setBounds:(CGRect)bounds{")));
    EXPECT_TRUE(m.contains(s("- (void)setupLayerFrames{")));
    f.generator->setLanguageType(ZVCodeLanguageSwift);
    m = *f.run(0);
    EXPECT_TRUE(m.contains(s("override var frame: CGRect{\n\t\tdidSet{\n\t\t\tsetupLayerFrames()\n\t\t}\n\t}")));
}

TEST(ZVCodeGenerator, BindingsBecomePropertiesWithSafeNames) {
    GeneratorFixture f;
    auto& b = f.canvas->bindings->bindings;
    b.push_back({s("mainColor"), 1, cg::Color::redColor()});
    // The view already has a frame property, so the name gets a number and becomes frame2, in the
    // declaration and in the assignment alike.
    b.push_back({s("frame"), 1, cg::Color::blueColor()});       // a member of the view
    b.push_back({s("a\"b\n}"), 1, cg::Color::greenColor()});
    b.push_back({s("mainColor"), 1, cg::Color::blackColor()});  // the same name again: one property
    b.push_back({s("glow"), 3, std::nullopt});                  // gradients have no property
    f.run(0);
    const QString h = f.generator->headerFileString();
    EXPECT_TRUE(h.contains(s("@property (nonatomic, strong) UIColor * mainColor;")));
    EXPECT_TRUE(h.contains(s("@property (nonatomic, strong) UIColor * frame2;")));
    EXPECT_TRUE(h.contains(s("@property (nonatomic, strong) UIColor * ab;")));
    // Two bindings share this name, and a second declaration of the property would not compile.
    EXPECT_EQ(h.count(s("mainColor")), 1);
    EXPECT_FALSE(h.contains(s("glow")));
    const QString m = f.generator->implementationFileString();
    EXPECT_TRUE(m.contains(s("\tself.mainColor = [UIColor redColor];")));
    EXPECT_TRUE(m.contains(s("\tself.frame2 = [UIColor blueColor];")));

    f.generator->setLanguageType(ZVCodeLanguageSwift);
    const QString swift = *f.run(0);
    EXPECT_TRUE(swift.contains(s("\tvar mainColor : UIColor!")));
    EXPECT_TRUE(swift.contains(s("\t\tself.mainColor = UIColor.red")));
}

TEST(ZVCodeGenerator, ClassNamesAreIdentifiersAndSafeFileNames) {
    GeneratorFixture f;
    // Each row pairs a given name with the class name made from it. Path parts, quotes and spaces
    // go, since the name also serves as a file name; 3D gets a prefix because an identifier cannot
    // start with a digit; UIView would clash with the base class; class is a keyword; and ZVMethod
    // is the name of the header that the implementation imports.
    struct Case {
        const char* given;
        const char* name;
    } cases[] = {{"MyView", "MyView"},           {"../../evil", "evil"},   {"My \"View\"\n", "MyView"},
                 {"", "CustomView"},             {"3D", "CustomView3D"},    {"UIView", "UIViewView"},
                 {"class", "class_"},            {"ZVMethod", "ZVMethodView"}};
    for (const Case& c : cases) {
        f.generator->setGeneratedClassName(s(c.given));
        EXPECT_EQ(f.generator->generatedClassName(), s(c.name)) << c.given;
        EXPECT_TRUE(isValidIdentifier(f.generator->generatedClassName()));
    }
}

TEST(ZVCodeGenerator, MacOSAndIBDesignable) {
    GeneratorFixture f;
    f.generator->setCodeType(ZVCodeTypeMacOS);
    f.generator->setUseIBDesignable(true);
    QString m = *f.run(0);
    const QString h = f.generator->headerFileString();
    EXPECT_TRUE(h.contains(s("#import <Cocoa/Cocoa.h>")));
    EXPECT_TRUE(h.contains(s("IB_DESIGNABLE\n@interface CustomView : NSView")));
    EXPECT_FALSE(h.contains(s("UIView")));
    f.generator->setLanguageType(ZVCodeLanguageSwift);
    m = *f.run(0);
    EXPECT_TRUE(m.contains(s("import Cocoa")));
    EXPECT_TRUE(m.contains(s("@IBDesignable\nclass CustomView: NSView")));
    // NSView declares this initialiser as required, so a Swift subclass with its own designated
    // initialiser must supply it to compile.
    EXPECT_TRUE(m.contains(s("required init?(coder aDecoder: NSCoder)")));
}

TEST(ZVCodeGenerator, ModelsReadThePlatformThroughTheirInterface) {
    GeneratorFixture f;
    // The interface pointer is taken before the changes, so the new values show that it reads the
    // live generator and not a copy made earlier.
    std::shared_ptr<PMCodeGeneratorInterface> seen = f.generator;
    EXPECT_EQ(seen->codeType(), ZVCodeTypeIOS);
    f.generator->setCodeType(ZVCodeTypeMacOS);
    f.generator->setUseSpriteKitOrigin(true);
    EXPECT_EQ(seen->codeType(), ZVCodeTypeMacOS);
    EXPECT_TRUE(seen->useSpriteKitOrigin());
}

TEST(ZVCodeGenerator, TemplateHelpers) {
    const QString file = s("a\n//marker\nb");
    // The third argument goes between the marker and the new text. When the marker is not found,
    // or there is no text, the file comes back unchanged; a missing separator, as in Xa, joins the
    // two directly.
    EXPECT_EQ(ZVCodeGenerator::insertTextAfterText(s("X"), s("//marker"), s("\n"), file), s("a\n//marker\nX\nb"));
    EXPECT_EQ(ZVCodeGenerator::insertTextAfterText(s("X"), s("//none"), s("\n"), file), file);
    EXPECT_EQ(ZVCodeGenerator::insertTextAfterText(std::nullopt, s("//marker"), s("\n"), file), file);
    EXPECT_EQ(ZVCodeGenerator::insertTextBeforeText(s("X"), s("//marker"), s("\n"), file), s("a\nX\n//marker\nb"));
    EXPECT_EQ(ZVCodeGenerator::insertTextBeforeText(s("X"), s("a"), std::nullopt, file), s("Xa\n//marker\nb"));
    EXPECT_EQ(ZVCodeGenerator::replaceText(s("b"), s("c"), s("abab")), s("acac"));
}

TEST(ZVCodeGenerator, HelperFunctionTemplates) {
    // Declared before the fixture because the lambda refers to it for as long as the generator
    // looks up templates.
    QStringList asked;
    GeneratorFixture f([&](const QString& name) -> std::optional<QString> {
        asked << name;
        if (name == u"FuncOffsetPathiOSSwift")
            return s("func offsetPath(){}");
        // Names with these prefixes are passed on to the bundle; a further name counts as a
        // template that does not exist, which makes the fallback visible.
        if (name.startsWith(u"main") || name.startsWith(u"Kelvane") || name.startsWith(u"Drawable"))
            return ZVCodeGenerator::bundleTemplate(name);
        return std::nullopt;
    });
    ZVCodeGenerator& g = *f.generator;
    g.setLanguageType(ZVCodeLanguageSwift);
    asked.clear();
    EXPECT_EQ(g.methodStringForTemplateName(s("ZVCodeOffsetPath"), ZVCodeTypeIOS), s("func offsetPath(){}"));
    // The name with the Swift version is tried first, and the plain one follows because that
    // lookup found nothing.
    EXPECT_EQ(asked, (QStringList{s("FuncOffsetPathiOSSwift4"), s("FuncOffsetPathiOSSwift")}));
    EXPECT_EQ(ZVCodeGenerator::templateFileNameForTemplateName(s("ZVCodeOffsetPath"), ZVCodeTypeMacOS), s("FuncOffsetPathOSX"));
    EXPECT_EQ(g.methodStringForTemplateName(s("ZVCodeGroupAnimationsEffect")), std::nullopt);
    EXPECT_EQ(g.methodDeclareOfTemplateName(s("ZVCodeGroupAnimations")), s("group:fillMode:"));
    EXPECT_EQ(g.methodDeclareOfTemplateName(s("ZVCodeOffsetPath")), s("offsetPath:offset"));
    EXPECT_EQ(g.methodDeclareOfTemplateName(s("ZVCodeNSImageExt")), std::nullopt);
    EXPECT_EQ(g.commentForTemplateName(s("ZVCodeGroupAnimations")), s("!Group the animations"));
    g.setLanguageType(ZVCodeLanguageObjC);
    // The same template is declared under another name in Objective-C, so the answer depends on
    // the language set at the time of the call.
    EXPECT_EQ(g.methodDeclareOfTemplateName(s("ZVCodeGroupAnimations")), s("groupAnimations:fillMode:"));
    EXPECT_EQ(g.methodDeclareOfTemplateName(s("ZVCodeEffectLayerAnim")), s("addSublayersAnimation:forKey:forLayer"));
    EXPECT_EQ(g.offsetBezierPathVarname(s("p"), s("o")), s("[p offsetBy:o];"));
}

} // namespace
