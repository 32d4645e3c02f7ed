/*
 * These tests drive a layer through its context menu, mask naming, mask placement, anchor
 * restoring, bindings and the watch on its replicator. They run on a canvas that can look layers
 * up by name, which the fixture installs both as its own canvas and as the shared helper's main
 * path view. Tests put layers on that canvas before using them, and register a name first where a
 * mask must find one. Deferred work runs only when a test advances the loop, and undo steps are
 * closed with endEvent().
 */
#include "layers/ZVPathGroup.h"

#include "LayersTestSupport.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ReplicatorLayer.h"

#include <gtest/gtest.h>

#include <map>

// A binding of the document as the binding panel hands it to a layer: its type (1 colour,
// 3 gradient) and its bound object.
class ZVTestBindProperty : public ns::Object {
    NS_DECLARE_CLASS(ZVTestBindProperty)
public:
    std::int64_t bindType = 1;
    ns::Value object;
};

// The type is local to this test, so the layer can reach its fields only through the names
// registered here. Renaming either one would cut the layer off from the value.
NS_DEFINE_CLASS(ZVTestBindProperty, ns::Object) {
    cls.member("bindType", &ZVTestBindProperty::bindType);
    cls.member("object", &ZVTestBindProperty::object);
}

namespace {

using layerstest::LayersTest;

constexpr cg::Rect kFrame{10, 10, 100, 80};

// A canvas that finds its layers by name.
struct NamingCanvas : layerstest::FakeCanvas {
    using FakeCanvas::FakeCanvas;
    // Holds strong references, so a registered layer lives as long as the canvas. Registering a
    // name again replaces the earlier layer.
    std::map<QString, std::shared_ptr<PMPathGroup>> named;
    // An unregistered name gives null, which the "nobody" mask case depends on.
    std::shared_ptr<PMPathGroup> pathGroupNamed(const QString& name) const override {
        auto it = named.find(name);
        return it == named.end() ? nullptr : it->second;
    }
};

class ZVPathGroupMenuTest : public LayersTest {
protected:
    // `naming` is already built by its member initialiser when this body runs. The fixture's
    // canvas is swapped here, before a test can place a layer, and the shared helper is pointed at
    // the same object so that both routes see the same names.
    ZVPathGroupMenuTest() {
        canvas = naming;
        PMGlobalHelper::sharedInstance().setMainPathView(canvas);
    }
    // The name goes only into the canvas's map; the layer itself is not renamed.
    std::shared_ptr<ZVPathGroup> named(std::shared_ptr<ZVPathGroup> g, const QString& name) {
        onCanvas(g);
        naming->named[name] = g;
        return g;
    }
    static std::shared_ptr<ZVPathGroup> shape() {
        return ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect(kFrame),
                                               layerstest::kCanvasFrame);
    }
    static std::shared_ptr<ZVPathGroup> text() {
        return ZVPathGroup::pathTextWithText("Hi", kFrame, layerstest::kCanvasFrame);
    }
    static std::shared_ptr<ZVPathGroup> basic() {
        return ZVPathGroup::pathWithBasicLayerFrame(kFrame, layerstest::kCanvasFrame);
    }
    // Collects one field of each entry in menu order. A missing menu and an empty one both give an
    // empty list, so tests that care about the difference check the optional first.
    static QStringList entries(const std::optional<ns::Array>& menu, const QString& key) {
        QStringList out;
        for (const ns::Value& entry : menu.value_or(ns::Array{}))
            out << entry.toDictionary().at(key).toString();
        return out;
    }

    // The same object as `canvas`, kept under its derived type so that `named` stays reachable.
    std::shared_ptr<NamingCanvas> naming = std::make_shared<NamingCanvas>(&loop);
};

// ---- Menu ----

TEST_F(ZVPathGroupMenuTest, TextLayerOffersConversionsAndTheCopyEntriesOfItsPlatform) {
    auto t = onCanvas(text());
    canvas->generator->type = ZVCodeTypeMacOS;
    const std::optional<ns::Array> menu = t->menuTitles();
    ASSERT_TRUE(menu);
    EXPECT_EQ(entries(menu, QStringLiteral("name")),
              (QStringList{"Convert to Path", "Convert to Effect Layer", "-", "Copy NSTextField Code",
                           "Copy NSTextView Code"}));
    // Names and selectors are matched by position: the separator "-" stands third with an empty
    // selector.
    EXPECT_EQ(entries(menu, QStringLiteral("selector")),
              (QStringList{"convertTextToPath:", "convertTextToTextEffect:", "",
                           "copySubCode1:", "copySubCode2:"}));

    // The same layer is asked again, so the menu has to follow the generator's current type and
    // not the one it was first built for.
    canvas->generator->type = ZVCodeTypeIOS;
    // mid(3) skips the two conversions and the separator, leaving the copy entries.
    EXPECT_EQ(entries(t->menuTitles(), QStringLiteral("name")).mid(3),
              (QStringList{"Copy UILabel Code", "Copy UITextView Code"}));
}

// The menu must be present but empty, not an absent optional.
TEST_F(ZVPathGroupMenuTest, OtherKindsOfferAnEmptyMenu) {
    for (const auto& g : {onCanvas(shape()), onCanvas(basic())}) {
        const std::optional<ns::Array> menu = g->menuTitles();
        ASSERT_TRUE(menu);
        EXPECT_TRUE(menu->empty());
    }
}

// ---- Masks ----

// A basic or view layer is masked by a shape layer named in the inspector; a layer of another
// kind leaves the mask as it was; an unknown name clears it.
TEST_F(ZVPathGroupMenuTest, MaskNameFindsAShapeLayer) {
    auto masker = named(shape(), "masker");
    named(text(), "words");
    for (auto g : {onCanvas(basic()),
                   onCanvas(ZVPathGroup::pathWithUIViewLayerFrame(kFrame, layerstest::kCanvasFrame))}) {
        SCOPED_TRACE(g->layerType());
        // Set by key here and by the setter below, so both ways in are covered.
        g->setValueForKey(ns::Value(QStringLiteral("masker")), QStringLiteral("maskName"));
        EXPECT_EQ(g->maskUniqueIdentifier(), masker->uniqueIdentifier());
        // "words" is a text layer: the name is stored, yet the identifier still points at the
        // masker.
        g->setMaskName(QStringLiteral("words"));
        EXPECT_EQ(g->maskName(), QStringLiteral("words"));
        EXPECT_EQ(g->maskUniqueIdentifier(), masker->uniqueIdentifier());
        g->setMaskName(QStringLiteral("nobody"));
        EXPECT_TRUE(g->maskUniqueIdentifier().isEmpty());
    }
}

TEST_F(ZVPathGroupMenuTest, MaskNameOfOtherKindsIsOnlyStored) {
    named(shape(), "masker");
    auto s = onCanvas(shape());
    // The name does exist on the canvas, so an empty identifier shows that a shape layer does no
    // lookup.
    s->setMaskName(QStringLiteral("masker"));
    EXPECT_EQ(s->maskName(), QStringLiteral("masker"));
    EXPECT_TRUE(s->maskUniqueIdentifier().isEmpty());
}

TEST_F(ZVPathGroupMenuTest, MaskOffsetPlacesTheBoxByGravity) {
    auto g = onCanvas(basic());
    g->layer()->setBounds({0, 0, 100, 80});
    struct Case {
        std::int32_t gravity;
        cg::Point macOS;
        cg::Point iOS;
    };
    // In 100 × 80 bounds a 20 × 10 box leaves 80 across and 70 up. Centring halves that to {40,
    // 35}; gravity 6 takes all of it, {80, 70}, on macOS and {80, 0} on iOS, where y runs the
    // other way. Rows centred in y agree on both platforms, and values outside 0 to 8 give the
    // origin.
    const Case cases[] = {
        {0, {40, 35}, {40, 35}}, {1, {40, 70}, {40, 0}}, {2, {40, 0}, {40, 70}}, {3, {0, 35}, {0, 35}},
        {4, {80, 35}, {80, 35}}, {5, {0, 70}, {0, 0}},   {6, {80, 70}, {80, 0}}, {7, {0, 0}, {0, 70}},
        {8, {80, 0}, {80, 70}},  {9, {0, 0}, {0, 0}},    {-1, {0, 0}, {0, 0}},
    };
    const cg::Rect box{33, 44, 20, 10}; // only its size counts
    for (const Case& c : cases) {
        EXPECT_EQ(g->maskOffsetForGravity(c.gravity, box, false), c.macOS) << "gravity " << c.gravity;
        EXPECT_EQ(g->maskOffsetForGravity(c.gravity, box, true), c.iOS) << "gravity " << c.gravity;
    }
}

// ---- Previous anchor point ----

TEST_F(ZVPathGroupMenuTest, RestoringThePreviousAnchorPointIsUndoable) {
    auto g = onCanvas(shape());
    g->setAnchorPoint({0.25, 0.75});
    g->savePreviousAnchorPoint();
    g->setAnchorPoint({1, 0});
    // Closes the undo step, so the undo below takes back the restore alone and lands on {1, 0}.
    endEvent();
    g->restorePreviousAnchorPoint();
    endEvent();
    EXPECT_EQ(g->anchorPoint(), (cg::Point{0.25, 0.75}));
    EXPECT_EQ(g->layer()->anchorPoint(), (cg::Point{0.25, 0.75}));
    canvas->undo->undo();
    EXPECT_EQ(g->anchorPoint(), (cg::Point{1, 0}));
}

// ---- Bindings ----

TEST_F(ZVPathGroupMenuTest, AColourBindingIsRecordedOnceAndFillsTheLayerEachTime) {
    auto g = onCanvas(shape());
    const cg::Color red = cg::Color::colorWithDeviceRed(1, 0, 0);
    const cg::Color blue = cg::Color::colorWithDeviceRed(0, 0, 1);
    auto colour = std::make_shared<ZVTestBindProperty>();
    colour->object = ns::Value(red);
    g->handleBindingPropertySet(colour);
    EXPECT_EQ(g->fillColor(), red);
    // Painting over the bound colour makes the second call prove that it fills again although the
    // binding is already recorded.
    g->setFillColor(blue);
    g->handleBindingPropertySet(colour);
    EXPECT_EQ(g->fillColor(), red);
    ASSERT_EQ(g->bindingPropertyArray().size(), 1u);
    // The layer holds bindings weakly, so `colour` must still be alive here for lock() to return
    // it.
    EXPECT_EQ(g->bindingPropertyArray()[0].lock(), colour);

    // A gradient binding is recorded and sets nothing.
    auto gradient = std::make_shared<ZVTestBindProperty>();
    gradient->bindType = 3;
    gradient->object = ns::Value(blue);
    g->handleBindingPropertySet(gradient);
    EXPECT_EQ(g->fillColor(), red);
    EXPECT_EQ(g->bindingPropertyArray().size(), 2u);
}

// ---- Observation ----

// A replicator layer watches its own live replicator: a change made there (by the inspector's
// wrapper or by key) rebuilds the preview once, 0.05 s later.
TEST_F(ZVPathGroupMenuTest, ReplicatorPropertiesChangedOnTheLiveLayerRebuildThePreview) {
    auto g = onCanvas(ZVPathGroup::pathWithReplicatorLayerFrame(kFrame, layerstest::kCanvasFrame));
    // Lets work pending from setting up the layer run out before the record is cleared, so only
    // the changes below are counted.
    loop.advance(1);
    canvas->animations->rebuilds.clear();
    std::shared_ptr<ca::Layer> live = g->replicatorLayer();
    ASSERT_TRUE(live);
    live->setValueForKey(ns::Value(4), QStringLiteral("instanceCount"));
    live->setValueForKey(ns::Value(0.5), QStringLiteral("instanceDelay"));
    // Just past the 0.05 s delay: the two changes above must have merged into one rebuild.
    loop.advance(0.06);
    EXPECT_EQ(canvas->animations->rebuilds, std::vector<bool>{false});
    // Other live properties are not watched.
    live->setValueForKey(ns::Value(0.5), QStringLiteral("opacity"));
    loop.advance(0.06);
    EXPECT_EQ(canvas->animations->rebuilds.size(), 1u);
}

} // namespace
