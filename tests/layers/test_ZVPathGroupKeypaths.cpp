/*
 * Checks the key path lists a layer offers for animation, along with the lookups and delayed
 * updates around them. Small builders make a layer of a given kind, fill and filter, and a table
 * of cases pairs each builder with the names expected from layerAnimatableProperties. The expected
 * lists are put together from shared constants, so changing one constant changes many cases. The
 * later tests are not table driven: they step the fixture's loop by hand and count what reaches
 * the canvas's animation list, so their results depend on exact time steps.
 */
#include "layers/ZVPathGroup.h"

#include "LayersTestSupport.h"
#include "layers/ZVDrawableLayer.h"
#include "layers/ZVWReplicator.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using layerstest::LayersTest;

constexpr cg::Rect kFrame{10, 10, 60, 40};

// QStringList equality compares element by element, so the order of names in these constants is
// part of what is tested, not just their presence.
const QStringList kCommon{"hidden", "opacity", "position", "zPosition", "shadow", "transform", "anchorPoint"};
const QStringList kShape{"path",        "fillColor",   "lineDashPhase", "lineWidth",
                         "strokeColor", "strokeStart", "strokeEnd"};
// Not kCommon with additions: the order is its own, with "bounds" first and "position" second, so
// it has to be kept as a separate list.
const QStringList kBasic{"bounds",      "position",    "zPosition",   "cornerRadius",
                         "transform",   "opacity",     "anchorPoint", "backgroundColor",
                         "borderColor", "borderWidth", "hidden",      "shadow"};
// A view answers "alpha" and "center" where the other kinds answer "opacity" and "position".
const QStringList kView{"frame", "bounds", "center", "transform", "alpha", "backgroundColor"};
// Expected for the transform and plain kinds and also for a kind number the code does not know,
// such as 42. It has neither "transform" nor "anchorPoint".
const QStringList kFull{"backgroundColor", "backgroundFilters", "borderColor", "borderWidth",
                        "bounds",          "compositingFilter", "contents",    "contentsRect",
                        "cornerRadius",    "filters",           "hidden",      "mask",
                        "masksToBounds",   "opacity",           "position",    "shadowColor",
                        "shadowOffset",    "shadowOpacity",     "shadowPath",  "shadowRadius",
                        "zPosition"};
// Leads the list of an effect layer. "-" is an ordinary entry of the list and has to match like
// the others.
const QStringList kHead{"Parent Transform", "Parent Position", "-"};

// Takes the list by value, so the shared constants stay untouched, and keeps the order of what
// remains. For example, without(kShape, {"path", "fillColor"}) starts at "lineDashPhase" and has
// five names. A name that is not in the list is ignored.
QStringList without(QStringList list, const QStringList& drop) {
    for (const QString& d : drop)
        list.removeAll(d);
    return list;
}

std::shared_ptr<ZVPathGroup> shape() {
    return ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect(kFrame),
                                           layerstest::kCanvasFrame);
}
// Fill type 1 is what makes the fill a gradient; the layer is otherwise the same as shape(), so
// differences between their lists come from the fill alone.
std::shared_ptr<ZVPathGroup> gradientShape() {
    auto g = shape();
    g->setFillColorType(1);
    return g;
}
// Changes the layer it is given and returns the same pointer, so it can wrap any builder in one
// expression. The cases show filter 1 adding the Gaussian entry, 2 the motion pair, 3 the zoom
// pair and 7 nothing.
std::shared_ptr<ZVPathGroup> withFilter(std::shared_ptr<ZVPathGroup> g, std::int32_t filter) {
    g->storeFilter(filter, 4);
    return g;
}
// Builds a shape and then overwrites just the stored kind, which shows that the list follows that
// kind and not how the layer was made. It also allows kinds that have no builder here, and unknown
// ones.
std::shared_ptr<ZVPathGroup> ofKind(std::int32_t kind) {
    auto g = shape();
    g->storeLayerType(kind);
    return g;
}
// The filter goes on the effect layer, not on the child. A null child leaves the effect without
// children, and the default filter 0 is used by the cases that expect no blur entries.
std::shared_ptr<ZVPathGroup> effectOver(std::shared_ptr<ZVPathGroup> child, std::int32_t filter = 0) {
    auto effect = ZVPathGroup::pathWithEffectLayerFrame(kFrame, layerstest::kCanvasFrame);
    effect->storeFilter(filter, 4);
    if (child) effect->addChild(child);
    return effect;
}

// Holds a function instead of a finished layer, so the layer is built inside the running test,
// after the fixture has been set up, and not while the parameters are being listed.
struct ListCase {
    const char* name;
    std::function<std::shared_ptr<ZVPathGroup>()> make;
    QStringList expected;
};

class ZVPathGroupKeypathsTest : public LayersTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ZVPathGroupKeypathsTest, LayerListsItsAnimatableKeyPaths) {
    std::shared_ptr<ZVPathGroup> g = GetParam().make();
    EXPECT_EQ(g->layerAnimatableProperties(), GetParam().expected);
}

// The name of a case becomes the last part of its test name, so it must be unique here and use
// only letters, digits or underscores. Adding a kind or filter means adding a row; the test body
// stays the same.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ZVPathGroupKeypathsTest,
    ::testing::Values(
        ListCase{"ShapeSolid", [] { return shape(); }, kCommon + kShape},
        // A gradient fill animates "gradient": no path and no fill colour.
        ListCase{"ShapeGradient", [] { return gradientShape(); },
                 kCommon + without(kShape, {"path", "fillColor"}) + QStringList{"gradient"}},
        ListCase{"ShapeGaussianBlur", [] { return withFilter(shape(), 1); },
                 kCommon + kShape + QStringList{"Gaussian Radius"}},
        ListCase{"TextMotionBlur",
                 [] {
                     // Text gets none of the kShape names: its own two entries follow kCommon, and
                     // the blur entries come last.
                     return withFilter(ZVPathGroup::pathTextWithText("Hi", kFrame, layerstest::kCanvasFrame),
                                       2);
                 },
                 kCommon + QStringList{"fontSize", "foregroundColor", "Motion Radius", "Motion Angle"}},
        ListCase{"BasicGaussianBlur",
                 [] {
                     return withFilter(ZVPathGroup::pathWithBasicLayerFrame(kFrame, layerstest::kCanvasFrame),
                                       1);
                 },
                 kBasic + QStringList{"Gaussian Radius"}},
        ListCase{"ViewZoomBlur",
                 [] {
                     return withFilter(
                         ZVPathGroup::pathWithUIViewLayerFrame(kFrame, layerstest::kCanvasFrame), 3);
                 },
                 kView + QStringList{"Zoom Amount", "Zoom Center"}},
        ListCase{"UnknownFilterAddsNothing", [] { return withFilter(shape(), 7); }, kCommon + kShape},
        // The kinds below never get blur entries.
        ListCase{"Replicator",
                 [] {
                     // A filter is set on purpose: the expected list has no "Gaussian Radius",
                     // which shows that the kind decides before the filter does.
                     return withFilter(
                         ZVPathGroup::pathWithReplicatorLayerFrame(kFrame, layerstest::kCanvasFrame), 1);
                 },
                 QStringList{"anchorPoint", "opacity", "position", "hidden", "transform", "instanceDelay",
                             "instanceCount", "instanceTransform", "instanceColor", "instanceRedOffset",
                             "instanceGreenOffset", "instanceBlueOffset", "instanceAlphaOffset"}},
        ListCase{"Emitter",
                 [] {
                     return withFilter(
                         ZVPathGroup::pathWithEmitterLayerFrame(kFrame, layerstest::kCanvasFrame), 1);
                 },
                 QStringList{"opacity", "hidden", "transform", "position", "emitterPosition"}},
        ListCase{"Transform", [] { return withFilter(ofKind(ZVLayerKindTransform), 1); }, kFull},
        ListCase{"Plain", [] { return ofKind(ZVLayerKindPlain); }, kFull},
        ListCase{"UnknownKind", [] { return ofKind(42); }, kFull},
        ListCase{"Mask", [] { return withFilter(ofKind(ZVLayerKindMask), 2); },
                 QStringList{"opacity", "position", "transform", "anchorPoint", "strokeStart", "strokeEnd"}},
        ListCase{"ScriptDrawn",
                 [] {
                     auto g = withFilter(ZVPathGroup::pathWithDrawableLayerFrame(kFrame), 1);
                     // The properties are added on the live layer itself, so the cast must
                     // succeed; the layer has one here without being put on a canvas. The names
                     // come after kCommon in the order they were added, "radius" before
                     // "progress", and filter 1 again adds nothing.
                     auto drawable = std::dynamic_pointer_cast<ZVDrawableLayer>(g->layer());
                     drawable->addPropertyNamed("radius", "", ns::Value(3.0));
                     drawable->addPropertyNamed("progress", "", ns::Value(0.5));
                     return g;
                 },
                 kCommon + QStringList{"radius", "progress"}},
        // An effect layer offers its first child's key paths under its own head, without
        // "position", with the blur of its own filter.
        ListCase{"EffectOverShape", [] { return effectOver(shape(), 1); },
                 kHead + without(kCommon, {"position"}) + kShape + QStringList{"Gaussian Radius"}},
        ListCase{"EffectOverGradientShape", [] { return effectOver(gradientShape()); },
                 kHead + without(kCommon, {"position"}) + without(kShape, {"path"})},
        ListCase{"EffectOverView",
                 [] {
                     // Under an effect, a view child is listed with the kBasic names and not with
                     // kView. That makes 3 head entries, 11 of the 12 basic names and 2 motion
                     // entries, 16 in all.
                     return effectOver(
                         ZVPathGroup::pathWithUIViewLayerFrame(kFrame, layerstest::kCanvasFrame), 2);
                 },
                 kHead + without(kBasic, {"position"}) + QStringList{"Motion Radius", "Motion Angle"}},
        ListCase{
            "EffectOverText",
            [] { return effectOver(ZVPathGroup::pathTextWithText("Hi", kFrame, layerstest::kCanvasFrame)); },
            kHead + without(kCommon, {"position"}) + QStringList{"fontSize", "foregroundColor"}},
        ListCase{"EffectWithoutChildren", [] { return effectOver(nullptr, 1); },
                 kHead + without(kCommon, {"position"}) + kShape}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

class ZVPathGroupKeypathTablesTest : public LayersTest {};

// Each call answers a list of its own.
TEST_F(ZVPathGroupKeypathTablesTest, AnimatableKeyPathListsAreNewOnEveryCall) {
    auto g = shape();
    // Clearing this copy must not affect the next answer, which still has all 14 names, 7 common
    // and 7 shape ones.
    QStringList first = g->layerAnimatableProperties();
    first.clear();
    EXPECT_EQ(g->layerAnimatableProperties(), kCommon + kShape);
}

// For a gradient fill, "fillColor" is taken out and "gradient" is appended at the end, not put in
// its place. "path" stays here, although the ShapeGradient case above lists neither. A solid fill
// returns the list unchanged.
TEST_F(ZVPathGroupKeypathTablesTest, GradientFillRefixesAList) {
    auto solid = shape();
    auto gradient = gradientShape();
    const QStringList given{"opacity", "fillColor", "path"};
    EXPECT_EQ(solid->refixLayerAnimatableProperties(given), given);
    EXPECT_EQ(gradient->refixLayerAnimatableProperties(given), (QStringList{"opacity", "path", "gradient"}));
}

// Covers the effect's own part of the list, without head or common names. Here a gradient child
// costs "fillColor" and "path" stays, while EffectOverGradientShape expects the opposite from the
// full list.
TEST_F(ZVPathGroupKeypathTablesTest, EffectListDropsFillColourForAGradientFirstChild) {
    EXPECT_EQ(effectOver(shape())->effectLayerAnimatableProperties(), kShape);
    EXPECT_EQ(effectOver(gradientShape())->effectLayerAnimatableProperties(), without(kShape, {"fillColor"}));
}

TEST_F(ZVPathGroupKeypathTablesTest, KeyTypeNamesTheKeyPathOfTheLayerKind) {
    struct Case {
        int keyType;
        std::int32_t kind;
        const char* expected; // empty: none
    };
    // Types 3, 4 and 8 depend on the kind: 8 is "fillColor" for a shape, "foregroundColor" for
    // text and "backgroundColor" for views and basic layers. The last six rows, including the
    // negative type, must give no key path.
    const Case cases[] = {
        {0, ZVLayerKindShape, "position"},
        {0, ZVLayerKindView, "position"},
        {3, ZVLayerKindShape, "lineWidth"},
        {3, ZVLayerKindBasic, "borderWidth"},
        {3, ZVLayerKindText, "borderWidth"},
        {4, ZVLayerKindShape, "strokeColor"},
        {4, ZVLayerKindEmitter, "borderColor"},
        {5, ZVLayerKindBasic, "cornerRadius"},
        {6, ZVLayerKindText, "opacity"},
        {7, ZVLayerKindShape, "path"},
        {8, ZVLayerKindShape, "fillColor"},
        {8, ZVLayerKindText, "foregroundColor"},
        {8, ZVLayerKindView, "backgroundColor"},
        {8, ZVLayerKindBasic, "backgroundColor"},
        {9, ZVLayerKindShape, "gradient"},
        {1, ZVLayerKindShape, ""},
        {2, ZVLayerKindBasic, ""},
        {10, ZVLayerKindText, ""},
        {11, ZVLayerKindShape, ""},
        {12, ZVLayerKindShape, ""},
        {-1, ZVLayerKindShape, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZVPathGroup::keypathStringFromKeyType(c.keyType, c.kind), QString::fromLatin1(c.expected))
            << "key type " << c.keyType << ", kind " << c.kind;
}

// Only y changes: the new y is the reference height minus y minus the rectangle's height, so 100 -
// 20 - 40 = 40, while x stays 10.
TEST_F(ZVPathGroupKeypathTablesTest, FlipRectMirrorsInsideTheReference) {
    EXPECT_EQ(ZVPathGroup::flipRect({10, 20, 30, 40}, {0, 0, 200, 100}), (cg::Rect{10, 40, 30, 40}));
    // Mirroring twice gives the rectangle back.
    const cg::Rect r{5, 7, 11, 13};
    // The first flip gives y = 60 - 7 - 13 = 40 and the second 60 - 40 - 13 = 7, the starting
    // value.
    const cg::Rect f{0, 0, 50, 60};
    EXPECT_EQ(ZVPathGroup::flipRect(ZVPathGroup::flipRect(r, f), f), r);
}

// The total-duration request is coalesced: many within 0.1 s give one, 0.1 s after the last.
class ZVPathGroupTotalDurationTest : public LayersTest {
protected:
    // Counts the requests that get through to the canvas's animation list, which is where the
    // delayed call ends up.
    struct CountingList : layerstest::FakeAnimationList {
        int requests = 0;
        void setNeedsUpdateTotalDuration() override { ++requests; }
    };
    std::shared_ptr<CountingList> list = std::make_shared<CountingList>();
};

TEST_F(ZVPathGroupTotalDurationTest, RequestsAreCoalesced) {
    canvas->animations = list;
    auto g = onCanvas(shape());
    for (int i = 0; i < 10; ++i) {
        g->updateTotalDuration();
        loop.advance(0.005);
    }
    // The last call came at 0.045 s, so the request is due at 0.145 s. The clock now goes from
    // 0.05 to 0.14 s: past 0.1 s, when a timer started by the first call and never restarted would
    // have fired, but still short of the due time.
    loop.advance(0.09);
    EXPECT_EQ(list->requests, 0);
    loop.advance(0.02);
    EXPECT_EQ(list->requests, 1);
    // A long wait shows that the request is sent once and does not repeat.
    loop.advance(1);
    EXPECT_EQ(list->requests, 1);
}

// Every change a live wrapper announces re-applies the preview once, 0.05 s after the last of a
// burst: the second edit of a replicator counts as much as the first.
TEST_F(ZVPathGroupKeypathTablesTest, WrapperChangesRefreshThePreviewEachTime) {
    auto g = onCanvas(ZVPathGroup::pathWithReplicatorLayerFrame(kFrame, layerstest::kCanvasFrame));
    ASSERT_TRUE(g->replicator());
    // Lets anything still pending from creating and placing the layer run out, so that the count
    // taken next is a steady baseline.
    loop.advance(1);
    const int before = canvas->animations->scrubs;
    // The calls fall between 0 and 0.036 s, so the refresh is due at about 0.086 s. The loop
    // stands at 0.04 s afterwards, and the 0.06 s step below carries it past that point.
    for (int i = 0; i < 10; ++i) {
        g->setPropertyUpdated(true);
        loop.advance(0.004);
    }
    loop.advance(0.06);
    EXPECT_EQ(canvas->animations->scrubs, before + 1);

    g->replicator()->setValueForKey(ns::Value(5), "instanceCount");
    loop.advance(0.5 + 0.06);
    EXPECT_EQ(canvas->animations->scrubs, before + 2);
    // A second edit has to raise the count again. If the first one left the wrapper marked as
    // changed and later changes were then ignored, the count would stop at before + 2.
    g->replicator()->setValueForKey(ns::Value(6), "instanceCount");
    loop.advance(0.5 + 0.06);
    EXPECT_EQ(canvas->animations->scrubs, before + 3);
}

// Goes through three states: no canvas gives false, a canvas outside keyframe mode gives false,
// and switching the mode on after the canvas was attached gives true. The layer therefore has to
// ask the canvas on each call and not remember the answer from setPathView.
TEST_F(ZVPathGroupKeypathTablesTest, KeyframeModeIsTheCanvass) {
    struct KeyframeCanvas : layerstest::FakeCanvas {
        using FakeCanvas::FakeCanvas;
        bool mode = false;
        bool keyframeMode() const override { return mode; }
    };
    auto keyframing = std::make_shared<KeyframeCanvas>(&loop);
    auto g = shape();
    EXPECT_FALSE(g->isKeyFrameMode());
    g->setPathView(keyframing);
    EXPECT_FALSE(g->isKeyFrameMode());
    keyframing->mode = true;
    EXPECT_TRUE(g->isKeyFrameMode());
}

} // namespace
