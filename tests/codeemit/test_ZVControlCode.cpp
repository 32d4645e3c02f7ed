// The control methods of the generated class (remove, remove all, update, the start action),
// the progress setter, the completion statements and the animation-end delegate body.
#include "SceneCodeTestSupport.h"

#include <gtest/gtest.h>

namespace {

using scenecode::s;

// Checks, by comparing generated text, the Objective-C and Swift statements that add, freeze,
// finish, update and remove animations in an emitted class. The fixture builds one scene, each
// test picks a platform and language with target() and asks the shared writer for a method body,
// and the last test runs the whole generator to see those bodies inside their methods. The bodies
// depend on each other: the completion statements store values that the animation-end body reads
// back, and that body calls the update and remove methods. Options set on the generator stay on
// for the rest of a test, so the order of the checks matters.
class ZVControlCodeTest : public scenecode::SceneCodeTest {
protected:
    // The fixture's numbers tell cases apart: fade lasts 2 and has a timeline on both box and dot,
    // while spin lasts 3 and has none. The quotes in spin's name make every text that carries it
    // show whether string literals are escaped.
    void SetUp() override {
        fade = animation(s("fade"), 2);
        spin = animation(s("Spin \"fast\""), 3);
        box = shape(s("box"), {{0, 0}, {40, 20}});
        dot = shape(s("dot"), {{50, 0}, {10, 10}});
        attribute(*fade, box, s("opacity"), 0, 1, {0.0, 1.0}, ZVKeyframeAnimationTypeBasic);
        attribute(*fade, dot, s("opacity"), 0, 2, {0.0, 1.0}, ZVKeyframeAnimationTypeBasic);
        statements();
    }
    // The order is visible in the output: the first animation opens the "if", the next one becomes
    // "else if".
    std::vector<std::shared_ptr<ZVCodeAnimationInterface>> both() const { return {fade, spin}; }

    std::shared_ptr<scenecode::SceneAnimation> fade, spin;
    std::shared_ptr<ZVPathGroup> box, dot;
};

// One branch per animation compared against the identifier; an animation without timelines
// has an empty body; Swift reads the layer with "?" to remove and "!" to update.
TEST_F(ZVControlCodeTest, RemoveAndUpdateByIdentifier) {
    target(0, 0);
    EXPECT_EQ(writer->stringForRemoveAnimationForKeyForAnimations(both()).value_or(QString()),
              s("if([identifier isEqualToString:@\"fade\"]){\n"
                "[self.layers[@\"box\"] removeAnimationForKey:@\"boxFadeAnim\"];\n"
                "[self.layers[@\"dot\"] removeAnimationForKey:@\"dotFadeAnim\"];\n}\n"
                "else if([identifier isEqualToString:@\"Spin \\\"fast\\\"\"]){\n\n}"));
    // Updating needs the animation still attached, since the generated call looks it up on the
    // layer by the key that the remove text uses, such as "boxFadeAnim".
    EXPECT_EQ(writer->stringForUpdateLayerValueForAnimations({fade}).value_or(QString()),
              s("if([identifier isEqualToString:@\"fade\"]){\n"
                "[ZVMethod updateValueFromPresentationLayerForAnimation:[self.layers[@\"box\"] animationForKey:@\"boxFadeAnim\"] "
                "theLayer:self.layers[@\"box\"]];\n"
                "[ZVMethod updateValueFromPresentationLayerForAnimation:[self.layers[@\"dot\"] animationForKey:@\"dotFadeAnim\"] "
                "theLayer:self.layers[@\"dot\"]];\n}"));
    target(0, 1);
    const QString remove = writer->stringForRemoveAnimationForKeyForAnimations({fade}).value_or(QString());
    EXPECT_TRUE(remove.startsWith(s("if identifier == \"fade\"{\nlayers[\"box\"]?.removeAnimation(forKey: \"boxFadeAnim\")")))
        << remove.toStdString();
    const QString update = writer->stringForUpdateLayerValueForAnimations({fade}).value_or(QString());
    EXPECT_TRUE(update.contains(s("ZVMethod.updateValueFromPresentationLayer(forAnimation: "
                                  "layers[\"box\"]!.animation(forKey: \"boxFadeAnim\"), theLayer:layers[\"box\"]!)")))
        << update.toStdString();
}

// In progress mode the setter leaves the layer at speed 0, which stops its time. Removing
// animations must therefore put the speed back to 1, or animations added later would stand still.
TEST_F(ZVControlCodeTest, RemoveAllAndTheSpeedResetOfTheProgressMechanism) {
    target(0, 0);
    EXPECT_EQ(writer->stringForRemoveAllAnimations().value_or(QString()),
              s("[self.layers enumerateKeysAndObjectsUsingBlock:^(id key, CALayer *layer, BOOL *stop) {\n"
                "[layer removeAllAnimations];\n}];"));
    generator->setUseProgressAnimationMethod(true);
    EXPECT_TRUE(writer->stringForRemoveAllAnimations()->endsWith(s("}];\nself.layer.speed = 1;")));
    // The reset follows the closing brace of the identifier branches, so it runs whichever
    // identifier is passed, even one that matches no branch.
    EXPECT_TRUE(writer->stringForRemoveAnimationForKeyForAnimations({fade})->endsWith(s("}\nself.layer.speed = 1;")));
    // On macOS a view's layer is optional in Swift, hence "layer!" here, whereas the iOS texts
    // write plain "layer".
    target(1, 1);
    EXPECT_EQ(writer->stringForRemoveAllAnimations().value_or(QString()),
              s("for layer in layers.values{\nlayer.removeAllAnimations()\n}\nlayer!.speed = 1"));
}

// The progress setter: the first assignment adds the chosen animation and freezes the layer,
// every later one moves the frozen layer's time offset; no valid animation, no body.
TEST_F(ZVControlCodeTest, ProgressSetter) {
    target(0, 0);
    generator->setUseProgressAnimationMethod(true);
    generator->setSelectedProgressAnimIdx(0);
    // Order matters in the first branch: in this mode removeAllAnimations ends by setting the
    // speed to 1, so the speed of 0 has to be written after it. In the other branch a progress of
    // 0.5 gives an offset of 0.5 * 2 = 1 second into fade.
    EXPECT_EQ(writer->progressAnimationsStringNamed(s("fadeAnimProgress"), roots).value_or(QString()),
              s("if(!self.animationAdded){\n"
                "[self removeAllAnimations];\n"
                "[self addFadeAnimation];\n"
                "self.animationAdded = YES;\n"
                "self.layer.speed = 0;\n"
                "self.layer.timeOffset = 0;\n}\n"
                "else{\n"
                "CGFloat totalDuration = 2;\n"
                "CGFloat offset = fadeAnimProgress * totalDuration;\n"
                "self.layer.timeOffset = offset;\n}"));
    // Swift does not convert CGFloat to the layer's time type in this assignment by itself, so the
    // offset is wrapped in CFTimeInterval.
    target(1, 1);
    const QString swift = writer->progressAnimationsStringNamed(s("fadeAnimProgress"), roots).value_or(QString());
    EXPECT_TRUE(swift.contains(s("layer!.speed = 0\nlayer!.timeOffset = 0")) &&
                swift.contains(s("let offset = fadeAnimProgress * totalDuration\nlayer!.timeOffset = CFTimeInterval(offset)")))
        << swift.toStdString();
    // With two animations, 2 is just past the last index and -1 lies below the first. The
    // comparison is made without value_or, so the result must be a present but empty text; a
    // missing optional would fail.
    for (std::int64_t index : {std::int64_t(2), std::int64_t(-1)}) {
        generator->setSelectedProgressAnimIdx(index);
        EXPECT_EQ(writer->progressAnimationsStringNamed(s("p"), roots), QString()) << index;
    }
    // The switch back to running: speed written with one fraction digit.
    target(0, 0);
    // Clearing animationAdded makes the next progress assignment take the first branch again,
    // which adds the animation and freezes the layer anew.
    EXPECT_EQ(writer->progressAnimationString(false, 1.0), s("self.animationAdded = NO;\nself.layer.speed = 1;"));
}

// The reverse action still declares the total duration without any gradient animation; the
// progress statements come first.
TEST_F(ZVControlCodeTest, StartAction) {
    target(0, 0);
    // With the second argument true the result is only the method's declaration; with false it is
    // the body. The value 32 selects the reverse action here.
    EXPECT_EQ(writer->startAllAnimationsMethodStringForPathGroups(roots, true, 32).value_or(QString()),
              generator->IBActionMethodDeclarationStringForName(s("startReverseAnimations")));
    // The total is the longer of the two animations, 3 from spin, and not their sum of 5.
    EXPECT_EQ(writer->startAllAnimationsMethodStringForPathGroups(roots, false, 32).value_or(QString()),
              s("CGFloat totalDuration = 3;"));
    generator->setUseProgressAnimationMethod(true);
    EXPECT_EQ(writer->startAllAnimationsMethodStringForPathGroups(roots, false, 32).value_or(QString()),
              s("self.animationAdded = NO;\nself.layer.speed = 1;\nCGFloat totalDuration = 3;"));
    // Without that option bit the text is empty even though progress mode is still on, so the
    // reset statements are left out too.
    EXPECT_EQ(writer->startAllAnimationsMethodStringForPathGroups(roots, false, 0).value_or(QString()), QString());
}

// The completion animation lasts as long as the animation (its end-time or total-duration
// parameter when it has one) and carries the animation's identifier and the need-end flag.
TEST_F(ZVControlCodeTest, CompletionStatements) {
    target(0, 0);
    setting(*fade);
    // Core Animation copies an animation when it is added to a layer. The identifier and flag must
    // therefore be set before the add, and the block is stored under the animation fetched back
    // from the layer, because that copy is what the delegate receives.
    EXPECT_EQ(writer->completionBlockStringForAnimation(*fade).value_or(QString()),
              s("if (completionBlock){\n"
                "CABasicAnimation * completionAnim = [CABasicAnimation animationWithKeyPath:@\"completionAnim\"];\n"
                "completionAnim.duration = 2;\n"
                "completionAnim.delegate = self;\n"
                "[completionAnim setValue:@\"fade\" forKey:@\"animId\"];\n"
                "[completionAnim setValue:@(NO) forKey:@\"needEndAnim\"];\n"
                "[self.layer addAnimation:completionAnim forKey:@\"fade\"];\n"
                "[self.completionBlocks setObject:completionBlock forKey:[self.layer animationForKey:@\"fade\"]];\n}"));
    // Property 6 changes two things at once: the duration becomes the endTime parameter and
    // needEndAnim becomes YES.
    setting(*spin)->setPropertyValue(6, true);
    const QString end = writer->completionBlockStringForAnimation(*spin).value_or(QString());
    EXPECT_TRUE(end.contains(s("completionAnim.duration = endTime;")) && end.contains(s("@(YES) forKey:@\"needEndAnim\"")) &&
                end.contains(s("setValue:@\"Spin \\\"fast\\\"\" forKey:@\"animId\"")))
        << end.toStdString();
    // Property 6 is switched off before 3 is switched on, so the text shows the effect of 3 alone;
    // both together are not covered here.
    setting(*spin)->setPropertyValue(6, false);
    setting(*spin)->setPropertyValue(3, true);
    EXPECT_TRUE(writer->completionBlockStringForAnimation(*spin)->contains(s("completionAnim.duration = totalDuration;")));
    target(0, 1);
    EXPECT_EQ(writer->completionBlockStringForAnimation(*fade).value_or(QString()),
              s("if completionBlock != nil{\n"
                "let completionAnim = CABasicAnimation(keyPath:\"completionAnim\")\n"
                "completionAnim.duration = 2\n"
                "completionAnim.delegate = self\n"
                "completionAnim.setValue(\"fade\", forKey:\"animId\")\n"
                "completionAnim.setValue(false, forKey:\"needEndAnim\")\n"
                "layer.add(completionAnim, forKey:\"fade\")\n"
                "if let anim = layer.animation(forKey: \"fade\"){\n"
                "completionBlocks[anim] = completionBlock\n}\n}"));
}

TEST_F(ZVControlCodeTest, AnimationDidStop) {
    target(0, 0);
    // The block is taken out of the dictionary before it is called, and the local variable keeps
    // it alive. Updating comes before removing because the update reads the attached animation,
    // which removal discards. An interrupted animation (flag NO) still updates and removes when
    // needEndAnim is YES, and the block is called with the flag either way.
    EXPECT_EQ(writer->animationDidStopString().value_or(QString()),
              s("void (^completionBlock)(BOOL) = [self.completionBlocks objectForKey:anim];\n"
                "if (completionBlock){\n"
                "[self.completionBlocks removeObjectForKey:anim];\n"
                "if ((flag && self.updateLayerValueForCompletedAnimation) || [[anim valueForKey:@\"needEndAnim\"] boolValue]){\n"
                "[self updateLayerValuesForAnimationId:[anim valueForKey:@\"animId\"]];\n"
                "[self removeAnimationsForAnimationId:[anim valueForKey:@\"animId\"]];\n}\n"
                "completionBlock(flag);\n}"));
    // The forced casts rely on the completion statements having set both values; an animation with
    // no stored block never reaches them.
    target(0, 1);
    // The look-up reads the dictionary with the variable "anim" as key, unquoted.
    EXPECT_EQ(writer->animationDidStopString().value_or(QString()),
              s("if let completionBlock = completionBlocks[anim]{\n"
                "completionBlocks.removeValue(forKey: anim)\n"
                "if (flag && updateLayerValueForCompletedAnimation) || anim.value(forKey: \"needEndAnim\") as! Bool{\n"
                "updateLayerValues(forAnimationId: anim.value(forKey: \"animId\") as! String)\n"
                "removeAnimations(forAnimationId: anim.value(forKey: \"animId\") as! String)\n}\n"
                "completionBlock(flag)\n}"));
}

} // namespace

namespace {

// A main run puts the texts into their methods: completion statements at the end of the add
// method, the delegate body, the update, remove and remove-all bodies.
TEST_F(ZVControlCodeTest, MainRunFillsTheMethods) {
    target(0, 0);
    const QString m = generator->generateAttributeTextFromPathContainers(roots, 0).value_or(QString());
    // Each expected piece spans a method's signature and the start of its body, so a body placed
    // in the wrong method fails. The tabs are added by the main run, one per nesting level; the
    // writer's own texts carry none.
    for (const char* line : {"\tif (completionBlock){\n\t\tCABasicAnimation * completionAnim = [CABasicAnimation "
                             "animationWithKeyPath:@\"completionAnim\"];",
                             "- (void)animationDidStop:(CAAnimation *)anim finished:(BOOL)flag{\n\tvoid (^completionBlock)(BOOL) = "
                             "[self.completionBlocks objectForKey:anim];",
                             "- (void)updateLayerValuesForAnimationId:(NSString *)identifier{\n\tif([identifier isEqualToString:@\"fade\"]){",
                             "- (void)removeAnimationsForAnimationId:(NSString *)identifier{\n\tif([identifier isEqualToString:@\"fade\"]){\n"
                             "\t\t[self.layers[@\"box\"] removeAnimationForKey:@\"boxFadeAnim\"];",
                             "- (void)removeAllAnimations{\n\t[self.layers enumerateKeysAndObjectsUsingBlock:"})
        EXPECT_TRUE(m.contains(s(line))) << line << "\n" << m.toStdString();
}

} // namespace
