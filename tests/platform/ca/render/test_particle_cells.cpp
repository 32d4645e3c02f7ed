// Emitter cell properties the particles follow: the cell's own timing (when and how fast it
// emits, also for nested cells), image sampling filters, the part of the image shown, style.
#include "test_render_scenes.h"

#include "platform/ca/EmitterLayer.h"
#include "platform/ca/render/ParticleSimulation.h"
#include "platform/ca/render/Renderer.h"
#include "platform/cg/Image.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

namespace pr = ca::render;
using render_test::probe;

// ---- Cell timing in the simulation ----

// Ten births a second of its own time, each living `lifetime` seconds, drifting to the right.
pr::ParticleCell steady(double lifetime = 100)
{
    pr::ParticleCell cell;
    cell.contents = QImage(2, 2, QImage::Format_ARGB32_Premultiplied);
    cell.contents.fill(Qt::white);
    cell.birthRate = 10;
    cell.lifetime = lifetime;
    cell.velocity = 5;
    cell.emissionRange = 1;
    return cell;
}

TEST(ParticleCellTiming, TheCellsOwnTimingDecidesWhenAndHowFastItEmits)
{
    struct Case {
        const char* what;
        std::function<void(ca::MediaTiming&)> set;
        double time;
        int alive;
        double lifetime = 100;
    };
    const std::vector<Case> cases = {
        {"default: births at 0, 0.1 … 3", [](ca::MediaTiming&) {}, 3, 31},
        {"begin time 1: nothing before 1 s", [](ca::MediaTiming& t) { t.beginTime = 1; }, 0.9, 0},
        {"begin time 1: births from 1 s", [](ca::MediaTiming& t) { t.beginTime = 1; }, 3, 21},
        {"speed 2 doubles the emission clock", [](ca::MediaTiming& t) { t.speed = 2; }, 3, 61},
        {"speed 0.5 halves it", [](ca::MediaTiming& t) { t.speed = 0.5; }, 3, 16},
        {"speed 0: the clock stands still", [](ca::MediaTiming& t) { t.speed = 0; }, 3, 0},
        {"duration 1 × 2 repeats emits for 2 s",
         [](ca::MediaTiming& t) {
             t.duration = 1;
             t.repeatCount = 2;
         },
         5, 20},
        {"fractional repeats", [](ca::MediaTiming& t) {
             t.duration = 1;
             t.repeatCount = 1.5;
         },
         5, 15},
        {"autoreverse doubles a cycle", [](ca::MediaTiming& t) {
             t.duration = 1;
             t.autoreverses = true;
         },
         5, 20},
        {"repeat duration", [](ca::MediaTiming& t) { t.repeatDuration = 1.2; }, 5, 12},
        {"endless repeats", [](ca::MediaTiming& t) {
             t.duration = 1;
             t.repeatCount = ca::kHugeRepeat;
         },
         3, 31},
        {"begin time and speed: the span is in the cell's own time", [](ca::MediaTiming& t) {
             t.beginTime = 1;
             t.speed = 2;
             t.duration = 1;
         },
         5, 10},
        {"time offset: already 1 s into its emission", [](ca::MediaTiming& t) { t.timeOffset = 1; }, 2, 31},
        {"a clock running backwards emits what lies ahead of it",
         [](ca::MediaTiming& t) {
             t.speed = -1;
             t.timeOffset = 5;
         },
         2, 10, 1},
        {"fill modes hold no births", [](ca::MediaTiming& t) {
             t.duration = 1;
             t.fillMode = ca::kFillModeBoth;
         },
         5, 10},
    };
    for (const Case& c : cases) {
        auto cell = steady(c.lifetime);
        c.set(cell.timing);
        const auto frame = pr::simulateParticles({}, {cell}, c.time);
        EXPECT_EQ(int(frame.particles.size()), c.alive) << c.what;
        EXPECT_FALSE(frame.overBudget) << c.what;
    }
}

TEST(ParticleCellTiming, AfterTheCellStopsItsLastParticlesFadeOut)
{
    auto cell = steady(1);
    cell.alphaSpeed = -1;
    cell.timing.duration = 1;
    cell.timing.repeatCount = 2;
    const auto during = pr::simulateParticles({}, {cell}, 1.95);
    EXPECT_EQ(during.particles.size(), 10u);
    const auto after = pr::simulateParticles({}, {cell}, 2.45);
    ASSERT_EQ(after.particles.size(), 5u); // born at 1.5 … 1.9, none since 2 s
    for (const auto& p : after.particles) {
        EXPECT_LT(p.birthTime, 2);
        EXPECT_NEAR(p.alpha, 1 - (2.45 - p.birthTime), 1e-9);
        EXPECT_LT(p.alpha, 1);
    }
    EXPECT_TRUE(pr::simulateParticles({}, {cell}, 3).particles.empty());
}

TEST(ParticleCellTiming, ATimeOffsetShiftsTheSameParticlesInTime)
{
    auto plain = steady(2);
    auto ahead = plain;
    ahead.timing.timeOffset = 1.5;
    pr::EmitterParams e;
    e.seed = 9;
    const auto later = pr::simulateParticles(e, {plain}, 4);
    const auto now = pr::simulateParticles(e, {ahead}, 2.5);
    ASSERT_EQ(later.particles.size(), now.particles.size());
    ASSERT_FALSE(now.particles.empty());
    for (size_t i = 0; i < now.particles.size(); ++i) {
        EXPECT_EQ(now.particles[i].id, later.particles[i].id);
        EXPECT_NEAR(now.particles[i].position.x(), later.particles[i].position.x(), 1e-9);
        EXPECT_NEAR(now.particles[i].position.y(), later.particles[i].position.y(), 1e-9);
        EXPECT_NEAR(now.particles[i].birthTime + 1.5, later.particles[i].birthTime, 1e-9);
    }
}

TEST(ParticleCellTiming, NestedCellsReadTheirParentsAgeThroughTheirOwnTiming)
{
    pr::ParticleCell parent;
    parent.birthRate = 1; // parents at 0, 1, 2, 3, emitting only
    parent.lifetime = 10;
    parent.velocity = 10; // along +x
    auto child = steady();
    child.velocity = 0;
    child.timing.beginTime = 0.5;
    child.timing.duration = 1;
    parent.cells.push_back(child);
    // Each parent's children are born while it is 0.5 … 1.5 s old: ten from the parents of 0
    // and 1 s, six (0.5 … 1.0) from the parent of 2 s, none yet from the newest.
    auto frame = pr::simulateParticles({}, {parent}, 3);
    EXPECT_EQ(frame.particles.size(), 26u);
    for (const auto& p : frame.particles) {
        EXPECT_GE(p.birthTime, 0.5);
    }

    // Twice as fast: the same ten births while a parent is 0.5 … 1.0 s old, which the parent
    // of 2 s has just passed.
    parent.cells[0].timing.speed = 2;
    frame = pr::simulateParticles({}, {parent}, 3);
    EXPECT_EQ(frame.particles.size(), 30u);

    // A child cannot be born before its parent, even when its timing would put births there.
    parent.cells[0].timing = {};
    parent.cells[0].timing.beginTime = -2;
    frame = pr::simulateParticles({}, {parent}, 2.5);
    ASSERT_FALSE(frame.particles.empty());
    for (const auto& p : frame.particles) {
        EXPECT_GE(p.position.x(), -1e-9) << "a child left from where its parent had not yet been";
    }
}

TEST(ParticleCells, TheEmittersMultipliersReachNestedCellsToo)
{
    pr::ParticleCell parent;
    parent.birthRate = 1;
    parent.lifetime = 10;
    auto child = steady(1);
    child.velocity = 4;
    child.scale = 0.5;
    parent.cells.push_back(child);
    pr::EmitterParams e;
    e.birthRate = 2;
    e.scale = 3;
    e.velocity = 2;
    const auto frame = pr::simulateParticles(e, {parent}, 3.05);
    // Parents every 0.5 s, each emitting twenty children a second that live a second: twenty
    // alive from each of the five parents of 0 … 2 s, eleven and one from the two youngest.
    EXPECT_NEAR(double(frame.particles.size()), 112, 3);
    for (const auto& p : frame.particles) {
        EXPECT_DOUBLE_EQ(p.scale, 1.5);
        const double travelled = std::sqrt(p.position.x() * p.position.x() + p.position.y() * p.position.y() + p.z * p.z);
        EXPECT_NEAR(travelled, 8 * (3.05 - p.birthTime), 1e-9);
    }
}

TEST(ParticleCellTiming, HostileTimingEmitsNothingOrStaysWithinBudget)
{
    for (const auto& set : std::vector<std::function<void(ca::MediaTiming&)>>{
             [](ca::MediaTiming& t) { t.speed = std::numeric_limits<double>::quiet_NaN(); },
             [](ca::MediaTiming& t) { t.speed = std::numeric_limits<double>::infinity(); },
             [](ca::MediaTiming& t) { t.speed = 1e300; },
             [](ca::MediaTiming& t) { t.speed = 1e-300; },
             [](ca::MediaTiming& t) { t.timeOffset = 1e300; },
             [](ca::MediaTiming& t) { t.beginTime = -std::numeric_limits<double>::infinity(); },
             [](ca::MediaTiming& t) {
                 t.duration = 1e-300;
                 t.repeatCount = 1e300;
             },
         }) {
        auto cell = steady();
        set(cell.timing);
        const auto frame = pr::simulateParticles({}, {cell}, 3);
        EXPECT_LE(int(frame.particles.size()), pr::kMaxLiveParticles);
        for (const auto& p : frame.particles) {
            ASSERT_TRUE(std::isfinite(p.position.x()) && std::isfinite(p.position.y()));
        }
    }
}

// ---- Drawing ----

// An emitter at the centre of a 64 × 64 root with one cell of particles at rest.
struct CellScene {
    std::shared_ptr<ca::Layer> root;
    std::shared_ptr<ca::EmitterLayer> emitter;
    std::shared_ptr<ca::EmitterCell> cell;
};

CellScene cellScene(const QImage& image, double scale)
{
    CellScene s;
    s.root = render_test::makeRoot();
    s.emitter = ca::EmitterLayer::layer();
    s.emitter->setBounds({{0, 0}, {64, 64}});
    s.emitter->setPosition({32, 32});
    s.emitter->setEmitterPosition({32, 32});
    s.cell = ca::EmitterCell::emitterCell();
    s.cell->setContents(std::make_shared<cg::Image>(image));
    s.cell->setBirthRate(1);
    s.cell->setLifetime(100);
    s.cell->setScale(scale);
    s.emitter->setEmitterCells({s.cell});
    s.root->addSublayer(s.emitter);
    return s;
}

QImage renderCells(const ca::Layer& root, double time, ca::RenderStats* stats = nullptr)
{
    ca::Renderer renderer;
    QImage image = renderer.render(root, time, 1, QSize(64, 64));
    if (stats) {
        *stats = renderer.lastStats();
    }
    return image;
}

TEST(ParticleCellDrawing, CellTimingReachesTheDrawnParticles)
{
    auto s = cellScene(render_test::quadrantImage(), 1);
    s.cell->setBeginTime(1);
    ca::RenderStats stats;
    renderCells(*s.root, 0.5, &stats);
    EXPECT_EQ(stats.particles, 0);
    renderCells(*s.root, 2.5, &stats);
    EXPECT_EQ(stats.particles, 2); // born at 1 and 2
    s.cell->setValueForKey(ns::Value(2.0), "speed");
    renderCells(*s.root, 2.5, &stats);
    EXPECT_EQ(stats.particles, 4); // 1, 1.5, 2, 2.5
    s.cell->setValueForKey(ns::Value(1.5), "repeatDuration");
    renderCells(*s.root, 2.5, &stats);
    EXPECT_EQ(stats.particles, 2); // 1 and 1.5 only
}

// Two columns of one pixel each: red on the left, blue on the right.
QImage twoColumns()
{
    QImage image(2, 2, QImage::Format_ARGB32_Premultiplied);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(0, 1, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 0, 255));
    image.setPixel(1, 1, qRgb(0, 0, 255));
    return image;
}

// Pixels along the particle's middle row that are neither pure red nor pure blue.
int blendedAcross(const QImage& image)
{
    int blended = 0;
    for (double x = 18.5; x < 46; x += 1) {
        const QRgb c = probe(image, x, 32);
        const bool pure = (qRed(c) == 255 && qBlue(c) == 0) || (qRed(c) == 0 && qBlue(c) == 255);
        blended += pure ? 0 : 1;
    }
    return blended;
}

TEST(ParticleCellDrawing, MagnificationFilterNearestKeepsPixelsSharpLinearSmoothsThem)
{
    struct Case {
        QString filter;
        bool sharp;
    };
    for (const Case& c : {Case{ca::kFilterNearest, true}, Case{ca::kFilterLinear, false},
                          Case{ca::kFilterTrilinear, false}, Case{QStringLiteral("unknown"), false}}) {
        auto s = cellScene(twoColumns(), 16); // 32 × 32 pixels from 2 × 2
        s.cell->setMagnificationFilter(c.filter);
        s.cell->setMinificationFilter(ca::kFilterNearest); // not the one that applies here
        const QImage image = renderCells(*s.root, 0.5);
        const QRgb left = probe(image, 20, 32), right = probe(image, 44, 32);
        EXPECT_TRUE(qRed(left) > 245 && qBlue(left) < 10) << c.filter.toStdString();
        EXPECT_TRUE(qBlue(right) > 245 && qRed(right) < 10) << c.filter.toStdString();
        if (c.sharp) {
            EXPECT_EQ(blendedAcross(image), 0) << c.filter.toStdString();
            EXPECT_EQ(probe(image, 31.5, 32), qRgb(255, 0, 0));
            EXPECT_EQ(probe(image, 32.5, 32), qRgb(0, 0, 255));
        } else {
            EXPECT_GT(blendedAcross(image), 8) << c.filter.toStdString();
        }
    }
}

// A 64 × 64 checkerboard of single black and white pixels.
QImage fineChecker()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            image.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        }
    }
    return image;
}

// The spread of grey levels over the middle of the drawn particle.
int contrast(const QImage& image, double half)
{
    int lo = 255, hi = 0;
    for (double y = 32 - half; y < 32 + half; y += 1) {
        for (double x = 32 - half; x < 32 + half; x += 1) {
            const int g = qGreen(probe(image, x, y));
            lo = std::min(lo, g);
            hi = std::max(hi, g);
        }
    }
    return hi - lo;
}

TEST(ParticleCellDrawing, MinificationFiltersAndTheirBias)
{
    struct Case {
        QString filter;
        double scale;
        float bias;
        int atLeast, atMost;
    };
    const Case cases[] = {
        {ca::kFilterNearest, 0.15, 0, 255, 255},    // single source pixels, pure black or white
        {ca::kFilterTrilinear, 0.15, 0, 0, 40},     // averaged down to an even grey
        {ca::kFilterTrilinear, 0.9, 0, 100, 255},   // barely smaller: the checker still shows
        {ca::kFilterTrilinear, 0.9, 6, 0, 10},      // a bias of 6 levels: grey
        {ca::kFilterTrilinear, 0.15, -6, 100, 255}, // a negative bias: the full image, aliasing
        {ca::kFilterLinear, 0.15, 6, 100, 255},     // bias only moves mipmap levels
    };
    for (const Case& c : cases) {
        auto s = cellScene(fineChecker(), c.scale);
        s.cell->setMinificationFilter(c.filter);
        s.cell->setMinificationFilterBias(c.bias);
        const QImage image = renderCells(*s.root, 0.5);
        const int spread = contrast(image, 32 * c.scale - 2);
        EXPECT_GE(spread, c.atLeast) << c.filter.toStdString() << " " << c.scale << " " << c.bias;
        EXPECT_LE(spread, c.atMost) << c.filter.toStdString() << " " << c.scale << " " << c.bias;
    }
}

TEST(ParticleCellDrawing, ContentsRectAndScaleSelectAndSizeThePartShown)
{
    // quadrantImage: red top left, green top right, blue bottom left, black bottom right.
    struct Case {
        cg::Rect rect;
        double contentsScale;
        QRgb colour;
        double halfSize;
    };
    const Case cases[] = {
        {{{0.5, 0.5}, {0.5, 0.5}}, 1, qRgb(0, 255, 0), 8}, // unit rectangles are y-up: the top right
        {{{0, 0}, {0.5, 0.5}}, 1, qRgb(0, 0, 255), 8},
        {{{0, 0.5}, {0.5, 0.5}}, 2, qRgb(255, 0, 0), 4},
    };
    for (const Case& c : cases) {
        auto s = cellScene(render_test::quadrantImage(), 2); // the whole image would be 32 × 32
        s.cell->setContentsRect(c.rect);
        s.cell->setContentsScale(c.contentsScale);
        const QImage image = renderCells(*s.root, 0.5);
        EXPECT_EQ(probe(image, 32 - c.halfSize + 2, 32 - c.halfSize + 2), c.colour);
        EXPECT_EQ(probe(image, 32 + c.halfSize - 2, 32 + c.halfSize - 2), c.colour);
        EXPECT_EQ(qAlpha(probe(image, 32 + c.halfSize + 1, 32)), 0);
        EXPECT_EQ(qAlpha(probe(image, 32, 32 - c.halfSize - 1)), 0);
    }
}

// ---- Style ----

TEST(EmitterCellStyle, StyleValuesStandInForPropertiesLeftAtTheirDefaults)
{
    auto cell = ca::EmitterCell::emitterCell();
    cell->setVelocity(7);
    cell->setStyle({{QStringLiteral("birthRate"), ns::Value(12.0)},
                    {QStringLiteral("velocity"), ns::Value(99.0)},
                    {QStringLiteral("magnificationFilter"), ns::Value(QStringLiteral("nearest"))},
                    {QStringLiteral("lifetime"), ns::Value(QStringLiteral("not a number"))},
                    {QStringLiteral("noSuchKey"), ns::Value(1.0)},
                    {QStringLiteral("style"), ns::Value(ns::Dictionary{})}});
    const ca::EmitterCellState s = cell->styledState();
    EXPECT_EQ(s.birthRate, 12.0f);
    EXPECT_EQ(s.velocity, 7); // set on the cell itself
    EXPECT_EQ(s.magnificationFilter, ca::kFilterNearest);
    EXPECT_TRUE(std::isfinite(s.lifetime));
    EXPECT_EQ(cell->birthRate(), 0.0f); // the cell itself is unchanged
    EXPECT_TRUE(cell->extraValues().empty());

    // And the drawn particles follow it.
    auto scene = cellScene(render_test::quadrantImage(), 1);
    scene.cell->setBirthRate(0);
    scene.cell->setStyle({{QStringLiteral("birthRate"), ns::Value(2.0)}});
    ca::RenderStats stats;
    renderCells(*scene.root, 1.2, &stats);
    EXPECT_EQ(stats.particles, 3); // 0, 0.5, 1
}

} // namespace
