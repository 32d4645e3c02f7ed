// Emitter particles in depth: the 3D simulation (emitter shapes, emission cones, z motion)
// and their drawing, flattened into the layer or projected through a perspective above it.
#include "test_render_scenes.h"

#include "platform/ca/EmitterLayer.h"
#include "platform/ca/render/ParticleSimulation.h"
#include "platform/ca/render/Renderer.h"
#include "platform/cg/Image.h"
#include "support/GoldenImage.h"

#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using render_test::probe;
using render_test::rgb;
namespace pr = ca::render;

// A point at height z is drawn at 1 / (1 - z / 100) of its size: 1 / 0.7 at z 30, 1 / 1.3 at z
// -30. At z 100 the divisor reaches zero, so nothing at or past that height can be projected.
constexpr double kEyeDistance = 100; // the perspective every depth scene is seen through
constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- Simulation ----

pr::ParticleCell still(double rate = 10, double lifetime = 100)
{
    // No velocity or acceleration is set, and the tests that measure birth places count on such
    // particles staying where they were born. The default lifetime of 100 s outlasts the simulated
    // times, so none expires unless a test passes a shorter one.
    pr::ParticleCell cell;
    cell.contents = QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
    cell.contents.fill(Qt::white);
    cell.birthRate = rate;
    cell.lifetime = lifetime;
    return cell;
}

double length(double x, double y, double z)
{
    return std::sqrt(x * x + y * y + z * z);
}

// Recovers each particle's launch velocity from where it stands, then measures its angle from the
// cone's axis. This works because the emitter is left at its default place, taken to be the
// origin, and the cell has speed but no acceleration.
TEST(ParticleDepth, EmissionStaysWithinItsConeAroundLongitudeAndLatitude)
{
    struct Case {
        double longitude, latitude, range;
    };
    for (const Case c : {Case{0, 0, 0}, Case{kPi / 2, 0, 0.3}, Case{0, kPi / 2, 0.3}, Case{1, -0.7, 1.2},
                         Case{0, 0, kPi}}) {
        pr::EmitterParams e;
        auto cell = still(20, 10);
        cell.velocity = 10;
        cell.emissionLongitude = c.longitude;
        cell.emissionLatitude = c.latitude;
        cell.emissionRange = c.range;
        const auto frame = pr::simulateParticles(e, {cell}, 5);
        // Twenty births a second for 5 s make about 100, and a lifetime of 10 s keeps them all.
        // The lower bound stops the checks below from passing on an empty frame.
        ASSERT_GT(frame.particles.size(), 50u);
        // The axis as a unit vector: longitude turns it within the x-y plane and latitude lifts it
        // towards +z. A latitude of pi / 2 gives (0, 0, 1) whatever the longitude.
        const double ax = std::cos(c.longitude) * std::cos(c.latitude), ay = std::sin(c.longitude) * std::cos(c.latitude),
                     az = std::sin(c.latitude);
        double widest = 0;
        int towards = 0, away = 0;
        for (const auto& p : frame.particles) {
            const double age = 5 - p.birthTime;
            // An age near zero would magnify rounding error in the division below, and a newborn
            // has no direction yet.
            if (age < 0.5) {
                continue;
            }
            const double x = p.position.x() / age, y = p.position.y() / age, z = p.z / age;
            EXPECT_NEAR(length(x, y, z), 10, 1e-6);
            // Rounding can push the cosine just past 1, where acos gives NaN. std::max would then
            // keep the old value and drop the sample silently, hence the clamp.
            const double angle = std::acos(std::clamp((x * ax + y * ay + z * az) / 10, -1.0, 1.0));
            widest = std::max(widest, angle);
            (z > 0 ? towards : away) += 1;
        }
        // The range is measured from the axis to the cone's edge, so it is half the opening: 0.3
        // allows directions up to 0.3 radians off the axis, and pi allows every direction.
        EXPECT_LE(widest, c.range + 1e-6) << c.longitude << " " << c.latitude;
        if (c.range >= kPi) {
            EXPECT_GT(towards, 10); // the whole sphere: both ways along z
            EXPECT_GT(away, 10);
        } else if (c.range > 0) {
            EXPECT_GT(widest, c.range * 0.6); // the cone is filled, not just its axis
        }
    }
}

// Checks each birth against the geometry of its shape, then checks that the births as a whole
// spread through the depth. The cells are still, so a particle's place at 2 s is its birthplace.
TEST(ParticleDepth, EmitterShapesPlaceBirthsInThreeDimensions)
{
    struct Case {
        pr::EmitterShape shape;
        pr::EmitterMode mode;
    };
    for (const Case c : {Case{pr::EmitterShape::Cuboid, pr::EmitterMode::Volume},
                         Case{pr::EmitterShape::Cuboid, pr::EmitterMode::Points},
                         Case{pr::EmitterShape::Cuboid, pr::EmitterMode::Outline},
                         Case{pr::EmitterShape::Cuboid, pr::EmitterMode::Surface},
                         Case{pr::EmitterShape::Sphere, pr::EmitterMode::Surface},
                         Case{pr::EmitterShape::Sphere, pr::EmitterMode::Volume}}) {
        pr::EmitterParams e;
        e.shape = c.shape;
        e.mode = c.mode;
        e.position = QPointF(5, 6);
        e.zPosition = -20;
        e.width = 40;
        e.height = 30;
        e.depth = 60;
        const auto frame = pr::simulateParticles(e, {still(100)}, 2);
        ASSERT_GT(frame.particles.size(), 100u);
        double nearest = 1e9, furthest = -1e9;
        int onDepthFaces = 0;
        for (const auto& p : frame.particles) {
            // Offsets from the emitter's centre at (5, 6, -20). The box's limits are then half its
            // sizes: 20 along x, 15 along y and 30 along z.
            const double dx = p.position.x() - 5, dy = p.position.y() - 6, dz = p.z + 20;
            nearest = std::min(nearest, dz);
            furthest = std::max(furthest, dz);
            if (c.shape == pr::EmitterShape::Cuboid) {
                EXPECT_LE(std::abs(dx), 20 + 1e-9);
                EXPECT_LE(std::abs(dy), 15 + 1e-9);
                EXPECT_LE(std::abs(dz), 30 + 1e-9);
                if (c.mode == pr::EmitterMode::Points) {
                    // A corner always lies on one of the two faces across z, so its depth is one
                    // of two values and nothing in between.
                    EXPECT_NEAR(std::abs(dz), 30, 1e-9);
                } else if (c.mode != pr::EmitterMode::Volume) {
                    // At the box's limits along two of the three axes on an edge, one on a face.
                    const int atLimit = int(std::abs(std::abs(dx) - 20) < 1e-9) +
                                        int(std::abs(std::abs(dy) - 15) < 1e-9) + int(std::abs(std::abs(dz) - 30) < 1e-9);
                    // At least, not exactly: a birth on an edge may also fall at a corner, where
                    // all three axes are at their limits.
                    EXPECT_GE(atLimit, c.mode == pr::EmitterMode::Outline ? 2 : 1);
                    onDepthFaces += std::abs(std::abs(dz) - 30) < 1e-9 ? 1 : 0;
                }
            } else if (c.mode == pr::EmitterMode::Surface) {
                EXPECT_NEAR(length(dx, dy, dz), 20, 1e-9); // the sphere's radius is half its width
            } else {
                EXPECT_LE(length(dx, dy, dz), 20 + 1e-9);
            }
        }
        // Ten is within reach of every shape here: the sphere extends 20 from its centre along z
        // and the box 30.
        EXPECT_LT(nearest, -10); // spread through the depth, both sides of emitterZPosition
        EXPECT_GT(furthest, 10);
        if (c.shape == pr::EmitterShape::Cuboid && c.mode == pr::EmitterMode::Surface) {
            // The two 40 × 30 faces are 2 / 9 of the surface: births spread by area.
            EXPECT_NEAR(double(onDepthFaces) / double(frame.particles.size()), 2.0 / 9, 0.06);
        }
    }
}

// Compares with the exact formula z = 3 + 2t + 2t², so a particle one second old must be at 7. The
// 1e-9 tolerance would expose a simulation that added up small time steps.
TEST(ParticleDepth, ZAccelerationAndLatitudeMoveAlongZInClosedForm)
{
    pr::EmitterParams e;
    e.zPosition = 3;
    auto cell = still(1);
    cell.zAcceleration = 4;
    cell.velocity = 2;
    // Straight up along z, so the whole speed goes into depth and x keeps only the rounding of
    // cos(pi / 2).
    cell.emissionLatitude = kPi / 2;
    const auto frame = pr::simulateParticles(e, {cell}, 3);
    ASSERT_FALSE(frame.particles.empty());
    for (const auto& p : frame.particles) {
        const double age = 3 - p.birthTime;
        EXPECT_NEAR(p.z, 3 + 2 * age + 0.5 * 4 * age * age, 1e-9);
        EXPECT_NEAR(p.position.x(), 0, 1e-9);
    }
}

// The children do not move, so each one marks the point of the parent's path where it was born.
// With the parent at 45 degrees between x and z, every such point has equal x and z.
TEST(ParticleDepth, NestedCellsEmitFromTheirParentsPathInDepth)
{
    pr::EmitterParams e;
    auto parent = still(1, 5);
    parent.contents = QImage(); // emits only
    parent.velocity = 10;
    parent.emissionLatitude = kPi / 4; // as fast towards the viewer as along x
    auto child = still(4, 3);
    parent.cells.push_back(child);
    const auto frame = pr::simulateParticles(e, {parent}, 2.5);
    ASSERT_GT(frame.particles.size(), 5u);
    double deepest = 0;
    for (const auto& p : frame.particles) {
        EXPECT_NEAR(p.z, p.position.x(), 1e-9);
        deepest = std::max(deepest, p.z);
    }
    // Each axis gets 10 × cos(pi / 4), about 7.07 a second, so a parent 2.5 s old has gone 17.7
    // deep. Children born along that path must therefore reach past 10.
    EXPECT_GT(deepest, 10);
}

// An empty frame passes: the test asks for a bounded count and finite places, not that particles
// survive the value.
TEST(ParticleDepth, HostileValuesLeaveOnlyFiniteParticles)
{
    struct Case {
        const char* what;
        std::function<void(pr::EmitterParams&, pr::ParticleCell&)> apply;
    };
    const Case cases[] = {
        {"huge depth", [](auto& e, auto&) { e.shape = pr::EmitterShape::Cuboid, e.depth = 1e308; }},
        {"nan depth", [](auto& e, auto&) { e.shape = pr::EmitterShape::Cuboid, e.depth = kNaN; }},
        {"huge z acceleration", [](auto&, auto& c) { c.zAcceleration = 1e308; }},
        {"nan latitude", [](auto&, auto& c) { c.emissionLatitude = kNaN; }},
        {"infinite range", [](auto&, auto& c) { c.emissionRange = std::numeric_limits<double>::infinity(); }},
        {"infinite rate", [](auto&, auto& c) { c.birthRate = std::numeric_limits<double>::infinity(); }},
        {"nan rate", [](auto&, auto& c) { c.birthRate = kNaN; }},
        {"huge rate", [](auto&, auto& c) { c.birthRate = 1e300; }},
    };
    for (const Case& c : cases) {
        pr::EmitterParams e;
        // Makes the simulation order particles by depth as well, so the extreme depths also go
        // through the comparison. A NaN there would break the strict ordering that sorting needs.
        e.order = pr::ParticleOrder::BackToFront;
        auto cell = still(10, 5);
        // The speed gives the latitude and range cases a direction to act on.
        cell.velocity = 3;
        c.apply(e, cell);
        const auto frame = pr::simulateParticles(e, {cell}, 4);
        // A rate of 1e300 over 4 s cannot be met one birth at a time, so the count has to be held
        // to the limit.
        EXPECT_LE(int(frame.particles.size()), pr::kMaxLiveParticles) << c.what;
        for (const auto& p : frame.particles) {
            ASSERT_TRUE(std::isfinite(p.position.x()) && std::isfinite(p.position.y()) && std::isfinite(p.z)) << c.what;
        }
    }
}

// ---- Drawing ----

QImage dot(int size, QColor color = Qt::white)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the antialiased rim is blended with whatever lies
    // beneath it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0, 0, size, size));
    return image;
}

std::shared_ptr<ca::EmitterCell> cellOf(const QImage& image, double rate, const cg::Color& color)
{
    auto cell = ca::EmitterCell::emitterCell();
    cell->setContents(std::make_shared<cg::Image>(image));
    cell->setBirthRate(float(rate));
    // Longer than the latest time drawn here, 4 s, so no particle expires and the counts follow
    // from rate and time alone.
    cell->setLifetime(100);
    cell->setColor(color);
    return cell;
}

// Lets a test change the stage or emitter after the scene is built. Builders that return only the
// root rely on the layer tree to keep the other two alive.
struct DepthScene {
    std::shared_ptr<ca::Layer> root;
    std::shared_ptr<ca::Layer> stage; // holds the perspective
    std::shared_ptr<ca::EmitterLayer> emitter;
};

// A 64 × 64 emitter centred in a stage that looks at it from kEyeDistance.
DepthScene depthScene(bool preservesDepth)
{
    DepthScene s;
    s.root = render_test::makeRoot();
    s.stage = ca::Layer::layer();
    s.stage->setBounds({{0, 0}, {64, 64}});
    s.stage->setPosition({32, 32});
    cg::Transform3D perspective;
    // Makes the divisor 1 - z / 100, the same one that projected() uses to predict where particles
    // land. The two must change together.
    perspective.m34 = -1 / kEyeDistance;
    s.stage->setSublayerTransform(perspective);
    s.emitter = ca::EmitterLayer::layer();
    s.emitter->setBounds({{0, 0}, {64, 64}});
    s.emitter->setPosition({32, 32});
    s.emitter->setEmitterPosition({32, 32});
    s.emitter->setPreservesDepth(preservesDepth);
    // A fixed seed gives the same births on every run, which the golden pictures and the probes at
    // exact points depend on.
    s.emitter->setSeed(11);
    s.stage->addSublayer(s.emitter);
    s.root->addSublayer(s.stage);
    return s;
}

// Particles resting on the eight corners of a 32 × 32 × 60 box: four at z +30, four at -30.
std::shared_ptr<ca::Layer> cuboidCorners(bool preservesDepth)
{
    auto s = depthScene(preservesDepth);
    s.emitter->setEmitterShape(ca::kEmitterShapeCuboid);
    s.emitter->setEmitterMode(ca::kEmitterModePoints);
    s.emitter->setEmitterSize({32, 32});
    s.emitter->setEmitterDepth(60);
    s.emitter->setRenderMode(ca::kRenderModeBackToFront);
    // Forty births by 1 s, the time drawn, are five to a corner on average. The tests probe every
    // corner, so a much lower rate could leave one empty.
    s.emitter->setEmitterCells({cellOf(dot(8), 40, rgb(1, 0.7, 0.2))});
    return s.root;
}

// A sphere of small dots, turned a little so that its near half shows below.
std::shared_ptr<ca::Layer> sphere(bool preservesDepth)
{
    auto s = depthScene(preservesDepth);
    s.emitter->setEmitterShape(ca::kEmitterShapeSphere);
    s.emitter->setEmitterMode(ca::kEmitterModeSurface);
    // The radius is half the width, 22 points, which still fits the 64-point picture after the
    // perspective enlarges the near half.
    s.emitter->setEmitterSize({44, 44});
    s.emitter->setRenderMode(ca::kRenderModeBackToFront);
    auto cell = cellOf(dot(4), 300, rgb(0.3, 0.7, 1));
    cell->setRedRange(0.3f);
    cell->setGreenRange(0.3f);
    s.emitter->setEmitterCells({cell});
    s.emitter->setTransform(cg::Transform3D::makeRotation(0.5, 1, 0, 0));
    return s.root;
}

// A red cell flying straight at the viewer and a blue one straight away, from the centre
// (or a line across it): where they cross, the picture shows whichever is drawn last.
std::shared_ptr<ca::Layer> nearAndFar(bool preservesDepth, const QString& renderMode, double lineWidth = 0)
{
    auto s = depthScene(preservesDepth);
    // On the line, births are scattered over 40 points and need a higher rate to overlap. At a
    // single point, two a second already cover each other.
    const double rate = lineWidth > 0 ? 12 : 2;
    auto near = cellOf(dot(8), rate, rgb(0.9, 0.1, 0.1));
    near->setVelocity(20);
    near->setEmissionLatitude(kPi / 2);
    auto far = cellOf(dot(8), rate, rgb(0.1, 0.2, 0.9));
    far->setVelocity(20);
    far->setEmissionLatitude(-kPi / 2);
    s.emitter->setEmitterShape(ca::kEmitterShapeLine);
    // A width of zero shrinks the line to a point, so both cells give birth exactly at the centre.
    s.emitter->setEmitterSize({lineWidth, 0});
    s.emitter->setRenderMode(renderMode);
    // The order matters: the far cell comes last, so without depth sorting blue ends on top.
    // Swapping the two would make sorted and unsorted drawing look alike at the centre.
    s.emitter->setEmitterCells({near, far});
    if (lineWidth > 0) {
        s.emitter->setTransform(cg::Transform3D::makeRotation(0.4, 1, 0, 0)); // seen a little from below
    }
    return s.root;
}

// One particle every ten seconds, at rest but pulled towards the viewer, left of centre.
std::shared_ptr<ca::Layer> pulledNearer(bool preservesDepth)
{
    auto s = depthScene(preservesDepth);
    // Twelve points left of the point the eye looks at, so coming nearer shows as movement
    // outwards as well as growth. A particle in the centre would only grow.
    s.emitter->setEmitterPosition({20, 32});
    auto cell = cellOf(dot(8), 0.1, rgb(0.4, 1, 0.4));
    cell->setZAcceleration(10);
    s.emitter->setEmitterCells({cell});
    return s.root;
}

struct GoldenCase {
    // Used in the test's name and in the fixture's path, so it may hold only letters, digits and
    // underscores, and renaming it means renaming the golden pictures at both scales.
    const char* name;
    // Called inside the test, so a scene is built only when its case runs and no two tests share
    // layers.
    std::function<std::shared_ptr<ca::Layer>()> build;
    double time;
};

const std::vector<GoldenCase>& goldenCases()
{
    static const std::vector<GoldenCase> all = {
        {"particles_depth_cuboid", [] { return cuboidCorners(true); }, 1},
        {"particles_flat_cuboid", [] { return cuboidCorners(false); }, 1},
        {"particles_depth_sphere", [] { return sphere(true); }, 1},
        {"particles_depth_order", [] { return nearAndFar(true, ca::kRenderModeBackToFront, 40); }, 1.2},
        {"particles_z_acceleration", [] { return pulledNearer(true); }, 3},
    };
    return all;
}

QImage render(const ca::Layer& root, double time, double scale = 1, ca::RenderStats* stats = nullptr)
{
    // A new renderer for each call, so no picture depends on one drawn before.
    // RendersAreDeterministic compares this with a renderer that has already been used.
    ca::Renderer renderer;
    QImage image = renderer.render(root, time, scale, QSize(int(64 * scale), int(64 * scale)));
    if (stats) {
        *stats = renderer.lastStats();
    }
    return image;
}

class ParticleGolden : public ::testing::TestWithParam<std::tuple<GoldenCase, int>> {};

TEST_P(ParticleGolden, MatchesFixture)
{
    const auto& [scene, scale] = GetParam();
    ca::RenderStats stats;
    const QImage image = render(*scene.build(), scene.time, scale, &stats);
    ASSERT_FALSE(image.isNull());
    // Tells an empty simulation or an exhausted budget apart from a plain difference in the
    // picture.
    EXPECT_GT(stats.particles, 0);
    EXPECT_FALSE(stats.overBudget);
    EXPECT_TRUE(testing_support::matchesGolden(
        image, QStringLiteral("platform/ca/render/golden/%1@%2x.png").arg(QLatin1String(scene.name)).arg(scale)));
}

INSTANTIATE_TEST_SUITE_P(Depth, ParticleGolden,
                         ::testing::Combine(::testing::ValuesIn(goldenCases()), ::testing::Values(1, 2)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_x" +
                                    std::to_string(std::get<1>(info.param));
                         });

// Width of the opaque run through layer point (x, y), along its row.
int blobWidth(const QImage& image, double x, double y)
{
    // The range is tested first because probe() reads the pixel without checking its bounds. Alpha
    // above 128 counts rim pixels that are more than half covered.
    auto opaque = [&](double px) { return px >= 0 && px < 64 && qAlpha(probe(image, px, y)) > 128; };
    if (!opaque(x)) {
        // Zero means that nothing was drawn at the expected place, which fails the callers' width
        // checks.
        return 0;
    }
    int width = 1;
    // Walks in steps of one point, so the result is good to about a pixel. Blobs that touch on
    // this row would be counted as one.
    for (double px = x - 1; opaque(px); px -= 1) {
        ++width;
    }
    for (double px = x + 1; opaque(px); px += 1) {
        ++width;
    }
    return width;
}

// Where a point of the emitter (centred at 32, 32) lands through the stage's perspective.
double projected(double offset, double z)
{
    // For an offset of 16, z 30 gives 32 + 16 / 0.7 = 54.9 and z -30 gives 32 + 16 / 1.3 = 44.3.
    // The stage's centre stays fixed, and z must not equal kEyeDistance.
    return 32 + offset / (1 - z / kEyeDistance);
}

TEST(ParticleDepthDrawing, NearParticlesAreLargerAndFurtherApart)
{
    const QImage image = render(*cuboidCorners(true), 1);
    const double nearAt = projected(16, 30), farAt = projected(16, -30);
    const double nearLow = projected(-16, 30), farLow = projected(-16, -30);
    // Each of the four near corners a large blob, each far one a small one, nearer the centre.
    for (const auto& [x, y] : {std::pair{nearAt, nearAt}, {nearLow, nearAt}, {nearAt, nearLow}, {nearLow, nearLow}}) {
        // The 8-point dot grows to 8 / 0.7 = 11.4 here and shrinks to 8 / 1.3 = 6.2 at the far
        // corners.
        EXPECT_NEAR(blobWidth(image, x, y), 8 / 0.7, 2) << x << ", " << y;
    }
    for (const auto& [x, y] : {std::pair{farAt, farAt}, {farLow, farAt}, {farAt, farLow}, {farLow, farLow}}) {
        EXPECT_NEAR(blobWidth(image, x, y), 8 / 1.3, 2) << x << ", " << y;
    }
    // No corner projects to the centre, so paint here would mean births inside the box.
    EXPECT_EQ(qAlpha(probe(image, 32, 32)), 0);
}

TEST(ParticleDepthDrawing, TheLayersOwnPerspectiveProjectsItsParticlesToo)
{
    const QImage throughStage = render(*cuboidCorners(true), 1);
    const auto root = cuboidCorners(true);
    const auto& stage = root->sublayers().front();
    cg::Transform3D perspective;
    perspective.m34 = -1 / kEyeDistance;
    stage->setSublayerTransform({});
    // The emitter shares the stage's centre, so the perspective has the same fixed point from
    // either layer and the pictures should agree up to rounding.
    stage->sublayers().front()->setTransform(perspective);
    const auto difference = testing_support::compareImages(render(*root, 1), throughStage);
    EXPECT_GT(difference.psnr, 40);
}

TEST(ParticleDepthDrawing, AFlippedRootShowsTheSameParticlesUpright)
{
    const auto root = cuboidCorners(true);
    const QImage up = render(*root, 1);
    ca::RenderOptions options;
    options.flipped = true;
    ca::Renderer renderer(options);
    const QImage down = renderer.render(*root, 1, 1, QSize(64, 64));
    // The flipped frame is turned over top to bottom before comparing, so the two match only if
    // flipping moves the particles with everything else.
    EXPECT_GT(testing_support::compareImages(down.mirrored(false, true), up).psnr, 35);
}

TEST(ParticleDepthDrawing, WithoutPreservesDepthTheLayerFlattensItsParticles)
{
    const QImage image = render(*cuboidCorners(false), 1);
    // Near and far corners fall together on the box's face, all the image's own size.
    for (const auto& [x, y] : {std::pair{48.0, 48.0}, {16.0, 48.0}, {48.0, 16.0}, {16.0, 16.0}}) {
        EXPECT_NEAR(blobWidth(image, x, y), 8, 1) << x << ", " << y;
    }
    // In depth a near corner would be at 54.9. Flattened, the dot at 48 ends at 52, so this point
    // must be empty.
    EXPECT_EQ(qAlpha(probe(image, projected(16, 30), projected(16, 30))), 0);
}

TEST(ParticleDepthDrawing, RenderModesOrderByDepthWhenAsked)
{
    // The cells' colours as bytes: 0.9 becomes 230, 0.1 becomes 26 and 0.2 becomes 51. The dots
    // are white, so the cell's colour shows unchanged.
    const QRgb red = qRgb(230, 26, 26), blue = qRgb(26, 51, 230);
    struct Case {
        bool preservesDepth;
        QString mode;
        QRgb centre;
    };
    // Red wins wherever the mode sorts by depth, even when the layer is flattened. In the other
    // modes the far cell, listed second, covers it.
    for (const Case& c : {Case{true, ca::kRenderModeBackToFront, red}, Case{false, ca::kRenderModeBackToFront, red},
                          Case{true, ca::kRenderModeUnordered, blue}, Case{false, ca::kRenderModeUnordered, blue},
                          Case{true, ca::kRenderModeOldestFirst, blue}}) {
        const QImage image = render(*nearAndFar(c.preservesDepth, c.mode), 1.2);
        const QRgb centre = probe(image, 32, 32);
        // Red and blue are 408 apart in this sum, so a tolerance of 40 cannot take one for the
        // other.
        EXPECT_LE(std::abs(qRed(centre) - qRed(c.centre)) + std::abs(qBlue(centre) - qBlue(c.centre)), 40)
            << c.preservesDepth << " " << c.mode.toStdString() << std::hex << " " << centre;
    }
    // In depth the near (red) particles are drawn larger than the far (blue) ones, around them.
    const QImage depth = render(*nearAndFar(true, ca::kRenderModeUnordered), 1.2);
    // A near particle 1.2 s old is at z 24 and 8 / 0.76 = 10.5 wide, so it reaches 5.3 from the
    // centre. Far or flattened ones reach 4 at most, so a probe 4.3 out is red only in depth.
    EXPECT_GT(qRed(probe(depth, 36.3, 32)), 180);
    const QImage flat = render(*nearAndFar(false, ca::kRenderModeUnordered), 1.2);
    EXPECT_LT(qAlpha(probe(flat, 36.3, 32)), 60);
}

TEST(ParticleDepthDrawing, ZAccelerationBringsParticlesTowardsTheViewer)
{
    const auto scene = pulledNearer(true);
    // Born at 0 and 10 s apart: one particle, at z = 5 t².
    const QImage early = render(*scene, 1), late = render(*scene, 3);
    // These come to 32 - 12 / 0.95 = 19.4 and 32 - 12 / 0.55 = 10.2, a shift of about 9 points.
    const double earlyX = projected(-12, 5), lateX = projected(-12, 45);
    EXPECT_NEAR(blobWidth(early, earlyX, 32), 8 / 0.95, 1.5);
    EXPECT_NEAR(blobWidth(late, lateX, 32), 8 / 0.55, 2);
    EXPECT_LT(lateX, earlyX - 5); // and further from the centre
    const QImage flat = render(*pulledNearer(false), 3);
    EXPECT_NEAR(blobWidth(flat, 20, 32), 8, 1);
}

TEST(ParticleDepthDrawing, RendersAreDeterministic)
{
    const auto scene = sphere(true);
    const QImage first = render(*scene, 1.5);
    ca::Renderer renderer; // a renderer that has drawn other times first
    (void)renderer.render(*scene, 4, 1, QSize(64, 64));
    (void)renderer.render(*scene, 0.3, 1, QSize(64, 64));
    const QImage again = renderer.render(*scene, 1.5, 1, QSize(64, 64));
    EXPECT_EQ(testing_support::compareImages(first, again).maxChannelDelta, 0);
    // Guards against a picture that never changes, which would pass the check above. At 300 births
    // a second, 0.1 s adds about 30 dots.
    EXPECT_GT(testing_support::compareImages(first, render(*scene, 1.6)).maxChannelDelta, 0);
}

TEST(ParticleDepthDrawing, ParticlesAtOrBehindTheEyeAreLeftOut)
{
    // The whole emitter beyond the eye: nothing drawn, though particles were simulated.
    auto behind = depthScene(true);
    // The divisor is 1 - 150 / 100 = -0.5 here. Dividing by it would show the particles mirrored
    // and enlarged, so they have to be dropped before projection.
    behind.emitter->setEmitterZPosition(150);
    behind.emitter->setEmitterCells({cellOf(dot(8), 40, rgb(1, 1, 1))});
    ca::RenderStats stats;
    const QImage none = render(*behind.root, 1, 1, &stats);
    EXPECT_GT(stats.particles, 0);
    int shown = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            shown += qAlpha(none.pixel(x, y)) > 0;
        }
    }
    EXPECT_EQ(shown, 0);

    // A box reaching through the eye: its far corners show, its near ones (behind) do not.
    auto through = depthScene(true);
    through.emitter->setEmitterShape(ca::kEmitterShapeCuboid);
    through.emitter->setEmitterMode(ca::kEmitterModePoints);
    through.emitter->setEmitterSize({32, 32});
    through.emitter->setEmitterDepth(300);
    through.emitter->setEmitterCells({cellOf(dot(8), 40, rgb(1, 1, 1))});
    const QImage half = render(*through.root, 1);
    // The far corners are at z -150, where the divisor is 2.5: they land at 38.4 and 25.6.
    const double far = projected(16, -150), farLow = projected(-16, -150);
    EXPECT_GT(qAlpha(probe(half, far, far)), 128);
    EXPECT_GT(qAlpha(probe(half, farLow, farLow)), 128);
    // If the near corners at z 150 were divided by -0.5, they would land at 0 and 64 as dots 16
    // wide, covering the first three of these points. The centre lies between the far dots.
    for (const auto& [x, y] : {std::pair{2.0, 2.0}, {61.0, 61.0}, {2.0, 61.0}, {32.0, 32.0}}) {
        EXPECT_EQ(qAlpha(probe(half, x, y)), 0) << x << ", " << y;
    }
}

TEST(ParticleDepthDrawing, HostileValuesDrawTheRestOfTheScene)
{
    struct Case {
        const char* what;
        std::function<void(DepthScene&)> apply;
    };
    const Case cases[] = {
        {"nan perspective",
         [](DepthScene& s) {
             cg::Transform3D m;
             m.m34 = kNaN;
             s.stage->setSublayerTransform(m);
         }},
        {"infinite perspective",
         [](DepthScene& s) {
             cg::Transform3D m;
             m.m34 = -std::numeric_limits<double>::infinity();
             s.stage->setSublayerTransform(m);
         }},
        {"huge depth",
         [](DepthScene& s) {
             s.emitter->setEmitterShape(ca::kEmitterShapeCuboid);
             s.emitter->setEmitterDepth(1e300);
         }},
        {"huge z position", [](DepthScene& s) { s.emitter->setEmitterZPosition(-1e300); }},
        {"eye on the emitter", [](DepthScene& s) { s.emitter->setEmitterZPosition(kEyeDistance); }},
        {"huge z acceleration", [](DepthScene& s) { s.emitter->emitterCells()[0]->setZAcceleration(1e308); }},
        {"nan latitude", [](DepthScene& s) { s.emitter->emitterCells()[0]->setEmissionLatitude(kNaN); }},
    };
    for (const Case& c : cases) {
        for (const bool preservesDepth : {true, false}) {
            auto s = depthScene(preservesDepth);
            auto cell = cellOf(dot(8), 40, rgb(1, 1, 1));
            cell->setVelocity(10);
            // Sends particles in every direction, so each case has some moving towards the eye and
            // some away from it.
            cell->setEmissionRange(kPi);
            s.emitter->setEmitterCells({cell});
            s.emitter->setRenderMode(ca::kRenderModeBackToFront);
            auto marker = ca::Layer::layer();
            marker->setBounds({{0, 0}, {6, 6}});
            marker->setPosition({3, 3});
            marker->setBackgroundColor(rgb(0, 1, 0));
            // Added after the stage, so particles that stray into this corner are drawn beneath
            // it.
            s.root->addSublayer(marker);
            // Must come after setEmitterCells, because some cases change emitterCells()[0].
            c.apply(s);
            const QImage image = render(*s.root, 2);
            ASSERT_FALSE(image.isNull()) << c.what;
            EXPECT_EQ(probe(image, 3, 3), qRgb(0, 255, 0)) << c.what << " " << preservesDepth;
        }
    }
}

} // namespace
