/*
 * Picks, for each axis, the pair of owner and target points that lie closest together, and stores
 * their codes with the offset between them. A manager takes its target from the owner's parent
 * when there is one; otherwise the target has to be set before a suggestion is asked for. The
 * archive keeps codes and offsets but no links to the path groups, so a decoded manager needs its
 * target set again.
 */
#include "layers/ZVConstraintManager.h"

#include "LayersTestSupport.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"

#include <gtest/gtest.h>

namespace {

using layerstest::CanvasLayersTest;

class ZVConstraintManagerTest : public CanvasLayersTest {};

// The nearest pair of frame points along each axis: an owner whose left edge lies 10 points
// right of its parent's gets min x for both and an x offset of -10; negative coordinates pick
// by the real distance.
TEST_F(ZVConstraintManagerTest, SuggestsTheNearestPoints) {
    struct Case {
        const char* what;
        cg::Rect target;
        cg::Rect owner;
        bool targetIsParent;
        int x, targetX;
        double xOffset;
        int y, targetY;
        double yOffset;
    };
    // Offsets are target minus owner. In the first row the owner's y points are 137, 147 and 157
    // and the target's 0, 150 and 300; the middles are nearest, giving code 4 twice and 150 - 147
    // = 3. In the second row the owner's left edge at -96 is nearest to the target's right edge at
    // -100, hence 0, 2 and -4. Its y points are -250, -245 and -240, of which the last lies 40
    // from the target's middle at -200, giving 5, 4 and 40.
    const std::vector<Case> cases = {
        {"left edges 10 apart", {0, 0, 300, 300}, {10, 137, 40, 20}, true, 0, 0, -10, 4, 4, 3},
        {"negative coordinates", {-300, -300, 200, 200}, {-96, -250, 10, 10}, false, 0, 2, -4, 5, 4, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The target is placed first because the owner may need it as its parent.
        auto target = placed(ZVPathGroup::pathWithBasicLayerFrame(c.target, layerstest::kCanvasFrame));
        auto owner = placed(ZVPathGroup::pathWithBasicLayerFrame(c.owner, layerstest::kCanvasFrame),
                            c.targetIsParent ? target : nullptr);
        auto m = ZVConstraintManager::initWithOwner(owner);
        if (c.targetIsParent)
            EXPECT_EQ(m->target(), target);
        else
            m->setTargetPathGroup(target);
        m->updateToSuggestedConstraint();
        EXPECT_EQ(m->xConstraint(), c.x);
        EXPECT_EQ(m->targetXConstraint(), c.targetX);
        EXPECT_NEAR(m->xOffset(), c.xOffset, 1e-9);
        EXPECT_EQ(m->yConstraint(), c.y);
        EXPECT_EQ(m->targetYConstraint(), c.targetY);
        EXPECT_NEAR(m->yOffset(), c.yOffset, 1e-9);
    }
}

// All six values come back from the archive; owner and target do not.
TEST_F(ZVConstraintManagerTest, ArchiveRoundTrip) {
    auto owner = placed(rect({0, 0, 10, 10}));
    auto m = ZVConstraintManager::initWithOwner(owner);
    m->setXConstraint(2);
    m->setYConstraint(5);
    m->setTargetXConstraint(1);
    m->setTargetYConstraint(3);
    m->setXOffset(1.3);
    m->setYOffset(-7.25);
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(m));
    auto back = std::dynamic_pointer_cast<ZVConstraintManager>(ns::KeyedUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->xConstraint(), 2);
    EXPECT_EQ(back->yConstraint(), 5);
    EXPECT_EQ(back->targetXConstraint(), 1);
    EXPECT_EQ(back->targetYConstraint(), 3);
    // Offsets pass through single precision: 1.3 comes back as 1.3f widened, while -7.25 is exact
    // in binary and returns unchanged.
    EXPECT_EQ(back->xOffset(), double(1.3f));
    EXPECT_EQ(back->yOffset(), -7.25);
    EXPECT_FALSE(back->owner());
    EXPECT_FALSE(back->target());
    back->setTargetPathGroup(owner);
    EXPECT_EQ(back->target(), owner);
}

} // namespace
