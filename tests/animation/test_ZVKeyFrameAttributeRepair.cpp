// A keyframe attribute read from a document is outside input: every way its fields can disagree
// is repaired to the nearest sound attribute (or refused), never kept as it stands.
#include "AnimationTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

using animationtest::AnimationTest;
using animationtest::asDoubles;
using animationtest::numbers;

// Feeds decoded fields to applyDecodedFields and inspects the attribute that results. Tests start
// from soundFields(), spoil or replace a few entries and leave the rest intact, so a changed
// outcome can be traced to those entries. expectSound() then checks the rules that must hold after
// a repair.
class ZVKeyFrameAttributeRepairTest : public AnimationTest {
protected:
    // A sound keyframe attribute of "cornerRadius": keytimes 0, 0.5, 1 at 1…3 s holding 10…30.
    static ZVKeyframeArchiveFields soundFields() {
        ZVKeyframeArchiveFields f;
        f.keypath = "cornerRadius";
        f.animationType = ZVKeyframeAnimationTypeKeyframe;
        f.timingFunction = ZVTimingFunctionLinear;
        f.fromTime = 1;
        f.toTime = 3;
        f.fromValue = 10.0;
        f.toValue = 30.0;
        f.values = numbers({10, 20, 30});
        f.keytimes = numbers({0, 0.5, 1});
        // There is one code and one curve for each segment between keytimes, so three keytimes
        // take two. The codes and curves describe the same easing, which lets a test spoil one
        // list and see it restored from the other.
        f.keyframeTimingFunctions = ns::Array{1, 4};
        f.keyframeRealTimingFunctions =
            ns::Array{ns::Value(zvkeyframe::linearTimingFunction()),
                      ns::Value(zvkeyframe::namedTimingFunction(ZVTimingFunctionEaseInEaseOut))};
        f.enabledValues = ns::Array{false, true, false};
        f.selectedKeytimeIndex = 1;
        f.firstTimingFunctionPoint = {0.25, 0.1};
        f.secondTimingFunctionPoint = {0.25, 1};
        return f;
    }

    // States what holds for a sound attribute: keytimes rise strictly from 0 to 1, segment lists
    // are one shorter than the keytimes, and the end lies after a start that is finite and not
    // negative. The ASSERT leaves this helper alone, so a calling test carries on after it fails.
    static void expectSound(const ZVKeyFrameAttribute& a) {
        const std::vector<double> k = a.keytimes();
        ASSERT_GE(k.size(), 2u);
        EXPECT_EQ(k.front(), 0.0);
        EXPECT_EQ(k.back(), 1.0);
        for (std::size_t i = 1; i < k.size(); ++i)
            EXPECT_LT(k[i - 1], k[i]);
        // An empty value list is accepted, and the count is compared for the keyframe type alone.
        if (a.animationType() == ZVKeyframeAnimationTypeKeyframe && !a.values().empty()) {
            EXPECT_EQ(a.values().size(), k.size());
        }
        EXPECT_EQ(a.keyframeTimingFunctions().size(), std::size_t(a.keytimeCount() - 1));
        EXPECT_EQ(a.keyframeRealTimingFunctions().size(), std::size_t(a.keytimeCount() - 1));
        EXPECT_TRUE(std::isfinite(a.fromTime()) && a.fromTime() >= 0);
        EXPECT_GT(a.toTime(), a.fromTime());
    }
};

// The baseline for the repairs: sound input must pass through unchanged, or the table below could
// not tell a repair from a side effect.
TEST_F(ZVKeyFrameAttributeRepairTest, SoundFieldsAreKeptAsTheyAre) {
    auto a = std::make_shared<ZVKeyFrameAttribute>();
    ASSERT_TRUE(a->applyDecodedFields(soundFields()));
    expectSound(*a);
    EXPECT_EQ(asDoubles(a->values()), (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(a->keytimes(), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(a->keyframeTimingFunctions(), (std::vector<std::int32_t>{1, 4}));
    EXPECT_EQ(a->selectedKeytimeIndex(), 1);
    // Index 1 selects the middle keyframe, whose value is 20. Its time in seconds is 1 + 0.5 * 2 =
    // 2.
    EXPECT_EQ(a->selectedKeytimeValue().toDouble(), 20);
    EXPECT_EQ(a->keytimeValues(), (std::vector<double>{1, 2, 3}));
}

TEST_F(ZVKeyFrameAttributeRepairTest, RepairsTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // One row pairs a change to otherwise sound fields with the check of what must come out. The
    // damage runs on the row's own copy, so rows do not affect each other.
    struct Case {
        const char* what;
        std::function<void(ZVKeyframeArchiveFields&)> damage;
        std::function<void(const ZVKeyFrameAttribute&)> check;
    };
    // Keytimes that run backwards are spread evenly, so four of them become 0, 1/3, 2/3 and 1.
    // Surplus values are dropped, but too few values shorten the keytimes instead, and a lone
    // value is doubled to fill both ends. An end before the start is moved to just after it, from
    // 0.5 to 1.1 for a start of 1.
    const Case cases[] = {
        {"keytimes running backwards",
         [](auto& f) { f.keytimes = numbers({0, 0.8, 0.2, 1}); f.values = numbers({1, 2, 3, 4}); },
         [](const auto& a) { EXPECT_EQ(a.keytimes(), (std::vector<double>{0, 1.0 / 3, 2.0 / 3, 1})); }},
        {"keytimes outside 0…1", [](auto& f) { f.keytimes = numbers({-0.5, 0.5, 2}); },
         [](const auto& a) { EXPECT_EQ(a.keytimes(), (std::vector<double>{0, 0.5, 1})); }},
        {"non-finite keytime", [&](auto& f) { f.keytimes = numbers({0, nan, 1}); },
         [](const auto& a) { EXPECT_EQ(a.keytimes(), (std::vector<double>{0, 0.5, 1})); }},
        {"keytimes that are no numbers", [](auto& f) { f.keytimes = ns::Array{0.0, "half", 1.0}; },
         [](const auto& a) { EXPECT_EQ(a.keytimes(), (std::vector<double>{0, 0.5, 1})); }},
        {"more values than keytimes", [](auto& f) { f.values = numbers({10, 20, 30, 40}); },
         [](const auto& a) { EXPECT_EQ(asDoubles(a.values()), (std::vector<double>{10, 20, 30})); }},
        {"fewer values than keytimes", [](auto& f) { f.values = numbers({10, 30}); },
         [](const auto& a) {
             // Two values cannot fill three keytimes, so the keytimes give way and no value is
             // invented.
             EXPECT_EQ(asDoubles(a.values()), (std::vector<double>{10, 30}));
             EXPECT_EQ(a.keytimes(), (std::vector<double>{0, 1}));
         }},
        {"a single value", [](auto& f) { f.values = numbers({10}); },
         [](const auto& a) { EXPECT_EQ(asDoubles(a.values()), (std::vector<double>{10, 10})); }},
        {"values of the wrong kind",
         [](auto& f) { f.values = ns::Array{10.0, ns::Value(cg::Color::redColor()), 30.0, "x"}; },
         [](const auto& a) { EXPECT_EQ(asDoubles(a.values()), (std::vector<double>{10, 30})); }},
        {"non-finite values", [&](auto& f) { f.values = numbers({10, inf, 30}); f.fromValue = nan; },
         [](const auto& a) {
             // The infinite value is removed together with its keyframe, not replaced by a made-up
             // number.
             EXPECT_EQ(asDoubles(a.values()), (std::vector<double>{10, 30}));
             EXPECT_TRUE(std::isfinite(a.fromValue().toDouble()));
         }},
        {"too few segment codes", [](auto& f) { f.keyframeTimingFunctions = ns::Array{4}; },
         [](const auto& a) { EXPECT_EQ(a.keyframeTimingFunctions(), (std::vector<std::int32_t>{1, 1})); }},
        {"segment codes out of range", [](auto& f) { f.keyframeTimingFunctions = ns::Array{1, 99}; },
         [](const auto& a) { EXPECT_EQ(a.keyframeTimingFunctions(), (std::vector<std::int32_t>{1, 1})); }},
        {"curves that are no curves", [](auto& f) { f.keyframeRealTimingFunctions = ns::Array{1.0, "x"}; },
         [](const auto& a) {
             // The codes are still good, so they are kept and the curves are rebuilt from them;
             // code 4 gives ease in, ease out again.
             EXPECT_EQ(a.keyframeTimingFunctions(), (std::vector<std::int32_t>{1, 4}));
             EXPECT_TRUE(a.keyframeRealTimingFunctions()[1]->isEqual(
                 *zvkeyframe::namedTimingFunction(ZVTimingFunctionEaseInEaseOut)));
         }},
        {"selected keytime out of range", [](auto& f) { f.selectedKeytimeIndex = 40; },
         [](const auto& a) { EXPECT_EQ(a.selectedKeytimeIndex(), 0); }},
        {"negative start", [](auto& f) { f.fromTime = -2; f.toTime = 1; },
         [](const auto& a) {
             // The whole span is shifted, not cut: -2 to 1 lasts 3 seconds, and so does 0 to 3.
             EXPECT_EQ(a.fromTime(), 0);
             EXPECT_EQ(a.toTime(), 3);
         }},
        {"end before start", [](auto& f) { f.toTime = 0.5; },
         [](const auto& a) { EXPECT_NEAR(a.toTime(), 1.1, 1e-12); }},
        {"options out of range",
         [&](auto& f) {
             // Several options are spoiled at once to show that each falls back to its own default
             // without the attribute being refused.
             f.animationType = 9;
             f.timingFunction = -4;
             f.pathRotationMode = 7;
             f.pathCalculationMode = -1;
             f.positionType = 3;
             f.repeatCount = nan;
             f.instanceDelay = -1;
             f.firstTimingFunctionPoint = {inf, 0};
         },
         [](const auto& a) {
             EXPECT_EQ(a.animationType(), ZVKeyframeAnimationTypeKeyframe);
             EXPECT_EQ(a.timingFunction(), ZVTimingFunctionLinear);
             EXPECT_EQ(a.pathRotationMode(), 0);
             EXPECT_EQ(a.pathCalculationMode(), 0);
             EXPECT_EQ(a.positionType(), 0);
             EXPECT_EQ(a.repeatCount(), 0);
             EXPECT_EQ(a.instanceDelay(), 0);
             EXPECT_EQ(a.firstTimingFunctionPoint(), (cg::Point{0.25, 0.1}));
         }},
        {"enable flags not three", [](auto& f) { f.enabledValues = ns::Array{true}; },
         [](const auto& a) { EXPECT_EQ(a.enabledValues(), (ns::Array{false, true, false})); }},
        {"a name that is no identifier", [](auto& f) { f.name = "x = 1; evil()"; },
         [](const auto& a) { EXPECT_EQ(a.name(), "x1evil"); }},
    };
    for (const Case& c : cases) {
        // Adds the row's description to failure messages, which would otherwise point at the same
        // shared lines for every row.
        SCOPED_TRACE(c.what);
        ZVKeyframeArchiveFields f = soundFields();
        c.damage(f);
        auto a = std::make_shared<ZVKeyFrameAttribute>();
        ns::Error error;
        ASSERT_TRUE(a->applyDecodedFields(f, &error));
        // A repair is not an error: the call succeeds and leaves the error object unset.
        EXPECT_FALSE(error.isSet());
        expectSound(*a);
        c.check(*a);
    }
}

// A start or end that is not finite takes its default (the start 0, the end the shortest
// duration after the start): the attribute and its values are kept.
TEST_F(ZVKeyFrameAttributeRepairTest, TimesThatAreNotFiniteTakeTheirDefaults) {
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        ZVKeyframeArchiveFields end = soundFields();
        end.toTime = bad;
        auto a = std::make_shared<ZVKeyFrameAttribute>();
        ns::Error error;
        ASSERT_TRUE(a->applyDecodedFields(end, &error));
        EXPECT_FALSE(error.isSet());
        // The good start must survive a bad end, and below, the good end a bad start.
        EXPECT_EQ(a->fromTime(), end.fromTime);
        EXPECT_DOUBLE_EQ(a->toTime(), end.fromTime + kZVMinimumAttributeDuration);
        expectSound(*a);

        ZVKeyframeArchiveFields start = soundFields();
        start.fromTime = bad;
        auto b = std::make_shared<ZVKeyFrameAttribute>();
        ASSERT_TRUE(b->applyDecodedFields(start));
        EXPECT_EQ(b->fromTime(), 0);
        EXPECT_EQ(b->toTime(), start.toTime);
    }
}

TEST_F(ZVKeyFrameAttributeRepairTest, BasicAndMotionPathAttributes) {
    // A basic attribute has two ends and no keyframes between them, so the keytimes shrink to 0
    // and 1 and the values to 10 and 30, however disordered the stored keytimes were.
    ZVKeyframeArchiveFields basic = soundFields();
    basic.animationType = ZVKeyframeAnimationTypeBasic;
    basic.keytimes = numbers({0, 0.9, 0.1, 1});
    auto a = std::make_shared<ZVKeyFrameAttribute>();
    ASSERT_TRUE(a->applyDecodedFields(basic));
    EXPECT_EQ(a->keytimes(), (std::vector<double>{0, 1}));
    EXPECT_EQ(asDoubles(a->values()), (std::vector<double>{10, 30}));

    // A motion path's point values name the layer whose path is followed.
    ZVKeyframeArchiveFields motion = soundFields();
    motion.keypath = "position";
    motion.positionType = 1;
    // Without from and to values, the mixed list below is the one source of values. Layer names
    // and a point may stand side by side here, and none of the three entries is dropped as being
    // of the wrong kind.
    motion.fromValue = ns::Value();
    motion.toValue = ns::Value();
    motion.values = ns::Array{"p-1", "p-1", ns::Value(cg::Point{1, 2})};
    auto m = std::make_shared<ZVKeyFrameAttribute>();
    ASSERT_TRUE(m->applyDecodedFields(motion));
    EXPECT_EQ(m->values().size(), 3u);

    // The same object twice: the first becomes a copy, so editing one keyframe leaves the other.
    auto shared = ZV3DTransform::make();
    // The same transform object is placed in both end slots and in both keyframes, so any sharing
    // left after decoding would show up as equal pointers.
    ZVKeyframeArchiveFields twice = soundFields();
    twice.keypath = "transform";
    twice.fromValue = ns::Value(shared);
    twice.toValue = ns::Value(shared);
    twice.values = ns::Array{ns::Value(shared), ns::Value(shared)};
    twice.keytimes = numbers({0, 1});
    // The sound fields describe two segments, but two keytimes have just one. Clearing both lists
    // leaves them out of this case, which is about shared objects.
    twice.keyframeTimingFunctions.reset();
    twice.keyframeRealTimingFunctions.reset();
    auto t = std::make_shared<ZVKeyFrameAttribute>();
    ASSERT_TRUE(t->applyDecodedFields(twice));
    // Compares the objects' identity and not their contents, since the copy is meant to be equal
    // in value.
    EXPECT_NE(t->values()[0].toObject(), t->values()[1].toObject());
}

} // namespace
