// The renderer's building blocks: band rasterising, path trimming, blur filters, the particle
// simulation, determinism, budgets and parallel export.
#include "test_render_scenes.h"
#include "test_render_pixels.h"

#include "support/GoldenImage.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ca/Filter.h"
#include "platform/ca/GradientLayer.h"
#include "platform/ca/ReplicatorLayer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/cg/Image.h"
#include "platform/ca/render/BlurFilter.h"
#include "platform/ca/render/ParticleSimulation.h"
#include "platform/ca/render/RenderCache.h"
#include "platform/ca/render/RenderContent.h"
#include "platform/ca/render/RenderList.h"
#include "platform/ca/render/Renderer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPainter>
#include <limits>
#include <mutex>

namespace {

ca::render::RenderList sampleList()
{
    ca::render::RenderList list;
    for (int i = 0; i < 20; ++i) {
        ca::render::RenderItem item;
        auto path = std::make_shared<QPainterPath>();
        path->addEllipse(QRectF(i * 9, i * 7, 60, 40));
        item.path = path;
        item.brush = QColor::fromHsv(i * 17, 200, 220);
        item.opacity = 0.7;
        item.transform = QTransform().rotate(i);
        item.deviceBounds = item.transform.mapRect(path->boundingRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
        list.add(item);
    }
    return list;
}

TEST(RenderRaster, BandsPaintWhatOneBandPaints)
{
    const auto list = sampleList();
    QImage serial(240, 200, QImage::Format_ARGB32_Premultiplied);
    QImage banded(240, 200, QImage::Format_ARGB32_Premultiplied);
    ca::render::RasterOptions one;
    one.bands = 1;
    one.background = Qt::white;
    ca::render::RasterOptions many = one;
    many.bands = 7;
    ca::render::rasterize(list, serial, one);
    ca::render::rasterize(list, banded, many);
    const auto d = testing_support::compareImages(banded, serial);
    EXPECT_LE(d.maxChannelDelta, 1);
    EXPECT_EQ(serial.pixel(239, 0), qRgb(255, 255, 255)); // background replaced every pixel
}

TEST(RenderRaster, ParallelForRunsEachIndexOnceEvenNested)
{
    std::vector<int> hits(64, 0);
    std::mutex m;
    ca::render::parallelFor(8, [&](int outer) {
        ca::render::parallelFor(8, [&](int inner) {
            std::lock_guard lock(m);
            ++hits[size_t(outer * 8 + inner)];
        });
    });
    for (int h : hits) {
        EXPECT_EQ(h, 1);
    }
}

TEST(RenderTrim, KeepsTheRequestedShareOfTheLength)
{
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(100, 0);
    path.cubicTo(130, 0, 130, 60, 100, 60);
    const double total = path.length();
    struct Case {
        double start, end;
    };
    for (const Case c : {Case{0, 0.5}, Case{0.25, 0.75}, Case{0.6, 1}, Case{0.1, 0.15}}) {
        const QPainterPath part = ca::render::trimPath(path, c.start, c.end);
        EXPECT_NEAR(part.length(), (c.end - c.start) * total, total * 0.01) << c.start << "…" << c.end;
    }
    EXPECT_TRUE(ca::render::trimPath(path, 0.7, 0.3).isEmpty());
    const QPainterPath firstHalf = ca::render::trimPath(path, 0, 0.5);
    EXPECT_EQ(firstHalf.elementAt(0).x, 0);
}

QImage squareImage(int size, int inset)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(inset, inset, size - 2 * inset, size - 2 * inset, Qt::black);
    return image;
}

double alphaSum(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            sum += qAlpha(image.pixel(x, y));
        }
    }
    return sum;
}

QPainterPath horizontalLine(double length)
{
    QPainterPath line;
    line.moveTo(0, 0);
    line.lineTo(length, 0);
    return line;
}

TEST(RenderStroke, DashesTooFineToRepeatAreStrokedSolid)
{
    // A 10^6-long line with a pattern of 10^-4: 5 × 10^9 dashes, which took the stroker
    // minutes; drawn as the solid stroke it looks like.
    const QPainterPath line = horizontalLine(1e6);
    ca::render::StrokeStyle solid;
    solid.width = 2;
    ca::render::StrokeStyle fine = solid;
    fine.dashes = {1e-4, 1e-4};
    EXPECT_EQ(ca::render::strokeOutline(line, fine).boundingRect(), ca::render::strokeOutline(line, solid).boundingRect());
    // A pattern that repeats a few times is still dashed.
    ca::render::StrokeStyle coarse = solid;
    coarse.dashes = {1e5, 1e5};
    EXPECT_GT(ca::render::strokeOutline(line, coarse).elementCount(), ca::render::strokeOutline(line, solid).elementCount());
}

TEST(RenderStroke, PatternsTheDasherCannotFinishAreStrokedSolid)
{
    // Each of these kept Qt's dasher looping forever: a dash that never ends, a pattern whose
    // length overflows, one that overflows once measured in a hair-thin line's widths, and an
    // infinitely wide line.
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double max = std::numeric_limits<double>::max();
    struct Case {
        std::vector<double> dashes;
        double width;
    };
    const Case cases[] = {
        {{inf}, 8}, {{inf, 1}, 8}, {{1, inf}, 8}, {{-inf, 2}, 8}, {{nan, 2}, 8},
        {{max, max}, 8}, {{max}, 8}, {{1e300, 1e300}, 1e-300}, {{4, 4}, inf},
    };
    QPainterPath path;
    path.moveTo(60.5, 130.5);
    path.cubicTo(60.5, 143, 60.5, 153.5, 60.5, 153.5);
    path.lineTo(60.5, 107.5);
    path.lineTo(200, 300);
    for (const Case& c : cases) {
        ca::render::StrokeStyle solid;
        solid.width = c.width;
        ca::render::StrokeStyle dashed = solid;
        dashed.dashes = c.dashes;
        EXPECT_EQ(ca::render::strokeOutline(path, dashed).boundingRect(),
                  ca::render::strokeOutline(path, solid).boundingRect())
            << c.dashes.front() << " along a line " << c.width << " wide";
    }
}

TEST(RenderStroke, AnUnboundedPhaseIsNone)
{
    const QPainterPath line = horizontalLine(100);
    ca::render::StrokeStyle style;
    style.width = 2;
    style.dashes = {10, 5};
    const QPainterPath unshifted = ca::render::strokeOutline(line, style);
    for (const double phase : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()}) {
        style.dashPhase = phase;
        EXPECT_EQ(ca::render::strokeOutline(line, style), unshifted) << phase;
    }
    // A finite phase too long for the line's widths is none as well.
    style.width = 1e-300;
    style.dashPhase = 1e300;
    const QPainterPath thin = ca::render::strokeOutline(line, style);
    style.dashPhase = 0;
    EXPECT_EQ(thin, ca::render::strokeOutline(line, style));
}

TEST(RenderBlur, GaussianSpreadsAndKeepsCoverage)
{
    QImage image = squareImage(64, 20);
    const double before = alphaSum(image);
    ca::render::gaussianBlur(image, 8);
    EXPECT_NEAR(alphaSum(image), before, before * 0.02);
    EXPECT_GT(qAlpha(image.pixel(17, 32)), 0);   // spread outwards
    EXPECT_LT(qAlpha(image.pixel(21, 32)), 255); // edge softened
    EXPECT_EQ(qAlpha(image.pixel(32, 32)), 255); // centre intact
}

TEST(RenderBlur, MotionBlursAlongItsAngleOnly)
{
    QImage image = squareImage(64, 20);
    ca::render::motionBlur(image, 8, 0);
    EXPECT_GT(qAlpha(image.pixel(14, 32)), 0);  // horizontally spread
    EXPECT_EQ(qAlpha(image.pixel(32, 17)), 0);  // not vertically
}

// Premultiplied pixels that differ everywhere, so that any misplaced sample shows.
QImage patternImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int a = 55 + (x * 37 + y * 91) % 201;
            image.setPixel(x, y, qRgba((x * 13) % (a + 1), (y * 29) % (a + 1), ((x + y) * 7) % (a + 1), a));
        }
    }
    return image;
}

TEST(RenderBlur, GaussianWithinARegionEqualsTheWholeImageBlurred)
{
    struct Case {
        double radius;
        QRect only;
    };
    const Case cases[] = {
        {3, QRect(40, 30, 20, 10)},  // well inside
        {8, QRect(0, 0, 16, 16)},    // at a corner
        {20, QRect(70, 10, 30, 60)}, // at the right edge, wider than the passes reach inwards
        {40, QRect(30, 20, 1, 1)},   // one pixel
        {60, QRect(10, 10, 80, 60)}, // reaching past every edge: the whole image
    };
    for (const Case& c : cases) {
        const QImage source = patternImage(100, 80);
        QImage whole = source;
        ca::render::gaussianBlur(whole, c.radius);
        QImage part = source;
        ca::render::gaussianBlur(part, c.radius, c.only);
        for (int y = c.only.top(); y <= c.only.bottom(); ++y) {
            for (int x = c.only.left(); x <= c.only.right(); ++x) {
                ASSERT_EQ(part.pixel(x, y), whole.pixel(x, y)) << "radius " << c.radius << " at " << x << "," << y;
            }
        }
    }
}

// Whether every pixel of `image` is the average of the n pixels of `source` at `sample(x, y, i)`
// (transparent beyond its edges).
template <typename Sample>
::testing::AssertionResult averagesOf(const QImage& image, const QImage& source, int n, Sample sample)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int i = 0; i < n; ++i) {
                const QPoint at = sample(x, y, i);
                const QRgb p = source.rect().contains(at) ? source.pixel(at) : 0;
                sum[0] += qRed(p);
                sum[1] += qGreen(p);
                sum[2] += qBlue(p);
                sum[3] += qAlpha(p);
            }
            if (image.pixel(x, y) != qRgba(sum[0] / n, sum[1] / n, sum[2] / n, sum[3] / n)) {
                return ::testing::AssertionFailure() << "at " << x << "," << y;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(RenderBlur, MotionAveragesTheNearestPixelsAlongItsLine)
{
    // Edges included, where samples fall outside the image and count as transparent.
    const QImage source = patternImage(40, 30);
    for (const double angle : {0.0, 0.3, M_PI / 2, 2.5}) {
        const double radius = 4.6;
        QImage image = source;
        ca::render::motionBlur(image, radius, angle);
        const int n = int(std::ceil(radius)) * 2 + 1;
        EXPECT_TRUE(averagesOf(image, source, n, [&](int x, int y, int i) {
            const double t = -radius + 2 * radius * i / (n - 1);
            return QPoint(x + int(std::floor(std::cos(angle) * t + 0.5)), y + int(std::floor(-std::sin(angle) * t + 0.5)));
        })) << "angle " << angle;
    }
}

TEST(RenderBlur, ZoomAveragesTheNearestPixelsTowardsItsCentre)
{
    // Centres inside and outside the image, a negative amount, and one past the farthest
    // corner (samples cross the centre), so that samples fall beyond every edge.
    const QImage source = patternImage(40, 30);
    struct Case {
        QPointF center;
        double amount;
    };
    for (const Case c : {Case{{20, 15}, 6}, Case{{-10, 40}, 9.5}, Case{{35, 2}, -7}, Case{{20, 15}, 30}}) {
        QImage image = source;
        ca::render::zoomBlur(image, c.center, c.amount);
        double far = 1;
        for (const QPointF corner : {QPointF(0, 0), QPointF(40, 0), QPointF(0, 30), QPointF(40, 30)}) {
            far = std::max(far, std::hypot(corner.x() - c.center.x(), corner.y() - c.center.y()));
        }
        const int n = std::clamp(int(std::ceil(std::abs(c.amount))) + 1, 3, 65);
        EXPECT_TRUE(averagesOf(image, source, n, [&](int x, int y, int i) {
            const double k = 1 - (c.amount / far) * i / (n - 1);
            return QPoint(int(std::lround(c.center.x() + (x - c.center.x()) * k)),
                          int(std::lround(c.center.y() + (y - c.center.y()) * k)));
        })) << "centre " << c.center.x() << "," << c.center.y();
    }
}

// Blurs before a wide one run with it on its scaled-down copy: the result stays what running
// each in turn at full resolution gives, within what the copy's resolution changes.
TEST(RenderBlur, NarrowBlursBeforeAWideOneMatchTheFullResolutionChain)
{
    using Step = ca::render::BlurStep;
    auto gaussian = [](double r) { return Step{Step::Type::Gaussian, r, 0, {}}; };
    auto motion = [](double r, double a) { return Step{Step::Type::Motion, r, a, {}}; };
    auto zoom = [](double r, QPointF c) { return Step{Step::Type::Zoom, r, 0, c}; };
    const std::vector<std::vector<Step>> chains = {
        {gaussian(6), motion(200, 0.4)},
        {motion(20, 1.2), gaussian(260)},
        {zoom(12, {140, 110}), gaussian(6), motion(150, 2.0)},
        {gaussian(8), zoom(120, {150, 90})},
    };
    const QPoint origin(30, 20); // the image's top-left on the device
    for (std::size_t c = 0; c < chains.size(); ++c) {
        QImage source(240, 180, QImage::Format_ARGB32_Premultiplied);
        source.fill(Qt::transparent);
        {
            QPainter p(&source);
            p.fillRect(QRect(40, 30, 60, 50), QColor(200, 30, 30));
            p.fillRect(QRect(130, 90, 70, 60), QColor(20, 90, 220, 200));
            p.setBrush(QColor(250, 200, 0));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(170, 50), 25, 25);
        }
        QImage each = source;
        for (const Step& step : chains[c]) {
            ca::render::applyBlur(each, step, origin);
        }
        QImage together = source;
        const std::vector<QRect> whole(chains[c].size(), source.rect());
        ca::render::applyBlurs(together, chains[c], origin, whole, [](qint64) { return true; });
        const auto d = testing_support::compareImages(together, each);
        EXPECT_GE(d.psnr, 40.0) << "chain " << c << ": max delta " << d.maxChannelDelta;
    }
}

TEST(RenderBlur, ZoomBlurStreaksAwayFromTheCentre)
{
    QImage image = squareImage(64, 20);
    ca::render::zoomBlur(image, QPointF(32, 32), 16);
    EXPECT_EQ(qAlpha(image.pixel(32, 32)), 255);
    EXPECT_GT(qAlpha(image.pixel(46, 46)), 0);   // streaked outwards
    EXPECT_LT(qAlpha(image.pixel(46, 46)), 255);
    EXPECT_EQ(qAlpha(image.pixel(60, 60)), 0);   // beyond the zoom's reach
}

ca::render::ParticleCell dotCell()
{
    ca::render::ParticleCell cell;
    cell.contents = QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
    cell.contents.fill(Qt::white);
    cell.birthRate = 10;
    cell.lifetime = 2;
    cell.velocity = 10;
    return cell;
}

TEST(RenderParticles, BirthsAndDeathsFollowTheRates)
{
    ca::render::EmitterParams e;
    const auto frame = ca::render::simulateParticles(e, {dotCell()}, 5.0);
    // Born every 0.1 s, each living 2 s: 20 alive (those born in (3, 5]).
    EXPECT_NEAR(double(frame.particles.size()), 20, 1);
    e.birthRate = 2; // the layer's rate multiplies the cell's
    EXPECT_NEAR(double(ca::render::simulateParticles(e, {dotCell()}, 5.0).particles.size()), 40, 1);
    EXPECT_TRUE(ca::render::simulateParticles(e, {dotCell()}, -1).particles.empty());
}

TEST(RenderParticles, MotionIsClosedFormInTime)
{
    ca::render::EmitterParams e;
    auto cell = dotCell();
    cell.birthRate = 1;
    cell.lifetime = 10;
    cell.yAcceleration = -4;
    const auto frame = ca::render::simulateParticles(e, {cell}, 2.0);
    ASSERT_FALSE(frame.particles.empty());
    const auto& oldest = frame.particles.front(); // born at 0: 2 s old
    EXPECT_NEAR(oldest.position.x(), 20, 1e-9);
    EXPECT_NEAR(oldest.position.y(), -8, 1e-9);
}

TEST(RenderParticles, SameSeedSameParticlesOtherSeedOthers)
{
    ca::render::EmitterParams e;
    e.shape = ca::render::EmitterShape::Rectangle;
    e.width = 40;
    e.height = 20;
    e.seed = 3;
    auto cell = dotCell();
    cell.velocityRange = 5;
    cell.emissionRange = 3;
    const auto a = ca::render::simulateParticles(e, {cell}, 3.3);
    const auto b = ca::render::simulateParticles(e, {cell}, 3.3);
    ASSERT_EQ(a.particles.size(), b.particles.size());
    for (size_t i = 0; i < a.particles.size(); ++i) {
        EXPECT_EQ(a.particles[i].position, b.particles[i].position);
    }
    e.seed = 4;
    const auto c = ca::render::simulateParticles(e, {cell}, 3.3);
    EXPECT_NE(a.particles.front().position, c.particles.front().position);
}

TEST(RenderParticles, NestedCellsEmitFromTheirParticles)
{
    ca::render::EmitterParams e;
    auto parent = dotCell();
    parent.contents = QImage(); // emits only
    parent.birthRate = 1;
    parent.lifetime = 5;
    auto child = dotCell();
    child.velocity = 0;
    child.birthRate = 4;
    child.lifetime = 0.3;
    parent.cells.push_back(child);
    const auto frame = ca::render::simulateParticles(e, {parent}, 2.0);
    ASSERT_FALSE(frame.particles.empty());
    // A child with no velocity stays where its parent was at its birth: on the parent's path.
    for (const auto& p : frame.particles) {
        EXPECT_NEAR(p.position.y(), 0, 1e-9);
        EXPECT_GE(p.position.x(), 0);
    }
}

TEST(RenderParticles, OverBudgetKeepsTheNewestAndSaysSo)
{
    ca::render::EmitterParams e;
    auto cell = dotCell();
    cell.birthRate = 1e7;
    cell.lifetime = 100;
    QElapsedTimer timer;
    timer.start();
    const auto frame = ca::render::simulateParticles(e, {cell}, 50);
    EXPECT_TRUE(frame.overBudget);
    EXPECT_EQ(int(frame.particles.size()), ca::render::kMaxLiveParticles);
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(RenderEmitter, SameSceneAndTimeDrawIdentically)
{
    const auto& scene = render_test::scenes();
    const auto it = std::find_if(scene.begin(), scene.end(), [](const auto& s) { return std::string(s.name) == "emitter"; });
    ASSERT_NE(it, scene.end());
    const auto root = it->build();
    ca::Renderer first;
    ca::Renderer second;
    const QImage a = first.render(*root, 2.25, 1, QSize(64, 64));
    const QImage b = second.render(*root, 2.25, 1, QSize(64, 64));
    // Drawn after another time, with warm caches, still the same.
    (void)second.render(*root, 0.7, 1, QSize(64, 64));
    const QImage c = second.render(*root, 2.25, 1, QSize(64, 64));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_GT(first.lastStats().particles, 10);
}

TEST(RenderBudget, HugeReplicatorsStillRenderDegraded)
{
    auto root = render_test::makeRoot();
    auto outer = ca::ReplicatorLayer::layer();
    outer->setBounds({{0, 0}, {64, 64}});
    outer->setPosition({32, 32});
    outer->setInstanceCount(1000000);
    outer->setInstanceTransform(cg::Transform3D::makeTranslation(0.01, 0, 0));
    auto inner = ca::ReplicatorLayer::layer();
    inner->setBounds({{0, 0}, {64, 64}});
    inner->setPosition({32, 32});
    inner->setInstanceCount(1000000);
    auto dot = ca::Layer::layer();
    dot->setBounds({{0, 0}, {2, 2}});
    dot->setPosition({10, 10});
    dot->setBackgroundColor(render_test::rgb(1, 0, 0));
    inner->addSublayer(dot);
    outer->addSublayer(inner);
    root->addSublayer(outer);
    ca::Renderer renderer;
    QElapsedTimer timer;
    timer.start();
    const QImage image = renderer.render(*root, 0, 1, QSize(64, 64));
    const auto stats = renderer.lastStats();
    EXPECT_TRUE(stats.overBudget);
    EXPECT_LE(stats.replicatorInstances, ca::kMaxTotalInstances);
    EXPECT_GT(qAlpha(render_test::probe(image, 10.5, 10.5)), 0);
    EXPECT_LT(timer.elapsed(), 30000);
}

TEST(RenderShadow, ARendererThatDrewAShadowDrawsItAnewWhenTheShadowOrTheLayerChanges)
{
    // Two alike layers side by side: one frame draws the same shadow twice.
    auto root = ca::Layer::layer();
    root->setBounds({{0, 0}, {96, 64}});
    std::vector<std::shared_ptr<ca::Layer>> boxes;
    for (double x : {24.0, 72.0}) {
        auto box = ca::Layer::layer();
        box->setBounds({{0, 0}, {24, 24}});
        box->setPosition({x, 32});
        box->setBackgroundColor(render_test::rgb(1, 1, 1));
        box->setShadowOpacity(1);
        box->setShadowRadius(4);
        box->setShadowOffset({0, 6});
        box->setShadowColor(render_test::rgb(1, 0, 0));
        root->addSublayer(box);
        boxes.push_back(box);
    }
    ca::Renderer kept;
    auto afresh = [&] { return ca::Renderer().render(*root, 0, 1, QSize(96, 64)); };
    const QImage red = kept.render(*root, 0, 1, QSize(96, 64));
    EXPECT_EQ(red, afresh());
    for (const auto& box : boxes)
        box->setShadowColor(render_test::rgb(0, 0, 1));
    EXPECT_EQ(kept.render(*root, 0, 1, QSize(96, 64)), afresh()) << "a new colour";
    for (const auto& box : boxes)
        box->setShadowRadius(8);
    EXPECT_EQ(kept.render(*root, 0, 1, QSize(96, 64)), afresh()) << "a new radius";
    boxes[0]->setBounds({{0, 0}, {30, 20}});
    const QImage changed = kept.render(*root, 0, 1, QSize(96, 64));
    EXPECT_EQ(changed, afresh()) << "a new shape";
}

TEST(RenderExport, FramesRenderedInParallelMatchOneByOne)
{
    const auto& all = render_test::scenes();
    const auto root = std::find_if(all.begin(), all.end(), [](const auto& s) { return std::string(s.name) == "emitter"; })->build();
    ca::Renderer renderer;
    const std::vector<double> times = {0.2, 0.8, 1.4, 2.0, 2.6};
    std::vector<QImage> frames(times.size());
    std::mutex m;
    renderer.renderFrames(*root, times, 2, QSize(128, 128), [&](int i, const QImage& image) {
        std::lock_guard lock(m);
        frames[size_t(i)] = image;
    });
    // A sink that keeps only deep copies lets the renderer paint its frame images again:
    // nothing of an earlier frame may show through.
    std::vector<QImage> copies(times.size());
    renderer.renderFrames(*root, times, 2, QSize(128, 128), [&](int i, const QImage& image) {
        std::lock_guard lock(m);
        copies[size_t(i)] = image.copy();
    });
    // Export paints each frame in one band; so does the reference (bands are compared with
    // serial painting elsewhere, with their own tolerance).
    ca::RenderOptions serial;
    serial.bands = 1;
    for (size_t i = 0; i < times.size(); ++i) {
        ca::Renderer single(serial);
        const QImage expected = single.render(*root, times[i], 2, QSize(128, 128));
        EXPECT_LE(testing_support::compareImages(frames[i], expected).maxChannelDelta, 1) << i;
        EXPECT_LE(testing_support::compareImages(copies[i], expected).maxChannelDelta, 1) << i;
    }
}

TEST(RenderParallelBuild, ManySublayersBuildTheSamePictureOnManyThreads)
{
    // Over the threshold at which the root's subtrees are evaluated and built side by side.
    auto root = render_test::makeRoot();
    for (int i = 0; i < 150; ++i) {
        auto l = ca::Layer::layer();
        l->setBounds({{0, 0}, {10, 6}});
        l->setPosition({double(i % 15) * 4 + 4, double(i / 15) * 6 + 4});
        l->setBackgroundColor(render_test::rgb((i % 7) / 7.0, (i % 5) / 5.0, (i % 3) / 3.0, 0.8));
        l->setZPosition(double(i % 4));
        l->setTransform(cg::Transform3D::makeRotation(i * 0.1, 0, 0, 1));
        root->addSublayer(l);
    }
    ca::Renderer parallel;
    ca::RenderOptions serialOptions;
    serialOptions.bands = 1;
    ca::Renderer serial(serialOptions);
    const QImage a = parallel.render(*root, 0, 2, QSize(128, 128));
    const QImage b = serial.render(*root, 0, 2, QSize(128, 128));
    EXPECT_LE(testing_support::compareImages(a, b).maxChannelDelta, 1);
    EXPECT_EQ(parallel.lastStats().items, 150);
}

TEST(RenderGeometry, SingleSidedLayersVanishWhenTurnedAway)
{
    for (const bool doubleSided : {true, false}) {
        auto root = render_test::makeRoot();
        auto card = ca::Layer::layer();
        card->setBounds({{0, 0}, {40, 40}});
        card->setPosition({32, 32});
        card->setBackgroundColor(render_test::rgb(0, 0, 1));
        card->setTransform(cg::Transform3D::makeRotation(3.0, 0, 1, 0)); // nearly half a turn
        card->setDoubleSided(doubleSided);
        root->addSublayer(card);
        ca::Renderer renderer;
        const QImage image = renderer.render(*root, 0, 1, QSize(64, 64));
        EXPECT_EQ(qAlpha(render_test::probe(image, 32, 32)), doubleSided ? 255 : 0) << doubleSided;
    }
}

// A shape filled by a gradient sublayer masked to its path: the sublayer covers the inside,
// where half the stroke lies. Kept over the sublayers, the stroke shows whole; otherwise its
// inner half is under the sublayer, as with any layer's content.
TEST(RenderShape, StrokeAboveSublayersShowsWhole)
{
    for (const bool above : {false, true}) {
        auto root = render_test::makeRoot();
        auto shape = ca::ShapeLayer::layer();
        shape->setFrame({{12, 12}, {40, 40}});
        shape->setPath(std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithRect({{0, 0}, {40, 40}})));
        shape->setFillColor(render_test::rgb(1, 1, 1, 0));
        shape->setStrokeColor(render_test::rgb(1, 0, 0));
        shape->setLineWidth(8);
        shape->setStrokesAboveSublayers(above);
        auto gradient = ca::GradientLayer::layer();
        gradient->setFrame(shape->bounds());
        gradient->setColors({render_test::rgb(0, 0, 1), render_test::rgb(0, 0, 1)});
        auto mask = ca::ShapeLayer::layer();
        mask->setPath(shape->path());
        gradient->setMask(mask);
        shape->addSublayer(gradient);
        root->addSublayer(shape);
        ca::Renderer renderer;
        const QImage image = renderer.render(*root, 0, 1, QSize(64, 64));
        SCOPED_TRACE(above);
        EXPECT_PIXEL_NEAR(image, 10, 32, qRgb(255, 0, 0), 2);   // outer half
        EXPECT_PIXEL_NEAR(image, 14, 32, above ? qRgb(255, 0, 0) : qRgb(0, 0, 255), 2); // inner half
        EXPECT_PIXEL_NEAR(image, 32, 32, qRgb(0, 0, 255), 2);   // the gradient inside
    }
}

TEST(RenderBadInput, NonFiniteAndHugeValuesDrawTheRestOfTheScene)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto root = render_test::makeRoot();
    auto add = [&](const std::function<void(ca::Layer&)>& spoil) {
        auto l = ca::Layer::layer();
        l->setBounds({{0, 0}, {10, 10}});
        l->setPosition({32, 32});
        l->setBackgroundColor(render_test::rgb(1, 0, 0));
        spoil(*l);
        root->addSublayer(l);
    };
    add([&](ca::Layer& l) { l.setPosition({nan, 3}); });
    add([&](ca::Layer& l) { l.setBounds({{0, 0}, {1e300, 1e300}}); });
    add([&](ca::Layer& l) {
        cg::Transform3D t;
        t.m11 = inf;
        l.setTransform(t);
    });
    add([&](ca::Layer& l) {
        l.setShadowOpacity(1);
        l.setShadowRadius(1e12);
        l.setCornerRadius(nan);
    });
    add([&](ca::Layer& l) {
        auto f = ca::Filter::filterWithType(QStringLiteral("zoomBlur"));
        f->setValueForKey(nan, QStringLiteral("inputAmount"));
        l.setFilters({ns::Value(std::static_pointer_cast<ns::Object>(f))});
    });
    auto good = ca::Layer::layer();
    good->setBounds({{0, 0}, {8, 8}});
    good->setPosition({6, 6});
    good->setBackgroundColor(render_test::rgb(0, 1, 0));
    root->addSublayer(good);
    ca::Renderer renderer;
    const QImage image = renderer.render(*root, 0, 1, QSize(64, 64));
    EXPECT_EQ(render_test::probe(image, 6, 6), qRgb(0, 255, 0));
}

TEST(RenderScale, ScaleTwoMatchesScaleOneDownsampled)
{
    const auto root = render_test::scenes().front().build();
    ca::Renderer renderer;
    const QImage one = renderer.render(*root, 0, 1, QSize(64, 64));
    const QImage two = renderer.render(*root, 0, 2, QSize(128, 128));
    const QImage down = two.scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_GT(testing_support::compareImages(down, one).psnr, 25);
}

} // namespace

namespace {

// A mask that fits the filled rectangle only up to rounding still replaces the rectangle: a
// clip would cost far more and draw the same.
TEST(RenderMask, MaskWithinRoundingOfTheRectReplacesIt)
{
    QPainterPath rect;
    rect.addRect(QRectF(0, 0, 95.8457, 60));
    QPainterPath ellipse;
    ellipse.addEllipse(QRectF(0, -1.4e-14, 95.8457 + 1e-13, 60));
    const ca::render::CachedPath rectPath{std::make_shared<QPainterPath>(rect), rect.boundingRect()};
    const ca::render::CachedPath maskPath{std::make_shared<QPainterPath>(ellipse), ellipse.boundingRect()};
    ca::render::RenderList out;
    ca::render::ContentTarget t;
    t.frame = QRect(0, 0, 100, 100);
    t.out = &out;
    t.maskShape = &maskPath;
    auto maskClip = std::make_shared<ca::render::ClipChain>();
    maskClip->path = ellipse;
    maskClip->deviceBounds = t.frame;
    t.maskClip = maskClip;
    t.addFill(rectPath, QColor(Qt::red), 1, true);
    ASSERT_EQ(out.items().size(), 1u);
    EXPECT_EQ(out.items()[0].path, maskPath.path);
    EXPECT_EQ(out.items()[0].clip, nullptr);

    // A mask that really reaches outside is clipped.
    QPainterPath wide;
    wide.addEllipse(QRectF(-5, 0, 110, 60));
    const ca::render::CachedPath widePath{std::make_shared<QPainterPath>(wide), wide.boundingRect()};
    t.maskShape = &widePath;
    t.addFill(rectPath, QColor(Qt::red), 1, true);
    ASSERT_EQ(out.items().size(), 2u);
    EXPECT_EQ(out.items()[1].path, rectPath.path);
    EXPECT_EQ(out.items()[1].clip, t.maskClip);
}

} // namespace

namespace {

// Frames rendered side by side each end a frame: an entry every frame uses must not be dropped
// and made again just because several frames ended while it was in use.
TEST(RenderCache, EntriesSurviveFramesRenderedSideBySide)
{
    ca::Renderer::Caches caches;
    int made = 0;
    auto make = [&] {
        ++made;
        return QPainterPath(QPointF(1, 1));
    };
    for (int round = 0; round < 20; ++round) {
        for (int f = 0; f < 8; ++f) {
            caches.beginFrame();
            caches.path(42, make);
        }
        for (int f = 0; f < 8; ++f) {
            caches.endFrame();
        }
    }
    EXPECT_EQ(made, 1);
    // One nobody asks for any more still goes.
    for (int i = 0; i < 400; ++i) {
        caches.beginFrame();
        caches.endFrame();
    }
    caches.path(42, make);
    EXPECT_EQ(made, 2);
}

// An opaque 32-bit image (a video frame) is read as premultiplied from its own bytes: the same
// pixels, no copy, and the bytes stay valid after the caller lets its image go.
TEST(RenderCache, AnOpaqueImageIsDrawnFromItsOwnBytes)
{
    ca::Renderer::Caches caches;
    QImage frame(8, 4, QImage::Format_RGB32);
    frame.fill(QColor(200, 40, 10));
    frame.setPixelColor(3, 2, QColor(0, 90, 250));
    auto image = std::make_shared<cg::Image>(frame);
    const QImage read = ca::render::premultipliedImage(*image, caches);
    ASSERT_EQ(read.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(read.constBits(), frame.constBits());
    const QImage expected = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    frame = QImage();
    image.reset();
    EXPECT_EQ(read, expected);
}

} // namespace

// Two stops at one location make a hard edge between their colours, as a drawn stripe does:
// both colours show on either side of it, with no blend between them.
TEST(RenderGradient, StopsAtOneLocationMakeAHardEdge)
{
    struct Case {
        QString type;
        std::vector<double> locations;
        double x;
        QRgb expected;
    };
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    const std::vector<Case> cases{
        {ca::kGradientAxial, {0, 0.5, 0.5, 1}, 30, red},
        {ca::kGradientAxial, {0, 0.5, 0.5, 1}, 34, blue},
        // Out of order: the third location is taken as the second's, as SVG clamps offsets.
        {ca::kGradientAxial, {0, 0.5, 0.2, 1}, 34, blue},
        {ca::kGradientRadial, {0, 0.5, 0.5, 1}, 32 + 14, red},
        {ca::kGradientRadial, {0, 0.5, 0.5, 1}, 32 + 18, blue},
    };
    for (const Case& c : cases) {
        auto root = render_test::makeRoot();
        auto gradient = ca::GradientLayer::layer();
        gradient->setFrame({{0, 0}, {64, 64}});
        gradient->setType(c.type);
        gradient->setColors({render_test::rgb(1, 0, 0), render_test::rgb(1, 0, 0), render_test::rgb(0, 0, 1),
                             render_test::rgb(0, 0, 1)});
        gradient->setLocations(c.locations);
        if (c.type == ca::kGradientRadial) {
            gradient->setStartPoint({0.5, 0.5});
            gradient->setEndPoint({1, 1}); // a radius of half the width
        } else {
            gradient->setStartPoint({0, 0.5});
            gradient->setEndPoint({1, 0.5});
        }
        root->addSublayer(gradient);
        ca::Renderer renderer;
        const QImage image = renderer.render(*root, 0, 1, QSize(64, 64));
        SCOPED_TRACE(testing::Message() << c.type.toStdString() << " at x " << c.x);
        EXPECT_PIXEL_NEAR(image, c.x, 32, c.expected, 4);
    }
}

// A miter join is bevelled where the miter's length over the line width passes the miter
// limit, and kept up to it.
TEST(RenderShape, MiterLimitIsTheMiterLengthOverTheLineWidth)
{
    for (const double ratio : {3.6, 4.5, 7.5}) {
        const double half = std::asin(1 / ratio); // half the angle between the two lines
        auto root = render_test::makeRoot();
        auto shape = ca::ShapeLayer::layer();
        shape->setFrame({{0, 0}, {64, 64}});
        cg::BezierPath p;
        p.moveToPoint({50 - 40 * std::cos(half), 32 + 40 * std::sin(half)});
        p.lineToPoint({50, 32});
        p.lineToPoint({50 - 40 * std::cos(half), 32 - 40 * std::sin(half)});
        shape->setPath(std::make_shared<cg::BezierPath>(p));
        shape->setFillColor({});
        shape->setStrokeColor(render_test::rgb(0, 0, 0));
        shape->setLineWidth(2);
        shape->setLineJoin(ca::kLineJoinMiter);
        shape->setMiterLimit(4);
        root->addSublayer(shape);
        ca::Renderer renderer;
        const QImage image = renderer.render(*root, 0, 4, QSize(256, 256));
        // The miter's tip lies half its length (ratio · width / 2) beyond the join point.
        const double tip = 50 + ratio * 2 / 2;
        SCOPED_TRACE(ratio);
        const bool mitered = ratio <= 4;
        EXPECT_EQ(qAlpha(render_test::scaledProbe(image, tip - 0.6, 32)) > 128, mitered);
        EXPECT_GT(qAlpha(render_test::scaledProbe(image, 50.2, 32)), 128); // the bevel's part stays
    }
}

// A layer's opacity applies to its picture as a whole: where its stroke lies over its fill,
// the stroke shows as it does beside the fill, not darkened by the fill below it.
TEST(RenderOpacity, AFillAndItsStrokeAreCompositedAsOne)
{
    auto root = render_test::makeRoot();
    root->setBackgroundColor(render_test::rgb(1, 1, 1));
    auto shape = ca::ShapeLayer::layer();
    shape->setFrame({{16, 16}, {32, 32}});
    shape->setPath(std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithRect({{0, 0}, {32, 32}})));
    shape->setFillColor(render_test::rgb(1, 0, 0));
    shape->setStrokeColor(render_test::rgb(0, 0, 1));
    shape->setLineWidth(8);
    shape->setOpacity(0.5f);
    root->addSublayer(shape);
    ca::Renderer renderer;
    const QImage image = renderer.render(*root, 0, 1, QSize(64, 64));
    const QRgb outer = render_test::probe(image, 13, 32), inner = render_test::probe(image, 18, 32);
    EXPECT_TRUE(render_test::near(inner, outer, 3)) << std::hex << inner << " " << outer;
    EXPECT_PIXEL_NEAR(image, 32, 32, qRgb(255, 128, 128), 3); // the fill alone, at half
}
