#include "layers/ZVPathGroup.h"

#include "LayersTestSupport.h"
#include "platform/ca/Layer.h"

#include <gtest/gtest.h>

namespace {

using layerstest::CanvasLayersTest;

class ZVPathGroupKeysTest : public CanvasLayersTest {
protected:
    // An effect layer (or a group) with three shape children on the canvas.
    std::shared_ptr<ZVPathGroup> parentWithChildren(bool effect, bool copiesStyle) {
        auto parent = onCanvas(effect ? ZVPathGroup::pathWithEffectLayerFrame({0, 0, 100, 100}, layerstest::kCanvasFrame)
                                      : ZVPathGroup::pathWithBasicLayerFrame({0, 0, 100, 100}, layerstest::kCanvasFrame));
        if (!effect)
            parent->setShapeType(PMShapeTypeGroup);
        parent->setCopyFirstSublayerAttr(copiesStyle);
        for (int i = 0; i < 3; ++i) {
            auto child = rect({10.0 * i, 0, 10, 10});
            parent->addChild(child);
            onCanvas(child);
        }
        return parent;
    }
    static std::shared_ptr<ZVPathGroup> child(const std::shared_ptr<ZVPathGroup>& parent, std::size_t i) {
        return std::dynamic_pointer_cast<ZVPathGroup>(parent->children()[i]);
    }
};

// A value set by key on the first child of a style-copying effect layer reaches every child;
// on another child, or without the copying, or under a group, it stays where it was set.
TEST_F(ZVPathGroupKeysTest, KeyedValuesReachTheGroupWhenTheFirstChildLeads) {
    const cg::Color red = cg::Color::colorWithSRGBRed(1, 0, 0, 1);
    struct Case {
        const char* what;
        bool effect;
        bool copiesStyle;
        std::size_t setOn;
        std::vector<bool> reached;
    };
    const std::vector<Case> cases = {
        {"first child, copying effect", true, true, 0, {true, true, true}},
        {"second child, copying effect", true, true, 1, {false, true, false}},
        {"first child, effect without copying", true, false, 0, {true, false, false}},
        {"first child of a group", false, true, 0, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto parent = parentWithChildren(c.effect, c.copiesStyle);
        child(parent, c.setOn)->setValueForKey(ns::Value(red), QStringLiteral("fillColor"));
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(child(parent, i)->fillColor() == red, c.reached[i]) << "child " << i;
    }
}

// Duplicates follow only the listed property keys; nil for a number keeps the value and still
// passes it on.
TEST_F(ZVPathGroupKeysTest, DuplicatesFollowThePropertyKeys) {
    EXPECT_EQ(ZVPathGroup::propertyKeys().size(), 25);
    EXPECT_EQ(ZVPathGroup::propertyKeys().front(), QStringLiteral("lockRatioEnabled"));
    EXPECT_EQ(ZVPathGroup::propertyKeys().back(), QStringLiteral("outerShadow"));
    auto lead = onCanvas(rect({0, 0, 10, 10}));
    auto follower = onCanvas(rect({20, 0, 10, 10}));
    lead->setDuplicates({follower});
    lead->setValueForKey(ns::Value(3.0), QStringLiteral("borderWidth"));
    EXPECT_EQ(follower->borderWidth(), 3);
    lead->setValueForKey(ns::Value(7.0), QStringLiteral("cornerRadius"));
    EXPECT_EQ(lead->cornerRadius(), 7);
    EXPECT_NE(follower->cornerRadius(), 7);
    follower->setBorderWidth(1);
    lead->setValueForKey(ns::Value(), QStringLiteral("borderWidth"));
    EXPECT_EQ(lead->borderWidth(), 3);
    EXPECT_EQ(follower->borderWidth(), 3);
}

// Copying style: the dictionary carries the kind; an effect layer's carries its first child's
// style, which pastes onto every child of a group. Pasting is one undo step and never changes
// the kind.
TEST_F(ZVPathGroupKeysTest, StyleCopyAndPaste) {
    const cg::Color blue = cg::Color::colorWithSRGBRed(0, 0, 1, 1);
    auto source = onCanvas(rect({0, 0, 10, 10}));
    source->setFillColor(blue);
    source->setBorderWidth(5);
    const ns::Dictionary style = source->copyAttributes();
    EXPECT_EQ(style.at(QStringLiteral("layerType")).toInteger(), ZVLayerKindShape);

    auto target = onCanvas(ZVPathGroup::pathWithBasicLayerFrame({0, 0, 50, 50}, layerstest::kCanvasFrame));
    endEvent();
    target->setAttributes(style);
    EXPECT_EQ(target->layerType(), ZVLayerKindBasic);
    EXPECT_EQ(target->fillColor(), blue);
    EXPECT_EQ(target->borderWidth(), 5);
    endEvent();
    canvas->undo->undo();
    EXPECT_NE(target->fillColor(), blue);
    EXPECT_NE(target->borderWidth(), 5);

    auto emptyEffect = onCanvas(ZVPathGroup::pathWithEffectLayerFrame({0, 0, 50, 50}, layerstest::kCanvasFrame));
    const ns::Dictionary bare = emptyEffect->copyAttributes();
    EXPECT_EQ(bare.size(), 1u);
    const cg::Color before = target->fillColor();
    target->setAttributes(bare);
    EXPECT_EQ(target->fillColor(), before);

    auto effect = parentWithChildren(true, false);
    child(effect, 0)->setFillColor(blue);
    auto group = parentWithChildren(false, false);
    group->setAttributes(effect->copyAttributes());
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(child(group, i)->fillColor(), blue);
}

// A shape layer's fill type decides which of its colour and gradient timelines can be used.
TEST_F(ZVPathGroupKeysTest, FillTypeDecidesTheUsableTimeline) {
    struct Recorder : layerstest::FakeAnimationList {
        std::map<QString, bool> cannot;
        void setTimelineCannotBeUsed(ZVPathGroup&, const QString& key, bool v) override { cannot[key] = v; }
    };
    auto recorder = std::make_shared<Recorder>();
    canvas->animations = recorder;
    auto g = onCanvas(rect({0, 0, 10, 10}));
    g->setFillColorType(1);
    g->updateTimelineCanBeUsed();
    EXPECT_TRUE(recorder->cannot[QStringLiteral("fillColor")]);
    EXPECT_FALSE(recorder->cannot[QStringLiteral("gradient")]);
    g->setFillColorType(0);
    g->updateTimelineCanBeUsed();
    EXPECT_FALSE(recorder->cannot[QStringLiteral("fillColor")]);
    EXPECT_TRUE(recorder->cannot[QStringLiteral("gradient")]);
}

} // namespace
