/*
 * Samples layer animations at chosen times and compares what the layer presents with values worked
 * out by hand. Many cases build a layer, pass it with one animation to `presentAt` and read the
 * presentation copy that comes back; the model layer supplies whatever end of the animation was
 * left unset and must itself stay unchanged. Cases that stack animations or need a layer tree
 * attach them directly and fix the start themselves, by an explicit begin time or a virtual clock.
 * The last part checks the tree made for drawing, which shares the layers that time does not
 * change.
 */
#include "platform/ca/AnimationGroup.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ca/Filter.h"
#include "platform/ca/GradientLayer.h"
#include "platform/ca/KeyframeAnimation.h"
#include "platform/ca/MediaClock.h"
#include "platform/ca/ReplicatorLayer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/TransformMath.h"
#include "platform/cg/BezierPath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ca::BasicAnimation;
using ca::KeyframeAnimation;
using ca::Layer;

// Adds `anim` beginning at 0 (explicitly) and answers the presentation at `t`.
template <class L = Layer>
std::shared_ptr<L> presentAt(const std::shared_ptr<L>& layer, const std::shared_ptr<ca::Animation>& anim, double t) {
    // So small that `t - 1e-300` is `t` for the times sampled here, which makes `t` the time
    // inside the animation too. At `t` = 0 the animation is still just short of its start, so a
    // case that samples there needs a fill mode reaching backwards.
    anim->setBeginTime(1e-300); // not 0: 0 would mean "now"
    // Lets one layer serve many samples: animations left from an earlier call would otherwise take
    // part in this one. It also drops those a test added itself, so stacked animations cannot go
    // through this helper.
    layer->removeAllAnimations();
    // Adding again on each call lets a test change `anim` between two samples and see the change.
    layer->addAnimation(anim, "a");
    // The cast is unchecked; it relies on the presentation copy having the same class as the layer
    // it was made from.
    return std::static_pointer_cast<L>(layer->presentationLayer(t));
}

// Each row leaves some of from, to and by unset and gives the value expected at the start, middle
// and end. The model's value takes the place of a missing end.
TEST(BasicAnimation, FromToByCombinations) {
    struct Case {
        // `model` is the layer's own zPosition, which matters only in the rows that lack an end;
        // the last three numbers are the samples at 0, 1 and 2 seconds.
        const char* what;
        ns::Value from, to, by;
        double model;
        double at0, atHalf, at1;
    };
    // An empty `{}` leaves that property unset. With by and to alone the start is worked back from
    // the end: 20 - 4 = 16, so halfway is 18. With by alone both ends come from the model: 30 to
    // 30 + 10, halfway 35.
    const Case cases[] = {
        {"from to", 10.0, 20.0, {}, 0, 10, 15, 20},
        {"from by", 10.0, {}, 4.0, 0, 10, 12, 14},
        {"by to", {}, 20.0, 4.0, 0, 16, 18, 20},
        {"from only: to the model", 10.0, {}, {}, 30, 10, 20, 30},
        {"to only: from the model", {}, 20.0, {}, 30, 30, 25, 20},
        {"by only: relative to the model", {}, {}, 10.0, 30, 30, 35, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto layer = Layer::layer();
        layer->setZPosition(c.model);
        auto a = BasicAnimation::animationWithKeyPath("zPosition");
        a->setFromValue(c.from);
        a->setToValue(c.to);
        a->setByValue(c.by);
        // Two seconds puts the middle sample at 1 and the last at 2, exactly on the end.
        a->setDuration(2);
        // The samples at 0 and 2 lie at the edges of the active time. Filling both ways and
        // staying attached after completion keeps the animated value there; without them the
        // model's value could show, 0 instead of 20 at the end of the first row.
        a->setFillMode(ca::kFillModeBoth);
        a->setRemovedOnCompletion(false);
        EXPECT_NEAR(presentAt(layer, a, 0)->zPosition(), c.at0, 1e-9);
        EXPECT_NEAR(presentAt(layer, a, 1)->zPosition(), c.atHalf, 1e-9);
        EXPECT_NEAR(presentAt(layer, a, 2)->zPosition(), c.at1, 1e-9);
    }
}

// Additive adds the animated value to the model's: 100 + 5 = 105 halfway. Cumulative builds each
// repeat on the end of the one before: at 2.5 two repeats have given 10 each and the third is
// halfway, 10 + 10 + 5 = 25.
TEST(BasicAnimation, AdditiveAndCumulative) {
    auto layer = Layer::layer();
    layer->setPosition({100, 100});
    auto a = BasicAnimation::animationWithKeyPath("position");
    a->setFromValue(cg::Point{0, 0});
    a->setToValue(cg::Point{10, 0});
    a->setDuration(1);
    a->setAdditive(true);
    EXPECT_EQ(presentAt(layer, a, 0.5)->position(), (cg::Point{105, 100}));
    // Additive has to be off again, or the model's (100, 100) would be added to the second result.
    // As it is, the animation replaces the position and y is 0.
    a->setAdditive(false);
    a->setCumulative(true);
    a->setRepeatCount(3);
    EXPECT_EQ(presentAt(layer, a, 2.5)->position(), (cg::Point{25, 0}));
}

TEST(BasicAnimation, ByOnlyStacksOnEarlierAnimations) {
    // A compensating by-only animation moves relative to the value beneath it.
    auto layer = Layer::layer();
    // Both animations are added by hand with their begin times set, because `presentAt` would
    // remove the first when adding the second.
    auto first = BasicAnimation::animationWithKeyPath("position.x");
    first->setFromValue(0.0);
    first->setToValue(100.0);
    first->setDuration(1);
    first->setBeginTime(1e-300);
    auto second = BasicAnimation::animationWithKeyPath("position.x");
    second->setByValue(-20.0);
    second->setDuration(1);
    second->setBeginTime(1e-300);
    layer->addAnimation(first, "first");
    layer->addAnimation(second, "second");
    // Halfway the first animation gives 50 whatever the model holds. The second runs from that
    // value to 20 below it, so halfway it takes off 10 and leaves 40.
    EXPECT_NEAR(layer->presentationLayer(0.5)->position().x, 50 - 10, 1e-9);
}

// Animating one component of a transform or rect must leave the others as the model has them: the
// transform is split, the one part replaced and the whole put together again.
TEST(BasicAnimation, SubKeyPathsDecomposeReplaceRecompose) {
    auto layer = Layer::layer();
    layer->setTransform(ca::tm::scaling(2, 2, 1));
    auto spin = BasicAnimation::animationWithKeyPath("transform.rotation.z");
    spin->setFromValue(0.0);
    spin->setToValue(M_PI);
    spin->setDuration(1);
    // Halfway from 0 to pi the angle is pi / 2. The model's scale of 2 survives, so the sine terms
    // are 2 and -2 and not 1 and -1.
    const cg::Transform3D t = presentAt(layer, spin, 0.5)->transform();
    // A quarter turn of a 2× scale.
    EXPECT_NEAR(t.m11, 0, 1e-9);
    EXPECT_NEAR(t.m12, 2, 1e-9);
    EXPECT_NEAR(t.m21, -2, 1e-9);
    EXPECT_NEAR(t.m22, 0, 1e-9);

    // "transform.scale" reads the mean of the three scales and writes all three.
    auto grow = BasicAnimation::animationWithKeyPath("transform.scale");
    // No from value: the animation starts at the model's scale, which is set to 2 on each axis
    // below, so halfway to 4 it reads 3.
    grow->setToValue(4.0);
    grow->setDuration(1);
    layer->setTransform(ca::tm::scaling(2, 2, 2));
    const auto p = presentAt(layer, grow, 0.5);
    // The tolerance is wider than for matrix entries because transform components are read back in
    // single precision.
    EXPECT_NEAR(p->valueForKeyPath("transform.scale.x").toDouble(), 3, 1e-6);
    EXPECT_NEAR(p->valueForKeyPath("transform.scale.z").toDouble(), 3, 1e-6);

    // No duration is set, so the default of a quarter second applies and 0.125 is halfway: 10 to
    // 30 gives 20. The origin and the height of 6 come from the model.
    auto width = BasicAnimation::animationWithKeyPath("bounds.size.width");
    width->setFromValue(10.0);
    width->setToValue(30.0);
    layer->setBounds({{1, 2}, {5, 6}});
    EXPECT_EQ(presentAt(layer, width, 0.125)->bounds(), (cg::Rect{{1, 2}, {20, 6}}));

    auto move = BasicAnimation::animationWithKeyPath("transform.translation.x");
    move->setToValue(8.0);
    move->setDuration(1);
    // The model still carries the scale of 2, yet the translation goes from 0 to 8 unscaled and
    // `m41` is 4 halfway.
    EXPECT_NEAR(presentAt(layer, move, 0.5)->transform().m41, 4, 1e-9);
}

// Key paths can also lead into a replicator's instance transform, an emitter cell or filter found
// by its name, or a key the layer does not declare. Each animation here has only a to value, so it
// starts from what the model holds under that path.
TEST(BasicAnimation, ReplicatorEmitterFilterAndCustomKeys) {
    auto rep = ca::ReplicatorLayer::layer();
    auto turn = BasicAnimation::animationWithKeyPath("instanceTransform.rotation.z");
    turn->setToValue(1.0);
    turn->setDuration(1);
    EXPECT_NEAR(presentAt(rep, turn, 0.5)->valueForKeyPath("instanceTransform.rotation.z").toDouble(), 0.5, 1e-6);

    auto emitter = ca::EmitterLayer::layer();
    auto cell = ca::EmitterCell::emitterCell();
    // The name is what the key path below looks for among the cells.
    cell->setName("spark");
    cell->setBirthRate(10);
    emitter->setEmitterCells({cell});
    auto rate = BasicAnimation::animationWithKeyPath("emitterCells.spark.birthRate");
    rate->setToValue(30.0);
    rate->setDuration(1);
    auto p = presentAt(emitter, rate, 0.5);
    // From the model's 10 to 30, halfway is 20. The rate is a float, hence the loose tolerance.
    EXPECT_NEAR(p->cellNamed("spark")->birthRate(), 20, 1e-5);
    EXPECT_EQ(cell->birthRate(), 10.0f); // the model's cell is untouched

    auto blurred = Layer::layer();
    // The second argument is the name by which `backgroundFilters.filter` finds this filter.
    auto blur = ca::Filter::filterWithType("gaussianBlur", "filter");
    blur->setValueForKey(ns::Value(0.0), "inputRadius");
    blurred->setBackgroundFilters({ns::Value(blur)});
    auto radius = BasicAnimation::animationWithKeyPath("backgroundFilters.filter.inputRadius");
    radius->setToValue(10.0);
    radius->setDuration(1);
    // A quarter of the way from 0 to 10.
    EXPECT_NEAR(presentAt(blurred, radius, 0.25)->valueForKeyPath("backgroundFilters.filter.inputRadius").toDouble(), 2.5,
                1e-9);
    // The presentation works on a filter of its own; writing through to the shared object would
    // leave 2.5 here.
    EXPECT_EQ(blur->inputDouble("inputRadius"), 0.0);

    auto custom = Layer::layer();
    // A value under an undeclared key is interpolated by its kind: a number from 1 to 3 gives 2
    // halfway, and the colour below has its components blended.
    custom->setValueForKey(ns::Value(1.0), "_obj1");
    auto slot = BasicAnimation::animationWithKeyPath("_obj1");
    slot->setToValue(3.0);
    slot->setDuration(1);
    EXPECT_NEAR(presentAt(custom, slot, 0.5)->valueForKey("_obj1").toDouble(), 2, 1e-9);
    custom->setValueForKey(ns::Value(cg::Color{0, 0, 0, 1}), "_obj2");
    auto tint = BasicAnimation::animationWithKeyPath("_obj2");
    tint->setToValue(cg::Color{1, 0, 0, 1});
    tint->setDuration(1);
    EXPECT_NEAR(presentAt(custom, tint, 0.5)->valueForKey("_obj2").toColor().red, 0.5, 1e-9);
}

// How a value is blended depends on its kind: lists element by element, paths point by point,
// transforms by their parts, and flags by switching over.
TEST(Interpolation, ValueKinds) {
    auto g = ca::GradientLayer::layer();
    g->setColors({{0, 0, 0, 1}, {1, 1, 1, 1}});
    auto colors = BasicAnimation::animationWithKeyPath("colors");
    colors->setToValue(ns::Array{cg::Color{1, 0, 0, 1}, cg::Color{0, 0, 1, 1}});
    colors->setDuration(1);
    auto pg = presentAt(g, colors, 0.5);
    ASSERT_EQ(pg->colors().size(), 2u);
    // Components blend separately: black to red gives a red of 0.5, and white to blue lowers red
    // and green to 0.5 while blue stays 1.
    EXPECT_EQ(pg->colors()[0], (cg::Color{0.5, 0, 0, 1}));
    EXPECT_EQ(pg->colors()[1], (cg::Color{0.5, 0.5, 1, 1}));
    g->setLocations({0, 1});
    auto locations = BasicAnimation::animationWithKeyPath("locations");
    locations->setToValue(ns::Array{0.5, 0.5});
    locations->setDuration(1);
    // 0 to 0.5 gives 0.25 and 1 to 0.5 gives 0.75.
    EXPECT_EQ(presentAt(g, locations, 0.5)->locations(), (std::vector<double>{0.25, 0.75}));

    auto s = ca::ShapeLayer::layer();
    auto p0 = std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithRect({{0, 0}, {10, 10}}));
    auto p1 = std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithRect({{10, 0}, {20, 30}}));
    s->setPath(p0);
    auto morph = BasicAnimation::animationWithKeyPath("path");
    morph->setToValue(ns::Value(p1));
    morph->setDuration(1);
    auto ps = presentAt(s, morph, 0.5);
    // Room for three points, as many as a curve element holds; a line fills only the first.
    cg::Point pts[3];
    ps->path()->elementAtIndex(2, pts);
    // Element 2 is the corner opposite the origin: (10, 10) in the first rect and (30, 30) in the
    // second, so (20, 20) halfway.
    EXPECT_EQ(pts[0], (cg::Point{20, 20}));
    EXPECT_EQ(s->path(), p0);
    // Paths whose elements differ switch at the end.
    auto oval = std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithOvalInRect({{0, 0}, {10, 10}}));
    morph->setToValue(ns::Value(oval));
    // An oval is made of curves and a rect of lines, so their points cannot be paired. Halfway the
    // layer still presents the very path object of the model.
    EXPECT_EQ(presentAt(s, morph, 0.5)->path(), p0);

    // A flag has no value in between, so the samples lie well to either side of the middle.
    auto hide = BasicAnimation::animationWithKeyPath("hidden");
    hide->setFromValue(false);
    hide->setToValue(true);
    hide->setDuration(1);
    EXPECT_FALSE(presentAt(s, hide, 0.25)->isHidden());
    EXPECT_TRUE(presentAt(s, hide, 0.75)->isHidden());

    auto whole = BasicAnimation::animationWithKeyPath("transform");
    whole->setFromValue(cg::Transform3D{});
    // The rotation applies first and the translation after it, so the 10 lands unrotated in `m41`.
    whole->setToValue(ca::tm::multiply(ca::tm::rotation(M_PI / 2, 0, 0, 1), ca::tm::translation(10, 0, 0)));
    whole->setDuration(1);
    const cg::Transform3D t = presentAt(s, whole, 0.5)->transform();
    // The angle is interpolated, not the matrix entries: halfway is an eighth turn with a cosine
    // of about 0.707, where averaging the entries 1 and 0 would give 0.5.
    EXPECT_NEAR(t.m11, std::cos(M_PI / 4), 1e-9);
    EXPECT_NEAR(t.m12, std::sin(M_PI / 4), 1e-9);
    EXPECT_NEAR(t.m41, 5, 1e-9);

    auto bounds = BasicAnimation::animationWithKeyPath("bounds");
    bounds->setFromValue(cg::Rect{{0, 0}, {10, 10}});
    bounds->setToValue(cg::Rect{{10, 10}, {30, 50}});
    bounds->setDuration(1);
    EXPECT_EQ(presentAt(s, bounds, 0.5)->bounds(), (cg::Rect{{5, 5}, {20, 30}}));
}

// One animation is taken through the calculation modes. Settings carry over from step to step, so
// each step first resets what would disturb it, and a new step has to keep to that order.
TEST(KeyframeAnimation, Modes) {
    auto layer = Layer::layer();
    auto k = KeyframeAnimation::animationWithKeyPath("zPosition");
    k->setValues({0.0, 10.0, 40.0});
    k->setDuration(1);
    // Needed for the sample at 1, which falls exactly on the end.
    k->setFillMode(ca::kFillModeBoth);
    k->setRemovedOnCompletion(false);
    // Without key times the values are spaced evenly: 0 at 0, 10 at 0.5, 40 at 1.
    EXPECT_NEAR(presentAt(layer, k, 0.25)->zPosition(), 5, 1e-9);
    EXPECT_NEAR(presentAt(layer, k, 0.75)->zPosition(), 25, 1e-9);
    EXPECT_NEAR(presentAt(layer, k, 1)->zPosition(), 40, 1e-9);
    // The first segment now takes 0.8 of the time: 0.4 is its middle and 0.9 the middle of the
    // second, so the values match those above.
    k->setKeyTimes({0, 0.8, 1});
    EXPECT_NEAR(presentAt(layer, k, 0.4)->zPosition(), 5, 1e-9);
    EXPECT_NEAR(presentAt(layer, k, 0.9)->zPosition(), 25, 1e-9);
    // Unusable key times (out of order, not finite) fall back to even spacing.
    for (const std::vector<double>& bad : {std::vector<double>{0, 0.9, 0.2}, std::vector<double>{0, NAN, 1}}) {
        k->setKeyTimes(bad);
        EXPECT_NEAR(presentAt(layer, k, 0.25)->zPosition(), 5, 1e-9);
    }
    // Discrete holds each value for its share.
    k->setKeyTimes({});
    k->setCalculationMode(ca::kCalculationDiscrete);
    // Three values share the time in thirds: 0.3 is before 1/3, 0.4 is past it and 0.7 is past
    // 2/3.
    EXPECT_EQ(presentAt(layer, k, 0.3)->zPosition(), 0);
    EXPECT_EQ(presentAt(layer, k, 0.4)->zPosition(), 10);
    EXPECT_EQ(presentAt(layer, k, 0.7)->zPosition(), 40);
    // Paced: equal distance per time whatever the key times.
    k->setCalculationMode(ca::kCalculationPaced);
    // These would put 10 at 0.9 if they counted. The whole distance is 40, so paced motion gives
    // 40 * t, which is 20 at 0.5.
    k->setKeyTimes({0, 0.9, 1});
    for (double t : {0.1, 0.25, 0.5, 0.8})
        EXPECT_NEAR(presentAt(layer, k, t)->zPosition(), 40 * t, 1e-9) << t;
    // Per-segment timing functions.
    k->setCalculationMode(ca::kCalculationLinear);
    k->setKeyTimes({});
    // One function for two segments: the first eases, and the second, which has none, stays
    // linear. That is why 0.75 still gives 25.
    k->setTimingFunctions({ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionEaseIn)});
    const double eased = ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionEaseIn)->evaluate(0.5);
    EXPECT_NEAR(presentAt(layer, k, 0.25)->zPosition(), 10 * eased, 1e-9);
    EXPECT_NEAR(presentAt(layer, k, 0.75)->zPosition(), 25, 1e-9);
    // Cubic passes through every value and bends between them.
    k->setTimingFunctions({});
    k->setCalculationMode(ca::kCalculationCubic);
    EXPECT_NEAR(presentAt(layer, k, 0.5)->zPosition(), 10, 1e-9);
    // Straight interpolation would give exactly 5 here.
    EXPECT_NE(presentAt(layer, k, 0.25)->zPosition(), 5);
}

// Paced and cubic-paced motion keeps one speed: per-segment timing functions take no part
// (as key times take none); the animation's own timing function still maps its time.
TEST(KeyframeAnimation, PacedModesIgnorePerSegmentTimingFunctions) {
    auto layer = Layer::layer();
    const auto easeIn = ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionEaseIn);
    struct Case {
        QString mode;
        bool ownTiming; // the whole animation eases in
        double at, expected;
    };
    // The values span 40, so paced motion is at 10 after a quarter of the time. With its own
    // timing the whole animation maps 0.25 first and then covers that share of 40. In the linear
    // row 0.25 is the middle of the first segment, hence `evaluate(0.5)` of its 20.
    const Case cases[] = {
        {ca::kCalculationPaced, false, 0.25, 10},
        {ca::kCalculationPaced, false, 0.75, 30},
        {ca::kCalculationPaced, true, 0.25, 40 * easeIn->evaluate(0.25)},
        {ca::kCalculationCubicPaced, false, 0.5, 20},
        {ca::kCalculationLinear, false, 0.25, 20 * easeIn->evaluate(0.5)}, // not paced: the segment eases
    };
    for (const Case& c : cases) {
        auto k = KeyframeAnimation::animationWithKeyPath("zPosition");
        k->setValues({0.0, 20.0, 40.0});
        // Even key times over evenly spaced values: nothing but easing can tell the modes apart.
        k->setKeyTimes({0, 0.5, 1});
        k->setTimingFunctions({easeIn, easeIn});
        if (c.ownTiming)
            k->setTimingFunction(easeIn);
        // With a duration of 1 a row's `at` is both the time and the fraction of the animation.
        k->setDuration(1);
        k->setFillMode(ca::kFillModeBoth);
        k->setRemovedOnCompletion(false);
        k->setCalculationMode(c.mode);
        EXPECT_NEAR(presentAt(layer, k, c.at)->zPosition(), c.expected, 1e-6) << c.mode.toStdString() << " " << c.at;
    }
}

TEST(KeyframeAnimation, RotationModeAutoAlongACircle) {
    auto layer = Layer::layer();
    auto k = KeyframeAnimation::animationWithKeyPath("position");
    ns::Array points;
    // 64 chords stand in for the circle, with the last point closing it. Their middles lie 100 *
    // (1 - cos(pi / 64)), about 0.12, inside it, and their directions differ from the tangent by
    // up to pi / 64, about 0.05. The tolerances of 0.2 and 0.06 rest on this; fewer points would
    // need wider ones.
    const int n = 64;
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * M_PI * i / n;
        points.emplace_back(cg::Point{100 * std::cos(a), 100 * std::sin(a)});
    }
    k->setValues(points);
    k->setDuration(1);
    k->setRotationMode(ca::kRotateAuto);
    for (double t : {0.1, 0.3, 0.55, 0.8}) {
        SCOPED_TRACE(t);
        auto p = presentAt(layer, k, t);
        const double a = 2 * M_PI * t;
        EXPECT_NEAR(p->position().x, 100 * std::cos(a), 0.2);
        EXPECT_NEAR(p->position().y, 100 * std::sin(a), 0.2);
        // The layer faces along the tangent: a quarter turn ahead of the radius.
        const double facing = p->valueForKeyPath("transform.rotation.z").toDouble();
        // The remainder folds the difference into -pi to pi, so angles that are a whole turn apart
        // count as equal.
        EXPECT_NEAR(std::remainder(facing - (a + M_PI / 2), 2 * M_PI), 0, 0.06);
    }
    k->setRotationMode(ca::kRotateAutoReverse);
    auto p = presentAt(layer, k, 0.125);
    // At 0.125 the radius stands at pi / 4. The reverse mode faces half a turn from the tangent,
    // so a quarter turn behind the radius instead of ahead.
    EXPECT_NEAR(std::remainder(p->valueForKeyPath("transform.rotation.z").toDouble() - (M_PI / 4 - M_PI / 2), 2 * M_PI),
                0, 0.06);
}

// The path has sides of 100 and 300, together 400. Paced, 0.125 is 50 along the first side, and
// 0.5 is 200 along, which is 100 up the second.
TEST(KeyframeAnimation, AlongAPath) {
    auto layer = Layer::layer();
    auto path = std::make_shared<cg::BezierPath>();
    path->moveToPoint({0, 0});
    path->lineToPoint({100, 0});
    path->lineToPoint({100, 300});
    auto k = KeyframeAnimation::animationWithKeyPath("position");
    k->setPath(path);
    k->setDuration(1);
    k->setCalculationMode(ca::kCalculationPaced);
    EXPECT_EQ(presentAt(layer, k, 0.125)->position(), (cg::Point{50, 0}));
    EXPECT_EQ(presentAt(layer, k, 0.5)->position(), (cg::Point{100, 100}));
    // Not paced: each of the two lines takes half the time.
    k->setCalculationMode(ca::kCalculationLinear);
    EXPECT_EQ(presentAt(layer, k, 0.25)->position(), (cg::Point{50, 0}));
    // The middle of the second line's half, so 150 of its 300.
    EXPECT_EQ(presentAt(layer, k, 0.75)->position(), (cg::Point{100, 150}));
}

TEST(Presentation, HandComputedValuesThroughATree) {
    // Sets the media time to 0 for this test. The animations below have no begin time and start at
    // the current time, so the clock has to be there before they are added.
    ca::VirtualMediaClock clock(0);
    auto root = Layer::layer();
    root->setBounds({{0, 0}, {400, 400}});
    root->setPosition({200, 200});
    auto child = ca::ShapeLayer::layer();
    child->setBounds({{0, 0}, {20, 20}});
    child->setPosition({50, 50});
    root->addSublayer(child);
    // Time runs twice as fast inside the root: media time 0.5 is child time 1.
    root->setSpeed(2);
    auto move = BasicAnimation::animationWithKeyPath("position");
    move->setFromValue(cg::Point{0, 0});
    move->setToValue(cg::Point{100, 200});
    move->setDuration(4);
    move->setTimingFunction(ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionEaseInEaseOut));
    child->addAnimation(move, "move"); // begins at child time 0 (media 0)
    auto stroke = BasicAnimation::animationWithKeyPath("strokeEnd");
    stroke->setFromValue(0.0);
    stroke->setToValue(1.0);
    stroke->setDuration(8);
    child->addAnimation(stroke, "stroke");

    const double media = 0.5; // child time 1
    // Child time 1 is a quarter of the move's 4 seconds; the curve turns that quarter into the
    // share of the distance covered.
    const double f = ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionEaseInEaseOut)->evaluate(0.25);
    auto p = std::static_pointer_cast<ca::ShapeLayer>(child->presentationLayer(media));
    EXPECT_NEAR(p->position().x, 100 * f, 1e-9);
    EXPECT_NEAR(p->position().y, 200 * f, 1e-9);
    // One of 8 seconds, with no curve.
    EXPECT_NEAR(p->strokeEnd(), 0.125, 1e-12);
    EXPECT_EQ(p->modelLayer(), child);
    EXPECT_TRUE(p->isPresentation());
    ASSERT_NE(p->superlayer(), nullptr);
    EXPECT_EQ(p->superlayer()->modelLayer(), root);
    // Conversions work between presentation layers.
    const cg::Point inRoot = p->convertPointToLayer({10, 10}, p->superlayer().get());
    EXPECT_NEAR(inRoot.x, 100 * f, 1e-9);
    // The whole tree at once.
    auto tree = root->presentationTree(media);
    ASSERT_EQ(tree->sublayers().size(), 1u);
    EXPECT_NEAR(tree->sublayers()[0]->position().x, 100 * f, 1e-9);
    EXPECT_EQ(child->position(), (cg::Point{50, 50}));
}

} // namespace

namespace {

// The renderer's tree: only the paths that lead to animations are copied, and a shared model
// subtree keeps its own links.
TEST(DrawingTree, CopiesOnlyWhatChangesWithTime) {
    auto root = Layer::layer();
    auto animated = Layer::layer();
    auto still = Layer::layer();
    auto stillChild = Layer::layer();
    auto mask = Layer::layer();
    root->addSublayer(animated);
    root->addSublayer(still);
    still->addSublayer(stillChild);
    // The mask has no animation of its own, so it can be shared even though the layer it masks is
    // copied.
    animated->setMask(mask);
    auto move = BasicAnimation::animationWithKeyPath("position.x");
    move->setFromValue(0.0);
    move->setToValue(100.0);
    move->setDuration(1);
    move->setBeginTime(1e-300);
    animated->addAnimation(move, "move");

    auto tree = root->drawingTree(0.5);
    ASSERT_NE(tree.get(), root.get()); // an animated descendant: the root is copied
    ASSERT_EQ(tree->sublayers().size(), 2u);
    const auto& drawnAnimated = tree->sublayers()[0];
    EXPECT_NE(drawnAnimated.get(), animated.get());
    // Sharing layers must not alter what is shown: the drawing tree and the full presentation tree
    // have to agree.
    EXPECT_NEAR(drawnAnimated->position().x, root->presentationTree(0.5)->sublayers()[0]->position().x, 1e-12);
    EXPECT_NEAR(drawnAnimated->position().x, 50, 1e-9);
    EXPECT_EQ(drawnAnimated->modelLayer(), animated);
    // A copy links to the copied parent, while the shared layers keep pointing into the model
    // tree.
    EXPECT_EQ(drawnAnimated->superlayer().get(), tree.get());
    EXPECT_EQ(drawnAnimated->mask().get(), mask.get()); // the mask does not change: shared

    EXPECT_EQ(tree->sublayers()[1].get(), still.get()); // nothing timed below: shared
    EXPECT_EQ(still->superlayer(), root);               // and its links are untouched
    EXPECT_EQ(mask->superlayer(), nullptr);
    EXPECT_EQ(animated->position().x, 0);

    animated->removeAllAnimations();
    // With nothing timed left, no copy is made and the model root itself is returned.
    EXPECT_EQ(root->drawingTree(0.5).get(), root.get());
}

} // namespace
