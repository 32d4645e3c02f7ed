/*
 * Draws into small bitmap contexts and reads back single pixels to check coordinates, clipping,
 * strokes, shadows, layers, gradients, images and masks. A new bitmap is fully transparent, so
 * alpha 0 at a pixel means that no drawing reached it. Sample points sit away from edges where an
 * exact colour is expected, and tolerances cover blur and blending. Gradient and Shadow are also
 * tested as values without any drawing, and the final test runs a context that has no device.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <limits>

#include "platform/cg/Gradient.h"
#include "platform/cg/GraphicsContext.h"
#include "platform/cg/Shadow.h"

using namespace cg;

namespace {

// Pixel at (x, y) counted from the bottom-left corner, as y-up drawing sees it.
QColor pixelUp(const QImage& img, int x, int y) { return img.pixelColor(x, img.height() - 1 - y); }

} // namespace

TEST(GraphicsContext, BitmapContextIsYUpUnlessFlipped) {
    auto up = GraphicsContext::bitmapContext(20, 20);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->bitmap()->format(), QImage::Format_RGBA8888_Premultiplied);
    up->setFillColor(Color::redColor());
    up->fillRect(makeRect(0, 0, 10, 5));
    QImage img = up->makeImage();
    EXPECT_EQ(pixelUp(img, 2, 2), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(2, 2).alpha(), 0);  // the top row stays empty

    // With the third argument set, y grows downwards, so the same rectangle now covers the top
    // rows and is read with plain image coordinates.
    auto down = GraphicsContext::bitmapContext(20, 20, true);
    down->setFillColor(Color::redColor());
    down->fillRect(makeRect(0, 0, 10, 5));
    EXPECT_EQ(down->makeImage().pixelColor(2, 2), QColor(Qt::red));

    // Creation fails with an empty pointer, which callers must check. A zero width is refused, and
    // so is a size that would need 40 GB at four bytes a pixel.
    EXPECT_FALSE(GraphicsContext::bitmapContext(0, 10));
    EXPECT_FALSE(GraphicsContext::bitmapContext(100000, 100000));
}

TEST(GraphicsContext, StateStackAndTransform) {
    auto ctx = GraphicsContext::bitmapContext(40, 40);
    ctx->saveGState();
    ctx->translateCTM(20, 20);
    ctx->scaleCTM(2, 2);
    // Later transforms act on the inner coordinates, so the point is scaled first and then moved:
    // 1 · 2 + 20 = 22. The opposite order would give (1 + 20) · 2 = 42.
    EXPECT_EQ(ctx->getCTM().transformPoint({1, 1}), (Point{22, 22}));
    ctx->setFillColor(Color::blueColor());
    ctx->fillRect(makeRect(0, 0, 5, 5));  // device 20…30
    // One restore brings back the transform and the fill colour together; black is the colour a
    // context starts with.
    ctx->restoreGState();
    ctx->restoreGState();  // unbalanced: ignored
    EXPECT_TRUE(ctx->getCTM().isIdentity());
    EXPECT_EQ(ctx->fillColor(), Color::blackColor());
    const QImage img = ctx->makeImage();
    EXPECT_EQ(pixelUp(img, 25, 25), QColor(Qt::blue));
    EXPECT_EQ(pixelUp(img, 15, 25).alpha(), 0);
    // With no clip set, the box is the whole bitmap.
    EXPECT_EQ(ctx->clipBoundingBox(), makeRect(0, 0, 40, 40));
}

TEST(GraphicsContext, EvenOddClipLeavesARing) {
    auto ctx = GraphicsContext::bitmapContext(30, 30);
    ctx->addRect(makeRect(0, 0, 30, 30));
    ctx->addRect(makeRect(10, 10, 10, 10));
    // The inner square lies inside both rectangles, an even count, so it drops out of the clip.
    ctx->eoClip();
    // The box encloses the clip's outer edge and says nothing about the hole, so it cannot serve
    // as an exact test of what will be painted.
    EXPECT_EQ(ctx->clipBoundingBox(), makeRect(0, 0, 30, 30));
    ctx->setFillColor(Color::greenColor());
    ctx->fillRect(makeRect(0, 0, 30, 30));
    const QImage img = ctx->makeImage();
    EXPECT_EQ(pixelUp(img, 5, 5), QColor(Qt::green));
    EXPECT_EQ(pixelUp(img, 15, 15).alpha(), 0);

    auto box = GraphicsContext::bitmapContext(30, 30);
    // The box comes back in the same y-up coordinates that the clip was given in.
    box->clipToRect(makeRect(5, 6, 10, 4));
    EXPECT_EQ(box->clipBoundingBox(), makeRect(5, 6, 10, 4));
}

TEST(GraphicsContext, StrokesWithDashesAndWidth) {
    auto ctx = GraphicsContext::bitmapContext(40, 10);
    ctx->setStrokeColor(Color::blackColor());
    ctx->setLineWidth(4);
    const double dash[] = {8, 8};
    // The arguments are the phase, the lengths and how many lengths there are. Starting at phase 0
    // the line is on for 0…8, off for 8…16 and on for 16…24, which the samples at 4, 12 and 20 hit
    // in turn. Width 4 around y = 5 paints 3…7, so row 8 stays empty.
    ctx->setLineDash(0, dash, 2);
    ctx->moveToPoint({0, 5});
    ctx->addLineToPoint({40, 5});
    ctx->strokePath();
    // Stroking uses up the current path, so a second stroke would need the path built again.
    EXPECT_TRUE(ctx->isPathEmpty());
    const QImage img = ctx->makeImage();
    EXPECT_EQ(pixelUp(img, 4, 5).alpha(), 255);
    EXPECT_EQ(pixelUp(img, 12, 5).alpha(), 0);
    EXPECT_EQ(pixelUp(img, 20, 5).alpha(), 255);
    EXPECT_EQ(pixelUp(img, 4, 8).alpha(), 0);  // beyond half the width
}

TEST(GraphicsContext, StrokesSolidWhereTheDashesNeverEnd) {
    auto ctx = GraphicsContext::bitmapContext(40, 10);
    ctx->setStrokeColor(Color::blackColor());
    ctx->setLineWidth(4);
    // The gap has no end, so the pattern can never repeat. The context must then draw an unbroken
    // line: 12 and 36 both lie past the first 8 units, where taking the dash literally would leave
    // nothing.
    const double dash[] = {8, std::numeric_limits<double>::infinity()};
    ctx->setLineDash(0, dash, 2);
    ctx->moveToPoint({0, 5});
    ctx->addLineToPoint({40, 5});
    ctx->strokePath();
    const QImage img = ctx->makeImage();
    EXPECT_EQ(pixelUp(img, 12, 5).alpha(), 255);
    EXPECT_EQ(pixelUp(img, 36, 5).alpha(), 255);
}

TEST(GraphicsContext, ReplacePathWithStrokedPath) {
    auto ctx = GraphicsContext::bitmapContext(10, 10);
    ctx->setLineWidth(6);
    ctx->moveToPoint({0, 0});
    ctx->addLineToPoint({100, 0});
    // The path becomes the outline of its own stroke, 3 units to each side for width 6. It is not
    // cut to the bitmap: x = 50 is far outside the 10 pixels of width and still hits.
    ctx->replacePathWithStrokedPath();
    const CGPath outline = ctx->copyPath();
    EXPECT_TRUE(outline.containsPoint({50, 2.9}, false));
    EXPECT_FALSE(outline.containsPoint({50, 3.1}, false));
}

TEST(GraphicsContext, ShadowFallsAtTheOffset) {
    auto ctx = GraphicsContext::bitmapContext(40, 40);
    // The offset follows y-up, so (5, −5) points right and down. The square at 10…20 by 20…30
    // casts its shadow on 15…25 by 15…25, and (22, 17) lies in the shadow alone. Blur 0 keeps the
    // edge hard, which allows an exact black.
    ctx->setShadowWithColor({5, -5}, 0, Color::blackColor());
    ctx->setFillColor(Color::redColor());
    ctx->fillRect(makeRect(10, 20, 10, 10));
    QImage img = ctx->makeImage();
    EXPECT_EQ(pixelUp(img, 15, 25), QColor(Qt::red));
    EXPECT_EQ(pixelUp(img, 22, 17), QColor(Qt::black));  // right of and below the square
    EXPECT_EQ(pixelUp(img, 8, 25).alpha(), 0);

    auto blurred = GraphicsContext::bitmapContext(40, 40);
    // Without an offset the shadow hides behind the square, so only the blur can colour x = 13,
    // two columns outside its edge at 15. The bounds are loose because just a partial alpha is
    // required, not a particular falloff.
    blurred->setShadowWithColor({0, 0}, 6, Color::blackColor());
    blurred->fillRect(makeRect(15, 15, 10, 10));
    img = blurred->makeImage();
    const int edge = pixelUp(img, 13, 20).alpha();
    EXPECT_GT(edge, 10);   // the blur reaches outside the square
    EXPECT_LT(edge, 250);
}

// A shape's shadow is cast from the shape's neighbourhood only; it must come out the same as
// one cast from the whole device (drawn through the painter, whose reach is unknown), under a
// turned and scaled CTM, for fills, mitred strokes and shapes at the device's edge.
TEST(GraphicsContext, ShadowFromTheShapesNeighbourhoodMatchesTheWholeDevice) {
    struct Case {
        const char* name;
        Rect rect;
        bool stroke;
    };
    for (const Case c : {Case{"fill", makeRect(30, 40, 12, 8), false}, Case{"mitred stroke", makeRect(30, 40, 12, 8), true},
                         Case{"at the edge", makeRect(-6, 70, 20, 20), false}}) {
        SCOPED_TRACE(c.name);
        // Both contexts get the same state from one place, so any difference between the pictures
        // comes from the route the drawing takes.
        auto setUp = [](GraphicsContext& ctx) {
            ctx.translateCTM(50, 10);
            ctx.rotateCTM(0.5);
            ctx.scaleCTM(1.5, 1.5);
            ctx.setShadowWithColor({3, -4}, 6, Color::colorWithDeviceRed(0.2, 0.3, 0.4, 0.8));
            ctx.setFillColor(Color::redColor());
            ctx.setStrokeColor(Color::blueColor());
            ctx.setLineWidth(5);
        };
        auto bounded = GraphicsContext::bitmapContext(120, 100);
        setUp(*bounded);
        if (c.stroke)
            bounded->strokeRect(c.rect);
        else
            bounded->fillRect(c.rect);
        auto whole = GraphicsContext::bitmapContext(120, 100);
        setUp(*whole);
        // The pen has to repeat the stroke state of the bounded context: width 5, flat caps and
        // mitred joins with a limit of 10. With any other join the corners, and so their shadows,
        // would differ for reasons unrelated to the shadow's reach.
        QPen pen(QColor(Qt::blue), 5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        const QRectF r(c.rect.origin.x, c.rect.origin.y, c.rect.size.width, c.rect.size.height);
        // The rectangle is passed on in user coordinates, so the painter must already carry the
        // context's transform.
        whole->drawWithPainter([&](QPainter& painter) {
            QPainterPath path;
            path.addRect(r);
            if (c.stroke)
                painter.strokePath(path, pen);
            else
                painter.fillPath(path, QBrush(Qt::red));
        });
        // Whole images are compared, so a single blurred pixel cut off at the border of the
        // neighbourhood makes the case fail.
        EXPECT_EQ(bounded->makeImage(), whole->makeImage());
    }
    // A shape far beyond the device casts nothing and converts no far coordinate.
    auto far = GraphicsContext::bitmapContext(20, 20);
    far->setShadowWithColor({0, 0}, 4, Color::blackColor());
    // At this size 1e300 + 10 rounds back to 1e300, and the value is beyond any built-in integer
    // type.
    far->fillRect(makeRect(1e300, 1e300, 10, 10));
    EXPECT_EQ(far->makeImage().pixelColor(10, 10).alpha(), 0);
}

TEST(GraphicsContext, TransparencyLayerCompositesOnce) {
    auto ctx = GraphicsContext::bitmapContext(30, 10);
    // The alpha set before the layer applies to the finished layer. Inside, it starts again at 1,
    // and ending the layer brings 0.5 back.
    ctx->setAlpha(0.5);
    ctx->beginTransparencyLayer();
    EXPECT_EQ(ctx->alpha(), 1);
    // The fills overlap on 10…20. Drawn directly at half alpha, that part would reach 1 − 0.5 ·
    // 0.5 = 0.75, about 191, instead of the 128 expected at x = 15.
    ctx->fillRect(makeRect(0, 0, 20, 10));
    ctx->fillRect(makeRect(10, 0, 20, 10));
    ctx->endTransparencyLayer();
    ctx->endTransparencyLayer();  // unbalanced: ignored
    EXPECT_EQ(ctx->alpha(), 0.5);
    const QImage img = ctx->makeImage();
    // The overlap is no darker than the rest: the layer is one picture at half alpha.
    EXPECT_NEAR(pixelUp(img, 5, 5).alpha(), 128, 2);
    EXPECT_NEAR(pixelUp(img, 15, 5).alpha(), 128, 2);
}

TEST(GraphicsContext, LinearGradientExtends) {
    const Gradient g(Color::redColor(), Color::blueColor());
    // The axis runs from x = 10 to x = 30, so columns 2 and 38 are painted only when the end
    // colours are extended past it. The middle is the same in both runs.
    for (unsigned options : {0u, unsigned(kGradientDrawsBeforeStartingLocation | kGradientDrawsAfterEndingLocation)}) {
        auto ctx = GraphicsContext::bitmapContext(40, 4);
        ctx->drawLinearGradient(g, {10, 0}, {30, 0}, options);
        const QImage img = ctx->makeImage();
        const bool extends = options != 0;
        EXPECT_EQ(pixelUp(img, 2, 2).alpha(), extends ? 255 : 0);
        EXPECT_EQ(pixelUp(img, 38, 2).alpha(), extends ? 255 : 0);
        const QColor mid = pixelUp(img, 20, 2);
        // The centre of pixel 20 is at 20.5, slightly past halfway: red is about 255 · 0.475 =
        // 121, inside the tolerance of 8.
        EXPECT_NEAR(mid.red(), 128, 8);
        EXPECT_NEAR(mid.blue(), 128, 8);
    }
}

TEST(GraphicsContext, RadialGradientStopsAtTheEndCircle) {
    const Gradient g(Color::whiteColor(), Color::blackColor());
    auto ctx = GraphicsContext::bitmapContext(40, 40);
    // Radii 0 and 10 share a centre, so the colour depends on the distance from it. Pixel 27 has
    // its centre about 7.5 away, which gives 255 · 0.25, or about 64. With no options set, nothing
    // is painted beyond radius 10.
    ctx->drawRadialGradient(g, {20, 20}, 0, {20, 20}, 10, 0);
    const QImage img = ctx->makeImage();
    EXPECT_GT(pixelUp(img, 20, 20).red(), 225);  // half a pixel off the centre
    EXPECT_LT(pixelUp(img, 27, 20).red(), 100);
    EXPECT_EQ(pixelUp(img, 2, 2).alpha(), 0);
}

TEST(GraphicsContext, GradientInPathAtAngle) {
    const Gradient g(Color::redColor(), Color::blueColor());
    auto ctx = GraphicsContext::bitmapContext(40, 40);
    const BezierPath oval = BezierPath::bezierPathWithOvalInRect(makeRect(0, 0, 40, 40));
    // The angle turns anticlockwise from the x axis, so 90 runs up the 40 units of height. Row 2
    // is about 6 % of the way, which leaves red near 239; row 37 mirrors that in blue.
    g.drawInBezierPath(*ctx, oval, 90);  // bottom red, top blue
    const QImage img = ctx->makeImage();
    EXPECT_GT(pixelUp(img, 20, 2).red(), 200);
    EXPECT_GT(pixelUp(img, 20, 37).blue(), 200);
    EXPECT_EQ(pixelUp(img, 1, 1).alpha(), 0);  // outside the oval
}

TEST(GraphicsContext, ImagesDrawUprightWithInterpolation) {
    // Only one of the four pixels is red, so a picture drawn upside down or mirrored would move it
    // out of the corner that is sampled.
    QImage src(2, 2, QImage::Format_ARGB32);
    src.fill(Qt::blue);
    src.setPixelColor(0, 0, Qt::red);  // top-left in the image
    for (bool flipped : {false, true}) {
        auto ctx = GraphicsContext::bitmapContext(20, 20, flipped);
        // Each source pixel grows to a 10 by 10 block; without smoothing the blocks keep their
        // pure colours and can be compared exactly.
        ctx->setInterpolationQuality(InterpolationQuality::None);
        ctx->drawImage(makeRect(0, 0, 20, 20), src);
        const QImage img = ctx->makeImage();
        // Pixels are read in image coordinates for both settings, because the picture has to stand
        // upright in the bitmap whichever way y grows.
        EXPECT_EQ(img.pixelColor(2, 2), QColor(Qt::red)) << flipped;
        EXPECT_EQ(img.pixelColor(17, 17), QColor(Qt::blue)) << flipped;
    }
}

TEST(GraphicsContext, MaskClipsUntilRestore) {
    QImage mask(2, 1, QImage::Format_Grayscale8);
    mask.setPixelColor(0, 0, Qt::white);
    mask.setPixelColor(1, 0, Qt::black);
    auto ctx = GraphicsContext::bitmapContext(20, 10);
    // The mask belongs to the saved state, so restoring is what removes it.
    ctx->saveGState();
    // White lets drawing through and black blocks it. Two mask pixels stretched over 20 columns
    // open the left half and close the right; the samples at 2 and 17 keep clear of the border at
    // 10.
    ctx->clipToMask(makeRect(0, 0, 20, 10), mask);
    ctx->fillRect(makeRect(0, 0, 20, 10));
    ctx->restoreGState();
    // This fill covers only the two lowest rows, so (17, 5) still shows what the mask held back
    // from the first fill, while (17, 1) shows the second one.
    ctx->fillRect(makeRect(0, 0, 20, 2));
    const QImage img = ctx->makeImage();
    EXPECT_EQ(pixelUp(img, 2, 5).alpha(), 255);
    EXPECT_EQ(pixelUp(img, 17, 5).alpha(), 0);
    EXPECT_EQ(pixelUp(img, 17, 1).alpha(), 255);  // after the restore the mask is gone
}

TEST(GraphicsContext, CurrentContextScope) {
    auto ctx = GraphicsContext::bitmapContext(10, 10);
    EXPECT_EQ(GraphicsContext::currentContext(), nullptr);
    {
        // The scope makes the context current for as long as it lives, and the inner braces end it
        // before the check for null. It is given a raw pointer, so ctx stays the owner and must
        // outlive it.
        CurrentContextScope scope(ctx.get());
        EXPECT_EQ(GraphicsContext::currentContext(), ctx.get());
        Shadow s({2, 2}, 3, Color::redColor());
        // Neither this call nor the gradient below names a context; both act on the current one,
        // so they belong inside the scope.
        s.set();
        // Two equal ends give one flat colour, so the pixel can be compared exactly wherever it is
        // taken.
        const Gradient g(Color::redColor(), Color::redColor());
        g.drawInBezierPath(BezierPath::bezierPathWithRect(makeRect(0, 0, 10, 10)), 0);
    }
    EXPECT_EQ(GraphicsContext::currentContext(), nullptr);
    EXPECT_EQ(pixelUp(ctx->makeImage(), 5, 5), QColor(Qt::red));
}

TEST(Gradient, InterpolatedColours) {
    const Gradient g({Color::colorWithCalibratedRed(1, 0, 0, 1), Color::colorWithCalibratedRed(0, 0, 1, 0.5),
                      Color::colorWithCalibratedWhite(1, 1)},
                     {0.0, 0.5, 1.0});
    struct Case {
        double location;
        Color expected;
    };
    // Locations outside 0…1 take the nearest end colour. Between stops every component, alpha
    // included, is blended directly: 0.25 is halfway from the first stop to the second, so alpha
    // is (1 + 0.5) / 2 = 0.75.
    const Case cases[] = {
        {-1, Color::colorWithCalibratedRed(1, 0, 0, 1)},
        {0, Color::colorWithCalibratedRed(1, 0, 0, 1)},
        {0.25, Color::colorWithCalibratedRed(0.5, 0, 0.5, 0.75)},
        {0.5, Color::colorWithCalibratedRed(0, 0, 1, 0.5)},
        {0.75, Color::colorWithCalibratedRed(0.5, 0.5, 1, 0.75)},
        {2, Color::colorWithCalibratedRed(1, 1, 1, 1)},  // the grey stop was converted to RGB
    };
    for (const auto& c : cases)
        EXPECT_EQ(g.interpolatedColorAtLocation(c.location), c.expected) << c.location;
    EXPECT_EQ(g.numberOfColorStops(), 3);
    Color color;
    double location = -1;
    g.getColor(&color, &location, 1);
    EXPECT_EQ(location, 0.5);
    g.getColor(&color, &location, 7);  // out of range: untouched
    EXPECT_EQ(location, 0.5);
    // A gradient without stops still answers, with a clear colour.
    EXPECT_TRUE(Gradient().interpolatedColorAtLocation(0.5).isClear());

    // Without locations the stops are spread evenly, so the last of three lands at 1.
    const Gradient spread({Color::redColor(), Color::greenColor(), Color::blueColor()});
    double third = 0;
    // A null pointer skips the output that is not wanted.
    spread.getColor(nullptr, &third, 2);
    EXPECT_EQ(third, 1.0);
    EXPECT_EQ(spread.copy(), spread);
    EXPECT_EQ(spread.copy().hash(), spread.hash());
    EXPECT_FALSE(spread == g);
}

TEST(Shadow, DefaultsAndEquality) {
    Shadow s;
    // The default colour is black at one third alpha.
    EXPECT_EQ(s.shadowColor(), Color::colorWithCalibratedWhite(0, 1.0 / 3));
    EXPECT_EQ(s.shadowBlurRadius(), 0);
    // A negative radius is stored as 0.
    s.setShadowBlurRadius(-3);
    EXPECT_EQ(s.shadowBlurRadius(), 0);
    Shadow t = s.copy();
    EXPECT_EQ(t, s);
    // The copy is independent: changing its offset leaves s as it was, and the offset takes part
    // in both equality and the hash.
    t.setShadowOffset({1, -1});
    EXPECT_FALSE(t == s);
    EXPECT_NE(t.hash(), s.hash());
}

TEST(GraphicsContext, WithoutADeviceEverythingIsANoOp) {
    // There is nothing to draw on, yet each call below has to return normally. State, layer and
    // mask calls are nested and balanced as in real drawing, and the shadow is set first so that
    // the fill runs with it active.
    GraphicsContext ctx(nullptr, 10, false);
    ctx.saveGState();
    ctx.setShadow({1, 1}, 2);
    ctx.fillRect(makeRect(0, 0, 5, 5));
    ctx.beginTransparencyLayer();
    ctx.strokeEllipseInRect(makeRect(0, 0, 5, 5));
    QImage mask(2, 2, QImage::Format_Grayscale8);
    // The mask is a filled, valid image, so a bad mask cannot be the reason for doing nothing.
    mask.fill(Qt::white);
    ctx.clipToMask(makeRect(0, 0, 5, 5), mask);
    ctx.endTransparencyLayer();
    ctx.clearRect(makeRect(0, 0, 5, 5));
    ctx.restoreGState();
    // With no bitmap behind the context, the result is a null image.
    EXPECT_TRUE(ctx.makeImage().isNull());
}
