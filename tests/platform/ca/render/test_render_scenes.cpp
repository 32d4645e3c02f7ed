/*
 * Builds the small layer trees that the rendering tests draw, along with the helpers for making
 * them and reading the pixels back. Each scene function starts from a 64 × 64 point root, hangs
 * its layers on it and returns the root, and scenes() pairs these functions with names so that a
 * tree is made only when its function is called. Layer coordinates run upwards while image rows
 * run downwards, and probe() converts between them. The text scenes take their font from
 * testFontFamily(), which registers it on first use and so needs the Qt GUI application to exist
 * already.
 */
#include "test_render_scenes.h"

#include "platform/ca/BasicAnimation.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ca/Filter.h"
#include "platform/ca/GradientLayer.h"
#include "platform/ca/ReplicatorLayer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/TextLayer.h"
#include "platform/ca/TransformLayer.h"
#include "platform/cg/AttributedString.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Font.h"
#include "platform/cg/Image.h"

#include <QFontDatabase>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace render_test {

using ca::Layer;

cg::Color rgb(double r, double g, double b, double a)
{
    return cg::Color{r, g, b, a};
}

std::shared_ptr<Layer> makeRoot()
{
    auto root = Layer::layer();
    root->setBounds({{0, 0}, {64, 64}});
    // A position places the anchor point, by default the middle of the bounds, so (32, 32) puts
    // the root's lower-left corner at the origin.
    root->setPosition({32, 32});
    return root;
}

namespace {

// Takes the lower-left corner and converts it to the centre that a position stands for: box(12,
// 27, 40, 10) is placed at (32, 32). A caller that changes the anchor point afterwards must set
// the position again, as geometry() does.
template <class L = Layer>
std::shared_ptr<L> box(double x, double y, double w, double h, cg::Color color = {})
{
    auto l = L::layer();
    l->setBounds({{0, 0}, {w, h}});
    l->setPosition({x + w / 2, y + h / 2});
    l->setBackgroundColor(color);
    return l;
}

ca::PathRef pathOf(const cg::BezierPath& p)
{
    return std::make_shared<cg::BezierPath>(p);
}

cg::BezierPath star(double cx, double cy, double r)
{
    // Five points joined every second one: the middle pentagon is inside twice.
    cg::BezierPath p;
    for (int i = 0; i < 5; ++i) {
        // Starts at the top and turns 4 pi / 5, or 144 degrees, each time. That is two steps
        // between points 72 degrees apart, which makes the lines cross.
        const double a = std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
        const cg::Point pt{cx + r * std::cos(a), cy + r * std::sin(a)};
        i == 0 ? p.moveToPoint(pt) : p.lineToPoint(pt);
    }
    p.closePath();
    return p;
}

std::shared_ptr<cg::Image> imageOf(const QImage& image)
{
    return std::make_shared<cg::Image>(image);
}

QImage dot(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The soft rim keeps the particles smooth when the emitter scales and spins them.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(0, 0, size, size));
    return image;
}


std::shared_ptr<Layer> geometry()
{
    auto root = makeRoot();
    auto bar = box(12, 27, 40, 10, rgb(0.9, 0.1, 0.1));
    // Turns the bar 30 degrees about its own centre, which is also the centre of the root.
    bar->setTransform(cg::Transform3D::makeRotation(std::numbers::pi / 6, 0, 0, 1));
    root->addSublayer(bar);
    // Anchored at its bottom-left corner, so it sits with that corner on the position.
    auto corner = box(0, 0, 16, 16, rgb(0.1, 0.6, 0.1));
    corner->setAnchorPoint({0, 0});
    // Replaces the position that box() worked out for a centred anchor. The square now covers (4,
    // 44) to (20, 60).
    corner->setPosition({4, 44});
    root->addSublayer(corner);
    // Added first but with the higher zPosition: drawn above.
    auto front = box(40, 4, 16, 16, rgb(0.1, 0.2, 0.9));
    front->setZPosition(1);
    // Overlaps the blue square from (48, 12) to (56, 20). Drawn in the order of adding, yellow
    // would cover blue there.
    auto back = box(48, 12, 12, 12, rgb(0.9, 0.8, 0.1));
    root->addSublayer(front);
    root->addSublayer(back);
    return root;
}

std::shared_ptr<Layer> perspective()
{
    auto root = makeRoot();
    auto stage = box<ca::TransformLayer>(0, 0, 64, 64);
    cg::Transform3D eye;
    eye.m34 = -1.0 / 80;
    stage->setSublayerTransform(eye);
    auto card = box(12, 12, 40, 40, rgb(0.2, 0.4, 0.9));
    // At 60 degrees the card's side edges move to 10 points from the centre and 17.3 nearer or
    // further. Seen from 80, one edge is enlarged 80 / 62.7 = 1.28 times and the other shrunk to
    // 80 / 97.3 = 0.82, so the card is drawn as a trapezoid.
    card->setTransform(cg::Transform3D::makeRotation(std::numbers::pi / 3, 0, 1, 0));
    stage->addSublayer(card);
    root->addSublayer(stage);
    return root;
}

std::shared_ptr<Layer> depthSort()
{
    auto root = makeRoot();
    auto stage = box<ca::TransformLayer>(0, 0, 64, 64);
    // Added near first, far second: the transform layer sorts by depth, so near stays on top.
    auto nearCard = box(8, 8, 32, 32, rgb(0.9, 0.2, 0.2));
    nearCard->setZPosition(10);
    auto farCard = box(24, 24, 32, 32, rgb(0.2, 0.2, 0.9));
    farCard->setZPosition(-10);
    stage->addSublayer(nearCard);
    // The cards share the square from 24 to 40 on both axes, and that is where red must cover
    // blue.
    stage->addSublayer(farCard);
    root->addSublayer(stage);
    return root;
}

std::shared_ptr<Layer> groupOpacity()
{
    auto root = makeRoot();
    auto group = box(0, 0, 64, 64);
    // The group has to be drawn whole and then faded once, so the strip where the two boxes
    // overlap looks like the rest. Fading each box by itself would make that strip 1 - 0.5 × 0.5 =
    // 0.75 opaque.
    group->setOpacity(0.5);
    group->addSublayer(box(8, 16, 32, 32, rgb(0.9, 0.1, 0.1)));
    group->addSublayer(box(24, 16, 32, 32, rgb(0.9, 0.1, 0.1)));
    root->addSublayer(group);
    return root;
}

std::shared_ptr<Layer> masksToBounds()
{
    auto root = makeRoot();
    auto clip = box(8, 8, 48, 48, rgb(0.9, 0.9, 0.2));
    clip->setCornerRadius(14);
    clip->setMasksToBounds(true);
    // Starts 10 points outside the clip's left and bottom edges, so it crosses both edges and the
    // rounded corner between them.
    auto inside = box(-10, -10, 40, 40, rgb(0.1, 0.5, 0.9));
    clip->addSublayer(inside);
    root->addSublayer(clip);
    return root;
}

std::shared_ptr<Layer> shapeMask()
{
    auto root = makeRoot();
    auto masked = box<ca::GradientLayer>(4, 4, 56, 56);
    masked->setColors({rgb(1, 0, 0), rgb(0, 0, 1)});
    auto ellipse = ca::ShapeLayer::layer();
    ellipse->setBounds({{0, 0}, {56, 56}});
    // A mask is placed in the coordinates of the layer it masks, so (28, 28) is the middle of the
    // 56-point gradient, not of the root.
    ellipse->setPosition({28, 28});
    ellipse->setPath(pathOf(cg::BezierPath::bezierPathWithOvalInRect({{8, 14}, {40, 28}})));
    masked->setMask(ellipse);
    root->addSublayer(masked);
    return root;
}

std::shared_ptr<Layer> alphaMask()
{
    auto root = makeRoot();
    auto masked = box(4, 4, 56, 56, rgb(0.1, 0.7, 0.2));
    // The mask applies to sublayers too. This square spans 20 to 36 under a fade that is 40 wide,
    // so it goes from half opaque at its left edge to a tenth at its right.
    masked->addSublayer(box(20, 20, 16, 16, rgb(0.9, 0.1, 0.6)));
    // The mask's alpha fades left to right, and it covers only its own bounds.
    auto fade = ca::GradientLayer::layer();
    fade->setBounds({{0, 0}, {40, 56}});
    fade->setPosition({20, 28});
    fade->setColors({rgb(0, 0, 0, 1), rgb(0, 0, 0, 0)});
    fade->setStartPoint({0, 0.5});
    fade->setEndPoint({1, 0.5});
    // The mask is 40 points wide and the layer 56, so the last 16 points on the right must
    // disappear altogether.
    masked->setMask(fade);
    root->addSublayer(masked);
    return root;
}

std::shared_ptr<Layer> borderBackground()
{
    auto root = makeRoot();
    auto card = box(8, 12, 48, 40, rgb(0.95, 0.85, 0.5));
    card->setCornerRadius(10);
    // Thinner than the corner radius of 10, so the inner edge of the border is curved as well.
    card->setBorderWidth(4);
    card->setBorderColor(rgb(0.3, 0.2, 0.7));
    root->addSublayer(card);
    return root;
}

std::shared_ptr<Layer> shadows()
{
    auto root = makeRoot();
    root->setBackgroundColor(rgb(1, 1, 1));
    auto plain = box(6, 30, 22, 22, rgb(0.2, 0.5, 0.9));
    plain->setShadowOpacity(0.8);
    plain->setShadowRadius(3);
    // Upwards is positive, so this shadow falls to the right and below the box.
    plain->setShadowOffset({4, -4});
    root->addSublayer(plain);
    auto withPath = box(36, 30, 22, 22, rgb(0.9, 0.4, 0.2));
    withPath->setShadowOpacity(1);
    withPath->setShadowColor(rgb(0.1, 0.6, 0.1));
    withPath->setShadowRadius(0);
    withPath->setShadowOffset({0, -20});
    // The ellipse is given in the box's own coordinates and then moved down 20, so it covers y 10
    // to 22 in the root, clear of the box that starts at 30. With a radius of 0 its edge is sharp.
    withPath->setShadowPath(pathOf(cg::BezierPath::bezierPathWithOvalInRect({{0, 0}, {22, 12}})));
    root->addSublayer(withPath);
    return root;
}

std::shared_ptr<Layer> contentsGravity()
{
    auto root = makeRoot();
    const auto image = imageOf(quadrantImage());
    struct Cell {
        QString gravity;
        double x, y;
    };
    const Cell cells[] = {{ca::kGravityResize, 0, 44},     {ca::kGravityResizeAspect, 22, 44},
                          {ca::kGravityResizeAspectFill, 44, 44}, {ca::kGravityCenter, 0, 22},
                          {ca::kGravityTopLeft, 22, 22},     {ca::kGravityBottomRight, 44, 22}};
    for (const Cell& c : cells) {
        // Cells lie 22 points apart with a margin of 1. The box is wider than tall while the image
        // is square, so resizing, fitting and filling all give different pictures.
        auto l = box(c.x + 1, c.y + 1, 18, 12, rgb(0.85, 0.85, 0.85));
        l->setContents(image);
        l->setContentsGravity(c.gravity);
        if (c.gravity == ca::kGravityCenter || c.gravity == ca::kGravityTopLeft || c.gravity == ca::kGravityBottomRight) {
            // At scale 1 the 16 pixels would take 16 points and overrun the 12-point height,
            // hiding where the image is anchored.
            l->setContentsScale(2); // 8 × 8 points
        }
        root->addSublayer(l);
    }
    // The top-left quarter of the image (y-up unit space), stretched.
    auto part = box(1, 1, 18, 18);
    part->setContents(image);
    // The upper left quarter is the red one, so any other colour here means that y was read the
    // wrong way up.
    part->setContentsRect({{0, 0.5}, {0.5, 0.5}});
    root->addSublayer(part);
    // Nine parts: corners keep 4 × 4, the middle stretches.
    auto nine = box(22, 1, 40, 18);
    nine->setContents(image);
    // A quarter of 16 pixels is 4, which fixes the corners. The middle 8 pixels stretch to 40 - 8
    // = 32 points across and 18 - 8 = 10 up.
    nine->setContentsCenter({{0.25, 0.25}, {0.5, 0.5}});
    root->addSublayer(nine);
    return root;
}

std::shared_ptr<Layer> shapes()
{
    auto root = makeRoot();
    auto evenOdd = ca::ShapeLayer::layer();
    evenOdd->setBounds({{0, 0}, {64, 64}});
    evenOdd->setPosition({32, 32});
    evenOdd->setPath(pathOf(star(16, 46, 15)));
    // The middle pentagon is enclosed twice, so this rule leaves it empty. The blue star sets no
    // rule and shows the default for comparison.
    evenOdd->setFillRule(ca::kFillRuleEvenOdd);
    evenOdd->setFillColor(rgb(0.9, 0.3, 0.1));
    root->addSublayer(evenOdd);
    auto nonZero = ca::ShapeLayer::layer();
    nonZero->setBounds({{0, 0}, {64, 64}});
    nonZero->setPosition({32, 32});
    nonZero->setPath(pathOf(star(48, 46, 15)));
    nonZero->setFillColor(rgb(0.1, 0.3, 0.9));
    root->addSublayer(nonZero);
    cg::BezierPath zigzag;
    zigzag.moveToPoint({6, 26});
    zigzag.lineToPoint({20, 10});
    zigzag.lineToPoint({34, 26});
    auto joins = ca::ShapeLayer::layer();
    joins->setBounds({{0, 0}, {64, 64}});
    joins->setPosition({32, 32});
    joins->setPath(pathOf(zigzag));
    // Only the stroke is wanted: filling would close the zigzag into a triangle.
    joins->setFillColor({});
    joins->setStrokeColor(rgb(0.1, 0.6, 0.2));
    joins->setLineWidth(5);
    joins->setLineCap(ca::kLineCapRound);
    joins->setLineJoin(ca::kLineJoinMiter);
    root->addSublayer(joins);
    cg::BezierPath line;
    line.moveToPoint({40, 22});
    line.lineToPoint({60, 22});
    auto dashed = ca::ShapeLayer::layer();
    dashed->setBounds({{0, 0}, {64, 64}});
    dashed->setPosition({32, 32});
    dashed->setPath(pathOf(line));
    dashed->setStrokeColor(rgb(0, 0, 0));
    dashed->setLineWidth(3);
    dashed->setLineDashPattern({4, 2});
    // Starts one point into the pattern, so the first dash is only 3 long: 40 to 43 is drawn, 43
    // to 45 is a gap, and full dashes of 4 follow from 45.
    dashed->setLineDashPhase(1);
    root->addSublayer(dashed);
    // Only the first half of the circle's length is stroked.
    auto trimmed = ca::ShapeLayer::layer();
    trimmed->setBounds({{0, 0}, {64, 64}});
    trimmed->setPosition({32, 32});
    trimmed->setPath(pathOf(cg::BezierPath::bezierPathWithOvalInRect({{42, 2}, {16, 16}})));
    trimmed->setFillColor({});
    trimmed->setStrokeColor(rgb(0.6, 0.1, 0.6));
    trimmed->setLineWidth(3);
    trimmed->setStrokeEnd(0.5);
    root->addSublayer(trimmed);
    return root;
}

std::shared_ptr<Layer> text()
{
    auto root = makeRoot();
    root->setBackgroundColor(rgb(1, 1, 1));
    auto centred = box<ca::TextLayer>(2, 34, 60, 28);
    centred->setString(QStringLiteral("Kelvane wraps"));
    // All the text uses the one registered family, because another font would change the widths
    // and move the line breaks and the cut.
    centred->setFont(testFontFamily());
    centred->setFontSize(12);
    centred->setWrapped(true);
    centred->setAlignmentMode(ca::kAlignmentCenter);
    centred->setForegroundColor(rgb(0.1, 0.1, 0.6));
    root->addSublayer(centred);
    auto cut = box<ca::TextLayer>(2, 14, 60, 16);
    cut->setString(QStringLiteral("A long line cut short"));
    cut->setFont(testFontFamily());
    cut->setFontSize(11);
    cut->setTruncationMode(ca::kTruncationEnd);
    cut->setForegroundColor(rgb(0.6, 0.1, 0.1));
    root->addSublayer(cut);
    auto right = box<ca::TextLayer>(2, 0, 60, 14);
    right->setString(QStringLiteral("right"));
    right->setFont(testFontFamily());
    right->setFontSize(10);
    right->setAlignmentMode(ca::kAlignmentRight);
    right->setForegroundColor(rgb(0, 0, 0));
    root->addSublayer(right);
    return root;
}

std::shared_ptr<Layer> attributedText()
{
    auto root = makeRoot();
    root->setBackgroundColor(rgb(1, 1, 1));
    const QString family = testFontFamily();
    auto text = std::make_shared<cg::AttributedString>(QStringLiteral("Big and small"));
    cg::TextAttributes big;
    big[cg::attr::kFont] = *cg::Font::fontWithName(family, 18);
    big[cg::attr::kForegroundColor] = rgb(0.8, 0.1, 0.1);
    text->setAttributes(big, {0, 3});
    cg::TextAttributes small;
    small[cg::attr::kFont] = *cg::Font::fontWithName(family, 9);
    small[cg::attr::kForegroundColor] = rgb(0.1, 0.1, 0.8);
    // A start and a length: 3 characters for "Big", then 10 for " and small", which together cover
    // all 13. Each run has its own font and colour, so the layer's font and size set below should
    // not show in them.
    text->setAttributes(small, {3, 10});
    auto layer = box<ca::TextLayer>(2, 20, 60, 40);
    layer->setString(ns::Value(text));
    layer->setFont(family);
    layer->setFontSize(12);
    layer->setWrapped(true);
    root->addSublayer(layer);
    return root;
}

std::shared_ptr<Layer> gradients()
{
    auto root = makeRoot();
    auto axial = box<ca::GradientLayer>(2, 34, 60, 28);
    axial->setColors({rgb(1, 0, 0), rgb(0, 1, 0), rgb(0, 0, 1)});
    // Puts green a fifth of the way along, 12 points from the left edge. Evenly spaced stops would
    // have it in the middle.
    axial->setLocations({0, 0.2, 1});
    axial->setStartPoint({0, 0.5});
    axial->setEndPoint({1, 0.5});
    root->addSublayer(axial);
    auto radial = box<ca::GradientLayer>(2, 2, 60, 28);
    radial->setType(ca::kGradientRadial);
    radial->setColors({rgb(1, 1, 0), rgb(0.5, 0, 0.5)});
    radial->setStartPoint({0.5, 0.5});
    // The start is the centre and the end lies half the layer away on each axis, 30 across and 14
    // up, which gives an ellipse rather than a circle.
    radial->setEndPoint({1, 1});
    root->addSublayer(radial);
    return root;
}

std::shared_ptr<Layer> replicator()
{
    auto root = makeRoot();
    auto ring = box<ca::ReplicatorLayer>(0, 0, 64, 64);
    ring->setInstanceCount(6);
    // Six copies at 60 degrees close the ring. The turn is about the replicator's centre, so the
    // bar at the top is carried round it.
    ring->setInstanceTransform(cg::Transform3D::makeRotation(std::numbers::pi / 3, 0, 0, 1));
    ring->setInstanceColor(rgb(1, 1, 1));
    ring->setInstanceRedOffset(-0.15f);
    // The offsets add up from copy to copy: the sixth has red 1 - 5 × 0.15 = 0.25 and blue 1 - 5 ×
    // 0.1 = 0.5, with green unchanged.
    ring->setInstanceBlueOffset(-0.1f);
    ring->addSublayer(box(29, 48, 6, 12, rgb(1, 1, 1)));
    // Nested: three rows of the inner row of three.
    auto rows = box<ca::ReplicatorLayer>(24, 20, 16, 16);
    rows->setInstanceCount(3);
    rows->setInstanceTransform(cg::Transform3D::makeTranslation(0, 5, 0));
    auto row = box<ca::ReplicatorLayer>(0, 0, 16, 4);
    row->setInstanceCount(3);
    // Squares 4 wide and 5 apart leave gaps of one point. The nine together cover (24, 20) to (38,
    // 34), inside the ring.
    row->setInstanceTransform(cg::Transform3D::makeTranslation(5, 0, 0));
    row->addSublayer(box(0, 0, 4, 4, rgb(0.2, 0.2, 0.2)));
    rows->addSublayer(row);
    root->addSublayer(ring);
    root->addSublayer(rows);
    return root;
}

std::shared_ptr<Layer> emitter()
{
    auto root = makeRoot();
    root->setBackgroundColor(rgb(0, 0, 0));
    auto e = box<ca::EmitterLayer>(0, 0, 64, 64);
    e->setEmitterPosition({32, 12});
    e->setEmitterShape(ca::kEmitterShapeLine);
    e->setEmitterSize({20, 0});
    e->setRenderMode(ca::kRenderModeAdditive);
    // Fixes the random births and ranges, without which no two runs would draw the same picture.
    e->setSeed(7);
    auto spark = ca::EmitterCell::emitterCell();
    spark->setContents(imageOf(dot(8)));
    spark->setBirthRate(30);
    spark->setLifetime(1.5);
    spark->setLifetimeRange(0.5);
    spark->setVelocity(30);
    spark->setVelocityRange(10);
    spark->setEmissionLongitude(std::numbers::pi / 2);
    spark->setEmissionRange(0.4);
    // Pulls against the upward launch. Leaving the ranges aside, a spark 1.5 s old has risen 30 ×
    // 1.5 - 5 × 1.5² = 33.75 points, to about y 46, still inside the picture.
    spark->setYAcceleration(-10);
    spark->setScale(0.6);
    spark->setScaleRange(0.2);
    // Sparks shrink as they fade: at 1.5 s the scale is 0.6 - 0.3 = 0.3 and the alpha 0.8 - 0.6 =
    // 0.2, both still above zero.
    spark->setScaleSpeed(-0.2);
    spark->setSpin(1);
    spark->setColor(rgb(1, 0.5, 0.2, 0.8));
    spark->setRedRange(0.2f);
    spark->setAlphaSpeed(-0.4f);
    e->setEmitterCells({spark});
    root->addSublayer(e);
    return root;
}

std::shared_ptr<Layer> blurs()
{
    auto root = makeRoot();
    root->setBackgroundColor(rgb(1, 1, 1));
    auto add = [&](double x, double y, const QString& type, const char* key, double value) {
        auto l = box(x, y, 16, 16, rgb(0.1, 0.2, 0.8));
        auto f = ca::Filter::filterWithType(type);
        // The key has to suit the filter type: the zoom blur takes inputAmount and the other two
        // inputRadius.
        f->setValueForKey(value, QString::fromLatin1(key));
        l->setFilters({ns::Value(std::static_pointer_cast<ns::Object>(f))});
        root->addSublayer(l);
    };
    add(6, 40, QStringLiteral("gaussianBlur"), "inputRadius", 4);
    add(40, 40, QStringLiteral("motionBlur"), "inputRadius", 6);
    add(24, 8, QStringLiteral("zoomBlur"), "inputAmount", 6);
    return root;
}

} // namespace

std::shared_ptr<Layer> boxLayer(double x, double y, double w, double h, cg::Color color)
{
    // Gives other test files the plain-layer form of box(), a template that only this file can
    // see.
    return box(x, y, w, h, color);
}

QImage quadrantImage()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // The four rectangles cover all 256 pixels, so the image needs no clearing first. Each quarter
    // has its own colour, which makes a flipped, turned or cropped image easy to recognise.
    QPainter p(&image);
    p.fillRect(0, 0, 8, 8, Qt::red);
    p.fillRect(8, 0, 8, 8, Qt::green);
    p.fillRect(0, 8, 8, 8, Qt::blue);
    p.fillRect(8, 8, 8, 8, Qt::black);
    return image;
}

QRgb probe(const QImage& image, double x, double y, double scale)
{
    // Rounds down rather than towards zero, so -0.5 gives column -1 and not column 0. Nothing
    // checks the range: the point must lie inside the image.
    const int px = int(std::floor(x * scale));
    // Layer y runs up and image rows run down: in a 64-pixel image at scale 1, y 0.5 reads row 63
    // and y 63.5 reads row 0.
    const int py = image.height() - 1 - int(std::floor(y * scale));
    return image.pixel(px, py);
}

const std::vector<Scene>& scenes()
{
    // Holds functions rather than layers, so each call builds a new tree that a test may change
    // freely. The emitter is given a time of 1.5 s so that sparks are in flight when it is drawn.
    static const std::vector<Scene> all = {
        {"geometry", geometry},          {"perspective", perspective},   {"depth_sort", depthSort},
        {"group_opacity", groupOpacity}, {"masks_to_bounds", masksToBounds}, {"shape_mask", shapeMask},
        {"alpha_mask", alphaMask},       {"border_background", borderBackground}, {"shadow", shadows},
        {"contents_gravity", contentsGravity}, {"shapes", shapes},     {"text", text},
        {"gradients", gradients},        {"attributed_text", attributedText},        {"replicator", replicator},     {"emitter", emitter, 1.5},
        {"blur", blurs},
    };
    return all;
}

QString testFontFamily()
{
    // Runs once, on the first call, so the font is registered a single time. If the file cannot be
    // loaded, the id is -1 and the list of families is empty, and the name falls back to DejaVu
    // Sans as the system knows it.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("DejaVu Sans") : families.front();
    }();
    return family;
}

} // namespace render_test
