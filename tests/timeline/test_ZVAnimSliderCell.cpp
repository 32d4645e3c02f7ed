/*
 * Checks the timeline row cell by calling it directly and by sending presses through its table,
 * then reading the delegate's log, the cell's layers or a drawn image. Nearly all the numbers come
 * from one mapping: x = 8 + seconds / 0.01, so 1.0 s is at 108, 1.5 s at 158 and 2.0 s at 208.
 * Rows are 22 points high, which puts y 11 in the middle of the first row and y 33 in the middle
 * of the second. Fades and timeouts are moved on by virtual clocks, so no test waits. The last
 * test leaves the cell and checks the path animation of the shape layer.
 */
#include "TimelineTestSupport.h"

#include "canvas/KMPathView.h"
#include "platform/ca/Animation.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/TextLayer.h"
#include "platform/ca/Transaction.h"
#include "timeline/ZVPathShapeLayer.h"

#include <QPainter>

#include <cmath>
#include <limits>

namespace {

using timelinetest::TimelineTest;

class AnimSliderCellTest : public TimelineTest {
protected:
    // One row: opacity from 1.0 s to 2.0 s with a keytime at 1.5 s (the fake canvas's scale
    // is 0.01 s per point).
    std::shared_ptr<ZVAnimSliderCell> oneRow() {
        // Three keytimes with indexes 0, 1 and 2. The middle one is the usual target, since it can
        // be removed without touching the ends of the bar.
        timeline = addRow("opacity", {1.0, 1.5, 2.0}, {ns::Value(0.0), ns::Value(0.25), ns::Value(1.0)});
        return cellAt(0);
    }
    // Reads through `timeline`, so a row has to be added and stored there first.
    std::shared_ptr<ZVKeyFrameAttribute> first() const { return timeline->firstKeyframeAttribute(); }
    std::shared_ptr<ZVKeyPathTimeline> timeline;
};

TEST_F(AnimSliderCellTest, GeometryFollowsTheTimeAxis) {
    auto cell = oneRow();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->secondPerPoint(), 0.01) << "the layer's canvas gives the scale";
    const cg::Rect r = cell->rectForKeyframeAttribute(*first());
    // The bar is 1 point in from the row's top and bottom: 22 − 2 = 20 high. The slider rectangle
    // below takes the full 22.
    EXPECT_TRUE(cg::rectEqualToRect(r, {108, 1, 100, 20}));
    EXPECT_TRUE(cg::rectEqualToRect(cell->rectForSliderFromTime(1, 2), {108, 0, 100, 22}));
    EXPECT_NEAR(cell->timeForLocation({108, 0}), 1.0, 1e-12);
    // A keytime frame is 14 wide and centred on its time: 158 − 7 = 151.
    EXPECT_TRUE(cg::rectEqualToRect(cell->frameForKeytimeAtIndex(1, *first()), {151, 1, 14, 20}));
    // A displacement has no origin, so the 8-point inset must not enter: 50 × 0.01 = 0.5.
    EXPECT_NEAR(cell->timeOffsetForPointDisplacement({50, 0}), 0.5, 1e-12);
    // Equal times share one location, so three times give two.
    EXPECT_EQ(cell->xLocationsForTimes({1.0, 1.0, 2.0}).size(), 2u);
}

TEST_F(AnimSliderCellTest, HitTestsAtTheirEdges) {
    auto cell = oneRow();
    struct Case {
        const char* name;
        double x;
        bool attribute;
    };
    // The bar covers 108 to 208, and a point still hits it a little beyond either end; the cases
    // lie 9 and 11 points out, on both sides of that limit.
    const Case cases[] = {{"9 left of the start", 99, true},   {"11 left of the start", 97, false},
                          {"9 right of the end", 217, true},   {"11 right of the end", 219, false},
                          {"inside", 150, true}};
    for (const Case& c : cases)
        EXPECT_EQ(cell->keyframeAttributeAtPoint({c.x, 10}) != nullptr, c.attribute) << c.name;
    EXPECT_EQ(cell->keyframeAttributeAtPoint({150, 0.5}), nullptr) << "above the band";
    // The frame runs from 151 up to but not including 165, so the left edge hits and the right
    // edge does not.
    EXPECT_EQ(cell->keytimeIndexAtPoint({151, 10}, first().get()), 1);
    EXPECT_EQ(cell->keytimeIndexAtPoint({164.9, 10}, first().get()), 1);
    EXPECT_EQ(cell->keytimeIndexAtPoint({165, 10}, first().get()), ZVAnimSliderCell::kNotFound);
    // Without an attribute there are no keytimes to search, even at a point inside the bar.
    EXPECT_EQ(cell->keytimeIndexAtPoint({150, 10}, nullptr), ZVAnimSliderCell::kNotFound);
    // The rectangle test has no such margin: one starting at 200 overlaps the bar, one starting at
    // 209 is already past its end at 208.
    EXPECT_TRUE(cell->firstAttributeIntersectRect({200, 5, 20, 5}));
    EXPECT_FALSE(cell->firstAttributeIntersectRect({209, 5, 20, 5}));
}

TEST_F(AnimSliderCellTest, OverlappingHandlesGiveTheLowerIndex) {
    // The first two keytimes are at x 108 and 113, so their frames, 101–115 and 106–120, overlap.
    // At 112 the second is nearer, yet index 0 must win.
    timeline = addRow("opacity", {1.0, 1.05, 2.0}, {ns::Value(0.0), ns::Value(0.5), ns::Value(1.0)});
    auto cell = cellAt(0);
    EXPECT_EQ(cell->keytimeIndexAtPoint({112, 10}, first().get()), 0);
}

TEST_F(AnimSliderCellTest, RepeatIndicatorStates) {
    auto cell = oneRow();
    EXPECT_FALSE(cell->hasRepeatCountLayer()) << "nothing shows without a repeat";
    // Asks for an update directly, to show that a count of 1 does not create an indicator just to
    // fade it out.
    cell->updateRepeatCountLayerCount(1);
    EXPECT_FALSE(cell->hasRepeatCountLayer()) << "a count of 1 does nothing when none shows";

    // A fraction is cut off, not rounded: 2.7 shows as "2".
    first()->setRepeatCount(2.7);
    ASSERT_TRUE(cell->hasRepeatCountLayer());
    EXPECT_FALSE(cell->repeatCountLayer()->isHidden());
    EXPECT_EQ(cell->repeatCountTextLayer()->string().toString(), QStringLiteral("2"));
    // 208 is the end of the first pass, at 2.0 s; the position does not move with the count.
    EXPECT_DOUBLE_EQ(cell->repeatCountLayer()->position().x, 208) << "at the end of the bar";

    first()->setRepeatCountIsInfinity(true);
    // An endless repeat is reported as -1, so callers must not treat the result as a plain count.
    EXPECT_EQ(cell->repeatCountOfFirstAttribute(), -1);
    cell->updateRepeatLayerCount();
    EXPECT_EQ(cell->repeatCountTextLayer()->string().toString(), QStringLiteral("INF"));
    // Cleared before the count returns to 1, so that the next step starts from a finite repeat.
    first()->setRepeatCountIsInfinity(false);

    first()->setRepeatCount(1);
    // The opacity drops at once while the layer stays unhidden, which leaves the fade time to be
    // seen.
    EXPECT_EQ(cell->repeatCountLayer()->opacity(), 0) << "a showing indicator fades out";
    EXPECT_FALSE(cell->repeatCountLayer()->isHidden());
    // Just past the 0.1 s after which the layer is hidden.
    loop.advance(0.11);
    EXPECT_TRUE(cell->repeatCountLayer()->isHidden()) << "and hides 0.1 s later";
}

TEST_F(AnimSliderCellTest, ValueMarkTexts) {
    struct Case {
        double v;
        const char* text;
    };
    // Only a zero before the point is dropped, and a minus sign stays in front: -0.5 becomes
    // "-.5", while 12.5 is unchanged.
    const Case cases[] = {{0.25, ".25"}, {1, "1"}, {0.5, ".5"}, {12.5, "12.5"}, {-0.5, "-.5"}};
    for (const Case& c : cases)
        EXPECT_EQ(ZVAnimSliderCell::valueMarkText(c.v), QString::fromLatin1(c.text)) << c.v;
    auto colour = make("backgroundColor", 0, 1, ns::Value(cg::Color{1, 0, 0, 1}), ns::Value(cg::Color{0, 0, 1, 1}));
    // The outset depends on the kind of value: -5 for a colour, -6 for a number.
    EXPECT_EQ(ZVAnimSliderCell::keyframeOutsetForKeyframe(*colour), -5);
    auto number = make("opacity", 0, 1, ns::Value(0.0), ns::Value(1.0));
    EXPECT_EQ(ZVAnimSliderCell::keyframeOutsetForKeyframe(*number), -6);
}

TEST_F(AnimSliderCellTest, PressOnAKeytimeSelectsItAndStartsTheKeytimeDrag) {
    auto cell = oneRow();
    // x 158 is the centre of keytime 1. The press has no path, so the log shows which drag was
    // started without any movement.
    press({158, 11});
    EXPECT_EQ(cell->selectedKeyframeAttribute(), first());
    EXPECT_EQ(first()->selectedKeytimeIndex(), 1);
    EXPECT_TRUE(timeline->selected());
    // Exactly two calls, in this order: the selection is announced before the drag is handed over.
    ASSERT_EQ(cellDelegate->calls.size(), 2u);
    EXPECT_EQ(cellDelegate->calls[0], QStringLiteral("select"));
    EXPECT_EQ(cellDelegate->calls[1], QStringLiteral("keytime"));
    EXPECT_EQ(cell->mouseEnterType(), 0);
}

TEST_F(AnimSliderCellTest, PressOnTheSpanStartsTheSpanDrag) {
    oneRow();
    // x 125 is on the bar but between the keytime frames 101–115 and 151–165, so the whole span is
    // dragged and no single keytime.
    press({125, 11});
    ASSERT_EQ(cellDelegate->calls.size(), 2u);
    EXPECT_EQ(cellDelegate->calls[1], QStringLiteral("offset"));
}

TEST_F(AnimSliderCellTest, RightPressHandsTheKeytimeToTheMenu) {
    auto cell = oneRow();
    // Goes straight to the table without queued events, as a right press has no drag to follow
    // here.
    table->rightMouseDown(table->eventAtPoint(ui::EventType::RightMouseDown, {158, 11}));
    ASSERT_EQ(cellDelegate->calls.size(), 2u);
    EXPECT_EQ(cellDelegate->calls[1], QStringLiteral("menu"));
    EXPECT_EQ(cellDelegate->indexes.back(), 1);
    // The click is remembered as a time, (158 − 8) × 0.01 = 1.5, for the menu commands that run
    // later.
    EXPECT_NEAR(cell->lastClickedTime(), 1.5, 1e-9);
    // Emptied so that the whole sequence of the next press can be compared.
    cellDelegate->calls.clear();
    // x 500 is far beyond the bar's end at 208, so the menu gets a null attribute. The full list
    // is compared because the order of the calls matters as well.
    table->rightMouseDown(table->eventAtPoint(ui::EventType::RightMouseDown, {500, 11}));
    const std::vector<QString> expected{"select nil", "select", "menu nil"};
    EXPECT_EQ(cellDelegate->calls, expected);
}

TEST_F(AnimSliderCellTest, DoubleClickAddsAKeytimeExceptNearTheEnds) {
    auto cell = oneRow();
    // A single press first, so the count is taken with the attribute already selected.
    press({125, 11});
    const auto before = first()->keytimeCount();
    // x 133 is 1.25 s, between the first two keytimes and clear of both frames. The last argument
    // makes it a double click.
    press({133, 11}, {}, 0, 2);
    EXPECT_EQ(first()->keytimeCount(), before + 1);
    // x 108.05 is 1.0005 s, too close to the keytime at 1.0 s for another one.
    press({108.05, 11}, {}, 0, 2);
    EXPECT_EQ(first()->keytimeCount(), before + 1) << "0.0005 s after the start adds nothing";
}

TEST_F(AnimSliderCellTest, RemoveKeyTakesTheLastClickedKeytime) {
    auto cell = oneRow();
    // removeKey takes no argument; it relies on the keytime this right press left behind.
    table->rightMouseDown(table->eventAtPoint(ui::EventType::RightMouseDown, {158, 11}));
    cell->removeKey();
    // The event ends before undo is called, as it would between two actions of a user.
    endEvent();
    EXPECT_EQ(first()->keytimeCount(), 2);
    canvas->undo->undo();
    EXPECT_EQ(first()->keytimeCount(), 3);
}

TEST_F(AnimSliderCellTest, AddKeyHereUsesThePlayheadAndReportsARefusal) {
    auto cell = oneRow();
    cell->setSelectedKeyframeAttribute(first());
    // The fake canvas's playhead. 1.25 s falls between 1.0 and 1.5, so the new keytime takes index
    // 1 and the old 1 and 2 move up.
    canvas->animations->time = 1.25;
    cell->addKeyHere();
    EXPECT_EQ(first()->keytimeCount(), 4);
    EXPECT_EQ(first()->selectedKeytimeIndex(), 1);
    // A keytime already stands at 1.0 s, so the count stays at 4.
    canvas->animations->time = 1.0;
    cell->addKeyHere();
    EXPECT_EQ(first()->keytimeCount(), 4) << "nothing on the first keytime";
}

// Cell and attribute each pass their selected keytime index to the other. Counting the attribute's
// announcements shows whether a change bounces back.
TEST_F(AnimSliderCellTest, SelectedKeytimeFollowsTheAttributeWithoutALoop) {
    auto cell = oneRow();
    cell->setSelectedKeyframeAttribute(first());
    int announcements = 0;
    auto token = first()->observe(QStringLiteral("selectedKeytimeIndex"), ns::ObservingOptionNew,
                                  [&](const QString&, ns::Object*, const ns::Change&) { ++announcements; });
    // Changed on the attribute's side: the cell must take it over, and the count stays at 1 only
    // if it does not write it back.
    first()->setSelectedKeytimeIndex(2);
    EXPECT_EQ(cell->selectedKeytimeIndex(), 2);
    EXPECT_EQ(announcements, 1) << "the cell does not set the index back";
    cell->setSelectedKeytimeIndex(2);
    EXPECT_EQ(announcements, 1) << "an equal index is not passed on";
}

TEST_F(AnimSliderCellTest, DeselectOnlyInTheCellsOwnWindow) {
    auto cell = oneRow();
    // Gives the table a second row, whose empty space is pressed further down.
    addRow("zPosition", {1.0, 2.0}, {ns::Value(0.0), ns::Value(1.0)});
    // Adding a row reloads the table, so the cell for row 0 is fetched again.
    cell = cellAt(0);
    cell->setSelectedKeyframeAttribute(first());
    // The notice names a window that is not the cell's. Every cell hears it through the shared
    // centre, so each has to compare the window before it deselects.
    ns::NotificationCenter::defaultCenter().postNotificationName(
        kZVAnimSliderKeyframeDeselectedNotification, ns::Value(),
        {{QStringLiteral("window"), ns::Value(static_cast<long long>(12345))}});
    EXPECT_EQ(cell->selectedKeyframeAttribute(), first()) << "another document's press";
    // x 600 is past the second bar's end at 208, and y 33 is the middle of row 1. The notice now
    // comes from a real press in the cell's window.
    press({600, 33}); // empty space of the second row
    EXPECT_EQ(cell->selectedKeyframeAttribute(), nullptr) << "a press on empty space in this window";
    EXPECT_EQ(cell->selectedKeytimeIndex(), ZVAnimSliderCell::kNotFound);
    EXPECT_FALSE(timeline->selected());
}

TEST_F(AnimSliderCellTest, DestroyedTimelineLeavesTheCellEmpty) {
    auto cell = oneRow();
    // Puts an indicator up, so that there is something to take down.
    first()->setRepeatCount(3);
    ASSERT_TRUE(cell->hasRepeatCountLayer());
    // Only announces the end; the test still holds the timeline, which is how it can change the
    // repeat count below and show that the cell no longer listens.
    timeline->setWillBeDestroyed(true);
    EXPECT_EQ(cell->timeline(), nullptr);
    EXPECT_FALSE(cell->hasRepeatCountLayer());
    first()->setRepeatCount(4);
    EXPECT_FALSE(cell->hasRepeatCountLayer()) << "no observation is left";
    // The row count stays at 1 while the list is empty, so the reload gives row 0 a null timeline.
    source->timelines.clear();
    timeline.reset();
    table->reloadData();
}

TEST_F(AnimSliderCellTest, WithoutAScaleTheCellDrawsAndHitsNothing) {
    // A layer on no canvas, a cell on no table: no seconds per point at all.
    auto lone = ZVPathGroup::makeOval();
    // Built by hand, because addRow would use the fixture's layer, whose canvas does supply a
    // scale.
    auto t = ZVKeyPathTimeline::timelineWithKeypath("opacity", lone);
    t->setKeyframes({ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(1, 2, ns::Value(0.0), ns::Value(1.0), t)});
    auto cell = ZVAnimSliderCell::make();
    cell->setFrame({0, 0, 400, 22});
    cell->setTimeline(t);
    // 0 stands for "no scale". Times cannot be turned into points by dividing by it, so geometry
    // comes back as the null rectangle and hit tests find nothing.
    EXPECT_EQ(cell->secondPerPoint(), 0);
    EXPECT_TRUE(cg::rectIsNull(cell->rectForFirstKeyframeAttribute()));
    EXPECT_EQ(cell->keyframeAttributeAtPoint({10, 10}), nullptr);
    t->firstKeyframeAttribute()->setRepeatCount(5);
    EXPECT_FALSE(cell->hasRepeatCountLayer()) << "the indicator is not placed";
    QImage image(400, 22, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block, so drawing is finished before the image is read.
        QPainter painter(&image);
        cell->drawRect(painter, cell->bounds());
    }
    // Compared with an untouched image of the same size and format, so a single drawn pixel fails
    // the test.
    EXPECT_EQ(image, [] {
        QImage empty(400, 22, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        return empty;
    }());
}

TEST_F(AnimSliderCellTest, ANumberWiderThanItsMarkStaysOffTheMarksOutline) {
    auto cell = oneRow();
    // Keytime 1 holds 0.25, shown ".25", in the 14 × 12 mark centred at (158, 11).
    QImage image(400, 22, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        cell->drawRect(painter, {0, 0, 400, 22});
    }
    // Counts as text when it is nearly opaque and dark; the mark's own colour must not meet both
    // limits.
    auto dark = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.alpha() > 200 && c.lightness() < 90;
    };
    // The band just inside the outline keeps the mark's own colour; the text lies within it.
    int inside = 0;
    // Covers the mark, 151–165 by 5–17, and one pixel around it.
    for (int y = 4; y <= 18; ++y)
        for (int x = 150; x <= 166; ++x) {
            // Pixel centres, scaled by half the mark's width and height so that r = 1 is its
            // outline. Pixel (158, 11) gives about 0.01, in the text area; pixel (151, 11) gives
            // about 0.87, in the band that must stay clear.
            const double u = (x + 0.5 - 158) / 7, v = (y + 0.5 - 11) / 6;
            const double r = u * u + v * v;
            if (r < 0.5) {
                inside += dark(x, y) ? 1 : 0;
            } else if (r < 0.95) {
                EXPECT_FALSE(dark(x, y)) << "text at the outline, x " << x << " y " << y;
            }
        }
    // Without this the test would also pass if no number were drawn at all.
    EXPECT_GT(inside, 5) << "the value is written inside the mark";
    if (HasFailure())
        image.save(QStringLiteral("value-mark-failure.png"));
}

TEST_F(AnimSliderCellTest, ConnectorDragShowsDropMarksOnKeyPathRowsOnly) {
    auto cell = oneRow();
    // Posted without an object, so it reaches every cell, whatever its row.
    ns::NotificationCenter::defaultCenter().postNotificationName(kZVWillDragConnectorNotification);
    ASSERT_TRUE(cell->bindHighlightLayer()->path());
    const cg::Rect marks = cell->bindHighlightLayer()->path()->bounds();
    // The first keytime frame starts at 108 − 7 = 101 and the last ends at 208 + 7 = 215.
    EXPECT_NEAR(marks.origin.x, 101, 0.01) << "one oval per keytime frame, from the first";
    EXPECT_NEAR(marks.origin.x + marks.size.width, 215, 0.01) << "to the last";
    ns::NotificationCenter::defaultCenter().postNotificationName(kZVDidDragConnectorNotification);
    EXPECT_FALSE(cell->bindHighlightLayer()->path());

    // The same cell with only its type changed, so the type alone accounts for the missing marks.
    cell->setCellType(ZVSliderCellTypeLayer);
    ns::NotificationCenter::defaultCenter().postNotificationName(kZVWillDragConnectorNotification);
    EXPECT_FALSE(cell->bindHighlightLayer()->path()) << "header rows take no drop";
}

TEST_F(AnimSliderCellTest, CannotChangeBlinkLastsTwoSecondsAfterTheLastNotice) {
    // The notice carries a KMPathView as its object, so the layer is put on a real one in place of
    // the fake canvas before the row is made.
    auto km = KMPathView::make({0, 0, 400, 300});
    layer->setPathView(km);
    auto cell = oneRow();
    auto post = [&](const char* keypath) {
        ns::NotificationCenter::defaultCenter().postNotificationName(
            kZVKeyframeValueCannotChangeNotification, ns::Value(std::static_pointer_cast<ns::Object>(km)),
            {{QStringLiteral("keypath"), ns::Value(keypath)}});
    };
    post("position");
    EXPECT_TRUE(cell->cannotChangeValueLayer()->isHidden()) << "another key path";
    post("opacity");
    EXPECT_FALSE(cell->cannotChangeValueLayer()->isHidden());
    EXPECT_TRUE(cell->cannotChangeValueLayer()->animationForKey(QStringLiteral("opacity")));
    // The second notice comes at 1.5 s and moves the end from 2.0 s to 3.5 s. The check at 3.4 s
    // fails if the first notice's timer still hides the layer; the one at 3.6 s is past the new
    // end.
    loop.advance(1.5);
    post("opacity");
    loop.advance(1.9);
    EXPECT_FALSE(cell->cannotChangeValueLayer()->isHidden()) << "kept until 2 s after the second";
    loop.advance(0.2);
    EXPECT_TRUE(cell->cannotChangeValueLayer()->isHidden());
    // The path is dropped along with the blink, not merely hidden.
    EXPECT_FALSE(cell->cannotChangeValueLayer()->path());
}

TEST_F(AnimSliderCellTest, LastInstanceLineOfAnEffectLayerSitsOnTheTimeAxis) {
    setKind(ZVLayerKindEffect);
    // Three children make three instances, the last of them delayed twice.
    for (int i = 0; i < 3; ++i)
        layer->addChild(ZVPathGroup::makeOval());
    auto cell = oneRow();
    first()->setInstanceDelay(0.5);
    // 1 s start + 1 s duration + 0.5 s × 2 later instances = 3 s, at x 308.
    QImage image(400, 22, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        cell->drawRect(painter, {0, 0, 400, 22});
    }
    // Row 11 is the middle of the cell; the colour there must be clearly redder than blue.
    const QColor on = image.pixelColor(308, 11);
    EXPECT_GT(on.alpha(), 200);
    EXPECT_GT(on.red(), on.blue() + 60) << "the instance line at the end of the last instance";
    // 3 s / 0.01 is 300, where the line would land if the axis's 8-point inset were left out.
    EXPECT_EQ(image.pixelColor(300, 11).alpha(), 0) << "not 8 points before it";
}

TEST_F(AnimSliderCellTest, SelectionOutlineFadesInOverHalfASecond) {
    auto cell = oneRow();
    cell->setSelectedKeyframeAttribute(first());
    auto outline = cell->highlightLayer();
    // The layer's own opacity is 1 at once; the fade shows only in the presentation layer, which
    // is read from here on.
    EXPECT_EQ(outline->opacity(), 1);
    EXPECT_TRUE(cg::rectEqualToRect(outline->frame(), {108, 1, 100, 20}));
    clock.advance(0.25);
    const float halfway = outline->presentationLayerAlone()->opacity();
    // Half of the 0.5 s has passed. The wide limits allow for any usual timing curve and still
    // rule out a jump.
    EXPECT_GT(halfway, 0.2f);
    EXPECT_LT(halfway, 0.8f);
    // 0.55 s in all, just past the end of the fade.
    clock.advance(0.3);
    EXPECT_EQ(outline->presentationLayerAlone()->opacity(), 1);
    cell->setSelectedKeyframeAttribute(nullptr);
    EXPECT_EQ(outline->presentationLayerAlone()->opacity(), 0) << "hidden at once";
    cell->setSelectedKeyframeAttribute(first());
    // Deselecting 0.1 s into a new fade: setting the opacity is not enough, as a running animation
    // would go on showing its own value.
    clock.advance(0.1);
    cell->setSelectedKeyframeAttribute(nullptr);
    EXPECT_EQ(outline->presentationLayerAlone()->opacity(), 0) << "a fade under way ends too";
}

// Needs no table or layer tree, only a clock of its own.
TEST(ZVPathShapeLayer, PathMorphsOverTheTransaction) {
    ca::VirtualMediaClock clock(10);
    auto layer = ZVPathShapeLayer::layer();
    // Gives the morph a shape to start from.
    layer->setPath(std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithRect({0, 0, 10, 10})));
    ca::Transaction::begin();
    // The duration and curve are set before the path, because the path change takes both from the
    // open transaction.
    ca::Transaction::setAnimationDuration(0.3);
    ca::Transaction::setAnimationTimingFunction(ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionEaseIn));
    layer->setPath(std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithRect({0, 0, 20, 20})));
    ca::Transaction::commit();
    auto morph = layer->animationForKey(QStringLiteral("path"));
    ASSERT_TRUE(morph);
    EXPECT_DOUBLE_EQ(morph->duration(), 0.3);
    EXPECT_TRUE(morph->timingFunction());
    // Made after the commit: only the path key gains an animation here.
    layer->setOpacity(0.5f);
    EXPECT_FALSE(layer->animationForKey(QStringLiteral("opacity"))) << "other keys as a plain shape layer";
}

} // namespace
