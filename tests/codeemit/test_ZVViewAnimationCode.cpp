// View layers animate through UIKit block animations: the choice of form, the keyframe time
// arithmetic, the options, and the texts in Objective-C and both Swift forms.
#include "SceneCodeTestSupport.h"

#include "codeemit/ZVViewAnimationCode.h"

#include <gtest/gtest.h>

namespace {

using scenecode::s;

class ZVViewAnimationCodeTest : public scenecode::SceneCodeTest {
protected:
    void SetUp() override {
        view = place(ZVPathGroup::pathWithUIViewLayerFrame({{10, 10}, {60, 40}}, {}), s("aView"));
        play = animation(s("play"), 2);
        target(0, 0);
        statements();
    }
    std::shared_ptr<ZVKeyFrameAttribute> basic(const QString& keyPath, double from, double to, ns::Value a, ns::Value b,
                                               std::int32_t timing = ZVTimingFunctionLinear) {
        auto attr = attribute(*play, view, keyPath, from, to, {a, b}, ZVKeyframeAnimationTypeBasic);
        attr->setTimingFunction(timing);
        return attr;
    }
    const ZVViewAnimationCode::Timelines& timelines() const { return play->entries.front().timelines; }
    QString text() {
        return ZVViewAnimationCode(*generator, *view, nullptr).UIViewAnimationStringForTimelines(timelines(), s("aView"))
            .value_or(QString());
    }

    std::shared_ptr<ZVPathGroup> view;
    std::shared_ptr<scenecode::SceneAnimation> play;
};

TEST_F(ZVViewAnimationCodeTest, ChoiceOfForm) {
    struct Case {
        const char* what;
        std::vector<std::array<double, 2>> times; // start, end of each basic alpha timeline
        std::int32_t timing;
        int keytimes; // > 0: the first timeline is a keyframe timeline with that many keytimes
        int form;
    };
    const Case cases[] = {
        {"one eased timeline from 0", {{0, 1}}, ZVTimingFunctionEaseInEaseOut, 0, 2},
        {"one eased timeline from 0.5", {{0.5, 1}}, ZVTimingFunctionEaseInEaseOut, 0, 3},
        {"one linear timeline from 0", {{0, 1}}, ZVTimingFunctionLinear, 0, 3},
        {"one keyframe timeline of three keytimes", {{0, 1}}, ZVTimingFunctionLinear, 3, 4},
        {"two timelines starting and ending together", {{0, 1}, {0.005, 1.005}}, ZVTimingFunctionLinear, 0, 2},
        {"two timelines starting later together", {{0.5, 1}, {0.5, 1}}, ZVTimingFunctionLinear, 0, 3},
        {"two timelines with different starts", {{0, 1}, {1, 2}}, ZVTimingFunctionLinear, 0, 4},
    };
    for (const Case& c : cases) {
        play->entries.clear();
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            if (i == 0 && c.keytimes > 0) {
                ns::Array values;
                for (int k = 0; k < c.keytimes; ++k)
                    values.push_back(double(k) / (c.keytimes - 1));
                attribute(*play, view, s("alpha"), c.times[i][0], c.times[i][1], values);
            } else {
                basic(s("alpha"), c.times[i][0], c.times[i][1], 0.0, 1.0, c.timing);
            }
        }
        EXPECT_EQ(ZVViewAnimationCode::viewAnimationTypeBasedFromTimelines(timelines()), c.form) << c.what;
    }
    EXPECT_EQ(ZVViewAnimationCode::viewAnimationTypeBasedFromTimelines({}), 0);
}

// The worked example: alpha from 0 s to 1 s and frame from 1 s to 2 s are two keyframes at 0
// and 0.5 of a 2 s span, each half of it long.
TEST_F(ZVViewAnimationCodeTest, KeyframeForm) {
    basic(s("alpha"), 0, 1, 1.0, 0.5);
    basic(s("frame"), 1, 2, cg::Rect{{10, 10}, {60, 40}}, cg::Rect{{0, 0}, {80, 50}});
    EXPECT_EQ(text(), s("[UIView animateKeyframesWithDuration:2 delay:0 options:UIViewAnimationOptionCurveLinear animations:^{\n"
                        "[UIView addKeyframeWithRelativeStartTime:0 relativeDuration:0.5 animations:^{\n"
                        "aView.alpha = 0.5;\n}];\n"
                        "[UIView addKeyframeWithRelativeStartTime:0.5 relativeDuration:0.5 animations:^{\n"
                        "aView.frame = CGRectMake(0, 150, 80, 50);\n}];\n"
                        "} completion:^(BOOL finished) {\n}];"));
    target(0, 1);
    generator->setUseSwiftVersionAlternate(true);
    const QString swift = text();
    EXPECT_TRUE(swift.startsWith(s("UIView.animateKeyframes(withDuration:2, delay:0, options:.allowUserInteraction, animations:{\n"
                                   "UIView.addKeyframe(withRelativeStartTime:0, relativeDuration:0.5, animations:{\n"
                                   "aView.alpha = 0.5\n})")))
        << swift.toStdString();
    generator->setUseSwiftVersionAlternate(false);
    EXPECT_TRUE(text().startsWith(s("UIView.animateKeyframesWithDuration(2, delay:0, options:.allowUserInteraction, "
                                    "animations:{\nUIView.addKeyframeWithRelativeStartTime(0, relativeDuration:0.5, animations:{")))
        << text().toStdString();
}

// A disabled timeline and a keyframe attribute of one keytime contribute no keyframe; relative
// times are written with at most two fraction digits.
TEST_F(ZVViewAnimationCodeTest, KeyframesSkipDisabledAndSingleKeytimeTimelines) {
    attribute(*play, view, s("alpha"), 0, 3, {0.0, 0.5, 1.0});
    basic(s("center"), 0, 1, cg::Point{40, 30}, cg::Point{80, 30});
    play->entries.front().timelines[1].timeline->setEnabled(false);
    const QString keyframes = text();
    EXPECT_TRUE(keyframes.contains(s("addKeyframeWithRelativeStartTime:0 relativeDuration:0.5 animations:^{\naView.alpha = 0.5;")))
        << keyframes.toStdString();
    EXPECT_TRUE(keyframes.contains(s("addKeyframeWithRelativeStartTime:0.5 relativeDuration:0.5 animations:^{\naView.alpha = 1;")));
    EXPECT_FALSE(keyframes.contains(s("center")));
    play->entries.clear();
    attribute(*play, view, s("alpha"), 0, 3, {0.0, 1.0, 0.5, 0.2});
    EXPECT_TRUE(text().contains(s("addKeyframeWithRelativeStartTime:0.33 relativeDuration:0.33")));
}

// Forms 2 and 3: one block of assignments; a start below 0.05 s is the delay 0; options from
// the timing, repetition and autoreverse.
TEST_F(ZVViewAnimationCodeTest, PlainAndDelayedForms) {
    basic(s("alpha"), 0, 1.5, 1.0, 0.0, ZVTimingFunctionEaseInEaseOut);
    EXPECT_EQ(text(), s("[UIView animateWithDuration:1.5 animations:^{\naView.alpha = 0;\n} completion:^(BOOL finished) {\n}];"));
    play->entries.clear();
    auto later = basic(s("alpha"), 0.04, 1, 1.0, 0.0, ZVTimingFunctionEaseOut);
    later->setRepeatCountIsInfinity(true);
    later->setAutoReverse(true);
    EXPECT_EQ(text(), s("[UIView animateWithDuration:0.96 delay:0 options:UIViewAnimationOptionCurveEaseOut | "
                        "UIViewAnimationOptionRepeat | UIViewAnimationOptionAutoreverse animations:^{\naView.alpha = 0;\n} "
                        "completion:^(BOOL finished) {\n}];"));
    target(0, 1);
    EXPECT_TRUE(text().contains(s("options:[.curveEaseOut, .repeat, .autoreverse]"))) << text().toStdString();
}

// A copy of a view layer: UIKit animations on iOS, a comment on macOS; other kinds give nothing.
TEST_F(ZVViewAnimationCodeTest, CopyOfAViewLayer) {
    basic(s("alpha"), 0, 1, 1.0, 0.0, ZVTimingFunctionEaseInEaseOut);
    auto box = shape(s("box"), {{0, 0}, {5, 5}});
    EXPECT_TRUE(writer->viewAnimationStringForPathGroup(*view, true, play.get())->startsWith(s("[UIView animateWithDuration:1")));
    EXPECT_FALSE(writer->viewAnimationStringForPathGroup(*box, true, play.get()));
    target(1, 0);
    EXPECT_EQ(writer->viewAnimationStringForPathGroup(*view, true, play.get()),
              s("//NSView animation currently not supported"));
}

// A copy of a view's selected keyframes declares the view, then animates it.
TEST_F(ZVViewAnimationCodeTest, CopyOfKeyframeAttributes) {
    auto alpha = basic(s("alpha"), 0, 1, 1.0, 0.0, ZVTimingFunctionEaseInEaseOut);
    EXPECT_EQ(generator->generateTextFromPathGroupUIViewAnimationForKeyframeAttributes(*view, {alpha}),
              s("UIView* aView;\n[UIView animateWithDuration:1 animations:^{\naView.alpha = 0;\n} completion:^(BOOL finished) {\n}];"));
    EXPECT_FALSE(generator->isSelectionCopy());
}

// The add method reads the view back through its layer's delegate and animates it; macOS
// writes a comment.
TEST_F(ZVViewAnimationCodeTest, AddMethodAnimatesTheView) {
    basic(s("alpha"), 0, 1, 1.0, 0.0, ZVTimingFunctionEaseInEaseOut);
    setting(*play);
    const QString objc = writer->stringForAnimation(*play).value_or(QString());
    EXPECT_TRUE(objc.contains(s("UIView * aView = (UIView *)((CALayer *)self.layers[@\"aView\"]).delegate;\n"
                                "[UIView animateWithDuration:1 animations:^{\naView.alpha = 0;")))
        << objc.toStdString();
    target(0, 1);
    const QString swift = writer->stringForAnimation(*play).value_or(QString());
    EXPECT_TRUE(swift.contains(s("if let aView = layers[\"aView\"]?.delegate as? UIView{\nUIView.animate"))) << swift.toStdString();
    target(1, 0);
    EXPECT_TRUE(writer->stringForAnimation(*play)->contains(s("//UIView Animation only available for iOS")));
}

} // namespace
