// Animated emitters: every particle keeps the emitter's and its cell's values of its birth
// instant, while births follow the changing rate; frames still stand alone.
#include "test_render_scenes.h"

#include "platform/ca/BasicAnimation.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ca/render/ParticleSimulation.h"
#include "platform/ca/render/Renderer.h"
#include "platform/cg/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <tuple>

namespace {

namespace pr = ca::render;
using render_test::probe;

// ---- The simulation, with values given per instant ----

pr::ParticleCell rightward(double rate, double velocity)
{
    pr::ParticleCell cell;
    cell.contents = QImage(2, 2, QImage::Format_ARGB32_Premultiplied);
    cell.contents.fill(Qt::white);
    cell.birthRate = rate;
    cell.lifetime = 100;
    cell.velocity = velocity;
    return cell;
}

// A history whose values are `change`d from those of `emitter` and `cells` at each instant.
pr::EmitterHistory historyOf(const pr::EmitterParams& emitter, const std::vector<pr::ParticleCell>& cells,
                             std::function<void(double, pr::EmitterSnapshot&)> change)
{
    pr::EmitterHistory h;
    h.valuesAt = [=](double time) {
        pr::EmitterSnapshot s{emitter, cells};
        change(time, s);
        return s;
    };
    return h;
}

// What an animated emitter shows at `time`: its values then stand for the frame's.
pr::ParticleFrame simulateAt(const pr::EmitterHistory& h, double time)
{
    const pr::EmitterSnapshot now = h.valuesAt(time);
    return pr::simulateParticles(now.emitter, now.cells, time, h);
}

TEST(ParticleHistory, ParticlesKeepTheVelocityOfTheirBirth)
{
    const auto h = historyOf({}, {rightward(10, 10)}, [](double t, pr::EmitterSnapshot& s) {
        s.cells[0].velocity = t < 1 ? 10 : 40;
    });
    const pr::ParticleFrame frame = simulateAt(h, 2);
    ASSERT_EQ(frame.particles.size(), 21u); // births at 0, 0.1 … 2
    for (const pr::Particle& p : frame.particles) {
        const double speed = p.birthTime < 1 - 1e-9 ? 10 : 40;
        EXPECT_NEAR(p.position.x(), speed * (2 - p.birthTime), 1e-6) << "born at " << p.birthTime;
        EXPECT_NEAR(p.position.y(), 0, 1e-9);
    }
}

TEST(ParticleHistory, ValuesThatStayTheSameGiveTheUnanimatedBirths)
{
    // Whatever the cell's timing, an emitter whose animations change nothing is born exactly
    // as an unanimated one: same birth times, same places.
    struct Case {
        const char* what;
        std::function<void(ca::MediaTiming&)> set;
        double time;
    };
    const std::vector<Case> cases = {
        {"default", [](ca::MediaTiming&) {}, 3},
        {"begin time", [](ca::MediaTiming& t) { t.beginTime = 1; }, 3},
        {"speed 2.5", [](ca::MediaTiming& t) { t.speed = 2.5; }, 3},
        {"backwards clock", [](ca::MediaTiming& t) {
             t.speed = -1;
             t.duration = 2;
         },
         1.5},
        {"time offset and repeats", [](ca::MediaTiming& t) {
             t.timeOffset = 0.35;
             t.duration = 0.4;
             t.repeatCount = 3;
         },
         2},
        {"autoreverse", [](ca::MediaTiming& t) {
             t.duration = 1;
             t.autoreverses = true;
         },
         3},
    };
    for (const Case& c : cases) {
        pr::ParticleCell cell = rightward(7, 3);
        cell.lifetime = 2.5;
        c.set(cell.timing);
        pr::ParticleCell child = rightward(4, 0);
        child.lifetime = 0.8;
        cell.cells = {child};
        pr::EmitterParams e;
        e.position = QPointF(3, 4);
        const std::vector<pr::ParticleCell> cells = {cell};
        const auto h = historyOf(e, cells, [](double, pr::EmitterSnapshot&) {});
        auto key = [](const pr::Particle& p) { return std::tuple(p.birthTime, p.position.x(), p.position.y()); };
        auto sorted = [&](const pr::ParticleFrame& f) {
            std::vector<std::tuple<double, double, double>> out;
            for (const pr::Particle& p : f.particles) {
                out.push_back(key(p));
            }
            std::sort(out.begin(), out.end());
            return out;
        };
        const auto unanimated = sorted(pr::simulateParticles(e, cells, c.time));
        EXPECT_FALSE(unanimated.empty()) << c.what;
        EXPECT_EQ(sorted(pr::simulateParticles(e, cells, c.time, h)), unanimated) << c.what;
    }
}

TEST(ParticleHistory, EachParticleStaysWhereTheEmitterWasAtItsBirth)
{
    // The emitter glides right and towards the viewer; particles at rest mark its path, also
    // between the instants its values are read at.
    const auto h = historyOf({}, {rightward(50, 0)}, [](double t, pr::EmitterSnapshot& s) {
        s.emitter.position = QPointF(10 + 40 * t, 5);
        s.emitter.zPosition = -20 + 10 * t;
    });
    const pr::ParticleFrame frame = simulateAt(h, 1.5);
    ASSERT_EQ(frame.particles.size(), 76u);
    for (const pr::Particle& p : frame.particles) {
        EXPECT_NEAR(p.position.x(), 10 + 40 * p.birthTime, 1e-9) << "born at " << p.birthTime;
        EXPECT_NEAR(p.position.y(), 5, 1e-9);
        EXPECT_NEAR(p.z, -20 + 10 * p.birthTime, 1e-9);
    }
}

TEST(ParticleHistory, ARateFallingToZeroStopsBirthsButLeavesTheLiving)
{
    const auto h = historyOf({}, {rightward(10, 10)}, [](double t, pr::EmitterSnapshot& s) {
        s.emitter.birthRate = t < 1.05 ? 1 : 0;
    });
    const pr::ParticleFrame frame = simulateAt(h, 1.5);
    ASSERT_EQ(frame.particles.size(), 11u); // 0, 0.1 … 1
    for (const pr::Particle& p : frame.particles) {
        EXPECT_LE(p.birthTime, 1 + 1e-9);
    }
    // A rate that climbs spaces births ever closer: each stretch follows its own rate.
    const auto climbing = historyOf({}, {rightward(10, 0)}, [](double t, pr::EmitterSnapshot& s) {
        s.cells[0].birthRate = t < 1 ? 10 : 100;
    });
    const pr::ParticleFrame both = simulateAt(climbing, 1.995);
    const auto before = std::count_if(both.particles.begin(), both.particles.end(),
                                      [](const pr::Particle& p) { return p.birthTime < 1 - 1e-9; });
    EXPECT_EQ(before, 10);
    EXPECT_NEAR(double(both.particles.size() - size_t(before)), 100, 1);
}

TEST(ParticleHistory, NestedCellsFollowTheirParentsPathOfBirth)
{
    // A rocket (no image) flies right at 20 px/s leaving a trail of resting sparks; rockets
    // born after 1 s fly no more, but the first keeps its speed.
    pr::ParticleCell rocket = rightward(1, 20);
    rocket.contents = QImage();
    rocket.lifetime = 10;
    pr::ParticleCell spark = rightward(10, 0);
    rocket.cells = {spark};
    const auto h = historyOf({}, {rocket}, [](double t, pr::EmitterSnapshot& s) {
        s.cells[0].velocity = t < 0.5 ? 20 : 0;
    });
    const pr::ParticleFrame frame = simulateAt(h, 3);
    double farthest = 0;
    for (const pr::Particle& p : frame.particles) {
        farthest = std::max(farthest, p.position.x());
    }
    EXPECT_NEAR(farthest, 60, 1e-6); // the first rocket's trail, 3 s at 20 px/s
    EXPECT_EQ(frame.particles.size(), 31u + 21u + 11u + 1u); // trails of the rockets born at 0 … 3
}

TEST(ParticleHistory, AHugeAnimatedRateOrLifetimeStaysWithinBudget)
{
    std::atomic<int> evaluations{0};
    pr::EmitterHistory h;
    h.valuesAt = [&](double t) {
        ++evaluations;
        pr::ParticleCell cell = rightward(1e9, 1);
        cell.lifetime = 1e6 + t;
        return pr::EmitterSnapshot{{}, {cell}};
    };
    const pr::ParticleFrame frame = simulateAt(h, 500);
    EXPECT_TRUE(frame.overBudget);
    EXPECT_LE(frame.particles.size(), size_t(pr::kMaxLiveParticles));
    EXPECT_LE(evaluations.load(), pr::kMaxParticleEvaluations + 1);
    for (const pr::Particle& p : frame.particles) {
        EXPECT_GT(p.birthTime, 499.9); // the newest are kept
    }

    // A rate of nothing over an endless window: the slots looked at are bounded too.
    pr::EmitterHistory idle;
    idle.valuesAt = [](double t) {
        pr::ParticleCell cell = rightward(t < 0 ? 1 : 0, 1);
        cell.lifetime = 1e9;
        return pr::EmitterSnapshot{{}, {cell}};
    };
    idle.lifetimesVary = false;
    const pr::ParticleFrame none = simulateAt(idle, 1e4);
    EXPECT_TRUE(none.overBudget);
    EXPECT_TRUE(none.particles.empty());

    // The frame's emitters share one allowance: once it is spent, instants already read (or
    // the frame's own values) stand in.
    std::atomic<int> frameLeft{5};
    evaluations = 0;
    h.frameEvaluations = &frameLeft;
    const pr::EmitterSnapshot now = h.valuesAt(3);
    evaluations = 0;
    const pr::ParticleFrame starved = pr::simulateParticles(now.emitter, now.cells, 3, h);
    EXPECT_EQ(evaluations.load(), 5);
    EXPECT_EQ(frameLeft.load(), 0);
    EXPECT_TRUE(starved.overBudget);
    EXPECT_FALSE(starved.particles.empty());
    frameLeft = 0;
    EXPECT_FALSE(pr::simulateParticles(now.emitter, now.cells, 3, h).particles.empty());
}

// ---- Drawn through the renderer, from animations on the layer ----

struct Scene {
    std::shared_ptr<ca::Layer> root;
    std::shared_ptr<ca::EmitterLayer> emitter;
    std::shared_ptr<ca::EmitterCell> cell;
};

// Small white dots, ten a second, from (8, 32) of a 64 × 64 root.
Scene scene(double velocity)
{
    Scene s;
    s.root = render_test::makeRoot();
    s.emitter = ca::EmitterLayer::layer();
    s.emitter->setBounds({{0, 0}, {64, 64}});
    s.emitter->setPosition({32, 32});
    s.emitter->setEmitterPosition({8, 32});
    s.emitter->setSeed(5);
    QImage dot(4, 4, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::white);
    s.cell = ca::EmitterCell::emitterCell();
    s.cell->setName("dot");
    s.cell->setContents(std::make_shared<cg::Image>(dot));
    s.cell->setBirthRate(10);
    s.cell->setLifetime(100);
    s.cell->setVelocity(velocity);
    s.emitter->setEmitterCells({s.cell});
    s.root->addSublayer(s.emitter);
    return s;
}

// From `from` to `to` over the first `duration` seconds, then held or (`hold` false) the
// model's value.
void animate(ca::Layer& layer, const QString& keyPath, const ns::Value& from, const ns::Value& to, double duration,
             bool hold = true)
{
    auto a = ca::BasicAnimation::animationWithKeyPath(keyPath);
    a->setFromValue(from);
    a->setToValue(to);
    a->setBeginTime(1e-300); // not 0, which would mean "now"
    a->setDuration(duration);
    a->setFillMode(hold ? ca::kFillModeForwards : ca::kFillModeRemoved);
    a->setRemovedOnCompletion(false);
    layer.addAnimation(a, keyPath);
}

bool lit(const QImage& image, double x, double y)
{
    return qRed(probe(image, x, y)) > 128;
}

TEST(ParticleHistoryDrawing, AMovingEmitterLeavesATrail)
{
    auto s = scene(0);
    animate(*s.emitter, "emitterPosition", cg::Point{8, 32}, cg::Point{56, 32}, 2);
    ca::Renderer renderer;
    const QImage image = renderer.render(*s.root, 2, 1, QSize(64, 64));
    for (double x : {8.0, 20.0, 32.0, 44.0, 56.0}) {
        EXPECT_TRUE(lit(image, x, 32)) << "no particle at " << x;
    }
    EXPECT_FALSE(lit(image, 32, 44));
}

TEST(ParticleHistoryDrawing, ARateAnimatedToZeroKeepsTheParticlesBornBefore)
{
    auto s = scene(20);
    s.emitter->setBirthRate(0);
    animate(*s.emitter, "birthRate", 1.0, 1.0, 1, false); // 1 until 1 s, then the model's 0
    ca::Renderer renderer;
    const QImage image = renderer.render(*s.root, 1.2, 1, QSize(64, 64));
    EXPECT_EQ(renderer.lastStats().particles, 10); // born at 0 … 0.9, now at x 14 … 32
    EXPECT_TRUE(lit(image, 14, 32));
    EXPECT_TRUE(lit(image, 30, 32));
    EXPECT_FALSE(lit(image, 8.5, 32)); // none born after 1 s
    EXPECT_FALSE(lit(image, 36, 32));
}

TEST(ParticleHistoryDrawing, AnAnimatedCellVelocityLeavesEarlierParticlesTheirSpeed)
{
    auto s = scene(-40);
    animate(*s.emitter, "emitterCells.dot.velocity", 5.0, 5.0, 1, false); // then the model's
    ca::Renderer renderer;
    const QImage image = renderer.render(*s.root, 2.5, 1, QSize(64, 64));
    // Born before 1 s at 5 px/s to the right: between x 16 and 20.5; born since at 40 px/s
    // to the left: 8 … -52.
    EXPECT_TRUE(lit(image, 17, 32));
    EXPECT_TRUE(lit(image, 20, 32));
    EXPECT_TRUE(lit(image, 8.5, 32));
    EXPECT_FALSE(lit(image, 12.5, 32));
    EXPECT_FALSE(lit(image, 24, 32));
    EXPECT_EQ(renderer.lastStats().particles, 26);
}

TEST(ParticleHistoryDrawing, ANestedCellTrailsTheRocketThatKeptItsSpeed)
{
    // Rockets (no image) leave resting dots; only the first is launched while its cell's
    // velocity is animated to 20 px/s, the later ones rest where they are born.
    auto s = scene(0);
    auto rocket = ca::EmitterCell::emitterCell();
    rocket->setName("rocket");
    rocket->setBirthRate(1);
    rocket->setLifetime(10);
    rocket->setEmitterCells({s.cell});
    s.emitter->setEmitterCells({rocket});
    animate(*s.emitter, "emitterCells.rocket.velocity", 20.0, 20.0, 0.5, false);
    ca::Renderer renderer;
    const QImage image = renderer.render(*s.root, 2.5, 1, QSize(64, 64));
    for (double x : {8.5, 20.0, 40.0, 57.0}) {
        EXPECT_TRUE(lit(image, x, 32)) << "no dot at " << x;
    }
    EXPECT_FALSE(lit(image, 61, 32));
}

TEST(ParticleHistoryDrawing, FramesStandAloneWhateverWasDrawnBefore)
{
    auto s = scene(15);
    s.emitter->setEmitterShape(ca::kEmitterShapeCircle);
    s.emitter->setEmitterSize({10, 10});
    animate(*s.emitter, "emitterPosition", cg::Point{8, 20}, cg::Point{56, 44}, 3);
    animate(*s.emitter, "emitterCells.dot.birthRate", 40.0, 5.0, 3);
    animate(*s.emitter, "lifetime", 1.0, 0.3, 3);
    s.cell->setEmissionRange(3);
    ca::Renderer renderer;
    const QImage first = renderer.render(*s.root, 1.7, 1, QSize(64, 64));
    for (double t : {2.9, 0.3, 1.69, 5.0}) {
        (void)renderer.render(*s.root, t, 1, QSize(64, 64));
    }
    EXPECT_EQ(renderer.render(*s.root, 1.7, 1, QSize(64, 64)), first);
    ca::Renderer fresh;
    EXPECT_EQ(fresh.render(*s.root, 1.7, 1, QSize(64, 64)), first);
    EXPECT_GT(renderer.lastStats().particles, 10);
}

} // namespace
