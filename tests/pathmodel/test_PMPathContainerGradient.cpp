// Gradient: default stops, relative locations and their unset rule, canvas points under
// rotation, stop insertion, moves, removal, radial radii and handles, stored-gradient mode.
#include "PathModelFakes.h"

#include "pathmodel/PMPathContainer.h"

#include <cmath>
#include <optional>
#include <utility>

namespace {

using Container = PMPathContainer;

// Checks how relative gradient locations map to canvas points and how stops are edited along the
// axis between start and end. Relative locations are fractions of the path's bounds with y counted
// from the top, while canvas points count y upwards, so the default axis of a 100 by 100 box runs
// from (50, 100) down to (50, 0). boxed gives a shape with known bounds for this arithmetic. Tests
// that look at reports or undo attach it to the fake canvas first.
class PMPathContainerGradient : public PathModelTest {};

// A container whose path bounds are exactly `r` (a closed-back line along its diagonal has
// the same bounds as the rectangle).
std::shared_ptr<Container> boxed(cg::Rect r) {
    const cg::Point points[2] = {r.origin, {r.origin.x + r.size.width, r.origin.y + r.size.height}};
    return Container::containerWithPathType(0, points);
}

void expectGradientNear(cg::Point a, cg::Point b, double eps = 1e-6) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

// The default stops depend on the fill: red gives red to white, while a mid grey starts at black
// instead of the grey itself.
TEST_F(PMPathContainerGradient, DefaultGradientFollowsTheFill) {
    auto c = Container::containerWithPathType(0);
    c->setFillColor(cg::Color::colorWithCalibratedRed(1, 0, 0));
    const auto g = c->gradient();
    ASSERT_EQ(g->numberOfColorStops(), 2);
    EXPECT_EQ(g->stops()[0].color.red, 1.0);
    EXPECT_EQ(g->stops()[0].color.green, 0.0);
    EXPECT_NEAR(g->stops()[1].color.whiteComponent(), 1.0, 1e-12);
    auto grey = Container::containerWithPathType(0);
    grey->setFillColor(cg::Color::colorWithCalibratedWhite(0.5));
    EXPECT_EQ(grey->gradient()->stops()[0].color.whiteComponent(), 0.0);
}

TEST_F(PMPathContainerGradient, UnsetLocationsReadAsDefaults) {
    auto c = Container::containerWithPathType(0);
    EXPECT_EQ(c->initialGradientRelativeLocation(), (cg::Point{0.5, 0}));
    EXPECT_EQ(c->endGradientRelativeLocation(), (cg::Point{0.5, 1}));
    // One unset coordinate makes the whole location unset, so the usable 0.3 is dropped too.
    c->setInitialGradientRelativeLocation({kPMNotSetCoordinate, 0.3});
    EXPECT_EQ(c->initialGradientRelativeLocation(), (cg::Point{0.5, 0}));
    // (0, 0) is what an untouched container stores, so a pair of such locations also reads as
    // unset.
    c->setInitialGradientRelativeLocation({0, 0});
    c->setEndGradientRelativeLocation({0, 0});
    EXPECT_EQ(c->endGradientRelativeLocation(), (cg::Point{0.5, 1}));
    EXPECT_EQ(c->initialGradientRelativeLocationFlipY(), (cg::Point{0.5, 1}));
}

TEST_F(PMPathContainerGradient, CanvasPointsOfTheDefaultAxis) {
    auto c = boxed({{0, 0}, {100, 50}});
    // Relative y 0 is the top edge: 50 * (1 - 0) = 50. The end, at relative y 1, lands on canvas y
    // 0.
    EXPECT_EQ(c->initialGradientLocation(), (cg::Point{50, 50}));
    EXPECT_EQ(c->endGradientLocation(), (cg::Point{50, 0}));
}

TEST_F(PMPathContainerGradient, CanvasPointRoundTripsUnderRotation) {
    for (double rotation : {0.0, 30.0, -115.0}) {
        auto c = boxed({{10, 20}, {100, 50}});
        // The rotation is set before the locations, so that setter and getter work under the same
        // angle and have to undo each other.
        c->setRotation(rotation);
        // Angles are measured in single precision, as the platform's geometry functions do.
        c->setInitialGradientLocation({40, 30});
        expectGradientNear(c->initialGradientLocation(), {40, 30}, 1e-4);
        c->setEndGradientLocation({90, 60});
        expectGradientNear(c->endGradientLocation(), {90, 60}, 1e-4);
    }
}

TEST_F(PMPathContainerGradient, CanvasPointOnAShapeWithoutHeightStaysFinite) {
    auto c = boxed({{0, 0}, {100, 0}});
    c->setInitialGradientLocation({30, 10});
    // A height of 0 leaves nothing to divide y by, so y merely has to be finite, while x is still
    // 30 / 100.
    const cg::Point r = c->initialGradientRelativeLocation();
    EXPECT_TRUE(std::isfinite(r.x) && std::isfinite(r.y));
    EXPECT_NEAR(r.x, 0.3, 1e-9);
}

TEST_F(PMPathContainerGradient, RelativeRadiiDefaults) {
    auto c = boxed({{0, 0}, {200, 50}});
    EXPECT_EQ(c->initialRadialGradientRelativeRadius(), 0.2);
    EXPECT_EQ(c->endRadialGradientRelativeRadius(), 1.0);
    // A relative radius of 1.0 is 100 points here, half the box's width of 200; so a radius of 50
    // points is stored as 0.5.
    EXPECT_EQ(c->endRadialGradientRadius(), 100.0);
    c->setInitialRadialGradientRadius(50);
    EXPECT_EQ(c->initialRadialGradientRelativeRadius(), 0.5);
}

TEST_F(PMPathContainerGradient, InsertingAtAPoint) {
    auto c = boxed({{0, 0}, {100, 100}}); // axis (50, 100) → (50, 0)
    const struct {
        cg::Point p;
        std::int64_t answer;
        int stops;
    } cases[] = {
        {{50, 120}, 0, 2}, // beyond the start
        {{50, 0}, 0, 2},   // on the end point
        {{50, 100}, 0, 2}, // on the start point
        {{70, 50}, 1, 3},  // the middle, off the axis: projected
    };
    // Each case gets a box of its own, since an insertion changes the stops that the next case
    // would meet. The answer is the new stop's index; 0 can mean that nothing was inserted,
    // because index 0 belongs to the start.
    for (const auto& k : cases) {
        auto d = boxed({{0, 0}, {100, 100}});
        EXPECT_EQ(d->insertGradientLocationUsingPoint(k.p, std::nullopt), k.answer);
        EXPECT_EQ(d->gradient()->numberOfColorStops(), k.stops);
    }
    // A black fill gives stops from black to white, so a stop added half way without a colour of
    // its own takes red 0.5.
    c->setFillColor(cg::Color::colorWithCalibratedRed(0, 0, 0));
    c->insertGradientLocationUsingPoint({50, 50}, std::nullopt);
    const auto stops = c->gradient()->stops();
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_NEAR(stops[1].location, 0.5, 1e-9);
    EXPECT_NEAR(stops[1].color.red, 0.5, 1e-9); // interpolated
}

// A last stop stored below 1 is still shown at the end of the axis: a click past every stored
// location goes in before it instead of answering NotFound.
TEST_F(PMPathContainerGradient, InsertingPastEveryStoredLocation) {
    auto c = boxed({{0, 0}, {100, 100}});
    c->setGradient(std::make_shared<cg::Gradient>(std::vector<cg::Color>{cg::Color::blackColor(), cg::Color::whiteColor()},
                                                  std::vector<double>{0.0, 0.5}));
    // (50, 20) lies 80 of 100 points down the axis, so its location is 0.8, beyond the last stored
    // 0.5. It still goes in at index 1, ahead of the last stop.
    const std::int64_t index = c->insertGradientLocationUsingPoint({50, 20}, std::nullopt);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(c->gradient()->numberOfColorStops(), 3);
    EXPECT_NEAR(c->gradient()->stops()[1].location, 0.8, 1e-9);
}

TEST_F(PMPathContainerGradient, InsertingAtAnIndex) {
    auto c = boxed({{0, 0}, {100, 100}});
    // Index 0 inserts nothing: the existing first stop takes the colour and the answer is false.
    EXPECT_FALSE(c->insertGradientLocationAtIndex(0, 0.1, cg::Color::redColor()));
    EXPECT_EQ(c->gradient()->stops()[0].color, cg::Color::redColor());
    // An index past the end is accepted, and the two stops become three.
    EXPECT_TRUE(c->insertGradientLocationAtIndex(9, 0.1, std::nullopt));
    EXPECT_EQ(c->gradient()->numberOfColorStops(), 3);
}

TEST_F(PMPathContainerGradient, RemovingStops) {
    auto c = boxed({{0, 0}, {100, 100}});
    c->insertGradientLocationAtIndex(1, 0.5, cg::Color::redColor());
    // The first stop cannot be removed even with three stops held; the last one can.
    EXPECT_FALSE(c->removeGradientLocationAtIndex(0));
    EXPECT_EQ(c->gradient()->numberOfColorStops(), 3);
    EXPECT_TRUE(c->removeGradientLocationAtIndex(2));
    EXPECT_EQ(c->gradient()->numberOfColorStops(), 2);
}

TEST_F(PMPathContainerGradient, RelativeLocationsShowFirstAndLastAtTheEnds) {
    auto c = boxed({{0, 0}, {100, 100}});
    c->setGradient(std::make_shared<cg::Gradient>(std::vector<cg::Color>{cg::Color::blackColor(), cg::Color::whiteColor()},
                                                  std::vector<double>{0.1, 0.9}));
    // The reported list pins first and last to 0 and 1, although 0.1 and 0.9 are stored.
    EXPECT_EQ(c->gradientRelativeLocations(), (std::vector<double>{0.0, 1.0}));
}

TEST_F(PMPathContainerGradient, DraggingStopsAndEnds) {
    auto c = boxed({{0, 0}, {100, 100}});
    c->insertGradientLocationAtIndex(1, 0.5, cg::Color::redColor());
    // With the default gradient type, dragging the first or last stop moves that end of the axis
    // itself.
    c->setGradientLocationUsingPoint({20, 90}, 0);
    expectGradientNear(c->initialGradientLocation(), {20, 90});
    c->setGradientLocationUsingPoint({80, 10}, 2);
    expectGradientNear(c->endGradientLocation(), {80, 10});
    auto radial = boxed({{0, 0}, {100, 100}});
    radial->setGradientType(1);
    radial->insertGradientLocationAtIndex(1, 0.5, cg::Color::redColor());
    const cg::Point startBefore = radial->initialGradientLocation();
    // With gradient type 1 dragging the last stop changes its location along the axis instead, and
    // the start point stays where it was.
    radial->setGradientLocationUsingPoint({50, 60}, 2);
    expectGradientNear(radial->initialGradientLocation(), startBefore);
    EXPECT_GT(radial->gradient()->stops()[2].location, 0.0);
    EXPECT_LT(radial->gradient()->stops()[2].location, 1.0);
}

TEST_F(PMPathContainerGradient, MovingAStopIsUndoable) {
    auto c = attach(boxed({{0, 0}, {100, 100}}));
    // The read is made for its effect: the default stops have to exist before stop 1 is moved, so
    // that undo has 1.0 to return to.
    c->gradient();
    c->setGradientLocation(0.3, 1);
    endEvent();
    EXPECT_EQ(c->gradient()->stops()[1].location, 0.3);
    undo->undo();
    EXPECT_EQ(c->gradient()->stops()[1].location, 1.0);
}

TEST_F(PMPathContainerGradient, StoredGradientModeNeverReports) {
    auto c = attach(boxed({{0, 0}, {100, 100}}));
    c->gradient();
    endEvent();
    // Drops whatever attaching and the first read reported, so that the final check sees the edits
    // alone.
    canvas->reports.clear();
    // Between this call and endUseGradientInstanceVar, edits change the gradient without a report,
    // and ending the mode does not make up for them afterwards.
    c->startUseGradientInstanceVar();
    c->insertGradientLocationAtIndex(1, 0.5, cg::Color::redColor());
    c->setGradientColor(cg::Color::blueColor(), 0);
    c->removeGradientLocationAtIndex(1);
    c->setGradientLocation(0.2, 1);
    c->endUseGradientInstanceVar();
    endEvent();
    EXPECT_TRUE(canvas->reports.empty());
    EXPECT_EQ(c->gradient()->stops()[0].color, cg::Color::blueColor());
    EXPECT_EQ(undo->undoCount(), 1u); // only the stop move registered
}

TEST_F(PMPathContainerGradient, SelectingAStopShowsItsAlpha) {
    auto c = boxed({{0, 0}, {100, 100}});
    c->setGradient(std::make_shared<cg::Gradient>(
        std::vector<cg::Color>{cg::Color::blackColor(), cg::Color::whiteColor().colorWithAlphaComponent(0.25)},
        std::vector<double>{0, 1}));
    int announced = 0;
    // Observing starts after the gradient is set, so the single announcement belongs to the
    // selection, which shows the alpha of stop 1.
    auto o = c->observe(QStringLiteral("fillColorOpacity"), 0,
                        [&](const QString&, ns::Object*, const ns::Change&) { ++announced; });
    c->setCurrentSelectedGradientLocationIndex(1);
    EXPECT_EQ(c->fillColorOpacity(), 0.25);
    EXPECT_EQ(announced, 1);
}

// The radial knobs lie on the ellipses the gradient layer draws about the start point: the
// radius knobs away from the end point, the end of the stop axis 60 degrees on from it.
TEST_F(PMPathContainerGradient, RadialHandles) {
    // The expected knobs follow from the end point's angle, taken before scaling by rx and ry. The
    // radius knobs sit opposite it: with the end at -90 degrees they are straight up, at 100 + 0.2
    // * 100 = 120 and at 200. The axis end is 60 degrees further on, so -90 gives -30, and the
    // corner case's -45 gives 15.
    struct Case {
        const char* what;
        cg::Rect box;
        std::optional<std::pair<cg::Point, cg::Point>> points;  // relative start and end (y up)
        cg::Point startRadius, endRadius, axisEnd;
        // rx and ry are in points; inner is the start radius as a fraction of the end radius.
        double rx, ry, inner;
    } cases[] = {
        // S (50, 100), E (50, 0): the circle through E, radius 100.
        {"end straight up", {{0, 0}, {100, 100}}, std::nullopt, {50, 120}, {50, 200},
         {50 + 100 * std::cos(-30.0 * M_PI / 180), 100 + 100 * std::sin(-30.0 * M_PI / 180)}, 100, 100, 0.2},
        // Both on the centre: the circle of half the width, the knobs straight up from it.
        {"end on the start", {{0, 0}, {100, 100}}, std::make_pair(cg::Point{0.5, 0.5}, cg::Point{0.5, 0.5}), {50, 60},
         {50, 100}, {50 + 50 * std::cos(-30.0 * M_PI / 180), 50 + 50 * std::sin(-30.0 * M_PI / 180)}, 50, 50, 0.2},
        // S (100, 50), E (200, 25) on a 200 x 100 box: the ellipse of half-axes 100 and 25.
        {"end at a corner", {{0, 0}, {200, 100}}, std::make_pair(cg::Point{0.5, 0.5}, cg::Point{1, 0.75}),
         {100 - 0.2 * 100 * std::cos(M_PI / 4), 50 + 0.2 * 25 * std::sin(M_PI / 4)},
         {100 - 100 * std::cos(M_PI / 4), 50 + 25 * std::sin(M_PI / 4)},
         {100 + 100 * std::cos(15.0 * M_PI / 180), 50 + 25 * std::sin(15.0 * M_PI / 180)}, 100, 25, 0.2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto c = boxed(k.box);
        c->setGradientType(1);
        // A case without points keeps the unset locations and so runs on the default axis.
        if (k.points) {
            c->setInitialGradientRelativeLocation(k.points->first);
            c->setEndGradientRelativeLocation(k.points->second);
        }
        const PMPathContainer::RadialGradientEllipse e = c->radialGradientEllipse(k.box.size);
        EXPECT_NEAR(e.rx, k.rx, 1e-9);
        EXPECT_NEAR(e.ry, k.ry, 1e-9);
        EXPECT_NEAR(e.inner, k.inner, 1e-9);
        expectGradientNear(c->radialInitialRadiusHandleLocation(), k.startRadius, 1e-6);
        expectGradientNear(c->radialEndRadiusHandleLocation(), k.endRadius, 1e-6);
        expectGradientNear(c->radialEndHandleLocation(), k.axisEnd, 1e-6);
    }
    // The end radius scales the ellipse and leaves the start radius where it was in points.
    auto c = boxed({{0, 0}, {200, 100}});
    c->setInitialGradientRelativeLocation({0.5, 0.5});
    c->setEndGradientRelativeLocation({1, 0.75});
    // Doubling the end radius turns 100 by 25 into 200 by 50. inner halves to 0.1, and 0.1 * 200
    // is the same 20 points as 0.2 * 100 before.
    c->setEndRadialGradientRelativeRadius(2);
    const PMPathContainer::RadialGradientEllipse e = c->radialGradientEllipse({200, 100});
    EXPECT_NEAR(e.rx, 200, 1e-9);
    EXPECT_NEAR(e.ry, 50, 1e-9);
    EXPECT_NEAR(e.inner, 0.1, 1e-9);
}

TEST_F(PMPathContainerGradient, HandleAngleDefault) {
    Container c;
    EXPECT_EQ(c.radialLocationHandleAngle(), 30.0);
}

TEST_F(PMPathContainerGradient, InvertIsTwoUndoSteps) {
    auto c = attach(boxed({{0, 0}, {100, 100}}));
    c->setInitialGradientRelativeLocation({0.1, 0.1});
    c->setEndGradientRelativeLocation({0.9, 0.9});
    endEvent();
    // Reports left from the two setters are dropped, so the list holds what the inversion adds:
    // one entry for each end it changes.
    canvas->reports.clear();
    c->invertGradientLocations();
    EXPECT_EQ(c->initialGradientRelativeLocation(), (cg::Point{0.9, 0.9}));
    EXPECT_EQ(c->endGradientRelativeLocation(), (cg::Point{0.1, 0.1}));
    EXPECT_EQ(canvas->reports, (std::vector<std::int32_t>{9, 9}));
}

TEST_F(PMPathContainerGradient, SavingGradientPointAttributes) {
    auto c = boxed({{0, 0}, {100, 100}});
    c->setFrame({{0, 0}, {100, 100}});
    c->saveGradientPointAttributesForFrame(c->frame());
    ASSERT_TRUE(c->initialGradientLocationAttribute());
    // The attribute keeps the canvas point of the default start, (50, 100), and not the relative
    // (0.5, 0).
    EXPECT_EQ(c->initialGradientLocationAttribute()->point(), (cg::Point{50, 100}));
    EXPECT_EQ(c->initialGradientLocationAttribute()->distanceType(), 2);
}

} // namespace
