#include "layers/ZVPathGroup.h"

#include "LayersTestSupport.h"
#include "platform/ca/Filter.h"
#include "platform/ca/Layer.h"

#include <gtest/gtest.h>

namespace {

using layerstest::LayersTest;

class ZVPathGroupFiltersTest : public LayersTest {};

TEST_F(ZVPathGroupFiltersTest, FilterTable) {
    struct Case {
        std::int32_t type;
        const char* name;
        const char* keyPath;
    };
    const std::vector<Case> cases = {
        {0, "", ""},
        {1, "CIGaussianBlur", "backgroundFilters.filter.inputRadius"},
        {2, "CIMotionBlur", "backgroundFilters.filter.inputRadius"},
        {3, "CIZoomBlur", "backgroundFilters.filter.inputAmount"},
        {4, "", ""},
        {-1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(ZVPathGroup::filterNameForType(c.type), QString::fromLatin1(c.name));
        EXPECT_EQ(ZVPathGroup::filterValueKeypathForFilter(c.type), QString::fromLatin1(c.keyPath));
    }
}

// The blur sublayer covers the live layer and carries one named filter whose input follows the
// stored value; a new type replaces the sublayer; type 0 keeps an unattached, empty one.
TEST_F(ZVPathGroupFiltersTest, FilterSublayer) {
    auto g = onCanvas(ZVPathGroup::pathWithBasicLayerFrame({0, 0, 80, 40}, {0, 0, 400, 400}));
    g->updateLayerPath();
    g->setFilterValue(6);
    g->setFilterType(1);
    std::shared_ptr<ca::Layer> first = g->filterSublayer();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->superlayer(), g->layer());
    EXPECT_EQ(first->frame(), g->layer()->bounds());
    EXPECT_EQ(first->valueForKeyPath(QStringLiteral("backgroundFilters.filter.inputRadius")).toDouble(), 6);
    g->setFilterValue(9);
    EXPECT_EQ(first->valueForKeyPath(QStringLiteral("backgroundFilters.filter.inputRadius")).toDouble(), 9);

    g->setFilterType(3);
    std::shared_ptr<ca::Layer> zoom = g->filterSublayer();
    EXPECT_NE(zoom, first);
    EXPECT_FALSE(first->superlayer());
    EXPECT_EQ(zoom->valueForKeyPath(QStringLiteral("backgroundFilters.filter.inputAmount")).toDouble(), 9);

    g->setFilterType(0);
    std::shared_ptr<ca::Layer> none = g->filterSublayer();
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->superlayer());
    EXPECT_TRUE(none->backgroundFilters().empty());
    g->setFilterValue(2);
    EXPECT_EQ(g->filterValue(), 2);
    EXPECT_FALSE(zoom->superlayer());
}

// A layer read with a filter builds its blur a second after its live layer is made, and a
// change of filter reaches only this layer's timelines through the animation list.
TEST_F(ZVPathGroupFiltersTest, FilterBuiltAfterTheLiveLayerAndTimelinesUpdated) {
    struct Recorder : layerstest::FakeAnimationList {
        std::vector<const ZVPathGroup*> updated;
        void updateFilterKeypathForPathGroup(ZVPathGroup& g) override { updated.push_back(&g); }
    };
    auto recorder = std::make_shared<Recorder>();
    canvas->animations = recorder;
    auto g = ZVPathGroup::pathWithBasicLayerFrame({0, 0, 80, 40}, {0, 0, 400, 400});
    g->setPathView(canvas);
    g->setLayer(nullptr);
    g->storeFilter(ZVLayerFilterMotion, 4);  // as read from a document
    g->layer();
    loop.advance(0.9);
    EXPECT_FALSE(g->filterSublayer());
    loop.advance(0.2);
    ASSERT_TRUE(g->filterSublayer());
    EXPECT_EQ(g->filterSublayer()->superlayer(), g->layer());
    EXPECT_EQ(recorder->updated.size(), 1u);
    EXPECT_EQ(g->filterSublayer()->valueForKeyPath(QStringLiteral("backgroundFilters.filter.inputRadius")).toDouble(), 4);
    EXPECT_EQ(recorder->updated.back(), g.get());
}

} // namespace
