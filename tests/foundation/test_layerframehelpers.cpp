/*
 * Checks frame measurements, lookup by name, conversion to root coordinates and alignment of one
 * layer to another. Layers are built by box() and joined with addSublayer where a test needs a
 * hierarchy. Most expected points follow from the frames by hand, since a layer's position is the
 * centre of its frame here.
 */
#include "foundation/LayerFrameHelpers.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<ca::Layer> box(cg::Rect frame, const char* name = "") {
    auto layer = ca::Layer::layer();
    layer->setFrame(frame);
    layer->setName(QString::fromLatin1(name));
    return layer;
}

TEST(LayerFrameHelpers, FrameLinesAndNames) {
    auto layer = box({{10, 20}, {40, 30}});
    EXPECT_EQ(minX(*layer), 10);
    EXPECT_EQ(maxX(*layer), 50);
    EXPECT_EQ(midX(*layer), 30);
    EXPECT_EQ(midY(*layer), 35);
    EXPECT_EQ(maxY(*layer), 50);
    EXPECT_EQ(width(*layer), 40);
    EXPECT_EQ(height(*layer), 30);

    auto parent = box({{0, 0}, {200, 200}});
    auto first = box({{0, 0}, {1, 1}}, "knob");
    auto second = box({{5, 5}, {1, 1}}, "knob");
    parent->addSublayer(first);
    parent->addSublayer(second);
    // Two sublayers share the name, and the one added first wins. The search covers sublayers, not
    // the receiver, so first does not find itself by its own name.
    EXPECT_EQ(sublayerNamed(*parent, QStringLiteral("knob")), first);
    EXPECT_EQ(sublayerNamed(*parent, QStringLiteral("none")), nullptr);
    EXPECT_EQ(sublayerNamed(*first, QStringLiteral("knob")), nullptr);
}

TEST(LayerFrameHelpers, FrameInRootLayer) {
    auto root = box({{0, 0}, {500, 500}});
    auto group = box({{100, 50}, {200, 200}});
    auto leaf = box({{10, 20}, {30, 40}});
    root->addSublayer(group);
    group->addSublayer(leaf);
    // Origins add up along the chain, 100 + 10 and 50 + 20, while the size is kept. The root
    // itself answers an empty rect instead of its own frame.
    EXPECT_EQ(frameInRootLayer(*leaf), (cg::Rect{{110, 70}, {30, 40}}));
    EXPECT_EQ(frameInRootLayer(*root), cg::Rect{});
}

TEST(LayerFrameHelpers, PlacementTable) {
    auto parent = box({{0, 0}, {400, 400}});
    auto other = box({{70, 100}, {60, 80}}); // centre (100, 140)
    auto layer = box({{0, 0}, {40, 20}});    // position (20, 10)
    parent->addSublayer(other);
    parent->addSublayer(layer);
    // Codes 0 to 2 are the min, mid and max x lines, and 3 to 5 the same for y. For {0, 2} the
    // layer's left edge goes to 130, so its centre is 130 + 20 = 150 and y stays 10. Mixing an x
    // line with a y line, as in {0, 4}, gives the zero point.
    struct Row {
        int a, b;
        cg::Point expected;
    } rows[] = {
        {0, 0, {90, 10}},  {1, 1, {100, 10}}, {2, 2, {110, 10}}, {0, 2, {150, 10}},
        {3, 3, {20, 110}}, {4, 4, {20, 140}}, {5, 5, {20, 170}}, {0, 4, {0, 0}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(positionWithAttribute(*layer, r.a, *other, r.b), r.expected) << r.a << "," << r.b;
    EXPECT_EQ(positionWithAttribute(*layer, 1, *other, 1, 5), (cg::Point{105, 10}));
    EXPECT_EQ(positionWithAttribute(*layer, 4, *other, 4, 5), (cg::Point{20, 145}));
    EXPECT_EQ(positionWithAttributeRelativeToSuperlayer(*layer, 1, 1), (cg::Point{200, 10}));
    // Here x is 70 + 20 + 2 = 92 and y is 180 - 10 + 3 = 173: an edge of the other layer, half the
    // layer's own size, then the offset.
    EXPECT_EQ(positionWithRectAttribute(*layer, PMRectAttributeLowerLeft, *other, 2, 3), (cg::Point{92, 173}));
    EXPECT_EQ(positionWithRectAttribute(*layer, PMRectAttributeCenter, *other), layer->position());

    setPositionWithAttributeRelativeToLayer(*layer, PMRectAttributeMidX, *other, PMRectAttributeMidX);
    EXPECT_EQ(layer->position(), (cg::Point{100, 10})); // y kept: r2 names no y line
}

TEST(LayerFrameHelpers, ReferencePoints) {
    auto layer = box({{0, 0}, {10, 20}});
    EXPECT_EQ(pointWithRectAttribute(*layer, PMRectAttributeUpperRight), (cg::Point{10, 20}));
    std::vector<PMRectAttribute> seen;
    enumerateRectPoint(*layer, [&](PMRectAttribute x, PMRectAttribute y, bool&, cg::Point) { seen.push_back(x + y); });
    // Each sum identifies one pair, as x attributes are 1, 2, 4 and y attributes 8, 16, 32. The
    // order shows that y varies fastest: 1 + 8, 1 + 16, 1 + 32, then 2 + 8.
    EXPECT_EQ(seen, (std::vector<PMRectAttribute>{9, 17, 33, 10, 18, 34, 12, 20, 36}));
    int calls = 0;
    enumerateRectPoint(*layer, [&](PMRectAttribute x, PMRectAttribute y, bool& stop, cg::Point p) {
        ++calls;
        EXPECT_EQ(x, 1);
        EXPECT_EQ(y, 8);
        EXPECT_EQ(p, (cg::Point{0, 0}));
        // Setting stop ends the walk after the current point, which is why the body runs once.
        stop = true;
    });
    EXPECT_EQ(calls, 1);
}

} // namespace
