/*
 * Checks which values an attribute gives back and how they turn into the ones used on live layers.
 * The animation type decides whether reads come from the from, to and by slots or from the
 * keyframe arrays, and the selected keytime index picks the value that editing, undo and the
 * gradient, shadow and transform holders work on. The readers ending in Real go further: they
 * convert points into the live layer's space, look up paths by layer identifier and may put the
 * layer's present state in place of a stored value. Several results depend on the layer kind and
 * on the canvas's drag flags, so the tests set these before they read.
 */
#include "AnimationTestSupport.h"

#include "layers/ZVGradientHolder.h"
#include "layers/ZVShadowHolder.h"

#include <cmath>

namespace {

using animationtest::AnimationTest;
using animationtest::asDoubles;
using animationtest::numbers;

class ZVKeyFrameAttributeValuesTest : public AnimationTest {};

TEST_F(ZVKeyFrameAttributeValuesTest, ReadersByAnimationType) {
    setKind(6); // basic
    auto a = make("opacity", 0, 1, 0.1, 0.9);
    // Keytimes and values given to a basic attribute are stored but not shown: it goes on reading
    // its from and to slots. They come to light once the type changes to keyframe below.
    a->setKeytimes({0, 0.3, 1});
    a->_setValues({}); // nothing for a basic attribute's values
    a->setValues(numbers({1, 2, 3}));
    EXPECT_EQ(asDoubles(a->values()), (std::vector<double>{0.1, 0.9}));
    EXPECT_EQ(a->keytimes(), (std::vector<double>{0, 1}));
    EXPECT_EQ(a->keytimeCount(), 2);
    EXPECT_EQ(a->indexNumbers(), (ns::Array{ns::Value("From Value"), ns::Value("To Value")}));

    a->setAnimationType(ZVKeyframeAnimationTypeKeyframe);
    EXPECT_EQ(asDoubles(a->values()), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(a->keytimes(), (std::vector<double>{0, 0.3, 1}));
    EXPECT_EQ(a->keytimeCount(), 3);
    EXPECT_EQ(asDoubles(a->indexNumbers()), (std::vector<double>{1, 2, 3}));

    // A single animation reads only the to value, 0.9, and leaves the stored keyframes out.
    a->setAnimationType(ZVKeyframeAnimationTypeSingle);
    EXPECT_EQ(asDoubles(a->values()), (std::vector<double>{0.9}));
    EXPECT_EQ(a->keytimes(), (std::vector<double>{1}));

    // A type code outside the known ones has no keytimes at all.
    a->setAnimationType(5);
    EXPECT_EQ(a->keytimeCount(), 0);
}

TEST_F(ZVKeyFrameAttributeValuesTest, KeytimesAlwaysRunUpwardsFromZeroToOne) {
    auto a = make("opacity", 0, 1, 0.0, 1.0);
    struct Case {
        const char* what;
        std::vector<double> given, read;
    };
    // One bad entry makes the whole list unusable. It is replaced by evenly spaced keytimes of the
    // same count, so four become 0, 1/3, 2/3, 1, and the good entries are not kept. Fewer than two
    // elements read as 0 and 1.
    const Case cases[] = {
        {"one element", {0.5}, {0, 1}},
        {"none", {}, {0, 1}},
        {"sound", {0, 0.2, 1}, {0, 0.2, 1}},
        {"backwards", {0, 0.8, 0.2, 1}, {0, 1.0 / 3, 2.0 / 3, 1}},
        {"repeated", {0, 0.5, 0.5, 1}, {0, 1.0 / 3, 2.0 / 3, 1}},
        {"outside 0…1", {0, 1.5, 2}, {0, 0.5, 1}},
        {"not starting at 0", {0.1, 0.5, 1}, {0, 0.5, 1}},
        {"not a number", {0, std::nan(""), 1}, {0, 0.5, 1}},
    };
    for (const Case& c : cases) {
        a->setKeytimes(c.given);
        const std::vector<double> k = a->keytimes();
        // Stops the test on a wrong count, because the loop below indexes both lists by the size
        // of the first.
        ASSERT_EQ(k.size(), c.read.size()) << c.what;
        for (std::size_t i = 0; i < k.size(); ++i)
            EXPECT_NEAR(k[i], c.read[i], 1e-12) << c.what;
    }
}

TEST_F(ZVKeyFrameAttributeValuesTest, SlotFallbacks) {
    // Both attributes share one timeline, which is how the second can find the first and take its
    // to value, 0.4, as its own missing from value.
    auto timeline = ZVKeyPathTimeline::timelineWithKeypath("opacity", layer);
    auto first = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 1, 0.2, 0.4, timeline);
    auto second = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(1, 2, ns::Value(), ns::Value(), timeline);
    timeline->setKeyframes({first, second});
    EXPECT_EQ(second->fromValue().toDouble(), 0.4);
    // A to value found by the fallback is kept.
    EXPECT_EQ(second->toValue().toDouble(), 0.4);
    // The missing from value is looked up on each read and follows the change to 0.8. The to value
    // was stored when it was first read, so it stays at 0.4.
    first->setToValue(0.8);
    EXPECT_EQ(second->fromValue().toDouble(), 0.8);
    EXPECT_EQ(second->toValue().toDouble(), 0.4);

    // A missing from value can also be taken from the attribute's own to value. With both missing
    // there is nothing to fall back on, and the list of values is empty rather than holding nil
    // entries.
    auto lonely = make("opacity", 0, 1, ns::Value(), 0.7);
    EXPECT_EQ(lonely->fromValue().toDouble(), 0.7);
    auto empty = make("opacity", 0, 1, ns::Value(), ns::Value());
    EXPECT_TRUE(empty->toValue().isNil());
    EXPECT_TRUE(empty->values().empty());
}

TEST_F(ZVKeyFrameAttributeValuesTest, SelectingKeytimes) {
    struct Case {
        const char* what;
        int type;
        std::int64_t index;
        std::int64_t selected;
        double value;
        double time;
    };
    // Five keytimes at 0…4 s, four values 10…40; basic slots from 1, to 2, by 3.
    const Case cases[] = {
        {"keyframe: an inner keytime", ZVKeyframeAnimationTypeKeyframe, 2, 2, 30, 2},
        {"keyframe: past the values", ZVKeyframeAnimationTypeKeyframe, 4, 4, 40, 3},
        {"keyframe: past the keytimes", ZVKeyframeAnimationTypeKeyframe, 5, 0, 0, 0},
        {"keyframe: negative", ZVKeyframeAnimationTypeKeyframe, -1, 0, 0, 0},
        {"basic: to", ZVKeyframeAnimationTypeBasic, 1, 1, 2, 4},
        {"basic: by", ZVKeyframeAnimationTypeBasic, 2, 2, 3, kZVNoTimeValue},
        {"basic: past by", ZVKeyframeAnimationTypeBasic, 3, 0, 0, 0},
        {"single: nothing can be selected", ZVKeyframeAnimationTypeSingle, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = make("cornerRadius", 0, 4, 1.0, 2.0);
        a->setByValue(3.0);
        // Slots and keyframe arrays are both filled before the type is chosen, so each row picks
        // from the same data.
        a->setKeytimes({0, 0.25, 0.5, 0.75, 1});
        a->setValues(numbers({10, 20, 30, 40}));
        a->setAnimationType(c.type);
        a->setSelectedKeytimeIndex(c.index);
        EXPECT_EQ(a->selectedKeytimeIndex(), c.selected);
        EXPECT_EQ(a->selectedKeytimeValue().toDouble(), c.value);
        EXPECT_DOUBLE_EQ(a->selectedKeytimeIndexTime(), c.time);
    }
}

TEST_F(ZVKeyFrameAttributeValuesTest, EditingTheSelectedValue) {
    auto a = keyframes("cornerRadius", {0, 1, 2}, numbers({10, 20, 30}));
    a->setSelectedKeytimeIndex(1);
    // Closes the event of the set-up, so that the undo checks below see only the edits made after
    // it.
    endEvent();
    int heard = 0;
    auto observation = a->observe("selectedKeytimeValue", 0, [&](const QString&, ns::Object*, const ns::Change&) { ++heard; });

    // An equal value: no undo, nothing posted.
    a->setSelectedKeytimeValue(20.0);
    endEvent();
    EXPECT_EQ(heard, 0);
    EXPECT_FALSE(canvas->undo->canUndo());

    a->setSelectedKeytimeValue(25.0);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(asDoubles(a->values()), (std::vector<double>{10, 25, 30}));
    endEvent();

    // Undo restores the value where it was made, even after the selection moved.
    a->setSelectedKeytimeIndex(2);
    // The undo step remembers its own index. It writes 20 back to keytime 1 and selects that
    // keytime again, and does not touch keytime 2, which is selected at this moment.
    canvas->undo->undo();
    EXPECT_EQ(asDoubles(a->values()), (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(a->selectedKeytimeIndex(), 1);

    // During a drag nothing is registered.
    canvas->dragging = true;
    endEvent();
    const std::size_t steps = canvas->undo->undoCount();
    a->setSelectedKeytimeValue(22.0);
    endEvent();
    EXPECT_EQ(canvas->undo->undoCount(), steps);
    // The edit itself still takes effect during the drag; only the undo step is left out.
    EXPECT_EQ(asDoubles(a->values()), (std::vector<double>{10, 22, 30}));
}

TEST_F(ZVKeyFrameAttributeValuesTest, EnablingABasicSlot) {
    setKind(6);
    auto a = make("opacity", 0, 1, 0.0, 1.0);
    // The order is from, to, by, and only the to slot is on at first.
    EXPECT_EQ(a->enabledValues(), (ns::Array{false, true, false}));
    // Index 0 is already selected in a new attribute, so going by way of 1 makes the selection of
    // 0 a real change.
    a->setSelectedKeytimeIndex(1);
    a->setSelectedKeytimeIndex(0);
    EXPECT_FALSE(a->selectedKeytimeEnabled());
    endEvent();
    a->setSelectedKeytimeEnabled(true);
    EXPECT_TRUE(a->isSlotEnabled(0));
    endEvent();
    canvas->undo->undo();
    EXPECT_FALSE(a->isSlotEnabled(0));
    // A list that is too short still reads back with three entries, one for each slot.
    a->setEnabledValues({true});
    EXPECT_EQ(a->enabledValues().size(), 3u);
}

TEST_F(ZVKeyFrameAttributeValuesTest, SteppingThroughKeytimes) {
    auto a = keyframes("cornerRadius", {0, 1, 2}, numbers({10, 20, 30}));
    // Stepping wraps at both ends: 0, 1, 2 and back to 0, and one step back from 0 gives 2.
    a->selectNextKeytimeIndex();
    EXPECT_EQ(a->selectedKeytimeIndex(), 1);
    a->selectNextKeytimeIndex();
    a->selectNextKeytimeIndex();
    EXPECT_EQ(a->selectedKeytimeIndex(), 0);
    a->selectPreviousKeytimeIndex();
    EXPECT_EQ(a->selectedKeytimeIndex(), 2);

    a->setSelectedKeytimeIndex(0);
    // Keytime 1 is only 0.003 s ahead, which counts as being there already, so the step goes on to
    // keytime 2. With the last keytime selected, the same call wraps to 0.
    EXPECT_DOUBLE_EQ(a->selectNextKeytimeIndexOfCurrentTime(0.997), 2);
    EXPECT_EQ(a->selectedKeytimeIndex(), 2);
    EXPECT_DOUBLE_EQ(a->selectNextKeytimeIndexOfCurrentTime(0.997), 0);
    EXPECT_EQ(a->selectedKeytimeIndex(), 0);
    EXPECT_DOUBLE_EQ(a->selectPrevKeytimeIndexOfCurrentTime(1.5), 2); // from keytime 0: the last
    // From keytime 2 the search goes by time, and the nearest keytime before 1.5 s is the one at 1
    // s.
    EXPECT_DOUBLE_EQ(a->selectPrevKeytimeIndexOfCurrentTime(1.5), 1);
    a->setSelectedKeytimeIndex(2);
    EXPECT_DOUBLE_EQ(a->selectPrevKeytimeIndexOfCurrentTime(-1), 0); // nothing before, keytime 0 after
    EXPECT_EQ(a->selectedKeytimeIndex(), 0);
    a->setSelectedKeytimeIndex(2);
    // The given time comes back unchanged when there is nowhere to go, and the selection stays
    // where it was.
    EXPECT_DOUBLE_EQ(a->selectPrevKeytimeIndexOfCurrentTime(0.003), 0.003); // keytime 0 neither: nothing
    EXPECT_EQ(a->selectedKeytimeIndex(), 2);
}

TEST_F(ZVKeyFrameAttributeValuesTest, HoldersFollowTheSelectedValueAndReportEdits) {
    // Stands in for the panel and records the reported keys in order, so a missing, doubled or
    // wrongly named report shows up in the comparison.
    struct Delegate : ZVKeyFrameAttributeDelegate {
        std::vector<QString> gradientKeys, shadowKeys;
        void keyframeAttributeGradientAttributeDidChanged(ZVKeyFrameAttribute&, const QString& k, std::int64_t) override {
            gradientKeys.push_back(k);
        }
        void keyframeAttributeShadowAttributeDidChanged(ZVKeyFrameAttribute&, const QString& k) override {
            shadowKeys.push_back(k);
        }
    };
    auto delegate = std::make_shared<Delegate>();

    auto g1 = ZVGradientHolder::initWithGradient(cg::Gradient(cg::Color::redColor(), cg::Color::blueColor()), {0, 0}, {1, 1});
    // A copy is a separate holder with the same contents, so comparing pointers below shows which
    // of the two is selected.
    auto g2 = std::dynamic_pointer_cast<ZVGradientHolder>(g1->copy());
    auto gradient = keyframes("gradient", {0, 1}, {ns::Value(g1), ns::Value(g2)});
    gradient->setDelegate(delegate);
    EXPECT_TRUE(gradient->selectedKeytimeGradient()); // made empty for the gradient type
    gradient->setSelectedKeytimeIndex(1);
    EXPECT_EQ(gradient->selectedKeytimeGradient(), g2);
    // Takes away the rebuilds queued by the set-up; otherwise they would be counted with the one
    // caused by the edit below.
    takePreviewRebuilds();
    const int scrubs = canvas->animations->scrubs;
    g2->setStartPoint({0.5, 0});
    EXPECT_EQ(delegate->gradientKeys, (std::vector<QString>{"startPoint"}));
    EXPECT_EQ(canvas->animations->scrubs, scrubs + 1); // the preview at once
    EXPECT_EQ(takePreviewRebuilds().size(), 1u);       // and the coalesced rebuild
    EXPECT_EQ(canvas->handleFlashes, 1);
    // While the gradient is being dragged, an edit no longer updates the preview at once, so the
    // scrub count stays the same.
    canvas->draggingGradient = true;
    g2->setEndPoint({0.5, 0.5});
    EXPECT_EQ(canvas->animations->scrubs, scrubs + 1);

    auto s1 = ZVShadowHolder::make();
    auto s2 = ZVShadowHolder::make();
    auto shadow = keyframes("shadow", {0, 1}, {ns::Value(s1), ns::Value(s2)});
    shadow->setDelegate(delegate);
    shadow->setSelectedKeytimeIndex(1);
    EXPECT_EQ(shadow->selectedKeytimeShadow(), s2);
    s2->setShadowRadius(4);
    // Shadow edits are reported with the selectedKeytimeShadow prefix, while gradient edits arrive
    // with the bare property name.
    EXPECT_EQ(delegate->shadowKeys, (std::vector<QString>{"selectedKeytimeShadow.shadowRadius"}));
    s1->setShadowRadius(4); // not selected: nothing
    EXPECT_EQ(delegate->shadowKeys.size(), 1u);

    auto t1 = ZV3DTransform::make();
    auto t2 = ZV3DTransform::make();
    auto transform = keyframes("transform", {0, 1}, {ns::Value(t1), ns::Value(t2)});
    transform->setSelectedKeytimeIndex(1);
    EXPECT_EQ(transform->selectedKeytimeTransform(), t2);
    takePreviewRebuilds();
    t2->setZRotation(30);
    EXPECT_EQ(takePreviewRebuilds(), std::vector<bool>{true}); // a transform moves the handles
    // Only the gradient type makes an empty gradient on first read.
    EXPECT_FALSE(transform->selectedKeytimeGradient());
}

// Values in live-layer space: a position moves into the live layer's superlayer, an emitter or
// mask position into the live layer itself; other points stay.
TEST_F(ZVKeyFrameAttributeValuesTest, ValuesInLayerSpace) {
    auto parent = ca::Layer::layer();
    parent->setBounds({0, 0, 400, 400});
    // The position is the centre, so the origin is 300 - 200 = 100 and 250 - 200 = 50.
    parent->setPosition({300, 250}); // origin at (100, 50) in the canvas
    canvas->root->addSublayer(parent);
    layer->layer()->removeFromSuperlayer();
    parent->addSublayer(layer->layer());

    struct Case {
        const char* keypath;
        cg::Point value, expected;
    };
    // Position: (110, 60) less the parent's origin (100, 50) is (10, 10). An emitter position goes
    // one level deeper and also loses the layer's own origin in the parent, 200 - 50 = 150 and 300
    // - 50 = 250, which gives (-140, -240). An anchor point is a fraction of the layer's size, so
    // it has no space to convert from.
    const Case cases[] = {
        {"position", {110, 60}, {10, 10}},
        {"emitterPosition", {110, 60}, {10 - 200 + 50, 10 - 300 + 50}},
        {"anchorPoint", {0.5, 0.5}, {0.5, 0.5}},
    };
    for (const Case& c : cases) {
        auto a = keyframes(c.keypath, {0, 1}, {ns::Value(c.value), ns::Value(c.value)});
        EXPECT_EQ(a->toValueReal().toPoint(), c.expected) << c.keypath;
        EXPECT_EQ(a->valuesReal()[1].toPoint(), c.expected) << c.keypath;
    }
}

TEST_F(ZVKeyFrameAttributeValuesTest, PathValuesAreLiveShapePaths) {
    auto other = canvas->addLayer("p-2", "star", {50, 50}, canvas);
    auto shape = std::dynamic_pointer_cast<ca::ShapeLayer>(other->layer());
    // Without a path here, the comparison below could succeed with two empty paths and prove
    // nothing.
    ASSERT_TRUE(shape && shape->path());
    auto text = ZVPathGroup::pathTextWithText("label", {0, 0, 80, 20}, {0, 0, 800, 500});
    text->setUniqueIdentifier("p-3");
    // The text layer is registered under its identifier, so it is found and then left out because
    // it is not a shape. The identifier gone covers a layer that does not exist.
    canvas->layersById["p-3"] = text;

    auto a = keyframes("path", {0, 1, 2}, {ns::Value("p-2"), ns::Value("p-3"), ns::Value("gone")});
    const ns::Array real = a->valuesReal();
    // Skipped entries leave no gap, so an index into this list need not match the keytime index.
    ASSERT_EQ(real.size(), 1u); // missing and non-shape layers are left out
    EXPECT_EQ(real[0].toPath(), shape->path());
    EXPECT_TRUE(a->toValueReal().isNil());
}

TEST_F(ZVKeyFrameAttributeValuesTest, LayerSpaceIsCachedDuringADrag) {
    auto parent = ca::Layer::layer();
    parent->setBounds({0, 0, 400, 400});
    parent->setPosition({300, 250});
    canvas->root->addSublayer(parent);
    layer->layer()->removeFromSuperlayer();
    parent->addSublayer(layer->layer());
    auto a = keyframes("position", {0, 1}, {ns::Value(cg::Point{0, 0}), ns::Value(cg::Point{10, 10})});

    canvas->dragging = true;
    // The last value (10, 10) less the parent's origin (100, 50) gives (-90, -40). This read also
    // fills the cache.
    EXPECT_EQ(a->toValueReal().toPoint(), (cg::Point{-90, -40}));
    layer->layer()->removeFromSuperlayer(); // converted afresh, the value would now stay as it is
    EXPECT_EQ(a->toValueReal().toPoint(), (cg::Point{-90, -40}));
    loop.advance(0.6); // half a second after its last use the cache is dropped
    EXPECT_EQ(a->toValueReal().toPoint(), (cg::Point{10, 10}));
    // Outside a drag every read converts.
    canvas->dragging = false;
    parent->addSublayer(layer->layer());
    // The layer has just been put back under the parent and the last read gave (10, 10), so a
    // result kept from then would show here.
    EXPECT_EQ(a->toValueReal().toPoint(), (cg::Point{-90, -40}));
}

TEST_F(ZVKeyFrameAttributeValuesTest, DisabledFromSlot) {
    setKind(6);
    auto a = make("opacity", 0, 1, 0.2, 0.9);
    EXPECT_TRUE(a->fromValueReal().isNil()); // the slot is off by default
    a->setEnabledValues({true, true, false});
    EXPECT_EQ(a->fromValueReal().toDouble(), 0.2);

    // With this kind a disabled from slot gives the live layer's opacity, 0.4, instead of nil or
    // the stored 0.2.
    setKind(3);
    layer->layer()->setOpacity(0.4f);
    a->setEnabledValues({false, true, false});
    EXPECT_FLOAT_EQ(a->fromValueReal().toFloat(), 0.4f);
    // With kind 7 there is no from value even when its slot is on.
    setKind(7);
    a->setEnabledValues({true, true, false});
    EXPECT_TRUE(a->fromValueReal().isNil());
}

TEST_F(ZVKeyFrameAttributeValuesTest, ViewAnimationsStartWhereTheViewIs) {
    setKind(7);
    layer->layer()->setOpacity(0.3f);
    auto alpha = keyframes("alpha", {0, 1}, numbers({1, 0}));
    // The first value is replaced by the layer's present opacity, 0.3 instead of 1. Later values
    // stay as stored.
    EXPECT_FLOAT_EQ(alpha->valuesReal()[0].toFloat(), 0.3f);
    EXPECT_EQ(alpha->valuesReal()[1].toDouble(), 0);
    auto frame = keyframes("frame", {0, 1}, {ns::Value(cg::Rect{5, 5, 20, 30}), ns::Value(cg::Rect{5, 5, 40, 60})});
    // A frame is played on the layer's bounds, so its origin (5, 5) becomes (0, 0) and only the
    // size is kept.
    EXPECT_EQ(frame->valuesReal()[1].toRect(), (cg::Rect{0, 0, 40, 60}));
    EXPECT_EQ(frame->toValueReal().toRect(), (cg::Rect{0, 0, 40, 60}));
    EXPECT_EQ(frame->viewLayerKeypath(), "bounds");
    EXPECT_EQ(alpha->viewLayerKeypath(), "opacity");
}

TEST_F(ZVKeyFrameAttributeValuesTest, PointsInCodeSpace) {
    struct Case {
        double anchorY;
        cg::Point expected;
    };
    // A centred anchor gives the plain mirror image in the canvas height, 500 - 10 = 490. With the
    // anchor at y 0 the result is lower by another 100, the layer's height.
    for (const Case& c : {Case{0.5, {10, 490}}, Case{0, {10, 390}}}) {
        layer->storeAnchorPoint({0.5, c.anchorY});
        auto a = make("position", 0, 1, {}, {});
        EXPECT_EQ(a->flipPoint({10, 10}), c.expected);
    }
    auto a = make("position", 0, 1, {}, {});
    // With a layer given, the point is mirrored in that layer's height: 500 - 10 for the root, 100
    // - 10 for the attribute's layer.
    EXPECT_EQ(a->flipPoint({10, 10}, canvas->root), (cg::Point{10, 490}));
    EXPECT_EQ(a->flipPoint({10, 10}, layer->layer()), (cg::Point{10, 90}));
    // Code for macOS keeps the point as it is, so the flip depends on the generator's type at the
    // time of the call.
    canvas->generator->type = ZVCodeTypeMacOS;
    EXPECT_EQ(a->flipPoint({10, 10}), (cg::Point{10, 10}));
}

TEST_F(ZVKeyFrameAttributeValuesTest, TransformKeypathOfBasicAttributes) {
    setKind(6);
    auto rotated = [](double z) {
        auto t = ZV3DTransform::make();
        t->setZRotation(z);
        return t;
    };
    // Both values only rotate about z, so the keypath can be narrowed to the rotation.
    auto a = make("transform", 0, 1, ns::Value(rotated(10)), ns::Value(rotated(20)));
    a->setEnabledValues({true, true, false});
    EXPECT_EQ(a->transfromKeypathFromValues(), "transform.rotation");
    a->setFromValue(ns::Value(ZV3DTransform::make())); // identity: the to value decides
    EXPECT_EQ(a->transfromKeypathFromValues(), "transform.rotation");
    auto scaled = ZV3DTransform::make();
    scaled->setXScale(2);
    scaled->setYScale(2);
    scaled->setZScale(2);
    // The from value now scales while the to value still rotates by 20. No single part covers
    // both, so the whole transform is used.
    a->setFromValue(ns::Value(scaled));
    EXPECT_EQ(a->transfromKeypathFromValues(), "transform");
    // Keypaths other than transform come back unchanged.
    EXPECT_EQ(make("opacity", 0, 1, 0.0, 1.0)->transfromKeypathFromValues(), "opacity");
}

} // namespace
