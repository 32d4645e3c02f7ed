/*
 * Checks two ways of using a path as a track: placing objects, motifs or links at set distances
 * along it, and moving an object along it on a timer. Small recording classes take the callbacks
 * and keep the positions or points they are given, so a test can compare what was asked for with
 * what came back. Most tracks are straight lines of length 100, which makes a distance along the
 * path equal to a coordinate. The motion tests run on a virtual clock, so time passes through
 * advance and results do not depend on the machine's speed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PathTestShapes.h"
#include "foundation/BezierPathMotion.h"
#include "foundation/BezierPathPlacement.h"

using namespace BezierPathPlacement;
using namespace BezierPathMotion;
using pathtest::line;
using cg::BezierPath;
using cg::Point;

namespace {

// Logs the position before it decides on a result, so positions counts calls while the list of
// objects can be shorter. The count carries over between runs on one instance.
struct RecordingFactory : PathObjectFactory {
    std::vector<double> positions;
    ns::Value placeObjectAtPoint(Point point, const BezierPath&, double position, double, const ns::Value&) override {
        positions.push_back(position);
        // A small square at each place, except every third place gets no object.
        if (positions.size() % 3 == 0)
            return {};
        return std::make_shared<BezierPath>(BezierPath::bezierPathWithRect(cg::makeRect(point.x - 1, point.y - 1, 2, 2)));
    }
};

struct LinkFactory : PathLinkFactory {
    std::vector<std::pair<Point, Point>> links;
    ns::Value placeLinkFromPoint(Point from, Point to, const BezierPath&, int linkNumber, const ns::Value&) override {
        links.emplace_back(from, to);
        return linkNumber;
    }
};

// Can refuse in two ways: answer = false refuses from the first call, while stopAfter = n lets n
// calls through and refuses the next. The position is stored before either check, so a refused
// move is recorded too. A negative stopAfter turns the limit off.
struct Rider : PathMovedObject {
    std::vector<double> positions;
    bool answer = true;
    int stopAfter = -1;
    bool moveObjectTo(Point, double position, double, const ns::Value&) override {
        positions.push_back(position);
        if (stopAfter >= 0 && static_cast<int>(positions.size()) > stopAfter)
            return false;
        return answer;
    }
};

} // namespace

TEST(BezierPathPlacement, ObjectsAtIntervals) {
    RecordingFactory factory;
    const BezierPath track = line({0, 0}, {100, 0});
    const std::vector<ns::Value> objects = placeObjectsOnPathAtInterval(track, 25, &factory, {});
    // Both ends get a place, so a length of 100 at steps of 25 gives five positions, not four.
    EXPECT_EQ(factory.positions, (std::vector<double>{0, 25, 50, 75, 100}));
    EXPECT_EQ(objects.size(), 4u);  // the third place made nothing
    EXPECT_TRUE(placeObjectsOnPathAtInterval(track, 0, &factory, {}).empty());
    EXPECT_TRUE(placeObjectsOnPathAtInterval(track, 10, nullptr, {}).empty());
    // An interval so small it would take billions of steps places nothing instead of hanging.
    EXPECT_TRUE(placeObjectsOnPathAtInterval(track, 1e-9, &factory, {}).empty());

    // A new factory restarts the count. Continued from five, calls six and nine would return
    // nothing and leave three squares instead of four.
    RecordingFactory again;
    const std::shared_ptr<BezierPath> squares = bezierPathWithObjectsOnPathAtInterval(track, 25, &again, {});
    ASSERT_TRUE(squares);
    // Five places less the empty third make four squares of five elements each.
    EXPECT_EQ(squares->elementCount(), 4 * 5);
    EXPECT_FALSE(bezierPathWithObjectsOnPathAtInterval(track, -1, &again, {}));
}

TEST(BezierPathPlacement, MotifsAlongAPath) {
    BezierPath arrow = line({0, 0}, {5, 0});  // points along +x
    const BezierPath track = line({0, 0}, {0, 100});
    const std::shared_ptr<BezierPath> motifs = bezierPathWithPath(track, arrow, 50);
    ASSERT_TRUE(motifs);
    // Copies stand at 0, 50 and 100, and each brings its move and its line.
    ASSERT_EQ(motifs->elementCount(), 6);
    Point pts[3];
    motifs->elementAtIndex(2, pts);  // the second copy starts at (0, 50) turned upwards
    EXPECT_NEAR(pts[0].x, 0, 1e-5);
    EXPECT_NEAR(pts[0].y, 50, 1e-9);
    // Element 3 is the tip of the second copy: the arrow's 5 units, turned upwards, run from 50 to
    // 55.
    motifs->elementAtIndex(3, pts);
    EXPECT_NEAR(pts[0].y, 55, 1e-6);

    // The fourth argument is the phase, the distance to the first copy; the fifth turns alternate
    // copies round, so the tip lies at 50 - 5.
    const std::shared_ptr<BezierPath> alternating = bezierPathWithPath(track, arrow, 50, 0, true);
    alternating->elementAtIndex(3, pts);
    EXPECT_NEAR(pts[0].y, 45, 1e-6);  // odd copies point back

    // Scales from 1 at the start to 0.5 at the full length. With copies at 0 and 100, the second
    // arrow shrinks from 5 to 2.5.
    struct Halving : PathTaperDelegate {
        double taperFactorAtDistance(double d, const BezierPath&, double length) override { return 1 - d / length / 2; }
    } taper;
    const std::shared_ptr<BezierPath> tapered = bezierPathWithPath(track, arrow, 100, 0, false, &taper);
    tapered->elementAtIndex(3, pts);  // at the end, half size
    EXPECT_NEAR(pts[0].y, 100 + 2.5, 1e-6);

    const std::shared_ptr<BezierPath> none = bezierPathWithPath(track, arrow, 50, 200);
    ASSERT_TRUE(none);  // shorter than the phase: empty, not none
    EXPECT_TRUE(none->isEmpty());
    // A zero interval gives a null pointer, which callers can tell from the empty path above.
    EXPECT_FALSE(bezierPathWithPath(track, arrow, 0));
}

TEST(BezierPathPlacement, ChainLinks) {
    LinkFactory factory;
    const std::vector<ns::Value> links =
        placeLinksOnPathWithEvenLinkLength(line({0, 0}, {100, 0}), 20, 10, &factory, {});
    // Links of 20, 10, 20, 10 … end at 20, 30, 50, 60, 80, 90 (100 would be passed next).
    ASSERT_EQ(factory.links.size(), 6u);
    EXPECT_NEAR(factory.links[0].second.x, 20, 1e-5);
    EXPECT_NEAR(factory.links[1].second.x, 30, 1e-5);
    // Compared exactly: neighbouring links share their joint, so the chain has no gap.
    EXPECT_EQ(factory.links[2].first, factory.links[1].second);
    EXPECT_EQ(links.size(), 6u);
    EXPECT_TRUE(placeLinksOnPathWithLinkLength(line({0, 0}, {100, 0}), 0, &factory, {}).empty());
}

TEST(BezierPathMotion, StopsAtTheEndWithoutLooping) {
    ns::RunLoop loop(ns::RunLoop::Clock::Virtual);
    auto rider = std::make_shared<Rider>();
    const std::shared_ptr<ns::Timer> timer = moveObject(line({0, 0}, {100, 0}), rider, 50, false, {}, loop);
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->interval(), kPathMotionInterval);
    loop.advance(1.0);
    ASSERT_FALSE(rider->positions.empty());
    // The position changes only when the timer fires, so the tolerance is the distance covered in
    // one interval at 50 units a second.
    EXPECT_NEAR(rider->positions.back(), 50, 50 * kPathMotionInterval + 1e-9);
    // After 2.5 seconds the trip of two seconds is over: the last move lands on exactly 100
    // instead of overshooting, and the timer ends itself.
    loop.advance(1.5);
    EXPECT_DOUBLE_EQ(rider->positions.back(), 100);
    EXPECT_FALSE(timer->isValid());
    const std::size_t steps = rider->positions.size();
    loop.advance(1.0);
    EXPECT_EQ(rider->positions.size(), steps);
}

TEST(BezierPathMotion, LoopsAndStopsWhenTheObjectSaysSo) {
    ns::RunLoop loop(ns::RunLoop::Clock::Virtual);
    auto rider = std::make_shared<Rider>();
    const std::shared_ptr<ns::Timer> timer = moveObject(line({0, 0}, {100, 0}), rider, 100, true, {}, loop);
    loop.advance(1.5);
    EXPECT_TRUE(timer->isValid());
    // 1.5 seconds at 100 units a second make 150, which wraps to 50 on a path of length 100.
    EXPECT_LT(rider->positions.back(), 60);  // wrapped past the end
    EXPECT_GT(rider->positions.back(), 40);
    // Allows just the calls made so far, so the next tick is refused and ends the looping timer.
    rider->stopAfter = static_cast<int>(rider->positions.size());
    loop.advance(0.1);
    EXPECT_FALSE(timer->isValid());

    auto refuser = std::make_shared<Rider>();
    refuser->answer = false;
    EXPECT_FALSE(moveObject(line({0, 0}, {100, 0}), refuser, 10, false, {}, loop));
    // The object is asked once, at position 0, before a timer is handed out; its refusal there
    // yields a null timer.
    EXPECT_EQ(refuser->positions, (std::vector<double>{0}));
    EXPECT_FALSE(moveObject(line({0, 0}, {100, 0}), rider, 0, false, {}, loop));
    EXPECT_FALSE(moveObject(line({0, 0}, {100, 0}), nullptr, 10, false, {}, loop));
}
