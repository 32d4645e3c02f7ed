// Core of the path container: construction, the setter contract (guard, undo, store, report),
// batches with their self-close, and the key-value dependencies.
#include "PathModelFakes.h"

#include "pathmodel/PMPathContainer.h"

#include <QStringList>

namespace {

using Container = PMPathContainer;

// Tests the path container's setters and what they set off. With a canvas and undo manager
// attached, a setter may register undo, store the value and report a numeric update type to the
// canvas, and the table lists which setters skip a step for an equal value. An open batch holds
// the reports back until it is closed by a call or by its own one-second timer. Other tests cover
// containers with nothing attached, key-value access and observation, and the vertical flip that
// depends on the canvas's code generator.
class PMPathContainerCore : public PathModelTest {};

TEST_F(PMPathContainerCore, LegacySegmentConstruction) {
    auto c = Container::containerWithPathType(1);
    // Without given points the container makes its own, starting at (100, 100) and stepping by
    // (50, 40). Type 1 gets four of them, type 0 the first two.
    EXPECT_EQ(c->controlPoints(), (std::vector<cg::Point>{{100, 100}, {150, 140}, {200, 180}, {250, 220}}));
    EXPECT_EQ(c->controlPointAttributes().size(), 4u);
    EXPECT_TRUE(c->isSelected());
    EXPECT_TRUE(c->showControl());
    EXPECT_TRUE(c->showControlBounds());
    EXPECT_EQ(c->borderColorOpacity(), 0.0);
    EXPECT_EQ(c->fillColorOpacity(), 1.0);
    EXPECT_EQ(c->miterLimit(), 0.0);
    EXPECT_EQ(c->storedInitialGradientLocation(), kPMNotSetPoint);
    auto line = Container::containerWithPathType(0);
    EXPECT_EQ(line->controlPoints(), (std::vector<cg::Point>{{100, 100}, {150, 140}}));
}

TEST_F(PMPathContainerCore, CommonInitDefaults) {
    auto c = std::make_shared<Container>();
    c->commonInit();
    // commonInit gives a miter limit of 10 and an opaque border, where containerWithPathType
    // leaves both at 0. The two ways of making a container are not interchangeable.
    EXPECT_EQ(c->miterLimit(), 10.0);
    EXPECT_EQ(c->fillColorOpacity(), 1.0);
    EXPECT_EQ(c->borderColorOpacity(), 1.0);
    EXPECT_EQ(c->storedInitialRadialGradientRadius(), 10.0);
    EXPECT_EQ(c->storedEndRadialGradientRadius(), 100.0);
    EXPECT_EQ(c->storedEndGradientLocation(), kPMNotSetPoint);
}

// Nothing is attached here, so the setters must store their values with no canvas to report to and
// no undo manager to register with.
TEST_F(PMPathContainerCore, NoDelegateAndNoUndoManagerAcceptEverySetter) {
    auto c = Container::containerWithPathType(0);
    c->setBorderWidth(3);
    c->setHidden(true);
    c->setXPos(20);
    EXPECT_EQ(c->borderWidth(), 3.0);
    EXPECT_TRUE(c->hidden());
    EXPECT_EQ(c->xPos(), 20.0);
}

// One row per setter: its code, whether an equal value is guarded, whether it registers undo.
TEST_F(PMPathContainerCore, SetterContractTable) {
    struct Case {
        const char* name;
        std::function<void(Container&)> set;
        std::function<void(Container&)> setSame;
        std::vector<std::int32_t> reports;     // of a change
        // Kept apart from the undo flag because the two can differ: an equal fillColorType still
        // reports 10 but registers no undo.
        std::vector<std::int32_t> sameReports; // of an equal value
        bool undoOnChange;
        bool undoOnSame;
    };
    // The equal values rely on the starting state of containerWithPathType, such as 0 for the
    // miter limit and false for hidden. Two rows stand out: highlighted reports but never
    // registers undo, and lineDash registers undo but reports nothing.
    const Case cases[] = {
        {"fillColorType", [](Container& c) { c.setFillColorType(1); }, [](Container& c) { c.setFillColorType(0); },
         {10}, {10}, true, false},
        {"gradientType", [](Container& c) { c.setGradientType(1); }, [](Container& c) { c.setGradientType(0); }, {9},
         {}, true, false},
        {"hidden", [](Container& c) { c.setHidden(true); }, [](Container& c) { c.setHidden(false); }, {6}, {}, true,
         false},
        {"locked", [](Container& c) { c.setLocked(true); }, [](Container& c) { c.setLocked(false); }, {7}, {}, true,
         false},
        {"highlighted", [](Container& c) { c.setHighlighted(true); }, [](Container& c) { c.setHighlighted(false); },
         {2}, {}, false, false},
        {"borderWidth", [](Container& c) { c.setBorderWidth(2); }, [](Container& c) { c.setBorderWidth(0); }, {0},
         {0}, true, true},
        {"borderColor", [](Container& c) { c.setBorderColor(cg::Color::redColor()); },
         [](Container& c) { c.setBorderColor(c.borderColor()); }, {8}, {8}, true, true},
        {"lineCap", [](Container& c) { c.setLineCapStyle(1); }, [](Container& c) { c.setLineCapStyle(0); }, {0}, {0},
         true, true},
        {"lineJoin", [](Container& c) { c.setLineJoinStyle(2); }, [](Container& c) { c.setLineJoinStyle(0); }, {0},
         {0}, true, true},
        {"miterLimit (miter join)", [](Container& c) { c.setMiterLimit(4); }, [](Container& c) { c.setMiterLimit(0); },
         {0}, {}, true, false},
        {"lineDash", [](Container& c) { c.setLineDash(4); }, [](Container& c) { c.setLineDash(0); }, {}, {}, true,
         false},
        {"outerShadowEnabled", [](Container& c) { c.setOuterShadowEnabled(true); },
         [](Container& c) { c.setOuterShadowEnabled(false); }, {5}, {}, true, false},
        {"gradient start", [](Container& c) { c.setInitialGradientRelativeLocation({0.1, 0.2}); },
         [](Container& c) { c.setInitialGradientRelativeLocation(c.instanceVarInitialGradientRelativeLocation()); },
         {9}, {9}, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = attach(Container::containerWithPathType(0));
        canvas->reports.clear();
        undo->removeAllActions();
        k.set(*c);
        endEvent();
        EXPECT_EQ(canvas->reports, k.reports);
        EXPECT_EQ(undo->canUndo(), k.undoOnChange);

        // A fresh container is needed, since the first one already holds the changed value and the
        // equal value would be a change there.
        auto d = attach(Container::containerWithPathType(0));
        canvas->reports.clear();
        undo->removeAllActions();
        k.setSame(*d);
        endEvent();
        EXPECT_EQ(canvas->reports, k.sameReports);
        EXPECT_EQ(undo->canUndo(), k.undoOnSame);
    }
}

TEST_F(PMPathContainerCore, MiterLimitWithRoundJoinRegistersButDoesNotReport) {
    auto c = attach(Container::containerWithPathType(0));
    c->setLineJoinStyle(1);
    endEvent();
    canvas->reports.clear();
    // A miter limit has no visible effect on a round join, so there is nothing to redraw. The
    // value is still stored, and undo must take it back to the initial 0.
    c->setMiterLimit(3);
    endEvent();
    EXPECT_TRUE(canvas->reports.empty());
    EXPECT_EQ(c->miterLimit(), 3.0);
    undo->undo();
    EXPECT_EQ(c->miterLimit(), 0.0);
}

TEST_F(PMPathContainerCore, UndoRestoresValueAndRepeatsTheReport) {
    auto c = attach(Container::containerWithPathType(0));
    c->setHidden(true);
    endEvent();
    canvas->reports.clear();
    undo->undo();
    EXPECT_FALSE(c->hidden());
    // Undo has to tell the canvas as the first change did, or the drawing would keep the old
    // state. Redo then adds a second 6.
    EXPECT_EQ(canvas->reports, (std::vector<std::int32_t>{6}));
    undo->redo();
    EXPECT_TRUE(c->hidden());
    EXPECT_EQ(canvas->reports, (std::vector<std::int32_t>{6, 6}));
}

TEST_F(PMPathContainerCore, BatchHoldsReportsAndClosesWithOne) {
    auto c = attach(Container::containerWithPathType(0));
    c->willBatchUpdatePathAttributes();
    c->setBorderWidth(2);
    c->setHidden(true);
    EXPECT_TRUE(canvas->reports.empty());
    c->didBatchUpdatePathAttributes();
    // The two setters would have reported 0 and 6 on their own. Closing without a type replaces
    // both with a single 0, while the close below passes on its own type 4.
    EXPECT_EQ(canvas->reports, (std::vector<std::int32_t>{0}));
    c->willBatchUpdatePathAttributes();
    c->didBatchUpdatePathAttributesWithType(4);
    EXPECT_EQ(canvas->reports, (std::vector<std::int32_t>{0, 4}));
    // The explicit close cancelled the automatic one.
    loop.advance(2);
    EXPECT_EQ(canvas->reports.size(), 2u);
}

TEST_F(PMPathContainerCore, BatchOpenedOnceClosesItself) {
    auto c = attach(Container::containerWithPathType(0));
    c->willBatchUpdatePathAttributes();
    c->setBorderWidth(2);
    // The checks at 0.99 and 1.01 seconds enclose the one-second limit from both sides.
    loop.advance(0.99);
    EXPECT_TRUE(c->isBatchUpdatePathAttributes());
    loop.advance(0.02);
    EXPECT_FALSE(c->isBatchUpdatePathAttributes());
    EXPECT_EQ(canvas->reports, (std::vector<std::int32_t>{0}));
    // After the batch has closed itself, a setter must report directly again. A batch left open
    // would swallow this 6.
    c->setHidden(true);
    EXPECT_EQ(canvas->reports, (std::vector<std::int32_t>{0, 6}));
}

TEST_F(PMPathContainerCore, ReopeningMovesTheSelfClose) {
    auto c = attach(Container::containerWithPathType(0));
    c->willBatchUpdatePathAttributes();
    c->willBatchUpdatePathAttributes();
    loop.advance(0.5);
    // Reopening at 0.5 moves the self-close from 1.0 to 1.5, so the batch is still open at 1.4 and
    // closed at 1.6. Opens are not counted: three of them end with one close and one report.
    c->willBatchUpdatePathAttributes();
    loop.advance(0.9);
    EXPECT_TRUE(c->isBatchUpdatePathAttributes());
    loop.advance(0.2);
    EXPECT_FALSE(c->isBatchUpdatePathAttributes());
    EXPECT_EQ(canvas->reports, (std::vector<std::int32_t>{0}));
}

TEST_F(PMPathContainerCore, FrameAnnouncementReachesDependentKeys) {
    auto c = Container::containerWithPathType(0);
    QStringList seen;
    auto observe = [&](const char* key) {
        return c->observe(QString::fromLatin1(key), 0, [&seen](const QString& k, ns::Object*, const ns::Change&) {
            seen.push_back(k);
        });
    };
    auto o1 = observe("height");
    auto o2 = observe("width");
    auto o3 = observe("xPos");
    auto o4 = observe("yPos");
    // Only the frame is set, yet observers of all four derived keys must hear of it. The checks
    // ask whether a key was seen, so order and repeats do not matter.
    c->setFrame({{0, 0}, {10, 10}});
    EXPECT_TRUE(seen.contains("height"));
    EXPECT_TRUE(seen.contains("width"));
    EXPECT_TRUE(seen.contains("xPos"));
    EXPECT_TRUE(seen.contains("yPos"));
}

TEST_F(PMPathContainerCore, SettersAnnounceEvenUnchangedValues) {
    auto c = Container::containerWithPathType(0);
    int count = 0;
    auto o = c->observe(QStringLiteral("gradientType"), 0, [&](const QString&, ns::Object*, const ns::Change&) { ++count; });
    c->setGradientType(0);
    c->setValueForKey(ns::Value(0), QStringLiteral("gradientType"));
    // One announcement comes from the direct call and one from the key-value call, which must not
    // announce twice. The value stays 0 both times, so announcing does not depend on a change,
    // although the canvas report for this setter does.
    EXPECT_EQ(count, 2);
}

TEST_F(PMPathContainerCore, KeyValueCodingReachesTheSetters) {
    auto c = attach(Container::containerWithPathType(0));
    c->setValueForKey(ns::Value(true), QStringLiteral("hidden"));
    EXPECT_TRUE(c->hidden());
    // The report 6 shows that the key-value call went through setHidden and did not write the
    // stored value directly.
    EXPECT_EQ(canvas->reports, (std::vector<std::int32_t>{6}));
    EXPECT_EQ(c->valueForKey(QStringLiteral("fillColor")).toColor(), c->fillColor());
    // Nil for a scalar keeps the value.
    c->setValueForKey(ns::Value(), QStringLiteral("borderWidth"));
    EXPECT_EQ(c->borderWidth(), 0.0);
}

TEST_F(PMPathContainerCore, ImplementsTheUndoManagerOwner) {
    auto c = attach(Container::containerWithPathType(0));
    std::shared_ptr<PMUndoManagerOwner> owner = c;
    EXPECT_EQ(owner->undoManager(), undo);
}

TEST_F(PMPathContainerCore, FlipYFollowsTheCodeGenerator) {
    auto c = attach(Container::containerWithPathType(0));
    // The canvas is 768 high, so 100 becomes 768 - 100 = 668. Either a SpriteKit generator or type
    // 1 is enough to switch the flip off.
    EXPECT_EQ(c->flipYPositionIfIsCodeTypeUI(100), 668.0);
    canvas->generator->spriteKit = true;
    EXPECT_EQ(c->flipYPositionIfIsCodeTypeUI(100), 100.0);
    // SpriteKit is turned off again so that the last check depends on the type alone.
    canvas->generator->spriteKit = false;
    canvas->generator->type = 1;
    EXPECT_EQ(c->flipYPositionIfIsCodeTypeUI(100), 100.0);
}

} // namespace
