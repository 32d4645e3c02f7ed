/*
 * Checks the arithmetic behind the time axis: turning times into x positions and back, choosing
 * the ruler's interval for a zoom, laying out its ticks and testing a hit on a marker. The values
 * build on one another: seconds per centimetre divided by 37.8 points gives seconds per point, the
 * zoom also picks the major interval, and that interval divided by seconds per point is the
 * distance between major ticks. A tenth of that distance is the minor step handed to the ruler
 * layout. The functions are called with plain numbers and no widgets, so the tests do not depend
 * on one another.
 */
#include "timeline/ZVTimelineGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace zvtimeline;

TEST(ZVTimelineGeometry, TimeAxisPutsTimeZeroEightPointsInAndClampsOnlyTheXSide) {
    // 0.3 s per centimetre over 37.8 points per centimetre makes one second 126 points long, so 1
    // s sits at x 134, or at 334 behind a column of 200.
    const double spp = 0.3 / 37.8;
    struct Case {
        const char* name;
        double t, firstColumn, x;
    };
    const Case cases[] = {
        {"origin", 0, 0, 8},
        {"one second", 1, 0, 1 / spp + 8},
        {"negative time sits at the origin", -3, 0, 8},
        {"names table adds its column", 1, 200, 1 / spp + 208},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(xLocationForTime(c.t, spp, c.firstColumn), c.x, 1e-9) << c.name;
    EXPECT_NEAR(timeForLocation(8 + 126, spp, 0), 1.0, 1e-9);
    // The way back is not clamped: x 2 is 6 points left of the origin, about -0.048 s.
    EXPECT_LT(timeForLocation(2, spp, 0), 0) << "left of the origin is a negative time";
    EXPECT_EQ(xLocationForTime(std::numeric_limits<double>::quiet_NaN(), spp, 0), 8) << "no time sits at the origin";
}

TEST(ZVTimelineGeometry, ZoomTableFindsTheMajorIntervalInSinglePrecision) {
    struct Case {
        double secondsPerCentimetre, major;
    };
    const Case cases[] = {{0.02, 0.1}, {0.1, 0.2}, {0.2, 0.5}, {0.3, 1}, {0.6, 2},
                          {1.0, 4},   {2.0, 8},   {4.0, 10},  {8.0, 20}};
    // The intervals are stored as floats, so the expected value takes the same round trip: 0.1
    // comes back as 0.10000000149011612, and an exact comparison with the double 0.1 would fail.
    for (const Case& c : cases)
        EXPECT_EQ(majorIntervalSecondForZoom(c.secondsPerCentimetre), double(float(c.major))) << c.secondsPerCentimetre;
    EXPECT_EQ(majorIntervalSecondForZoom(0.02), 0.10000000149011612);
}

TEST(ZVTimelineGeometry, ZoomIsBoundedAtTheLastIntervalSoTheRulerAlwaysHasAStep) {
    EXPECT_EQ(boundedSecondTimePerCentimeter(100), kMaxSecondTimePerCentimeter);
    EXPECT_EQ(majorIntervalSecondForZoom(kMaxSecondTimePerCentimeter), double(float(20)));
    EXPECT_EQ(majorIntervalSecondForZoom(50), double(float(20))) << "beyond the list the last interval holds";
    // Zero stands for a zoom that cannot be used. Infinity ends up here as well and is not cut
    // down to the maximum as 100 is.
    EXPECT_EQ(boundedSecondTimePerCentimeter(0), 0);
    EXPECT_EQ(boundedSecondTimePerCentimeter(-1), 0);
    EXPECT_EQ(boundedSecondTimePerCentimeter(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(boundedSecondTimePerCentimeter(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(ZVTimelineGeometry, RulerLaysOutTheVisibleRangeOnly) {
    // 0.3 s/cm: major interval 1 s, 126 points apart, minor ticks every 12.6 points.
    const double major = 126, minor = 12.6;
    RulerLayout all = rulerLayout(0, 70000, 0, 300, minor, 1);
    ASSERT_FALSE(all.ticks.empty());
    EXPECT_DOUBLE_EQ(all.ticks[0].x, 8);
    EXPECT_TRUE(all.ticks[0].major);
    EXPECT_EQ(all.ticks[0].label, QStringLiteral("0s"));
    EXPECT_NEAR(all.ticks[1].x, 8 + minor, 1e-9);
    EXPECT_FALSE(all.ticks[1].major);
    // Ten minor steps of 12.6 make one major step, so tick 10 is at x 134 and tick 20 at 260, both
    // inside the visible 300 points.
    EXPECT_NEAR(all.ticks[10].x, 8 + major, 1e-9);
    EXPECT_EQ(all.ticks[10].label, QStringLiteral("1s"));
    EXPECT_EQ(all.ticks[20].label, QStringLiteral("2s"));

    // Scrolled far right: labels keep counting from the origin; only visible ticks are made.
    RulerLayout far = rulerLayout(0, 70000, 50000, 51000, minor, 1);
    ASSERT_FALSE(far.ticks.empty());
    EXPECT_GE(far.ticks.front().x, 50000);
    EXPECT_LE(far.ticks.back().x, 51000);
    // 1000 / 12.6 is about 79.4, so with the margin of two no more than 81 ticks may be made,
    // however long the ruler is.
    EXPECT_LE(far.ticks.size(), 1000 / minor + 2);
    for (const RulerTick& t : far.ticks) {
        if (t.major) {
            EXPECT_EQ(t.label, rulerLabel(std::round((t.x - 8) / major)));
        }
    }
}

TEST(ZVTimelineGeometry, RulerLabelsAtHalfSecondIntervals) {
    // 0.2 s/cm: major interval 0.5 s, 94.5 points apart.
    const double S = majorIntervalSecondForZoom(0.2);
    // 0.5 s divided by 0.2 / 37.8 s per point is 94.5 points, which puts the first three major
    // ticks at x 8, 102.5 and 197.
    const double major = S / (0.2 / 37.8);
    RulerLayout layout = rulerLayout(0, 70000, 0, 300, major / 10, S);
    std::vector<QString> labels;
    for (const RulerTick& t : layout.ticks)
        if (t.major)
            labels.push_back(t.label);
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(labels[0], QStringLiteral("0s"));
    EXPECT_EQ(labels[1], QStringLiteral("0.5s"));
    EXPECT_EQ(labels[2], QStringLiteral("1s"));
    EXPECT_NEAR(major, 94.5, 1e-4);
}

TEST(ZVTimelineGeometry, RulerLayoutRefusesDistancesThatWouldNeverEnd) {
    for (double m : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(rulerLayout(0, 70000, 0, 1000, m, 1).ticks.empty()) << m;
    // A step of 1e-9 over 70000 points would ask for 7e13 ticks; the last argument caps the count
    // at 500.
    EXPECT_LE(rulerLayout(0, 70000, 0, 70000, 1e-9, 1, 500).ticks.size(), 500u) << "the tick budget holds";
}

TEST(ZVTimelineGeometry, MarkerHitBandIsSixPointsWide) {
    struct Case {
        cg::Point p;
        bool hit;
    };
    // The band around 258 is half open: 255 is in and 261 is out. It is limited in height too,
    // with y 21 inside and y 30 below it.
    const Case cases[] = {{{257, 5}, true},  {{254.9, 5}, false}, {{255, 5}, true},
                          {{261, 5}, false}, {{260.9, 21}, true}, {{258, 30}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(markerHit(258, c.p), c.hit) << c.p.x << "," << c.p.y;
    EXPECT_FALSE(markerHit(std::numeric_limits<double>::quiet_NaN(), {0, 0}));
}

} // namespace
