/*
 * Translates numeric style settings into Core Animation constants and sets up live layers from
 * model values such as text attributes, gradient stops and paths. The lookups return nothing for a
 * number outside their table, leaving the fallback to the caller. A shape is best fitted to its
 * path before its gradient fill is installed, since the fill takes its frame and mask from the
 * bounds and path the shape has at that moment. No state is kept between calls.
 */
#include "layers/ZVLiveLayerBuilding.h"

#include "foundation/LayerFrameHelpers.h"
#include "platform/ca/GradientLayer.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/TextLayer.h"
#include "platform/cg/Font.h"
#include "platform/cg/Image.h"

#include <cmath>

namespace {

// N is deduced from the table, so the bound follows when entries are added. Negative numbers are
// refused before the cast to unsigned that the comparison with N needs.
template <std::size_t N>
std::optional<QString> fromTable(const QString (&table)[N], std::int64_t index) {
    if (index < 0 || std::uint64_t(index) >= N)
        return std::nullopt;
    return table[index];
}

bool isFiniteRect(const cg::Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

} // namespace

// The number is the position in this table, so reordering entries changes what existing numbers
// mean. With twelve entries, 9 gives resize and 12 gives nothing.
std::optional<QString> gravityFromContentsGravity(std::int64_t gravity) {
    static const QString table[] = {ca::kGravityCenter,      ca::kGravityTop,         ca::kGravityBottom,
                                    ca::kGravityLeft,        ca::kGravityRight,       ca::kGravityTopLeft,
                                    ca::kGravityTopRight,    ca::kGravityBottomLeft,  ca::kGravityBottomRight,
                                    ca::kGravityResize,      ca::kGravityResizeAspect, ca::kGravityResizeAspectFill};
    return fromTable(table, gravity);
}

// The style is unsigned, so one upper bound is enough. That bound is written out and must be
// changed together with the table, here and in lineCapFromStyle.
std::optional<QString> lineJoinFromStyle(std::uint64_t style) {
    static const QString table[] = {ca::kLineJoinMiter, ca::kLineJoinRound, ca::kLineJoinBevel};
    return style < 3 ? std::optional<QString>(table[style]) : std::nullopt;
}

std::optional<QString> lineCapFromStyle(std::uint64_t style) {
    static const QString table[] = {ca::kLineCapButt, ca::kLineCapRound, ca::kLineCapSquare};
    return style < 3 ? std::optional<QString>(table[style]) : std::nullopt;
}

// Positions run from 0 for left to 4 for natural; anything else yields nothing.
std::optional<QString> alignmentModeFromTextAlignment(std::int64_t alignment) {
    static const QString table[] = {ca::kAlignmentLeft, ca::kAlignmentCenter, ca::kAlignmentRight,
                                    ca::kAlignmentJustified, ca::kAlignmentNatural};
    return fromTable(table, alignment);
}

std::optional<QString> truncationModeFromTextTruncation(std::int64_t mode) {
    static const QString table[] = {ca::kTruncationNone, ca::kTruncationStart, ca::kTruncationEnd,
                                    ca::kTruncationMiddle};
    return fromTable(table, mode);
}

// An absent attribute leaves the layer's present value alone, and so does a font entry that does
// not convert. The layer holds the font size as a property of its own, so it is set from the same
// font to keep the two in step.
void applyPlainTextStyle(ca::TextLayer& text, const ns::Dictionary& attributes) {
    if (auto font = attributes.find(QStringLiteral("NSFont")); font != attributes.end())
        if (std::shared_ptr<cg::Font> f = font->second.toFont()) {
            text.setFont(ns::Value(f));
            text.setFontSize(f->pointSize());
        }
    if (auto colour = attributes.find(QStringLiteral("NSColor")); colour != attributes.end())
        text.setForegroundColor(colour->second.toColor());
}

std::shared_ptr<ca::EmitterCell> makeDefaultEmitterCell(const QString& name, bool fresh) {
    auto cell = ca::EmitterCell::emitterCell();
    cell->setName(name);
    // Small stars (a quarter of the 32-point picture) that spread all round the emitter and
    // fade out within about 40 points of it, whatever the emitter's size.
    cell->setScale(0.25);
    cell->setScaleRange(0.1);
    cell->setEmissionRange(2 * M_PI);
    cell->setLifetime(1.5);
    cell->setLifetimeRange(0.5);
    // At 40 births a second and a mean lifetime of 1.5 seconds, about 60 particles are alive at
    // once.
    cell->setBirthRate(40);
    cell->setVelocity(20);
    cell->setVelocityRange(10);
    cell->setAlphaSpeed(-0.5);
    cell->setYAcceleration(0);
    cell->setRedRange(1);
    cell->setGreenRange(1);
    cell->setBlueRange(1);
    // Only a fresh cell gets the filter and the image name; for others the caller has to supply
    // them if they are wanted. The picture itself is set either way, when it can be found.
    if (fresh) {
        cell->setMinificationFilter(ca::kFilterLinear);
        cell->setValueForKey(ns::Value(QStringLiteral("starImage")), QStringLiteral("imageName"));
    }
    if (auto image = cg::Image::imageNamed(QStringLiteral("starEmit")))
        cell->setContents(std::make_shared<cg::Image>(*image));
    return cell;
}

// The shape's own fill is made fully transparent and a gradient sublayer, masked to the shape's
// path, shows in its place. Each call adds another sublayer and removes none, so call it on a
// shape without a gradient fill.
std::shared_ptr<ca::GradientLayer> installGradientFill(ca::ShapeLayer& shape, const std::vector<cg::Color>& colors,
                                                       const std::vector<double>& locations, cg::Point startPoint,
                                                       cg::Point endPoint) {
    shape.setFillColor(cg::Color::colorWithCalibratedWhite(1, 0));
    // Must precede the mask's setup, which copies this rule so that holes in the path stay holes
    // in the gradient.
    shape.setFillRule(ca::kFillRuleEvenOdd);
    // The gradient covers the inside of the path, where half the stroke lies: the stroke is
    // drawn over it.
    shape.setStrokesAboveSublayers(true);
    auto gradient = ca::GradientLayer::layer();
    gradient->setName(QStringLiteral("gradient"));
    shape.addSublayer(gradient);
    auto mask = ca::ShapeLayer::layer();
    mask->setName(QStringLiteral("gradientMask"));
    // The mask gets the path the shape holds now; giving the shape a different path object later
    // means setting the mask's path as well.
    mask->setPath(shape.path());
    mask->setFillRule(shape.fillRule());
    gradient->setMask(mask);
    gradient->setFrame(shape.bounds());
    gradient->setColors(colors);
    gradient->setStartPoint(startPoint);
    gradient->setEndPoint(endPoint);
    gradient->setLocations(locations);
    return gradient;
}

// Puts a rectangle three times the parent's size, centred on it, around the mask path. Bounds of
// 100 by 50 at the origin give a rectangle from (-100, -50) measuring 300 by 150. The mask path
// becomes a hole under the even-odd rule, which the layer showing the result has to use, as no
// rule is set here.
cg::BezierPath invertedMaskPath(const cg::Rect& parentBounds, const cg::BezierPath& maskPath) {
    const cg::Rect outer{{parentBounds.origin.x - parentBounds.size.width, parentBounds.origin.y - parentBounds.size.height},
                         {parentBounds.size.width * 3, parentBounds.size.height * 3}};
    cg::BezierPath combined = cg::BezierPath::bezierPathWithRect(outer);
    combined.appendBezierPath(maskPath);
    return combined;
}

// Gives the live layer the bounds and position that place it over the path, and returns the path
// moved into the layer's own space. Every return without a value comes before the live layer is
// changed, so a refused path leaves it as it was.
std::optional<cg::BezierPath> fitLiveLayerToPath(ca::Layer& live, const cg::BezierPath& path, const ca::Layer* canvasRoot,
                                                 bool setPath) {
    cg::BezierPath fitted = path;
    if (fitted.isEmpty())
        return std::nullopt;
    // A straight horizontal or vertical line has one zero dimension and is still fitted; only a
    // path with no extent in either direction is refused.
    cg::Rect b = fitted.bounds();
    // Any non-finite edge stops the fit: NaN or infinities must never reach the live layer.
    if (!isFiniteRect(b) || (b.size.width == 0 && b.size.height == 0))
        return std::nullopt;
    fitted.transformUsingAffineTransform(cg::AffineTransform::makeTranslation(-b.origin.x, -b.origin.y));

    // A mask's frame is kept in the space of the layer it masks, as a sublayer's is in its
    // superlayer's.
    std::shared_ptr<ca::Layer> super = live.superlayer();
    if (!super)
        super = live.maskedLayer();
    if (super) {
        // Measured without the superlayer's own transform.
        const cg::Transform3D kept = super->transform();
        // The superlayer's transform is replaced just for the conversion and must be put back
        // before any return, which is why the second finite check waits until after the restore.
        super->setTransform(cg::Transform3D::identity());
        b = super->convertRect(b, canvasRoot);
        const cg::Point origin = super->bounds().origin;
        fitted.transformUsingAffineTransform(cg::AffineTransform::makeTranslation(-origin.x, -origin.y));
        super->setTransform(kept);
        if (!isFiniteRect(b))
            return std::nullopt;
    }
    // A layer only moved keeps the path it shows: its own points are where they were.
    if (setPath)
        if (auto* shape = dynamic_cast<ca::ShapeLayer*>(&live))
            if (const std::shared_ptr<cg::BezierPath>& shown = shape->path(); !shown || !(*shown == fitted))
                shape->setPath(std::make_shared<cg::BezierPath>(fitted));
    live.setBounds({{0, 0}, b.size});
    const cg::Point anchor = live.anchorPoint();
    // Position is where the anchor point lies, not the corner. A converted rectangle at (30, 40)
    // measuring 100 by 20, with the anchor at (0.5, 0.5), gives position (80, 50).
    live.setPosition({b.origin.x + b.size.width * anchor.x, b.origin.y + b.size.height * anchor.y});
    return fitted;
}
