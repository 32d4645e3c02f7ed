/*
 * Archives objects with the keyed archiver, decodes the bytes again and compares the result with
 * what went in. One path builds layers, emitter cells and animations through their setters and
 * sends them through roundTrip. The other writes an archive by hand, so that thousands of
 * animations can refer to one list, and gives it straight to the unarchiver. Those checks, and the
 * key-value coding test at the end, compare the address of the stored values as well as their
 * number, because equal contents alone would not show that storage is shared.
 */
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ca/GradientLayer.h"
#include "platform/ca/KeyframeAnimation.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/TransformMath.h"
#include "platform/cg/BezierPath.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "support/HandMadeArchive.h"

#include <gtest/gtest.h>

namespace {

// A null result means that decoding gave nothing or gave an object of another type, so callers
// assert on it before reading any property.
template <class T>
std::shared_ptr<T> roundTrip(const std::shared_ptr<T>& object) {
    ns::Error error;
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(object), &error);
    EXPECT_FALSE(data.isEmpty());
    return std::dynamic_pointer_cast<T>(ns::KeyedUnarchiver::unarchiveObjectWithData(data, &error));
}

TEST(LayerArchive, TreeWithShapesGradientsAndMasksRoundTrips) {
    auto root = ca::Layer::layer();
    root->setName("root");
    root->setFrame({{0, 0}, {200, 100}});
    root->setTransform(ca::tm::rotation(0.5, 0, 0, 1));
    root->setOpacity(0.25f);
    root->setValueForKey(ns::Value(true), "user");
    auto shape = ca::ShapeLayer::layer();
    shape->setName("shape");
    shape->setPath(std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithRect({{0, 0}, {10, 20}})));
    shape->setLineDashPattern({4, 3, 1.5, 3});
    shape->setStrokeColor({1, 0, 0, 1});
    auto gradient = ca::GradientLayer::layer();
    gradient->setColors({{1, 0, 0, 1}, {0, 0, 1, 1}});
    gradient->setLocations({0, 1});
    root->addSublayer(shape);
    root->addSublayer(gradient);
    auto mask = ca::ShapeLayer::layer();
    mask->setName("mask");
    gradient->setMask(mask);

    auto copy = roundTrip(root);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name(), "root");
    EXPECT_EQ(copy->bounds(), root->bounds());
    EXPECT_EQ(copy->position(), root->position());
    EXPECT_EQ(copy->opacity(), 0.25f);
    // Rotation about z makes m12 non-zero, so a copy that fell back to the identity transform
    // would fail here.
    EXPECT_NEAR(copy->transform().m12, root->transform().m12, 1e-6);
    ASSERT_EQ(copy->sublayers().size(), 2u);
    // Sublayers are held as plain layers, so the cast is what shows that the concrete class
    // survived. Indexes 0 and 1 follow the order of the addSublayer calls.
    auto s = std::dynamic_pointer_cast<ca::ShapeLayer>(copy->sublayers()[0]);
    ASSERT_TRUE(s);
    // The back link has to lead to the decoded root, not to the layer that was archived.
    EXPECT_EQ(s->superlayer(), copy);
    EXPECT_EQ(s->lineDashPattern(), (std::vector<double>{4, 3, 1.5, 3}));
    EXPECT_EQ(s->strokeColor().red, 1);
    ASSERT_TRUE(s->path());
    EXPECT_EQ(s->path()->elementCount(), 5);
    auto g = std::dynamic_pointer_cast<ca::GradientLayer>(copy->sublayers()[1]);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->colors().size(), 2u);
    ASSERT_TRUE(g->mask());
    EXPECT_EQ(g->mask()->name(), "mask");
    // The mask belongs to the gradient without being its child, so decoding must not list it among
    // the sublayers as well.
    EXPECT_TRUE(g->sublayers().empty());
}

TEST(LayerArchive, EmitterCellsAndAnimationsRoundTrip) {
    auto emitter = ca::EmitterLayer::layer();
    auto cell = ca::EmitterCell::emitterCell();
    cell->setName("spark");
    cell->setBirthRate(100);
    cell->setEmissionRange(3.14f);
    cell->setValueForKey(ns::Value("starImage"), "imageName");
    cell->setDuration(2);
    cell->setRepeatDuration(5.5);
    cell->setMagnificationFilter(ca::kFilterNearest);
    auto inner = ca::EmitterCell::emitterCell();
    inner->setName("trail");
    cell->setEmitterCells({inner});
    emitter->setEmitterCells({cell});
    emitter->setSeed(42);
    auto e = roundTrip(emitter);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->seed(), 42u);
    ASSERT_EQ(e->emitterCells().size(), 1u);
    EXPECT_EQ(e->emitterCells()[0]->birthRate(), 100.0f);
    EXPECT_EQ(e->emitterCells()[0]->duration(), 2);
    EXPECT_EQ(e->emitterCells()[0]->repeatDuration(), 5.5);
    EXPECT_EQ(e->emitterCells()[0]->magnificationFilter(), ca::kFilterNearest);
    // "trail" sits inside "spark", not directly in the emitter, so this lookup works only if the
    // nested cell was archived and the search descends into cells.
    EXPECT_EQ(e->cellNamed("trail")->name(), "trail");

    auto k = ca::KeyframeAnimation::animationWithKeyPath("position");
    k->setValues({cg::Point{0, 0}, cg::Point{10, 10}});
    k->setKeyTimes({0, 1});
    // Two values form one segment, which takes one timing function.
    k->setTimingFunctions({ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionEaseIn)});
    k->setDuration(2);
    k->setRepeatCount(ca::kHugeRepeat);
    k->setFillMode(ca::kFillModeBoth);
    auto kc = roundTrip(k);
    ASSERT_TRUE(kc);
    EXPECT_EQ(kc->keyPath(), "position");
    EXPECT_EQ(kc->values().size(), 2u);
    ASSERT_EQ(kc->timingFunctions().size(), 1u);
    // Decoding builds its own function object, so the two are compared by content.
    EXPECT_TRUE(kc->timingFunctions()[0]->isEqual(*k->timingFunctions()[0]));
    EXPECT_EQ(kc->duration(), 2);
    // The endless repeat has to come back as infinity, not as a large finite number.
    EXPECT_TRUE(std::isinf(kc->repeatCount()));
    EXPECT_EQ(kc->fillMode(), ca::kFillModeBoth);
}

// `animations` keyframe animations whose "values" all refer to one list of `values` numbers
// (a few bytes each in the file).
void expectSharedValues(int animations, int values) {
    handmade::Archive a;
    // a.add runs once and the vector repeats the id it returns. With values = 20000 the archive
    // holds a single number and a list of 20000 references to it.
    const std::uint64_t list = a.collection("NSArray", std::vector<std::uint64_t>(std::size_t(values), a.add(a.real(0.5))));
    std::vector<std::uint64_t> uids;
    for (int i = 0; i < animations; ++i)
        uids.push_back(a.object("CAKeyframeAnimation", {{"keyPath", a.text("opacity")}, {"values", a.uid(list)}}));
    ns::Error error;
    const ns::Value root = ns::KeyedUnarchiver::unarchivedValueWithData(a.bytes(a.collection("NSArray", uids)), &error);
    // If decoding fails the size differs, and the decoder's own error text is printed with the
    // failure.
    ASSERT_EQ(root.toArray().size(), std::size_t(animations)) << error.description.toStdString();
    const auto first = root.toArray().front().toObjectOf<ca::KeyframeAnimation>();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->values().size(), std::size_t(values));
    for (const ns::Value& v : root.toArray())
        ASSERT_EQ(v.toObjectOf<ca::KeyframeAnimation>()->values().data(), first->values().data());
}

// Copying would give 2000 * 20000 = 4 * 10^7 values here, and the address comparison would already
// fail at the second animation.
TEST(LayerArchive, KeyframeAnimationsSharingTheirValuesShareThemWhenDecoded) {
    expectSharedValues(2000, 20000);
}

// Copying the list into each animation would mean 4 * 10^8 values, so a decoder that stops sharing
// fails this long before it could pass.
TEST(LayerArchive, TwoThousandAnimationsSharingALongList) {
    expectSharedValues(2000, 200000);
}

TEST(LayerArchive, KeyframeValuesSetThroughKeyValueCodingStayShared) {
    auto animation = ca::KeyframeAnimation::animationWithKeyPath("opacity");
    const ns::Value values(ns::Array{ns::Value(0.0), ns::Value(1.0)});
    animation->setValueForKey(values, "values");
    // Same address: the setter keeps the array's storage instead of rebuilding the list.
    EXPECT_EQ(animation->values().data(), values.toArray().data());
    // An ordered set is accepted too and becomes a list, here with one element.
    animation->setValueForKey(ns::Value::orderedSet({ns::Value(2.0)}), "values");
    ASSERT_EQ(animation->values().size(), 1u);
    // A bare number is no collection. It empties the list rather than leaving the earlier value in
    // place.
    animation->setValueForKey(ns::Value(3.0), "values");
    EXPECT_TRUE(animation->values().empty());
}

} // namespace
