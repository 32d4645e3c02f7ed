/*
 * Pins down the lookup tables behind keyframes: key path to value type, timing titles to codes,
 * and easing titles to codes, then the object that holds a named system timing function. The codes
 * are compared as plain numbers, so renumbering a table fails here. Unknown input has its own
 * answer in each lookup: 0, a null title, -1 or ns::NotFound.
 */
#include "AnimationTestSupport.h"

#include "animation/ZVEasingFunction.h"
#include "animation/ZVKeyframeTypes.h"

namespace {

using animationtest::AnimationTest;

TEST(ZVKeyframeTypes, ValueTypeOfListedKeypaths) {
    // Matching is exact and case matters: "opacity" gives 5 while "Opacity" gives 0, the answer
    // for a key path that is not listed.
    const std::pair<const char*, int> cases[] = {
        {"position", 1},         {"Mask Position", 1},  {"Parent Position", 1}, {"shadowOffset", 1},
        {"fillColor", 2},        {"instanceColor", 2},  {"gradient", 3},        {"cornerRadius", 4},
        {"backgroundFilters.filter.inputRadius", 4},    {"opacity", 5},         {"strokeEnd", 5},
        {"hidden", 6},           {"path", 7},           {"mask", 7},            {"fontSize", 8},
        {"instanceCount", 8},    {"transform", 9},      {"Mask Transform", 9},  {"Parent Transform", 9},
        {"shadow", 10},          {"lineDashPattern", 11}, {"frame", 13},        {"bounds", 13},
        {"transform.rotation.z", 0}, {"Opacity", 0},    {"", 0},
    };
    for (const auto& [keypath, type] : cases)
        EXPECT_EQ(zvkeyframe::valueTypeForKeypath(keypath), type) << keypath;
}

TEST(ZVKeyframeTypes, TimingTitlesAndCodes) {
    const char* titles[] = {"Default", "Linear", "Ease In", "Ease Out", "Ease In Ease Out", "Custom", "Keyframe"};
    // The code doubles as the index into the titles, and both directions must agree.
    for (int code = 0; code < 7; ++code) {
        EXPECT_EQ(zvkeyframe::nameForTimingFunction(code), titles[code]);
        EXPECT_EQ(zvkeyframe::timingFunctionForName(titles[code]), code);
    }
    EXPECT_TRUE(zvkeyframe::nameForTimingFunction(7).isNull());
    EXPECT_TRUE(zvkeyframe::nameForTimingFunction(-1).isNull());
    EXPECT_EQ(zvkeyframe::timingFunctionForName("Bounce"), -1);
    // One fewer than the seven names above.
    EXPECT_EQ(zvkeyframe::standardTimingTitles().size(), 6);
    EXPECT_EQ(zvkeyframe::viewTimingTitles(), (QStringList{"Linear", "Ease In", "Ease Out", "Ease In Ease Out"}));
    EXPECT_TRUE(zvkeyframe::namedTimingFunction(0));
    // Codes 5 and 6, "Custom" and "Keyframe", have a title but no function, so callers must handle
    // null for them.
    EXPECT_FALSE(zvkeyframe::namedTimingFunction(5));
    EXPECT_FALSE(zvkeyframe::namedTimingFunction(6));
}

TEST(ZVKeyframeTypes, EasingTitles) {
    const QStringList& list = zvkeyframe::torvikEasingList();
    ASSERT_EQ(list.size(), 27);
    EXPECT_EQ(list.front(), "Ease In Quad");
    EXPECT_EQ(list.back(), "Ease In Out Bounce");
    // A code is not a position in the list: there are 27 titles, yet "Ease In Bounce" has code 28.
    // "Linear" is a timing title but not an easing one.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"Ease In Quad", 1},   {"Ease In Out Quad", 3}, {"Ease In Quartic", 7}, {"Ease Out Sine", 14},
        {"Ease In Bounce", 28}, {"Ease In Out Back", 27}, {"Linear", ns::NotFound}, {"ease in quad", ns::NotFound}};
    for (const auto& [title, code] : cases)
        EXPECT_EQ(zvkeyframe::torvikEasingFunctionForTitle(title), code) << title;

    std::int32_t source = -1;
    // One lookup covers both title sets, so the number has meaning only together with the source.
    // The source pointer may be null, and a title in neither set gives -1, not ns::NotFound.
    EXPECT_EQ(ZVKeyFrameAttribute::timingFunctionForTitle("Ease In Quartic", &source), 7);
    EXPECT_EQ(source, ZVTimingFunctionSourceEasing);
    EXPECT_EQ(ZVKeyFrameAttribute::timingFunctionForTitle("Ease In", &source), 2);
    EXPECT_EQ(source, ZVTimingFunctionSourceStandard);
    EXPECT_EQ(ZVKeyFrameAttribute::timingFunctionForTitle("nothing", nullptr), -1);
}

TEST(ZVEasingFunction, HoldsTheNamedSystemFunctions) {
    ZVEasingFunction f;
    EXPECT_EQ(f.title(), "Default");
    EXPECT_EQ(f.displayTitle(), "Default");
    EXPECT_TRUE(f.useAppleEasingFunction());
    EXPECT_EQ(f.availableTitles(), (QStringList{"Default", "Ease In", "Ease In Ease Out", "Ease Out", "Linear"}));
    f.setDisplayTitle("Ease In");
    // The control points show that the function itself changed and not just the title; ease in
    // runs from (0.42, 0) to (1, 1).
    EXPECT_NEAR(f.firstPoint().x, 0.42, 1e-6);
    EXPECT_EQ(f.secondPoint(), (cg::Point{1, 1}));
    // An unknown title is stored but keeps the function.
    f.setDisplayTitle("Wobbly");
    EXPECT_EQ(f.title(), "Wobbly");
    EXPECT_NEAR(f.firstPoint().x, 0.42, 1e-6);
    f.setAppleTimingFunction(nullptr);
    EXPECT_FALSE(f.useAppleEasingFunction());
    // Without a function the control points read as zero, so the flag has to be asked first.
    EXPECT_EQ(f.firstPoint(), (cg::Point{0, 0}));
}

} // namespace
